// Playbacks from the main menu: what each result shows, and the player's
// settings, which every playback borrows and gives back.
#include <gtest/gtest.h>

#include "e2e/shot_text.h"
#include "replay/replay_support.h"
#include "support/headless_run.h"
#include "support/settings_file.h"

namespace {

constexpr const char* OPEN_CHOOSER = "key p\nkey p\nkey enter\nwait 1\n";

TEST(PlaybackMenu, EveryPlaybackGivesThePlayerHisSettingsBack) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) {
        s.field_width = 7;
        s.field_height = 11;
        s.bouncing = 1;
        s.start_level = 4;
        s.keys[ACTION_ROTATE] = 'k';
    });
    const std::vector<std::uint8_t> player = read_file(dir.path / "options.cfg");

    const Settings recorded = recording_settings();
    RecordingBytes good;
    good.header(recorded).field(empty_field(recorded)).spawn(0, 22).key(0, 0, 'q').end();
    std::vector<std::uint8_t> bad_magic = good.bytes;
    bad_magic[31] = 0;
    std::vector<std::uint8_t> no_spawn = good.bytes;
    no_spawn[PLAYBACK_HEADER_BYTES + 200] = 0;
    write_file(dir.path / "a_bad.qfr", bad_magic);
    write_file(dir.path / "b_good.qfr", good.bytes);
    write_file(dir.path / "c_nospawn.qfr", no_spawn);

    // Each file in turn from the chooser, a name that does not open, then
    // the settings saved from the menu.
    run_headless(dir, std::string(OPEN_CHOOSER) +
                          "key enter\nwait 1\nshot bad.png\nkey z\nwait 1\n"
                          "key down\nwait 1\nkey enter\nwait 10\nshot good.png\nkey z\nwait 1\n"
                          "key down\nwait 1\nkey down\nwait 1\nkey enter\nwait 1\nshot nospawn.png\nkey z\nwait 1\n"
                          "key tab\nwait 1\ntype missing.qfr\nkey enter\nwait 1\nshot missing.png\nkey z\nwait 1\n"
                          "key esc\nwait 1\nkey s\nkey enter\nwait 2\n");
    for (const char* shot : {"bad.png", "nospawn.png", "missing.png"})
        EXPECT_TRUE(shows_text(read_png(dir.path / shot), 97, 95, "Invalid Playback File", 46)) << shot;
    EXPECT_TRUE(shows_text(read_png(dir.path / "good.png"), 106, 100, "Playback Finished", 10));
    EXPECT_EQ(read_file(dir.path / "options.cfg"), player);
}

TEST(PlaybackMenu, AGameRecordedSavedAndChosenReplaysToItsEnd) {
    const GameDir dir = make_game_dir();
    write_settings(dir, [](Settings& s) { s.field_height = 6; });
    // Dropped pieces soon fill a field six rows high: "GAME OVER!", the key
    // after it, then the recording is saved and played back.
    std::string script = "key r\nkey enter\nwait 2\n";
    for (int i = 0; i < 12; ++i) script += "key down\nwait 2\n";
    script += "key z\nwait 2\nkey s\nkey enter\nwait 1\ntype over\nkey enter\nwait 2\n";
    script += std::string(OPEN_CHOOSER) + "key enter\nwait 400\nshot end.png\n";
    run_headless(dir, script);
    const Png end = read_png(dir.path / "end.png");
    EXPECT_TRUE(shows_text(end, 134, 56, "GAME OVER!", 32));
    EXPECT_TRUE(shows_text(end, 106, 100, "Playback Finished", 11));
    const JsonLine report = replay_report(dir, "over.qfr");
    EXPECT_EQ(report.at("ended_by"), "end_marker");
}

}  // namespace
