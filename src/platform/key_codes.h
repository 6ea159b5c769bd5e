// The BIOS keyboard's codes, as the game, the keyboards and the pads all
// name them. The BIOS read gives an ordinary key as its character and an
// extended key (arrows, F-keys, Home, ...) as 0 followed by its scan code; a
// key code (KeyCode) is the character, or 0x100 plus the scan code, as the
// settings keep the action keys. Header only, constants alone.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

using KeyCode = std::uint16_t;
constexpr KeyCode EXTENDED_KEY = 0x100;

// Characters of the keys that have a name.
constexpr KeyCode KEY_BACKSPACE = 0x08;
constexpr KeyCode KEY_TAB = 0x09;
constexpr KeyCode KEY_LINE_FEED = 0x0A;  // Ctrl+Enter; the menus take it as Enter
constexpr KeyCode KEY_ENTER = 0x0D;
constexpr KeyCode KEY_ESC = 0x1B;
constexpr KeyCode KEY_SPACE = 0x20;

// Scan codes of the extended keys the game knows.
constexpr std::uint8_t SCAN_UP = 0x48, SCAN_DOWN = 0x50, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_HOME = 0x47,
                       SCAN_END = 0x4F, SCAN_PGUP = 0x49, SCAN_PGDN = 0x51, SCAN_INS = 0x52, SCAN_DEL = 0x53,
                       SCAN_F1 = 0x3B;  // F1..F10 = 3Bh..44h

// The key code of an extended key.
constexpr KeyCode extended_key(std::uint8_t scan) { return static_cast<KeyCode>(EXTENDED_KEY + scan); }

constexpr KeyCode KEY_UP_ARROW = extended_key(SCAN_UP);
constexpr KeyCode KEY_LEFT_ARROW = extended_key(SCAN_LEFT);
constexpr KeyCode KEY_RIGHT_ARROW = extended_key(SCAN_RIGHT);
constexpr KeyCode KEY_DOWN_ARROW = extended_key(SCAN_DOWN);

// The keys a game keeps for itself ('q' and Esc also leave every screen),
// which a pad types too.
constexpr KeyCode KEY_QUIT = 'q';
constexpr KeyCode KEY_VIEW = 'r';
constexpr KeyCode KEY_PAUSE = 'p';
// A practice game's resize keys.
constexpr KeyCode KEY_NARROWER = 'a';
constexpr KeyCode KEY_WIDER = 'd';
constexpr KeyCode KEY_SHORTER = 'w';
constexpr KeyCode KEY_TALLER = 'x';

// The five action keys, by their place in the settings (ACTION_*): the key
// code of each.
enum ActionKey { ACTION_LEFT = 0, ACTION_RIGHT = 1, ACTION_DROP = 2, ACTION_ROTATE = 3, ACTION_ONE_DOWN = 4 };
constexpr int ACTION_KEY_COUNT = 5;
using ActionKeys = std::array<KeyCode, ACTION_KEY_COUNT>;

// A letter in the case the game compares: lower.
constexpr KeyCode lower_case_key(KeyCode code) {
    return code >= 'A' && code <= 'Z' ? static_cast<KeyCode>(code - 'A' + 'a') : code;
}

}  // namespace platform
