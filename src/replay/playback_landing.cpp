// A piece at rest in a playback: the recording says where the next piece
// enters, and the one in flight is locked once it rests where the game
// locked it.
#include "engine/bounce.h"
#include "engine/field.h"
#include "engine/pass.h"
#include "platform/platform.h"
#include "replay/playback_run.h"

namespace {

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

// The piece came to rest (or a bomb was used up): the recording says what
// follows. Another byte is dropped; landed stays set, so the next pass
// reads again. Empty when the pass goes on.
std::optional<Next> read_after_rest(Playback& pb) {
    if (pb.place.state == PlaybackState::WAIT_LANDING) return std::nullopt;
    // Nothing is read past the end marker.
    if (pb.place.state == PlaybackState::LAST_PIECE) return lock_last_piece(pb);
    std::uint8_t byte = 0;
    if (!read_byte(pb, byte)) return Next::PASS;
    if (byte == EV_END) return lock_last_piece(pb);
    if (byte != EV_SPAWN) return std::nullopt;
    std::uint8_t row = 0;
    if (!read_byte(pb, row)) return Next::PASS;
    return lock_and_spawn(pb, row);
}

}  // namespace

SpawnResult spawn_recorded_piece(Playback& pb, const SpawnRecord& spawn, int column) {
    Game& game = pb.game;
    pb.shapes_dealt |= 1u << spawn.shape;
    game.current_shape = spawn.shape;
    game.next_is_bomb = spawn.kind == KIND_BOMB;
    make_piece(game, spawn.shape);
    if (switched_on(game.config.settings.bouncing) && spawn.kind == KIND_BOUNCING && !game.piece.is_bomb) {
        make_bouncing(game.piece, spawn.height);
        seed_random(game.random, platform::seconds_of_day());
    }
    return place_piece(game, column, SPAWN_ROW, spawn.shape);
}

// A bomb is at its landing row only once it is used up: while it has blocks,
// the first entry of its list moves from block to block and can show that
// row early.
bool at_landing_row(const Game& game, std::uint8_t row) {
    const FallingPiece& piece = game.piece;
    if (piece.bounces_left != -1 || decode_row(row) != piece.blocks[1].y) return false;
    return !piece.is_bomb || piece.block_count == 0;
}

Next lock_and_spawn(Playback& pb, std::uint8_t row) {
    Game& game = pb.game;
    game.pending_step = STEP_NONE;
    game.pending_move = MOVE_NONE;
    if (!at_landing_row(game, row)) {
        pb.place.state = PlaybackState::WAIT_LANDING;
        pb.place.landing_row = row;
        return Next::PASS;
    }
    lock_resting_piece(pb);

    SpawnRecord spawn;
    if (!read_went_through(pb, read_spawn_rest(pb.recording, spawn))) return Next::PASS;
    if (spawn_recorded_piece(pb, spawn, game.spawn_column) == SpawnResult::BLOCKED) {
        compose_settled_display(game);
        // Composed, not shown: the ending shows it.
        if (pb.options.frames) compose_game_frame(game, pb.pictures);
        finish(pb, PlaybackEnd::BLOCKED);
        return Next::PASS;
    }
    ++pb.place.pieces;
    game.fall_timer = platform::tick_count();
    draw_piece_and_compose(game);
    show_playback_frame(pb);
    pb.place.state = PlaybackState::READ_NEXT;
    return Next::SCHEDULING;
}

PassEnd follow_recording_at_rest(Playback& pb) {
    const std::optional<Next> next = read_after_rest(pb);
    if (!next) return PassEnd::GO_ON;
    pb.after_rest = *next;
    return PassEnd::CUT_SHORT;
}
