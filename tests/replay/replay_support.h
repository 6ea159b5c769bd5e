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
#include "support/recording_bytes.h"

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

// ---- Recordings written by hand: support/recording_bytes.h ----------------------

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
