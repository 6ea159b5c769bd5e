/*
 * Checks the field's geometry: the spawn column for each width, grid allocation and its
 * column-by-column layout, spawn results and colours, turns, down and side steps, display
 * composition and row clearing. Each fixture test sets up a 10 by 20 field, places settled cells
 * and the piece by hand with settle and set_piece, calls one field function, then reads back the
 * piece's blocks, the piece layer or settled rows as text.
 */
#include "engine/field.h"

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"

namespace {

// One expected spawn column for each field width.
struct SpawnColumnCase {
    int width;
    int column;
};

TEST(SpawnColumn, DependsOnWidth) {
    // Every case fits (width − 4) / 2 rounded down: width 10 gives 3, width 7 gives 1, and width 4
    // gives 0.
    const SpawnColumnCase cases[] = {{10, 3}, {5, 0}, {4, 0}, {7, 1}, {6, 1}, {20, 8}};
    for (const SpawnColumnCase& c : cases) EXPECT_EQ(spawn_column(c.width), c.column) << "width " << c.width;
}

class FieldTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        set_up_field(10, 20);
    }
};

TEST_F(FieldTest, GridsAreTakenEmptyAtTheFieldSize) {
    // A Game of its own, so allocate_grids is sized only by the width and height set here.
    Game other;
    other.field_width = 7;
    other.field_height = 9;
    allocate_grids(other);
    // 7 columns by 9 rows gives 63 cells in each grid.
    EXPECT_EQ(grid_bytes(other), 63u);
    for (const Grid* grid : {&other.settled_grid, &other.piece_layer, &other.display_grid})
        EXPECT_EQ(grid->cells, std::vector<std::uint8_t>(63, 0));
}

TEST_F(FieldTest, GridsAreStoredColumnByColumn) {
    settle(2, 5, 77);
    // Column-major storage puts cell (x, y) at x × height + y: here 2 × 20 + 5 = 45.
    EXPECT_EQ(game.settled_grid.cells[2 * 20 + 5], 77);
}

// At spawn column 3 the four blocks of shape 0 take row 0, columns 3 to 6. bounces_left is -1
// because the test settings switch bouncing off.
TEST_F(FieldTest, ShapeZeroSpawnsInColumnsThreeToSix) {
    ASSERT_EQ(spawn_piece(game, game.spawn_column, SPAWN_ROW, 0), SpawnResult::PLACED);
    EXPECT_EQ(blocks(), (std::vector<XY>{{3, 0}, {4, 0}, {5, 0}, {6, 0}}));
    EXPECT_EQ(game.piece.colour, 12);
    EXPECT_EQ(game.piece.pivot, 2);
    EXPECT_EQ(game.piece.rotation_phase, 19);
    EXPECT_EQ(game.piece.bounces_left, -1);
    EXPECT_FALSE(game.piece.is_bomb);
    // The loop draws it; the spawn does not.
    for (std::uint8_t v : game.piece_layer.cells) EXPECT_EQ(v, 0);
}

TEST_F(FieldTest, GreyLookTakesTheShapesGrey) {
    // In grey look shape 2 takes 21, which is 19 + 2, the grey the shape table gives it.
    settings.colour_mode = 0;
    ASSERT_EQ(spawn_piece(game, 3, 0, 2), SpawnResult::PLACED);
    EXPECT_EQ(game.piece.colour, 21);
}

TEST_F(FieldTest, BlockedSpawnStopsBeforeTheBombDraw) {
    settings.bombs = 1;
    // (5, 0) is one of the cells shape 0 would take at column 3.
    settle(5, 0);
    const RandomGenerator before = game.random;
    EXPECT_EQ(spawn_piece(game, 3, 0, 0), SpawnResult::BLOCKED);
    // The random state is unchanged, so a blocked spawn returns before any random number is drawn
    // for the bomb.
    EXPECT_EQ(game.random.state, before.state);
}

