// SPDX-License-Identifier: GPL-3.0-or-later
// A session recorded as the program records it (the recorder between the machine and the
// program, the window telling it what the player did), on a simulated machine whose pad the test
// moves and whose window it works with Qt Test's clicks and keys; then played back by the replay
// tool: it prints what the session sent and the profile it saved, a trace cut short replays to
// where it stops, and a trace that does not match says at which line.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/program.h"
#include "app/session_recorder.h"
#include "child_process.h"
#include "engine/mapper_state.h"
#include "host/recorded_host.h"
#include "host/sim/sim_host.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/widgets.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;

constexpr char kGameTitle[] = "暗黑破壞神III";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

test::Finished Replay(const fs::path& trace) {
    return test::RunToEnd({QUILLOM_REPLAY, trace.string()}, {{"QT_QPA_PLATFORM", "offscreen"}});
}

class SessionRecord : public ::testing::Test {
protected:
    SessionRecord() {
        // What the session sent and said, in order, as the replay prints it.
        machine.SetSink([this](const HostEvent& e) { sent.push_back(FormatHostEvent(e)); });
        boxes.told = [this](AnsweredMessageBoxes::Kind kind, const QString& text) {
            const std::vector<std::string> lines = test::Lines(text.toStdString());
            for (size_t i = 0; i < lines.size(); ++i) {
                sent.push_back(i > 0
                                   ? lines[i]
                                   : (kind == AnsweredMessageBoxes::Kind::Ok ? "msgbox " : "ask ") +
                                         lines[i]);
            }
            // The box's own event loop, in which the timers go on until it is answered.
            if (kind == AnsweredMessageBoxes::Kind::YesNo && during_question) {
                std::function<void()> meanwhile = std::move(during_question);
                during_question = nullptr;
                meanwhile();
            }
        };
    }

    fs::path Profile() const { return fs::path(dir.path().toStdString()) / "TheSets.txt"; }
    fs::path Trace() const { return fs::path(dir.path().toStdString()) / "session.trace"; }

    // The program as main() puts it together with --record, its timers driven by the test.
    // `panel_failure`: the web panel fails to load at start-up with this text.
    void Start(const std::string& panel_failure = {}) {
        std::string error;
        std::unique_ptr<TraceFile> file = TraceFile::Create(Trace().string(), error);
        ASSERT_NE(file, nullptr) << error;
        recorder = std::make_unique<SessionRecorder>(machine, std::move(file), "Linux",
                                                     [this] { return now_ms; });
        recorder->Open(Profile());
        output = std::make_unique<RecordedHost>(*recorder);
        ProgramOptions options;
        options.side_windows = false;
        options.timers_run = false;
        options.message_boxes = &boxes;
        options.session_watch = recorder.get();
        options.web_panel_failure = panel_failure;
        program = std::make_unique<Program>(state, *output,
                                            ProfileLocation{Profile().string(), false}, options);
        QObject::connect(&Form(), &MainForm::ProgramEnded, [this] { sent.push_back("exit"); });
        program->Show();
    }

    MainForm& Form() const { return program->Window(); }
    template <typename T> T* Get(const char* name) const {
        T* control = Form().Control<T>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // One expiry, `ms` after the last.
    void Fire(MainForm::TimerId id, int64_t ms = 5) {
        now_ms += ms;
        Form().FireTimer(id);
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Fire(MainForm::TimerId::kMainTick);
        }
    }

    void Close() {
        recorder->Close(Profile());
        program.reset();
    }

    // Closes the recording and replays it: it prints what the session sent and the profile it
    // saved. Returns the trace.
    std::string CloseAndReplay() {
        Close();
        const std::string trace = ReadAll(Trace());
        const test::Finished replay = Replay(Trace());
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(test::Lines(replay.out), Expected()) << trace;
        return trace;
    }

    // The replay's output: what it sent, then the profile it left.
    std::vector<std::string> Expected() const {
        std::vector<std::string> lines = sent;
        std::istringstream profile(ReadAll(Profile()));
        for (std::string line; std::getline(profile, line, '\n');) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back("> " + line);
        }
        return lines;
    }

    QTemporaryDir dir;
    SimHost machine;
    int64_t now_ms = 1000;
    std::unique_ptr<SessionRecorder> recorder;
    std::unique_ptr<RecordedHost> output;
    AnsweredMessageBoxes boxes;
    MapperState state;
    std::unique_ptr<Program> program;
    std::vector<std::string> sent;
    std::function<void()> during_question;
};

