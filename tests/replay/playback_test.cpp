// The playback on recordings written byte by byte, replayed in this process
// with nobody watching, as `quarryfall-headless replay` replays them; each
// outcome is compared as the value the playback returns.
#include <gtest/gtest.h>

#include <filesystem>

#include "replay/replay_fixture.h"
#include "replay/replay_support.h"

namespace {

constexpr std::uint8_t SCAN_DOWN_MARKED = 0x50 | KEY_MARK;
constexpr std::uint8_t SCAN_LEFT_MARKED = 0x4B | KEY_MARK;
constexpr int TWO_BLOCKS = 22;  // (0, 0) and (1, 0): a flat piece two wide
constexpr std::uint8_t TWO_BLOCKS_COLOUR = 9;

RecordingBytes started(const Settings& s, int practice = 0) {
    RecordingBytes r;
    r.header(s, 1, practice).field(empty_field(s));
    return r;
}

// What a file the playback refuses gives: its result and nothing else.
PlaybackOutcome refused(PlaybackResult result) {
    PlaybackOutcome outcome;
    outcome.result = result;
    return outcome;
}

// A replay that ran to its end on the default 10 x 20 field at level 1.
PlaybackOutcome replayed(PlaybackEnd ended_by, std::uint32_t score, int pieces, std::vector<std::uint8_t> settled) {
    PlaybackOutcome outcome;
    outcome.ended_by = ended_by;
    outcome.score = score;
    outcome.level = 1;
    outcome.field_width = 10;
    outcome.field_height = 20;
    outcome.pieces = pieces;
    outcome.settled = std::move(settled);
    return outcome;
}

class Playback : public InProcessReplay {
protected:
    // The bytes as a recording in the current directory, replayed for the
    // verdict alone; the replay with every frame drawn must end the same.
    static PlaybackOutcome replay_bytes(const std::vector<std::uint8_t>& bytes) {
        write_file("test.qfr", bytes);
        const PlaybackOutcome verdict = replay_unwatched("test.qfr", ReplayMode::VERDICT);
        EXPECT_EQ(replay_unwatched("test.qfr", ReplayMode::FRAMES), verdict) << "drawn and undrawn differ";
        return verdict;
    }
};

TEST_F(Playback, FilesThatAreNotRecordingsGiveTheirResultAndNothingElse) {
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
        PlaybackResult result;
    };
    const Case cases[] = {
        {"a wrong magic word", bad_magic, PlaybackResult::BAD_MAGIC},
        {"a header of 128 bytes", short_header, PlaybackResult::BAD_MAGIC},
        {"a field 4 wide", with_size(4, 20), PlaybackResult::BAD_MAGIC},
        {"a field 21 wide", with_size(21, 20), PlaybackResult::BAD_MAGIC},
        {"a field 4 high", with_size(10, 4), PlaybackResult::BAD_MAGIC},
        {"a field 26 high", with_size(10, 26), PlaybackResult::BAD_MAGIC},
        {"start level 10", bad_level, PlaybackResult::BAD_MAGIC},
        {"the end marker first", no_spawn, PlaybackResult::NO_FIRST_SPAWN},
        {"nothing after the field", field_only, PlaybackResult::NO_FIRST_SPAWN},
    };
    for (const Case& c : cases) EXPECT_EQ(replay_bytes(c.bytes), refused(c.result)) << c.what;
    EXPECT_EQ(replay_bytes(good.bytes).result, PlaybackResult::OK);
    for (const char* missing : {"missing.qfr", "no/such/dir/missing.qfr"})
        EXPECT_EQ(replay_unwatched(missing, ReplayMode::VERDICT), refused(PlaybackResult::CANNOT_OPEN)) << missing;
}

// Every recording the project keeps, the fuzzers' seeds and the inputs they
// found, ends the same way without pictures as with every frame drawn.
TEST_F(Playback, TheVerdictWithoutPicturesIsTheVerdictOfTheFrames) {
    int count = 0;
    for (const char* kept : {"seeds/playback", "regressions/playback"}) {
        const std::filesystem::path dir = std::filesystem::path(QF_FUZZ_DIR) / kept;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            replay_bytes(read_file(entry.path()));
            ++count;
        }
    }
    EXPECT_GT(count, 0);
}

