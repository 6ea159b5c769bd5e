// Everything the player can configure, as one 90-byte record of 45
// little-endian words, kept in "options.cfg" and copied into recordings.
// The record is kept in memory as the file holds it: a switch is on when its
// word is 1, a shape takes part when the low byte of its flag is 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/keys.h"

constexpr int SHAPE_COUNT = 31;
constexpr std::size_t SETTINGS_BYTES = 90;

// The field sizes every part of the game can take: the dimensions screen
// and a practice game's resize keys keep within them, and a recording or a
// settings file outside them is not played.
constexpr int PRACTICE_MIN_WIDTH = 5;
constexpr int PRACTICE_MAX_WIDTH = 20;
constexpr int PRACTICE_MIN_HEIGHT = 5;
constexpr int PRACTICE_MAX_HEIGHT = 25;

constexpr int MAX_STARTING_ROWS = 4;

// Keys the game keeps for itself: 'q', 'p' and Esc.
constexpr std::array<KeyCode, 3> RESERVED_KEYS = {KEY_QUIT, KEY_PAUSE, KEY_ESC};

// Whether a key press in a game can give this code and an action may have
// it: a character or a scan code from 1 to 127 (the keyboard gives no other,
// and a recording keeps seven bits of a key), and not one of the game's own
// keys.
bool action_key_possible(KeyCode code);

struct Settings {
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    std::uint16_t show_preview = 0;
    std::uint16_t colour_mode = 0;
    std::int16_t starting_rows = 0;
    std::uint16_t bouncing = 0;
    std::uint16_t bombs = 0;
    std::int16_t start_level = 0;
    std::uint16_t recording = 0;
    std::array<KeyCode, ACTION_KEY_COUNT> keys{};
    std::array<std::uint16_t, SHAPE_COUNT> shape_enabled{};  // low byte 1: takes part

    bool operator==(const Settings&) const = default;
};

using SettingsBytes = std::array<std::uint8_t, SETTINGS_BYTES>;

SettingsBytes encode_settings(const Settings& settings);
Settings decode_settings(std::span<const std::uint8_t, SETTINGS_BYTES> bytes);

// The defaults, written into a zeroed record.
void set_default_settings(Settings& settings);

// Replaces every field whose value the game cannot use (a size outside
// 5..20 x 5..25, a switch that is neither 0 nor 1, starting rows outside 0..4,
// a level outside 0..9, an action key no key press gives) by its default,
// and lower-cases an action key's letter; other fields stay as they are.
void repair_settings(Settings& settings);

// A switch word is on only when it is 1.
constexpr bool switched_on(std::uint16_t word) { return word == 1; }
// Whether a shape takes part: the low byte of its flag is 1.
bool shape_takes_part(const Settings& settings, int shape);
