// The small font: glyphs five pixels square, capitals only, on a six-pixel
// advance, drawn in one colour over whatever the buffer holds.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/buffers.h"

constexpr int GLYPH_ADVANCE = 6;
constexpr int FIRST_GLYPH = 32;
constexpr int LAST_GLYPH = 126;

// Five bytes a glyph, bottom row first; bit 7 is the leftmost column.
extern const std::array<std::uint8_t, 475> SMALL_FONT;

// Draws the glyph of a character code; codes without a glyph draw nothing.
void draw_glyph(int x, int y, std::uint8_t code, std::uint8_t colour, ScreenBuffer& buffer);

// Draws the text up to its end or its first zero byte, one advance a
// character. No wrapping, no control characters.
void draw_text(int x, int y, std::string_view text, ScreenBuffer& buffer, std::uint8_t colour);
