// The end of the process: whatever was printed reaches the terminal, the
// message the game ended with reaches a player who has no terminal, and the
// audio device, the window and SDL are given back before the exit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "backend.h"

namespace platform {
namespace {

// A terminal that shows the standard output has shown the message already.
bool error_stream_shows_output() {
    struct stat output {
    }, error{};
    return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &output) == 0 &&
           fstat(STDERR_FILENO, &error) == 0 && output.st_rdev == error.st_rdev;
}

}  // namespace

namespace sdl {

std::string console_message(const TextConsole& console) {
    std::string text, blank_lines;
    for (int row = 0; row < TEXT_ROWS; ++row) {
        std::string line;
        for (int column = 0; column < TEXT_COLUMNS; ++column)
            line += console.cells[row * TEXT_COLUMNS + column].character;
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            blank_lines += '\n';
        } else {
            text += blank_lines + line + '\n';
            blank_lines.clear();
        }
    }
    return text;
}

}  // namespace sdl

void exit_program(int status) {
    const Display& d = the_display();
    const std::string message = d.mode == MODE_TEXT ? sdl::console_message(d.console) : "";
    std::fflush(stdout);
    sdl::close_speaker();
    sdl::close_window();
    if (!message.empty()) {
        if (!error_stream_shows_output()) std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
        sdl::show_message_window(d.console);
    }
    std::fflush(stderr);
    SDL_Quit();
    std::exit(status);
}

}  // namespace platform
