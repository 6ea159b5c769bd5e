/*
 * Runs one game from set-up to its end. set_up_game takes the grids and pictures and fills the
 * starting rows, and spawn_first_piece places the first piece. Each loop turn then runs
 * advance_pass, waits in wait_phase for gravity, the bounce clock or a key, and handles one key in
 * key_phase. The wait and key phases leave requests in Game (pending_step, pending_move,
 * drop_active, drop_bonus), the next pass acts on them, and show_frame clears the step and move.
 * The game ends in game_over or quit_game, and last_game_result keeps a snapshot of the final
 * state.
 */
#include "engine/game_loop.h"

#include "engine/bombs.h"
#include "engine/bounce.h"
#include "engine/field.h"
#include "platform/platform.h"
#include "replay/recorder.h"
#include "scores/high_scores.h"
#include "screen/archive.h"
#include "screen/field_renderer.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "screen/exits.h"
#include "shell/program.h"

namespace {

// Starting-row colours come from shape_colour of a random value from 0 to 29.
constexpr int STARTING_ROW_SHAPES = 30;

// One key and, for an extended key, its scan code.
void wait_for_any_key() {
    if (platform::read_key() == 0) platform::read_key();
}

// The pictures are released first, then the game's pointers into them are cleared, then the three
// field grids are freed.
void give_back(Game& game, GamePictures& pictures) {
    pictures.game.reset();
    pictures.background.reset();
    game.game_buffer = nullptr;
    game.background_buffer = nullptr;
    free_grids(game);
}

void show_game_over_box() {
    ScreenBuffer& screen = video_memory();
    // The box spans x 131 to 195 and y 53 to 63; the text starts 3 pixels in from its left and top
    // edges.
    fill_rect(131, 53, 195, 63, GAME_OVER_BOX_COLOUR, screen);
    frame_rect(131, 53, 195, 63, GAME_OVER_FRAME_COLOUR, screen);
    draw_text(134, 56, "GAME OVER!", screen, GAME_OVER_TEXT_COLOUR);
}

}  // namespace

// Reset by each play_game; finished stays false until that game's loop has ended.
LastGameResult last_game_result;

GameSnapshot snapshot_of(const Game& game) {
    // The settled cells are returned by value, so the snapshot holds its own cells after the grids
    // are freed.
    return {game.score, game.lines_cleared, game.level, game.field_width, game.field_height,
            game.settled_grid.cells};
}

void play_game(int start_fall_delay) {
    Game game;
    GamePictures pictures;
    last_game_result = LastGameResult{};
    set_up_game(game, pictures, start_fall_delay);
    // A blocked first piece skips the loop entirely, but game_over still runs.
    PassEnd end = spawn_first_piece(game) ? PassEnd::GO_ON : PassEnd::GAME_OVER;
    while (end == PassEnd::GO_ON) {
        end = advance_pass(game);
        if (end != PassEnd::GO_ON) break;
        wait_phase(game);
        // A key can end the game: quit, or game over when a rotation used up a bomb and the next
        // piece was blocked.
        end = key_phase(game);
    }
    // Filled before game_over or quit_game, because both free the grids that the snapshot reads.
    last_game_result.finished = true;
    last_game_result.game_over = end == PassEnd::GAME_OVER;
    last_game_result.at_end = snapshot_of(game);
    if (end == PassEnd::QUIT)
        quit_game(game, pictures);
    else
        game_over(game, pictures);
}

// ---- The pass -----------------------------------------------------------------

PassEnd advance_pass(Game& game) {
    fall_phase(game);
    rise_phase(game);
    // Composed before landing, so that lock_piece takes a display holding the piece at its final
    // cells.
    compose_display(game);
    if (game.landed && !landing_sequence(game)) return PassEnd::GAME_OVER;
    // After a landing, spawn_next_piece has already cleared pending_move, so the new piece takes
    // no side step here.
    if (side_step_phase(game) && !landing_sequence(game)) return PassEnd::GAME_OVER;
    show_frame(game);
    return PassEnd::GO_ON;
}

