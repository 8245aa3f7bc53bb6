// SPDX-License-Identifier: GPL-3.0-or-later
// The replay tool's interpreter. Each line is parsed into an action and run at once; `yield`
// posts its action as a waiting event, which the window's own Yield (processEvents) delivers
// in the middle of a stage, or the runner delivers after the next command.
#include "trace_runner.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <bit>
#include <charconv>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "app/program.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/widgets.h"
#include "profile/profile.h"
#include "state_fields.h"

namespace quillom::replay {

namespace {

// What is wrong with a line; the runner reports it with the line's number.
class TraceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A number as traces write it: decimal, or hexadecimal after 0x; a leading '-' for negatives.
std::optional<int64_t> ParseNumber(std::string_view text) {
    bool negative = false;
    // The sign is taken off before the prefix is looked for, so "-0x10" reads as -16.
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for the prefix, stays decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    // Parsing into an unsigned type refuses a second sign, so "--5" and "0x-5" are not numbers.
    // Requiring the end of the text refuses "12ab".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto kMax = uint64_t(std::numeric_limits<int64_t>::max());
    // Negatives reach one further than positives: 9223372036854775808 is refused, while the same
    // digits after a minus sign are the smallest int64_t.
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        // The smallest value gets its own case because its magnitude has no positive int64_t to
        // negate.
        return magnitude == kMax + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    }
    return int64_t(magnitude);
}

// Parses and range-checks in one step, both bounds included. Callers narrow the result with a
// plain cast, so the bounds they pass must fit the type they cast to.
int64_t Number(std::string_view text, int64_t min, int64_t max, std::string_view what) {
    const std::optional<int64_t> n = ParseNumber(text);
    if (!n) {
        throw TraceError("bad number " + Quoted(text) + " for " + std::string(what));
    }
    if (*n < min || *n > max) {
        throw TraceError(std::string(what) + " " + std::string(text) + " is outside " +
                         std::to_string(min) + ".." + std::to_string(max));
    }
    return *n;
}

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUInt32Max = std::numeric_limits<uint32_t>::max();
// A count of timer expiries; large enough for any soak a trace wants.
constexpr int64_t kMaxRepeat = 100'000'000;

// Whether the window has a control of that kind by that name, as its binding table says.
bool IsControl(MainForm::ControlKind kind, std::string_view name) {
    // Needs no window, so parsers can call it before start. They refuse unknown names with it, and
    // their actions then use the pointer from Control without a null test.
    const std::vector<std::string> names = MainForm::ControlNames(kind);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// No suffix is the ending of another, so their order does not matter to PrintValue, which takes
// the first match.
const std::string_view kSuffixes[] = {".visible", ".enabled", ".asleep",
                                      ".tooltip", ".colour",  ".index"};

std::string Utf8(const QString& s) {
    return s.toStdString();
}
QString FromUtf8(std::string_view s) {
    // The length is passed because a view into a trace line has no terminating zero.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string ColourText(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

// A command queued by `yield`, waiting among the window's events.
class QueuedCommand final : public QEvent {
public:
    static QEvent::Type Kind() {
        // Registered once, on first use. Posting, Mailbox::event and RunQueuedNow must all agree
        // on this one type.
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }
    // Keeps the number of the yield's own line, so that a failure on delivery is reported there
    // and not at the command being run at the time.
    QueuedCommand(int line, std::function<void()> action)
        : QEvent(Kind()), line_(line), action_(std::move(action)) {}
    int Line() const { return line_; }
    const std::function<void()>& Action() const { return action_; }

private:
    int line_;
    std::function<void()> action_;
};

} // namespace

// Receives the queued commands when the event queue is worked through.
class Mailbox final : public QObject {
public:
    explicit Mailbox(TraceRunner& runner) : runner_(runner) {}
    bool event(QEvent* e) override {
        // QueuedCommand is what this file posts under that type, which is what makes the
        // static_cast valid.
        if (e->type() == QueuedCommand::Kind()) {
            const auto* c = static_cast<QueuedCommand*>(e);
            runner_.RunQueued(c->Line(), c->Action());
            return true;
        }
        return QObject::event(e);
    }

private:
    TraceRunner& runner_;
};

// One trace line split into blank-separated words, keeping where each word starts so that a
// command can take the rest of the line as its text.
struct TraceRunner::Words {
    // Words are kept as offsets rather than views, so they stay right when the object is copied or
    // moved along with its text.
    std::string text;
    std::vector<std::pair<size_t, size_t>> spans; // start, length

    explicit Words(std::string line) : text(std::move(line)) {
        size_t i = 0;
        // Each round skips blanks and then takes one word: "key A  65" gives the spans (0,3),
        // (4,1) and (7,2).
        while (i < text.size()) {
            while (i < text.size() && IsBlank(text[i])) {
                ++i;
            }
            const size_t start = i;
            while (i < text.size() && !IsBlank(text[i])) {
                ++i;
            }
            // Trailing blanks bring start to the end of the text with nothing after it; without
            // this test they would add an empty word.
            if (i > start) {
                spans.emplace_back(start, i - start);
            }
        }
    }
    size_t Size() const { return spans.size(); }
    std::string_view Word(size_t i) const {
        return std::string_view(text).substr(spans[i].first, spans[i].second);
    }
    // The text from word i to the end of the line; empty when there is no word i.
    std::string Rest(size_t i) const { return i < Size() ? text.substr(spans[i].first) : ""; }
};

TraceRunner::TraceRunner(std::ostream& out) : out_(out) {
    profile_path_ = ProfilePathIn(folder_.path().toStdString());
    host_.SetLogging(false);
    host_.SetSink([this](const HostEvent& e) { Emit(FormatHostEvent(e)); });
    // Message boxes answered at once: an OK box is printed, the close confirmation is printed
    // and answered as the `close` command said.
    boxes_ = std::make_unique<AnsweredMessageBoxes>();
    boxes_->told = [this](AnsweredMessageBoxes::Kind kind, const QString& text) {
        Emit((kind == AnsweredMessageBoxes::Kind::Ok ? "msgbox " : "ask ") + Utf8(text));
        if (kind == AnsweredMessageBoxes::Kind::YesNo && awaiting_answer_) {
            AwaitAnswer();
        }
    };
    mailbox_ = std::make_unique<Mailbox>(*this);
}

TraceRunner::~TraceRunner() {
    // The window goes first: it holds the message boxes, the state and the host.
    program_.reset();
}

// To be asked before Run: the profile path lies in this temporary folder, so without the folder
// the file commands have nowhere to write.
bool TraceRunner::Ready() const {
    return folder_.isValid();
}

void TraceRunner::Emit(const std::string& line) {
    out_ << line << '\n';
    if (session_) {
        // A message's text may hold line ends: the session's lines are compared one by one.
        for (std::string& part : SplitLines(line)) {
            replayed_.push_back(std::move(part));
        }
    }
}

namespace {

// Words lose the blanks before them in a trace line; a line compares without them.
std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The lines that only compare a recorded session: nothing runs for them, and they may follow
// the program's end.
bool IsRecordLine(std::string_view command) {
    return command == "sent" || command == "saved" || command == "at" || command == "session" ||
           command == "answered";
}

} // namespace

void TraceRunner::Compare(const std::string& sent) {
    if (difference_) {
        return;
    }
    if (replayed_.empty()) {
        difference_ = Difference{line_, at_ms_, sent, ""};
        return;
    }
    if (WithoutLeadingBlanks(replayed_.front()) != WithoutLeadingBlanks(sent)) {
        difference_ = Difference{line_, at_ms_, sent, replayed_.front()};
        return;
    }
    replayed_.pop_front();
    ++matched_;
}

void TraceRunner::ExpectNothingMore() {
    if (session_ && !difference_ && !replayed_.empty()) {
        difference_ = Difference{line_, at_ms_, "", replayed_.front()};
    }
}

int TraceRunner::FinishSession(std::ostream& err) {
    // A last line cut short may be one of what the last command sent: what the replay sent
    // from there on has nothing left in the trace to compare with.
    if (!cut_in_sent_) {
        ExpectNothingMore();
    }
    // The profile the replay left, as print-file shows it, beside the one the session saved.
    const std::vector<std::string> listing = FileListing();
    std::vector<std::string> replayed_profile;
    for (const std::string& entry : listing) {
        out_ << entry << '\n';
        for (std::string& part : SplitLines(entry)) {
            replayed_profile.push_back(std::move(part));
        }
    }
    // As the trace's own lines lose theirs.
    for (std::string& line : replayed_profile) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    out_.flush();
    const auto quoted = [](const std::string& text) {
        return text.empty() ? std::string("nothing") : "'" + text + "'";
    };
    if (difference_) {
        err << "quillom-replay: the replay differs from the session at line " << difference_->line
            << " (at " << difference_->at_ms << " ms): the session sent "
            << quoted(difference_->session) << ", the replay " << quoted(difference_->replay)
            << '\n';
        return 1;
    }
    if (saved_.empty()) {
        err << "quillom-replay: the trace ends before the session did"
            << (cut_line_ > 0 ? " (its line " + std::to_string(cut_line_) + " is cut short)" : "")
            << "; up to there the replay sent exactly what the session sent (" << matched_
            << " lines)\n";
        return 0;
    }
    for (size_t i = 0; i < std::max(saved_.size(), replayed_profile.size()); ++i) {
        const std::string session = i < saved_.size() ? saved_[i] : "";
        const std::string replay = i < replayed_profile.size() ? replayed_profile[i] : "";
        if (WithoutLeadingBlanks(session) != WithoutLeadingBlanks(replay)) {
            err << "quillom-replay: the profile differs from the one the session saved at its "
                << "line " << i + 1 << ": the session's " << quoted(session) << ", the replay's "
                << quoted(replay) << '\n';
            return 1;
        }
    }
    err << "quillom-replay: the replay sent exactly what the session sent (" << matched_
        << " lines) and saved the same profile\n";
    return 0;
}

int TraceRunner::Run(std::istream& trace, std::ostream& err) {
    const auto fail = [&](const std::pair<int, std::string>& failure) {
        out_.flush();
        err << "line " << failure.first << ": " << failure.second << '\n';
        return 2;
    };
    trace_ = &trace;
    while (Step()) {
    }
    if (failure_) {
        return fail(*failure_);
    }
    if (!ended_) {
        RunQueuedNow();
        if (queued_failure_) {
            return fail(*queued_failure_);
        }
    }
    QCoreApplication::removePostedEvents(mailbox_.get());
    out_.flush();
    return session_ ? FinishSession(err) : 0;
}

bool TraceRunner::Step() {
    std::string text;
    // A recorded session goes on after the program's end: what it sent last and the profile.
    if ((ended_ && !session_) || !std::getline(*trace_, text)) {
        return false;
    }
    const int line = ++line_;
    // The last line of a session that was killed may be cut short: it is not replayed.
    if (session_ && trace_->eof()) {
        cut_line_ = line;
        cut_in_sent_ = std::string_view("sent ").starts_with(std::string_view(text).substr(0, 5));
        return false;
    }
    if (line == 1 && text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    const Words w(std::move(text));
    if (w.Size() == 0 || w.Word(0).front() == '#') {
        return true;
    }
    const bool record_line = IsRecordLine(w.Word(0));
    try {
        // Every output of the command before comes first, each on a line of its own.
        if (w.Word(0) != "sent") {
            ExpectNothingMore();
        }
        if (!record_line && ended_) {
            throw TraceError("nothing runs after the program's end");
        }
        if (record_line) {
            Parse(w, 0)();
            return true;
        }
        if (w.Word(0) == "yield") {
            if (w.Size() < 2) {
                throw TraceError("missing argument: yield COMMAND");
            }
            if (w.Word(1) == "yield") {
                throw TraceError("a yield cannot queue another yield");
            }
            QCoreApplication::postEvent(mailbox_.get(), new QueuedCommand(line, Parse(w, 1)));
            // A queued command waits for the next command that runs something.
            return true;
        }
        Parse(w, 0)();
    } catch (const TraceError& e) {
        failure_.emplace(line, e.what());
        return false;
    }
    if (failure_) {
        return false; // a line read while the close's question waited
    }
    RunQueuedNow();
    // The loop has handled what was waiting, as before it sleeps.
    if (program_ != nullptr && !ended_) {
        Form().EventsHandled();
    }
    if (queued_failure_) {
        failure_ = queued_failure_;
        return false;
    }
    return true;
}

void TraceRunner::AwaitAnswer() {
    // The question's own event loop: the trace's commands run until its answer comes.
    awaiting_answer_ = false;
    asking_ = true;
    answer_.reset();
    while (!answer_ && Step()) {
    }
    asking_ = false;
    // A trace that ends before the answer (the program was killed meanwhile) keeps the window.
    boxes_->answer_yes = answer_.value_or(false);
}

void TraceRunner::RunQueuedNow() {
    // Narrowed to this receiver and type, so Qt's other waiting events, such as repaints, are not
    // delivered by the runner.
    QCoreApplication::sendPostedEvents(mailbox_.get(), QueuedCommand::Kind());
}

void TraceRunner::RunQueued(int line, const std::function<void()>& action) {
    // Nothing runs once the program has ended or a queued command has failed.
    if (ended_ || queued_failure_) {
        return;
    }
    // An exception must not travel through Qt's event delivery, so the error is stored here and
    // Run reports it afterwards.
    try {
        action();
    } catch (const TraceError& e) {
        queued_failure_.emplace(line, e.what());
    }
}

MainForm& TraceRunner::Form() const {
    // Needs a started program. The wrapper that Parse puts around AfterStart commands sees to
    // that; Run and PadReported test program_ themselves.
    return program_->Window();
}

// The commands of a trace, as docs/replay-format.md lists them: each with its usage, how many
// words follow it (kRestOfLine: the rest of the line is one text), when it may run, and its
// parser.
// Only the number of words is checked here; each parser checks what they say.
struct TraceRunner::Command {
    enum class When { Anytime, BeforeStart, AfterStart };
    // These two markers are the largest values of size_t, so neither can be mistaken for a real
    // number of words.
    static constexpr size_t kRestOfLine = size_t(-1);
    static constexpr size_t kAnyNumber = size_t(-2);

    std::string_view name;
    std::string_view usage;
    size_t min_words;
    size_t max_words;
    When when;
    Action (TraceRunner::*parse)(const Args& args);
};

// One command's words after its name, and the text of the rest of its line.
struct TraceRunner::Args {
    // The name lets one parser serve several commands, as ParseTimer does. This and the words are
    // views into the trace line, which is gone by the time a queued action runs, so an action must
    // capture copies.
    std::string_view name;
    std::vector<std::string_view> words;
    std::string rest;
};

namespace {

using When = TraceRunner::Command::When;

} // namespace

const TraceRunner::Command TraceRunner::kCommands[] = {
    // The simulated machine.
    {"pad", "pad ID [FIELD=VALUE ...]", 1, Command::kAnyNumber, When::Anytime,
     &TraceRunner::ParsePad},
    {"unplug", "unplug ID", 1, 1, When::Anytime, &TraceRunner::ParseUnplug},
    {"node", "node ID", 1, 1, When::Anytime, &TraceRunner::ParseNode},
    {"cursor", "cursor X Y", 2, 2, When::Anytime, &TraceRunner::ParseCursor},
    {"clip", "clip RIGHT BOTTOM", 2, 2, When::Anytime, &TraceRunner::ParseClip},
    {"title", "title TEXT", 0, Command::kRestOfLine, When::Anytime, &TraceRunner::ParseTitle},
    {"file", "file TEXT", 0, Command::kRestOfLine, When::BeforeStart, &TraceRunner::ParseFile},
    {"file-empty", "file-empty", 0, 0, When::BeforeStart, &TraceRunner::ParseFileEmpty},
    {"file-hex", "file-hex HEX", 1, 1, When::BeforeStart, &TraceRunner::ParseFileHex},
    {"panel-fails", "panel-fails TEXT", 0, Command::kRestOfLine, When::BeforeStart,
     &TraceRunner::ParsePanelFails},
    // The program.
    {"start", "start", 0, 0, When::Anytime, &TraceRunner::ParseStart},
    {"tick", "tick [N]", 0, 1, When::AfterStart, &TraceRunner::ParseTimer},
    {"holds", "holds [N]", 0, 1, When::AfterStart, &TraceRunner::ParseTimer},
    {"timer1", "timer1 [N]", 0, 1, When::AfterStart, &TraceRunner::ParseTimer},
    {"timer2", "timer2 [N]", 0, 1, When::AfterStart, &TraceRunner::ParseTimer},
    {"timerbd", "timerbd [N]", 0, 1, When::AfterStart, &TraceRunner::ParseTimer},
    {"click", "click NAME", 1, 1, When::AfterStart, &TraceRunner::ParseClick},
    {"check", "check NAME 0|1", 2, 2, When::AfterStart, &TraceRunner::ParseCheck},
    {"option", "option Option1|Option2", 1, 1, When::AfterStart, &TraceRunner::ParseOption},
    {"bar", "bar NAME VALUE", 2, 2, When::AfterStart, &TraceRunner::ParseBar},
    {"key", "key NAME CODE", 2, 2, When::AfterStart, &TraceRunner::ParseKey},
    {"select", "select ComboJoy INDEX", 2, 2, When::AfterStart, &TraceRunner::ParseSelect},
    {"close", "close [yes|no]", 0, 1, When::AfterStart, &TraceRunner::ParseClose},
    {"set", "set FIELD VALUE", 2, 2, When::AfterStart, &TraceRunner::ParseSet},
    {"quit", "quit", 0, 0, When::AfterStart, &TraceRunner::ParseQuit},
    // A recorded session.
    {"session", "session [TEXT]", 0, Command::kRestOfLine, When::Anytime,
     &TraceRunner::ParseSession},
    {"at", "at MS", 1, 1, When::Anytime, &TraceRunner::ParseAt},
    {"sent", "sent TEXT", 0, Command::kRestOfLine, When::Anytime, &TraceRunner::ParseSent},
    {"saved", "saved TEXT", 0, Command::kRestOfLine, When::Anytime, &TraceRunner::ParseSaved},
    {"answered", "answered yes|no", 1, 1, When::AfterStart, &TraceRunner::ParseAnswered},
    // Looking.
    {"print", "print NAME", 1, 1, When::AfterStart, &TraceRunner::ParsePrint},
    {"print-file", "print-file", 0, 0, When::Anytime, &TraceRunner::ParsePrintFile},
};

// Turns the words from `first` on into an action without running it; `first` is 0 for a plain line
// and 1 after yield. The words are checked before the moment of running is, so a misspelt control
// name before start is reported as such and not as too early.
TraceRunner::Action TraceRunner::Parse(const Words& w, size_t first) {
    const std::string_view name = w.Word(first);
    const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const Command& c) { return c.name == name; });
    if (row == std::end(kCommands)) {
        throw TraceError("unknown command " + Quoted(name));
    }
    Args args{name, {}, w.Rest(first + 1)};
    for (size_t i = first + 1; i < w.Size(); ++i) {
        args.words.push_back(w.Word(i));
    }
    // A command that takes the rest of the line is not counted: `title` alone sets an empty title,
    // and a title may hold any number of words.
    if (row->max_words != Command::kRestOfLine) {
        if (args.words.size() < row->min_words) {
            throw TraceError("missing argument: " + std::string(row->usage));
        }
        if (args.words.size() > row->max_words && row->max_words != Command::kAnyNumber) {
            throw TraceError("too many arguments: " + std::string(row->usage));
        }
    }
    Action act = (this->*row->parse)(args);
    // When a command may run is checked as it runs: a queued one runs later than it is read.
    switch (row->when) {
    case When::Anytime:
        return act;
    case When::BeforeStart:
        // The name is copied into the closure because the view points into the line being read.
        return [this, name = std::string(name), act = std::move(act)] {
            if (program_) {
                throw TraceError(Quoted(name) + " only before start");
            }
            act();
        };
    case When::AfterStart:
        break;
    }
    // Testing program_ inside the action means that `yield tick` just before `start` is accepted
    // as read and judged when it is delivered.
    return [this, name = std::string(name), act = std::move(act)] {
        if (!program_) {
            throw TraceError(Quoted(name) + " before start");
        }
        act();
    };
}

// --- The simulated machine ---------------------------------------------------------------------

TraceRunner::Action TraceRunner::ParsePad(const Args& args) {
    constexpr int64_t kLastPad = SimHost::kPadSlots - 1;
    const auto id = uint32_t(Number(args.words[0], 0, kLastPad, "pad id"));
    // Changes are collected first and applied in the action, so a bad field anywhere on the line
    // leaves the pad as it was.
    struct Change {
        uint32_t JoyInfoEx::*field;
        uint32_t value;
    };
    std::vector<Change> changes;
    bool buttons_given = false;
    bool count_given = false;
    for (size_t i = 1; i < args.words.size(); ++i) {
        const std::string_view a = args.words[i];
        // Split at the first '='. "x=" has an empty value, which Number then refuses.
        const size_t eq = a.find('=');
        if (eq == std::string_view::npos) {
            throw TraceError("pad field " + Quoted(a) + " is not FIELD=VALUE");
        }
        const std::string_view name = a.substr(0, eq);
        const std::string_view value = a.substr(eq + 1);
        static const std::pair<std::string_view, uint32_t JoyInfoEx::*> kAxes[] = {
            {"x", &JoyInfoEx::dwXpos}, {"y", &JoyInfoEx::dwYpos}, {"z", &JoyInfoEx::dwZpos},
            {"r", &JoyInfoEx::dwRpos}, {"u", &JoyInfoEx::dwUpos}, {"v", &JoyInfoEx::dwVpos}};
        const auto axis = std::find_if(std::begin(kAxes), std::end(kAxes),
                                       [&](const auto& p) { return p.first == name; });
        if (axis != std::end(kAxes)) {
            // Axes are held to 16 bits, unlike the fields below. Naming a field twice is allowed
            // and the last value wins, as changes are applied in order.
            changes.push_back({axis->second, uint32_t(Number(value, 0, 65535, name))});
        } else if (name == "buttons") {
            changes.push_back(
                {&JoyInfoEx::dwButtons, uint32_t(Number(value, 0, kUInt32Max, name))});
            buttons_given = true;
        } else if (name == "pov") {
            changes.push_back({&JoyInfoEx::dwPOV, uint32_t(Number(value, 0, kUInt32Max, name))});
        } else if (name == "count") {
            changes.push_back(
                {&JoyInfoEx::dwButtonNumber, uint32_t(Number(value, 0, kUInt32Max, name))});
            count_given = true;
        } else {
            throw TraceError("unknown pad field " + Quoted(name));
        }
    }
    return [this, id, changes, buttons_given, count_given] {
        // A pad seen before keeps its reading, also while unplugged; a new one is at rest.
        JoyInfoEx reading = host_.PadReading(id);
        for (const Change& c : changes) {
            reading.*(c.field) = c.value;
        }
        // Without a count, it follows from the buttons: buttons=0x5 has two bits set and gives 2.
        // A count on the same line stands, whether it comes before or after the buttons.
        if (buttons_given && !count_given) {
            reading.dwButtonNumber = uint32_t(std::popcount(reading.dwButtons));
        }
        host_.PlugPad(id, reading);
        // Comes after the plugging, so that a window woken by this finds the new reading in place.
        PadReported(id);
    };
}

TraceRunner::Action TraceRunner::ParseUnplug(const Args& args) {
    const auto id = uint32_t(Number(args.words[0], 0, SimHost::kPadSlots - 1, "pad id"));
    return [this, id] {
        host_.UnplugPad(id);
        // A node hangs up as its pad goes.
        PadReported(id);
    };
}

TraceRunner::Action TraceRunner::ParseNode(const Args& args) {
    const auto id = uint32_t(Number(args.words[0], 0, SimHost::kPadSlots - 1, "pad id"));
    // Makes no report by itself; a later pad or unplug line for this pad does.
    return [this, id] { host_.SetPadNode(id, true); };
}

void TraceRunner::PadReported(uint32_t id) {
    // What the event loop does when the node of the selected pad turns readable.
    if (program_ != nullptr && !ended_ && host_.PadHasNode(id) && Form().Asleep() &&
        state_.PadId == int32_t(id)) {
        Form().PadReported();
    }
}

TraceRunner::Action TraceRunner::ParseCursor(const Args& args) {
    const auto x = int32_t(Number(args.words[0], kInt32Min, kInt32Max, "x"));
    const auto y = int32_t(Number(args.words[1], kInt32Min, kInt32Max, "y"));
    return [this, x, y] { host_.SetCursor(x, y); };
}

TraceRunner::Action TraceRunner::ParseClip(const Args& args) {
    const auto right = int32_t(Number(args.words[0], kInt32Min, kInt32Max, "right"));
    const auto bottom = int32_t(Number(args.words[1], kInt32Min, kInt32Max, "bottom"));
    // The area starts at 0,0; a trace chooses just the far corner.
    return [this, right, bottom] { host_.SetClip(Rect{0, 0, right, bottom}); };
}

TraceRunner::Action TraceRunner::ParseTitle(const Args& args) {
    // The text is taken as it stands in the line, with its inner and trailing blanks.
    return [this, title = args.rest] { host_.SetTitle(title); };
}

// The profile file is set up before the program starts, as it would lie beside it.
TraceRunner::Action TraceRunner::ParseFile(const Args& args) {
    return [this, text = args.rest] {
        // Opened for appending, so successive `file` lines build up the profile in the order of
        // the trace.
        std::ofstream f(profile_path_, std::ios::binary | std::ios::app);
        f << text << "\r\n";
        // Flushing brings a write error to light while it can still be reported; the stream's
        // destructor would swallow it. A file that did not open fails here too.
        if (!f.flush()) {
            throw TraceError("cannot write the profile file");
        }
    };
}

TraceRunner::Action TraceRunner::ParseFileEmpty(const Args&) {
    return [this] {
        // Truncating also discards what earlier `file` lines wrote. The result is an existing file
        // of no bytes, which differs from having no file at all.
        std::ofstream f(profile_path_, std::ios::binary | std::ios::trunc);
        if (!f) {
            throw TraceError("cannot create the profile file");
        }
    };
}

// Bytes of the profile file as hexadecimal digits, for a file that `file` lines cannot lay down
// (other line ends, blanks at a line's start).
TraceRunner::Action TraceRunner::ParseFileHex(const Args& args) {
    const std::string_view hex = args.words[0];
    if (hex.size() % 2 != 0) {
        throw TraceError("file-hex takes pairs of hexadecimal digits");
    }
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) {
            throw TraceError("bad hexadecimal digits " + Quoted(hex.substr(i, 2)));
        }
        bytes += char(value);
    }
    return [this, bytes] {
        std::ofstream f(profile_path_, std::ios::binary | std::ios::app);
        f << bytes;
        if (!f.flush()) {
            throw TraceError("cannot write the profile file");
        }
    };
}

