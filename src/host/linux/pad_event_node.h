// SPDX-License-Identifier: GPL-3.0-or-later
// The cheapest thing to wait on for a pad's reports. SDL reads Sony and Nintendo pads through
// their hidraw node where the user may open it, and such a pad sends its whole state there
// hundreds of times a second, changed or not (its motion sensors are in every report). Where a
// kernel driver also serves the pad, the same device has an evdev node for its sticks and
// buttons, which reports only changes: that is waited on instead.
#pragma once

#include <string>

namespace quillom {

// The evdev node (/dev/input/eventN) of the pad behind the hidraw node `node`, found in sysfs
// under the same HID device: the input device with buttons of a pad or joystick and neither a
// pointer's, a touchpad's nor motion sensors' properties. Empty when `node` is no hidraw node
// or no such input device is there. `sys` and `dev` are where sysfs and the device nodes are.
std::string PadEventNodeBesideHidraw(const std::string& node, const std::string& sys = "/sys",
                                     const std::string& dev = "/dev");

// What reading an evdev node's events tells: whether they held a change of a button or of the
// D-pad (on which the pad's reader may lag behind the node: see PadWakeNodes::Settling).
struct EventBatch {
    bool read_any = false;
    bool button_or_dpad = false;
};
// Folds the `count` input_event records at `events` into `batch`.
void NoteEvents(const void* events, size_t count, EventBatch& batch);

} // namespace quillom
