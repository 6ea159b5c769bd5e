// The options menu's key rules, shared with its tests.
#pragma once

#include <array>
#include <string>

#include "shell/settings.h"

// Keys the game keeps for itself: 'q', 'p' and Esc.
constexpr std::array<KeyCode, 3> RESERVED_KEYS = {0x71, 0x70, 0x1B};

// The text shown for a key: the four arrows by name, "SpaceBar", "Enter",
// an ordinary key as its character, nothing for another extended key.
std::string key_name(KeyCode code);

// Whether the key box takes this code for an action: not a reserved key, not
// a key some action already has, and small enough that a recording can hold
// it (a character or scan code below 128).
bool key_assignable(KeyCode code, const Settings& settings);
