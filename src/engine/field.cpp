/*
 * Moves, turns and draws the falling piece on the field and merges it into the settled stack.
 * Three grids of the field's size hold the settled cells, the piece's own cells and their
 * composition for display. Each move first copies the piece into saved_piece, so a blocked step is
 * undone by restore_piece. The piece is drawn into piece_layer, composed into display_grid, and
 * lock_piece then copies the display into the settled grid. Piece blocks are indexed from 1 to
 * block_count.
 */
#include "engine/field.h"

#include <algorithm>
#include <cstring>

namespace {

void allocate_grid(Grid& grid, std::int16_t width, std::int16_t height) {
    grid.width = width;
    grid.height = height;
    // Every cell starts at 0, which means empty.
    grid.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void release_grid(Grid& grid) {
    grid.cells = {};
    grid.width = 0;
    grid.height = 0;
}

bool settled_at(const Game& game, int x, int y) { return grid_cell(game.settled_grid, x, y) != 0; }

void mark_piece_cell(Game& game, int x, int y) {
    // Blocks outside the field, such as those still above row 0, are not drawn.
    if (inside_field(game, x, y)) grid_cell(game.piece_layer, x, y) = static_cast<std::uint8_t>(game.piece.colour);
}

// A turned block is blocked by a wall whatever its row, and by the floor or
// a settled block once it is inside the field's rows.
bool turned_block_blocked(const Game& game, Cell cell) {
    if (cell.x < 0 || cell.x > game.field_width - 1) return true;
    if (cell.y < 0) return false;
    return cell.y > game.field_height - 1 || settled_at(game, cell.x, cell.y);
}

template <typename Turn>
bool turn_piece_about(Game& game, int pivot, Turn turn) {
    // The layer is cleared first because every block is redrawn at its turned place.
    clear_grid(game.piece_layer);
    FallingPiece& piece = game.piece;
    const Cell centre = piece.blocks[static_cast<std::size_t>(pivot)];
    for (int k = 1; k <= piece.block_count; ++k) {
        Cell& block = piece.blocks[static_cast<std::size_t>(k)];
        block = turn(centre, block.x - centre.x, block.y - centre.y);
        // Bomb blocks are never blocked by a turn; resolve_bomb deals with those that land outside
        // the field.
        if (!piece.is_bomb && turned_block_blocked(game, block)) return false;
        mark_piece_cell(game, block.x, block.y);
    }
    return true;
}

}  // namespace

bool inside_field(const Game& game, int x, int y) {
    return x >= 0 && x < game.field_width && y >= 0 && y < game.field_height;
}

std::size_t grid_bytes(const Game& game) {
    return static_cast<std::size_t>(game.field_width) * static_cast<std::size_t>(game.field_height);
}

void allocate_grids(Game& game) {
    allocate_grid(game.settled_grid, game.field_width, game.field_height);
    allocate_grid(game.piece_layer, game.field_width, game.field_height);
    allocate_grid(game.display_grid, game.field_width, game.field_height);
}

void free_grids(Game& game) {
    release_grid(game.settled_grid);
    release_grid(game.piece_layer);
    release_grid(game.display_grid);
}

void clear_grid(Grid& grid) { std::fill(grid.cells.begin(), grid.cells.end(), std::uint8_t{0}); }

std::int16_t spawn_column(int field_width) {
    const int column = field_width / 2 - 2;
    // The piece needs five columns from the spawn column; a width of 10 gives column 3, and a
    // field too narrow for that gives 0.
    if (column < 0 || column + 5 > field_width) return 0;
    return static_cast<std::int16_t>(column);
}

void make_piece(Game& game, int shape) {
    const ShapeDef& def = SHAPE_TABLE[static_cast<std::size_t>(shape)];
    FallingPiece& piece = game.piece;
    piece = FallingPiece{};
    piece.block_count = def.block_count;
    piece.pivot = def.pivot;
    const Settings& settings = game.config.settings;
    piece.colour = shape_colour(shape, settings.colour_mode);
    piece.rotation_phase = def.grey;
    // A piece is a bomb only when bombs are on and draw_next_is_bomb chose it.
    piece.is_bomb = switched_on(settings.bombs) && game.next_is_bomb;
    if (piece.is_bomb) piece.colour = BOMB_CELL;
    // bounces_left -1 means not bouncing; step_down only tests for bouncing when it is 0 or more.
    piece.bounces_left = -1;
    piece.bounce_phase = BOUNCE_PHASE_NONE;
    piece.bounce_height = 0;
}

// make_piece must come first, since block_count comes from it; blocks above row 0 are not tested.
SpawnResult place_piece(Game& game, int column, int row, int shape) {
    const ShapeDef& def = SHAPE_TABLE[static_cast<std::size_t>(shape)];
    FallingPiece& piece = game.piece;
    for (int k = 1; k <= piece.block_count; ++k) {
        const ShapeOffset offset = def.offsets[static_cast<std::size_t>(k - 1)];
        Cell& block = piece.blocks[static_cast<std::size_t>(k)];
        block.x = static_cast<std::int16_t>(column + offset.dx);
        block.y = static_cast<std::int16_t>(row + offset.dy);
        if (block.y >= 0 && settled_at(game, block.x, block.y)) return SpawnResult::BLOCKED;
    }
    return SpawnResult::PLACED;
}

StepResult step_down(Game& game) {
    game.saved_piece = game.piece;
    FallingPiece& piece = game.piece;
    for (int k = 1; k <= piece.block_count; ++k) {
        Cell& block = piece.blocks[static_cast<std::size_t>(k)];
        const int below = block.y + 1;
        // Blocks still above the field fall freely.
        if (below < 0) {
            block.y = static_cast<std::int16_t>(below);
            continue;
        }
        const bool blocked = below > game.field_height - 1 || settled_at(game, block.x, below);
        // Bouncing is tested before landing, so a bouncing piece reports contact instead of
        // landing.
        if (piece.bounces_left >= 0 && blocked) {
            restore_piece(game);
            return StepResult::BOUNCE_CONTACT;
        }
        // A bomb block keeps moving into settled cells and below the floor; resolve_bomb then
        // blasts or drops it.
        if (!piece.is_bomb && blocked) {
            restore_piece(game);
            return StepResult::LANDED;
        }
        block.y = static_cast<std::int16_t>(below);
        mark_piece_cell(game, block.x, block.y);
    }
    return StepResult::MOVED;
}

bool step_sideways(Game& game, int direction) {
    game.saved_piece = game.piece;
    FallingPiece& piece = game.piece;
    for (int k = 1; k <= piece.block_count; ++k) {
        Cell& block = piece.blocks[static_cast<std::size_t>(k)];
        const int x = block.x + direction;
        // Walls stop bombs too; settled cells stop only ordinary blocks within the field's rows.
        if (x < 0 || x > game.field_width - 1 || (block.y >= 0 && !piece.is_bomb && settled_at(game, x, block.y))) {
            restore_piece(game);
            return false;
        }
        block.x = static_cast<std::int16_t>(x);
        mark_piece_cell(game, block.x, block.y);
    }
    return true;
}

// In view 0 (row 0 at the top) a block right of the pivot goes below it.
bool turn_cw(Game& game, int pivot) {
    return turn_piece_about(game, pivot, [](Cell centre, int dx, int dy) {
        // With the pivot at (4, 5), a block at (5, 5) has dx 1 and dy 0 and goes to (4, 6).
        return Cell{static_cast<std::int16_t>(centre.x - dy), static_cast<std::int16_t>(centre.y + dx)};
    });
}

// A block right of the pivot goes above it.
bool turn_ccw(Game& game, int pivot) {
    return turn_piece_about(game, pivot, [](Cell centre, int dx, int dy) {
        return Cell{static_cast<std::int16_t>(centre.x + dy), static_cast<std::int16_t>(centre.y - dx)};
    });
}

void restore_piece(Game& game) {
    game.piece = game.saved_piece;
    draw_piece_layer(game);
}

void draw_piece_layer(Game& game) {
    clear_grid(game.piece_layer);
    for (int k = 1; k <= game.piece.block_count; ++k) {
        const Cell block = game.piece.blocks[static_cast<std::size_t>(k)];
        mark_piece_cell(game, block.x, block.y);
    }
}

void compose_display(Game& game) {
    std::vector<std::uint8_t>& display = game.display_grid.cells;
    const std::uint8_t* layer = game.piece_layer.cells.data();
    const std::uint8_t* settled = game.settled_grid.cells.data();
    // Eight cells at a time. A layer byte that is not 0 has its top bit set,
    // or its low seven bits carry into it: that bit, spread over its byte,
    // picks the layer's cell, and the settled cell elsewhere.
    constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7F;
    constexpr std::size_t GROUP = sizeof(std::uint64_t);
    std::size_t i = 0;
    for (; i + GROUP <= display.size(); i += GROUP) {
        std::uint64_t layer_cells = 0, settled_cells = 0;
        std::memcpy(&layer_cells, layer + i, GROUP);
        std::memcpy(&settled_cells, settled + i, GROUP);
        // Per byte, adding 0x7F to the low seven bits sets the top bit when any of them is set,
        // and the OR adds a top bit already there. A layer byte 0x03 gives 0x82, and 0x00 gives
        // 0x7F. No byte sum passes 0xFE, so nothing carries into the next byte.
        const std::uint64_t top_bits = (((layer_cells & LOW_BITS) + LOW_BITS) | layer_cells) & ~LOW_BITS;
        // Each top bit moved down to 1 and multiplied by 0xFF becomes a full byte mask, so 0x82
        // selects the layer and 0x7F the settled cell.
        const std::uint64_t shown = (top_bits >> 7) * 0xFF;
        const std::uint64_t composed = (layer_cells & shown) | (settled_cells & ~shown);
        std::memcpy(display.data() + i, &composed, GROUP);
    }
    // The cells left over from the groups of eight are done one at a time.
    for (; i < display.size(); ++i) display[i] = layer[i] != 0 ? layer[i] : settled[i];
}

void draw_piece_and_compose(Game& game) {
    draw_piece_layer(game);
    // The display starts from the settled cells, and the piece's cells inside the field are drawn
    // over them.
    game.display_grid.cells = game.settled_grid.cells;
    for (int k = 1; k <= game.piece.block_count; ++k) {
        const Cell block = game.piece.blocks[static_cast<std::size_t>(k)];
        if (!inside_field(game, block.x, block.y)) continue;
        if (const std::uint8_t cell = grid_cell(game.piece_layer, block.x, block.y); cell != 0)
            grid_cell(game.display_grid, block.x, block.y) = cell;
    }
}

void compose_settled_display(Game& game) { game.display_grid.cells = game.settled_grid.cells; }

// The piece must be composed into the display before this, or it is not added to the stack.
void lock_piece(Game& game) { game.settled_grid.cells = game.display_grid.cells; }

int find_full_row(const Game& game) {
    // Rows are searched from the bottom up, so the lowest full row is found first; -1 means none.
    for (int y = game.field_height - 1; y >= 0; --y) {
        bool full = true;
        for (int x = 0; x < game.field_width && full; ++x) full = settled_at(game, x, y);
        if (full) return y;
    }
    return -1;
}

void remove_row(Game& game, int row) {
    for (int x = 0; x < game.field_width; ++x) {
        std::uint8_t* column = &grid_cell(game.settled_grid, x, 0);
        // A column's rows are taken as contiguous from row 0, so removing row 5 moves rows 0 to 4
        // down to rows 1 to 5 and clears row 0.
        std::copy_backward(column, column + row, column + row + 1);
        column[0] = 0;
    }
}
