// The player's screenshot shows the picture at 4:3, as a VGA monitor did:
// 1600 x 1200, every pixel of the 320 x 200 picture a block of 5 x 6 pixels
// of the same palette index, with the same palette. The tests' own shots
// stay 320 x 200.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace {

TEST(Screenshot, AtFourByThreeEveryPixelIsAFiveBySixBlockOfTheSameIndex) {
    const GameDir dir = make_game_dir();
    const HeadlessRun run = run_headless(dir, "wait 2\nshot small.png\nshot 4:3 big.png\nkey q\nkey enter\nwait 2\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const Png small = read_png(dir.path / "small.png");
    const Png big = read_png(dir.path / "big.png");
    ASSERT_EQ(small.width, 320);
    ASSERT_EQ(small.height, 200);
    ASSERT_EQ(big.width, 1600);
    ASSERT_EQ(big.height, 1200);
    EXPECT_EQ(big.palette, small.palette);
    int differing = 0;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) differing += big.at(x, y) != small.at(x / 5, y / 6);
    EXPECT_EQ(differing, 0);
}

}  // namespace
