// Replays without a watcher, in pieces a second, as `quarryfall-headless
// replay` runs them: for the verdict alone, and with every frame drawn
// (--frames). Two corpora of recordings, made once in this process by
// playing games headless with recording on:
//   varied: 200 games of random keys on random settings (fuzz/random_games.h),
//           every field size, bombs, bouncing, practice, some thirty pieces
//           each on average;
//   long:   a practice game of some three thousand pieces on a 20 x 24 field.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/in_process.h"
#include "fuzz/random_games.h"
#include "platform/headless/verdict.h"
#include "replay/playback.h"
#include "scratch_dir.h"
#include "shell/settings_file.h"

namespace {

constexpr int VARIED_GAMES = 200;
constexpr std::uint32_t FIRST_SEED = 1;
constexpr int LONG_GAME_PIECES = 3000;

// Each piece is turned now and then, moved to one of nine places and
// dropped. Every twelve pieces the field grows or shrinks by a row, which
// empties it, so that the game never ends before its pieces run out.
std::string long_practice_game() {
    constexpr int SIDE_STEPS[] = {-8, -4, 0, 4, 8, -6, -2, 2, 6};
    std::string script = "wait 2\nkey r\nkey enter\nwait 3\n";
    for (int piece = 0; piece < LONG_GAME_PIECES; ++piece) {
        if (piece % 3 == 0) script += "key up\n";
        const int steps = SIDE_STEPS[piece % 9];
        for (int i = 0; i < std::abs(steps); ++i) script += steps < 0 ? "key left\n" : "key right\n";
        script += "key down\nwait 2\n";
        if (piece % 12 == 11) script += (piece / 12) % 2 == 0 ? "key x\nwait 2\n" : "key w\nwait 2\n";
    }
    return script + "key q\nwait 4\n";
}

// The game played with the settings, its recording kept under the name.
std::string record(const Settings& s, const std::string& script, const std::string& name) {
    const SettingsBytes bytes = encode_settings(s);
    fuzzing::put_file(SETTINGS_FILE, bytes);
    fuzzing::run_program(fuzzing::parse_key_script(script));
    std::filesystem::rename("record.dat", name);
    return name;
}

// Made on first use, in a scratch directory that stays the current one.
struct Corpora {
    ScratchDir dir;
    std::vector<std::string> varied;
    std::vector<std::string> long_game;

    Corpora() {
        for (int i = 0; i < VARIED_GAMES; ++i) {
            const fuzzing::RandomGame game = fuzzing::random_game(FIRST_SEED + static_cast<std::uint32_t>(i));
            varied.push_back(record(game.settings, game.script, "varied-" + std::to_string(i) + ".qfr"));
        }
        Settings s;
        set_default_settings(s);
        s.field_width = 20;
        s.field_height = 24;
        long_game.push_back(record(s, long_practice_game(), "long.qfr"));
    }
};

const Corpora& corpora() {
    static const Corpora made;
    return made;
}

void BM_Replay(benchmark::State& state, std::vector<std::string> Corpora::*corpus, ReplayMode mode) {
    const std::vector<std::string>& files = corpora().*corpus;
    headless::Script forever;
    forever.commands.push_back({headless::CommandKind::WAIT, std::numeric_limits<std::uint32_t>::max(), {}, {}});
    std::int64_t pieces = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            PlaybackOutcome outcome;
            if (!fuzzing::run_until_script_ends(forever, [&] { outcome = replay_unattended(file.c_str(), mode); }))
                state.SkipWithError("a replay outlasted the virtual clock");
            pieces += outcome.pieces;
        }
    }
    state.counters["pieces"] =
        benchmark::Counter(static_cast<double>(pieces) / static_cast<double>(state.iterations()));
    state.counters["pieces_per_second"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
}

// Verdicts a second from recordings held in memory, as a server gives them:
// each thread replays the varied corpus on a machine of its own.
void BM_Verdicts(benchmark::State& state) {
    static const std::vector<std::vector<std::uint8_t>> recordings = [] {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const std::string& file : corpora().varied) {
            std::ifstream in(corpora().dir.path / file, std::ios::binary);
            bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return bytes;
    }();
    std::int64_t verdicts = 0;
    for (auto _ : state) {
        for (const std::vector<std::uint8_t>& recording : recordings) {
            if (!recording_verdict(recording)) state.SkipWithError("a replay outlasted the virtual clock");
            ++verdicts;
        }
    }
    state.counters["verdicts_per_second"] =
        benchmark::Counter(static_cast<double>(verdicts), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Replay, varied_verdict, &Corpora::varied, ReplayMode::VERDICT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Replay, varied_frames, &Corpora::varied, ReplayMode::FRAMES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Replay, long_verdict, &Corpora::long_game, ReplayMode::VERDICT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Replay, long_frames, &Corpora::long_game, ReplayMode::FRAMES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Verdicts)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(2);
