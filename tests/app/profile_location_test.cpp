// SPDX-License-Identifier: GPL-3.0-or-later
// Where the profile lives: beside a writable program folder, else in the XDG configuration
// folder, with the environment's odd values (empty, relative, trailing slashes, no home); and
// why a profile at some path cannot be used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/profile_location.h"

namespace quillom {
namespace {

// Tests how a profile path is chosen and judged, from pure rules up to the real file system.
// ChooseProfileLocation gets its facts as arguments, so a table covers it; ProfileLocationFor and
// ProfileLocationFromOption run against temporary folders, a changed environment and a changed
// current folder. ProfileLocationProblem is asked in a forked child that gives up root's rights
// and sends its answers back through a pipe. Environment and current folder belong to the whole
// process, so the tests that change them put them back.
struct LocationCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* exe_folder;
    bool writable;
    // An empty string stands for a variable that is not set; the same goes for home.
    const char* xdg_config_home;
    const char* home;
    const char* path;
    // Expected to be true exactly where the path lies in a configuration folder, which may not
    // exist yet.
    bool create_folder;
};

// The rows follow the order of choice: a writable program folder wins over everything, then an
// absolute XDG_CONFIG_HOME, then an absolute home with "/.config". With none of these the path
// falls back to the program folder even though it is not writable. Slashes at the end go first:
// "/cfg//" becomes "/cfg", and "/" becomes nothing, which gives "/quillom/TheSets.txt" without a
// doubled slash.
const LocationCase kLocationCases[] = {
    {"WritableFolderKeepsItBesideTheProgram", "/opt/quillom", true, "/cfg", "/home/p",
     "/opt/quillom/TheSets.txt", false},
    {"PortableFolderWithAChineseName", "/media/u/游戏/quillom", true, "", "/home/p",
     "/media/u/游戏/quillom/TheSets.txt", false},
    {"ReadOnlyFolderUsesXdgConfigHome", "/usr/bin", false, "/cfg", "/home/p",
     "/cfg/quillom/TheSets.txt", true},
    {"TrailingSlashesAreDropped", "/usr/bin", false, "/cfg//", "/home/p",
     "/cfg/quillom/TheSets.txt", true},
    {"XdgConfigHomeAtTheRoot", "/usr/bin", false, "/", "/home/p", "/quillom/TheSets.txt", true},
    {"UnsetXdgConfigHomeMeansDotConfig", "/usr/bin", false, "", "/home/p",
     "/home/p/.config/quillom/TheSets.txt", true},
    {"RelativeXdgConfigHomeIsIgnored", "/usr/bin", false, "cfg", "/home/p/",
     "/home/p/.config/quillom/TheSets.txt", true},
    {"HomeWithAChineseName", "/usr/bin", false, "", "/home/玩家",
     "/home/玩家/.config/quillom/TheSets.txt", true},
    {"HomeAtTheRoot", "/usr/bin", false, "", "/", "/.config/quillom/TheSets.txt", true},
    {"NoHomeAtAllStaysBesideTheProgram", "/usr/bin", false, "", "", "/usr/bin/TheSets.txt", false},
    {"RelativeHomeCountsAsNone", "/usr/bin", false, "", "home/p", "/usr/bin/TheSets.txt", false},
};

// Names the case in test listings instead of its bytes.
void PrintTo(const LocationCase& c, std::ostream* out) {
    *out << c.name;
}

class ChooseLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ChooseLocation, PicksTheFolder) {
    const LocationCase& c = GetParam();
    const ProfileLocation got =
        ChooseProfileLocation(c.exe_folder, c.writable, c.xdg_config_home, c.home);
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(got.create_folder, c.create_folder);
}

// Uses the row's name in place of a running number, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Cases, ChooseLocation, ::testing::ValuesIn(kLocationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets or unsets one environment variable for the life of a test.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied at once, because the pointer from
    // getenv may not survive the setenv or unsetenv below.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty old_ means the variable was not set before, which differs from set but empty, so it
    // is unset again.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// The process's own view: the folder's real access rights and the real environment.
TEST(ProfileLocationFor, ReadsTheFolderAndTheEnvironment) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path folder =
        fs::temp_directory_path() / ("quillom-location-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string exe_folder = folder.string();
    {
        // Set although the first check must not use it: the folder is writable and comes first.
        // The enclosing block puts the variable back before the next part.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(ProfileLocationFor(exe_folder).path, exe_folder + "/TheSets.txt");
        // A folder that is not there takes no files either.
        const ProfileLocation missing = ProfileLocationFor(exe_folder + "/gone");
        EXPECT_EQ(missing.path, "/cfg/quillom/TheSets.txt");
        EXPECT_TRUE(missing.create_folder);
    }
    {
        // No HOME: the password database names the home.
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        // The expected home is read from the same database, so the test holds for whichever user
        // runs it. The pointer is used below, hence the assertion that stops on null.
        const passwd* entry = ::getpwuid(::getuid());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(ProfileLocationFor(exe_folder + "/gone").path,
                  std::string(entry->pw_dir) + "/.config/quillom/TheSets.txt");
    }
    fs::remove_all(folder);
}

