// The program's start-up and every way out, run whole through the headless
// machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/shot_text.h"
#include "make_archive/pcx_writer.h"
#include "platform/little_endian.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

TEST(Startup, WithoutTheArchiveItSaysSoAndEndsWithStatusOne) {
    // make_game_dir(false) leaves the archive out.
    const GameDir dir = make_game_dir(false);
    const HeadlessRun run = run_headless(dir, "wait 5\n");
    EXPECT_EQ(run.exit_status, 1);
    // The exact message, trailing blank and CR LF included.
    EXPECT_EQ(run.output, "Can't find \"quarfal.dat\"! \r\n");
    // Only the script the run was given is left in the directory.
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename(), "script.txt") << "no file is made";
}

TEST(Startup, ACutOrDamagedArchiveIsReportedAndNoFileIsMade) {
    // The built archive's index holds the game picture's start at offset 80 and the menu picture's
    // end at 92, which must be the file's size.
    const std::vector<std::uint8_t> own = read_file(QF_ARCHIVE);
    const std::uint32_t game_start = platform::get_le32(own, 80);
    const std::uint32_t menu_end = platform::get_le32(own, 92);
    ASSERT_EQ(menu_end, own.size());
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(own.begin(), own.begin() + size); };
    auto flipped = [&](std::size_t at, std::uint8_t bit) {
        std::vector<std::uint8_t> bytes = own;
        bytes[at] ^= bit;
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> archive;
    } cases[] = {
        {"emptied", {}},
        {"cut inside the index", cut(90)},
        {"cut inside the game picture", cut(game_start + 1000)},
        {"cut by one byte", cut(own.size() - 1)},
        {"an index bit flipped: the game picture ends past the file", flipped(87, 0x01)},
        {"a window bit flipped: the game picture is 832 pixels wide", flipped(game_start + 9, 0x02)},
        {"the menu picture's marker bit flipped", flipped(menu_end - 769, 0x01)},
    };
    // Each damaged archive runs in its own directory; the extra Enter and waits would let a run
    // that missed the damage carry on. Every case must end with status 1, the damaged message, no
    // new file and the archive bytes unchanged.
    for (const auto& c : cases) {
        const GameDir dir = make_game_dir(false);
        write_file(dir.path / "quarfal.dat", c.archive);
        const HeadlessRun run = run_headless(dir, "wait 5\nkey enter\nwait 5\n");
        EXPECT_EQ(run.exit_status, 1) << c.what;
        EXPECT_EQ(run.output, "\"quarfal.dat\" is damaged! \r\n") << c.what;
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir.path)) files.insert(entry.path().filename());
        EXPECT_EQ(files, (std::set<std::string>{"quarfal.dat", "script.txt"})) << c.what;
        EXPECT_EQ(read_file(dir.path / "quarfal.dat"), c.archive) << c.what;
    }
}

