// The save dialog, from the main menu after a recorded game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "e2e/shot_text.h"
#include "support/headless_run.h"
#include "support/settings_file.h"

namespace fs = std::filesystem;

namespace {

// A recorded game quit at once, then " (S)ave Playback" chosen.
constexpr const char* GAME_THEN_SAVE = "key enter\nwait 2\nkey q\nwait 2\nkey s\nkey enter\nwait 2\n";

bool asks_for_a_name(const Png& shot) {
    return shows_text(shot, 105, 109, "Save Playback To :", 9) && shows_text(shot, 115, 117, "Enter filename", 10);
}

bool save_item_available(const Png& menu) { return menu.at(9, 136) == 15; }

std::vector<std::string> qfr_files(const GameDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path))
        if (entry.path().extension() == ".qfr") names.push_back(entry.path().filename().string());
    return names;
}

TEST(SavePlayback, TheTypedNameCutAtItsFirstDotGetsTheExtension) {
    struct Case {
        const char* typed;
        const char* file;
    };
    for (const Case c :
         {Case{"game1", "game1.qfr"}, Case{"game1.txt", "game1.qfr"}, Case{"Save-2_x", "Save-2_x.qfr"}}) {
        const GameDir dir = make_game_dir();
        run_headless(dir, std::string(GAME_THEN_SAVE) + "shot ask.png\ntype " + c.typed +
                              "\nkey enter\nwait 2\nshot menu.png\n");
        EXPECT_TRUE(asks_for_a_name(read_png(dir.path / "ask.png"))) << c.typed;
        EXPECT_EQ(read_file(dir.path / c.file).size(), 129u + 200 + 6 + 3 + 1) << c.typed;
        EXPECT_FALSE(fs::exists(dir.path / "record.dat")) << c.typed;
        EXPECT_EQ(qfr_files(dir).size(), 1u) << c.typed;
        EXPECT_FALSE(save_item_available(read_png(dir.path / "menu.png"))) << c.typed;
    }
}

// Twenty characters and Enter typed at once: the field takes eight, beeps at
// the other twelve, and the Enter waiting behind them still saves.
TEST(SavePlayback, KeysTypedAtOnceBehindTheBeepsAreKept) {
    const GameDir dir = make_game_dir();
    run_headless(dir, std::string(GAME_THEN_SAVE) + "type abcdefghijklmnopqrst\nkey enter\nwait 30\n");
    EXPECT_EQ(qfr_files(dir), std::vector<std::string>{"abcdefgh.qfr"});
}

TEST(SavePlayback, EscLeavesTheRecordingWaitingToBeSaved) {
    const GameDir dir = make_game_dir();
    run_headless(dir, std::string(GAME_THEN_SAVE) + "type game\nkey esc\nwait 2\nshot menu.png\n");
    EXPECT_TRUE(fs::exists(dir.path / "record.dat"));
    EXPECT_TRUE(qfr_files(dir).empty());
    EXPECT_TRUE(save_item_available(read_png(dir.path / "menu.png")));
}

// Only letters, digits, '-' and '_' make a name: anything else could reach
// outside the directory or make a file other systems cannot hold.
TEST(SavePlayback, NamesThatAreNotPlainFileNamesAreRefused) {
    for (const char* typed : {"a b", "x/y", "x\\y", "..", ".qfr", "a*b", "a?", ""}) {
        const GameDir dir = make_game_dir();
        const std::string type = *typed ? std::string("type ") + typed + "\n" : "";
        run_headless(dir, std::string(GAME_THEN_SAVE) + type +
                              "key enter\nwait 2\nshot refused.png\nkey z\nwait 2\n"
                              "shot again.png\nkey esc\nwait 2\n");
        const Png refused = read_png(dir.path / "refused.png");
        EXPECT_TRUE(shows_text(refused, 105, 109, " Invalid Filename  ", 9)) << typed;
        EXPECT_TRUE(shows_text(refused, 115, 117, " Can not open file ", 10)) << typed;
        EXPECT_TRUE(asks_for_a_name(read_png(dir.path / "again.png"))) << typed;
        EXPECT_TRUE(fs::exists(dir.path / "record.dat")) << typed;
        EXPECT_TRUE(qfr_files(dir).empty()) << typed;
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "quarfal.dat" || name == "script.txt" || name == "record.dat" ||
                        name == "refused.png" || name == "again.png")
                << typed << " made " << name;
        }
    }
}

