// "options.cfg": the one file of the settings record.
#pragma once

#include "engine/settings.h"

constexpr const char* SETTINGS_FILE = "options.cfg";

// At start-up: "options.cfg" whole, or the defaults.
void load_settings(Settings& settings);

// Replaces "options.cfg" whole, or leaves it as it was: false when it could
// not be written, and when a read-only file stands there.
[[nodiscard]] bool write_settings_file(const Settings& settings);
