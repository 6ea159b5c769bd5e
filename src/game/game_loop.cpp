/*
 * Runs one game from the menu to its end. It sets up the game, its pictures and its recording,
 * then repeats a pass, a wait and a key until one of them ends the game, and finally hands back
 * the result and the screens. The engine's pass steps apply the rules, while this code brings the
 * clock, the key reader, the display, and a PassCalls set that draws each frame and records each
 * spawn. One GameRun holds the Game, GamePictures and Recorder that every step shares. set_up_game
 * must run before the first spawn, because spawn_piece calls the recording hook it installs.
 */
#include "game/game_loop.h"

#include "engine/bounce.h"
#include "engine/field.h"
#include "engine/pass.h"
#include "engine/shapes.h"
#include "platform/platform.h"
#include "replay/recorder.h"
#include "scores/high_scores.h"
#include "screen/field_renderer.h"
#include "screen/font.h"

namespace {

// The calls of a game: drawn on the display and recorded.
PassCalls game_pass_calls(GamePictures& pictures, Recorder& recorder);
// The game's grids, pictures, recording, shapes and starting rows.
void set_up_game(GameRun& run, int start_fall_delay, const ImageSpan& game_image);
// Waits for gravity, the bounce clock or a key.
void wait_phase(Game& game);
// "Game Paused" until a key.
void pause_game();
void game_over(GameRun& run, HighScoreTable& high_scores);
void quit_game(GameRun& run);

// Gathers the figures the caller keeps once the run is over: score, rows cleared, level, field
// size and the settled cells.
GameSnapshot snapshot_of(const Game& game) {
    return {game.score, game.lines_cleared, game.level, game.field_width, game.field_height, game.settled_grid.cells};
}

}  // namespace

void play_game(const GameConfig& config, int start_fall_delay, const ImageSpan& game_image, HighScoreTable& high_scores,
               GameResult& last_game) {
    // Cleared so that nothing from an earlier result carries over; finished is set only after the
    // loop.
    last_game = GameResult{};
    GameRun run;
    Game& game = run.game;
    game.config = config;
    set_up_game(run, start_fall_delay, game_image);
    // The game's action keys are handed to the platform for the length of the game and withdrawn
    // with nullopt afterwards.
    platform::set_action_keys(game.config.settings.keys);
    platform::note_activity(platform::Activity::GAME);
    // A first piece that is blocked ends the game before any pass is played.
    PassEnd end = spawn_first_piece(game) ? PassEnd::GO_ON : PassEnd::GAME_OVER;
    // Each round runs a pass, then a wait, then a key. A pass that ends the game skips both. The
    // key phase can end it too, by quitting or by a turn that uses up a bomb and finds no room for
    // the next piece.
    while (end == PassEnd::GO_ON) {
        end = play_pass(game, run.pictures);
        if (end != PassEnd::GO_ON) break;
        wait_phase(game);
        end = key_phase(game, run.recorder);
    }
    platform::set_action_keys(std::nullopt);
    platform::note_activity(platform::Activity::MENUS);
    last_game.finished = true;
    // A quit counts as finished but not as game over.
    last_game.game_over = end == PassEnd::GAME_OVER;
    last_game.at_end = snapshot_of(game);
    last_game.recording = kept_recording(run.recorder);
    last_game.recording_limits = run.recorder.limits;
    // Only a game that did not quit reaches the game-over screen and the high-score table.
    if (end == PassEnd::QUIT)
        quit_game(run);
    else
        game_over(run, high_scores);
}

// ---- The steps of the loop ------------------------------------------------------

namespace {

// Starts from the drawing calls and adds the spawn hook. The lambda holds the recorder by
// reference, so the Recorder must outlive every spawn; here both live in the same GameRun.
PassCalls game_pass_calls(GamePictures& pictures, Recorder& recorder) {
    PassCalls calls = drawn_pass_calls(pictures);
    calls.piece_spawned = [&recorder](const Game& game, int previous_row, int shape) {
        record_spawn_event(recorder, game, previous_row, shape);
    };
    return calls;
}

// The order matters. start_game sets the field size before take_grids and start_recording use it.
// Seeding comes before the starting rows, which draw from the generator. The initial field is
// recorded only after those rows are filled.
void set_up_game(GameRun& run, int start_fall_delay, const ImageSpan& game_image) {
    Game& game = run.game;
    game.calls = game_pass_calls(run.pictures, run.recorder);
    start_game(game, start_of_settings(game.config.settings, start_fall_delay));
    take_grids(game);
    start_recording(run.recorder, game, start_fall_delay);
    seed_random(game.random, platform::seconds_of_day());

    set_up_game_screen(game, run.pictures, game_image);
    // The enabled set must exist before the first draw, which spawn_first_piece makes in
    // play_game.
    build_enabled_shapes(game.config.settings, game.enabled_shapes);
    fill_starting_rows(game);
    record_initial_field(run.recorder, game);
}

}  // namespace

