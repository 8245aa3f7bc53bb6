// MapperState: the one record of everything the mapper knows, the stored profile and the live
// state of the engine, with the default profile and the start-up values.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace quillom {

// A fixed array indexed from 1, as the pad buttons and the D-pad angles are numbered.
template <typename T, std::size_t N> class OneBased {
public:
    static constexpr int32_t kFirst = 1;
    static constexpr int32_t kLast = int32_t(N);

    static constexpr bool InRange(int64_t k) { return k >= kFirst && k <= kLast; }

    T& operator[](int32_t k) {
        assert(InRange(k));
        return items_[std::size_t(k - 1)];
    }
    const T& operator[](int32_t k) const {
        assert(InRange(k));
        return items_[std::size_t(k - 1)];
    }
    void Fill(const T& value) { items_.fill(value); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    friend bool operator==(const OneBased&, const OneBased&) = default;

private:
    std::array<T, N> items_{};
};

inline constexpr int32_t kPadButtons = 32;
inline constexpr int32_t kPovAngleCount = 5;
inline constexpr int32_t kNoPad = -1;
// What deleting a grid binding leaves; like 0, it binds nothing.
inline constexpr int32_t kKeyDeleted = -1;
inline constexpr int32_t kWalkRadiusMin = 24;

// Fields in declaration order. Key codes are Windows virtual-key codes; below 1 binds nothing.
struct MapperState {
    int32_t PendingClickBind = 0;
    int32_t FollowKey = 0;
    int32_t SpareKey = 0;
    OneBased<int32_t, kPadButtons> ButtonKeys;
    OneBased<bool, kPadButtons> ButtonAuto;
    int32_t LeftClickButton = 0;
    int32_t RightClickButton = 0;
    int32_t PovUpKey = 0;
    int32_t PovDownKey = 0;
    int32_t PovLeftKey = 0;
    int32_t PovRightKey = 0;
    bool RightStickMoves = false;
    bool SwapLeftAxes = false;
    bool SwapRightAxes = false;
    bool SimulateAlways = false;
    bool StickAutoAttack = false;
    int32_t AttackPercent = 0;
    JoyInfoEx Sample;
    int32_t PadId = 0;
    OneBased<bool, kPadButtons> Pressed;
    OneBased<bool, kPadButtons> Latched;
    // The code each latched button's key went down with (its binding at the press, even one
    // below 1). The release sends the key-up to this code, whatever the binding is by then, so
    // a rebinding while the button is held cannot leave the old key down.
    OneBased<int32_t, kPadButtons> HeldButtonKeys;
    // The code of an auto tap whose key-down is out while its stage waits at the yield before
    // the key-up; 0 while no tap is in flight (a tap needs a code of at least 1).
    int32_t HeldTapKey = 0;
    int32_t AxisCentreX = 0;
    int32_t AxisCentreY = 0;
    int32_t AxisSpanX = 0;
    int32_t AxisSpanY = 0;
    int32_t CentreX = 0;
    int32_t CentreY = 0;
    int32_t WalkRadius = 0;
    int32_t AttackRadius = 0;
    OneBased<int32_t, kPovAngleCount> PovAngles;
    int32_t MoveX = 0;
    int32_t MoveY = 0;
    int32_t AttackX = 0;
    int32_t AttackY = 0;
    bool ExtendedAxis = false;
    bool FollowHeld = false;
    // The code the follow key went down with; its key-up goes there.
    int32_t HeldFollowKey = 0;
    bool AutoAttackHeld = false;
    bool LeftClickHeld = false;
    bool RightClickHeld = false;
    bool PovUpHeld = false;
    bool PovDownHeld = false;
    bool PovLeftHeld = false;
    bool PovRightHeld = false;
    // The codes of the four D-pad keys at the moment each direction was taken as pressed; the
    // key-up of a direction goes to its code.
    int32_t HeldPovUpKey = 0;
    int32_t HeldPovDownKey = 0;
    int32_t HeldPovLeftKey = 0;
    int32_t HeldPovRightKey = 0;
    bool MouseLocked = false;
    int32_t CursorSpeed = 0;
    int32_t SpeedTicks = 0;
    bool RangedMode = false;
    bool ShiftAttackHeld = false;
    bool AnalogMode = false;
    bool SimulationOn = false;
    int32_t MouseSpeed = 0;
    bool TickBusy = false;
    // Everything held was let go while the running tick waited at a yield (output stopped,
    // the pad changed, the program ended): the rest of that tick sends nothing, so that what
    // was let go is not pressed again from the buttons the tick decoded before. Cleared when
    // the tick ends.
    bool ReleasedInTick = false;
    int32_t WalkRadiusMax = 0;
    bool DpadMoves = false;
    int32_t TriggerKey1 = 0;
    int32_t TriggerKey2 = 0;
    int32_t Trigger1Rest = 0;
    int32_t Trigger2Rest = 0;
    bool Trigger1Held = false;
    bool Trigger2Held = false;
    // The codes the two trigger keys went down with; their key-ups go there.
    int32_t HeldTriggerKey1 = 0;
    int32_t HeldTriggerKey2 = 0;
    // The D-pad down key went down with the held down direction (movement mode with button 9
    // held). Its release then always sends the key-up, whatever the mode has become since,
    // so switching modes in between cannot leave the key stuck.
    bool PovDownKeySent = false;

    friend bool operator==(const MapperState&, const MapperState&) = default;
};

// The values the window's load step sets before the defaults are applied: the axis constants,
// the mouse speed from its bar, no pad, and a sample prepared for every read.
void ApplyStartupValues(MapperState& s, int32_t mouse_speed_bar_value);

// The default profile (the button "恢复默认"). Leaves live state, held flags (and the codes
// held keys went down with), the centre and MouseSpeed alone; sends nothing.
void RestoreDefaults(MapperState& s);

// True when any key or mouse button is held down by the engine, an auto tap's included.
bool AnythingHeld(const MapperState& s);

} // namespace quillom
