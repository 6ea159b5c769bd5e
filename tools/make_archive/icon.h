// The game's icon: the title's gilded Q carved into a tile of dressed stone,
// with the title's blue gems on the larger sizes. Each size is drawn anew on
// its own pixel grid (the letter's strokes fall on whole pixels), so that the
// small icons are as sharp as the large ones.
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
// The browser page's icons, named in its manifest: the sizes phones and
// browsers ask for to install a page, and the tab's own.
constexpr std::array<int, 2> WEB_ICON_SIZES = {192, 512};
constexpr int MASKABLE_ICON_SIZE = 512;
constexpr int TAB_ICON_SIZE = 32;

enum class IconShape {
    // The rounded tile on a clear ground.
    TILE,
    // The stone to every edge, the letter and the gems inside the middle
    // circle of 80 % of the width: a phone's launcher cuts its own shape out
    // of it (a "maskable" icon) and never cuts into them.
    FULL_SQUARE,
};

struct IconPicture {
    int size = 0;
    std::vector<std::uint8_t> rgba;  // size x size pixels, red, green, blue, alpha
};

IconPicture draw_icon(int size, IconShape shape = IconShape::TILE);

// Where the letter Q stands on the icon of a size: a whole number of pixels
// per glyph unit, at a whole pixel.
TextPlacement icon_letter(int size, IconShape shape = IconShape::TILE);

// The share of a full-square icon's width that a launcher never cuts away:
// the diameter of the middle circle.
constexpr float MASKABLE_SAFE_DIAMETER = 0.8f;

}  // namespace archive_maker
