// The table of MapperState's fields by name. Scalars point straight at their member; the arrays
// are indexed from 1 as they are numbered (pad buttons 1..32, D-pad angles 1..5).
#include "state_fields.h"

#include <charconv>
#include <limits>

namespace quillom::replay {

namespace {

struct Scalar {
    std::string_view name;
    FieldRef (*get)(MapperState&);
};

#define QUILLOM_FIELD(f)                                                                           \
    Scalar {                                                                                       \
#f, [](MapperState & s) -> FieldRef { return &s.f; }                                       \
    }
#define QUILLOM_SAMPLE(f)                                                                          \
    Scalar {                                                                                       \
        "Sample." #f, [](MapperState& s) -> FieldRef { return &s.Sample.f; }                       \
    }

const Scalar kScalars[] = {
    QUILLOM_FIELD(PendingClickBind),
    QUILLOM_FIELD(FollowKey),
    QUILLOM_FIELD(SpareKey),
    QUILLOM_FIELD(LeftClickButton),
    QUILLOM_FIELD(RightClickButton),
    QUILLOM_FIELD(PovUpKey),
    QUILLOM_FIELD(PovDownKey),
    QUILLOM_FIELD(PovLeftKey),
    QUILLOM_FIELD(PovRightKey),
    QUILLOM_FIELD(RightStickMoves),
    QUILLOM_FIELD(SwapLeftAxes),
    QUILLOM_FIELD(SwapRightAxes),
    QUILLOM_FIELD(SimulateAlways),
    QUILLOM_FIELD(StickAutoAttack),
    QUILLOM_FIELD(AttackPercent),
    QUILLOM_SAMPLE(dwSize),
    QUILLOM_SAMPLE(dwFlags),
    QUILLOM_SAMPLE(dwXpos),
    QUILLOM_SAMPLE(dwYpos),
    QUILLOM_SAMPLE(dwZpos),
    QUILLOM_SAMPLE(dwRpos),
    QUILLOM_SAMPLE(dwUpos),
    QUILLOM_SAMPLE(dwVpos),
    QUILLOM_SAMPLE(dwButtons),
    QUILLOM_SAMPLE(dwButtonNumber),
    QUILLOM_SAMPLE(dwPOV),
    QUILLOM_SAMPLE(dwReserved1),
    QUILLOM_SAMPLE(dwReserved2),
    QUILLOM_FIELD(PadId),
    QUILLOM_FIELD(HeldTapKey),
    QUILLOM_FIELD(AxisCentreX),
    QUILLOM_FIELD(AxisCentreY),
    QUILLOM_FIELD(AxisSpanX),
    QUILLOM_FIELD(AxisSpanY),
    QUILLOM_FIELD(CentreX),
    QUILLOM_FIELD(CentreY),
    QUILLOM_FIELD(WalkRadius),
    QUILLOM_FIELD(AttackRadius),
    QUILLOM_FIELD(MoveX),
    QUILLOM_FIELD(MoveY),
    QUILLOM_FIELD(AttackX),
    QUILLOM_FIELD(AttackY),
    QUILLOM_FIELD(ExtendedAxis),
    QUILLOM_FIELD(FollowHeld),
    QUILLOM_FIELD(HeldFollowKey),
    QUILLOM_FIELD(AutoAttackHeld),
    QUILLOM_FIELD(LeftClickHeld),
    QUILLOM_FIELD(RightClickHeld),
    QUILLOM_FIELD(PovUpHeld),
    QUILLOM_FIELD(PovDownHeld),
    QUILLOM_FIELD(PovLeftHeld),
    QUILLOM_FIELD(PovRightHeld),
    QUILLOM_FIELD(HeldPovUpKey),
    QUILLOM_FIELD(HeldPovDownKey),
    QUILLOM_FIELD(HeldPovLeftKey),
    QUILLOM_FIELD(HeldPovRightKey),
    QUILLOM_FIELD(MouseLocked),
    QUILLOM_FIELD(CursorSpeed),
    QUILLOM_FIELD(SpeedTicks),
    QUILLOM_FIELD(RangedMode),
    QUILLOM_FIELD(ShiftAttackHeld),
    QUILLOM_FIELD(AnalogMode),
    QUILLOM_FIELD(SimulationOn),
    QUILLOM_FIELD(MouseSpeed),
    QUILLOM_FIELD(TickBusy),
    QUILLOM_FIELD(ReleasedInTick),
    QUILLOM_FIELD(WalkRadiusMax),
    QUILLOM_FIELD(DpadMoves),
    QUILLOM_FIELD(TriggerKey1),
    QUILLOM_FIELD(TriggerKey2),
    QUILLOM_FIELD(Trigger1Rest),
    QUILLOM_FIELD(Trigger2Rest),
    QUILLOM_FIELD(Trigger1Held),
    QUILLOM_FIELD(Trigger2Held),
    QUILLOM_FIELD(HeldTriggerKey1),
    QUILLOM_FIELD(HeldTriggerKey2),
    QUILLOM_FIELD(PovDownKeySent),
};

#undef QUILLOM_FIELD
#undef QUILLOM_SAMPLE

struct Array {
    std::string_view name;
    int32_t size;
    FieldRef (*get)(MapperState&, int32_t k);
};

const Array kArrays[] = {
    {"ButtonKeys", kPadButtons,
     [](MapperState& s, int32_t k) -> FieldRef { return &s.ButtonKeys[k]; }},
    {"ButtonAuto", kPadButtons,
     [](MapperState& s, int32_t k) -> FieldRef { return &s.ButtonAuto[k]; }},
    {"Pressed", kPadButtons, [](MapperState& s, int32_t k) -> FieldRef { return &s.Pressed[k]; }},
    {"Latched", kPadButtons, [](MapperState& s, int32_t k) -> FieldRef { return &s.Latched[k]; }},
    {"HeldButtonKeys", kPadButtons,
     [](MapperState& s, int32_t k) -> FieldRef { return &s.HeldButtonKeys[k]; }},
    {"PovAngles", kPovAngleCount,
     [](MapperState& s, int32_t k) -> FieldRef { return &s.PovAngles[k]; }},
};

} // namespace

std::optional<FieldRef> FindField(MapperState& s, std::string_view name) {
    for (const Scalar& f : kScalars) {
        if (f.name == name) {
            return f.get(s);
        }
    }
    const auto open = name.find('[');
    if (open == std::string_view::npos || name.size() < open + 3 || name.back() != ']') {
        return std::nullopt;
    }
    const std::string_view array = name.substr(0, open);
    const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    int32_t k = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    for (const Array& a : kArrays) {
        if (a.name == array) {
            if (k < 1 || k > a.size) {
                return std::nullopt;
            }
            return a.get(s, k);
        }
    }
    return std::nullopt;
}

std::string FieldText(const FieldRef& field) {
    if (auto* b = std::get_if<bool*>(&field)) {
        return **b ? "1" : "0";
    }
    if (auto* i = std::get_if<int32_t*>(&field)) {
        return std::to_string(**i);
    }
    return std::to_string(*std::get<uint32_t*>(field));
}

bool FieldAccepts(const FieldRef& field, int64_t value) {
    if (std::holds_alternative<bool*>(field)) {
        return value == 0 || value == 1;
    }
    if (std::holds_alternative<int32_t*>(field)) {
        return value >= std::numeric_limits<int32_t>::min() &&
               value <= std::numeric_limits<int32_t>::max();
    }
    return value >= 0 && value <= std::numeric_limits<uint32_t>::max();
}

bool SetField(const FieldRef& field, int64_t value) {
    if (!FieldAccepts(field, value)) {
        return false;
    }
    if (auto* b = std::get_if<bool*>(&field)) {
        **b = value == 1;
    } else if (auto* i = std::get_if<int32_t*>(&field)) {
        **i = int32_t(value);
    } else {
        *std::get<uint32_t*>(field) = uint32_t(value);
    }
    return true;
}

} // namespace quillom::replay
