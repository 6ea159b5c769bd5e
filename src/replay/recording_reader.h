// Reading a recording back, in the order the recorder wrote it: the header,
// the starting field, then the events, each read where the playback
// expects it. The bytes come from a file of the current directory, a block
// at a time, or from memory (a recording handed over whole, as a verdict
// takes it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/keys.h"
#include "platform/platform.h"
#include "replay/recording_format.h"

struct RecordingReader {
    std::span<const std::uint8_t> bytes;  // the bytes in memory, or the file's last block
    std::size_t at = 0;                   // the next byte to read in them
    platform::File file;                  // where further blocks come from, if anywhere
    std::vector<std::uint8_t> block;
};

// The recording in memory; the bytes must outlive the reader.
[[nodiscard]] RecordingReader reader_of_bytes(std::span<const std::uint8_t> bytes);
// The recording in a file of the current directory; nothing when it cannot
// be opened.
[[nodiscard]] std::optional<RecordingReader> reader_of_file(const char* file_name);

// One byte; false at the end of the recording.
bool read_recording_byte(RecordingReader& reader, std::uint8_t& byte);
// As many of the bytes as the recording still holds; the count is returned.
std::size_t read_recording_bytes(RecordingReader& reader, std::span<std::uint8_t> bytes);

// ---- Events ---------------------------------------------------------------------

// What ends an event that could not be read whole.
enum class ReadFault {
    END_OF_FILE,  // the recording ended within it
    DAMAGED,      // a byte the format cannot hold
};

// The rest of a spawn event, after EV_SPAWN and the row: SHAPE, KIND,
// HEIGHT and the closing byte (not looked at).
struct SpawnRecord {
    std::uint8_t shape = 0;
    std::uint8_t kind = KIND_ORDINARY;
    std::uint8_t height = 0;
    bool operator==(const SpawnRecord&) const = default;
};
// A shape past the table is damage.
[[nodiscard]] std::optional<ReadFault> read_spawn_rest(RecordingReader& reader, SpawnRecord& spawn);

// How the position of the next key event was read.
enum class PositionForm : std::uint8_t {
    ROW_ONLY,       // the piece did not bounce: ROW
    BOUNCING,       // BOUNCES, PHASE, ROW
    AFTER_BOUNCES,  // read as a bouncing position, but the third byte was a
                    // KEY: ROW, STEP and KEY of a key pressed after the
                    // piece had stopped bouncing
};

// What stands where the position of the next key event is expected: the
// position, or the spawn event or the end marker that come instead once
// the piece rests.
enum class PositionOrBoundary : std::uint8_t { POSITION, SPAWN, END };

struct RecordedPosition {
    PositionOrBoundary what = PositionOrBoundary::POSITION;
    PositionForm form = PositionForm::ROW_ONLY;
    std::uint8_t row = 0;
    std::uint8_t bounces = 0;
    std::uint8_t phase = 0;
    std::uint8_t step = 0;  // with the key, for PositionForm::AFTER_BOUNCES
    std::uint8_t key = 0;
    bool operator==(const RecordedPosition&) const = default;
};
// The piece in flight bounces or not: the recorder wrote two more bytes
// before the row of a bouncing piece.
[[nodiscard]] std::optional<ReadFault> read_position(RecordingReader& reader, bool piece_bounces,
                                                     RecordedPosition& position);

// The key event at a position: the STEP that was due and the key, an
// extended key's SCAN byte read after its 0.
struct RecordedKey {
    std::uint8_t step = 0;
    KeyCode code = 0;
};
[[nodiscard]] std::optional<ReadFault> read_key_event(RecordingReader& reader, const RecordedPosition& position,
                                                      RecordedKey& key);
