// The save dialog: keeps the last recording under a name of the player's
// choice with the extension ".qfr".
#pragma once

#include "platform/platform.h"
#include "screen/buffers.h"

// Moves the recording the last game kept in "record.dat" (the file with the
// given identity) to the name the player types. True when no recording
// waits any more: it was kept under the name, or the file under
// "record.dat" turned out not to be that game's (the save then makes no
// file and says it failed); false when the player left with Esc.
bool save_playback_dialog(const ScreenBuffer& menu_background, const platform::FileIdentity& recording);
