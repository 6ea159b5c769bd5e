// The playback on recordings written byte by byte, replayed by
// `quarryfall-headless replay`.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "replay/replay_support.h"

namespace {

constexpr std::uint8_t SCAN_DOWN_MARKED = 0x50 | KEY_MARK;
constexpr std::uint8_t SCAN_LEFT_MARKED = 0x4B | KEY_MARK;
constexpr int TWO_BLOCKS = 22;  // (0, 0) and (1, 0): a flat piece two wide
constexpr std::uint8_t TWO_BLOCKS_COLOUR = 9;

JsonLine replay_bytes(const std::vector<std::uint8_t>& bytes, int* status = nullptr) {
    const GameDir dir = make_game_dir(false);
    write_file(dir.path / "test.qfr", bytes);
    return replay_report(dir, "test.qfr", status);
}

RecordingBytes started(const Settings& s, int practice = 0) {
    RecordingBytes r;
    r.header(s, 1, practice).field(empty_field(s));
    return r;
}

TEST(Playback, FilesThatAreNotRecordingsGiveTheirResultAndNothingElse) {
    const Settings s = recording_settings();
    auto with_size = [&](int w, int h) {
        Settings t = s;
        t.field_width = static_cast<std::int16_t>(w);
        t.field_height = static_cast<std::int16_t>(h);
        RecordingBytes r;
        r.header(t).field(std::vector<std::uint8_t>(200, 0)).spawn(0, 0).end();
        return r.bytes;
    };
    RecordingBytes good = started(s);
    good.spawn(0, 0).end();
    std::vector<std::uint8_t> bad_magic = good.bytes;
    bad_magic[30] = 0x31;
    std::vector<std::uint8_t> bad_level = good.bytes;
    bad_level[36] = 10;
    std::vector<std::uint8_t> no_spawn = good.bytes;
    no_spawn[PLAYBACK_HEADER_BYTES + 200] = EV_END;
    const std::vector<std::uint8_t> short_header(good.bytes.begin(), good.bytes.begin() + 128);
    const std::vector<std::uint8_t> field_only(good.bytes.begin(), good.bytes.begin() + 129 + 200);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* result;
    };
    const Case cases[] = {
        {"a recording", good.bytes, "0"},
        {"a wrong magic word", bad_magic, "9"},
        {"a header of 128 bytes", short_header, "9"},
        {"a field 4 wide", with_size(4, 20), "9"},
        {"a field 21 wide", with_size(21, 20), "9"},
        {"a field 4 high", with_size(10, 4), "9"},
        {"a field 26 high", with_size(10, 26), "9"},
        {"start level 10", bad_level, "9"},
        {"the end marker first", no_spawn, "2"},
        {"nothing after the field", field_only, "2"},
    };
    for (const Case& c : cases) {
        int status = -1;
        const JsonLine report = replay_bytes(c.bytes, &status);
        EXPECT_EQ(status, std::string(c.result) == "0" ? 0 : 1) << c.what;
        EXPECT_EQ(report.at("result"), c.result) << c.what;
        if (std::string(c.result) == "0") continue;
        for (const char* field : {"ended_by", "score", "lines", "level", "field_width", "field_height", "pieces",
                                  "settled"})
            EXPECT_EQ(report.at(field), "null") << c.what << ": " << field;
    }
    const GameDir dir = make_game_dir(false);
    for (const char* missing : {"missing.qfr", "no/such/dir/missing.qfr"}) {
        int status = -1;
        EXPECT_EQ(replay_report(dir, missing, &status).at("result"), "1") << missing;
        EXPECT_EQ(status, 1) << missing;
    }
}

