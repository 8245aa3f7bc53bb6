// SPDX-License-Identifier: GPL-3.0-or-later
// The centre, the two radii, and putting targets and steps onto their circles.
#include <cmath>

#include "engine/engine.h"
#include "engine/numeric.h"

namespace quillom {

namespace {

// Slightly less than pi/2: the angle of a target straight left or right of the centre.
constexpr double kSideAngle = 1.5707963;

constexpr const StateField& kAttackPercent = FieldRow(&MapperState::AttackPercent);
constexpr const StateField& kWalkRadius = FieldRow(&MapperState::WalkRadius);

// Moves the setting's value last taken within its range by `delta`. A value outside the range
// is not taken: nothing changes. Otherwise the setting and that value both become the new one,
// and the window shows it.
void StepSetting(MapperState& s, StateView& view, const StateField& setting, int32_t delta) {
    const int64_t value = int64_t(s.*setting.in_range) + delta;
    if (!setting.range->Admits(s, value)) {
        return;
    }
    s.*std::get<int32_t MapperState::*>(setting.member) = int32_t(value);
    s.*setting.in_range = int32_t(value);
    view.FieldChanged(setting.member);
}

void ProjectTarget(const MapperState& s, int32_t& x, int32_t& y, int32_t radius) {
    const auto dx = FitInt32(int64_t(x) - s.CentreX);
    const auto dy = FitInt32(int64_t(y) - s.CentreY);
    if (!dx || !dy) {
        return;
    }
    const double theta = *dy == 0 ? kSideAngle : std::fabs(std::atan(double(*dx) / double(*dy)));
    const double sx = *dx >= 0 ? 1.0 : -1.0;
    const double sy = *dy >= 0 ? 1.0 : -1.0;
    if (auto nx = RoundToInt32(sx * (std::sin(theta) * radius) + s.CentreX)) {
        x = *nx;
    }
    if (auto ny = RoundToInt32(sy * (std::cos(theta) * radius) + s.CentreY)) {
        y = *ny;
    }
}

} // namespace

void TrackCentre(MapperState& s, Host& host) {
    if (!s.CentreTracked) {
        return;
    }
    Rect clip;
    if (!host.GetClipCursor(clip)) {
        return;
    }
    if (auto y = RoundToInt32(clip.bottom / 2.0 - 40.0)) {
        s.CentreY = *y;
    }
    if (auto x = RoundToInt32(clip.right / 2.0)) {
        s.CentreX = *x;
    }
    RecomputeAttackRadius(s);
}

void RecomputeAttackRadius(MapperState& s) {
    const int32_t percent = s.AttackPercentInRange;
    const int32_t maximum = kAttackPercent.range->Max(s);
    const auto product = FitInt32(int64_t(s.CentreX) * percent);
    if (!product || maximum == 0) {
        return;
    }
    if (auto r = RoundToInt32(double(*product) / double(maximum))) {
        s.AttackRadius = *r;
    }
}

void ProjectMoveTarget(MapperState& s) {
    ProjectTarget(s, s.MoveX, s.MoveY, s.WalkRadius);
}

void ProjectAttackTarget(MapperState& s) {
    ProjectTarget(s, s.AttackX, s.AttackY, s.AttackRadius);
}

void RescaleStep(int32_t& dx, int32_t& dy, int32_t r) {
    if (dy == 0) {
        return;
    }
    // dx == dy needs no case of its own: the angle is then pi/4 and both signs are kept.
    const double theta = std::fabs(std::atan(double(dx) / double(dy)));
    const double sx = dx >= 0 ? 1.0 : -1.0;
    const double sy = dy >= 0 ? 1.0 : -1.0;
    const auto nx = RoundToInt32(sx * (std::sin(theta) * r));
    const auto ny = RoundToInt32(sy * (std::cos(theta) * r));
    if (nx) {
        dx = *nx;
    }
    if (ny) {
        dy = *ny;
    }
}

void AdjustRadiiLive(MapperState& s, StateView& view) {
    if (!s.Pressed[9]) {
        return;
    }
    // The steps hold nothing, so what an event at their yields let go of ends none of them.
    // After each step's yield the setting takes the value last taken within its range: a bar
    // moved in the yield may have changed it.
    if (s.AttackX > s.CentreX) {
        StepSetting(s, view, kAttackPercent, +1);
        (void)YieldToEvents(s, view);
        s.AttackPercent = s.AttackPercentInRange;
    }
    if (s.AttackX < s.CentreX) {
        StepSetting(s, view, kAttackPercent, -1);
        (void)YieldToEvents(s, view);
        s.AttackPercent = s.AttackPercentInRange;
    }
    RecomputeAttackRadius(s);
    const SettingRange& walk = *kWalkRadius.range;
    if (s.MoveX > s.CentreX) {
        StepSetting(s, view, kWalkRadius, +1);
        (void)YieldToEvents(s, view);
        s.WalkRadius = s.WalkRadiusInRange;
        if (s.WalkRadius > walk.Max(s)) {
            s.WalkRadius = walk.Max(s);
        }
    }
    if (s.MoveX < s.CentreX) {
        StepSetting(s, view, kWalkRadius, -1);
        (void)YieldToEvents(s, view);
        s.WalkRadius = s.WalkRadiusInRange;
        if (s.WalkRadius < walk.min) {
            s.WalkRadius = walk.min;
        }
    }
}

void SetCentreAtCursor(MapperState& s, Host& host, StateView& view) {
    s.CentreTracked = false;
    view.FieldChanged(&MapperState::CentreTracked);
    Point cursor;
    if (host.GetCursorPos(cursor)) {
        s.CentreY = cursor.y;
        s.CentreX = cursor.x;
    }
    RecomputeAttackRadius(s);
}

} // namespace quillom
