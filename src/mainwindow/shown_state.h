// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows of the engine's state, asked without drawing anything: a pad report
// that would change none of it, nor anything the engine acts on, need not wake the ticks.
#pragma once

#include "engine/mapper_state.h"
#include "engine/sample.h"

namespace quillom {

class ShownState {
public:
    virtual ~ShownState() = default;
    // Whether the lamps for `s` are those lit now.
    virtual bool LampsShown(const MapperState& s) const = 0;
    // Whether the stick drawings of these readings (their roles from `s`) are those drawn now.
    virtual bool SticksShown(const MapperState& s, const StickReading& left,
                             const StickReading& right) const = 0;
};

} // namespace quillom
