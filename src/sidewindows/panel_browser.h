// SPDX-License-Identifier: GPL-3.0-or-later
// The browser of the web side panel. It runs in a process of its own (quillom-webpanel), so
// that the main window carries no browser engine: no render-to-texture composition of the
// window on every paint, and nothing of the browser left once its page has failed to load.
#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

namespace quillom {

// The page asks to be shown with an element `Rokmark` whose value is exactly this.
inline constexpr char kRevealValue[] = "Vantrel:Show";

// How long a navigation of the hidden page may go on before it counts as failed. A page that
// never completes (a server that accepts and never answers, a document that streams forever)
// would otherwise keep the browser's processes, and whatever its scripts do, for the whole
// session, where nobody sees it.
inline constexpr std::chrono::milliseconds kHiddenLoadLimit{30000};

// A page that no view shows: it loads the maker's page, checks every completed top-level
// document for the agreed marker, and once asked shows the page in a view inside the main
// window's panel area. A navigation that fails while nothing is shown, or that has not completed
// `hidden_load_limit` after it started, ends the page and its off-the-record profile, since
// nothing can show the panel any more.
class PanelBrowser final : public QObject {
    Q_OBJECT

public:
    explicit PanelBrowser(QObject* parent = nullptr,
                          std::chrono::milliseconds hidden_load_limit = kHiddenLoadLimit);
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
    // A navigation of the hidden page is under way, and ends the browser unless it completes
    // within the limit.
    bool LoadLimitRunning() const { return load_limit_.isActive(); }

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
    // A navigation has started: while nothing shows the page, it has until the limit to
    // complete.
    void TimeLoad();
    void End();

    QPointer<QWebEngineProfile> profile_;
    Page* OwnPage() const;

    QPointer<QWebEnginePage> page_;
    std::function<void(const QUrl&)> open_elsewhere_;
    QPointer<QWebEngineView> view_;
    QWindow* parent_window_ = nullptr;
    QTimer load_limit_;
};

} // namespace quillom
