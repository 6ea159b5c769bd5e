#include "replay/playback.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "engine/bounce.h"
#include "engine/field.h"
#include "engine/pass.h"
#include "platform/platform.h"
#include "replay/recording_format.h"
#include "screen/field_renderer.h"
#include "screen/font.h"
#include "screen/game_screen.h"

namespace {

constexpr unsigned PAUSE_MS_PER_TICK = 55;
constexpr std::uint8_t FINISHED_AFTER_QUIT_COLOUR = 10;
constexpr std::uint8_t FINISHED_AT_END_COLOUR = 11;

// How the position of the next key event was read.
enum class PositionForm {
    ROW_ONLY,       // the piece did not bounce: ROW
    BOUNCING,       // BOUNCES, PHASE, ROW
    AFTER_BOUNCES,  // read as a bouncing position, but the third byte was a
                    // KEY: ROW, STEP and KEY of a key pressed after the
                    // piece had stopped bouncing
};

// Where the replay goes after a step.
enum class Next { PASS, SCHEDULING };

constexpr std::size_t PIECE_WORDS = 8 + 2 * (MAX_PIECE_BLOCKS + 1);
constexpr std::size_t COUNTER_WORDS = 26;

// Everything the passes of a replay without a watcher depend on. Not
// chance: it only picks the shape a landed piece hands on, which matters to
// a turn, and a turn is a key read from the file. Nor the clock: such a
// replay waits for no tick (its delays are 0). The falling piece is noted
// every pass, the rest only when the piece stayed as it was.
struct PassState {
    std::array<std::int32_t, PIECE_WORDS> piece{};
    bool noted = false;  // the rest was noted too
    std::array<std::int32_t, PIECE_WORDS + COUNTER_WORDS> words{};
    std::vector<std::uint8_t> grids;
};

struct Playback {
    PlaybackOptions options;
    Game game;
    GamePictures pictures;
    PictureDescription description;  // the frame, with frames off
    platform::File file;
    PlaybackState state = PlaybackState::READ_NEXT;

    // The event read ahead.
    PositionForm form = PositionForm::ROW_ONLY;
    std::uint8_t row = 0;
    std::uint8_t bounces = 0;
    std::uint8_t phase = 0;
    std::uint8_t step = 0;  // with the key, for PositionForm::AFTER_BOUNCES
    std::uint8_t key = 0;
    std::uint32_t position_tick = 0;  // when AT_POSITION began
    std::uint8_t landing_row = 0;     // the ROW of the SpawnEvent in WAIT_LANDING
    std::int16_t key_delay = 0;

    // Where the replay goes after a pass that the recording ended at a piece
    // at rest.
    Next after_rest = Next::PASS;

