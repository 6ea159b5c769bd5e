// The verdict as a value of a recording's bytes: the corpus's recordings
// give their kept lines from memory, in any order, on several threads at
// once, without a file read or written and without a change of directory.
#include "platform/headless/verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/replay_report.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {

struct KeptRecording {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string line;  // the line `quarryfall-headless replay` gave, without its line end
};

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<KeptRecording> the_corpus() {
    std::vector<KeptRecording> corpus;
    for (const auto& entry : fs::directory_iterator(QF_REPLAY_CORPUS)) {
        if (entry.path().extension() != ".qfr") continue;
        const std::string bytes = text_of(entry.path());
        std::string line = text_of(fs::path(entry.path()).replace_extension(".verdict"));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        corpus.push_back({entry.path().filename().string(), {bytes.begin(), bytes.end()}, line});
    }
    std::sort(corpus.begin(), corpus.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return corpus;
}

// The lines the recordings give, in the order given.
std::vector<std::string> lines_of(const std::vector<KeptRecording>& corpus, ReplayMode mode) {
    std::vector<std::string> lines;
    for (const KeptRecording& kept : corpus) {
        const std::optional<PlaybackOutcome> outcome = recording_verdict(kept.bytes, mode);
        lines.push_back(outcome ? outcome_json(*outcome, kept.name) : "out of time");
    }
    return lines;
}

std::vector<std::string> kept_lines(const std::vector<KeptRecording>& corpus) {
    std::vector<std::string> lines;
    for (const KeptRecording& kept : corpus) lines.push_back(kept.line);
    return lines;
}

class Verdict : public InTempDir {};

TEST_F(Verdict, EveryKeptRecordingGivesItsLineFromMemoryAlone) {
    const std::vector<KeptRecording> corpus = the_corpus();
    ASSERT_FALSE(corpus.empty());
    const fs::path here = fs::current_path();
    EXPECT_EQ(lines_of(corpus, ReplayMode::VERDICT), kept_lines(corpus));
    EXPECT_EQ(lines_of(corpus, ReplayMode::FRAMES), kept_lines(corpus));
    // Nothing was read or made here, and the directory is the same.
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_TRUE(fs::is_empty(here));
}

// Each verdict starts afresh: the lines do not depend on what came before.
TEST_F(Verdict, NothingCarriesOverToTheNextVerdict) {
    std::vector<KeptRecording> corpus = the_corpus();
    std::reverse(corpus.begin(), corpus.end());
    EXPECT_EQ(lines_of(corpus, ReplayMode::VERDICT), kept_lines(corpus));
}

TEST_F(Verdict, SeveralThreadsGiveVerdictsAtOnce) {
    const std::vector<KeptRecording> corpus = the_corpus();
    constexpr int THREADS = 4;
    std::vector<std::vector<std::string>> lines(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            lines[static_cast<std::size_t>(t)] = lines_of(corpus, t % 2 ? ReplayMode::FRAMES : ReplayMode::VERDICT);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(lines[static_cast<std::size_t>(t)], kept_lines(corpus)) << t;
}

}  // namespace
