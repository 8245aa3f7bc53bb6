// SPDX-License-Identifier: GPL-3.0-or-later
// Quillom's entry: the command line first (help, the version and the pad list need no
// display), then the guard, the platform host, the application and the program until its end.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/diagnose.h"
#include "app/output_guard.h"
#include "app/profile_location.h"
#include "app/program.h"
#include "app/program_end.h"
#include "app/seldom_readable.h"
#include "app/session_recorder.h"
#include "app/single_instance.h"
#include "app/window_system.h"
#include "engine/mapper_state.h"
#include "host/platform_host.h"
#include "host/recorded_host.h"
#include "mainwindow/language.h"
#include "mainwindow/main_form.h"

// Last: windows.h defines macros (Yield, among others) that would rename the program's own.
#if defined(_WIN32)
#include "host/windows/windows_api.h"

#include <shellapi.h>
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

#if defined(_WIN32)
// The command line as UTF-8: argv is in the ANSI code page, which cannot name every file a
// player may give to --profile.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 0; i < count; ++i) {
        args.push_back(QString::fromWCharArray(wide[i]).toStdString());
    }
    ::LocalFree(wide);
    return args;
}
#endif

// The user's own folders for the lock that keeps one program running, the preferred first.
std::vector<quillom::InstancePlace> InstancePlaces() {
#if defined(_WIN32)
    return {
        {QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
             .toStdString(),
         false}};
#else
    return quillom::UserInstancePlaces();
#endif
}

// The guard gone while the program runs (killed, or crashed): collected, and started again, as
// a program ended outright would otherwise leave its keys down; either way said on standard
// error. A guard that keeps ending is not started again and again: after `restarts_left` new
// ones, the program runs on without.
void WatchGuard(quillom::OutputGuard& guard, quillom::SeldomReadable& watches,
                int restarts_left = 10) {
    if (guard.EndFd() < 0) {
        return;
    }
    auto id = std::make_shared<int>(0);
    *id = watches.Watch(guard.EndFd(), [&guard, &watches, id, restarts_left] {
        watches.Unwatch(*id);
        const std::string how = guard.Reap();
        std::string error = "it ended too often";
        if (restarts_left > 0 && guard.Restart(error)) {
            std::cerr << "quillom: the guard that lets go of held keys when Quillom is ended "
                         "outright "
                      << how << "; a new one runs" << std::endl;
            WatchGuard(guard, watches, restarts_left - 1);
        } else {
            std::cerr << "quillom: the guard that lets go of held keys when Quillom is ended "
                         "outright "
                      << how << " and is not started again (" << error
                      << "): keys held then may stay down" << std::endl;
        }
    });
}

// --diagnose: what the program would find, printed without a window.
int Diagnose(int argc, char** argv, const quillom::CommandLine& command,
             const quillom::PlatformHostOptions& options) {
    using namespace quillom;
    const QCoreApplication core(argc, argv);
    DiagnoseSetup setup;
    setup.pad_options = options;
    if (command.profile.empty()) {
        setup.profile = ProfileLocationFor(QCoreApplication::applicationDirPath().toStdString());
    } else {
        setup.profile = ProfileLocationFromOption(command.profile, setup.profile_error);
        if (!setup.profile_error.empty()) {
            setup.profile = ProfileLocation{command.profile, false, true};
        }
    }
    setup.instance_places = InstancePlaces();
    return PrintDiagnostics(setup, std::cout);
}

// How long a second start waits for the first to answer: the first may itself be starting.
constexpr std::chrono::seconds kFirstInstancePatience{20};

} // namespace

