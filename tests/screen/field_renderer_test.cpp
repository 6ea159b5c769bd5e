/*
 * Checks render_field, which draws a Game's display grid over a copy of a background into a screen
 * buffer. It supports four views: 0 and 2 upright, 1 and 3 turned. The render also draws the white
 * frame outline, the score and level in the left panel, an optional next-shape preview, and an
 * optional flashed row that waits on the headless clock and is shown in video memory. The fixture
 * starts in colour mode 1 with the preview off, a background of BG and an empty 10 x 20 field.
 * show_blast, which draws onto the display only, is checked at the end.
 */
#include "screen/field_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/game.h"
#include "engine/shapes.h"
#include "platform/headless/headless.h"
#include "screen/buffers.h"
#include "screen/font.h"

namespace {

// A background colour the renderer never draws with.
constexpr std::uint8_t BG = 3;
// WHITE is the colour expected for both the frame outline and the numbers.
constexpr std::uint8_t BLOCK = 40;
constexpr std::uint8_t WHITE = 15;

struct Rect {
    int left, top, right, bottom;  // inclusive
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool on_outline(int x, int y) const {
        return contains(x, y) && (x == left || x == right || y == top || y == bottom);
    }
};

// The pixels a block fill covers: the larger corner is left out.
Rect filled_by(BlockCorners c) {
    // Example: the corners for cell (0, 0) of a 10 x 20 field in view 0 give the fill 105 to 114
    // by 1 to 9, which is ten pixels wide and nine tall.
    return {std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2) - 1, std::max(c.y1, c.y2) - 1};
}

struct FrameCase {
    int w, h, view;
    Rect outline;
};

// Each entry holds the inclusive outline for one field size and view. The turned views 1 and 3 are
// wide and short. View 2's outline ends at row 197, where view 0's ends at 199.
const FrameCase FRAMES[] = {
    {10, 20, 0, {104, 0, 215, 199}}, {10, 20, 1, {73, 20, 293, 120}}, {10, 20, 2, {104, 0, 215, 197}},
    {10, 20, 3, {73, 20, 293, 120}}, {5, 25, 0, {104, 0, 215, 199}},  {5, 25, 1, {73, 20, 298, 120}},
    {5, 25, 2, {104, 0, 215, 197}},  {5, 25, 3, {73, 20, 298, 120}},
};

Rect frame_of(int w, int h, int view) {
    for (const FrameCase& f : FRAMES)
        if (f.w == w && f.h == h && f.view == view) return f.outline;
    // An unlisted size or view fails the test and falls back to an all-zero Rect.
    ADD_FAILURE() << "no frame for " << w << "x" << h << " view " << view;
    return {};
}

class RenderFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.colour_mode = 1;
        settings.show_preview = 0;
        background.fill(BG);
        make_field(10, 20);
    }
    void render(int view, int flash_row, int next_shape) {
        render_field(game, screen, background, view, flash_row, next_shape);
    }

    // The field size and the display grid's size are kept in step, and every cell is cleared to 0.
    void make_field(int w, int h) {
        game.field_width = static_cast<std::int16_t>(w);
        game.field_height = static_cast<std::int16_t>(h);
        game.display_grid.width = game.field_width;
        game.display_grid.height = game.field_height;
        game.display_grid.cells.assign(static_cast<std::size_t>(w * h), 0);
    }
    void set_cell(int x, int y, std::uint8_t value) {
        // The cells are stored column by column: cell (x, y) is at x * height + y, so (4, 8) on a
        // 10 x 20 field is index 88.
        game.display_grid.cells[static_cast<std::size_t>(x * game.field_height + y)] = value;
    }
    std::uint8_t pixel(int x, int y) const { return screen[y * SCREEN_WIDTH + x]; }
    // Only the columns left of TURNED_ORIGIN_X are counted, which is the panel holding the numbers
    // and the preview.
    int count_in_left_panel(std::uint8_t colour) const {
        int n = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < TURNED_ORIGIN_X; ++x) n += pixel(x, y) == colour;
        return n;
    }

    ScreenBuffer screen{};
    ScreenBuffer background{};
    Game game;
    // The look the game runs with.
    Settings& settings = game.config.settings;
};