TEST(Startup, AFlippedPixelStillPlays) {
    // The last byte before the menu picture's marker is a pixel value, and a
    // changed value is still a whole picture.
    std::vector<std::uint8_t> archive = read_file(QF_ARCHIVE);
    // size - 770 is the byte just before the marker at size - 769, i.e. menu_end - 769 as menu_end
    // is the size.
    archive[archive.size() - 770] ^= 0x01;
    const GameDir dir = make_game_dir(false);
    write_file(dir.path / "quarfal.dat", archive);
    const HeadlessRun run = run_headless(dir, "wait 2\nkey q\nkey enter\nwait 2\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
}

TEST(Startup, AnArchiveMadeFromThePlayersOwnPicturesStarts) {
    // A full-screen game picture and a menu picture of 4 x 3 pixels at
    // (10, 20), as a paint program would save them.
    std::array<std::uint8_t, 64000> pixels{};
    // Pixel values cycle 40 to 46 over the full 64000-pixel screen.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 7 + 40);
    std::array<platform::DacEntry, 256> palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i / 4), 20, 40};
    const std::vector<std::uint8_t> game = archive_maker::encode_pcx(pixels, palette);
    std::vector<std::uint8_t> menu(128 + 4 + 769, 0);
    // A PCX header: manufacturer 10, version 5, run-length encoding, 8 bits a pixel, and the
    // window (10, 20) to (13, 22) as little-endian words, which is 4 x 3 pixels.
    const std::uint8_t header[] = {10, 5, 1, 8, 10, 0, 20, 0, 13, 0, 22, 0};
    std::copy(std::begin(header), std::end(header), menu.begin());
    menu[65] = 1;  // one plane of 4 bytes a row
    menu[66] = 4;
    // 0xCC is a run byte of count 12 followed by the value 99, the twelve pixels of the 4 x 3
    // window.
    const std::uint8_t data[] = {0xCC, 99};
    std::copy(std::begin(data), std::end(data), menu.begin() + 128);
    // The marker byte 12 comes right after the pixel data, with the palette bytes after it.
    menu[128 + sizeof data] = 12;
    menu.resize(128 + sizeof data + 769, 200);

    const GameDir dir = make_game_dir(false);
    write_file(dir.path / "GAME.pcx", game);
    write_file(dir.path / "MENU.pcx", menu);
    // The archive tool runs inside the game directory with quoted paths, building quarfal.dat from
    // the two pictures.
    const std::string make = "cd '" + dir.path.string() + "' && '" QF_ARCHIVE_TOOL "' quarfal.dat GAME.pcx MENU.pcx";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const HeadlessRun run = run_headless(dir, "wait 2\nshot menu.png\nkey q\nkey enter\nwait 2\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    const Png shot = read_png(dir.path / "menu.png");
    // Two opposite corners of the menu window show value 99.
    EXPECT_EQ(shot.at(10, 20), 99);
    EXPECT_EQ(shot.at(13, 22), 99);
}