// The web panel's load fails at start-up with TEXT, as it did in a recorded session.
TraceRunner::Action TraceRunner::ParsePanelFails(const Args& args) {
    return [this, text = args.rest] { panel_failure_ = text; };
}

// --- A recorded session ------------------------------------------------------------------------

TraceRunner::Action TraceRunner::ParseSession(const Args&) {
    return [this] { session_ = true; };
}

TraceRunner::Action TraceRunner::ParseAt(const Args& args) {
    const int64_t ms = Number(args.words[0], 0, std::numeric_limits<int64_t>::max(), "MS");
    return [this, ms] { at_ms_ = ms; };
}

TraceRunner::Action TraceRunner::ParseSent(const Args& args) {
    return [this, text = args.rest] {
        if (session_) {
            Compare(text);
        }
    };
}

TraceRunner::Action TraceRunner::ParseSaved(const Args& args) {
    return [this, text = args.rest] { saved_.push_back(text); };
}

// --- The program -------------------------------------------------------------------------------

TraceRunner::Action TraceRunner::ParseStart(const Args&) {
    return [this] { Start(); };
}

TraceRunner::Action TraceRunner::ParseTimer(const Args& args) {
    const int64_t n = args.words.empty() ? 1 : Number(args.words[0], 0, kMaxRepeat, "N");
    static const std::pair<std::string_view, MainForm::TimerId> kTimers[] = {
        {"tick", MainForm::TimerId::kMainTick},
        {"holds", MainForm::TimerId::kHolds},
        {"timer1", MainForm::TimerId::kCentreTracking},
        {"timer2", MainForm::TimerId::kGameDetection},
        {"timerbd", MainForm::TimerId::kPromptPoll},
    };
    const MainForm::TimerId id =
        std::find_if(std::begin(kTimers), std::end(kTimers), [&](const auto& t) {
            return t.first == args.name;
        })->second;
    return [this, id, n] {
        for (int64_t i = 0; i < n && !ended_; ++i) {
            Form().FireTimer(id);
        }
    };
}