// --profile FILE: made absolute against the current folder, taken wherever its folder exists
// (the file itself may be missing, or a link), refused with a message naming what is wrong.
TEST(ProfileLocationFromOption, NeedsAnExistingFolderAndNotAFolder) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("quillom-option-" + std::to_string(::getpid()));
    fs::create_directories(folder / "builds");
    // The target real.txt is never made, so the link dangles; it must be accepted all the same.
    fs::create_symlink(folder / "builds" / "real.txt", folder / "link.txt");
    std::ofstream(folder / "notes.txt") << "my notes";
    const std::string base = folder.string();
    // The relative rows need a known current folder. It is saved here and restored before the
    // folder is removed.
    const fs::path old_current = fs::current_path();
    fs::current_path(folder);
    struct Case {
        std::string file;
        std::string path;  // "" when refused
        std::string error; // the message's end, when refused
    };
    // The refusal quotes the file as typed but names the folder in absolute form:
    // "gone/warrior.txt" is quoted as it stands, followed by the base folder plus "/gone".
    const Case cases[] = {
        {base + "/builds/warrior.txt", base + "/builds/warrior.txt", ""},
        {"builds/法师.txt", base + "/builds/法师.txt", ""},
        {"mage.txt", base + "/mage.txt", ""},
        // The link stays, so that saves replace what it points to.
        {"link.txt", base + "/link.txt", ""},
        {base + "/gone/warrior.txt", "", "there is no folder '" + base + "/gone'"},
        {"gone/warrior.txt", "", "there is no folder '" + base + "/gone'"},
        {"builds", "", "it is a folder"},
        {"builds/", "", "it is a folder"},
        {"/dev/null", "", "it is a device, not a file"},
        {"notes.txt/x.txt", "", "'" + base + "/notes.txt' is not a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        const ProfileLocation got = ProfileLocationFromOption(c.file, error);
        EXPECT_EQ(got.path, c.path) << c.file;
        // Set for an accepted path and left false for a refused one.
        EXPECT_EQ(got.chosen, !c.path.empty()) << c.file;
        EXPECT_FALSE(got.create_folder) << c.file;
        if (c.path.empty()) {
            EXPECT_EQ(error, "quillom: cannot use the profile '" + c.file + "': " + c.error);
        } else {
            EXPECT_EQ(error, "") << c.file;
        }
    }
    fs::current_path(old_current);
    fs::remove_all(folder);
}

