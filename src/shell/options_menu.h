// The options menu's key rules, shared with its tests.
#pragma once

#include <string>

#include "engine/settings.h"

// The text shown for a key: the four arrows by name, "SpaceBar", "Enter",
// an ordinary key as its character, nothing for another extended key.
std::string key_name(KeyCode code);

// Whether the key box takes this code for an action: one a key press in a
// game can give, which is not a reserved key, and not a key some action
// already has.
bool key_assignable(KeyCode code, const Settings& settings);
