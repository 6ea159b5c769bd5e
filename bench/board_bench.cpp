// A verdict inside the board's server against `quarryfall-headless
// replay`, on the same recordings (the replay corpus): in this process, as
// the command gives it, through a worker process as the server does, and
// the command itself, one process for all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/verifier.h"
#include "platform/headless/verdict.h"

namespace {

// The two lists run side by side: the recording at each index holds the bytes of the file at that
// same index.
struct Corpus {
    std::vector<std::string> files;
    std::vector<std::vector<std::uint8_t>> recordings;
};

// The corpus is built once, on first call, from every ".qfr" file in QF_REPLAY_CORPUS, in the
// order the directory iterator gives them.
const Corpus& corpus() {
    static const Corpus made = [] {
        Corpus corpus;
        for (const auto& entry : std::filesystem::directory_iterator(QF_REPLAY_CORPUS)) {
            if (entry.path().extension() != ".qfr") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            corpus.files.push_back(entry.path().string());
            // Each path and its bytes are pushed together, so both lists always have the same
            // length.
            corpus.recordings.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return corpus;
    }();
    return made;
}

void count_verdicts(benchmark::State& state) {
    // kIsRate divides by the elapsed time. For example, 10 iterations over 50 recordings in 2
    // seconds gives 250 verdicts per second.
    state.counters["verdicts_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * corpus().recordings.size()), benchmark::Counter::kIsRate);
}

void BM_CorpusVerdictInProcess(benchmark::State& state) {
    for (auto _ : state)
        for (const std::vector<std::uint8_t>& recording : corpus().recordings) {
            // The dealt-shape count is only an out-parameter here; its value is not used.
            std::uint32_t shapes = 0;
            benchmark::DoNotOptimize(recording_verdict(recording, ReplayMode::VERDICT, &shapes));
        }
    count_verdicts(state);
}

void BM_CorpusVerdictThroughWorker(benchmark::State& state) {
    VerifierConfig config;
    config.program = QF_BOARD_EXE;
    // A single worker takes the recordings one after another.
    config.workers = 1;
    const std::unique_ptr<VerifierPool> pool = start_verifier(config);
    for (auto _ : state)
        for (const std::vector<std::uint8_t>& recording : corpus().recordings)
            if (verify_recording(*pool, recording).status != VerifyStatus::VERDICT) state.SkipWithError("no verdict");
    stop_verifier(*pool);
    count_verdicts(state);
}

void BM_CorpusReplayCommand(benchmark::State& state) {
    // Every path goes in single quotes, and all files go to one run of the command, whose output
    // is discarded.
    std::string command = "'" QF_HEADLESS_EXE "' replay";
    for (const std::string& file : corpus().files) command += " '" + file + "'";
    command += " >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) == -1) state.SkipWithError("the command did not run");
    count_verdicts(state);
}

}  // namespace

// Real time is used because the work of the worker and of the command happens in other processes,
// which this process's CPU time would not count.
BENCHMARK(BM_CorpusVerdictInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CorpusVerdictThroughWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CorpusReplayCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
