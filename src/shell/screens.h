// The settings screens the main menu starts, each given the menu picture to
// draw on and the settings it changes in place.
#pragma once

#include "engine/settings.h"
#include "screen/buffers.h"

void run_dimensions_screen(const ScreenBuffer& menu_background, Settings& settings);
void run_piece_selection(const ScreenBuffer& menu_background, Settings& settings);
void run_options_menu(const ScreenBuffer& menu_background, Settings& settings);
