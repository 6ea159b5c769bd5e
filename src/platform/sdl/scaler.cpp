// The window's enlargement done on the CPU, for renderers that rasterise in
// software (no graphics card, a virtual X server): the same picture as the
// two steps on a graphics card (whole-factor nearest-neighbour, then linear
// to the box), computed directly. An output pixel lies between at most two
// source pixels on each axis, and most output rows repeat the row above, so
// a present costs little more than copying the box once.
#include <algorithm>
#include <cstring>

#include "backend.h"

namespace platform::sdl {
namespace {

// Blends two ARGB pixels; weight is the share of b in 256ths.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t red_blue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8;
    const std::uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8;
    return 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

}  // namespace

ScaleAxis map_scale_axis(int source, int output) {
    ScaleAxis axis;
    axis.first.resize(static_cast<std::size_t>(output));
    axis.weight.resize(static_cast<std::size_t>(output));
    const int factor = std::max(1, (output + source - 1) / source);
    const int enlarged = source * factor;
    for (int o = 0; o < output; ++o) {
        // The centre of output pixel o in the enlarged picture, sampled
        // linearly between the two enlarged pixels around it.
        const double u = std::clamp((o + 0.5) * enlarged / output - 0.5, 0.0, enlarged - 1.0);
        const int left = static_cast<int>(u);
        const int right = std::min(left + 1, enlarged - 1);
        const int from = left / factor;
        axis.first[static_cast<std::size_t>(o)] = from;
        axis.weight[static_cast<std::size_t>(o)] =
            right / factor == from ? 0 : static_cast<std::uint16_t>((u - left) * 256.0 + 0.5);
    }
    return axis;
}

void scale_picture(std::span<const std::uint32_t> source, int source_width,
                   const ScaleAxis& across, const ScaleAxis& down, std::uint32_t* output,
                   int output_pitch) {
    const std::size_t width = across.first.size();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(source_width));
    for (std::size_t y = 0; y < down.first.size(); ++y) {
        std::uint32_t* out = output + y * static_cast<std::size_t>(output_pitch);
        const bool repeats = y > 0 && down.first[y] == down.first[y - 1] &&
                             down.weight[y] == down.weight[y - 1];
        if (repeats) {
            std::memcpy(out, out - output_pitch, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* upper = source.data() + down.first[y] * source_width;
        const std::uint32_t* blended = upper;
        if (down.weight[y] != 0) {
            for (int x = 0; x < source_width; ++x)
                row[static_cast<std::size_t>(x)] = blend(upper[x], upper[x + source_width], down.weight[y]);
            blended = row.data();
        }
        for (std::size_t x = 0; x < width; ++x) {
            const int from = across.first[x];
            out[x] = across.weight[x] == 0 ? blended[from]
                                           : blend(blended[from], blended[from + 1], across.weight[x]);
        }
    }
}

}  // namespace platform::sdl
