// The save dialog: keeps the last recording under a name of the player's
// choice with the extension ".qfr".
#pragma once

#include "screen/buffers.h"

// True when the recording was kept under the name (the menu has nothing left
// to save); false when the player left with Esc.
bool save_playback_dialog(const ScreenBuffer& menu_background);
