// The program's ways out: Quit, Ctrl-Break, and a settings file that
// cannot be written.
#pragma once

#include "engine/settings.h"

[[noreturn]] void shut_down();
[[noreturn]] void on_ctrl_break();

// Saves the settings; a file that cannot be written ends the program with
// status 1.
void save_settings(const Settings& settings);
