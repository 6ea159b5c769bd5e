/*
 * Checks the high-score table: loading it from its file, its little-endian byte form, where a new
 * score ranks, and how an entry is put in. It also checks that writing replaces the file whole,
 * and it drives the name prompt with a headless key script. A file that is read-only or missing
 * loads as an all-zero table.
 */
#include "scores/high_scores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/headless_run.h"
#include "support/temp_cwd.h"

namespace {

class HighScoreFile : public InTempDir {};

std::vector<std::uint8_t> sample_table() {
    std::vector<std::uint8_t> bytes(HIGH_SCORE_TABLE_BYTES);
    // Byte i holds i * 13 + 1 cut to 8 bits, so a byte read from the wrong place shows up.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return bytes;
}

TEST_F(HighScoreFile, AWritableFileIsReadWholeAndSurvivesARoundTrip) {
    write_file(HIGH_SCORE_FILE, sample_table());
    const HighScoreTable table = load_high_scores();
    const HighScoreBytes again = encode_high_scores(table);
    EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), sample_table());
    // Bytes 0 to 3 are 1, 14, 27 and 40, that is 0x01, 0x0E, 0x1B and 0x28, and they read back low
    // byte first.
    EXPECT_EQ(table[0].score, 0x281B0E01u);  // little-endian
    EXPECT_EQ(table[0].field_height, static_cast<std::uint8_t>(27 * 13 + 1));
}

TEST_F(HighScoreFile, AReadOnlyOrMissingFileGivesAnEmptyTable) {
    write_file(HIGH_SCORE_FILE, sample_table());
    // Once the file is read-only it loads as empty. The checks that follow show that a writable
    // copy of the same bytes loads, and a missing file loads empty again.
    chmod(HIGH_SCORE_FILE, 0444);
    for (const HighScoreEntry& entry : load_high_scores()) {
        EXPECT_EQ(entry.score, 0u);
        EXPECT_EQ(entry.name[0], 0);
    }
    std::filesystem::remove(HIGH_SCORE_FILE);
    write_file(HIGH_SCORE_FILE, sample_table());
    EXPECT_NE(load_high_scores()[3].score, 0u);
    std::filesystem::remove(HIGH_SCORE_FILE);
    EXPECT_EQ(load_high_scores()[3].score, 0u);
}

HighScoreTable table_with_scores(std::initializer_list<std::uint32_t> scores) {
    HighScoreTable table{};
    std::size_t i = 0;
    for (const std::uint32_t score : scores) {
        table[i].score = score;
        // Distinct names and reserved bytes make each entry recognisable after it shifts.
        table[i].name[0] = static_cast<std::uint8_t>('A' + i);
        table[i].reserved = static_cast<std::uint8_t>(0xE0 + i);
        ++i;
    }
    return table;
}

TEST(HighScorePlace, AScoreGoesBelowEveryEqualOrHigherOne) {
    struct Case {
        HighScoreTable table;
        std::uint32_t score;
        int place;
    };
    // The place is just below the last entry that is equal or higher. HIGH_SCORE_COUNT means no
    // place: for example, 70 ties with index 3 and goes to 4, and 10 ties with the last entry and
    // gets nothing.
    const Case cases[] = {
        {HighScoreTable{}, 0, HIGH_SCORE_COUNT},  // an empty table needs more than 0
        {HighScoreTable{}, 1, 0},
        {table_with_scores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10}), 70, 4},
        {table_with_scores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10}), 71, 3},
        {table_with_scores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10}), 10, HIGH_SCORE_COUNT},
        {table_with_scores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10}), 11, 9},
        {table_with_scores({0x80000000u, 5}), 0x7FFFFFFFu, 1},  // compared unsigned
        {table_with_scores({0x80000000u, 5}), 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(high_score_place(c.table, c.score), c.place) << c.score;
}