// ---- blocks -------------------------------------------------------------------

struct CellCase {
    int w, h, view, x, y;
    Rect fill;
};

class RenderCellExtent : public RenderFieldTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(RenderCellExtent, BlockCornersCoverTheCellsPixels) {
    const CellCase& c = GetParam();
    const Rect got = filled_by(block_corners(c.view, c.w, c.h, c.x, c.y));
    EXPECT_EQ(got.left, c.fill.left);
    EXPECT_EQ(got.top, c.fill.top);
    EXPECT_EQ(got.right, c.fill.right);
    EXPECT_EQ(got.bottom, c.fill.bottom);
}

// The block shows on exactly its pixels, except where the frame lies over it.
TEST_P(RenderCellExtent, RenderedBlockFillsItsPixelsUnderTheFrame) {
    const CellCase& c = GetParam();
    make_field(c.w, c.h);
    set_cell(c.x, c.y, BLOCK);
    render(c.view, -1, 0);
    const Rect frame = frame_of(c.w, c.h, c.view);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 20; x < SCREEN_WIDTH; ++x) {
            const std::uint8_t want = frame.on_outline(x, y) ? WHITE : c.fill.contains(x, y) ? BLOCK : BG;
            ASSERT_EQ(pixel(x, y), want) << "at (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Views, RenderCellExtent,
                         ::testing::Values(
                             // 10 x 20: the corner cells in every view.
                             CellCase{10, 20, 0, 0, 0, {105, 1, 114, 9}},
                             CellCase{10, 20, 0, 9, 19, {204, 191, 213, 199}},  // row 199 lies under the frame
                             CellCase{10, 20, 1, 0, 0, {73, 111, 82, 119}},     // column 73 lies under the frame
                             CellCase{10, 20, 1, 9, 19, {282, 21, 291, 29}},
                             CellCase{10, 20, 2, 0, 0, {105, 190, 114, 198}},  // reaches below the frame
                             CellCase{10, 20, 2, 9, 19, {204, 0, 213, 8}},
                             CellCase{10, 20, 3, 0, 0, {283, 20, 292, 28}},  // row 20 lies under the frame
                             CellCase{10, 20, 3, 9, 19, {74, 110, 83, 118}},
                             // 5 x 25: 21 x 7 blocks upright, 8 x 19 turned.
                             CellCase{5, 25, 0, 2, 12, {149, 97, 169, 103}},
                             CellCase{5, 25, 1, 2, 12, {181, 61, 188, 79}},
                             CellCase{5, 25, 2, 2, 12, {149, 96, 169, 102}},
                             CellCase{5, 25, 3, 2, 12, {182, 60, 189, 78}}));

// ---- the frame ----------------------------------------------------------------

class RenderFrame : public RenderFieldTest, public ::testing::WithParamInterface<FrameCase> {};

// Right of the numbers, an empty field shows the outline and the background only.
TEST_P(RenderFrame, EmptyFieldShowsOnlyTheOutline) {
    const FrameCase& f = GetParam();
    make_field(f.w, f.h);
    render(f.view, -1, 0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 20; x < SCREEN_WIDTH; ++x)
            ASSERT_EQ(pixel(x, y), f.outline.on_outline(x, y) ? WHITE : BG) << "at (" << x << ", " << y << ")";
}

// Each frame case also serves as a test case, so the outline table is checked directly.
INSTANTIATE_TEST_SUITE_P(Views, RenderFrame, ::testing::ValuesIn(FRAMES));

// ---- greyscale and bombs -------------------------------------------------------

class RenderGreyBlock : public RenderFieldTest, public ::testing::WithParamInterface<int> {};

