// Key codes as the game compares them: an ordinary key is its character, an
// extended key (which the keyboard gives as 0 and then a scan code) is
// 0x100 plus its scan code.
#pragma once

#include <cstdint>

using KeyCode = std::uint16_t;
constexpr KeyCode EXTENDED_KEY = 0x100;

constexpr KeyCode KEY_BACKSPACE = 0x08;
constexpr KeyCode KEY_TAB = 0x09;
constexpr KeyCode KEY_LINE_FEED = 0x0A;  // Ctrl+Enter; the menus take it as Enter
constexpr KeyCode KEY_ENTER = 0x0D;
constexpr KeyCode KEY_ESC = 0x1B;
constexpr KeyCode KEY_SPACE = 0x20;

constexpr KeyCode KEY_UP_ARROW = 0x148;
constexpr KeyCode KEY_LEFT_ARROW = 0x14B;
constexpr KeyCode KEY_RIGHT_ARROW = 0x14D;
constexpr KeyCode KEY_DOWN_ARROW = 0x150;

// The keys a game keeps for itself; 'q' and Esc also leave every screen.
constexpr KeyCode KEY_QUIT = 'q';
constexpr KeyCode KEY_VIEW = 'r';
constexpr KeyCode KEY_PAUSE = 'p';
// A practice game's resize keys.
constexpr KeyCode KEY_NARROWER = 'a';
constexpr KeyCode KEY_WIDER = 'd';
constexpr KeyCode KEY_SHORTER = 'w';
constexpr KeyCode KEY_TALLER = 'x';

// A letter in the case the game compares: lower.
constexpr KeyCode lower_case_key(KeyCode code) {
    return code >= 'A' && code <= 'Z' ? static_cast<KeyCode>(code - 'A' + 'a') : code;
}

// 'q', 'Q' or Esc: the key that leaves a screen.
constexpr bool is_leave_key(KeyCode code) { return lower_case_key(code) == KEY_QUIT || code == KEY_ESC; }
