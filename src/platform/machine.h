// What the back-ends share: the state of the emulated VGA card and text
// console, the Ctrl-Break handler, the faults a test can inject, and the rule
// that tells a back-end when the program is only waiting.
// Game code never includes this header.
#pragma once

#include <optional>
#include <vector>

#include "platform.h"

namespace platform {

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;

struct TextCell {
    char character = ' ';
    std::uint8_t colour = 7;
    bool operator==(const TextCell&) const = default;
};

struct TextConsole {
    std::array<TextCell, TEXT_COLUMNS * TEXT_ROWS> cells{};
    int row = 0, column = 0;
    std::uint8_t colour = 7;
    bool operator==(const TextConsole&) const = default;
};

struct Display {
    std::uint8_t mode = MODE_TEXT;
    std::array<std::uint8_t, VIDEO_BYTES> video{};
    std::array<DacEntry, 256> dac = default_vga_palette();
    TextConsole console;
    // The text screens with something written on them that the program
    // switched away from (a failed save of the high scores), oldest first,
    // for a back-end that tells the program's messages again elsewhere. The
    // last TEXT_ROWS are kept.
    std::vector<TextConsole> left_text_screens;
    // Set by show_undrawn_picture, cleared by a mode switch.
    bool undrawn = false;
    std::vector<std::uint8_t> undrawn_picture;
};

// The display of this thread: each thread runs a machine of its own.
Display& the_display();
// The display as it is at power-on: text mode, cleared, the default palette,
// no picture undrawn. Its buffers stay allocated for the next run.
void reset_display();

// Faults a test asks for (the headless back-end's script sets them).
struct InjectedFaults {
    bool fail_next_allocation = false;
    long long bytes_until_disk_full = -1;  // -1: the disk never fills
};
InjectedFaults& the_injected_faults();

// Runs the Ctrl-Break handler (which does not return); back-ends call it
// inside a wait once the user has broken.
[[noreturn]] void run_break_handler();

}  // namespace platform
