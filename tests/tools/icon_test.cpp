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
