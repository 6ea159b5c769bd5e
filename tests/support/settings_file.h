// Writes an "options.cfg" into a game directory, starting from the defaults.
#pragma once

#include <functional>

#include "engine/settings.h"
#include "support/headless_run.h"

inline void write_settings(const GameDir& dir, const std::function<void(Settings&)>& change) {
    Settings s;
    set_default_settings(s);
    change(s);
    const SettingsBytes bytes = encode_settings(s);
    write_file(dir.path / "options.cfg", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}
