/*
 * Holds the fixed table of the 31 shape definitions and the rules that choose among them: which
 * way each shape turns, which shapes a game's settings let in, a random draw from that set, and
 * the colour a shape's blocks get. build_enabled_shapes must run before pick_random_shape. The
 * draw reduces the generator's next number modulo the enabled count, and that count is never zero
 * after a build, because an empty selection falls back to the basic shapes.
 */
#include "engine/shapes.h"

// block count, colour, pivot block, grey, block offsets (block 1 first).
// The table keeps its columns by hand.
// clang-format off
const std::array<ShapeDef, SHAPE_COUNT> SHAPE_TABLE = {{
    {4, 12, 2, 19, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}},  // 0
    {4,  9, 2, 20, {{{0, 0}, {1, 0}, {2, 0}, {2, 1}}}},  // 1
    {4, 14, 2, 21, {{{0, 0}, {1, 0}, {2, 0}, {0, 1}}}},  // 2
    {4, 10, 4, 22, {{{0, 1}, {0, 2}, {1, 0}, {1, 1}}}},  // 3
    {4, 11, 2, 23, {{{0, 0}, {0, 1}, {1, 1}, {1, 2}}}},  // 4
    {4,  8, 4, 24, {{{0, 0}, {1, 0}, {2, 0}, {1, 1}}}},  // 5
    {4,  1, 4, 25, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},  // 6
    {5, 10, 2, 19, {{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}}}},  // 7
    {5, 13, 3, 20, {{{2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}}}},  // 8
    {5, 14, 3, 21, {{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 2}}}},  // 9
    {3, 15, 1, 22, {{{0, 0}, {1, 0}, {0, 1}}}},  // 10
    {5, 13, 3, 23, {{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}}}},  // 11
    {5, 12, 3, 24, {{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 2}}}},  // 12
    {6, 10, 4, 25, {{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {0, 2}, {1, 2}}}},  // 13
    {6, 14, 4, 19, {{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}, {2, 2}}}},  // 14
    {3, 15, 2, 20, {{{0, 1}, {1, 0}, {2, 1}}}},  // 15
    {4,  9, 2, 21, {{{0, 1}, {1, 0}, {2, 0}, {2, 1}}}},  // 16
    {4, 13, 3, 22, {{{0, 0}, {0, 1}, {1, 0}, {2, 1}}}},  // 17
    {2, 14, 1, 23, {{{0, 0}, {2, 0}}}},  // 18
    {3, 12, 1, 24, {{{0, 1}, {0, 2}, {1, 0}}}},  // 19
    {3, 14, 2, 25, {{{0, 0}, {1, 1}, {1, 2}}}},  // 20
    {2, 10, 1, 19, {{{0, 1}, {1, 0}}}},  // 21
    {2,  9, 1, 20, {{{0, 0}, {1, 0}}}},  // 22
    {3, 11, 2, 21, {{{0, 0}, {1, 0}, {2, 0}}}},  // 23
    {3, 14, 2, 22, {{{0, 2}, {1, 1}, {2, 0}}}},  // 24
    {4, 12, 3, 23, {{{0, 2}, {1, 0}, {1, 1}, {2, 1}}}},  // 25
    {4,  9, 3, 24, {{{0, 1}, {1, 0}, {1, 1}, {2, 2}}}},  // 26
    {5,  8, 3, 25, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}}},  // 27
    {5, 10, 2, 19, {{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}}}},  // 28
    {4, 11, 2, 20, {{{0, 0}, {1, 1}, {2, 1}, {2, 2}}}},  // 29
    {4, 13, 3, 21, {{{0, 1}, {0, 2}, {1, 1}, {2, 0}}}},  // 30
}};
// clang-format on

RotationKind rotation_kind(int shape) {
    // SQUARE_SHAPE is matched first. The seven listed shapes swap between two positions, and every
    // other shape index, including one outside 0..30, turns a step at a time.
    switch (shape) {
        case SQUARE_SHAPE: return RotationKind::NONE;
        case 0:
        case 3:
        case 4:
        case 8:
        case 9:
        case 21:
        case 22: return RotationKind::ALTERNATE;
        default: return RotationKind::STEP;
    }
}

void build_enabled_shapes(const Settings& settings, EnabledShapes& enabled) {
    // The set is cleared before it is filled, so a second build replaces the first instead of
    // adding to it. The loop counts upward, so the shapes stay in ascending order.
    enabled = EnabledShapes{};
    for (int shape = 0; shape < SHAPE_COUNT; ++shape)
        if (shape_takes_part(settings, shape)) enabled.shapes[enabled.count++] = static_cast<std::uint8_t>(shape);
    // A hand-edited file may switch every shape off; a game needs pieces.
    if (enabled.count == 0)
        for (int shape = 0; shape < BASIC_SHAPE_COUNT; ++shape)
            enabled.shapes[enabled.count++] = static_cast<std::uint8_t>(shape);
}

// For example, with enabled shapes {0, 2, 5} and a draw of 7, 7 % 3 = 1 picks shape 2. The draw is
// never negative, so the index stays in range as long as count is above zero.
int pick_random_shape(const EnabledShapes& enabled, RandomGenerator& random) {
    return enabled.shapes[static_cast<std::size_t>(next_random(random) % enabled.count)];
}

// The shape number indexes SHAPE_TABLE without a check. Only a colour_mode of exactly 1 gives the
// colour; any other value, 2 included, gives the grey.
std::uint8_t shape_colour(int shape, std::uint16_t colour_mode) {
    const ShapeDef& def = SHAPE_TABLE[static_cast<std::size_t>(shape)];
    return switched_on(colour_mode) ? def.colour : def.grey;
}
