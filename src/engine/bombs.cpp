#include "engine/bombs.h"

#include <algorithm>
#include <cstdlib>

#include "engine/field.h"
#include "platform/platform.h"
#include "screen/field_renderer.h"
#include "shell/program.h"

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

void blast_cell(Game& game, int x, int y) {
    grid_cell(game.settled_grid, x, y) = 0;
    draw_piece_layer(game);
    compose_display(game);
    render_field(game, game.view, -1, game.next_shape);
    show_blast(game, x, y, game.view);
    game.fall_timer = platform::tick_count();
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
    if (settings.bombs != 1) {
        game.next_is_bomb = 0;
        return;
    }
    game.next_is_bomb = next_random(game.random) % BOMB_CHANCE == 1 ? 1 : 0;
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

void show_blast(Game& game, int x, int y, int view) {
    ScreenBuffer& screen = video_memory();
    copy_buffer(screen, *game.game_buffer);
    const BlockCorners box = block_corners(view, game.field_width, game.field_height, x, y);
    const int left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const int top = std::min(box.y1, box.y2), bottom = std::max(box.y1, box.y2);
    for (int i = 0; i <= bottom - top; ++i) {
        for (int j = 0; j <= right - left; ++j) {
            const std::uint8_t value =
                BLAST_TILE[static_cast<std::size_t>(i % BLAST_TILE_SIZE)][static_cast<std::size_t>(j % BLAST_TILE_SIZE)];
            if (value != 0) put_pixel(left + j, top + i, value, screen);
        }
    }
    platform::delay_ms(static_cast<unsigned>(next_random(game.random)) % BLAST_WAIT_SPREAD_MS);
}
