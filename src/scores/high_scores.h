// The ten best scores of normal games, kept in "highscrs.dat".
#pragma once

#include <array>
#include <cstdint>
#include <span>

constexpr int HIGH_SCORE_COUNT = 10;
constexpr std::size_t HIGH_SCORE_ENTRY_BYTES = 28;
constexpr std::size_t HIGH_SCORE_NAME_BYTES = 19;
constexpr std::size_t HIGH_SCORE_TABLE_BYTES = HIGH_SCORE_COUNT * HIGH_SCORE_ENTRY_BYTES;
constexpr const char* HIGH_SCORE_FILE = "highscrs.dat";

struct HighScoreEntry {
    std::uint32_t score = 0;
    std::array<std::uint8_t, HIGH_SCORE_NAME_BYTES> name{};
    std::uint8_t reserved = 0;
    std::uint8_t end_level = 0;
    std::uint8_t start_level = 0;
    std::uint8_t field_width = 0;
    std::uint8_t field_height = 0;
};

using HighScoreTable = std::array<HighScoreEntry, HIGH_SCORE_COUNT>;
using HighScoreBytes = std::array<std::uint8_t, HIGH_SCORE_TABLE_BYTES>;

extern HighScoreTable high_score_table;

HighScoreBytes encode_high_scores(const HighScoreTable& table);
HighScoreTable decode_high_scores(std::span<const std::uint8_t, HIGH_SCORE_TABLE_BYTES> bytes);

// At start-up: the table from "highscrs.dat" when it opens for updating,
// otherwise ten empty entries.
void load_high_scores();

// After a normal game's "GAME OVER!": a score that beats an entry asks for
// the player's name on the game screen (game_buffer holds it) and enters the
// table, which is then saved.
void insert_high_score(std::array<std::uint8_t, 64000>& game_buffer, std::uint32_t score,
                       int end_level);