// What each kind of path gives, checked the way an ordinary user meets it: in a child process
// that, when the tests run as root, takes the rights of the user "nobody" first (root may read
// any file and write in any folder). Where the child can have a mount namespace of its own, a
// read-only bind mount stands for a read-only home.
TEST(ProfileLocationProblem, SaysWhyAProfileCannotBeUsed) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("quillom-problem-" + std::to_string(::getpid()));
    // Remains of an earlier process with the same id would make the symlink and mkfifo calls fail,
    // as those names would exist.
    fs::remove_all(base);
    fs::create_directories(base);
    const std::string b = base.string();
    // ASSERT_EQ needs a function returning void, and a failure leaves just this lambda, not the
    // test. The mode is set after writing, because a file of mode 0 could not be opened for it,
    // and chmod is not reduced by the umask.
    auto make_file = [](const fs::path& path, mode_t mode) {
        std::ofstream(path) << "87,0\r\n";
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    };
    make_file(base / "frozen.txt", 0444);
    make_file(base / "mode000.txt", 0);
    make_file(base / "file.txt", 0644);
    // The two links point at each other, so resolving either never ends and the system reports too
    // many levels.
    fs::create_symlink("loop2.txt", base / "loop.txt");
    fs::create_symlink("loop.txt", base / "loop2.txt");
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0644), 0);
    fs::create_directories(base / "home");
    fs::create_directories(base / "readonly-home");
    fs::create_directories(base / "rofs-home");
    // Opened to everyone, as the child may run as another user and the umask may have taken write
    // rights away.
    for (const char* folder : {"", "/home", "/rofs-home"}) {
        ASSERT_EQ(::chmod((b + folder).c_str(), 0777), 0);
    }
    // Searchable but not writable, so making .config inside is what fails.
    ASSERT_EQ(::chmod((base / "readonly-home").c_str(), 0555), 0);
    // Linux limits a path to 4096 bytes and a single name to 255. This path passes the first limit
    // with short names of 6 letters, while the row with 300 times "x" passes the second. The
    // folders are never made.
    std::string deep = b;
    while (deep.size() < 5000) {
        deep += "/folder";
    }

    struct Case {
        std::string path;
        // With true a missing folder is acceptable as long as it can be made; with false it is a
        // problem in itself, as the "/gone" row shows.
        bool create_folder;
        std::string problem; // "" for a usable profile
    };
    const std::string cannot = "the folder '" + b;
    std::vector<Case> cases = {
        {b + "/frozen.txt", false, ""},
        {b + "/new.txt", false, ""},
        {b + "/home/.config/quillom/TheSets.txt", true, ""},
        {b + "/mode000.txt", false, "Permission denied"},
        {b + "/loop.txt", false, "Too many levels of symbolic links"},
        {"/dev/null", false, "it is a device, not a file"},
        {b + "/fifo", false, "it is a named pipe, not a file"},
        {b + "/" + std::string(300, 'x') + ".txt", false,
         "the path is longer than the system allows"},
        {deep + "/TheSets.txt", false, "the path is longer than the system allows"},
        {deep + "/quillom/TheSets.txt", true, "the path is longer than the system allows"},
        {b + "/file.txt/TheSets.txt", false, "'" + b + "/file.txt' is not a folder"},
        {b + "/file.txt/quillom/TheSets.txt", true,
         cannot + "/file.txt/quillom' cannot be made: '" + b + "/file.txt' is not a folder"},
        {b + "/gone/TheSets.txt", false, "there is no folder '" + b + "/gone'"},
        {b + "/readonly-home/.config/quillom/TheSets.txt", true,
         cannot + "/readonly-home/.config/quillom' cannot be made: Permission denied"},
        {b + "/rofs-home/.config/quillom/TheSets.txt", true,
         cannot + "/rofs-home/.config/quillom' cannot be made: Read-only file system"},
    };

    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(results[0]);
        const std::string rofs = b + "/rofs-home";
        // The order counts: a mount namespace of its own, then private propagation so nothing
        // reaches the rest of the system, then a bind of the folder onto itself to make it a mount
        // point, and last the read-only remount. This comes before root is given up, since
        // mounting needs its rights. A failure just leaves mounted false.
        const bool mounted =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(rofs.c_str(), rofs.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, rofs.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        // Groups go before the user, because after setuid the process may no longer change them.
        // Without root the child keeps the rights it has.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        // The first answer tells the parent whether the read-only mount is there; the others
        // follow in the order of the cases.
        std::string out = mounted ? "mounted" : "";
        // A NUL ends each answer, since no path can contain one and an empty answer, meaning a
        // usable profile, still counts.
        out += '\0';
        for (const Case& c : cases) {
            out += ProfileLocationProblem(ProfileLocation{c.path, c.create_folder, false});
            out += '\0';
        }
        // A short write counts as failure. _exit skips the exit handlers and stream buffers the
        // child inherited from the test program.
        const bool written = ::write(results[1], out.data(), out.size()) == ssize_t(out.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(results[1]);
    std::string got;
    char chunk[4096];
    // The read returns 0 once all write ends are closed, which is why the parent closed its own
    // first. Reading comes before waiting, or a child blocked on a full pipe would never end.
    for (ssize_t n; (n = ::read(results[0], chunk, sizeof chunk)) > 0;) {
        got.append(chunk, std::size_t(n));
    }
    ::close(results[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 3 means that the rights could not be given up, 4 that the answers were not fully
    // written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    std::vector<std::string> answers;
    // "mounted\0\0" gives "mounted" and then an empty string, the answer for a usable first case.
    for (std::size_t start = 0, end; (end = got.find('\0', start)) != std::string::npos;
         start = end + 1) {
        answers.push_back(got.substr(start, end - start));
    }
    ASSERT_EQ(answers.size(), cases.size() + 1);
    const bool mounted = answers[0] == "mounted";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Without the mount that folder is an ordinary writable one, so the expected message would
        // not come.
        if (!mounted && c.path.find("/rofs-home/") != std::string::npos) {
            continue;
        }
        const std::string expected =
            c.problem.empty() ? ""
                              : "quillom: cannot use the profile '" + c.path + "': " + c.problem;
        // Cut to 200 characters, as the deep paths run to about 5000.
        EXPECT_EQ(answers[i + 1], expected) << c.path.substr(0, 200);
    }
    fs::remove_all(base);
}

} // namespace
} // namespace quillom
