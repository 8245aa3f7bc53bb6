// The web side panel: a browser at the main window's right edge that shows the maker's page,
// and widens the window to show itself only when that page asks for it.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineView>
#include <QWidget>

namespace quillom {

// The maker's page that the panel loads at start-up.
inline constexpr char kPanelAddress[] = "https://quillom.example/panel/";
// The page asks to be shown with an element `Rokmark` whose value is exactly this.
inline constexpr char kRevealValue[] = "Vantrel:Show";
// The main window's outer width once the panel is shown, in 1/1440 inch.
inline constexpr int kWidenedWidthTwips = 15315;

// Why the browser engine cannot start in this process, or an empty string when it can. As
// root, Chromium refuses to start with its sandbox on and ends the whole process; the panel is
// then not built (the sandbox is not switched off behind the user's back), so the tool runs
// on without it. Switching the sandbox off is the user's choice: QTWEBENGINE_DISABLE_SANDBOX=1
// or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS.
QString WebEngineCannotStart();

// Owns the reveal logic of `WebB1`, the browser view that it creates as a hidden child of the
// main window at (736, 5), 265 by 553: after every completed page load it reads the marker
// from the top-level document and, for the agreed value, widens the main window, stretches
// the panel to 3 pixels short of the client area's right edge and shows it.
class WebPanel final : public QObject {
    Q_OBJECT

public:
    // Sets the main window's outer width (frame included) in 1/1440 inch; the main window
    // provides it, since it alone knows its frame and how it keeps its size fixed.
    using SetOuterWidth = std::function<void(int twips)>;

    // `main_window` holds the panel in its client area and owns both the panel and this
    // object; its width is the client width that the panel is stretched to.
    WebPanel(QWidget* main_window, SetOuterWidth set_outer_width);

    QWebEngineView* WebB1() const { return web_b1_; }

    // Starts loading `address` in the panel (at start-up: kPanelAddress). Returns an empty
    // string when the navigation has started, else a description of why it could not start.
    QString Navigate(const QString& address);

    // The reveal check. Runs after every completed load; the result arrives asynchronously
    // and is announced by RevealChecked.
    void RevealCheck();

signals:
    // A reveal check has finished; `revealed` tells whether it found the agreed marker value
    // and applied the reveal.
    void RevealChecked(bool revealed);

private:
    void Reveal();

    QWidget* main_window_;
    SetOuterWidth set_outer_width_;
    QPointer<QWebEngineView> web_b1_;
};

} // namespace quillom
