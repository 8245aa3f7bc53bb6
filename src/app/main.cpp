// Quillom's entry: the platform host, the one MapperState and the main window, with the
// profile file beside the executable.
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#if defined(__linux__)
#include <sys/socket.h>
#include <unistd.h>

#include <X11/Xlib.h>
#endif

#include "engine/mapper_state.h"
#include "host/host.h"
#include "mainwindow/main_form.h"
#include "profile/profile.h"

namespace {

#if defined(__linux__)
// Qt picks X11 unless told otherwise, and the host synthesizes input through X11 in any case.
bool NeedsX11Display() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform == nullptr || *platform == '\0' || std::strncmp(platform, "xcb", 3) == 0;
}

bool X11DisplayOpens() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    XCloseDisplay(d);
    return true;
}

// Ctrl+C or a kill from a terminal ends the program through the event loop, so the keys and
// buttons the mapper holds are let go first rather than left down in the game.
int g_signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    (void)!write(g_signal_pipe[1], &byte, 1);
}

void QuitOnTerminationSignals(QApplication& app) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        (void)!read(g_signal_pipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
#endif

} // namespace

int main(int argc, char** argv) {
#if defined(__linux__)
    if (NeedsX11Display() && !X11DisplayOpens()) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "quillom: cannot open the X display (DISPLAY=%s). Quillom is a desktop "
                     "program: start it inside a graphical session.\n",
                     display != nullptr && *display != '\0' ? display : "not set");
        return 1;
    }
#endif
    QApplication app(argc, argv);

    std::unique_ptr<quillom::Host> host = quillom::CreatePlatformHost();
    if (!host) {
        std::fprintf(stderr, "quillom: the pad and input services could not be started.\n");
        return 1;
    }
    quillom::MapperState state;
    const std::filesystem::path profile_path =
        quillom::ProfilePathIn(QCoreApplication::applicationDirPath().toStdString());

    quillom::MainForm window(quillom::MainForm::Setup{state, *host, profile_path});
    // However the application comes to quit, nothing the mapper holds stays down.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &quillom::MainForm::EndProgram);
    QObject::connect(&window, &quillom::MainForm::ProgramEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
#if defined(__linux__)
    QuitOnTerminationSignals(app);
#endif
    window.show();
    return app.exec();
}
