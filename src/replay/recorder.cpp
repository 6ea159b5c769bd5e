#include "replay/recorder.h"

#include <algorithm>

#include "platform/platform.h"
#include "replay/recording_format.h"

namespace {

// The recording in progress: its header (written at the start and again at
// the end) and the open file.
struct Recording {
    PlaybackHeader header;
    platform::File file;
    bool active = false;
    // The file made for this game, and whether its first piece is in it.
    std::optional<platform::FileIdentity> identity;
    bool first_spawn_written = false;
    // Blocks of the piece in flight at its spawn or its last key event.
    std::int16_t blocks_at_last_event = 0;
    RecordingLimits limits;
};

Recording& recording() {
    static Recording the_recording;
    return the_recording;
}

std::uint8_t kind_of(const FallingPiece& piece) {
    if (piece.is_bomb) return KIND_BOMB;
    return piece.bounces_left == -1 ? KIND_ORDINARY : KIND_BOUNCING;
}

}  // namespace

void start_recording(const Game& game, int start_fall_delay) {
    Recording& r = recording();
    PlaybackHeader& header = r.header;
    header = PlaybackHeader{};
    r.limits = RecordingLimits{};
    // A game given up half-way (only tests can) leaves its file behind.
    r.file.reset();
    r.active = false;
    r.identity.reset();
    r.first_spawn_written = false;
    if (!game.config.recording) return;
    header.field_width = game.field_width;
    header.field_height = game.field_height;
    const Settings& settings = game.config.settings;
    header.start_level = static_cast<std::uint8_t>(settings.start_level & 0xFF);
    header.practice = game.config.practice ? 1 : 0;
    header.fall_delay = static_cast<std::uint8_t>(start_fall_delay & 0xFF);
    std::copy(PLAYBACK_TITLE.begin(), PLAYBACK_TITLE.end(), header.title.begin());
    header.magic = PLAYBACK_MAGIC;
    header.settings = encode_settings(settings);

    r.file = platform::file_open(RECORDING_FILE_NAME, "wb+");
    r.active = r.file != nullptr;
    if (!r.active) return;
    r.identity = platform::file_identity(r.file.get());
    // A failure here shows at the next event byte.
    const PlaybackHeaderBytes bytes = encode_header(header);
    platform::file_write(r.file.get(), bytes.data(), bytes.size());
}

void record_initial_field(const Game& game) {
    if (!recording().active) return;
    const std::vector<std::uint8_t>& cells = game.settled_grid.cells;
    platform::file_write(recording().file.get(), cells.data(), cells.size());
}

void record_spawn_event(const Game& game, int previous_row, int shape) {
    if (!recording().active) return;
    const FallingPiece& piece = game.piece;
    recording().blocks_at_last_event = piece.block_count;
    record_byte(EV_SPAWN);
    record_byte(encode_row(previous_row));
    record_byte(static_cast<std::uint8_t>(shape & 0xFF));
    record_byte(kind_of(piece));
    record_byte(static_cast<std::uint8_t>(piece.bounce_height & 0xFF));
    record_byte(EV_SPAWN_END);
    // A failed byte stopped the recording before the end of the event.
    if (recording().active) recording().first_spawn_written = true;
}

void record_key_event(const Game& game, std::uint8_t key_char) {
    if (!recording().active) return;
    const FallingPiece& piece = game.piece;
    // Without a loss since the last event the first block is the same block,
    // and its row only grows: the replay cannot meet the position early.
    if (piece.is_bomb && piece.block_count < recording().blocks_at_last_event)
        ++recording().limits.keys_after_bomb_loss;
    recording().blocks_at_last_event = piece.block_count;
    if (piece.bounces_left >= 0) {
        record_byte(static_cast<std::uint8_t>(piece.bounces_left & 0xFF));
        record_byte(static_cast<std::uint8_t>(piece.bounce_phase & 0xFF));
    }
    record_byte(encode_row(piece.blocks[1].y));
    record_byte(static_cast<std::uint8_t>(game.pending_step & 0xFF));
    record_byte(encode_key(key_char));
}

void record_scan_byte(std::uint8_t scan) { record_byte(static_cast<std::uint8_t>(scan | KEY_MARK)); }

void finish_recording() {
    Recording& r = recording();
    r.active = false;
    if (!r.file) return;
    // The end marker and the header again; a full disk may refuse both.
    platform::file_write(r.file.get(), &EV_END, 1);
    platform::file_rewind(r.file.get());
    const PlaybackHeaderBytes bytes = encode_header(r.header);
    platform::file_write(r.file.get(), bytes.data(), bytes.size());
    platform::file_close(r.file);
    r.file.reset();
}

void record_byte(std::uint8_t byte) {
    // Nothing after a failure, not even the rest of the event.
    if (!recording().active) return;
    if (platform::file_write(recording().file.get(), &byte, 1) == 1) return;
    finish_recording();
}

std::optional<platform::FileIdentity> kept_recording() {
    const Recording& r = recording();
    return r.first_spawn_written ? r.identity : std::nullopt;
}

const RecordingLimits& recording_limits() { return recording().limits; }
