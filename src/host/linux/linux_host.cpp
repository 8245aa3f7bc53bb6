// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux host. Pads come from SDL2 (sdl_pads.h) as winmm-style ids 0..3; keys, mouse
// buttons and relative moves go out through XTest on the host's own X connection, the cursor
// through XWarpPointer and XQueryPointer, the title from the window manager's hints.
#include "host/linux/linux_host.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include "host/linux/pad_event_node.h"
#include "host/sdl/sdl_pads.h"
#include "keys/vk_keysym.h"

namespace quillom {

namespace {

// --- X errors ---------------------------------------------------------------------------------
// Xlib reports protocol errors through one handler for the whole process, and its default
// handler ends the process. A window id read from a property can name a window that is already
// gone, so errors on the host's own connections are ignored (the failing call's result says
// so); errors on any other connection go to whatever handler was there before.

std::vector<Display*>& HostConnections() {
    static std::vector<Display*> connections;
    return connections;
}

XErrorHandler g_previous_error_handler = nullptr;

int IgnoreHostErrors(Display* display, XErrorEvent* event) {
    const auto& connections = HostConnections();
    if (std::find(connections.begin(), connections.end(), display) != connections.end()) {
        return 0; // the call that caused it reports its failure by its result
    }
    return g_previous_error_handler != nullptr ? g_previous_error_handler(display, event) : 0;
}

void WatchErrors(Display* display) {
    if (HostConnections().empty()) {
        g_previous_error_handler = XSetErrorHandler(IgnoreHostErrors);
    }
    HostConnections().push_back(display);
}

void UnwatchErrors(Display* display) {
    auto& connections = HostConnections();
    std::erase(connections, display);
    if (connections.empty()) {
        // Hand the handler back, unless someone installed theirs over ours meanwhile.
        const XErrorHandler current = XSetErrorHandler(g_previous_error_handler);
        if (current != IgnoreHostErrors) {
            XSetErrorHandler(current);
        }
        g_previous_error_handler = nullptr;
    }
}

// A lost connection ends the process: Xlib cannot go on with a connection once its IO error
// handler has run, and every later call on it would call the handler again.
void (*g_last_words)() = nullptr;

int EndAtLostConnection(Display* display) {
    // Once only: the last words might meet the broken connection again (a display's exit
    // handlers, another thread's call).
    static std::atomic<bool> ending{false};
    if (!ending.exchange(true)) {
        // DisplayString reads the name kept in the structure; it asks nothing of the server.
        const char* name = display != nullptr ? DisplayString(display) : nullptr;
        std::fprintf(stderr, "quillom: the connection to the X display \"%s\" is lost\n",
                     name != nullptr ? name : "");
        if (g_last_words != nullptr) {
            g_last_words();
        }
    }
    std::fflush(nullptr);
    _exit(1);
}

// --- small helpers ----------------------------------------------------------------------------

// X coordinates travel as 16-bit values; anything further out would wrap to the wrong side.
int ClampToWire(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                   std::numeric_limits<int16_t>::max()));
}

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

private:
    // A pad's device node, opened beside SDL only to learn that the pad reported.
    struct PadNode {
        SDL_JoystickID instance = -1;
        int fd = -1;
        // The evdev node of a pad SDL reads through hidraw: its events are read to learn
        // whether a button or the D-pad changed, and SDL's reading may lag behind them until
        // `settled_at`.
        bool beside_hidraw = false;
        std::chrono::steady_clock::time_point settled_at{};
    };
    static void CloseNode(PadNode& node);
    // Opens the node to wait on for the pad at `id`, whose node SDL reads is `path`.
    static void OpenNode(PadNode& node, const std::string& path);
    // Reads away an evdev node's events beside a hidraw one; false on its end or an error.
    static bool DrainEventsBesideHidraw(PadNode& node);

    // The server's pointer devices as XInput 2 lists them.
    struct PointerDevices {
        // False without XInput 2: nothing below is known then.
        bool known = false;
        // The XTest pointer under the client's master pointer, or -1.
        int xtest = -1;
        // Whether a pointer that is no XTest one is attached: a mouse, or the server's own.
        bool others = false;
    };
    PointerDevices QueryPointerDevices();
    bool XTestMotionIsUnscaled(const PointerDevices& pointers);
    void MoveBy(int32_t dx, int32_t dy);

    // Titles.
    Window ActiveWindow();
    // Reads the title of `w` into `title`; false when `w` is not a window (any more).
    bool ReadTitle(Window w, std::string& title);
    std::string TextPropertyToUtf8(const XTextProperty& prop);

    void TakeKeymapChanges();
    // The key to press for `vk` in the current keyboard map; 0 when it has none.
    KeyCode KeycodeFor(uint8_t vk);
    KeyCode KeycodeByKeysym(uint8_t vk);
    void ReadPlaceKeycodes();

    Display* display_;
    Window root_;
    Atom net_active_window_;
    Atom net_wm_name_;
    Atom utf8_string_;

    SdlPads pads_;
    std::array<PadNode, kListedPadIds> nodes_{};

    // The keycode each virtual-key code still down went down on, so that its release lifts the
    // same key even if the keyboard map changed in between: the code alone no longer names it
    // then. Only that; what is down, and letting go of it at the end, is the record's that the
    // program sends through (RecordedHost).
    std::array<KeyCode, 256> held_keycodes_{};
    // For each code that goes by place, the keycode of its place in the server's keyboard map
    // (0: the map has no key with a symbol there), read again after every map change.
    std::array<KeyCode, 256> place_keycodes_{};
    bool places_stale_ = true;

    // Moves go out as relative motion; otherwise as absolute motion from the cursor.
    bool relative_moves_ = false;
    // The cursor is placed with a warp; otherwise with absolute XTest motion.
    bool warp_cursor_ = true;
};