TEST(Startup, FirstStartShowsTheMenuAndQuitDeletesTheRecording) {
    const GameDir dir = make_game_dir();
    // A recording left from an earlier run.
    write_file(dir.path / "record.dat", {1, 2, 3});
    const HeadlessRun run = run_headless(dir, "wait 2\nshot menu.png\nkey q\nkey enter\nwait 2\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(fs::exists(dir.path / "record.dat"));
    EXPECT_FALSE(fs::exists(dir.path / "options.cfg"));  // nothing is saved on the way out
    const Png menu = read_png(dir.path / "menu.png");
    ASSERT_EQ(menu.width, 320);
    ASSERT_EQ(menu.height, 200);
    // The bar on Play covers rows 44 to 52 across the screen.
    for (int x : {0, 100, 318}) {
        EXPECT_EQ(menu.at(x, 44), 33);  // the bar on Play
        EXPECT_EQ(menu.at(x, 52), 33);
    }
    EXPECT_EQ(menu.at(9, 46), 44);   // the top of '(' in " (P)lay"
    EXPECT_EQ(menu.at(9, 136), 38);  // " (S)ave Playback" while nothing was recorded
    EXPECT_EQ(menu.at(9, 181), 46);  // " (Q)uit"
}

TEST(Startup, CtrlBreakEndsAtOnceAndLeavesTheRecording) {
    const GameDir dir = make_game_dir();
    write_file(dir.path / "record.dat", {1, 2, 3});
    // After the break nothing later in the script counts: the status is 0 and the recording stays.
    const HeadlessRun run = run_headless(dir, "wait 3\nbreak\nwait 50\nkey q\nkey enter\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(fs::exists(dir.path / "record.dat"));
}

TEST(Startup, OutOfMemoryPrintsItsLinesWaitsForAKeyAndEndsWithStatusOne) {
    const GameDir dir = make_game_dir();
    // The allocation fails at start; the key after the wait ends the message's wait.
    const HeadlessRun run = run_headless(dir, "fail alloc\nwait 30\nkey x\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output,
              "Not enough memory!\n\r"
              "Try removing resident programs from memory (TSRs).....\n\r"
              "or rebooting your computer...\n\r"
              "Quarryfall will be waiting for you....!\n\r");
    // Without the key the wait never ends; the script running out is a break.
    EXPECT_EQ(run_headless(make_game_dir(), "fail alloc\nwait 30\n").exit_status, 0);
}

TEST(Startup, SaveOptionsWritesTheRecordAndAFailureKeepsTheOldFile) {
    const GameDir dir = make_game_dir();
    // The two Enters confirm the save; the record holds the default 10 x 20 field.
    EXPECT_EQ(run_headless(dir, "key s\nkey enter\nkey enter\nwait 2\nbreak\n").exit_status, 0);
    const std::vector<std::uint8_t> saved = read_file(dir.path / "options.cfg");
    ASSERT_EQ(saved.size(), 90u);
    EXPECT_EQ(saved[0], 10);
    EXPECT_EQ(saved[2], 20);

    // A place where the new file cannot be made: the message, status 1 (the
    // original's 0 told a failure as success), and the old file as it was.
    write_file(dir.path / "options.cfg", std::vector<std::uint8_t>(saved.begin(), saved.end()));
    // A directory named options.cfg.new stops the new file being created, so the old file must
    // come through byte for byte and the message has no line end.
    fs::create_directory(dir.path / "options.cfg.new");
    const HeadlessRun failed = run_headless(dir, "key s\nkey enter\nwait 2\n");
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_EQ(failed.output, "Couldn't create configuration file");
    EXPECT_EQ(read_file(dir.path / "options.cfg"), saved);
}

TEST(Startup, DamagedSettingsFilesStartWithUsableValues) {
    const GameDir dir = make_game_dir();
    std::vector<std::uint8_t> bad(90, 0);
    // Bytes 0 and 1 read as a little-endian width of 1 * 256 + 44 = 300.
    bad[0] = 44;  // width 300
    bad[1] = 1;
    write_file(dir.path / "options.cfg", bad);
    // Both files, an out-of-range width and a three-byte file, must still let a game start and end
    // with status 0.
    EXPECT_EQ(run_headless(dir, "wait 2\nkey enter\nwait 40\nkey q\nwait 3\nbreak\n").exit_status, 0);
    write_file(dir.path / "options.cfg", {1, 2, 3});
    EXPECT_EQ(run_headless(dir, "wait 2\nkey enter\nwait 40\nkey q\nwait 3\nbreak\n").exit_status, 0);
}

TEST(Startup, ASettingsFileOfGarbageKeepsTheDefaultActionKeys) {
    const GameDir dir = make_game_dir();
    // Every byte 0xA7; the key box must still list the default keys.
    write_file(dir.path / "options.cfg", std::vector<std::uint8_t>(90, 0xA7));
    const HeadlessRun run =
        run_headless(dir, "wait 2\nkey o\nkey enter\nwait 1\nkey r\nkey r\nkey enter\nwait 1\nshot keys.png\n");
    EXPECT_EQ(run.exit_status, 0);
    const Png keys = read_png(dir.path / "keys.png");
    const char* names[] = {"L. Arrow", "R. Arrow", "Down Arrow", "Up Arrow", "SpaceBar"};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(shows_text(keys, 235, 110 + 6 * i, names[i], 13)) << i;
}

TEST(Startup, TheMenuColoursKeepTurningPastMidnight) {
    const GameDir dir = make_game_dir();
    // The clock starts one second before midnight, so the thirty waits carry the menu past it.
    const HeadlessRun run = run_headless(dir,
                                         "time 23:59:59\nwait 30\nshot a.png\nwait 5\nshot b.png\n"
                                         "wait 5\nshot c.png\n");
    EXPECT_EQ(run.exit_status, 0);
    const Png a = read_png(dir.path / "a.png"), b = read_png(dir.path / "b.png"), c = read_png(dir.path / "c.png");
    // Each step gives every entry its predecessor's colour: b and c are a
    // turned on by some steps.
    const int entries[6] = {1, 32, 55, 126, 127, 197};
    // Finds the k from 1 to 5 for which every listed entry in to has the colour that the entry k
    // places before it had in from; 0 when none fits.
    auto turned_by = [&](const Png& from, const Png& to) {
        for (int k = 1; k < 6; ++k) {
            bool all = true;
            for (int i = 0; i < 6; ++i) all = all && to.palette[entries[(i + k) % 6]] == from.palette[entries[i]];
            if (all) return k;
        }
        return 0;
    };
    EXPECT_NE(turned_by(a, b), 0);
    EXPECT_NE(turned_by(b, c), 0);
}

}  // namespace
