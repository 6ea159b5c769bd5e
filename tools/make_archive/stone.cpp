#include "make_archive/stone.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "make_archive/noise.h"

namespace archive_maker {
namespace {

constexpr float PI = 3.14159265f;

// The tints of the strata, from a cool grey to a warm buff.
constexpr std::array<Rgb, 6> STRATA_TINTS = {{
    {0.50f, 0.49f, 0.47f},
    {0.56f, 0.51f, 0.44f},
    {0.45f, 0.44f, 0.44f},
    {0.60f, 0.53f, 0.43f},
    {0.52f, 0.47f, 0.42f},
    {0.47f, 0.46f, 0.48f},
}};

std::size_t index_of(int x, int y) { return static_cast<std::size_t>(y) * ART_WIDTH + x; }

// Scalloped grooves left by a chisel driven along one direction; each cell
// of a coarse cellular pattern was worked at its own angle, some not at all.
float chisel_marks(float x, float y, std::uint32_t seed) {
    const Worley cell = worley(x / 26.0f, y / 26.0f, seed);
    const float strength = hash_unit(cell.cell_x, cell.cell_y, seed + 7);
    if (strength < 0.35f) return 0.0f;
    const float angle = PI * (0.15f + 0.35f * hash_unit(cell.cell_x, cell.cell_y, seed + 11));
    const float along = x * std::cos(angle) + y * std::sin(angle);
    const float across = -x * std::sin(angle) + y * std::cos(angle);
    const float t = along / 3.4f + 0.8f * value_noise(across / 5.0f, along / 9.0f, seed + 3);
    const float f = t - std::floor(t);
    const float edge_fade = smoothstep(0.0f, 0.12f, cell.second - cell.nearest);
    return (f - 0.5f) * (f - 0.5f) * 4.0f * (strength - 0.35f) * 1.6f * edge_fade;
}

// Rock split along fractures: each cell of a coarse cellular pattern is a
// face tilted its own way, so the light breaks at the cell edges.
float split_facets(float x, float y, std::uint32_t seed) {
    constexpr float CELL_X = 34.0f, CELL_Y = 26.0f;
    const float wx = x + 5.0f * (fbm(x / 25.0f, y / 25.0f, seed + 1, 2) - 0.5f);
    const Worley cell = worley(wx / CELL_X, y / CELL_Y, seed);
    const float tilt_x = 0.16f * (hash_unit(cell.cell_x, cell.cell_y, seed + 2) - 0.5f);
    const float tilt_y = 0.16f * (hash_unit(cell.cell_x, cell.cell_y, seed + 3) - 0.5f);
    const float raise = 2.0f * hash_unit(cell.cell_x, cell.cell_y, seed + 4);
    const float cx = CELL_X * static_cast<float>(cell.cell_x), cy = CELL_Y * static_cast<float>(cell.cell_y);
    return raise + tilt_x * (x - cx) + tilt_y * (y - cy);
}

// Dark thin cracks along some of the edges of a cellular pattern.
float crack_depth(float x, float y, std::uint32_t seed) {
    const float wobble_x = x + 6.0f * (fbm(x / 20.0f, y / 20.0f, seed + 31, 3) - 0.5f);
    const float wobble_y = y + 6.0f * (fbm(x / 20.0f, y / 20.0f, seed + 37, 3) - 0.5f);
    const Worley cell = worley(wobble_x / 48.0f, wobble_y / 40.0f, seed + 41);
    const float edge = 1.0f - smoothstep(0.0f, 0.035f, cell.second - cell.nearest);
    const float gate = smoothstep(0.50f, 0.62f, fbm(x / 60.0f, y / 60.0f, seed + 43, 3));
    return edge * gate;
}

// The bed of the strata a point lies in: gently tilted, warped bands of
// uneven thickness.
struct Bed {
    Rgb tint;
    float ledge = 0;   // how far this bed stands out
    float within = 0;  // 0 at the bed's top parting, towards 1 at its foot
};

Bed bed_at(float x, float y, std::uint32_t seed) {
    const float warp = 10.0f * (fbm(x / 110.0f, y / 70.0f, seed + 1, 3) - 0.5f);
    const float s = y + warp + x * 0.06f;
    const float position = s / 13.0f + 0.9f * fbm(s / 40.0f, 0.5f, seed + 2, 2);
    const int layer = static_cast<int>(std::floor(position));
    return {STRATA_TINTS[hash_2d(layer, 0, seed + 3) % STRATA_TINTS.size()], 1.6f * hash_unit(layer, 1, seed + 4),
            position - static_cast<float>(layer)};
}

// Fine mineral grains: a share of the pixels a little lighter, as many a
// little darker.
float grain_tone(int x, int y, std::uint32_t seed, float share, float lighter, float darker) {
    const float grain = hash_unit(x, y, seed);
    if (grain > 1.0f - share) return lighter;
    if (grain < share) return darker;
    return 1.0f;
}

float rock_height(int x, int y, const Bed& bed, float crack, std::uint32_t seed) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float h = bed.ledge;
    h -= 1.4f * (1.0f - smoothstep(0.0f, 0.10f, bed.within));  // the parting is a shallow groove
    h += split_facets(fx, fy, seed + 13);
    h += 2.4f * fbm(fx / 16.0f, fy / 13.0f, seed + 5, 4);
    h += 0.7f * value_noise(fx / 2.0f, fy / 2.0f, seed + 6);
    h += 0.35f * hash_unit(x, y, seed + 14);
    h += 0.6f * chisel_marks(fx, fy, seed + 7);
    return h - 2.0f * crack;
}

Rgb rock_colour(int x, int y, const Bed& bed, float crack, std::uint32_t seed) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float tone = 0.82f + 0.30f * fbm(fx / 34.0f, fy / 22.0f, seed + 9, 3);
    tone *= grain_tone(x, y, seed + 10, 0.06f, 1.12f, 0.80f);
    tone *= 1.0f - 0.55f * crack;
    tone *= 1.0f - 0.12f * (1.0f - smoothstep(0.0f, 0.08f, bed.within));
    // Iron stains the rock rusty in patches.
    const float rust = smoothstep(0.55f, 0.8f, fbm(fx / 50.0f, fy / 30.0f, seed + 12, 3));
    return scale(blend(bed.tint, Rgb{0.58f, 0.42f, 0.30f}, 0.45f * rust), tone);
}

