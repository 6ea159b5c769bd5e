// Runs a screen in this process on the headless machine: the keys all wait
// in the type-ahead when the screen starts, and a screen that asks for more
// keys than the script holds ends the test with ScriptEnded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

struct ScriptEnded {};
[[noreturn]] inline void throw_script_ended() { throw ScriptEnded{}; }

using Key = headless::ScriptKey;

inline Key ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
inline Key ext(std::uint8_t scan) { return {0, scan}; }
inline const Key ENTER = ch(13), ESC = ch(27), SPACE = ch(' ');
inline const Key UP = ext(platform::SCAN_UP), DOWN = ext(platform::SCAN_DOWN), LEFT = ext(platform::SCAN_LEFT),
                 RIGHT = ext(platform::SCAN_RIGHT);

inline std::vector<Key> repeated(Key key, int times) { return std::vector<Key>(static_cast<std::size_t>(times), key); }

inline std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Starts the machine with the keys waiting (fifteen at most, as the BIOS
// type-ahead holds).
inline void start_with_keys(const std::vector<Key>& keys) {
    ASSERT_LE(keys.size(), 15u);
    headless::Script script;
    for (const Key& key : keys) script.commands.push_back({headless::CommandKind::KEY, 0, key, {}});
    script.commands.push_back({headless::CommandKind::WAIT, 100, {}, {}});
    headless::start_machine(script);
    platform::set_break_handler(throw_script_ended);
}

// The settings a screen is given to change: the defaults.
inline Settings default_settings() {
    Settings settings;
    set_default_settings(settings);
    return settings;
}