TraceRunner::Action TraceRunner::ParseClick(const Args& args) {
    if (!IsControl(MainForm::ControlKind::kButton, args.words[0])) {
        throw TraceError("cannot click " + Quoted(args.words[0]));
    }
    return [this, name = FromUtf8(args.words[0])] {
        // A clickable label has no click() to call here, so its signal is emitted directly. For
        // real buttons click() does nothing while the button is disabled.
        if (auto* label = Form().Control<ClickLabel>(name)) {
            emit label->clicked();
        } else {
            Form().Control<QAbstractButton>(name)->click();
        }
    };
}

TraceRunner::Action TraceRunner::ParseCheck(const Args& args) {
    if (!IsControl(MainForm::ControlKind::kCheckBox, args.words[0])) {
        throw TraceError("no check box " + Quoted(args.words[0]));
    }
    const bool ticked = Number(args.words[1], 0, 1, "check box value") == 1;
    return [this, name = FromUtf8(args.words[0]), ticked] {
        // Sets the state instead of clicking: ticking a box that is already ticked changes nothing
        // and signals nothing, and a disabled box can still be set.
        Form().Control<QCheckBox>(name)->setChecked(ticked);
    };
}

TraceRunner::Action TraceRunner::ParseOption(const Args& args) {
    if (!IsControl(MainForm::ControlKind::kOption, args.words[0])) {
        throw TraceError("no option button " + Quoted(args.words[0]));
    }
    return [this, name = FromUtf8(args.words[0])] { Form().Control<QRadioButton>(name)->click(); };
}

