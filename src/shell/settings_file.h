// "options.cfg": the one file of the settings record.
#pragma once

#include "engine/settings.h"

constexpr const char* SETTINGS_FILE = "options.cfg";

// At start-up: "options.cfg" whole, or the defaults.
void load_settings(Settings& settings);

// Writes "options.cfg" through a temporary file, so the old file survives
// any failure. Returns false when the file could not be written.
bool write_settings_file(const Settings& settings);
