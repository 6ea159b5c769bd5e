/*
 * Builds the archive bytes: a zeroed 80-byte prefix beginning with the signature, then the four
 * little-endian offsets, then the game and menu PCX bytes in that order.
 */
#include "make_archive/archive_writer.h"

#include <algorithm>

namespace archive_maker {
namespace {

void append_u32(std::vector<std::uint8_t>& out, std::size_t value) {
    // Lowest byte first, keeping only the low 32 bits: 96 becomes 60 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> build_archive(const std::vector<std::uint8_t>& game_pcx,
                                        const std::vector<std::uint8_t>& menu_pcx) {
    std::vector<std::uint8_t> out(ARCHIVE_PREFIX_BYTES, 0);
    std::copy(ARCHIVE_SIGNATURE.begin(), ARCHIVE_SIGNATURE.end(), out.begin());
    // The game data start at 96, right after the prefix and the index.
    const std::size_t game_start = ARCHIVE_PREFIX_BYTES + ARCHIVE_INDEX_BYTES;
    const std::size_t game_end = game_start + game_pcx.size();
    const std::size_t menu_end = game_end + menu_pcx.size();
    append_u32(out, game_start);
    append_u32(out, game_end);
    // The menu span starts where the game span ends: sizes 10 and 20 give spans 96 to 106 and 106
    // to 126.
    append_u32(out, game_end);
    append_u32(out, menu_end);
    out.insert(out.end(), game_pcx.begin(), game_pcx.end());
    out.insert(out.end(), menu_pcx.begin(), menu_pcx.end());
    return out;
}

}  // namespace archive_maker
