// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a Wayland session: a private Weston with Xwayland (headless, or on the x11
// backend inside a private Xvfb, whose pointer and keyboard give the session a seat). The main
// window, the Linux host and a virtual pad are put together as the program does, with the
// environment of a Wayland desktop; an X client of the test's own watches what arrives in
// Xwayland. The built program itself is started there too.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/window_system.h"
#include "child_process.h"
#include "engine/mapper_state.h"
#include "event_waits.h"
#include "host/linux/linux_host.h"
#include "host/recorded_host.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/widgets.h"
#include "weston_server.h"
#include "x_witness.h"
#include "xvfb_server.h"

namespace quillom {
namespace {

// Set up by main() before the QApplication exists.
WestonServer* g_session = nullptr;
bool g_seat = false; // the session has a seat with a pointer (the x11 backend)

// The test's own X client in Xwayland, with a window of its own.
class Witness : public test::XWitness {
public:
    // A window of its own, mapped, watching keys and buttons. The window manager frames a
    // managed window and moves it where the compositor places it, some time after it is
    // mapped; an unmanaged one stays at (100, 100), and the compositor shows it there.
    // Each window is filled with a colour of its own (as 0xRRGGBB; the server is a TrueColor
    // one), so that the compositor's picture tells it from the window of an earlier test that
    // stood at the same place and may still be shown.
    enum class Kind { Managed, Unmanaged };
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    Window MakeWindow(Kind kind) {
        static const unsigned long kColours[] = {0x2e8b57, 0xb8860b, 0x4169e1, 0xc71585,
                                                 0x008b8b, 0xd2691e, 0x6b8e23, 0x8a2be2};
        static unsigned made = 0;
        colour_ = kColours[made++ % std::size(kColours)];
        XSetWindowAttributes attributes{};
        attributes.override_redirect = kind == Kind::Unmanaged ? True : False;
        attributes.background_pixel = colour_;
        attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ExposureMask;
        window_ = XCreateWindow(display(), root(), 100, 100, kWidth, kHeight, 0, CopyFromParent,
                                InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapWindow(display(), window_);
        XEvent e;
        XWindowEvent(display(), window_, ExposureMask, &e);
        return window_;
    }
    // The window's top left corner on the root.
    std::pair<int, int> RootPosition(Window w) const {
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(display(), w, root(), 0, 0, &x, &y, &child);
        return {x, y};
    }
    void DropEvents() { XSync(display(), True); }
    // The colour MakeWindow filled the window with, as 0xRRGGBB.
    unsigned long Colour() const { return colour_; }
    // The next key press or button press on the window, once the server has handled all that
    // the followed host sent.
    bool NextEvent(int type, XEvent& event) {
        Settle();
        return XCheckTypedWindowEvent(display(), window_, type, &event) == True;
    }
    // Xwayland's pointer, once the server has handled all that the followed host sent.
    std::pair<int, int> PointerPlace() const {
        const PointerState pointer = Pointer();
        return {pointer.x, pointer.y};
    }

private:
    Window window_ = None;
    unsigned long colour_ = 0;
};

// The session's own pointer, where it has one: the outer X server's, over Weston's output
// window there. Positions are the session's, which are Xwayland's root positions.
class SessionPointer {
public:
    SessionPointer() : outer_(XOpenDisplay(std::getenv("QUILLOM_OUTER_DISPLAY"))) {
        if (outer_ == nullptr) {
            return;
        }
        // Weston's output is the one window on the outer server.
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(outer_, DefaultRootWindow(outer_), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(outer_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                output_ = children[i];
                x_ = attributes.x;
                y_ = attributes.y;
                width_ = attributes.width;
                height_ = attributes.height;
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    ~SessionPointer() {
        if (outer_ != nullptr) {
            XCloseDisplay(outer_);
        }
    }
    SessionPointer(const SessionPointer&) = delete;
    SessionPointer& operator=(const SessionPointer&) = delete;

    bool Usable() const { return outer_ != nullptr; }
    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(outer_, -1, x_ + x, y_ + y, CurrentTime);
        XSync(outer_, False);
    }
    // Takes the pointer off Weston's output window, to the outer screen's far corner. Weston's
    // X11 backend learns where the pointer is only as it enters the window; inside, it follows
    // each motion as a step from the last one. A window mapped under a pointer that stands still
    // gets no entry it can use, and Weston then puts its pointer at the output's corner; an
    // entry puts it right.
    void MoveOff() {
        const int screen = DefaultScreen(outer_);
        XTestFakeMotionEvent(outer_, -1, DisplayWidth(outer_, screen) - 1,
                             DisplayHeight(outer_, screen) - 1, CurrentTime);
        XSync(outer_, False);
    }
    void Click() {
        XTestFakeButtonEvent(outer_, Button1, True, CurrentTime);
        XTestFakeButtonEvent(outer_, Button1, False, CurrentTime);
        XSync(outer_, False);
    }
    // Moves over the witness's window, which covers `area` (root positions), to (x, y) and
    // waits until Xwayland has followed: from then on no motion of the session's pointer is
    // still on its way to Xwayland. (Keep well inside the window: near its edges the
    // compositor's idea of where the window is can differ.)
    //
    // Two things can move Xwayland's pointer after it first reads (x, y), and undo a placement
    // made then. A window just mapped may not be on the compositor's screen yet on a busy
    // machine: a motion meanwhile goes to what it shows there (a window being taken away, which
    // puts Xwayland's pointer at the same place too) or nowhere, and when the window comes the
    // compositor hands the pointer to it anew. So the move waits until the compositor shows the
    // window. And a move made again before the last one arrived is still on its way: so each
    // try enters Weston's window at a place of its own beside (x, y) (entering anew puts
    // Weston's pointer right; a motion to where the pointer already is moves nothing), waits
    // until Xwayland's pointer shows that place, which no earlier try can give it, and only
    // then makes the last step. Motions reach Xwayland in the order they were made.
    //
    // Every wait here looks again only after a pause (QTest's waits), which leaves a busy
    // machine's time to the compositor and Xwayland, whose work it waits for.
    bool MoveOverXWindowTo(const Witness& witness, const QRect& area, int x, int y) {
        if (!QTest::qWaitFor([&] { return Shows(area, witness.Colour()); }, test::kWindowWaitMs)) {
            ADD_FAILURE() << "the compositor never showed the window at " << area.x() << ","
                          << area.y();
            return false;
        }
        constexpr int kTries = 30;
        constexpr int kTryMs = test::kWindowWaitMs / kTries;
        for (int t = 1; t <= kTries; ++t) {
            MoveOff();
            MoveTo(x + t, y);
            if (QTest::qWaitFor([&] { return witness.PointerPlace() == std::make_pair(x + t, y); },
                                kTryMs)) {
                MoveTo(x, y);
                return QTest::qWaitFor(
                    [&] { return witness.PointerPlace() == std::make_pair(x, y); },
                    test::kWindowWaitMs);
            }
        }
        return false;
    }

private:
    // Whether Weston's output shows `colour` (0xRRGGBB) over `area`: at nine places spread over
    // it, all but one at most (where the cursor may be drawn).
    bool Shows(const QRect& area, unsigned long colour) const {
        if (output_ == None) {
            return false;
        }
        const QRect inside = area.adjusted(20, 20, -20, -20) & QRect(0, 0, width_, height_);
        int shown = 0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const int px = inside.left() + i * (inside.width() - 1) / 2;
                const int py = inside.top() + j * (inside.height() - 1) / 2;
                XImage* image = XGetImage(outer_, output_, px, py, 1, 1, AllPlanes, ZPixmap);
                if (image != nullptr) {
                    shown += (XGetPixel(image, 0, 0) & 0xffffff) == colour ? 1 : 0;
                    XDestroyImage(image);
                }
            }
        }
        return shown >= 8;
    }

