// The settings record and "options.cfg".
#include "shell/settings.h"

#include <string>

#include "platform/platform.h"

namespace {

constexpr const char* SETTINGS_TEMP_FILE = "options.cfg.new";

void put_word(SettingsBytes& bytes, std::size_t& at, std::uint16_t value) {
    bytes[at++] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at++] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t get_word(std::span<const std::uint8_t, SETTINGS_BYTES> bytes, std::size_t& at) {
    const auto value = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    return value;
}

bool is_switch(std::uint16_t value) { return value == 0 || value == 1; }

}  // namespace

SettingsBytes encode_settings(const Settings& s) {
    SettingsBytes bytes{};
    std::size_t at = 0;
    for (const std::uint16_t word :
         {static_cast<std::uint16_t>(s.field_width), static_cast<std::uint16_t>(s.field_height), s.show_preview,
          s.colour_mode, static_cast<std::uint16_t>(s.starting_rows), s.bouncing, s.bombs,
          static_cast<std::uint16_t>(s.start_level), s.recording})
        put_word(bytes, at, word);
    for (const KeyCode key : s.keys) put_word(bytes, at, key);
    for (const std::uint16_t flag : s.shape_enabled) put_word(bytes, at, flag);
    return bytes;
}

Settings decode_settings(std::span<const std::uint8_t, SETTINGS_BYTES> bytes) {
    Settings s;
    std::size_t at = 0;
    s.field_width = static_cast<std::int16_t>(get_word(bytes, at));
    s.field_height = static_cast<std::int16_t>(get_word(bytes, at));
    s.show_preview = get_word(bytes, at);
    s.colour_mode = get_word(bytes, at);
    s.starting_rows = static_cast<std::int16_t>(get_word(bytes, at));
    s.bouncing = get_word(bytes, at);
    s.bombs = get_word(bytes, at);
    s.start_level = static_cast<std::int16_t>(get_word(bytes, at));
    s.recording = get_word(bytes, at);
    for (KeyCode& key : s.keys) key = get_word(bytes, at);
    for (std::uint16_t& flag : s.shape_enabled) flag = get_word(bytes, at);
    return s;
}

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
        settings = Settings{};
        set_default_settings(settings);
    }
}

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