void fall_phase(Game& game) {
    // A drop repeats the fall step on every loop turn while drop_active holds; piece_came_to_rest
    // clears it on landing.
    if (game.drop_active) game.pending_step = STEP_FALL;
    do {
        // Saved before every step, so that restore_piece can undo a refused one.
        game.saved_piece = game.piece;
        if (game.pending_step == STEP_FALL) {
            switch (step_down(game)) {
                case StepResult::LANDED:
                    piece_came_to_rest(game);
                    break;
                case StepResult::BOUNCE_CONTACT:
                    bounce_touch(game, platform::tick_count());
                    break;
                case StepResult::MOVED:
                    break;
            }
        }
        // A bomb is checked on every loop turn, even with no fall pending; a bomb that is used up
        // counts as landed.
        if (game.piece.is_bomb && resolve_bomb(game, BombStep::AFTER_FALL)) game.landed = true;
    } while (game.drop_active);
}

void rise_phase(Game& game) {
    if (game.pending_step == STEP_RISE) rise_step(game);
}

void piece_came_to_rest(Game& game) {
    // The shape shown as next becomes the one the next spawn uses, and a new next shape is drawn
    // at once.
    game.current_shape = game.next_shape;
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    game.drop_active = false;
    game.landed = true;
}

bool landing_sequence(Game& game) {
    // Order matters: full rows are searched only after the piece is in the settled grid, and the
    // next piece spawns into the field with those rows already removed.
    lock_landed_piece(game);
    clear_full_rows(game);
    return spawn_next_piece(game);
}

void lock_landed_piece(Game& game) {
    lock_piece(game);
    game.landed = false;
    // A plain landing scores 1 and a dropped piece scores 2; clearing drop_bonus keeps the extra
    // point for this piece only.
    game.score += 1;
    if (game.drop_bonus) {
        game.score += 1;
        game.drop_bonus = false;
    }
}

void clear_full_rows(Game& game) {
    // The search runs again after each removal because the rows above shift down. For example,
    // with rows 18 and 19 full, row 19 goes first and the old row 18 is then found as row 19.
    for (int row = find_full_row(game); row != -1; row = find_full_row(game)) {
        // The flash frame: a cleared buffer, a display of settled cells only, and the full row
        // passed to render_field in place of -1.
        clear_buffer(*game.game_buffer, 0);
        compose_settled_display(game);
        render_field(game, game.view, row, game.next_shape);
        remove_row(game, row);
        count_cleared_row(game);
    }
}

void count_cleared_row(Game& game) {
    game.score += 10;
    ++game.lines_cleared;
    // Practice games and games at MAX_LEVEL keep their level, but the points and row count still
    // go up.
    if (practice_mode != 0 || game.level >= MAX_LEVEL) return;
    // lines_cleared is a running total compared against the current level's entry, so the level
    // rises at most once per cleared row. If the entry is 10, the tenth row raises it.
    if (game.lines_cleared >= LEVEL_TABLE[static_cast<std::size_t>(game.level)].lines_needed) {
        ++game.level;
        game.fall_delay = static_cast<std::int16_t>(level_fall_delay(game.level));
    }
}

bool spawn_next_piece(Game& game) {
    if (spawn_piece(game, game.spawn_column, SPAWN_ROW, game.current_shape) == SpawnResult::BLOCKED) return false;
    // Gravity for the new piece counts from its spawn.
    game.fall_timer = platform::tick_count();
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
    // Only a used-up bomb makes the side step end in a landing.
    return game.piece.is_bomb && resolve_bomb(game, BombStep::AFTER_SIDE_STEP);
}

void show_frame(Game& game) {
    draw_piece_layer(game);
    compose_display(game);
    // Requests are spent by the pass that showed them, so a key must ask again for the next one.
    game.pending_step = STEP_NONE;
    game.pending_move = MOVE_NONE;
    render_field(game, game.view, -1, game.next_shape);
    copy_buffer(video_memory(), *game.game_buffer);
    // The work buffer is cleared after the copy, so the next frame is drawn onto a blank buffer.
    clear_buffer(*game.game_buffer, 0);
}

void wait_phase(Game& game) {
    for (;;) {
        // The wait polls the tick clock and returns at the first source that is due, checked in
        // this order.
        const std::uint32_t now = platform::tick_count();
        if (gravity_due(game, now)) return;
        if (bounce_clock(game, now)) return;
        if (platform::key_waiting()) return;
    }
}

bool gravity_due(Game& game, std::uint32_t now) {
    // After the reset the delay counts afresh from now, rather than the unsigned difference
    // wrapping.
    if (now < game.fall_timer) game.fall_timer = now;  // the clock passed midnight
    // For example, with fall_timer 100 and a delay of 18, the fall becomes due at tick 118.
    if (static_cast<std::int32_t>(now - game.fall_timer) < game.fall_delay) return false;
    // fall_timer is left as it is, so once the bounce ends the fall is due at once if the delay
    // has already run out.
    if (bounce_under_way(game.piece)) return false;
    game.pending_step = STEP_FALL;
    game.fall_timer = now;
    return true;
}

