// The high-score table and "highscrs.dat".
#include "scores/high_scores.h"

#include <algorithm>

#include "platform/little_endian.h"
#include "platform/platform.h"

// Entry i occupies bytes i * 28 to i * 28 + 27: the score as a little-endian 32-bit value at 0,
// the 19 name bytes at 4..22, then reserved, end level, start level, width and height at 23..27.
// Entry 3, for example, starts at byte 84.
HighScoreBytes encode_high_scores(const HighScoreTable& table) {
    HighScoreBytes bytes{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const HighScoreEntry& entry = table[i];
        std::uint8_t* out = bytes.data() + i * HIGH_SCORE_ENTRY_BYTES;
        platform::put_le32(std::span(out, HIGH_SCORE_ENTRY_BYTES), 0, entry.score);
        std::copy(entry.name.begin(), entry.name.end(), out + 4);
        out[23] = entry.reserved;
        out[24] = entry.end_level;
        out[25] = entry.start_level;
        out[26] = entry.field_width;
        out[27] = entry.field_height;
    }
    return bytes;
}

// Uses the same offsets as encode_high_scores, so encoding a decoded table gives back the same 280
// bytes.
HighScoreTable decode_high_scores(std::span<const std::uint8_t, HIGH_SCORE_TABLE_BYTES> bytes) {
    HighScoreTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        HighScoreEntry& entry = table[i];
        const std::uint8_t* in = bytes.data() + i * HIGH_SCORE_ENTRY_BYTES;
        entry.score = platform::get_le32(std::span(in, HIGH_SCORE_ENTRY_BYTES), 0);
        std::copy(in + 4, in + 23, entry.name.begin());
        entry.reserved = in[23];
        entry.end_level = in[24];
        entry.start_level = in[25];
        entry.field_width = in[26];
        entry.field_height = in[27];
    }
    return table;
}

HighScoreTable load_high_scores() {
    // Opened for updating: a file the game could not rewrite is not used.
    HighScoreBytes bytes{};
    // When the file does not open, or holds fewer than 280 bytes, the unread bytes stay zero and
    // decode as entries with score 0 and an empty name.
    if (const platform::File file = platform::file_open(HIGH_SCORE_FILE, platform::FileMode::UPDATE))
        platform::file_read(file.get(), bytes.data(), bytes.size());
    return decode_high_scores(bytes);
}

int high_score_place(const HighScoreTable& table, std::uint32_t score) {
    // The comparison is strict, so with 500, 400, 400, 300 at the top a new 400 gets place 3; a
    // score of 0 never enters, since no entry's score is below it.
    for (int place = 0; place < HIGH_SCORE_COUNT; ++place)
        if (score > table[static_cast<std::size_t>(place)].score) return place;
    return HIGH_SCORE_COUNT;
}

void add_high_score_entry(HighScoreTable& table, int place, const HighScoreName& name, std::uint32_t score,
                          int end_level, const Settings& game_settings) {
    // High_score_place returns HIGH_SCORE_COUNT for no place; it and any other out-of-range place
    // leave the table as it is.
    if (place < 0 || place >= HIGH_SCORE_COUNT) return;
    // Copying from the end moves entries place..8 to place+1..9 before any of them is overwritten;
    // for place 9 nothing moves.
    std::copy_backward(table.begin() + place, table.end() - 1, table.end());
    HighScoreEntry& entry = table[static_cast<std::size_t>(place)];
    entry.name = name;
    entry.score = score;
    // One byte each: the low byte of the value.
    entry.end_level = static_cast<std::uint8_t>(end_level);
    entry.start_level = static_cast<std::uint8_t>(game_settings.start_level);
    entry.field_width = static_cast<std::uint8_t>(game_settings.field_width);
    entry.field_height = static_cast<std::uint8_t>(game_settings.field_height);
}

void insert_high_score(HighScoreTable& table, ScreenBuffer& game_buffer, std::uint32_t score, int end_level,
                       const Settings& game_settings) {
    const int place = high_score_place(table, score);
    // A score that takes no place shows no pop-up and does not rewrite the file.
    if (place == HIGH_SCORE_COUNT) return;
    HighScoreName name{};
    enter_high_score_name(game_buffer, name);
    add_high_score_entry(table, place, name, score, end_level, game_settings);
    save_high_scores(table);
}

bool write_high_score_file(const HighScoreTable& table) {
    return platform::file_replace(HIGH_SCORE_FILE, encode_high_scores(table));
}

void save_high_scores(const HighScoreTable& table) {
    if (write_high_score_file(table)) return;
    // The message is printed in text mode, and graphics return only after a key.
    platform::set_video_mode(platform::MODE_TEXT);
    platform::console_print("Can't open high scores file");
    platform::read_whole_key();
    platform::set_video_mode(platform::MODE_GRAPHICS);
}
