// SPDX-License-Identifier: GPL-3.0-or-later
// The web side panel in the main window: the area at the window's right edge where the maker's
// page is shown, and the widening of the window that shows it, once that page asks for it.
// The page itself lives in a browser process of its own (quillom-webpanel, panel_browser.h),
// so the main window carries no browser engine and composes without OpenGL.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QWidget>

#include "sidewindows/web_panel_protocol.h"

class QWindow;

namespace quillom {

// The maker's page that the panel loads at start-up.
inline constexpr char kPanelAddress[] = "https://quillom.example/panel/";
// The browser program, beside the main program's executable.
#if defined(_WIN32)
inline constexpr char kPanelBrowserProgram[] = "quillom-webpanel.exe";
#else
inline constexpr char kPanelBrowserProgram[] = "quillom-webpanel";
#endif

// Why the browser engine cannot start for this user, or an empty string when it can. As root,
// Chromium refuses to start with its sandbox on; the panel is then left out (the sandbox is
// not switched off behind the user's back), so the tool runs on without it. Switching the
// sandbox off is the user's choice: QTWEBENGINE_DISABLE_SANDBOX=1 or --no-sandbox in
// QTWEBENGINE_CHROMIUM_FLAGS.
QString WebEngineCannotStart();

// `WebB1`: the panel's area, a hidden child of the main window at its place in the window's
// layout (window_layout.h), that holds the browser's view once shown. The browser checks every
// completed page load for the marker; for the agreed value this object widens the main window
// to its design width, stretches the panel to its margin short of the client area's right edge,
// shows it, and has the browser show its page inside. A page that fails to load while hidden, or
// has not completed loading 30 seconds after the navigation, ends the browser process.
class WebPanel final : public QObject {
    Q_OBJECT

public:
    // Sets the main window's outer width (frame included) in 1/1440 inch; the main window
    // provides it, since it alone knows its frame and how it keeps its size fixed.
    using SetOuterWidth = std::function<void(int twips)>;

    // `main_window` holds the panel in its client area and owns both the panel and this
    // object; its width is the client width that the panel is stretched to. `browser` is the
    // browser program to start.
    WebPanel(QWidget* main_window, SetOuterWidth set_outer_width, QString browser);
    ~WebPanel() override;

    QWidget* WebB1() const { return web_b1_; }
    // The browser process, while it runs.
    const QProcess& Browser() const { return browser_; }

    // Starts loading `address` in the panel (at start-up: kPanelAddress), starting the browser
    // if it does not run. Returns an empty string when the navigation has started, else a
    // description of why it could not start.
    QString Navigate(const QString& address);

signals:
    // A reveal check has finished; `revealed` tells whether it found the agreed marker value
    // and applied the reveal.
    void RevealChecked(bool revealed);
    // The browser shows the page inside the panel.
    void PageShown();
    // The browser process has ended.
    void BrowserEnded();

private:
    void TakeBrowserOutput();
    void Take(const QByteArray& line);
    void Reveal();

    QWidget* main_window_;
    SetOuterWidth set_outer_width_;
    QString browser_program_;
    QProcess browser_;
    panel_protocol::LineReader browser_lines_;
    QWindow* area_window_ = nullptr;
    QPointer<QWidget> web_b1_;
};

} // namespace quillom
