// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux host. Pads come from SDL2 (sdl_pads.h) as winmm-style ids 0..3; keys, mouse
// buttons and relative moves go out through XTest on the host's own X connection, the cursor
// through a warp and XQueryPointer. What goes out on every tick is made with XCB on the Xlib
// connection's own XCB side: a flush there is one write, where XFlush also reads the socket for
// events that nobody here waits for. The jobs it shares the connection with each have a
// file of their own: the error handlers (x_errors), the keyboard map (x_keymap), the pointer
// devices (pointer_devices), the foreground title (window_titles) and the pads' device nodes
// it sleeps on (pad_wake_nodes).
#include "host/linux/linux_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "host/linux/pad_wake_nodes.h"
#include "host/linux/pointer_devices.h"
#include "host/linux/window_titles.h"
#include "host/linux/x_errors.h"
#include "host/linux/x_keymap.h"
#include "host/sdl/sdl_pads.h"

namespace quillom {

namespace {

// X coordinates travel as 16-bit values; anything further out would wrap to the wrong side.
int ClampToWire(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                   std::numeric_limits<int16_t>::max()));
}

class LinuxHost final : public Host {
public:
    LinuxHost(Display* display, const LinuxHostOptions& options);
    ~LinuxHost() override;
    LinuxHost(const LinuxHost&) = delete;
    LinuxHost& operator=(const LinuxHost&) = delete;

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override;
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override;
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override;
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override;
    bool SetCursorPos(int32_t x, int32_t y) override;
    bool GetCursorPos(Point& p) override;
    bool GetClipCursor(Rect& r) override;
    std::string ForegroundTitle() override;
    int PadWakeDescriptor(uint32_t id) override;
    bool PadReportSettling(uint32_t id) override;
    bool DrainPadWake(uint32_t id) override;
    void SetBatching(bool batching) override;
    bool Batching() const override { return batching_; }

private:
    void MoveBy(int32_t dx, int32_t dy);
    // Sends what was queued on the connection, now or when the batch ends.
    void Send();

    // Fakes an input event through XTest: `detail` is the keycode, the button, or for motion
    // whether `x` and `y` are relative; absolute motion is on the pointer's screen. Both are
    // clamped to what the wire holds.
    void FakeInput(uint8_t type, uint8_t detail, int32_t x = 0, int32_t y = 0);

    Display* display_;
    xcb_connection_t* xcb_;
    Window root_;
    XKeymap keymap_;
    WindowTitles titles_;

    SdlPads pads_;
    PadWakeNodes wake_nodes_;

    // The keycode each virtual-key code still down went down on, so that its release lifts the
    // same key even if the keyboard map changed in between: the code alone no longer names it
    // then. Only that; what is down, and letting go of it at the end, is the record's that the
    // program sends through (RecordedHost).
    std::array<KeyCode, 256> held_keycodes_{};

    // Moves go out as relative motion; otherwise as absolute motion from the cursor.
    bool relative_moves_ = false;
    // The cursor is placed with a warp; otherwise with absolute XTest motion.
    bool warp_cursor_ = true;
    // Outputs wait on the connection until the batch ends; `unsent_` says some do.
    bool batching_ = false;
    bool unsent_ = false;
};

LinuxHost::LinuxHost(Display* display, const LinuxHostOptions& options)
    : display_(display), xcb_(XGetXCBConnection(display)), root_(DefaultRootWindow(display)),
      keymap_(display), titles_(display), pads_(options.raw_pad_layout) {
    WatchErrors(display_);
    // XCB learns the extension's opcode with a round trip on its first use: asked for now, it
    // never flushes a batch in the middle of a stage.
    xcb_get_extension_data(xcb_, &xcb_test_id);
    const PointerDevices pointers = QueryPointerDevices(display_);
    relative_moves_ = options.relative_motion && XTestMotionIsUnscaled(display_, pointers);
    warp_cursor_ = !pointers.known || pointers.others;
    pads_.Start(); // without SDL there are no pads: every id answers "unplugged"
}

LinuxHost::~LinuxHost() {
    wake_nodes_.CloseAll();
    pads_.Stop();
    UnwatchErrors(display_);
    XCloseDisplay(display_);
}

// --- pads -------------------------------------------------------------------------------------

uint32_t LinuxHost::joyGetPos(uint32_t id, JoyInfo& info) {
    return pads_.GetPos(id, info);
}

uint32_t LinuxHost::joyGetPosEx(uint32_t id, JoyInfoEx& info) {
    return pads_.GetPosEx(id, info);
}

int LinuxHost::PadWakeDescriptor(uint32_t id) {
    if (id >= kListedPadIds) {
        return -1;
    }
    const SDL_JoystickID instance = pads_.Instance(id);
    if (const int fd = wake_nodes_.Current(id, instance); fd >= 0) {
        return fd;
    }
    const std::string path = pads_.NodePath(id);
    if (instance < 0 || path.empty()) {
        return -1;
    }
    return wake_nodes_.Open(id, instance, path);
}

bool LinuxHost::DrainPadWake(uint32_t id) {
    return wake_nodes_.Drain(id, pads_.Instance(id));
}

bool LinuxHost::PadReportSettling(uint32_t id) {
    return wake_nodes_.Settling(id);
}

// --- keys and buttons -------------------------------------------------------------------------

