/*
 * Builds a complete PCX file in memory in three steps that must run in this order: the 128-byte
 * header, one run-length encoded row per screen line, then the marker byte and the 768-byte
 * palette. The given palette is used twice: its first 16 entries go into the header and all 256
 * into the trailer, each component widened to 8 bits by platform::dac_to_8bit.
 */
#include "make_archive/pcx_writer.h"

#include "platform/png_writer.h"

namespace archive_maker {
namespace {

// Writes little-endian, the byte order PCX header fields use.
void put_u16(std::vector<std::uint8_t>& out, std::size_t offset, int value) {
    out[offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void append_header(std::vector<std::uint8_t>& out, std::span<const platform::DacEntry, 256> palette) {
    const std::size_t base = out.size();
    // Zero-filled, so any header byte not set below stays 0.
    out.resize(base + PCX_HEADER_BYTES, 0);
    out[base + 0] = 10;  // manufacturer: ZSoft
    out[base + 1] = 5;   // version 3.0 and later, with a 256-colour palette
    out[base + 2] = 1;   // run-length encoding
    out[base + 3] = 8;   // bits per pixel in a plane
    put_u16(out, base + 4, 0);
    put_u16(out, base + 6, 0);
    // The window bounds are inclusive, hence width and height minus one.
    put_u16(out, base + 8, platform::VIDEO_WIDTH - 1);
    put_u16(out, base + 10, platform::VIDEO_HEIGHT - 1);
    put_u16(out, base + 12, 72);  // dots per inch, informative only
    put_u16(out, base + 14, 72);
    // The 16-colour header palette, for readers that only know EGA files.
    for (int i = 0; i < 16; ++i) {
        out[base + 16 + 3 * i] = platform::dac_to_8bit(palette[i].red);
        out[base + 17 + 3 * i] = platform::dac_to_8bit(palette[i].green);
        out[base + 18 + 3 * i] = platform::dac_to_8bit(palette[i].blue);
    }
    out[base + 64] = 0;                              // reserved
    out[base + 65] = 1;                              // colour planes
    put_u16(out, base + 66, platform::VIDEO_WIDTH);  // bytes per line
    put_u16(out, base + 68, 1);                      // palette type: colour
    put_u16(out, base + 70, platform::VIDEO_WIDTH);  // source screen size
    put_u16(out, base + 72, platform::VIDEO_HEIGHT);
}

// Caps each run at PCX_LONGEST_RUN because the count has only six bits, so 100 equal bytes become
// runs of 63 and 37. A lone byte of 0xC0 or above is written as a run of 1, since on its own it
// would read as a marker. Runs never look past row.size(), so none crosses a row end.
void append_row(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> row) {
    std::size_t x = 0;
    while (x < row.size()) {
        const std::uint8_t value = row[x];
        std::size_t run = 1;
        while (x + run < row.size() && row[x + run] == value && run < static_cast<std::size_t>(PCX_LONGEST_RUN)) ++run;
        if (run > 1 || value >= 0xC0) {
            // run is at most 63 here, so OR-ing it into 0xC0 leaves the two marker bits intact.
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
            out.push_back(value);
        } else {
            out.push_back(value);
        }
        x += run;
    }
}

void append_palette(std::vector<std::uint8_t>& out, std::span<const platform::DacEntry, 256> palette) {
    out.push_back(PCX_PALETTE_MARKER);
    for (const platform::DacEntry& entry : palette) {
        out.push_back(platform::dac_to_8bit(entry.red));
        out.push_back(platform::dac_to_8bit(entry.green));
        out.push_back(platform::dac_to_8bit(entry.blue));
    }
}

}  // namespace

std::vector<std::uint8_t> encode_pcx(std::span<const std::uint8_t, platform::VIDEO_BYTES> pixels,
                                     std::span<const platform::DacEntry, 256> palette) {
    std::vector<std::uint8_t> out;
    // Reserves room for the unencoded size; rows of lone bytes at 0xC0 or above take two bytes
    // each and can grow the vector past it.
    out.reserve(PCX_HEADER_BYTES + platform::VIDEO_BYTES + PCX_PALETTE_TRAILER_BYTES);
    append_header(out, palette);
    for (int y = 0; y < platform::VIDEO_HEIGHT; ++y)
        append_row(out, pixels.subspan(static_cast<std::size_t>(y) * platform::VIDEO_WIDTH, platform::VIDEO_WIDTH));
    append_palette(out, palette);
    return out;
}

}  // namespace archive_maker
