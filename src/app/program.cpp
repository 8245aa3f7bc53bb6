// SPDX-License-Identifier: GPL-3.0-or-later
// The program put together: the window with its side windows and the profile in its place, and
// the end however it comes.
#include "app/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <iostream>
#include <string>

#include "app/startup_messages.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/session_watch.h"
#include "mainwindow/side_windows.h"
#if defined(QUILLOM_WITH_SIDE_WINDOWS)
#include "sidewindows/qt_side_windows.h"
#endif

#if defined(QUILLOM_WITH_X11)
#if QT_CONFIG(xcb)
// Last: Xlib's macros (None, Bool, Status) would rename what Qt's headers declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define QUILLOM_ACTIVATE_ON_X11
#endif
#endif

namespace quillom {

namespace {

// No side windows, and a web panel that fails to load as a recorded session's did.
class RefusedPanel final : public SideWindows {
public:
    explicit RefusedPanel(QString failure) : failure_(std::move(failure)) {}
    QString LoadWebPanel(QWidget&, SetWidthTwips) override { return failure_; }
    void ShowHelp(QWidget&) override {}

private:
    QString failure_;
};

// The side windows, their panel's failure told to the recording of the session.
class WatchedSideWindows final : public SideWindows {
public:
    WatchedSideWindows(SideWindows& side_windows, SessionWatch& watch)
        : side_windows_(side_windows), watch_(watch) {}
    QString LoadWebPanel(QWidget& main_window, SetWidthTwips set_width) override {
        QString failure = side_windows_.LoadWebPanel(main_window, std::move(set_width));
        if (!failure.isEmpty()) {
            watch_.PanelFailed(failure.toStdString());
        }
        return failure;
    }
    void ShowHelp(QWidget& main_window) override { side_windows_.ShowHelp(main_window); }

private:
    SideWindows& side_windows_;
    SessionWatch& watch_;
};

std::unique_ptr<SideWindows> MakeSideWindows(const ProgramOptions& options) {
#if defined(QUILLOM_WITH_SIDE_WINDOWS)
    if (options.side_windows) {
        auto side_windows = std::make_unique<QtSideWindows>();
        side_windows->SetDiagnostics(options.diagnostics);
        return side_windows;
    }
#endif
    if (!options.web_panel_failure.empty()) {
        return std::make_unique<RefusedPanel>(QString::fromStdString(options.web_panel_failure));
    }
    return std::make_unique<NoSideWindows>();
}

// The window's boxes, each told to the recording of the session with its answer.
class WatchedMessageBoxes final : public MessageBoxes {
public:
    WatchedMessageBoxes(MessageBoxes& boxes, SessionWatch& watch) : boxes_(boxes), watch_(watch) {}
    void ShowOk(const QString& text) override {
        watch_.Told("msgbox", text.toStdString());
        boxes_.ShowOk(text);
    }
    bool AskYesNo(const QString& text) override {
        watch_.Told("ask", text.toStdString());
        const bool yes = boxes_.AskYesNo(text);
        watch_.Answered(yes);
        return yes;
    }

private:
    MessageBoxes& boxes_;
    SessionWatch& watch_;
};

#if defined(QUILLOM_ACTIVATE_ON_X11)
// Qt asks for the keyboard with the time of the last event it saw, which a focus change made
// since then by another program outdates: the server (or a window manager that keeps programs
// from taking the focus) refuses it. Asked again, for now: through the window manager, as a
// request on the user's behalf (the user started the program again), or from the server
// itself where no window manager runs.
void ActivateOnX11(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return;
    }
    const auto id = ::Window(window.winId());
    const ::Window root = DefaultRootWindow(display);
    bool window_manager = false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success) {
            window_manager = items == 1;
        }
        if (data != nullptr) {
            XFree(data);
        }
    }
    if (window_manager) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // a pager's request: the user's own
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XRaiseWindow(display, id);
        XSetInputFocus(display, id, RevertToParent, CurrentTime);
    }
    XFlush(display);
}
#endif

} // namespace

Program::Program(MapperState& state, RecordedHost& host, const ProfileLocation& profile,
                 const ProgramOptions& options)
    : side_windows_(MakeSideWindows(options)) {
    MainForm::Setup setup{state, host, PathFromUtf8(profile.path), side_windows_.get()};
    setup.message_boxes = options.message_boxes;
    if (setup.message_boxes == nullptr) {
        startup_messages_ = std::make_unique<StartupMessages>(std::cerr);
        setup.message_boxes = startup_messages_.get();
    }
    if (options.session_watch != nullptr) {
        watched_side_windows_ =
            std::make_unique<WatchedSideWindows>(*side_windows_, *options.session_watch);
        setup.side_windows = watched_side_windows_.get();
        watched_boxes_ =
            std::make_unique<WatchedMessageBoxes>(*setup.message_boxes, *options.session_watch);
        setup.message_boxes = watched_boxes_.get();
        setup.session_watch = options.session_watch;
    }
    setup.timers_run = options.timers_run;
    setup.create_profile_folder = profile.create_folder;
    // On a screen the live view need not paint more often than it shows a frame; a window
    // whose timers are driven by hand is looked at after every tick.
    const QScreen* screen = QGuiApplication::primaryScreen();
    setup.stick_frame_ms =
        options.timers_run ? MainForm::DisplayFrameMs(screen != nullptr ? screen->refreshRate() : 0)
                           : 0;
    {
        // The window's start-up is the recorded session's first command.
        const WatchedCommand watched(options.session_watch, [] { return std::string("start"); });
        window_ = std::make_unique<MainForm>(setup);
    }
    if (SessionWatch* watch = options.session_watch) {
        QObject::connect(window_.get(), &MainForm::ProgramEnded, window_.get(),
                         [watch] { watch->Ended(); });
    }
    // A profile named on the command line is one of several a player keeps: the title says
    // which one this window edits and saves.
    if (profile.chosen) {
        window_->setWindowTitle(window_->windowTitle() + QStringLiteral(" - ") +
                                QDir::toNativeSeparators(QString::fromStdString(profile.path)));
    }
}

void Program::Show() {
    window_->show();
    if (startup_messages_) {
        startup_messages_->WindowUp(*window_);
    }
}

void Program::BringToFront() {
    MainForm& window = *window_;
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
#if defined(QUILLOM_ACTIVATE_ON_X11)
    ActivateOnX11(window);
#endif
}

Program::~Program() {
    // The window goes before the side windows its panel reaches.
    window_.reset();
}

void Program::EndWith(QCoreApplication& app) {
    MainForm* window = window_.get();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, window, &MainForm::EndProgram);
    // The end leaves at once; quit() would first try to close the windows, asking again.
    QObject::connect(
        window, &MainForm::ProgramEnded, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    QObject::connect(window, &MainForm::EndedUnsaved, &app, [this](const QString& text) {
        std::cerr << ForStandardError(text) << std::endl;
        exit_status_ = kUnsavedExitStatus;
    });
}

} // namespace quillom
