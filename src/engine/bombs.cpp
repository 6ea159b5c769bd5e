#include "engine/bombs.h"

#include <algorithm>
#include <cstdlib>

#include "engine/field.h"

namespace {

constexpr unsigned BLAST_WAIT_SPREAD_MS = 100;

// The block list closes up over block k. The slot left behind keeps its
// cell: once the last block is gone, the first slot still holds where it
// vanished, and recordings tag the next piece with that row.
void remove_block(FallingPiece& piece, int k) {
    for (int i = k; i < piece.block_count; ++i)
        piece.blocks[static_cast<std::size_t>(i)] = piece.blocks[static_cast<std::size_t>(i + 1)];
    --piece.block_count;
    choose_pivot_again(piece);
}

// The blast is shown over the frame with the bomb still on the cell, and
// held a moment; gravity then counts afresh.
void blast_cell(Game& game, int x, int y) {
    grid_cell(game.settled_grid, x, y) = 0;
    draw_piece_and_compose(game);
    const unsigned wait_ms = static_cast<unsigned>(next_random(game.random)) % BLAST_WAIT_SPREAD_MS;
    if (game.calls.show_blast) game.calls.show_blast(game, x, y, wait_ms);
    game.fall_timer = game_clock(game);
}

// The bomb is gone: it counts as a piece that came to rest. The display is
// recomposed here so that a lock straight after a side step or a turn never
// settles a bomb cell left over from the last blast frame.
void use_up_bomb(Game& game) {
    clear_grid(game.piece_layer);
    compose_display(game);
    game.current_shape = game.next_shape;
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    game.drop_active = false;
}

}  // namespace

void draw_next_is_bomb(Game& game) {
    if (!switched_on(game.config.settings.bombs)) {
        game.next_is_bomb = false;
        return;
    }
    game.next_is_bomb = next_random(game.random) % BOMB_CHANCE == 1;
}

bool resolve_bomb(Game& game, BombStep step) {
    FallingPiece& piece = game.piece;
    const int bottom = game.field_height - 1;
    int k = 1;
    while (k <= piece.block_count) {
        const Cell block = piece.blocks[static_cast<std::size_t>(k)];
        const bool left_field =
            step == BombStep::AFTER_TURN && (block.x < 0 || block.x > game.field_width - 1 || block.y > bottom);
        if (!left_field) {
            if (block.y < 0) {
                ++k;
                continue;
            }
            if (block.y <= bottom) {
                if (grid_cell(game.settled_grid, block.x, block.y) == 0) {
                    ++k;
                    continue;
                }
                blast_cell(game, block.x, block.y);
            }
        }
        remove_block(piece, k);
        if (piece.block_count == 0) {
            use_up_bomb(game);
            return true;
        }
        draw_piece_layer(game);
    }
    return false;
}

void choose_pivot_again(FallingPiece& piece) {
    const int count = piece.block_count;
    piece.pivot = 1;
    if (count <= 1) return;
    // The measure pairs the other block's column with this block's row; the
    // pivot it picks is what recordings were made with, so it stays.
    int best = 20;
    for (int r = 1; r <= count; ++r) {
        const Cell here = piece.blocks[static_cast<std::size_t>(r)];
        int sum = 0;
        for (int q = 1; q <= count; ++q) {
            if (q == r) continue;
            const Cell other = piece.blocks[static_cast<std::size_t>(q)];
            sum += (std::abs(other.x - here.x) + std::abs(other.x - here.y)) / 2;
        }
        const int value = sum / (count - 1);
        if (value < best) {
            best = value;
            piece.pivot = static_cast<std::int16_t>(r);
        }
    }
}
