/*
 * Paints ornaments onto an ArtCanvas after the stone has been lit. gold_for_light and gild_carving
 * shade carved letters, and add_glow blends a Gaussian halo into the pixels. draw_glowing_vein and
 * draw_gem mark their cores with fix_entry, so those pixels keep one of the six rotating palette
 * entries instead of taking a colour. Their glows blend into the colours already on the canvas, so
 * they belong on finished stone; draw_gem lays its halo first and then overwrites the middle.
 */
#include "make_archive/ornaments.h"

#include <algorithm>
#include <cmath>

#include "make_archive/noise.h"

namespace archive_maker {
namespace {

constexpr float PI = 3.14159265f;

// Also wraps negative positions: -1 gives ((-1 % 6) + 6) % 6 = 5, the last entry, so facet + phase
// and the floors of negative slants always land inside the table.
int cycle_entry(int position) { return CYCLE_ENTRIES[((position % 6) + 6) % 6]; }

}  // namespace

// Light is divided by 1.35, so 1.35 reaches the glint; below 55 % of that the colour runs from
// shadow to body, and above it from body to glint. A level face (light 1) gives t ≈ 0.74, about 42
// % of the way from body to glint.
Rgb gold_for_light(float light) {
    const Rgb shadow{0.26f, 0.15f, 0.05f}, body{0.80f, 0.58f, 0.20f}, glint{1.0f, 0.93f, 0.66f};
    const float t = std::clamp(light / 1.35f, 0.0f, 1.0f);
    if (t < 0.55f) return blend(shadow, body, t / 0.55f);
    return blend(body, glint, (t - 0.55f) / 0.45f);
}

// Walks the carving's own rectangle and offsets each pixel by its left and top, so coverage, lip
// and light must share one size.
void gild_carving(ArtCanvas& canvas, const Carving& carving) {
    for (int y = 0; y < carving.coverage.height; ++y)
        for (int x = 0; x < carving.coverage.width; ++x) {
            Rgb& p = pixel(canvas, carving.left + x, carving.top + y);
            // The chipped lip of the cut is a little darker than the face.
            p = scale(p, 1.0f - 0.45f * at(carving.lip, x, y));
            const float cover = at(carving.coverage, x, y);
            // Partial coverage at letter edges blends gold over the darkened stone, which smooths
            // the outline, while uncovered pixels receive only the lip darkening.
            if (cover > 0) p = blend(p, gold_for_light(at(carving.light, x, y)), cover);
        }
}

// Visits a square reaching three radii each way, clipped to the canvas, where the Gaussian has
// fallen to about 1 % of its peak. Each pixel is dimmed by half the weight before the colour is
// added, so strength 1 at the centre halves the stone and adds the full colour.
void add_glow(ArtCanvas& canvas, float centre_x, float centre_y, float radius, Rgb colour, float strength) {
    const int x0 = std::max(0, static_cast<int>(centre_x - radius * 3));
    const int x1 = std::min(ART_WIDTH - 1, static_cast<int>(centre_x + radius * 3));
    const int y0 = std::max(0, static_cast<int>(centre_y - radius * 3));
    const int y1 = std::min(ART_HEIGHT - 1, static_cast<int>(centre_y + radius * 3));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) - centre_x, static_cast<float>(y) - centre_y);
            const float a = strength * std::exp(-(d * d) / (2 * radius * radius));
            Rgb& p = pixel(canvas, x, y);
            p = add(scale(p, 1.0f - 0.5f * a), scale(colour, a));
        }
}

