/*
 * Checks the bouncing rule on a 10 by 20 field with bouncing switched on. A piece given a height
 * rises that many rows after each touch and then falls back, and bounces_left counts down until
 * the piece rests and locks. Some tests drive whole passes with advance_pass and the fixture's
 * clock. Others set bounce_timer and the phase by hand and call bounce_clock, rise_phase and
 * bounce_touch directly. game.bounce_rise_count belongs to the game, not the piece, and one test
 * shows it carrying over from one piece to the next.
 */
#include "engine/bounce.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/engine_fixture.h"

namespace {

class BounceTest : public EngineTest {
protected:
    // The base SetUp installs test_settings, which switches bouncing off, so bouncing is switched
    // on after it. set_up_field then builds the enabled shapes from these settings.
    void SetUp() override {
        EngineTest::SetUp();
        settings.bouncing = 1;
        set_up_field(10, 20);
    }

    // Overrides what make_bouncing set with the given counters, and copies the piece to
    // saved_piece last, so a restore brings the bouncing state back with it. The piece's pivot is
    // 2.
    void set_bouncing_piece(std::initializer_list<Cell> cells, int height, int bounces_left, int phase) {
        set_piece(cells, 2);
        make_bouncing(game.piece, height);
        game.piece.bounces_left = static_cast<std::int16_t>(bounces_left);
        game.piece.bounce_phase = static_cast<BouncePhase>(phase);
        game.saved_piece = game.piece;
    }

