// SPDX-License-Identifier: GPL-3.0-or-later
// MapperState's fields by name, from the engine's field table: a number or a flag by its name,
// an array's element by its index from 1 ("ButtonKeys[3]"), a field of the pad sample after
// the sample's name ("Sample.dwPOV").
#include "state_fields.h"

#include <charconv>
#include <limits>

namespace quillom::replay {

namespace {

// Rewraps the pointer an element holds as a FieldRef. Each pointer type FieldElement can hold must
// convert to a FieldRef alternative, or this stops compiling.
FieldRef Ref(const FieldElement& element) {
    return std::visit([](auto* p) -> FieldRef { return p; }, element);
}

// "Name[k]" split into the name and k; nothing when `name` is not indexed that way.
std::optional<std::pair<std::string_view, int32_t>> SplitIndex(std::string_view name) {
    const auto open = name.find('[');
    // The shortest index, "[k]", takes three characters from the bracket on, so "ButtonKeys[]" is
    // refused here, before its empty digits are parsed.
    if (open == std::string_view::npos || name.size() < open + 3 || name.back() != ']') {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    int32_t k = 0;
    // A minus sign passes, so "[-1]" yields -1 and the range is left to ElementOf. Trailing
    // characters ("[3x]") or a number beyond 32 bits give nothing.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return std::pair(name.substr(0, open), k);
}

} // namespace

std::optional<FieldRef> FindField(MapperState& s, std::string_view name) {
    for (const StateField& f : kStateFields) {
        // A bare array name is passed over here, so "ButtonKeys" without an index finds nothing. A
        // plain field counts as its own element 1.
        if (f.name == name && !IsArray(f.member)) {
            if (const std::optional<FieldElement> element = ElementOf(s, f.member, 1)) {
                return Ref(*element);
            }
        }
        const auto* sample = std::get_if<JoyInfoEx MapperState::*>(&f.member);
        // The length test comes first because it keeps the look at the character after the
        // sample's name inside the view.
        if (sample != nullptr && name.size() > f.name.size() && name.starts_with(f.name) &&
            name[f.name.size()] == '.') {
            JoyInfoEx& record = s.**sample;
            for (const SampleField& part : kSampleFields) {
                if (name.substr(f.name.size() + 1) == part.name) {
                    return &(record.*part.member);
                }
            }
        }
    }
    const auto indexed = SplitIndex(name);
    if (!indexed) {
        return std::nullopt;
    }
    for (const StateField& f : kStateFields) {
        // An index after a field that is no array matches nothing.
        if (f.name == indexed->first && IsArray(f.member)) {
            if (const std::optional<FieldElement> element =
                    ElementOf(s, f.member, indexed->second)) {
                return Ref(*element);
            }
            return std::nullopt;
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

// Taking int64_t lets one parameter cover both number types: 4294967295 fits the unsigned field
// but not the signed one, and -1 the other way round.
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
    // Checked before the casts below, which would otherwise wrap a value that is too large.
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
