/*
 * Checks the shape table and the random picks. The tests cover which shapes a settings' flags
 * enable, that picks come only from the enabled set, the table's bounds and greys, colours by look
 * and rotation kinds, and that the generator repeats from a seed.
 */
#include "engine/shapes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

Settings with_flags(std::uint16_t extra) {
    Settings s;
    // The basic shapes always get flag 1, and the rest get the given flag.
    for (int shape = 0; shape < SHAPE_COUNT; ++shape) s.shape_enabled[shape] = shape < BASIC_SHAPE_COUNT ? 1 : extra;
    return s;
}

TEST(Shapes, EnabledSetFollowsTheLowByteOfEachFlag) {
    struct Case {
        std::uint16_t extra_flag;
        int count;
    };
    // Only a low byte of 1 enables the extra shapes: 1 and 0x0101 give all 31, while 2 and 0x0100
    // leave the basic 7. The set always lists the shapes in order.
    for (const Case& c : {Case{0, 7}, Case{1, 31}, Case{2, 7}, Case{0x0101, 31}, Case{0x0100, 7}}) {
        EnabledShapes set;
        build_enabled_shapes(with_flags(c.extra_flag), set);
        ASSERT_EQ(set.count, c.count) << c.extra_flag;
        for (int i = 0; i < set.count; ++i) EXPECT_EQ(set.shapes[i], i);
    }
}

TEST(Shapes, AFileWithNoShapeEnabledStillPlaysTheBasicShapes) {
    EnabledShapes set;
    // Default Settings enable nothing, yet the basic seven are still in the set.
    build_enabled_shapes(Settings{}, set);
    EXPECT_EQ(set.count, 7);
}

TEST(Shapes, RandomPicksComeFromTheSetAndReachEveryShape) {
    Settings s = with_flags(0);
    s.shape_enabled[18] = 1;
    EnabledShapes set;
    build_enabled_shapes(s, set);
    RandomGenerator random;
    seed_random(random, 4711);
    std::set<int> seen;
    // Two thousand picks from the eight enabled shapes reach every one of them and nothing else.
    for (int i = 0; i < 2000; ++i) seen.insert(pick_random_shape(set, random));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 18}));
}

TEST(Shapes, TableHoldsEveryShapeInsideItsFourByThreeBox) {
    for (int shape = 0; shape < SHAPE_COUNT; ++shape) {
        const ShapeDef& def = SHAPE_TABLE[shape];
        EXPECT_GE(def.block_count, 2);
        EXPECT_LE(def.block_count, 6);
        EXPECT_GE(def.pivot, 1);
        EXPECT_LE(def.pivot, def.block_count);
        // The greys repeat every seven shapes, starting at 19.
        EXPECT_EQ(def.grey, 19 + shape % 7) << shape;
        for (int k = 0; k < def.block_count; ++k) {
            EXPECT_LE(def.offsets[k].dx, 3);
            EXPECT_LE(def.offsets[k].dy, 2);
        }
    }
    EXPECT_EQ(SHAPE_TABLE[18].offsets[1].dx, 2);  // two blocks with a gap
}

TEST(Shapes, ColourByLookAndRotationKinds) {
    EXPECT_EQ(shape_colour(6, 1), 1);
    // In grey look shape 6 takes 25, which is 19 + 6.
    EXPECT_EQ(shape_colour(6, 0), 25);
    EXPECT_EQ(rotation_kind(6), RotationKind::NONE);
    for (int shape : {0, 3, 4, 8, 9, 21, 22}) EXPECT_EQ(rotation_kind(shape), RotationKind::ALTERNATE);
    for (int shape : {1, 2, 5, 7, 10, 30}) EXPECT_EQ(rotation_kind(shape), RotationKind::STEP);
}

TEST(Random, SameSeedSameNumbersAndAllNonNegative) {
    RandomGenerator a, b;
    seed_random(a, 99);
    seed_random(b, 99);
    int odd = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t v = next_random(a);
        EXPECT_EQ(v, next_random(b));
        EXPECT_GE(v, 0);
        odd += v % 2;
    }
    // About half of 1000 values should be odd; the bounds allow 400 to 600.
    EXPECT_GT(odd, 400);  // the low bit is as random as the others
    EXPECT_LT(odd, 600);
}

}  // namespace
