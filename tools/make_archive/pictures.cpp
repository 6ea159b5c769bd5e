#include "make_archive/pictures.h"

#include <vector>

#include "make_archive/ornaments.h"

namespace archive_maker {

Pictures draw_pictures() {
    const ArtCanvas game = paint_game_art();
    const ArtCanvas menu = paint_menu_art();
    std::vector<ChosenEntry> chosen(CYCLE_COLOURS.begin(), CYCLE_COLOURS.end());
    chosen.push_back({WELL_ENTRY, WELL_COLOUR});
    chosen.push_back({BOMB_BODY_ENTRY, BOMB_BODY_COLOUR});
    const std::array<const ArtCanvas*, 2> canvases = {&game, &menu};
    const Palette palette = build_shared_palette(canvases, chosen);

    // Only hand-placed pixels may use the animated entries, the well and the
    // bomb colour; free pixels take the rest.
    std::vector<int> avoid(CYCLE_ENTRIES.begin(), CYCLE_ENTRIES.end());
    avoid.push_back(WELL_ENTRY);
    avoid.push_back(BOMB_BODY_ENTRY);
    Pictures pictures;
    pictures.game = {map_to_palette(game, palette, avoid), palette};
    pictures.menu = {map_to_palette(menu, palette, avoid), palette};
    return pictures;
}

}  // namespace archive_maker
