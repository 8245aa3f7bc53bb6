// SPDX-License-Identifier: GPL-3.0-or-later
// The session as a trace (session_recorder.h): inputs where they differ from the replay's
// simulated machine, commands with their times, outputs as the replay prints them.
#include "app/session_recorder.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <fstream>
#include <iterator>
#include <utility>

#include "profile/profile.h"

// Last: windows.h defines macros (Yield, among others) that would rename the program's own.
#if defined(_WIN32)
#include "host/windows/wide_text.h"
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef QUILLOM_VERSION
#error "QUILLOM_VERSION must be defined by the build"
#endif

namespace quillom {

namespace {

constexpr int64_t kQuietWrittenMs = 1000;

constexpr std::string_view kTimerCommands[] = {"tick", "holds", "timer1", "timer2", "timerbd"};

bool IsTimer(std::string_view command) {
    return std::find(std::begin(kTimerCommands), std::end(kTimerCommands), command) !=
           std::end(kTimerCommands);
}

// A title as one trace line: a line break in it would end the line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string ReadBytes(const std::filesystem::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = bool(in);
    return found ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                 : std::string();
}

// The profile's bytes as the trace commands that lay them down again: a line for each line
// that `file` can carry, else all of them in hexadecimal.
std::string ProfileCommands(const std::string& bytes) {
    if (bytes.empty()) {
        return "file-empty\n";
    }
    std::string lines;
    bool plain = bytes.ends_with("\r\n");
    size_t start = 0;
    while (plain && start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        const std::string_view line = std::string_view(bytes).substr(start, end - start);
        // Blanks before the text and line ends inside it would not survive the trace's words.
        plain = line.find_first_of("\r\n") == std::string_view::npos &&
                (line.empty() || (line.front() != ' ' && line.front() != '\t'));
        lines += "file " + std::string(line) + "\n";
        start = end + 2;
    }
    if (plain) {
        return lines;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 64 == 0) {
            hex += i == 0 ? "file-hex " : "\nfile-hex ";
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return "file-empty\n" + hex + "\n";
}

} // namespace

// --- The file -----------------------------------------------------------------------------

#if defined(_WIN32)

std::unique_ptr<TraceFile> TraceFile::Create(const std::string& path, std::string& error) {
    const std::wstring wide = WideFromUtf8(path);
    // A link at the name is opened as itself, not followed, and then refused.
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot make the trace '" + path + "': error " + std::to_string(GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !SetEndOfFile(file)) {
        CloseHandle(file);
        error = "cannot make the trace '" + path + "': not a plain file";
        return nullptr;
    }
    return std::unique_ptr<TraceFile>(new TraceFile(intptr_t(file)));
}

TraceFile::~TraceFile() {
    CloseHandle(HANDLE(handle_));
}

bool TraceFile::Write(std::string_view text) {
    while (!failed_ && !text.empty()) {
        DWORD written = 0;
        if (!WriteFile(HANDLE(handle_), text.data(), DWORD(text.size()), &written, nullptr) ||
            written == 0) {
            failed_ = true;
            break;
        }
        size_ += written;
        text.remove_prefix(written);
    }
    return !failed_;
}

#else

std::unique_ptr<TraceFile> TraceFile::Create(const std::string& path, std::string& error) {
    // Not through a link, and without waiting on a pipe at the name: only a plain file is taken.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const auto fail = [&](int code) {
        error = "cannot make the trace '" + path + "': " +
                (code == ELOOP ? std::string("it is a symbolic link") : std::strerror(code));
        return nullptr;
    };
    if (fd < 0) {
        return fail(errno);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot make the trace '" + path + "': not a plain file";
        return nullptr;
    }
    // Only its owner reads what the session did, as with the profile.
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    return std::unique_ptr<TraceFile>(new TraceFile(fd));
}

TraceFile::~TraceFile() {
    ::close(int(handle_));
}

bool TraceFile::Write(std::string_view text) {
    while (!failed_ && !text.empty()) {
        const ssize_t written = ::write(int(handle_), text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed_ = true;
            break;
        }
        size_ += uint64_t(written);
        text.remove_prefix(size_t(written));
    }
    return !failed_;
}

