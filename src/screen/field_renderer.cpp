// The game screen, recomposed whole from the background picture on every
// call: blocks, numbers, frame, preview and, on request, the row flash.
#include "screen/field_renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "platform/platform.h"
#include "screen/buffers.h"
#include "screen/font.h"

// Read as BLAST_TILE[row][column]; show_blast takes both indices modulo 11 from the box's top-left
// pixel, so a box wider or taller than 11 pixels repeats the tile.
const BlastTile BLAST_TILE = {{
    {0, 0, 0, 0, 66, 68, 90, 0, 0, 0, 0},
    {0, 0, 90, 67, 66, 91, 91, 91, 66, 0, 0},
    {0, 66, 90, 91, 65, 66, 89, 90, 90, 67, 0},
    {0, 66, 89, 90, 66, 66, 65, 66, 91, 67, 0},
    {90, 66, 90, 90, 65, 66, 65, 65, 91, 92, 67},
    {66, 90, 66, 66, 64, 65, 90, 90, 92, 90, 68},
    {91, 90, 67, 67, 90, 66, 67, 14, 67, 91, 92},
    {0, 66, 66, 66, 67, 67, 66, 66, 91, 68, 0},
    {0, 88, 65, 65, 66, 66, 65, 66, 91, 92, 0},
    {0, 0, 0, 66, 90, 66, 66, 90, 91, 0, 0},
    {0, 0, 0, 0, 91, 66, 91, 0, 0, 0, 0},
}};

