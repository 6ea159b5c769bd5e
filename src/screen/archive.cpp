// The picture archive and its PCX decoder. The pixel data are read through
// a 40000-byte work buffer and decoded straight into the target picture.
#include "screen/archive.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "platform/little_endian.h"
#include "screen/palette.h"

namespace {

constexpr std::size_t PCX_HEADER_BYTES = 128;
constexpr std::size_t PALETTE_BYTES = 768;
constexpr std::uint8_t PALETTE_MARKER = 12;

struct PcxWindow {
    int x_min, y_min, x_max, y_max;
};

PcxWindow read_window(const std::array<std::uint8_t, PCX_HEADER_BYTES>& header) {
    return {platform::get_le16(header, 4), platform::get_le16(header, 6), platform::get_le16(header, 8),
            platform::get_le16(header, 10)};
}

// The header, the palette marker and the palette of the picture at
// [start, end), with how many of their bytes the file held. A damaged span
// reads nothing it should not: what the file lacks stays zero.
struct PictureFrame {
    std::array<std::uint8_t, PCX_HEADER_BYTES> header{};
    std::size_t header_bytes = 0;
    std::uint8_t marker = 0;
    std::array<std::uint8_t, PALETTE_BYTES> palette{};
    std::size_t trailer_bytes = 0;  // the marker and the palette
};

PictureFrame read_picture_frame(std::FILE* archive, std::uint32_t start, std::uint32_t end) {
    PictureFrame frame;
    if (platform::file_seek(archive, start))
        frame.header_bytes = platform::file_read(archive, frame.header.data(), frame.header.size());
    const std::uint64_t marker = static_cast<std::uint64_t>(end) - (PALETTE_BYTES + 1);
    if (end >= PALETTE_BYTES + 1 && platform::file_seek(archive, static_cast<long>(marker))) {
        frame.trailer_bytes = platform::file_read(archive, &frame.marker, 1);
        frame.trailer_bytes += platform::file_read(archive, frame.palette.data(), frame.palette.size());
    }
    return frame;
}

// The fetch of the decoder: the next byte of the work buffer, refilled from
// the file when it runs out. At the end of the data there is nothing more.
struct ChunkReader {
    std::FILE* file;
    std::uint8_t* chunk;
    std::size_t filled = 0;
    std::size_t next = 0;
    std::uint64_t used = 0;  // bytes taken so far
};

bool fetch_byte(ChunkReader& reader, std::uint8_t& byte) {
    if (reader.next == reader.filled) {
        reader.filled = platform::file_read(reader.file, reader.chunk, IMAGE_CHUNK);
        reader.next = 0;
        if (reader.filled == 0) return false;
    }
    byte = reader.chunk[reader.next++];
    ++reader.used;
    return true;
}

// Puts a run of one value, a row's part at a time, moving on across the
// ends of rows; false once the last row is done, even in the middle of the
// run. A window larger than the screen decodes whole, but only its
// on-screen part is kept.
bool put_run(const PcxWindow& window, int& x, int& y, std::uint8_t value, int count, ScreenBuffer& target) {
    while (count > 0) {
        const int in_row = std::min(count, window.x_max - x + 1);
        if (y < SCREEN_HEIGHT && x < SCREEN_WIDTH) {
            const int end = std::min(x + in_row, SCREEN_WIDTH);
            std::fill(target.begin() + y * SCREEN_WIDTH + x, target.begin() + y * SCREEN_WIDTH + end, value);
        }
        x += in_row;
        count -= in_row;
        if (x > window.x_max) {
            x = window.x_min;
            if (++y > window.y_max) return false;
        }
    }
    return true;
}

// Runs may go on across the end of a row; the data may end early (a damaged
// archive), which leaves the rest of the picture as it was. True when the
// last row was filled.
bool decode_pixels(ChunkReader& reader, const PcxWindow& window, ScreenBuffer& target) {
    int x = window.x_min, y = window.y_min;
    if (x > window.x_max || y > window.y_max) return false;
    std::uint8_t byte = 0;
    while (fetch_byte(reader, byte)) {
        int count = 1;
        if (byte >= 0xC0) {
            count = byte & 0x3F;
            if (!fetch_byte(reader, byte)) return false;
        }
        if (!put_run(window, x, y, byte, count, target)) return true;
    }
    return false;
}

// Decodes the pixel data that follow the header at start; the reader counts
// the bytes they take.
bool decode_picture(ChunkReader& reader, std::uint32_t start, const PictureFrame& frame, ScreenBuffer& target) {
    if (!platform::file_seek(reader.file, static_cast<long>(start) + static_cast<long>(PCX_HEADER_BYTES))) return false;
    return decode_pixels(reader, read_window(frame.header), target);
}

bool fits_the_screen(const PcxWindow& w) {
    return w.x_min <= w.x_max && w.x_max < SCREEN_WIDTH && w.y_min <= w.y_max && w.y_max < SCREEN_HEIGHT;
}

}  // namespace