void LinuxHost::keybd_event(uint8_t vk, uint8_t /*scan*/, uint32_t flags, uintptr_t /*extra*/) {
    keymap_.TakeChanges();
    const bool up = (flags & kKeyEventKeyUp) != 0;
    KeyCode keycode = up ? held_keycodes_[vk] : 0;
    if (keycode == 0) {
        keycode = keymap_.KeycodeFor(vk);
    }
    if (keycode == 0) {
        return; // no keysym, or none the keyboard map has a key for
    }
    FakeInput(up ? XCB_KEY_RELEASE : XCB_KEY_PRESS, keycode);
    held_keycodes_[vk] = up ? 0 : keycode;
    Send();
}

void LinuxHost::mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t /*data*/,
                            uintptr_t /*extra*/) {
    if ((flags & kMouseEventMove) != 0) {
        MoveBy(dx, dy);
    }
    struct ButtonAction {
        uint32_t flag;
        unsigned button;
        bool down;
    };
    constexpr ButtonAction kActions[] = {
        {kMouseEventLeftDown, Button1, true},
        {kMouseEventLeftUp, Button1, false},
        {kMouseEventRightDown, Button3, true},
        {kMouseEventRightUp, Button3, false},
    };
    for (const ButtonAction& a : kActions) {
        if ((flags & a.flag) != 0) {
            FakeInput(a.down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(a.button));
        }
    }
    Send();
}

// --- the cursor -------------------------------------------------------------------------------

// Relative motion needs no round trip, and the server applies it to wherever the cursor is when
// the move arrives; an absolute target computed here would undo a move of the real mouse made in
// between. The absolute way is kept for servers that would accelerate relative XTest motion.
void LinuxHost::MoveBy(int32_t dx, int32_t dy) {
    if (relative_moves_) {
        FakeInput(XCB_MOTION_NOTIFY, 1, dx, dy);
        return;
    }
    // An absolute move is never accelerated: go to where the relative move should end.
    Point p;
    if (GetCursorPos(p)) {
        FakeInput(XCB_MOTION_NOTIFY, 0, ClampToWire(int64_t(p.x) + dx),
                  ClampToWire(int64_t(p.y) + dy));
    }
}

// A warp is the quiet way to place the cursor: it reaches clients as motion but is no input of
// a device. Xwayland serves it through its Wayland seat's pointer, and without any seat (a
// compositor with no input devices at all) it ends on a null pointer and takes every X client
// down with it. A server with no pointer of its own therefore gets the cursor moved by XTest,
// as by a device.
bool LinuxHost::SetCursorPos(int32_t x, int32_t y) {
    if (warp_cursor_) {
        xcb_warp_pointer(xcb_, XCB_NONE, xcb_window_t(root_), 0, 0, 0, 0, int16_t(ClampToWire(x)),
                         int16_t(ClampToWire(y)));
    } else {
        FakeInput(XCB_MOTION_NOTIFY, 0, x, y);
    }
    Send();
    return true;
}

void LinuxHost::FakeInput(uint8_t type, uint8_t detail, int32_t x, int32_t y) {
    xcb_test_fake_input(xcb_, type, detail, XCB_CURRENT_TIME, XCB_NONE, int16_t(ClampToWire(x)),
                        int16_t(ClampToWire(y)), 0);
}

void LinuxHost::Send() {
    if (batching_) {
        unsent_ = true;
        return;
    }
    xcb_flush(xcb_);
}

void LinuxHost::SetBatching(bool batching) {
    batching_ = batching;
    if (!batching_ && unsent_) {
        unsent_ = false;
        xcb_flush(xcb_);
    }
}

bool LinuxHost::GetCursorPos(Point& p) {
    Window root = None;
    Window child = None;
    int root_x = 0;
    int root_y = 0;
    int win_x = 0;
    int win_y = 0;
    unsigned mask = 0;
    // False only says the pointer is on another screen; the root position is still right.
    XQueryPointer(display_, root_, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
    if (root == None) {
        return false;
    }
    p = {root_x, root_y};
    return true;
}

bool LinuxHost::GetClipCursor(Rect& r) {
    // The screen can be resized while the program runs, so ask rather than remember.
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display_, root_, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return false;
    }
    r = {0, 0, int32_t(width), int32_t(height)};
    return true;
}

std::string LinuxHost::ForegroundTitle() {
    return titles_.Foreground();
}

} // namespace

std::unique_ptr<Host> OpenLinuxHost(std::string& error, const LinuxHostOptions& options) {
    const char* name = options.display.empty() ? nullptr : options.display.c_str();
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        const char* shown = name != nullptr ? name : std::getenv("DISPLAY");
        // In a Wayland session the X display is Xwayland's, which the compositor may start
        // only on demand or not at all.
        error = shown != nullptr && *shown != '\0'
                    ? "Quillom needs an X server, or Xwayland in a Wayland session, and cannot "
                      "open the display \"" +
                          std::string(shown) + "\"."
                    : std::string("Quillom needs an X server, or Xwayland in a Wayland session, "
                                  "and DISPLAY is not set.");
        return nullptr;
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(display, &event_base, &error_base, &major, &minor) == 0) {
        error = "The X display \"" + std::string(DisplayString(display)) +
                "\" lacks the XTEST extension, which Quillom needs to send keys and clicks.";
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<LinuxHost>(display, options);
}

PadList ListLinuxPads(const LinuxHostOptions& options) {
    return ListSdlPads(options.raw_pad_layout);
}

} // namespace quillom
