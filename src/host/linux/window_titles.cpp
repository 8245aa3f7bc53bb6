// SPDX-License-Identifier: GPL-3.0-or-later
// The foreground window's title from the window manager's hints, or from the focus window and
// its parents where no window manager names the active window.
#include "host/linux/window_titles.h"

#include <cstring>

#include <X11/Xatom.h>

namespace quillom {

namespace {

// ISO 8859-1, the encoding of a STRING property, to UTF-8.
std::string Latin1ToUtf8(const unsigned char* text, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A title ends at its first NUL, as GetWindowText's would.
std::string UpToNul(const char* text, size_t n) {
    return std::string(text, strnlen(text, n));
}

// The longest title read, in 32-bit units of the property.
constexpr long kMaxTitleLength = 16384;

} // namespace

WindowTitles::WindowTitles(Display* display)
    : display_(display), root_(DefaultRootWindow(display)),
      net_active_window_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      net_wm_name_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8_string_(XInternAtom(display, "UTF8_STRING", False)) {}

Window WindowTitles::ActiveWindow() {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty(display_, root_, net_active_window_, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
        // Xlib hands format-32 items over as longs.
        active = Window(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return active;
}

// The text is cut at its first NUL before it is converted. In a text list (COMPOUND_TEXT and
// the like) a NUL separates the items, so only the first item is the title.
std::string WindowTitles::TextPropertyToUtf8(const XTextProperty& prop) {
    if (prop.value == nullptr || prop.nitems == 0 || prop.format != 8) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(prop.value);
    const size_t length = strnlen(text, prop.nitems);
    if (length == 0) {
        return {};
    }
    if (prop.encoding == utf8_string_) {
        return std::string(text, length);
    }
    if (prop.encoding == XA_STRING) {
        return Latin1ToUtf8(prop.value, length);
    }
    // COMPOUND_TEXT and the like: let Xlib convert what it can.
    char** list = nullptr;
    int count = 0;
    std::string out;
    XTextProperty first = prop;
    first.nitems = length;
    if (Xutf8TextPropertyToTextList(display_, &first, &list, &count) >= Success &&
        list != nullptr) {
        if (count > 0 && list[0] != nullptr) {
            out = list[0];
        }
        XFreeStringList(list);
    }
    return out;
}

bool WindowTitles::ReadTitle(Window w, std::string& title) {
    title.clear();
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, net_wm_name_, 0, kMaxTitleLength, False, utf8_string_,
                           &type, &format, &items, &after, &data) != Success) {
        return false; // BadWindow: the id names no window
    }
    if (type == utf8_string_ && format == 8 && items > 0 && data != nullptr) {
        title = UpToNul(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (!title.empty()) {
        return true;
    }
    XTextProperty prop{};
    if (XGetWMName(display_, w, &prop) != 0) {
        title = TextPropertyToUtf8(prop);
    }
    if (prop.value != nullptr) {
        XFree(prop.value);
    }
    return true;
}

std::string WindowTitles::Foreground() {
    std::string title;
    const Window active = ActiveWindow();
    if (active != None && ReadTitle(active, title)) {
        return title;
    }
    // No window manager to say which window is active (or it named a window that is gone):
    // the window with the input focus, or the nearest of its parents that has a title, since
    // the focus often rests on a child of the titled top-level window.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    constexpr int kMaxDepth = 64;
    for (int depth = 0;
         depth < kMaxDepth && focus != None && focus != PointerRoot && focus != root_; ++depth) {
        if (!ReadTitle(focus, title)) {
            return {};
        }
        if (!title.empty()) {
            return title;
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(display_, focus, &root, &parent, &children, &n) == 0) {
            return {};
        }
        if (children != nullptr) {
            XFree(children);
        }
        focus = parent;
    }
    return {};
}

} // namespace quillom
