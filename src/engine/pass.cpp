#include "engine/pass.h"

#include <algorithm>

#include "engine/bombs.h"
#include "engine/bounce.h"

namespace {

constexpr int STARTING_ROW_SHAPES = 30;

// The piece that came to rest gives way to the next shape.
void piece_came_to_rest(Game& game);
// Lock, score, clear rows, spawn; false when the next piece is blocked.
bool landing_sequence(Game& game);
bool spawn_next_piece(Game& game);
// The side step due; true when it used up a bomb.
bool side_step_phase(Game& game);
// The piece drawn into the display grid for the frame; the pending step
// and move are done with.
void finish_pass(Game& game);
// Left, right and drop: they take effect in the next pass.
void apply_movement_keys(Game& game, KeyCode code);
void turn_view(Game& game);

}  // namespace

// ---- Start ----------------------------------------------------------------------

GameStart start_of_settings(const Settings& settings, int start_fall_delay) {
    return {settings.start_level, static_cast<std::int16_t>(start_fall_delay), settings.field_width,
            settings.field_height};
}

void start_game(Game& game, const GameStart& start) {
    game.level = start.level;
    game.score = 0;
    game.fall_delay = start.fall_delay;
    game.field_width = start.field_width;
    game.field_height = start.field_height;
    game.bounce_interval = 1;
    // Recordings do not hold the count, so every game starts it afresh.
    game.bounce_rise_count = 0;
    game.spawn_column = spawn_column(game.field_width);
}

void fill_starting_rows(Game& game) {
    const Settings& settings = game.config.settings;
    for (int p = 0; p < settings.starting_rows; ++p) {
        const int y = game.field_height - 1 - p;
        for (int x = 0; x < game.field_width; ++x) {
            if (next_random(game.random) % 2 != 1) continue;
            const int shape = next_random(game.random) % STARTING_ROW_SHAPES;
            grid_cell(game.settled_grid, x, y) = shape_colour(shape, settings.colour_mode);
        }
    }
}

bool spawn_first_piece(Game& game) {
    game.current_shape = pick_random_shape(game.enabled_shapes, game.random);
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    game.next_is_bomb = false;
    if (spawn_piece(game, game.spawn_column, SPAWN_ROW, game.current_shape) == SpawnResult::BLOCKED) return false;
    start_loop(game);
    return true;
}

void start_loop(Game& game) {
    game.fall_timer = game_clock(game);
    game.view = 0;
    game.pending_step = STEP_NONE;
    game.pending_move = MOVE_NONE;
    game.drop_active = false;
    game.drop_bonus = false;
    game.landed = false;
    game.lines_cleared = 0;
}

SpawnResult spawn_piece(Game& game, int column, int row, int shape) {
    // The recorder tags the new piece with the row the previous one rested at.
    const int previous_row = game.piece.blocks[1].y;
    make_piece(game, shape);
    set_up_bounce(game);
    if (place_piece(game, column, row, shape) == SpawnResult::BLOCKED) return SpawnResult::BLOCKED;
    draw_next_is_bomb(game);
    if (game.calls.piece_spawned) game.calls.piece_spawned(game, previous_row, shape);
    return SpawnResult::PLACED;
}

// ---- The pass -----------------------------------------------------------------

PassEnd advance_pass(Game& game) {
    fall_phase(game);
    rise_phase(game);
    // The lock takes the display as composed now; a pass that ends without
    // one composes it afresh at its end, with the piece drawn anew.
    if (game.landed) {
        compose_display(game);
        if (const PassEnd end = after_rest(game); end != PassEnd::GO_ON) return end;
    }
    if (side_step_phase(game))
        if (const PassEnd end = after_rest(game); end != PassEnd::GO_ON) return end;
    finish_pass(game);
    return PassEnd::GO_ON;
}

void fall_phase(Game& game) {
    if (game.drop_active) game.pending_step = STEP_FALL;
    do {
        game.saved_piece = game.piece;
        if (game.pending_step == STEP_FALL) {
            switch (step_down(game)) {
                case StepResult::LANDED: piece_came_to_rest(game); break;
                case StepResult::BOUNCE_CONTACT: bounce_touch(game, game_clock(game)); break;
                case StepResult::MOVED: break;
            }
        }
        if (game.piece.is_bomb && resolve_bomb(game, BombStep::AFTER_FALL)) game.landed = true;
        // A used-up bomb has nothing left to drop, and its blocks stop no
        // drop: one asked of it (only a recording can) ends at once, as the
        // bomb's own drop ended when it was used up.
        if (game.piece.block_count == 0) game.drop_active = false;
    } while (game.drop_active);
}

void rise_phase(Game& game) {
    if (game.pending_step == STEP_RISE) rise_step(game);
}

namespace {

void piece_came_to_rest(Game& game) {
    game.current_shape = game.next_shape;
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    game.drop_active = false;
    game.landed = true;
}

}  // namespace

PassEnd after_rest(Game& game) {
    game.landed = true;
    if (game.calls.piece_at_rest) return game.calls.piece_at_rest(game);
    return landing_sequence(game) ? PassEnd::GO_ON : PassEnd::GAME_OVER;
}

namespace {

bool landing_sequence(Game& game) {
    lock_landed_piece(game);
    clear_full_rows(game);
    return spawn_next_piece(game);
}

}  // namespace

void lock_landed_piece(Game& game) {
    lock_piece(game);
    game.landed = false;
    game.score += 1;
    if (game.drop_bonus) {
        game.score += 1;
        game.drop_bonus = false;
    }
}

void clear_full_rows(Game& game) {
    for (int row = find_full_row(game); row != -1; row = find_full_row(game)) {
        compose_settled_display(game);
        if (game.calls.show_row_flash) game.calls.show_row_flash(game, row);
        remove_row(game, row);
        count_cleared_row(game);
    }
}

