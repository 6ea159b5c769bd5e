// quarryfall: the game in a window. The back-end is ready before the first
// line of the program runs; SDL itself starts only when the program first
// needs a window or a sound.
#include "platform/sdl/backend.h"
#include "platform/sdl/command_line.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    if (const int status = platform::sdl::read_command_line(argc, argv); status >= 0) return status;
    // We catch SIGINT ourselves (it acts as Ctrl-Break); SDL's own handler
    // would turn it into a quit event that nobody sees before a window exists.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Switching away from a fullscreen game should not minimise it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    platform::sdl::install_interrupt_handler();
    platform::sdl::choose_installed_file_places(ARCHIVE_NAME);
    Session session;
    program_entry(session);
}
