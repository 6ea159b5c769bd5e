/*
 * Writes a game into the recording file while it is played. start_recording fills the header and
 * creates the file, record_initial_field writes the starting grid, and spawn and key events
 * follow, every byte of them through record_byte. The first failed byte write calls
 * finish_recording, which clears active, so every later call returns at once and the game goes on
 * unrecorded. finish_recording writes the end marker, then rewinds and writes the header a second
 * time before closing. kept_recording names the file only once a whole spawn event is in it.
 */
#include "replay/recorder.h"

#include <algorithm>

#include "platform/platform.h"
#include "replay/recording_format.h"

namespace {

// A bomb is KIND_BOMB whatever its bounce counter; for the rest a bounces_left of -1 marks a piece
// that does not bounce.
std::uint8_t kind_of(const FallingPiece& piece) {
    if (piece.is_bomb) return KIND_BOMB;
    return piece.bounces_left == -1 ? KIND_ORDINARY : KIND_BOUNCING;
}

}  // namespace

void start_recording(Recorder& recorder, const Game& game, int start_fall_delay) {
    // Resetting first leaves a game that does not record with active false and no file, so every
    // other operation does nothing for it.
    recorder = Recorder{};
    if (!game.config.recording) return;
    PlaybackHeader& header = recorder.header;
    header.field_width = game.field_width;
    header.field_height = game.field_height;
    const Settings& settings = game.config.settings;
    // Only the low byte fits the header; a fall delay of 300, say, would be stored as 300 & 0xFF =
    // 44.
    header.start_level = static_cast<std::uint8_t>(settings.start_level & 0xFF);
    header.practice = game.config.practice ? 1 : 0;
    header.fall_delay = static_cast<std::uint8_t>(start_fall_delay & 0xFF);
    std::copy(PLAYBACK_TITLE.begin(), PLAYBACK_TITLE.end(), header.title.begin());
    header.magic = PLAYBACK_MAGIC;
    header.settings = encode_settings(settings);

    recorder.file = platform::file_open(RECORDING_FILE_NAME, platform::FileMode::CREATE);
    recorder.active = recorder.file != nullptr;
    if (!recorder.active) return;
    // Taken from the open file so that kept_recording can name this very file to the save dialog.
    recorder.identity = platform::file_identity(recorder.file.get());
    // A failure here shows at the next event byte.
    const PlaybackHeaderBytes bytes = encode_header(header);
    platform::file_write(recorder.file.get(), bytes.data(), bytes.size());
}

void record_initial_field(Recorder& recorder, const Game& game) {
    if (!recorder.active) return;
    const std::vector<std::uint8_t>& cells = game.settled_grid.cells;
    // No length is written: the bytes are the grid's cells as it holds them, one byte each.
    platform::file_write(recorder.file.get(), cells.data(), cells.size());
}

void record_spawn_event(Recorder& recorder, const Game& game, int previous_row, int shape) {
    if (!recorder.active) return;
    const FallingPiece& piece = game.piece;
    // record_key_event compares the block count against this value to see whether a bomb has lost
    // blocks since this spawn.
    recorder.blocks_at_last_event = piece.block_count;
    record_byte(recorder, EV_SPAWN);
    // A spawn event is six bytes: EV_SPAWN, the previous row, shape, kind, height and
    // EV_SPAWN_END.
    record_byte(recorder, encode_row(previous_row));
    record_byte(recorder, static_cast<std::uint8_t>(shape & 0xFF));
    record_byte(recorder, kind_of(piece));
    record_byte(recorder, static_cast<std::uint8_t>(piece.bounce_height & 0xFF));
    record_byte(recorder, EV_SPAWN_END);
    // A failed byte stopped the recording before the end of the event.
    if (recorder.active) recorder.first_spawn_written = true;
}

void record_key_event(Recorder& recorder, const Game& game, std::uint8_t key_char) {
    if (!recorder.active) return;
    const FallingPiece& piece = game.piece;
    // Without a loss since the last event the first block is the same block,
    // and its row only grows: the replay cannot meet the position early.
    if (piece.is_bomb && piece.block_count < recorder.blocks_at_last_event) ++recorder.limits.keys_after_bomb_loss;
    recorder.blocks_at_last_event = piece.block_count;
    // Only a bouncing piece gets BOUNCES and PHASE before its ROW, so a key event is BOUNCES,
    // PHASE, ROW, STEP, KEY or just ROW, STEP, KEY; the reader must know which piece is in flight
    // to read it.
    if (piece.bounces_left >= 0) {
        record_byte(recorder, static_cast<std::uint8_t>(piece.bounces_left & 0xFF));
        record_byte(recorder, static_cast<std::uint8_t>(piece.bounce_phase & 0xFF));
    }
    record_byte(recorder, encode_row(piece.blocks[1].y));
    record_byte(recorder, static_cast<std::uint8_t>(game.pending_step & 0xFF));
    // encode_key sets KEY_MARK; an extended key arrives as 0 and is written as KEY_MARK alone, and
    // record_scan_byte must then follow with its SCAN byte.
    record_byte(recorder, encode_key(key_char));
}

void record_scan_byte(Recorder& recorder, std::uint8_t scan) {
    // The mark keeps a SCAN byte apart from position bytes; decode_scan_byte masks it off again,
    // so a scan code's own top bit is not kept.
    record_byte(recorder, static_cast<std::uint8_t>(scan | KEY_MARK));
}

void finish_recording(Recorder& recorder) {
    // Cleared before anything else, so that any record call made after this point, including the
    // rest of an event whose byte failed, returns at once.
    recorder.active = false;
    // The file is reset at the end, so a second call returns here and writes nothing.
    if (!recorder.file) return;
    // The end marker and the header again; a full disk may refuse both.
    platform::file_write(recorder.file.get(), &EV_END, 1);
    platform::file_rewind(recorder.file.get());
    const PlaybackHeaderBytes bytes = encode_header(recorder.header);
    platform::file_write(recorder.file.get(), bytes.data(), bytes.size());
    platform::file_close(recorder.file);
    recorder.file.reset();
}

void record_byte(Recorder& recorder, std::uint8_t byte) {
    // Nothing after a failure, not even the rest of the event.
    if (!recorder.active) return;
    // Anything but one byte written counts as a failure and closes the recording at once.
    if (platform::file_write(recorder.file.get(), &byte, 1) == 1) return;
    finish_recording(recorder);
}

std::optional<platform::FileIdentity> kept_recording(const Recorder& recorder) {
    // identity is empty when the file could not be created, and first_spawn_written stays false
    // when no spawn event went in whole.
    return recorder.first_spawn_written ? recorder.identity : std::nullopt;
}
