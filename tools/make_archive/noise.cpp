/*
 * Supplies the deterministic randomness the painters draw on: a generator advanced through an Rng
 * the caller owns, a stateless hash of integer lattice points, and noise built on that hash.
 * value_noise blends the hashed values at the four corners around a point, fbm sums octaves of it
 * on turned and shifted coordinates, and worley finds the jittered lattice points nearest a
 * position. Every result depends only on the arguments and the seed, so repeated calls give the
 * same values.
 */
#include "make_archive/noise.h"

#include <algorithm>
#include <cmath>

namespace archive_maker {

// Each call adds a fixed step to state, mixes the sum and keeps the top 32 bits of the 64-bit
// result, so the same starting state always yields the same sequence.
std::uint32_t next_u32(Rng& rng) {
    std::uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

// The top 24 bits fit a float's mantissa exactly, so dividing by 2^24 gives values from 0 up to 1
// - 2^-24 and never 1.
float next_unit(Rng& rng) { return static_cast<float>(next_u32(rng) >> 8) / 16777216.0f; }

float next_range(Rng& rng, float low, float high) { return low + (high - low) * next_unit(rng); }

// Requires high >= low; for example, next_int(rng, 3, 5) reduces the draw modulo 3 and adds 3.
int next_int(Rng& rng, int low, int high) {
    return low + static_cast<int>(next_u32(rng) % static_cast<std::uint32_t>(high - low + 1));
}

// Holds no state, so a cell and seed always give the same value, which lets neighbouring
// value_noise and worley lookups agree on the corners they share.
std::uint32_t hash_2d(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float hash_unit(int x, int y, std::uint32_t seed) { return static_cast<float>(hash_2d(x, y, seed) >> 8) / 16777216.0f; }

// Requires edge0 != edge1; x at or below edge0 gives 0 and x at or above edge1 gives 1.
float smoothstep(float edge0, float edge1, float x) {
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float mix(float a, float b, float t) { return a + (b - a) * t; }

// The weights use the fade 6t^5 - 15t^4 + 10t^3, whose first and second derivatives vanish on
// lattice lines, so no creases show where cells meet; at integer x and y the result is exactly
// that corner's hash.
float value_noise(float x, float y, std::uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * tx * (tx * (tx * 6.0f - 15.0f) + 10.0f);
    const float sy = ty * ty * ty * (ty * (ty * 6.0f - 15.0f) + 10.0f);
    const float top = mix(hash_unit(ix, iy, seed), hash_unit(ix + 1, iy, seed), sx);
    const float bottom = mix(hash_unit(ix, iy + 1, seed), hash_unit(ix + 1, iy + 1, seed), sx);
    return mix(top, bottom, sy);
}

// Each octave uses its own seed offset, and dividing by the summed amplitudes keeps the result in
// value_noise's range whatever the octave count; three octaves, for example, divide by 1 + 0.5 +
// 0.25 = 1.75.
float fbm(float x, float y, std::uint32_t seed, int octaves) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(x, y, seed + 101u * static_cast<std::uint32_t>(i));
        total += amplitude;
        amplitude *= 0.5f;
        // A slight turn between octaves hides the lattice.
        const float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
        // The matrix scales by 2 (the square root of 1.6² + 1.2²) as it turns, which doubles the
        // frequency for the next octave, and the offsets keep the octaves from sharing an origin.
        x = nx + 17.3f;
        y = ny + 5.1f;
    }
    return sum / total;
}

// Searches the 3 x 3 block of cells around the point, each holding one point jittered inside its
// cell by two hashes with different seeds; the 1e9 starting distances make the first candidate
// always win.
Worley worley(float x, float y, std::uint32_t seed) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    Worley result{1e9f, 1e9f, 0, 0};
    for (int cy = iy - 1; cy <= iy + 1; ++cy) {
        for (int cx = ix - 1; cx <= ix + 1; ++cx) {
            const float px = static_cast<float>(cx) + hash_unit(cx, cy, seed);
            const float py = static_cast<float>(cy) + hash_unit(cx, cy, seed ^ 0x5bd1e995u);
            const float d = std::hypot(px - x, py - y);
            if (d < result.nearest) {
                // The old nearest is demoted, so second stays the second-smallest distance seen so
                // far.
                result.second = result.nearest;
                result.nearest = d;
                result.cell_x = cx;
                result.cell_y = cy;
            } else if (d < result.second) {
                result.second = d;
            }
        }
    }
    return result;
}

}  // namespace archive_maker