TraceRunner::Action TraceRunner::ParseBar(const Args& args) {
    if (!IsControl(MainForm::ControlKind::kBar, args.words[0])) {
        throw TraceError("no scroll bar " + Quoted(args.words[0]));
    }
    // The whole int64_t range is let through on purpose: a value the bar cannot take is no error
    // in the trace, so only text that is not a number is refused here.
    const int64_t value = Number(args.words[1], std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::max(), "bar value");
    // Outside its range the bar refuses the value; nothing happens.
    return [this, name = FromUtf8(args.words[0]), value] {
        (void)Form().SetBarValue(Form().Control<QScrollBar>(name), value);
    };
}

TraceRunner::Action TraceRunner::ParseKey(const Args& args) {
    if (!IsControl(MainForm::ControlKind::kKeyBox, args.words[0])) {
        throw TraceError("no key box " + Quoted(args.words[0]));
    }
    const auto code = int32_t(Number(args.words[1], kInt32Min, kInt32Max, "key code"));
    return [this, name = FromUtf8(args.words[0]), code] {
        Form().Control<KeyBox>(name)->ReleaseVirtualKey(code);
    };
}

TraceRunner::Action TraceRunner::ParseSelect(const Args& args) {
    // The name is fixed here, and the action below looks up the same list by a literal.
    if (args.words[0] != "ComboJoy") {
        throw TraceError("no list " + Quoted(args.words[0]));
    }
    const auto index = int(Number(args.words[1], 0, kInt32Max, "entry"));
    return [this, index] {
        // The list is counted when the action runs, since its entries exist only in the running
        // window. Entries count from 0: with two entries, index 2 is refused.
        const int count = Form().Control<QComboBox>(QStringLiteral("ComboJoy"))->count();
        if (index >= count) {
            throw TraceError("ComboJoy has no entry " + std::to_string(index) + " (it has " +
                             std::to_string(count) + ")");
        }
        Form().PickPad(index);
    };
}

