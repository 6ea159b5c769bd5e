/*
 * Bomb pieces tested through the shared engine fixture: BombTest switches bombs on and sets a 10 x
 * 20 field, set_bomb places a piece and turns it into a bomb, and each test drives advance_pass or
 * fall_phase before reading the settled grid, the falling blocks and the score. Blasts clear
 * settled blocks the bomb meets, used-up bomb blocks leave the piece, and a bomb never lands as a
 * settled block. BombPivot checks the pivot chosen again after blocks are lost.
 */
#include "engine/bombs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine_fixture.h"

namespace {

class BombTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        settings.bombs = 1;
        set_up_field(10, 20);
    }

    void set_bomb(std::initializer_list<Cell> cells, int pivot = 1) {
        set_piece(cells, pivot);
        make_bomb();
    }

    // BOMB_CELL in the settled grid would mean a bomb was left behind.
    bool any_bomb_cell_settled() const {
        for (std::uint8_t v : game.settled_grid.cells)
            if (v == BOMB_CELL) return true;
        return false;
    }
};

// With bombs off the draw clears next_is_bomb and takes no random number, so the generator state
// is unchanged.
TEST_F(BombTest, TheBombDrawTakesNothingWhileBombsAreOff) {
    settings.bombs = 0;
    game.next_is_bomb = true;
    const RandomGenerator before = game.random;
    draw_next_is_bomb(game);
    EXPECT_FALSE(game.next_is_bomb);
    EXPECT_EQ(game.random.state, before.state);

    settings.bombs = 1;
    int bombs = 0;
    // The bounds around 1000 of 9000 draws allow for chance while pinning the rate near one in
    // nine.
    for (int i = 0; i < 9000; ++i) {
        draw_next_is_bomb(game);
        bombs += game.next_is_bomb;
    }
    EXPECT_GT(bombs, 800);
    EXPECT_LT(bombs, 1200);
}

TEST_F(BombTest, AVerticalBombDigsOutTheTopFourBlocksOfAColumn) {
    // A column of ten settled blocks, rows 10 to 19, under a four-block bomb.
    for (int y = 10; y < 20; ++y) settle(3, y);
    set_bomb({{3, 6}, {3, 7}, {3, 8}, {3, 9}}, 2);
    press(settings.keys[ACTION_DROP]);
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    for (int y = 10; y < 14; ++y) EXPECT_EQ(grid_cell(game.settled_grid, 3, y), 0) << y;
    for (int y = 14; y < 20; ++y) EXPECT_NE(grid_cell(game.settled_grid, 3, y), 0) << y;
    EXPECT_EQ(settled_count(), 6);
    EXPECT_EQ(game.score, 2u);  // a piece at rest and the drop bonus; blasts score nothing
    // A new piece starting at row 0 shows the bomb ended within the same pass.
    EXPECT_EQ(blocks()[0], XY(3, 0));
    EXPECT_FALSE(any_bomb_cell_settled());
}

TEST_F(BombTest, ABombOverAnEmptyColumnFallsOutWithoutABlast) {
    settle(5, 19);
    set_bomb({{3, 17}, {3, 18}});
    int passes = 0;
    // Forced falls until the bomb is gone, capped at ten; the two blocks leave the bottom after
    // three passes and the block at (5, 19) is untouched.
    while (game.piece.is_bomb && passes < 10) {
        game.pending_step = STEP_FALL;
        ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
        ++passes;
    }
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(game.score, 1u);
    EXPECT_EQ(settled_count(), 1);
}

TEST_F(BombTest, ABlastRestartsTheGravityClockAndIsShownOnTheCell) {
    use_clock();
    std::vector<std::pair<int, int>> blasts;
    // The hook moves the fake clock by 20, standing in for the blast's wait.
    game.calls.show_blast = [&](const Game&, int x, int y, unsigned wait_ms) {
        blasts.emplace_back(x, y);
        EXPECT_GT(wait_ms, 0u);
        now += 20;  // the blast's wait
    };
    settle(3, 10);
    set_bomb({{3, 8}, {3, 9}});
    now = 1000;
    game.fall_timer = 0;
    game.pending_step = STEP_FALL;
    fall_phase(game);
    EXPECT_EQ(grid_cell(game.settled_grid, 3, 10), 0);
    EXPECT_EQ(blocks(), (std::vector<XY>{{3, 9}}));
    EXPECT_EQ(blasts, (std::vector<std::pair<int, int>>{{3, 10}}));
    // fall_timer is taken from the clock after the wait, 1000 + 20.
    EXPECT_EQ(game.fall_timer, 1020u) << "read after the blast's wait";
    EXPECT_FALSE(game.landed);
}

