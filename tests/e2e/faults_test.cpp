// The program under faults, run whole through the headless machine: a disk
// that fills while a game is recorded, a current directory whose files
// cannot be written, the heap refusing a buffer in every screen, and
// Ctrl-Break in the middle of things. None of them may cost the player a
// saved file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/shot_text.h"
#include "support/headless_run.h"
#include "support/settings_file.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers ----------------------------------------------------------------

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Every file of the directory but the script and the shots, by name.
Files saved_files(const GameDir& dir) {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        if (name == "script.txt" || entry.path().extension() == ".png" || name == "quarryfall-headless") continue;
        files[name] = read_file(entry.path());
    }
    return files;
}

// A game of the default size dropped piece on piece until the field is
// full; the arrows after its end acknowledge "GAME OVER!" or are ignored by
// the name field.
std::string play_until_game_over() {
    std::string script = "wait 2\nkey enter\nwait 5\n";
    for (int i = 0; i < 40; ++i) script += "key down\nwait 3\n";
    return script + "wait 40\n";
}

// The replay's one line of JSON; the command's status says whether the file
// replayed.
std::string replay(const fs::path& recording) {
    const HeadlessRun run = run_shell("'" QF_HEADLESS_EXE "' replay '" + recording.string() + "' 2>&1");
    EXPECT_EQ(run.exit_status, run.output.starts_with("{\"result\":0,") ? 0 : 1) << run.output;
    return run.output;
}

// A recorded game with moves, turns and drops, then 'q'; a shot of the
// game late in it and of the menu after it.
const std::string RECORDED_MOVES =
    "wait 2\nkey enter\nwait 4\nkey left\nwait 2\nkey up\nwait 5\nkey down\nwait 6\nkey right\nwait 2\n"
    "key right\nwait 2\nkey up\nwait 7\nkey space\nwait 3\nkey down\nwait 9\nkey left\nwait 3\nkey up\n"
    "wait 12\n";
const std::string RECORDED_GAME = RECORDED_MOVES + "shot late.png\nkey q\nwait 3\nshot menu.png\n";

// The recording of RECORDED_GAME.
std::vector<std::uint8_t> a_recording() {
    const GameDir dir = make_game_dir();
    EXPECT_EQ(run_headless(dir, RECORDED_GAME).exit_status, 0);
    return read_file(dir.path / "record.dat");
}

bool same_pixels(const Png& a, const Png& b) { return a.pixels == b.pixels && a.palette == b.palette; }

// ---- a full disk --------------------------------------------------------------

struct DiskRoom {
    const char* name;
    long room;             // bytes the disk takes before it is full; < 0: from the end
    const char* replayed;  // how the replay of what was written begins
    bool offered;          // for saving: the file holds the first piece whole
};

class FullDiskWhileRecording : public ::testing::TestWithParam<DiskRoom> {};

