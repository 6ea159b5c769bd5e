// The parts of the machine that behave the same under every back-end: the
// VGA card's memory, mode and DAC, the text console, Ctrl-Break and the
// heap. The rule that recognises a program that is only waiting is
// idle_watch.cpp's.
#include "machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

// Each thread has a machine of its own, so that several replays can give
// their verdicts at once; the game itself runs on one thread.
Display& the_display() {
    thread_local Display the_display;
    return the_display;
}

void reset_display() {
    Display& d = the_display();
    d.mode = MODE_TEXT;
    d.video.fill(0);
    d.dac = default_vga_palette();
    d.console = TextConsole{};
    d.left_text_screens.clear();
    d.undrawn = false;
    d.undrawn_picture.clear();
}

InjectedFaults& the_injected_faults() {
    thread_local InjectedFaults faults;
    return faults;
}

// ---- Video ------------------------------------------------------------------

std::uint8_t get_video_mode() { return the_display().mode; }

void set_video_mode(std::uint8_t mode) {
    Display& d = the_display();
    const bool written = std::any_of(d.console.cells.begin(), d.console.cells.end(),
                                     [](const TextCell& cell) { return cell.character != ' '; });
    if (d.mode == MODE_TEXT && written) {
        if (d.left_text_screens.size() == TEXT_ROWS) d.left_text_screens.erase(d.left_text_screens.begin());
        d.left_text_screens.push_back(d.console);
    }
    d.mode = mode;
    d.video.fill(0);
    d.dac = default_vga_palette();
    d.console = TextConsole{};
    d.undrawn = false;
}

std::array<std::uint8_t, VIDEO_BYTES>& video_memory() { return the_display().video; }

void show_undrawn_picture(std::span<const std::uint8_t> description) {
    Display& d = the_display();
    d.undrawn = true;
    d.undrawn_picture.assign(description.begin(), description.end());
}

void set_dac_entry(std::uint8_t index, DacEntry colour) {
    colour.red &= 63;
    colour.green &= 63;
    colour.blue &= 63;
    the_display().dac[index] = colour;
}

DacEntry get_dac_entry(std::uint8_t index) { return the_display().dac[index]; }

// ---- Text console -------------------------------------------------------------

namespace {

void scroll_console(TextConsole& console) {
    std::memmove(console.cells.data(), console.cells.data() + TEXT_COLUMNS,
                 sizeof(TextCell) * TEXT_COLUMNS * (TEXT_ROWS - 1));
    for (int column = 0; column < TEXT_COLUMNS; ++column)
        console.cells[(TEXT_ROWS - 1) * TEXT_COLUMNS + column] = TextCell{' ', console.colour};
    console.row = TEXT_ROWS - 1;
}

void put_console_char(TextConsole& console, char c) {
    if (c == '\n') {
        if (++console.row >= TEXT_ROWS) scroll_console(console);
        return;
    }
    if (c == '\r') {
        console.column = 0;
        return;
    }
    console.cells[console.row * TEXT_COLUMNS + console.column] = TextCell{c, console.colour};
    if (++console.column >= TEXT_COLUMNS) {
        console.column = 0;
        if (++console.row >= TEXT_ROWS) scroll_console(console);
    }
}

// The sixteen console colours as terminal escapes; 7 is the terminal's own.
const char* terminal_colour(int colour) {
    static const char* const ESCAPES[16] = {"\033[30m", "\033[34m", "\033[32m", "\033[36m", "\033[31m", "\033[35m",
                                            "\033[33m", "\033[0m",  "\033[90m", "\033[94m", "\033[92m", "\033[96m",
                                            "\033[91m", "\033[95m", "\033[93m", "\033[97m"};
    return ESCAPES[colour & 15];
}

}  // namespace

void console_set_colour(int colour) {
    the_display().console.colour = static_cast<std::uint8_t>(colour & 15);
    if (isatty(STDOUT_FILENO)) std::fputs(terminal_colour(colour), stdout);
}

void console_print(std::string_view text) {
    for (char c : text) put_console_char(the_display().console, c);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// ---- Ctrl-Break ---------------------------------------------------------------

namespace {
thread_local void (*break_handler)() = nullptr;
}

void set_break_handler(void (*handler)()) { break_handler = handler; }

void run_break_handler() {
    if (break_handler) break_handler();
    exit_program(0);  // a program without a handler just ends, as under DOS
}

// ---- Heap -----------------------------------------------------------------

bool heap_grants(std::size_t) {
    InjectedFaults& faults = the_injected_faults();
    if (faults.fail_next_allocation) {
        faults.fail_next_allocation = false;
        return false;
    }
    return true;
}

}  // namespace platform
