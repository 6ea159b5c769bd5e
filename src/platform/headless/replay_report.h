// What `quarryfall-headless` prints: the report of a replay with nobody
// watching, and the state the last game left, each as one line of JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_loop.h"
#include "replay/playback.h"

// The name a report gives to what ended a replay.
const char* playback_end_name(PlaybackEnd end);

// {"result":R,"ended_by":E,"score":S,"lines":L,"level":V,"field_width":W,
//  "field_height":H,"pieces":P,"settled":"HEX","file":"NAME"} on one line;
// every field but the result and the file is null when the file was
// refused. HEX is the settled grid in its column-major order, two lowercase
// digits a cell; NAME the file's name as given.
std::string outcome_json(const PlaybackOutcome& outcome, std::string_view file_name);

// {"last_game":E,"score":S,"lines":L,"level":V,"field_width":W,
//  "field_height":H,"settled":"HEX","keys_after_bomb_loss":K} on one line:
// how the game ended ("none" before a game has ended, "game_over" or
// "quit"), the state it left and what its recording cannot tell a replay.
std::string last_game_json(const GameResult& last);

// A JSON string: quotes, backslashes and control characters escaped, other
// bytes as they are.
std::string json_string(std::string_view text);

// Grid cells as two lowercase hex digits each.
std::string hex_cells(const std::vector<std::uint8_t>& cells);
