// The menu background: the title carved and gilded in a band of quarried
// rock, a glowing vein of crystal beneath it, and a dark polished slab below
// where the menu and the settings screens write their text.
#include "make_archive/pictures.h"

#include "make_archive/carved_font.h"
#include "make_archive/ornaments.h"
#include "make_archive/stone.h"

namespace archive_maker {
namespace {

constexpr Rect WHOLE = {0, 0, ART_WIDTH - 1, ART_HEIGHT - 1};
constexpr Rect LINTEL = {0, 0, ART_WIDTH - 1, 38};
constexpr Rect SLAB = {4, 43, 315, 195};
constexpr std::uint32_t SEED = 0x51A7E;

}  // namespace

ArtCanvas paint_menu_art() {
    Surface surface;
    paint_rock(surface, WHOLE, SEED);
    paint_dressed_stone(surface, LINTEL, SEED + 50);
    paint_polished_slab(surface, SLAB, SEED + 100);
    cut_well(surface, {SLAB}, 2.5f, 2.0f);
    ArtCanvas canvas;
    light_surface(surface, canvas, WHOLE, 0.9f);

    const char* title = "QUARRYFALL";
    TextPlacement place;
    place.unit = 3.2f;
    place.gap = 1.5f;
    place.left = (ART_WIDTH - text_width(title, place.unit, place.gap)) / 2.0f;
    place.top = 3.0f;
    const Carving carving = carve_text(title, place, 0, 0, ART_WIDTH, 40, 3.0f, 1.4f);
    gild_carving(canvas, carving);

    draw_glowing_vein(canvas, {0, ART_WIDTH - 1, 38.5f, 0.0f, 0, 42}, SEED + 200);
    draw_gem(canvas, 13, 18, 6, 0);
    draw_gem(canvas, 306, 18, 6, 3);
    return canvas;
}

}  // namespace archive_maker
