// The program's entry and its ways out.
#pragma once

#include "engine/settings.h"
#include "shell/session.h"

// The program: start-up, then the main menu, which never returns.
[[noreturn]] void program_entry(Session& session);

// The start-up's reads, after the archive has been found whole: the
// settings or their defaults, the archive index (zeros where the file has
// none) and the high-score table.
void load_session(Session& session);

// The exits.
[[noreturn]] void shut_down();
[[noreturn]] void on_ctrl_break();

// Saves the settings; a file that cannot be written ends the program with
// status 1.
void save_settings(const Settings& settings);
