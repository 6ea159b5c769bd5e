// The BIOS clock read off the page's monotonic clock, which the page sets
// going from the time of day it started at: the game's ticks follow the wall
// clock, and never jump when the computer's clock is put right.
#include <emscripten.h>

#include <cmath>

#include "backend.h"
#include "platform/bios_clock.h"

namespace platform::web {
namespace {

constexpr double CYCLES_PER_MILLISECOND = PIT_HZ / 1000.0;

// Milliseconds since the local midnight before the page started.
EM_JS(double, page_clock_ms, (), { return Module.quarryfall.clockMs(); });

}  // namespace

std::uint64_t cycles_now() {
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, page_clock_ms()) * CYCLES_PER_MILLISECOND));
}

double milliseconds_at(std::uint64_t cycles) { return static_cast<double>(cycles) / CYCLES_PER_MILLISECOND; }

}  // namespace platform::web
