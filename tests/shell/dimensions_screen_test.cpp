/*
 * Runs run_dimensions_screen with queued keys, starting from the default field of 10 by 20, and
 * checks only width and height. Each arrow changes one dimension by one, and q, Q or Esc leave.
 * Each limit case presses past the bound and then steps back once, which proves the value stopped
 * at the bound.
 */
#include <gtest/gtest.h>

#include "shell/screen_driver.h"
#include "shell/screens.h"

namespace {

struct SizeCase {
    const char* name;
    std::vector<Key> keys;  // ending with the way out
    int width, height;
};

TEST(DimensionsScreen, ArrowsResizeTheFieldWithinItsBounds) {
    // Eleven rights from 10 stop at 20, then one left gives 19. Six lefts stop at 5, then right
    // gives 6.
    const std::vector<SizeCase> cases = {
        {"q leaves", {ch('q')}, 10, 20},
        {"Q leaves", {ch('Q')}, 10, 20},
        {"esc leaves", {ESC}, 10, 20},
        {"right is wider", {RIGHT, RIGHT, ch('q')}, 12, 20},
        {"left is narrower", {LEFT, ch('q')}, 9, 20},
        {"up adds a row", {UP, ch('q')}, 10, 21},
        {"down removes a row", {DOWN, DOWN, DOWN, ch('q')}, 10, 17},
        {"widest is 20", repeated(RIGHT, 11) + std::vector{LEFT, ESC}, 19, 20},
        {"narrowest is 5", repeated(LEFT, 6) + std::vector{RIGHT, ESC}, 6, 20},
        {"tallest is 25", repeated(UP, 6) + std::vector{DOWN, ESC}, 10, 24},
        {"other keys do nothing", {ch('x'), ENTER, ext(platform::SCAN_HOME), ch('w'), ESC}, 10, 20},
    };
    const ScreenBuffer background{};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_keys(c.keys);
        Settings settings = default_settings();
        Settings expected = settings;
        expected.field_width = static_cast<std::int16_t>(c.width);
        expected.field_height = static_cast<std::int16_t>(c.height);
        // A screen that kept reading keys would run out of script and throw, so no throw means it
        // left.
        EXPECT_NO_THROW(run_dimensions_screen(background, settings)) << "the screen did not leave";
        EXPECT_EQ(settings, expected);
    }
}

TEST(DimensionsScreen, LowestIsFiveRows) {
    // Fourteen downs from 18 would go below zero, but the height stops at 5.
    start_with_keys(repeated(DOWN, 14) + std::vector{ESC});
    Settings settings = default_settings();
    settings.field_height = 18;
    run_dimensions_screen(ScreenBuffer{}, settings);
    EXPECT_EQ(settings.field_height, 5);
}

}  // namespace
