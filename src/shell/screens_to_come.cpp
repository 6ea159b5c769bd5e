// Screens that are not written yet: each returns to the menu at once.
#include "shell/screens.h"

void run_dimensions_screen(const ScreenBuffer&) {}
void run_piece_selection(const ScreenBuffer&) {}
void run_options_menu(const ScreenBuffer&) {}
void show_high_scores(const ScreenBuffer&) {}
void save_playback_dialog(const ScreenBuffer&) {}
void run_playback_chooser(const ScreenBuffer&, std::array<char, 80>& name) { name[0] = '\0'; }
std::uint8_t play_recording(const char*) { return PLAYBACK_OK; }
