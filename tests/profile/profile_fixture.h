// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder per test, file helpers, and two reference profiles with their exact file text:
// the default one and one where every stored field differs from its default.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <unistd.h>
#ifndef _WIN32
#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include "engine/mapper_state.h"
#include "profile/profile.h"

namespace quillom {

namespace fs = std::filesystem;

// The profile as the start-up leaves it before the file is read.
inline MapperState DefaultState() {
    MapperState s;
    ApplyStartupValues(s, 10);
    RestoreDefaults(s);
    return s;
}

inline const std::string kDefaultText = "87,0\r\n"
                                        "49,#FALSE#\r\n"
                                        "50,#FALSE#\r\n"
                                        "51,#FALSE#\r\n"
                                        "52,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "32,#FALSE#\r\n"
                                        "81,#FALSE#\r\n"
                                        "18,#FALSE#\r\n"
                                        "27,#FALSE#\r\n"
                                        "90,#FALSE#\r\n"
                                        "9,#FALSE#\r\n"
                                        "0,#FALSE#\r\n" // button 13
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n"
                                        "0,#FALSE#\r\n" // button 32
                                        "5,6\r\n"
                                        "84,74,83,67\r\n"
                                        "#FALSE#,#FALSE#,#FALSE#,#TRUE#,#TRUE#\r\n"
                                        "0\r\n"
                                        "9000\r\n"
                                        "18000\r\n"
                                        "27000\r\n"
                                        "36000\r\n"
                                        "20\r\n"
                                        "10\r\n"
                                        "#FALSE#\r\n"
                                        "#FALSE#,50\r\n"
                                        "0,0\r\n"
                                        "#FALSE#\r\n";

// Every stored field away from its default, with deleted bindings, the int32 limits, negative
// and odd values, so that a field read into its neighbour's place shows.
inline MapperState DistinctState() {
    MapperState s = DefaultState();
    s.FollowKey = 69;
    s.SpareKey = -1;
    for (int32_t k = 1; k <= kPadButtons; ++k) {
        s.ButtonKeys[k] = 100 + k;
        s.ButtonAuto[k] = k % 3 == 1;
    }
    s.ButtonKeys[5] = kKeyDeleted;
    s.ButtonKeys[6] = 2147483647;
    s.ButtonKeys[7] = -2147483647 - 1;
    s.ButtonKeys[13] = 0;
    s.LeftClickButton = 12;
    s.RightClickButton = -3;
    s.PovUpKey = 38;
    s.PovDownKey = 40;
    s.PovLeftKey = 37;
    s.PovRightKey = 39;
    s.RightStickMoves = true;
    s.SwapLeftAxes = false;
    s.SwapRightAxes = true;
    s.SimulateAlways = false;
    s.StickAutoAttack = false;
    s.PovAngles[1] = -9000;
    s.PovAngles[2] = 4500;
    s.PovAngles[3] = 13500;
    s.PovAngles[4] = 22500;
    s.PovAngles[5] = 31501;
    s.AttackPercent = 99;
    s.MouseSpeed = 7;
    s.RangedMode = true;
    s.DpadMoves = true;
    s.WalkRadius = 131;
    s.TriggerKey1 = 16;
    s.TriggerKey2 = 17;
    s.ExtendedAxis = true;
    return s;
}

inline const std::string kDistinctText = "69,-1\r\n"
                                         "101,#TRUE#\r\n"
                                         "102,#FALSE#\r\n"
                                         "103,#FALSE#\r\n"
                                         "104,#TRUE#\r\n"
                                         "-1,#FALSE#\r\n"
                                         "2147483647,#FALSE#\r\n"
                                         "-2147483648,#TRUE#\r\n"
                                         "108,#FALSE#\r\n"
                                         "109,#FALSE#\r\n"
                                         "110,#TRUE#\r\n"
                                         "111,#FALSE#\r\n"
                                         "112,#FALSE#\r\n"
                                         "0,#TRUE#\r\n"
                                         "114,#FALSE#\r\n"
                                         "115,#FALSE#\r\n"
                                         "116,#TRUE#\r\n"
                                         "117,#FALSE#\r\n"
                                         "118,#FALSE#\r\n"
                                         "119,#TRUE#\r\n"
                                         "120,#FALSE#\r\n"
                                         "121,#FALSE#\r\n"
                                         "122,#TRUE#\r\n"
                                         "123,#FALSE#\r\n"
                                         "124,#FALSE#\r\n"
                                         "125,#TRUE#\r\n"
                                         "126,#FALSE#\r\n"
                                         "127,#FALSE#\r\n"
                                         "128,#TRUE#\r\n"
                                         "129,#FALSE#\r\n"
                                         "130,#FALSE#\r\n"
                                         "131,#TRUE#\r\n"
                                         "132,#FALSE#\r\n"
                                         "12,-3\r\n"
                                         "38,40,37,39\r\n"
                                         "#TRUE#,#FALSE#,#TRUE#,#FALSE#,#FALSE#\r\n"
                                         "-9000\r\n"
                                         "4500\r\n"
                                         "13500\r\n"
                                         "22500\r\n"
                                         "31501\r\n"
                                         "99\r\n"
                                         "7\r\n"
                                         "#TRUE#\r\n"
                                         "#TRUE#,131\r\n"
                                         "16,17\r\n"
                                         "#TRUE#\r\n";

// Item positions in the file (from 0) used by the reader tables.
inline constexpr int kPovUpKeyItem = 68;
inline constexpr int kRangedModeItem = 84;
inline constexpr int kWalkRadiusItem = 86;

// The stored fields of a state, for comparing two profiles at once.
inline auto Profile(const MapperState& s) {
    return std::tie(s.FollowKey, s.SpareKey, s.ButtonKeys, s.ButtonAuto, s.LeftClickButton,
                    s.RightClickButton, s.PovUpKey, s.PovDownKey, s.PovLeftKey, s.PovRightKey,
                    s.RightStickMoves, s.SwapLeftAxes, s.SwapRightAxes, s.SimulateAlways,
                    s.StickAutoAttack, s.PovAngles, s.AttackPercent, s.MouseSpeed, s.RangedMode,
                    s.DpadMoves, s.WalkRadius, s.TriggerKey1, s.TriggerKey2, s.ExtendedAxis);
}

// `text` with the item at `index` (counted from 0 over commas and CR LF line ends) replaced.
inline std::string WithItem(std::string_view text, int index, std::string_view replacement) {
    std::string out;
    int item = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool comma = i < text.size() && text[i] == ',';
        const bool line_end = i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n';
        if (comma || line_end || i == text.size()) {
            out += item == index ? replacement : text.substr(start, i - start);
            out += comma ? "," : line_end ? "\r\n" : "";
            i += line_end ? 1 : 0;
            start = i + 1;
            ++item;
        }
    }
    return out;
}

