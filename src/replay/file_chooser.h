// The playback file chooser: the ".qfr" files of the current directory, or
// any name typed.
#pragma once

#include <array>

#include "screen/buffers.h"

// Leaves the chosen file name in name, or an empty string when the player
// leaves the chooser.
void run_playback_chooser(const ScreenBuffer& menu_background, std::array<char, 80>& name);
