// The Linux host. Pads come from SDL2's joystick API and are given winmm-style ids 0..3; keys,
// mouse buttons and relative moves go out through XTest on the host's own X connection, the
// cursor through XWarpPointer and XQueryPointer, the title from the window manager's hints.
#include "host/linux/linux_host.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include "host/linux/vk_keysym.h"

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

constexpr uint32_t kPovCentred = 65535;
constexpr uint32_t kAxisAbsent = 32767;

// Axis k as winmm reports it: 0..65535, or the centre for an axis the pad does not have.
uint32_t AxisReading(SDL_Joystick* pad, int axes, int k) {
    return k < axes ? uint32_t(int32_t(SDL_JoystickGetAxis(pad, k)) + 32768) : kAxisAbsent;
}

// Bit b set while button b + 1 is down, for the first `limit` buttons.
uint32_t ButtonBits(SDL_Joystick* pad, int limit) {
    uint32_t bits = 0;
    const int count = std::min(SDL_JoystickNumButtons(pad), limit);
    for (int b = 0; b < count; ++b) {
        if (SDL_JoystickGetButton(pad, b) != 0) {
            bits |= 1u << b;
        }
    }
    return bits;
}

// Hundredths of a degree clockwise from up; centred, or a combination no D-pad can make, is
// 65535.
uint32_t PovFromHat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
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

private:
    static constexpr uint32_t kPadIds = 4;

    struct PadSlot {
        SDL_JoystickID instance = -1;
        SDL_Joystick* joystick = nullptr;
    };

    // Pads.
    void StartPads();
    void StopPads();
    void UpdatePads();
    void AssignPadIds();
    SDL_Joystick* PadAt(uint32_t id);

    bool XTestMotionIsUnscaled();
    void MoveBy(int32_t dx, int32_t dy);

    // Titles.
    Window ActiveWindow();
    // Reads the title of `w` into `title`; false when `w` is not a window (any more).
    bool ReadTitle(Window w, std::string& title);
    std::string TextPropertyToUtf8(const XTextProperty& prop);

    void TakeKeymapChanges();

    Display* display_;
    Window root_;
    Atom net_active_window_;
    Atom net_wm_name_;
    Atom utf8_string_;

    bool pads_started_ = false;
    std::array<PadSlot, kPadIds> pads_{};

    // The keycode pressed for each virtual-key code still down, so that its release lifts the
    // same key even if the keyboard map changed in between.
    std::array<KeyCode, 256> held_keycodes_{};
    bool left_held_ = false;
    bool right_held_ = false;

    // Moves go out as relative motion; otherwise as absolute motion from the cursor.
    bool relative_moves_ = false;
};

LinuxHost::LinuxHost(Display* display, const LinuxHostOptions& options)
    : display_(display), root_(DefaultRootWindow(display)),
      net_active_window_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      net_wm_name_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8_string_(XInternAtom(display, "UTF8_STRING", False)) {
    WatchErrors(display_);
    relative_moves_ = options.relative_motion && XTestMotionIsUnscaled();
    StartPads();
}

LinuxHost::~LinuxHost() {
    StopPads();
    // Lift whatever is still held: the server keeps a synthesized key or button down after its
    // client has gone, and the user would be left with a key that types on its own.
    for (const KeyCode keycode : held_keycodes_) {
        if (keycode != 0) {
            XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
        }
    }
    if (left_held_) {
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    }
    if (right_held_) {
        XTestFakeButtonEvent(display_, Button3, False, CurrentTime);
    }
    XSync(display_, False);
    UnwatchErrors(display_);
    XCloseDisplay(display_);
}

// --- pads -------------------------------------------------------------------------------------

void LinuxHost::StartPads() {
    // Pads must keep reporting while another window (the game) has the focus, and SDL must not
    // take over Ctrl+C from the program.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        return; // no pads: every id answers "unplugged"
    }
    pads_started_ = true;
    // Only arrivals and departures are read from the event queue; the state is read directly,
    // so the per-change events would only pile up.
    for (Uint32 type :
         {Uint32(SDL_JOYAXISMOTION), Uint32(SDL_JOYBALLMOTION), Uint32(SDL_JOYHATMOTION),
          Uint32(SDL_JOYBUTTONDOWN), Uint32(SDL_JOYBUTTONUP)}) {
        SDL_EventState(type, SDL_IGNORE);
    }
#if SDL_VERSION_ATLEAST(2, 24, 0)
    SDL_EventState(SDL_JOYBATTERYUPDATED, SDL_IGNORE);
#endif
    SDL_EventState(SDL_JOYDEVICEADDED, SDL_ENABLE);
    SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_ENABLE);
    SDL_JoystickUpdate();
    SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
    AssignPadIds();
}

