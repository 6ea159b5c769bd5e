// The headless replay of a long recording, in pieces per second: a practice
// game of some three thousand pieces on a 20 x 24 field, played first in
// this process with recording on, then replayed again and again as
// `quarryfall-headless replay` does it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz/in_process.h"
#include "replay/headless_replay.h"
#include "scratch_dir.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace {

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

void record_long_game() {
    Settings s;
    set_default_settings(s);
    s.field_width = 20;
    s.field_height = 24;
    const SettingsBytes bytes = encode_settings(s);
    fuzzing::put_file(SETTINGS_FILE, bytes);
    fuzzing::run_program(fuzzing::parse_key_script(long_practice_game()));
}

void BM_HeadlessReplay(benchmark::State& state) {
    const ScratchDir dir;
    record_long_game();
    headless::Script forever;
    forever.commands.push_back({headless::CommandKind::WAIT, std::numeric_limits<std::uint32_t>::max(), {}, {}});
    const Settings player = settings;
    std::int64_t pieces = 0;
    for (auto _ : state) {
        PlaybackOutcome outcome;
        fuzzing::run_until_script_ends(forever, [&] { outcome = replay_unattended("record.dat", ReplayMode::FRAMES); });
        if (outcome.result != 0 || outcome.ended_by != PlaybackEnd::RECORDED_QUIT)
            state.SkipWithError("the long recording did not replay to its end");
        pieces += outcome.pieces;
        settings = player;
    }
    state.counters["pieces"] = benchmark::Counter(static_cast<double>(pieces) / static_cast<double>(state.iterations()));
    state.counters["pieces_per_second"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_HeadlessReplay)->Unit(benchmark::kMillisecond);