#endif

// --- The recorder -------------------------------------------------------------------------

int64_t SessionRecorder::SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SessionRecorder::SessionRecorder(Host& host, std::unique_ptr<TraceFile> file, std::string platform,
                                 Clock clock)
    : host_(host), file_(std::move(file)), platform_(std::move(platform)), clock_(std::move(clock)),
      origin_ms_(clock_()) {
    mirror_.SetLogging(false);
    mirror_.SetSink([this](const HostEvent& e) { Output(FormatHostEvent(e)); });
}

void SessionRecorder::Open(const std::filesystem::path& profile) {
    std::string heading = "# A Quillom session, recorded by quillom " QUILLOM_VERSION " on " +
                          platform_ + ". Play it back with: quillom-replay FILE\n";
    heading += "session quillom " QUILLOM_VERSION " " + platform_ + "\n";
    bool found = false;
    const std::string bytes = ReadBytes(profile, found);
    if (found) {
        heading += ProfileCommands(bytes);
    }
    file_->Write(heading);
}

void SessionRecorder::Close(const std::filesystem::path& profile) {
    Flush();
    std::string text;
    for (const std::string& entry : ProfileFileListing(profile)) {
        for (const std::string& line : SplitLines(entry)) {
            text += "saved " + line + "\n";
        }
    }
    file_->Write(text);
}

void SessionRecorder::Begin(const std::string& command) {
    // Inside a running command, a timer that expired at one of its yields is queued by the
    // replay for that yield, and so is what the user did at a yield (a click on 重新检测 while
    // a tick held keys): a command that begins there, inside no other. Anything else inside a
    // command is its consequence, which the replay repeats by itself. While a question waits,
    // what runs is a command of its own. A close at a yield is left out: its question's answer
    // would come after the command that the yield belongs to.
    const bool at_yield = !yield_depths_.empty() && running_.size() == yield_depths_.back();
    if (running_.size() > base_depth_ && (IsTimer(command) || (at_yield && command != "close"))) {
        yields_ += "yield " + command + "\n";
    }
    running_.push_back(command);
}

void SessionRecorder::End() {
    if (running_.empty()) {
        return;
    }
    if (running_.size() > base_depth_ + 1) {
        running_.pop_back();
        return;
    }
    const std::string done = std::move(running_.back());
    running_.pop_back();
    // Written when its question was asked: what it sent after the answer follows.
    if (running_.empty() && written_at_question_) {
        written_at_question_ = false;
        file_->Write(TakeQuiet() + std::exchange(outputs_, {}));
        return;
    }
    const int64_t at = clock_() - origin_ms_;
    if (IsTimer(done) && !InputsPending() && yields_.empty() && outputs_.empty()) {
        NoteQuiet(done, at);
        return;
    }
    std::string text = TakeQuiet();
    text += TakeInputs();
    text += AtLine(at);
    text += std::exchange(yields_, {});
    text += done + "\n";
    text += std::exchange(outputs_, {});
    file_->Write(text);
}

void SessionRecorder::Told(const std::string& kind, const std::string& text) {
    const std::vector<std::string> lines = SplitLines(text);
    Output(kind + " " + lines.front());
    for (size_t i = 1; i < lines.size(); ++i) {
        Output(lines[i]);
    }
    // The close's question runs an event loop of its own until it is answered, in which the
    // timers go on: the close is written now, what runs meanwhile after it, then the answer.
    if (kind == "ask" && running_.size() == 1 && base_depth_ == 0) {
        std::string written = TakeQuiet();
        written += TakeInputs();
        written += AtLine(clock_() - origin_ms_);
        written += std::exchange(yields_, {}) + running_.front() + "\n";
        written += std::exchange(outputs_, {});
        file_->Write(written);
        written_at_question_ = true;
        base_depth_ = 1;
    }
}

void SessionRecorder::PanelFailed(const std::string& text) {
    panel_line_ = "panel-fails " + OneLine(text);
}