    int pieces = 0;
    int passes_since_read = 0;
    std::array<PassState, 2> pass_states;  // of this pass and the one before, in turn
    std::size_t this_pass_state = 0;
    bool over = false;
    PlaybackEnd ended_by = PlaybackEnd::END_MARKER;
};

void finish(Playback& pb, PlaybackEnd end) {
    if (pb.over) return;
    pb.over = true;
    pb.ended_by = end;
}

// ---- Frames ---------------------------------------------------------------------

// The frame composed from the display grid and shown (described with frames
// off).
void show_playback_frame(Playback& pb) {
    if (pb.options.frames)
        show_game_frame(pb.game, pb.pictures);
    else
        show_undrawn_frame(pb.game, pb.description);
}

// The frame of a pass, after which the picture is cleared for the next.
void show_pass_frame(Playback& pb) {
    if (pb.options.frames)
        show_frame(pb.game, pb.pictures);
    else
        show_undrawn_frame(pb.game, pb.description);
}

// ---- Reading the stream -------------------------------------------------------

// One byte; the end of the file ends the replay as the end marker would.
bool read_byte(Playback& pb, std::uint8_t& byte) {
    if (pb.over) return false;
    if (platform::file_read(pb.file.get(), &byte, 1) == 1) {
        pb.passes_since_read = 0;
        return true;
    }
    finish(pb, PlaybackEnd::END_OF_FILE);
    return false;
}

struct SpawnRecord {
    std::uint8_t shape = 0;
    std::uint8_t kind = KIND_ORDINARY;
    std::uint8_t height = 0;
};

// SHAPE, KIND, HEIGHT and the closing byte (not looked at). A shape past
// the table is a byte the format cannot hold: the replay ends there.
bool read_spawn_rest(Playback& pb, SpawnRecord& spawn) {
    std::uint8_t closing = 0;
    if (!read_byte(pb, spawn.shape) || !read_byte(pb, spawn.kind) || !read_byte(pb, spawn.height) ||
        !read_byte(pb, closing))
        return false;
    if (spawn.shape >= SHAPE_COUNT) {
        finish(pb, PlaybackEnd::DAMAGED);
        return false;
    }
    return true;
}

// The spawn of the game with the recorded shape and kind in place of chance.
SpawnResult spawn_recorded_piece(Playback& pb, const SpawnRecord& spawn, int column) {
    Game& game = pb.game;
    game.current_shape = spawn.shape;
    game.next_is_bomb = spawn.kind == KIND_BOMB;
    make_piece(game, spawn.shape);
    if (switched_on(game.config.settings.bouncing) && spawn.kind == KIND_BOUNCING && !game.piece.is_bomb) {
        make_bouncing(game.piece, spawn.height);
        seed_random(game.random, platform::seconds_of_day());
    }
    return place_piece(game, column, SPAWN_ROW, spawn.shape);
}

// ---- Positions ----------------------------------------------------------------

// A bomb is at its landing row only once it is used up: while it has blocks,
// the first entry of its list moves from block to block and can show that
// row early.
bool at_landing_row(const Game& game, std::uint8_t row) {
    const FallingPiece& piece = game.piece;
    if (piece.bounces_left != -1 || decode_row(row) != piece.blocks[1].y) return false;
    return !piece.is_bomb || piece.block_count == 0;
}

// EV_SPAWN or EV_END where a position byte was expected.
bool is_event_boundary(Playback& pb, std::uint8_t byte) {
    if (byte == EV_SPAWN) {
        pb.state = PlaybackState::SPAWN_DUE;
        return true;
    }
    if (byte == EV_END) {
        // The game wrote it when the piece after this one found no room.
        pb.state = PlaybackState::LAST_PIECE;
        return true;
    }
    return false;
}

void read_position(Playback& pb) {
    std::uint8_t first = 0, second = 0, third = 0;
    if (!read_byte(pb, first) || is_event_boundary(pb, first)) return;
    pb.state = PlaybackState::WAIT_POSITION;
    if (pb.game.piece.bounces_left == -1) {
        pb.form = PositionForm::ROW_ONLY;
        pb.row = first;
        return;
    }
    if (!read_byte(pb, second) || is_event_boundary(pb, second) || !read_byte(pb, third)) return;
    // No position byte has the key mark; a marked third byte is the KEY of
    // a key recorded after the piece's last bounce (EV_SPAWN and EV_END
    // carry the mark too, but cannot follow two position bytes).
    if ((third & KEY_MARK) != 0) {
        pb.form = PositionForm::AFTER_BOUNCES;
        pb.row = first;
        pb.step = second;
        pb.key = third;
        return;
    }
    pb.form = PositionForm::BOUNCING;
    pb.bounces = first;
    pb.phase = second;
    pb.row = third;
}

bool at_key_position(const Playback& pb) {
    const FallingPiece& piece = pb.game.piece;
    if (decode_row(pb.row) != piece.blocks[1].y) return false;
    if (piece.bounces_left == -1) return true;
    return pb.form == PositionForm::BOUNCING && pb.bounces == piece.bounces_left && pb.phase == piece.bounce_phase;
}

// ---- Locking and spawning -----------------------------------------------------

// Locked and scored where it rests; its full rows vanish.
void lock_resting_piece(Playback& pb) {
    Game& game = pb.game;
    draw_piece_and_compose(game);
    lock_landed_piece(game);
    show_playback_frame(pb);
    clear_full_rows(game);
}

// The last piece of a game that ended by itself has come to rest: the game
// locked it before its next piece found no room, and so does the replay.
Next lock_last_piece(Playback& pb) {
    lock_resting_piece(pb);
    compose_settled_display(pb.game);
    finish(pb, PlaybackEnd::END_MARKER);
    return Next::PASS;
}

// Entered with the ROW of a SpawnEvent: the piece is locked once it rests
// there, and the recorded piece enters.
Next lock_and_spawn(Playback& pb, std::uint8_t row) {
    Game& game = pb.game;
    game.pending_step = STEP_NONE;
    game.pending_move = MOVE_NONE;
    if (!at_landing_row(game, row)) {
        pb.state = PlaybackState::WAIT_LANDING;
        pb.landing_row = row;
        return Next::PASS;
    }
    lock_resting_piece(pb);

    SpawnRecord spawn;
    if (!read_spawn_rest(pb, spawn)) return Next::PASS;
    if (spawn_recorded_piece(pb, spawn, game.spawn_column) == SpawnResult::BLOCKED) {
        compose_settled_display(game);
        // Composed, not shown: the ending shows it.
        if (pb.options.frames)
            render_field(game, *pb.pictures.game, *pb.pictures.background, game.view, -1, game.next_shape);
        finish(pb, PlaybackEnd::BLOCKED);
        return Next::PASS;
    }
    ++pb.pieces;
    game.fall_timer = platform::tick_count();
    draw_piece_and_compose(game);
    show_playback_frame(pb);
    pb.state = PlaybackState::READ_NEXT;
    return Next::SCHEDULING;
}

// The piece came to rest (or a bomb was used up): the recording says what
// follows. Another byte is dropped; landed stays set, so the next pass
// reads again. Empty when the pass goes on.
std::optional<Next> read_after_rest(Playback& pb) {
    if (pb.state == PlaybackState::WAIT_LANDING) return std::nullopt;
    // Nothing is read past the end marker.
    if (pb.state == PlaybackState::LAST_PIECE) return lock_last_piece(pb);
    std::uint8_t byte = 0;
    if (!read_byte(pb, byte)) return Next::PASS;
    if (byte == EV_END) return lock_last_piece(pb);
    if (byte != EV_SPAWN) return std::nullopt;
    std::uint8_t row = 0;
    if (!read_byte(pb, row)) return Next::PASS;
    return lock_and_spawn(pb, row);
}

// The playback's call for a piece at rest: the pass goes on, or the
// recording ended it and says where the replay goes.
PassEnd follow_recording_at_rest(Playback& pb) {
    const std::optional<Next> next = read_after_rest(pb);
    if (!next) return PassEnd::GO_ON;
    pb.after_rest = *next;
    return PassEnd::CUT_SHORT;
}

// ---- Stalls -----------------------------------------------------------------------

void put_piece(std::span<std::int32_t, PIECE_WORDS> words, const FallingPiece& piece) {
    std::size_t at = 0;
    for (const int value :
         {int{piece.block_count}, int{piece.colour}, int{piece.pivot}, int{piece.rotation_phase},
          int{piece.bounces_left}, int{piece.bounce_phase}, int{piece.bounce_height}, int{piece.is_bomb}})
        words[at++] = value;
    for (const Cell& block : piece.blocks) {
        words[at++] = block.x;
        words[at++] = block.y;
    }
}

void note_the_rest(const Playback& pb, PassState& state) {
    const Game& game = pb.game;
    std::span<std::int32_t> words(state.words);
    put_piece(words.first<PIECE_WORDS>(), game.saved_piece);
    const std::array<std::int32_t, COUNTER_WORDS> counters = {
        // the game's
        game.field_width, game.field_height, game.level, static_cast<std::int32_t>(game.score), game.lines_cleared,
        game.fall_delay, game.view, game.pending_step, game.pending_move, game.drop_active, game.drop_bonus,
        game.landed, game.next_is_bomb, game.spawn_column, game.bounce_interval, game.bounce_rise_count,
        // the playback's
        static_cast<std::int32_t>(pb.state), static_cast<std::int32_t>(pb.form), pb.row, pb.bounces, pb.phase, pb.step,
        pb.key, pb.landing_row, pb.key_delay, pb.pieces};
    std::copy(counters.begin(), counters.end(), words.begin() + PIECE_WORDS);
    state.grids.clear();
    for (const Grid* grid : {&game.settled_grid, &game.piece_layer, &game.display_grid})
        state.grids.insert(state.grids.end(), grid->cells.begin(), grid->cells.end());
}

// Given up after STALL_PASSES passes that read nothing, or as soon as a pass
// that read nothing has left the game as it found it: every pass after it
// would do the same, and the replay would end where it stands.
bool stalled(Playback& pb) {
    if (++pb.passes_since_read > STALL_PASSES) return true;
    PassState& now = pb.pass_states[pb.this_pass_state];
    const PassState& before = pb.pass_states[1 - pb.this_pass_state];
    put_piece(now.piece, pb.game.piece);
    now.noted = pb.passes_since_read > 1 && now.piece == before.piece;
    if (now.noted) note_the_rest(pb, now);
    const bool repeated = now.noted && before.noted && now.words == before.words && now.grids == before.grids;
    pb.this_pass_state = 1 - pb.this_pass_state;
    return repeated;
}

// ---- The pass -----------------------------------------------------------------

Next run_pass(Playback& pb) {
    if (pb.options.unattended && stalled(pb)) {
        finish(pb, PlaybackEnd::STALLED);
        return Next::PASS;
    }
    if (advance_pass(pb.game) != PassEnd::GO_ON) return pb.after_rest;
    show_pass_frame(pb);
    return Next::SCHEDULING;
}

// ---- Keys -----------------------------------------------------------------------

// A practice resize as recorded: the new field's piece follows in the stream.
Next resize_as_recorded(Playback& pb, KeyCode code) {
    Game& game = pb.game;
    // A key at a bound changes nothing and no spawn follows it.
    if (const std::optional<FieldSize> size = practice_resize_target(game, code)) {
        resize_field(game, *size);
        take_grids(game);
        std::uint8_t skipped = 0;
        SpawnRecord spawn;
        if (!read_byte(pb, skipped) || !read_byte(pb, skipped) || !read_spawn_rest(pb, spawn)) return Next::PASS;
        spawn_recorded_piece(pb, spawn, 0);
        ++pb.pieces;
        game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
        game.fall_timer = platform::tick_count();
        pb.state = PlaybackState::READ_NEXT;
    }
    game.spawn_column = spawn_column(game.field_width);
    return Next::PASS;
}

Next apply_key_event(Playback& pb) {
    Game& game = pb.game;
    pb.state = PlaybackState::READ_NEXT;
    std::uint8_t step = pb.step, key = pb.key;
    if (pb.form != PositionForm::AFTER_BOUNCES && (!read_byte(pb, step) || !read_byte(pb, key))) return Next::PASS;
    game.pending_step = static_cast<PendingStep>(step);
    KeyCode code = decode_key_byte(key);
    if (code == 0) {
        std::uint8_t scan = 0;
        if (!read_byte(pb, scan)) return Next::PASS;
        code = decode_scan_byte(scan);
    }
    // The game counted the rise tick in the wait that read this key.
    if (step == STEP_RISE && game.piece.bounce_phase == BOUNCE_PHASE_RISING)
        count_rise_tick(game, platform::tick_count());

    switch (apply_key(game, code)) {
        case KeyEffect::BOMB_USED_UP:
            if (after_rest(game) != PassEnd::GO_ON) return pb.after_rest;
            break;
        case KeyEffect::QUIT: finish(pb, PlaybackEnd::RECORDED_QUIT); break;
        case KeyEffect::PAUSE:
            // How long the player paused is not recorded.
            platform::delay_ms(static_cast<unsigned>(std::max<int>(game.fall_delay, 0)) * PAUSE_MS_PER_TICK);
            break;
        case KeyEffect::RESIZE: return resize_as_recorded(pb, code);
        case KeyEffect::NONE: break;
    }
    return Next::PASS;
}

// ---- Scheduling and the wait ------------------------------------------------------

// The watcher's key: stop, speed or pause.
void watcher_key(Playback& pb) {
    const platform::Key key = platform::read_whole_key();
    if (key.extended) {
        pb.game.fall_delay = watcher_speed(pb.game.fall_delay, key.code);
    } else if (key.code == KEY_QUIT || key.code == KEY_ESC) {
        finish(pb, PlaybackEnd::WATCHER_QUIT);
    } else if (key.code == KEY_PAUSE) {
        // The key that ends the pause is read as the next watcher key.
        while (!platform::key_waiting()) {}
    }
}

bool waiting_for_the_piece(PlaybackState state) {
    return state == PlaybackState::WAIT_POSITION || state == PlaybackState::WAIT_LANDING ||
           state == PlaybackState::LAST_PIECE;
}

// The tick from which the wait can end without a key: the recorded key's
// delay at its position, else the piece's next fall or bounce step.
std::uint32_t next_event_tick(const Playback& pb) {
    if (pb.state == PlaybackState::AT_POSITION)
        return pb.position_tick + static_cast<std::uint32_t>(std::max<int>(pb.key_delay, 0));
    return next_step_tick(pb.game);
}

void wait_for_event(Playback& pb) {
    Game& game = pb.game;
    for (;;) {
        if (platform::key_waiting()) {
            watcher_key(pb);
            if (pb.over) return;
        }
        const std::uint32_t now = platform::tick_count();
        if (waiting_for_the_piece(pb.state) && gravity_due(game, now)) return;
        if (pb.state == PlaybackState::AT_POSITION) {
            if (now < pb.position_tick) pb.position_tick = now;  // the clock passed midnight
            if (static_cast<std::int32_t>(now - pb.position_tick) >= pb.key_delay) return;
        }
        if (waiting_for_the_piece(pb.state) && bounce_clock(game, now)) return;
        if (pb.state == PlaybackState::SPAWN_DUE) return;
        platform::nothing_due_before(next_event_tick(pb));
    }
}

void reach_position(Playback& pb) {
    pb.position_tick = platform::tick_count();
    pb.state = PlaybackState::AT_POSITION;
}

Next schedule_and_wait(Playback& pb) {
    Game& game = pb.game;
    for (;;) {
        if (pb.state == PlaybackState::READ_NEXT) read_position(pb);
        if (pb.over) return Next::PASS;
        if (pb.state == PlaybackState::WAIT_POSITION && at_key_position(pb)) {
            reach_position(pb);
        } else if (pb.state == PlaybackState::WAIT_LANDING && at_landing_row(game, pb.landing_row)) {
            const Next next = lock_and_spawn(pb, pb.landing_row);
            if (pb.over || next == Next::PASS) return Next::PASS;
            continue;
        }
        break;
    }
    // Without a watcher the replay runs at the speed the right arrow gives.
    if (pb.options.unattended) game.fall_delay = 0;
    pb.key_delay = static_cast<std::int16_t>(game.fall_delay / 3);
    game.bounce_interval = static_cast<std::int16_t>(game.fall_delay / 10);
    wait_for_event(pb);
    if (pb.over) return Next::PASS;
    if (pb.state == PlaybackState::SPAWN_DUE) {
        std::uint8_t row = 0;
        if (!read_byte(pb, row)) return Next::PASS;
        return lock_and_spawn(pb, row);
    }
    if (pb.state == PlaybackState::AT_POSITION) return apply_key_event(pb);
    return Next::PASS;
}

// ---- Opening and ending -----------------------------------------------------------

// The recording's settings, field and first piece; a result other than
// PlaybackResult::OK when the file is not a recording.
PlaybackResult open_recording(Playback& pb, const char* file_name, const ImageSpan& game_image) {
    pb.file = platform::file_open(file_name, platform::FileMode::READ);
    if (!pb.file) return PlaybackResult::CANNOT_OPEN;
    PlaybackHeaderBytes bytes{};
    if (platform::file_read(pb.file.get(), bytes.data(), bytes.size()) != bytes.size())
        return PlaybackResult::BAD_MAGIC;
    const PlaybackHeader header = decode_header(bytes);
    // A size the grids and the renderer cannot take is refused like a wrong magic.
    if (header.magic != PLAYBACK_MAGIC || !header_is_playable(header)) return PlaybackResult::BAD_MAGIC;

    Game& game = pb.game;
    game.config.settings = decode_settings(header.settings);
    // The recording does not know the next piece in advance.
    game.config.settings.show_preview = 0;
    game.config.practice = header.practice != 0;
    // A replay writes nothing.
    game.config.recording = false;
    game.calls = pb.options.frames ? drawn_pass_calls(pb.pictures) : undrawn_pass_calls(pb.description);
    game.calls.piece_at_rest = [&pb](Game&) { return follow_recording_at_rest(pb); };
    // The bytes widened with their sign, as the game stored them.
    start_game(game, {static_cast<std::int8_t>(header.start_level), static_cast<std::int8_t>(header.fall_delay),
                      header.field_width, header.field_height});
    take_grids(game);
    seed_random(game.random, platform::seconds_of_day());
    if (pb.options.frames) {
        set_up_game_screen(game, pb.pictures, game_image);
    } else {
        clear_grid(game.settled_grid);
        // The cleared screen of the graphics mode.
        platform::show_undrawn_picture({});
    }
    build_enabled_shapes(game.config.settings, game.enabled_shapes);

    std::vector<std::uint8_t>& field = game.settled_grid.cells;
    platform::file_read(pb.file.get(), field.data(), field.size());
    std::uint8_t first = 0;
    if (platform::file_read(pb.file.get(), &first, 1) != 1 || first != EV_SPAWN) {
        give_back(game, pb.pictures);
        return PlaybackResult::NO_FIRST_SPAWN;
    }

    std::uint8_t skipped_row = 0;
    SpawnRecord spawn;
    if (read_byte(pb, skipped_row) && read_spawn_rest(pb, spawn)) {
        spawn_recorded_piece(pb, spawn, game.spawn_column);
        ++pb.pieces;
    }
    start_loop(game);
    pb.state = PlaybackState::READ_NEXT;
    return PlaybackResult::OK;
}

void play_until_over(Playback& pb) {
    Next next = Next::PASS;
    while (!pb.over) next = next == Next::PASS ? run_pass(pb) : schedule_and_wait(pb);
}

void show_finished(const Playback& pb, std::uint8_t colour) {
    draw_text(106, 100, "Playback Finished", platform::video_memory(), colour);
    if (!pb.options.unattended) wait_for_any_key();
}

void show_ending(Playback& pb) {
    Game& game = pb.game;
    switch (pb.ended_by) {
        case PlaybackEnd::WATCHER_QUIT:
        case PlaybackEnd::STALLED: give_back(pb.game, pb.pictures); break;
        case PlaybackEnd::RECORDED_QUIT:
            give_back(pb.game, pb.pictures);
            show_finished(pb, FINISHED_AFTER_QUIT_COLOUR);
            break;
        default:
            // After the end marker the last piece is settled already; at the
            // end of the file or on a damaged byte the piece in flight stays
            // drawn where it is: not locked, not scored.
            for (std::size_t i = 0; i < game.settled_grid.cells.size(); ++i)
                if (game.settled_grid.cells[i] != 0) game.display_grid.cells[i] = game.settled_grid.cells[i];
            show_game_frame(game, pb.pictures);
            show_game_over_box();
            give_back(pb.game, pb.pictures);
            show_finished(pb, FINISHED_AT_END_COLOUR);
            break;
    }
}

void end_replay(Playback& pb) {
    if (pb.options.frames)
        show_ending(pb);
    else
        give_back(pb.game, pb.pictures);
    platform::file_close(pb.file);
}

PlaybackOutcome outcome_of(const Playback& pb) {
    const Game& game = pb.game;
    PlaybackOutcome outcome;
    outcome.result = PlaybackResult::OK;
    outcome.ended_by = pb.ended_by;
    outcome.score = game.score;
    outcome.lines_cleared = game.lines_cleared;
    outcome.level = game.level;
    outcome.field_width = game.field_width;
    outcome.field_height = game.field_height;
    outcome.pieces = pb.pieces;
    outcome.settled = game.settled_grid.cells;
    return outcome;
}

}  // namespace

