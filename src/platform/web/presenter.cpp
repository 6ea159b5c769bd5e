// Presenting. The game writes video memory, the palette and the console
// whenever it likes and never says "show this"; every wait brings the page
// up to date instead. A copy of what was last shown tells whether anything
// changed, so an idle menu draws only when its colours turn, and then only
// the rows whose colours turned.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "backend.h"
#include "platform/png_writer.h"

namespace platform::web {
namespace {

struct ShownPicture {
    bool shown = false;
    std::uint8_t mode = 0;
    std::array<std::uint8_t, VIDEO_BYTES> video{};
    std::array<DacEntry, 256> dac{};
    TextConsole console;
    std::vector<std::uint32_t> rgba = std::vector<std::uint32_t>(VIDEO_BYTES);
    // The console as the page draws it: a character and a colour a cell.
    std::array<std::uint8_t, TEXT_COLUMNS * TEXT_ROWS * 2> cells{};
};

ShownPicture& the_shown() {
    static ShownPicture picture;
    return picture;
}

// The picture as canvas pixels (red, green, blue, alpha in memory order), of
// which `rows` rows from `first_row` changed, and its palette indexes beside
// it, which tests read back.
EM_JS(void, draw_picture, (const std::uint32_t* rgba, const std::uint8_t* indexes, int first_row, int rows),
      { Module.quarryfall.drawPicture(rgba, indexes, first_row, rows); });
EM_JS(void, draw_console, (const std::uint8_t* cells, int row, int column),
      { Module.quarryfall.drawConsole(cells, row, column); });

// Compares eight bytes at a time: the whole picture is compared at every
// wait, and the WebAssembly libc's memcmp goes byte by byte.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool differs(const ShownPicture& picture, const Display& d) {
    if (!picture.shown || picture.mode != d.mode) return true;
    if (d.mode == MODE_GRAPHICS) return !same_bytes(picture.video, d.video) || picture.dac != d.dac;
    return picture.console != d.console;
}

void draw_graphics(ShownPicture& picture) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | std::uint32_t{dac_to_8bit(picture.dac[i].blue)} << 16 |
                     std::uint32_t{dac_to_8bit(picture.dac[i].green)} << 8 | dac_to_8bit(picture.dac[i].red);
    // The colours are mapped again row by row; the canvas is given only the
    // rows that came out different from what it shows.
    int first_changed = VIDEO_HEIGHT;
    int last_changed = -1;
    for (int y = 0; y < VIDEO_HEIGHT; ++y) {
        bool changed = false;
        const std::size_t row = static_cast<std::size_t>(y) * VIDEO_WIDTH;
        for (std::size_t i = row; i < row + VIDEO_WIDTH; ++i) {
            const std::uint32_t colour = colours[picture.video[i]];
            changed |= picture.rgba[i] != colour;
            picture.rgba[i] = colour;
        }
        if (!changed) continue;
        first_changed = std::min(first_changed, y);
        last_changed = y;
    }
    draw_picture(picture.rgba.data(), picture.video.data(), first_changed,
                 std::max(0, last_changed + 1 - first_changed));
}

void draw_text_console(ShownPicture& picture) {
    for (std::size_t i = 0; i < picture.console.cells.size(); ++i) {
        picture.cells[2 * i] = static_cast<std::uint8_t>(picture.console.cells[i].character);
        picture.cells[2 * i + 1] = picture.console.cells[i].colour;
    }
    draw_console(picture.cells.data(), picture.console.row, picture.console.column);
}

}  // namespace

void present_if_changed() {
    ShownPicture& picture = the_shown();
    const Display& d = the_display();
    if (!differs(picture, d)) return;
    picture.shown = true;
    picture.mode = d.mode;
    picture.video = d.video;
    picture.dac = d.dac;
    picture.console = d.console;
    if (d.mode == MODE_GRAPHICS)
        draw_graphics(picture);
    else
        draw_text_console(picture);
}

}  // namespace platform::web