TraceRunner::Action TraceRunner::ParseClose(const Args& args) {
    // Without an answer, the trace's `answered` line gives it, after what ran meanwhile.
    if (args.words.empty()) {
        return [this] {
            awaiting_answer_ = true;
            Form().close();
            awaiting_answer_ = false;
        };
    }
    if (args.words[0] != "yes" && args.words[0] != "no") {
        throw TraceError("close takes yes or no, not " + Quoted(args.words[0]));
    }
    return [this, yes = args.words[0] == "yes"] {
        boxes_->answer_yes = yes;
        Form().close();
    };
}

TraceRunner::Action TraceRunner::ParseAnswered(const Args& args) {
    if (args.words[0] != "yes" && args.words[0] != "no") {
        throw TraceError("answered takes yes or no, not " + Quoted(args.words[0]));
    }
    return [this, yes = args.words[0] == "yes"] {
        if (!asking_) {
            throw TraceError("no question waits for an answer");
        }
        answer_ = yes;
    };
}

TraceRunner::Action TraceRunner::ParseQuit(const Args&) {
    return [this] { Form().CloseWithoutQuestion(); };
}

TraceRunner::Action TraceRunner::ParseSet(const Args& args) {
    const std::string_view name = args.words[0];
    // Looked up while parsing, so the action holds a pointer straight into state_. That works
    // before start as well, because the runner owns the state and passes it to the program later.
    const std::optional<FieldRef> field = FindField(state_, name);
    if (!field) {
        throw TraceError("no field " + Quoted(name));
    }
    const std::optional<int64_t> value = ParseNumber(args.words[1]);
    if (!value) {
        throw TraceError("bad number " + Quoted(args.words[1]) + " for " + std::string(name));
    }
    if (!FieldAccepts(*field, *value)) {
        throw TraceError(std::string(name) + " cannot hold " + std::string(args.words[1]));
    }
    // The value was checked against the field's type above, so the result of SetField can be
    // ignored.
    return [field = *field, value = *value] { (void)SetField(field, value); };
}

