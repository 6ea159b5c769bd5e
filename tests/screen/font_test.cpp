/*
 * Checks draw_text on 320-wide ScreenBuffers that start zeroed or filled. Lower case draws the
 * capitals, spaces and codes without a glyph leave pixels alone, and text sets only its own pixels
 * in the given colour. Each character moves the pen six pixels right. The helper lit counts the
 * pixels a string touched.
 */
#include "screen/font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts non-zero bytes, so it only means "pixels drawn" on a buffer that started all zero and was
// drawn in a non-zero colour.
int lit(const ScreenBuffer& b) { return static_cast<int>(SCREEN_BYTES - std::count(b.begin(), b.end(), 0)); }

TEST(Font, GlyphRowsAreStoredBottomFirst) {
    ScreenBuffer b{};
    draw_text(10, 20, "T", b, 15);  // top row F8, then a column of 20
    // Pixels are indexed y * 320 + x, so the top row of T covers x 10 to 14 at y 20.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(b[20 * 320 + 10 + j], 15);
    for (int i = 1; i < 5; ++i) {
        // The stem sits two columns right of the origin for rows 21 to 24, with column 11 left
        // clear beside it.
        EXPECT_EQ(b[(20 + i) * 320 + 12], 15);
        EXPECT_EQ(b[(20 + i) * 320 + 11], 0);
    }
    // Five top pixels plus four stem pixels make nine, so nothing else was drawn.
    EXPECT_EQ(lit(b), 9);
}

TEST(Font, LowerCaseDrawsCapitalsAndSpacesDrawNothing) {
    ScreenBuffer lower{}, upper{};
    draw_text(3, 4, "game over! {|}", lower, 12);
    draw_text(3, 4, "GAME OVER! {|}", upper, 12);
    // The two strings share their punctuation, so equal buffers mean each lower-case letter drew
    // exactly its capital.
    EXPECT_EQ(lower, upper);
    ScreenBuffer blank{};
    draw_text(0, 0, "", blank, 1);
    draw_text(0, 0, "   ", blank, 1);
    // Neither the empty string nor spaces set a single pixel.
    EXPECT_EQ(lit(blank), 0);
}

TEST(Font, CharactersAdvanceSixPixelsAndLeaveTheSixthColumn) {
    ScreenBuffer pair{}, second{};
    draw_text(50, 60, "HH", pair, 9);
    draw_text(56, 60, "H", second, 9);
    for (int y = 60; y < 65; ++y) {
        // Column 55 is the sixth column of the first H and stays clear as the gap.
        EXPECT_EQ(pair[y * 320 + 55], 0);
        // The second H, placed at 50 + 6, must match one drawn alone at 56.
        for (int x = 56; x < 62; ++x) EXPECT_EQ(pair[y * 320 + x], second[y * 320 + x]);
    }
}

TEST(Font, TextHasNoBackgroundAndTheLastColourWins) {
    ScreenBuffer b{};
    b.fill(3);
    draw_text(0, 0, "8", b, 10);
    draw_text(0, 0, "8", b, 11);
    // The second draw covered every pixel of the first, and pixels outside the glyph keep the fill
    // of 3, so no background is painted.
    EXPECT_EQ(std::count(b.begin(), b.end(), 10), 0);
    EXPECT_EQ(std::count(b.begin(), b.end(), 11), 13);  // 70 88 70 88 70
}

TEST(Font, CodesWithoutAGlyphDrawNothingButStillAdvance) {
    ScreenBuffer b{}, expected{};
    const char text[] = {'\x01', '\x7f', '\xc8', 'A', 0};
    draw_text(0, 0, text, b, 5);
    // The text has three glyphless codes before A, and A lands at 3 × 6 = 18, so each of them
    // still moved the pen.
    draw_text(18, 0, "A", expected, 5);
    EXPECT_EQ(b, expected);
}

}  // namespace
