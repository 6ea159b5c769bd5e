// The high-score table end to end: a game that ends well asks for a name and
// rewrites "highscrs.dat", and the menu's table screen shows the ten entries
// with its pulsing frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/shot_text.h"
#include "platform/png_writer.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// Drops piece after piece until the field is full. Arrows that come after
// the end acknowledge "GAME OVER!" or are ignored by the name field.
std::string play_until_game_over(bool practice) {
    std::string script = practice ? "wait 2\nkey r\nkey enter\nwait 5\n" : "wait 2\nkey enter\nwait 5\n";
    for (int i = 0; i < 40; ++i) script += "key down\nwait 3\n";
    return script + "wait 40\nshot popup.png\n";
}

std::uint32_t score_at(const std::vector<std::uint8_t>& table, int entry) {
    const std::uint8_t* b = table.data() + 28 * entry;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

TEST(HighScoreEntry, AGoodGameAsksForTheNameAndEscStillEntersIt) {
    const GameDir dir = make_game_dir();
    const HeadlessRun run = run_headless(dir, play_until_game_over(false) +
                                                  "type Ada\nwait 1\nshot typed.png\nkey esc\nwait 5\n"
                                                  "key h\nkey enter\nwait 3\nshot table.png\n");
    EXPECT_EQ(run.exit_status, 0);

    const Png popup = read_png(dir.path / "popup.png");
    EXPECT_EQ(popup.at(60, 98), 15);
    EXPECT_EQ(popup.at(262, 145), 15);
    EXPECT_EQ(popup.at(61, 99), 0);
    EXPECT_EQ(popup.at(261, 144), 0);
    EXPECT_TRUE(shows_text(popup, 105, 109, "YOU GOT A HIGH SCORE! ", 9));
    EXPECT_TRUE(shows_text(popup, 115, 117, "Enter your name", 10));
    for (int x = 61; x < 262; ++x) EXPECT_EQ(popup.at(x, 130), 0) << x;  // nothing typed yet

    // Three characters centred on cell 26: they start at cell 25.
    const Png typed = read_png(dir.path / "typed.png");
    EXPECT_TRUE(shows_text(typed, 150, 130, "Ada", 15));
    for (int x = 61; x < 150; ++x) EXPECT_EQ(typed.at(x, 130), 0) << x;
    for (int x = 61; x < 262; ++x) EXPECT_EQ(typed.at(x, 135), 0) << x;  // no cursor line

    const std::vector<std::uint8_t> table = read_file(dir.path / "highscrs.dat");
    ASSERT_EQ(table.size(), 280u);
    const std::uint32_t score = score_at(table, 0);
    EXPECT_GT(score, 0u);
    EXPECT_EQ(std::string(table.begin() + 4, table.begin() + 23), std::string("Ada").append(16, '\0'));
    EXPECT_EQ(table[23], 0);
    EXPECT_LE(table[24], 9);  // the end level
    EXPECT_EQ(table[25], 1);  // the start level
    EXPECT_EQ(table[26], 10);
    EXPECT_EQ(table[27], 20);
    for (std::size_t i = 28; i < 280; ++i) EXPECT_EQ(table[i], 0) << i;
    EXPECT_FALSE(fs::exists(dir.path / "highscrs.dat.new"));

    const Png screen = read_png(dir.path / "table.png");
    EXPECT_TRUE(shows_text(screen, 24, 80, "Ada", 33));
    EXPECT_TRUE(shows_text(screen, 139, 80, std::to_string(score), 14));
    EXPECT_TRUE(shows_text(screen, 189, 80, "10x20", 10));
    EXPECT_TRUE(shows_text(screen, 258, 80, "2", 12));
    EXPECT_TRUE(shows_text(screen, 289, 80, std::to_string(table[24] + 1), 12));
}

// A name longer than the field and Enter typed at once: eighteen characters
// go in, the rest beep, and the Enter behind them ends the name.
TEST(HighScoreEntry, KeysTypedAtOnceBehindTheBeepsAreKept) {
    const GameDir dir = make_game_dir();
    run_headless(dir, play_until_game_over(false) + "type ABCDEFGHIJKLMNOPQRSTUV\nkey enter\nwait 30\n");
    const std::vector<std::uint8_t> table = read_file(dir.path / "highscrs.dat");
    ASSERT_EQ(table.size(), 280u);
    EXPECT_EQ(std::string(table.begin() + 4, table.begin() + 23), std::string("ABCDEFGHIJKLMNOPQR").append(1, '\0'));
}

TEST(HighScoreEntry, APracticeGameNeverEntersTheTable) {
    const GameDir dir = make_game_dir();
    EXPECT_EQ(run_headless(dir, play_until_game_over(true) + "type Ada\nkey enter\nwait 5\n").exit_status, 0);
    EXPECT_FALSE(shows_text(read_png(dir.path / "popup.png"), 115, 117, "Enter your name", 10));
    EXPECT_FALSE(fs::exists(dir.path / "highscrs.dat"));
}

TEST(HighScoreEntry, AScoreBelowTheWholeTableLeavesTheFileAlone) {
    const GameDir dir = make_game_dir();
    const std::vector<std::uint8_t> best(280, 0xFF);
    write_file(dir.path / "highscrs.dat", best);
    const auto before = fs::last_write_time(dir.path / "highscrs.dat");
    EXPECT_EQ(run_headless(dir, play_until_game_over(false) + "type Ada\nkey enter\nwait 5\n").exit_status, 0);
    EXPECT_FALSE(shows_text(read_png(dir.path / "popup.png"), 115, 117, "Enter your name", 10));
    EXPECT_EQ(read_file(dir.path / "highscrs.dat"), best);
    EXPECT_EQ(fs::last_write_time(dir.path / "highscrs.dat"), before);
}

// A full disk: the message on the text screen, a key, back to graphics. The
// old file stays whole and the table in memory keeps the new entry.
TEST(HighScoreEntry, AFailedWriteIsToldAndKeepsTheOldFile) {
    const GameDir dir = make_game_dir();
    std::vector<std::uint8_t> old(280, 0);
    old[4] = 'O', old[5] = 'L', old[6] = 'D';
    write_file(dir.path / "highscrs.dat", old);
    const HeadlessRun run = run_headless(dir, play_until_game_over(false) +
                                                  "fail write 0\ntype Bo\nkey enter\nwait 5\nkey x\nwait 5\n"
                                                  "key h\nkey enter\nwait 3\nshot table.png\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "Can't open high scores file");
    EXPECT_EQ(read_file(dir.path / "highscrs.dat"), old);
    EXPECT_FALSE(fs::exists(dir.path / "highscrs.dat.new"));
    const Png screen = read_png(dir.path / "table.png");
    EXPECT_TRUE(shows_text(screen, 24, 80, "Bo", 33));
    EXPECT_TRUE(shows_text(screen, 24, 86, "OLD", 33));
}

TEST(HighScoreScreen, AnEmptyTableShowsTenNumberedLinesInItsFrame) {
    const GameDir dir = make_game_dir();
    EXPECT_EQ(run_headless(dir, "wait 2\nkey h\nkey enter\nwait 3\nshot s.png\n").exit_status, 0);
    const Png shot = read_png(dir.path / "s.png");
    EXPECT_TRUE(shows_text(shot, 7, 70, "                     Score  Dimensions  Start End", 15));
    for (int i = 0; i < 10; ++i) {
        const int y = 80 + 6 * i;
        EXPECT_TRUE(shows_text(shot, 7, y, std::to_string(i + 1) + ".", 15));
        for (int x = 24; x < 139; ++x) EXPECT_EQ(shot.at(x, y + 2), 0) << x;  // no name
        EXPECT_TRUE(shows_text(shot, 139, y, "0", 14));
        EXPECT_TRUE(shows_text(shot, 189, y, "0x0", 10));
        EXPECT_TRUE(shows_text(shot, 258, y, "1", 12));
        EXPECT_TRUE(shows_text(shot, 289, y, "1", 12));
    }
    // Entry 255 draws the frame and nothing else; inside it all is black.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool frame =
                ((y == 68 || y == 142) && x >= 5 && x <= 315) || ((x == 5 || x == 315) && y >= 68 && y <= 142);
            ASSERT_EQ(shot.at(x, y) == 255, frame) << x << "," << y;
        }
    EXPECT_EQ(shot.at(6, 69), 0);
    EXPECT_EQ(shot.at(314, 141), 0);
}

TEST(HighScoreScreen, TheFramePulsesFromDimToBrightEveryTwoTicks) {
    const GameDir dir = make_game_dir();
    std::string script = "wait 2\nkey h\nkey enter\n";
    for (int tick = 0; tick < 16; ++tick) script += "wait 1\nshot " + std::to_string(tick) + ".png\n";
    EXPECT_EQ(run_headless(dir, script + "key x\nwait 2\n").exit_status, 0);
    const std::uint8_t pulse[5] = {47, 51, 55, 59, 63};
    std::vector<int> steps;  // the pulse index of each shot, -1 before the first step
    for (int tick = 0; tick < 16; ++tick) {
        const auto colour = read_png(dir.path / (std::to_string(tick) + ".png")).palette[255];
        int index = -1;
        for (int k = 0; k < 5; ++k) {
            const std::uint8_t yellow = platform::dac_to_8bit(pulse[k]);
            if (colour == std::array<std::uint8_t, 3>{yellow, yellow, 0}) index = k;
        }
        steps.push_back(index);
    }
    // The first step shows the second colour; each lasts two ticks.
    std::size_t first = 0;
    while (first < steps.size() && steps[first] == -1) ++first;
    ASSERT_LT(first, 3u);
    for (std::size_t i = first; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], static_cast<int>(1 + (i - first) / 2) % 5) << i;
}

