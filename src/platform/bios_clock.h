// The BIOS time of day counted in cycles of the timer chip (1193182 a
// second): a tick every 65536 cycles, TICKS_PER_DAY ticks a day. The
// back-ends keep their clocks in cycles since midnight and read the tick and
// the second off them here.
#pragma once

#include <cstdint>

#include "platform.h"

namespace platform {

constexpr std::uint64_t PIT_HZ = 1193182;
constexpr std::uint64_t CYCLES_PER_TICK = 65536;
// The BIOS day: TICKS_PER_DAY whole ticks.
constexpr std::uint64_t CYCLES_PER_BIOS_DAY = TICKS_PER_DAY * CYCLES_PER_TICK;
// A day on the wall clock, a fraction of a second longer.
constexpr std::uint64_t CYCLES_PER_REAL_DAY = 86400 * PIT_HZ;

struct BiosTime {
    std::uint32_t tick = 0;    // ticks since midnight
    std::uint32_t second = 0;  // whole seconds since midnight
};

// The tick and the second at a time of day. In the fraction by which a real
// day outlasts TICKS_PER_DAY ticks the count stays at its last value rather
// than wrap twice.
BiosTime bios_time_at(std::uint64_t cycles_since_midnight);

// Where the tick after the one running at `cycles` starts.
constexpr std::uint64_t start_of_next_tick(std::uint64_t cycles) {
    return (cycles / CYCLES_PER_TICK + 1) * CYCLES_PER_TICK;
}

}  // namespace platform
