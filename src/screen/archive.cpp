// The picture archive and its PCX decoder. The pixel data are read through
// a 40000-byte work buffer and decoded straight into the target picture.
#include "screen/archive.h"

#include <array>
#include <memory>
#include <new>

#include "platform/little_endian.h"
#include "screen/palette.h"

namespace {

constexpr std::size_t PCX_HEADER_BYTES = 128;
constexpr std::size_t PALETTE_BYTES = 768;

struct PcxWindow {
    int x_min, y_min, x_max, y_max;
};

PcxWindow read_window(const std::array<std::uint8_t, PCX_HEADER_BYTES>& header) {
    return {platform::get_le16(header, 4), platform::get_le16(header, 6), platform::get_le16(header, 8),
            platform::get_le16(header, 10)};
}

// The fetch of the decoder: the next byte of the work buffer, refilled from
// the file when it runs out. At the end of the data there is nothing more.
struct ChunkReader {
    std::FILE* file;
    std::uint8_t* chunk;
    std::size_t filled = 0;
    std::size_t next = 0;
};

bool fetch_byte(ChunkReader& reader, std::uint8_t& byte) {
    if (reader.next == reader.filled) {
        reader.filled = platform::file_read(reader.file, reader.chunk, IMAGE_CHUNK);
        reader.next = 0;
        if (reader.filled == 0) return false;
    }
    byte = reader.chunk[reader.next++];
    return true;
}

// Puts one pixel and moves on; false once the last row is done. A window
// larger than the screen decodes whole, but only its on-screen part is kept.
bool put_value(const PcxWindow& window, int& x, int& y, std::uint8_t value, ScreenBuffer& target) {
    if (x < SCREEN_WIDTH && y < SCREEN_HEIGHT) target[static_cast<std::size_t>(y) * SCREEN_WIDTH + x] = value;
    if (++x > window.x_max) {
        x = window.x_min;
        ++y;
    }
    return y <= window.y_max;
}

// Runs may go on across the end of a row; the data may end early (a damaged
// archive), which leaves the rest of the picture as it was.
void decode_pixels(ChunkReader& reader, const PcxWindow& window, ScreenBuffer& target) {
    int x = window.x_min, y = window.y_min;
    if (x > window.x_max || y > window.y_max) return;
    std::uint8_t byte = 0;
    while (fetch_byte(reader, byte)) {
        int count = 1;
        if (byte >= 0xC0) {
            count = byte & 0x3F;
            if (!fetch_byte(reader, byte)) return;
        }
        for (int i = 0; i < count; ++i)
            if (!put_value(window, x, y, byte, target)) return;
    }
}

}  // namespace

ArchiveIndex decode_archive_index(std::span<const std::uint8_t, ARCHIVE_INDEX_BYTES> bytes) {
    return {{platform::get_le32(bytes, 0), platform::get_le32(bytes, 4)},
            {platform::get_le32(bytes, 8), platform::get_le32(bytes, 12)}};
}

std::uint8_t load_archive_image(std::string_view archive_name, ScreenBuffer& target,
                                std::span<const std::uint8_t> reserved, std::uint32_t start,
                                std::uint32_t end) {
    if (!platform::heap_grants(IMAGE_CHUNK)) return IMAGE_NO_MEMORY;
    const std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[IMAGE_CHUNK]);
    if (!chunk) return IMAGE_NO_MEMORY;
    const platform::File archive = platform::file_open(archive_name, "rb");
    if (!archive) return IMAGE_NO_FILE;

    // A damaged span reads nothing it should not: header and palette
    // default to zeros where the file has no bytes for them.
    std::array<std::uint8_t, PCX_HEADER_BYTES> header{};
    if (platform::file_seek(archive.get(), start))
        platform::file_read(archive.get(), header.data(), header.size());

    std::array<std::uint8_t, PALETTE_BYTES> palette{};
    const std::uint64_t marker = static_cast<std::uint64_t>(end) - (PALETTE_BYTES + 1);
    if (end >= PALETTE_BYTES + 1 && platform::file_seek(archive.get(), static_cast<long>(marker))) {
        std::uint8_t marker_byte = 0;
        platform::file_read(archive.get(), &marker_byte, 1);
        platform::file_read(archive.get(), palette.data(), palette.size());
    }
    for (std::uint8_t& component : palette) component /= 4;
    set_image_palette(palette, reserved);

    if (!platform::file_seek(archive.get(), static_cast<long>(start) + static_cast<long>(PCX_HEADER_BYTES)))
        return IMAGE_OK;
    ChunkReader reader{archive.get(), chunk.get()};
    decode_pixels(reader, read_window(header), target);
    return IMAGE_OK;
}
