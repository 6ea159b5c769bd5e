// The options menu, the extended piece selection and the dimensions screen,
// run whole through the headless machine and read back from screenshots.
#include <gtest/gtest.h>

#include <string>

#include "e2e/shot_text.h"
#include "support/headless_run.h"

namespace {

// From the main menu: 'o', 'e' or 'd' and Enter open the screen.
Png shot_of(const std::string& keys_to_screen, const std::string& keys_after = "") {
    // Each call builds a fresh game directory, so settings changed by one test never reach
    // another.
    const GameDir dir = make_game_dir();
    // The first wait lets the main menu come up, the second lets the opened screen draw before
    // keys_after, and the screenshot comes last so it shows the state after every key.
    const HeadlessRun run =
        run_headless(dir, "wait 2\n" + keys_to_screen + "wait 2\n" + keys_after + "wait 1\nshot s.png\n");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a failed run still hands back its picture.
    EXPECT_EQ(run.exit_status, 0);
    return read_png(dir.path / "s.png");
}

// Fresh settings, so every value read here is a default.
TEST(OptionsMenuScreen, ShowsTheDefaultValuesUnderTheBar) {
    const Png shot = shot_of("key o\nkey enter\n");
    // The bar on the first line is checked at the left edge, the middle and column 318, so it
    // spans the screen; rows 42 and 52 just outside show it is exactly nine rows tall.
    for (int y = 43; y <= 51; ++y)
        for (int x : {0, 200, 318}) EXPECT_EQ(shot.at(x, y), 33) << x << "," << y;
    EXPECT_NE(shot.at(200, 42), 33);
    EXPECT_NE(shot.at(200, 52), 33);
    // Each label sits at x 1 and its value is drawn at value_x over the label's trailing blanks,
    // which shows_text ignores; row i is at y 45 + 15 * i, so Bombs (i = 5) is at 120.
    const struct {
        const char* line;
        int value_x;
        const char* value;
    } lines[] = {
        {" (S)tarting level  : ", 131, "2"},   {" (P)review of next piece", 149, "(On)"},
        {" (M)ode : ", 60, "Color"},           {" (N)umber of starting rows : ", 173, "0"},
        {" (B)ouncing pieces ", 119, "(Off)"}, {" (B)ombs ", 59, "(On)"},
        {" (R)ecording", 87, "(On)"},          {" (R)edefine Keys", 0, ""},
        {" (Q)uit to the main menu", 0, ""},
    };
    // The last two entries have an empty value at x 0; an empty text checks no pixel and always
    // passes.
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(shows_text(shot, 1, 45 + 15 * i, lines[i].line, 14));
        EXPECT_TRUE(shows_text(shot, lines[i].value_x, 45 + 15 * i, lines[i].value, 14));
    }
}

// Enter on the first line, Starting level, opens its picker.
TEST(OptionsMenuScreen, TheLevelPickerOpensOnTheCurrentLevel) {
    const Png shot = shot_of("key o\nkey enter\nwait 1\nkey enter\n");
    // Two corners of the picker's frame in 33, and the pixel just inside it cleared.
    EXPECT_EQ(shot.at(250, 53), 33);
    EXPECT_EQ(shot.at(300, 116), 33);
    EXPECT_EQ(shot.at(251, 54), 0);
    // Ten entries six rows apart from y 55; the bar column x 298 is lit only on i == 1, the
    // default level 2.
    for (int i = 0; i < 10; ++i) {
        const std::string text = "Level " + std::to_string(i + 1);
        EXPECT_TRUE(shows_text(shot, 252, 55 + 6 * i, text, 14));
        EXPECT_EQ(shot.at(298, 55 + 6 * i), i == 1 ? 33 : 0) << i;  // the bar on level 2
    }
}

TEST(OptionsMenuScreen, TheStartingRowsPickerWrapsFromTheTopToFour) {
    // N moves to the rows line and Enter opens the picker on 0; Up from that top entry wraps to
    // the last one, 4, so only i == 4 has the bar.
    const Png shot = shot_of("key o\nkey enter\n", "key n\nkey enter\nwait 1\nkey up\n");
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(shows_text(shot, 253, 100 + 6 * i, std::to_string(i), 14));
        EXPECT_EQ(shot.at(258, 100 + 6 * i), i == 4 ? 33 : 0) << i;
    }
    EXPECT_EQ(shot.at(260, 132), 33);
}

