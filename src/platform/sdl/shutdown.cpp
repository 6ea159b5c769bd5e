// The end of the process, and the messages the game prints on the way:
// whatever was printed reaches the terminal as printed, each message reaches
// a player who has no terminal on a line of its own, the message the game
// ended with is shown until read, and the audio device, the window and SDL
// are given back before the exit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

// The one message the game's console cannot say all of: the line after it
// says where the game looked and how to get the archive.
constexpr std::string_view MISSING_ARCHIVE = "Can't find \"quarfal.dat\"!\n";

// How many of the display's left text screens the error output has had.
std::size_t& left_screens_told() {
    static std::size_t told = 0;
    return told;
}

// A message as the error output gets it: its lines without the spaces at
// their ends, each with a plain line end. On the terminal that shows the
// standard output, only the line end the message lacked (the original's
// messages run into each other there) and the lines it never printed.
void tell(const TextConsole& console, std::string_view more_lines) {
    if (!error_stream_shows_output()) {
        std::fputs(sdl::console_message(console).c_str(), stderr);
    } else if (console.column != 0) {
        std::fputc('\n', stderr);
    }
    std::fwrite(more_lines.data(), 1, more_lines.size(), stderr);
    std::fflush(stderr);
}

// Text put on the screen from row `row` on, broken between words at the
// width of the game's longest message ("Try removing resident programs from
// memory (TSRs)....."), so that the message window grows no wider for it;
// returns the row after it.
int put_lines(TextConsole& screen, int row, std::string_view text, std::uint8_t colour) {
    constexpr std::size_t WIDTH = 55;
    while (!text.empty() && row < TEXT_ROWS) {
        std::size_t end = std::min(text.find('\n'), text.size());
        if (end > WIDTH) {
            const std::size_t space = text.rfind(' ', WIDTH);
            end = space == std::string_view::npos || space == 0 ? WIDTH : space;
        }
        for (std::size_t i = 0; i < end; ++i)
            screen.cells[row * TEXT_COLUMNS + static_cast<int>(i)] = TextCell{text[i], colour};
        text.remove_prefix(std::min(end + 1, text.size()));
        ++row;
    }
    return row;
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

void tell_left_text_screens() {
    const std::vector<TextConsole>& left = the_display().left_text_screens;
    std::size_t& told = left_screens_told();
    // Only the last few are kept: those dropped before they were told are
    // not there to tell.
    told = std::min(told, left.size());
    for (; told < left.size(); ++told) tell(left[told], "");
}

std::string last_words_hint(const TextConsole& console) {
    return console_message(console) == MISSING_ARCHIVE ? missing_archive_hint() + "\n" : "";
}

TextConsole last_words_screen(const Display& d, std::string_view hint) {
    // Each screen from its first row to its last written one, the rows
    // that do not fit dropped from the top.
    std::vector<TextCell> rows;
    auto add_screen = [&rows](const TextConsole& screen) {
        int last = -1;
        for (int cell = 0; cell < TEXT_ROWS * TEXT_COLUMNS; ++cell)
            if (screen.cells[cell].character != ' ') last = cell / TEXT_COLUMNS;
        rows.insert(rows.end(), screen.cells.begin(), screen.cells.begin() + (last + 1) * TEXT_COLUMNS);
    };
    for (const TextConsole& screen : d.left_text_screens) add_screen(screen);
    add_screen(d.console);
    TextConsole hint_screen;
    put_lines(hint_screen, 0, hint, 7);
    add_screen(hint_screen);

    TextConsole words;
    const std::size_t shown = std::min(rows.size(), words.cells.size());
    std::copy(rows.end() - static_cast<std::ptrdiff_t>(shown), rows.end(), words.cells.begin());
    words.row = -1;  // no cursor
    return words;
}

}  // namespace sdl

void exit_program(int status) {
    const Display& d = the_display();
    std::fflush(stdout);
    sdl::close_speaker();
    sdl::close_window();
    sdl::tell_left_text_screens();
    if (d.mode == MODE_TEXT && !sdl::console_message(d.console).empty()) {
        const std::string hint = sdl::last_words_hint(d.console);
        tell(d.console, hint);
        sdl::show_message_window(sdl::last_words_screen(d, hint));
    }
    std::fflush(stderr);
    SDL_Quit();
    std::exit(status);
}

}  // namespace platform