namespace {

constexpr std::uint8_t TEXT_COLOUR = 15;
constexpr std::uint8_t FRAME_COLOUR = 15;
constexpr int SCORE_X = 5, SCORE_Y = 38;
constexpr int LEVEL_X = 5, LEVEL_Y = 68;
constexpr int PREVIEW_X = 12, PREVIEW_Y = 117;
constexpr int PREVIEW_PITCH = 8;
constexpr int PREVIEW_SQUARE = 7;  // a square's far corner; fill_rect leaves it out

// Pixel pitches of one field size. The layout was worked out with integer
// division, and the odd gaps it leaves are part of the picture.
struct Pitches {
    int w, h;
    int cw, ch;  // column and row pitch in views 0 and 2
    int tw, th;  // column and row pitch in views 1 and 3
    int base;    // base line of view 2
};

// Integer division fixes the pitches: for a 10 x 20 field cw = 110 / 10 = 11, ch = 200 / 20 = 10,
// tw = 11 - 10 / 10 = 10, th = 11 and base = 20 * 10 - 2 = 198.
Pitches pitches_for(int w, int h) {
    const int cw = 110 / w;
    const int ch = 200 / h;
    return {w, h, cw, ch, cw - 10 / w, ch + 1, h * ch - 2};
}

constexpr int X0 = FIELD_ORIGIN_X, Y0 = FIELD_ORIGIN_Y;
constexpr int XT = TURNED_ORIGIN_X, YT = TURNED_ORIGIN_Y;

// Views 0 and 2 keep the field upright, view 0 counting rows down from Y0 and view 2 up from its
// base line; views 1 and 3 lay it on its side, rows along screen x at pitch th and columns along
// screen y at pitch tw. The first corner is not always the top-left one: in view 2, cell (0, 0) of
// a 10 x 20 field gives {105, 199, 115, 190}.
BlockCorners corners_of_block(const Pitches& p, int view, int x, int y) {
    switch (view) {
        case 1: {
            const int left = XT + y * p.th;
            const int bottom = YT + (p.w - x) * p.tw;
            return {left, bottom, left + p.th - 1, bottom - p.tw + 1};
        }
        case 2: {
            const int left = X0 + x * p.cw;
            const int bottom = Y0 + p.base - y * p.ch;
            return {left, bottom, left + p.cw - 1, bottom - p.ch + 1};
        }
        case 3: {
            const int right = XT + (p.h - y) * p.th;
            const int top = YT + x * p.tw;
            return {right, top, right - p.th + 1, top + p.tw - 1};
        }
        default: {
            const int left = X0 + x * p.cw;
            const int top = Y0 + y * p.ch;
            return {left, top, left + p.cw - 1, top + p.ch - 1};
        }
    }
}

// Views 0 and 2 put the frame one pixel left of and above the first block; views 1 and 3 start it
// at the turned origin itself.
BlockCorners corners_of_frame(const Pitches& p, int view) {
    switch (view) {
        case 1: return {XT, YT, XT + p.h * p.th, YT + p.w * p.tw};
        case 2: return {X0 - 1, Y0 + p.base - 2, X0 + p.w * p.cw, Y0 - 1};
        case 3: return {XT + p.h * p.th, YT, XT, YT + p.w * p.tw};
        default: return {X0 - 1, Y0 - 1, X0 + p.w * p.cw, Y0 + p.h * p.ch - 2};
    }
}

// Covers the row's blocks and the gaps between them.
BlockCorners corners_of_flash(const Pitches& p, int view, int r) {
    // In view 0, row 3 of a 10 x 20 field gives {105, 31, 215, 40}: the full width w * cw, one
    // pixel past the last block's right edge at 214.
    switch (view) {
        case 1: {
            const int left = XT + r * p.th;
            return {left, YT, left + p.th - 1, YT + p.w * p.tw};
        }
        case 2: {
            const int bottom = Y0 + p.base - r * p.ch;
            return {X0, bottom, X0 + p.w * p.cw, bottom - p.ch + 1};
        }
        case 3: {
            const int right = XT + (p.h - r) * p.th;
            return {right, YT, right - p.th + 1, YT + p.w * p.tw};
        }
        default: {
            const int top = Y0 + r * p.ch;
            return {X0, top, X0 + p.w * p.cw, top + p.ch - 1};
        }
    }
}

// Each view places its blocks a fixed step apart along the columns and
// along the rows of the field.
BlockCorners corners_step(const BlockCorners& from, const BlockCorners& to) {
    // Every corner is linear in x and y, so the step from cell (0, 0) to (1, 0) or (0, 1) holds
    // for every cell.
    return {to.x1 - from.x1, to.y1 - from.y1, to.x2 - from.x2, to.y2 - from.y2};
}

// A zero cell is empty and draws nothing; the look setting chooses between a flat fill and a
// shaded one, while a bomb always draws its sprite.
void draw_blocks(const Game& game, const Pitches& p, int view, ScreenBuffer& buffer) {
    const bool solid = switched_on(game.config.settings.colour_mode);
    const std::uint8_t* cells = game.display_grid.cells.data();
    const BlockCorners origin = corners_of_block(p, view, 0, 0);
    const BlockCorners column_step = corners_step(origin, corners_of_block(p, view, 1, 0));
    const BlockCorners row_step = corners_step(origin, corners_of_block(p, view, 0, 1));
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            // Cells are stored column by column: in a 10 x 20 field cell (2, 5) is at 2 * 20 + 5 =
            // 45.
            const std::uint8_t value = cells[x * p.h + y];
            if (value == 0) continue;
            // Each cell adds whole steps to the origin, so corners_of_block runs only three times
            // a frame.
            const BlockCorners c = {
                origin.x1 + x * column_step.x1 + y * row_step.x1, origin.y1 + x * column_step.y1 + y * row_step.y1,
                origin.x2 + x * column_step.x2 + y * row_step.x2, origin.y2 + x * column_step.y2 + y * row_step.y2};
            if (value == BOMB_CELL) {
                // The sprite sits on the block's top-left pixel on screen.
                draw_sprite5(std::min(c.x1, c.x2), std::min(c.y1, c.y2), BOMB_SPRITE, buffer);
            } else if (solid) {
                fill_rect(c.x1, c.y1, c.x2, c.y2, value, buffer);
            } else {
                fill_shaded_rect(c.x1, c.y1, c.x2, c.y2, value, buffer);
            }
        }
    }
}

void draw_number(int x, int y, long long value, ScreenBuffer& buffer) {
    std::array<char, 24> digits{};
    // 24 bytes hold any long long, whose longest form is a sign and 19 digits, so the conversion
    // never runs out of room and result.ptr marks the text's end.
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    draw_text(x, y, std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())), buffer,
              TEXT_COLOUR);
}

