// Checks and decodes a PCX picture a user supplies, so that only files the
// game can show go into the archive.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.h"

namespace archive_maker {

struct DecodedPcx {
    std::array<std::uint8_t, platform::VIDEO_BYTES> pixels{};  // at the window's own place
    std::array<platform::DacEntry, 256> palette{};             // 6-bit, as the game loads it
};

// Accepts an 8-bit, single-plane, run-length encoded PCX whose window lies in
// 320 x 200, whose rows are exactly as long as the window is wide, whose
// pixel data are complete and which ends in marker 12 and a 768-byte palette.
// Returns an empty string then, and otherwise what is wrong.
std::string read_pcx(std::span<const std::uint8_t> file, DecodedPcx& picture);

}  // namespace archive_maker
