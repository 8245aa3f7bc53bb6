// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "keys/virtual_keys.h"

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
    // The attack percent last taken within its range: the attack radius is worked out from it
    // and the live adjustment steps it. A stored value outside the range stays in
    // AttackPercent (and in the file) but is not taken; until a value is taken it is the
    // range's lowest.
    int32_t AttackPercentInRange = 0;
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
    // The centre follows the clip rectangle (every 2 s) until the set-centre chord fixes it
    // for the rest of the run.
    bool CentreTracked = false;
    int32_t CentreX = 0;
    int32_t CentreY = 0;
    int32_t WalkRadius = 0;
    // The walk radius last taken within its range, which the live adjustment steps; as
    // AttackPercentInRange.
    int32_t WalkRadiusInRange = 0;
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
// replay tool sets and prints them, the fuzzers fill the stored ones. A stored setting's row is
// also the one description of it: its default, its range and unit, its place in the file. The
// default profile, the profile file, the window's bars and the engine's limits all read it.
// mapper_state.cpp fails the build when the list and the struct disagree.

// Whether the profile file keeps a field, or it is live state of the running mapper.
enum class FieldUse : uint8_t { kProfile, kLive };

// The member a row names: a number, a flag, an array of either indexed from 1, or the pad
// sample, whose own fields kSampleFields names.
using FieldMember =
    std::variant<int32_t MapperState::*, bool MapperState::*,
                 OneBased<int32_t, kPadButtons> MapperState::*,
                 OneBased<bool, kPadButtons> MapperState::*,
                 OneBased<int32_t, kPovAngleCount> MapperState::*, JoyInfoEx MapperState::*>;

// What the default profile (the button "恢复默认") puts into a field: nothing (it keeps its
// value), one value for every element (a flag's is 0 or 1), or a value for each element k.
struct FieldDefault {
    enum class Kind : uint8_t { kKept, kValue, kEach };
    Kind kind = Kind::kKept;
    int32_t value = 0;
    int32_t (*each)(int32_t k) = nullptr;
};

constexpr FieldDefault Default(int32_t value) {
    return {.kind = FieldDefault::Kind::kValue, .value = value};
}
constexpr FieldDefault DefaultEach(int32_t (*each)(int32_t k)) {
    return {.kind = FieldDefault::Kind::kEach, .each = each};
}

// The values a number set on a bar may take, from `min` to `max`, or to the value of
// `max_field` where another field holds the upper limit.
struct SettingRange {
    int32_t min = 0;
    int32_t max = 0;
    int32_t MapperState::*max_field = nullptr;

    constexpr int32_t Max(const MapperState& s) const {
        return max_field != nullptr ? s.*max_field : max;
    }
    constexpr bool Admits(const MapperState& s, int64_t value) const {
        return value >= min && value <= Max(s);
    }
    constexpr int32_t Clamp(const MapperState& s, int32_t value) const {
        return value < min ? min : value > Max(s) ? Max(s) : value;
    }
};

// Where the profile file keeps a field: its line and its item on that line, both from 1. An
// array keeps element k on line `line + k - 1`, at the same item.
struct FilePlace {
    int32_t line = 0;
    int32_t item = 0;
};

// An output a held flag holds down while it is set: a key at the code a field keeps (the code
// its key-down went to; an array's element k for the flag's element k), the same where its
// key-down went out only for a code that binds (at least 1), a key of its own, or a mouse
// button.
struct HeldCode {
    enum class Kind : uint8_t { kNothing, kKeyAt, kBoundKeyAt, kKey, kButton };
    Kind kind = Kind::kNothing;
    FieldMember code_field{};
    int32_t key = 0;
    MouseButton button{};
};

constexpr HeldCode KeyAt(FieldMember code_field) {
    return {.kind = HeldCode::Kind::kKeyAt, .code_field = code_field};
}
constexpr HeldCode BoundKeyAt(FieldMember code_field) {
    return {.kind = HeldCode::Kind::kBoundKeyAt, .code_field = code_field};
}
constexpr HeldCode FixedKey(int32_t key) {
    return {.kind = HeldCode::Kind::kKey, .key = key};
}
constexpr HeldCode MouseButtonHeld(MouseButton button) {
    return {.kind = HeldCode::Kind::kButton, .button = button};
}

