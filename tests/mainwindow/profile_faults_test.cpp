// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the profile from the running window when the file cannot be written: a read-only
// folder, a full disk, a directory where TheSets.txt should be. The old profile survives byte
// for byte, no stray file is left, and the failure is said with the system's reason: "保存设置"
// shows it in a box and the window goes on ticking; the close asks whether to close without
// saving, and No keeps the window running, Yes closes it.
//
// The faults are real where the machine allows: a read-only bind mount of the profile's folder
// and a small full tmpfs, both in a mount namespace of the test's own. Without mounts, an
// ordinary user's read-only folder stands in for the first, and a file size limit that stops
// the write (SIGXFSZ ignored) for either.
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "form_fixture.h"

namespace quillom::test {
namespace {

namespace fs = std::filesystem;

enum class Fault { ReadOnlyFolder, FullDisk, DirectoryInPlace };

// Mounts made here stay in this process: the namespace is private and unshared once.
bool PrivateMounts() {
    static const bool ok = ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

class ProfileFaults : public FormTest, public ::testing::WithParamInterface<Fault> {
protected:
    ~ProfileFaults() override {
        RestoreLimit();
        if (mounted_) {
            ::umount2(Folder().c_str(), MNT_DETACH);
        }
        if (chmodded_) {
            ::chmod(Folder().c_str(), 0700);
        }
    }

    fs::path Folder() const { return fs::path(dir.path().toStdString()); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // An old profile that differs from what the window will try to write.
    void WriteOldProfile() {
        std::vector<std::string> lines = DefaultProfileLines();
        lines[0] = "69,0"; // follow key E
        WriteProfile(lines);
        old_text_ = ReadProfile();
    }

    // The folder becomes read-only under the window's feet.
    void MakeFolderReadOnly() {
        const std::string folder = Folder().string();
        if (PrivateMounts() &&
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                        nullptr) == 0) {
                how_ = "read-only bind mount";
                expected_ = std::errc::read_only_file_system;
                return;
            }
        }
        if (::chmod(folder.c_str(), 0555) == 0) {
            chmodded_ = true;
            if (::access(folder.c_str(), W_OK) != 0) {
                how_ = "folder mode 0555";
                expected_ = std::errc::permission_denied;
                return;
            }
        }
        LimitFileSize(0);
        how_ = "file size limit 0";
        expected_ = std::errc::file_too_large;
    }

    // A small tmpfs holding the old profile and a filler that takes every free block.
    void MakeDiskFull() {
        const std::string folder = Folder().string();
        if (PrivateMounts() &&
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0) {
            mounted_ = true;
            WriteOldProfile();
            std::ofstream filler(Folder() / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) {
            }
            filler.close();
            how_ = "full tmpfs";
            expected_ = std::errc::no_space_on_device;
            return;
        }
        WriteOldProfile();
        LimitFileSize(100);
        how_ = "file size limit 100";
        expected_ = std::errc::file_too_large;
    }

    void LimitFileSize(rlim_t bytes) {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit_), 0);
        rlimit small = old_limit_;
        small.rlim_cur = bytes;
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        limited_ = true;
    }

    void RestoreLimit() {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &old_limit_);
            std::signal(SIGXFSZ, old_handler_);
            limited_ = false;
        }
    }

    // Button 12's lamp follows the pad: the main tick still runs.
    void ExpectStillTicking() {
        host.PadReading(0).dwButtons = 1u << 11;
        form->FireTimer(MainForm::TimerId::kMainTick);
        EXPECT_EQ(Get<Lamp>("LabKS(11)")->BackColour(), QColor(0, 255, 0));
        host.PadReading(0).dwButtons = 0;
        form->FireTimer(MainForm::TimerId::kMainTick);
        EXPECT_EQ(Get<Lamp>("LabKS(11)")->BackColour(), QColor(255, 255, 255));
    }

    // The box's text for the fault's reason, as the system words it.
    QString FailureText() const {
        const std::string reason = std::make_error_code(expected_).message();
        return QString::fromUtf8("无法保存设置：") + QString::fromLocal8Bit(reason.c_str());
    }

    std::string old_text_;
    std::string how_;
    std::errc expected_ = std::errc::is_a_directory;
    bool mounted_ = false;
    bool chmodded_ = false;
    bool limited_ = false;
    rlimit old_limit_{};
    void (*old_handler_)(int) = SIG_DFL;
};

TEST_P(ProfileFaults, OldProfileSurvivesAndTheFailureIsSaid) {
    host.PlugPad(0, RestingPadReading());
    const fs::path inside = ProfilePath() / "inside.txt";
    switch (GetParam()) {
    case Fault::ReadOnlyFolder:
        WriteOldProfile();
        break;
    case Fault::FullDisk:
        MakeDiskFull();
        break;
    case Fault::DirectoryInPlace:
        ASSERT_TRUE(fs::create_directory(ProfilePath()));
        std::ofstream(inside) << "keep";
        break;
    }
    Start();
    // The game detection turns output on (the profile simulates always), so a close that
    // saved would ask about the simulation.
    form->FireTimer(MainForm::TimerId::kGameDetection);
    ASSERT_TRUE(state.SimulationOn);
    if (GetParam() == Fault::ReadOnlyFolder) {
        MakeFolderReadOnly();
    }
    SCOPED_TRACE(how_);
    RecordProperty("fault", how_);
    const std::vector<std::string> entries = Entries();
    // The profile now differs from the file: the follow key is W again.
    state.FollowKey = 87;

    auto expect_untouched = [&] {
        if (GetParam() == Fault::DirectoryInPlace) {
            EXPECT_TRUE(fs::is_directory(ProfilePath()));
            std::ifstream in(inside);
            std::string text;
            in >> text;
            EXPECT_EQ(text, "keep");
        } else {
            EXPECT_EQ(ReadProfile(), old_text_);
        }
        EXPECT_EQ(Entries(), entries) << "no temporary file is left behind";
    };

    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    expect_untouched();
    EXPECT_EQ(boxes.shown, std::vector<QString>{FailureText()});
    EXPECT_TRUE(boxes.asked.empty());
    ExpectStillTicking();

    // The close tries to save first, then asks whether to close without saving: No keeps the
    // program running, and no other question follows.
    const QString question = FailureText() + QString::fromUtf8("\n\n不保存设置，仍要退出吗？");
    boxes.answer_yes = false;
    EXPECT_FALSE(form->close());
    expect_untouched();
    EXPECT_EQ(boxes.asked, std::vector<QString>{question});
    EXPECT_FALSE(form->Ended());
    ExpectStillTicking();

    // Yes closes without saving, without the question about the simulation.
    boxes.answer_yes = true;
    EXPECT_TRUE(form->close());
    expect_untouched();
    EXPECT_EQ(boxes.asked, (std::vector<QString>{question, question}));
    EXPECT_TRUE(form->Ended());
    EXPECT_EQ(boxes.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Save, ProfileFaults,
                         ::testing::Values(Fault::ReadOnlyFolder, Fault::FullDisk,
                                           Fault::DirectoryInPlace),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             switch (info.param) {
                             case Fault::ReadOnlyFolder:
                                 return "ReadOnlyFolder";
                             case Fault::FullDisk:
                                 return "FullDisk";
                             case Fault::DirectoryInPlace:
                                 break;
                             }
                             return "DirectoryInPlace";
                         });

} // namespace
} // namespace quillom::test
