// The replay corpus: recordings kept in tests/replays/ as fixed bytes, each
// with the line `quarryfall-headless replay` gave for it when it was kept
// (NAME.qfr and NAME.verdict). Every recording replays to its line, without
// pictures and with every frame drawn (`--frames`), and exits as the line
// says. Unlike the games the property test records and replays with the
// same build, these files stay as they are: a change that moves the game
// and its replay together, or one that breaks the recordings players have
// kept, fails here. They are changed only on purpose (tests/replays/README.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "replay/replay_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path CORPUS = QF_REPLAY_CORPUS;

// The names of the corpus files with the extension, without it.
std::set<std::string> names_with(const std::string& extension) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(CORPUS))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            names.insert(entry.path().stem().string());
    return names;
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the replay prints, run in the corpus directory so that the line
// names the file as its verdict does, wherever the tests run.
std::string replay_in_corpus(const std::string& options, const std::string& file, int& status) {
    return run_command("cd '" + CORPUS.string() + "' && '" QF_HEADLESS_EXE "' replay " + options + "'" + file + "'",
                       &status);
}

TEST(ReplayCorpus, EveryRecordingReplaysToItsVerdict) {
    const std::set<std::string> recordings = names_with(".qfr");
    ASSERT_FALSE(recordings.empty()) << "no recordings in " << CORPUS;
    for (const std::string& name : recordings) {
        const fs::path verdict_file = CORPUS / (name + ".verdict");
        if (!fs::exists(verdict_file)) {
            ADD_FAILURE() << name << ".qfr has no " << name << ".verdict";
            continue;
        }
        const std::string verdict = text_of(verdict_file);
        // A refused file makes the replay exit with 1.
        const int exit_status = verdict.starts_with("{\"result\":0,") ? 0 : 1;
        int status = -1;
        EXPECT_EQ(replay_in_corpus("", name + ".qfr", status), verdict) << name << ".qfr";
        EXPECT_EQ(status, exit_status) << name << ".qfr";
        EXPECT_EQ(replay_in_corpus("--frames ", name + ".qfr", status), verdict) << name << ".qfr, every frame drawn";
        EXPECT_EQ(status, exit_status) << name << ".qfr, every frame drawn";
    }
}

TEST(ReplayCorpus, EveryVerdictHasItsRecording) {
    for (const std::string& name : names_with(".verdict"))
        EXPECT_TRUE(fs::exists(CORPUS / (name + ".qfr"))) << name << ".verdict has no " << name << ".qfr";
}

}  // namespace