// The recording simply stops where the disk filled: the file holds exactly
// the bytes that fitted, the game on screen is the same as with room to
// spare, the menu offers the recording afterwards when it holds the first
// piece, and the replay of what was written ends cleanly.
TEST_P(FullDiskWhileRecording, TheRecordingStopsAndTheGameGoesOn) {
    const GameDir roomy = make_game_dir();
    ASSERT_EQ(run_headless(roomy, RECORDED_GAME).exit_status, 0);
    const std::vector<std::uint8_t> whole = read_file(roomy.path / "record.dat");
    ASSERT_GT(whole.size(), 129u + 200u + 20u);
    ASSERT_EQ(whole.back(), 0xFD);

    const DiskRoom& c = GetParam();
    const long room = c.room < 0 ? static_cast<long>(whole.size()) + c.room : c.room;
    const GameDir full = make_game_dir();
    const HeadlessRun run = run_headless(full, "fail write " + std::to_string(room) + "\n" + RECORDED_GAME);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_file(full.path / "record.dat"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + room));
    EXPECT_TRUE(same_pixels(read_png(full.path / "late.png"), read_png(roomy.path / "late.png")));
    const Png menu = read_png(full.path / "menu.png");
    EXPECT_EQ(menu.at(9, 136), c.offered ? 15 : 38);  // whether " (S)ave Playback" can be chosen
    EXPECT_EQ(replay(full.path / "record.dat").rfind(c.replayed, 0), 0u) << replay(full.path / "record.dat");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FullDiskWhileRecording,
    ::testing::Values(DiskRoom{"NoRoomAtAll", 0, "{\"result\":9,", false},
                      DiskRoom{"InTheHeader", 60, "{\"result\":9,", false},
                      DiskRoom{"InTheStartingField", 129 + 100, "{\"result\":2,", false},
                      DiskRoom{"InTheFirstSpawn", 129 + 200 + 3, "{\"result\":0,\"ended_by\":\"end_of_file\"", false},
                      DiskRoom{"NearTheEnd", -4, "{\"result\":0,\"ended_by\":\"end_of_file\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With the disk full from the start, saving the settings fails and says so;
// the old file stays as it was.
TEST(FullDisk, SavingTheSettingsKeepsTheOldFile) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) { s.field_width = 12; });
    const Files before = saved_files(dir);
    const HeadlessRun run = run_headless(dir, "fail write 0\n" + RECORDED_GAME + "key s\nkey s\nkey enter\nwait 3\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "Couldn't create configuration file");
    Files after = saved_files(dir);
    EXPECT_EQ(after["record.dat"], std::vector<std::uint8_t>{});  // made, but nothing fitted
    after.erase("record.dat");
    EXPECT_EQ(after, before);
}

// ---- a current directory that cannot be written ------------------------------