// In colour mode 0, a block of value 20 shades by its row on screen, counting from its top row in
// every view: 20 to 24, then 20 to 23. The row below the block stays BG.
TEST_P(RenderGreyBlock, GreyBlockShadesFromItsTopRowOnScreen) {
    settings.colour_mode = 0;
    set_cell(4, 8, 20);
    render(GetParam(), -1, 0);
    const Rect block = filled_by(block_corners(GetParam(), 10, 20, 4, 8));
    const std::array<std::uint8_t, 9> rows = {20, 21, 22, 23, 24, 20, 21, 22, 23};
    ASSERT_EQ(block.bottom - block.top + 1, 9);
    for (int k = 0; k < 9; ++k)
        for (int x = block.left; x <= block.right; ++x)
            ASSERT_EQ(pixel(x, block.top + k), rows[k]) << "row " << k << " column " << x;
    EXPECT_EQ(pixel(block.left, block.bottom + 1), BG);
}

INSTANTIATE_TEST_SUITE_P(Views, RenderGreyBlock, ::testing::Values(0, 1, 2, 3));

struct BombCase {
    int view;
    int corner_x, corner_y;  // the top-left pixel of cell (3, 5) at 10 x 20
};

class RenderBombCell : public RenderFieldTest, public ::testing::WithParamInterface<BombCase> {};

// A bomb cell draws no block fill, only the 5 x 5 sprite at the fill's top-left corner. In view 0
// that corner is (105 + 3 * 11, 1 + 5 * 10) = (138, 51), because cells repeat every 11 pixels
// across and every 10 down.
TEST_P(RenderBombCell, SpriteSitsOnTheBlockCornerOverBackground) {
    const BombCase& b = GetParam();
    set_cell(3, 5, BOMB_CELL);
    render(b.view, -1, 0);
    const Rect block = filled_by(block_corners(b.view, 10, 20, 3, 5));
    EXPECT_EQ(block.left, b.corner_x);
    EXPECT_EQ(block.top, b.corner_y);
    for (int y = block.top; y <= block.bottom; ++y)
        for (int x = block.left; x <= block.right; ++x) {
            const int c = x - b.corner_x, r = y - b.corner_y;
            // Pixels outside the sprite, and its zero bytes, show the background.
            const std::uint8_t sprite = c < 5 && r < 5 ? BOMB_SPRITE[r * 5 + c] : 0;
            ASSERT_EQ(pixel(x, y), sprite != 0 ? sprite : BG) << "at (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Views, RenderBombCell,
                         ::testing::Values(BombCase{0, 138, 51}, BombCase{1, 128, 81}, BombCase{2, 138, 140},
                                           BombCase{3, 228, 50}));

// ---- numbers and preview -------------------------------------------------------

struct NumbersCase {
    std::uint32_t score;
    std::int16_t level;
    const char* score_text;
    const char* level_text;
};

class RenderNumbers : public RenderFieldTest, public ::testing::WithParamInterface<NumbersCase> {};

// Without the preview, the panel left of the field holds the two numbers and
// nothing else, even with a bomb coming next.
TEST_P(RenderNumbers, LeftPanelShowsScoreAndLevelOnly) {
    const NumbersCase& n = GetParam();
    game.score = n.score;
    game.level = n.level;
    game.next_is_bomb = true;
    render(0, -1, 13);
    ScreenBuffer want = background;
    draw_text(5, 38, n.score_text, want, WHITE);
    draw_text(5, 68, n.level_text, want, WHITE);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < TURNED_ORIGIN_X; ++x)
            ASSERT_EQ(pixel(x, y), want[y * SCREEN_WIDTH + x]) << "at (" << x << ", " << y << ")";
    // This guards against a render that drew no text at all and so matched an empty background.
    EXPECT_GT(count_in_left_panel(WHITE), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, RenderNumbers,
                         ::testing::Values(NumbersCase{0, 0, "0", "1"},
                                           NumbersCase{4294967295u, 9, "4294967295", "10"}));

TEST_F(RenderFieldTest, ScoreZeroAndFirstLevelAreSingleDigitsAtTheirPlaces) {
    render(2, -1, 0);
    // "0" begins with its top row .XXX. and "1" with ..X..
    EXPECT_EQ(pixel(5, 38), BG);
    EXPECT_EQ(pixel(6, 38), WHITE);
    EXPECT_EQ(pixel(5, 39), WHITE);
    EXPECT_EQ(pixel(11, 39), BG);  // no second digit
    EXPECT_EQ(pixel(6, 68), BG);
    EXPECT_EQ(pixel(7, 68), WHITE);
}

struct PreviewCase {
    int shape;
    std::uint16_t colour_mode;
    int view;
};

class RenderPreview : public RenderFieldTest, public ::testing::WithParamInterface<PreviewCase> {};

// Block i of the next shape is a 7 x 7 square in the shape's colour at (12 + 8 dx, 117 + 8 dy),
// whatever the view or colour mode. The total of 49 pixels per block shows that nothing else in
// the panel uses that colour.
TEST_P(RenderPreview, SquaresInTheShapesColourUpright) {
    const PreviewCase& p = GetParam();
    const ShapeDef& shape = SHAPE_TABLE[p.shape];
    settings.show_preview = 1;
    settings.colour_mode = p.colour_mode;
    render(p.view, -1, p.shape);
    for (int i = 0; i < shape.block_count; ++i) {
        const int x0 = 12 + 8 * shape.offsets[i].dx, y0 = 117 + 8 * shape.offsets[i].dy;
        for (int y = y0; y < y0 + 7; ++y)
            for (int x = x0; x < x0 + 7; ++x) ASSERT_EQ(pixel(x, y), shape.colour);
    }
    EXPECT_EQ(count_in_left_panel(shape.colour), 49 * shape.block_count);
}

// With a bomb coming next, each block position gets the bomb sprite instead of a square, and the
// pixel just right of the sprite stays BG. The test expects each sprite to hold exactly four
// BOMB_CELL pixels and none of the shape's colour.
TEST_P(RenderPreview, BombNextDrawsASpritePerBlock) {
    const PreviewCase& p = GetParam();
    const ShapeDef& shape = SHAPE_TABLE[p.shape];
    settings.show_preview = 1;
    settings.colour_mode = p.colour_mode;
    game.next_is_bomb = true;
    render(p.view, -1, p.shape);
    for (int i = 0; i < shape.block_count; ++i) {
        const int x0 = 12 + 8 * shape.offsets[i].dx, y0 = 117 + 8 * shape.offsets[i].dy;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                const std::uint8_t sprite = BOMB_SPRITE[r * 5 + c];
                ASSERT_EQ(pixel(x0 + c, y0 + r), sprite != 0 ? sprite : BG);
            }
        EXPECT_EQ(pixel(x0 + 5, y0), BG);
    }
    EXPECT_EQ(count_in_left_panel(BOMB_CELL), 4 * shape.block_count);
    EXPECT_EQ(count_in_left_panel(shape.colour), 0);
}

