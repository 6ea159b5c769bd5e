// The picture archive "quarfal.dat": an index at offset 80 and two PCX
// pictures, the game background and the menu background.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/buffers.h"

constexpr const char* ARCHIVE_NAME = "quarfal.dat";
constexpr long ARCHIVE_INDEX_OFFSET = 80;
constexpr std::size_t ARCHIVE_INDEX_BYTES = 16;

struct ImageSpan {
    std::uint32_t start = 0;  // first byte of the picture
    std::uint32_t end = 0;    // one past its last byte
};

struct ArchiveIndex {
    ImageSpan game_image;
    ImageSpan menu_image;
};

ArchiveIndex decode_archive_index(std::span<const std::uint8_t, ARCHIVE_INDEX_BYTES> bytes);

// Reads the index at offset 80, zeros where the file has none; false when
// the file does not hold all 16 bytes.
bool read_archive_index(std::string_view archive_name, ArchiveIndex& index);

// What the picture loader reports; the game's screens do not test it.
enum class ImageResult : std::uint8_t { OK = 0, NO_MEMORY = 0xFF, NO_FILE = 0xFD };
// The decoder's work buffer.
constexpr std::size_t IMAGE_CHUNK = 40000;

// Sets the palette from the picture at [start, end) of the archive (keeping
// the reserved entries) and decodes the picture into target at its own
// window position.
ImageResult load_archive_image(std::string_view archive_name, ScreenBuffer& target,
                               std::span<const std::uint8_t> reserved, std::uint32_t start, std::uint32_t end);

// Whether the picture at the span is one the loader shows whole: a header
// within the file whose window lies in 320 x 200, pixel data that fill the
// window before the palette marker 12, and all 768 palette bytes.
bool archive_image_whole(std::string_view archive_name, const ImageSpan& span);

// Whether the archive holds its whole index and two whole pictures.
bool archive_whole(std::string_view archive_name);
