// The display's 256 colours. Pictures bring their own palettes but never
// change the reserved entries (the colours of the falling pieces) or 255.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The entry of the highlight bar of every menu and list.
constexpr std::uint8_t HIGHLIGHT_BAR_COLOUR = 33;

// The count, then the entries.
constexpr std::array<std::uint8_t, 8> RESERVED_COLOURS = {7, 8, 9, 10, 11, 12, 14, 1};

// rgb: 768 bytes of 6-bit red, green, blue for entries 0..255. Every entry
// from 0 to 254 that the reserved list does not name is written.
void set_image_palette(std::span<const std::uint8_t, 768> rgb, std::span<const std::uint8_t> reserved);
