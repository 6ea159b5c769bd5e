// What may stand in the player's directory under a name the game is about to
// write: a link planted to reach a file elsewhere, a directory, a read-only
// file. The game never writes through a link, and what it may not replace it
// leaves alone, reporting the save it refused as it reports any failed save.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/shot_text.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// A game of the default size dropped piece on piece until the field is full;
// "Ada" goes into the name field, a key answers a failure message, and the
// table screen is shot.
std::string high_score_game() {
    std::string script = "wait 2\nkey enter\nwait 5\n";
    for (int i = 0; i < 40; ++i) script += "key down\nwait 3\n";
    return script + "wait 40\ntype Ada\nkey enter\nwait 3\nkey x\nwait 3\nkey h\nkey enter\nwait 3\nshot table.png\n";
}

constexpr const char* RECORDED_GAME = "wait 2\nkey enter\nwait 5\nkey q\nwait 2\n";

// The save dialog after a recorded game: "mine", then 'y' to an overwrite
// question (or to the refusal, or to the menu, which ignores it).
const std::string SAVE_PLAYBACK =
    std::string(RECORDED_GAME) +
    "key s\nkey enter\nwait 2\ntype mine\nkey enter\nwait 2\nshot named.png\nkey y\nwait 2\n"
    "shot answered.png\n";

constexpr const char* SAVE_SETTINGS = "wait 2\nkey s\nkey enter\nwait 3\n";

bool is_plain_file(const fs::path& path) { return fs::is_regular_file(fs::symlink_status(path)); }

struct Writer {
    const char* name;  // what the game writes
    std::string script;
    // What the run must have left when the game saved, and when it refused.
    std::function<void(const GameDir&, const HeadlessRun&)> saved;
    std::function<void(const GameDir&, const HeadlessRun&)> refused;
};

void settings_saved(const GameDir& dir, const HeadlessRun& run) {
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(is_plain_file(dir.path / "options.cfg"));
    EXPECT_EQ(read_file(dir.path / "options.cfg").size(), 90u);
}

void settings_refused(const GameDir&, const HeadlessRun& run) {
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "Couldn't create configuration file");
}

void scores_saved(const GameDir& dir, const HeadlessRun& run) {
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(is_plain_file(dir.path / "highscrs.dat"));
    const std::vector<std::uint8_t> table = read_file(dir.path / "highscrs.dat");
    EXPECT_EQ(table.size(), 280u);
    EXPECT_NE(std::string(table.begin(), table.end()).find(std::string("Ada\0", 4)), std::string::npos);
}

// The new entry stays in the table for the rest of the run.
void scores_refused(const GameDir& dir, const HeadlessRun& run) {
    EXPECT_EQ(run.output, "Can't open high scores file");
    EXPECT_TRUE(shows_text(read_png(dir.path / "table.png"), 24, 80, "Ada", 33));
}

void recording_saved(const GameDir& dir, const HeadlessRun& run) {
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(is_plain_file(dir.path / "record.dat"));
    const std::vector<std::uint8_t> recording = read_file(dir.path / "record.dat");
    EXPECT_EQ(recording.size(), 129u + 200 + 6 + 3 + 1);
}

// A recording that cannot be made is not told: the game goes on unrecorded.
void recording_refused(const GameDir&, const HeadlessRun& run) { EXPECT_EQ(run.output, ""); }

void playback_saved(const GameDir& dir, const HeadlessRun&) {
    EXPECT_TRUE(is_plain_file(dir.path / "mine.qfr"));
    EXPECT_EQ(read_file(dir.path / "mine.qfr").size(), 129u + 200 + 6 + 3 + 1);
    EXPECT_FALSE(fs::exists(dir.path / "record.dat"));
}

// The refusal comes at once, or after the overwrite question when a file
// stands under the name.
void playback_refused(const GameDir& dir, const HeadlessRun&) {
    auto refuses = [](const Png& shot) {
        return shows_text(shot, 105, 109, " Invalid Filename  ", 9) &&
               shows_text(shot, 115, 117, " Can not open file ", 10);
    };
    EXPECT_TRUE(refuses(read_png(dir.path / "named.png")) || refuses(read_png(dir.path / "answered.png")));
    EXPECT_TRUE(is_plain_file(dir.path / "record.dat"));
}

void shot_saved(const GameDir& dir, const HeadlessRun& run) {
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(is_plain_file(dir.path / "shot.png"));
    EXPECT_EQ(read_png(dir.path / "shot.png").width, 320);
}

void shot_refused(const GameDir&, const HeadlessRun& run) {
    EXPECT_EQ(run.output, "quarryfall-headless: cannot write shot.png\n");
}

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"options.cfg.new", SAVE_SETTINGS, settings_saved, settings_refused},
        {"options.cfg", SAVE_SETTINGS, settings_saved, settings_refused},
        {"highscrs.dat.new", high_score_game(), scores_saved, scores_refused},
        {"highscrs.dat", high_score_game(), scores_saved, scores_refused},
        {"record.dat", RECORDED_GAME, recording_saved, recording_refused},
        {"mine.qfr", SAVE_PLAYBACK, playback_saved, playback_refused},
        {"shot.png", "wait 2\nshot shot.png\n", shot_saved, shot_refused},
    };
    return all;
}

