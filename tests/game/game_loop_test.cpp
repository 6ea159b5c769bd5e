// The game loop around the rules: its keys as read, the pause and the
// practice resize with its new grids.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include "engine/bombs.h"
#include "game/game_fixture.h"
#include "screen/field_renderer.h"

namespace {

class GameLoopTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        set_up_field(10, 20);
    }

    void spawn(int shape) {
        game.current_shape = shape;
        ASSERT_EQ(spawn_piece(game, game.spawn_column, SPAWN_ROW, shape), SpawnResult::PLACED);
        draw_piece_layer(game);
    }

    // Colour-10 pixels in a box of the display (the pause text's colour).
    static int pixels_of_colour(std::uint8_t colour, int x1, int y1, int x2, int y2) {
        int count = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                count += platform::video_memory()[static_cast<std::size_t>(y * 320 + x)] == colour;
        return count;
    }
};

TEST_F(GameLoopTest, UpperCaseKeysActLikeLowerCase) {
    struct Case {
        const char* script;
        PassEnd end;
        int view;
    };
    const Case cases[] = {
        {"key Q\n", PassEnd::QUIT, 0},
        {"key q\n", PassEnd::QUIT, 0},
        {"key esc\n", PassEnd::QUIT, 0},
        {"key R\n", PassEnd::GO_ON, 1},
        {"key P\nwait 3\nkey z\n", PassEnd::GO_ON, 0},
    };
    spawn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        start_headless(std::string(c.script) + "wait 100\n");
        game.view = 0;
        Recorder unrecorded;
        EXPECT_EQ(key_phase(game, unrecorded), c.end);
        EXPECT_EQ(game.view, c.view);
        EXPECT_FALSE(platform::key_waiting());  // the pause took its key
    }
    EXPECT_GT(pixels_of_colour(PAUSE_TEXT_COLOUR, 125, 100, 190, 104), 0);
}

TEST_F(GameLoopTest, PracticeResizeEmptiesTheFieldAndStartsAtColumnZero) {
    game.config.practice = true;
    spawn(0);
    settle(0, 19);
    game.score = 40;
    game.lines_cleared = 4;
    game.next_shape = 2;
    game.fall_timer = 0;
    platform::delay_ms(1000);

    EXPECT_EQ(handle_key(game, 'd'), PassEnd::GO_ON);
    EXPECT_EQ(game.field_width, 11);
    EXPECT_EQ(game.settled_grid.cells.size(), 11u * 20u);
    EXPECT_EQ(settled_count(), 0);
    EXPECT_EQ(game.current_shape, 2);
    EXPECT_EQ(blocks()[0], XY(0, 0));
    EXPECT_EQ(game.spawn_column, 3);
    EXPECT_EQ(game.fall_timer, ticks_now());
    EXPECT_EQ(game.score, 40u);
    EXPECT_EQ(game.lines_cleared, 4);
    EXPECT_EQ(game.level, 1);

    handle_key(game, 'w');
    EXPECT_EQ(game.field_height, 19);
    handle_key(game, 'x');
    handle_key(game, 'x');
    EXPECT_EQ(game.field_height, 21);
}

TEST_F(GameLoopTest, ResizeKeysStopAtTheBoundsAndOutsidePractice) {
    game.config.practice = true;
    resize_field(game, {5, 20});
    take_grids(game);
    game.spawn_column = spawn_column(5);
    spawn(0);
    settle(0, 19);
    EXPECT_FALSE(practice_resize(game, 'a'));
    EXPECT_EQ(game.field_width, 5);
    EXPECT_EQ(settled_count(), 1);

    game.config.practice = false;
    handle_key(game, 'd');
    EXPECT_EQ(game.field_width, 5);
    EXPECT_EQ(settled_count(), 1);
}

// The game's calls draw a blast over the frame and wait with it; gravity
// counts from the end of the wait.
TEST_F(GameLoopTest, ABombsBlastIsShownOverTheFrameAndRestartsGravity) {
    settings.bombs = 1;
    settle(3, 10);
    set_piece({{3, 8}, {3, 9}});
    make_bomb();
    platform::delay_ms(1000);
    game.fall_timer = 0;
    game.pending_step = STEP_FALL;
    fall_phase(game);
    EXPECT_EQ(grid_cell(game.settled_grid, 3, 10), 0);
    EXPECT_EQ(game.fall_timer, ticks_now());
    EXPECT_GT(game.fall_timer, 18u);
    // The frame on screen is the blast over cell (3, 10): 11 x 10 pixels.
    const int left = 105 + 3 * 11, top = 1 + 10 * 10;
    EXPECT_EQ(platform::video_memory()[static_cast<std::size_t>(top * 320 + left + 4)], BLAST_TILE[0][4]);
}

}  // namespace
