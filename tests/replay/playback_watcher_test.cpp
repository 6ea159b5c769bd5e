// The playback as a watcher sees it: its end screens, the speed, pause and
// stop keys, and the keys a recording is replayed with.
#include <gtest/gtest.h>

#include "e2e/shot_text.h"
#include "replay/replay_fixture.h"
#include "replay/replay_support.h"

namespace {

constexpr int TWO_BLOCKS = 22;  // (0, 0) and (1, 0)
constexpr std::uint8_t SCAN_DOWN_MARKED = 0x50 | KEY_MARK;

// A flat piece that falls from the top to the floor under gravity (15
// ticks a row), then a second one, then the end marker.
std::vector<std::uint8_t> falling_piece(const Settings& s) {
    RecordingBytes r;
    r.header(s).field(empty_field(s)).spawn(0, TWO_BLOCKS).spawn(19, TWO_BLOCKS).end();
    return r.bytes;
}

std::uint32_t ticks_now() { return static_cast<std::uint32_t>(headless::virtual_time() / 65536); }

using PlaybackWatcher = InProcessReplay;

TEST(WatcherSpeed, TheArrowsChangeTheDelayWithinItsBounds) {
    struct Case {
        std::int16_t delay;
        std::uint8_t scan;
        std::int16_t after;
    };
    const Case cases[] = {
        {15, platform::SCAN_RIGHT, 14}, {1, platform::SCAN_RIGHT, 0},  {0, platform::SCAN_RIGHT, 0},
        {15, platform::SCAN_LEFT, 16},  {24, platform::SCAN_LEFT, 25}, {25, platform::SCAN_LEFT, 25},
        {15, platform::SCAN_UP, 15},    {15, platform::SCAN_DOWN, 15},
    };
    for (const Case& c : cases) EXPECT_EQ(watcher_speed(c.delay, c.scan), c.after) << c.delay << " " << int{c.scan};
}

TEST_F(PlaybackWatcher, TheRecordingsEndAndARecordedQuitEndDifferently) {
    const Settings s = recording_settings();
    write_file("end.qfr", falling_piece(s));
    RecordingBytes quit;
    quit.header(s).field(empty_field(s)).spawn(0, TWO_BLOCKS).key(0, 0, 'q').end();
    write_file("quit.qfr", quit.bytes);

    replay_watched("end.qfr", "wait 600\nshot end.png\n");
    const Png end = read_png(dir_ / "end.png");
    EXPECT_TRUE(shows_text(end, 134, 56, "GAME OVER!", 32));
    EXPECT_TRUE(shows_text(end, 106, 100, "Playback Finished", 11));
    EXPECT_EQ(end.at(131, 53), 15) << "the box's frame";
    // Cell (3, y) at pixel (138, 1 + 10y): the second piece came to rest on the first.
    EXPECT_NE(end.at(139, 182), 0) << "row 18";
    EXPECT_EQ(end.at(139, 172), 0) << "row 17";

    replay_watched("quit.qfr", "wait 10\nshot quit.png\n");
    const Png stopped = read_png(dir_ / "quit.png");
    EXPECT_TRUE(shows_text(stopped, 106, 100, "Playback Finished", 10));
    EXPECT_EQ(stopped.at(131, 53), 0) << "no game-over box";
}

TEST_F(PlaybackWatcher, TheRightArrowSpeedsUpToNoDelayAtAll) {
    write_file("fall.qfr", falling_piece(recording_settings()));
    std::string keys;
    for (int i = 0; i < 15; ++i) keys += "key right\n";
    // The last arrows left in the type-ahead answer "Playback Finished".
    start_replay_script("wait 1\n" + keys + "wait 1\n" + keys + "wait 100\n");
    EXPECT_EQ(run_playback("fall.qfr", PlaybackOptions{}, ImageSpan{}).ended_by, PlaybackEnd::END_MARKER);
    EXPECT_EQ(ticks_now(), 2u) << "nineteen rows and the end in the ticks the keys took";
}

// A shot at tick T shows the rows fallen strictly before T: with a delay of
// 25, 11 at tick 289 and 12 at tick 301 (24 would give 12 and 12, 26 11 and
// 11).
TEST_F(PlaybackWatcher, TheLeftArrowSlowsDownTo25TicksARowAndNoFurther) {
    write_file("fall.qfr", falling_piece(recording_settings()));
    std::string keys;
    for (int i = 0; i < 15; ++i) keys += "key left\n";
    replay_watched("fall.qfr", "wait 1\n" + keys + "wait 1\n" + keys + "wait 287\nshot a.png\nwait 12\nshot b.png\n");
    EXPECT_EQ(top_block_row(read_png(dir_ / "a.png")), 11);
    EXPECT_EQ(top_block_row(read_png(dir_ / "b.png")), 12);
}

TEST_F(PlaybackWatcher, LowerCaseQAndEscStopAtOnceUpperCaseQDoesNot) {
    write_file("fall.qfr", falling_piece(recording_settings()));
    for (const char* key : {"q", "esc"}) {
        start_replay_script(std::string("wait 3\nkey ") + key + "\nwait 100\n");
        EXPECT_EQ(run_playback("fall.qfr", PlaybackOptions{}, ImageSpan{}).ended_by, PlaybackEnd::WATCHER_QUIT) << key;
        EXPECT_EQ(ticks_now(), 3u) << key;
    }
    start_replay_script("wait 3\nkey Q\nwait 40\nshot going.png\n");
    EXPECT_THROW(run_playback("fall.qfr", PlaybackOptions{}, ImageSpan{}), ReplayScriptRanOut);
    EXPECT_EQ(top_block_row(read_png(dir_ / "going.png")), 2);
}

TEST_F(PlaybackWatcher, PHoldsThePlaybackUntilTheNextKeyWhichIsThenRead) {
    write_file("fall.qfr", falling_piece(recording_settings()));
    start_replay_script("wait 3\nkey p\nwait 40\nshot held.png\nkey q\nwait 100\n");
    EXPECT_EQ(run_playback("fall.qfr", PlaybackOptions{}, ImageSpan{}).ended_by, PlaybackEnd::WATCHER_QUIT);
    EXPECT_EQ(top_block_row(read_png(dir_ / "held.png")), 0);
    EXPECT_EQ(ticks_now(), 43u) << "the 'q' that ended the pause stopped the playback";
}

TEST_F(PlaybackWatcher, TheNextPieceIsNeverShownEvenWhenTheRecordingShowedIt) {
    Settings s = recording_settings();
    s.show_preview = 1;
    write_file("fall.qfr", falling_piece(s));
    replay_watched("fall.qfr", "wait 20\nshot field.png\n");
    const Png shot = read_png(dir_ / "field.png");
    for (int y = 110; y < 150; ++y)
        for (int x = 5; x < 50; ++x) ASSERT_EQ(shot.at(x, y), 0) << x << "," << y;
}

// A gamepad types the recording's action keys while it plays, the menus'
// keys after it.
TEST_F(PlaybackWatcher, ThePlaybackGivesTheRecordingsActionKeysWhileItRuns) {
    Settings recorded = recording_settings();
    recorded.keys[ACTION_ONE_DOWN] = 's';
    write_file("fall.qfr", falling_piece(recorded));
    start_replay_script("wait 3\n");
    EXPECT_THROW(run_playback("fall.qfr", PlaybackOptions{}, ImageSpan{}), ReplayScriptRanOut);
    EXPECT_EQ(headless::action_keys_given(), recorded.keys);
    EXPECT_EQ(headless::activity_noted(), platform::Activity::PLAYBACK);
    start_replay_script("wait 3\nkey q\nwait 10\n");
    EXPECT_EQ(run_playback("fall.qfr", PlaybackOptions{}, ImageSpan{}).ended_by, PlaybackEnd::WATCHER_QUIT);
    EXPECT_EQ(headless::action_keys_given(), std::nullopt);
    EXPECT_EQ(headless::activity_noted(), platform::Activity::MENUS);
}

// In the recording 's' is One Down: a replay takes every key as the
// recording's settings say, whatever keys the player has.
TEST_F(PlaybackWatcher, RecordedKeysMeanWhatTheRecordingsSettingsSay) {
    Settings recorded = recording_settings();
    recorded.keys[ACTION_ONE_DOWN] = 's';
    RecordingBytes r;
    r.header(recorded).field(empty_field(recorded)).spawn(0, TWO_BLOCKS);
    for (int row = 0; row < 3; ++row) r.key(row, 0, 's');
    r.extended_key(3, 0, SCAN_DOWN_MARKED).spawn(19, TWO_BLOCKS).key(0, 0, 'q').end();
    write_file("keys.qfr", r.bytes);
    const PlaybackOutcome outcome = replay_unwatched("keys.qfr");
    EXPECT_EQ(outcome.ended_by, PlaybackEnd::RECORDED_QUIT);
    std::vector<std::uint8_t> expected = empty_field(recorded);
    cell(expected, 20, 3, 19) = cell(expected, 20, 4, 19) = 9;
    EXPECT_EQ(outcome.settled, expected) << "the piece came straight down";
}

// A recording the engine stops following ends for its watcher as it ends
// without one: at the same pass, with the same state, and then the watcher
// sees "Playback Finished" over the field as it stands.
TEST_F(PlaybackWatcher, AStalledRecordingEndsAsItsVerdictDoes) {
    for (const char* name : {"stall_at_landing.qfr", "stall_after_bounce.qfr"}) {
        std::filesystem::copy_file(std::filesystem::path(QF_REPLAY_CORPUS) / name, name);
        const PlaybackOutcome verdict = replay_unwatched(name, ReplayMode::VERDICT);
        ASSERT_EQ(verdict.ended_by, PlaybackEnd::STALLED) << name;
        start_replay_script("wait 3000\nshot stalled.png\nkey enter\nwait 10\n");
        EXPECT_EQ(run_playback(name, PlaybackOptions{}, ImageSpan{}), verdict) << name;
        EXPECT_TRUE(shows_text(read_png(dir_ / "stalled.png"), 106, 100, "Playback Finished", 11)) << name;
    }
}

}  // namespace
