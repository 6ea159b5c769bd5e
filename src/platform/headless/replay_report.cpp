/*
 * Turns the end of a replay, and the state a game left, into one-line JSON text for the headless
 * tool. outcome_json and last_game_json build their objects by string concatenation. They take end
 * names from playback_end_name, quote file names through json_string and write grids through
 * hex_cells. All hex output comes from one lowercase digit table.
 */
#include "platform/headless/replay_report.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace

const char* playback_end_name(PlaybackEnd end) {
    switch (end) {
        case PlaybackEnd::END_MARKER: return "end_marker";
        case PlaybackEnd::END_OF_FILE: return "end_of_file";
        case PlaybackEnd::BLOCKED: return "blocked";
        case PlaybackEnd::RECORDED_QUIT: return "recorded_quit";
        case PlaybackEnd::DAMAGED: return "damaged";
        case PlaybackEnd::STALLED: return "stalled";
        case PlaybackEnd::WATCHER_QUIT: return "watcher_quit";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

std::string outcome_json(const PlaybackOutcome& outcome, std::string_view file_name) {
    // The result is written as the enum's integer value, not as a name.
    std::string json = "{\"result\":" + std::to_string(static_cast<int>(outcome.result));
    auto field = [&json](const char* name, const std::string& value) {
        json += ",\"";
        json += name;
        json += "\":";
        json += value;
    };
    // A refused file still lists every key, each set to null, so readers find the same keys in the
    // same order on both branches.
    if (outcome.result != PlaybackResult::OK) {
        for (const char* name :
             {"ended_by", "score", "lines", "level", "field_width", "field_height", "pieces", "settled"})
            field(name, "null");
        field("file", json_string(file_name));
        return json + "}";
    }
    field("ended_by", std::string("\"") + playback_end_name(outcome.ended_by) + "\"");
    field("score", std::to_string(outcome.score));
    field("lines", std::to_string(outcome.lines_cleared));
    field("level", std::to_string(outcome.level));
    field("field_width", std::to_string(outcome.field_width));
    field("field_height", std::to_string(outcome.field_height));
    field("pieces", std::to_string(outcome.pieces));
    field("settled", "\"" + hex_cells(outcome.settled) + "\"");
    field("file", json_string(file_name));
    return json + "}";
}

std::string last_game_json(const GameResult& last) {
    // An unfinished game reads none, whatever game_over holds.
    const char* end = !last.finished ? "none" : last.game_over ? "game_over" : "quit";
    const GameSnapshot& s = last.at_end;
    return std::string("{\"last_game\":\"") + end + "\",\"score\":" + std::to_string(s.score) +
           ",\"lines\":" + std::to_string(s.lines_cleared) + ",\"level\":" + std::to_string(s.level) +
           ",\"field_width\":" + std::to_string(s.field_width) + ",\"field_height\":" + std::to_string(s.field_height) +
           ",\"settled\":\"" + hex_cells(s.settled) +
           "\",\"keys_after_bomb_loss\":" + std::to_string(last.recording_limits.keys_after_bomb_loss) + "}";
}

std::string json_string(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00";
            json += HEX_DIGITS[byte >> 4];
            json += HEX_DIGITS[byte & 15];
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string hex_cells(const std::vector<std::uint8_t>& cells) {
    std::string hex;
    hex.reserve(cells.size() * 2);
    for (const std::uint8_t cell : cells) {
        // The high nibble comes first: a cell of 10 gives "0a" and 0x3a gives "3a", so the text is
        // twice as long as the cell count.
        hex += HEX_DIGITS[cell >> 4];
        hex += HEX_DIGITS[cell & 15];
    }
    return hex;
}