PassEnd play_pass(Game& game, GamePictures& pictures) {
    const PassEnd end = advance_pass(game);
    // A frame is shown only when the pass goes on; after a game over or a quit, the end screens
    // draw instead.
    if (end == PassEnd::GO_ON) show_frame(game, pictures);
    return end;
}

namespace {

// Each round reads the clock once and tests gravity before the bounce clock. It then idles until
// the next tick at which either could fire, and a waiting key also ends the wait. When a key alone
// ends it, no step is pending.
void wait_phase(Game& game) {
    for (;;) {
        const std::uint32_t now = platform::tick_count();
        if (gravity_due(game, now)) return;
        if (bounce_clock(game, now)) return;
        platform::nothing_due_before(next_step_tick(game));
        if (platform::key_waiting()) return;
    }
}

}  // namespace

// ---- Keys -------------------------------------------------------------------------

PassEnd key_phase(Game& game, Recorder& recorder) {
    // With no key waiting, the game goes on, as when gravity alone ended the wait.
    if (!platform::key_waiting()) return PassEnd::GO_ON;
    const platform::Key key = platform::read_whole_key_lower_cased();
    // An extended key is recorded as its 0, then its scan code.
    record_key_event(recorder, game, key.extended ? 0 : key.code);
    if (key.extended) record_scan_byte(recorder, key.code);
    return handle_key(game, platform::key_code_of(key));
}

// BOMB_USED_UP runs the rest sequence at once, so a turn that uses up a bomb locks the piece and
// spawns the next one before the next pass. Pause and resize are carried out here, and the game
// goes on.
PassEnd handle_key(Game& game, KeyCode code) {
    switch (apply_key(game, code)) {
        case KeyEffect::BOMB_USED_UP: return after_rest(game);
        case KeyEffect::QUIT: return PassEnd::QUIT;
        case KeyEffect::PAUSE: pause_game(); break;
        case KeyEffect::RESIZE: practice_resize(game, code); break;
        case KeyEffect::NONE: break;
    }
    return PassEnd::GO_ON;
}

namespace {

void pause_game() {
    draw_text(125, 100, "Game Paused", platform::video_memory(), PAUSE_TEXT_COLOUR);
    platform::note_activity(platform::Activity::GAME_PAUSED);
    wait_for_any_key();
    platform::note_activity(platform::Activity::GAME);
}

}  // namespace

bool practice_resize(Game& game, KeyCode code) {
    const std::optional<FieldSize> size = practice_resize_target(game, code);
    // A key that is not a resize key, or a size outside the practice bounds, returns false and
    // changes nothing.
    if (!size) return false;
    resize_field(game, *size);
    // The grids are dropped by resize_field, so they must be taken again at the new size before
    // any spawn.
    take_grids(game);
    game.current_shape = game.next_shape;
    game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
    // The first piece of the new field enters at the left; later ones in the middle.
    spawn_piece(game, 0, SPAWN_ROW, game.current_shape);
    // spawn_column is set only after this spawn, so the left-column start applies to this one
    // piece only.
    game.spawn_column = spawn_column(game.field_width);
    // The new piece gets its full fall delay, as after any spawn.
    game.fall_timer = platform::tick_count();
    return true;
}

// ---- The end ------------------------------------------------------------------------

namespace {

void game_over(GameRun& run, HighScoreTable& high_scores) {
    Game& game = run.game;
    GamePictures& pictures = run.pictures;
    // The settled cells alone are composed, without the falling piece, before the final frame is
    // built and copied to video memory.
    compose_settled_display(game);
    compose_game_frame(game, pictures);
    // The recording is closed before the box is shown, so kept_recording reflects the finished
    // recording.
    finish_recording(run.recorder);
    // A game the table could take, its recording whole: the machine may
    // offer to post it (the name follows from the table's entry).
    if (!game.config.practice && kept_recording(run.recorder)) platform::note_game_over_recorded();
    copy_buffer(platform::video_memory(), *pictures.game);
    show_game_over_box();
    wait_for_any_key();
    // Practice games never enter the high-score table.
    if (!game.config.practice)
        insert_high_score(high_scores, *pictures.game, game.score, game.level, game.config.settings);
    give_back(game, pictures);
}

// Quitting gives the screens back and closes the recording, with no game-over box and no
// high-score entry.
void quit_game(GameRun& run) {
    give_back(run.game, run.pictures);
    finish_recording(run.recorder);
}

}  // namespace
