/*
 * Checks the archive image loader against PCX files built byte by byte in each test. make_pcx lays
 * out a header, the pixel data, a marker byte and a 768-byte palette. write_archive places that
 * picture at offset 96 of a file in the temporary directory, and load_picture loads it back
 * through load_archive_image with a span from 96 to the end of the file. The tests then compare
 * the decoded pixels, the DAC palette, the result codes, and what archive_image_whole and
 * archive_whole report for damaged inputs. Every Archive test switches to graphics mode first, so
 * palette reads go through the platform's DAC.
 */
#include "screen/archive.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/little_endian.h"
#include "platform/platform.h"
#include "screen/palette.h"
#include "support/headless_run.h"
#include "support/temp_cwd.h"

namespace {

// A PCX file as the decoder reads it: header window, data, marker, palette.
std::vector<std::uint8_t> make_pcx(int x_min, int y_min, int x_max, int y_max, const std::vector<std::uint8_t>& data,
                                   std::uint8_t palette_byte = 0) {
    // The vector is filled with palette_byte so that every palette byte takes that value, and the
    // header is zeroed afterwards. The size is 128 header bytes, then the data, then 1 marker
    // byte, then 768 palette bytes: 10 data bytes give 907 bytes in all.
    std::vector<std::uint8_t> pcx(128 + data.size() + 1 + 768, palette_byte);
    std::fill(pcx.begin(), pcx.begin() + 128, 0);
    // These are the PCX manufacturer, version, run-length encoding and 8-bits-per-pixel fields.
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    // The window corners go into bytes 4 to 11 as four little-endian 16-bit words: 319, for
    // example, becomes 0x3F then 0x01.
    const int window[4] = {x_min, y_min, x_max, y_max};
    for (int i = 0; i < 4; ++i) {
        pcx[4 + 2 * i] = static_cast<std::uint8_t>(window[i] & 0xFF);
        pcx[5 + 2 * i] = static_cast<std::uint8_t>(window[i] >> 8);
    }
    std::copy(data.begin(), data.end(), pcx.begin() + 128);
    // The marker 12 sits directly after the data, and the palette fills the rest of the vector.
    pcx[128 + data.size()] = 12;
    return pcx;
}

// An archive with the picture at offset 96.
void write_archive(const std::vector<std::uint8_t>& pcx) {
    // The 96 leading zero bytes stand where an archive's head would be, and load_picture passes 96
    // as the span start.
    std::vector<std::uint8_t> archive(96 + pcx.size(), 0);
    std::copy(pcx.begin(), pcx.end(), archive.begin() + 96);
    write_file("quarfal.dat", archive);
}

// The span ends at the archive size, so it covers exactly the picture and nothing after it.
ImageResult load_picture(const std::vector<std::uint8_t>& pcx, ScreenBuffer& target) {
    write_archive(pcx);
    const auto archive_size = static_cast<std::uint32_t>(96 + pcx.size());
    return load_archive_image(ARCHIVE_NAME, target, RESERVED_COLOURS, 96, archive_size);
}

class Archive : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        platform::set_video_mode(platform::MODE_GRAPHICS);
    }
};

// 1280 runs of 50 give exactly 64000 pixels, and pixel i should hold (i / 50) % 200. The extra run
// of 63 must be dropped rather than written past the buffer. The check samples every 997th pixel.
TEST_F(Archive, FullPictureStopsAfterTheLastPixelEvenInsideARun) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 64000 / 50; ++i) {
        data.push_back(0xC0 | 50);
        data.push_back(static_cast<std::uint8_t>(i % 200));
    }
    data.push_back(0xC0 | 63);  // a run that would go past the picture
    data.push_back(0xEE);
    ScreenBuffer target{};
    ASSERT_EQ(load_picture(make_pcx(0, 0, 319, 199, data), target), ImageResult::OK);
    for (int i = 0; i < 64000; i += 997) EXPECT_EQ(target[i], (i / 50) % 200) << i;
}

