// Whole games on the headless machine, watched through what they leave on
// the display (10 x 20 in view 0: cell (x, y) starts at pixel
// (105 + 11x, 1 + 10y)). Each game runs in an empty directory: without the
// picture archive the background stays blank.
#include <gtest/gtest.h>

#include "game/game_fixture.h"
#include "game/game_loop.h"
#include "platform/idle_watch.h"
#include "platform/machine.h"
#include "support/temp_cwd.h"

namespace {

class PlayGameTest : public InTempDir {
protected:
    void TearDown() override {
        platform::set_break_handler(nullptr);
        InTempDir::TearDown();
    }

    // True when the game ended by itself, false when the script ran out.
    bool run_game(const std::string& script) const {
        start_headless(script);
        try {
            HighScoreTable high_scores{};
            GameResult result;
            play_game(config, level_fall_delay(config.settings.start_level), ImageSpan{}, high_scores, result);
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }

    GameConfig config{test_settings()};

    static std::uint8_t pixel(int x, int y) { return platform::video_memory()[static_cast<std::size_t>(y * 320 + x)]; }

    // The highest field row the display shows a block in, or -1.
    static int top_block_row() {
        for (int y = 1; y < 199; ++y)
            for (int x = 105; x < 214; ++x)
                if (pixel(x, y) != 0) return (y - 1) / 10;
        return -1;
    }
};

TEST_F(PlayGameTest, GravityAtTheDefaultLevelStepsEveryFifteenTicks) {
    struct Case {
        int ticks;
        int row;
    };
    const Case cases[] = {{0, 0}, {14, 0}, {15, 1}, {29, 1}, {30, 2}, {46, 3}};
    for (const Case& c : cases) {
        EXPECT_FALSE(run_game("wait " + std::to_string(c.ticks) + "\n"));
        EXPECT_EQ(top_block_row(), c.row) << "after " << c.ticks << " ticks";
    }
}

// The wait tells the machine that nothing happens before the next fall step
// unless a key comes, so that the machine may sleep until then.
TEST_F(PlayGameTest, TheWaitPromisesNothingBeforeTheNextFallStep) {
    struct Case {
        int ticks;
        std::uint32_t promised;
    };
    const Case cases[] = {{7, 15}, {20, 30}, {44, 45}};
    for (const Case& c : cases) {
        EXPECT_FALSE(run_game("wait " + std::to_string(c.ticks) + "\n"));
        EXPECT_EQ(platform::promised_tick(), c.promised) << "after " << c.ticks << " ticks";
    }
}

TEST_F(PlayGameTest, OneDownRestartsTheFullDelay) {
    struct Case {
        const char* script;
        int row;
    };
    const Case cases[] = {
        {"wait 10\nkey space\nwait 1\n", 1},   // one row at once
        {"wait 10\nkey space\nwait 14\n", 1},  // gravity no longer due at 15
        {"wait 10\nkey space\nwait 15\n", 2},  // but 15 ticks after the key
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(run_game(c.script));
        EXPECT_EQ(top_block_row(), c.row) << c.script;
    }
}

TEST_F(PlayGameTest, QuitKeysEndTheGameAtOnce) {
    for (const char* key : {"q", "Q", "esc"}) {
        EXPECT_TRUE(run_game(std::string("wait 3\nkey ") + key + "\nwait 5\n")) << key;
        EXPECT_EQ(platform::get_video_mode(), platform::MODE_GRAPHICS);
    }
}

// A gamepad types the action keys while a game runs, the menus' keys after it.
TEST_F(PlayGameTest, TheGameGivesItsActionKeysWhileItRuns) {
    config.settings.keys[ACTION_ONE_DOWN] = 's';
    EXPECT_FALSE(run_game("wait 5\n"));
    EXPECT_EQ(headless::action_keys_given(), config.settings.keys);
    EXPECT_TRUE(run_game("wait 3\nkey q\nwait 5\n"));
    EXPECT_EQ(headless::action_keys_given(), std::nullopt);
}

// The machine hears what runs: a game, its pause, and the menus after it.
TEST_F(PlayGameTest, TheGameSaysWhileItRunsAndWhileItsPauseWaits) {
    EXPECT_FALSE(run_game("wait 5\n"));
    EXPECT_EQ(headless::activity_noted(), platform::Activity::GAME);
    EXPECT_FALSE(run_game("wait 3\nkey p\nwait 5\n"));
    EXPECT_EQ(headless::activity_noted(), platform::Activity::GAME_PAUSED);
    EXPECT_FALSE(run_game("wait 3\nkey p\nwait 5\nkey x\nwait 3\n"));
    EXPECT_EQ(headless::activity_noted(), platform::Activity::GAME);
    EXPECT_TRUE(run_game("wait 3\nkey q\nwait 5\n"));
    EXPECT_EQ(headless::activity_noted(), platform::Activity::MENUS);
}

// A game that counts, its recording finished, is told to the machine, which
// may post it; then the name typed for the table. A practice game, a quit
// and an unrecorded game leave nothing to post.
TEST_F(PlayGameTest, AGameOverWithItsRecordingIsNotedWithTheNameTyped) {
    std::string to_game_over;
    for (int i = 0; i < 60; ++i) to_game_over += "key down\nwait 2\n";
    const std::string name_typed = to_game_over + "wait 20\ntype Ada\nkey enter\nwait 5\n";
    struct Case {
        const char* label;
        bool practice;
        bool recording;
        std::string script;
        int game_overs;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a game over, recorded", false, true, name_typed, 1, {"Ada"}},
        {"practice", true, true, name_typed, 0, {}},
        {"unrecorded", false, false, name_typed, 0, {"Ada"}},
        {"a quit", false, true, "wait 3\nkey q\nwait 5\n", 0, {}},
    };
    for (const Case& c : cases) {
        config.practice = c.practice;
        config.recording = c.recording;
        EXPECT_TRUE(run_game(c.script)) << c.label;
        EXPECT_EQ(headless::game_overs_recorded_noted(), c.game_overs) << c.label;
        EXPECT_EQ(headless::high_score_names_noted(), c.names) << c.label;
    }
}

TEST_F(PlayGameTest, ABlockedSpawnShowsGameOverAndWaitsForAKey) {
    config.practice = true;  // no high-score entry
    std::string script;
    for (int i = 0; i < 60; ++i) script += "key down\nwait 2\n";
    script += "wait 20\n";
    ASSERT_TRUE(run_game(script));
    for (int x = 131; x <= 195; ++x) {
        EXPECT_EQ(pixel(x, 53), GAME_OVER_FRAME_COLOUR) << x;
        EXPECT_EQ(pixel(x, 63), GAME_OVER_FRAME_COLOUR) << x;
    }
    int text = 0;
    for (int y = 54; y < 63; ++y)
        for (int x = 132; x < 195; ++x) text += pixel(x, y) == GAME_OVER_TEXT_COLOUR;
    EXPECT_GT(text, 20);
}

}  // namespace
