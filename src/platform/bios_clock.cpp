/*
 * Turns cycles since midnight into the BIOS tick and second.
 */
#include "bios_clock.h"

#include <algorithm>

namespace platform {

BiosTime bios_time_at(std::uint64_t cycles_since_midnight) {
    // 131072 cycles give tick 2; the second is not clamped.
    const std::uint64_t tick = std::min<std::uint64_t>(cycles_since_midnight / CYCLES_PER_TICK, TICKS_PER_DAY - 1);
    return {static_cast<std::uint32_t>(tick), static_cast<std::uint32_t>(cycles_since_midnight / PIT_HZ)};
}

}  // namespace platform
