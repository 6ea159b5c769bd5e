/*
 * Reduces the painted RGB canvases to one shared 256-entry palette and indexes each canvas against
 * it. build_shared_palette starts from the default VGA palette and keeps its standard entries and
 * the chosen ones. It fills every other entry below 255 with colours from a weighted median cut
 * over a histogram of free pixels, refined by rounds of k-means and sorted by brightness.
 * map_to_palette then matches each free pixel to the nearest allowed entry with damped error
 * diffusion, while fixed pixels keep their given entry; both steps use the same channel-weighted
 * distance.
 */
#include "make_archive/quantize.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace archive_maker {
namespace {

struct Weighted {
    std::array<float, 3> rgb{};  // 0..63
    float weight = 0;
};

// Green counts most to the eye, blue least.
constexpr std::array<float, 3> CHANNEL_WEIGHT = {3.0f, 4.0f, 2.0f};

// Scales each channel difference by CHANNEL_WEIGHT before squaring, so a unit step in green counts
// 16 against 4 for a step in blue.
float distance2(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    float sum = 0;
    for (int c = 0; c < 3; ++c) {
        const float d = (a[c] - b[c]) * CHANNEL_WEIGHT[c];
        sum += d * d;
    }
    return sum;
}

// Canvas components run from 0 to 1; rounding to 0..63 and clamping also absorbs any values
// outside that range.
int to_dac(float component) { return std::clamp(static_cast<int>(std::lround(component * 63.0f)), 0, 63); }

// Counts only free pixels across all canvases, keyed by the 6-bit colour packed into 18 bits, so
// equal colours merge and come out in key order; a colour seen 40 times becomes one entry of
// weight 40.
std::vector<Weighted> colour_histogram(std::span<const ArtCanvas* const> canvases) {
    std::map<int, float> counts;
    for (const ArtCanvas* canvas : canvases)
        for (std::size_t i = 0; i < canvas->colour.size(); ++i) {
            if (canvas->fixed_entry[i] != FREE_PIXEL) continue;
            const Rgb& c = canvas->colour[i];
            counts[(to_dac(c.r) << 12) | (to_dac(c.g) << 6) | to_dac(c.b)] += 1.0f;
        }
    std::vector<Weighted> colours;
    colours.reserve(counts.size());
    for (const auto& [key, count] : counts)
        colours.push_back(
            {{static_cast<float>(key >> 12), static_cast<float>((key >> 6) & 63), static_cast<float>(key & 63)},
             count});
    return colours;
}

struct Box {
    std::size_t begin = 0, end = 0;  // a range of the histogram
    int axis = 0;
    float score = 0;  // how much splitting it would help
};

void measure_box(const std::vector<Weighted>& colours, Box& box) {
    // Starting bounds lie just outside 0..63, so the first colour sets both.
    std::array<float, 3> low{64, 64, 64}, high{-1, -1, -1};
    float weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], colours[i].rgb[c]);
            high[c] = std::max(high[c], colours[i].rgb[c]);
        }
        weight += colours[i].weight;
    }
    float widest = -1;
    for (int c = 0; c < 3; ++c) {
        const float span = (high[c] - low[c]) * CHANNEL_WEIGHT[c];
        if (span > widest) {
            widest = span;
            box.axis = c;
        }
    }
    // The score is the widest weighted span times the square root of the box's pixel weight, so
    // big, busy boxes split before rare ones; a box with fewer than two colours scores -1 and is
    // never split.
    box.score = box.end - box.begin < 2 ? -1.0f : widest * std::sqrt(weight);
}

// Repeatedly splits the highest-scoring box along its widest axis at the weighted median, until
// count boxes exist or no box scores above 0, then returns each box's weighted mean. Colours are
// reordered in place, which is why a box can be just an index range.
std::vector<std::array<float, 3>> median_cut(std::vector<Weighted>& colours, std::size_t count) {
    std::vector<Box> boxes{{0, colours.size(), 0, 0}};
    measure_box(colours, boxes[0]);
    while (boxes.size() < count) {
        auto best =
            std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.score < b.score; });
        if (best->score <= 0) break;
        Box box = *best;
        const int axis = box.axis;
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  colours.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [axis](const Weighted& a, const Weighted& b) { return a.rgb[axis] < b.rgb[axis]; });
        float total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].weight;
        float running = 0;
        // split starts one past begin and the loop stops one short of end, so both halves keep at
        // least one colour. For weights 1, 1 and 6 (total 8) the running sum never reaches 4
        // before the loop ends, giving halves [1, 1] and [6].
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += colours[i].weight;
            split = i + 1;
            if (running >= total / 2) break;
        }
        Box lower{box.begin, split, 0, 0}, upper{split, box.end, 0, 0};
        measure_box(colours, lower);
        measure_box(colours, upper);
        *best = lower;
        boxes.push_back(upper);
    }
    std::vector<std::array<float, 3>> centres;
    for (const Box& box : boxes) {
        std::array<float, 3> sum{};
        float weight = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += colours[i].rgb[c] * colours[i].weight;
            weight += colours[i].weight;
        }
        for (float& s : sum) s /= weight;
        centres.push_back(sum);
    }
    return centres;
}

