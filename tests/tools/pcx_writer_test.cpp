/*
 * Checks encode_pcx's header fields, its palette trailer and its run-length pixel data. A separate
 * plain decoder reads the data back. It also flags runs of length zero and runs that cross the end
 * of a 320-pixel row. A parameterised suite feeds it patterns built around the 0xC0 run marker and
 * the 63-pixel longest run.
 */
#include "make_archive/pcx_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace archive_maker {
namespace {

using Pixels = std::array<std::uint8_t, platform::VIDEO_BYTES>;

// Little-endian 16-bit field, low byte first.
int u16_at(const std::vector<std::uint8_t>& file, std::size_t offset) { return file[offset] | (file[offset + 1] << 8); }

// A plain reading of the pixel data: every byte >= 0xC0 is a run of
// (byte & 0x3F) copies of the next byte, anything else one pixel. It also
// notes runs that are empty or that would cross the end of a row.
struct Decoded {
    Pixels pixels{};
    // Offset just past the last byte read, which must be where the palette trailer starts.
    std::size_t consumed = 0;
    bool empty_run = false, run_across_rows = false;
};

Decoded decode(const std::vector<std::uint8_t>& file) {
    Decoded out;
    // Decoding begins after the header and stops once 64000 pixels are written or the file runs
    // out.
    std::size_t at = PCX_HEADER_BYTES, written = 0;
    while (written < out.pixels.size() && at < file.size()) {
        const std::uint8_t byte = file[at++];
        std::size_t count = 1;
        std::uint8_t value = byte;
        if (byte >= 0xC0) {
            count = byte & 0x3F;
            // A run byte takes the following byte as its value; 0xC0 gives a count of zero, which
            // writes nothing.
            value = file[at++];
            if (count == 0) out.empty_run = true;
            // Compares the rows of the run's first and last pixels: written 318 with count 4 gives
            // rows 0 and 1, so it is flagged.
            if (written / 320 != (written + count - 1) / 320) out.run_across_rows = true;
        }
        // The bound on written keeps a run that goes past the last pixel from overflowing the
        // array.
        for (std::size_t i = 0; i < count && written < out.pixels.size(); ++i) out.pixels[written++] = value;
    }
    out.consumed = at;
    return out;
}

std::array<platform::DacEntry, 256> ramp_palette() {
    std::array<platform::DacEntry, 256> palette{};
    // Every component stays below 64, inside the 6-bit range, and red, green and blue differ per
    // entry, so a misplaced entry or component shows.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 7) % 64),
                      static_cast<std::uint8_t>(63 - i % 64)};
    return palette;
}

TEST(PcxWriter, HeaderDescribesOne320x200PlaneOf8Bits) {
    const Pixels pixels{};
    const std::vector<std::uint8_t> file = encode_pcx(pixels, ramp_palette());
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);  // version
    EXPECT_EQ(file[2], 1);  // RLE
    EXPECT_EQ(file[3], 8);  // bits per pixel
    EXPECT_EQ(u16_at(file, 4), 0);
    EXPECT_EQ(u16_at(file, 6), 0);
    // x_max and y_max are inclusive, so 319 and 199 describe 320 x 200.
    EXPECT_EQ(u16_at(file, 8), 319);
    EXPECT_EQ(u16_at(file, 10), 199);
    EXPECT_EQ(file[65], 1);  // planes
    // Bytes per line equal the width, so the rows carry no padding.
    EXPECT_EQ(u16_at(file, 66), 320);
    EXPECT_EQ(u16_at(file, 68), 1);
}

TEST(PcxWriter, PaletteTrailerGivesBackEachSixBitComponentWhenDividedByFour) {
    const Pixels pixels{};
    const auto palette = ramp_palette();
    const std::vector<std::uint8_t> file = encode_pcx(pixels, palette);
    ASSERT_GT(file.size(), PCX_PALETTE_TRAILER_BYTES);
    // The trailer is the marker byte followed by 256 three-byte entries, read at trailer + 1
    // through trailer + 768.
    const std::size_t trailer = file.size() - PCX_PALETTE_TRAILER_BYTES;
    EXPECT_EQ(file[trailer], PCX_PALETTE_MARKER);
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t red = file[trailer + 1 + 3 * i];
        EXPECT_EQ(red / 4, palette[i].red) << "entry " << i;
        // A 6-bit value is widened by shifting left 2 and copying its top two bits into the low
        // ones: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130, which divides back to 32.
        EXPECT_EQ(red, (palette[i].red << 2) | (palette[i].red >> 4)) << "entry " << i;
        EXPECT_EQ(file[trailer + 2 + 3 * i] / 4, palette[i].green) << "entry " << i;
        EXPECT_EQ(file[trailer + 3 + 3 * i] / 4, palette[i].blue) << "entry " << i;
    }
}

struct PixelCase {
    const char* name;
    std::uint8_t (*value)(int x, int y);
};

// A lone byte at or above 0xC0 would read as a run marker, so such values must be written as runs
// even when single; the cases stress that rule and the run length limit.
const PixelCase PIXEL_CASES[] = {
    {"all zero", [](int, int) -> std::uint8_t { return 0; }},
    {"all 0xC0", [](int, int) -> std::uint8_t { return 0xC0; }},
    {"all 0xFF", [](int, int) -> std::uint8_t { return 0xFF; }},
    {"every value in turn", [](int x, int y) { return static_cast<std::uint8_t>(x + 320 * y); }},
    {"pairs across the top values", [](int x, int) { return static_cast<std::uint8_t>(0xBE + (x / 2) % 66); }},
    {"runs of 64 crossing rows", [](int x, int y) { return static_cast<std::uint8_t>((x + 320 * y) / 64 * 61); }},
    {"runs of 63 and 1", [](int x, int) { return static_cast<std::uint8_t>(x % 64 == 63 ? 0xC1 : 7); }},
    {"noise",
     [](int x, int y) {
         std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
         h ^= h >> 13;
         h *= 0x5bd1e995;
         // About 100 in 256 pixels become 200, a value in the marker range, mixed with scattered
         // hashed bytes, so short runs and lone high values alternate.
         return static_cast<std::uint8_t>((h >> 24) < 100 ? 200 : h >> 16);
     }},
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const PixelCase& pixel_case, std::ostream* out) { *out << pixel_case.name; }

class PcxRunLength : public testing::TestWithParam<PixelCase> {};

TEST_P(PcxRunLength, DecodesBackExactlyWithRunsInsideRowsAndNoBareHighLiterals) {
    Pixels pixels{};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = GetParam().value(x, y);
    const std::vector<std::uint8_t> file = encode_pcx(pixels, ramp_palette());
    const Decoded decoded = decode(file);
    EXPECT_EQ(decoded.pixels, pixels);
    EXPECT_FALSE(decoded.empty_run);
    EXPECT_FALSE(decoded.run_across_rows);
    // The pixel data end exactly where the palette trailer begins.
    EXPECT_EQ(decoded.consumed, file.size() - PCX_PALETTE_TRAILER_BYTES);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PcxRunLength, testing::ValuesIn(PIXEL_CASES),
                         [](const testing::TestParamInfo<PixelCase>& info) {
                             std::string name = info.param.name;
                             // Test parameter names may hold only letters, digits and underscores:
                             // "runs of 63 and 1" becomes "runs_of_63_and_1".
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace archive_maker