TEST_F(FieldTest, SpawnMakesABombOnlyWhenBombsAreOn) {
    // A bomb due is not enough on its own: bombs must also be on in the settings.
    game.next_is_bomb = true;
    settings.bombs = 0;
    spawn_piece(game, 3, 0, 0);
    EXPECT_FALSE(game.piece.is_bomb);
    game.next_is_bomb = true;
    settings.bombs = 1;
    spawn_piece(game, 3, 0, 0);
    EXPECT_TRUE(game.piece.is_bomb);
    EXPECT_EQ(game.piece.colour, BOMB_CELL);
}

struct TurnCase {
    const char* name;
    std::vector<Cell> before;
    int pivot;
    bool clockwise;
    bool turned;
    // Read only for the cases where the turn is allowed.
    std::vector<XY> after;  // when turned
};

TEST_F(FieldTest, TurnsAreRefusedAtWallsFloorAndBlocks) {
    // The clockwise turn at row 10 would stand the piece in column 4, from row 9 to row 12, and so
    // onto (4, 11). The wall cases are refused although their blocks are above the field, and the
    // bottom-row case would put blocks at rows 20 and 21.
    settle(4, 11);
    const std::vector<TurnCase> cases = {
        {"left wall above the field", {{0, -3}, {0, -2}, {0, -1}, {0, 0}}, 2, false, false, {}},
        {"right wall above the field", {{9, -3}, {9, -2}, {9, -1}, {9, 0}}, 2, true, false, {}},
        {"below the bottom row", {{3, 19}, {4, 19}, {5, 19}, {6, 19}}, 2, true, false, {}},
        {"onto a settled block", {{3, 10}, {4, 10}, {5, 10}, {6, 10}}, 2, true, false, {}},
        {"ccw up out of the field",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}},
         2,
         false,
         true,
         {{4, 1}, {4, 0}, {4, -1}, {4, -2}}},
        {"cw: right of the pivot goes below",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}},
         2,
         true,
         true,
         {{4, -1}, {4, 0}, {4, 1}, {4, 2}}},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The piece is reset for each case. The pivot is given to the turn call rather than stored
        // in the piece.
        game.piece = FallingPiece{};
        game.piece.colour = 12;
        game.piece.block_count = static_cast<std::int16_t>(c.before.size());
        for (std::size_t k = 0; k < c.before.size(); ++k) game.piece.blocks[k + 1] = c.before[k];
        // The layer is drawn first, so the turn has the old cells to clear.
        draw_piece_layer(game);
        std::vector<XY> original = blocks();
        game.saved_piece = game.piece;
        const bool turned = c.clockwise ? turn_cw(game, c.pivot) : turn_ccw(game, c.pivot);
        EXPECT_EQ(turned, c.turned);
        if (!turned) {
            // A refused turn is undone by the caller from saved_piece with restore_piece.
            restore_piece(game);
            EXPECT_EQ(blocks(), original);
        } else {
            EXPECT_EQ(blocks(), c.after);
        }
        // The layer holds exactly the piece's cells inside the field.
        int marked = 0;
        for (std::uint8_t v : game.piece_layer.cells) marked += v != 0;
        int inside = 0;
        // Blocks above row 0 or below row 19 are never drawn into the layer, so only blocks inside
        // the field are counted.
        for (const XY& b : blocks()) inside += b.second >= 0 && b.second < 20;
        EXPECT_EQ(marked, inside);
    }
}

TEST_F(FieldTest, StepDownMovesHiddenBlocksWithoutTesting) {
    // Both blocks start above the field, where a step down is not tested against anything.
    set_piece({{3, -2}, {3, -1}});
    EXPECT_EQ(step_down(game), StepResult::MOVED);
    EXPECT_EQ(blocks(), (std::vector<XY>{{3, -1}, {3, 0}}));
    // The block that reaches row 0 is drawn into the layer in the piece's colour.
    EXPECT_EQ(grid_cell(game.piece_layer, 3, 0), 12);
}

