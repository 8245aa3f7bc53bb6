// SPDX-License-Identifier: GPL-3.0-or-later
// `quillom --record FILE`: the session written as a trace that quillom-replay plays back. It sits
// between the platform's host and the program, where it sees every pad reading, cursor, clip
// rectangle and title the program reads (each written only when it differs from what the
// replay's simulated machine would answer) and every output the program sends; and the window
// tells it each timer expiry and each thing the user does in it, as the trace command that does
// the same. Each command is written with its time, the inputs it reads before it and the outputs
// it sends after it, and the file is written as each command ends (timer expiries that did
// nothing at most once a second), so that a program killed or crashed leaves its session up to
// then. Nothing is recorded of keys typed anywhere but in the window's own key boxes, and those
// only as the key code the box binds.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/sim/sim_host.h"
#include "mainwindow/session_watch.h"

namespace quillom {

// The trace file: made for the user alone, never through a symbolic link, and written straight
// to the system as each part comes.
class TraceFile {
public:
    // nullptr with the reason in `error` when FILE (UTF-8) cannot be made: a symbolic link, not
    // a regular file, no right to write there.
    static std::unique_ptr<TraceFile> Create(const std::string& path, std::string& error);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // False once a write has failed (the disk full); nothing is written after that.
    bool Write(std::string_view text);
    uint64_t Size() const { return size_; }
    bool Failed() const { return failed_; }

private:
    explicit TraceFile(intptr_t handle) : handle_(handle) {}
    intptr_t handle_;
    uint64_t size_ = 0;
    bool failed_ = false;
};

class SessionRecorder final : public Host, public SessionWatch {
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;
    static int64_t SteadyMilliseconds();

    // Records what passes to and from `host` onto `file`; times are taken from `clock`, counted
    // from this moment. `platform` names the system the trace was recorded on.
    SessionRecorder(Host& host, std::unique_ptr<TraceFile> file, std::string platform,
                    Clock clock = SteadyMilliseconds);
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Before the program starts: the trace's heading and the profile file as it lies at
    // `profile` (nothing when there is none).
    void Open(const std::filesystem::path& profile);
    // After the program's end: the profile file as the session left it, which the replay
    // compares with its own.
    void Close(const std::filesystem::path& profile);
    uint64_t Size() const { return file_->Size(); }
    bool Failed() const { return file_->Failed(); }

    // --- SessionWatch ----------------------------------------------------------------------
    void Begin(const std::string& command) override;
    void End() override;
    void YieldBegins() override { yield_depths_.push_back(running_.size()); }
    void YieldEnds() override {
        if (!yield_depths_.empty()) {
            yield_depths_.pop_back();
        }
    }
    void Told(const std::string& kind, const std::string& text) override;
    void Answered(bool yes) override;
    void Ended() override { Output("exit"); }
    void PanelFailed(const std::string& text) override;

    // --- Host ------------------------------------------------------------------------------
    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override;
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override;
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override;
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override;
    bool SetCursorPos(int32_t x, int32_t y) override;
    bool GetCursorPos(Point& p) override;
    bool GetClipCursor(Rect& r) override;
    std::string ForegroundTitle() override;
    int PadWakeDescriptor(uint32_t id) override { return host_.PadWakeDescriptor(id); }
    bool PadReportSettling(uint32_t id) override { return host_.PadReportSettling(id); }
    bool DrainPadWake(uint32_t id) override { return host_.DrainPadWake(id); }
    void SetBatching(bool batching) override { host_.SetBatching(batching); }
    bool Batching() const override { return host_.Batching(); }

private:
    // What the replay must be given before the next command: only the last of the values
    // read since the last command counts (a wandering stick read at rest many times over).
    bool InputsPending() const;
    // The pad at `id` was read: it is written before the next command if it now differs from
    // what the trace has.
    void NotePad(uint32_t id);
    std::string TakeInputs();
    // What the session sent or said, after the command that did it.
    void Output(const std::string& line);
    // Writes what waits: the quiet commands, and outside any command what was sent.
    void Flush();
    // "at MS" where the trace's time is not MS yet, else nothing.
    std::string AtLine(int64_t at);
    // A timer's expiry `command` that ended at `at` having read nothing new, yielded nothing and
    // sent nothing.
    void NoteQuiet(const std::string& command, int64_t at);
    void EndQuietTicks();
    // The quiet commands gathered, as trace lines, taken from the gathering.
    std::string TakeQuiet();

    Host& host_;
    std::unique_ptr<TraceFile> file_;
    std::string platform_;
    Clock clock_;
    int64_t origin_ms_;
    std::optional<int64_t> last_at_;
    // The machine as the replay's simulated host will have it at this point of the trace.
    SimHost mirror_;
    // The commands running, the outermost first.
    std::vector<std::string> running_;
    // For each yield going on, the innermost last: how many commands ran when it began.
    std::vector<size_t> yield_depths_;
    // While the close's question waits: 1, the depth of the commands written as they end (else
    // 0: those at the top); and the close was written when it asked.
    size_t base_depth_ = 0;
    bool written_at_question_ = false;
    // The pads as the trace has them so far, and those read since.
    struct WrittenPad {
        bool attached = false;
        JoyInfoEx reading = RestingPadReading();
    };
    std::array<WrittenPad, SimHost::kPadSlots> written_pads_{};
    // Bit `id`: the pad there differs from what the trace has.
    uint32_t pads_read_ = 0;
    // The cursor, clip rectangle and title lines for the next command, when they changed.
    std::string cursor_line_;
    std::string clip_line_;
    std::string title_line_;
    std::string panel_line_;
    std::string yields_;
    std::string outputs_;
    // Timer expiries that read nothing new, yielded nothing and sent nothing: at rest, a pad
    // without a node to sleep on is polled 200 times a second, and the holds run 20 times. They
    // are gathered, in their order, and reach the file with the next command that does
    // something, or once the first of them is a second old: one write a second at rest. A run
    // of such ticks is one `tick N` at the time of the first.
    std::string quiet_; // those gathered but the run of ticks still going on
    int64_t quiet_from_ms_ = 0;
    uint64_t quiet_ticks_ = 0;
    int64_t quiet_ticks_from_ms_ = 0;
};

} // namespace quillom