ArchiveIndex decode_archive_index(std::span<const std::uint8_t, ARCHIVE_INDEX_BYTES> bytes) {
    return {{platform::get_le32(bytes, 0), platform::get_le32(bytes, 4)},
            {platform::get_le32(bytes, 8), platform::get_le32(bytes, 12)}};
}

bool read_archive_index(std::string_view archive_name, ArchiveIndex& index) {
    std::array<std::uint8_t, ARCHIVE_INDEX_BYTES> bytes{};
    std::size_t read = 0;
    if (const platform::File archive = platform::file_open(archive_name, platform::FileMode::READ);
        archive && platform::file_seek(archive.get(), ARCHIVE_INDEX_OFFSET))
        read = platform::file_read(archive.get(), bytes.data(), bytes.size());
    index = decode_archive_index(bytes);
    return read == bytes.size();
}

ImageResult load_archive_image(std::string_view archive_name, ScreenBuffer& target,
                               std::span<const std::uint8_t> reserved, std::uint32_t start, std::uint32_t end) {
    if (!platform::heap_grants(IMAGE_CHUNK)) return ImageResult::NO_MEMORY;
    const std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[IMAGE_CHUNK]);
    if (!chunk) return ImageResult::NO_MEMORY;
    const platform::File archive = platform::file_open(archive_name, platform::FileMode::READ);
    if (!archive) return ImageResult::NO_FILE;

    PictureFrame frame = read_picture_frame(archive.get(), start, end);
    for (std::uint8_t& component : frame.palette) component /= 4;
    set_image_palette(frame.palette, reserved);

    ChunkReader reader{archive.get(), chunk.get()};
    decode_picture(reader, start, frame, target);
    return ImageResult::OK;
}

bool archive_image_whole(std::string_view archive_name, const ImageSpan& span) {
    const platform::File archive = platform::file_open(archive_name, platform::FileMode::READ);
    if (!archive) return false;
    const PictureFrame frame = read_picture_frame(archive.get(), span.start, span.end);
    if (frame.header_bytes != PCX_HEADER_BYTES || frame.trailer_bytes != PALETTE_BYTES + 1 ||
        frame.marker != PALETTE_MARKER || !fits_the_screen(read_window(frame.header)))
        return false;
    // The pixel data lie between the header and the marker.
    const std::uint64_t trailer = static_cast<std::uint64_t>(span.end) - (PALETTE_BYTES + 1);
    const std::uint64_t data_start = static_cast<std::uint64_t>(span.start) + PCX_HEADER_BYTES;
    if (data_start > trailer) return false;

    // Decoded as the loader decodes it, into a picture nobody sees: neither
    // buffer needs clearing first.
    const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[IMAGE_CHUNK]);
    const std::unique_ptr<ScreenBuffer> scratch(new ScreenBuffer);
    ChunkReader reader{archive.get(), chunk.get()};
    return decode_picture(reader, span.start, frame, *scratch) && reader.used <= trailer - data_start;
}

bool archive_whole(std::string_view archive_name) {
    ArchiveIndex index;
    return read_archive_index(archive_name, index) && archive_image_whole(archive_name, index.game_image) &&
           archive_image_whole(archive_name, index.menu_image);
}
