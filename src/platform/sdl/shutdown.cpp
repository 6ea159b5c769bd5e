// The end of the process: whatever was printed reaches the terminal, and the
// audio device, the window and SDL are given back before the exit.
#include <cstdio>
#include <cstdlib>

#include "backend.h"

namespace platform {

void exit_program(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    sdl::close_speaker();
    sdl::close_window();
    SDL_Quit();
    std::exit(status);
}

}  // namespace platform
