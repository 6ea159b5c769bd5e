/*
 * Checks the game and menu pictures from draw_pictures. They must share one palette that matches
 * the standard palette for the entries drawn by number and matches CYCLE_COLOURS. The areas the
 * game draws over must be one plain WELL_ENTRY, and the menu's text area must be dark. Entry 255
 * must never appear, and drawing again must give the same pixels. pictures() draws once and every
 * test shares the result.
 */
#include "make_archive/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "make_archive/ornaments.h"

namespace archive_maker {
namespace {

const Pictures& pictures() {
    // A function-local static, drawn on the first call and reused by every later test.
    static const Pictures drawn = draw_pictures();
    return drawn;
}

// Pixels are row-major, 320 per row.
int at(const Picture& picture, int x, int y) { return picture.pixels[y * 320 + x]; }

TEST(Pictures, ShareOnePaletteWithTheStandardEntriesTheProgramDrawsWith) {
    const Palette& palette = pictures().game.palette;
    const Palette& standard = platform::default_vga_palette();
    for (int entry = 0; entry < 256; ++entry) {
        const auto& a = pictures().menu.palette[entry];
        EXPECT_TRUE(a.red == palette[entry].red && a.green == palette[entry].green && a.blue == palette[entry].blue)
            << "entry " << entry;
        // Only entries 0 to 55, 64 to 68 and 88 to 92 must equal the standard palette; the other
        // entries are free for the pictures' own shades.
        const bool drawn_by_number = entry <= 55 || (entry >= 64 && entry <= 68) || (entry >= 88 && entry <= 92);
        if (drawn_by_number) {
            EXPECT_TRUE(palette[entry].red == standard[entry].red && palette[entry].green == standard[entry].green &&
                        palette[entry].blue == standard[entry].blue)
                << "entry " << entry;
        }
        // Components are 6-bit, so none may exceed 63.
        EXPECT_LE(std::max({palette[entry].red, palette[entry].green, palette[entry].blue}), 63) << entry;
    }
    for (const ChosenEntry& chosen : CYCLE_COLOURS) {
        const auto& c = palette[chosen.entry];
        EXPECT_TRUE(c.red == chosen.colour.red && c.green == chosen.colour.green && c.blue == chosen.colour.blue)
            << "entry " << chosen.entry;
    }
}

TEST(Pictures, FieldWellIsOnePlainColourInEveryView) {
    const Picture& game = pictures().game;
    for (int y = 0; y < 200; ++y)
        for (int x = 104; x <= 216; ++x) ASSERT_EQ(at(game, x, y), WELL_ENTRY) << x << "," << y;
    for (int y = 19; y <= 131; ++y)
        for (int x = 72; x <= 299; ++x) ASSERT_EQ(at(game, x, y), WELL_ENTRY) << x << "," << y;
}

TEST(Pictures, NumberAndPreviewAreasArePlainToo) {
    const Picture& game = pictures().game;
    // Score and level digits (up to ten), and the preview's 4 x 3 blocks.
    for (int y = 37; y <= 43; ++y)
        for (int x = 4; x <= 64; ++x) ASSERT_EQ(at(game, x, y), WELL_ENTRY) << x << "," << y;
    for (int y = 67; y <= 73; ++y)
        for (int x = 4; x <= 64; ++x) ASSERT_EQ(at(game, x, y), WELL_ENTRY) << x << "," << y;
    for (int y = 116; y <= 141; ++y)
        for (int x = 11; x <= 44; ++x) ASSERT_EQ(at(game, x, y), WELL_ENTRY) << x << "," << y;
}

TEST(Pictures, MenuTextAreaIsDarkAndEveryRotatingEntryIsShown) {
    const Picture& menu = pictures().menu;
    // Leaves a 4-pixel margin; a component sum of at most 36 on the 0 to 63 scale allows, for
    // example, (12, 12, 12).
    for (int y = 44; y < 200 - 4; ++y)
        for (int x = 4; x < 316; ++x) {
            const platform::DacEntry c = menu.palette[at(menu, x, y)];
            ASSERT_LE(c.red + c.green + c.blue, 36) << x << "," << y;
        }
    // Each rotating entry has to appear in at least one menu pixel.
    for (int entry : CYCLE_ENTRIES)
        EXPECT_TRUE(std::find(menu.pixels.begin(), menu.pixels.end(), entry) != menu.pixels.end()) << entry;
}

TEST(Pictures, NeverUseTheEntryTheHighScoreScreenAnimates) {
    for (const Picture* picture : {&pictures().game, &pictures().menu})
        EXPECT_TRUE(std::find(picture->pixels.begin(), picture->pixels.end(), 255) == picture->pixels.end());
}

TEST(Pictures, AreTheSameOnEveryDrawing) {
    // A second full drawing is compared with the cached one, so drawing must not depend on earlier
    // state.
    const Pictures again = draw_pictures();
    EXPECT_EQ(again.game.pixels, pictures().game.pixels);
    EXPECT_EQ(again.menu.pixels, pictures().menu.pixels);
}

}  // namespace
}  // namespace archive_maker
