// SPDX-License-Identifier: GPL-3.0-or-later
// The one-program lock's Windows half against the real system: the first start holds the lock
// file, a later start finds the window the holder published there and brings it to the front,
// and the lock goes with its holder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "windows_support.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Outcome = InstanceClaim::Outcome;

class WindowsInstance : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quillom-instance-" + std::to_string(::GetCurrentProcessId()));
        fs::remove_all(folder_);
        ASSERT_TRUE(fs::create_directories(folder_));
    }
    void TearDown() override {
        if (window_ != nullptr) {
            ::DestroyWindow(window_);
        }
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // A window of this process for the holder to publish, as the program's main window.
    HWND MakeWindow() {
        window_ = ::CreateWindowExW(0, L"STATIC", L"Quillom", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(window_, nullptr);
        return window_;
    }

    fs::path folder_;
    HWND window_ = nullptr;
};

TEST_F(WindowsInstance, ALaterStartShowsThePublishedWindowAndTheLockGoesWithItsHolder) {
    InstanceClaim first = ClaimInstance(folder_.string(), milliseconds(0));
    ASSERT_EQ(first.outcome, Outcome::kFirst) << first.text;
    ASSERT_NE(first.first, nullptr);
    EXPECT_TRUE(fs::exists(folder_ / kInstanceLockName));

    // Held, but no window published yet: the holder is still starting, and does not answer.
    const InstanceClaim early = ClaimInstance(folder_.string(), milliseconds(0));
    EXPECT_EQ(early.outcome, Outcome::kNoAnswer);

    const HWND window = MakeWindow();
    first.first->Publish(uintptr_t(window), "C:\\games\\TheSets.txt");
    const InstanceClaim later = ClaimInstance(folder_.string(), milliseconds(0));
    EXPECT_EQ(later.outcome, Outcome::kShown);
    EXPECT_EQ(later.text, "C:\\games\\TheSets.txt");
    EXPECT_TRUE(::IsWindowVisible(window));

    // A window that is gone is no answer either.
    ::DestroyWindow(window_);
    window_ = nullptr;
    const InstanceClaim orphan = ClaimInstance(folder_.string(), milliseconds(0));
    EXPECT_EQ(orphan.outcome, Outcome::kNoAnswer);

    // The holder's end lets go of the lock and takes its file away: the next start holds it.
    first.first.reset();
    EXPECT_FALSE(fs::exists(folder_ / kInstanceLockName));
    const InstanceClaim next = ClaimInstance(folder_.string(), milliseconds(0));
    EXPECT_EQ(next.outcome, Outcome::kFirst) << next.text;
}

TEST_F(WindowsInstance, OnlyAFolderCanHoldTheLock) {
    const fs::path file = folder_ / "a file";
    std::ofstream(file) << "x";
    const fs::path missing = folder_ / "missing";
    EXPECT_EQ(PrivateFolderProblem(folder_.string()), "");
    EXPECT_EQ(PrivateFolderProblem(file.string()), file.string() + " is not a folder");
    EXPECT_NE(PrivateFolderProblem(missing.string()), "");

    // The first usable place of the list holds it; with none, the claim says why for each.
    const InstanceClaim claim = ClaimInstance(
        std::vector<InstancePlace>{{missing.string(), false}, {folder_.string(), false}},
        milliseconds(0));
    EXPECT_EQ(claim.outcome, Outcome::kFirst) << claim.text;
    EXPECT_TRUE(fs::exists(folder_ / kInstanceLockName));
    const InstanceClaim none =
        ClaimInstance(std::vector<InstancePlace>{{missing.string(), false}, {file.string(), false}},
                      milliseconds(0));
    EXPECT_EQ(none.outcome, Outcome::kNoPlace);
    EXPECT_NE(none.text.find("; " + file.string() + " is not a folder"), std::string::npos)
        << none.text;
    EXPECT_EQ(ClaimInstance(std::vector<InstancePlace>{}, milliseconds(0)).text,
              "no folder for the lock");
}

} // namespace
} // namespace quillom
