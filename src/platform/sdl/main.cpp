// quarryfall: the game in a window. The back-end is ready before the first
// line of the program runs; SDL itself starts only when the program first
// needs a window or a sound.
#include "platform/sdl/backend.h"
#include "shell/program.h"

int main(int, char**) {
    // We catch SIGINT ourselves (it acts as Ctrl-Break); SDL's own handler
    // would turn it into a quit event that nobody sees before a window exists.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Switching away from a fullscreen game should not minimise it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    platform::sdl::install_interrupt_handler();
    program_entry();
}
