/*
 * Writes PNG pictures through libpng: the mode 13h screen as an indexed picture at its own size or
 * enlarged to 1600 x 1200, and true-colour pictures with alpha. Each public writer describes its
 * picture in a PngLayout with a block of rows. write_png splits the path into a directory and a
 * name and hands replace_file an encoder that streams the rows through encode_png.
 * next_screenshot_name picks the first numbered name that nothing stands under.
 */
#include "png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "file_places.h"
#include "new_files.h"

namespace platform {

namespace {

// Row y of the picture is read from rows + (y / row_repeats) * row_bytes. With a height of 1200
// and row_repeats 6, rows 0 to 5 all come from the first row given, so the block holds only height
// / row_repeats rows.
struct PngLayout {
    int width = 0, height = 0, colour_type = PNG_COLOR_TYPE_PALETTE;
    std::size_t row_bytes = 0;
    const png_color* palette = nullptr;  // 256 entries for a palette picture
    int row_repeats = 1;                 // each row given is written this many times
};

// The rows through libpng: the header, the palette if any, then the rows.
bool encode_png(std::FILE* out, const PngLayout& layout, const std::uint8_t* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back to this setjmp with a non-zero value, so ok stays
    // false. The structs are destroyed on both paths, and a struct that was never made is passed
    // as null.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), 8,
                     layout.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Only a palette picture passes a palette. The RGBA layout leaves it null and writes no
        // PLTE chunk.
        if (layout.palette) png_set_PLTE(png, info, layout.palette, 256);
        png_write_info(png, info);
        for (int y = 0; y < layout.height; ++y)
            png_write_row(
                png, const_cast<png_bytep>(rows + static_cast<std::size_t>(y / layout.row_repeats) * layout.row_bytes));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

// A picture is a new file of our own like every file the program makes: a
// link planted under its name is replaced, never written through.
bool write_png(const std::string& path, const PngLayout& layout, const std::uint8_t* rows) {
    const std::size_t slash = path.rfind('/');
    // "shots/a.png" gives "shots" and "a.png", "/a.png" gives "/", and a bare "a.png" gives ".".
    const std::string directory_path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in '/' leaves no name, and nothing is written.
    if (name.empty()) return false;
    const int directory = open(directory_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return false;
    // The directory descriptor stays open while replace_file works in it and is closed afterwards,
    // whatever the outcome.
    const bool written = replace_file(directory, name, [&](std::FILE* out) { return encode_png(out, layout, rows); });
    close(directory);
    return written;
}

std::array<png_color, 256> png_palette(const std::array<DacEntry, 256>& palette) {
    std::array<png_color, 256> colours{};
    for (int i = 0; i < 256; ++i)
        colours[i] = {dac_to_8bit(palette[i].red), dac_to_8bit(palette[i].green), dac_to_8bit(palette[i].blue)};
    return colours;
}

}  // namespace

bool write_indexed_png(const std::string& path, const std::array<std::uint8_t, VIDEO_BYTES>& pixels,
                       const std::array<DacEntry, 256>& palette) {
    const std::array<png_color, 256> colours = png_palette(palette);
    return write_png(path, {VIDEO_WIDTH, VIDEO_HEIGHT, PNG_COLOR_TYPE_PALETTE, VIDEO_WIDTH, colours.data()},
                     pixels.data());
}

bool write_indexed_png_4_by_3(const std::string& path, const std::array<std::uint8_t, VIDEO_BYTES>& pixels,
                              const std::array<DacEntry, 256>& palette) {
    // With 1600 / 320 = 5 and 1200 / 200 = 6, each screen pixel becomes 5 columns of a widened
    // row, and each widened row is written 6 times.
    constexpr int ACROSS = SCREENSHOT_WIDTH / VIDEO_WIDTH, DOWN = SCREENSHOT_HEIGHT / VIDEO_HEIGHT;
    static_assert(ACROSS * VIDEO_WIDTH == SCREENSHOT_WIDTH && DOWN * VIDEO_HEIGHT == SCREENSHOT_HEIGHT);
    // Each row widened once; the writer repeats it for the rows below.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(SCREENSHOT_WIDTH) * VIDEO_HEIGHT);
    // Pixel i lands at i * 5. For example, pixel 321 (x 1, y 1) fills bytes 1605..1609, which are
    // columns 5 to 9 of widened row 1.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>(i * ACROSS), ACROSS, pixels[i]);
    const std::array<png_color, 256> colours = png_palette(palette);
    return write_png(
        path, {SCREENSHOT_WIDTH, SCREENSHOT_HEIGHT, PNG_COLOR_TYPE_PALETTE, SCREENSHOT_WIDTH, colours.data(), DOWN},
        rows.data());
}

bool write_rgba_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    // The span must hold exactly width * height * 4 bytes; any other size, or a non-positive
    // dimension, writes nothing.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return false;
    return write_png(path, {width, height, PNG_COLOR_TYPE_RGB_ALPHA, static_cast<std::size_t>(width) * 4, nullptr},
                     rgba.data());
}

std::string next_screenshot_name() {
    const std::string& directory = the_file_places().screenshot_directory;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    // The numbers start at 1 and %04d pads them, giving "quarryfall0001.png". Any lstat failure
    // counts the name as free.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "quarryfall%04d.png", n);
        // A link under the name, even a dangling one, takes the name too.
        struct stat info {};
        if (lstat((prefix + name).c_str(), &info) != 0) return prefix + name;
    }
}

}  // namespace platform
