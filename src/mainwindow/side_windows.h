// SPDX-License-Identifier: GPL-3.0-or-later
// The two side windows the main window reaches: the help window opened by "使用说明" and the
// web panel that its start-up asks to load a page. The main window owns this interface and
// knows them only through it (src/sidewindows implements it), so the window can run (tests,
// the replay tool) without a browser.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quillom {

class SideWindows {
public:
    virtual ~SideWindows() = default;

    // Sets the main window's outer width in 1/1440 inch, by the window's own rule.
    using SetWidthTwips = std::function<void(int twips)>;

    // Puts the web panel WebB1 into `main_window` (hidden until its page asks to be shown) and
    // starts loading the page; the panel widens the window with `set_width` when it shows.
    // Returns the description of a failure to start the navigation, or an empty text when it
    // started.
    virtual QString LoadWebPanel(QWidget& main_window, SetWidthTwips set_width) = 0;

    // Shows the help window, owned by `main_window` and without blocking it. There is only one
    // help window: a second call brings the same one to the front.
    virtual void ShowHelp(QWidget& main_window) = 0;
};

// No side windows: nothing is loaded, nothing is shown. For the replay tool and the tests, and
// for builds without the browser component.
class NoSideWindows final : public SideWindows {
public:
    QString LoadWebPanel(QWidget&, SetWidthTwips) override { return {}; }
    void ShowHelp(QWidget&) override {}
};

} // namespace quillom
