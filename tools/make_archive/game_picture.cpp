// The game background: quarried rock all round, a dark plain well where the
// field is drawn in every view, gilded labels over dark wells for the score,
// the level and the next piece.
#include "make_archive/pictures.h"

#include <vector>

#include "make_archive/carved_font.h"
#include "make_archive/ornaments.h"
#include "make_archive/stone.h"

namespace archive_maker {
namespace {

constexpr Rect WHOLE = {0, 0, ART_WIDTH - 1, ART_HEIGHT - 1};
// Where the renderer draws the field: upright views, then the turned views.
constexpr Rect FIELD_UPRIGHT = {104, 0, 216, 199};
constexpr Rect FIELD_TURNED = {72, 19, 299, 131};
// Where the score and level digits and the preview go.
constexpr Rect SCORE_WELL = {3, 35, 64, 45};
constexpr Rect LEVEL_WELL = {3, 65, 64, 75};
constexpr Rect PREVIEW_WELL = {8, 113, 47, 144};
// Dressed panels standing out of the rock: the labels' and the maker's.
constexpr Rect LABEL_PANEL = {0, 14, 67, 151};
constexpr Rect NAME_PANEL = {226, 140, 311, 191};
constexpr std::uint32_t SEED = 0x6A3E;

void fill_well(ArtCanvas& canvas, const Rect& rect) {
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) fix_entry(canvas, x, y, WELL_ENTRY);
}

void carve_label(ArtCanvas& canvas, const char* text, float left, int top, int area_left, int area_width) {
    TextPlacement place;
    place.unit = 1.5f;
    place.gap = 1.2f;
    place.left = left;
    place.top = static_cast<float>(top);
    const Carving carving = carve_text(text, place, area_left, top - 2, area_width, 18, 2.0f, 1.5f);
    gild_carving(canvas, carving);
}

// A soft vignette: the rock darkens towards the picture's edges and corners.
void darken_towards_edges(ArtCanvas& canvas) {
    for (int y = 0; y < ART_HEIGHT; ++y)
        for (int x = 0; x < ART_WIDTH; ++x) {
            const float dx = (static_cast<float>(x) - 160.0f) / 160.0f;
            const float dy = (static_cast<float>(y) - 100.0f) / 100.0f;
            pixel(canvas, x, y) = scale(pixel(canvas, x, y), 1.0f - 0.30f * (dx * dx + dy * dy) / 2.0f);
        }
}

float centred(const char* text, const Rect& panel) {
    const float width = text_width(text, 1.5f, 1.2f);
    return static_cast<float>(panel.left + panel.right + 1) / 2.0f - width / 2.0f;
}

}  // namespace

ArtCanvas paint_game_art() {
    Surface surface;
    paint_rock(surface, WHOLE, SEED);
    paint_dressed_stone(surface, LABEL_PANEL, SEED + 20);
    paint_dressed_stone(surface, NAME_PANEL, SEED + 30);
    raise_panel(surface, LABEL_PANEL, 4.0f, 2.0f);
    raise_panel(surface, NAME_PANEL, 4.0f, 2.0f);
    const std::vector<Rect> field{FIELD_UPRIGHT, FIELD_TURNED};
    cut_well(surface, field, 7.0f, 3.0f);
    cut_well(surface, {SCORE_WELL}, 5.0f, 2.0f);
    cut_well(surface, {LEVEL_WELL}, 5.0f, 2.0f);
    cut_well(surface, {PREVIEW_WELL}, 5.0f, 2.0f);
    ArtCanvas canvas;
    light_surface(surface, canvas, WHOLE, 0.9f);

    darken_towards_edges(canvas);
    // Veins of the menu's crystal in the rock, still here.
    draw_glowing_vein(canvas, {0, 100, 186.0f, -0.22f, 153, ART_HEIGHT - 1}, SEED + 40);
    draw_glowing_vein(canvas, {219, ART_WIDTH - 1, 12.0f, -0.08f, 0, 16}, SEED + 41);
    draw_gem(canvas, 58, 173, 5, 2);

    fill_well(canvas, FIELD_UPRIGHT);
    fill_well(canvas, FIELD_TURNED);
    fill_well(canvas, SCORE_WELL);
    fill_well(canvas, LEVEL_WELL);
    fill_well(canvas, PREVIEW_WELL);

    carve_label(canvas, "SCORE", centred("SCORE", LABEL_PANEL), 19, 0, 72);
    carve_label(canvas, "LEVEL", centred("LEVEL", LABEL_PANEL), 49, 0, 72);
    carve_label(canvas, "NEXT", centred("NEXT", PREVIEW_WELL), 98, 0, 72);
    carve_label(canvas, "QUARRY", centred("QUARRY", NAME_PANEL), 147, 220, 100);
    carve_label(canvas, "FALL", centred("FALL", NAME_PANEL), 168, 220, 100);
    return canvas;
}

}  // namespace archive_maker
