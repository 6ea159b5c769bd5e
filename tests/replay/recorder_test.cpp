// The recorder, watched through the files that games played headless leave.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/game.h"
#include "replay/replay_support.h"
#include "support/settings_file.h"

namespace fs = std::filesystem;

namespace {

// The header's length. In these files the field follows it, one byte a cell, column by column
// (cell (x, y) at x * height + y), and then the events.
constexpr std::size_t HEADER = PLAYBACK_HEADER_BYTES;

// The start is clamped to the size, so a file shorter than expected gives an empty tail instead of
// an iterator past the end.
std::vector<std::uint8_t> tail_of(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size())), bytes.end()};
}

TEST(Recorder, AGameQuitAtOnceHoldsHeaderFieldOneSpawnOneKeyAndTheEnd) {
    struct Case {
        const char* key;
        std::uint8_t byte;
    };
    // 'Q' is recorded lower-cased, so it gives the same byte as 'q': 0x71 with the mark 0x80 set
    // is 0xF1. Esc, 0x1B, gives 0x9B the same way.
    for (const Case c : {Case{"q", 0xF1}, Case{"Q", 0xF1}, Case{"esc", 0x9B}}) {
        const GameDir dir = make_game_dir();
        write_settings(dir, [](Settings& s) {
            s.field_width = 7;
            s.field_height = 11;
            s.start_level = 3;
        });
        // 'r' moves the menu bar to Practice.
        run_headless(dir, std::string("key r\nkey enter\nwait 2\nkey ") + c.key + "\nwait 2\n");
        const std::vector<std::uint8_t> file = read_file(dir.path / "record.dat");
        // The header, then 77 field cells, a 6-byte spawn event, a 3-byte key event and the 1-byte
        // end marker.
        ASSERT_EQ(file.size(), HEADER + 7 * 11 + 6 + 3 + 1) << c.key;

        // The title is compared as a C string, so this relies on the zero byte that ends it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), PLAYBACK_TITLE);
        // Bytes 30 to 38: the magic 0x0730 as little-endian 16 bits, width 7 and height 11 as
        // little-endian 16 bits each, start level 3, the practice flag set by choosing Practice,
        // and a fall delay of 9.
        const std::vector<std::uint8_t> expected_head = {0x30, 0x07, 7, 0, 11, 0, 3, 1, 9};
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 30, file.begin() + 39), expected_head);
        // The rest of the header holds the same bytes that write_settings put in options.cfg.
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 39, file.begin() + HEADER),
                  read_file(dir.path / "options.cfg"));
        for (std::size_t i = HEADER; i < HEADER + 77; ++i) ASSERT_EQ(file[i], 0) << "the field is empty";

        // The events start right after the 7 x 11 field.
        const std::vector<std::uint8_t> events = tail_of(file, HEADER + 77);
        EXPECT_EQ(events[0], EV_SPAWN);
        EXPECT_LT(events[2], SHAPE_COUNT);
        EXPECT_EQ(events[3], KIND_ORDINARY);  // the first piece is never a bomb
        EXPECT_EQ(events[4], 0);
        EXPECT_EQ(events[5], EV_SPAWN_END);
        // The key event's second byte is the fall step. A key read at once carries none.
        EXPECT_EQ(events[7], STEP_NONE);
        EXPECT_EQ(events[8], c.byte);
        EXPECT_EQ(events[9], EV_END);
    }
}

TEST(Recorder, StartingRowsAreInTheInitialField) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) { s.starting_rows = 3; });
    // The default field is 10 x 20, so the events begin at HEADER + 200.
    run_headless(dir, "key enter\nwait 2\nkey q\nwait 2\n");
    const std::vector<std::uint8_t> file = read_file(dir.path / "record.dat");
    ASSERT_GE(file.size(), HEADER + 200);
    int blocks = 0;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 20; ++y) {
            const std::uint8_t v = file[HEADER + static_cast<std::size_t>(x * 20 + y)];
            // Three starting rows may fill only rows 17 to 19. Every cell above them must stay
            // empty.
            if (y < 17) {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
            blocks += v != 0;
        }
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(file[HEADER + 200], EV_SPAWN);
}

TEST(Recorder, AnExtendedKeyIsTheMarkThenItsScanCodeMarked) {
    const GameDir dir = make_game_dir();
    run_headless(dir, "key enter\nwait 2\nkey left\nwait 2\nkey q\nwait 2\n");
    // The tail after the first spawn is the left arrow's 4-byte event (leading byte, step, the
    // 0x80 mark, scan code 0x4B marked as 0xCB), then the 'q' event and the end.
    const std::vector<std::uint8_t> events = tail_of(read_file(dir.path / "record.dat"), HEADER + 200 + 6);
    ASSERT_EQ(events.size(), 4u + 3u + 1u);
    EXPECT_EQ(events[1], STEP_NONE);
    EXPECT_EQ(events[2], 0x80);
    EXPECT_EQ(events[3], 0xCB);
    EXPECT_EQ(events[6], 0xF1);
    EXPECT_EQ(events[7], EV_END);
}

