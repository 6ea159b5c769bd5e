// The two pictures of "quarfal.dat", drawn in code: the game background and
// the menu background, sharing one palette (the menu is shown again with the
// game's palette after a game, so the two must agree).
#pragma once

#include <array>
#include <cstdint>

#include "make_archive/art_canvas.h"
#include "make_archive/quantize.h"

namespace archive_maker {

// The plain dark floor of the field, the score and level wells and the
// preview well: one entry, so that it is perfectly uniform.
constexpr int WELL_ENTRY = 56;
constexpr platform::DacEntry WELL_COLOUR = {3, 3, 5};

// The body of the bomb sprite, which the game draws with entry 254.
constexpr int BOMB_BODY_ENTRY = 254;
constexpr platform::DacEntry BOMB_BODY_COLOUR = {22, 22, 28};

// The art's colours of the rotating entries 126, 127 and 197. With the fixed
// 1, 32 and 55 they make one pulse of light, dark blue to ice white and back.
constexpr std::array<ChosenEntry, 3> CYCLE_COLOURS = {{
    {126, {40, 56, 63}},
    {127, {12, 40, 63}},
    {197, {0, 20, 54}},
}};

struct Picture {
    IndexedPicture pixels{};
    Palette palette{};
};

struct Pictures {
    Picture game, menu;
};

ArtCanvas paint_menu_art();
ArtCanvas paint_game_art();

// Both pictures, reduced to their shared palette.
Pictures draw_pictures();

}  // namespace archive_maker
