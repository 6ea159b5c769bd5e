// The window's enlargement: whole factors stay crisp, a box between two
// factors blends only where two source pixels meet.
#include <gtest/gtest.h>

#include <vector>

#include "backend.h"

namespace {

using namespace platform::sdl;

// Factor 3: output column o reads source column o/3 (outputs 3, 4 and 5 all read column 1), and a
// zero weight means no neighbour is mixed in.
TEST(SdlScaler, AWholeFactorRepeatsEverySourcePixelWithoutBlending) {
    const ScaleAxis axis = map_scale_axis(200, 600);
    for (int o = 0; o < 600; ++o) {
        EXPECT_EQ(axis.first[o], o / 3) << o;
        EXPECT_EQ(axis.weight[o], 0) << o;
    }
}

TEST(SdlScaler, BetweenFactorsOnlyTheSeamsBlend) {
    // The ratios are about 3.1, about 3.7 and barely above 1, so none is a whole factor.
    for (const auto& [source, output] : {std::pair{320, 1000}, std::pair{200, 733}, std::pair{320, 321}}) {
        const ScaleAxis axis = map_scale_axis(source, output);
        int blended = 0;
        for (int o = 0; o < output; ++o) {
            if (o > 0) {
                EXPECT_GE(axis.first[o], axis.first[o - 1]);
            }
            // A nonzero weight mixes first[o] with first[o] + 1, so that neighbour must still lie
            // inside the source.
            EXPECT_LT(axis.first[o] + (axis.weight[o] ? 1 : 0), source);
            blended += axis.weight[o] != 0;
        }
        EXPECT_EQ(axis.first[0], 0);
        // The last output column reaches the last source column, either directly or as the blend's
        // second pixel.
        EXPECT_EQ(axis.first[output - 1] + (axis.weight[output - 1] ? 1 : 0), source - 1);
        EXPECT_LE(blended, source) << source << " to " << output;  // at most one seam pixel each
    }
}

TEST(SdlScaler, APictureScaledByAWholeFactorIsExactAndChangesMapToTheirPixels) {
    constexpr int W = 4, H = 2;
    const std::vector<std::uint32_t> source = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,
                                               0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008};
    const ScaleAxis across = map_scale_axis(W, 8), down = map_scale_axis(H, 4);
    std::vector<std::uint32_t> out(8 * 4, 0);
    // The spans {0, 8} and {0, 4} cover the whole output, written in rows of 8 pixels.
    scale_picture(source, W, across, down, {0, 8}, {0, 4}, out.data(), 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(out[y * 8 + x], source[(y / 2) * W + x / 2]) << x << "," << y;
    // At factor 2, source column 2 lands on output columns 4 and 5, so the reported span must at
    // least cover them.
    const ScaleSpan changed = output_span(across, 2, 3);  // source column 2
    EXPECT_LE(changed.begin, 4);
    EXPECT_GE(changed.end, 6);
}

}  // namespace
