// SPDX-License-Identifier: GPL-3.0-or-later
// The title of the window in front, as the Linux host reads it for the game detection: the
// window manager's active window, else the window with the input focus.
#pragma once

#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillom {

class WindowTitles {
public:
    // Reads through `display`, which stays the caller's and must ignore protocol errors (a
    // window named in a property can be gone by the time it is read: WatchErrors).
    explicit WindowTitles(Display* display);

    // The foreground window's title in UTF-8; empty when there is none or it has no title.
    std::string Foreground();

private:
    Window ActiveWindow();
    // Reads the title of `w` into `title`; false when `w` is not a window (any more).
    bool ReadTitle(Window w, std::string& title);
    // The text of a window's WM_NAME property in UTF-8. A title ends at its first NUL in every
    // encoding, as a title read through GetWindowText does.
    std::string TextPropertyToUtf8(const XTextProperty& prop);

    Display* display_;
    Window root_;
    Atom net_active_window_;
    Atom net_wm_name_;
    Atom utf8_string_;
};

} // namespace quillom
