// The settings record and "options.cfg".
#include "shell/settings.h"

#include <algorithm>
#include <string>

#include "platform/little_endian.h"
#include "platform/platform.h"

namespace {

// The record is written here first and renamed over SETTINGS_FILE only once the write has
// succeeded, so a failed save leaves the old file.
constexpr const char* SETTINGS_TEMP_FILE = "options.cfg.new";
// The record is a run of 16-bit little-endian words.
constexpr std::size_t SETTINGS_WORDS = SETTINGS_BYTES / 2;

bool is_switch(std::uint16_t value) { return value == 0 || value == 1; }

}  // namespace

KeyCode lower_case_key(KeyCode code) {
    return code >= 'A' && code <= 'Z' ? static_cast<KeyCode>(code - 'A' + 'a') : code;
}

// The range test applies to characters and scan codes alike, but the reserved list is searched
// with the full code.
bool action_key_possible(KeyCode code) {
    // An extended key arrives as 0 and its scan code, so a character is never 0.
    const int value = code >= EXTENDED_KEY ? code - EXTENDED_KEY : code;
    if (value < 1 || value > 0x7F) return false;
    return std::find(RESERVED_KEYS.begin(), RESERVED_KEYS.end(), code) == RESERVED_KEYS.end();
}

// The word order is width, height, preview, mode, rows, bouncing, bombs, level, recording, then
// the keys, then the shape flags; decode_settings must read the same order. Signed fields are
// stored as their 16-bit pattern, so -1 becomes 0xFFFF.
SettingsBytes encode_settings(const Settings& s) {
    std::array<std::uint16_t, SETTINGS_WORDS> words{};
    std::size_t n = 0;
    for (const std::uint16_t word :
         {static_cast<std::uint16_t>(s.field_width), static_cast<std::uint16_t>(s.field_height), s.show_preview,
          s.colour_mode, static_cast<std::uint16_t>(s.starting_rows), s.bouncing, s.bombs,
          static_cast<std::uint16_t>(s.start_level), s.recording})
        words[n++] = word;
    for (const KeyCode key : s.keys) words[n++] = key;
    for (const std::uint16_t flag : s.shape_enabled) words[n++] = flag;
    SettingsBytes bytes{};
    for (std::size_t i = 0; i < SETTINGS_WORDS; ++i) platform::put_le16(bytes, 2 * i, words[i]);
    return bytes;
}

// No value is checked here; load_settings passes the result through repair_settings.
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

// Only the low byte of each shape flag is set to 1; the high byte is kept. Shapes 15 and 18 then
// have their low byte cleared, which switches them off. A start_level of 1 shows as "2" in the
// options menu.
void set_default_settings(Settings& s) {
    for (std::uint16_t& flag : s.shape_enabled) flag = static_cast<std::uint16_t>((flag & 0xFF00) | 1);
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
    s.keys = {EXTENDED_KEY + platform::SCAN_LEFT, EXTENDED_KEY + platform::SCAN_RIGHT,
              EXTENDED_KEY + platform::SCAN_DOWN, EXTENDED_KEY + platform::SCAN_UP, 0x20};
}

// Each out-of-range value takes its default separately, and the rest of the file is kept. Shape
// flags are not checked.
void repair_settings(Settings& s) {
    Settings defaults;
    set_default_settings(defaults);
    if (s.field_width < 5 || s.field_width > 20) s.field_width = defaults.field_width;
    if (s.field_height < 5 || s.field_height > 25) s.field_height = defaults.field_height;
    if (s.starting_rows < 0 || s.starting_rows > 4) s.starting_rows = defaults.starting_rows;
    if (s.start_level < 0 || s.start_level > 9) s.start_level = defaults.start_level;
    for (auto field : {&Settings::show_preview, &Settings::colour_mode, &Settings::bouncing,
                       &Settings::bombs, &Settings::recording})
        if (!is_switch(s.*field)) s.*field = defaults.*field;
    // Two actions on one key is a file the key box cannot make, but it plays.
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        // Lower-casing comes first, so an 'A' read from the file is kept as 'a' rather than
        // replaced by the default.
        s.keys[i] = lower_case_key(s.keys[i]);
        if (!action_key_possible(s.keys[i])) s.keys[i] = defaults.keys[i];
    }
}

void load_settings(Settings& settings) {
    // A file shorter than the record is damaged as a whole; a whole record
    // keeps every value the game can use.
    SettingsBytes bytes{};
    const platform::File file = platform::file_open(SETTINGS_FILE, "rb");
    if (file && platform::file_read(file.get(), bytes.data(), bytes.size()) == bytes.size()) {
        settings = decode_settings(bytes);
        repair_settings(settings);
    } else {
        // Value-initialising first matters because set_default_settings keeps the high byte of
        // each shape flag; this makes those bytes zero.
        settings = Settings{};
        set_default_settings(settings);
    }
}

// Returns false if the temporary file cannot be opened, or if the write, close or rename fails;
// after a failed write or rename the temporary file is deleted.
bool write_settings_file(const Settings& settings) {
    const SettingsBytes bytes = encode_settings(settings);
    bool written = false;
    if (platform::File file = platform::file_open(SETTINGS_TEMP_FILE, "wb+")) {
        written = platform::file_write(file.get(), bytes.data(), bytes.size()) == bytes.size();
        // The close flushes the last bytes; a failure there is a failed write.
        written = platform::file_close(file) && written;
    } else {
        return false;
    }
    if (written && platform::file_rename(SETTINGS_TEMP_FILE, SETTINGS_FILE)) return true;
    platform::file_delete(SETTINGS_TEMP_FILE);
    return false;
}