TEST_F(FieldTest, StepDownLandsOnTheFloorAndOnBlocks) {
    set_piece({{3, 18}, {3, 19}});
    EXPECT_EQ(step_down(game), StepResult::LANDED);
    EXPECT_EQ(blocks(), (std::vector<XY>{{3, 18}, {3, 19}}));

    settle(6, 9);
    // Block 1 at (5, 8) could step down. Block 2 at (6, 8) cannot, because (6, 9) is settled.
    set_piece({{5, 8}, {6, 8}});
    EXPECT_EQ(step_down(game), StepResult::LANDED);
    EXPECT_EQ(blocks(), (std::vector<XY>{{5, 8}, {6, 8}}));
    EXPECT_EQ(grid_cell(game.piece_layer, 5, 9), 0);  // the step of block 1 is undone too
}

TEST_F(FieldTest, ALandedPieceLosesItsBlocksAboveTheField) {
    // Only the block inside the field settles, at (3, 0), beside the settled (3, 1). The block at
    // (3, −1) is lost, leaving two cells.
    settle(3, 1);
    set_piece({{3, -1}, {3, 0}});
    ASSERT_EQ(step_down(game), StepResult::LANDED);
    compose_display(game);
    lock_piece(game);
    EXPECT_EQ(settled_row(0), "...#......");
    EXPECT_EQ(settled_count(), 2);
}

TEST_F(FieldTest, SideStepsTestTheWallsAlsoAboveTheField) {
    // Each case checks that a refused side step leaves every block where it was.
    set_piece({{0, -1}, {1, 0}});
    EXPECT_FALSE(step_sideways(game, -1));
    EXPECT_EQ(blocks(), (std::vector<XY>{{0, -1}, {1, 0}}));

    set_piece({{9, 3}, {8, -1}});
    EXPECT_FALSE(step_sideways(game, +1));
    EXPECT_EQ(blocks(), (std::vector<XY>{{9, 3}, {8, -1}}));

    settle(4, 5);
    set_piece({{2, 4}, {3, 5}});
    EXPECT_FALSE(step_sideways(game, +1));
    EXPECT_EQ(blocks(), (std::vector<XY>{{2, 4}, {3, 5}}));
    // Block 1's step to (3, 4) is cleared from the layer again when block 2 is refused.
    EXPECT_EQ(grid_cell(game.piece_layer, 3, 4), 0);

    EXPECT_TRUE(step_sideways(game, -1));
    EXPECT_EQ(blocks(), (std::vector<XY>{{1, 4}, {2, 5}}));
}

TEST_F(FieldTest, ComposeLaysThePieceOverTheSettledBlocks) {
    // The settled cell under block 1 has colour 9 and the piece has colour 12.
    settle(0, 19, 9);
    set_piece({{0, 19}, {1, 19}}, 1, 12);
    compose_display(game);
    EXPECT_EQ(grid_cell(game.display_grid, 0, 19), 12);
    EXPECT_EQ(grid_cell(game.display_grid, 1, 19), 12);
    compose_settled_display(game);
    // Composing from the settled grid alone brings back the 9 under the piece and leaves the
    // piece's other cell empty.
    EXPECT_EQ(grid_cell(game.display_grid, 0, 19), 9);
    EXPECT_EQ(grid_cell(game.display_grid, 1, 19), 0);
}

TEST_F(FieldTest, FullRowsGoBottomUpOneAtATime) {
    // Rows 19 and 17 are full, row 18 has a gap at column 0, and a single block sits at (5, 16).
    settle_row(19);
    settle_row(18, {0});
    settle_row(17);
    settle(5, 16);
    ASSERT_EQ(find_full_row(game), 19);
    remove_row(game, 19);
    // After row 19 goes, each row above moves down one: the gapped row goes to 19, the full row to
    // 18, and the block at (5, 16) to row 17.
    ASSERT_EQ(find_full_row(game), 18);  // the upper row, now one lower
    remove_row(game, 18);
    EXPECT_EQ(find_full_row(game), -1);
    EXPECT_EQ(settled_row(19), ".#########");
    // The lone block has come down two rows, from 16 to 18.
    EXPECT_EQ(settled_row(18), ".....#....");
    EXPECT_EQ(settled_row(17), "..........");
}

TEST_F(FieldTest, RemovingTheTopRowEmptiesIt) {
    // Nothing lies above row 0 to pull down into it.
    settle_row(0);
    remove_row(game, 0);
    EXPECT_EQ(settled_row(0), "..........");
}

}  // namespace
