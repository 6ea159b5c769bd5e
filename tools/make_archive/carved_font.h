// Block capitals for carving into stone: each letter is a few polygons on a
// grid 7 units wide and 9 high with strokes 2 units thick. A text is laid out
// in a rectangle of the canvas, rasterised finer than the pixels, and cut as
// a V groove: the depth of a point is its distance from the letter's edge,
// so each stroke gets two facets that the light picks out.
#pragma once

#include <string_view>

#include "make_archive/art_canvas.h"

namespace archive_maker {

constexpr float GLYPH_UNITS_WIDE = 7.0f;
constexpr float GLYPH_UNITS_HIGH = 9.0f;

// Letters A..Z that the pictures use, and space; others draw nothing.
bool glyph_covers(char letter, float u, float v);

struct TextPlacement {
    float left = 0, top = 0;  // the first letter's box, in pixels
    float unit = 1;           // pixels per glyph unit
    float gap = 1;            // glyph units between letters
};

float text_width(std::string_view text, float unit, float gap);

// Per pixel of the rectangle (left, top, width, height): how much of the
// pixel the letters cover, how brightly their facets are lit there (1 for a
// level face), how deep the cut is (pixels), and how much of the pixel is
// the narrow lip of stone just outside a letter.
struct Carving {
    int left = 0, top = 0;
    Field coverage, light, depth, lip;
};

// `max_depth` flattens the groove floor of wide strokes; `steepness` is the
// groove's slope.
Carving carve_text(std::string_view text, const TextPlacement& placement, int left, int top, int width, int height,
                   float max_depth, float steepness);

// For each cell of the mask (> 0.5 inside), the distance to the nearest cell
// outside it; 0 outside.
Field distance_to_outside(const Field& mask);

}  // namespace archive_maker
