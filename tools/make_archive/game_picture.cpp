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
constexpr Rect SCORE_WELL = {2, 35, 66, 45};
constexpr Rect LEVEL_WELL = {2, 65, 66, 75};
constexpr Rect PREVIEW_WELL = {8, 113, 47, 144};
constexpr std::uint32_t SEED = 0x6A3E;

void fill_well(ArtCanvas& canvas, const Rect& rect) {
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) fix_entry(canvas, x, y, WELL_ENTRY);
}

void carve_label(ArtCanvas& canvas, const char* text, int top) {
    TextPlacement place;
    place.unit = 1.5f;
    place.gap = 1.6f;
    place.left = 4.0f;
    place.top = static_cast<float>(top);
    const Carving carving = carve_text(text, place, 0, top - 2, 72, 18, 2.0f, 1.5f);
    gild_carving(canvas, carving);
}

}  // namespace

ArtCanvas paint_game_art() {
    Surface surface;
    paint_rock(surface, WHOLE, SEED);
    const std::vector<Rect> field{FIELD_UPRIGHT, FIELD_TURNED};
    cut_well(surface, field, 7.0f, 3.0f);
    cut_well(surface, {SCORE_WELL}, 5.0f, 2.0f);
    cut_well(surface, {LEVEL_WELL}, 5.0f, 2.0f);
    cut_well(surface, {PREVIEW_WELL}, 5.0f, 2.0f);
    ArtCanvas canvas;
    light_surface(surface, canvas, WHOLE, 0.9f);

    fill_well(canvas, FIELD_UPRIGHT);
    fill_well(canvas, FIELD_TURNED);
    fill_well(canvas, SCORE_WELL);
    fill_well(canvas, LEVEL_WELL);
    fill_well(canvas, PREVIEW_WELL);

    carve_label(canvas, "SCORE", 20);
    carve_label(canvas, "LEVEL", 50);
    carve_label(canvas, "NEXT", 98);
    return canvas;
}

}  // namespace archive_maker
