// Screenshots: the 320 x 200 picture as an 8-bit indexed PNG whose pixel
// values are the video memory bytes and whose palette is the DAC scaled to
// 8 bits, so that a test can read palette indexes back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform.h"

namespace platform {

// Scales a 6-bit DAC component to 8 bits (0 -> 0, 63 -> 255).
inline std::uint8_t dac_to_8bit(std::uint8_t value) { return static_cast<std::uint8_t>((value << 2) | (value >> 4)); }

bool write_indexed_png(const std::string& path, const std::array<std::uint8_t, VIDEO_BYTES>& pixels,
                       const std::array<DacEntry, 256>& palette);

// The same picture as a VGA monitor showed it, 4:3 with every pixel the same
// size: 1600 x 1200, each pixel a block of 5 x 6, still indexed. A 320 x 200
// picture is shown squashed to 16:10 by every viewer; this one is the
// player's screenshot.
constexpr int SCREENSHOT_WIDTH = 1600;
constexpr int SCREENSHOT_HEIGHT = 1200;
bool write_indexed_png_4_by_3(const std::string& path, const std::array<std::uint8_t, VIDEO_BYTES>& pixels,
                              const std::array<DacEntry, 256>& palette);

// A true-colour picture with transparency, four bytes a pixel (red, green,
// blue, alpha), row by row: the desktop's icons.
bool write_rgba_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

// A name "quarryfallNNNN.png" that no file has yet, in the directory where
// screenshots go (the current directory unless the start-up chose another).
std::string next_screenshot_name();

}  // namespace platform