// A held flag: the row's own field, a flag, an array of flags by pad button, or a code that is
// held while it is not 0. `release` is its place, from 1, among the releases when everything
// held is let go at once; 0 on the rows of the other fields. `holds` are the outputs it holds,
// let go in this order; a flag may hold none (D-pad down taken without movement mode only
// toggles the lock when it is let go).
struct HeldFlag {
    int32_t release = 0;
    std::array<HeldCode, 2> holds{};
};

constexpr HeldFlag Holding(int32_t release, HeldCode first = {}, HeldCode second = {}) {
    return {.release = release, .holds = {first, second}};
}

// One field: its name, its member, whether the file keeps it, and for a stored setting the
// whole of what describes it.
struct StateField {
    std::string_view name;
    FieldMember member;
    FieldUse use;
    FieldDefault restored{};
    // A number set on a bar: the values it may take, and what its value box shows after it.
    std::optional<SettingRange> range{};
    std::string_view unit{};
    // Where the engine needs the value last taken within the range, the field that keeps it.
    int32_t MapperState::*in_range = nullptr;
    FilePlace place{};
    // A complete file whose item reads 0 gives the field its default back.
    bool zero_reads_as_default = false;
    // A flag that holds a key or a mouse button down: what it holds, and when it is let go.
    HeldFlag held{};

    constexpr bool IsHeldFlag() const { return held.release > 0; }
};

namespace field_defaults {

// Buttons 1 to 4 the digits, 7 Space, 8 Q, 9 Alt, 10 Escape, 11 Z, 12 Tab; no others.
constexpr int32_t ButtonKey(int32_t k) {
    switch (k) {
    case 1:
    case 2:
    case 3:
    case 4:
        return VkOf(char('0' + k));
    case 7:
        return kVkSpace;
    case 8:
        return VkOf('Q');
    case 9:
        return kVkMenu;
    case 10:
        return kVkEscape;
    case 11:
        return VkOf('Z');
    case 12:
        return kVkTab;
    default:
        return 0;
    }
}

// Up, right, down, left and up again, in hundredths of a degree.
constexpr int32_t PovAngle(int32_t k) {
    return (k - 1) * 9000;
}

} // namespace field_defaults

