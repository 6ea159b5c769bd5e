// The rule that recognises a program that is only waiting, and the
// program's promise of when its picture next changes (nothing_due_before),
// both over the display of this thread.
#include "idle_watch.h"

#include <cstring>

#include "machine.h"

namespace platform {

// ---- Polls --------------------------------------------------------------------

namespace {

struct PollWatch {
    bool valid = false;
    std::uint32_t tick = 0;
    bool key_ready = false;
    int repeats = 0;
    std::uint8_t mode = 0;
    std::array<std::uint8_t, VIDEO_BYTES> video{};
    std::array<DacEntry, 256> dac{};
    bool undrawn = false;
    std::vector<std::uint8_t> undrawn_picture;
};

PollWatch& the_poll_watch() {
    thread_local PollWatch watch;
    return watch;
}

// The palette compared as its 768 bytes at once: the watch compares it on
// every poll, where DacEntry's own == would go entry by entry.
static_assert(sizeof(DacEntry) == 3);
bool same_dac(const std::array<DacEntry, 256>& a, const std::array<DacEntry, 256>& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The picture the display shows is the one the watch holds.
bool same_picture(const PollWatch& watch, const Display& d) {
    if (d.undrawn) return watch.undrawn && watch.undrawn_picture == d.undrawn_picture;
    return !watch.undrawn && watch.mode == d.mode && watch.video == d.video && same_dac(watch.dac, d.dac);
}

void watch_picture(PollWatch& watch, const Display& d) {
    watch.undrawn = d.undrawn;
    if (d.undrawn) {
        watch.undrawn_picture = d.undrawn_picture;
        return;
    }
    watch.mode = d.mode;
    watch.video = d.video;
    watch.dac = d.dac;
}

}  // namespace

// ---- The program's promise ---------------------------------------------------

namespace {

struct Promise {
    bool in_force = false;
    std::uint32_t tick = 0;     // nothing changes before it
    std::uint32_t made_at = 0;  // the tick of the last poll before it was made
    bool seen = false;          // a poll since has seen the picture
};

Promise& the_promise() {
    thread_local Promise promise;
    return promise;
}

std::optional<BrokenPromise>& first_broken_promise() {
    thread_local std::optional<BrokenPromise> broken;
    return broken;
}

// A poll that found this tick, a key or not, and the picture changed since
// the last poll or not.
void check_promise(std::uint32_t tick, bool key_ready, bool picture_changed) {
    Promise& p = the_promise();
    if (!p.in_force) return;
    if (key_ready || tick >= p.tick || tick < p.made_at) {
        p.in_force = false;
        return;
    }
    if (picture_changed && p.seen) {
        if (!first_broken_promise()) first_broken_promise() = BrokenPromise{p.tick, tick};
        p.in_force = false;
        return;
    }
    p.seen = true;
}

}  // namespace

void nothing_due_before(std::uint32_t tick) {
    Promise& p = the_promise();
    if (p.in_force && p.tick == tick) return;
    const PollWatch& watch = the_poll_watch();
    p = Promise{true, tick, watch.valid ? watch.tick : 0, false};
}

std::optional<std::uint32_t> promised_tick() {
    const Promise& p = the_promise();
    if (!p.in_force) return std::nullopt;
    return p.tick;
}

std::optional<BrokenPromise> broken_promise() { return first_broken_promise(); }

// ---- Polls, continued ---------------------------------------------------------------

bool poll_finds_nothing_new(std::uint32_t tick, bool key_ready) {
    PollWatch& watch = the_poll_watch();
    const Display& d = the_display();
    const bool same_picture_as_before = watch.valid && same_picture(watch, d);
    check_promise(tick, key_ready, watch.valid && !same_picture_as_before);
    const bool same = same_picture_as_before && watch.tick == tick && watch.key_ready == key_ready && !key_ready;
    if (same) return ++watch.repeats >= 2;
    watch.valid = true;
    watch.tick = tick;
    watch.key_ready = key_ready;
    watch.repeats = 0;
    if (!same_picture_as_before) watch_picture(watch, d);
    return false;
}

void end_promise() { the_promise().in_force = false; }

void reset_poll_watch() {
    the_poll_watch().valid = false;
    end_promise();
}

}  // namespace platform
