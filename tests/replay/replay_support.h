// Recordings for the replay tests: written byte by byte as any program that
// follows the format would write them, or made by a game run headless; and
// the one-line JSON reports of `quarryfall-headless replay` and
// `quarryfall-headless run SCRIPT --last-game`, read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings.h"
#include "engine/shapes.h"
#include "platform/platform.h"
#include "replay/recording_format.h"
#include "support/headless_run.h"

// ---- JSON lines ---------------------------------------------------------------

// A flat JSON object: each value as its text, strings without their quotes.
using JsonLine = std::map<std::string, std::string>;

inline JsonLine parse_json_line(std::string_view line) {
    JsonLine fields;
    std::size_t at = line.find('{');
    if (at == std::string_view::npos) return fields;
    ++at;
    while (at < line.size() && line[at] == '"') {
        const std::size_t key_end = line.find('"', at + 1);
        const std::string key(line.substr(at + 1, key_end - at - 1));
        at = key_end + 2;  // past the quote and the colon
        std::size_t value_end = 0;
        std::string value;
        if (line[at] == '"') {
            value_end = line.find('"', at + 1);
            value = std::string(line.substr(at + 1, value_end - at - 1));
            ++value_end;
        } else {
            value_end = line.find_first_of(",}", at);
            value = std::string(line.substr(at, value_end - at));
        }
        fields[key] = value;
        at = value_end + 1;  // past the comma
    }
    return fields;
}

inline std::string run_command(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    const int result = pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// What `quarryfall-headless replay ARGUMENTS` prints in the directory.
inline std::string replay_output(const GameDir& dir, const std::string& arguments, int* status = nullptr) {
    return run_command("cd '" + dir.path.string() + "' && '" QF_HEADLESS_EXE "' replay " + arguments, status);
}

// `quarryfall-headless replay FILE` in the directory; its one line.
inline JsonLine replay_report(const GameDir& dir, const std::string& file, int* status = nullptr,
                              std::string* raw = nullptr) {
    const std::string output = replay_output(dir, "'" + file + "'", status);
    if (raw) *raw = output;
    return parse_json_line(output);
}

// A game run headless from the script; the state its last game left.
inline JsonLine play_reporting_last_game(const GameDir& dir, std::string_view script) {
    {
        FILE* out = std::fopen((dir.path / "script.txt").c_str(), "wb");
        std::fwrite(script.data(), 1, script.size(), out);
        std::fclose(out);
    }
    const std::string output =
        run_command("cd '" + dir.path.string() + "' && '" QF_HEADLESS_EXE "' run script.txt --last-game 2>&1");
    const std::size_t line = output.find("{\"last_game\"");
    return line == std::string::npos ? JsonLine{} : parse_json_line(std::string_view(output).substr(line));
}

// ---- Recordings written by hand -----------------------------------------------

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

// A grid in the report's lowercase hex.
inline std::string hex_of(const std::vector<std::uint8_t>& grid) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t v : grid) {
        hex += DIGITS[v >> 4];
        hex += DIGITS[v & 15];
    }
    return hex;
}

// The row of the first block of a shape dropped straight down from the
// spawn row onto the floor of an empty column range.
inline int rest_row_on_floor(int shape, int field_height) {
    const ShapeDef& def = SHAPE_TABLE[static_cast<std::size_t>(shape)];
    int lowest = 0;
    for (int k = 0; k < def.block_count; ++k)
        lowest = std::max<int>(lowest, def.offsets[static_cast<std::size_t>(k)].dy);
    return field_height - 1 - lowest + def.offsets[0].dy;
}