// The first `lines` lines of `text`, each with its CR LF.
inline std::string FirstLines(std::string_view text, int lines) {
    std::size_t end = 0;
    for (int n = 0; n < lines; ++n) {
        end = text.find("\r\n", end) + 2;
    }
    return std::string(text.substr(0, end));
}

// `ascii` as a Windows editor saves it in "Unicode": UTF-16, little-endian unless asked, with
// the byte-order mark in front when asked.
inline std::string Utf16(std::string_view ascii, bool big_endian = false, bool mark = true) {
    std::string out;
    if (mark) {
        out += big_endian ? "\xFE\xFF" : "\xFF\xFE";
    }
    for (const char c : ascii) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

inline const std::string kUtf8Mark = "\xEF\xBB\xBF";

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Each test works in its own empty folder, removed afterwards.
class ProfileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("quillom-profile-" + std::to_string(getpid()) + "-" +
                                               info->test_suite_name() + "-" + info->name());
        fs::remove_all(folder_);
        ASSERT_TRUE(fs::create_directories(folder_));
        file_ = folder_ / "TheSets.txt";
    }

    void TearDown() override {
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }

    // The names in the test's folder, to show that no temporary file was left behind.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

#ifndef _WIN32
    // Saves the default profile as on a disk that fills up once `bytes` bytes are in one file:
    // the file size limit stops the write (even for root), its signal ignored. The limit and
    // the signal's handling are as they were afterwards.
    void SaveWithFileLimit(rlim_t bytes, OldProfile old, WriteResult& saved) {
        WithFileLimit(bytes, [&] { saved = SaveSettings(file_, DefaultState(), old); });
    }

    // Runs `save` as on a disk that fills up once `bytes` bytes are in one file, as above.
    template <typename Save> void WithFileLimit(rlim_t bytes, Save save) {
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        rlimit small = old_limit;
        small.rlim_cur = bytes;
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        save();
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }

    // Saves the default profile in a child process that the file size limit's signal, with its
    // default action and no core dump, ends once it has written `bytes` bytes to one file. Fails
    // unless that signal ended it.
    void SaveKilledAfter(rlim_t bytes, OldProfile old) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &small);
            std::signal(SIGXFSZ, SIG_DFL);
            (void)SaveSettings(file_, DefaultState(), old);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    }
#endif

    fs::path folder_;
    fs::path file_;
};

} // namespace quillom
