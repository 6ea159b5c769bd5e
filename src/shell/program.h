// The records the whole program shares, set up at entry and kept for the
// whole run, and the program's ways out.
#pragma once

#include "engine/settings.h"
#include "screen/archive.h"

extern Settings settings;
extern ArchiveIndex archive_index;

// The program: start-up, then the main menu, which never returns.
[[noreturn]] void program_entry();

// The start-up's read of the archive index: 16 bytes at offset 80, zeros
// where the file has none.
void load_archive_index();

// The exits.
[[noreturn]] void shut_down();
[[noreturn]] void on_ctrl_break();

// Saves the settings; a file that cannot be written ends the program.
void save_settings();