    // Block 1's row is the one the frames trace.
    int row() const { return game.piece.blocks[1].y; }
};

// What one pass showed: the tick, the row of block 1, the bounce counters.
using Frame = std::tuple<std::uint32_t, int, int, int>;

// Shape 0 spawns with block 1 at row 0, and fall_timer starts at now, so gravity first fires one
// level 1 delay (15 ticks) later.
TEST_F(BounceTest, TheCourseOfAPieceOfHeightThree) {
    use_clock();
    game.current_shape = 0;
    ASSERT_EQ(spawn_piece(game, game.spawn_column, SPAWN_ROW, 0), SpawnResult::PLACED);
    make_bouncing(game.piece, 3);
    game.fall_timer = now;

    std::vector<Frame> frames;
    std::uint32_t touched = 0;
    std::uint32_t locked = 0;
    // The bound of 400 passes ends the loop even if the piece never locks.
    for (int pass = 0; pass < 400 && locked == 0; ++pass) {
        ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
        // The first point of score is taken as the moment the piece locked.
        if (game.score == 1) {
            locked = now;
            break;
        }
        // make_bouncing gives two bounces, so the first touch is the first pass that finds
        // bounces_left at 1. Frames are timed from that tick.
        if (touched == 0 && game.piece.bounces_left == 1) touched = now;
        if (touched != 0) frames.emplace_back(now - touched, row(), game.piece.bounces_left, game.piece.bounce_phase);
        wait_for_step();
    }
    // That is twenty gravity steps of 15 ticks: nineteen move block 1 from row 0 to row 19, and
    // the twentieth finds the floor.
    EXPECT_EQ(touched, 20u * 15u);  // gravity brought it to the floor
    // Rises wait one bounce interval (1 tick) per row, while falls come one row per pass at the
    // same tick. Phase 3 starts when the third row is reached. The third touch takes bounces_left
    // below zero and the phase back to 0.
    const std::vector<Frame> expected = {
        {0, 19, 1, 4},                                 // first touch
        {1, 18, 1, 4},  {2, 17, 1, 4}, {3, 16, 1, 3},  // three rows up, a tick apart
        {4, 17, 1, 3},  {4, 18, 1, 3}, {4, 19, 1, 3},  // back down at frame speed
        {4, 19, 0, 4},                                 // second touch
        {5, 18, 0, 4},  {6, 17, 0, 4}, {7, 16, 0, 3},  // up again
        {8, 17, 0, 3},  {8, 18, 0, 3}, {8, 19, 0, 3},  // and down
        {8, 19, -1, 0},                                // third touch: it rests
    };
    EXPECT_EQ(frames, expected);
    // The lock comes 15 ticks after the first touch, so the eight ticks of bouncing did not
    // restart the gravity delay.
    EXPECT_EQ(locked, touched + 15);  // locked by the next gravity step
    // The four blocks of shape 0, in columns 3 to 6.
    EXPECT_EQ(settled_row(19), "...####...");
}

// The settled block at (4, 9) is directly above block 2 in the second case. The first case's rise
// would leave the field at the top. Either way rise_phase cannot move the piece, yet with height 2
// the second clock tick already turns the piece to falling back and resets the count to 0.
TEST_F(BounceTest, ARefusedRiseStillCountsTowardsTheHeight) {
    settle(4, 9);
    struct Case {
        const char* name;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"at the top row", {{3, 0}, {4, 0}}},
        {"under a settled block", {{3, 10}, {4, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // set_piece takes an initializer list, so the case's two cells are passed one by one.
        set_piece({c.cells[0], c.cells[1]}, 2);
        make_bouncing(game.piece, 2);
        game.piece.bounces_left = 1;
        game.piece.bounce_phase = BOUNCE_PHASE_RISING;
        game.bounce_rise_count = 0;
        game.bounce_timer = 50;
        const std::vector<XY> before = blocks();
        ASSERT_TRUE(bounce_clock(game, 51));
        EXPECT_EQ(game.pending_step, STEP_RISE);
        rise_phase(game);
        EXPECT_EQ(blocks(), before);
        ASSERT_TRUE(bounce_clock(game, 52));
        EXPECT_EQ(game.piece.bounce_phase, BOUNCE_PHASE_FALLING_BACK);
        EXPECT_EQ(game.bounce_rise_count, 0);
    }
}

// The clock fires only once bounce_interval (1) has passed since bounce_timer, and it moves the
// timer to that tick. A piece in phase NONE gets no step even 400 ticks later.
TEST_F(BounceTest, TheBounceClockWaitsOneIntervalAndIgnoresRestingPieces) {
    set_bouncing_piece({{3, 10}, {4, 10}}, 3, 1, BOUNCE_PHASE_RISING);
    game.bounce_timer = 100;
    EXPECT_FALSE(bounce_clock(game, 100));
    EXPECT_TRUE(bounce_clock(game, 101));
    EXPECT_EQ(game.bounce_timer, 101u);

    game.piece.bounce_phase = BOUNCE_PHASE_NONE;
    game.pending_step = STEP_NONE;
    EXPECT_FALSE(bounce_clock(game, 500));
    EXPECT_EQ(game.pending_step, STEP_NONE);
}

// Dropped from row 5 with two bounces, the drop stops at the floor, where the touch uses one
// bounce and starts the rise. Nothing settles, and drop_bonus outlives the drop.
TEST_F(BounceTest, ADropEndsAtTheNextTouchAndKeepsItsBonus) {
    set_bouncing_piece({{3, 5}, {4, 5}}, 3, 2, BOUNCE_PHASE_NONE);
    press(settings.keys[ACTION_DROP]);
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    EXPECT_EQ(row(), 19);
    EXPECT_EQ(game.piece.bounces_left, 1);
    EXPECT_EQ(game.piece.bounce_phase, BOUNCE_PHASE_RISING);
    EXPECT_FALSE(game.drop_active);
    EXPECT_TRUE(game.drop_bonus);
    EXPECT_EQ(settled_count(), 0);
}

TEST_F(BounceTest, ATouchDuringARiseLeavesTheCountForTheNextBounce) {
    // Rising, one row up so far, when a drop brings it down to the floor.
    set_bouncing_piece({{3, 17}, {4, 17}}, 3, 0, BOUNCE_PHASE_RISING);
    game.bounce_rise_count = 1;
    press(settings.keys[ACTION_DROP]);
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    ASSERT_EQ(row(), 19);
    // With no bounce left, the touch takes the counter to -1 and leaves the rise count of 1
    // untouched.
    EXPECT_EQ(game.piece.bounces_left, -1);
    EXPECT_EQ(game.bounce_rise_count, 1);

    // It locks; the next bouncing piece's first bounce is one row short.
    game.pending_step = STEP_FALL;
    // The pending fall makes this pass lock the resting piece.
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    ASSERT_EQ(game.score, 2u);
    make_bouncing(game.piece, 3);
    EXPECT_EQ(game.bounce_rise_count, 1);
    // The count starts at 1 against height 3: tick 1001 brings it to 2, still rising, and tick
    // 1002 reaches 3, falling back.
    bounce_touch(game, 1000);
    EXPECT_TRUE(bounce_clock(game, 1001));
    EXPECT_EQ(game.piece.bounce_phase, BOUNCE_PHASE_RISING);
    EXPECT_TRUE(bounce_clock(game, 1002));
    EXPECT_EQ(game.piece.bounce_phase, BOUNCE_PHASE_FALLING_BACK);
}

// One-down moves the piece a row, from 10 to 11, without ending the rise.
TEST_F(BounceTest, OneDownDuringARiseMovesDownAndTheRiseGoesOn) {
    set_bouncing_piece({{3, 10}, {4, 10}}, 3, 1, BOUNCE_PHASE_RISING);
    press(settings.keys[ACTION_ONE_DOWN]);
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    EXPECT_EQ(row(), 11);
    EXPECT_EQ(game.piece.bounce_phase, BOUNCE_PHASE_RISING);
}

TEST_F(BounceTest, WhichPiecesBounce) {
    // Switched off: no piece bounces and no random number is taken.
    settings.bouncing = 0;
    // The generator is copied whole, so its state can be compared after set_up_bounce.
    RandomGenerator before = game.random;
    make_piece(game, 0);
    set_up_bounce(game);
    EXPECT_EQ(game.piece.bounces_left, -1);
    EXPECT_EQ(game.random.state, before.state);

    // A bomb never bounces.
    settings.bouncing = 1;
    settings.bombs = 1;
    // Two hundred spawns, each with a bomb due, and none of them bounces.
    for (int i = 0; i < 200; ++i) {
        game.next_is_bomb = true;
        ASSERT_EQ(spawn_piece(game, 3, 0, 0), SpawnResult::PLACED);
        ASSERT_EQ(game.piece.bounces_left, -1);
    }

    // Otherwise a share of the pieces, at a few heights.
    settings.bombs = 0;
    int bouncing = 0;
    std::set<int> heights;
    // A bouncing spawn always starts with two bounces and phase 0. The bounds of 800 to 1200 in
    // 3000 fix the share between about 27 and 40 percent, and all four heights from 2 to 5 must
    // appear.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(spawn_piece(game, 3, 0, 0), SpawnResult::PLACED);
        if (game.piece.bounces_left == -1) continue;
        ++bouncing;
        EXPECT_EQ(game.piece.bounces_left, 2);
        EXPECT_EQ(game.piece.bounce_phase, 0);
        heights.insert(game.piece.bounce_height);
    }
    EXPECT_GT(bouncing, 800);
    EXPECT_LT(bouncing, 1200);
    EXPECT_EQ(heights, (std::set<int>{2, 3, 4, 5}));
}

}  // namespace
