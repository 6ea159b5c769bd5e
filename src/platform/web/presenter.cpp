// Presenting. The game writes video memory, the palette and the console
// whenever it likes and never says "show this"; every wait brings the page
// up to date instead. A copy of what was last shown tells whether anything
// changed, so an idle menu draws only when its colours turn.
#include <emscripten.h>

#include <algorithm>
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

ShownPicture& shown() {
    static ShownPicture picture;
    return picture;
}

// The picture as canvas pixels (red, green, blue, alpha in memory order), and
// its palette indexes beside it, which tests read back.
EM_JS(void, draw_picture, (const std::uint32_t* rgba, const std::uint8_t* indexes),
      { Module.quarryfall.drawPicture(rgba, indexes); });
EM_JS(void, draw_console, (const std::uint8_t* cells, int row, int column),
      { Module.quarryfall.drawConsole(cells, row, column); });

bool same_dac(const std::array<DacEntry, 256>& a, const std::array<DacEntry, 256>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](DacEntry x, DacEntry y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
}

bool same_console(const TextConsole& a, const TextConsole& b) {
    return a.row == b.row && a.column == b.column &&
           std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                      [](TextCell x, TextCell y) { return x.character == y.character && x.colour == y.colour; });
}

bool differs(const ShownPicture& picture, const Display& d) {
    if (!picture.shown || picture.mode != d.mode) return true;
    if (d.mode == MODE_GRAPHICS) return picture.video != d.video || !same_dac(picture.dac, d.dac);
    return !same_console(picture.console, d.console);
}

void draw_graphics(ShownPicture& picture) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | std::uint32_t{dac_to_8bit(picture.dac[i].blue)} << 16 |
                     std::uint32_t{dac_to_8bit(picture.dac[i].green)} << 8 | dac_to_8bit(picture.dac[i].red);
    std::transform(picture.video.begin(), picture.video.end(), picture.rgba.begin(),
                   [&](std::uint8_t index) { return colours[index]; });
    draw_picture(picture.rgba.data(), picture.video.data());
}

void draw_text(ShownPicture& picture) {
    for (std::size_t i = 0; i < picture.console.cells.size(); ++i) {
        picture.cells[2 * i] = static_cast<std::uint8_t>(picture.console.cells[i].character);
        picture.cells[2 * i + 1] = picture.console.cells[i].colour;
    }
    draw_console(picture.cells.data(), picture.console.row, picture.console.column);
}

}  // namespace

void present_if_changed() {
    ShownPicture& picture = shown();
    const Display& d = display();
    if (!differs(picture, d)) return;
    picture.shown = true;
    picture.mode = d.mode;
    picture.video = d.video;
    picture.dac = d.dac;
    picture.console = d.console;
    if (d.mode == MODE_GRAPHICS)
        draw_graphics(picture);
    else
        draw_text(picture);
}

}  // namespace platform::web
