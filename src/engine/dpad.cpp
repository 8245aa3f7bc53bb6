// SPDX-License-Identifier: GPL-3.0-or-later
// The D-pad (direction keys, the cursor-lock toggle, walking in eight directions) and the two
// trigger keys.
#include "engine/engine.h"
#include "engine/numeric.h"

namespace quillom {

namespace {

// Used on both axes, it keeps a diagonal target about one radius from the centre: with radius 100,
// 70.7 across and 70.7 up come to 99.98.
constexpr double kDiagonal = 0.707;

void FollowTrigger(Host& host, int32_t reading, int32_t rest, bool& held, int32_t key,
                   int32_t& held_key) {
    // Any reading other than the rest value counts as pressed, on either side of it. The key goes
    // down once per press, and up to the code stored then, so rebinding mid-press leaves no key
    // stuck.
    if (reading == rest) {
        if (held) {
            held = false;
            SendKey(host, held_key, true);
        }
    } else if (!held) {
        held = true;
        held_key = key;
        SendKey(host, held_key, false);
    }
}

enum class Direction : uint8_t { Up, Right, Down, Left };

// Neighbouring ranges overlap, so a diagonal activates two directions. If pa[1] to pa[5] were 0,
// 9000, 18000, 27000 and 36000, 4500 would be both up and right, while 9000 is right alone because
// the bounds there are strict. With ascending angles, a reading above pa[5] activates none.
bool DirectionActive(const MapperState& s, Direction d, int32_t pov) {
    const auto& pa = s.PovAngles;
    switch (d) {
    case Direction::Up:
        return pov < pa[2] || (pa[4] < pov && pov <= pa[5]);
    case Direction::Right:
        return pa[1] < pov && pov < pa[3];
    case Direction::Down:
        return pa[2] < pov && pov < pa[4];
    case Direction::Left:
        return pa[3] < pov && pov <= pa[5];
    }
    return false;
}

// The sum is taken in 64 bits because two large int32 angles could overflow before the halving.
int32_t MeanAngle(int32_t a, int32_t b) {
    // The mean of two int32 values always fits.
    return *RoundToInt32(double(int64_t(a) + int64_t(b)) / 2.0);
}

// A walking target's coordinate: the centre plus r times the row's factor. Every int32 sum is
// exact in a double, so the straight-up row (factor -1) gives exactly centre - r.
std::optional<int32_t> WalkCoordinate(int32_t centre, int32_t r, double factor) {
    // Empty when the result does not fit an int32, which the caller must check.
    return RoundToInt32(centre + r * factor);
}

} // namespace

void SendTriggerKeys(MapperState& s, Host& host) {
    const uint32_t axis1 = s.ExtendedAxis ? s.Sample.dwZpos : s.Sample.dwUpos;
    FollowTrigger(host, AxisValue(axis1), s.Trigger1Rest, s.Trigger1Held, s.TriggerKey1,
                  s.HeldTriggerKey1);
    FollowTrigger(host, AxisValue(s.Sample.dwVpos), s.Trigger2Rest, s.Trigger2Held, s.TriggerKey2,
                  s.HeldTriggerKey2);
}

void SendDpadKeys(MapperState& s, Host& host, StateView& view) {
    const int32_t pov = AxisValue(s.Sample.dwPOV);
    // Each direction remembers its key's code when it is taken as pressed (down included,
    // though down without movement mode sends none): its key-up goes to that code.
    struct Entry {
        Direction direction;
        bool& held;
        int32_t key;
        int32_t& held_key;
    };
    // The held flags and held codes are references into the state, so the loop updates it
    // directly. The keys are copies: a rebind made by a handler during the loop counts from the
    // next call.
    const Entry entries[] = {
        {Direction::Up, s.PovUpHeld, s.PovUpKey, s.HeldPovUpKey},
        {Direction::Right, s.PovRightHeld, s.PovRightKey, s.HeldPovRightKey},
        {Direction::Down, s.PovDownHeld, s.PovDownKey, s.HeldPovDownKey},
        {Direction::Left, s.PovLeftHeld, s.PovLeftKey, s.HeldPovLeftKey},
    };
    for (const Entry& e : entries) {
        const bool active = DirectionActive(s, e.direction, pov);
        const bool is_down = e.direction == Direction::Down;
        if (active && !e.held) {
            if (!s.DpadMoves) {
                e.held = true;
                e.held_key = e.key;
                if (!is_down) {
                    SendKey(host, e.held_key, false);
                }
            } else if (s.Latched[kChordModifier]) {
                // Without the latched modifier, movement mode leaves the direction unheld, so one
                // already pushed sends its key as soon as the modifier latches.
                e.held = true;
                e.held_key = e.key;
                SendKey(host, e.held_key, false);
                s.PovDownKeySent = s.PovDownKeySent || is_down;
            }
        } else if (!active && e.held) {
            e.held = false;
            if (!is_down || s.DpadMoves) {
                SendKey(host, e.held_key, true);
            } else {
                // The mode may have been switched off since the press. A down key sent in movement
                // mode is still released here, before the lock flips.
                if (s.PovDownKeySent) {
                    SendKey(host, e.held_key, true);
                }
                // The lock flips on release, so one press of down toggles it once however long it
                // lasts.
                s.MouseLocked = !s.MouseLocked;
                view.FieldChanged(&MapperState::MouseLocked);
            }
            if (is_down) {
                s.PovDownKeySent = false;
            }
        }
    }
}

void MoveByDpad(MapperState& s, Host& host) {
    if (!s.DpadMoves) {
        return;
    }
    const auto& pa = s.PovAngles;
    const int32_t pov = AxisValue(s.Sample.dwPOV);
    struct Row {
        int32_t angle;
        double fx;
        double fy;
    };
    const Row rows[] = {
        {pa[1], 0.0, -1.0},       {MeanAngle(pa[1], pa[2]), kDiagonal, -kDiagonal},
        {pa[2], kDiagonal, 0.0},  {MeanAngle(pa[2], pa[3]), kDiagonal, kDiagonal},
        {pa[3], 0.0, kDiagonal},  {MeanAngle(pa[3], pa[4]), -kDiagonal, kDiagonal},
        {pa[4], -kDiagonal, 0.0}, {MeanAngle(pa[4], pa[5]), -kDiagonal, -kDiagonal},
    };
    const Row* found = nullptr;
    // While the modifier is latched, the directions send keys in SendDpadKeys instead, so no row
    // is sought and a held follow key is released below.
    if (!s.Latched[kChordModifier]) {
        for (const Row& row : rows) {
            // Only an exact match walks. With centre (400, 300), radius 100 and an angle midway
            // between pa[1] and pa[2], the target is (470.7, 229.3), rounded to (471, 229).
            if (row.angle == pov) {
                found = &row;
                break;
            }
        }
    }
    if (found != nullptr) {
        const int32_t r = s.WalkRadius;
        const auto x = WalkCoordinate(s.CentreX, r, found->fx);
        const auto y = WalkCoordinate(s.CentreY, r, found->fy);
        if (x && y) {
            host.SetCursorPos(*x, *y);
        }
        // The cursor moves on each call, but the key goes down only once, after the first move,
        // and stays down while the direction changes from one row to another.
        if (!s.FollowHeld) {
            s.HeldFollowKey = s.FollowKey;
            SendKey(host, s.HeldFollowKey, false);
            s.FollowHeld = true;
        }
    } else if (s.FollowHeld) {
        SendKey(host, s.HeldFollowKey, true);
        s.FollowHeld = false;
    }
}

} // namespace quillom