// --- Looking -----------------------------------------------------------------------------------

TraceRunner::Action TraceRunner::ParsePrint(const Args& args) {
    // The value is read when the action runs, so a queued print shows the state at the moment of
    // its delivery. A name that is neither field nor control also fails only then.
    return [this, name = std::string(args.words[0])] { Emit(name + "=" + PrintValue(name)); };
}

TraceRunner::Action TraceRunner::ParsePrintFile(const Args&) {
    return [this] {
        for (const std::string& l : FileListing()) {
            Emit(l);
        }
    };
}

void TraceRunner::Start() {
    if (program_) {
        throw TraceError("'start' again: the window is already running");
    }
    // As the program is put together, but with no side windows (nothing is loaded and no page
    // is asked for), the timers driven by the trace and the message boxes answered by it.
    ProgramOptions options;
    options.side_windows = false;
    options.timers_run = false;
    options.message_boxes = boxes_.get();
    options.web_panel_failure = panel_failure_;
    const std::u8string path = profile_path_.u8string();
    program_ = std::make_unique<Program>(
        state_, output_, ProfileLocation{std::string(path.begin(), path.end()), false}, options);
    QObject::connect(&Form(), &MainForm::ProgramEnded, mailbox_.get(), [this] {
        ended_ = true;
        Emit("exit");
    });
}

