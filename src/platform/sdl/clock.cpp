// The BIOS time of day, read off the wall clock: 1193182 / 65536 ticks per
// second since local midnight, so the game's clock agrees with the clock on
// the wall and wraps at midnight as it did under DOS.
#include <time.h>

#include <algorithm>

#include "backend.h"
#include "platform/bios_clock.h"

namespace platform::sdl {
namespace {

constexpr std::uint64_t MICROSECONDS = 1000000;

// Microseconds since local midnight.
std::uint64_t microseconds_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::uint64_t seconds =
        static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59));
    return seconds * MICROSECONDS + static_cast<std::uint64_t>(now.tv_nsec / 1000);
}

// Where a count of the timer chip's cycles falls, in microseconds (rounded
// up).
std::uint64_t microseconds_at(std::uint64_t cycles) { return (cycles * MICROSECONDS + PIT_HZ - 1) / PIT_HZ; }

}  // namespace

ClockReading read_clock() {
    const std::uint64_t now = microseconds_of_day();
    const std::uint64_t cycles = now * PIT_HZ / MICROSECONDS;
    const BiosTime time = bios_time_at(cycles);
    ClockReading reading;
    reading.tick = time.tick;
    reading.second = time.second;
    const std::uint64_t next = microseconds_at(start_of_next_tick(cycles));
    reading.milliseconds_to_next_tick = static_cast<int>(std::max<std::uint64_t>(1, (next - now + 999) / 1000));
    return reading;
}

int milliseconds_until_tick(std::uint32_t tick) {
    const std::uint64_t now = microseconds_of_day();
    const std::uint64_t start =
        tick < TICKS_PER_DAY ? microseconds_at(std::uint64_t{tick} * CYCLES_PER_TICK) : 86400 * MICROSECONDS;
    if (start <= now) return 1;
    return static_cast<int>(std::min<std::uint64_t>((start - now + 999) / 1000, 86400 * 1000));
}

}  // namespace platform::sdl
