/*
 * Supplies the helpers the picture drawing uses. Float fields are stored row-major, and canvas
 * pixels are addressed 320 wide. Colours are 0..1 RGB, combined by scaling, adding, blending and
 * multiplying. A light factor is worked out from a height field's slope.
 */
#include "make_archive/art_canvas.h"

#include <algorithm>
#include <cmath>

namespace archive_maker {

Field make_field(int width, int height, float value) {
    return Field{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, value)};
}

// The writable accessor does no bounds check; the const one clamps, so neighbours past an edge
// repeat the edge value, which relief_light relies on at the borders.
float& at(Field& field, int x, int y) { return field.values[static_cast<std::size_t>(y) * field.width + x]; }

float at(const Field& field, int x, int y) {
    x = std::clamp(x, 0, field.width - 1);
    y = std::clamp(y, 0, field.height - 1);
    return field.values[static_cast<std::size_t>(y) * field.width + x];
}

Rgb& pixel(ArtCanvas& canvas, int x, int y) { return canvas.colour[static_cast<std::size_t>(y) * ART_WIDTH + x]; }

void fix_entry(ArtCanvas& canvas, int x, int y, int entry) {
    canvas.fixed_entry[static_cast<std::size_t>(y) * ART_WIDTH + x] = entry;
}

Rgb rgb_from_dac(int red, int green, int blue) {
    // Maps 6-bit DAC components 0..63 to 0..1, so 63 becomes 1.0.
    return {static_cast<float>(red) / 63.0f, static_cast<float>(green) / 63.0f, static_cast<float>(blue) / 63.0f};
}

Rgb scale(Rgb colour, float factor) { return {colour.r * factor, colour.g * factor, colour.b * factor}; }

Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// t of 0 gives a, t of 1 gives b, and values between mix linearly.
Rgb blend(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb multiply(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

float slope_light(float slope_x, float slope_y) {
    // Light from the upper left and somewhat in front.
    constexpr float LX = -0.48f, LY = -0.56f, LZ = 0.675f;
    const float length = std::sqrt(slope_x * slope_x + slope_y * slope_y + 1.0f);
    // The surface normal is (-slope_x, -slope_y, 1) / length, dotted with the light direction.
    const float lambert = (-slope_x * LX - slope_y * LY + LZ) / length;
    // Dividing by LZ makes flat ground exactly 1.0 (0.675 / 0.675); slopes facing the light exceed
    // 1, and those facing away clamp to 0.
    return std::max(0.0f, lambert) / LZ;
}

float relief_light(const Field& height, int x, int y, float steepness) {
    // Central differences over two pixels, halved, with steepness scaling the relief before
    // lighting.
    const float dx = (at(height, x + 1, y) - at(height, x - 1, y)) * 0.5f * steepness;
    const float dy = (at(height, x, y + 1) - at(height, x, y - 1)) * 0.5f * steepness;
    return slope_light(dx, dy);
}

}  // namespace archive_maker