TEST_F(Archive, RunsContinueOnTheNextRowAndThePictureSitsAtItsWindow) {
    // A 4 x 3 picture at (10, 20): a run of 6 crosses from row 0 into row 1.
    const std::vector<std::uint8_t> data = {0xC6, 7, 1, 2, 0xC1, 0xC5, 3, 4, 5, 6};
    ScreenBuffer target{};
    // The fill of 99 shows any write that lands outside the 4 x 3 window.
    target.fill(99);
    load_picture(make_pcx(10, 20, 13, 22, data), target);
    // The row width is 13 - 10 + 1 = 4. Row 0 takes four of the six 7s and row 1 the other two,
    // then 1 and 2. 0xC1 0xC5 is a run of one with value 0xC5, and 3, 4, 5 finish row 2, so the
    // trailing 6 is never used.
    const std::uint8_t expected[3][4] = {{7, 7, 7, 7}, {7, 7, 1, 2}, {0xC5, 3, 4, 5}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(target[(20 + y) * 320 + 10 + x], expected[y][x]) << x << "," << y;
    // These two checks cover the pixel just left of the window and the pixel just below it.
    EXPECT_EQ(target[20 * 320 + 9], 99);
    EXPECT_EQ(target[23 * 320 + 10], 99);
}

TEST_F(Archive, DataLongerThanOneChunkDecodesAcrossTheRefill) {
    // Literals up to byte 39998 of the data, then a run whose count byte is
    // the chunk's last byte and whose value is the next chunk's first.
    std::vector<std::uint8_t> data;
    // Every value stays below 0xC0, so each byte decodes as a single literal pixel.
    for (std::size_t i = 0; i < IMAGE_CHUNK - 1; ++i) data.push_back(static_cast<std::uint8_t>(i % 0xC0));
    // The count byte 0xC3 sits at data index IMAGE_CHUNK - 1 and its value 0xAB at index
    // IMAGE_CHUNK, so the run of three fills pixels IMAGE_CHUNK - 1 to IMAGE_CHUNK + 1.
    data.push_back(0xC3);
    data.push_back(0xAB);
    // The 64000 bytes of 0x11 are more than the rest of the picture needs.
    for (int i = 0; i < 64000; ++i) data.push_back(0x11);
    ScreenBuffer target{};
    load_picture(make_pcx(0, 0, 319, 199, data), target);
    // The last literal should hold its own index mod 0xC0.
    EXPECT_EQ(target[39998], (IMAGE_CHUNK - 2) % 0xC0);
    for (std::size_t i = IMAGE_CHUNK - 1; i < IMAGE_CHUNK + 2; ++i) EXPECT_EQ(target[i], 0xAB) << i;
    EXPECT_EQ(target[IMAGE_CHUNK + 2], 0x11);
    EXPECT_EQ(target[63999], 0x11);
}

TEST_F(Archive, PaletteIsDividedByFourAndKeepsReservedEntriesAnd255) {
    // A 1 x 1 picture keeps the data short, and its palette is the last 768 bytes of the file.
    std::vector<std::uint8_t> pcx = make_pcx(0, 0, 0, 0, {1});
    std::uint8_t* palette = &pcx[pcx.size() - 768];
    // Channel c of entry i takes bytes[(i + c) % 6], so every channel sees all six values.
    const std::uint8_t bytes[] = {0, 3, 4, 128, 252, 255};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[3 * i + c] = bytes[(i + c) % 6];
    ScreenBuffer target{};
    load_picture(pcx, target);
    // Each expected value is the byte divided by four: 3 gives 0, 128 gives 32, and both 252 and
    // 255 give 63.
    const std::uint8_t expected[] = {0, 0, 1, 32, 63, 63};
    const auto& defaults = platform::default_vga_palette();
    for (int i = 0; i < 256; ++i) {
        const platform::DacEntry e = platform::get_dac_entry(static_cast<std::uint8_t>(i));
        // Entries 1, 8 to 12, 14 and 255 must keep the default VGA colours, which is what this
        // test expects RESERVED_COLOURS and the fixed 255 to spare.
        const bool kept = i == 255 || i == 1 || (i >= 8 && i <= 12) || i == 14;
        if (kept) {
            EXPECT_EQ(e.red, defaults[i].red) << i;
            EXPECT_EQ(e.blue, defaults[i].blue) << i;
        } else {
            EXPECT_EQ(e.red, expected[i % 6]) << i;
            EXPECT_EQ(e.green, expected[(i + 1) % 6]) << i;
            EXPECT_EQ(e.blue, expected[(i + 2) % 6]) << i;
        }
    }
}

TEST_F(Archive, AnEmptyReservedListStillSparesEntry255) {
    std::array<std::uint8_t, 768> rgb{};
    rgb.fill(40);
    // The list holds only 0, and entry 0 still takes the image's colour, so a 0 here reserves
    // nothing.
    const std::uint8_t none[] = {0};
    set_image_palette(rgb, none);
    EXPECT_EQ(platform::get_dac_entry(0).red, 40);
    EXPECT_EQ(platform::get_dac_entry(254).blue, 40);
    // Entry 255 stays unchanged instead of taking the value 40.
    EXPECT_EQ(platform::get_dac_entry(255).red, 0);
}

TEST_F(Archive, MissingArchiveLeavesTargetAndPaletteAlone) {
    ScreenBuffer target{};
    target.fill(5);
    const auto before = platform::get_dac_entry(100);
    // The fresh temporary directory holds no archive, so the call returns NO_FILE and neither the
    // target nor DAC entry 100 may change.
    EXPECT_EQ(load_archive_image(ARCHIVE_NAME, target, RESERVED_COLOURS, 96, 2000), ImageResult::NO_FILE);
    EXPECT_EQ(target[0], 5);
    EXPECT_EQ(target[63999], 5);
    EXPECT_EQ(platform::get_dac_entry(100).green, before.green);
}

// Each case is damaged differently: the data end early, the window is far wider than the screen, a
// run byte has no value, the span lies past the file, or the span is too short for the header.
// Every case must still return ImageResult::OK.
TEST_F(Archive, DamagedArchivesNeverReachOutsideTheirBuffers) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> pcx;
        std::uint32_t start, end;
    };
    const std::vector<std::uint8_t> truncated = make_pcx(0, 0, 319, 199, {0xC5, 1, 2, 3});
    const std::vector<std::uint8_t> huge_window =
        make_pcx(300, 190, 65535, 65535, std::vector<std::uint8_t>(5000, 0x21));
    const std::vector<std::uint8_t> run_at_end = make_pcx(0, 0, 319, 199, {0xFF});
    for (const Case& c :
         {Case{"truncated data", truncated, 96, 96 + 900}, Case{"window past the screen", huge_window, 96, 96 + 6000},
          Case{"run byte at the very end", run_at_end, 96, 96 + 898},
          Case{"span past the file", truncated, 5000, 900000}, Case{"span before the palette", truncated, 96, 100}}) {
        write_archive(c.pcx);
        ScreenBuffer target{};
        target.fill(7);
        EXPECT_EQ(load_archive_image(ARCHIVE_NAME, target, RESERVED_COLOURS, c.start, c.end), ImageResult::OK)
            << c.what;
    }
}

