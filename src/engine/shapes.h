// The 31 built-in shapes, how each turns, and the set that takes part in a game.
#pragma once

#include <array>
#include <cstdint>

#include "engine/random.h"
#include "engine/settings.h"

constexpr int BASIC_SHAPE_COUNT = 7;
// The square: the Rotate key leaves it alone.
constexpr int SQUARE_SHAPE = 6;
constexpr int MAX_SHAPE_OFFSETS = 13;

struct ShapeOffset {
    std::int8_t dx = 0, dy = 0;  // columns right, rows down from the spawn cell
};

struct ShapeDef {
    std::uint8_t block_count;
    std::uint8_t colour;                                 // in the colour look
    std::uint8_t pivot;                                  // 1-based block the shape turns about
    std::uint8_t grey;                                   // in the greyscale look
    std::array<ShapeOffset, MAX_SHAPE_OFFSETS> offsets;  // block k is offsets[k - 1]
};

extern const std::array<ShapeDef, SHAPE_COUNT> SHAPE_TABLE;

enum class RotationKind { NONE, ALTERNATE, STEP };
RotationKind rotation_kind(int shape);

struct EnabledShapes {
    std::array<std::uint8_t, SHAPE_COUNT> shapes{};  // ascending shape numbers
    std::int16_t count = 0;
    bool operator==(const EnabledShapes&) const = default;
};

// The shapes whose flag's low byte is 1. A settings record that enables no
// shape at all still plays with the seven basic shapes.
void build_enabled_shapes(const Settings& settings, EnabledShapes& enabled);

int pick_random_shape(const EnabledShapes& enabled, RandomGenerator& random);

// The block colour of a shape: its colour in the colour look (mode 1), its
// grey otherwise.
std::uint8_t shape_colour(int shape, std::uint16_t colour_mode);
