// SPDX-License-Identifier: GPL-3.0-or-later
// Quillom's entry: the command line first (help, the version and the pad list need no
// display), then the guard, the platform host, the application and the program until its end.
#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/output_guard.h"
#include "app/profile_location.h"
#include "app/program.h"
#include "app/program_end.h"
#include "app/window_system.h"
#include "engine/mapper_state.h"
#include "host/platform_host.h"
#include "host/recorded_host.h"
#include "mainwindow/language.h"
#include "mainwindow/main_form.h"

// Last: windows.h defines macros (Yield, among others) that would rename the program's own.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

// On Windows the program is a window program, started without a console: what it prints for
// --help, --version and --list-pads goes to the console of the command prompt it was started
// from, unless its output is redirected already.
void AttachTextOutput() {
#if defined(_WIN32)
    const auto missing = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool out_missing = missing(STD_OUTPUT_HANDLE);
    const bool err_missing = missing(STD_ERROR_HANDLE);
    if ((out_missing || err_missing) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (out_missing) {
            (void)std::freopen("CONOUT$", "w", stdout);
        }
        if (err_missing) {
            (void)std::freopen("CONOUT$", "w", stderr);
        }
    }
#endif
}

} // namespace

int main(int argc, char** argv) {
    using namespace quillom;
    // On Windows the guard is this executable started again by the program.
    if (const std::optional<int> status = OutputGuard::RunIfGuard(argc, argv)) {
        return *status;
    }
    // Help, the version, the pad list and a wrong option are answered without any display.
    const CommandLine command = ParseCommandLine(argc, argv);
    PlatformHostOptions options;
    options.raw_pad_layout = command.raw_pad_layout;
    if (command.action != CommandLine::Action::Run) {
        AttachTextOutput();
        return FinishWithoutWindow(command, std::cout, std::cerr,
                                   [&options] { return ListPlatformPads(options); });
    }
    // While the process has one thread: what the program holds down when it is ended outright
    // is let go by this guard.
    const std::unique_ptr<OutputGuard> guard = OutputGuard::Start();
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
    // The language before any window makes its texts.
    const std::optional<Language> language = LanguageNamed(command.language);
    if (!UseLanguage(language ? *language : LanguageForUi(QLocale::system().uiLanguages()))) {
        std::cerr << "quillom: the English translation could not be loaded; the texts stay "
                     "Chinese\n";
    }

    MapperState state;
    // Everything goes out through one record of what is down, the one the guard reads.
    RecordedHost output_host(*host, guard ? &guard->Held() : nullptr);
    // Beside the executable where that folder is writable, else in the configuration folder.
    const ProfileLocation profile =
        ProfileLocationFor(QCoreApplication::applicationDirPath().toStdString());
    Program program(state, output_host, profile);
    program.EndWith(app);
    // The session's end, and on Linux Ctrl+C or a kill from a terminal, close the window
    // without a question (nobody is there to answer it): the keys and buttons held are let go
    // and the profile is saved; a save that fails is said on standard error and in the exit
    // status.
    EndWithDesktopSession(app, program.Window());
#if defined(__linux__)
    CloseOnTerminationSignals(app, program.Window());
#endif
    program.Window().show();
    const int status = app.exec();
    return status != 0 ? status : program.ExitStatus();
}
