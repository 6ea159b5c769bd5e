// Reduces full-colour pictures to one shared 256-entry palette. The entries
// the program draws with by number keep the standard VGA colours; the art's
// own colours are chosen for the free entries by median cut refined with
// k-means, and every picture is then mapped onto the whole palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "make_archive/art_canvas.h"
#include "platform/platform.h"

namespace archive_maker {

// An entry whose colour the pictures set by hand.
struct ChosenEntry {
    int entry = 0;
    platform::DacEntry colour;
};

// Whether the program draws with this entry by number, so that it must hold
// its standard VGA colour in every picture.
bool is_standard_entry(int entry);

using Palette = std::array<platform::DacEntry, 256>;
using IndexedPicture = std::array<std::uint8_t, platform::VIDEO_BYTES>;

Palette build_shared_palette(std::span<const ArtCanvas* const> canvases, std::span<const ChosenEntry> chosen);

// Maps the free pixels to the nearest usable entry (with gentle error
// diffusion), and the fixed pixels to their entries. `avoid` lists entries
// that only hand-placed pixels may use (the animated ones, the well, the bomb).
IndexedPicture map_to_palette(const ArtCanvas& canvas, const Palette& palette, std::span<const int> avoid);

}  // namespace archive_maker
