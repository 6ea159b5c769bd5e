// The playback file chooser, from the main menu's " (P)layback".
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/shot_text.h"
#include "replay/replay_support.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// 'p' twice moves the bar to " (P)layback"; the chooser then discards what
// was typed ahead, so the keys for it come a tick later.
constexpr const char* OPEN_CHOOSER = "key p\nkey p\nkey enter\nwait 1\n";
// Palette index that bar_row and the long-name test expect where the selection bar covers the
// right edge of a row.
constexpr std::uint8_t BAR = 33;

// Pads to two digits so that name order is number order: 3 gives "f03.qfr" and 12 gives "f12.qfr",
// while an unpadded "f10" would sort before "f2".
std::string numbered(int i) { return std::string(i < 10 ? "f0" : "f") + std::to_string(i) + ".qfr"; }

void make_files(const GameDir& dir, int count) {
    // The single byte is no recording; only the names matter to the list.
    for (int i = 0; i < count; ++i) write_file(dir.path / numbered(i), {1});
}

bool row_shows(const Png& shot, int row, const std::string& name) {
    // Rows begin at y 60 and lie 6 pixels apart, in colour 15 from x 91, so row 3 is read at y 78.
    return shows_text(shot, 91, 60 + 6 * row, name, 15);
}

bool row_is_empty(const Png& shot, int row) {
    // Every pixel of the row's five lines between x 91 and 230 must be 0, so row 2 covers y 72 to
    // 76.
    for (int y = 60 + 6 * row; y < 65 + 6 * row; ++y)
        for (int x = 91; x < 231; ++x)
            if (shot.at(x, y) != 0) return false;
    return true;
}

int bar_row(const Png& shot) {
    // Samples x 229 on the third line of each of the ten rows; -1 means no row carries the bar.
    for (int row = 0; row < 10; ++row)
        if (shot.at(229, 62 + 6 * row) == BAR) return row;
    return -1;
}

// The rows show the files first, first + 1, ... (as many as there are).
void expect_rows(const Png& shot, int first, int count, const char* what) {
    // The window holds ten rows, and rows past the last file must be blank: first 1 with count 10
    // shows f01 to f09 on rows 0 to 8, and row 9 stays empty.
    for (int row = 0; row < 10; ++row) {
        if (first + row < count)
            EXPECT_TRUE(row_shows(shot, row, numbered(first + row))) << what << " row " << row;
        else
            EXPECT_TRUE(row_is_empty(shot, row)) << what << " row " << row;
    }
}

std::string keys_then_shot(const std::string& key, int times, const std::string& shot) {
    std::string script;
    // Each key gets its own tick, so the chooser handles one before the next; ("down", 2, "x.png")
    // gives two "key down" and "wait 1" pairs, then "shot x.png".
    for (int i = 0; i < times; ++i) script += "key " + key + "\nwait 1\n";
    return script + "shot " + shot + "\n";
}

// Up at the top does nothing, and nine downs bring the bar to row 9. The tenth down scrolls by
// one, leaving row 9 blank and the bar on f09 in row 8, and three more downs change nothing.
TEST(PlaybackChooser, TenFilesScrollByOneAtTheBottomAndNoFurther) {
    const GameDir dir = make_game_dir();
    make_files(dir, 10);
    run_headless(dir, std::string(OPEN_CHOOSER) + "shot top.png\n" + keys_then_shot("up", 1, "up.png") +
                          keys_then_shot("down", 9, "last.png") + keys_then_shot("down", 1, "scrolled.png") +
                          keys_then_shot("down", 3, "still.png"));
    for (const char* shot : {"top.png", "up.png"}) {
        const Png png = read_png(dir.path / shot);
        expect_rows(png, 0, 10, shot);
        EXPECT_EQ(bar_row(png), 0) << shot;
    }
    EXPECT_EQ(bar_row(read_png(dir.path / "last.png")), 9);
    for (const char* shot : {"scrolled.png", "still.png"}) {
        const Png png = read_png(dir.path / shot);
        expect_rows(png, 1, 10, shot);
        EXPECT_EQ(bar_row(png), 8) << shot << ": the bar stays on the last file";
    }
}