TEST(Recorder, AKeyReadWhenAFallWasDueCarriesThatStep) {
    // The default level moves the piece every 15 ticks; a key that arrives
    // with the 15th tick is read after gravity ended the wait.
    struct Case {
        int ticks;
        std::uint8_t step;
    };
    // Gravity falls due on tick 15, so only the key that arrives with the 15th tick carries
    // STEP_FALL.
    for (const Case c : {Case{14, STEP_NONE}, Case{15, STEP_FALL}}) {
        const GameDir dir = make_game_dir();
        run_headless(dir, "key enter\nwait " + std::to_string(c.ticks) + "\nkey z\nwait 1\nkey q\nwait 2\n");
        const std::vector<std::uint8_t> events = tail_of(read_file(dir.path / "record.dat"), HEADER + 200 + 6);
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[1], c.step) << c.ticks;
        EXPECT_EQ(events[2], 0xFA) << "'z' marked";
    }
}

TEST(Recorder, WithRecordingOffRecordDatIsLeftAsItWas) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) { s.recording = 0; });
    // These bytes can only survive if the game never opens record.dat, not even to truncate it.
    write_file(dir.path / "record.dat", {1, 2, 3});
    run_headless(dir, "key enter\nwait 2\nkey down\nwait 2\nkey q\nwait 2\n");
    EXPECT_EQ(read_file(dir.path / "record.dat"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(Recorder, TheNextGameReplacesTheRecordingWhole) {
    const GameDir dir = make_game_dir();
    std::string script = "key enter\nwait 2\n";
    for (int i = 0; i < 6; ++i) script += "key down\nwait 2\n";
    script += "key q\nwait 2\nkey enter\nwait 2\nkey q\nwait 2\n";
    run_headless(dir, script);
    // Only the second game, quit at once, is left: none of the first game's six down keys remain.
    EXPECT_EQ(read_file(dir.path / "record.dat").size(), HEADER + 200 + 6 + 3 + 1);
}

// The disk fills after the given number of bytes: the recording stops
// there, even inside an event, and the game goes on unrecorded.
TEST(Recorder, AFullDiskEndsTheRecordingWhereItFilledAndTheGameGoesOn) {
    struct Case {
        // How many bytes the disk takes before writes fail. The other fields are what the external
        // replay reports about the cut file.
        int room;
        int result;
        const char* ended_by;
        const char* pieces;
        bool offered;  // for saving: only a recording that holds its first piece
    };
    const Case cases[] = {
        {HEADER + 200 + 6 + 1, 0, "end_of_file", "1", true},  // inside the key event after the first spawn
        {HEADER + 200 + 2, 0, "end_of_file", "0", false},     // inside the first spawn event
        {100, 9, "null", "null", false},                      // inside the header
    };
    for (const Case& c : cases) {
        const GameDir dir = make_game_dir();
        run_headless(dir, "fail write " + std::to_string(c.room) +
                              "\nkey enter\nwait 2\nkey z\nwait 2\nshot before.png\nkey left\nwait 2\nshot after.png\n"
                              "key q\nwait 2\nshot menu.png\n");
        const std::vector<std::uint8_t> file = read_file(dir.path / "record.dat");
        // The file stops at exactly the room given, even in the middle of an event.
        EXPECT_EQ(file.size(), static_cast<std::size_t>(c.room));
        const JsonLine report = replay_report(dir, "record.dat");
        EXPECT_EQ(report.at("result"), std::to_string(c.result)) << c.room;
        EXPECT_EQ(report.at("ended_by"), c.ended_by) << c.room;
        EXPECT_EQ(report.at("pieces"), c.pieces) << c.room;
        // The left arrow still moved the piece.
        const Png before = read_png(dir.path / "before.png");
        const Png after = read_png(dir.path / "after.png");
        bool moved = false;
        // Rows 0 to 3 of the field (pixel y 1 to 39): any changed pixel there shows the piece
        // moved.
        for (int y = 1; y < 40; ++y)
            for (int x = 105; x < 215; ++x) moved = moved || before.at(x, y) != after.at(x, y);
        EXPECT_TRUE(moved) << c.room;
        // Save Playback is offered when the file holds the first piece whole.
        EXPECT_EQ(read_png(dir.path / "menu.png").at(9, 136), c.offered ? 15 : 38) << c.room;
    }
}

}  // namespace
