// Centre tracking, the attack radius, projections onto the circles, step rescaling and the
// live radius adjustment.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/numeric.h"
#include "host/sim/sim_host.h"
#include "support/fake_controls.h"

namespace quillom {
namespace {

TEST(RoundToInt32, TiesGoToTheEvenNeighbour) {
    struct Case {
        double in;
        std::optional<int32_t> out;
    };
    const Case cases[] = {
        {10.5, 10},          {11.5, 12},          {-2.5, -2},        {-3.5, -4},
        {682.5, 682},        {344.5, 344},        {0.49999, 0},      {-0.5, 0},
        {2147483647.0, 2147483647},               {2147483647.5, std::nullopt},
        {-2147483648.0, -2147483648},             {-2147483648.6, std::nullopt},
        {1e300, std::nullopt},                    {std::nan(""), std::nullopt},
        {INFINITY, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
    }
}

} // namespace
} // namespace quillom