// ---- Keys -------------------------------------------------------------------------

PassEnd key_phase(Game& game) {
    if (!platform::key_waiting()) return PassEnd::GO_ON;
    const KeyCode character = lower_case_key(platform::read_key());
    // The character is recorded before its scan byte, so the recording holds both bytes in the
    // order they were read.
    if (recording_active == 1) record_key_event(game, static_cast<std::uint8_t>(character));
    KeyCode code = character;
    if (character == 0) {
        const std::uint8_t scan = platform::read_key();
        if (recording_active == 1) record_scan_byte(scan);
        // An extended key becomes EXTENDED_KEY plus its scan code, which keeps it apart from plain
        // characters.
        code = static_cast<KeyCode>(EXTENDED_KEY + scan);
    }
    return apply_key(game, code);
}

PassEnd apply_key(Game& game, KeyCode code) {
    // Movement keys only set requests, so the checks below still run for the same code.
    apply_movement_keys(game, code);
    // A rotation that uses up a bomb runs the landing sequence at once, which may end the game.
    if (code == settings.keys[KEY_ROTATE] && game.current_shape != SQUARE_SHAPE) {
        if (rotate_piece(game) && !landing_sequence(game)) return PassEnd::GAME_OVER;
        return PassEnd::GO_ON;
    }
    if (code == KEY_QUIT || code == KEY_ESC) return PassEnd::QUIT;
    if (code == KEY_VIEW)
        turn_view(game);
    else if (code == settings.keys[KEY_ONE_DOWN])
        one_down(game);
    else if (code == KEY_PAUSE)
        pause_game();
    else if (practice_mode != 0)
        practice_resize(game, code);
    return PassEnd::GO_ON;
}

void apply_movement_keys(Game& game, KeyCode code) {
    if (code == settings.keys[KEY_RIGHT]) game.pending_move = MOVE_RIGHT;
    if (code == settings.keys[KEY_LEFT]) game.pending_move = MOVE_LEFT;
    if (code == settings.keys[KEY_DROP]) {
        // drop_active runs every fall step in the next fall_phase, and drop_bonus earns the extra
        // point when the piece locks.
        game.drop_active = true;
        game.drop_bonus = true;
    }
}

