// The picture archive "quarfal.dat": an 80-byte signature, the 16-byte index
// at offset 80 (the game picture's span, then the menu picture's span, each
// {start, end} as 32-bit little-endian offsets, end exclusive), then the two
// PCX files, game picture first.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace archive_maker {

constexpr std::size_t ARCHIVE_PREFIX_BYTES = 80;
constexpr std::size_t ARCHIVE_INDEX_BYTES = 16;
constexpr std::string_view ARCHIVE_SIGNATURE = "Quarryfall picture archive\r\n\x1A";

std::vector<std::uint8_t> build_archive(const std::vector<std::uint8_t>& game_pcx,
                                        const std::vector<std::uint8_t>& menu_pcx);

}  // namespace archive_maker
