// Deterministic randomness for the pictures: a seeded generator, lattice
// hashing, value noise, fractal sums of it and cellular (Worley) noise.
// Nothing here reads the clock, so every build draws the same pictures.
#pragma once

#include <cstdint>

namespace archive_maker {

// splitmix64: small, fast, and good enough to scatter details.
struct Rng {
    std::uint64_t state = 0;
};

std::uint32_t next_u32(Rng& rng);
float next_unit(Rng& rng);                          // [0, 1)
float next_range(Rng& rng, float low, float high);  // [low, high)
int next_int(Rng& rng, int low, int high);          // low .. high inclusive

std::uint32_t hash_2d(int x, int y, std::uint32_t seed);
float hash_unit(int x, int y, std::uint32_t seed);  // [0, 1)

// Smoothly interpolated lattice values in [0, 1), one lattice step per unit.
float value_noise(float x, float y, std::uint32_t seed);

// Octaves of value noise, each twice the frequency and half the amplitude of
// the one before, normalised to [0, 1).
float fbm(float x, float y, std::uint32_t seed, int octaves);

// Cellular noise over jittered lattice points: the distances to the nearest
// and second-nearest points (in lattice units) and the nearest point's cell.
struct Worley {
    float nearest = 0, second = 0;
    int cell_x = 0, cell_y = 0;
};
Worley worley(float x, float y, std::uint32_t seed);

float smoothstep(float edge0, float edge1, float x);
float clamp01(float x);
float mix(float a, float b, float t);

}  // namespace archive_maker
