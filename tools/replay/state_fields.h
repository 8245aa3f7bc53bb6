// SPDX-License-Identifier: GPL-3.0-or-later
// MapperState's fields reached by their names, as a debugger would: "WalkRadius",
// "ButtonKeys[3]", "Sample.dwPOV". The replay tool prints and sets them through this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/mapper_state.h"

namespace quillom::replay {

// One field of one MapperState: a signed 32-bit integer, a flag, or an unsigned 32-bit value
// of the pad sample.
using FieldRef = std::variant<int32_t*, bool*, uint32_t*>;

// The field called `name`; nothing when no field has that name or an index is out of range.
std::optional<FieldRef> FindField(MapperState& s, std::string_view name);

// The field's value as the replay tool prints it: flags as 0 or 1, numbers in decimal.
std::string FieldText(const FieldRef& field);

// Whether the field's type holds `value`: 0 or 1 for a flag, the 32-bit range for a number.
bool FieldAccepts(const FieldRef& field, int64_t value);

// Stores `value` in the field; false (nothing stored) when the value does not fit its type.
bool SetField(const FieldRef& field, int64_t value);

} // namespace quillom::replay
