#include "make_archive/icon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace archive_maker {
namespace {

struct Pixel {
    int r, g, b, a;
};

Pixel pixel_at(const IconPicture& icon, int x, int y) {
    const std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Every size is a rounded stone tile: the corners clear, the middle of each
// edge and the inside solid, and gold where the letter's left stem stands.
TEST(Icon, EverySizeIsARoundedTileWithTheGildedLetter) {
    for (const int size : ICON_SIZES) {
        SCOPED_TRACE(size);
        const IconPicture icon = draw_icon(size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_LT(pixel_at(icon, x, y).a, 128) << x << "," << y;
        const int inset = size / 16 + 1;
        for (const auto& [x, y] : {std::pair{size / 2, size / 2}, {size / 2, size - inset}, {inset, size / 2}})
            EXPECT_EQ(pixel_at(icon, x, y).a, 255) << x << "," << y;
        const TextPlacement letter = icon_letter(size);
        const Pixel stem = pixel_at(icon, static_cast<int>(letter.left + letter.unit / 2),
                                    static_cast<int>(letter.top + 4.5f * letter.unit));
        EXPECT_GT(stem.r - stem.b, 40) << "gold, even in shadow: red well above blue";
    }
}

// The page's icons are the same tile at the sizes phones ask for.
TEST(Icon, ThePagesIconsAreTheTileAtTheSizesPhonesAskFor) {
    EXPECT_EQ(WEB_ICON_SIZES, (std::array<int, 2>{192, 512}));
    const IconPicture icon = draw_icon(192);
    EXPECT_LT(pixel_at(icon, 0, 0).a, 128);
    EXPECT_EQ(pixel_at(icon, 96, 96).a, 255);
}

// A launcher may cut any shape out of the full square, down to the middle
// circle: the stone reaches every edge, and the whole letter and both gems
// lie inside that circle.
TEST(Icon, TheFullSquareIsStoneToItsEdgesWithTheLetterInsideTheSafeCircle) {
    const int size = MASKABLE_ICON_SIZE;
    const IconPicture icon = draw_icon(size, IconShape::FULL_SQUARE);
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
    const float centre = size / 2.0f, safe = MASKABLE_SAFE_DIAMETER * size / 2;
    const TextPlacement letter = icon_letter(size, IconShape::FULL_SQUARE);
    for (const float x : {letter.left, letter.left + 8 * letter.unit})
        for (const float y : {letter.top, letter.top + 10 * letter.unit})
            EXPECT_LT(std::hypot(x - centre, y - centre), safe) << x << "," << y;
    const Pixel stem = pixel_at(icon, static_cast<int>(letter.left + letter.unit / 2),
                                static_cast<int>(letter.top + 4.5f * letter.unit));
    EXPECT_GT(stem.r - stem.b, 40) << "gold";
    // Blue all round each gem's table, then stone again outside the circle.
    int blue_inside = 0, blue_outside = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Pixel p = pixel_at(icon, x, y);
            const bool blue = p.b - p.r > 60;
            (std::hypot(x + 0.5f - centre, y + 0.5f - centre) < safe ? blue_inside : blue_outside) += blue;
        }
    EXPECT_GT(blue_inside, 1000);
    EXPECT_EQ(blue_outside, 0);
}

// Drawn on each size's own pixels, not scaled down: the letter's straight
// strokes cover whole pixels, so a row through its middle has no pixel that
// is only partly letter.
TEST(Icon, TheLettersStrokesFallOnWholePixelsAtEverySize) {
    for (const int size : ICON_SIZES) {
        const TextPlacement letter = icon_letter(size);
        EXPECT_EQ(letter.unit, std::floor(letter.unit)) << size;
        const Carving carving = carve_text("Q", letter, 0, 0, size, size, letter.unit, 1.4f);
        const int row = static_cast<int>(letter.top + 3.5f * letter.unit);
        int covered = 0;
        for (int x = 0; x < size; ++x) {
            const float c = at(carving.coverage, x, row);
            EXPECT_TRUE(c == 0.0f || c == 1.0f) << size << ": column " << x << " covered " << c;
            covered += c == 1.0f;
        }
        EXPECT_EQ(covered, static_cast<int>(4 * letter.unit)) << size << ": two stems of two units";
    }
}

}  // namespace
}  // namespace archive_maker
