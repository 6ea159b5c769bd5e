// Bouncing pieces recorded and replayed in this process: games played from
// key scripts, their recordings replayed, and the bounces compared on the
// display frame by frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/bounce.h"
#include "engine/field.h"
#include "game/game_loop.h"
#include "replay/replay_fixture.h"

namespace {

// The first second of the day at which a game with the settings in force
// starts with a bouncing piece of the given height: the draws of a game's
// start, repeated.
std::uint32_t start_with_bouncing_first_piece(const Settings& settings, int height) {
    for (std::uint32_t second = 0; second < 86400; ++second) {
        Game game;
        game.config.settings = settings;
        seed_random(game.random, second);
        build_enabled_shapes(settings, game.enabled_shapes);
        const int first = pick_random_shape(game.enabled_shapes, game.random);
        pick_random_shape(game.enabled_shapes, game.random);
        make_piece(game, first);
        set_up_bounce(game);
        if (game.piece.bounces_left == BOUNCES_PER_PIECE && game.piece.bounce_height == height) return second;
    }
    ADD_FAILURE() << "no start time gives a bouncing first piece";
    return 0;
}

// The highest row the piece reaches in its first bounce: from the frames in
// which it first lies at its lowest until it is back there.
int first_bounce_peak(const std::vector<int>& tops) {
    const int lowest = *std::max_element(tops.begin(), tops.end());
    auto at = std::find(tops.begin(), tops.end(), lowest);
    while (at != tops.end() && *at == lowest) ++at;
    int peak = lowest;
    for (; at != tops.end() && *at != lowest; ++at)
        if (*at >= 0) peak = std::min(peak, *at);
    return peak;
}

class BounceReplay : public InProcessReplay {
protected:
    void SetUp() override {
        InProcessReplay::SetUp();
        settings.bouncing = 1;
        settings.start_level = 0;  // 20 ticks a row: time for three touches before the piece locks
    }

    // Plays a recorded game from the script, kept as name; what it left.
    GameResult record(const std::string& script, const std::string& name) const {
        start_replay_script(script);
        HighScoreTable high_scores{};
        GameResult result;
        const GameConfig config{settings, false, true};
        play_game(config, level_fall_delay(settings.start_level), ImageSpan{}, high_scores, result);
        std::filesystem::rename("record.dat", name);
        return result;
    }

    // The events after the first spawn event of a 10 x 20 recording.
    static std::vector<std::uint8_t> events_of(const std::string& name) {
        const std::vector<std::uint8_t> file = read_file(name);
        return {file.begin() + PLAYBACK_HEADER_BYTES + 200 + 6, file.end()};
    }
};

// A key read in the wait in which the bounce clock made a rise tick: the
// game has counted that tick already, so the replay counts it too when it
// applies the key, and the bounce rises no higher than the game's did.
TEST_F(BounceReplay, AKeyReadWithARiseTickRisesNoHigherThanTheGame) {
    const std::uint32_t start = start_with_bouncing_first_piece(settings, 3);
    // Dropped at tick 2, the piece touches the floor; the clock makes rise
    // ticks at 3, 4 (with the 'z') and 5, the last of this bounce.
    record("time " + clock_time(start) + "\nwait 2\nkey down\n" + shots("g", 0, 2) + "key z\n" + shots("g", 2, 14) +
               "key q\nwait 2\n",
           "rise.qfr");
    const std::vector<std::uint8_t> events = events_of("rise.qfr");
    ASSERT_GE(events.size(), 11u);
    EXPECT_EQ(std::vector<std::uint8_t>(events.begin() + 6, events.begin() + 11),
              (std::vector<std::uint8_t>{1, BOUNCE_PHASE_RISING, events[8], STEP_RISE, 0xFA}))
        << "'z' with one bounce left, rising, in a rise tick";

    replay_watched("rise.qfr", shots("p", 0, 60) + "wait 5\n");

    const std::vector<int> game_tops = top_rows(dir_, "g", 16);
    const int game_peak = first_bounce_peak(game_tops);
    EXPECT_EQ(game_peak, *std::max_element(game_tops.begin(), game_tops.end()) - 3) << "three rows up";
    EXPECT_EQ(first_bounce_peak(top_rows(dir_, "p", 60)), game_peak);
}

// The rise count is not in recordings: a replay starts it at 0 wherever an
// earlier game or replay left it. The first recording ends its last bounce
// with a Drop two rise ticks into it (a count of 2 would be left over); the
// second has a key at the second rise of its first bounce, which a count
// starting at 2 never reaches.
TEST_F(BounceReplay, EveryReplayStartsTheRiseCountAfresh) {
    const std::uint32_t start = start_with_bouncing_first_piece(settings, 3);
    record("time " + clock_time(start) + "\nwait 2\nkey down\nwait 7\nkey down\nwait 2\nkey q\nwait 2\n", "cut.qfr");
    const std::vector<std::uint8_t> cut = events_of("cut.qfr");
    ASSERT_GE(cut.size(), 12u);
    EXPECT_EQ(cut[6], 0) << "the second Drop with no bounce left";
    EXPECT_EQ(cut[7], BOUNCE_PHASE_RISING);
    record("time " + clock_time(start) + "\nwait 2\nkey down\nwait 2\nkey z\nwait 20\nkey q\nwait 2\n", "peak.qfr");

    EXPECT_EQ(replay_unwatched("cut.qfr").ended_by, PlaybackEnd::RECORDED_QUIT);
    const PlaybackOutcome second = replay_unwatched("peak.qfr");
    EXPECT_EQ(second.ended_by, PlaybackEnd::RECORDED_QUIT);
    EXPECT_EQ(second.pieces, 2) << "the first piece locked and the next one entered";
}

// A key pressed after the third touch, while the piece rests on the floor
// before it locks, is recorded in the short form although the replay read
// the position expecting a bouncing piece; 'z' (0xFA) looks like EV_SPAWN.
TEST_F(BounceReplay, AKeyAfterTheLastTouchIsReadInItsShortForm) {
    const std::uint32_t start = start_with_bouncing_first_piece(settings, 5);
    const GameResult game = record(
        "time " + clock_time(start) + "\nwait 2\nkey down\nwait 14\nkey z\nwait 1\nkey left\nwait 10\nkey q\nwait 2\n",
        "rest.qfr");
    const std::vector<std::uint8_t> events = events_of("rest.qfr");
    ASSERT_GE(events.size(), 13u);
    EXPECT_EQ(events[0], 2) << "the Drop in the long form";
    EXPECT_EQ(events[8], 0xFA) << "'z' in the short form";
    EXPECT_EQ(events[11], 0x80) << "the left arrow in the short form";
    EXPECT_EQ(events[12], 0xCB);
    EXPECT_EQ(events[13], EV_SPAWN) << "then the piece locked";

    const PlaybackOutcome replay = replay_unwatched("rest.qfr");
    EXPECT_EQ(replay.ended_by, PlaybackEnd::RECORDED_QUIT);
    EXPECT_EQ(replay.score, game.at_end.score);
    EXPECT_EQ(replay.settled, game.at_end.settled) << "the piece locked one column left";
    EXPECT_EQ(replay.pieces, 2);
}

}  // namespace