// Each stroke of the boaster leaves a shallow scallop; the strokes run
// steeply from top right to bottom left, wander a little and fade in and out.
float boasted_strokes(float x, float y, std::uint32_t seed) {
    constexpr float ANGLE = 1.05f;
    const float along = x * std::cos(ANGLE) + y * std::sin(ANGLE);
    const float across = -x * std::sin(ANGLE) + y * std::cos(ANGLE);
    const float t = along / 2.6f + 0.9f * value_noise(across / 7.0f, along / 14.0f, seed + 1);
    const float f = t - std::floor(t);
    return (f - 0.5f) * (f - 0.5f) * 4.0f *
           smoothstep(0.25f, 0.65f, value_noise(across / 6.0f, along / 5.0f, seed + 2));
}

float dressed_crack(float x, float y, std::uint32_t seed) {
    return crack_depth(x, y, seed + 5) * smoothstep(0.62f, 0.70f, fbm(x / 80.0f, y / 80.0f, seed + 6, 2));
}

float dressed_height(int x, int y, float crack, std::uint32_t seed) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return 1.4f * fbm(fx / 22.0f, fy / 16.0f, seed + 3, 4) + 0.45f * boasted_strokes(fx, fy, seed) +
           0.30f * value_noise(fx / 1.7f, fy / 1.7f, seed + 4) - 1.5f * crack;
}

