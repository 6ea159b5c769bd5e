// Every recorded game replays to the state the game had. Games of random
// keys on random settings (fuzz/random_games.h: seeded, so each run plays
// the same ones) are played by `quarryfall-headless run SCRIPT --last-game` and replayed by
// `quarryfall-headless replay record.dat`:
//   - a game quit with 'q', 'Q' or Esc, or ended by a piece that found no
//     room, replays to the same score, rows, level, field size and settled
//     field, ended by the recorded quit or the end marker;
//   - a game whose first piece could not be placed leaves a recording
//     without a spawn event: result 2;
//   - the replay without pictures ends every one exactly as the replay that
//     draws every frame (`replay --frames`).
// One thing a recording cannot hold is allowed for, and only when the game
// reports it: a bomb that has lost a block can bring the row of its first
// block back to an earlier value, so a key recorded then may be replayed
// early.
//
// QF_REPLAY_PROPERTY_GAMES=N plays N games instead of the default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz/random_games.h"
#include "replay/replay_support.h"
#include "support/settings_file.h"

namespace {

constexpr int DEFAULT_GAMES = 150;
constexpr std::uint32_t FIRST_SEED = 20260101;

int game_count() {
    if (const char* text = std::getenv("QF_REPLAY_PROPERTY_GAMES")) return std::max(1, std::atoi(text));
    return DEFAULT_GAMES;
}

bool same_state(const JsonLine& game, const JsonLine& replay) {
    for (const char* field : {"score", "lines", "level", "field_width", "field_height", "settled"})
        if (game.at(field) != replay.at(field)) return false;
    return true;
}

TEST(ReplayProperty, EveryRecordedGameReplaysToTheStateTheGameHad) {
    const int games = game_count();
    int quits = 0, overs = 0, refused = 0, bomb_keys = 0;
    for (int i = 0; i < games; ++i) {
        const fuzzing::RandomGame random = fuzzing::random_game(FIRST_SEED + static_cast<std::uint32_t>(i));
        const GameDir dir = make_game_dir();
        write_settings(dir, [&](Settings& s) { s = random.settings; });
        const JsonLine game = play_reporting_last_game(dir, random.script);
        ASSERT_FALSE(game.empty()) << random.description;
        ASSERT_NE(game.at("last_game"), "none") << random.description << ": the script must end the game";
        std::string verdict;
        const JsonLine replay = replay_report(dir, "record.dat", nullptr, &verdict);
        ASSERT_FALSE(replay.empty()) << random.description;
        ASSERT_EQ(replay_output(dir, "--frames record.dat"), verdict) << random.description;

        const bool quit = game.at("last_game") == "quit";
        // Every piece that comes to rest scores: a game over at 0 points is
        // a first piece that did not fit, and nothing was recorded for it.
        if (!quit && game.at("score") == "0") {
            EXPECT_EQ(replay.at("result"), "2") << random.description;
            ++refused;
            continue;
        }
        ASSERT_EQ(replay.at("result"), "0") << random.description;
        const std::string ended_by = quit ? "recorded_quit" : "end_marker";
        if (replay.at("ended_by") == ended_by && same_state(game, replay)) {
            ++(quit ? quits : overs);
            continue;
        }
        if (game.at("keys_after_bomb_loss") != "0") {
            ++bomb_keys;
            continue;
        }
        ADD_FAILURE() << random.description << " (directory " << dir.path << ")\n  game ended " << game.at("last_game")
                      << ", score " << game.at("score") << ", rows " << game.at("lines") << "\n  replay ended_by "
                      << replay.at("ended_by") << ", score " << replay.at("score") << ", rows " << replay.at("lines");
        return;  // keep the directory of the first failure
    }
    std::printf("%d games: %d quit, %d over, %d refused, replayed exactly; %d with keys after a bomb's loss\n", games,
                quits, overs, refused, bomb_keys);
}

}  // namespace
