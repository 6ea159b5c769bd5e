// Finishing touches painted over the lit stone: gilded carved letters, the
// glowing ore vein and the gems whose facets use the menu's rotating palette
// entries, and the soft glow around them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "make_archive/art_canvas.h"
#include "make_archive/carved_font.h"

namespace archive_maker {

// The six entries the main menu rotates, in the order of its rotation: each
// step, every entry takes the colour its predecessor had, so a pattern laid
// out in this order moves one place forward per step.
constexpr std::array<int, 6> CYCLE_ENTRIES = {1, 32, 55, 126, 127, 197};

// Gold from its shadowed facets through its body colour to the glint, for a
// facet lit `light` (1 on a level face).
Rgb gold_for_light(float light);

// Gold leaf laid into a carving, shaded by the carving's facets.
void gild_carving(ArtCanvas& canvas, const Carving& carving);

// A vein of crystal running from x_left to x_right, starting at row `start`
// and climbing `rise` rows per column, its core in the rotating entries (the
// light runs rightwards) with a blue glow in the stone around it. Nothing is
// drawn outside `clip`.
struct VeinPath {
    int x_left = 0, x_right = 0;
    float start = 0, rise = 0;
    int clip_top = 0, clip_bottom = ART_HEIGHT - 1;
};
void draw_glowing_vein(ArtCanvas& canvas, const VeinPath& path, std::uint32_t seed);

// A small cut gem, its facets in the rotating entries so that a glint runs
// round it; `phase` shifts where the glint starts.
void draw_gem(ArtCanvas& canvas, int centre_x, int centre_y, int radius, int phase);

// Darkens or tints the stone around a point with a soft halo.
void add_glow(ArtCanvas& canvas, float centre_x, float centre_y, float radius, Rgb colour, float strength);

}  // namespace archive_maker
