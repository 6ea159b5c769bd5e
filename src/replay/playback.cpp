// The playback from its opening to its ending: the recording's header,
// field and first piece, the loop of passes and scheduled events, and what
// the watcher sees at the end.
#include "replay/playback.h"

#include "engine/field.h"
#include "engine/pass.h"
#include "platform/platform.h"
#include "replay/playback_run.h"
#include "screen/font.h"

namespace {

constexpr std::uint8_t FINISHED_AFTER_QUIT_COLOUR = 10;
constexpr std::uint8_t FINISHED_AT_END_COLOUR = 11;

PlaybackEnd end_of(ReadFault fault) {
    return fault == ReadFault::DAMAGED ? PlaybackEnd::DAMAGED : PlaybackEnd::END_OF_FILE;
}

// The frame of a pass, after which the picture is cleared for the next.
void show_pass_frame(Playback& pb) {
    if (pb.options.frames)
        show_frame(pb.game, pb.pictures);
    else
        show_undrawn_frame(pb.game, pb.description);
}

// ---- The pass -----------------------------------------------------------------

Next run_pass(Playback& pb) {
    if (stalled(pb)) {
        finish(pb, PlaybackEnd::STALLED);
        return Next::PASS;
    }
    if (advance_pass(pb.game) != PassEnd::GO_ON) return pb.after_rest;
    show_pass_frame(pb);
    return Next::SCHEDULING;
}

void play_until_over(Playback& pb) {
    Next next = Next::PASS;
    while (!pb.over) next = next == Next::PASS ? run_pass(pb) : schedule_and_wait(pb);
}

// ---- Opening --------------------------------------------------------------------

// The recording's settings, field and first piece; a result other than
// PlaybackResult::OK when it is not a recording.
PlaybackResult open_recording(Playback& pb, const ImageSpan& game_image) {
    PlaybackHeaderBytes bytes{};
    if (read_recording_bytes(pb.recording, bytes) != bytes.size()) return PlaybackResult::BAD_MAGIC;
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

    read_recording_bytes(pb.recording, game.settled_grid.cells);
    std::uint8_t first = 0;
    if (!read_recording_byte(pb.recording, first) || first != EV_SPAWN) {
        give_back(game, pb.pictures);
        return PlaybackResult::NO_FIRST_SPAWN;
    }

    std::uint8_t skipped_row = 0;
    SpawnRecord spawn;
    if (read_byte(pb, skipped_row) && read_went_through(pb, read_spawn_rest(pb.recording, spawn))) {
        spawn_recorded_piece(pb, spawn, game.spawn_column);
        ++pb.place.pieces;
    }
    start_loop(game);
    pb.place.state = PlaybackState::READ_NEXT;
    return PlaybackResult::OK;
}

// ---- Ending -----------------------------------------------------------------------

void show_finished(const Playback& pb, std::uint8_t colour) {
    draw_text(106, 100, "Playback Finished", platform::video_memory(), colour);
    if (!pb.options.unattended) wait_for_any_key();
}

void show_ending(Playback& pb) {
    Game& game = pb.game;
    switch (pb.ended_by) {
        case PlaybackEnd::WATCHER_QUIT: give_back(pb.game, pb.pictures); break;
        case PlaybackEnd::RECORDED_QUIT:
            give_back(pb.game, pb.pictures);
            show_finished(pb, FINISHED_AFTER_QUIT_COLOUR);
            break;
        default:
            // After the end marker the last piece is settled already; at the
            // end of the file, on a damaged byte or where the replay stalled
            // the piece in flight stays drawn where it is: not locked, not
            // scored.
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
    outcome.pieces = pb.place.pieces;
    outcome.settled = game.settled_grid.cells;
    return outcome;
}

PlaybackOutcome run_playback_of(RecordingReader recording, const PlaybackOptions& options,
                                const ImageSpan& game_image) {
    Playback pb;
    pb.options = options;
    pb.recording = std::move(recording);
    if (const PlaybackResult result = open_recording(pb, game_image); result != PlaybackResult::OK) {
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
    if (options.shapes_dealt) *options.shapes_dealt = pb.shapes_dealt;
    end_replay(pb);
    return outcome;
}

PlaybackOptions unattended_options(ReplayMode mode) {
    PlaybackOptions options;
    options.unattended = true;
    options.frames = mode == ReplayMode::FRAMES;
    return options;
}

}  // namespace

// ---- What the playback's steps share ------------------------------------------------

void finish(Playback& pb, PlaybackEnd end) {
    if (pb.over) return;
    pb.over = true;
    pb.ended_by = end;
}

bool read_went_through(Playback& pb, std::optional<ReadFault> fault) {
    if (fault) {
        finish(pb, end_of(*fault));
        return false;
    }
    note_read(pb.stall);
    return true;
}

bool read_byte(Playback& pb, std::uint8_t& byte) {
    if (pb.over) return false;
    return read_went_through(
        pb, read_recording_byte(pb.recording, byte) ? std::nullopt : std::optional(ReadFault::END_OF_FILE));
}

void show_playback_frame(Playback& pb) {
    if (pb.options.frames)
        show_game_frame(pb.game, pb.pictures);
    else
        show_undrawn_frame(pb.game, pb.description);
}

// ---- The playback's entries ---------------------------------------------------------

PlaybackOutcome run_playback(const char* file_name, const PlaybackOptions& options, const ImageSpan& game_image) {
    std::optional<RecordingReader> recording = reader_of_file(file_name);
    if (!recording) {
        PlaybackOutcome refused;
        refused.result = PlaybackResult::CANNOT_OPEN;
        return refused;
    }
    return run_playback_of(std::move(*recording), options, game_image);
}

PlaybackOutcome replay_unattended(const char* file_name, ReplayMode mode) {
    return run_playback(file_name, unattended_options(mode), ImageSpan{});
}

PlaybackOutcome replay_bytes(std::span<const std::uint8_t> recording, ReplayMode mode, std::uint32_t* shapes_dealt) {
    PlaybackOptions options = unattended_options(mode);
    options.shapes_dealt = shapes_dealt;
    return run_playback_of(reader_of_bytes(recording), options, ImageSpan{});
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