TEST(HighScoreEntries, ANewEntryPushesTheLowerOnesDownAndTheLastOut) {
    HighScoreTable table = table_with_scores({100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
    const HighScoreTable before = table;
    Settings game{};
    set_default_settings(game);
    game.start_level = 3;
    game.field_width = 7;
    game.field_height = 300;  // only the low byte is kept
    HighScoreName name{};
    name[0] = 'Z';
    // The end level 0x105 keeps only its low byte, 5. Entries 4 to 8 move down one place and the
    // old last entry is dropped.
    add_high_score_entry(table, 4, name, 70, 0x105, game);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i], before[i]);
    for (int i = 5; i < HIGH_SCORE_COUNT; ++i) EXPECT_EQ(table[i], before[i - 1]);
    const HighScoreEntry& entry = table[4];
    EXPECT_EQ(entry.score, 70u);
    EXPECT_EQ(entry.name, name);
    EXPECT_EQ(entry.end_level, 5);
    EXPECT_EQ(entry.start_level, 3);
    EXPECT_EQ(entry.field_width, 7);
    EXPECT_EQ(entry.field_height, 300 & 0xFF);
    EXPECT_EQ(entry.reserved, before[4].reserved);  // never written
}

TEST_F(HighScoreFile, TheTableIsReplacedWholeAndAFailureKeepsTheOldFile) {
    write_file(HIGH_SCORE_FILE, sample_table());
    const HighScoreTable table = table_with_scores({9, 8, 7});
    ASSERT_TRUE(write_high_score_file(table));
    const HighScoreBytes bytes = encode_high_scores(table);
    EXPECT_EQ(read_file(HIGH_SCORE_FILE), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // The write goes through highscrs.dat.new, which is gone after a success.
    EXPECT_FALSE(std::filesystem::exists("highscrs.dat.new"));

    write_file(HIGH_SCORE_FILE, sample_table());
    // With a directory in the way of highscrs.dat.new, the write fails and the old file stays byte
    // for byte.
    std::filesystem::create_directory("highscrs.dat.new");  // the new file cannot be made
    EXPECT_FALSE(write_high_score_file(table));
    EXPECT_EQ(read_file(HIGH_SCORE_FILE), sample_table());
}

struct ScriptEnded {};
// Set as the break handler, so a script that runs out ends the test by throwing.
[[noreturn]] void throw_script_ended() { throw ScriptEnded{}; }

class HighScoreInsertion : public InTempDir {
protected:
    void start(std::string_view text) {
        headless::Script script;
        std::string error;
        ASSERT_TRUE(headless::parse_script(text, script, error)) << error;
        headless::start_machine(script);
        platform::set_break_handler(throw_script_ended);
        // The settings are reset after the machine starts, so a test changes game_settings only
        // after calling start.
        set_default_settings(game_settings);
    }
    HighScoreTable table{};
    ScreenBuffer game_buffer{};
    Settings game_settings;
};

TEST_F(HighScoreInsertion, AScoreOfZeroOnAnEmptyTableAsksForNothing) {
    start("type abc\nwait 5\n");
    // Zero cannot rank on an all-zero table, so nothing is shown, written or read.
    insert_high_score(table, game_buffer, 0, 3, game_settings);
    EXPECT_EQ(table, HighScoreTable{});
    EXPECT_FALSE(std::filesystem::exists(HIGH_SCORE_FILE));
    EXPECT_TRUE(platform::key_waiting());  // no key was read
}

// Keys typed before the pop-up are thrown away; Esc still makes the entry.
TEST_F(HighScoreInsertion, TheNameTypedAfterThePopUpIsEnteredAndSaved) {
    start("type xyz\nwait 3\ntype Ann Lee\nkey esc\nwait 5\n");
    game_settings.field_width = 12;
    insert_high_score(table, game_buffer, 1, 2, game_settings);
    const HighScoreEntry& entry = table[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.name.data())), "Ann Lee");
    EXPECT_EQ(entry.score, 1u);
    EXPECT_EQ(entry.end_level, 2);
    EXPECT_EQ(entry.start_level, 1);
    EXPECT_EQ(entry.field_width, 12);
    EXPECT_EQ(entry.field_height, 20);
    const HighScoreBytes bytes = encode_high_scores(table);
    EXPECT_EQ(read_file(HIGH_SCORE_FILE), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST_F(HighScoreInsertion, TheNameHoldsEighteenCharactersAndItsEndingZero) {
    // 21 letters are typed. The name keeps the first 18 and its ending zero, and the rest are
    // dropped.
    start("wait 1\ntype abcdefghij\nwait 1\ntype klmnopqrstu\nwait 1\nkey enter\nwait 30\n");
    insert_high_score(table, game_buffer, 5, 0, game_settings);
    const HighScoreName& name = table[0].name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data()), name.size()),
              std::string("abcdefghijklmnopqr\0", 19));
}

}  // namespace
