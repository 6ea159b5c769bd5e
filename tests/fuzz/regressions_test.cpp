// Every input a fuzz target ever stopped on is kept in fuzz/regressions/
// TARGET/ and runs here through the same check, in the normal build and in
// the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {

// A reader's own target also runs the inputs kept for the screens that read
// the same file.
struct Target {
    const char* name;
    std::string (*check)(std::span<const std::uint8_t>);
    const char* same_file = nullptr;
};

constexpr Target TARGETS[] = {
    {"archive", fuzzing::check_archive},
    {"settings", fuzzing::check_settings_file},
    {"high_scores", fuzzing::check_high_score_file},
    {"script", fuzzing::check_key_script},
    {"playback", fuzzing::check_recording},
    {"archive_reader", fuzzing::check_archive_reader, "archive"},
    {"settings_reader", fuzzing::check_settings_reader, "settings"},
    {"high_scores_reader", fuzzing::check_high_scores_reader, "high_scores"},
    {"playback_reader", fuzzing::check_recording_reader, "playback"},
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

std::vector<fs::path> kept_inputs(const Target& target) {
    std::vector<fs::path> files;
    for (const char* name : {target.name, target.same_file}) {
        const fs::path dir = fs::path(QF_FUZZ_DIR) / "regressions" / (name ? name : "");
        if (name && fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegressions : public InTempDir, public ::testing::WithParamInterface<Target> {};

TEST_P(FuzzRegressions, EveryKeptInputPassesItsCheck) {
    for (const fs::path& input : kept_inputs(GetParam())) {
        const std::vector<std::uint8_t> bytes = bytes_of(input);
        EXPECT_EQ(GetParam().check(bytes), "") << input.filename();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, ::testing::ValuesIn(TARGETS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
