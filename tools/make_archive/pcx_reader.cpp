/*
 * Validates a user-supplied PCX and decodes it into a full-screen buffer and a 6-bit palette.
 * read_pcx first checks the header and window, then run-length decodes the bytes between the
 * 128-byte header and the 769-byte trailer into the window's place on screen, and finally reads
 * the 256 trailer colours. It returns a message naming the first problem, or an empty string on
 * success.
 */
#include "make_archive/pcx_reader.h"

#include "make_archive/pcx_writer.h"

namespace archive_maker {
namespace {

// Reads a little-endian 16-bit field; the callers first check that the file is long enough to
// cover the offset.
int get_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return bytes[offset] | (bytes[offset + 1] << 8);
}

struct Window {
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// Tests stop at the first failure, and window is filled only after the format bytes pass. The
// length check comes first so that every header byte and the trailer marker can be read. Requiring
// bytes per line to equal the window's width rules out padded rows, which decode_pixels does not
// skip.
std::string check_header(std::span<const std::uint8_t> file, Window& window) {
    if (file.size() < PCX_HEADER_BYTES + PCX_PALETTE_TRAILER_BYTES) return "too short to be a 256-colour PCX picture";
    if (file[0] != 10) return "not a PCX picture (its first byte is not 10)";
    if (file[1] != 5) return "not a version 5 PCX picture, so it has no 256-colour palette";
    if (file[2] != 1) return "not run-length encoded";
    if (file[3] != 8 || file[65] != 1) return "not 8 bits per pixel in one plane";
    window = {get_u16(file, 4), get_u16(file, 6), get_u16(file, 8), get_u16(file, 10)};
    if (window.x_max < window.x_min || window.y_max < window.y_min || window.x_max >= platform::VIDEO_WIDTH ||
        window.y_max >= platform::VIDEO_HEIGHT)
        return "its window does not lie within 320 x 200 pixels";
    if (get_u16(file, 66) != window.x_max - window.x_min + 1)
        return "its rows hold more bytes than the picture is wide";
    if (file[file.size() - PCX_PALETTE_TRAILER_BYTES] != PCX_PALETTE_MARKER)
        return "it does not end in a 256-colour palette (marker byte 12 and 768 bytes)";
    return {};
}

// The same walk as the game's decoder: runs may cross row ends.
std::string decode_pixels(std::span<const std::uint8_t> data, const Window& window, DecodedPcx& picture) {
    // Pixels go to their screen position, so a window starting at (10, 20) writes from index 20 ×
    // VIDEO_WIDTH + 10 onward.
    int x = window.x_min, y = window.y_min;
    std::size_t at = 0;
    auto put = [&](std::uint8_t value) {
        picture.pixels[static_cast<std::size_t>(y) * platform::VIDEO_WIDTH + x] = value;
        if (++x > window.x_max) {
            x = window.x_min;
            ++y;
        }
    };
    while (y <= window.y_max) {
        if (at >= data.size()) return "its pixel data end before the picture is complete";
        const std::uint8_t byte = data[at++];
        // A byte with its top two bits set is a run marker whose low six bits give the count; any
        // other byte is a single literal pixel. A marker with count 0 writes nothing.
        if (byte < 0xC0) {
            put(byte);
            continue;
        }
        if (at >= data.size()) return "its pixel data end before the picture is complete";
        const std::uint8_t value = data[at++];
        // The y test ends a run at the window's last row, so leftover run bytes are dropped and
        // nothing is written past the window.
        for (int count = byte & 0x3F; count > 0 && y <= window.y_max; --count) put(value);
    }
    return {};
}

}  // namespace

std::string read_pcx(std::span<const std::uint8_t> file, DecodedPcx& picture) {
    Window window;
    if (std::string problem = check_header(file, window); !problem.empty()) return problem;
    const std::size_t trailer = file.size() - PCX_PALETTE_TRAILER_BYTES;
    // Clearing first leaves every pixel outside the window as entry 0.
    picture.pixels.fill(0);
    // Only the bytes before the trailer are decoded, so a run can never read the palette marker or
    // the colours as pixels.
    if (std::string problem =
            decode_pixels(file.subspan(PCX_HEADER_BYTES, trailer - PCX_HEADER_BYTES), window, picture);
        !problem.empty())
        return problem;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t at = trailer + 1 + 3 * i;
        // The trailer holds 8-bit components, and dividing by four gives the 6-bit values the game
        // loads; 255, for example, becomes 63.
        picture.palette[i] = {static_cast<std::uint8_t>(file[at] / 4), static_cast<std::uint8_t>(file[at + 1] / 4),
                              static_cast<std::uint8_t>(file[at + 2] / 4)};
    }
    return {};
}

}  // namespace archive_maker