// Page down moves the top from 0 to 10 to 20, then stays at 20 with f20 to f24 shown. Page up
// returns from 20 to 10 to 0, then stays at 0.
TEST(PlaybackChooser, TwentyFiveFilesPageByTen) {
    const GameDir dir = make_game_dir();
    make_files(dir, 25);
    run_headless(dir, std::string(OPEN_CHOOSER) + keys_then_shot("pgdn", 1, "d1.png") +
                          keys_then_shot("pgdn", 1, "d2.png") + keys_then_shot("pgdn", 1, "d3.png") +
                          keys_then_shot("pgup", 1, "u1.png") + keys_then_shot("pgup", 1, "u2.png") +
                          keys_then_shot("pgup", 1, "u3.png"));
    struct Case {
        const char* shot;
        int first;
    };
    for (const Case c : {Case{"d1.png", 10}, Case{"d2.png", 20}, Case{"d3.png", 20}, Case{"u1.png", 10},
                         Case{"u2.png", 0}, Case{"u3.png", 0}})
        expect_rows(read_png(dir.path / c.shot), c.first, 25, c.shot);
}

// From the top at 0 there are 19 files after the top row, so the page moves to 10; from 10 only
// nine remain after it, so the second page down stays.
TEST(PlaybackChooser, PageDownNeedsTenFilesAfterTheTopRow) {
    const GameDir dir = make_game_dir();
    make_files(dir, 20);
    run_headless(dir,
                 std::string(OPEN_CHOOSER) + keys_then_shot("pgdn", 1, "d1.png") + keys_then_shot("pgdn", 1, "d2.png"));
    expect_rows(read_png(dir.path / "d1.png"), 10, 20, "d1.png");
    expect_rows(read_png(dir.path / "d2.png"), 10, 20, "d2.png: nine files after the top row");
}

TEST(PlaybackChooser, ListsQfrFilesSortedWithoutRegardToCase) {
    const GameDir dir = make_game_dir();
    // Only regular files with a ".qfr" extension in any case are listed: "notes.txt", the
    // extensionless "qfr" and the directory "d.qfr" stay out. Plain byte order would put "C.QFR"
    // first.
    for (const char* name : {"b.qfr", "C.QFR", "a.Qfr", "notes.txt", "qfr"}) write_file(dir.path / name, {1});
    fs::create_directory(dir.path / "d.qfr");
    run_headless(dir, std::string(OPEN_CHOOSER) + "shot list.png\n");
    const Png shot = read_png(dir.path / "list.png");
    EXPECT_TRUE(row_shows(shot, 0, "a.Qfr"));
    EXPECT_TRUE(row_shows(shot, 1, "b.qfr"));
    EXPECT_TRUE(row_shows(shot, 2, "C.QFR"));
    EXPECT_TRUE(row_is_empty(shot, 3));
    EXPECT_TRUE(shows_text(shot, 67, 151, "Please Choose The Playback File", 15));
    EXPECT_TRUE(shows_text(shot, 61, 158, "Use Tab to switch between windows", 15));
    EXPECT_TRUE(shows_text(shot, 109, 165, "Press Esc to Quit", 15));
    // Colour 14 marks the active window's frame and 15 the idle one; the Tab test sees these
    // values swapped.
    EXPECT_EQ(shot.at(90, 80), 14) << "the list window is active";
    EXPECT_EQ(shot.at(90, 132), 15);
}

TEST(PlaybackChooser, WithoutFilesItSaysSoAndReturnsAfterAKey) {
    const GameDir dir = make_game_dir();
    // Any key, here 'z', leaves the message.
    run_headless(dir, std::string(OPEN_CHOOSER) + "shot none.png\nkey z\nwait 1\nshot menu.png\n");
    EXPECT_TRUE(shows_text(read_png(dir.path / "none.png"), 107, 60, "No Qfr Files Found", 11));
    EXPECT_FALSE(shows_text(read_png(dir.path / "menu.png"), 107, 60, "No Qfr Files Found", 11));
}

