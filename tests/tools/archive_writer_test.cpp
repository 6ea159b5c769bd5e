/*
 * Checks build_archive's layout by reading back the signature, the four offsets stored at bytes 80
 * to 95, and the bytes each span covers.
 */
#include "make_archive/archive_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace archive_maker {
namespace {

// Little-endian, lowest byte first: the bytes 0x71, 0x11, 0x01, 0x00 give 0x11171, which is 70001.
std::uint32_t u32_at(const std::vector<std::uint8_t>& file, std::size_t offset) {
    return static_cast<std::uint32_t>(file[offset]) | (static_cast<std::uint32_t>(file[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(file[offset + 2]) << 16) | (static_cast<std::uint32_t>(file[offset + 3]) << 24);
}

std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(size);
    // Values step by 3 and wrap at 256, and the two inputs start differently, so a swapped or
    // shifted span shows up as a mismatch.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i * 3);
    return bytes;
}

TEST(ArchiveWriter, IndexAtOffset80GivesGameThenMenuSpans) {
    // Sizes above 64 KiB so that every byte of the offsets matters.
    const std::vector<std::uint8_t> game = filled(70001, 1), menu = filled(66000, 2);
    const std::vector<std::uint8_t> archive = build_archive(game, menu);
    // 96 is the 80-byte prefix plus the 16-byte index.
    ASSERT_EQ(archive.size(), 96u + game.size() + menu.size());
    EXPECT_EQ(std::string(archive.begin(), archive.begin() + ARCHIVE_SIGNATURE.size()), std::string(ARCHIVE_SIGNATURE));
    const std::uint32_t game_start = u32_at(archive, 80), game_end = u32_at(archive, 84);
    const std::uint32_t menu_start = u32_at(archive, 88), menu_end = u32_at(archive, 92);
    EXPECT_EQ(game_start, 96u);
    // 70001 is above 65535, so the third byte of this offset is nonzero and gets checked.
    EXPECT_EQ(game_end, 96u + 70001u);
    EXPECT_EQ(menu_start, game_end);
    EXPECT_EQ(menu_end, archive.size());
    EXPECT_EQ(std::vector<std::uint8_t>(archive.begin() + game_start, archive.begin() + game_end), game);
    EXPECT_EQ(std::vector<std::uint8_t>(archive.begin() + menu_start, archive.begin() + menu_end), menu);
}

}  // namespace
}  // namespace archive_maker
