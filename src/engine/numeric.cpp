// SPDX-License-Identifier: GPL-3.0-or-later
// Real values to 32-bit integers, rounding ties to even, and wider integers that must fit in
// 32 bits: either the value, or nothing when it does not fit.
#include "engine/numeric.h"

#include <cmath>
#include <limits>

namespace quillom {

std::optional<int32_t> RoundToInt32(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    if (rounded < double(std::numeric_limits<int32_t>::min()) ||
        rounded > double(std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return int32_t(rounded);
}

std::optional<int32_t> FitInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return int32_t(value);
}

} // namespace quillom