int main(int argc, char** argv) {
    using namespace quillom;
    // On Windows the guard is this executable started again by the program.
    if (const std::optional<int> status = OutputGuard::RunIfGuard(argc, argv)) {
        return *status;
    }
    // Help, the version, the pad list and a wrong option are answered without any display.
#if defined(_WIN32)
    const std::vector<std::string> utf8_args = Utf8Arguments();
    std::vector<const char*> utf8_argv;
    for (const std::string& arg : utf8_args) {
        utf8_argv.push_back(arg.c_str());
    }
    const CommandLine command = utf8_argv.empty()
                                    ? ParseCommandLine(argc, argv)
                                    : ParseCommandLine(int(utf8_argv.size()), utf8_argv.data());
#else
    const CommandLine command = ParseCommandLine(argc, argv);
#endif
    PlatformHostOptions options;
    options.raw_pad_layout = command.raw_pad_layout;
    if (command.action == CommandLine::Action::Diagnose) {
        AttachTextOutput();
        return Diagnose(argc, argv, command, options);
    }
    if (command.action != CommandLine::Action::Run) {
        AttachTextOutput();
        return FinishWithoutWindow(command, std::cout, std::cerr,
                                   [&options] { return ListPlatformPads(options); });
    }
    // A profile named on the command line must be one that can be read and saved; saying so now
    // beats a window on the defaults and a failed save at the close.
    std::optional<ProfileLocation> chosen_profile;
    if (!command.profile.empty()) {
        std::string error;
        chosen_profile = ProfileLocationFromOption(command.profile, error);
        if (!error.empty()) {
            AttachTextOutput();
            std::cerr << Printable(error) << std::endl;
            return 2;
        }
    }
    // While the process has one thread: what the program holds down when it is ended outright
    // is let go by this guard.
    const std::unique_ptr<OutputGuard> guard = OutputGuard::Start();
    // One program per user: a second one would drive the same pad and save over the first's
    // profile, so a later start brings the running window to the front and ends. (After the
    // guard's fork, so that the guard never holds the lock.)
    InstanceClaim claim = ClaimInstance(InstancePlaces(), kFirstInstancePatience);
    switch (claim.outcome) {
    case InstanceClaim::Outcome::kShown:
        if (chosen_profile && claim.text != chosen_profile->path) {
            AttachTextOutput();
            std::cerr << "quillom: Quillom is already running, with the profile '"
                      << Printable(claim.text) << "'; close it to use '"
                      << Printable(chosen_profile->path) << "'" << std::endl;
        }
        if (!command.record.empty()) {
            AttachTextOutput();
            std::cerr << "quillom: Quillom is already running; nothing is recorded in '"
                      << Printable(command.record) << "'" << std::endl;
        }
        return 0;
    case InstanceClaim::Outcome::kNoAnswer:
        AttachTextOutput();
        std::cerr << "quillom: Quillom is already running, but " << Printable(claim.text)
                  << std::endl;
        return 1;
    case InstanceClaim::Outcome::kNoPlace:
        std::cerr << "quillom: cannot make sure that only one Quillom runs ("
                  << Printable(claim.text) << ")" << std::endl;
        break;
    case InstanceClaim::Outcome::kFirst:
        if (!claim.text.empty()) {
            std::cerr << "quillom: a second start cannot reach this one (" << Printable(claim.text)
                      << ")" << std::endl;
        }
        break;
    }
#if defined(__linux__)
    // Before anything that could keep the window from coming up: a termination signal from
    // here on closes the program in order (saving the profile) once the event loop runs.
    termination::Install();
#endif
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
    // The one named on the command line, else beside the executable where that folder is
    // writable, else in the configuration folder.
    const ProfileLocation profile =
        chosen_profile ? *chosen_profile
                       : ProfileLocationFor(QCoreApplication::applicationDirPath().toStdString());
    // The same for the default place (a FIFO there, a home where ~/.config/quillom cannot be
    // made), before any window.
    if (const std::string problem = ProfileLocationProblem(profile); !problem.empty()) {
        AttachTextOutput();
        std::cerr << problem << std::endl;
        return 2;
    }
    const std::filesystem::path profile_path = PathFromUtf8(profile.path);
    // --record: the session passes through the recorder on its way to the platform.
    std::unique_ptr<SessionRecorder> recorder;
    if (!command.record.empty()) {
        // Made anew, the trace would empty the profile before it was read, and the session's
        // save would then write over the trace.
        const std::filesystem::path record_path = PathFromUtf8(command.record);
        std::error_code record_error;
        std::error_code profile_error;
        std::error_code same_error;
        const std::filesystem::path record_place =
            std::filesystem::weakly_canonical(record_path, record_error);
        const std::filesystem::path profile_place =
            std::filesystem::weakly_canonical(profile_path, profile_error);
        if (std::filesystem::equivalent(record_path, profile_path, same_error) ||
            (!record_error && !profile_error && record_place == profile_place)) {
            AttachTextOutput();
            std::cerr << "quillom: the session cannot be recorded in the profile itself ('"
                      << Printable(profile.path) << "')" << std::endl;
            return 2;
        }
        std::string error;
        std::unique_ptr<TraceFile> file = TraceFile::Create(command.record, error);
        if (!file) {
            AttachTextOutput();
            std::cerr << "quillom: " << Printable(error) << std::endl;
            return 2;
        }
#if defined(_WIN32)
        recorder = std::make_unique<SessionRecorder>(*host, std::move(file), "Windows");
#else
        recorder = std::make_unique<SessionRecorder>(*host, std::move(file), "Linux");
#endif
        recorder->Open(profile_path);
    }
    // Everything goes out through one record of what is down, the one the guard reads.
    RecordedHost output_host(recorder ? *recorder : *host, guard ? &guard->Held() : nullptr);
    ProgramOptions program_options;
    // The help window's copy of what --diagnose prints, from the program started again beside
    // this one.
    std::vector<std::string> diagnose_args;
    if (options.raw_pad_layout) {
        diagnose_args.emplace_back("--pad-layout=raw");
    }
    if (profile.chosen) {
        diagnose_args.push_back("--profile=" + profile.path);
    }
    program_options.diagnostics = [exe = QCoreApplication::applicationFilePath().toStdString(),
                                   diagnose_args](std::function<void(const QString&)> done) {
        DiagnoseBeside(exe, diagnose_args,
                       [done](const std::string& text) { done(QString::fromStdString(text)); });
    };
    program_options.session_watch = recorder.get();
    Program program(state, output_host, profile, program_options);
    program.EndWith(app);
    // Gone before the program, whose window their handlers reach.
    SeldomReadable seldom_readable;
    // The session's end, and on Linux Ctrl+C or a kill from a terminal, close the window
    // without a question (nobody is there to answer it): the keys and buttons held are let go
    // and the profile is saved; a save that fails is said on standard error and in the exit
    // status.
    EndWithDesktopSession(app, program.Window());
#if defined(__linux__)
    CloseOnTerminationSignals(app, program.Window(), seldom_readable);
#endif
    program.Show();
    // A later start asks for the window.
    if (claim.first && claim.first->RequestFd() >= 0) {
        seldom_readable.Watch(claim.first->RequestFd(), [&] {
            if (claim.first->TakeRequest(profile.path)) {
                program.BringToFront();
            }
        });
    } else if (claim.first) {
        claim.first->Publish(uintptr_t(program.Window().winId()), profile.path);
    }
#if defined(__linux__)
    // The X server gone ends the program outside its event loop: what a close would save is
    // saved first, then the socket goes (with the lock, so a new start reads the saved file).
    const std::function<void()> last_words = [&program, &claim] {
        program.Window().SaveForLostDisplay();
        claim.first.reset();
    };
    lost_display::Arm(&last_words);
    EndOnLostDisplay(lost_display::RunLastWords);
#endif
    if (guard) {
        WatchGuard(*guard, seldom_readable);
    }
    const int status = app.exec();
    if (recorder) {
        recorder->Close(profile_path);
        std::cerr << "quillom: the session is recorded in '" << Printable(command.record) << "' ("
                  << recorder->Size() << " bytes"
                  << (recorder->Failed() ? "; a write failed, so it ends early" : "") << ")"
                  << std::endl;
    }
#if defined(__linux__)
    lost_display::Disarm();
#endif
    return status != 0 ? status : program.ExitStatus();
}
