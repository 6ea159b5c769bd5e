#include "png_writer.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>

#include "file_places.h"

namespace platform {

bool write_indexed_png(const std::string& path,
                       const std::array<std::uint8_t, VIDEO_BYTES>& pixels,
                       const std::array<DacEntry, 256>& palette) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, VIDEO_WIDTH, VIDEO_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {dac_to_8bit(palette[i].red), dac_to_8bit(palette[i].green),
                          dac_to_8bit(palette[i].blue)};
        png_set_PLTE(png, info, colours, 256);
        png_write_info(png, info);
        for (int y = 0; y < VIDEO_HEIGHT; ++y)
            png_write_row(png, const_cast<png_bytep>(pixels.data() + y * VIDEO_WIDTH));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(out) == 0 && ok;
}

std::string next_screenshot_name() {
    const std::string& directory = file_places().screenshot_directory;
    const std::string prefix = directory.empty() ? "" : directory + "/";
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "quarryfall%04d.png", n);
        struct stat info {};
        if (stat((prefix + name).c_str(), &info) != 0) return prefix + name;
    }
}

}  // namespace platform
