/*
 * Drives bouncing pieces. set_up_bounce decides at the spawn, and step_down reports each contact,
 * which bounce_touch turns into a rise. bounce_clock then paces STEP_RISE and STEP_FALL steps,
 * with count_rise_tick turning the piece back after bounce_height rises. bounces_left counts down
 * from 2: the first two touches rise, and the third leaves it at -1, after which a contact lands.
 */
#include "engine/bounce.h"

#include "engine/field.h"

void set_up_bounce(Game& game) {
    FallingPiece& piece = game.piece;
    if (!switched_on(game.config.settings.bouncing) || piece.is_bomb) return;
    // One piece in three bounces; this takes one random number, and a bouncing piece takes a
    // second for its height of 2 to 5 rows.
    if (next_random(game.random) % BOUNCE_SHARE != 0) return;
    make_bouncing(piece, BOUNCE_MIN_HEIGHT + next_random(game.random) % BOUNCE_HEIGHT_SPREAD);
}

void make_bouncing(FallingPiece& piece, int height) {
    piece.bounces_left = BOUNCES_PER_PIECE;
    piece.bounce_phase = BOUNCE_PHASE_NONE;
    // Only the low byte is kept, so a height of 300 becomes 44.
    piece.bounce_height = static_cast<std::int16_t>(height & 0xFF);
}

void bounce_touch(Game& game, std::uint32_t now) {
    FallingPiece& piece = game.piece;
    --piece.bounces_left;
    // From 2 bounces left, the touches give 1 and 0, both rising, then -1, which stops bouncing.
    piece.bounce_phase = piece.bounces_left >= 0 ? BOUNCE_PHASE_RISING : BOUNCE_PHASE_NONE;
    game.bounce_timer = now;
    // A drop ends at the touch; its bonus stays for the lock.
    game.drop_active = false;
}

void rise_step(Game& game) {
    game.saved_piece = game.piece;
    FallingPiece& piece = game.piece;
    for (int k = 1; k <= piece.block_count; ++k) {
        Cell& block = piece.blocks[static_cast<std::size_t>(k)];
        const int above = block.y - 1;
        // A block reaching above the top row or into a settled cell undoes the whole step through
        // saved_piece.
        if (above < 0 || grid_cell(game.settled_grid, block.x, above) != 0) {
            restore_piece(game);
            return;
        }
        block.y = static_cast<std::int16_t>(above);
        grid_cell(game.piece_layer, block.x, above) = static_cast<std::uint8_t>(piece.colour);
    }
}

bool bounce_clock(Game& game, std::uint32_t now) {
    if (now < game.bounce_timer) game.bounce_timer = now;  // the clock passed midnight
    // The unsigned difference is read as signed and compared with bounce_interval in clock units.
    if (static_cast<std::int32_t>(now - game.bounce_timer) < game.bounce_interval) return false;
    FallingPiece& piece = game.piece;
    if (piece.bounce_phase == BOUNCE_PHASE_RISING) {
        game.pending_step = STEP_RISE;
        count_rise_tick(game, now);
        return true;
    }
    if (piece.bounce_phase == BOUNCE_PHASE_FALLING_BACK) {
        // The timer is not restarted: the piece falls back at frame speed.
        game.pending_step = STEP_FALL;
        return true;
    }
    return false;
}

bool bounce_under_way(const FallingPiece& piece) {
    return piece.bounce_phase == BOUNCE_PHASE_FALLING_BACK || piece.bounce_phase == BOUNCE_PHASE_RISING;
}

void count_rise_tick(Game& game, std::uint32_t now) {
    ++game.bounce_rise_count;
    // After bounce_height counted ticks, the piece turns to falling back and the count starts
    // over.
    if (game.bounce_rise_count >= game.piece.bounce_height) {
        game.piece.bounce_phase = BOUNCE_PHASE_FALLING_BACK;
        game.bounce_rise_count = 0;
    }
    game.bounce_timer = now;
}