void SessionRecorder::Answered(bool yes) {
    if (base_depth_ == 0) {
        return;
    }
    base_depth_ = 0;
    file_->Write(TakeQuiet() + (yes ? "answered yes\n" : "answered no\n"));
}

bool SessionRecorder::InputsPending() const {
    return pads_read_ != 0 || !cursor_line_.empty() || !clip_line_.empty() ||
           !title_line_.empty() || !panel_line_.empty();
}

std::string SessionRecorder::TakeInputs() {
    std::string text;
    for (uint32_t id = 0; id < SimHost::kPadSlots; ++id) {
        if ((pads_read_ & (1u << id)) == 0) {
            continue;
        }
        WrittenPad& written = written_pads_[id];
        const JoyInfoEx& now = mirror_.PadReading(id);
        std::string changes;
        const auto field = [&](const char* name, uint32_t JoyInfoEx::*member) {
            if (now.*member != written.reading.*member) {
                changes.append(" ").append(name).append("=").append(std::to_string(now.*member));
            }
        };
        field("x", &JoyInfoEx::dwXpos);
        field("y", &JoyInfoEx::dwYpos);
        field("z", &JoyInfoEx::dwZpos);
        field("r", &JoyInfoEx::dwRpos);
        field("u", &JoyInfoEx::dwUpos);
        field("v", &JoyInfoEx::dwVpos);
        field("pov", &JoyInfoEx::dwPOV);
        field("buttons", &JoyInfoEx::dwButtons);
        // The replay counts the buttons down itself when only they are given.
        const bool buttons_changed = now.dwButtons != written.reading.dwButtons;
        if (buttons_changed ? now.dwButtonNumber != uint32_t(std::popcount(now.dwButtons))
                            : now.dwButtonNumber != written.reading.dwButtonNumber) {
            changes += " count=" + std::to_string(now.dwButtonNumber);
        }
        const bool attached = mirror_.PadAttached(id);
        // A `pad` line plugs the pad in; a reading taken while it answered is kept unplugged.
        if (!changes.empty() || (attached && !written.attached)) {
            text += "pad " + std::to_string(id) + changes + "\n";
        }
        if (!attached && (written.attached || !changes.empty())) {
            text += "unplug " + std::to_string(id) + "\n";
        }
        written.attached = attached;
        written.reading = now;
    }
    pads_read_ = 0;
    for (std::string* line : {&panel_line_, &clip_line_, &cursor_line_, &title_line_}) {
        if (!line->empty()) {
            text += *line + "\n";
            line->clear();
        }
    }
    return text;
}

void SessionRecorder::Output(const std::string& line) {
    outputs_ += "sent " + line + "\n";
    // Sent outside any command (a quit from elsewhere): written at once.
    if (running_.empty()) {
        Flush();
    }
}

std::string SessionRecorder::AtLine(int64_t at) {
    if (at == last_at_) {
        return {};
    }
    last_at_ = at;
    return "at " + std::to_string(at) + "\n";
}

void SessionRecorder::NoteQuiet(const std::string& command, int64_t at) {
    if (quiet_.empty() && quiet_ticks_ == 0) {
        quiet_from_ms_ = at;
    }
    if (command == "tick") {
        if (quiet_ticks_ == 0) {
            quiet_ticks_from_ms_ = at;
        }
        ++quiet_ticks_;
    } else {
        EndQuietTicks();
        quiet_ += AtLine(at) + command + "\n";
    }
    if (at - quiet_from_ms_ >= kQuietWrittenMs) {
        file_->Write(TakeQuiet());
    }
}

void SessionRecorder::EndQuietTicks() {
    if (quiet_ticks_ == 0) {
        return;
    }
    quiet_ += AtLine(quiet_ticks_from_ms_);
    quiet_ += quiet_ticks_ == 1 ? "tick\n" : "tick " + std::to_string(quiet_ticks_) + "\n";
    quiet_ticks_ = 0;
}

std::string SessionRecorder::TakeQuiet() {
    EndQuietTicks();
    return std::exchange(quiet_, {});
}

void SessionRecorder::Flush() {
    std::string text = TakeQuiet();
    if (running_.empty()) {
        text += std::exchange(outputs_, {});
    }
    if (!text.empty()) {
        file_->Write(text);
    }
}

