// Writes a 320 x 200 picture as a 256-colour PCX file: version 5, run-length
// encoded, one plane of 8 bits, the palette appended after marker byte 12.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace archive_maker {

constexpr std::size_t PCX_HEADER_BYTES = 128;
constexpr std::uint8_t PCX_PALETTE_MARKER = 12;
constexpr std::size_t PCX_PALETTE_TRAILER_BYTES = 769;  // marker and 256 x RGB
constexpr int PCX_LONGEST_RUN = 63;

// The whole file. Runs stop at the end of each row so that every image tool
// reads it; palette components are widened from 6 to 8 bits so that dividing
// by four gives them back exactly.
std::vector<std::uint8_t> encode_pcx(std::span<const std::uint8_t, platform::VIDEO_BYTES> pixels,
                                     std::span<const platform::DacEntry, 256> palette);

}  // namespace archive_maker
