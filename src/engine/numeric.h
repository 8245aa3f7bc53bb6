// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions to the engine's 32-bit integers. Every real value that becomes an int32 goes
// through RoundToInt32, so that rounding and range are decided in one place.
#pragma once

#include <cstdint>
#include <optional>

namespace quillom {

// Nearest integer, ties to the even neighbour (10.5 -> 10, 11.5 -> 12, -2.5 -> -2).
// Empty for NaN, an infinity, or a result outside the int32 range: the caller then skips the
// step that needed the value.
std::optional<int32_t> RoundToInt32(double value);

// An integer result that must fit in int32; empty when it does not.
std::optional<int32_t> FitInt32(int64_t value);

} // namespace quillom
