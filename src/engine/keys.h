// Key codes as the game compares them: the machine's codes
// (platform/key_codes.h), and the keys that leave a screen.
#pragma once

#include "platform/key_codes.h"

using platform::ACTION_DROP;
using platform::ACTION_KEY_COUNT;
using platform::ACTION_LEFT;
using platform::ACTION_ONE_DOWN;
using platform::ACTION_RIGHT;
using platform::ACTION_ROTATE;
using platform::ActionKeys;
using platform::EXTENDED_KEY;
using platform::extended_key;
using platform::KEY_BACKSPACE;
using platform::KEY_DOWN_ARROW;
using platform::KEY_ENTER;
using platform::KEY_ESC;
using platform::KEY_LEFT_ARROW;
using platform::KEY_LINE_FEED;
using platform::KEY_NARROWER;
using platform::KEY_PAUSE;
using platform::KEY_QUIT;
using platform::KEY_RIGHT_ARROW;
using platform::KEY_SHORTER;
using platform::KEY_SPACE;
using platform::KEY_TAB;
using platform::KEY_TALLER;
using platform::KEY_UP_ARROW;
using platform::KEY_VIEW;
using platform::KEY_WIDER;
using platform::KeyCode;
using platform::lower_case_key;

// 'q', 'Q' or Esc: the key that leaves a screen.
constexpr bool is_leave_key(KeyCode code) { return lower_case_key(code) == KEY_QUIT || code == KEY_ESC; }
