// The main menu's highlight bar, hotkeys and the Save Playback item.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/in_process.h"
#include "platform/idle_watch.h"
#include "platform/machine.h"
#include "support/headless_run.h"
#include "support/settings_file.h"

namespace {

// The item under the bar: the bar fills rows 44 + 15i .. 53 + 15i across the
// screen in colour 33.
int bar_item(const Png& shot) {
    int found = -1;
    for (int i = 0; i < 10; ++i)
        if (shot.at(318, 44 + 15 * i) == 33 && shot.at(318, 52 + 15 * i) == 33) found = found == -1 ? i : -2;
    return found;
}

// Presses the keys one by one and gives the bar's item after each.
std::vector<int> bar_after_each(const GameDir& dir, const std::string& prefix, const std::vector<std::string>& keys) {
    std::string script = prefix;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "key %s\nwait 1\nshot k%zu.png\n", keys[i].c_str(), i);
        script += line;
    }
    run_headless(dir, script);
    std::vector<int> items;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "k%zu.png", i);
        items.push_back(bar_item(read_png(dir.path / name)));
    }
    return items;
}

// While it waits for a key the menu tells the machine that nothing changes
// before its next colour step (every four ticks from the start), so that
// the machine may sleep until then.
TEST(MainMenu, ItsWaitPromisesNothingBeforeTheNextColourStep) {
    const GameDir dir = make_game_dir();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    for (const auto& [ticks, promised] : {std::pair{3, 4u}, std::pair{9, 12u}, std::pair{12, 16u}}) {
        fuzzing::run_program(fuzzing::parse_key_script("wait " + std::to_string(ticks) + "\n"));
        EXPECT_EQ(platform::promised_tick(), promised) << "after " << ticks << " ticks";
    }
    std::filesystem::current_path(previous);
}

TEST(MainMenu, ArrowsStepOverSavePlaybackUntilAGameWasRecordedAndWrapAround) {
    EXPECT_EQ(bar_after_each(make_game_dir(), "", {"up", "down", "up", "up", "up", "up", "up", "s", "s"}),
              (std::vector<int>{9, 0, 9, 8, 7, 5, 4, 7, 7}));
}

TEST(MainMenu, HotkeysOnlyMoveTheBar) {
    EXPECT_EQ(bar_after_each(make_game_dir(), "",
                             {"p", "p", "p", "d", "p", "e", "o", "h", "p", "q", "p", "r", "P", "Q", "x"}),
              (std::vector<int>{4, 8, 0, 1, 0, 2, 3, 5, 4, 9, 8, 4, 8, 9, 9}));
}

TEST(MainMenu, AfterARecordedGameSavePlaybackCanBeChosen) {
    const GameDir dir = make_game_dir();
    // Play a moment, quit the game, then look at the menu.
    const std::vector<int> items =
        bar_after_each(dir, "key enter\nwait 5\nkey q\nwait 2\nshot after.png\n", {"s", "s", "down", "up", "up"});
    EXPECT_EQ(items, (std::vector<int>{6, 7, 8, 7, 6}));
    EXPECT_EQ(read_png(dir.path / "after.png").at(9, 136), 15);  // " (S)ave Playback" now in white
    EXPECT_EQ(bar_item(read_png(dir.path / "after.png")), 0);    // the bar stays on Play
}

TEST(MainMenu, WithRecordingOffNothingWaitsToBeSaved) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) { s.recording = 0; });
    EXPECT_EQ(bar_after_each(dir, "key enter\nwait 5\nkey q\nwait 2\n", {"s", "up"}), (std::vector<int>{7, 5}));
}

}  // namespace