// Starting from Starting level, the first R stops on Recording and the second on Redefine Keys,
// whose Enter opens the key box.
TEST(OptionsMenuScreen, TheKeyBoxNamesTheDefaultKeysAndAsksForANewOne) {
    const char* names[] = {"Left", "Right", "Drop", "Rotate", "One Down"};
    const char* keys[] = {"L. Arrow", "R. Arrow", "Down Arrow", "Up Arrow", "SpaceBar"};
    const Png box = shot_of("key o\nkey enter\n", "key r\nkey r\nkey enter\n");
    // Two corners of the key box's frame.
    EXPECT_EQ(box.at(161, 108), 33);
    EXPECT_EQ(box.at(301, 142), 33);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(shows_text(box, 163, 110 + 6 * i, names[i], 10));
        EXPECT_TRUE(shows_text(box, 235, 110 + 6 * i, keys[i], 13));
        // The selection bar at x 208 starts on the first action, Left.
        EXPECT_EQ(box.at(208, 110 + 6 * i), i == 0 ? 33 : 0) << i;
    }
    // Enter on Drop: its key name gives way to the question.
    const Png asking =
        shot_of("key o\nkey enter\n", "key r\nkey r\nkey enter\nwait 1\nkey down\nkey down\nkey enter\n");
    EXPECT_TRUE(shows_text(asking, 235, 122, "New Key ?", 13));
    // The question is nine glyphs ending at column 289; every column from there to the frame is
    // cleared, so no tail of the longer "Down Arrow" survives.
    for (int x = 235 + 54; x < 301; ++x) EXPECT_EQ(asking.at(x, 122), 0) << x;
    // The row above keeps Right's key name: only the chosen row changes.
    EXPECT_TRUE(shows_text(asking, 235, 116, "R. Arrow", 13));
}

TEST(OptionsMenuScreen, ChangesReachTheSavedFileAndANewKeyShowsByName) {
    const GameDir dir = make_game_dir();
    // Each step starts from the bar's current line; after typing Z the box is shot, two Escapes
    // return to the main menu and S with Enter saves.
    const HeadlessRun run = run_headless(dir,
                                         "wait 2\nkey o\nkey enter\nwait 1\n"
                                         "key b\nkey enter\n"                                   // bouncing on
                                         "key n\nkey enter\nkey up\nkey enter\n"                // four starting rows
                                         "wait 1\nkey r\nkey r\nkey enter\nkey enter\nkey Z\n"  // Left is z
                                         "wait 1\nshot keys.png\nkey esc\nkey esc\n"
                                         "wait 1\nkey s\nkey enter\nwait 2\n");
    EXPECT_EQ(run.exit_status, 0);
    // Z was sent but the box shows a lower-case z.
    EXPECT_TRUE(shows_text(read_png(dir.path / "keys.png"), 235, 110, "z", 13));
    const std::vector<std::uint8_t> saved = read_file(dir.path / "options.cfg");
    // The saved record is always 90 bytes; only the changed offsets are read.
    ASSERT_EQ(saved.size(), 90u);
    EXPECT_EQ(saved[8], 4);     // starting rows
    EXPECT_EQ(saved[10], 1);    // bouncing
    EXPECT_EQ(saved[18], 'z');  // the Left key, stored in lower case
    // The byte after the Left key is written as 0.
    EXPECT_EQ(saved[19], 0);
}

TEST(PieceSelectionScreen, OpensWithTheFrameOnTheFirstShapeAndTheDefaultBoxes) {
    const Png shot = shot_of("key e\nkey enter\n");
    // The instruction line in colour 15.
    EXPECT_TRUE(shows_text(shot, 31, 43, "Arrows move, SpaceBar selects, Esc returns", 15));
    // The frame around extra shape 0 (entry 7) and around no other.
    EXPECT_EQ(shot.at(29, 51), 15);
    EXPECT_EQ(shot.at(51, 73), 15);
    EXPECT_NE(shot.at(59, 51), 15);
    // Entry 7 in its colour 10: blocks (0,0) (0,1) (0,2) (1,0) (1,2), 4 x 4 on a 5 pitch.
    EXPECT_EQ(shot.at(30, 52), 10);
    EXPECT_EQ(shot.at(33, 55), 10);
    EXPECT_NE(shot.at(34, 52), 10);
    EXPECT_EQ(shot.at(35, 52), 10);
    EXPECT_NE(shot.at(35, 57), 10);  // (1,1) is empty
    // 24 entries in three rows of eight, 30 pixels apart across and 50 down, e.g. n = 9 at (60,
    // 102); n is entry n + 7, so n 8 and 11 are entries 15 and 18. Each box's outline is 15 and
    // its centre (ox + 12, oy + 30) is 9 only while the entry is on.
    for (int n = 0; n < 24; ++n) {
        const int ox = 30 + 30 * (n % 8), oy = 52 + 50 * (n / 8);
        EXPECT_EQ(shot.at(ox + 7, oy + 27), 15) << n;
        EXPECT_EQ(shot.at(ox + 17, oy + 32), 15) << n;
        const bool on = n != 8 && n != 11;  // entries 15 and 18 are off by default
        EXPECT_EQ(shot.at(ox + 12, oy + 30) == 9, on) << n;
    }
}

