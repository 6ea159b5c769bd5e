#include "game/game_loop.h"

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"

namespace {

class GameLoopTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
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
            for (int x = x1; x <= x2; ++x) count += video_memory()[static_cast<std::size_t>(y * 320 + x)] == colour;
        return count;
    }
};

TEST(LevelTable, FallDelaysIncludingTheTopLevel) {
    const int expected[] = {20, 15, 10, 9, 8, 7, 6, 5, 4, 3};
    for (int level = 0; level <= MAX_LEVEL; ++level) EXPECT_EQ(level_fall_delay(level), expected[level]) << level;
}

TEST_F(GameLoopTest, EveryLevelThresholdFromLevelZero) {
    struct Case {
        int rows;
        int level;
    };
    const Case cases[] = {{49, 0}, {50, 1}, {51, 2}, {52, 3}, {53, 4}, {54, 5}, {59, 5},
                          {60, 6}, {61, 7}, {62, 8}, {63, 9}, {200, 9}};
    game.level = 0;
    game.fall_delay = 20;
    int rows = 0;
    for (const Case& c : cases) {
        while (rows < c.rows) {
            count_cleared_row(game);
            ++rows;
        }
        EXPECT_EQ(game.level, c.level) << "after " << c.rows << " rows";
        EXPECT_EQ(game.fall_delay, level_fall_delay(c.level)) << "after " << c.rows << " rows";
    }
    EXPECT_EQ(game.score, 2000u);
}

TEST_F(GameLoopTest, TwoRowsFromFortyNineRaiseTheLevelTwice) {
    game.level = 0;
    game.fall_delay = 20;
    game.lines_cleared = 49;
    settle_row(19);
    settle_row(18);
    clear_full_rows(game);
    EXPECT_EQ(game.lines_cleared, 51);
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(game.fall_delay, 10);
    EXPECT_EQ(settled_count(), 0);
}

TEST_F(GameLoopTest, PracticeNeverChangesLevel) {
    game.config.practice = true;
    for (int i = 0; i < 300; ++i) count_cleared_row(game);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.fall_delay, 15);
    EXPECT_EQ(game.lines_cleared, 300);
}

TEST_F(GameLoopTest, ADroppedPieceClearingARowScoresTwelve) {
    settle_row(19, {3, 4, 5, 6});
    settle(0, 18);
    spawn(0);
    handle_key(game, settings.keys[KEY_DROP]);
    ASSERT_EQ(play_pass(game, pictures), PassEnd::GO_ON);
    EXPECT_EQ(game.score, 12u);
    EXPECT_EQ(game.lines_cleared, 1);
    EXPECT_FALSE(game.drop_bonus);
    EXPECT_EQ(settled_row(19), "#.........");  // the row above came down
    EXPECT_EQ(settled_count(), 1);
    EXPECT_EQ(blocks()[0], XY(3, 0));  // the next piece is in
}

TEST_F(GameLoopTest, OneDownRestartsTheGravityDelay) {
    spawn(0);
    platform::delay_ms(2000);  // the clock moves on well past one delay
    game.fall_timer = 0;
    handle_key(game, settings.keys[KEY_ONE_DOWN]);
    const std::uint32_t pressed = ticks_now();
    EXPECT_EQ(game.pending_step, STEP_FALL);
    EXPECT_EQ(game.fall_timer, pressed);
    game.pending_step = STEP_NONE;
    EXPECT_FALSE(gravity_due(game, pressed + 14));
    EXPECT_TRUE(gravity_due(game, pressed + 15));
    EXPECT_EQ(game.pending_step, STEP_FALL);
}

TEST_F(GameLoopTest, GravityWaitsWhileABounceIsUnderWayAndSurvivesMidnight) {
    spawn(0);
    game.fall_timer = 100;
    game.piece.bounce_phase = BOUNCE_PHASE_RISING;
    EXPECT_FALSE(gravity_due(game, 200));
    game.piece.bounce_phase = BOUNCE_PHASE_NONE;
    EXPECT_TRUE(gravity_due(game, 200));
    game.fall_timer = 1000;
    EXPECT_FALSE(gravity_due(game, 5));  // the count wrapped: the clock starts again
    EXPECT_EQ(game.fall_timer, 5u);
}

TEST_F(GameLoopTest, ASideStepIsNotTakenInThePassThatLands) {
    set_piece({{3, 19}, {4, 19}, {5, 19}, {6, 19}}, 2);
    game.pending_step = STEP_FALL;
    game.pending_move = MOVE_RIGHT;
    ASSERT_EQ(play_pass(game, pictures), PassEnd::GO_ON);
    EXPECT_EQ(settled_row(19), "...####...");
    EXPECT_EQ(blocks()[0], XY(3, 0));  // nor does the new piece take it
    EXPECT_EQ(game.pending_move, MOVE_NONE);

    // A piece that does not land takes it.
    game.pending_move = MOVE_RIGHT;
    ASSERT_EQ(play_pass(game, pictures), PassEnd::GO_ON);
    EXPECT_EQ(blocks()[0], XY(4, 0));
}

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

TEST_F(GameLoopTest, RotateOnRTurnsTheViewOnlyForTheSquare) {
    settings.keys[KEY_ROTATE] = 'r';
    spawn(6);
    const std::vector<XY> square = blocks();
    handle_key(game, 'r');
    EXPECT_EQ(game.view, 1);
    EXPECT_EQ(blocks(), square);

    spawn(1);
    const std::vector<XY> before = blocks();
    handle_key(game, 'r');
    EXPECT_EQ(game.view, 1);
    EXPECT_NE(blocks(), before);
}

TEST_F(GameLoopTest, AlternatingShapesSwitchBetweenTwoOrientations) {
    spawn(0);
    const std::vector<XY> lying = blocks();
    ASSERT_FALSE(rotate_piece(game));
    EXPECT_EQ(blocks(), (std::vector<XY>{{4, 1}, {4, 0}, {4, -1}, {4, -2}}));  // first turn ccw
    EXPECT_EQ(game.piece.rotation_phase, 0);
    ASSERT_FALSE(rotate_piece(game));
    EXPECT_EQ(blocks(), lying);
    EXPECT_EQ(game.piece.rotation_phase, 1);
}

TEST_F(GameLoopTest, SteppingShapesTurnAQuarterEachPress) {
    spawn(1);
    game.piece.blocks[1].y += 5;  // room to turn
    for (int k = 2; k <= 4; ++k) game.piece.blocks[static_cast<std::size_t>(k)].y += 5;
    const std::vector<XY> start = blocks();
    for (int press = 1; press <= 4; ++press) {
        rotate_piece(game);
        EXPECT_EQ(blocks() == start, press == 4) << "press " << press;
    }
}

TEST_F(GameLoopTest, ARefusedTurnLeavesThePieceAsItWas) {
    spawn(0);
    settle(4, 1);
    const std::vector<XY> before = blocks();
    rotate_piece(game);
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(game.piece.rotation_phase, 19);
    EXPECT_EQ(grid_cell(game.piece_layer, 3, 0), 12);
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

TEST_F(GameLoopTest, StartingRowsFillTheBottomRowsOnly) {
    settings.starting_rows = 3;
    fill_starting_rows(game);
    for (int y = 0; y < 17; ++y) EXPECT_EQ(settled_row(y), "..........") << y;
    int filled = 0;
    for (int y = 17; y < 20; ++y)
        for (int x = 0; x < 10; ++x) filled += grid_cell(game.settled_grid, x, y) != 0;
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 30);
}

}  // namespace