Rgb dressed_colour(int x, int y, float crack, std::uint32_t seed) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float tone = 0.88f + 0.22f * fbm(fx / 40.0f, fy / 25.0f, seed + 7, 3);
    tone *= grain_tone(x, y, seed + 8, 0.045f, 1.08f, 0.85f);
    tone *= 1.0f - 0.5f * crack;
    // A cool grey that warms in places, so that gold stands out on it.
    const float warm = smoothstep(0.4f, 0.7f, fbm(fx / 70.0f, fy / 50.0f, seed + 9, 2));
    return scale(blend(Rgb{0.44f, 0.45f, 0.48f}, Rgb{0.50f, 0.47f, 0.44f}, warm), tone);
}

// Near-black with a blue cast; thin wandering veins where a noise crosses
// its middle value, and fainter threads between them.
Rgb slab_colour(float x, float y, std::uint32_t seed) {
    const float wander = fbm(x / 90.0f, y / 60.0f, seed + 1, 5);
    const float vein = std::pow(1.0f - std::abs(2.0f * wander - 1.0f), 22.0f);
    const float fine = fbm(x / 30.0f, y / 45.0f, seed + 2, 4);
    const float thread = std::pow(1.0f - std::abs(2.0f * fine - 1.0f), 30.0f);
    const float cloud = fbm(x / 40.0f, y / 30.0f, seed + 3, 3);
    const float tone = 0.045f + 0.03f * cloud + 0.05f * vein + 0.025f * thread;
    return {tone * 0.92f, tone * 0.97f, tone * 1.18f};
}

}  // namespace

void paint_rock(Surface& surface, const Rect& area, std::uint32_t seed) {
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            const Bed bed = bed_at(static_cast<float>(x), static_cast<float>(y), seed);
            const float crack = crack_depth(static_cast<float>(x), static_cast<float>(y), seed + 8);
            surface.height.values[index_of(x, y)] = rock_height(x, y, bed, crack, seed);
            surface.albedo[index_of(x, y)] = rock_colour(x, y, bed, crack, seed);
        }
}

void paint_dressed_stone(Surface& surface, const Rect& area, std::uint32_t seed) {
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            const float crack = dressed_crack(static_cast<float>(x), static_cast<float>(y), seed);
            surface.height.values[index_of(x, y)] = dressed_height(x, y, crack, seed);
            surface.albedo[index_of(x, y)] = dressed_colour(x, y, crack, seed);
        }
}

void paint_polished_slab(Surface& surface, const Rect& area, std::uint32_t seed) {
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            surface.albedo[index_of(x, y)] = slab_colour(static_cast<float>(x), static_cast<float>(y), seed);
            surface.height.values[index_of(x, y)] = 0.0f;
        }
}

float distance_to_rects(const std::vector<Rect>& rects, int x, int y) {
    float best = 1e9f;
    for (const Rect& r : rects) {
        const float dx = static_cast<float>(std::max({r.left - x, 0, x - r.right}));
        const float dy = static_cast<float>(std::max({r.top - y, 0, y - r.bottom}));
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

void cut_well(Surface& surface, const std::vector<Rect>& area, float depth, float rim) {
    for (int y = 0; y < ART_HEIGHT; ++y) {
        for (int x = 0; x < ART_WIDTH; ++x) {
            const float d = distance_to_rects(area, x, y);
            if (d > rim) continue;
            float& h = surface.height.values[index_of(x, y)];
            // Inside: a flat floor; on the rim: a slope up to the stone.
            const float floor_height = -depth;
            h = d <= 0 ? floor_height : mix(floor_height, h, d / rim);
        }
    }
}

void raise_panel(Surface& surface, const Rect& area, float lift, float rim) {
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            const int inward = std::min({x - area.left, area.right - x, y - area.top, area.bottom - y});
            const float t = std::min(1.0f, (static_cast<float>(inward) + 0.5f) / rim);
            surface.height.values[index_of(x, y)] += lift * t;
        }
}

void light_surface(const Surface& surface, ArtCanvas& canvas, const Rect& area, float steepness) {
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            const float light = relief_light(surface.height, x, y, steepness);
            pixel(canvas, x, y) = scale(surface.albedo[index_of(x, y)], 0.25f + 0.75f * light);
        }
}

}  // namespace archive_maker
