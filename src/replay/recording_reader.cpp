/*
 * Reads recording bytes one at a time from a span that holds either memory handed in whole or the
 * latest 4096-byte block of a file, refilled once it is used up. On top of that it parses spawn
 * rests, positions and key events into structs, and returns a ReadFault when the bytes run out
 * within an event. read_position must be told whether the piece bounces, since the stream has no
 * tag for it. read_key_event takes the position read_position filled and reads only the bytes of
 * the key event that it left unread, so the two are called in that order.
 */
#include "replay/recording_reader.h"

#include "engine/shapes.h"

namespace {

constexpr std::size_t FILE_BLOCK_BYTES = 4096;

// The next block of the file, once the last is used up; false at its end.
bool refill(RecordingReader& reader) {
    // A reader over memory has no file, so its recording ends with its span.
    if (!reader.file) return false;
    reader.block.resize(FILE_BLOCK_BYTES);
    const std::size_t count = platform::file_read(reader.file.get(), reader.block.data(), reader.block.size());
    // The span points into block and is replaced whole; a short last block gives a shorter span,
    // and zero bytes read ends the recording.
    reader.bytes = std::span<const std::uint8_t>(reader.block.data(), count);
    reader.at = 0;
    return count > 0;
}

std::optional<ReadFault> read_or_fault(RecordingReader& reader, std::uint8_t& byte) {
    if (read_recording_byte(reader, byte)) return std::nullopt;
    // A byte that cannot be read is always END_OF_FILE; DAMAGED comes only from checks on a value.
    return ReadFault::END_OF_FILE;
}

// EV_SPAWN or EV_END where a position byte was expected.
bool is_boundary(std::uint8_t byte, RecordedPosition& position) {
    if (byte == EV_SPAWN) {
        position.what = PositionOrBoundary::SPAWN;
        return true;
    }
    if (byte == EV_END) {
        // The game wrote it when the piece after this one found no room.
        position.what = PositionOrBoundary::END;
        return true;
    }
    return false;
}

}  // namespace

RecordingReader reader_of_bytes(std::span<const std::uint8_t> bytes) {
    RecordingReader reader;
    reader.bytes = bytes;
    return reader;
}

std::optional<RecordingReader> reader_of_file(const char* file_name) {
    RecordingReader reader;
    reader.file = platform::file_open(file_name, platform::FileMode::READ);
    if (!reader.file) return std::nullopt;
    return reader;
}

bool read_recording_byte(RecordingReader& reader, std::uint8_t& byte) {
    // A refill happens only once the span is used up; a file reader starts with an empty span, so
    // its first read fills the first block.
    if (reader.at == reader.bytes.size() && !refill(reader)) return false;
    byte = reader.bytes[reader.at++];
    return true;
}

std::size_t read_recording_bytes(RecordingReader& reader, std::span<std::uint8_t> bytes) {
    std::size_t count = 0;
    while (count < bytes.size() && read_recording_byte(reader, bytes[count])) ++count;
    return count;
}

std::optional<ReadFault> read_spawn_rest(RecordingReader& reader, SpawnRecord& spawn) {
    std::uint8_t closing = 0;
    // SHAPE, KIND, HEIGHT and the closing byte are read in this order; the closing byte goes into
    // a local that nothing checks.
    for (std::uint8_t* byte : {&spawn.shape, &spawn.kind, &spawn.height, &closing})
        if (const std::optional<ReadFault> fault = read_or_fault(reader, *byte)) return fault;
    // The shape is checked only after all four bytes are read, so a damaged event is still
    // consumed whole.
    if (spawn.shape >= SHAPE_COUNT) return ReadFault::DAMAGED;
    return std::nullopt;
}

std::optional<ReadFault> read_position(RecordingReader& reader, bool piece_bounces, RecordedPosition& position) {
    // Reset first, so no field of an earlier position survives into this one.
    position = RecordedPosition{};
    std::uint8_t first = 0, second = 0, third = 0;
    if (const std::optional<ReadFault> fault = read_or_fault(reader, first)) return fault;
    if (is_boundary(first, position)) return std::nullopt;
    if (!piece_bounces) {
        position.form = PositionForm::ROW_ONLY;
        position.row = first;
        return std::nullopt;
    }
    if (const std::optional<ReadFault> fault = read_or_fault(reader, second)) return fault;
    // The second byte is checked for a boundary just as the first was.
    if (is_boundary(second, position)) return std::nullopt;
    if (const std::optional<ReadFault> fault = read_or_fault(reader, third)) return fault;
    // No position byte has the key mark; a marked third byte is the KEY of
    // a key recorded after the piece's last bounce (EV_SPAWN and EV_END
    // carry the mark too, but cannot follow two position bytes).
    if ((third & KEY_MARK) != 0) {
        position.form = PositionForm::AFTER_BOUNCES;
        position.row = first;
        position.step = second;
        position.key = third;
        return std::nullopt;
    }
    position.form = PositionForm::BOUNCING;
    position.bounces = first;
    position.phase = second;
    position.row = third;
    return std::nullopt;
}

std::optional<ReadFault> read_key_event(RecordingReader& reader, const RecordedPosition& position, RecordedKey& key) {
    std::uint8_t key_byte = position.key;
    key.step = position.step;
    // For AFTER_BOUNCES the STEP and KEY were already read with the position; for the other forms
    // both still follow in the stream.
    if (position.form != PositionForm::AFTER_BOUNCES) {
        if (const std::optional<ReadFault> fault = read_or_fault(reader, key.step)) return fault;
        if (const std::optional<ReadFault> fault = read_or_fault(reader, key_byte)) return fault;
    }
    key.code = decode_key_byte(key_byte);
    // A code of 0 is an extended key, recorded as KEY_MARK alone, and its SCAN byte comes next.
    if (key.code == 0) {
        std::uint8_t scan = 0;
        if (const std::optional<ReadFault> fault = read_or_fault(reader, scan)) return fault;
        key.code = decode_scan_byte(scan);
    }
    return std::nullopt;
}
