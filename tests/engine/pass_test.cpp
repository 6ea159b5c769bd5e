// The pass of the rules: levels, scoring, gravity, side steps, turns, the
// keys' decisions and the practice sizes, on the engine alone.
#include "engine/pass.h"

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"

namespace {

// Runs the pass on a 10 by 20 field at level 1, where the fall delay is 15.
class PassTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        set_up_field(10, 20);
    }

    // The spawn does not draw the piece layer, so the helper draws it itself.
    void spawn(int shape) {
        game.current_shape = shape;
        ASSERT_EQ(spawn_piece(game, game.spawn_column, SPAWN_ROW, shape), SpawnResult::PLACED);
        draw_piece_layer(game);
    }
};

TEST(LevelTable, FallDelaysIncludingTheTopLevel) {
    // Ten delays, for levels 0 to 9.
    const int expected[] = {20, 15, 10, 9, 8, 7, 6, 5, 4, 3};
    for (int level = 0; level <= MAX_LEVEL; ++level) EXPECT_EQ(level_fall_delay(level), expected[level]) << level;
}

TEST_F(PassTest, AGameStartsFromItsSettingsOrFromARecordingsHeader) {
    settings.start_level = 4;
    settings.field_width = 7;
    settings.field_height = 12;
    // A start from settings takes level 4 and its delay of 8. Width 7 gives spawn column 1.
    start_game(game, start_of_settings(settings, level_fall_delay(4)));
    EXPECT_EQ(game.level, 4);
    EXPECT_EQ(game.fall_delay, 8);
    EXPECT_EQ(game.field_width, 7);
    EXPECT_EQ(game.field_height, 12);
    EXPECT_EQ(game.spawn_column, 1);
    EXPECT_EQ(game.bounce_interval, 1);

    game.score = 99;
    game.bounce_interval = 5;
    game.bounce_rise_count = 2;
    // The starting level is −1, the fall delay 25 and the width 20. Score, bounce interval and
    // rise count left over from the last game are reset.
    start_game(game, GameStart{-1, 25, 20, 25});
    EXPECT_EQ(game.level, -1);
    EXPECT_EQ(game.fall_delay, 25);
    EXPECT_EQ(game.field_width, 20);
    EXPECT_EQ(game.spawn_column, 8);
    EXPECT_EQ(game.score, 0u);
    EXPECT_EQ(game.bounce_interval, 1);
    EXPECT_EQ(game.bounce_rise_count, 0);
}

TEST_F(PassTest, EveryLevelThresholdFromLevelZero) {
    struct Case {
        int rows;
        int level;
    };
    // From level 0, row 50 brings level 1, and each row after it adds a level up to 5 at row 54.
    // Levels 6 to 9 follow at rows 60 to 63, and level 9 still holds at row 200.
    const Case cases[] = {{49, 0}, {50, 1}, {51, 2}, {52, 3}, {53, 4}, {54, 5},
                          {59, 5}, {60, 6}, {61, 7}, {62, 8}, {63, 9}, {200, 9}};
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
    // The 200 rows score 10 points each, which makes 2000.
    EXPECT_EQ(game.score, 2000u);
}

TEST_F(PassTest, TwoRowsFromFortyNineRaiseTheLevelTwice) {
    game.level = 0;
    game.fall_delay = 20;
    game.lines_cleared = 49;
    settle_row(19);
    settle_row(18);
    // Both full rows go in one call, which passes the thresholds at 50 and 51, so the level
    // becomes 2 with delay 10.
    clear_full_rows(game);
    EXPECT_EQ(game.lines_cleared, 51);
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(game.fall_delay, 10);
    EXPECT_EQ(settled_count(), 0);
}

TEST_F(PassTest, PracticeNeverChangesLevel) {
    game.config.practice = true;
    // In practice all 300 rows are counted, yet the level and its delay of 15 stay as they were.
    for (int i = 0; i < 300; ++i) count_cleared_row(game);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.fall_delay, 15);
    EXPECT_EQ(game.lines_cleared, 300);
}

TEST_F(PassTest, ADroppedPieceClearingARowScoresTwelve) {
    // Shape 0 at spawn column 3 fills the gap in columns 3 to 6 when dropped.
    settle_row(19, {3, 4, 5, 6});
    settle(0, 18);
    spawn(0);
    press(settings.keys[ACTION_DROP]);
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    EXPECT_EQ(game.score, 12u);
    EXPECT_EQ(game.lines_cleared, 1);
    EXPECT_FALSE(game.drop_bonus);
    EXPECT_EQ(settled_row(19), "#.........");  // the row above came down
    EXPECT_EQ(settled_count(), 1);
    EXPECT_EQ(blocks()[0], XY(3, 0));  // the next piece is in
}

