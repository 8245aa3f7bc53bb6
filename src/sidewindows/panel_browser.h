// The browser of the web side panel. It runs in a process of its own (quillom-webpanel), so
// that the main window carries no browser engine: no render-to-texture composition of the
// window on every paint, and nothing of the browser left once its page has failed to load.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

namespace quillom {

// The page asks to be shown with an element `Rokmark` whose value is exactly this.
inline constexpr char kRevealValue[] = "Vantrel:Show";

// A page that no view shows: it loads the maker's page, checks every completed top-level
// document for the agreed marker, and once asked shows the page in a view inside the main
// window's panel area. A navigation that fails while nothing is shown ends the page and its
// off-the-record profile, since nothing can show the panel any more.
class PanelBrowser final : public QObject {
    Q_OBJECT

public:
    explicit PanelBrowser(QObject* parent = nullptr);
    ~PanelBrowser() override;

    // Starts loading `address`. Returns an empty string when the navigation has started, else
    // a description of why it could not start.
    QString Navigate(const QString& address);

    // The reveal check: reads the marker from the top-level document. Runs after every
    // completed load; the result arrives asynchronously with RevealChecked.
    void RevealCheck();

    // Shows the page in a view of `size` inside the native window `parent` (0: in a window
    // of its own); once shown, a later call resizes the view.
    void Show(WId parent, QSize size);

    // The page; nullptr once the browser has ended.
    QWebEnginePage* WebPage() const;
    // The view showing the page; nullptr until Show.
    QWebEngineView* View() const { return view_; }

    // Where a link the user clicks to another site goes: the desktop's browser, or `open`.
    void SetOpenElsewhere(std::function<void(const QUrl&)> open) {
        open_elsewhere_ = std::move(open);
    }

signals:
    // A reveal check has finished; `agreed`: the document carries the agreed marker value.
    void RevealChecked(bool agreed);
    // The page and its profile are gone after a failed navigation.
    void Ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Page;

    void OnLoadFinished(bool ok);
    void End();

    QPointer<QWebEngineProfile> profile_;
    Page* OwnPage() const;

    QPointer<QWebEnginePage> page_;
    std::function<void(const QUrl&)> open_elsewhere_;
    QPointer<QWebEngineView> view_;
    QWindow* parent_window_ = nullptr;
};

} // namespace quillom