uint32_t SessionRecorder::joyGetPos(uint32_t id, JoyInfo& info) {
    const uint32_t result = host_.joyGetPos(id, info);
    if (id < SimHost::kPadSlots) {
        mirror_.SetPadAttached(id, result == kJoyNoError);
        NotePad(id);
    }
    return result;
}

uint32_t SessionRecorder::joyGetPosEx(uint32_t id, JoyInfoEx& info) {
    const uint32_t result = host_.joyGetPosEx(id, info);
    if (id >= SimHost::kPadSlots) {
        return result;
    }
    mirror_.SetPadAttached(id, result == kJoyNoError);
    if (result == kJoyNoError) {
        // The fields the replay's pad has; the rest of the record is the driver's own.
        JoyInfoEx& known = mirror_.PadReading(id);
        for (uint32_t JoyInfoEx::*member :
             {&JoyInfoEx::dwXpos, &JoyInfoEx::dwYpos, &JoyInfoEx::dwZpos, &JoyInfoEx::dwRpos,
              &JoyInfoEx::dwUpos, &JoyInfoEx::dwVpos, &JoyInfoEx::dwPOV, &JoyInfoEx::dwButtons,
              &JoyInfoEx::dwButtonNumber}) {
            known.*member = info.*member;
        }
    }
    NotePad(id);
    return result;
}

void SessionRecorder::NotePad(uint32_t id) {
    const WrittenPad& written = written_pads_[id];
    const JoyInfoEx& now = mirror_.PadReading(id);
    bool differs = written.attached != mirror_.PadAttached(id);
    for (uint32_t JoyInfoEx::*member :
         {&JoyInfoEx::dwXpos, &JoyInfoEx::dwYpos, &JoyInfoEx::dwZpos, &JoyInfoEx::dwRpos,
          &JoyInfoEx::dwUpos, &JoyInfoEx::dwVpos, &JoyInfoEx::dwPOV, &JoyInfoEx::dwButtons,
          &JoyInfoEx::dwButtonNumber}) {
        differs = differs || now.*member != written.reading.*member;
    }
    if (differs) {
        pads_read_ |= 1u << id;
    } else {
        pads_read_ &= ~(1u << id);
    }
}

void SessionRecorder::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) {
    host_.keybd_event(vk, scan, flags, extra);
    mirror_.keybd_event(vk, scan, flags, extra);
}

void SessionRecorder::mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                                  uintptr_t extra) {
    host_.mouse_event(flags, dx, dy, data, extra);
    mirror_.mouse_event(flags, dx, dy, data, extra);
}

bool SessionRecorder::SetCursorPos(int32_t x, int32_t y) {
    const bool placed = host_.SetCursorPos(x, y);
    mirror_.SetCursorPos(x, y);
    return placed;
}

bool SessionRecorder::GetCursorPos(Point& p) {
    const bool read = host_.GetCursorPos(p);
    if (read) {
        const Point known = mirror_.Cursor();
        if (known.x != p.x || known.y != p.y) {
            cursor_line_ = "cursor " + std::to_string(p.x) + " " + std::to_string(p.y);
            mirror_.SetCursor(p.x, p.y);
        }
    }
    return read;
}

bool SessionRecorder::GetClipCursor(Rect& r) {
    const bool read = host_.GetClipCursor(r);
    if (read) {
        Rect known;
        mirror_.GetClipCursor(known);
        // Callers use the right and bottom edges only.
        if (known.right != r.right || known.bottom != r.bottom) {
            clip_line_ = "clip " + std::to_string(r.right) + " " + std::to_string(r.bottom);
            mirror_.SetClip(Rect{0, 0, r.right, r.bottom});
        }
    }
    return read;
}

std::string SessionRecorder::ForegroundTitle() {
    std::string title = host_.ForegroundTitle();
    std::string line = OneLine(title);
    if (line != mirror_.ForegroundTitle()) {
        title_line_ = line.empty() ? "title" : "title " + line;
        mirror_.SetTitle(std::move(line));
    }
    return title;
}

} // namespace quillom
