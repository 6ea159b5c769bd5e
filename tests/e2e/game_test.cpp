// Whole games from the main menu, checked on the screenshots at the pixel
// positions of the game screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/headless_run.h"
#include "support/settings_file.h"

namespace {

constexpr std::uint8_t WHITE = 15;

struct FrameBox {
    int left, top, right, bottom;
};

// Where the frame lies in each view for a field of w x h.
FrameBox frame_of(int view, int w, int h) {
    const int cw = 110 / w, ch = 200 / h, tw = cw - 10 / w, th = ch + 1, base = h * ch - 2;
    switch (view) {
        case 0: return {104, 0, 105 + w * cw, 1 + h * ch - 2};
        case 2: return {104, 1 + base - 2, 105 + w * cw, 0};
        default: return {73, 20, 73 + h * th, 20 + w * tw};
    }
}

void expect_frame(const Png& shot, FrameBox f, const char* what) {
    const int top = std::min(f.top, f.bottom), bottom = std::max(f.top, f.bottom);
    for (int x = f.left; x <= f.right; x += 3) {
        EXPECT_EQ(shot.at(x, top), WHITE) << what << " top at x " << x;
        EXPECT_EQ(shot.at(x, bottom), WHITE) << what << " bottom at x " << x;
    }
    for (int y = top; y <= bottom; y += 3) {
        EXPECT_EQ(shot.at(f.left, y), WHITE) << what << " left at y " << y;
        EXPECT_EQ(shot.at(f.right, y), WHITE) << what << " right at y " << y;
    }
}

TEST(Game, TheFrameFollowsTheViewKeyForBothFieldShapes) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{10, 20}, Size{5, 25}}) {
        const GameDir dir = make_game_dir();
        write_settings(dir, [&](Settings& s) {
            s.field_width = static_cast<std::int16_t>(size.w);
            s.field_height = static_cast<std::int16_t>(size.h);
        });
        run_headless(dir,
                     "key enter\nwait 3\nshot v0.png\nkey r\nwait 1\nshot v1.png\nkey r\nwait 1\nshot v2.png\n"
                     "key r\nwait 1\nshot v3.png\n");
        for (int view = 0; view < 4; ++view) {
            char name[16], what[32];
            std::snprintf(name, sizeof name, "v%d.png", view);
            std::snprintf(what, sizeof what, "%dx%d view %d", size.w, size.h, view);
            expect_frame(read_png(dir.path / name), frame_of(view, size.w, size.h), what);
        }
    }
}

TEST(Game, ADroppedPieceLiesOnTheFloorInWholeBlocks) {
    const GameDir dir = make_game_dir();
    run_headless(dir,
                 "key enter\nwait 3\nkey down\nwait 1\nshot down.png\nkey r\nkey r\nkey r\nwait 1\nshot turned.png\n");
    const Png down = read_png(dir.path / "down.png");
    const Png turned = read_png(dir.path / "turned.png");
    const std::uint8_t well = down.at(110, 100);  // the empty field
    int filled = 0;
    for (int x = 0; x < 10; ++x) {
        // View 0: cell (x, 19) fills columns 105 + 11x .. +9, rows 191 .. 198
        // (row 199 is the frame's).
        const std::uint8_t colour = down.at(105 + 11 * x + 4, 195);
        if (colour == well) continue;
        ++filled;
        for (int dx = 0; dx < 10; ++dx)
            for (int y = 191; y <= 198; ++y) ASSERT_EQ(down.at(105 + 11 * x + dx, y), colour) << x;
        EXPECT_EQ(down.at(105 + 11 * x + 10, 195), well) << "the gap after cell " << x;
        // View 3: cell (x, 19) fills columns 74 .. 83 and rows 20 + 10x .. +8
        // (row 20 is the frame's).
        for (int dx = 74; dx <= 83; ++dx)
            for (int y = 20 + 10 * x + 1; y <= 20 + 10 * x + 8; ++y) ASSERT_EQ(turned.at(dx, y), colour) << x;
    }
    EXPECT_GE(filled, 1);
    EXPECT_EQ(down.at(6, 38), WHITE);  // the top of the score "2" (a piece and its drop)
    EXPECT_EQ(down.at(6, 68), WHITE);  // and of the level "2"
}

TEST(Game, APieceLockedOnAFullStartingRowFlashesIt) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) {
        s.field_width = 5;
        s.field_height = 10;
        s.starting_rows = 4;
        s.bombs = 0;
        s.recording = 0;
    });
    // At this start time the random starting rows hold a full bottom row.
    run_headless(dir, "time 00:00:24\nkey enter\nwait 3\nshot before.png\nkey down\nwait 2\nshot flash.png\n");
    const Png before = read_png(dir.path / "before.png");
    const Png flash = read_png(dir.path / "flash.png");
    // Row 9 of a 5 x 10 field: columns 105 .. 214, rows 181 .. 199.
    for (int x = 105; x <= 214; x += 7) {
        EXPECT_NE(before.at(x, 190), 13);
        for (int y = 181; y <= 199; y += 2) ASSERT_EQ(flash.at(x, y), 13) << x << "," << y;
    }
}

TEST(Game, AFullFieldEndsWithTheGameOverBox) {
    // A practice game (no high-score entry afterwards) on a field five rows
    // high: dropped pieces soon reach the top. After each drop a shot; the
    // key after the box leaves the game.
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) {
        s.field_height = 5;
        s.bombs = 0;
    });
    std::string script = "key r\nkey enter\nwait 3\n";
    for (int i = 0; i < 8; ++i) script += "key down\nwait 2\nshot s" + std::to_string(i) + ".png\n";
    run_headless(dir, script);
    int boxes = 0;
    for (int i = 0; i < 8; ++i) {
        const Png shot = read_png(dir.path / ("s" + std::to_string(i) + ".png"));
        if (shot.at(132, 54) != 0) continue;
        ++boxes;
        for (int x = 131; x <= 195; x += 4) {
            EXPECT_EQ(shot.at(x, 53), WHITE);
            EXPECT_EQ(shot.at(x, 63), WHITE);
        }
        for (int y = 53; y <= 63; ++y) {
            EXPECT_EQ(shot.at(131, y), WHITE);
            EXPECT_EQ(shot.at(195, y), WHITE);
        }
        EXPECT_EQ(shot.at(194, 62), 0);
        EXPECT_EQ(shot.at(134 + 1, 56), 32);  // the top of the 'G' of "GAME OVER!"
    }
    EXPECT_EQ(boxes, 1);
}

TEST(Game, ThePreviewShowsTheNextShapeInSevenPixelSquares) {
    const GameDir dir = make_game_dir();
    run_headless(dir, "key enter\nwait 3\nshot preview.png\n");
    const Png shot = read_png(dir.path / "preview.png");
    // Every shape has a block at offset (0, 0) or (1, 0) or (0, 1): look for
    // one 7 x 7 square on the 8-pixel pitch and the gap line after it.
    int squares = 0;
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 4; ++dx) {
            const int x = 12 + 8 * dx, y = 117 + 8 * dy;
            const std::uint8_t colour = shot.at(x, y);
            bool whole = true;
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) whole = whole && shot.at(x + i, y + j) == colour;
            if (whole && shot.at(x + 7, y + 3) != colour) ++squares;
        }
    EXPECT_GE(squares, 2);
}

}  // namespace