void count_cleared_row(Game& game) {
    game.score += 10;
    ++game.lines_cleared;
    if (game.config.practice || game.level >= MAX_LEVEL) return;
    if (game.lines_cleared >= LEVEL_TABLE[static_cast<std::size_t>(game.level)].lines_needed) {
        ++game.level;
        game.fall_delay = static_cast<std::int16_t>(level_fall_delay(game.level));
    }
}

namespace {

bool spawn_next_piece(Game& game) {
    if (spawn_piece(game, game.spawn_column, SPAWN_ROW, game.current_shape) == SpawnResult::BLOCKED) return false;
    game.fall_timer = game_clock(game);
    // A side step asked for while the last piece landed is not taken.
    game.pending_move = MOVE_NONE;
    return true;
}

bool side_step_phase(Game& game) {
    game.saved_piece = game.piece;
    if (game.pending_move == MOVE_LEFT)
        step_sideways(game, -1);
    else if (game.pending_move == MOVE_RIGHT)
        step_sideways(game, +1);
    return game.piece.is_bomb && resolve_bomb(game, BombStep::AFTER_SIDE_STEP);
}

void finish_pass(Game& game) {
    draw_piece_and_compose(game);
    game.pending_step = STEP_NONE;
    game.pending_move = MOVE_NONE;
}

}  // namespace

bool gravity_due(Game& game, std::uint32_t now) {
    if (now < game.fall_timer) game.fall_timer = now;  // the clock passed midnight
    if (static_cast<std::int32_t>(now - game.fall_timer) < game.fall_delay) return false;
    if (bounce_under_way(game.piece)) return false;
    game.pending_step = STEP_FALL;
    game.fall_timer = now;
    return true;
}

std::uint32_t next_step_tick(const Game& game) {
    // Gravity does not act on a bouncing piece; the bounce clock acts only on one.
    if (bounce_under_way(game.piece))
        return game.bounce_timer + static_cast<std::uint32_t>(std::max<int>(game.bounce_interval, 0));
    return game.fall_timer + static_cast<std::uint32_t>(std::max<int>(game.fall_delay, 0));
}

// ---- Keys -------------------------------------------------------------------------

KeyEffect apply_key(Game& game, KeyCode code) {
    const Settings& settings = game.config.settings;
    apply_movement_keys(game, code);
    if (code == settings.keys[ACTION_ROTATE] && game.current_shape != SQUARE_SHAPE)
        return rotate_piece(game) ? KeyEffect::BOMB_USED_UP : KeyEffect::NONE;
    if (code == KEY_QUIT || code == KEY_ESC) return KeyEffect::QUIT;
    if (code == KEY_VIEW) {
        turn_view(game);
    } else if (code == settings.keys[ACTION_ONE_DOWN]) {
        one_down(game);
    } else if (code == KEY_PAUSE) {
        return KeyEffect::PAUSE;
    } else if (game.config.practice &&
               (code == KEY_NARROWER || code == KEY_WIDER || code == KEY_SHORTER || code == KEY_TALLER)) {
        return KeyEffect::RESIZE;
    }
    return KeyEffect::NONE;
}

namespace {

void apply_movement_keys(Game& game, KeyCode code) {
    const Settings& settings = game.config.settings;
    if (code == settings.keys[ACTION_RIGHT]) game.pending_move = MOVE_RIGHT;
    if (code == settings.keys[ACTION_LEFT]) game.pending_move = MOVE_LEFT;
    if (code == settings.keys[ACTION_DROP]) {
        game.drop_active = true;
        game.drop_bonus = true;
    }
}

}  // namespace

bool rotate_piece(Game& game) {
    game.saved_piece = game.piece;
    FallingPiece& piece = game.piece;
    switch (rotation_kind(game.current_shape)) {
        case RotationKind::NONE: return false;
        case RotationKind::STEP:
            if (!turn_ccw(game, piece.pivot)) restore_piece(game);
            break;
        case RotationKind::ALTERNATE:
            // A new piece's phase is its grey, never 0: the first turn is ccw.
            if (piece.rotation_phase == 0) {
                if (turn_cw(game, piece.pivot))
                    piece.rotation_phase = 1;
                else
                    restore_piece(game);
            } else {
                if (turn_ccw(game, piece.pivot))
                    piece.rotation_phase = 0;
                else
                    restore_piece(game);
            }
            break;
    }
    return game.piece.is_bomb && resolve_bomb(game, BombStep::AFTER_TURN);
}

namespace {

void turn_view(Game& game) { game.view = (game.view + 1) % 4; }

}  // namespace

void one_down(Game& game) {
    game.pending_step = STEP_FALL;
    game.fall_timer = game_clock(game);
}

std::optional<FieldSize> practice_resize_target(const Game& game, KeyCode code) {
    FieldSize size{game.field_width, game.field_height};
    switch (code) {
        case KEY_NARROWER: --size.width; break;
        case KEY_WIDER: ++size.width; break;
        case KEY_SHORTER: --size.height; break;
        case KEY_TALLER: ++size.height; break;
        default: return std::nullopt;
    }
    if (size.width < PRACTICE_MIN_WIDTH || size.width > PRACTICE_MAX_WIDTH || size.height < PRACTICE_MIN_HEIGHT ||
        size.height > PRACTICE_MAX_HEIGHT)
        return std::nullopt;
    return size;
}

void resize_field(Game& game, FieldSize size) {
    free_grids(game);
    game.field_width = static_cast<std::int16_t>(size.width);
    game.field_height = static_cast<std::int16_t>(size.height);
}
