// The calls in which the program waits: the key test, the key read, the
// clock reads and the delay. The program polls them in loops as it did under
// DOS. When it polls again and finds nothing new, nothing it can see will
// change before the next clock tick or a key, or before the later tick it
// promised (nothing_due_before), so the call gives the browser its turn until
// then: the page is drawn, keys, touches and pads come in (each wakes the
// wait), and an idle menu wakes only for its colour steps.
#include <emscripten.h>

#include <algorithm>
#include <optional>

#include "backend.h"
#include "platform/bios_clock.h"
#include "platform/idle_watch.h"

namespace platform::web {
namespace {

constexpr std::uint64_t NO_DEADLINE = ~std::uint64_t{0};

// A program that polls without end while changing what it shows still gives
// the browser its turn now and then.
constexpr int BUSY_POLLS_BEFORE_A_TURN = 100000;

int& busy_polls() {
    static int polls = 0;
    return polls;
}

// Sleeps until the page's clock reaches `deadline_ms` (or, below zero, until
// woken), or a key wakes it. The page tells what the program waits for, so a
// test can move its clock straight there.
EM_ASYNC_JS(void, sleep_in_page, (double deadline_ms), { await Module.quarryfall.idle(deadline_ms); });
EM_JS(void, wake_page_sleeper, (), { Module.quarryfall.wake(); });

void idle_until(std::uint64_t deadline) {
    present_if_changed();
    busy_polls() = 0;
    sleep_in_page(deadline == NO_DEADLINE ? -1.0 : milliseconds_at(deadline));
    if (break_noted()) run_break_handler();
}

BiosTime time_now() { return bios_time_at(cycles_now() % CYCLES_PER_REAL_DAY); }

// Where a wait that found nothing new may end: the next tick, or the start
// of the tick the program promised (a tick past the day's last: midnight).
std::uint64_t end_of_nothing_new(std::uint64_t now) {
    const std::uint64_t next_tick = start_of_next_tick(now);
    const std::optional<std::uint32_t> promised = promised_tick();
    if (!promised) return next_tick;
    const std::uint64_t midnight = now - now % CYCLES_PER_REAL_DAY;
    const std::uint64_t promised_start =
        *promised < TICKS_PER_DAY ? std::uint64_t{*promised} * CYCLES_PER_TICK : CYCLES_PER_REAL_DAY;
    return std::max(next_tick, midnight + promised_start);
}

// A key test or a clock read: when the program sees nothing new, it waits
// for the next tick or the promised one.
void poll() {
    if (break_noted()) run_break_handler();
    const std::uint64_t now = cycles_now();
    if (poll_finds_nothing_new(bios_time_at(now % CYCLES_PER_REAL_DAY).tick, type_ahead_holds_key()))
        idle_until(end_of_nothing_new(now));
    else if (++busy_polls() > BUSY_POLLS_BEFORE_A_TURN)
        idle_until(start_of_next_tick(now));
}

}  // namespace

void wake_idle_wait() { wake_page_sleeper(); }

}  // namespace platform::web

namespace platform {

using namespace web;

bool key_waiting() {
    poll();
    return type_ahead_holds_key();
}

std::uint8_t read_key() {
    if (break_noted()) run_break_handler();
    while (!type_ahead_holds_key()) idle_until(NO_DEADLINE);
    return read_key_byte();
}

std::uint32_t tick_count() {
    poll();
    return time_now().tick;
}

std::uint32_t seconds_of_day() {
    if (break_noted()) run_break_handler();
    return time_now().second;
}

void delay_ms(unsigned milliseconds) {
    const std::uint64_t end = cycles_now() + std::uint64_t{milliseconds} * PIT_HZ / 1000;
    while (cycles_now() < end) idle_until(end);
}

}  // namespace platform