// Runs twelve rounds of k-means over the histogram: each colour joins its nearest centre by
// distance2, then each centre moves to the weighted mean of its members. A centre that wins no
// colour keeps its position.
void refine(const std::vector<Weighted>& colours, std::vector<std::array<float, 3>>& centres) {
    for (int round = 0; round < 12; ++round) {
        std::vector<std::array<float, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (const Weighted& colour : colours) {
            std::size_t best = 0;
            float best_distance = 1e30f;
            for (std::size_t k = 0; k < centres.size(); ++k) {
                const float d = distance2(colour.rgb, centres[k]);
                if (d < best_distance) {
                    best_distance = d;
                    best = k;
                }
            }
            for (int c = 0; c < 3; ++c) sums[best][c] += colour.rgb[c] * colour.weight;
            sums[best][3] += colour.weight;
        }
        for (std::size_t k = 0; k < centres.size(); ++k)
            if (sums[k][3] > 0)
                for (int c = 0; c < 3; ++c) centres[k][c] = sums[k][c] / sums[k][3];
    }
}

}  // namespace

// Entries 0..55, 64..68 and 88..92 keep their default VGA colours and are never handed to the art.
bool is_standard_entry(int entry) {
    return entry <= 55 || (entry >= 64 && entry <= 68) || (entry >= 88 && entry <= 92);
}

Palette build_shared_palette(std::span<const ArtCanvas* const> canvases, std::span<const ChosenEntry> chosen) {
    Palette palette = platform::default_vga_palette();
    std::vector<int> free_entries;
    // Entry 255 is never a free entry, so it keeps its default VGA value.
    for (int entry = 0; entry < 255; ++entry) {
        const bool is_chosen =
            std::any_of(chosen.begin(), chosen.end(), [entry](const ChosenEntry& c) { return c.entry == entry; });
        if (!is_standard_entry(entry) && !is_chosen) free_entries.push_back(entry);
    }
    for (const ChosenEntry& c : chosen) palette[c.entry] = c.colour;

    std::vector<Weighted> colours = colour_histogram(canvases);
    // Asks for as many colours as there are free entries; with fewer distinct colours than that,
    // median cut returns fewer centres.
    std::vector<std::array<float, 3>> centres = median_cut(colours, free_entries.size());
    refine(colours, centres);
    // Darkest first, so that the palette reads as ramps in an editor.
    std::sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) {
        return a[0] * 3 + a[1] * 4 + a[2] * 2 < b[0] * 3 + b[1] * 4 + b[2] * 2;
    });
    for (std::size_t k = 0; k < free_entries.size(); ++k) {
        // Free entries left without a centre become black.
        const std::array<float, 3> c = k < centres.size() ? centres[k] : std::array<float, 3>{0, 0, 0};
        palette[free_entries[k]] = {static_cast<std::uint8_t>(std::clamp(std::lround(c[0]), 0L, 63L)),
                                    static_cast<std::uint8_t>(std::clamp(std::lround(c[1]), 0L, 63L)),
                                    static_cast<std::uint8_t>(std::clamp(std::lround(c[2]), 0L, 63L))};
    }
    return palette;
}

// The candidates are every entry below 255 that is not in avoid, so avoided entries appear only
// where a pixel was fixed to them.
IndexedPicture map_to_palette(const ArtCanvas& canvas, const Palette& palette, std::span<const int> avoid) {
    std::vector<int> usable;
    std::vector<std::array<float, 3>> colours;
    for (int entry = 0; entry < 255; ++entry) {
        if (std::find(avoid.begin(), avoid.end(), entry) != avoid.end()) continue;
        usable.push_back(entry);
        colours.push_back({static_cast<float>(palette[entry].red), static_cast<float>(palette[entry].green),
                           static_cast<float>(palette[entry].blue)});
    }
    // Floyd-Steinberg, damped: enough to hide bands in smooth shading, not so
    // much that calm areas turn grainy.
    constexpr float DIFFUSION = 0.6f;
    // Holds the error carried forward to each pixel in 0..63 units, which is added to that pixel's
    // own colour when the scan reaches it.
    std::vector<std::array<float, 3>> error(static_cast<std::size_t>(ART_WIDTH) * (ART_HEIGHT + 1), {0, 0, 0});
    IndexedPicture out{};
    for (int y = 0; y < ART_HEIGHT; ++y) {
        for (int x = 0; x < ART_WIDTH; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * ART_WIDTH + x;
            if (canvas.fixed_entry[i] != FREE_PIXEL) {
                out[i] = static_cast<std::uint8_t>(canvas.fixed_entry[i]);
                continue;
            }
            const Rgb& c = canvas.colour[i];
            std::array<float, 3> want = {c.r * 63.0f + error[i][0], c.g * 63.0f + error[i][1],
                                         c.b * 63.0f + error[i][2]};
            // Clamping after the error is added keeps accumulated error from asking for colours
            // outside the 6-bit range.
            for (float& w : want) w = std::clamp(w, 0.0f, 63.0f);
            std::size_t best = 0;
            float best_distance = 1e30f;
            for (std::size_t k = 0; k < colours.size(); ++k) {
                const float d = distance2(want, colours[k]);
                if (d < best_distance) {
                    best_distance = d;
                    best = k;
                }
            }
            out[i] = static_cast<std::uint8_t>(usable[best]);
            // Gives a neighbour not yet visited a share of this pixel's error, damped by
            // DIFFUSION. Neighbours off the canvas or fixed to an entry are skipped, so fixed
            // pixels never absorb error and that share is lost.
            auto spread = [&](int dx, int dy, float share) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= ART_WIDTH || ny >= ART_HEIGHT) return;
                const std::size_t n = static_cast<std::size_t>(ny) * ART_WIDTH + nx;
                if (canvas.fixed_entry[n] != FREE_PIXEL) return;
                for (int k = 0; k < 3; ++k) error[n][k] += (want[k] - colours[best][k]) * share * DIFFUSION;
            };
            // These are the Floyd-Steinberg weights, which sum to 16/16; with DIFFUSION at 0.6 the
            // right neighbour gets 0.6 × 7/16, about 26 % of the error.
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    }
    return out;
}

}  // namespace archive_maker