LinuxHost::LinuxHost(Display* display, const LinuxHostOptions& options)
    : display_(display), root_(DefaultRootWindow(display)),
      net_active_window_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      net_wm_name_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8_string_(XInternAtom(display, "UTF8_STRING", False)), pads_(options.raw_pad_layout) {
    WatchErrors(display_);
    const PointerDevices pointers = QueryPointerDevices();
    relative_moves_ = options.relative_motion && XTestMotionIsUnscaled(pointers);
    warp_cursor_ = !pointers.known || pointers.others;
    pads_.Start(); // without SDL there are no pads: every id answers "unplugged"
}

LinuxHost::~LinuxHost() {
    for (PadNode& node : nodes_) {
        CloseNode(node);
    }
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

// Opened read-only and non-blocking, and never parsed: SDL stays the pad's reader, and every
// reader of an evdev or hidraw node gets each report. A node that cannot be opened leaves the
// pad polled.
int LinuxHost::PadWakeDescriptor(uint32_t id) {
    if (id >= nodes_.size()) {
        return -1;
    }
    PadNode& node = nodes_[id];
    const SDL_JoystickID instance = pads_.Instance(id);
    if (node.fd >= 0 && node.instance == instance) {
        return node.fd;
    }
    CloseNode(node);
    const std::string path = pads_.NodePath(id);
    if (instance < 0 || path.empty()) {
        return -1;
    }
    OpenNode(node, path);
    node.instance = node.fd >= 0 ? instance : -1;
    return node.fd;
}

bool LinuxHost::DrainPadWake(uint32_t id) {
    if (id >= nodes_.size() || nodes_[id].fd < 0) {
        return false;
    }
    PadNode& node = nodes_[id];
    if (node.instance != pads_.Instance(id)) {
        CloseNode(node);
        return false;
    }
    if (node.beside_hidraw) {
        return DrainEventsBesideHidraw(node);
    }
    // A hidraw node gives one report a read, an evdev node as many events as fit.
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(node.fd, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && errno == EINTR)) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        // The end of the node (a stand-in pipe without writer) or an error (ENODEV: the pad is
        // gone).
        CloseNode(node);
        return false;
    }
}

void LinuxHost::CloseNode(PadNode& node) {
    if (node.fd >= 0) {
        ::close(node.fd);
    }
    node = {};
}

// A pad read through hidraw is waited on at its evdev node where the kernel gives it one: the
// hidraw node of a Sony or Nintendo pad reports hundreds of times a second, changed or not; the
// evdev node only on a change. Any other node is waited on as SDL reads it.
void LinuxHost::OpenNode(PadNode& node, const std::string& path) {
    if (const std::string events = PadEventNodeBesideHidraw(path); !events.empty()) {
        node.fd = ::open(events.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (node.fd >= 0) {
            node.beside_hidraw = true;
            return;
        }
    }
    node.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// The kernel hands a report to the pad's driver, whose events go to the evdev node, a moment
// before it queues the same report on the hidraw node SDL reads: woken by the events, a read
// may still find the report before. A stick that wandered corrects itself with its next event;
// a button or the D-pad may not change again for long, so after their events the pad is
// polled for a few ticks.
constexpr std::chrono::milliseconds kHidrawSettle{20};

bool LinuxHost::DrainEventsBesideHidraw(PadNode& node) {
    input_event events[64];
    EventBatch batch;
    for (;;) {
        const ssize_t n = ::read(node.fd, events, sizeof events);
        if (n > 0) {
            NoteEvents(events, size_t(n) / sizeof(input_event), batch);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        CloseNode(node); // ENODEV: the pad is gone
        return false;
    }
    if (batch.button_or_dpad) {
        node.settled_at = std::chrono::steady_clock::now() + kHidrawSettle;
    }
    return true;
}

bool LinuxHost::PadReportSettling(uint32_t id) {
    return id < nodes_.size() && nodes_[id].fd >= 0 && nodes_[id].beside_hidraw &&
           std::chrono::steady_clock::now() < nodes_[id].settled_at;
}

// --- keys and buttons -------------------------------------------------------------------------

// The keyboard map can change while the program runs (a layout switch). Xlib learns of it from
// MappingNotify events, which reach this connection whether asked for or not; reading them
// keeps both the map fresh and the queue empty.
void LinuxHost::TakeKeymapChanges() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            places_stale_ = true;
        }
    }
}