// clang-format off
#define QUILLOM_FIELD(field, kept, ...) \
    StateField{.name = #field, .member = &MapperState::field, .use = FieldUse::kept __VA_OPT__(,) __VA_ARGS__}
// clang-format on

// Every field, in declaration order.
inline constexpr StateField kStateFields[] = {
    QUILLOM_FIELD(PendingClickBind, kLive),
    QUILLOM_FIELD(FollowKey, kProfile, .restored = Default(VkOf('W')), .place = {1, 1}),
    QUILLOM_FIELD(SpareKey, kProfile, .restored = Default(0), .place = {1, 2}),
    QUILLOM_FIELD(ButtonKeys, kProfile, .restored = DefaultEach(field_defaults::ButtonKey),
                  .place = {2, 1}),
    QUILLOM_FIELD(ButtonAuto, kProfile, .restored = Default(false), .place = {2, 2}),
    QUILLOM_FIELD(LeftClickButton, kProfile, .restored = Default(5), .place = {34, 1}),
    QUILLOM_FIELD(RightClickButton, kProfile, .restored = Default(6), .place = {34, 2}),
    QUILLOM_FIELD(PovUpKey, kProfile, .restored = Default(VkOf('T')), .place = {35, 1}),
    QUILLOM_FIELD(PovDownKey, kProfile, .restored = Default(VkOf('J')), .place = {35, 2}),
    QUILLOM_FIELD(PovLeftKey, kProfile, .restored = Default(VkOf('S')), .place = {35, 3}),
    QUILLOM_FIELD(PovRightKey, kProfile, .restored = Default(VkOf('C')), .place = {35, 4}),
    QUILLOM_FIELD(RightStickMoves, kProfile, .restored = Default(false), .place = {36, 1}),
    QUILLOM_FIELD(SwapLeftAxes, kProfile, .restored = Default(false), .place = {36, 2}),
    QUILLOM_FIELD(SwapRightAxes, kProfile, .restored = Default(false), .place = {36, 3}),
    QUILLOM_FIELD(SimulateAlways, kProfile, .restored = Default(true), .place = {36, 4}),
    QUILLOM_FIELD(StickAutoAttack, kProfile, .restored = Default(true), .place = {36, 5}),
    QUILLOM_FIELD(AttackPercent, kProfile, .restored = Default(20), .range = SettingRange{10, 100},
                  .unit = "%", .in_range = &MapperState::AttackPercentInRange, .place = {42, 1}),
    QUILLOM_FIELD(AttackPercentInRange, kLive),
    QUILLOM_FIELD(Sample, kLive),
    QUILLOM_FIELD(PadId, kLive),
    QUILLOM_FIELD(Pressed, kLive),
    QUILLOM_FIELD(Latched, kLive, .held = Holding(1, BoundKeyAt(&MapperState::HeldButtonKeys))),
    QUILLOM_FIELD(HeldButtonKeys, kLive),
    QUILLOM_FIELD(HeldTapKey, kLive, .held = Holding(2, KeyAt(&MapperState::HeldTapKey))),
    QUILLOM_FIELD(AxisCentreX, kLive),
    QUILLOM_FIELD(AxisCentreY, kLive),
    QUILLOM_FIELD(AxisSpanX, kLive),
    QUILLOM_FIELD(AxisSpanY, kLive),
    QUILLOM_FIELD(CentreTracked, kLive),
    QUILLOM_FIELD(CentreX, kLive),
    QUILLOM_FIELD(CentreY, kLive),
    QUILLOM_FIELD(WalkRadius, kProfile, .restored = Default(50),
                  .range = SettingRange{24, 0, &MapperState::WalkRadiusMax},
                  .in_range = &MapperState::WalkRadiusInRange, .place = {45, 2},
                  .zero_reads_as_default = true),
    QUILLOM_FIELD(WalkRadiusInRange, kLive),
    QUILLOM_FIELD(AttackRadius, kLive, .restored = Default(200)),
    QUILLOM_FIELD(PovAngles, kProfile, .restored = DefaultEach(field_defaults::PovAngle),
                  .place = {37, 1}),
    QUILLOM_FIELD(MoveX, kLive),
    QUILLOM_FIELD(MoveY, kLive),
    QUILLOM_FIELD(AttackX, kLive),
    QUILLOM_FIELD(AttackY, kLive),
    QUILLOM_FIELD(ExtendedAxis, kProfile, .restored = Default(false), .place = {47, 1}),
    QUILLOM_FIELD(FollowHeld, kLive, .held = Holding(3, KeyAt(&MapperState::HeldFollowKey))),
    QUILLOM_FIELD(HeldFollowKey, kLive),
    // Its release sends the right button's up even where the ranged attack pressed none.
    QUILLOM_FIELD(AutoAttackHeld, kLive, .held = Holding(5, MouseButtonHeld(MouseButton::kRight))),
    QUILLOM_FIELD(LeftClickHeld, kLive, .held = Holding(6, MouseButtonHeld(MouseButton::kLeft))),
    QUILLOM_FIELD(RightClickHeld, kLive, .held = Holding(7, MouseButtonHeld(MouseButton::kRight))),
    QUILLOM_FIELD(PovUpHeld, kLive, .held = Holding(8, KeyAt(&MapperState::HeldPovUpKey))),
    // Its key is PovDownKeySent's: without movement mode down sends none.
    QUILLOM_FIELD(PovDownHeld, kLive, .held = Holding(10)),
    QUILLOM_FIELD(PovLeftHeld, kLive, .held = Holding(12, KeyAt(&MapperState::HeldPovLeftKey))),
    QUILLOM_FIELD(PovRightHeld, kLive, .held = Holding(9, KeyAt(&MapperState::HeldPovRightKey))),
    QUILLOM_FIELD(HeldPovUpKey, kLive),
    QUILLOM_FIELD(HeldPovDownKey, kLive),
    QUILLOM_FIELD(HeldPovLeftKey, kLive),
    QUILLOM_FIELD(HeldPovRightKey, kLive),
    QUILLOM_FIELD(MouseLocked, kLive, .restored = Default(true)),
    QUILLOM_FIELD(CursorSpeed, kLive),
    QUILLOM_FIELD(SpeedTicks, kLive),
    QUILLOM_FIELD(RangedMode, kProfile, .restored = Default(false), .place = {44, 1}),
    QUILLOM_FIELD(ShiftAttackHeld, kLive,
                  .held = Holding(4, FixedKey(kVkShift), MouseButtonHeld(MouseButton::kLeft))),
    QUILLOM_FIELD(AnalogMode, kLive),
    QUILLOM_FIELD(SimulationOn, kLive),
    // Not in the default profile: its default is its bar's design value, taken at start-up.
    QUILLOM_FIELD(MouseSpeed, kProfile, .range = SettingRange{5, 30}, .unit = "px",
                  .place = {43, 1}),
    QUILLOM_FIELD(TickBusy, kLive),
    QUILLOM_FIELD(ReleasedInTick, kLive),
    QUILLOM_FIELD(WalkRadiusMax, kLive, .restored = Default(140)),
    QUILLOM_FIELD(DpadMoves, kProfile, .restored = Default(false), .place = {45, 1}),
    QUILLOM_FIELD(TriggerKey1, kProfile, .restored = Default(0), .place = {46, 1}),
    QUILLOM_FIELD(TriggerKey2, kProfile, .restored = Default(0), .place = {46, 2}),
    QUILLOM_FIELD(Trigger1Rest, kLive),
    QUILLOM_FIELD(Trigger2Rest, kLive),
    QUILLOM_FIELD(Trigger1Held, kLive, .held = Holding(13, KeyAt(&MapperState::HeldTriggerKey1))),
    QUILLOM_FIELD(Trigger2Held, kLive, .held = Holding(14, KeyAt(&MapperState::HeldTriggerKey2))),
    QUILLOM_FIELD(HeldTriggerKey1, kLive),
    QUILLOM_FIELD(HeldTriggerKey2, kLive),
    QUILLOM_FIELD(PovDownKeySent, kLive, .held = Holding(11, KeyAt(&MapperState::HeldPovDownKey))),
};

#undef QUILLOM_FIELD

// The row of a field.
constexpr const StateField& FieldRow(const FieldMember& member) {
    for (const StateField& row : kStateFields) {
        if (row.member == member) {
            return row;
        }
    }
    throw "no row names that field";
}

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

// --- The held flags -------------------------------------------------------------------------
// The rows of the fields that hold a key or a mouse button down, in the order in which
// everything held is let go at once. The release of everything held and the check whether
// anything is walk them; mapper_state.cpp fails the build when a field named as a held flag
// ("...Held") or as the code a key went down with ("Held...") is missing from them.

constexpr std::size_t CountHeldFlags() {
    std::size_t n = 0;
    for (const StateField& row : kStateFields) {
        n += row.IsHeldFlag() ? 1 : 0;
    }
    return n;
}

inline constexpr std::size_t kHeldFlagCount = CountHeldFlags();

// mapper_state.cpp refuses places that are not 1 to the number of held flags, each once.
constexpr std::array<const StateField*, kHeldFlagCount> HeldFlagsInReleaseOrder() {
    std::array<const StateField*, kHeldFlagCount> rows{};
    for (const StateField& row : kStateFields) {
        const int32_t place = row.held.release;
        if (row.IsHeldFlag() && std::size_t(place) <= kHeldFlagCount) {
            rows[std::size_t(place - 1)] = &row;
        }
    }
    return rows;
}

inline constexpr std::array<const StateField*, kHeldFlagCount> kHeldFlags =
    HeldFlagsInReleaseOrder();

// Whether element k of a held flag is set (a code counts while it is not 0).
constexpr bool HeldAt(const MapperState& s, const StateField& row, int32_t k) {
    return std::visit(
        [&]<typename T>(T MapperState::*m) -> bool {
            if constexpr (std::is_same_v<T, bool>) {
                return k == 1 && s.*m;
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return k == 1 && s.*m != 0;
            } else if constexpr (std::is_same_v<T, OneBased<bool, kPadButtons>>) {
                return T::InRange(k) && (s.*m)[k];
            } else {
                return false;
            }
        },
        row.member);
}

// Clears element k of a held flag.
constexpr void ClearHeldAt(MapperState& s, const StateField& row, int32_t k) {
    if (std::optional<FieldElement> element = ElementOf(s, row.member, k)) {
        std::visit([]<typename T>(T* e) { *e = T{}; }, *element);
    }
}

// The code of a key a held flag's element k holds: the field's value, or its element k.
constexpr int32_t HeldKeyCode(const MapperState& s, const HeldCode& code, int32_t k) {
    if (code.kind == HeldCode::Kind::kKey) {
        return code.key;
    }
    return std::visit(
        [&]<typename T>(T MapperState::*m) -> int32_t {
            if constexpr (std::is_same_v<T, int32_t>) {
                return s.*m;
            } else if constexpr (std::is_same_v<T, OneBased<int32_t, kPadButtons>>) {
                return T::InRange(k) ? (s.*m)[k] : 0;
            } else {
                return 0;
            }
        },
        code.code_field);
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
