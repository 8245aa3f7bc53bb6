// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's view without a window: it counts the fields the engine says it changed, the pad
// states and stick drawings it asks for, and the yields, and runs a hook at each yield. Used by
// engine tests, benchmarks and fuzzing.
#pragma once

#include <array>
#include <functional>
#include <iterator>

#include "engine/mapper_state.h"
#include "engine/state_view.h"

namespace quillom::test {

class FakeView final : public StateView {
public:
    // The ranged settings of `s` taken where their ranges admit them, as the window's
    // ShowProfile leaves them.
    explicit FakeView(MapperState& s);

    void FieldChanged(const FieldMember& field) override;
    void ShowPadState() override { ++pad_state_shown; }
    void DrawStickPreviews(const StickReading& left, const StickReading& right) override;
    void Yield() override;

    // How often the engine said it changed the field.
    int Changes(const FieldMember& field) const;
    // The field it named last; empty before the first.
    std::string_view last_changed;

    int pad_state_shown = 0;
    int previews_drawn = 0;
    StickReading last_left;
    StickReading last_right;
    int yields = 0;
    // Runs at each yield: what a waiting event does in the middle of a stage.
    std::function<void()> on_yield;

private:
    // By row of the field table; plain counts, so that a soak counting allocations sees none.
    std::array<int, std::size(kStateFields)> changes_{};
};

} // namespace quillom::test