TEST_F(Playback, EachWayAReplayEndsIsReported) {
    const Settings s = recording_settings();
    // A tower in columns 3 and 4 from row 1 down: a piece that enters there
    // rests at once, and the next one cannot be placed.
    std::vector<std::uint8_t> tower = empty_field(s);
    for (int y = 1; y < 20; ++y) cell(tower, 20, 3, y) = cell(tower, 20, 4, y) = 12;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        PlaybackEnd ended_by;
        int pieces;
    };
    const Case cases[] = {
        {"the end marker", started(s).spawn(0, TWO_BLOCKS).end().bytes, PlaybackEnd::END_MARKER, 1},
        {"the file ends after the first spawn", started(s).spawn(0, TWO_BLOCKS).bytes, PlaybackEnd::END_OF_FILE, 1},
        {"the file ends inside a key event", started(s).spawn(0, TWO_BLOCKS).raw({0, 0}).bytes,
         PlaybackEnd::END_OF_FILE, 1},
        {"the file ends inside the first spawn", started(s).raw({EV_SPAWN, 0, TWO_BLOCKS}).bytes,
         PlaybackEnd::END_OF_FILE, 0},
        {"a recorded quit", started(s).spawn(0, TWO_BLOCKS).key(0, 0, 'q').end().bytes, PlaybackEnd::RECORDED_QUIT, 1},
        {"a recorded Esc", started(s).spawn(0, TWO_BLOCKS).key(0, 0, 0x1B).end().bytes, PlaybackEnd::RECORDED_QUIT, 1},
        {"a first shape past the table", started(s).spawn(0, 31).end().bytes, PlaybackEnd::DAMAGED, 0},
        {"a later shape past the table", started(s).spawn(0, TWO_BLOCKS).spawn(19, 200).end().bytes,
         PlaybackEnd::DAMAGED, 1},
        {"a piece that cannot be placed",
         RecordingBytes{}.header(s).field(tower).spawn(0, TWO_BLOCKS).spawn(0, TWO_BLOCKS).end().bytes,
         PlaybackEnd::BLOCKED, 1},
        // The piece rests on the floor and waits for a landing row it never has.
        {"a landing row never reached", started(s).spawn(0, TWO_BLOCKS).spawn(30, TWO_BLOCKS).end().bytes,
         PlaybackEnd::STALLED, 1},
    };
    for (const Case& c : cases) {
        const PlaybackOutcome outcome = replay_bytes(c.bytes);
        EXPECT_EQ(outcome.result, PlaybackResult::OK) << c.what;
        EXPECT_EQ(outcome.ended_by, c.ended_by) << c.what;
        EXPECT_EQ(outcome.pieces, c.pieces) << c.what;
    }
}

// The end marker follows the last key while the piece is still at the top:
// it falls on to the floor, is locked, scores and clears its row, as the
// game did before its next piece found no room.
TEST_F(Playback, AtTheEndMarkerTheLastPieceFallsToRestIsLockedAndClearsItsRow) {
    const Settings s = recording_settings();
    std::vector<std::uint8_t> field = empty_field(s);
    for (int x = 0; x < 10; ++x)
        if (x != 2 && x != 3) cell(field, 20, x, 19) = 12;  // the gap one column left of the spawn
    cell(field, 20, 0, 18) = 13;
    RecordingBytes r;
    r.header(s).field(field).spawn(0, TWO_BLOCKS).extended_key(0, 0, SCAN_LEFT_MARKED).end();

    std::vector<std::uint8_t> expected = empty_field(s);
    cell(expected, 20, 0, 19) = 13;  // the block above the full row, moved down
    PlaybackOutcome outcome = replayed(PlaybackEnd::END_MARKER, 11, 1, expected);  // the piece and its row
    outcome.lines_cleared = 1;
    EXPECT_EQ(replay_bytes(r.bytes), outcome);
}

