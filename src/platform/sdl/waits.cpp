// The calls in which the program waits: the key test, the key read, the
// clock reads and the delay. The program polls them in loops as it did under
// DOS; each call first takes in the window's events, brings the window up to
// date and honours a Ctrl-Break. When the program polls again and finds
// nothing new, nothing it can see will change before the next clock tick or
// an input event, so the call sleeps until then; and when the program has
// promised that nothing changes before a later tick (nothing_due_before),
// until that tick: the menu wakes for its colour steps, a game for its fall
// steps, instead of at every tick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "backend.h"
#include "platform/idle_watch.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The longest sleep between two looks at the Ctrl-Break flag: a Ctrl+C in
// the terminal raises it but need not wake SDL's event wait; nor does a pad
// plugged in, which SDL finds when it is next asked for events.
constexpr int LONGEST_SLEEP_MS = 250;

// The window opens when something must be shown: the graphics picture, or
// the text console while the program waits for a key (keys come only from
// the window).
void open_window_when_needed(bool waiting_for_key) {
    if (sdl::window_is_open()) return;
    if (!waiting_for_key && the_display().mode != MODE_GRAPHICS) return;
    if (sdl::open_window()) return;
    std::fprintf(stderr, "Quarryfall needs a display for its window: %s\n", SDL_GetError());
    exit_program(1);
}

// What every wait does before it answers.
void service_machine(bool waiting_for_key) {
    open_window_when_needed(waiting_for_key);
    sdl::drain_events();
    sdl::present_when_due();
    sdl::close_speaker_when_quiet();
    sdl::restore_title_when_due();
    sdl::tell_left_text_screens();
    if (sdl::break_noted()) run_break_handler();
}

// Sleeps at most `limit_ms`, less when an event arrives, a changed picture
// may be presented or a pad's held direction repeats sooner, and then
// services the machine.
void wait_a_while(int limit_ms, bool waiting_for_key) {
    int limit = limit_ms;
    for (const int sooner : {sdl::milliseconds_until_present(), sdl::milliseconds_until_pad_repeat(Clock::now()),
                             sdl::milliseconds_until_title_restored()})
        if (sooner >= 0) limit = std::min(limit, sooner);
    sdl::wait_for_events(limit);
    service_machine(waiting_for_key);
}

// How long a program that found nothing new has nothing to do: until the
// next tick, or the tick it promised (looking at the Ctrl-Break flag and the
// pads' comings and goings on the way).
int milliseconds_of_nothing(const sdl::ClockReading& clock) {
    const std::optional<std::uint32_t> promised = promised_tick();
    if (!promised) return clock.milliseconds_to_next_tick;
    return std::max(clock.milliseconds_to_next_tick,
                    std::min(LONGEST_SLEEP_MS, sdl::milliseconds_until_tick(*promised)));
}

}  // namespace

bool key_waiting() {
    service_machine(true);
    const sdl::ClockReading clock = sdl::read_clock();
    if (poll_finds_nothing_new(clock.tick, sdl::type_ahead_holds_key()))
        wait_a_while(milliseconds_of_nothing(clock), true);
    // "No key" must hold for every key press already sent to us: a program
    // that empties the type-ahead (read while a key waits) would otherwise
    // find the last presses of a burst at its next read.
    if (!sdl::type_ahead_holds_key()) sdl::handle_delivered_events();
    return sdl::type_ahead_holds_key();
}

std::uint8_t read_key() {
    service_machine(true);
    while (!sdl::type_ahead_holds_key()) wait_a_while(LONGEST_SLEEP_MS, true);
    return sdl::read_key_byte();
}

std::uint32_t tick_count() {
    service_machine(false);
    sdl::ClockReading clock = sdl::read_clock();
    if (poll_finds_nothing_new(clock.tick, sdl::type_ahead_holds_key())) {
        wait_a_while(milliseconds_of_nothing(clock), false);
        clock = sdl::read_clock();
    }
    return clock.tick;
}

std::uint32_t seconds_of_day() {
    service_machine(false);
    return sdl::read_clock().second;
}

void delay_ms(unsigned milliseconds) {
    service_machine(false);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        wait_a_while(static_cast<int>(std::min<long long>(left, LONGEST_SLEEP_MS)), false);
    }
}

}  // namespace platform
