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

// A poll is a key test or a clock read. The program is only waiting when
// it polls and sees the same thing as at its last two polls: the same tick,
// no new key, the same picture (the same description, while the pictures
// are undrawn). Between two tick changes nothing else it can
// see changes, so the back-end may then wait for the next tick or a key.
bool poll_finds_nothing_new(std::uint32_t tick, bool key_ready);

// Forget the last polls (after a key arrives or is taken, or time jumps);
// that ends the program's promise too.
void reset_poll_watch();

// A key arrived or was taken: the program's promise ends.
void end_promise();

// The tick the program's promise (nothing_due_before) names, while it is in
// force: no key since it was made, and the tick count, as the last poll saw
// it, not yet there and not yet past midnight.
std::optional<std::uint32_t> promised_tick();

// A promise the program broke: a poll saw the picture change while the
// promise was in force and a poll after the promise had seen the picture
// already. A back-end that slept on it would have shown the change late.
struct BrokenPromise {
    std::uint32_t promised_tick = 0;  // nothing was to change before it
    std::uint32_t changed_at = 0;     // the tick at which the picture changed
};
// The first promise broken on this thread; empty while every
// one was kept. A broken promise is dropped.
std::optional<BrokenPromise> broken_promise();

}  // namespace platform
