// What the game takes from its command line and where it finds its files,
// settled before the program's entry runs.
#pragma once

#include <string_view>

namespace platform::sdl {

// Handles --help, --version and --gpu (and QUARRYFALL_RENDERER) and refuses
// anything else the game does not know. Returns the exit status when the
// program should end at once, or -1 to go on.
int read_command_line(int argc, char** argv);

// The archive in the current directory, or the installed one with the
// player's files in their own directory (platform/file_places.h).
void choose_installed_file_places(std::string_view archive_name);

}  // namespace platform::sdl
