// Replaying a recording with nobody watching, for tools and tests: no key is
// waited for, the speed is the fastest, a stalled replay is given up, and
// the outcome is reported as one line of JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/playback.h"

PlaybackOutcome replay_unattended(const char* file_name);

// The name a report gives to what ended a replay.
const char* playback_end_name(PlaybackEnd end);

// {"result":R,"ended_by":E,"score":S,"lines":L,"level":V,"field_width":W,
//  "field_height":H,"pieces":P,"settled":"HEX"} on one line; every field but
// the result is null when the file was refused. HEX is the settled grid in
// its column-major order, two lowercase digits a cell.
std::string outcome_json(const PlaybackOutcome& outcome);

// Grid cells as two lowercase hex digits each.
std::string hex_cells(const std::vector<std::uint8_t>& cells);
