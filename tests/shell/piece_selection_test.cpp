/*
 * Drives run_piece_selection with queued keys and checks which shape_enabled flags the space bar
 * switched. The frame starts on shape 7 and moves one shape for left or right, or a row of eight
 * for up and down. It stays between shapes 7 and 30, and shapes 0 to 6 cannot be reached. A flag
 * is switched only when its low byte is 0 or 1, and its high byte is kept.
 */
#include <gtest/gtest.h>

#include "shell/screen_driver.h"
#include "shell/screens.h"

namespace {

struct SelectionCase {
    const char* name;
    std::vector<Key> keys;     // ending with the way out
    std::vector<int> toggled;  // shape numbers whose flag changes
};

// The frame's place shows through the shape that the space bar switches.
TEST(PieceSelection, TheFrameMovesThroughTheShapesInOrderAndStopsAtTheEnds) {
    // Rows hold eight shapes: eight rights from 7 land on 15, and down from 8 lands on 16.
    const std::vector<SelectionCase> cases = {
        {"starts on the first extra shape", {SPACE, ESC}, {7}},
        {"space twice restores", {SPACE, SPACE, ch('q')}, {}},
        {"right steps on", {RIGHT, RIGHT, SPACE, ch('Q')}, {9}},
        {"right from a row's end goes to the next row", repeated(RIGHT, 8) + std::vector{SPACE, ESC}, {15}},
        {"left stays on the first", {LEFT, LEFT, SPACE, ESC}, {7}},
        {"up from the top row goes to the first", {RIGHT, RIGHT, RIGHT, UP, SPACE, ESC}, {7}},
        {"down goes a row on", {RIGHT, DOWN, SPACE, ESC}, {16}},
        {"down from the bottom row goes to the last", {DOWN, DOWN, RIGHT, DOWN, SPACE, ESC}, {30}},
        {"right stays on the last", {DOWN, DOWN, DOWN, RIGHT, RIGHT, SPACE, LEFT, SPACE, ESC}, {30, 29}},
        {"other keys do nothing", {ch('x'), ENTER, ext(platform::SCAN_HOME), SPACE, ESC}, {7}},
    };
    const ScreenBuffer background{};
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_keys(c.keys);
        Settings settings = default_settings();
        Settings expected = settings;
        // XOR with 1 mirrors one press of space, so a shape listed twice would cancel out.
        for (const int shape : c.toggled) expected.shape_enabled[shape] ^= 1;
        EXPECT_NO_THROW(run_piece_selection(background, settings)) << "the screen did not leave";
        EXPECT_EQ(settings, expected);
    }
}

TEST(PieceSelection, OnlyTheTwoValuesOfTheLowByteSwitchAndTheBasicShapesStay) {
    start_with_keys({SPACE, RIGHT, SPACE, RIGHT, SPACE, SPACE, ESC});
    Settings settings = default_settings();
    // Low byte 1 with high byte 1 must become 0x0100: only the low byte switches.
    settings.shape_enabled[7] = 0x0101;
    settings.shape_enabled[8] = 0x0002;  // neither on nor off: left alone
    // Shape 9 is switched twice, so it returns to 0xAB00, its high byte kept through both
    // switches.
    settings.shape_enabled[9] = 0xAB00;
    for (int shape = 0; shape < 7; ++shape) settings.shape_enabled[shape] = 0;
    run_piece_selection(ScreenBuffer{}, settings);
    EXPECT_EQ(settings.shape_enabled[7], 0x0100);
    EXPECT_EQ(settings.shape_enabled[8], 0x0002);
    EXPECT_EQ(settings.shape_enabled[9], 0xAB00);
    for (int shape = 0; shape < 7; ++shape) EXPECT_EQ(settings.shape_enabled[shape], 0);
}

}  // namespace
