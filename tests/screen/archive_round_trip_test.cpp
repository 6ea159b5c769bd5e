// Pictures made by the archive tool come back through the game's decoder
// exactly: pixels and palette.
#include <gtest/gtest.h>

#include "make_archive/archive_writer.h"
#include "make_archive/pcx_writer.h"
#include "platform/platform.h"
#include "screen/archive.h"
#include "screen/palette.h"
#include "support/headless_run.h"
#include "support/temp_cwd.h"

namespace {

struct Picture {
    std::array<std::uint8_t, 64000> pixels{};
    std::array<platform::DacEntry, 256> palette{};
};

// Noise whose neighbours always differ, so nearly every pixel is a literal
// and the data run well past one 40000-byte chunk. Pixel 39997 is a value
// that must be written as a run of one (two bytes), and pixels 39998 and
// 39999 are a run of two: its count byte is the chunk's last byte and its
// value the next chunk's first.
Picture noisy_picture(std::uint8_t seed) {
    Picture picture;
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        auto value = static_cast<std::uint8_t>((state >> 16) % 0xC0);
        if (i > 0 && value == picture.pixels[i - 1]) value = static_cast<std::uint8_t>((value + 1) % 0xC0);
        picture.pixels[i] = value;
    }
    picture.pixels[39997] = 0xD5;
    picture.pixels[39998] = picture.pixels[39999] = 0x42;
    picture.pixels[40000] = 0x17;
    for (int i = 0; i < 256; ++i)
        picture.palette[i] = {static_cast<std::uint8_t>((i + seed) % 64), static_cast<std::uint8_t>(i % 64),
                              static_cast<std::uint8_t>((255 - i) % 64)};
    return picture;
}

class ArchiveRoundTrip : public InTempDir {};

TEST_F(ArchiveRoundTrip, BothPicturesDecodeToWhatWasDrawn) {
    const Picture game = noisy_picture(1), menu = noisy_picture(2);
    const std::vector<std::uint8_t> game_pcx = archive_maker::encode_pcx(game.pixels, game.palette);
    ASSERT_GT(game_pcx.size(), 128 + IMAGE_CHUNK + 1);
    ASSERT_EQ(game_pcx[128 + 39997], 0xC1);  // the two-byte literal
    ASSERT_EQ(game_pcx[128 + 39999], 0xC2);  // the run straddling the refill
    ASSERT_EQ(game_pcx[128 + 40000], 0x42);
    write_file(ARCHIVE_NAME,
               archive_maker::build_archive(game_pcx, archive_maker::encode_pcx(menu.pixels, menu.palette)));

    std::array<std::uint8_t, ARCHIVE_INDEX_BYTES> index_bytes{};
    const std::vector<std::uint8_t> file = read_file(ARCHIVE_NAME);
    std::copy_n(file.begin() + ARCHIVE_INDEX_OFFSET, index_bytes.size(), index_bytes.begin());
    const ArchiveIndex index = decode_archive_index(index_bytes);

    for (const auto& [span, picture] : {std::pair{index.game_image, &game}, std::pair{index.menu_image, &menu}}) {
        platform::set_video_mode(platform::MODE_GRAPHICS);
        ScreenBuffer target{};
        ASSERT_EQ(load_archive_image(ARCHIVE_NAME, target, RESERVED_COLOURS, span.start, span.end), ImageResult::OK);
        EXPECT_EQ(target, picture->pixels);
        for (int i : {0, 13, 15, 100, 254}) {
            const platform::DacEntry e = platform::get_dac_entry(static_cast<std::uint8_t>(i));
            EXPECT_EQ(e.red, picture->palette[i].red) << i;
            EXPECT_EQ(e.green, picture->palette[i].green) << i;
            EXPECT_EQ(e.blue, picture->palette[i].blue) << i;
        }
    }
}

}  // namespace
