// What a game runs with, given to it whole when it starts: the player's
// settings record (a recording copies it byte for byte) and how the main
// menu started it. A playback takes the same from the recording.
#pragma once

#include "engine/settings.h"

struct GameConfig {
    Settings settings;
    bool practice = false;   // never changes level, no high score, the field can be resized
    bool recording = false;  // the game is written into "record.dat"
    bool operator==(const GameConfig&) const = default;
};
