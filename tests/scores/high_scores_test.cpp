#include "scores/high_scores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/headless_run.h"
#include "support/temp_cwd.h"

namespace {

class HighScoreFile : public InTempDir {};

std::vector<std::uint8_t> sample_table() {
    std::vector<std::uint8_t> bytes(HIGH_SCORE_TABLE_BYTES);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return bytes;
}

TEST_F(HighScoreFile, AWritableFileIsReadWholeAndSurvivesARoundTrip) {
    write_file(HIGH_SCORE_FILE, sample_table());
    load_high_scores();
    const HighScoreBytes again = encode_high_scores(high_score_table);
    EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), sample_table());
    EXPECT_EQ(high_score_table[0].score, 0x281B0E01u);  // little-endian
    EXPECT_EQ(high_score_table[0].field_height, static_cast<std::uint8_t>(27 * 13 + 1));
}

TEST_F(HighScoreFile, AReadOnlyOrMissingFileGivesAnEmptyTable) {
    write_file(HIGH_SCORE_FILE, sample_table());
    chmod(HIGH_SCORE_FILE, 0444);
    load_high_scores();
    for (const HighScoreEntry& entry : high_score_table) {
        EXPECT_EQ(entry.score, 0u);
        EXPECT_EQ(entry.name[0], 0);
    }
    std::filesystem::remove(HIGH_SCORE_FILE);
    write_file(HIGH_SCORE_FILE, sample_table());
    load_high_scores();
    std::filesystem::remove(HIGH_SCORE_FILE);
    load_high_scores();
    EXPECT_EQ(high_score_table[3].score, 0u);
}

}  // namespace
