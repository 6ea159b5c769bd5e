// Screens that are not written yet: each returns to the menu at once.
#include "shell/screens.h"

void save_playback_dialog(const ScreenBuffer&) {}
void run_playback_chooser(const ScreenBuffer&, std::array<char, 80>& name) { name[0] = '\0'; }
std::uint8_t play_recording(const char*) { return PLAYBACK_OK; }