TEST(SavePlayback, AnExistingFileIsReplacedOnlyAfterYes) {
    const GameDir dir = make_game_dir();
    write_file(dir.path / "game1.qfr", {1, 2, 3});
    run_headless(dir,
                 std::string(GAME_THEN_SAVE) +
                     "type game1\nkey enter\nwait 2\nshot exists.png\nkey x\nwait 2\nshot still.png\nkey N\nwait 2\n"
                     "shot new.png\ntype game1\nkey enter\nwait 2\nkey Y\nwait 2\n");
    for (const char* shot : {"exists.png", "still.png"}) {
        const Png question = read_png(dir.path / shot);
        EXPECT_TRUE(shows_text(question, 105, 109, " File already exists ", 9)) << shot;
        EXPECT_TRUE(shows_text(question, 115, 117, "Overwrite? Y/N", 10)) << shot;
    }
    EXPECT_TRUE(asks_for_a_name(read_png(dir.path / "new.png")));
    EXPECT_EQ(read_file(dir.path / "game1.qfr").size(), 129u + 200 + 6 + 3 + 1);
    EXPECT_FALSE(fs::exists(dir.path / "record.dat"));
}

TEST(SavePlayback, NoAsksForAnotherNameAndLeavesTheOldFile) {
    const GameDir dir = make_game_dir();
    write_file(dir.path / "game1.qfr", {1, 2, 3});
    run_headless(dir, std::string(GAME_THEN_SAVE) +
                          "type game1\nkey enter\nwait 2\nkey n\nwait 2\ntype game2\n"
                          "key enter\nwait 2\n");
    EXPECT_EQ(read_file(dir.path / "game1.qfr"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(read_file(dir.path / "game2.qfr").size(), 129u + 200 + 6 + 3 + 1);
}

// ---- only this game's recording is ever saved ----------------------------------

constexpr std::uint8_t SAVE_ITEM_UNAVAILABLE_COLOUR = 38;

void make_read_only(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

struct NoRecording {
    const char* what;
    std::function<void(const GameDir&)> prepare;
    const char* script_start = "";
};

// When the game could not record itself (something of another game's stands
// under "record.dat") or ended before its first piece (nothing a playback
// could show), Save Playback stays unavailable: it never moves a file that
// is not this game's recording.
TEST(SavePlayback, IsNotOfferedWhenTheGameLeftNoRecordingOfItsOwn) {
    const std::vector<std::uint8_t> other_game = {1, 8, 4, 0};
    const NoRecording cases[] = {
        {"another game's read-only recording",
         [&](const GameDir& dir) {
             write_file(dir.path / "record.dat", other_game);
             make_read_only(dir.path / "record.dat");
         }},
        {"a directory", [](const GameDir& dir) { fs::create_directory(dir.path / "record.dat"); }},
        // Four starting rows of a field five high leave no room for the
        // first piece with the chances drawn at this time of day.
        {"a game blocked at its first piece",
         [](const GameDir& dir) {
             write_settings(dir, [](Settings& s) {
                 s.field_width = 8;
                 s.field_height = 5;
                 s.starting_rows = 4;
             });
         },
         "time 01:02:03\nwait 2\n"},
    };
    for (const NoRecording& c : cases) {
        SCOPED_TRACE(c.what);
        const GameDir dir = make_game_dir();
        c.prepare(dir);
        const fs::file_status before = fs::symlink_status(dir.path / "record.dat");
        // With nothing to save, 's' and Enter save the settings instead.
        run_headless(dir, c.script_start + std::string(GAME_THEN_SAVE) + "key esc\nwait 2\nshot menu.png\n");
        const Png menu = read_png(dir.path / "menu.png");
        EXPECT_EQ(menu.at(9, 136), SAVE_ITEM_UNAVAILABLE_COLOUR);
        EXPECT_TRUE(qfr_files(dir).empty());
        if (fs::exists(before)) {
            EXPECT_EQ(fs::symlink_status(dir.path / "record.dat").type(), before.type());
        }
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(read_file(dir.path / "record.dat"), other_game);
        } else if (!fs::exists(before)) {
            // The header, the field and the end marker: no piece.
            EXPECT_EQ(read_file(dir.path / "record.dat").size(), 129u + 8 * 5 + 1);
        }
    }
}

// In a shared directory (sticky, like /tmp) a FIFO that the player may not
// remove stands under "record.dat": the game records nothing, offers
// nothing to save, and never opens the FIFO, which would wait for ever.
TEST(SavePlayback, AFifoUnderTheRecordingsNameIsNeverOpened) {
    if (geteuid() != 0 || std::system("setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs to plant a FIFO as root and play as nobody through setpriv";
    const GameDir dir = make_game_dir();
    fs::permissions(dir.path, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(mkfifo((dir.path / "record.dat").c_str(), 0666), 0);
    const std::string script = std::string(GAME_THEN_SAVE) + "key esc\nwait 2\nshot menu.png\nkey q\nkey enter\n";
    write_file(dir.path / "script.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
    // The build directory may be closed to nobody: the program goes along.
    fs::copy_file(QF_HEADLESS_EXE, dir.path / "quarryfall-headless");
    const HeadlessRun run = run_shell("cd '" + dir.path.string() +
                                      "' && timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups -- "
                                      "./quarryfall-headless run script.txt 2>&1");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(read_png(dir.path / "menu.png").at(9, 136), SAVE_ITEM_UNAVAILABLE_COLOUR);
    EXPECT_TRUE(fs::is_fifo(dir.path / "record.dat"));
    EXPECT_TRUE(qfr_files(dir).empty());
}

std::vector<std::uint8_t> bytes_of(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

// Names that differ only in case are one name to the game's directory
// search; Yes replaces the file under exactly the typed name when there is
// one, else the one the search found, and no other.
TEST(SavePlayback, YesReplacesOnlyTheFileItAskedAbout) {
    struct Case {
        std::vector<const char*> present;
        const char* replaced;
    };
    for (const Case& c :
         {Case{{"GAME1.QFR", "Game1.qfr", "game1.qfr"}, "game1.qfr"}, Case{{"Game1.qfr"}, "Game1.qfr"}}) {
        SCOPED_TRACE(c.replaced);
        const GameDir dir = make_game_dir();
        for (const char* name : c.present) write_file(dir.path / name, bytes_of(name));
        run_headless(dir, std::string(GAME_THEN_SAVE) + "type game1\nkey enter\nwait 2\nkey y\nwait 2\n");
        EXPECT_EQ(read_file(dir.path / c.replaced).size(), 129u + 200 + 6 + 3 + 1);
        for (const char* name : c.present)
            if (std::string(name) != c.replaced) {
                EXPECT_EQ(read_file(dir.path / name), bytes_of(name)) << name;
            }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(c.present.size() + 2));  // and the archive and the script
        EXPECT_FALSE(fs::exists(dir.path / "record.dat"));
    }
}

// A file that may not be replaced stays, and so does every other: nothing
// is removed before the new file stands.
TEST(SavePlayback, AnOverwriteThatFailsLosesNothing) {
    const GameDir dir = make_game_dir();
    write_file(dir.path / "game1.qfr", bytes_of("read-only"));
    make_read_only(dir.path / "game1.qfr");
    write_file(dir.path / "Game1.qfr", bytes_of("writable"));
    run_headless(dir, std::string(GAME_THEN_SAVE) +
                          "type game1\nkey enter\nwait 2\nkey y\nwait 2\nshot refused.png\nkey x\nwait 2\n"
                          "shot again.png\nkey esc\nwait 2\nshot menu.png\n");
    const Png refused = read_png(dir.path / "refused.png");
    EXPECT_TRUE(shows_text(refused, 105, 109, " Invalid Filename  ", 9));
    EXPECT_TRUE(shows_text(refused, 115, 117, " Can not open file ", 10));
    EXPECT_TRUE(asks_for_a_name(read_png(dir.path / "again.png")));
    EXPECT_EQ(read_file(dir.path / "game1.qfr"), bytes_of("read-only"));
    EXPECT_EQ(read_file(dir.path / "Game1.qfr"), bytes_of("writable"));
    EXPECT_EQ(read_file(dir.path / "record.dat").size(), 129u + 200 + 6 + 3 + 1);
    EXPECT_TRUE(save_item_available(read_png(dir.path / "menu.png")));
}

}  // namespace