PlaybackOutcome run_playback(const char* file_name, const PlaybackOptions& options, const ImageSpan& game_image) {
    Playback pb;
    pb.options = options;
    if (const PlaybackResult result = open_recording(pb, file_name, game_image); result != PlaybackResult::OK) {
        PlaybackOutcome refused;
        refused.result = result;
        return refused;
    }
    platform::set_action_keys(pb.game.config.settings.keys);  // the recording's own
    platform::note_activity(platform::Activity::PLAYBACK);
    play_until_over(pb);
    platform::set_action_keys(std::nullopt);
    platform::note_activity(platform::Activity::MENUS);
    PlaybackOutcome outcome = outcome_of(pb);
    end_replay(pb);
    return outcome;
}

PlaybackOutcome replay_unattended(const char* file_name, ReplayMode mode) {
    PlaybackOptions options;
    options.unattended = true;
    options.frames = mode == ReplayMode::FRAMES;
    return run_playback(file_name, options, ImageSpan{});
}

PlaybackResult play_recording(const char* file_name, const ImageSpan& game_image) {
    return run_playback(file_name, PlaybackOptions{}, game_image).result;
}

std::int16_t watcher_speed(std::int16_t fall_delay, std::uint8_t scan) {
    if (scan == platform::SCAN_RIGHT && fall_delay > 0) return static_cast<std::int16_t>(fall_delay - 1);
    if (scan == platform::SCAN_LEFT && fall_delay < PLAYBACK_DELAY_MAX)
        return static_cast<std::int16_t>(fall_delay + 1);
    return fall_delay;
}