// Several files give a line each, in order, each naming its file as given;
// the status is 1 when any of them could not be replayed, and 2 for a
// command without a file.
TEST(Playback, TheReplayCommandsStatus) {
    const GameDir dir = make_game_dir(false);
    RecordingBytes good = started(recording_settings());
    good.spawn(0, 0).end();
    write_file(dir.path / "good.qfr", good.bytes);
    std::filesystem::create_directory(dir.path / "sub");
    write_file(dir.path / "sub" / "also.qfr", good.bytes);
    write_file(dir.path / "bad.qfr", {1, 2, 3});
    struct Case {
        const char* files;
        const char* results;
        int status;
    };
    const Case cases[] = {
        {"good.qfr sub/also.qfr", "{\"result\":0,{\"result\":0,", 0},
        {"good.qfr bad.qfr", "{\"result\":0,{\"result\":9,", 1},
        {"missing.qfr good.qfr", "{\"result\":1,{\"result\":0,", 1},
        {"--frames good.qfr bad.qfr", "{\"result\":0,{\"result\":9,", 1},
        {"", "", 2},
        {"--frames", "", 2},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string output = run_command("cd '" + dir.path.string() + "' && '" QF_HEADLESS_EXE "' replay " +
                                                   c.files + " 2>/dev/null",
                                               &status);
        // The first field of each line, and the files named.
        std::string results, files = std::string(c.files).starts_with("--frames") ? "--frames" : "";
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            results += line.substr(0, line.find(',') + 1);
            files += (files.empty() ? "" : " ") + parse_json_line(line).at("file");
        }
        EXPECT_EQ(results, c.results) << c.files;
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(status, c.status) << c.files;
    }
}

// A name is a JSON string, whatever it holds.
TEST(Playback, TheReportNamesTheFileAsAJsonString) {
    const GameDir dir = make_game_dir(false);
    const std::string name = "a \"quoted\" \\ name\t.qfr";
    const JsonLine report = replay_report(dir, name);
    EXPECT_EQ(report.at("result"), "1");
    EXPECT_NE(replay_output(dir, "'" + name + "'").find(R"("file":"a \"quoted\" \\ name\u0009.qfr"})"),
              std::string::npos);
}

// Every recording the project keeps, the fuzzers' seeds and the inputs they
// found, ends the same way without pictures as with every frame drawn.
TEST(Playback, TheVerdictWithoutPicturesIsTheVerdictOfTheFrames) {
    std::string files;
    int count = 0;
    for (const char* kept : {"seeds/playback", "regressions/playback"}) {
        const std::filesystem::path dir = std::filesystem::path(QF_FUZZ_DIR) / kept;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            files += " '" + entry.path().string() + "'";
            ++count;
        }
    }
    ASSERT_GT(count, 0);
    const GameDir dir = make_game_dir();
    const std::string verdicts = replay_output(dir, files);
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), '\n'), count);
    EXPECT_EQ(replay_output(dir, "--frames" + files), verdicts);
}

TEST(Playback, EachWayAReplayEndsIsReported) {
    const Settings s = recording_settings();
    // A tower in columns 3 and 4 from row 1 down: a piece that enters there
    // rests at once, and the next one cannot be placed.
    std::vector<std::uint8_t> tower = empty_field(s);
    for (int y = 1; y < 20; ++y) cell(tower, 20, 3, y) = cell(tower, 20, 4, y) = 12;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* ended_by;
        const char* pieces;
    };
    const Case cases[] = {
        {"the end marker", started(s).spawn(0, TWO_BLOCKS).end().bytes, "end_marker", "1"},
        {"the file ends after the first spawn", started(s).spawn(0, TWO_BLOCKS).bytes, "end_of_file", "1"},
        {"the file ends inside a key event", started(s).spawn(0, TWO_BLOCKS).raw({0, 0}).bytes, "end_of_file", "1"},
        {"the file ends inside the first spawn", started(s).raw({EV_SPAWN, 0, TWO_BLOCKS}).bytes, "end_of_file",
         "0"},
        {"a recorded quit", started(s).spawn(0, TWO_BLOCKS).key(0, 0, 'q').end().bytes, "recorded_quit", "1"},
        {"a recorded Esc", started(s).spawn(0, TWO_BLOCKS).key(0, 0, 0x1B).end().bytes, "recorded_quit", "1"},
        {"a first shape past the table", started(s).spawn(0, 31).end().bytes, "damaged", "0"},
        {"a later shape past the table", started(s).spawn(0, TWO_BLOCKS).spawn(19, 200).end().bytes, "damaged", "1"},
        {"a piece that cannot be placed",
         RecordingBytes{}.header(s).field(tower).spawn(0, TWO_BLOCKS).spawn(0, TWO_BLOCKS).end().bytes, "blocked",
         "1"},
        // The piece rests on the floor and waits for a landing row it never has.
        {"a landing row never reached", started(s).spawn(0, TWO_BLOCKS).spawn(30, TWO_BLOCKS).end().bytes, "stalled",
         "1"},
    };
    for (const Case& c : cases) {
        const JsonLine report = replay_bytes(c.bytes);
        EXPECT_EQ(report.at("result"), "0") << c.what;
        EXPECT_EQ(report.at("ended_by"), c.ended_by) << c.what;
        EXPECT_EQ(report.at("pieces"), c.pieces) << c.what;
    }
}

