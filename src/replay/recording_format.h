// The recording file: a 129-byte header, the starting field column by
// column, then a stream of events tagged with the falling piece's position.
// Numbers are little-endian; the header is read and written field by field.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/settings.h"

constexpr std::size_t PLAYBACK_HEADER_BYTES = 129;
constexpr std::size_t PLAYBACK_TITLE_BYTES = 30;
constexpr std::string_view PLAYBACK_TITLE = "Quarryfall 1.0 Playback File";
constexpr std::uint16_t PLAYBACK_MAGIC = 1840;
constexpr const char* RECORDING_FILE_NAME = "record.dat";

// Event bytes. Position bytes never reach the first three: rows encode to at
// most 69, bounce counters are 0..2 and phases 0, 3 or 4.
constexpr std::uint8_t EV_SPAWN = 0xFA;
constexpr std::uint8_t EV_SPAWN_END = 0xFB;
constexpr std::uint8_t EV_END = 0xFD;
constexpr std::uint8_t KIND_ORDINARY = 4;
constexpr std::uint8_t KIND_BOMB = 0xFE;
constexpr std::uint8_t KIND_BOUNCING = 0xFF;
// Set on every KEY and SCAN byte, and on no position byte.
constexpr std::uint8_t KEY_MARK = 0x80;
constexpr int ROW_NEG_BASE = 40;

struct PlaybackHeader {
    std::array<char, PLAYBACK_TITLE_BYTES> title{};  // the title, its NUL, one reserved byte
    std::uint16_t magic = 0;
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    std::uint8_t start_level = 0;
    std::uint8_t practice = 0;
    std::uint8_t fall_delay = 0;
    SettingsBytes settings{};  // the player's settings record, byte for byte
};

using PlaybackHeaderBytes = std::array<std::uint8_t, PLAYBACK_HEADER_BYTES>;

PlaybackHeaderBytes encode_header(const PlaybackHeader& header);
PlaybackHeader decode_header(std::span<const std::uint8_t, PLAYBACK_HEADER_BYTES> bytes);

// A header whose field size the grids and the renderer can take and whose
// start level is one of the ten levels.
bool header_is_playable(const PlaybackHeader& header);

// Rows: 0 or more as their low byte, -1 as 41, -2 as 42 and so on.
std::uint8_t encode_row(int row);
int decode_row(std::uint8_t byte);

// A key character as recorded: lower-cased by the game before, marked here.
std::uint8_t encode_key(std::uint8_t character);

// A KEY byte read back: the character in seven bits, lower-cased; 0 for an
// extended key, whose SCAN byte follows.
KeyCode decode_key_byte(std::uint8_t key);
// The key code of an extended key from its SCAN byte.
KeyCode decode_scan_byte(std::uint8_t scan);