// In each column the centre line follows the straight path plus an fbm wander of up to ±2.2 rows
// and a ±0.8-row sine ripple, and the half-thickness ranges from 0.6 to 2.1 rows. Rows inside that
// half-thickness become fixed cycle entries, rows up to 8 from the centre get an exponentially
// fading glow, and rows outside clip_top..clip_bottom are skipped.
void draw_glowing_vein(ArtCanvas& canvas, const VeinPath& path, std::uint32_t seed) {
    const Rgb glow{0.10f, 0.28f, 0.75f};
    for (int x = path.x_left; x <= path.x_right; ++x) {
        const float fx = static_cast<float>(x);
        const float y_mid = path.start + path.rise * static_cast<float>(x - path.x_left) +
                            2.2f * (fbm(fx / 40.0f, 0.3f, seed, 3) - 0.5f) * 2.0f + 0.8f * std::sin(fx / 9.0f);
        const float half = 0.6f + 1.5f * fbm(fx / 14.0f, 7.7f, seed + 1, 2);
        for (int y = static_cast<int>(y_mid) - 8; y <= static_cast<int>(y_mid) + 8; ++y) {
            if (y < path.clip_top || y > path.clip_bottom) continue;
            const float d = std::abs(static_cast<float>(y) - y_mid);
            if (d <= half) {
                // Slanted crystals, so the light seems to run through facets.
                const float slant = fx + 1.5f * (static_cast<float>(y) - y_mid) +
                                    3.0f * value_noise(fx / 6.0f, static_cast<float>(y) / 3.0f, seed + 2);
                // Every 4 units along the slanted coordinate steps to the next entry in rotation
                // order, so the bands advance as x grows and the rotation carries the light
                // rightwards.
                fix_entry(canvas, x, y, cycle_entry(static_cast<int>(std::floor(slant / 4.0f))));
                continue;
            }
            // At the core's edge a is 0.75, and two rows out it falls to about 0.25 (0.75 ×
            // exp(-2/1.8)).
            const float a = 0.75f * std::exp(-(d - half) / 1.8f);
            Rgb& p = pixel(canvas, x, y);
            p = add(scale(p, 1.0f - 0.6f * a), scale(glow, a));
        }
    }
}

// After the halo, walks a square reaching 2r + 2 pixels and sorts each pixel by the larger of a
// box and a diamond measure. Beyond 1 + 1.6/r the pixel is left alone, just beyond 1 it becomes
// the gold bezel, under 0.38 it takes the flat table colour, and in between it gets a fixed
// rotating entry chosen by which sixth of the circle it lies in.
void draw_gem(ArtCanvas& canvas, int centre_x, int centre_y, int radius, int phase) {
    const float r = static_cast<float>(radius);
    add_glow(canvas, static_cast<float>(centre_x), static_cast<float>(centre_y), r * 1.3f, Rgb{0.10f, 0.25f, 0.70f},
             0.7f);
    const Rgb table{0.62f, 0.80f, 1.0f};
    const Rgb bezel_dark{0.30f, 0.18f, 0.06f}, bezel_light{0.95f, 0.80f, 0.45f};
    const int reach = radius * 2 + 2;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int x = centre_x + dx, y = centre_y + dy;
            if (x < 0 || x >= ART_WIDTH || y < 0 || y >= ART_HEIGHT) continue;
            // The half-pixel offset measures from pixel centres, so the gem is symmetric about the
            // corner point (centre_x, centre_y).
            const float fx = static_cast<float>(dx) + 0.5f, fy = static_cast<float>(dy) + 0.5f;
            // An octagon stretched upright, like a crystal standing on end.
            const float box = std::max(std::abs(fx) / r, std::abs(fy) / (1.35f * r));
            const float diamond = (std::abs(fx) / r + std::abs(fy) / (1.35f * r)) / 1.5f;
            const float outline = std::max(box, diamond);
            // With radius 6 the bezel spans outline values from 1 to about 1.27, roughly 1.6
            // pixels wide at the sides.
            if (outline > 1.0f + 1.6f / r) continue;
            if (outline > 1.0f) {
                // A thin gold setting, lit from the upper left.
                const float lit = clamp01(0.5f - 0.35f * (fx + fy) / r);
                pixel(canvas, x, y) = blend(bezel_dark, bezel_light, lit);
                continue;
            }
            if (outline < 0.38f) {
                pixel(canvas, x, y) = table;
                continue;
            }
            // Six facets round the table, in the order of the rotation.
            const float angle = std::atan2(fy, fx) + PI;  // 0 .. 2 pi
            // For angles below 2π the product stays under 6, and % 6 turns the single case of
            // exactly 2π back into facet 0.
            const int facet = static_cast<int>(angle / (2 * PI) * 6.0f) % 6;
            // Adding phase shifts which facet starts on which entry, so the menu's two gems, with
            // phases 0 and 3, glint on opposite sides.
            fix_entry(canvas, x, y, cycle_entry(facet + phase));
        }
}

}  // namespace archive_maker
