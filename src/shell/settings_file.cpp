// "options.cfg": one settings record, no header.
#include "shell/settings_file.h"

#include "platform/platform.h"

void load_settings(Settings& settings) {
    // A file shorter than the record is damaged as a whole; a whole record
    // keeps every value the game can use.
    SettingsBytes bytes{};
    const platform::File file = platform::file_open(SETTINGS_FILE, platform::FileMode::READ);
    if (file && platform::file_read(file.get(), bytes.data(), bytes.size()) == bytes.size()) {
        settings = decode_settings(bytes);
        repair_settings(settings);
    } else {
        settings = Settings{};
        set_default_settings(settings);
    }
}

bool write_settings_file(const Settings& settings) {
    return platform::file_replace(SETTINGS_FILE, encode_settings(settings));
}
