#include "engine/random.h"

// A permuted congruential generator: a 64-bit LCG whose state is scrambled
// on the way out, so that even the low bits (taken by "mod 2") are random.
void seed_random(RandomGenerator& random, std::uint32_t seed) {
    random.state = 0x853C49E6748FEA9BULL ^ seed;
    next_random(random);
}

std::int32_t next_random(RandomGenerator& random) {
    const std::uint64_t old = random.state;
    random.state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    const std::uint32_t value = (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
    return static_cast<std::int32_t>(value >> 1);
}
