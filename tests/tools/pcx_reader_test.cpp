/*
 * Checks that read_pcx accepts a picture made by encode_pcx and rejects it after each of several
 * single damages. An empty message means success. Each damage is applied to a fresh good file, so
 * no two damages combine.
 */
#include "make_archive/pcx_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "make_archive/pcx_writer.h"

namespace archive_maker {
namespace {

std::vector<std::uint8_t> good_file() {
    std::array<std::uint8_t, platform::VIDEO_BYTES> pixels{};
    // i / 7 gives runs of seven equal pixels, so the file holds run-length codes; the last pixel,
    // 63999 / 7 = 9142, becomes 182 after the cast.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 7);
    return encode_pcx(pixels, platform::default_vga_palette());
}

TEST(PcxReader, AcceptsOurOwnPictureAndDecodesItsPixelsAndPalette) {
    const std::vector<std::uint8_t> file = good_file();
    DecodedPcx picture;
    EXPECT_EQ(read_pcx(file, picture), "");
    EXPECT_EQ(picture.pixels[0], 0);
    EXPECT_EQ(picture.pixels[63999], static_cast<std::uint8_t>(63999 / 7));
    EXPECT_EQ(picture.palette[40].red, 63);
    EXPECT_EQ(picture.palette[1].blue, 42);
}

struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
};

TEST(PcxReader, RefusesFilesTheGameCannotShow) {
    const Damage damages[] = {
        {"too short", [](auto& f) { f.resize(500); }},
        {"not PCX", [](auto& f) { f[0] = 'G'; }},
        {"version 3", [](auto& f) { f[1] = 3; }},
        {"not encoded", [](auto& f) { f[2] = 0; }},
        {"4 bits", [](auto& f) { f[3] = 4; }},
        {"3 planes", [](auto& f) { f[65] = 3; }},
        {"wider than the screen",
         [](auto& f) {
             // Bytes 8 and 9 hold x_max little-endian: 0x40 + 1 * 256 = 320, one past the 319 of a
             // 320-pixel-wide picture.
             f[8] = 0x40;
             f[9] = 1;
         }},                                             // x_max 320
        {"padded rows", [](auto& f) { f[66] = 0x42; }},  // 322 bytes per line
        {"no palette marker", [](auto& f) { f[f.size() - 769] = 0; }},
        {"pixel data cut short", [](auto& f) { f.erase(f.begin() + 2000, f.end() - 769); }},
    };
    // Only a nonempty message is required, not its wording, and the damage name tells the cases
    // apart in a failure.
    for (const Damage& damage : damages) {
        std::vector<std::uint8_t> file = good_file();
        damage.apply(file);
        DecodedPcx picture;
        EXPECT_NE(read_pcx(file, picture), "") << damage.name;
    }
}

}  // namespace
}  // namespace archive_maker
