/*
 * Turns the outline table into carved letters: glyph_covers tests, for a point in glyph units,
 * whether a letter's contours cover it, using outlines parsed once on first use. carve_text runs
 * that test on a grid four times finer than the pixels. distance_to_outside turns the resulting
 * mask into a distance-from-edge field. carve_text reads depth and facet slope from that field and
 * averages the sub-samples into one value per pixel. distance_to_outside runs distance_pass down
 * every column and then along every row, which together give the exact two-dimensional distance.
 */
#include "make_archive/carved_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace archive_maker {
namespace {

// Each letter: contours separated by ';', '+' adds the contour to the letter,
// '-' cuts it out again; points are x,y pairs in glyph units, y downwards.
struct GlyphOutline {
    char letter;
    const char* contours;
};

// Contours apply in the order listed, so a '+' after a '-' paints back over the cut, as Q's tail
// does across its counter; letters are found by search, so the entries' order does not matter.
constexpr std::array<GlyphOutline, 19> OUTLINES = {{
    {'A', "+0,9 0,2 2,0 5,0 7,2 7,9 5,9 5,5.5 2,5.5 2,9; -2,2 5,2 5,3.5 2,3.5"},
    {'C', "+1,0 7,0 7,2 2,2 2,7 7,7 7,9 1,9 0,8 0,1"},
    {'E', "+0,0 7,0 7,2 2,2 2,3.5 6,3.5 6,5.5 2,5.5 2,7 7,7 7,9 0,9"},
    {'F', "+0,0 7,0 7,2 2,2 2,3.5 6,3.5 6,5.5 2,5.5 2,9 0,9"},
    {'G', "+1,0 7,0 7,2 2,2 2,7 5,7 5,5.5 4,5.5 4,3.8 7,3.8 7,8 6,9 1,9 0,8 0,1"},
    {'L', "+0,0 2,0 2,7 7,7 7,9 0,9"},
    {'N', "+0,0 2,0 5,5.2 5,0 7,0 7,9 5,9 2,3.8 2,9 0,9"},
    {'O', "+1,0 6,0 7,1 7,8 6,9 1,9 0,8 0,1; -2,2 5,2 5,7 2,7"},
    {'P', "+0,0 6,0 7,1 7,4.5 6,5.5 2,5.5 2,9 0,9; -2,2 5,2 5,3.5 2,3.5"},
    {'Q', "+1,0 6,0 7,1 7,8 6,9 1,9 0,8 0,1; -2,2 5,2 5,7 2,7; +3.9,5.6 6.0,5.6 8.8,10.4 6.7,10.4"},
    {'R',
     "+0,0 6,0 7,1 7,4.5 6,5.5 2,5.5 2,9 0,9; -2,2 5,2 5,3.5 2,3.5;"
     " +2.8,5.5 5.1,5.5 7,9 4.7,9"},
    {'S', "+1,0 7,0 7,2 2,2 2,3.5 6,3.5 7,4.5 7,8 6,9 0,9 0,7 5,7 5,5.5 1,5.5 0,4.5 0,1"},
    {'T', "+0,0 7,0 7,2 4.5,2 4.5,9 2.5,9 2.5,2 0,2"},
    {'U', "+0,0 2,0 2,7 5,7 5,0 7,0 7,8 6,9 1,9 0,8"},
    {'V', "+0,0 2.1,0 3.5,6 4.9,0 7,0 4.6,9 2.4,9"},
    {'X', "+0,0 2.3,0 7,9 4.7,9; +4.7,0 7,0 2.3,9 0,9"},
    {'Y', "+0,0 2.3,0 3.5,2.6 4.7,0 7,0 4.5,5 4.5,9 2.5,9 2.5,5"},
    {'K', "+0,0 2,0 2,3.6 4.6,0 7,0 3.8,4.5 7,9 4.6,9 2,5.4 2,9 0,9"},
    {'M', "+0,9 0,0 2,0 3.5,3 5,0 7,0 7,9 5,9 5,4 3.5,6.5 2,4 2,9"},
}};

struct Point {
    float x, y;
};

struct Contour {
    // True for a '-' contour, which uncovers what the contours before it covered at the points it
    // contains.
    bool cut = false;
    std::vector<Point> points;
};

// Splits at each ';' and takes the sign from the part's first '+' or '-'; a part with neither is
// skipped. Numbers are read with strtof, the character after each x is skipped as the comma, and
// reading stops where no number begins. So 'A' gives two contours: an outer one of ten points and
// a cut of four.
std::vector<Contour> parse_outline(const char* text) {
    std::vector<Contour> contours;
    std::string source(text);
    std::size_t at = 0;
    while (at < source.size()) {
        std::size_t end = source.find(';', at);
        if (end == std::string::npos) end = source.size();
        const std::string part = source.substr(at, end - at);
        at = end + 1;
        const std::size_t sign = part.find_first_of("+-");
        if (sign == std::string::npos) continue;
        Contour contour;
        contour.cut = part[sign] == '-';
        const char* cursor = part.c_str() + sign + 1;
        while (*cursor) {
            char* next = nullptr;
            const float x = std::strtof(cursor, &next);
            if (next == cursor) break;
            cursor = next + 1;  // the comma
            const float y = std::strtof(cursor, &next);
            contour.points.push_back({x, y});
            cursor = next;
            while (*cursor == ' ') ++cursor;
        }
        contours.push_back(contour);
    }
    return contours;
}

bool inside_polygon(const std::vector<Point>& points, float x, float y) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

const std::vector<Contour>* contours_of(char letter) {
    // Parsed on the first call and kept from then on; parsed[i] belongs to OUTLINES[i].
    static const std::array<std::vector<Contour>, OUTLINES.size()> parsed = [] {
        std::array<std::vector<Contour>, OUTLINES.size()> all;
        for (std::size_t i = 0; i < OUTLINES.size(); ++i) all[i] = parse_outline(OUTLINES[i].contours);
        return all;
    }();
    for (std::size_t i = 0; i < OUTLINES.size(); ++i)
        if (OUTLINES[i].letter == letter) return &parsed[i];
    // Any letter not in the table, space included, gets nullptr, which glyph_covers reads as
    // uncovered everywhere.
    return nullptr;
}

// One dimension of the exact Euclidean distance transform (Felzenszwalb and
// Huttenlocher): squared distances along a line, through the lower envelope
// of parabolas rooted at each cell.
void distance_pass(std::vector<float>& line) {
    // roots[0..k] are the cells whose parabolas form the lower envelope, and bounds[k] to
    // bounds[k+1] is the stretch where root k is lowest; the line needs at least one cell.
    const int n = static_cast<int>(line.size());
    std::vector<float> result(n);
    std::vector<int> roots(n);
    std::vector<float> bounds(n + 1);
    int k = 0;
    roots[0] = 0;
    bounds[0] = -std::numeric_limits<float>::infinity();
    bounds[1] = std::numeric_limits<float>::infinity();
    // Where the parabolas (x - q)^2 + line[q] and (x - r)^2 + line[r] meet: with q = 3, r = 1 and
    // both values 0 this is (9 - 1) / 4 = 2, the midpoint.
    auto crossing = [&](int q, int r) {
        return ((line[q] + static_cast<float>(q) * q) - (line[r] + static_cast<float>(r) * r)) /
               (2.0f * static_cast<float>(q - r));
    };
    for (int q = 1; q < n; ++q) {
        float s = crossing(q, roots[k]);
        // A new parabola that meets the top one at or before that one's left bound hides it
        // entirely, so the top one is dropped and the test repeats against the one beneath.
        while (s <= bounds[k]) {
            --k;
            s = crossing(q, roots[k]);
        }
        ++k;
        roots[k] = q;
        bounds[k] = s;
        bounds[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (bounds[k + 1] < static_cast<float>(q)) ++k;
        const float d = static_cast<float>(q - roots[k]);
        result[q] = d * d + line[roots[k]];
    }
    line = result;
}

}  // namespace

bool glyph_covers(char letter, float u, float v) {
    const std::vector<Contour>* contours = contours_of(letter);
    if (!contours) return false;
    bool covered = false;
    for (const Contour& contour : *contours)
        if (inside_polygon(contour.points, u, v)) covered = !contour.cut;
    return covered;
}

float text_width(std::string_view text, float unit, float gap) {
    if (text.empty()) return 0;
    // Letters are 7 units wide, with one gap fewer than letters: "SCORE" at unit 1.5 and gap 1.2
    // is 1.5 * (35 + 4.8) = 59.7 pixels.
    return unit * (GLYPH_UNITS_WIDE * static_cast<float>(text.size()) + gap * static_cast<float>(text.size() - 1));
}

Field distance_to_outside(const Field& mask) {
    // Inside cells start far away and outside cells at 0, so after both passes each inside cell
    // holds the squared distance to its nearest outside cell.
    constexpr float FAR = 1e12f;
    Field squared = make_field(mask.width, mask.height);
    for (std::size_t i = 0; i < mask.values.size(); ++i) squared.values[i] = mask.values[i] > 0.5f ? FAR : 0.0f;
    std::vector<float> line;
    // Columns first, then rows over the column results: the squared Euclidean distance separates
    // into the two axes.
    for (int x = 0; x < mask.width; ++x) {
        line.resize(mask.height);
        for (int y = 0; y < mask.height; ++y) line[y] = at(squared, x, y);
        distance_pass(line);
        for (int y = 0; y < mask.height; ++y) at(squared, x, y) = line[y];
    }
    for (int y = 0; y < mask.height; ++y) {
        line.assign(squared.values.begin() + static_cast<std::ptrdiff_t>(y) * mask.width,
                    squared.values.begin() + static_cast<std::ptrdiff_t>(y + 1) * mask.width);
        distance_pass(line);
        std::copy(line.begin(), line.end(), squared.values.begin() + static_cast<std::ptrdiff_t>(y) * mask.width);
    }
    for (float& value : squared.values) value = std::sqrt(value);
    return squared;
}

Carving carve_text(std::string_view text, const TextPlacement& placement, int left, int top, int width, int height,
                   float max_depth, float steepness) {
    constexpr int SUB = 4;       // subsamples per pixel along each axis
    constexpr float LIP = 1.0f;  // pixels
    // A margin of outside cells so that every letter edge is seen.
    const int margin = 2;
    // Sub-sample (sx, sy) lies at pixel coordinate left - margin + (sx + 0.5) / SUB; with left 0,
    // sx = 0 is at -1.875.
    Field mask = make_field((width + 2 * margin) * SUB, (height + 2 * margin) * SUB);
    const float pitch = placement.unit * (GLYPH_UNITS_WIDE + placement.gap);
    for (int sy = 0; sy < mask.height; ++sy) {
        for (int sx = 0; sx < mask.width; ++sx) {
            const float px = static_cast<float>(left - margin) + (static_cast<float>(sx) + 0.5f) / SUB;
            const float py = static_cast<float>(top - margin) + (static_cast<float>(sy) + 0.5f) / SUB;
            // The letter box the point falls in, counted in pitches of letter plus gap; with unit
            // 1.5 and gap 1.2 the pitch is 12.3 pixels. Points left of the first box or past the
            // last letter stay uncovered, and u past 7 lands in the gap.
            const float along = (px - placement.left) / pitch;
            if (along < 0) continue;
            const std::size_t index = static_cast<std::size_t>(along);
            if (index >= text.size()) continue;
            const float u = (px - placement.left - static_cast<float>(index) * pitch) / placement.unit;
            const float v = (py - placement.top) / placement.unit;
            if (glyph_covers(text[index], u, v)) at(mask, sx, sy) = 1.0f;
        }
    }
    Field distance = distance_to_outside(mask);
    // Sub-sample distances divided by SUB become pixels; with max_depth 2, a point 3 pixels in is
    // cut only 2 deep.
    for (float& d : distance.values) d = std::min(d / SUB, max_depth);
    Field outside = mask;
    for (float& v : outside.values) v = v > 0.5f ? 0.0f : 1.0f;
    // The inverted mask's distances give each outside sub-sample its distance to the nearest
    // letter sub-sample, which marks out the lip.
    const Field distance_out = distance_to_outside(outside);

    // Fields in Carving's order: coverage, light, depth, lip, each width by height and all
    // starting at 0.
    Carving carving{left,
                    top,
                    make_field(width, height),
                    make_field(width, height),
                    make_field(width, height),
                    make_field(width, height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float covered = 0, light = 0, depth = 0;
            for (int j = 0; j < SUB; ++j) {
                for (int i = 0; i < SUB; ++i) {
                    const int sx = (x + margin) * SUB + i, sy = (y + margin) * SUB + j;
                    if (at(mask, sx, sy) < 0.5f) {
                        // Each outside sub-sample within one pixel (LIP * SUB = 4 sub-samples) of
                        // a letter adds 1/16 to the lip and nothing else.
                        if (at(distance_out, sx, sy) <= LIP * SUB) at(carving.lip, x, y) += 1.0f / (SUB * SUB);
                        continue;
                    }
                    const float d = at(distance, sx, sy);
                    // The surface is at height -d: it falls towards the stroke's middle.
                    const float gx = -(at(distance, sx + 1, sy) - at(distance, sx - 1, sy)) * 0.5f * SUB;
                    const float gy = -(at(distance, sx, sy + 1) - at(distance, sx, sy - 1)) * 0.5f * SUB;
                    covered += 1;
                    light += slope_light(gx * steepness, gy * steepness);
                    depth += d;
                }
            }
            // Light and depth are averaged over the covered sub-samples only; a pixel with none
            // keeps 0 in coverage, light and depth, not the level-face light of 1.
            if (covered > 0) {
                at(carving.coverage, x, y) = covered / (SUB * SUB);
                at(carving.light, x, y) = light / covered;
                at(carving.depth, x, y) = depth / covered;
            }
        }
    }
    return carving;
}

}  // namespace archive_maker
