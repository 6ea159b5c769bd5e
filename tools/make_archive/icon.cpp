#include "make_archive/icon.h"

#include <algorithm>
#include <cmath>

#include "make_archive/art_canvas.h"
#include "make_archive/carved_font.h"
#include "make_archive/noise.h"
#include "make_archive/ornaments.h"

namespace archive_maker {
namespace {

constexpr std::uint32_t SEED = 0x1C0;
constexpr int SUB = 4;  // subsamples per pixel along each axis for the tile's edge

struct Tile {
    float left, top, right, bottom, radius;
};

// Signed distance to the rounded square: negative inside.
float tile_distance(const Tile& t, float x, float y) {
    const float cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
    const float qx = std::abs(x - cx) - ((t.right - t.left) / 2 - t.radius);
    const float qy = std::abs(y - cy) - ((t.bottom - t.top) / 2 - t.radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - t.radius;
}

// How much of pixel (x, y) the tile covers.
float tile_coverage(const Tile& t, int x, int y) {
    int inside = 0;
    for (int j = 0; j < SUB; ++j)
        for (int i = 0; i < SUB; ++i)
            if (tile_distance(t, static_cast<float>(x) + (i + 0.5f) / SUB, static_cast<float>(y) + (j + 0.5f) / SUB) <
                0)
                ++inside;
    return static_cast<float>(inside) / (SUB * SUB);
}

// The tile's relief: a bevel `rim` pixels wide round a face worked with
// fine tooling, which only the larger sizes have room to show.
Field tile_height(const Tile& t, int size, float rim) {
    Field height = make_field(size, size);
    const float grain = std::clamp((static_cast<float>(size) - 16.0f) / 48.0f, 0.0f, 1.0f);
    const float scale = static_cast<float>(size) / 64.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            const float inside = std::clamp(-tile_distance(t, fx, fy) / rim, 0.0f, 1.0f);
            const float tooling = 0.25f * std::sin((fx + 0.6f * fy) / (1.3f * scale)) *
                                  (fbm(fx / (9.0f * scale), fy / (9.0f * scale), SEED, 3) - 0.3f);
            at(height, x, y) = inside * rim * 0.9f + grain * tooling;
        }
    return height;
}

Rgb stone_colour(int size, int x, int y) {
    const float scale = static_cast<float>(size) / 64.0f;
    const float fx = static_cast<float>(x) / scale, fy = static_cast<float>(y) / scale;
    const float tint = fbm(fx / 22.0f, fy / 22.0f, SEED + 1, 3);
    return blend(Rgb{0.47f, 0.46f, 0.45f}, Rgb{0.56f, 0.51f, 0.44f}, tint);
}

// A gem as in the title, in the blues the menu's light runs through: a pale
// table, six facets from dark to light, a thin gold setting.
Rgb gem_colour(float dx, float dy, float r, bool& covered) {
    static const Rgb FACETS[6] = {rgb_from_dac(0, 0, 42),   rgb_from_dac(0, 20, 54),  rgb_from_dac(12, 40, 63),
                                  rgb_from_dac(40, 56, 63), rgb_from_dac(12, 40, 63), rgb_from_dac(0, 20, 54)};
    const float box = std::max(std::abs(dx) / r, std::abs(dy) / (1.35f * r));
    const float diamond = (std::abs(dx) / r + std::abs(dy) / (1.35f * r)) / 1.5f;
    const float outline = std::max(box, diamond);
    covered = outline <= 1.0f + 1.6f / r;
    if (outline > 1.0f) {
        const float lit = clamp01(0.5f - 0.35f * (dx + dy) / r);
        return blend(Rgb{0.30f, 0.18f, 0.06f}, Rgb{0.95f, 0.80f, 0.45f}, lit);
    }
    if (outline < 0.38f) return Rgb{0.62f, 0.80f, 1.0f};
    const float angle = std::atan2(dy, dx) + 3.14159265f;
    return FACETS[static_cast<int>(angle / (2 * 3.14159265f) * 6.0f) % 6];
}

void draw_gem(std::vector<Rgb>& colour, int size, float centre_x, float centre_y, float radius) {
    // The glow fades to nothing at three radii, inside the square drawn.
    const float glow_end = 3 * radius;
    const auto glow = [radius](float d) { return std::exp(-(d * d) / (2 * 1.7f * radius * 1.7f * radius)); };
    const int reach = static_cast<int>(glow_end) + 2;
    for (int y = static_cast<int>(centre_y) - reach; y <= static_cast<int>(centre_y) + reach; ++y)
        for (int x = static_cast<int>(centre_x) - reach; x <= static_cast<int>(centre_x) + reach; ++x) {
            if (x < 0 || y < 0 || x >= size || y >= size) continue;
            const float dx = static_cast<float>(x) + 0.5f - centre_x, dy = static_cast<float>(y) + 0.5f - centre_y;
            bool covered = false;
            const Rgb gem = gem_colour(dx, dy, radius, covered);
            Rgb& p = colour[static_cast<std::size_t>(y) * size + x];
            const float d = std::hypot(dx, dy);
            if (covered) {
                p = gem;
            } else {  // the blue glow round it
                const float a = 0.6f * std::max(0.0f, glow(d) - glow(glow_end)) / (1 - glow(glow_end));
                p = add(scale(p, 1.0f - 0.5f * a), scale(Rgb{0.10f, 0.25f, 0.70f}, a));
            }
        }
}

std::uint8_t to_byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The rounded tile with a small margin; on a full square, a tile reaching
// past every edge, so that its face alone shows, with no bevel to be cut.
Tile icon_tile(int size, IconShape shape, float rim) {
    const float n = static_cast<float>(size);
    if (shape == IconShape::FULL_SQUARE) return Tile{-2 * rim, -2 * rim, n + 2 * rim, n + 2 * rim, 2 * rim};
    const float margin = size <= 24 ? 0.0f : std::round(n / 32.0f);
    return Tile{margin, margin, n - margin, n - margin, std::max(2.0f, std::round(n * 0.16f))};
}

}  // namespace

TextPlacement icon_letter(int size, IconShape shape) {
    // Whole pixels per glyph unit, so that the straight strokes begin and end
    // on pixel edges; the body centred, its tail running into the corner. On
    // a full square the letter is smaller, to stay inside the safe circle.
    const float n = static_cast<float>(size);
    TextPlacement place;
    place.unit = size <= 16 ? 1.0f : size <= 32 ? 2.0f : std::floor(n / 16.0f);
    if (shape == IconShape::FULL_SQUARE) place.unit = std::max(1.0f, std::floor(n / 20.0f));
    place.left = std::round((n - 8.0f * place.unit) / 2.0f);
    place.top = std::round((n - 10.0f * place.unit) / 2.0f);
    return place;
}

IconPicture draw_icon(int size, IconShape shape) {
    const float n = static_cast<float>(size);
    const float rim = std::max(1.0f, std::round(n / 24.0f));
    const Tile tile = icon_tile(size, shape, rim);
    const Field height = tile_height(tile, size, rim);

    std::vector<Rgb> colour(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            colour[static_cast<std::size_t>(y) * size + x] =
                scale(stone_colour(size, x, y), 0.25f + 0.75f * relief_light(height, x, y, 1.0f));

    if (size >= 64) {
        // In the tile's upper corners; on a full square, whose corners may be
        // cut away, either side of the letter. Drawn before the letter, whose
        // gold their glow never dims.
        const float r = std::round(n * 0.05f);
        const float gem_x = shape == IconShape::TILE ? 0.18f : 0.22f, gem_y = shape == IconShape::TILE ? 0.19f : 0.5f;
        draw_gem(colour, size, n * gem_x, n * gem_y, r);
        draw_gem(colour, size, n * (1 - gem_x), n * gem_y, r);
    }

    const TextPlacement place = icon_letter(size, shape);
    const Carving carving = carve_text("Q", place, 0, 0, size, size, place.unit, 1.4f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb& p = colour[static_cast<std::size_t>(y) * size + x];
            p = scale(p, 1.0f - 0.45f * at(carving.lip, x, y));
            const float cover = at(carving.coverage, x, y);
            if (cover > 0) p = blend(p, gold_for_light(at(carving.light, x, y)), cover);
        }

    IconPicture icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb& p = colour[static_cast<std::size_t>(y) * size + x];
            std::uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out[0] = to_byte(p.r);
            out[1] = to_byte(p.g);
            out[2] = to_byte(p.b);
            out[3] = to_byte(tile_coverage(tile, x, y));
        }
    return icon;
}

}  // namespace archive_maker
