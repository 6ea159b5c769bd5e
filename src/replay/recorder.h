// The recorder: writes the game in progress into "record.dat" so that it can
// be replayed. Once a recording is under way every operation writes; before
// it, after it and after a failed write (which finishes the recording at
// once, the game going on unrecorded) every operation does nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/game.h"
#include "platform/platform.h"

// At the start of every game, once the field size is known: when its config
// records, fills the header and creates the file (the game goes unrecorded,
// quietly, when it cannot); otherwise nothing is written for the game.
void start_recording(const Game& game, int start_fall_delay);
// The starting field, once its rows are filled.
void record_initial_field(const Game& game);
// A placed piece: the row the previous one rested at, its shape and kind.
void record_spawn_event(const Game& game, int previous_row, int shape);
// A key as read (lower-cased; 0 for an extended key), tagged with the piece's
// position and the step that was due.
void record_key_event(const Game& game, std::uint8_t key_char);
void record_scan_byte(std::uint8_t scan);
// The end marker, the header written again, the file closed.
void finish_recording();
// The one writer of event bytes; stops recording at the first failed write.
void record_byte(std::uint8_t byte);

// The recording the last game left in "record.dat", for the save dialog:
// the file the recorder made, once it holds the game's first piece whole.
// Nothing when the game went unrecorded, when the file could not be made,
// or when the game ended before its first piece was written (no playback
// could show it).
std::optional<platform::FileIdentity> kept_recording();

// What the last recording cannot tell a replay, noted for tools that check
// replays against the games they came from. A bomb that has lost a block can
// bring the row of its first block back to a value it had before, so a key
// recorded then may be replayed early.
struct RecordingLimits {
    int keys_after_bomb_loss = 0;
};
const RecordingLimits& recording_limits();
