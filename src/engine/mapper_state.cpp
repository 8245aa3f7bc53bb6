// SPDX-License-Identifier: GPL-3.0-or-later
// The default profile and the start-up values of the mapper's state, and the checks that keep
// the field table in step with the struct.
#include "engine/mapper_state.h"

#include <iterator>

namespace quillom {

namespace {

// --- The field tables cover their structs -----------------------------------------------------
// A field added to MapperState breaks the binding below, which names as many fields as the struct
// has. Once it names one more, kMapperStateFieldCount is one short and the table must grow a row
// for the new field; a row that repeats another is refused by the check after it. So every field
// has exactly one row.
constexpr std::size_t kMapperStateFieldCount = 74;

[[maybe_unused]] void CountMapperStateFields(MapperState& s) {
    [[maybe_unused]] auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16,
                            f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30,
                            f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44,
                            f45, f46, f47, f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58,
                            f59, f60, f61, f62, f63, f64, f65, f66, f67, f68, f69, f70, f71, f72,
                            f73, f74] = s;
}

// The sample's thirteen fields and its room.
[[maybe_unused]] void CountSampleFields(JoyInfoEx& sample) {
    [[maybe_unused]] auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, room] = sample;
}

constexpr const void* AddressOf(MapperState& s, const FieldMember& member) {
    return std::visit([&](auto m) -> const void* { return &(s.*m); }, member);
}

constexpr bool RowsNameDistinctFields() {
    MapperState s{};
    for (std::size_t i = 0; i < std::size(kStateFields); ++i) {
        for (std::size_t j = i + 1; j < std::size(kStateFields); ++j) {
            if (AddressOf(s, kStateFields[i].member) == AddressOf(s, kStateFields[j].member)) {
                return false;
            }
        }
    }
    JoyInfoEx sample{};
    for (std::size_t i = 0; i < std::size(kSampleFields); ++i) {
        for (std::size_t j = i + 1; j < std::size(kSampleFields); ++j) {
            if (&(sample.*kSampleFields[i].member) == &(sample.*kSampleFields[j].member)) {
                return false;
            }
        }
    }
    return true;
}

static_assert(std::size(kStateFields) == kMapperStateFieldCount,
              "kStateFields needs one row for every field of MapperState");
static_assert(std::size(kSampleFields) + 1 == 14,
              "kSampleFields needs one row for every field of JoyInfoEx but its room");
static_assert(RowsNameDistinctFields(), "two rows of a field table name the same field");

// A stored field has a place in the file and a live one none; a range comes with numbers only,
// and the value taken within it needs a range.
constexpr bool RowsDescribeTheirFields() {
    for (const StateField& row : kStateFields) {
        const bool placed = row.place.line >= 1 && row.place.item >= 1;
        if (placed != (row.use == FieldUse::kProfile)) {
            return false;
        }
        const bool number = std::holds_alternative<int32_t MapperState::*>(row.member);
        if ((row.range && !number) || (row.in_range != nullptr && !row.range)) {
            return false;
        }
        if (row.zero_reads_as_default && row.restored.kind != FieldDefault::Kind::kValue) {
            return false;
        }
    }
    return true;
}
static_assert(RowsDescribeTheirFields(), "a row of the field table describes its field wrongly");

// --- The held flags cover what is held ----------------------------------------------------------
// A flag that holds something down is named "...Held", and the code a key went down with
// "Held...": a field so named must be a held flag, or the code one of them holds, so that
// nothing the engine holds can be left out of the release of everything held.

constexpr bool NamesHeldCode(const StateField& code_row) {
    for (const StateField& row : kStateFields) {
        for (const HeldCode& code : row.held.holds) {
            const bool key_at =
                code.kind == HeldCode::Kind::kKeyAt || code.kind == HeldCode::Kind::kBoundKeyAt;
            if (key_at && code.code_field == code_row.member) {
                return true;
            }
        }
    }
    return false;
}

constexpr bool HeldFieldsAreListed() {
    for (const StateField& row : kStateFields) {
        if (row.name.ends_with("Held") && !row.IsHeldFlag()) {
            return false;
        }
        if (row.name.starts_with("Held") && !NamesHeldCode(row)) {
            return false;
        }
    }
    return true;
}

// A held flag is live state: a flag, one flag for each pad button, or a code held while it is
// not 0. A key it holds is in a number for a single flag and in one for each pad button for
// the buttons' flags.
constexpr bool HeldFlagsDescribeWhatTheyHold() {
    for (const StateField& row : kStateFields) {
        if (!row.IsHeldFlag()) {
            continue;
        }
        const bool each =
            std::holds_alternative<OneBased<bool, kPadButtons> MapperState::*>(row.member);
        const bool single = std::holds_alternative<bool MapperState::*>(row.member) ||
                            std::holds_alternative<int32_t MapperState::*>(row.member);
        if (row.use != FieldUse::kLive || (!each && !single)) {
            return false;
        }
        for (const HeldCode& code : row.held.holds) {
            if (code.kind != HeldCode::Kind::kKeyAt && code.kind != HeldCode::Kind::kBoundKeyAt) {
                continue;
            }
            const bool code_each =
                std::holds_alternative<OneBased<int32_t, kPadButtons> MapperState::*>(
                    code.code_field);
            const bool code_single =
                std::holds_alternative<int32_t MapperState::*>(code.code_field);
            if (each ? !code_each : !code_single) {
                return false;
            }
        }
    }
    for (std::size_t place = 1; place <= kHeldFlagCount; ++place) {
        int rows = 0;
        for (const StateField& row : kStateFields) {
            rows += std::size_t(row.held.release) == place ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return true;
}

static_assert(HeldFieldsAreListed(),
              "a field named as a held flag (...Held) or as the code a key went down with "
              "(Held...) needs its place among the held flags of kStateFields");
static_assert(HeldFlagsDescribeWhatTheyHold(),
              "a held flag describes what it holds wrongly, or the held flags' release places "
              "are not 1 to their number, each once");

} // namespace

void ApplyStartupValues(MapperState& s, int32_t mouse_speed_bar_value) {
    s.AxisCentreX = 32767;
    s.AxisCentreY = s.AxisCentreX;
    s.AxisSpanX = s.AxisCentreX;
    s.AxisSpanY = s.AxisCentreX;
    s.MouseSpeed = mouse_speed_bar_value;
    s.PadId = kNoPad;
    s.Sample.dwSize = kSampleSize;
    s.Sample.dwFlags = kJoyReturnAll;
    s.CentreTracked = true;
    for (const StateField& row : kStateFields) {
        if (row.in_range != nullptr) {
            s.*row.in_range = row.range->min;
        }
    }
}

void RestoreDefaults(MapperState& s) {
    for (const StateField& row : kStateFields) {
        const FieldDefault& d = row.restored;
        if (d.kind == FieldDefault::Kind::kKept) {
            continue;
        }
        for (int32_t k = 1; k <= ElementCount(row.member); ++k) {
            const int32_t value = d.kind == FieldDefault::Kind::kEach ? d.each(k) : d.value;
            std::visit([&]<typename T>(T* element) { *element = T(value); },
                       *ElementOf(s, row.member, k));
        }
    }
}

bool AnythingHeld(const MapperState& s) {
    for (const StateField* row : kHeldFlags) {
        for (int32_t k = 1; k <= ElementCount(row->member); ++k) {
            if (HeldAt(s, *row, k)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace quillom
