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

}  // namespace

bool contains(const Rect& rect, int x, int y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

void paint_rock(Surface& surface, const Rect& area, std::uint32_t seed) {
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Strata: gently tilted and warped bands of uneven thickness.
            const float warp = 10.0f * (fbm(fx / 110.0f, fy / 70.0f, seed + 1, 3) - 0.5f);
            const float s = fy + warp + fx * 0.06f;
            const float layer_pos = s / 13.0f + 0.9f * fbm(s / 40.0f, 0.5f, seed + 2, 2);
            const int layer = static_cast<int>(std::floor(layer_pos));
            const float within = layer_pos - static_cast<float>(layer);
            const Rgb tint = STRATA_TINTS[hash_2d(layer, 0, seed + 3) % STRATA_TINTS.size()];
            const float ledge = 1.6f * hash_unit(layer, 1, seed + 4);

            float h = ledge;
            // The parting between two beds is a shallow groove.
            h -= 1.4f * (1.0f - smoothstep(0.0f, 0.10f, within));
            h += split_facets(fx, fy, seed + 13);
            h += 2.4f * fbm(fx / 16.0f, fy / 13.0f, seed + 5, 4);
            h += 0.7f * value_noise(fx / 2.0f, fy / 2.0f, seed + 6);
            h += 0.35f * hash_unit(x, y, seed + 14);
            h += 0.6f * chisel_marks(fx, fy, seed + 7);
            const float crack = crack_depth(fx, fy, seed + 8);
            h -= 2.0f * crack;
            surface.height.values[index_of(x, y)] = h;

            // Colour: the bed's tint, mottled, with fine mineral grains.
            float tone = 0.82f + 0.30f * fbm(fx / 34.0f, fy / 22.0f, seed + 9, 3);
            const float grain = hash_unit(x, y, seed + 10);
            if (grain > 0.93f) tone *= 1.12f;
            else if (grain < 0.05f) tone *= 0.80f;
            tone *= 1.0f - 0.55f * crack;
            tone *= 1.0f - 0.12f * (1.0f - smoothstep(0.0f, 0.08f, within));
            const float rust = smoothstep(0.55f, 0.8f, fbm(fx / 50.0f, fy / 30.0f, seed + 12, 3));
            Rgb colour = blend(tint, Rgb{0.58f, 0.42f, 0.30f}, 0.45f * rust);
            surface.albedo[index_of(x, y)] = scale(colour, tone);
        }
    }
}

void paint_dressed_stone(Surface& surface, const Rect& area, std::uint32_t seed) {
    constexpr float ANGLE = 1.05f;  // the tooling runs steeply, top right to bottom left
    const float ca = std::cos(ANGLE), sa = std::sin(ANGLE);
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float along = fx * ca + fy * sa;
            const float across = -fx * sa + fy * ca;
            // Each stroke of the boaster leaves a shallow scallop; strokes
            // wander a little and fade in and out along their length.
            const float t = along / 2.6f + 0.9f * value_noise(across / 7.0f, along / 14.0f, seed + 1);
            const float f = t - std::floor(t);
            const float stroke = (f - 0.5f) * (f - 0.5f) * 4.0f *
                                 smoothstep(0.25f, 0.65f, value_noise(across / 6.0f, along / 5.0f, seed + 2));
            float h = 1.4f * fbm(fx / 22.0f, fy / 16.0f, seed + 3, 4);
            h += 0.45f * stroke;
            h += 0.30f * value_noise(fx / 1.7f, fy / 1.7f, seed + 4);
            const float crack = crack_depth(fx, fy, seed + 5) *
                                smoothstep(0.62f, 0.70f, fbm(fx / 80.0f, fy / 80.0f, seed + 6, 2));
            h -= 1.5f * crack;
            surface.height.values[index_of(x, y)] = h;

            float tone = 0.88f + 0.22f * fbm(fx / 40.0f, fy / 25.0f, seed + 7, 3);
            const float grain = hash_unit(x, y, seed + 8);
            if (grain > 0.95f) tone *= 1.08f;
            else if (grain < 0.04f) tone *= 0.85f;
            tone *= 1.0f - 0.5f * crack;
            const Rgb base{0.44f, 0.45f, 0.48f};
            const float warm = fbm(fx / 70.0f, fy / 50.0f, seed + 9, 2);
            surface.albedo[index_of(x, y)] =
                scale(blend(base, Rgb{0.50f, 0.47f, 0.44f}, smoothstep(0.4f, 0.7f, warm)), tone);
        }
    }
}

void paint_polished_slab(Surface& surface, const Rect& area, std::uint32_t seed) {
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Thin wandering veins where a noise crosses its middle value.
            const float wander = fbm(fx / 90.0f, fy / 60.0f, seed + 1, 5);
            const float vein = std::pow(1.0f - std::abs(2.0f * wander - 1.0f), 22.0f);
            const float fine = fbm(fx / 30.0f, fy / 45.0f, seed + 2, 4);
            const float thread = std::pow(1.0f - std::abs(2.0f * fine - 1.0f), 30.0f);
            const float cloud = fbm(fx / 40.0f, fy / 30.0f, seed + 3, 3);
            const float tone = 0.045f + 0.03f * cloud + 0.05f * vein + 0.025f * thread;
            surface.albedo[index_of(x, y)] = {tone * 0.92f, tone * 0.97f, tone * 1.18f};
            surface.height.values[index_of(x, y)] = 0.0f;
        }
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
