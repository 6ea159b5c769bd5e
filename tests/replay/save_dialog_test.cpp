#include "replay/save_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/screen_driver.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {

class SaveDialog : public InTempDir {};

void write_text(const char* name, const char* text) { std::ofstream(name, std::ios::binary) << text; }

std::string text_of(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "record.dat" is no longer the file the game wrote (another game run in the
// same directory since): nothing is moved, the failure is shown, and no
// recording waits to be saved any more.
TEST_F(SaveDialog, MovesOnlyTheFileTheGameWrote) {
    write_text("record.dat", "this game");
    const std::optional<platform::FileIdentity> this_game = platform::file_identity("record.dat");
    ASSERT_TRUE(this_game);
    // Kept under another name, so that the new file cannot reuse its place.
    fs::rename("record.dat", "this.dat");
    write_text("record.dat", "another game");
    // The dialog first drops the keys already waiting: these come later.
    headless::Script script;
    script.commands.push_back({headless::CommandKind::WAIT, 2, {}, {}});
    for (const Key key : {ch('g'), ch('a'), ch('m'), ch('e'), ENTER})
        script.commands.push_back({headless::CommandKind::KEY, 0, key, {}});
    // The key that answers the failure.
    script.commands.push_back({headless::CommandKind::WAIT, 2, {}, {}});
    script.commands.push_back({headless::CommandKind::KEY, 0, SPACE, {}});
    headless::start_machine(script);
    platform::set_break_handler(throw_script_ended);
    const OwnedScreenBuffer background = take_screen_buffer();
    EXPECT_TRUE(save_playback_dialog(*background, *this_game));
    EXPECT_EQ(text_of("record.dat"), "another game");
    EXPECT_FALSE(fs::exists("game.qfr"));
}

}  // namespace
