// Recordings written by hand, byte by byte, as any program that follows
// the format would write them: the header, the starting field, the events.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/settings.h"
#include "replay/recording_format.h"

inline Settings recording_settings() {
    Settings s;
    set_default_settings(s);
    s.bombs = 0;
    return s;
}

// The byte writer of a recording, event by event.
struct RecordingBytes {
    std::vector<std::uint8_t> bytes;

    RecordingBytes& header(const Settings& s, int start_level = 1, int practice = 0, int fall_delay = 15) {
        PlaybackHeader h;
        for (std::size_t i = 0; i < PLAYBACK_TITLE.size(); ++i) h.title[i] = PLAYBACK_TITLE[i];
        h.magic = PLAYBACK_MAGIC;
        h.field_width = s.field_width;
        h.field_height = s.field_height;
        h.start_level = static_cast<std::uint8_t>(start_level);
        h.practice = static_cast<std::uint8_t>(practice);
        h.fall_delay = static_cast<std::uint8_t>(fall_delay);
        h.settings = encode_settings(s);
        const PlaybackHeaderBytes encoded = encode_header(h);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        return *this;
    }
    RecordingBytes& field(const std::vector<std::uint8_t>& cells) {
        bytes.insert(bytes.end(), cells.begin(), cells.end());
        return *this;
    }
    RecordingBytes& spawn(int previous_row, int shape, std::uint8_t kind = KIND_ORDINARY, int height = 0) {
        return raw({EV_SPAWN, encode_row(previous_row), static_cast<std::uint8_t>(shape), kind,
                    static_cast<std::uint8_t>(height), EV_SPAWN_END});
    }
    // A key read while the piece did not bounce.
    RecordingBytes& key(int row, int step, char character) {
        return raw(
            {encode_row(row), static_cast<std::uint8_t>(step), encode_key(static_cast<std::uint8_t>(character))});
    }
    RecordingBytes& extended_key(int row, int step, std::uint8_t scan) {
        return raw(
            {encode_row(row), static_cast<std::uint8_t>(step), KEY_MARK, static_cast<std::uint8_t>(scan | KEY_MARK)});
    }
    RecordingBytes& end() { return raw({EV_END}); }
    RecordingBytes& raw(std::initializer_list<std::uint8_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

inline std::vector<std::uint8_t> empty_field(const Settings& s) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(s.field_width * s.field_height), 0);
}

// Cell (x, y) of a column-major grid of the given height.
inline std::uint8_t& cell(std::vector<std::uint8_t>& grid, int height, int x, int y) {
    return grid[static_cast<std::size_t>(x * height + y)];
}
