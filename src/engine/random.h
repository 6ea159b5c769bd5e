// The engine's one random generator: non-negative numbers, reduced by the
// callers with a remainder. Recordings store what it drew, so its sequence
// is ours to choose.
#pragma once

#include <cstdint>

struct RandomGenerator {
    std::uint64_t state = 0;
    bool operator==(const RandomGenerator&) const = default;
};

void seed_random(RandomGenerator& random, std::uint32_t seed);

// The next number, 0 .. 2^31 - 1.
std::int32_t next_random(RandomGenerator& random);