std::string TraceRunner::PrintValue(std::string_view name) {
    // Fields are tried first, so a field hides a control of the same name, and "Sample.dwPOV" is
    // resolved before its dot could be taken for a suffix.
    if (const std::optional<FieldRef> field = FindField(state_, name)) {
        return FieldText(*field);
    }
    for (const std::string_view suffix : kSuffixes) {
        // The name must be longer than the suffix, so ".index" alone is not read as a control with
        // an empty name. "ComboJoy.index" becomes "ComboJoy" and ".index".
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            return PrintControl(name.substr(0, name.size() - suffix.size()), suffix);
        }
    }
    return PrintControl(name, {});
}

std::string TraceRunner::PrintControl(std::string_view name, std::string_view suffix) const {
    const QString qname = FromUtf8(name);
    if (const auto* timer = Form().findChild<FormTimer*>(qname)) {
        if (suffix == ".asleep") {
            return timer->Asleep() ? "1" : "0";
        }
        if (suffix != ".enabled") {
            throw TraceError(Quoted(name) + " is a timer: print " + std::string(name) + ".enabled");
        }
        return timer->Enabled() ? "1" : "0";
    }
    QWidget* w = Form().Control<QWidget>(qname);
    if (w == nullptr) {
        throw TraceError("no field or control " + Quoted(name));
    }
    const auto nothing = [&](const char* what) {
        return TraceError(Quoted(name) + " has no " + what);
    };
    if (suffix == ".asleep") {
        throw TraceError(Quoted(name) + " is not a timer");
    }
    if (suffix == ".visible") {
        // The control's own setting, as it would show with its window shown.
        return w->isVisibleTo(w->parentWidget()) ? "1" : "0";
    }
    if (suffix == ".enabled") {
        return w->isEnabled() ? "1" : "0";
    }
    if (suffix == ".tooltip") {
        return Utf8(w->toolTip());
    }
    if (suffix == ".colour") {
        if (const auto* lamp = qobject_cast<Lamp*>(w)) {
            return ColourText(lamp->BackColour());
        }
        if (const auto* shape = qobject_cast<ShapeWidget*>(w)) {
            if (!shape->Filled()) {
                throw nothing("fill colour");
            }
            return ColourText(shape->FillColour());
        }
        if (const auto* label = qobject_cast<QLabel*>(w)) {
            return ColourText(label->palette().color(label->foregroundRole()));
        }
        throw nothing("colour");
    }
    if (suffix == ".index") {
        if (const auto* combo = qobject_cast<QComboBox*>(w)) {
            return std::to_string(combo->currentIndex());
        }
        throw nothing("selected entry");
    }
    if (const auto* bar = qobject_cast<QScrollBar*>(w)) {
        return std::to_string(bar->value());
    }
    if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        return static_cast<QAbstractButton*>(w)->isChecked() ? "1" : "0";
    }
    if (const auto* button = qobject_cast<QAbstractButton*>(w)) {
        return Utf8(button->text());
    }
    if (const auto* edit = qobject_cast<QLineEdit*>(w)) {
        return Utf8(edit->text());
    }
    if (const auto* label = qobject_cast<QLabel*>(w)) {
        return Utf8(label->text());
    }
    if (const auto* combo = qobject_cast<QComboBox*>(w)) {
        std::string entries;
        for (int i = 0; i < combo->count(); ++i) {
            if (i > 0) {
                entries += ",";
            }
            entries += Utf8(combo->itemText(i)) + ":" + Utf8(combo->itemData(i).toString());
        }
        return entries;
    }
    if (const auto* frame = qobject_cast<FrameBox*>(w)) {
        return Utf8(frame->Caption());
    }
    throw nothing("value to print");
}

std::vector<std::string> TraceRunner::FileListing() const {
    return ProfileFileListing(profile_path_);
}

} // namespace quillom::replay
