// The high-score table and "highscrs.dat".
#include "scores/high_scores.h"

#include <algorithm>

#include "platform/platform.h"

HighScoreTable high_score_table;

HighScoreBytes encode_high_scores(const HighScoreTable& table) {
    HighScoreBytes bytes{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const HighScoreEntry& entry = table[i];
        std::uint8_t* out = bytes.data() + i * HIGH_SCORE_ENTRY_BYTES;
        for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(entry.score >> (8 * b));
        std::copy(entry.name.begin(), entry.name.end(), out + 4);
        out[23] = entry.reserved;
        out[24] = entry.end_level;
        out[25] = entry.start_level;
        out[26] = entry.field_width;
        out[27] = entry.field_height;
    }
    return bytes;
}

HighScoreTable decode_high_scores(std::span<const std::uint8_t, HIGH_SCORE_TABLE_BYTES> bytes) {
    HighScoreTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        HighScoreEntry& entry = table[i];
        const std::uint8_t* in = bytes.data() + i * HIGH_SCORE_ENTRY_BYTES;
        entry.score = in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24;
        std::copy(in + 4, in + 23, entry.name.begin());
        entry.reserved = in[23];
        entry.end_level = in[24];
        entry.start_level = in[25];
        entry.field_width = in[26];
        entry.field_height = in[27];
    }
    return table;
}

void load_high_scores() {
    // Opened for updating: a file the game could not rewrite is not used.
    HighScoreBytes bytes{};
    if (const platform::File file = platform::file_open(HIGH_SCORE_FILE, "rb+"))
        platform::file_read(file.get(), bytes.data(), bytes.size());
    high_score_table = decode_high_scores(bytes);
}

// The name entry and the table screen come with the high-score screens.
void insert_high_score(std::array<std::uint8_t, 64000>&, std::uint32_t, int) {}