TEST_F(Playback, PracticeSizeKeysFollowTheRecordingAndTheBounds) {
    Settings narrow = recording_settings();
    narrow.field_width = 5;
    struct Case {
        const char* what;
        int practice;
        char key;
        bool spawn_follows;
        std::int16_t width;
        int pieces;
    };
    const Case cases[] = {
        {"'a' at width 5 in practice", 1, 'a', false, 5, 1},
        {"'d' at width 5 in practice", 1, 'd', true, 6, 2},
        {"'d' in a normal game", 0, 'd', false, 5, 1},
        {"'x' in a normal game", 0, 'x', false, 5, 1},
    };
    for (const Case& c : cases) {
        RecordingBytes r = started(narrow, c.practice);
        r.spawn(0, TWO_BLOCKS).key(0, 0, c.key);
        if (c.spawn_follows) r.spawn(0, TWO_BLOCKS);
        r.key(0, 0, 'q').end();
        const PlaybackOutcome outcome = replay_bytes(r.bytes);
        EXPECT_EQ(outcome.ended_by, PlaybackEnd::RECORDED_QUIT) << c.what;
        EXPECT_EQ(outcome.field_width, c.width) << c.what;
        EXPECT_EQ(outcome.pieces, c.pieces) << c.what;
    }
}

TEST_F(Playback, RecordedKeysAreTheRecordingsOwnKeys) {
    // In this recording 'd' is One Down, which comes before the practice
    // size keys: the width stays and no spawn event is looked for.
    Settings s = recording_settings();
    s.keys[ACTION_ONE_DOWN] = 'd';
    RecordingBytes r = started(s, 1);
    r.spawn(0, TWO_BLOCKS);
    for (int row = 0; row < 19; ++row) r.key(row, 0, 'd');
    r.spawn(19, TWO_BLOCKS).key(0, 0, 'q').end();
    std::vector<std::uint8_t> expected = empty_field(s);
    cell(expected, 20, 3, 19) = cell(expected, 20, 4, 19) = TWO_BLOCKS_COLOUR;
    EXPECT_EQ(replay_bytes(r.bytes), replayed(PlaybackEnd::RECORDED_QUIT, 1, 2, expected));
}

// A bomb's first list entry moves from block to block as blocks vanish, and
// can show the landing row before the bomb is used up; it lands only once it
// has no blocks left. Shape 24 is a diagonal: A (3, 2), B (4, 1), C (5, 0)
// at the spawn. Over the settled cells (3, 11), (4, 10) and (5, 10), A
// passes row 10 two rows before A and B blast, and C blasts last, at row 10:
// the landing row of the next spawn.
TEST_F(Playback, ABombLandsOnlyWhenItIsUsedUp) {
    Settings s = recording_settings();
    s.bombs = 1;
    std::vector<std::uint8_t> field = empty_field(s);
    cell(field, 20, 3, 11) = cell(field, 20, 4, 10) = cell(field, 20, 5, 10) = 12;
    RecordingBytes r;
    r.header(s).field(field).spawn(0, TWO_BLOCKS);
    for (int i = 0; i < 3; ++i) r.extended_key(0, 0, SCAN_LEFT_MARKED);  // left to columns 0 and 1
    r.extended_key(0, 0, SCAN_DOWN_MARKED);                              // and dropped
    r.spawn(19, 24, KIND_BOMB).spawn(10, TWO_BLOCKS).key(0, 0, 'q').end();

    // Every settled cell blasted, no bomb cell left; the flat piece, its drop
    // and the bomb scored.
    std::vector<std::uint8_t> expected = empty_field(s);
    cell(expected, 20, 0, 19) = cell(expected, 20, 1, 19) = TWO_BLOCKS_COLOUR;
    EXPECT_EQ(replay_bytes(r.bytes), replayed(PlaybackEnd::RECORDED_QUIT, 3, 3, expected));
}

// A recording can drop a used-up bomb: a bomb falls out of an empty field,
// and a key waits at the row below the field, where its last block
// vanished, behind a byte the replay drops when the bomb is used up. The
// drop key then ends at once, as the bomb's own drop did when it was used
// up; its bonus is scored with the bomb.
TEST_F(Playback, ADropOfAUsedUpBombEndsAtOnce) {
    Settings s = recording_settings();
    s.bombs = 1;
    RecordingBytes r = started(s);
    r.spawn(0, TWO_BLOCKS, KIND_BOMB);
    r.raw({encode_row(20), 0, 0, KEY_MARK, SCAN_DOWN_MARKED});
    r.spawn(20, TWO_BLOCKS).key(0, 0, 'q').end();
    EXPECT_EQ(replay_bytes(r.bytes), replayed(PlaybackEnd::RECORDED_QUIT, 2, 2, empty_field(s)))
        << "the bomb and the drop";
}

}  // namespace
