// The program's entry: the start-up, then the main menu.
#pragma once

#include "shell/session.h"

// The program: start-up, then the main menu, which never returns.
[[noreturn]] void program_entry(Session& session);

// The start-up's reads, after the archive has been found whole: the
// settings or their defaults, the archive index (zeros where the file has
// none) and the high-score table.
void load_session(Session& session);