// Each span is the picture's own span, 96 to 96 + size, moved by start_change and end_change. Only
// the first three cases count as whole.
TEST_F(Archive, OnlyAPictureTheLoaderShowsWholeIsWhole) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> pcx;
        std::int64_t start_change = 0, end_change = 0;  // from the picture's own span
        bool whole = false;
    };
    std::vector<std::uint8_t> full_screen;
    // These are 1280 runs of 50 sevens, exactly one full screen.
    for (int i = 0; i < 64000 / 50; ++i) full_screen.insert(full_screen.end(), {0xC0 | 50, 7});
    const std::vector<std::uint8_t> small = {0xC6, 7, 1, 2, 0xC1, 0xC5, 3, 4, 5, 6};  // 4 x 3 pixels
    std::vector<std::uint8_t> bad_marker = make_pcx(10, 20, 13, 22, small);
    // The marker byte is changed from 12 to 13.
    bad_marker[128 + small.size()] = 13;
    std::vector<std::uint8_t> ends_in_a_run = full_screen;
    // The last run's count goes from 50 to 51, one pixel more than the picture holds, and the case
    // list still expects this picture to count as whole.
    ends_in_a_run[ends_in_a_run.size() - 2] = 0xC0 | 51;  // one pixel past the picture

    // In the marker case, eleven pixels decode and then the count byte 0xC1 takes the marker 12 as
    // its value. In the next case, eight data bytes fall short of twelve pixels, so decoding would
    // read the marker and palette as pixels.
    const std::vector<Case> cases = {
        {"a whole screen", make_pcx(0, 0, 319, 199, full_screen), 0, 0, true},
        {"a small window", make_pcx(10, 20, 13, 22, small), 0, 0, true},
        {"a last run longer than the picture", make_pcx(0, 0, 319, 199, ends_in_a_run), 0, 0, true},
        {"a window past the right edge", make_pcx(0, 0, 320, 0, std::vector<std::uint8_t>(321, 1))},
        {"a window past the bottom", make_pcx(0, 199, 0, 200, {1, 1})},
        {"a window upside down", make_pcx(5, 6, 5, 5, {1, 1})},
        {"pixel data that end early", make_pcx(0, 0, 319, 199, {0xC5, 1, 2, 3})},
        {"a last run whose value is the marker", make_pcx(10, 20, 13, 22, {0xC6, 7, 1, 2, 0xC1, 0xC5, 3, 4, 0xC1})},
        {"pixels taken from the marker and palette", make_pcx(10, 20, 13, 22, {0xC6, 7, 1, 2})},
        {"a marker that is not 12", bad_marker},
        {"a span past the end of the file", make_pcx(10, 20, 13, 22, small), 0, 1},
        {"a span starting past the end of the file", make_pcx(10, 20, 13, 22, small), 5000, 5000},
        {"a span ending before it starts", make_pcx(10, 20, 13, 22, small), 900, -1},
        {"a span too short for header and palette", make_pcx(10, 20, 13, 22, {1}), 0, -10},
    };
    for (const Case& c : cases) {
        write_archive(c.pcx);
        // The end is worked out in 64-bit arithmetic so that negative changes stay correct before
        // the cast to 32 bits.
        const ImageSpan span{static_cast<std::uint32_t>(96 + c.start_change),
                             static_cast<std::uint32_t>(96 + static_cast<std::int64_t>(c.pcx.size()) + c.end_change)};
        EXPECT_EQ(archive_image_whole(ARCHIVE_NAME, span), c.whole) << c.what;
    }
}