struct TurnOutCase {
    const char* name;
    std::vector<Cell> before;
    std::vector<XY> after;
    int settled_after;
};

TEST_F(BombTest, TurnsNeverFailAndBlocksOutsideTheFieldVanishSilently) {
    const std::vector<TurnOutCase> cases = {
        {"below the bottom row", {{0, 19}, {1, 19}, {2, 19}}, {{0, 19}}, 1},
        {"past the left wall", {{0, 5}, {0, 6}}, {{0, 5}}, 1},
        {"onto a settled block", {{3, 5}, {3, 4}}, {{3, 5}}, 0},
    };
    for (const TurnOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the grid and the piece by hand, with saved_piece set to the same piece.
        clear_grid(game.settled_grid);
        settle(4, 5);
        game.piece = FallingPiece{};
        game.piece.is_bomb = true;
        game.piece.colour = BOMB_CELL;
        game.piece.pivot = 1;
        game.piece.block_count = static_cast<std::int16_t>(c.before.size());
        for (std::size_t k = 0; k < c.before.size(); ++k) game.piece.blocks[k + 1] = c.before[k];
        game.saved_piece = game.piece;
        // The turn always succeeds; resolve_bomb then removes blocks off the field without ending
        // the bomb, and a block turned onto (4, 5) blasts it.
        EXPECT_TRUE(turn_cw(game, 1));
        EXPECT_FALSE(resolve_bomb(game, BombStep::AFTER_TURN));
        EXPECT_EQ(blocks(), c.after);
        EXPECT_EQ(settled_count(), c.settled_after);
    }
}

TEST_F(BombTest, ASideStepIntoABlockBlastsItInTheSamePass) {
    settle(4, 5);
    set_bomb({{2, 5}, {3, 5}});
    // Moving right puts block (3, 5) onto (4, 5); that block blasts it and the other remains.
    game.pending_move = MOVE_RIGHT;
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    EXPECT_EQ(settled_count(), 0);
    EXPECT_EQ(blocks(), (std::vector<XY>{{3, 5}}));
    EXPECT_EQ(grid_cell(game.display_grid, 3, 5), BOMB_CELL);
    EXPECT_EQ(grid_cell(game.display_grid, 4, 5), 0);
}

TEST_F(BombTest, ABombUsedUpByASideStepNeverSettles) {
    settle(4, 5);
    settle(0, 19);
    // A one-block bomb whose only block blasts is gone: the next piece starts at (3, 0) and only
    // (0, 19) remains settled.
    set_bomb({{3, 5}});
    game.pending_move = MOVE_RIGHT;
    ASSERT_EQ(advance_pass(game), PassEnd::GO_ON);
    EXPECT_FALSE(any_bomb_cell_settled());
    EXPECT_EQ(settled_count(), 1);
    EXPECT_EQ(game.score, 1u);
    EXPECT_FALSE(game.piece.is_bomb);
    EXPECT_EQ(blocks()[0], XY(3, 0));
}

struct PivotCase {
    const char* name;
    std::vector<Cell> cells;
    int pivot;
};

TEST(BombPivot, ChosenAgainByTheOldMeasure) {
    const std::vector<PivotCase> cases = {
        {"no block", {}, 1},
        {"one block", {{7, 3}}, 1},
        {"a row of three: the middle", {{0, 0}, {1, 0}, {2, 0}}, 2},
        {"an L of three", {{4, 10}, {5, 10}, {5, 11}}, 2},
        // Columns against rows: a true distance would pick block 1 here.
        {"a column of three", {{5, 3}, {5, 4}, {5, 5}}, 2},
    };
    for (const PivotCase& c : cases) {
        FallingPiece piece;
        // pivot starts at 3 so every case proves it was chosen anew; with no block it falls back
        // to 1.
        piece.pivot = 3;
        piece.block_count = static_cast<std::int16_t>(c.cells.size());
        for (std::size_t k = 0; k < c.cells.size(); ++k) piece.blocks[k + 1] = c.cells[k];
        choose_pivot_again(piece);
        EXPECT_EQ(piece.pivot, c.pivot) << c.name;
    }
}

TEST_F(BombTest, APivotBlockThatBlastsHandsThePivotOn) {
    settle(4, 9);
    // The middle block (4, 8), the pivot, meets (4, 9) and blasts it; the outer two fall to row 9
    // and the pivot passes to block 1.
    set_bomb({{3, 8}, {4, 8}, {5, 8}}, 2);
    game.pending_step = STEP_FALL;
    fall_phase(game);
    EXPECT_EQ(blocks(), (std::vector<XY>{{3, 9}, {5, 9}}));
    EXPECT_EQ(game.piece.pivot, 1);
}

}  // namespace