// Shapes whose colours differ from the frame's white: a six-block shape, a
// five-block one and a two-block one with a gap.
INSTANTIATE_TEST_SUITE_P(Shapes, RenderPreview,
                         ::testing::Values(PreviewCase{13, 1, 0}, PreviewCase{8, 0, 3}, PreviewCase{18, 0, 1}));

// ---- the row flash -------------------------------------------------------------

struct FlashCase {
    int view;
    Rect flash;  // row 3 of a 10 x 20 field
};

class RenderFlash : public RenderFieldTest, public ::testing::WithParamInterface<FlashCase> {
protected:
    // The flash waits on the machine's clock: give it a script long enough.
    void SetUp() override {
        RenderFieldTest::SetUp();
        headless::Script script;
        script.commands.push_back({headless::CommandKind::WAIT, 100, {}, {}});
        headless::start_machine(script);
    }
};

// The PC timer runs at 1193182 Hz, which is about 1193.18 cycles per millisecond.
constexpr double PIT_CYCLES_PER_MS = 1193182.0 / 1000.0;

// Row 3 has blocks in every even column, and there is one block above it and one below at column
// 4. After the render, exactly the flash rectangle is FLASH_COLOUR, about 150 ms of timer cycles
// have passed, and the screen has been copied to video memory. Only the two blocks off the row
// remain, each 10 x 9, which gives 180 BLOCK pixels. In view 0, row 3 starts at 1 + 3 * 10 = 31
// and the flash spans all ten columns, 105 to 214.
TEST_P(RenderFlash, RowIsPaintedAndShown) {
    const FlashCase& f = GetParam();
    for (int x = 0; x < 10; x += 2) set_cell(x, 3, BLOCK);
    set_cell(4, 2, BLOCK);
    set_cell(4, 4, BLOCK);
    platform::video_memory().fill(77);
    const std::uint64_t start = headless::virtual_time();
    render(f.view, 3, 0);
    EXPECT_NEAR(static_cast<double>(headless::virtual_time() - start), 150 * PIT_CYCLES_PER_MS, 2.0);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            ASSERT_EQ(pixel(x, y) == FLASH_COLOUR, f.flash.contains(x, y)) << "at (" << x << ", " << y << ")";
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), platform::video_memory().begin()));
    EXPECT_EQ(std::count(screen.begin(), screen.end(), BLOCK), 2 * 9 * 10);
}

