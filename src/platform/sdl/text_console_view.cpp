// Text mode as a VGA card showed it: 80 x 25 cells of 8 x 16 pixels, each
// character in one of the 16 console colours on black, and the cursor as a
// line under its cell.
#include <algorithm>

#include "backend.h"
#include "platform/png_writer.h"

namespace platform::sdl {
namespace {

// The 5 x 8 glyph is drawn with doubled rows, which fills the cell's
// height; the empty descender row of most characters spaces the lines.
constexpr int GLYPH_LEFT = 1;
constexpr int GLYPH_TOP = 0;
constexpr int CURSOR_TOP = 14;

std::uint32_t console_colour(std::uint8_t colour) {
    // The sixteen text colours are the first sixteen entries of the VGA
    // default palette.
    const DacEntry entry = default_vga_palette()[colour & 15];
    return 0xFF000000u | std::uint32_t{dac_to_8bit(entry.red)} << 16 | std::uint32_t{dac_to_8bit(entry.green)} << 8 |
           dac_to_8bit(entry.blue);
}

void fill_pixel_row(std::span<std::uint32_t> pixels, int x, int y, int width, std::uint32_t colour) {
    const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(y) * CONSOLE_PIXEL_WIDTH + x;
    std::fill(start, start + width, colour);
}

void draw_cell(std::span<std::uint32_t> pixels, int column, int row, TextCell cell) {
    if (cell.character == ' ') return;
    const std::uint8_t* rows = glyph_rows(cell.character);
    const std::uint32_t colour = console_colour(cell.colour);
    const int left = column * CONSOLE_CELL_WIDTH + GLYPH_LEFT;
    const int top = row * CONSOLE_CELL_HEIGHT + GLYPH_TOP;
    for (int gy = 0; gy < GLYPH_HEIGHT; ++gy)
        for (int gx = 0; gx < GLYPH_WIDTH; ++gx)
            if (rows[gy] & (0x10 >> gx)) {
                fill_pixel_row(pixels, left + gx, top + 2 * gy, 1, colour);
                fill_pixel_row(pixels, left + gx, top + 2 * gy + 1, 1, colour);
            }
}

void draw_cursor(std::span<std::uint32_t> pixels, const TextConsole& console) {
    if (console.row < 0 || console.row >= TEXT_ROWS || console.column < 0 || console.column >= TEXT_COLUMNS) return;
    const int left = console.column * CONSOLE_CELL_WIDTH;
    const int top = console.row * CONSOLE_CELL_HEIGHT + CURSOR_TOP;
    const std::uint32_t colour = console_colour(console.colour);
    fill_pixel_row(pixels, left, top, CONSOLE_CELL_WIDTH, colour);
    fill_pixel_row(pixels, left, top + 1, CONSOLE_CELL_WIDTH, colour);
}

}  // namespace

void draw_text_console(const TextConsole& console, std::span<std::uint32_t> pixels) {
    std::fill(pixels.begin(), pixels.end(), console_colour(0));
    for (int row = 0; row < TEXT_ROWS; ++row)
        for (int column = 0; column < TEXT_COLUMNS; ++column)
            draw_cell(pixels, column, row, console.cells[row * TEXT_COLUMNS + column]);
    draw_cursor(pixels, console);
}

}  // namespace platform::sdl
