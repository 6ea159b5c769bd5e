// The settings record: its bytes, its defaults and its repair.
#include "engine/settings.h"

#include <algorithm>

#include "engine/levels.h"
#include "platform/little_endian.h"

namespace {

// The record is read and written as 16-bit words. encode_settings and decode_settings both walk
// these words in one shared field order, so that order is the file layout.
constexpr std::size_t SETTINGS_WORDS = SETTINGS_BYTES / 2;

// A switch word is usable only as 0 or 1. repair_settings resets any other value, such as 2 or
// 0x0100, to its default.
bool is_switch(std::uint16_t value) { return value == 0 || value == 1; }

}  // namespace

// An extended code is range-tested by its scan part, with EXTENDED_KEY taken off first. The
// reserved-key search after it compares the code as given.
bool action_key_possible(KeyCode code) {
    // An extended key arrives as 0 and its scan code, so a character is never 0.
    const int value = code >= EXTENDED_KEY ? code - EXTENDED_KEY : code;
    // Zero and anything above seven bits are refused; for example, a plain code of 200 fails here.
    if (value < 1 || value > 0x7F) return false;
    return std::find(RESERVED_KEYS.begin(), RESERVED_KEYS.end(), code) == RESERVED_KEYS.end();
}

SettingsBytes encode_settings(const Settings& s) {
    std::array<std::uint16_t, SETTINGS_WORDS> words{};
    std::size_t n = 0;
    // The nine scalar fields are written in their file order. A signed field is cast to its
    // two's-complement word, and decode_settings casts it back, so a value such as -1 survives the
    // round trip.
    for (const std::uint16_t word :
         {static_cast<std::uint16_t>(s.field_width), static_cast<std::uint16_t>(s.field_height), s.show_preview,
          s.colour_mode, static_cast<std::uint16_t>(s.starting_rows), s.bouncing, s.bombs,
          static_cast<std::uint16_t>(s.start_level), s.recording})
        words[n++] = word;
    // The action keys follow, then every shape flag whole, high byte included. This keeps the high
    // bytes that set_default_settings leaves in place.
    for (const KeyCode key : s.keys) words[n++] = key;
    for (const std::uint16_t flag : s.shape_enabled) words[n++] = flag;
    SettingsBytes bytes{};
    // Each word is written little-endian at byte 2 * i, whatever the machine's own byte order.
    for (std::size_t i = 0; i < SETTINGS_WORDS; ++i) platform::put_le16(bytes, 2 * i, words[i]);
    return bytes;
}

// Reads the words back in the same order that encode_settings writes them. Values pass through
// unchecked; repair_settings is what brings them into range.
Settings decode_settings(std::span<const std::uint8_t, SETTINGS_BYTES> bytes) {
    std::size_t n = 0;
    auto next = [&] { return platform::get_le16(bytes, 2 * n++); };
    Settings s;
    s.field_width = static_cast<std::int16_t>(next());
    s.field_height = static_cast<std::int16_t>(next());
    s.show_preview = next();
    s.colour_mode = next();
    s.starting_rows = static_cast<std::int16_t>(next());
    s.bouncing = next();
    s.bombs = next();
    s.start_level = static_cast<std::int16_t>(next());
    s.recording = next();
    for (KeyCode& key : s.keys) key = next();
    for (std::uint16_t& flag : s.shape_enabled) flag = next();
    return s;
}

void set_default_settings(Settings& s) {
    // Only the low byte is set to 1, and the high byte the record already had is kept. On a zeroed
    // record this gives 0x0001 for every shape.
    for (std::uint16_t& flag : s.shape_enabled) flag = static_cast<std::uint16_t>((flag & 0xFF00) | 1);
    // Shapes 15 and 18 start switched off: their low byte is cleared and their high byte is kept.
    s.shape_enabled[15] &= 0xFF00;
    s.shape_enabled[18] &= 0xFF00;
    s.field_width = 10;
    s.field_height = 20;
    s.show_preview = 1;
    s.colour_mode = 1;
    s.starting_rows = 0;
    s.bouncing = 0;
    s.bombs = 1;
    s.start_level = 1;
    s.recording = 1;
    s.keys = {KEY_LEFT_ARROW, KEY_RIGHT_ARROW, KEY_DOWN_ARROW, KEY_UP_ARROW, KEY_SPACE};
}

void repair_settings(Settings& s) {
    // Each bad field is copied from a fresh default record, so it gets exactly the value
    // set_default_settings gives it. For example, a width of 30 becomes 10.
    Settings defaults;
    set_default_settings(defaults);
    if (s.field_width < PRACTICE_MIN_WIDTH || s.field_width > PRACTICE_MAX_WIDTH) s.field_width = defaults.field_width;
    if (s.field_height < PRACTICE_MIN_HEIGHT || s.field_height > PRACTICE_MAX_HEIGHT)
        s.field_height = defaults.field_height;
    if (s.starting_rows < 0 || s.starting_rows > MAX_STARTING_ROWS) s.starting_rows = defaults.starting_rows;
    // A start level of 0..9 is kept, both ends included, since MAX_LEVEL is 9.
    if (s.start_level < 0 || s.start_level > MAX_LEVEL) s.start_level = defaults.start_level;
    // The loop walks the five switch fields through member pointers, and each is tested on its
    // own.
    for (auto field :
         {&Settings::show_preview, &Settings::colour_mode, &Settings::bouncing, &Settings::bombs, &Settings::recording})
        if (!is_switch(s.*field)) s.*field = defaults.*field;
    // Two actions on one key is a file the key box cannot make, but it plays.
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        // The key is lowered before the test, so a stored capital letter is checked and kept in
        // lower case.
        s.keys[i] = lower_case_key(s.keys[i]);
        if (!action_key_possible(s.keys[i])) s.keys[i] = defaults.keys[i];
    }
}

bool shape_takes_part(const Settings& settings, int shape) {
    // Only the low byte decides: a flag of 0x0101 takes part and 0x0102 does not. The shape number
    // is not range-checked.
    return (settings.shape_enabled[static_cast<std::size_t>(shape)] & 0xFF) == 1;
}