// A session with everything a player does: the pad pressed, pushed, lost and found again; the
// game's title coming and going; keys bound, boxes ticked, a bar moved, the other stick
// chosen, the pads looked for, the profile saved; and a close refused, then confirmed.
TEST_F(SessionRecord, ReplaysWhatTheSessionSentAndSaved) {
    WriteAll(Profile(), "69,0\r\n49,#TRUE#\r\n");
    machine.PlugPad(0, RestingPadReading());
    machine.SetClip(Rect{0, 0, 1280, 1024});
    machine.SetCursor(300, 200);
    Start();
    Tick(3);
    Fire(MainForm::TimerId::kGameDetection, 0);
    // Button 1 pressed: its key goes down, and the holds stage's expiry is waiting at the
    // tick's yield.
    machine.PadReading(0).dwButtons = 0b1;
    machine.PadReading(0).dwButtonNumber = 1;
    QTimer::singleShot(0, &Form(), [this] { Form().FireTimer(MainForm::TimerId::kHolds); });
    Tick();
    QApplication::processEvents();
    Tick(40);
    machine.PadReading(0).dwXpos = 60000;
    machine.PadReading(0).dwYpos = 20000;
    Tick(2);
    Fire(MainForm::TimerId::kHolds, 0);
    machine.PadReading(0) = RestingPadReading();
    Tick();
    Fire(MainForm::TimerId::kHolds, 0);
    // The window.
    QTest::keyClick(Get<KeyBox>("TextK(1)"), Qt::Key_F);
    QTest::mouseClick(Get<QCheckBox>("CheckYc"), Qt::LeftButton);
    Get<QScrollBar>("HScrollWaklL")->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QTest::mouseClick(Get<QAbstractButton>("Option2"), Qt::LeftButton);
    machine.SetTitle("a browser");
    Fire(MainForm::TimerId::kGameDetection, 2000);
    QTest::mouseClick(Get<QCheckBox>("CheckMouseHide"), Qt::LeftButton);
    machine.SetTitle(kGameTitle);
    Fire(MainForm::TimerId::kGameDetection, 2000);
    // The pad lost and found again.
    machine.UnplugPad(0);
    Tick(2);
    machine.PlugPad(0, RestingPadReading());
    machine.PadReading(0).dwButtons = 0b10;
    machine.PadReading(0).dwButtonNumber = 1;
    QTest::mouseClick(Get<QAbstractButton>("Command3"), Qt::LeftButton);
    emit Get<QComboBox>("ComboJoy")->activated(0);
    Tick(3);
    QTest::mouseClick(Get<QAbstractButton>("CommandSave"), Qt::LeftButton);
    Fire(MainForm::TimerId::kCentreTracking, 2000);
    // While the game is driven the close asks, and the pad works on while the question waits;
    // a No keeps it running.
    boxes.answer_yes = false;
    during_question = [this] {
        machine.PadReading(0).dwButtons = 0b100;
        machine.PadReading(0).dwButtonNumber = 1;
        Tick(2);
        machine.PadReading(0).dwButtons = 0;
        machine.PadReading(0).dwButtonNumber = 0;
        Tick();
    };
    EXPECT_FALSE(Form().close());
    Tick();
    boxes.answer_yes = true;
    EXPECT_TRUE(Form().close());
    const std::string trace = CloseAndReplay();
    EXPECT_NE(trace.find("\nclose\nsent ask "), std::string::npos) << trace;
    EXPECT_NE(trace.find("\nanswered no\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\nanswered yes\n"), std::string::npos) << trace;

    ASSERT_GT(sent.size(), 10u);
    const test::Finished replay = Replay(Trace());
    EXPECT_NE(replay.err.find("the replay sent exactly what the session sent (" +
                              std::to_string(sent.size()) + " lines) and saved the same profile"),
              std::string::npos)
        << replay.err;
    // The trace was written for its owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(Trace().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The player clicks 重新检测, then 恢复默认, while a tick that pressed a button and pulled a
// trigger yields: the selection takes the pulled trigger for its rest, so the next tick lets the
// trigger's key go and the release presses it; the defaults untick a box. The clicks happened at
// the yield, and the replay runs them there; the unticking is the second click's own doing.
TEST_F(SessionRecord, WhatThePlayerDidAtATicksYieldReplaysThere) {
    WriteAll(Profile(), "69,0\r\n49,#FALSE#\r\n");
    machine.PlugPad(0, RestingPadReading());
    Start();
    Tick(3);
    Fire(MainForm::TimerId::kGameDetection, 0);
    QTest::mouseClick(Get<QCheckBox>("CheckYc"), Qt::LeftButton);
    machine.PadReading(0).dwVpos = 65535;
    machine.PadReading(0).dwButtons = 0b1;
    machine.PadReading(0).dwButtonNumber = 1;
    QTimer::singleShot(0, &Form(), [this] {
        QTest::mouseClick(Get<QAbstractButton>("Command3"), Qt::LeftButton);
        QTest::mouseClick(Get<QAbstractButton>("CommandDef"), Qt::LeftButton);
    });
    Tick();
    EXPECT_EQ(state.Trigger2Rest, 65535) << "the clicks did not run at the tick's yield";
    Tick();
    machine.PadReading(0) = RestingPadReading();
    Tick(2);
    const std::string trace = CloseAndReplay();
    EXPECT_NE(trace.find("\nyield click Command3\nyield click CommandDef\ntick\n"),
              std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("yield check"), std::string::npos) << trace;
}

// The profile at the start in bytes the `file` lines cannot carry (LF line ends, a blank in
// front of a line, no line end after the last): laid down byte for byte for the replay, which
// reads it as the session did; the web panel's failure at start-up, which the replay (loading no
// page) stands in for; a close without a question (a signal), which saves.
TEST_F(SessionRecord, AProfileOfAnyBytesAPanelThatFailedAndAQuitReplay) {
    WriteAll(Profile(), "70,0\n 50,#FALSE#\n\n51");
    machine.PlugPad(1, RestingPadReading());
    Start("无法打开网页");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "msgbox 无法打开网页");
    machine.PadReading(1).dwButtons = 0b11;
    machine.PadReading(1).dwButtonNumber = 7; // a pad that counts its buttons its own way
    Tick(2);
    Form().CloseWithoutQuestion();
    const std::string trace = CloseAndReplay();
    EXPECT_NE(trace.find("\nfile-hex "), std::string::npos) << trace;
    EXPECT_NE(trace.find(" count=7"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\npanel-fails 无法打开网页\n"), std::string::npos) << trace;
}

// A pad read many times between two commands (a wandering stick tried at rest) is written once,
// as the last reading, and a reading that comes back to what the trace has is not written.
TEST_F(SessionRecord, ReadingsBetweenCommandsAreWrittenOnceAsTheLast) {
    machine.PlugPad(0, RestingPadReading());
    Start();
    Tick();
    const auto read_often = [this](uint32_t last) {
        for (uint32_t x = 32760; x <= last; ++x) {
            machine.PadReading(0).dwXpos = x;
            JoyInfoEx sample{};
            output->joyGetPosEx(0, sample);
        }
    };
    read_often(32770);
    Tick();
    read_often(32770); // back at 32770, where the trace already has it
    Tick();
    Form().CloseWithoutQuestion();
    const std::string trace = CloseAndReplay();
    size_t pad_lines = 0;
    for (const std::string& line : test::Lines(trace)) {
        pad_lines += line.rfind("pad 0 x=", 0) == 0;
    }
    EXPECT_EQ(pad_lines, 1u) << trace;
    EXPECT_NE(trace.find("\npad 0 x=32770\nat "), std::string::npos) << trace;
}

// At rest, a pad without a node to sleep on is polled: 200 ticks and 20 holds expiries a second
// that read nothing new and send nothing. They reach the file at most once a second, in their
// order, and all of them before the next command that does something; the trace replays alike.
TEST_F(SessionRecord, ATimeAtRestIsWrittenAtMostOnceASecond) {
    machine.PlugPad(0, RestingPadReading());
    Start();
    std::vector<int64_t> written_at;
    const auto note_write = [&](uint64_t& size) {
        if (recorder->Size() != size) {
            size = recorder->Size();
            written_at.push_back(now_ms);
        }
    };
    uint64_t size = recorder->Size();
    const int64_t rest_from = now_ms;                // the trace's time 0
    for (int expiry = 1; expiry <= 1000; ++expiry) { // 5 seconds
        Tick();
        note_write(size);
        if (expiry % 10 == 0) {
            Fire(MainForm::TimerId::kHolds, 0);
            note_write(size);
        }
    }
    // Written a second after the first of them, and again each second.
    ASSERT_EQ(written_at.size(), 4u);
    for (size_t i = 0; i < written_at.size(); ++i) {
        EXPECT_EQ(written_at[i] - rest_from, 1005 * int64_t(i + 1)) << i;
    }
    // A press is written at once, after all that came before it.
    machine.PadReading(0).dwButtons = 0b1;
    machine.PadReading(0).dwButtonNumber = 1;
    Tick();
    note_write(size);
    EXPECT_EQ(written_at.back(), now_ms);
    const std::string trace = ReadAll(Trace());
    EXPECT_TRUE(trace.ends_with("\npad 0 buttons=1\nat " + std::to_string(now_ms - rest_from) +
                                "\ntick\nsent key 49 down\n"))
        << trace;
    machine.PadReading(0) = RestingPadReading();
    Tick();
    Fire(MainForm::TimerId::kHolds, 0);
    Form().CloseWithoutQuestion();
    const std::string replayed = CloseAndReplay();
    EXPECT_NE(replayed.find("\ntick 10\nat "), std::string::npos) << replayed;
}

// A session cut short, as a kill leaves it, replays to where it stops, with what the session had
// sent by then; a trace that does not match names its first line that differs.
TEST_F(SessionRecord, ACutTraceReplaysToItsEndAndADifferenceIsNamed) {
    machine.PlugPad(0, RestingPadReading());
    Start();
    for (int round = 0; round < 6; ++round) {
        machine.PadReading(0).dwButtons = round % 2 == 0 ? 0b1 : 0;
        machine.PadReading(0).dwButtonNumber = round % 2 == 0 ? 1 : 0;
        Tick(3);
        Fire(MainForm::TimerId::kHolds, 0);
    }
    const std::string whole = ReadAll(Trace());
    const std::vector<std::string> sent_while_running = sent;
    program.reset(); // killed: no close, no saved profile

    // Anywhere, the middle of a line the session sent included.
    const size_t in_sent = whole.find("\nsent key 49 up\n");
    ASSERT_NE(in_sent, std::string::npos) << whole;
    for (const size_t cut : {whole.size() / 3, whole.size() / 2 + 3, in_sent + 8, whole.size()}) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        const fs::path part = fs::path(dir.path().toStdString()) / "part.trace";
        WriteAll(part, whole.substr(0, cut));
        const test::Finished replay = Replay(part);
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_NE(replay.err.find("the trace ends before the session did"), std::string::npos)
            << replay.err;
        // What it sent is what the session had sent up to there; then the profile, none here.
        std::vector<std::string> lines = test::Lines(replay.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "no file");
        lines.pop_back();
        ASSERT_LE(lines.size(), sent_while_running.size());
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), sent_while_running.begin()));
        if (cut == whole.size()) {
            EXPECT_EQ(lines, sent_while_running);
        }
    }

    // An output changed, or one the session did not send: the line is named, with both sides.
    const struct {
        const char* replaced_by; // nullptr: the line is left out
        int line_after;          // the line named, counted from the one changed
        const char* said;
    } kEdits[] = {
        {"sent key 50 up", 0, "the session sent 'key 50 up', the replay 'key 49 up'"},
        {nullptr, 0, "the session sent nothing, the replay 'key 49 up'"},
    };
    for (const auto& edit : kEdits) {
        std::vector<std::string> lines = test::Lines(whole);
        const auto first_up = std::find(lines.begin(), lines.end(), "sent key 49 up");
        ASSERT_NE(first_up, lines.end()) << whole;
        const size_t changed = size_t(first_up - lines.begin()) + 1;
        if (edit.replaced_by != nullptr) {
            *first_up = edit.replaced_by;
        } else {
            lines.erase(first_up);
        }
        std::string edited;
        for (const std::string& line : lines) {
            edited += line + "\n";
        }
        const fs::path wrong = fs::path(dir.path().toStdString()) / "wrong.trace";
        WriteAll(wrong, edited);
        const test::Finished replay = Replay(wrong);
        EXPECT_EQ(replay.status, 1) << replay.err;
        EXPECT_NE(replay.err.find("differs from the session at line " +
                                  std::to_string(changed + edit.line_after) + " (at "),
                  std::string::npos)
            << replay.err << edited;
        EXPECT_NE(replay.err.find(edit.said), std::string::npos) << replay.err;
    }
}

// The trace is never written through a link, nor into anything but a plain file.
TEST(TraceFile, RefusesALinkAndWhatIsNoFile) {
    const QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path target = folder / "target";
    WriteAll(target, "kept");
    fs::create_symlink(target, folder / "link");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "fifo", "."}) {
        std::string error;
        EXPECT_EQ(TraceFile::Create((folder / name).string(), error), nullptr) << name;
        EXPECT_NE(error.find("cannot make the trace"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadAll(target), "kept");
    // An older trace there is replaced, and only its owner may read the new one.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::string error;
    std::unique_ptr<TraceFile> file = TraceFile::Create(target.string(), error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_TRUE(file->Write("tick\n"));
    file.reset();
    EXPECT_EQ(ReadAll(target), "tick\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
} // namespace quillom
