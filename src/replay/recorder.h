// The recorder: writes the game in progress into "record.dat" so that it can
// be replayed. Once a recording is under way every operation writes; before
// it, after it and after a failed write (which finishes the recording at
// once, the game going on unrecorded) every operation does nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/game.h"
#include "platform/platform.h"
#include "replay/recording_format.h"

// What a recording cannot tell a replay, noted for tools that check replays
// against the games they came from. A bomb that has lost a block can bring
// the row of its first block back to a value it had before, so a key
// recorded then may be replayed early.
struct RecordingLimits {
    int keys_after_bomb_loss = 0;
};

// The recording of one game, owned by the game's run: its header (written
// at the start and again at the end) and the open file.
struct Recorder {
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

// At the start of every game, once the field size is known: when its config
// records, fills the header and creates the file (the game goes unrecorded,
// quietly, when it cannot); otherwise nothing is written for the game.
void start_recording(Recorder& recorder, const Game& game, int start_fall_delay);
// The starting field, once its rows are filled.
void record_initial_field(Recorder& recorder, const Game& game);
// A placed piece: the row the previous one rested at, its shape and kind.
void record_spawn_event(Recorder& recorder, const Game& game, int previous_row, int shape);
// A key as read (lower-cased; 0 for an extended key), tagged with the piece's
// position and the step that was due.
void record_key_event(Recorder& recorder, const Game& game, std::uint8_t key_char);
void record_scan_byte(Recorder& recorder, std::uint8_t scan);
// The end marker, the header written again, the file closed.
void finish_recording(Recorder& recorder);
// The one writer of event bytes; stops recording at the first failed write.
void record_byte(Recorder& recorder, std::uint8_t byte);

// The recording the game left in "record.dat", for the save dialog: the
// file the recorder made, once it holds the game's first piece whole.
// Nothing when the game went unrecorded, when the file could not be made,
// or when the game ended before its first piece was written (no playback
// could show it).
[[nodiscard]] std::optional<platform::FileIdentity> kept_recording(const Recorder& recorder);
