// The schedule of a playback: each recorded key event is applied when the
// replayed piece reaches the position stored with it, after the delay the
// watcher's speed gives; meanwhile the watcher can stop, change the speed
// and pause.
#include <algorithm>

#include "engine/bounce.h"
#include "engine/field.h"
#include "engine/pass.h"
#include "platform/platform.h"
#include "replay/playback_run.h"

namespace {

constexpr unsigned PAUSE_MS_PER_TICK = 55;

// ---- Positions ----------------------------------------------------------------

void read_next_position(Playback& pb) {
    RecordedPosition& event = pb.place.event;
    if (!read_went_through(pb, read_position(pb.recording, pb.game.piece.bounces_left != -1, event))) return;
    switch (event.what) {
        case PositionOrBoundary::SPAWN: pb.place.state = PlaybackState::SPAWN_DUE; break;
        case PositionOrBoundary::END: pb.place.state = PlaybackState::LAST_PIECE; break;
        case PositionOrBoundary::POSITION: pb.place.state = PlaybackState::WAIT_POSITION; break;
    }
}

bool at_key_position(const Playback& pb) {
    const FallingPiece& piece = pb.game.piece;
    const RecordedPosition& event = pb.place.event;
    if (decode_row(event.row) != piece.blocks[1].y) return false;
    if (piece.bounces_left == -1) return true;
    return event.form == PositionForm::BOUNCING && event.bounces == piece.bounces_left &&
           event.phase == piece.bounce_phase;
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
        if (!read_byte(pb, skipped) || !read_byte(pb, skipped) ||
            !read_went_through(pb, read_spawn_rest(pb.recording, spawn)))
            return Next::PASS;
        spawn_recorded_piece(pb, spawn, 0);
        ++pb.place.pieces;
        game.next_shape = pick_random_shape(game.enabled_shapes, game.random);
        game.fall_timer = platform::tick_count();
        pb.place.state = PlaybackState::READ_NEXT;
    }
    game.spawn_column = spawn_column(game.field_width);
    return Next::PASS;
}

Next apply_key_event(Playback& pb) {
    Game& game = pb.game;
    pb.place.state = PlaybackState::READ_NEXT;
    RecordedKey key;
    if (!read_went_through(pb, read_key_event(pb.recording, pb.place.event, key))) return Next::PASS;
    game.pending_step = static_cast<PendingStep>(key.step);
    // The game counted the rise tick in the wait that read this key.
    if (key.step == STEP_RISE && game.piece.bounce_phase == BOUNCE_PHASE_RISING)
        count_rise_tick(game, platform::tick_count());

    switch (apply_key(game, key.code)) {
        case KeyEffect::BOMB_USED_UP:
            if (after_rest(game) != PassEnd::GO_ON) return pb.after_rest;
            break;
        case KeyEffect::QUIT: finish(pb, PlaybackEnd::RECORDED_QUIT); break;
        case KeyEffect::PAUSE:
            // How long the player paused is not recorded.
            platform::delay_ms(static_cast<unsigned>(std::max<int>(game.fall_delay, 0)) * PAUSE_MS_PER_TICK);
            break;
        case KeyEffect::RESIZE: return resize_as_recorded(pb, key.code);
        case KeyEffect::NONE: break;
    }
    return Next::PASS;
}

// ---- The wait -----------------------------------------------------------------------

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
    if (pb.place.state == PlaybackState::AT_POSITION)
        return pb.position_tick + static_cast<std::uint32_t>(std::max<int>(pb.place.key_delay, 0));
    return next_step_tick(pb.game);
}

void wait_for_event(Playback& pb) {
    Game& game = pb.game;
    const PlaybackState& state = pb.place.state;
    for (;;) {
        if (platform::key_waiting()) {
            watcher_key(pb);
            if (pb.over) return;
        }
        const std::uint32_t now = platform::tick_count();
        if (waiting_for_the_piece(state) && gravity_due(game, now)) return;
        if (state == PlaybackState::AT_POSITION) {
            if (now < pb.position_tick) pb.position_tick = now;  // the clock passed midnight
            if (static_cast<std::int32_t>(now - pb.position_tick) >= pb.place.key_delay) return;
        }
        if (waiting_for_the_piece(state) && bounce_clock(game, now)) return;
        if (state == PlaybackState::SPAWN_DUE) return;
        platform::nothing_due_before(next_event_tick(pb));
    }
}

void reach_position(Playback& pb) {
    pb.position_tick = platform::tick_count();
    pb.place.state = PlaybackState::AT_POSITION;
}

}  // namespace

Next schedule_and_wait(Playback& pb) {
    Game& game = pb.game;
    for (;;) {
        if (pb.place.state == PlaybackState::READ_NEXT) read_next_position(pb);
        if (pb.over) return Next::PASS;
        if (pb.place.state == PlaybackState::WAIT_POSITION && at_key_position(pb)) {
            reach_position(pb);
        } else if (pb.place.state == PlaybackState::WAIT_LANDING && at_landing_row(game, pb.place.landing_row)) {
            const Next next = lock_and_spawn(pb, pb.place.landing_row);
            if (pb.over || next == Next::PASS) return Next::PASS;
            continue;
        }
        break;
    }
    // Without a watcher the replay runs at the speed the right arrow gives.
    if (pb.options.unattended) game.fall_delay = 0;
    pb.place.key_delay = static_cast<std::int16_t>(game.fall_delay / 3);
    game.bounce_interval = static_cast<std::int16_t>(game.fall_delay / 10);
    wait_for_event(pb);
    if (pb.over) return Next::PASS;
    if (pb.place.state == PlaybackState::SPAWN_DUE) {
        std::uint8_t row = 0;
        if (!read_byte(pb, row)) return Next::PASS;
        return lock_and_spawn(pb, row);
    }
    if (pb.place.state == PlaybackState::AT_POSITION) return apply_key_event(pb);
    return Next::PASS;
}
