// MapperState: the one record of everything the mapper knows, the stored profile and the live
// state of the engine, with the default profile and the start-up values.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "host/host.h"

namespace quillom {

// A fixed array indexed from 1, as the pad buttons and the D-pad angles are numbered.
template <typename T, std::size_t N> class OneBased {
public:
    static constexpr int32_t kFirst = 1;
    static constexpr int32_t kLast = int32_t(N);

    static constexpr bool InRange(int64_t k) { return k >= kFirst && k <= kLast; }

    constexpr T& operator[](int32_t k) {
        assert(InRange(k));
        return items_[std::size_t(k - 1)];
    }
    constexpr const T& operator[](int32_t k) const {
        assert(InRange(k));
        return items_[std::size_t(k - 1)];
    }
    constexpr void Fill(const T& value) { items_.fill(value); }
    constexpr auto begin() { return items_.begin(); }
    constexpr auto end() { return items_.end(); }
    constexpr auto begin() const { return items_.begin(); }
    constexpr auto end() const { return items_.end(); }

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

// --- MapperState's fields by name -----------------------------------------------------------
// The one list of the fields, for the code that reaches them by name or walks them all: the
// replay tool sets and prints them, the profile checks its items against the stored ones, and
// the fuzzers fill the stored ones. mapper_state.cpp fails the build when the list and the
// struct disagree.

// Whether the profile file keeps a field, or it is live state of the running mapper.
enum class FieldUse : uint8_t { kProfile, kLive };

// The member a row names: a number, a flag, an array of either indexed from 1, or the pad
// sample, whose own fields kSampleFields names.
using FieldMember =
    std::variant<int32_t MapperState::*, bool MapperState::*,
                 OneBased<int32_t, kPadButtons> MapperState::*,
                 OneBased<bool, kPadButtons> MapperState::*,
                 OneBased<int32_t, kPovAngleCount> MapperState::*, JoyInfoEx MapperState::*>;

struct StateField {
    std::string_view name;
    FieldMember member;
    FieldUse use;
};

// clang-format off
#define QUILLOM_FIELD(field, use) StateField{#field, &MapperState::field, FieldUse::use}
// clang-format on

// Every field, in declaration order.
inline constexpr StateField kStateFields[] = {
    QUILLOM_FIELD(PendingClickBind, kLive),
    QUILLOM_FIELD(FollowKey, kProfile),
    QUILLOM_FIELD(SpareKey, kProfile),
    QUILLOM_FIELD(ButtonKeys, kProfile),
    QUILLOM_FIELD(ButtonAuto, kProfile),
    QUILLOM_FIELD(LeftClickButton, kProfile),
    QUILLOM_FIELD(RightClickButton, kProfile),
    QUILLOM_FIELD(PovUpKey, kProfile),
    QUILLOM_FIELD(PovDownKey, kProfile),
    QUILLOM_FIELD(PovLeftKey, kProfile),
    QUILLOM_FIELD(PovRightKey, kProfile),
    QUILLOM_FIELD(RightStickMoves, kProfile),
    QUILLOM_FIELD(SwapLeftAxes, kProfile),
    QUILLOM_FIELD(SwapRightAxes, kProfile),
    QUILLOM_FIELD(SimulateAlways, kProfile),
    QUILLOM_FIELD(StickAutoAttack, kProfile),
    QUILLOM_FIELD(AttackPercent, kProfile),
    QUILLOM_FIELD(Sample, kLive),
    QUILLOM_FIELD(PadId, kLive),
    QUILLOM_FIELD(Pressed, kLive),
    QUILLOM_FIELD(Latched, kLive),
    QUILLOM_FIELD(HeldButtonKeys, kLive),
    QUILLOM_FIELD(HeldTapKey, kLive),
    QUILLOM_FIELD(AxisCentreX, kLive),
    QUILLOM_FIELD(AxisCentreY, kLive),
    QUILLOM_FIELD(AxisSpanX, kLive),
    QUILLOM_FIELD(AxisSpanY, kLive),
    QUILLOM_FIELD(CentreX, kLive),
    QUILLOM_FIELD(CentreY, kLive),
    QUILLOM_FIELD(WalkRadius, kProfile),
    QUILLOM_FIELD(AttackRadius, kLive),
    QUILLOM_FIELD(PovAngles, kProfile),
    QUILLOM_FIELD(MoveX, kLive),
    QUILLOM_FIELD(MoveY, kLive),
    QUILLOM_FIELD(AttackX, kLive),
    QUILLOM_FIELD(AttackY, kLive),
    QUILLOM_FIELD(ExtendedAxis, kProfile),
    QUILLOM_FIELD(FollowHeld, kLive),
    QUILLOM_FIELD(HeldFollowKey, kLive),
    QUILLOM_FIELD(AutoAttackHeld, kLive),
    QUILLOM_FIELD(LeftClickHeld, kLive),
    QUILLOM_FIELD(RightClickHeld, kLive),
    QUILLOM_FIELD(PovUpHeld, kLive),
    QUILLOM_FIELD(PovDownHeld, kLive),
    QUILLOM_FIELD(PovLeftHeld, kLive),
    QUILLOM_FIELD(PovRightHeld, kLive),
    QUILLOM_FIELD(HeldPovUpKey, kLive),
    QUILLOM_FIELD(HeldPovDownKey, kLive),
    QUILLOM_FIELD(HeldPovLeftKey, kLive),
    QUILLOM_FIELD(HeldPovRightKey, kLive),
    QUILLOM_FIELD(MouseLocked, kLive),
    QUILLOM_FIELD(CursorSpeed, kLive),
    QUILLOM_FIELD(SpeedTicks, kLive),
    QUILLOM_FIELD(RangedMode, kProfile),
    QUILLOM_FIELD(ShiftAttackHeld, kLive),
    QUILLOM_FIELD(AnalogMode, kLive),
    QUILLOM_FIELD(SimulationOn, kLive),
    QUILLOM_FIELD(MouseSpeed, kProfile),
    QUILLOM_FIELD(TickBusy, kLive),
    QUILLOM_FIELD(ReleasedInTick, kLive),
    QUILLOM_FIELD(WalkRadiusMax, kLive),
    QUILLOM_FIELD(DpadMoves, kProfile),
    QUILLOM_FIELD(TriggerKey1, kProfile),
    QUILLOM_FIELD(TriggerKey2, kProfile),
    QUILLOM_FIELD(Trigger1Rest, kLive),
    QUILLOM_FIELD(Trigger2Rest, kLive),
    QUILLOM_FIELD(Trigger1Held, kLive),
    QUILLOM_FIELD(Trigger2Held, kLive),
    QUILLOM_FIELD(HeldTriggerKey1, kLive),
    QUILLOM_FIELD(HeldTriggerKey2, kLive),
    QUILLOM_FIELD(PovDownKeySent, kLive),
};

#undef QUILLOM_FIELD

// The pad sample's fields, named after the sample as "Sample.dwPOV". The room after them is
// no field of the record.
struct SampleField {
    std::string_view name;
    uint32_t JoyInfoEx::*member;
};

inline constexpr SampleField kSampleFields[] = {
    {"dwSize", &JoyInfoEx::dwSize},
    {"dwFlags", &JoyInfoEx::dwFlags},
    {"dwXpos", &JoyInfoEx::dwXpos},
    {"dwYpos", &JoyInfoEx::dwYpos},
    {"dwZpos", &JoyInfoEx::dwZpos},
    {"dwRpos", &JoyInfoEx::dwRpos},
    {"dwUpos", &JoyInfoEx::dwUpos},
    {"dwVpos", &JoyInfoEx::dwVpos},
    {"dwButtons", &JoyInfoEx::dwButtons},
    {"dwButtonNumber", &JoyInfoEx::dwButtonNumber},
    {"dwPOV", &JoyInfoEx::dwPOV},
    {"dwReserved1", &JoyInfoEx::dwReserved1},
    {"dwReserved2", &JoyInfoEx::dwReserved2},
};

// One element of a field: a number or a flag.
using FieldElement = std::variant<int32_t*, bool*>;

namespace field_detail {
template <typename T> inline constexpr bool kIsArray = false;
template <typename T, std::size_t N> inline constexpr bool kIsArray<OneBased<T, N>> = true;
} // namespace field_detail

// Whether the member is an array, whose name is indexed ("ButtonKeys[5]").
constexpr bool IsArray(const FieldMember& member) {
    return std::visit([]<typename T>(T MapperState::*) { return field_detail::kIsArray<T>; },
                      member);
}

// How many elements the member has: 1 for a number or a flag, N for an array, none for the
// sample.
constexpr int32_t ElementCount(const FieldMember& member) {
    return std::visit(
        []<typename T>(T MapperState::*) -> int32_t {
            if constexpr (field_detail::kIsArray<T>) {
                return T::kLast;
            } else if constexpr (std::is_same_v<T, JoyInfoEx>) {
                return 0;
            } else {
                return 1;
            }
        },
        member);
}

// Element k of the member in `s`, numbered from 1 (a number or a flag is its own element 1, an
// array's elements are numbered as it is indexed); nothing when the member has no element k.
constexpr std::optional<FieldElement> ElementOf(MapperState& s, const FieldMember& member,
                                                int32_t k) {
    return std::visit(
        [&]<typename T>(T MapperState::*m) -> std::optional<FieldElement> {
            if constexpr (field_detail::kIsArray<T>) {
                if (T::InRange(k)) {
                    return &(s.*m)[k];
                }
            } else if constexpr (!std::is_same_v<T, JoyInfoEx>) {
                if (k == 1) {
                    return &(s.*m);
                }
            }
            return std::nullopt;
        },
        member);
}

// The values the window's load step sets before the defaults are applied: the axis constants,
// the mouse speed from its bar, no pad, and a sample prepared for every read.
void ApplyStartupValues(MapperState& s, int32_t mouse_speed_bar_value);

// The default profile (the button "恢复默认"). Leaves live state, held flags (and the codes
// held keys went down with), the centre and MouseSpeed alone; sends nothing.
void RestoreDefaults(MapperState& s);

// True when any key or mouse button is held down by the engine, an auto tap's included.
bool AnythingHeld(const MapperState& s);

} // namespace quillom
