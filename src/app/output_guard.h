// What a program ended outright leaves down. An X server keeps a key or button pressed through
// XTest down after the client that pressed it is gone, and Windows keeps a key pressed through
// SendInput down until something releases it, so a program ended by SIGKILL or
// TerminateProcess, a crash, or the loss of its window's connection (its window killed through
// X) would leave keys down on the desktop. A guard process, started with the program, waits for
// the program's end and then lets go of whatever the program's output still had down.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/held_outputs.h"
#include "host/host.h"

namespace quillom {

class OutputGuard {
public:
    // Starts the guard: on Linux a fork of the program, on Windows the program's executable
    // started again as a guard (see RunIfGuard). Call it while the process has one thread
    // (early in main, before any library starts threads or opens the display). nullptr when
    // it cannot be started; the program then runs unguarded.
    static std::unique_ptr<OutputGuard> Start();

    // On Windows, when the command line is the one Start gives the guard's process: waits for
    // the program's end, lets go of what its record shows down and returns the exit status.
    // Otherwise (and always on Linux, whose guard is a fork) nothing: the program runs.
    static std::optional<int> RunIfGuard(int argc, const char* const* argv);
    ~OutputGuard();
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;

    // The record the guard reads once the program is gone.
    HeldOutputs& Held() { return *held_; }
    // The guard's process.
    int Pid() const { return pid_; }

private:
    OutputGuard(HeldOutputs* held, intptr_t alive, int pid)
        : held_(held), alive_(alive), pid_(pid) {}

    HeldOutputs* held_;
    // On Linux the write end of the pipe whose closing (the program's end, however it comes)
    // wakes the guard; nothing is ever written to it. On Windows unused: the guard waits on
    // the program's process handle.
    intptr_t alive_;
    int pid_;
};

// The host with every key and button event that goes out recorded into `held` (none when it
// is nullptr).
class RecordingHost final : public Host {
public:
    RecordingHost(Host& host, HeldOutputs* held) : host_(host), held_(held) {}

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return host_.joyGetPos(id, info); }
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        return host_.joyGetPosEx(id, info);
    }
    // A press is in the record before it goes out and a release leaves it only after, so that
    // the program ended between the two never leaves something down that the record misses
    // (at worst the guard lets go of a key that is already up, which changes nothing).
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
        const bool up = (flags & kKeyEventKeyUp) != 0;
        if (held_ != nullptr && !up) {
            NoteKeyEvent(*held_, vk, flags);
        }
        host_.keybd_event(vk, scan, flags, extra);
        if (held_ != nullptr && up) {
            NoteKeyEvent(*held_, vk, flags);
        }
    }
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override {
        if (held_ != nullptr) {
            NoteMouseEvent(*held_, flags & (kMouseEventLeftDown | kMouseEventRightDown));
        }
        host_.mouse_event(flags, dx, dy, data, extra);
        if (held_ != nullptr) {
            NoteMouseEvent(*held_, flags);
        }
    }
    bool SetCursorPos(int32_t x, int32_t y) override { return host_.SetCursorPos(x, y); }
    bool GetCursorPos(Point& p) override { return host_.GetCursorPos(p); }
    bool GetClipCursor(Rect& r) override { return host_.GetClipCursor(r); }
    std::string ForegroundTitle() override { return host_.ForegroundTitle(); }
    int PadWakeDescriptor(uint32_t id) override { return host_.PadWakeDescriptor(id); }
    bool DrainPadWake(uint32_t id) override { return host_.DrainPadWake(id); }

private:
    Host& host_;
    HeldOutputs* held_;
};

} // namespace quillom
