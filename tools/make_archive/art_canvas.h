// The pictures are painted in full colour first and reduced to the 256-entry
// palette afterwards. An ArtCanvas holds that colour picture, plus the pixels
// whose palette entry is chosen by hand (the animated entries, the plain
// field well) and so must not be left to the colour reduction.
#pragma once

#include <cstdint>
#include <vector>

namespace archive_maker {

constexpr int ART_WIDTH = 320;
constexpr int ART_HEIGHT = 200;

// Components 0..1, where 1 is the DAC's 63.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

constexpr int FREE_PIXEL = -1;

struct ArtCanvas {
    std::vector<Rgb> colour = std::vector<Rgb>(ART_WIDTH * ART_HEIGHT);
    std::vector<int> fixed_entry = std::vector<int>(ART_WIDTH * ART_HEIGHT, FREE_PIXEL);
};

// A grid of numbers (heights, masks, distances) of any size.
struct Field {
    int width = 0, height = 0;
    std::vector<float> values;
};

Field make_field(int width, int height, float value = 0.0f);
float& at(Field& field, int x, int y);
float at(const Field& field, int x, int y);  // clamped to the edge

Rgb& pixel(ArtCanvas& canvas, int x, int y);
void fix_entry(ArtCanvas& canvas, int x, int y, int entry);

Rgb rgb_from_dac(int red, int green, int blue);
Rgb scale(Rgb colour, float factor);
Rgb add(Rgb a, Rgb b);
Rgb blend(Rgb a, Rgb b, float t);  // t = 0 gives a
Rgb multiply(Rgb a, Rgb b);

// How brightly a relief is lit by a light from the upper left: 1 on level
// ground, more on slopes facing the light, less on those turned away.
// `steepness` scales the height differences between neighbours.
float relief_light(const Field& height, int x, int y, float steepness);

// The same for a surface normal given by its slopes.
float slope_light(float slope_x, float slope_y);

}  // namespace archive_maker