// The end marker follows the last key while the piece is still at the top:
// it falls on to the floor, is locked, scores and clears its row, as the
// game did before its next piece found no room.
TEST(Playback, AtTheEndMarkerTheLastPieceFallsToRestIsLockedAndClearsItsRow) {
    const Settings s = recording_settings();
    std::vector<std::uint8_t> field = empty_field(s);
    for (int x = 0; x < 10; ++x)
        if (x != 2 && x != 3) cell(field, 20, x, 19) = 12;  // the gap one column left of the spawn
    cell(field, 20, 0, 18) = 13;
    RecordingBytes r;
    r.header(s).field(field).spawn(0, TWO_BLOCKS).extended_key(0, 0, SCAN_LEFT_MARKED).end();

    const JsonLine report = replay_bytes(r.bytes);
    EXPECT_EQ(report.at("ended_by"), "end_marker");
    EXPECT_EQ(report.at("score"), "11");  // the piece and its row
    EXPECT_EQ(report.at("lines"), "1");
    EXPECT_EQ(report.at("pieces"), "1");
    std::vector<std::uint8_t> expected = empty_field(s);
    cell(expected, 20, 0, 19) = 13;  // the block above the full row, moved down
    EXPECT_EQ(report.at("settled"), hex_of(expected));
}

TEST(Playback, PracticeSizeKeysFollowTheRecordingAndTheBounds) {
    Settings narrow = recording_settings();
    narrow.field_width = 5;
    struct Case {
        const char* what;
        int practice;
        char key;
        bool spawn_follows;
        const char* width;
        const char* pieces;
    };
    const Case cases[] = {
        {"'a' at width 5 in practice", 1, 'a', false, "5", "1"},
        {"'d' at width 5 in practice", 1, 'd', true, "6", "2"},
        {"'d' in a normal game", 0, 'd', false, "5", "1"},
        {"'x' in a normal game", 0, 'x', false, "5", "1"},
    };
    for (const Case& c : cases) {
        RecordingBytes r = started(narrow, c.practice);
        r.spawn(0, TWO_BLOCKS).key(0, 0, c.key);
        if (c.spawn_follows) r.spawn(0, TWO_BLOCKS);
        r.key(0, 0, 'q').end();
        const JsonLine report = replay_bytes(r.bytes);
        EXPECT_EQ(report.at("ended_by"), "recorded_quit") << c.what;
        EXPECT_EQ(report.at("field_width"), c.width) << c.what;
        EXPECT_EQ(report.at("pieces"), c.pieces) << c.what;
    }
}

