// Reading text back from a screenshot: the glyphs of the small font at a
// place, in one colour.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "screen/font.h"
#include "support/headless_run.h"

// The text's glyph pixels are in the colour and no other pixel of its glyph
// cells is, so that a different text at the same place fails. Trailing
// blanks are not looked at: screens draw values over them.
inline ::testing::AssertionResult shows_text(const Png& shot, int x, int y, std::string_view text,
                                             std::uint8_t colour) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    ScreenBuffer expected{};
    draw_text(x, y, text, expected, 1);
    const int end = x + GLYPH_ADVANCE * static_cast<int>(text.size()) - 1;  // the last sixth column is not ours
    for (int row = y; row < y + 5; ++row)
        for (int column = x; column < end; ++column) {
            const bool lit = expected[static_cast<std::size_t>(row * SCREEN_WIDTH + column)] == 1;
            if (lit != (shot.at(column, row) == colour))
                return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << "): pixel ("
                                                     << column << ", " << row << ") is " << int{shot.at(column, row)};
        }
    return ::testing::AssertionSuccess();
}
