// The main menu: the program's outer loop, from start-up to Quit.
#pragma once

[[noreturn]] void run_main_menu();