bool rotate_piece(Game& game) {
    game.saved_piece = game.piece;
    FallingPiece& piece = game.piece;
    switch (rotation_kind(game.current_shape)) {
        case RotationKind::NONE:
            return false;
        case RotationKind::STEP:
            // STEP shapes turn counter-clockwise on every press.
            if (!turn_ccw(game, piece.pivot)) restore_piece(game);
            break;
        case RotationKind::ALTERNATE:
            // A new piece's phase is its grey, never 0: the first turn is ccw.
            if (piece.rotation_phase == 0) {
                // Phase 0 turns clockwise and sets 1, and any other phase turns counter-clockwise
                // and sets 0; a refused turn keeps the phase.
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

// Views cycle 0, 1, 2, 3 and back to 0.
void turn_view(Game& game) { game.view = (game.view + 1) % 4; }

void one_down(Game& game) {
    game.pending_step = STEP_FALL;
    // The timer restarts, so the next automatic fall waits a full delay after this step.
    game.fall_timer = platform::tick_count();
}

void pause_game() {
    draw_text(125, 100, "Game Paused", video_memory(), PAUSE_TEXT_COLOUR);
    // fall_timer is not touched during the pause, so gravity is due at once if the delay ran out
    // while paused.
    wait_for_any_key();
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
    // Exactly one dimension changes by one, and a size one step past any bound is refused.
    if (size.width < PRACTICE_MIN_WIDTH || size.width > PRACTICE_MAX_WIDTH || size.height < PRACTICE_MIN_HEIGHT ||
        size.height > PRACTICE_MAX_HEIGHT)
        return std::nullopt;
    return size;
}

bool practice_resize(Game& game, KeyCode code) {
    const std::optional<FieldSize> size = practice_resize_target(game, code);
    if (!size) return false;
    // The settled blocks are lost, because the grids come back empty at the new size.
    reallocate_field(game, size->width, size->height);
    // The falling piece is dropped without locking, and the next shape takes its place.
    game.current_shape = game.next_shape;
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    // The first piece of the new field enters at the left; later ones in the middle.
    spawn_piece(game, 0, SPAWN_ROW, game.current_shape);
    game.spawn_column = spawn_column(game.field_width);
    // The new piece gets its full fall delay, as after any spawn.
    game.fall_timer = platform::tick_count();
    return true;
}

void reallocate_field(Game& game, int width, int height) {
    free_grids(game);
    // The sizes are set before allocation, since allocate_grids takes the grids at
    // game.field_width by game.field_height.
    game.field_width = static_cast<std::int16_t>(width);
    game.field_height = static_cast<std::int16_t>(height);
    if (!allocate_grids(game)) fatal_out_of_memory();
}

// ---- Start and end ----------------------------------------------------------------

void set_up_game(Game& game, GamePictures& pictures, int start_fall_delay) {
    game.level = settings.start_level;
    game.score = 0;
    game.fall_delay = static_cast<std::int16_t>(start_fall_delay);
    game.field_width = settings.field_width;
    game.field_height = settings.field_height;
    game.bounce_interval = 1;
    // Recordings do not hold the count, so every game starts it afresh.
    game.bounce_rise_count = 0;
    if (!allocate_grids(game)) fatal_out_of_memory();
    game.spawn_column = spawn_column(game.field_width);
    // Recording starts before the seed and the starting rows; record_initial_field later writes
    // the rows as they were filled.
    if (recording_active == 1) start_recording(game, start_fall_delay);
    // One generator, seeded from the seconds of the day, supplies the starting rows and every
    // shape.
    seed_random(game.random, platform::seconds_of_day());

    set_up_game_screen(game, pictures);
    build_enabled_shapes(settings, game.enabled_shapes);
    fill_starting_rows(game);
    if (recording_active == 1) record_initial_field(game);
}

void set_up_game_screen(Game& game, GamePictures& pictures) {
    pictures.game = take_screen_buffer();
    pictures.background = take_screen_buffer();
    game.game_buffer = pictures.game.get();
    game.background_buffer = pictures.background.get();
    // Emptied here, before fill_starting_rows adds its blocks.
    clear_grid(game.settled_grid);
    clear_buffer(*game.game_buffer, 0);
    platform::set_video_mode(platform::MODE_GRAPHICS);
    // Without the picture the game goes on over a blank background.
    load_archive_image(ARCHIVE_NAME, *game.background_buffer, RESERVED_COLOURS, archive_index.game_image.start,
                       archive_index.game_image.end);
}

void fill_starting_rows(Game& game) {
    for (int p = 0; p < settings.starting_rows; ++p) {
        // p counts up from the bottom: p 0 is row field_height - 1.
        const int y = game.field_height - 1 - p;
        for (int x = 0; x < game.field_width; ++x) {
            // Each cell is filled on an odd draw, so with a chance of about one half; a second
            // draw picks its colour.
            if (next_random(game.random) % 2 != 1) continue;
            const int shape = next_random(game.random) % STARTING_ROW_SHAPES;
            grid_cell(game.settled_grid, x, y) = shape_colour(shape, settings.colour_mode);
        }
    }
}

bool spawn_first_piece(Game& game) {
    game.current_shape = pick_random_shape(game.enabled_shapes, game.random);
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    // The first piece is never a bomb.
    game.next_is_bomb = 0;
    if (spawn_piece(game, game.spawn_column, SPAWN_ROW, game.current_shape) == SpawnResult::BLOCKED) return false;
    start_loop(game);
    return true;
}

void start_loop(Game& game) {
    game.fall_timer = platform::tick_count();
    game.view = 0;
    game.pending_step = STEP_NONE;
    game.pending_move = MOVE_NONE;
    game.drop_active = false;
    game.drop_bonus = false;
    game.landed = false;
    // Only the row count is reset here; the level from set_up_game stays.
    game.lines_cleared = 0;
}

void game_over(Game& game, GamePictures& pictures) {
    // The final frame shows the settled blocks without the falling piece.
    compose_settled_display(game);
    render_field(game, game.view, -1, game.next_shape);
    if (recording_active == 1) finish_recording();
    copy_buffer(video_memory(), *game.game_buffer);
    show_game_over_box();
    wait_for_any_key();
    // Outside practice the high-score entry runs, over the final frame held in the game buffer.
    if (practice_mode == 0) insert_high_score(*game.game_buffer, game.score, game.level, settings);
    give_back(game, pictures);
}

void quit_game(Game& game, GamePictures& pictures) {
    // A quit shows no final frame and no high-score entry.
    give_back(game, pictures);
    if (recording_active == 1) finish_recording();
}
