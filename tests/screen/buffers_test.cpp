/*
 * Checks the drawing helpers on a 320 x 200 ScreenBuffer, clipped at the screen edges. The
 * expectations fix a shared rule: fills such as fill_rect and fill_shaded_rect leave out the
 * larger corner's row and column, while frame_rect draws the closed outline through both corners.
 * Corner order never matters. Sprites skip their zero bytes.
 */
#include "screen/buffers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Box {
    int left, top, right, bottom;  // inclusive
};

// Counts the pixels of a colour inside and outside a box.
int count_colour(const ScreenBuffer& b, std::uint8_t colour, Box box, bool inside) {
    int n = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const bool in = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            if (in == inside && b[y * SCREEN_WIDTH + x] == colour) ++n;
        }
    return n;
}

TEST(Buffers, DialogBoxFillsInsideAndFramesTheClosedOutline) {
    ScreenBuffer b{};
    b.fill(7);
    // The fill covers 131 to 194 by 53 to 62, and the frame then paints over its left column and
    // top row. That leaves black only in 132 to 194 by 54 to 62, which is 63 by 9 pixels.
    fill_rect(131, 53, 195, 63, 0, b);
    frame_rect(131, 53, 195, 63, 15, b);
    EXPECT_EQ(count_colour(b, 0, {132, 54, 194, 62}, true), 63 * 9);
    EXPECT_EQ(count_colour(b, 0, {132, 54, 194, 62}, false), 0);
    // The outline: two rows of 65 and two columns of 9 between them.
    EXPECT_EQ(count_colour(b, 15, {131, 53, 195, 63}, true), 2 * 65 + 2 * 9);
    for (int x : {131, 195})
        for (int y : {53, 58, 63}) EXPECT_EQ(b[y * 320 + x], 15) << x << "," << y;
}

TEST(Buffers, RectanglesIgnoreCornerOrderAndEmptyFillsDrawNothing) {
    ScreenBuffer a{}, b{};
    fill_rect(10, 20, 30, 40, 5, a);
    fill_rect(30, 40, 10, 20, 5, b);
    frame_rect(50, 60, 70, 65, 6, a);
    frame_rect(70, 60, 50, 65, 6, b);
    EXPECT_EQ(a, b);
    ScreenBuffer empty{};
    // Equal x values, and then equal y values, give zero width or zero height, so nothing is
    // drawn.
    fill_rect(10, 5, 10, 90, 3, empty);
    fill_rect(10, 5, 90, 5, 3, empty);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 3), 0);
}

TEST(Buffers, DegenerateFramesAreLines) {
    ScreenBuffer b{};
    // A frame with equal x values draws one column of five pixels, each exactly once.
    frame_rect(10, 5, 10, 9, 4, b);
    EXPECT_EQ(std::count(b.begin(), b.end(), 4), 5);
    for (int y = 5; y <= 9; ++y) EXPECT_EQ(b[y * 320 + 10], 4);
    ScreenBuffer h{};
    frame_rect(10, 5, 14, 5, 4, h);
    EXPECT_EQ(std::count(h.begin(), h.end(), 4), 5);
    for (int x = 10; x <= 14; ++x) EXPECT_EQ(h[5 * 320 + x], 4);
}

TEST(Buffers, ShadedRowsFollowTheBaseAndRowCounter) {
    struct Case {
        std::uint8_t base;
        std::array<std::uint8_t, 6> rows;
    };
    // The expected rows fit base + (base + k) % 5 for row k. Base 19 at k = 0 gives 19 + 4 = 23,
    // and base 20 simply counts 20 to 24 and then wraps.
    for (const Case& c : {Case{20, {20, 21, 22, 23, 24, 20}}, Case{19, {23, 19, 20, 21, 22, 23}}}) {
        ScreenBuffer b{};
        fill_shaded_rect(100, 10, 103, 16, c.base, b);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(b[(10 + k) * 320 + 100], c.rows[k]) << int(c.base) << " row " << k;
            EXPECT_EQ(b[(10 + k) * 320 + 102], c.rows[k]);
            EXPECT_EQ(b[(10 + k) * 320 + 103], 0);  // the larger column stays
        }
        EXPECT_EQ(b[16 * 320 + 100], 0);  // and the larger row
    }
}

TEST(Buffers, BombSpriteKeepsPixelsUnderItsTransparentBytes) {
    ScreenBuffer b{};
    b.fill(77);
    draw_sprite5(40, 50, BOMB_SPRITE, b);
    // The test expects 17 of the 25 sprite pixels to be non-transparent.
    int changed = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const std::uint8_t v = b[(50 + r) * 320 + 40 + c];
            if (BOMB_SPRITE[r * 5 + c] == 0)
                EXPECT_EQ(v, 77);
            else
                EXPECT_EQ(v, BOMB_SPRITE[r * 5 + c]);
            changed += v != 77;
        }
    EXPECT_EQ(changed, 17);
}

TEST(Buffers, DrawingOffTheScreenNeverWritesOutsideTheBuffer) {
    ScreenBuffer b{};
    // The frame lies wholly off screen, the sprite only partly on it, and the pixel just past the
    // right edge. b[0] and pixel (319, 197) must keep the fill colour.
    fill_rect(-50, -50, 400, 300, 9, b);
    frame_rect(-1, -1, 320, 200, 3, b);
    draw_sprite5(318, 198, BOMB_SPRITE, b);
    put_pixel(320, 0, 1, b);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(b[SCREEN_BYTES - 1 - 2 * 320], 9);
}

}  // namespace