    Display* outer_;
    Window output_ = None;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Gives `w` the keyboard focus as a Wayland session does: the compositor focuses the surface
// the user clicks, and Weston's X window manager passes that on as the X focus. (It takes back
// any focus an X client sets by itself, and a session without a seat focuses nothing.) A window
// just mapped may still be moved to where the compositor placed it, so the click is tried
// again, at the window's position then, until the focus comes.
bool ClickToFocus(const Witness& witness, Window w) {
    SessionPointer pointer;
    if (!pointer.Usable()) {
        return false;
    }
    auto focused = [&witness, w] {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(witness.display(), &focus, &revert);
        return focus == w;
    };
    QElapsedTimer clock;
    clock.start();
    while (!focused() && clock.elapsed() < 60000) {
        const auto [wx, wy] = witness.RootPosition(w);
        pointer.MoveOff();
        pointer.MoveTo(wx + 5, wy + 5);
        pointer.Click();
        QElapsedTimer attempt;
        attempt.start();
        while (!focused() && attempt.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            50);
        }
    }
    return focused();
}

// An Xbox 360 pad as the kernel's xpad driver gives it to SDL, which maps it from its database.
class XboxPad {
public:
    XboxPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 11;
        desc.nhats = 1;
        desc.vendor_id = 0x045e;
        desc.product_id = 0x028e;
        desc.name = "Xbox 360 Controller";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        // At rest: sticks centred, the triggers (axes 2 and 5) at the bottom.
        for (int axis = 0; axis < 6; ++axis) {
            SDL_JoystickSetVirtualAxis(joystick_, axis, axis == 2 || axis == 5 ? -32768 : 0);
        }
    }
    ~XboxPad() {
        if (joystick_ == nullptr) {
            return;
        }
        const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
                SDL_JoystickDetachVirtual(i);
            }
        }
    }
    XboxPad(const XboxPad&) = delete;
    XboxPad& operator=(const XboxPad&) = delete;

