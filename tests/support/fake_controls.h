// Controls without a window: two bars with ranges and handlers that copy into MapperState,
// the three chord check boxes, Timer1's running state and the lock caption, with the same
// semantics the main window gives them. Used by engine tests, benchmarks and fuzzing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/controls.h"
#include "engine/mapper_state.h"

namespace quillom::test {

class FakeControls final : public Controls {
public:
    struct Bar {
        int32_t min = 0;
        int32_t max = 0;
        int32_t value = 0;
    };

    // Bars as the window has them once the profile is shown: HScroll1 10..100 at
    // AttackPercent, HScrollWaklL 24..WalkRadiusMax at WalkRadius (each refused when out of
    // range, leaving the design value 10).
    explicit FakeControls(MapperState& s);

    int32_t BarValue(ScrollBar bar) const override;
    int32_t BarMax(ScrollBar bar) const override;
    bool StepBar(ScrollBar bar, int32_t delta) override;
    bool Timer1Running() const override { return timer1_running; }
    void StopTimer1() override { timer1_running = false; }
    void FlipCheck(CheckBox box) override;
    void SetLabelMsSTCaption(std::string_view caption) override { lock_caption = caption; }
    void ShowPadState() override { ++pad_state_shown; }
    void DrawStickPreviews(const StickReading& left, const StickReading& right) override;
    void Yield() override;

    // Sets a bar from code: refused outside its range, else the handler runs.
    bool SetBar(ScrollBar bar, int32_t value);
    bool Checked(CheckBox box) const;

    Bar hscroll1{10, 100, 10};
    Bar hscroll_walk{10, 100, 10};
    bool timer1_running = true;
    bool check_yc = false;
    bool check_szyd = false;
    bool check_autoa = true;
    std::string lock_caption = "切换锁定鼠标";
    int pad_state_shown = 0;
    int previews_drawn = 0;
    StickReading last_left;
    StickReading last_right;
    int yields = 0;
    // Runs at each yield: what a waiting event does in the middle of a stage.
    std::function<void()> on_yield;

private:
    Bar& BarFor(ScrollBar bar);
    const Bar& BarFor(ScrollBar bar) const;
    void BarChanged(ScrollBar bar);

    MapperState& s_;
};

} // namespace quillom::test
