// SPDX-License-Identifier: GPL-3.0-or-later
// What a host can tell about the pads at ids 0..3 without opening a window: for the program's
// pad list on the command line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quillom {

inline constexpr uint32_t kListedPadIds = 4;

struct PadListing {
    bool present = false;
    // The pad's name as its driver (or SDL's controller database) gives it, in UTF-8.
    std::string name;
    // True when the record follows the standard layout of the help picture, false when it keeps
    // the order in which the driver lists the controls.
    bool standard_layout = false;
    // What the device itself has, whatever the layout.
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    // SDL's GUID of the device (32 hex digits), which its controller database is keyed by.
    std::string guid;
    // The device node the pad is read from (an evdev or hidraw node on Linux, a device path on
    // Windows); empty when it has none.
    std::string node;
};

using PadList = std::array<PadListing, kListedPadIds>;

} // namespace quillom
