// When the program is only waiting: what the back-ends ask before they let
// time pass or sleep. Game code never includes this header.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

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
