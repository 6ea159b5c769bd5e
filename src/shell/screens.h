// The screens the main menu starts, each given the menu picture to draw on.
#pragma once

#include <array>
#include <cstdint>

#include "screen/buffers.h"

void run_dimensions_screen(const ScreenBuffer& menu_background);
void run_piece_selection(const ScreenBuffer& menu_background);
void run_options_menu(const ScreenBuffer& menu_background);
void show_high_scores(const ScreenBuffer& menu_background);
void save_playback_dialog(const ScreenBuffer& menu_background);

// Leaves the chosen file name in name, or an empty string when the player
// leaves the chooser.
void run_playback_chooser(const ScreenBuffer& menu_background, std::array<char, 80>& name);

constexpr std::uint8_t PLAYBACK_OK = 0;
// Replays a saved recording; PLAYBACK_OK when it was a valid playback file.
std::uint8_t play_recording(const char* file_name);