TEST(Playback, RecordedKeysAreTheRecordingsOwnKeys) {
    // In this recording 'd' is One Down, which comes before the practice
    // size keys: the width stays and no spawn event is looked for.
    Settings s = recording_settings();
    s.keys[KEY_ONE_DOWN] = 'd';
    RecordingBytes r = started(s, 1);
    r.spawn(0, TWO_BLOCKS);
    for (int row = 0; row < 19; ++row) r.key(row, 0, 'd');
    r.spawn(19, TWO_BLOCKS).key(0, 0, 'q').end();
    const JsonLine report = replay_bytes(r.bytes);
    EXPECT_EQ(report.at("ended_by"), "recorded_quit");
    EXPECT_EQ(report.at("field_width"), "10");
    EXPECT_EQ(report.at("score"), "1");
    std::vector<std::uint8_t> expected = empty_field(s);
    cell(expected, 20, 3, 19) = cell(expected, 20, 4, 19) = TWO_BLOCKS_COLOUR;
    EXPECT_EQ(report.at("settled"), hex_of(expected));
}

// A bomb's first list entry moves from block to block as blocks vanish, and
// can show the landing row before the bomb is used up; it lands only once it
// has no blocks left. Shape 24 is a diagonal: A (3, 2), B (4, 1), C (5, 0)
// at the spawn. Over the settled cells (3, 11), (4, 10) and (5, 10), A
// passes row 10 two rows before A and B blast, and C blasts last, at row 10:
// the landing row of the next spawn.
TEST(Playback, ABombLandsOnlyWhenItIsUsedUp) {
    Settings s = recording_settings();
    s.bombs = 1;
    std::vector<std::uint8_t> field = empty_field(s);
    cell(field, 20, 3, 11) = cell(field, 20, 4, 10) = cell(field, 20, 5, 10) = 12;
    RecordingBytes r;
    r.header(s).field(field).spawn(0, TWO_BLOCKS);
    for (int i = 0; i < 3; ++i) r.extended_key(0, 0, SCAN_LEFT_MARKED);  // left to columns 0 and 1
    r.extended_key(0, 0, SCAN_DOWN_MARKED);                               // and dropped
    r.spawn(19, 24, KIND_BOMB).spawn(10, TWO_BLOCKS).key(0, 0, 'q').end();

    const JsonLine report = replay_bytes(r.bytes);
    EXPECT_EQ(report.at("ended_by"), "recorded_quit");
    EXPECT_EQ(report.at("score"), "3");  // the flat piece, its drop and the bomb
    EXPECT_EQ(report.at("pieces"), "3");
    std::vector<std::uint8_t> expected = empty_field(s);
    cell(expected, 20, 0, 19) = cell(expected, 20, 1, 19) = TWO_BLOCKS_COLOUR;
    EXPECT_EQ(report.at("settled"), hex_of(expected)) << "every settled cell blasted, no bomb cell left";
}

// A recording can drop a used-up bomb: a bomb falls out of an empty field,
// and a key waits at the row below the field, where its last block
// vanished, behind a byte the replay drops when the bomb is used up. The
// drop key then ends at once, as the bomb's own drop did when it was used
// up; its bonus is scored with the bomb.
TEST(Playback, ADropOfAUsedUpBombEndsAtOnce) {
    Settings s = recording_settings();
    s.bombs = 1;
    RecordingBytes r = started(s);
    r.spawn(0, TWO_BLOCKS, KIND_BOMB);
    r.raw({encode_row(20), 0, 0, KEY_MARK, SCAN_DOWN_MARKED});
    r.spawn(20, TWO_BLOCKS).key(0, 0, 'q').end();

    for (const char* mode : {"", "--frames "}) {
        const GameDir dir = make_game_dir(false);
        write_file(dir.path / "test.qfr", r.bytes);
        const JsonLine report = parse_json_line(replay_output(dir, std::string(mode) + "test.qfr"));
        EXPECT_EQ(report.at("ended_by"), "recorded_quit") << mode;
        EXPECT_EQ(report.at("score"), "2") << mode << "the bomb and the drop";
        EXPECT_EQ(report.at("pieces"), "2") << mode;
        EXPECT_EQ(report.at("settled"), hex_of(empty_field(s))) << mode;
    }
}

}  // namespace