enum class Planted { SYMBOLIC_LINK, DANGLING_LINK, HARD_LINK, DIRECTORY, READ_ONLY_FILE };

struct Plant {
    const char* what;
    Planted kind;
    bool refused;  // the game must not write under the name
};

constexpr Plant PLANTS[] = {
    {"a symbolic link to a file elsewhere", Planted::SYMBOLIC_LINK, false},
    {"a dangling symbolic link", Planted::DANGLING_LINK, false},
    {"a hard link to a file elsewhere", Planted::HARD_LINK, false},
    {"a directory", Planted::DIRECTORY, true},
    {"a read-only file", Planted::READ_ONLY_FILE, true},
};

const std::vector<std::uint8_t> OUTSIDE_BYTES = {'m', 'i', 'n', 'e', ' ', 'o', 'n', 'l', 'y', '\n'};

// Ten kept scores of 7, named "Old": what a read-only file holds.
std::vector<std::uint8_t> kept_bytes() {
    std::vector<std::uint8_t> table(280, 0);
    for (int i = 0; i < 10; ++i) {
        table[28 * i] = 7;
        table[28 * i + 4] = 'O', table[28 * i + 5] = 'l', table[28 * i + 6] = 'd';
    }
    return table;
}

void plant(const fs::path& at, const fs::path& outside, Planted kind) {
    switch (kind) {
        case Planted::SYMBOLIC_LINK: fs::create_symlink(outside / "target", at); break;
        case Planted::DANGLING_LINK: fs::create_symlink(outside / "absent", at); break;
        case Planted::HARD_LINK: fs::create_hard_link(outside / "target", at); break;
        case Planted::DIRECTORY: fs::create_directory(at); break;
        case Planted::READ_ONLY_FILE:
            write_file(at, kept_bytes());
            fs::permissions(at, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
    }
}

// A temporary file of the game ("NAME.new") is the game's own to remove;
// only the names it keeps are ever read-only files of the player.
bool applies(const Writer& writer, const Plant& plant) {
    return !(plant.kind == Planted::READ_ONLY_FILE && std::string(writer.name).ends_with(".new"));
}

TEST(PlantedFiles, NoWriteGoesThroughALinkAndWhatMayNotBeReplacedIsLeftAlone) {
    for (const Writer& writer : writers())
        for (const Plant& p : PLANTS) {
            if (!applies(writer, p)) continue;
            SCOPED_TRACE(std::string(writer.name) + " is " + p.what);
            const GameDir dir = make_game_dir();
            const fs::path outside = dir.path.string() + "-outside";
            fs::create_directories(outside);
            write_file(outside / "target", OUTSIDE_BYTES);
            const fs::path at = dir.path / writer.name;
            plant(at, outside, p.kind);

            const HeadlessRun run = run_headless(dir, writer.script);

            EXPECT_EQ(read_file(outside / "target"), OUTSIDE_BYTES);
            EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
            if (p.refused) {
                writer.refused(dir, run);
                // What stood there still does, as it was.
                EXPECT_TRUE(p.kind == Planted::DIRECTORY ? fs::is_directory(at) : read_file(at) == kept_bytes());
            } else {
                writer.saved(dir, run);
                // The link itself is gone: replaced by the game's own file, or
                // removed with the temporary name.
                EXPECT_FALSE(fs::is_symlink(at));
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(at.string() + ".new"))));
        }
}

// A save killed half-way leaves "NAME.new" beside its whole file: the next
// start removes it when it is an ordinary file of the player's, and leaves
// a link, a directory or a read-only file under that name alone (the next
// save replaces it, never through it).
TEST(PlantedFiles, AStartRemovesOnlyTheGamesOwnUnfinishedSaves) {
    struct Case {
        const char* name;
        Planted kind;
        bool removed;
    };
    const Case cases[] = {
        {"options.cfg.new", Planted::READ_ONLY_FILE, false},
        {"highscrs.dat.new", Planted::SYMBOLIC_LINK, false},
        {"options.cfg.new", Planted::DIRECTORY, false},
        {"highscrs.dat.new", Planted::HARD_LINK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameDir dir = make_game_dir();
        const fs::path outside = dir.path.string() + "-outside";
        fs::create_directories(outside);
        write_file(outside / "target", OUTSIDE_BYTES);
        write_file(dir.path / "options.cfg.new", std::vector<std::uint8_t>(45, 1));
        write_file(dir.path / "highscrs.dat.new", std::vector<std::uint8_t>(100, 2));
        const fs::path at = dir.path / c.name;
        fs::remove(at);
        plant(at, outside, c.kind);
        run_headless(dir, "wait 3\n");
        EXPECT_EQ(fs::exists(fs::symlink_status(at)), !c.removed);
        EXPECT_EQ(read_file(outside / "target"), OUTSIDE_BYTES);
        // The other name held an ordinary file of ours: gone.
        const fs::path other =
            dir.path / (std::string(c.name) == "options.cfg.new" ? "highscrs.dat.new" : "options.cfg.new");
        EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
    }
}

}  // namespace
