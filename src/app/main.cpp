// Quillom's entry: the platform host, the one MapperState, the side windows and the main
// window, with the profile file beside the executable or in the user's configuration folder.
#include <QApplication>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/output_guard.h"
#include "app/profile_location.h"
#include "app/program_end.h"
#include "engine/mapper_state.h"
#include "host/host.h"
#include "host/platform_host.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_system.h"
#include "profile/profile.h"
#if defined(QUILLOM_WITH_SIDE_WINDOWS)
#include "sidewindows/qt_side_windows.h"
#endif

int main(int argc, char** argv) {
    // Help, the version, the pad list and a wrong option are answered without any display.
    const quillom::CommandLine command = quillom::ParseCommandLine(argc, argv);
    quillom::PlatformHostOptions options;
    options.raw_pad_layout = command.raw_pad_layout;
    if (command.action != quillom::CommandLine::Action::Run) {
        return quillom::FinishWithoutWindow(command, std::cout, std::cerr, [&options] {
            return quillom::ListPlatformPads(options);
        });
    }
    // While the process has one thread: what the program holds down when it is ended outright
    // is let go by this guard.
    const std::unique_ptr<quillom::OutputGuard> guard = quillom::OutputGuard::Start();
    // The host first: without a display it says why on standard error, before Qt would abort
    // on the same missing display with a less helpful message.
    std::unique_ptr<quillom::Host> host = quillom::CreatePlatformHost(options);
    if (!host) {
        return 1;
    }
    quillom::TuneWindowSystem();
    QApplication app(argc, argv);
    // Lets a desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLOM_APP_ID));

    quillom::MapperState state;
    // Beside the executable where that folder is writable, else in the configuration folder.
    // The folder is joined as UTF-8 text and handed over as UTF-8, so a folder named in any
    // script (a player's "D:\游戏\...") keeps its name on Windows too, where a plain
    // std::string would pass through the ANSI code page.
    const quillom::ProfileLocation profile =
        quillom::ProfileLocationFor(QCoreApplication::applicationDirPath().toStdString());
    const std::string& joined = profile.path;
    const std::filesystem::path profile_path(std::u8string(joined.begin(), joined.end()));

#if defined(QUILLOM_WITH_SIDE_WINDOWS)
    // The help window and the web panel. The panel widens the window by the window's own
    // width rule, so the start-up width and the widened one are set alike.
    quillom::QtSideWindows side_windows([](QWidget& main_window, int twips) {
        if (auto* form = qobject_cast<quillom::MainForm*>(&main_window)) {
            form->SetWidthTwips(twips);
        }
    });
    quillom::SideWindows* side = &side_windows;
#else
    quillom::SideWindows* side = nullptr;
#endif
    quillom::RecordingHost output_host(*host, guard ? &guard->Held() : nullptr);
    quillom::MainForm::Setup setup{state, output_host, profile_path, side};
    setup.create_profile_folder = profile.create_folder;
    setup.stick_frame_ms = quillom::MainForm::kDisplayFrameMs;
    quillom::MainForm window(setup);
    // However the application comes to quit, nothing the mapper holds stays down.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &quillom::MainForm::EndProgram);
    // The end leaves at once; quit() would first try to close the windows, asking again.
    QObject::connect(
        &window, &quillom::MainForm::ProgramEnded, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    // The session's end, and on Linux Ctrl+C or a kill from a terminal, close the window
    // without a question (nobody is there to answer it): the keys and buttons held are let go
    // and the profile is saved.
    quillom::EndWithDesktopSession(app, window);
#if defined(__linux__)
    quillom::CloseOnTerminationSignals(app, window);
#endif
    window.show();
    return app.exec();
}