TEST_F(PassTest, ABlockedSpawnEndsTheGame) {
    // Column 3 is settled from row 1 down. The new piece still fits in row 0, but the pending fall
    // locks it there, and the next spawn then finds (3, 0) taken.
    for (int y = 1; y < 20; ++y) settle(3, y);
    spawn(0);
    game.pending_step = STEP_FALL;
    EXPECT_EQ(advance_pass(game), PassEnd::GAME_OVER);
}

// What follows a piece at rest is the game's call when it has one: the pass
// then goes on, or ends where the call says.
TEST_F(PassTest, TheRestCallTakesThePlaceOfTheLandingSequence) {
    spawn(0);
    int calls = 0;
    PassEnd answer = PassEnd::CUT_SHORT;
    // The call sees the piece already landed, and its answer becomes the pass's end.
    game.calls.piece_at_rest = [&](Game& g) {
        ++calls;
        EXPECT_TRUE(g.landed);
        return answer;
    };
    press(settings.keys[ACTION_DROP]);
    // With the call in place nothing is locked and no score is given.
    EXPECT_EQ(advance_pass(game), PassEnd::CUT_SHORT);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(settled_count(), 0) << "not locked";
    EXPECT_EQ(game.score, 0u);

    // Left at rest, the piece is asked about again in the next pass, which
    // then goes on to its frame.
    answer = PassEnd::GO_ON;
    EXPECT_EQ(advance_pass(game), PassEnd::GO_ON);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(game.landed);
    EXPECT_EQ(settled_count(), 0);
}

TEST_F(PassTest, OneDownRestartsTheGravityDelay) {
    use_clock();
    spawn(0);
    now = 1000;  // well past one delay
    game.fall_timer = 0;
    // One-down makes the step pending and restarts fall_timer at now.
    press(settings.keys[ACTION_ONE_DOWN]);
    EXPECT_EQ(game.pending_step, STEP_FALL);
    EXPECT_EQ(game.fall_timer, 1000u);
    game.pending_step = STEP_NONE;
    // With the delay of 15 counted from 1000, gravity is next due at 1015.
    EXPECT_FALSE(gravity_due(game, 1014));
    EXPECT_TRUE(gravity_due(game, 1015));
    EXPECT_EQ(game.pending_step, STEP_FALL);
}

TEST_F(PassTest, GravityWaitsWhileABounceIsUnderWayAndSurvivesMidnight) {
    spawn(0);
    game.fall_timer = 100;
    game.piece.bounce_phase = BOUNCE_PHASE_RISING;
    // While a rise is under way, gravity waits even 100 ticks after its timer.
    EXPECT_FALSE(gravity_due(game, 200));
    game.piece.bounce_phase = BOUNCE_PHASE_NONE;
    EXPECT_TRUE(gravity_due(game, 200));
    game.fall_timer = 1000;
    // A reading below fall_timer moves the timer to that reading and reports nothing due.
    EXPECT_FALSE(gravity_due(game, 5));  // the count wrapped: the clock starts again
    EXPECT_EQ(game.fall_timer, 5u);
}

TEST_F(PassTest, ASideStepIsNotTakenInThePassThatLands) {
    // The piece lies on the floor row, so the pending fall lands it.
    set_piece({{3, 19}, {4, 19}, {5, 19}, {6, 19}}, 2);
    game.pending_step = STEP_FALL;
    game.pending_move = MOVE_RIGHT;
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    // It locked where it stood. The pending right step was dropped and cleared, not carried over
    // to the new piece.
    EXPECT_EQ(settled_row(19), "...####...");
    EXPECT_EQ(blocks()[0], XY(3, 0));  // nor does the new piece take it
    EXPECT_EQ(game.pending_move, MOVE_NONE);

    // A piece that does not land takes it.
    game.pending_move = MOVE_RIGHT;
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    // The new piece does not land in this pass, so it takes the step from column 3 to 4.
    EXPECT_EQ(blocks()[0], XY(4, 0));
}

TEST_F(PassTest, TheKeysDecisions) {
    struct Case {
        KeyCode code;
        bool practice;
        KeyEffect effect;
    };
    // Quit and pause come whatever the mode. The resize keys count only in practice, and 'r' does
    // nothing while it is not the rotate key.
    const Case cases[] = {
        {'q', false, KeyEffect::QUIT},  {0x1B, false, KeyEffect::QUIT}, {'p', false, KeyEffect::PAUSE},
        {'r', false, KeyEffect::NONE},  {'a', false, KeyEffect::NONE},  {'a', true, KeyEffect::RESIZE},
        {'d', true, KeyEffect::RESIZE}, {'w', true, KeyEffect::RESIZE}, {'x', true, KeyEffect::RESIZE},
        {'z', true, KeyEffect::NONE},   {'Q', false, KeyEffect::NONE},  // compared lower-cased by the caller
    };
    // A spawned piece gives the keys something to act on.
    spawn(1);
    for (const Case& c : cases) {
        game.config.practice = c.practice;
        EXPECT_EQ(apply_key(game, c.code), c.effect) << std::hex << c.code;
    }
}

