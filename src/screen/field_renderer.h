// The game screen: the background picture, the field's blocks in one of four
// views, score, level, the frame, the next-piece preview and the row flash.
#pragma once

#include <array>
#include <cstdint>

#include "engine/game.h"
#include "screen/buffers.h"

constexpr int FIELD_ORIGIN_X = 105;
constexpr int FIELD_ORIGIN_Y = 1;
constexpr int TURNED_ORIGIN_X = 73;
constexpr int TURNED_ORIGIN_Y = 20;
constexpr std::uint8_t FLASH_COLOUR = 13;
// How long a row flash shows the screen before it paints the row, and how
// long it holds the painted row.
constexpr unsigned FLASH_SHOW_MS = 100;
constexpr unsigned FLASH_HOLD_MS = 50;

// The corners the renderer passes to its block fill for cell (x, y) of a
// field of width w and height h in the given view (two corners, any order).
struct BlockCorners {
    int x1, y1, x2, y2;
};
BlockCorners block_corners(int view, int w, int h, int x, int y);

// Composes the whole screen into target from the background picture, in the
// game's look (colour or grey, with or without the preview). With a flash
// row (not -1) it also shows the screen, waits 100 ms, paints the row, shows
// it again and waits 50 ms.
void render_field(const Game& game, ScreenBuffer& target, const ScreenBuffer& background, int view, int flash_row,
                  int next_shape);

constexpr int BLAST_TILE_SIZE = 11;
// The blast picture, row by row from the top; 0 is transparent.
using BlastTile = std::array<std::array<std::uint8_t, BLAST_TILE_SIZE>, BLAST_TILE_SIZE>;
extern const BlastTile BLAST_TILE;

// Shows the frame with the blast tiled over the box of cell (x, y) of a
// field of width w and height h in the view. The frame is left as it was.
void show_blast(const ScreenBuffer& frame, int view, int w, int h, int x, int y);
