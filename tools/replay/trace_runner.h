// SPDX-License-Identifier: GPL-3.0-or-later
// The replay tool's interpreter: runs the commands of a trace against the real main window on
// the simulated host and writes every host output and every value asked for, one a line.
#pragma once

#include <QTemporaryDir>

#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mapper_state.h"
#include "host/recorded_host.h"
#include "host/sim/sim_host.h"

class QObject;
class QWidget;

namespace quillom {
class AnsweredMessageBoxes;
class MainForm;
class Program;
} // namespace quillom

namespace quillom::replay {

class Mailbox;

class TraceRunner {
public:
    // `out` receives the output; the profile file lives in a fresh temporary folder that
    // stands for the program's folder and is removed with the runner.
    explicit TraceRunner(std::ostream& out);
    ~TraceRunner();
    TraceRunner(const TraceRunner&) = delete;
    TraceRunner& operator=(const TraceRunner&) = delete;

    // False when the temporary folder could not be made.
    bool Ready() const;

    // Runs `trace` to its end, to the end of the program, or to the first line it does not
    // understand. Returns the exit status: 0, or 2 after writing "line N: what is wrong" and
    // a line end to `err`. A recorded session (`session`) is also compared with what the
    // session sent (`sent`) and the profile it left (`saved`): the verdict goes to `err`, and
    // the status is 1 when the replay differs.
    int Run(std::istream& trace, std::ostream& err);

    // One queued command (from `yield`) runs now; called by the mailbox at a yield or after
    // the command that followed it.
    void RunQueued(int line, const std::function<void()>& action);

    using Action = std::function<void()>;
    struct Args;
    struct Command;

private:
    struct Words;

    // The trace grammar, one row a command (trace_runner.cpp).
    static const Command kCommands[];

    // The command that starts at word `first`, parsed into what running it does.
    Action Parse(const Words& w, size_t first);
    Action ParsePad(const Args& args);
    Action ParseUnplug(const Args& args);
    Action ParseNode(const Args& args);
    Action ParseCursor(const Args& args);
    Action ParseClip(const Args& args);
    Action ParseTitle(const Args& args);
    Action ParseFile(const Args& args);
    Action ParseFileEmpty(const Args& args);
    Action ParseFileHex(const Args& args);
    Action ParseSession(const Args& args);
    Action ParseAt(const Args& args);
    Action ParseSent(const Args& args);
    Action ParseSaved(const Args& args);
    Action ParseQuit(const Args& args);
    Action ParsePanelFails(const Args& args);
    Action ParseAnswered(const Args& args);
    Action ParseStart(const Args& args);
    Action ParseTimer(const Args& args);
    Action ParseClick(const Args& args);
    Action ParseCheck(const Args& args);
    Action ParseOption(const Args& args);
    Action ParseBar(const Args& args);
    Action ParseKey(const Args& args);
    Action ParseSelect(const Args& args);
    Action ParseClose(const Args& args);
    Action ParseSet(const Args& args);
    Action ParsePrint(const Args& args);
    Action ParsePrintFile(const Args& args);

    // Runs the next line of the trace; false at its end, at the program's end (but in a recorded
    // session) and at a line that fails (failure_).
    bool Step();
    // The close's question waits for the trace's `answered` line.
    void AwaitAnswer();
    void Start();
    MainForm& Form() const;
    std::string PrintValue(std::string_view name);
    std::string PrintControl(std::string_view name, std::string_view suffix) const;
    std::vector<std::string> FileListing() const;
    void RunQueuedNow();
    // The pad at `id` reported, or went away, on its node: a program asleep on it wakes.
    void PadReported(uint32_t id);
    void Emit(const std::string& line);
    // A recorded session: what the replay printed, line by line, against what the session sent.
    void Compare(const std::string& sent);
    // The replay printed something the session did not send before this point.
    void ExpectNothingMore();
    int FinishSession(std::ostream& err);

    std::ostream& out_;
    QTemporaryDir folder_;
    std::filesystem::path profile_path_;
    MapperState state_;
    SimHost host_;
    // What the window sends through, as the program has it (with a record of its own).
    RecordedHost output_{host_};
    std::unique_ptr<AnsweredMessageBoxes> boxes_;
    std::unique_ptr<Mailbox> mailbox_;
    std::unique_ptr<Program> program_;
    bool ended_ = false;
    // The first failure of a queued command: its line and what was wrong.
    std::optional<std::pair<int, std::string>> queued_failure_;

    std::istream* trace_ = nullptr;
    // The first line that failed: its number and what was wrong.
    std::optional<std::pair<int, std::string>> failure_;
    // A `close` without its answer: the question takes it from the trace.
    bool awaiting_answer_ = false;
    bool asking_ = false;
    std::optional<bool> answer_;

    // A recorded session being replayed.
    bool session_ = false;
    // The web panel's failure at start-up in the recorded session; empty: none.
    std::string panel_failure_;
    int line_ = 0;
    int64_t at_ms_ = 0;
    // Printed and not yet compared with a line the session sent.
    std::deque<std::string> replayed_;
    uint64_t matched_ = 0;
    std::vector<std::string> saved_;
    // The last line, cut short (0: none), and whether it may be one the session sent.
    int cut_line_ = 0;
    bool cut_in_sent_ = false;
    struct Difference {
        int line = 0;
        int64_t at_ms = 0;
        std::string session;
        std::string replay;
    };
    std::optional<Difference> difference_;
};

} // namespace quillom::replay
