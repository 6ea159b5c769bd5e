// The window's enlargement done on the CPU, for renderers that rasterise in
// software (no graphics card, a virtual X server): the same picture as the
// two steps on a graphics card (whole-factor nearest-neighbour, then linear
// to the box), computed directly. An output pixel lies between at most two
// source pixels on each axis, and most output rows repeat the row above, so
// a present costs little more than copying the box once; and only the part
// of the box that shows changed source pixels is drawn at all.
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

ScaleSpan output_span(const ScaleAxis& axis, int from, int to) {
    // Output pixel o shows source pixel first[o] and, when blended, the one
    // after it; first[] never decreases along the axis.
    const auto begin = std::lower_bound(axis.first.begin(), axis.first.end(), from - 1);
    const auto end = std::lower_bound(begin, axis.first.end(), to);
    return {static_cast<int>(begin - axis.first.begin()), static_cast<int>(end - axis.first.begin())};
}

void scale_picture(std::span<const std::uint32_t> source, int source_width, const ScaleAxis& across,
                   const ScaleAxis& down, ScaleSpan columns, ScaleSpan rows, std::uint32_t* output, int output_pitch) {
    const auto width = static_cast<std::size_t>(columns.end - columns.begin);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(source_width));
    for (int y = rows.begin; y < rows.end; ++y) {
        const auto at = static_cast<std::size_t>(y);
        std::uint32_t* out = output + at * static_cast<std::size_t>(output_pitch) + columns.begin;
        const bool repeats =
            y > rows.begin && down.first[at] == down.first[at - 1] && down.weight[at] == down.weight[at - 1];
        if (repeats) {
            std::memcpy(out, out - output_pitch, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* upper = source.data() + down.first[at] * source_width;
        const std::uint32_t* blended = upper;
        if (down.weight[at] != 0) {
            for (int x = 0; x < source_width; ++x)
                row[static_cast<std::size_t>(x)] = blend(upper[x], upper[x + source_width], down.weight[at]);
            blended = row.data();
        }
        for (int x = columns.begin; x < columns.end; ++x) {
            const auto across_at = static_cast<std::size_t>(x);
            const int from = across.first[across_at];
            const std::uint16_t weight = across.weight[across_at];
            out[x - columns.begin] = weight == 0 ? blended[from] : blend(blended[from], blended[from + 1], weight);
        }
    }
}

}  // namespace platform::sdl