// A name too long for the window is cut to what fits; Enter still opens
// the file itself.
TEST(PlaybackChooser, ALongNameIsShownCutAndOpensTheRealFile) {
    const GameDir dir = make_game_dir();
    const Settings s = recording_settings();
    RecordingBytes r;
    // A minimal recording: header, empty field, one spawn, then a recorded 'q', so playback ends
    // at once with "Playback Finished".
    r.header(s).field(empty_field(s)).spawn(0, 22).key(0, 0, 'q').end();
    write_file(dir.path / "a_very_long_recording_name.qfr", r.bytes);
    run_headless(dir, std::string(OPEN_CHOOSER) + "shot list.png\nkey enter\nwait 10\nshot played.png\n");
    const Png list = read_png(dir.path / "list.png");
    // Twenty-three 6-pixel characters from x 91 end at x 229, so the pixel at 230 must still be
    // the bar's colour.
    EXPECT_TRUE(row_shows(list, 0, "a_very_long_recording_n"));
    EXPECT_EQ(list.at(230, 62), BAR) << "nothing drawn past the window";
    EXPECT_TRUE(shows_text(read_png(dir.path / "played.png"), 106, 100, "Playback Finished", 10));
}

TEST(PlaybackChooser, TabKeepsTheTypedNameAndEnterReturnsItAsTyped) {
    const GameDir dir = make_game_dir();
    make_files(dir, 2);
    const Settings s = recording_settings();
    RecordingBytes r;
    r.header(s).field(empty_field(s)).spawn(0, 22).key(0, 0, 'q').end();
    write_file(dir.path / "abcd", r.bytes);  // no extension: only a typed name reaches it
    // Tab moves to the name window, and "abc" survives a Tab away and back. The later "d" makes
    // "abcd", which Enter opens by its typed name.
    run_headless(dir, std::string(OPEN_CHOOSER) +
                          "key tab\nwait 1\nshot typing.png\ntype abc\nkey tab\nwait 1\nshot back.png\nkey tab\n"
                          "wait 1\ntype d\nkey enter\nwait 10\nshot played.png\n");
    const Png typing = read_png(dir.path / "typing.png");
    EXPECT_EQ(typing.at(90, 80), 15) << "the list window is idle";
    EXPECT_EQ(typing.at(90, 132), 14) << "the name window is active";
    const Png back = read_png(dir.path / "back.png");
    // The name is centred on column 26, and 3 / 2 is integer division: (26 - 1) * 6 gives x 150.
    EXPECT_TRUE(shows_text(back, (26 - 3 / 2) * 6, 130, "abc", 15));
    EXPECT_EQ(back.at(90, 80), 14);
    EXPECT_TRUE(shows_text(read_png(dir.path / "played.png"), 106, 100, "Playback Finished", 10));
}

TEST(PlaybackChooser, ATypedNameThatIsNotARecordingIsReported) {
    // A missing name is refused whether it is typed with the extension or without it, and any key
    // brings the chooser back.
    for (const char* typed : {"game2.qfr", "game2"}) {
        const GameDir dir = make_game_dir();
        make_files(dir, 1);
        run_headless(dir, std::string(OPEN_CHOOSER) + "key tab\nwait 1\ntype " + typed +
                              "\nkey enter\nwait 1\nshot invalid.png\nkey z\nwait 1\nshot chooser.png\n");
        EXPECT_TRUE(shows_text(read_png(dir.path / "invalid.png"), 97, 95, "Invalid Playback File", 46)) << typed;
        EXPECT_TRUE(row_shows(read_png(dir.path / "chooser.png"), 0, "f00.qfr")) << typed << ": the chooser again";
    }
}

TEST(PlaybackChooser, UpperCaseQLeavesLikeLowerCase) {
    // Each of the three keys must close the chooser, so the menu shot lacks its caption.
    for (const char* key : {"q", "Q", "esc"}) {
        const GameDir dir = make_game_dir();
        make_files(dir, 3);
        run_headless(dir, std::string(OPEN_CHOOSER) + "key " + key + "\nwait 1\nshot menu.png\n");
        EXPECT_FALSE(shows_text(read_png(dir.path / "menu.png"), 67, 151, "Please Choose The Playback File", 15))
            << key;
    }
}

}  // namespace