void LinuxHost::StopPads() {
    if (!pads_started_) {
        return;
    }
    for (PadSlot& slot : pads_) {
        if (slot.joystick != nullptr) {
            SDL_JoystickClose(slot.joystick);
        }
        slot = {};
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    pads_started_ = false;
}

// Runs on every pad call: reads what the drivers have, and looks at the device list again only
// when a pad arrived or left.
void LinuxHost::UpdatePads() {
    if (!pads_started_) {
        return;
    }
    SDL_JoystickUpdate();
    SDL_Event events[8];
    bool changed = false;
    while (SDL_PeepEvents(events, int(std::size(events)), SDL_GETEVENT, SDL_JOYDEVICEADDED,
                          SDL_JOYDEVICEREMOVED) > 0) {
        changed = true;
    }
    if (changed) {
        AssignPadIds();
    }
}

// A pad keeps its id while it stays attached; a pad without an id takes the lowest free one,
// in the order SDL lists the pads. A fifth pad waits until an id frees up.
void LinuxHost::AssignPadIds() {
    const int count = SDL_NumJoysticks();
    auto listed = [count](SDL_JoystickID instance) {
        for (int i = 0; i < count; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
                return true;
            }
        }
        return false;
    };
    for (PadSlot& slot : pads_) {
        if (slot.joystick != nullptr &&
            (!SDL_JoystickGetAttached(slot.joystick) || !listed(slot.instance))) {
            SDL_JoystickClose(slot.joystick);
            slot = {};
        }
    }
    for (int i = 0; i < count; ++i) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
        if (instance < 0 || std::any_of(pads_.begin(), pads_.end(), [instance](const PadSlot& s) {
                return s.instance == instance;
            })) {
            continue;
        }
        auto free_slot = std::find_if(pads_.begin(), pads_.end(),
                                      [](const PadSlot& s) { return s.joystick == nullptr; });
        if (free_slot == pads_.end()) {
            break;
        }
        if (SDL_Joystick* joystick = SDL_JoystickOpen(i); joystick != nullptr) {
            *free_slot = {instance, joystick};
        }
    }
}

SDL_Joystick* LinuxHost::PadAt(uint32_t id) {
    if (id >= kPadIds || pads_[id].joystick == nullptr) {
        return nullptr;
    }
    if (!SDL_JoystickGetAttached(pads_[id].joystick)) {
        // Gone without its event having been read yet.
        AssignPadIds();
    }
    return pads_[id].joystick;
}

uint32_t LinuxHost::joyGetPos(uint32_t id, JoyInfo& info) {
    UpdatePads();
    SDL_Joystick* pad = PadAt(id);
    if (pad == nullptr) {
        return kJoyErrUnplugged;
    }
    const int axes = SDL_JoystickNumAxes(pad);
    info.wXpos = AxisReading(pad, axes, 0);
    info.wYpos = AxisReading(pad, axes, 1);
    info.wZpos = AxisReading(pad, axes, 2);
    info.wButtons = ButtonBits(pad, 16);
    return kJoyNoError;
}

uint32_t LinuxHost::joyGetPosEx(uint32_t id, JoyInfoEx& info) {
    UpdatePads();
    SDL_Joystick* pad = PadAt(id);
    if (pad == nullptr) {
        return kJoyErrUnplugged;
    }
    const int axes = SDL_JoystickNumAxes(pad);
    uint32_t* const fields[] = {&info.dwXpos, &info.dwYpos, &info.dwZpos,
                                &info.dwRpos, &info.dwUpos, &info.dwVpos};
    for (int k = 0; k < 6; ++k) {
        *fields[k] = AxisReading(pad, axes, k);
    }
    info.dwButtons = ButtonBits(pad, 32);
    info.dwButtonNumber = uint32_t(std::popcount(info.dwButtons));
    info.dwPOV =
        SDL_JoystickNumHats(pad) > 0 ? PovFromHat(SDL_JoystickGetHat(pad, 0)) : kPovCentred;
    info.dwReserved1 = 0;
    info.dwReserved2 = 0;
    return kJoyNoError;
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
        }
    }
}

void LinuxHost::keybd_event(uint8_t vk, uint8_t /*scan*/, uint32_t flags, uintptr_t /*extra*/) {
    TakeKeymapChanges();
    const bool up = (flags & kKeyEventKeyUp) != 0;
    KeyCode keycode = up ? held_keycodes_[vk] : 0;
    if (keycode == 0) {
        ForEachSendKeysym(vk, [&](uint32_t keysym) {
            keycode = XKeysymToKeycode(display_, keysym);
            return keycode != 0;
        });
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
            (a.button == Button1 ? left_held_ : right_held_) = a.down;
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

bool LinuxHost::SetCursorPos(int32_t x, int32_t y) {
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, ClampToWire(x), ClampToWire(y));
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

// Whether relative motion sent through XTest reaches the cursor unscaled. Current X servers
// never accelerate their XTest pointers, which therefore carry no acceleration properties at
// all; older ones accelerated them like a mouse unless the device's profile was "none" (-1).
// Without XInput 2 there is no telling.
bool LinuxHost::XTestMotionIsUnscaled() {
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (XQueryExtension(display_, "XInputExtension", &opcode, &event, &error) == 0 ||
        XIQueryVersion(display_, &major, &minor) != Success) {
        return false;
    }
    const Atom xtest_device = XInternAtom(display_, "XTEST Device", True);
    int client_pointer = 0;
    if (xtest_device == None || XIGetClientPointer(display_, None, &client_pointer) == 0) {
        return false;
    }
    int xtest_pointer = -1;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count && xtest_pointer < 0; ++i) {
        const XIDeviceInfo& d = devices[i];
        int32_t is_xtest = 0;
        if (d.use == XISlavePointer && d.attachment == client_pointer &&
            ReadDeviceInt(display_, d.deviceid, xtest_device, is_xtest) && is_xtest != 0) {
            xtest_pointer = d.deviceid;
        }
    }
    XIFreeDeviceInfo(devices);
    if (xtest_pointer < 0) {
        return false;
    }
    const Atom accel_profile = XInternAtom(display_, "Device Accel Profile", True);
    int32_t profile = 0;
    return accel_profile == None ||
           !ReadDeviceInt(display_, xtest_pointer, accel_profile, profile) || profile == -1;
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
        error = shown != nullptr && *shown != '\0'
                    ? "Quillom needs an X11 display and cannot open \"" + std::string(shown) + "\"."
                    : std::string("Quillom needs an X11 display, and DISPLAY is not set.");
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

} // namespace quillom
