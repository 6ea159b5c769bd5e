// The ten best scores of normal games, kept in "highscrs.dat".
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/settings.h"
#include "screen/buffers.h"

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

    bool operator==(const HighScoreEntry&) const = default;
};

using HighScoreTable = std::array<HighScoreEntry, HIGH_SCORE_COUNT>;
using HighScoreName = std::array<std::uint8_t, HIGH_SCORE_NAME_BYTES>;
using HighScoreBytes = std::array<std::uint8_t, HIGH_SCORE_TABLE_BYTES>;

HighScoreBytes encode_high_scores(const HighScoreTable& table);
HighScoreTable decode_high_scores(std::span<const std::uint8_t, HIGH_SCORE_TABLE_BYTES> bytes);

// At start-up: the table from "highscrs.dat" when it opens for updating,
// otherwise ten empty entries.
[[nodiscard]] HighScoreTable load_high_scores();

// The place a score takes: before the first entry with a lower score, so
// below every entry with an equal or higher one. HIGH_SCORE_COUNT when it
// beats none.
[[nodiscard]] int high_score_place(const HighScoreTable& table, std::uint32_t score);

// Moves the entries from place on one down (the last is lost) and fills the
// entry at place from the game's settings. Its reserved byte is left alone.
void add_high_score_entry(HighScoreTable& table, int place, const HighScoreName& name, std::uint32_t score,
                          int end_level, const Settings& game_settings);

// After a normal game's "GAME OVER!": a score that beats an entry asks for
// the player's name on the game screen (game_buffer holds it), enters the
// table with the size and start level of the game's settings, and saves it.
void insert_high_score(HighScoreTable& table, ScreenBuffer& game_buffer, std::uint32_t score, int end_level,
                       const Settings& game_settings);

// The pop-up on the game screen that asks for the name (18 characters at
// most, zero-terminated).
void enter_high_score_name(ScreenBuffer& game_buffer, HighScoreName& name);

// The table screen over the menu picture, until a key.
void show_high_scores(const ScreenBuffer& menu_background, const HighScoreTable& table);

// Replaces "highscrs.dat" whole, or leaves it as it was: false when it could
// not be written, and when a read-only file stands there.
[[nodiscard]] bool write_high_score_file(const HighScoreTable& table);

// Writes the table; a failure is told on the text screen, which waits for a
// key before going back to graphics. The table in memory keeps its entries.
void save_high_scores(const HighScoreTable& table);