TEST(PieceSelectionScreen, TheFrameAndTheBoxFollowTheKeys) {
    // Down, down, right: clamped to the last shape, which is switched off.
    const Png shot = shot_of("key e\nkey enter\n", "key down\nkey down\nkey down\nkey right\nkey space\n");
    const int ox = 30 + 30 * 7, oy = 52 + 50 * 2;
    // The frame sits one pixel outside the 21-pixel span of the shape, i.e. from (ox - 1, oy - 1)
    // to (ox + 21, oy + 21).
    EXPECT_EQ(shot.at(ox - 1, oy - 1), 15);
    EXPECT_EQ(shot.at(ox + 21, oy + 21), 15);
    // The first entry lost its frame, so only one frame is drawn.
    EXPECT_NE(shot.at(29, 51), 15);
    EXPECT_NE(shot.at(ox + 12, oy + 30), 9);
}

// Width and height each with their edge: the width and the bottom edge in
// 48, the height and the right edge in 33.
void expect_grid(const Png& shot, int width, int height) {
    // Cells are 100 pixels split by integer division, so a size that does not divide 100 leaves
    // the grid short: width 7 gives cw 14 and right edge 198, height 21 gives ch 4 and bottom 164.
    const int cw = 100 / width, ch = 100 / height;
    const int right = 100 + cw * width, bottom = 80 + ch * height;
    EXPECT_TRUE(shows_text(shot, 10, 50, "Use arrow keys to change the size of the field", 33));
    EXPECT_TRUE(shows_text(shot, 50, 60, "Press \"q\" to return to main menu", 15));
    // The width number is drawn three rows below the bottom edge at x 142, the height three
    // columns right of the right edge at y 122.
    EXPECT_TRUE(shows_text(shot, 142, bottom + 3, std::to_string(width), 48));
    EXPECT_TRUE(shows_text(shot, right + 3, 122, std::to_string(height), 33));
    // Left edge in 15, right edge in 33 for each row, and nothing in 15 just past it.
    for (int y = 80; y < bottom; ++y) {
        EXPECT_EQ(shot.at(100, y), 15) << y;
        EXPECT_EQ(shot.at(right, y), 33) << y;
        EXPECT_NE(shot.at(right + 1, y), 15) << y;
    }
    // The bottom-right corner pixel is 15, not either edge colour.
    EXPECT_EQ(shot.at(right, bottom), 15);
    for (int x = 100; x < right; ++x) {
        EXPECT_EQ(shot.at(x, 80), 15) << x;
        EXPECT_EQ(shot.at(x, bottom), 48) << x;
        EXPECT_NE(shot.at(x, bottom + 1), 15) << x;
    }
    // Inner lines at every cell boundary, sampled halfway along the other axis of the first cell.
    for (int i = 1; i < width; ++i) EXPECT_EQ(shot.at(100 + cw * i, 80 + ch / 2), 15) << i;
    for (int j = 1; j < height; ++j) EXPECT_EQ(shot.at(100 + cw / 2, 80 + ch * j), 15) << j;
    // One pixel below the middle of the first cell is off the lines.
    EXPECT_NE(shot.at(100 + cw / 2, 80 + ch / 2 + 1), 15);  // inside a cell
}

// The default 10 x 20 field gives 10 x 5 cells, right edge 200 and bottom 180, hence (142, 183)
// and (203, 122).
TEST(DimensionsScreenShot, TheDefaultFieldIsAHundredPixelsSquare) {
    const Png shot = shot_of("key d\nkey enter\n");
    expect_grid(shot, 10, 20);
    // The numbers where a 100 x 100 grid puts them.
    EXPECT_TRUE(shows_text(shot, 142, 183, "10", 48));
    EXPECT_TRUE(shows_text(shot, 203, 122, "20", 33));
}

TEST(DimensionsScreenShot, AWidthThatDoesNotDivideAHundredNarrowsTheGrid) {
    // Three Lefts take the width from 10 to 7 and Up the height from 20 to 21.
    const Png shot = shot_of("key d\nkey enter\n", "key left\nkey left\nkey left\nkey up\n");
    expect_grid(shot, 7, 21);
    EXPECT_EQ(shot.at(198, 100), 33);  // 7 cells of 14 pixels
    EXPECT_NE(shot.at(200, 100), 15);
}

TEST(DimensionsScreenShot, TheNewSizeIsSavedWithTheSettings) {
    const GameDir dir = make_game_dir();
    // Right and Down make 11 x 19, q leaves the screen and S with Enter saves.
    EXPECT_EQ(run_headless(dir,
                           "wait 2\nkey d\nkey enter\nwait 1\nkey right\nkey down\nkey q\n"
                           "wait 1\nkey s\nkey enter\nwait 2\n")
                  .exit_status,
              0);
    const std::vector<std::uint8_t> saved = read_file(dir.path / "options.cfg");
    ASSERT_EQ(saved.size(), 90u);
    // Width at offset 0, height at offset 2.
    EXPECT_EQ(saved[0], 11);
    EXPECT_EQ(saved[2], 19);
}

}  // namespace
