// The main menu: the program's outer loop, from start-up to Quit.
#pragma once

#include "shell/session.h"

[[noreturn]] void run_main_menu(Session& session);