    // Y, the face button on top: button 1 of the help picture.
    void North(bool down) {
        SDL_JoystickSetVirtualButton(joystick_, 3, down ? SDL_PRESSED : SDL_RELEASED);
    }

private:
    SDL_Joystick* joystick_ = nullptr;
};

// The pad, the host and the main window as the program puts them together.
class WaylandSession : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        pad_ = std::make_unique<XboxPad>();
        std::string error;
        host_ = OpenLinuxHost(error);
        ASSERT_NE(host_, nullptr) << error;
        ASSERT_NE(witness_.display(), nullptr);
        witness_.Follow(host_.get());
        ASSERT_TRUE(dir_.isValid());
        output_ = std::make_unique<RecordedHost>(*host_);
        MainForm::Setup setup{state_, *output_,
                              std::filesystem::path(dir_.path().toStdString()) / "TheSets.txt"};
        setup.message_boxes = &boxes_;
        setup.timers_run = false;
        form_ = std::make_unique<MainForm>(setup);
        form_->show();
        ASSERT_TRUE(test::WaitUntil([this] { return form_->windowHandle()->isExposed(); },
                                    test::kWindowWaitMs));
    }
    void TearDown() override {
        form_.reset();
        witness_.Follow(nullptr);
        output_.reset();
        host_.reset();
        pad_.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    Witness witness_;
    QTemporaryDir dir_;
    MapperState state_;
    AnsweredMessageBoxes boxes_;
    std::unique_ptr<XboxPad> pad_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<RecordedHost> output_;
    std::unique_ptr<MainForm> form_;
};

