/*
 * Converts between the header struct and its 129 bytes, checks a header before playback, and
 * encodes rows and keys for the event stream. The title takes bytes 0 to 29; magic, width and
 * height are 16-bit little-endian at 30, 32 and 34; level, practice and delay are single bytes at
 * 36 to 38, and the settings record starts at 39. Negative rows are stored above ROW_NEG_BASE so
 * that a row fits one byte.
 */
#include "replay/recording_format.h"

#include <algorithm>

#include "engine/levels.h"
#include "platform/little_endian.h"

namespace {

constexpr std::size_t MAGIC_AT = 30;
constexpr std::size_t WIDTH_AT = 32;
constexpr std::size_t HEIGHT_AT = 34;
constexpr std::size_t LEVEL_AT = 36;
constexpr std::size_t PRACTICE_AT = 37;
constexpr std::size_t DELAY_AT = 38;
constexpr std::size_t SETTINGS_AT = 39;

}  // namespace

PlaybackHeaderBytes encode_header(const PlaybackHeader& header) {
    // Zero-initialised, so any byte that no field covers is written as 0.
    PlaybackHeaderBytes bytes{};
    // All 30 title bytes are copied, the NUL and the reserved byte with them.
    for (std::size_t i = 0; i < PLAYBACK_TITLE_BYTES; ++i) bytes[i] = static_cast<std::uint8_t>(header.title[i]);
    platform::put_le16(bytes, MAGIC_AT, header.magic);
    platform::put_le16(bytes, WIDTH_AT, static_cast<std::uint16_t>(header.field_width));
    platform::put_le16(bytes, HEIGHT_AT, static_cast<std::uint16_t>(header.field_height));
    bytes[LEVEL_AT] = header.start_level;
    bytes[PRACTICE_AT] = header.practice;
    bytes[DELAY_AT] = header.fall_delay;
    std::copy(header.settings.begin(), header.settings.end(), bytes.begin() + SETTINGS_AT);
    return bytes;
}

PlaybackHeader decode_header(std::span<const std::uint8_t, PLAYBACK_HEADER_BYTES> bytes) {
    PlaybackHeader header;
    for (std::size_t i = 0; i < PLAYBACK_TITLE_BYTES; ++i) header.title[i] = static_cast<char>(bytes[i]);
    header.magic = platform::get_le16(bytes, MAGIC_AT);
    // Cast back to signed, so a width stored from a negative value decodes as that negative value
    // again.
    header.field_width = static_cast<std::int16_t>(platform::get_le16(bytes, WIDTH_AT));
    header.field_height = static_cast<std::int16_t>(platform::get_le16(bytes, HEIGHT_AT));
    header.start_level = bytes[LEVEL_AT];
    header.practice = bytes[PRACTICE_AT];
    header.fall_delay = bytes[DELAY_AT];
    std::copy(bytes.begin() + SETTINGS_AT, bytes.begin() + SETTINGS_AT + SETTINGS_BYTES, header.settings.begin());
    return header;
}

bool header_is_playable(const PlaybackHeader& header) {
    // The level byte is read as signed: a byte of 200 becomes -56 and fails the level >= 0 test,
    // so every byte from 0x80 up is refused.
    const int level = static_cast<std::int8_t>(header.start_level);
    return header.field_width >= PRACTICE_MIN_WIDTH && header.field_width <= PRACTICE_MAX_WIDTH &&
           header.field_height >= PRACTICE_MIN_HEIGHT && header.field_height <= PRACTICE_MAX_HEIGHT && level >= 0 &&
           level <= MAX_LEVEL;
}

std::uint8_t encode_row(int row) {
    if (row >= 0) return static_cast<std::uint8_t>(row & 0xFF);
    // Negative rows count up from the base: -1 becomes 41 and -3 becomes 43.
    return static_cast<std::uint8_t>((ROW_NEG_BASE - row) & 0xFF);
}

int decode_row(std::uint8_t byte) {
    // Only bytes 41 to 69 decode as negative, 43 back to -3; every other byte, 40 included, is
    // taken as the row itself.
    if (byte > ROW_NEG_BASE && byte < 70) return ROW_NEG_BASE - byte;
    return byte;
}

std::uint8_t encode_key(std::uint8_t character) { return static_cast<std::uint8_t>(character | KEY_MARK); }

// Masking with 0x7F drops KEY_MARK; the byte KEY_MARK alone, written for an extended key, decodes
// as 0.
KeyCode decode_key_byte(std::uint8_t key) { return lower_case_key(static_cast<KeyCode>(key & 0x7F)); }

KeyCode decode_scan_byte(std::uint8_t scan) { return static_cast<KeyCode>(EXTENDED_KEY | (scan & 0x7F)); }