// Which keycode sits at each place is read from the key names of the server's XKB map, which
// are the same on every layout (AE01 is where a US keyboard has 1, whatever the layout prints),
// so the lookup holds for any keycode set. A place whose key has no symbol at all in the map
// counts as missing: that keyboard has no such key.
void LinuxHost::ReadPlaceKeycodes() {
    places_stale_ = false;
    place_keycodes_.fill(0);
    XkbDescPtr xkb = XkbGetMap(display_, 0, XkbUseCoreKbd);
    if (xkb == nullptr) {
        return; // no XKB: every code goes by keysym
    }
    if (XkbGetNames(display_, XkbKeyNamesMask, xkb) == Success && xkb->names != nullptr &&
        xkb->names->keys != nullptr) {
        for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
            const std::string_view name(xkb->names->keys[keycode].name,
                                        strnlen(xkb->names->keys[keycode].name, XkbKeyNameLength));
            for (const KeyPlace& place : KeyPlaces()) {
                if (place.name == name && place_keycodes_[place.vk] == 0 &&
                    XkbKeycodeToKeysym(display_, KeyCode(keycode), 0, 0) != NoSymbol) {
                    place_keycodes_[place.vk] = KeyCode(keycode);
                }
            }
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
}

KeyCode LinuxHost::KeycodeByKeysym(uint8_t vk) {
    KeyCode keycode = 0;
    ForEachSendKeysym(vk, [&](uint32_t keysym) {
        keycode = XKeysymToKeycode(display_, keysym);
        return keycode != 0;
    });
    return keycode;
}

// A code is sent as the key that key capture gives that code for: the digit row and the
// punctuation keys by their place (on a German map the key that captures as "-" prints "-"
// there, while the keysym minus sits on another key), letters by their keysym and, where the
// map has no Latin letters, by their place; every other key by its keysym. A place the map
// lacks falls back to the keysym.
KeyCode LinuxHost::KeycodeFor(uint8_t vk) {
    const KeyPlace* place = KeyPlaceOf(vk);
    if (place == nullptr) {
        return KeycodeByKeysym(vk);
    }
    if (places_stale_) {
        ReadPlaceKeycodes();
    }
    if (place->rule == PlaceRule::ByPlace && place_keycodes_[vk] != 0) {
        return place_keycodes_[vk];
    }
    const KeyCode by_keysym = KeycodeByKeysym(vk);
    return by_keysym != 0 ? by_keysym : place_keycodes_[vk];
}

void LinuxHost::keybd_event(uint8_t vk, uint8_t /*scan*/, uint32_t flags, uintptr_t /*extra*/) {
    TakeKeymapChanges();
    const bool up = (flags & kKeyEventKeyUp) != 0;
    KeyCode keycode = up ? held_keycodes_[vk] : 0;
    if (keycode == 0) {
        keycode = KeycodeFor(vk);
    }
    if (keycode == 0) {
        return; // no keysym, or none the keyboard map has a key for
    }
    XTestFakeKeyEvent(display_, keycode, up ? False : True, CurrentTime);
    held_keycodes_[vk] = up ? 0 : keycode;
    XFlush(display_);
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
            XTestFakeButtonEvent(display_, a.button, a.down ? True : False, CurrentTime);
        }
    }
    XFlush(display_);
}

// --- the cursor -------------------------------------------------------------------------------

// Relative motion needs no round trip, and the server applies it to wherever the cursor is when
// the move arrives; an absolute target computed here would undo a move of the real mouse made in
// between. The absolute way is kept for servers that would accelerate relative XTest motion.
void LinuxHost::MoveBy(int32_t dx, int32_t dy) {
    if (relative_moves_) {
        XTestFakeRelativeMotionEvent(display_, ClampToWire(dx), ClampToWire(dy), CurrentTime);
        return;
    }
    // An absolute move is never accelerated: go to where the relative move should end.
    Point p;
    if (GetCursorPos(p)) {
        XTestFakeMotionEvent(display_, -1, ClampToWire(int64_t(p.x) + dx),
                             ClampToWire(int64_t(p.y) + dy), CurrentTime);
    }
}