TEST_F(WaylandSession, TheWindowIsAnX11WindowInXwayland) {
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(std::string(DisplayString(witness_.display())), g_session->XDisplay());
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(witness_.display(), Window(form_->winId()), &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // The user's own choice of platform is kept.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TuneWindowSystem();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    qputenv("QT_QPA_PLATFORM", "xcb");
}

TEST_F(WaylandSession, AKeyBoxCapturesAKey) {
    if (!g_seat) {
        GTEST_SKIP() << "no window has the keyboard focus in a session without a seat";
    }
    auto* box = form_->Control<KeyBox>("TextK(0)");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(state_.ButtonKeys[1], 81);
    ASSERT_TRUE(ClickToFocus(witness_, Window(form_->winId())));
    ASSERT_TRUE(test::WaitUntil([this] { return form_->isActiveWindow(); }, test::kWindowWaitMs));
    box->setFocus();
    // Q typed on the keyboard, as the server sees it.
    host_->keybd_event(81, 0, 0, 0);
    host_->keybd_event(81, 0, kKeyEventKeyUp, 0);
    ASSERT_TRUE(
        test::WaitUntil([this] { return state_.ButtonKeys[1] == 81; }, test::kWindowWaitMs));
    EXPECT_EQ(box->text().toStdString(), "Q键");
}

TEST_F(WaylandSession, APadKeyPressReachesAnXClient) {
    const Window game = witness_.MakeWindow(Witness::Kind::Managed);
    ASSERT_NE(game, None);
    if (g_seat) {
        ASSERT_TRUE(ClickToFocus(witness_, game));
        witness_.DropEvents();
    }
    // The pad was selected at start-up; output flows ("不进入游戏也模拟" is ticked by default).
    ASSERT_EQ(state_.PadId, 0);
    form_->FireTimer(MainForm::TimerId::kGameDetection);
    ASSERT_TRUE(state_.SimulationOn);
    constexpr KeyCode kKey1 = 10; // the key 1, bound to button 1 by default

    pad_->North(true);
    form_->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_TRUE(witness_.KeyDown(kKey1));
    XEvent event;
    // The focused window gets the key; without a seat no window has the focus.
    if (g_seat) {
        ASSERT_TRUE(witness_.NextEvent(KeyPress, event));
        EXPECT_EQ(event.xkey.keycode, kKey1);
    }

    pad_->North(false);
    form_->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_FALSE(witness_.KeyDown(kKey1));
    if (g_seat) {
        ASSERT_TRUE(witness_.NextEvent(KeyRelease, event));
    }
}

// The desktop's X window manager names the X window that has the focus.
TEST_F(WaylandSession, TheFocusedGamesTitleIsRead) {
    if (!g_seat) {
        GTEST_SKIP() << "no window has the focus in a session without a seat";
    }
    const Window game = witness_.MakeWindow(Witness::Kind::Managed);
    const std::string title = "暗黑破壞神III";
    XChangeProperty(witness_.display(), game,
                    XInternAtom(witness_.display(), "_NET_WM_NAME", False),
                    XInternAtom(witness_.display(), "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    EXPECT_NE(host_->ForegroundTitle(), title);
    ASSERT_TRUE(ClickToFocus(witness_, game));
    EXPECT_EQ(host_->ForegroundTitle(), title);
}

// Xwayland's pointer is what X clients see: placing it is seen by them, and a click lands
// where it was placed. (The pointer the compositor draws is not Xwayland's to move.)
TEST_F(WaylandSession, CursorPlacementAndClicksReachXClients) {
    form_->hide(); // nothing of ours over the game's window
    const Window game = witness_.MakeWindow(Witness::Kind::Unmanaged);
    const auto [wx, wy] = witness_.RootPosition(game);
    if (g_seat) {
        // The session's pointer rests over the game, as the player's would.
        SessionPointer pointer;
        ASSERT_TRUE(pointer.MoveOverXWindowTo(
            witness_, QRect(wx, wy, Witness::kWidth, Witness::kHeight), wx + 200, wy + 150));
    }
    ASSERT_TRUE(host_->SetCursorPos(wx + 50, wy + 60));
    Point p;
    ASSERT_TRUE(host_->GetCursorPos(p));
    EXPECT_EQ(p.x, wx + 50);
    EXPECT_EQ(p.y, wy + 60);
    EXPECT_EQ(witness_.PointerPlace(), std::make_pair(wx + 50, wy + 60));
    host_->mouse_event(kMouseEventMove, 7, -4, 0, 0);
    EXPECT_EQ(witness_.PointerPlace(), std::make_pair(wx + 57, wy + 56));

    witness_.DropEvents();
    host_->mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
    host_->mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
    XEvent event;
    ASSERT_TRUE(witness_.NextEvent(ButtonPress, event));
    EXPECT_EQ(event.xbutton.button, unsigned(Button1));
    EXPECT_EQ(event.xbutton.x, 57);
    EXPECT_EQ(event.xbutton.y, 56);
    // The X server is still there for everyone.
    Witness another;
    EXPECT_NE(another.display(), nullptr);
}

// Where the session has a real pointer, its next motion over an X window puts Xwayland's
// pointer back under it: a placement lasts until the mouse moves.
TEST_F(WaylandSession, TheRealPointerTakesThePlacedOneBack) {
    if (!g_seat) {
        GTEST_SKIP() << "the headless session has no pointer";
    }
    form_->hide();
    const Window game = witness_.MakeWindow(Witness::Kind::Unmanaged);
    const auto [wx, wy] = witness_.RootPosition(game);
    SessionPointer pointer;
    const QRect area(wx, wy, Witness::kWidth, Witness::kHeight);
    ASSERT_TRUE(pointer.MoveOverXWindowTo(witness_, area, wx + 200, wy + 150));
    host_->SetCursorPos(wx + 50, wy + 60);
    EXPECT_EQ(witness_.PointerPlace(), std::make_pair(wx + 50, wy + 60));
    EXPECT_TRUE(pointer.MoveOverXWindowTo(witness_, area, wx + 300, wy + 250))
        << "Xwayland's pointer stayed at " << witness_.PointerPlace().first << ","
        << witness_.PointerPlace().second;
}

// The built program, started as a player would start it in a Wayland session (with Qt's
// Wayland plugin installed, which Qt would otherwise pick): its window is an X11 window in
// Xwayland.
TEST(WaylandProgram, StartsAsAnX11ClientOfXwayland) {
    test::EnvChanges env = g_session->SessionEnvironment();
    env["QT_QPA_PLATFORM"] = std::nullopt;
    // No other program of this user, elsewhere on the machine, is taken for this one's first.
    env.merge(test::PrivateFallbackPlaces(*env["XDG_RUNTIME_DIR"]));
    Witness witness;
    ASSERT_NE(witness.display(), nullptr);
    XSelectInput(witness.display(), witness.root(), SubstructureNotifyMask);
    XSync(witness.display(), False);
    test::ChildProcess program;
    std::string error;
    ASSERT_TRUE(program.Start({QUILLOM_PROGRAM}, env, error)) << error;

    // Some window of the program's is mapped: the main window, or the start-up message that
    // tells why the web panel cannot start (as root with the browser's sandbox on).
    auto program_window_mapped = [&witness] {
        std::function<bool(Window, int)> search = [&](Window w, int depth) {
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(witness.display(), w, &root, &parent, &children, &count) == 0) {
                return false;
            }
            bool found = false;
            for (unsigned i = 0; i < count && !found; ++i) {
                XClassHint hint{};
                XWindowAttributes attributes{};
                if (XGetClassHint(witness.display(), children[i], &hint) != 0) {
                    found =
                        std::string(hint.res_class) == "quillom" &&
                        XGetWindowAttributes(witness.display(), children[i], &attributes) != 0 &&
                        attributes.map_state == IsViewable;
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
                found = found || (depth < 2 && search(children[i], depth + 1));
            }
            if (children != nullptr) {
                XFree(children);
            }
            return found;
        };
        return search(DefaultRootWindow(witness.display()), 0);
    };
    QElapsedTimer clock;
    clock.start();
    bool mapped = false;
    while (!(mapped = program_window_mapped()) && clock.elapsed() < 120000) {
        // Wait for the next change of the window tree (or a second, for a change one level
        // down, which the root does not report).
        XEvent event;
        const int fd = ConnectionNumber(witness.display());
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval second{1, 0};
        if (XPending(witness.display()) == 0) {
            select(fd + 1, &fds, nullptr, nullptr, &second);
        }
        while (XPending(witness.display()) > 0) {
            XNextEvent(witness.display(), &event);
        }
    }
    EXPECT_TRUE(mapped) << "no window of the program in Xwayland; it wrote:\n" << program.Err();
    program.Stop(SIGKILL);
}

// --diagnose in the session tells it from a plain X server, and finds what the program needs in
// Xwayland.
TEST(WaylandProgram, DiagnoseSaysXwayland) {
    test::EnvChanges env = g_session->SessionEnvironment();
    env["QT_QPA_PLATFORM"] = std::nullopt;
    // SDL's pad subsystems reach the session's D-Bus, whose library keeps an allocation to the
    // end; leaks are the in-process suites' to find.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    const test::Finished run = test::RunToEnd({QUILLOM_PROGRAM, "--diagnose"}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nsession: Xwayland under a Wayland compositor (DISPLAY=" +
                           g_session->XDisplay() + ", WAYLAND_DISPLAY="),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nXTEST: present (version "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nXInput: present (version 2."), std::string::npos) << run.out;
}

} // namespace
} // namespace quillom

// The session comes first: Qt must find it in the environment when the application is made.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const char* backend = std::getenv("QUILLOM_WESTON_BACKEND");
    const std::string wanted = backend != nullptr ? backend : "headless";
    std::string error;
    quillom::test::XvfbServer outer;
    if (wanted == "x11") {
        // Larger than Weston's output window (1280x1024 at the top left), so that the session's
        // pointer can leave it and enter it again.
        if (!outer.Start("1344x1088x24", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        setenv("QUILLOM_OUTER_DISPLAY", outer.Display().c_str(), 1);
        quillom::g_seat = true;
    }
    quillom::WestonServer session;
    if (!session.Start(wanted, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    quillom::g_session = &session;
    for (const auto& [name, value] : session.SessionEnvironment()) {
        setenv(name.c_str(), value->c_str(), 1);
    }
    // As the program does: X11 unless the user chose otherwise.
    unsetenv("QT_QPA_PLATFORM");
    quillom::TuneWindowSystem();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    SDL_Quit();
    session.Stop();
    return result;
}