// Runs the script in a directory whose files and entries the program cannot
// change. The administrator can write anywhere, so as root the program runs
// as "nobody", to whom the directory and its files (the administrator's)
// are read-only.
HeadlessRun run_in_read_only_directory(const GameDir& dir, const std::string& script) {
    write_file(dir.path / "script.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
    std::string command = "cd '" + dir.path.string() + "' && ";
    if (geteuid() == 0) {
        // The build directory may be closed to nobody: the program goes along.
        fs::copy_file(QF_HEADLESS_EXE, dir.path / "quarryfall-headless");
        command += "setpriv --reuid=65534 --regid=65534 --clear-groups -- ./quarryfall-headless run script.txt 2>&1";
    } else {
        for (const auto& entry : fs::directory_iterator(dir.path))
            fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        command += "'" QF_HEADLESS_EXE "' run script.txt 2>&1";
    }
    fs::permissions(dir.path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    HeadlessRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, count);
        const int status = pclose(pipe);
        run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::permissions(dir.path, fs::perms::owner_write, fs::perm_options::add);
    return run;
}

bool can_drop_to_nobody() {
    return geteuid() != 0 || std::system("setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null") == 0;
}

struct ReadOnlyCase {
    const char* name;
    bool with_player_files;  // settings, high scores and an old recording beside the archive
};

class ReadOnlyDirectory : public ::testing::TestWithParam<ReadOnlyCase> {};

// A whole session: a game that enters the high-score table, the table, the
// menu (which has no recording to offer) and an attempt to save the
// settings. Each write that fails is told as the game tells it, the game
// goes on, and no file changes.
TEST_P(ReadOnlyDirectory, EveryWriteFailsAsToldAndNothingChanges) {
    if (!can_drop_to_nobody()) GTEST_SKIP() << "needs setpriv to run as nobody";
    const GameDir dir = make_game_dir();
    if (GetParam().with_player_files) {
        write_settings(dir, [](Settings& s) { s.start_level = 0; });
        std::vector<std::uint8_t> table(280, 0);
        table[0] = 7;
        table[4] = 'O', table[5] = 'l', table[6] = 'd';
        write_file(dir.path / "highscrs.dat", table);
        write_file(dir.path / "record.dat", {1, 2, 3});
    }
    const Files before = saved_files(dir);
    // The shots go where the program may write.
    const fs::path shots = dir.path.string() + "-shots";
    fs::create_directory(shots);
    fs::permissions(shots, fs::perms::all);
    const std::string table_shot = (shots / "table.png").string(), menu_shot = (shots / "menu.png").string();
    const std::string name_entry = "type Ada\nkey enter\nwait 3\nkey x\nwait 3\n";  // the pop-up, then the message
    const std::string table_and_menu =
        "key h\nkey enter\nwait 3\nshot " + table_shot + "\nkey x\nwait 2\nshot " + menu_shot + "\n";
    const std::string way_out = "key s\nkey enter\nwait 3\n";  // saving the settings fails: the way out
    const HeadlessRun run =
        run_in_read_only_directory(dir, play_until_game_over() + name_entry + table_and_menu + way_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output,
              "Can't open high scores file"
              "Couldn't create configuration file");
    EXPECT_EQ(saved_files(dir), before);
    // The high-score file is not read: it could not be rewritten.
    const Png table = read_png(table_shot);
    EXPECT_TRUE(shows_text(table, 24, 80, "Ada", 33));
    EXPECT_FALSE(shows_text(table, 24, 86, "Old", 33));
    // The game could not be recorded: there is no playback to save.
    EXPECT_EQ(read_png(menu_shot).at(9, 136), 38);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadOnlyDirectory,
                         ::testing::Values(ReadOnlyCase{"WithThePlayersFiles", true},
                                           ReadOnlyCase{"WithOnlyTheArchive", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the heap refusing a buffer ----------------------------------------------

constexpr const char* OUT_OF_MEMORY_LINES =
    "Not enough memory!\n\r"
    "Try removing resident programs from memory (TSRs).....\n\r"
    "or rebooting your computer...\n\r"
    "Quarryfall will be waiting for you....!\n\r";

struct RefusedBuffer {
    const char* name;
    const char* script;  // "fail alloc" comes just before the step that takes the buffer
    bool with_saved_playback = false;
};

class OutOfMemory : public ::testing::TestWithParam<RefusedBuffer> {};

// Wherever the heap refuses, the program says so, waits for a key and ends
// with status 1; the key after the script is that key.
TEST_P(OutOfMemory, EveryScreenTakesTheOutOfMemoryExit) {
    const GameDir dir = make_game_dir();
    if (GetParam().with_saved_playback) write_file(dir.path / "saved.qfr", a_recording());
    const HeadlessRun run = run_headless(dir, std::string(GetParam().script) + "wait 5\nkey x\nwait 5\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, OUT_OF_MEMORY_LINES);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OutOfMemory,
    ::testing::Values(
        RefusedBuffer{"MainMenuAtStart", "fail alloc\n"},
        RefusedBuffer{"MainMenuTakingItsBufferBack", "wait 2\nkey o\nkey enter\nwait 2\nfail alloc\nkey esc\n"},
        RefusedBuffer{"Game", "wait 2\nfail alloc\nkey enter\n"},
        RefusedBuffer{"PracticeResize", "wait 2\nkey r\nkey enter\nwait 5\nfail alloc\nkey a\n"},
        RefusedBuffer{"Dimensions", "wait 2\nkey d\nfail alloc\nkey enter\n"},
        RefusedBuffer{"PieceSelection", "wait 2\nkey e\nfail alloc\nkey enter\n"},
        RefusedBuffer{"Options", "wait 2\nkey o\nfail alloc\nkey enter\n"},
        RefusedBuffer{"HighScores", "wait 2\nkey h\nfail alloc\nkey enter\n"},
        RefusedBuffer{"SavePlayback", "wait 2\nkey enter\nwait 5\nkey q\nwait 2\nkey s\nfail alloc\nkey enter\n"},
        RefusedBuffer{"PlaybackChooser", "wait 2\nkey p\nkey p\nfail alloc\nkey enter\n"},
        RefusedBuffer{"Playback", "wait 2\nkey p\nkey p\nkey enter\nwait 2\nfail alloc\nkey enter\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a key the wait never ends; the script running out is a break.
TEST(OutOfMemoryWait, LastsUntilAKey) {
    const HeadlessRun run = run_headless(make_game_dir(), "wait 2\nkey o\nfail alloc\nkey enter\nwait 50\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, OUT_OF_MEMORY_LINES);
}

// ---- Ctrl-Break ----------------------------------------------------------------

struct BreakPoint {
    const char* name;
    std::string script;  // ends in "break"
};

class CtrlBreak : public ::testing::TestWithParam<BreakPoint> {};

// Ctrl-Break ends the program at once with status 0, in any screen, and
// every file the player had is as it was: nothing is saved on the way out,
// and nothing was half-written when it came.
TEST_P(CtrlBreak, EndsAtOnceAndLeavesEverySavedFileWhole) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) {
        s.field_height = 18;
        s.bouncing = 1;
    });
    std::vector<std::uint8_t> table(280, 0);
    table[0] = 1;
    table[4] = 'O', table[5] = 'l', table[6] = 'd';
    write_file(dir.path / "highscrs.dat", table);
    write_file(dir.path / "saved.qfr", a_recording());
    Files before = saved_files(dir);

    const HeadlessRun run = run_headless(dir, GetParam().script);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    Files after = saved_files(dir);
    after.erase("record.dat");  // the game under way may have begun one
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CtrlBreak,
    ::testing::Values(BreakPoint{"MidGame", "wait 2\nkey enter\nwait 4\nkey left\nwait 3\nkey up\nwait 5\nbreak\n"},
                      BreakPoint{"Paused", "wait 2\nkey enter\nwait 4\nkey p\nwait 5\nbreak\n"},
                      BreakPoint{"NameEntry", play_until_game_over() + "type Ad\nwait 2\nbreak\n"},
                      BreakPoint{"OptionsMenu",
                                 "wait 2\nkey o\nkey enter\nkey b\nkey enter\nkey m\nkey enter\nwait 2\nbreak\n"},
                      BreakPoint{"Dimensions", "wait 2\nkey d\nkey enter\nkey right\nkey up\nwait 2\nbreak\n"},
                      BreakPoint{"SaveDialog",
                                 "wait 2\nkey enter\nwait 5\nkey q\nwait 2\nkey s\nkey enter\nwait 2\n"
                                 "type saved\nwait 2\nbreak\n"},
                      BreakPoint{"Playback", "wait 2\nkey p\nkey p\nkey enter\nwait 2\nkey enter\nwait 6\nbreak\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The recording of a game broken off is what was written up to the break,
// without its end marker, and it replays to the end of the file.
TEST(CtrlBreakMidGame, LeavesARecordingThatReplaysToWhereItStopped) {
    const GameDir dir = make_game_dir();
    ASSERT_EQ(run_headless(dir, "wait 2\nkey enter\nwait 4\nkey left\nwait 3\nkey up\nwait 5\nbreak\n").exit_status, 0);
    const std::vector<std::uint8_t> recording = read_file(dir.path / "record.dat");
    ASSERT_GT(recording.size(), 129u + 200u + 6u);
    EXPECT_EQ(std::string(recording.begin(), recording.begin() + 29),
              std::string("Quarryfall 1.0 Playback File") + '\0');
    EXPECT_EQ(recording[30], 0x30);
    EXPECT_EQ(recording[31], 0x07);
    EXPECT_EQ(recording[329], 0xFA);  // the first piece
    EXPECT_NE(recording.back(), 0xFD);
    EXPECT_EQ(replay(dir.path / "record.dat").rfind("{\"result\":0,\"ended_by\":\"end_of_file\"", 0), 0u);
}

// ---- the process killed --------------------------------------------------------

// Each event is in the file as soon as it happens: a game killed where the
// player would have pressed 'q' leaves every byte of its recording but the
// 'q' and the end marker, and the replay runs to there.
TEST(KilledMidGame, TheRecordingHoldsEveryEventUpToTheKill) {
    const std::vector<std::uint8_t> whole = a_recording();
    ASSERT_GT(whole.size(), 129u + 200u + 20u);
    const GameDir dir = make_game_dir();
    EXPECT_EQ(run_headless(dir, RECORDED_MOVES + "kill\n").exit_status, 128 + 9) << "the shell's status of a kill -9";
    const std::vector<std::uint8_t> killed = read_file(dir.path / "record.dat");
    EXPECT_EQ(killed, std::vector<std::uint8_t>(whole.begin(), whole.end() - 3 - 1));  // the 'q' event, the end
    EXPECT_EQ(replay(dir.path / "record.dat").rfind("{\"result\":0,\"ended_by\":\"end_of_file\"", 0), 0u);
}

}  // namespace
