// The field grids and the falling piece: placing a new piece, the one-row
// fall, the side step, the two quarter turns, undoing a refused step,
// locking, and finding and removing full rows. Every operation walks the
// blocks from 1 to block_count; a step refused part-way is undone whole by
// restore_piece.
#pragma once

#include <cstdint>

#include "engine/game.h"

// Cell (x, y) of a grid; the caller keeps (x, y) inside the field.
inline std::uint8_t& grid_cell(Grid& grid, int x, int y) {
    return grid.cells[static_cast<std::size_t>(x * grid.height + y)];
}
inline std::uint8_t grid_cell(const Grid& grid, int x, int y) {
    return grid.cells[static_cast<std::size_t>(x * grid.height + y)];
}

bool inside_field(const Game& game, int x, int y);

// The bytes of one grid at game.field_width x game.field_height.
std::size_t grid_bytes(const Game& game);
// Takes the three grids at game.field_width x game.field_height, all empty.
// The caller has asked the heap for them.
void allocate_grids(Game& game);
void free_grids(Game& game);
void clear_grid(Grid& grid);

// The column every new piece enters at: the middle, or 0 on a narrow field.
std::int16_t spawn_column(int field_width);

enum class SpawnResult { PLACED, BLOCKED };

// The falling piece made afresh from a shape (bomb or not, from
// next_is_bomb), not yet bouncing and not yet placed.
void make_piece(Game& game, int shape);
// Puts the blocks of the shape at (column + dx, row + dy); blocked when a
// block inside the field lands on a settled block.
SpawnResult place_piece(Game& game, int column, int row, int shape);

enum class StepResult { MOVED, LANDED, BOUNCE_CONTACT };

// One row down. A bomb never lands: it moves into occupied cells and below
// the field, and the bomb resolution deals with that.
StepResult step_down(Game& game);
// direction -1 left, +1 right; false when refused (the piece is unchanged).
bool step_sideways(Game& game, int direction);
// Quarter turns about the given block; false when blocked. The caller takes
// saved_piece before and restores it on refusal. A bomb is never blocked.
bool turn_cw(Game& game, int pivot);
bool turn_ccw(Game& game, int pivot);
void restore_piece(Game& game);

void draw_piece_layer(Game& game);
void compose_display(Game& game);
// draw_piece_layer and compose_display, which looks only at the piece's
// cells: the layer drawn afresh holds nothing else.
void draw_piece_and_compose(Game& game);
// The display without the falling piece (row flash, game over).
void compose_settled_display(Game& game);
// The display as last composed becomes the settled field.
void lock_piece(Game& game);
// The lowest full row, or -1.
int find_full_row(const Game& game);
void remove_row(Game& game, int row);
