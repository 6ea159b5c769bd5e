// The settings screens the main menu starts, each given the menu picture to
// draw on.
#pragma once

#include "screen/buffers.h"

void run_dimensions_screen(const ScreenBuffer& menu_background);
void run_piece_selection(const ScreenBuffer& menu_background);
void run_options_menu(const ScreenBuffer& menu_background);