INSTANTIATE_TEST_SUITE_P(Views, RenderFlash,
                         ::testing::Values(FlashCase{0, {105, 31, 214, 39}}, FlashCase{1, {106, 20, 115, 119}},
                                           FlashCase{2, {105, 160, 214, 168}}, FlashCase{3, {250, 20, 259, 119}}));

// With flash row -1 there is no wait, video memory keeps its 77s and FLASH_COLOUR never appears.
TEST_F(RenderFlash, NoFlashRowLeavesTheDisplayAloneAndDoesNotWait) {
    set_cell(4, 3, BLOCK);
    platform::video_memory().fill(77);
    const std::uint64_t start = headless::virtual_time();
    render(0, -1, 0);
    EXPECT_EQ(headless::virtual_time(), start);
    EXPECT_EQ(std::count(platform::video_memory().begin(), platform::video_memory().end(), 77), 64000);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), FLASH_COLOUR), 0);
}

// A bomb's blast over cell (0, 0): the tile repeated over the cell's box on
// the display, the frame it is drawn over left as it was.
TEST(ShowBlast, TilesTheCellBoxOnTheDisplayOnly) {
    headless::start_machine(headless::Script{});
    struct Case {
        int w, h, view;
        int left, top, right, bottom;  // the cell (0, 0) box, inclusive
    };
    // Each blast box covers a cell's whole pitch. At 10 x 20 in view 0 that is 105 to 115 by 1 to
    // 10, one column and one row more than the block fill. At 5 x 5 it is 22 by 40.
    const Case cases[] = {
        {10, 20, 0, 105, 1, 115, 10},
        {10, 20, 2, 105, 190, 115, 199},
        {5, 5, 0, 105, 1, 126, 40},
    };
    ScreenBuffer frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " view " << c.view);
        frame.fill(7);
        show_blast(frame, c.view, c.w, c.h, 0, 0);
        // A one-pixel margin around the box is checked too, kept within row 199.
        for (int y = c.top - 1; y <= std::min(c.bottom + 1, 199); ++y) {
            for (int x = c.left - 1; x <= c.right + 1; ++x) {
                std::uint8_t expected = 7;
                if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom) {
                    // The 11 x 11 tile repeats from the box's top-left corner, and its zero bytes
                    // leave the 7 already there.
                    const std::uint8_t tile = BLAST_TILE[static_cast<std::size_t>((y - c.top) % 11)]
                                                        [static_cast<std::size_t>((x - c.left) % 11)];
                    if (tile != 0) expected = tile;
                }
                ASSERT_EQ(platform::video_memory()[static_cast<std::size_t>(y * 320 + x)], expected) << x << "," << y;
            }
        }
        // The frame passed in must come back unchanged, since the blast goes to video memory only.
        for (std::uint8_t v : frame) ASSERT_EQ(v, 7);
    }
}

}  // namespace
