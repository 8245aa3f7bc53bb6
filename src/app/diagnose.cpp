// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics a player attaches to a report: each fact read from the machine as the program
// itself would find it, and said in one line.
#include "app/diagnose.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <SDL.h>

#include "app/command_line.h"
#include "engine/mapper_state.h"
#include "profile/profile.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include "host/linux/pad_wake_nodes.h"
#endif

// Last: windows.h defines macros (Yield, among others) that would rename the program's own.
#if defined(_WIN32)
#include "host/windows/wide_text.h"
#endif

namespace quillom {

namespace {

// The fields of SDL_version are single bytes, which a stream would write as characters;
// std::to_string turns each into digits, so 2, 30 and 1 give "2.30.1".
std::string VersionOf(const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

void PrintVersions(std::ostream& out) {
    std::string quillom = VersionText();
    // The line's end is written below, so a newline that VersionText brings along is dropped
    // first. The test for empty comes before back(), which is undefined on an empty string.
    if (!quillom.empty() && quillom.back() == '\n') {
        quillom.pop_back();
    }
    out << quillom << '\n';
    // For Qt as for SDL, the first number is the library loaded now and the second the headers the
    // program was compiled with. The two can differ when a shared library is replaced after the
    // build.
    out << "Qt " << qVersion() << " (built with " << QT_VERSION_STR << ")\n";
    SDL_version linked{};
    SDL_GetVersion(&linked);
    SDL_version built{};
    SDL_VERSION(&built);
    out << "SDL " << VersionOf(linked) << " (built with " << VersionOf(built) << ")\n";
}

#if defined(__linux__)

// An unset variable and an empty one come out the same, so PrintDisplay treats an empty DISPLAY as
// not set. The null test is needed because a std::string cannot be made from a null pointer.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An extension's presence and version, as a line's end: "present (version 2.2)" or "missing".
std::string Presence(bool present, int major, int minor) {
    if (!present) {
        return "missing";
    }
    return "present (version " + std::to_string(major) + "." + std::to_string(minor) + ")";
}

// A display that is unset or cannot be opened is a finding and not a failure: it gets its one
// session line and the function returns before anything that needs the connection. The connection
// opened here is this function's own and is closed on its last line.
void PrintDisplay(std::ostream& out) {
    const std::string display = Env("DISPLAY");
    const std::string wayland = Env("WAYLAND_DISPLAY");
    const std::string wayland_note =
        wayland.empty() ? ""
                        : ", in a Wayland session (WAYLAND_DISPLAY=" + Printable(wayland) + ")";
    if (display.empty()) {
        out << "session: none (DISPLAY is not set" << wayland_note << ")\n";
        return;
    }
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        out << "session: none (the X display '" << Printable(display) << "' cannot be opened"
            << wayland_note << ")\n";
        return;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    // Xwayland says what it is through an extension of its own; an older one only by the
    // session it runs in.
    const bool xwayland =
        XQueryExtension(x, "XWAYLAND", &opcode, &event, &error) || !wayland.empty();
    if (xwayland) {
        out << "session: Xwayland under a Wayland compositor (DISPLAY=" << Printable(display)
            << (wayland.empty() ? "" : ", WAYLAND_DISPLAY=" + Printable(wayland)) << ")\n";
    } else {
        out << "session: X11 (DISPLAY=" << Printable(display) << ")\n";
    }
    // The vendor is text from the server, so it passes through Printable. A null vendor becomes an
    // empty text, as a null pointer must not reach it.
    out << "X server: " << Printable(ServerVendor(x) != nullptr ? ServerVendor(x) : "")
        << ", release " << VendorRelease(x) << ", protocol " << ProtocolVersion(x) << "."
        << ProtocolRevision(x) << '\n';
    int major = 0;
    int minor = 0;
    const bool xtest = XTestQueryExtension(x, &event, &error, &major, &minor) != 0;
    out << "XTEST: " << Presence(xtest, major, minor) << '\n';
    bool xinput = XQueryExtension(x, "XInputExtension", &opcode, &event, &error) != 0;
    // XIQueryVersion reads these two as the version asked for and overwrites them with the one
    // answered. Until here they may hold XTEST's numbers, so they are set again. The query runs
    // only if the extension is there, and Presence leaves the numbers out when it is not.
    major = 2;
    minor = 2;
    xinput = xinput && XIQueryVersion(x, &major, &minor) == Success;
    out << "XInput: " << Presence(xinput, major, minor) << '\n';
    XCloseDisplay(x);
}

#elif defined(_WIN32)

// A function of ntdll's by its name; nullptr where this system has none.
template <typename F> F NtdllFunction(const char* name) {
    // GetModuleHandleW takes no reference on the module, so there is nothing to free here.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return nullptr;
    }
    // GetProcAddress gives null for a name that ntdll does not export, and null stays null through
    // both casts. Callers must therefore test the result before calling it.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

void PrintDisplay(std::ostream& out) {
    out << "session: the Windows desktop\n";
    // GetVersionEx answers what the program's manifest claims; ntdll's own call tells the truth.
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    // The size has to be filled in before the call, as it tells the system which form of the
    // structure it was given. A return of 0 means success; otherwise the line says the version is
    // unknown.
    version.dwOSVersionInfoSize = sizeof version;
    if (const auto get = NtdllFunction<RtlGetVersion>("RtlGetVersion");
        get != nullptr && get(&version) == 0) {
        out << "Windows: " << version.dwMajorVersion << "." << version.dwMinorVersion << "."
            << version.dwBuildNumber << '\n';
    } else {
        out << "Windows: version unknown\n";
    }
    using WineVersion = const char*(CDECL*)();
    // Wine's ntdll exports this function and that of Windows does not, so finding the name is
    // itself the test.
    if (const auto wine = NtdllFunction<WineVersion>("wine_get_version"); wine != nullptr) {
        out << "Wine: yes, " << Printable(wine()) << '\n';
    } else {
        out << "Wine: no\n";
    }
}

#endif

// A pad's id is its position in the list. An id without a pad still gets its line from PadLine,
// but none of the details below it.
void PrintPads(const PlatformHostOptions& options, std::ostream& out) {
    const PadList pads = ListPlatformPads(options);
    for (uint32_t id = 0; id < pads.size(); ++id) {
        const PadListing& pad = pads[id];
        out << "pad " << PadLine(id, pad) << '\n';
        if (!pad.present) {
            continue;
        }
        out << "  GUID: " << pad.guid << '\n';
        out << "  device node: " << (pad.node.empty() ? "none" : Printable(pad.node)) << '\n';
#if defined(__linux__)
        // The node the host would wait on, opened as the host opens it.
        PadWakeNode waited;
        // Only the choice of node matters here, so the descriptor is closed at once; 0 is a valid
        // descriptor, hence the test for >= 0. Without a device node nothing is opened, and
        // RestWakeOnLinux answers from the empty node before it looks at the other two values.
        if (!pad.node.empty()) {
            waited = OpenPadWakeNode(pad.node);
            if (waited.fd >= 0) {
                ::close(waited.fd);
            }
        }
        out << "  at rest: " << RestWakeOnLinux(pad.node, waited.beside, waited.path) << '\n';
#else
        out << "  at rest: the pads' raw input reports wake the program, which then reads the "
               "pad for a second before it may sleep\n";
#endif
    }
}

// The checks go from the outside in, and the first that fails ends the report: an error from the
// command line, then a problem with the place, then the reading itself. With an error from the
// command line, the location holds just the path as it was given.
void PrintProfile(const ProfileLocation& profile, const std::string& error, std::ostream& out) {
    out << "profile: " << Printable(profile.path) << (profile.chosen ? " (--profile)" : "") << '\n';
    if (!error.empty()) {
        out << "profile reads: not at all: " << Printable(error) << '\n';
        return;
    }
    if (const std::string problem = ProfileLocationProblem(profile); !problem.empty()) {
        out << "profile reads: not at all: " << Printable(problem) << '\n';
        return;
    }
    // The file is read into a state that is dropped on return; only the LoadResult is used.
    MapperState scratch;
    RestoreDefaults(scratch);
    switch (LoadSettings(PathFromUtf8(profile.path), scratch)) {
    case LoadResult::kNoFile:
        out << "profile reads: no file yet (the default profile; the first save makes it)\n";
        break;
    case LoadResult::kComplete:
        out << "profile reads: whole\n";
        break;
    case LoadResult::kIncomplete:
        out << "profile reads: not whole (an item that cannot be read, or the file ends early): "
               "the rest keeps the defaults, and the first save keeps a copy of the file\n";
        break;
    }
}

#if defined(__linux__)

// Whether a Quillom holds the lock in `folder`: its lock file is there and locked.
bool LockHeld(const std::string& folder) {
    // Without O_CREAT the look never makes a lock file. O_NOFOLLOW refuses a link in its place,
    // and O_NONBLOCK keeps a FIFO of that name from blocking the open. A file that cannot be
    // opened counts as not held.
    const int fd =
        ::open((folder + "/quillom.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool held = false;
    // The checks are made on the open descriptor and not on the path, so they hold for the very
    // file that is then locked. Something other than a regular file, or a file of another user,
    // says nothing about a running Quillom.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
        // A shared lock is refused with EWOULDBLOCK while someone else holds an exclusive one, and
        // two diagnostics at once do not take each other for the holder. Failures of another kind
        // do not count as held. A lock obtained here goes when the descriptor is closed.
        held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

#elif defined(_WIN32)

bool LockHeld(const std::string& folder) {
    // The file is opened with no access rights and with full sharing, since only its presence is
    // asked about. OPEN_EXISTING keeps the look from creating it.
    const std::wstring wide = WideFromUtf8(folder + "\\quillom.lock");
    // The holder's file goes with its last handle: while it is there, a Quillom holds it.
    const HANDLE file =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    // A sharing violation means that the file exists and is open elsewhere, so it counts as held;
    // other errors, such as a file not found, do not.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

#endif

// What a start does with `place` and whether it can then hold the lock, in words; `usable`
// says whether it can.
std::string InstancePlaceNote(const InstancePlace& place, bool& usable) {
    // Judged as a start judges it, once it has done to the place what it does first.
    const PlaceMend mend = PlannedMend(place);
    const std::string problem = InstancePlaceProblem(place.folder, mend);
    // Set before the switch, so that `usable` is valid on each way out. For a place that needs
    // mending, it tells how things stand after the mend, not now.
    usable = problem.empty();
    const std::string folder = Printable(place.folder);
    std::string note;
    switch (mend) {
    case PlaceMend::kNone:
        return usable ? "usable" : "not used: " + Printable(problem);
    case PlaceMend::kMake:
        note = "not there yet: a start makes it, for this user alone";
        break;
    case PlaceMend::kReplaceLink:
        note = folder + " is a link: a start puts a folder for this user alone in its place";
        break;
    case PlaceMend::kNarrow:
        note = folder + " is open to other users; a start first narrows it to this user";
        break;
    }
    // A mend may not be enough: for kMake with a problem left, the note reads "not there yet: a
    // start makes it, for this user alone; even so it is not used: " and then the problem.
    return usable ? note : note + "; even so it is not used: " + Printable(problem);
}

} // namespace

// `candidate` is set at the first usable place, so just one line is marked as the first a start
// tries: with the first of two places unusable, the second gets the mark. Locks are looked up even
// in unusable places, until one is found held.
void PrintInstance(const std::vector<InstancePlace>& places, std::ostream& out) {
    std::string holder;
    bool candidate = false;
    for (const InstancePlace& place : places) {
        bool usable = false;
        std::string note = InstancePlaceNote(place, usable);
        if (usable && !candidate) {
            note += ", the first a start tries";
            candidate = true;
        }
        if (holder.empty() && LockHeld(place.folder)) {
            holder = place.folder;
        }
        out << "runtime folder: " << Printable(place.folder) << " (" << note << ")\n";
    }
    if (places.empty()) {
        out << "runtime folder: none\n";
    }
    // A held lock outranks the rest, even if no folder is usable now. With no places at all, both
    // "runtime folder: none" and the line about a start without the lock are printed.
    if (!holder.empty()) {
        out << "single instance: a Quillom is running (it holds the lock in " << Printable(holder)
            << ")\n";
    } else if (!candidate) {
        out << "single instance: no folder can hold the lock: a start runs without it\n";
    } else {
        out << "single instance: no Quillom is running\n";
    }
}

#if defined(__linux__)

// Works on the three texts alone and opens nothing. The order of the tests matters: each one
// relies on the cases before it having returned.
std::string RestWakeOnLinux(const std::string& node, const std::string& beside,
                            const std::string& waited) {
    if (node.empty()) {
        return "no device node: the pad is polled every 5 ms";
    }
    if (waited.empty()) {
        return (beside.empty() ? "its node " + Printable(node)
                               : "its nodes " + Printable(beside) + " and " + Printable(node)) +
               " cannot be opened by this user: the pad is polled every 5 ms";
    }
    // With node /dev/hidraw3 and beside /dev/input/event5, a waited of /dev/input/event5 ends
    // here. A waited of /dev/hidraw3 goes on to the next test, where a non-empty `beside` means
    // that the evdev node could not be opened.
    if (!beside.empty() && waited == beside) {
        return "sleeps on " + Printable(beside) + ", the evdev node of the same device: only " +
               "changes the kernel's driver passes on wake it";
    }
    if (waited.starts_with("/dev/hidraw")) {
        const std::string why = beside.empty()
                                    ? "no kernel driver beside it"
                                    : "the evdev node of the same device, " + Printable(beside) +
                                          ", cannot be opened by this user";
        return "sleeps on " + Printable(waited) + " (hidraw, " + why + "): every report wakes " +
               "it, for one read of the pad";
    }
    return "sleeps on " + Printable(waited) + ": only changes the kernel passes on wake it";
}

#endif

// Returns at once; `done` is called later from one of three handlers, which share one answer. The
// process object deletes itself, through its end or its failed start.
void DiagnoseBeside(const std::string& program, const std::vector<std::string>& arguments,
                    std::function<void(const std::string& text)> done,
                    std::chrono::milliseconds limit) {
    QStringList args{QStringLiteral("--diagnose")};
    for (const std::string& arg : arguments) {
        args.append(QString::fromStdString(arg));
    }
    auto* process = new QProcess;
    // Keeps standard error apart, so `done` gets only what the diagnostics print on standard
    // output.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Whichever comes first answers: the end, the failed start or the limit.
    auto answer = std::make_shared<std::function<void(const std::string&)>>(std::move(done));
    // Each handler holds a copy of this lambda, but all copies point to the same function.
    // std::exchange empties it before the call, so a later handler, or a call from within `done`,
    // finds nothing left to run.
    const auto answer_once = [answer](const std::string& text) {
        if (*answer) {
            std::exchange(*answer, nullptr)(text);
        }
    };
    // Also comes after a crash or the kill at the limit. In the latter case the answer has been
    // given already, and only the deletion is left to do.
    QObject::connect(process, &QProcess::finished, process, [process, answer_once] {
        answer_once(process->readAllStandardOutput().toStdString());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer_once, program](QProcess::ProcessError error) {
                         // A process that never started sends no finished signal, so it must be
                         // answered and deleted here. Other errors are left alone, as finished
                         // still follows a crash.
                         if (error == QProcess::FailedToStart) {
                             answer_once("quillom: cannot run '" + program + " --diagnose': " +
                                         process->errorString().toStdString() + "\n");
                             process->deleteLater();
                         }
                     });
    // With the process as its context, the timer does nothing once the process is deleted. The
    // state test covers one that has ended but still waits for its deletion.
    QTimer::singleShot(limit, process, [process, answer_once, program, limit] {
        if (process->state() == QProcess::NotRunning) {
            return;
        }
        const std::string printed = process->readAllStandardOutput().toStdString();
        // Answered before the kill, so that the finished handler cannot answer first without the
        // note on the limit. The seconds are rounded up: 15000 ms gives 15999 / 1000 = 15, and
        // 1500 ms gives 2499 / 1000 = 2.
        answer_once("quillom: '" + program + " --diagnose' had not ended after " +
                    std::to_string((limit.count() + 999) / 1000) +
                    " s and was stopped; what it printed until then follows\n" + printed);
        // Deleted once it has ended (finished).
        process->kill();
    });
    // Started after the handlers are connected, so that a failure reported straight away is not
    // missed.
    process->start(QString::fromStdString(program), args);
}

// The status is 0 whatever was found: a missing display or an unreadable profile is a line in the
// report, and the parts after it are still printed.
int PrintDiagnostics(const DiagnoseSetup& setup, std::ostream& out) {
    PrintVersions(out);
    PrintDisplay(out);
    PrintPads(setup.pad_options, out);
    PrintProfile(setup.profile, setup.profile_error, out);
    PrintInstance(setup.instance_places, out);
    out.flush();
    return 0;
}

} // namespace quillom