void draw_numbers(const Game& game, ScreenBuffer& buffer) {
    draw_number(SCORE_X, SCORE_Y, game.score, buffer);
    // The level is kept from 0 and shown from 1.
    draw_number(LEVEL_X, LEVEL_Y, game.level + 1, buffer);
}

void draw_frame(const Pitches& p, int view, ScreenBuffer& buffer) {
    const BlockCorners c = corners_of_frame(p, view);
    frame_rect(c.x1, c.y1, c.x2, c.y2, FRAME_COLOUR, buffer);
}

// Always upright and in the shape's colour, whatever the view and the look.
void draw_preview(const Game& game, int next_shape, ScreenBuffer& buffer) {
    // Each block sits at the preview corner plus eight pixels per unit of its offset; a bomb next
    // turns every block into the bomb sprite.
    const ShapeDef& shape = SHAPE_TABLE[next_shape];
    for (int i = 0; i < shape.block_count; ++i) {
        const int x = PREVIEW_X + PREVIEW_PITCH * shape.offsets[i].dx;
        const int y = PREVIEW_Y + PREVIEW_PITCH * shape.offsets[i].dy;
        if (game.next_is_bomb) {
            draw_sprite5(x, y, BOMB_SPRITE, buffer);
        } else {
            fill_rect(x, y, x + PREVIEW_SQUARE, y + PREVIEW_SQUARE, shape.colour, buffer);
        }
    }
}

// Shows the screen, then the row in the flash colour, and holds each a moment.
void show_flash(const Pitches& p, int view, int row, ScreenBuffer& buffer) {
    // The row is painted over the same buffer that was just shown, so the screen appears first
    // without the flash and then with it.
    copy_buffer(platform::video_memory(), buffer);
    platform::delay_ms(FLASH_SHOW_MS);
    const BlockCorners c = corners_of_flash(p, view, row);
    fill_rect(c.x1, c.y1, c.x2, c.y2, FLASH_COLOUR, buffer);
    copy_buffer(platform::video_memory(), buffer);
    platform::delay_ms(FLASH_HOLD_MS);
}

}  // namespace

BlockCorners block_corners(int view, int w, int h, int x, int y) {
    return corners_of_block(pitches_for(w, h), view, x, y);
}

void render_field(const Game& game, ScreenBuffer& buffer, const ScreenBuffer& background, int view, int flash_row,
                  int next_shape) {
    // The background is copied whole first, so nothing from an earlier frame survives in the
    // buffer.
    copy_buffer(buffer, background);
    const Pitches p = pitches_for(game.field_width, game.field_height);
    draw_blocks(game, p, view, buffer);
    draw_numbers(game, buffer);
    // The frame is drawn after the blocks and lies over any edge it shares with them.
    draw_frame(p, view, buffer);
    if (switched_on(game.config.settings.show_preview)) draw_preview(game, next_shape, buffer);
    // Any value but -1 is a row index; show_flash then also puts the screen on the display and
    // waits.
    if (flash_row != -1) show_flash(p, view, flash_row, buffer);
}

// Draws straight into video memory, never into frame. The corners come in any order, so min and
// max turn them into a box, and the inclusive loops cover right - left + 1 columns: in view 0 of a
// 10 x 20 field that is 11 columns and 10 rows of the tile. Zero pixels are skipped so the frame
// shows through.
void show_blast(const ScreenBuffer& frame, int view, int w, int h, int x, int y) {
    ScreenBuffer& screen = platform::video_memory();
    copy_buffer(screen, frame);
    const BlockCorners box = block_corners(view, w, h, x, y);
    const int left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const int top = std::min(box.y1, box.y2), bottom = std::max(box.y1, box.y2);
    for (int i = 0; i <= bottom - top; ++i) {
        for (int j = 0; j <= right - left; ++j) {
            const std::uint8_t value = BLAST_TILE[static_cast<std::size_t>(i % BLAST_TILE_SIZE)]
                                                 [static_cast<std::size_t>(j % BLAST_TILE_SIZE)];
            if (value != 0) put_pixel(left + j, top + i, value, screen);
        }
    }
}
