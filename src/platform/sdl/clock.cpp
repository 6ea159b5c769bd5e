// The BIOS time of day, read off the wall clock: 1193182 / 65536 ticks per
// second since local midnight, so the game's clock agrees with the clock on
// the wall and wraps at midnight as it did under DOS.
#include <time.h>

#include <algorithm>

#include "backend.h"

namespace platform::sdl {
namespace {

constexpr std::uint64_t PIT_HERTZ = 1193182;
constexpr std::uint64_t TICK_DIVISOR = 65536;
constexpr std::uint64_t MICROSECONDS = 1000000;

// Microseconds since local midnight.
std::uint64_t microseconds_of_day() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    const std::uint64_t seconds = static_cast<std::uint64_t>(
        local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59));
    return seconds * MICROSECONDS + static_cast<std::uint64_t>(now.tv_nsec / 1000);
}

// Where tick n starts, in microseconds since midnight (rounded up).
std::uint64_t tick_start(std::uint64_t tick) {
    return (tick * TICK_DIVISOR * MICROSECONDS + PIT_HERTZ - 1) / PIT_HERTZ;
}

}  // namespace

ClockReading read_clock() {
    const std::uint64_t now = microseconds_of_day();
    const std::uint64_t tick = now * PIT_HERTZ / (TICK_DIVISOR * MICROSECONDS);
    ClockReading reading;
    // A real day holds a fraction more than TICKS_PER_DAY ticks; the BIOS
    // count stops at its last value for that fraction rather than wrap twice.
    reading.tick = static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, TICKS_PER_DAY - 1));
    reading.second = static_cast<std::uint32_t>(now / MICROSECONDS);
    const std::uint64_t next = tick_start(tick + 1);
    reading.milliseconds_to_next_tick =
        static_cast<int>(std::max<std::uint64_t>(1, (next - now + 999) / 1000));
    return reading;
}

}  // namespace platform::sdl
