// The save dialog, from the main menu after a recorded game.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/shot_text.h"
#include "support/headless_run.h"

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
    for (const Case c : {Case{"game1", "game1.qfr"}, Case{"game1.txt", "game1.qfr"}, Case{"Save-2_x", "Save-2_x.qfr"}}) {
        const GameDir dir = make_game_dir();
        run_headless(dir, std::string(GAME_THEN_SAVE) + "shot ask.png\ntype " + c.typed + "\nkey enter\nwait 2\nshot menu.png\n");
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
        run_headless(dir, std::string(GAME_THEN_SAVE) + type + "key enter\nwait 2\nshot refused.png\nkey z\nwait 2\n"
                                                               "shot again.png\nkey esc\nwait 2\n");
        const Png refused = read_png(dir.path / "refused.png");
        EXPECT_TRUE(shows_text(refused, 105, 109, " Invalid Filename  ", 9)) << typed;
        EXPECT_TRUE(shows_text(refused, 115, 117, " Can not open file ", 10)) << typed;
        EXPECT_TRUE(asks_for_a_name(read_png(dir.path / "again.png"))) << typed;
        EXPECT_TRUE(fs::exists(dir.path / "record.dat")) << typed;
        EXPECT_TRUE(qfr_files(dir).empty()) << typed;
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "quarfal.dat" || name == "script.txt" || name == "record.dat" || name == "refused.png" ||
                        name == "again.png")
                << typed << " made " << name;
        }
    }
}

TEST(SavePlayback, AnExistingFileIsReplacedOnlyAfterYes) {
    const GameDir dir = make_game_dir();
    write_file(dir.path / "game1.qfr", {1, 2, 3});
    run_headless(dir, std::string(GAME_THEN_SAVE) +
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
    run_headless(dir, std::string(GAME_THEN_SAVE) + "type game1\nkey enter\nwait 2\nkey n\nwait 2\ntype game2\n"
                                                    "key enter\nwait 2\n");
    EXPECT_EQ(read_file(dir.path / "game1.qfr"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(read_file(dir.path / "game2.qfr").size(), 129u + 200 + 6 + 3 + 1);
}

}  // namespace