TEST_F(Archive, AWholeArchiveHasItsIndexAndBothPictures) {
    const std::vector<std::uint8_t> game = make_pcx(0, 0, 3, 0, {1, 2, 3, 4});
    const std::vector<std::uint8_t> menu = make_pcx(0, 0, 0, 0, {5});
    // archive_with builds a 96-byte head whose index at byte 80 holds four little-endian words:
    // game start, game end, menu start and menu end. The two pictures follow the head.
    auto archive_with = [&](std::uint32_t menu_end) {
        std::vector<std::uint8_t> archive(96);
        const std::uint32_t spans[4] = {96, static_cast<std::uint32_t>(96 + game.size()),
                                        static_cast<std::uint32_t>(96 + game.size()), menu_end};
        for (int i = 0; i < 4; ++i) platform::put_le32(archive, 80 + 4 * i, spans[i]);
        archive.insert(archive.end(), game.begin(), game.end());
        archive.insert(archive.end(), menu.begin(), menu.end());
        return archive;
    };
    const auto size = static_cast<std::uint32_t>(96 + game.size() + menu.size());
    write_file(ARCHIVE_NAME, archive_with(size));
    EXPECT_TRUE(archive_whole(ARCHIVE_NAME));
    // A menu end one byte past the file must make the archive count as not whole.
    write_file(ARCHIVE_NAME, archive_with(size + 1));
    EXPECT_FALSE(archive_whole(ARCHIVE_NAME)) << "the menu picture reaches past the file";
    std::vector<std::uint8_t> cut = archive_with(size);
    // A file of 95 bytes stops inside the index, which runs from byte 80 to byte 95.
    cut.resize(95);
    write_file(ARCHIVE_NAME, cut);
    EXPECT_FALSE(archive_whole(ARCHIVE_NAME)) << "an index cut short";
    write_file(ARCHIVE_NAME, {});
    EXPECT_FALSE(archive_whole(ARCHIVE_NAME)) << "an empty file";
}

// The words decode little-endian: 0x60 is 96, and 0x10 0x27 is 0x2710, which is 10000. The game
// span comes first, then the menu span.
TEST_F(Archive, IndexIsTwoLittleEndianSpansGameFirst) {
    const std::array<std::uint8_t, 16> bytes = {0x60, 0,    0, 0, 0x10, 0x27, 0,    0,
                                                0x10, 0x27, 0, 0, 0x01, 0x02, 0x03, 0x04};
    const ArchiveIndex index = decode_archive_index(bytes);
    EXPECT_EQ(index.game_image.start, 96u);
    EXPECT_EQ(index.game_image.end, 10000u);
    EXPECT_EQ(index.menu_image.start, 10000u);
    EXPECT_EQ(index.menu_image.end, 0x04030201u);
}

}  // namespace
