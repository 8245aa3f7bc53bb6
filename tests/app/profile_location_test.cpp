// SPDX-License-Identifier: GPL-3.0-or-later
// Where the profile lives: beside a writable program folder, else in the XDG configuration
// folder, with the environment's odd values (empty, relative, trailing slashes, no home).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "app/profile_location.h"

namespace quillom {
namespace {

struct LocationCase {
    const char* name;
    const char* exe_folder;
    bool writable;
    const char* xdg_config_home;
    const char* home;
    const char* path;
    bool create_folder;
};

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

INSTANTIATE_TEST_SUITE_P(Cases, ChooseLocation, ::testing::ValuesIn(kLocationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets or unsets one environment variable for the life of a test.
class ScopedEnv {
public:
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
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The process's own view: the folder's real access rights and the real environment.
TEST(ProfileLocationFor, ReadsTheFolderAndTheEnvironment) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("quillom-location-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string exe_folder = folder.string();
    {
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
    fs::create_symlink(folder / "builds" / "real.txt", folder / "link.txt");
    const std::string base = folder.string();
    const fs::path old_current = fs::current_path();
    fs::current_path(folder);
    struct Case {
        std::string file;
        std::string path;  // "" when refused
        std::string error; // the message's end, when refused
    };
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
    };
    for (const Case& c : cases) {
        std::string error;
        const ProfileLocation got = ProfileLocationFromOption(c.file, error);
        EXPECT_EQ(got.path, c.path) << c.file;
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

} // namespace
} // namespace quillom