// Whatever the file holds, a name shows at most its 19 bytes and the
// numbers show as signed bytes.
TEST(HighScoreScreen, ArbitraryBytesAreShownSafely) {
    struct Case {
        std::uint8_t byte;
        std::string name, score, size, level;
    };
    const Case cases[] = {
        {'W', std::string(19, 'W'), "1465341783", "87x87", "88"},
        {0xC8, "", "3368601800", "-56x-56", "-55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.byte});
        const GameDir dir = make_game_dir();
        write_file(dir.path / "highscrs.dat", std::vector<std::uint8_t>(280, c.byte));
        EXPECT_EQ(run_headless(dir, "wait 2\nkey h\nkey enter\nwait 3\nshot s.png\n").exit_status, 0);
        const Png shot = read_png(dir.path / "s.png");
        for (int i = 0; i < 10; ++i) {
            const int y = 80 + 6 * i;
            EXPECT_TRUE(shows_text(shot, 24, y, c.name, 33));
            for (int x = 24 + 6 * static_cast<int>(c.name.size()); x < 139; ++x) EXPECT_NE(shot.at(x, y), 33) << x;
            // Ten digits reach under the dimensions, which are drawn later.
            EXPECT_TRUE(shows_text(shot, 139, y, c.score.substr(0, 8), 14));
            EXPECT_TRUE(shows_text(shot, 189, y, c.size, 10));
            EXPECT_TRUE(shows_text(shot, 258, y, c.level, 12));
            EXPECT_TRUE(shows_text(shot, 289, y, c.level, 12));
        }
    }
}

}  // namespace
