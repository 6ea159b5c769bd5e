// Stone surfaces: a height field and a colour per pixel, lit afterwards as
// one relief, so that strata, chisel marks, cracks and the carved wells all
// catch the same light.
#pragma once

#include <cstdint>
#include <vector>

#include "make_archive/art_canvas.h"

namespace archive_maker {

struct Surface {
    Field height = make_field(ART_WIDTH, ART_HEIGHT);
    std::vector<Rgb> albedo = std::vector<Rgb>(ART_WIDTH * ART_HEIGHT);
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};

// Quarried rock: tilted strata of differing tints, a rough relief, patches of
// parallel chisel strokes, and a few cracks.
void paint_rock(Surface& surface, const Rect& area, std::uint32_t seed);

// Dressed stone: a smooth face worked all over with fine parallel tooling,
// for the lintel that carries the title.
void paint_dressed_stone(Surface& surface, const Rect& area, std::uint32_t seed);

// A dark polished stone, black with faint grey veins: calm enough for text.
void paint_polished_slab(Surface& surface, const Rect& area, std::uint32_t seed);

// Lowers the area by `depth` with a sloped rim `rim` pixels wide around it,
// as a well cut into the stone.
void cut_well(Surface& surface, const std::vector<Rect>& area, float depth, float rim);

// Lifts the area by `lift`, with a bevel `rim` pixels wide inside its edge,
// as a panel standing proud of the stone around it.
void raise_panel(Surface& surface, const Rect& area, float lift, float rim);

// Lights the surface into the canvas for every pixel of `area`.
void light_surface(const Surface& surface, ArtCanvas& canvas, const Rect& area, float steepness);

// The distance from (x, y) to the union of the rectangles, 0 inside.
float distance_to_rects(const std::vector<Rect>& rects, int x, int y);

}  // namespace archive_maker
