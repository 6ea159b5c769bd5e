// The levels: the total of cleared rows at which each level rises and the
// delay of gravity at each.
#pragma once

#include <array>
#include <cstdint>

struct LevelRow {
    std::int8_t lines_needed;  // total rows of the game at which the level rises
    std::int8_t fall_delay;    // ticks between two gravity steps
};

constexpr int MAX_LEVEL = 9;
// Level index 8 moves on at its next row: its threshold was always below
// any total a game can reach there.
constexpr std::array<LevelRow, MAX_LEVEL> LEVEL_TABLE = {
    {{50, 20}, {50, 15}, {30, 10}, {40, 9}, {50, 8}, {60, 7}, {40, 6}, {30, 5}, {-24, 4}}};
// The last level goes on getting faster.
constexpr int TOP_LEVEL_FALL_DELAY = 3;

// The fall delay of a level index 0..9.
constexpr int level_fall_delay(int level) {
    if (level >= 0 && level < MAX_LEVEL) return LEVEL_TABLE[static_cast<std::size_t>(level)].fall_delay;
    return TOP_LEVEL_FALL_DELAY;
}
