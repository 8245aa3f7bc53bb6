// Quillom's entry: the command line first (help, the version and the pad list need no
// display), then the platform host, the application and the program until its end.
#include <QApplication>
#include <QSocketNotifier>

#include <iostream>
#include <memory>

#if defined(__linux__)
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "app/command_line.h"
#include "app/profile_location.h"
#include "app/program.h"
#include "app/window_system.h"
#include "engine/mapper_state.h"
#include "host/platform_host.h"
#include "mainwindow/main_form.h"

namespace quillom {
namespace {

#if defined(__linux__)
// Ctrl+C or a kill from a terminal closes the window without a question (there is nobody to
// answer it): the profile is saved and the keys and buttons the mapper holds are let go
// rather than left down in the game.
int g_signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    (void)!write(g_signal_pipe[1], &byte, 1);
}

void CloseOnTerminationSignals(QApplication& app, MainForm& window) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&window] {
        char byte = 0;
        (void)!read(g_signal_pipe[0], &byte, 1);
        window.CloseWithoutQuestion();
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
} // namespace quillom

int main(int argc, char** argv) {
    using namespace quillom;
    // Help, the version, the pad list and a wrong option are answered without any display.
    const CommandLine command = ParseCommandLine(argc, argv);
    PlatformHostOptions options;
    options.raw_pad_layout = command.raw_pad_layout;
    if (command.action != CommandLine::Action::Run) {
        return FinishWithoutWindow(command, std::cout, std::cerr,
                                   [&options] { return ListPlatformPads(options); });
    }
    // The host first: without a display it says why on standard error, before Qt would abort
    // on the same missing display with a less helpful message.
    std::unique_ptr<Host> host = CreatePlatformHost(options);
    if (!host) {
        return 1;
    }
    TuneWindowSystem();
    QApplication app(argc, argv);
    // Lets a desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLOM_APP_ID));

    MapperState state;
    // Beside the executable where that folder is writable, else in the configuration folder.
    const ProfileLocation profile =
        ProfileLocationFor(QCoreApplication::applicationDirPath().toStdString());
    Program program(state, *host, profile);
    program.EndWith(app);
#if defined(__linux__)
    CloseOnTerminationSignals(app, program.Window());
#endif
    program.Window().show();
    return app.exec();
}
