// "options.cfg": one settings record, no header.
#include "shell/settings_file.h"

#include "platform/platform.h"

namespace {

constexpr const char* SETTINGS_TEMP_FILE = "options.cfg.new";

}  // namespace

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
