// The desktop's icon: the title's gilded Q carved into a tile of dressed
// stone, with the title's blue gems on the larger sizes. Each size is drawn
// anew on its own pixel grid (the letter's strokes fall on whole pixels), so
// that the small icons are as sharp as the large ones.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "make_archive/carved_font.h"

namespace archive_maker {

// The sizes of the desktop's icon theme.
constexpr std::array<int, 8> ICON_SIZES = {16, 22, 24, 32, 48, 64, 128, 256};
// The size the game's window carries (X11's _NET_WM_ICON): large enough for a
// dock, small enough to weigh little in the program; the first with the gems.
constexpr int WINDOW_ICON_SIZE = 64;

struct IconPicture {
    int size = 0;
    std::vector<std::uint8_t> rgba;  // size x size pixels, red, green, blue, alpha
};

IconPicture draw_icon(int size);

// Where the letter Q stands on the icon of a size: a whole number of pixels
// per glyph unit, at a whole pixel.
TextPlacement icon_letter(int size);

}  // namespace archive_maker