// A warp is the quiet way to place the cursor: it reaches clients as motion but is no input of
// a device. Xwayland serves it through its Wayland seat's pointer, and without any seat (a
// compositor with no input devices at all) it ends on a null pointer and takes every X client
// down with it. A server with no pointer of its own therefore gets the cursor moved by XTest,
// as by a device.
bool LinuxHost::SetCursorPos(int32_t x, int32_t y) {
    if (warp_cursor_) {
        XWarpPointer(display_, None, root_, 0, 0, 0, 0, ClampToWire(x), ClampToWire(y));
    } else {
        XTestFakeMotionEvent(display_, -1, ClampToWire(x), ClampToWire(y), CurrentTime);
    }
    XFlush(display_);
    return true;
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

// Reads the first item of a device property as an integer; false when the device has no such
// property. XI2 hands items over in their own width (unlike core properties' longs).
bool ReadDeviceInt(Display* display, int device, Atom property, int32_t& value) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool ok = XIGetProperty(display, device, property, 0, 1, False, AnyPropertyType, &type, &format,
                            &items, &after, &data) == Success &&
              items >= 1 && data != nullptr;
    if (ok && format == 8) {
        value = data[0];
    } else if (ok && format == 16) {
        int16_t v = 0;
        std::memcpy(&v, data, sizeof v);
        value = v;
    } else if (ok && format == 32) {
        std::memcpy(&value, data, sizeof value);
    } else {
        ok = false;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return ok;
}

LinuxHost::PointerDevices LinuxHost::QueryPointerDevices() {
    PointerDevices found;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (XQueryExtension(display_, "XInputExtension", &opcode, &event, &error) == 0 ||
        XIQueryVersion(display_, &major, &minor) != Success) {
        return found;
    }
    found.known = true;
    const Atom xtest_device = XInternAtom(display_, "XTEST Device", True);
    int client_pointer = 0;
    XIGetClientPointer(display_, None, &client_pointer);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& d = devices[i];
        if (d.use != XISlavePointer && d.use != XIFloatingSlave) {
            continue;
        }
        int32_t is_xtest = 0;
        if (xtest_device != None && ReadDeviceInt(display_, d.deviceid, xtest_device, is_xtest) &&
            is_xtest != 0) {
            if (d.use == XISlavePointer && d.attachment == client_pointer && found.xtest < 0) {
                found.xtest = d.deviceid;
            }
        } else if (d.use == XISlavePointer) {
            found.others = true;
        }
    }
    XIFreeDeviceInfo(devices);
    return found;
}

// Whether relative motion sent through XTest reaches the cursor unscaled. Current X servers
// never accelerate their XTest pointers, which therefore carry no acceleration properties at
// all; older ones accelerated them like a mouse unless the device's profile was "none" (-1).
// Without XInput 2 there is no telling.
bool LinuxHost::XTestMotionIsUnscaled(const PointerDevices& pointers) {
    if (pointers.xtest < 0) {
        return false;
    }
    const Atom accel_profile = XInternAtom(display_, "Device Accel Profile", True);
    int32_t profile = 0;
    return accel_profile == None ||
           !ReadDeviceInt(display_, pointers.xtest, accel_profile, profile) || profile == -1;
}

// --- the foreground title ---------------------------------------------------------------------

Window LinuxHost::ActiveWindow() {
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

std::string LinuxHost::TextPropertyToUtf8(const XTextProperty& prop) {
    if (prop.value == nullptr || prop.nitems == 0 || prop.format != 8) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(prop.value);
    if (prop.encoding == utf8_string_) {
        return UpToNul(text, prop.nitems);
    }
    if (prop.encoding == XA_STRING) {
        const std::string latin1 = UpToNul(text, prop.nitems);
        return Latin1ToUtf8(reinterpret_cast<const unsigned char*>(latin1.data()), latin1.size());
    }
    // COMPOUND_TEXT and the like: let Xlib convert what it can.
    char** list = nullptr;
    int count = 0;
    std::string out;
    XTextProperty copy = prop;
    if (Xutf8TextPropertyToTextList(display_, &copy, &list, &count) >= Success && list != nullptr) {
        for (int i = 0; i < count; ++i) {
            out += list[i];
        }
        XFreeStringList(list);
    }
    return out;
}

bool LinuxHost::ReadTitle(Window w, std::string& title) {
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

std::string LinuxHost::ForegroundTitle() {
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

void EndOnLostXConnection(void (*last_words)()) {
    g_last_words = last_words;
    XSetIOErrorHandler(EndAtLostConnection);
}

PadList ListLinuxPads(const LinuxHostOptions& options) {
    return ListSdlPads(options.raw_pad_layout);
}

} // namespace quillom