TEST_F(PassTest, RotateOnRTurnsTheViewOnlyForTheSquare) {
    settings.keys[ACTION_ROTATE] = 'r';
    // Shape 6 has no rotation, so the rotate key only changes the view. Shape 1 turns as well.
    spawn(6);
    const std::vector<XY> square = blocks();
    press('r');
    EXPECT_EQ(game.view, 1);
    EXPECT_EQ(blocks(), square);

    spawn(1);
    const std::vector<XY> before = blocks();
    press('r');
    EXPECT_EQ(game.view, 1);
    EXPECT_NE(blocks(), before);
}

TEST_F(PassTest, AlternatingShapesSwitchBetweenTwoOrientations) {
    spawn(0);
    const std::vector<XY> lying = blocks();
    ASSERT_FALSE(rotate_piece(game));
    // The first turn is counter-clockwise about block 2 at (4, 0), which stands the piece up in
    // column 4. rotation_phase goes from 19 to 0.
    EXPECT_EQ(blocks(), (std::vector<XY>{{4, 1}, {4, 0}, {4, -1}, {4, -2}}));  // first turn ccw
    EXPECT_EQ(game.piece.rotation_phase, 0);
    ASSERT_FALSE(rotate_piece(game));
    EXPECT_EQ(blocks(), lying);
    EXPECT_EQ(game.piece.rotation_phase, 1);
}

TEST_F(PassTest, SteppingShapesTurnAQuarterEachPress) {
    spawn(1);
    // All blocks move down five rows together.
    game.piece.blocks[1].y += 5;  // room to turn
    for (int k = 2; k <= 4; ++k) game.piece.blocks[static_cast<std::size_t>(k)].y += 5;
    const std::vector<XY> start = blocks();
    for (int press = 1; press <= 4; ++press) {
        rotate_piece(game);
        // Four quarter turns bring the piece back to its start, and none of the first three does.
        EXPECT_EQ(blocks() == start, press == 4) << "press " << press;
    }
}

TEST_F(PassTest, ARefusedTurnLeavesThePieceAsItWas) {
    spawn(0);
    // (4, 1) is where the counter-clockwise turn would put block 1.
    settle(4, 1);
    const std::vector<XY> before = blocks();
    rotate_piece(game);
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(game.piece.rotation_phase, 19);
    // The layer still holds the piece at its old cells.
    EXPECT_EQ(grid_cell(game.piece_layer, 3, 0), 12);
}

TEST_F(PassTest, ThePracticeSizesStopAtTheirBounds) {
    struct Case {
        int width, height;
        KeyCode code;
        bool resized;
        int new_width, new_height;
    };
    // a and d change the width by one, and w and x change the height by one. Width stays within 5
    // to 20 and height within 5 to 25, and any other key gives no size.
    const Case cases[] = {
        {10, 20, 'a', true, 9, 20},  {10, 20, 'd', true, 11, 20}, {10, 20, 'w', true, 10, 19},
        {10, 20, 'x', true, 10, 21}, {5, 20, 'a', false, 0, 0},   {20, 20, 'd', false, 0, 0},
        {10, 5, 'w', false, 0, 0},   {10, 25, 'x', false, 0, 0},  {10, 20, 'z', false, 0, 0},
    };
    for (const Case& c : cases) {
        game.field_width = static_cast<std::int16_t>(c.width);
        game.field_height = static_cast<std::int16_t>(c.height);
        const std::optional<FieldSize> size = practice_resize_target(game, c.code);
        ASSERT_EQ(size.has_value(), c.resized) << c.width << "x" << c.height << " " << static_cast<char>(c.code);
        if (!size) continue;
        EXPECT_EQ(size->width, c.new_width);
        EXPECT_EQ(size->height, c.new_height);
    }
    game.field_width = 10;
    game.field_height = 20;
    // resize_field only changes the size and empties the grids, leaving the caller to allocate
    // them again.
    resize_field(game, {12, 7});
    EXPECT_EQ(game.field_width, 12);
    EXPECT_EQ(game.field_height, 7);
    EXPECT_TRUE(game.settled_grid.cells.empty()) << "the grids are the caller's to take again";
}

TEST_F(PassTest, StartingRowsFillTheBottomRowsOnly) {
    settings.starting_rows = 3;
    // With three starting rows only rows 17 to 19 may hold cells, and they are filled in part:
    // more than none and fewer than all 30.
    fill_starting_rows(game);
    for (int y = 0; y < 17; ++y) EXPECT_EQ(settled_row(y), "..........") << y;
    int filled = 0;
    for (int y = 17; y < 20; ++y)
        for (int x = 0; x < 10; ++x) filled += grid_cell(game.settled_grid, x, y) != 0;
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 30);
}

}  // namespace
