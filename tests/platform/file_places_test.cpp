// Where the game's files are: the current directory when it holds the
// archive, else the installed archive and the player's own directory.
#include "platform/file_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/platform.h"
#include "platform/png_writer.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {

// Makes any missing parent directories first, so a test can lay files anywhere under root_ in one
// call.
void write_text(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the real path directly, without the game's file places, to see where a game file actually
// landed.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Goes through the platform layer, so the name is resolved in the places chosen last; true only if
// the open, the whole write and the close all succeed, and a failed open skips the rest.
bool write_game_file(const char* name, const std::string& text) {
    platform::File file = platform::file_open(name, platform::FileMode::CREATE);
    return file && platform::file_write(file.get(), text.data(), text.size()) == text.size() &&
           platform::file_close(file);
}

// "(none)" tells a file that failed to open apart from an empty one; at most 64 bytes are read,
// which covers every text these tests write.
std::string read_game_file(const char* name) {
    const platform::File file = platform::file_open(name, platform::FileMode::READ);
    if (!file) return "(none)";
    char bytes[64];
    return std::string(bytes, platform::file_read(file.get(), bytes, sizeof bytes));
}

// The current directory is the test's own; beside it an installed data
// directory with an archive, and a home.
class FilePlaces : public InTempDir {
protected:
    // root_ sits beside the test's directory, not inside it, so the current directory stays empty
    // and the tests can check that nothing was written there; remove_all clears what an earlier
    // run left.
    void SetUp() override {
        InTempDir::SetUp();
        root_ = dir_.string() + "-around";
        data_ = root_ / "usr/share/games/quarryfall";
        home_ = root_ / "home/player";
        fs::remove_all(root_);
        write_text(data_ / "quarfal.dat", "installed archive");
        fs::create_directories(home_);
    }
    // Places are reset so that the next test starts with none chosen; the owner gets full rights
    // on root_ again so remove_all can enter it whatever mode a test left.
    void TearDown() override {
        platform::reset_file_places();
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
        InTempDir::TearDown();
    }
    // Every choice looks for quarfal.dat, with data_ as the installed data directory.
    platform::PlacesChosen choose(const platform::Environment& environment) {
        return platform::choose_file_places("quarfal.dat", data_.string(), environment);
    }
    // Only HOME is set; the four fields are HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and
    // XDG_PICTURES_DIR, in the order the cases below use them.
    platform::Environment at_home() const { return {home_.string(), "", "", ""}; }

    fs::path root_, data_, home_;
};

// An absolute XDG_DATA_HOME wins and a relative one is ignored; a missing or relative HOME gives
// the empty path, which means no player's directory.
TEST(PlayerDirectory, IsNamedByXdgDataHomeOrHome) {
    struct Case {
        platform::Environment environment;
        const char* expected;
    };
    const Case cases[] = {
        {{"/home/ada", "", "", ""}, "/home/ada/.local/share/quarryfall"},
        {{"/home/ada", "/data", "", ""}, "/data/quarryfall"},
        {{"/home/ada", "relative/data", "", ""}, "/home/ada/.local/share/quarryfall"},  // ignored
        {{"", "", "", ""}, ""},
        {{"home/ada", "", "", ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::player_directory_path(c.environment), c.expected)
            << c.environment.home << " " << c.environment.data_home;
}

// A local archive keeps options, screenshots and the archive itself in the current directory;
// screenshots are numbered from 0001.
TEST_F(FilePlaces, AnArchiveInTheCurrentDirectoryKeepsEveryFileThere) {
    write_text("quarfal.dat", "local archive");
    const platform::PlacesChosen chosen = choose(at_home());
    EXPECT_EQ(chosen.where, platform::FilesWhere::CURRENT_DIRECTORY);
    EXPECT_TRUE(write_game_file("options.cfg", "local"));
    EXPECT_EQ(read_game_file("quarfal.dat"), "local archive");
    EXPECT_EQ(read_text("options.cfg"), "local");
    EXPECT_EQ(platform::next_screenshot_name(), "quarryfall0001.png");
    EXPECT_FALSE(fs::exists(home_ / ".local")) << "the player's directory is not made";
}

// An empty data directory and one that does not exist both count as no archive, and no player's
// directory is made for them.
TEST_F(FilePlaces, WithoutAnyArchiveNothingChanges) {
    EXPECT_EQ(platform::choose_file_places("quarfal.dat", "", at_home()).where, platform::FilesWhere::NO_ARCHIVE);
    EXPECT_EQ(platform::choose_file_places("quarfal.dat", (root_ / "nowhere").string(), at_home()).where,
              platform::FilesWhere::NO_ARCHIVE);
    EXPECT_EQ(read_game_file("quarfal.dat"), "(none)");
    EXPECT_FALSE(fs::exists(home_ / ".local"));
}

// Installed, each directory made on the way to the player's directory gets owner-only rights; the
// file-type bits are masked off with perms::all before comparing.
TEST_F(FilePlaces, InstalledTheArchiveComesFromTheDataAndEverythingElseFromThePlayersDirectory) {
    const platform::PlacesChosen chosen = choose(at_home());
    const fs::path player = home_ / ".local/share/quarryfall";
    EXPECT_EQ(chosen.where, platform::FilesWhere::PLAYER_DIRECTORY);
    EXPECT_EQ(chosen.player_directory, player.string());
    EXPECT_EQ(chosen.problem, "");
    for (const fs::path& made : {home_ / ".local", home_ / ".local/share", player})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;

    EXPECT_EQ(read_game_file("quarfal.dat"), "installed archive");
    EXPECT_TRUE(write_game_file("record.dat", "recording"));
    EXPECT_TRUE(platform::file_rename("record.dat", "game1.qfr"));
    EXPECT_TRUE(write_game_file("options.cfg", "settings"));
    // Listing, renaming and deleting all work inside the player's directory, as the read through
    // the real path below shows.
    EXPECT_EQ(platform::find_files("*.qfr"), std::vector<std::string>{"game1.qfr"});
    EXPECT_EQ(read_text(player / "game1.qfr"), "recording");
    EXPECT_EQ(read_game_file("options.cfg"), "settings");
    EXPECT_TRUE(platform::file_delete("options.cfg"));
    // Screenshots go to HOME/Pictures even though it does not exist yet.
    EXPECT_EQ(platform::next_screenshot_name(), (home_ / "Pictures/quarryfall0001.png").string());
    EXPECT_TRUE(fs::is_empty(dir_)) << "nothing is written in the current directory";

    // The next start finds what the last one left, and changes no mode.
    fs::permissions(player, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    // Choosing again with the directory already there leaves its mode alone: the group rights
    // added above survive.
    platform::reset_file_places();
    choose(at_home());
    EXPECT_EQ(read_game_file("game1.qfr"), "recording");
    EXPECT_EQ(fs::status(player).permissions() & fs::perms::group_all, fs::perms::group_read | fs::perms::group_exec);
}

// A missing XDG_DATA_HOME is made with every level above it, and HOME's .local is not touched.
TEST_F(FilePlaces, XdgDataHomeIsMadeWholeWhenMissing) {
    const fs::path data_home = root_ / "elsewhere/data";
    const platform::PlacesChosen chosen = choose({home_.string(), data_home.string(), "", ""});
    EXPECT_EQ(chosen.problem, "");
    EXPECT_TRUE(write_game_file("highscrs.dat", "table"));
    EXPECT_EQ(read_text(data_home / "quarryfall/highscrs.dat"), "table");
    EXPECT_FALSE(fs::exists(home_ / ".local"));
}

// A player's directory that cannot be had: the game still starts with the
// installed archive, every file of the player fails to open (each save is
// reported as a failed save), and nothing is made anywhere else.
TEST_F(FilePlaces, APlayersDirectoryThatCannotBeHadFailsEveryFileOfThePlayer) {
    // A plain file standing where a directory must be makes the cases below fail in the way they
    // name.
    write_text(root_ / "a-file", "not a directory");
    struct Case {
        const char* name;
        platform::Environment environment;
        const char* problem_starts;
    };
    // The problem text is searched for, not compared whole, so it may carry more than the system's
    // message.
    const Case cases[] = {
        {"XDG_DATA_HOME is a file", {home_.string(), (root_ / "a-file").string(), "", ""}, "Not a directory"},
        {"a home that does not exist", {(root_ / "gone").string(), "", "", ""}, "No such file or directory"},
        {"a home that is a file", {(root_ / "a-file").string(), "", "", ""}, "Not a directory"},
        {"no home at all", {"", "", "", ""}, "neither XDG_DATA_HOME nor HOME"},
    };
    // Places are chosen again for each case, with no reset between them; every case must still
    // find the installed archive and fail every file of the player's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PlacesChosen chosen = choose(c.environment);
        EXPECT_EQ(chosen.where, platform::FilesWhere::PLAYER_DIRECTORY);
        EXPECT_NE(chosen.problem.find(c.problem_starts), std::string::npos) << chosen.problem;
        EXPECT_EQ(read_game_file("quarfal.dat"), "installed archive");
        EXPECT_FALSE(write_game_file("options.cfg", "lost"));
        EXPECT_EQ(read_game_file("options.cfg"), "(none)");
        EXPECT_TRUE(platform::find_files("*").empty());
        EXPECT_TRUE(fs::is_empty(dir_));
        EXPECT_FALSE(fs::exists(root_ / "gone"));
    }
    // The file standing in the way is never overwritten.
    EXPECT_EQ(read_text(root_ / "a-file"), "not a directory");
}

// A directory that vanishes while the game runs is not made again behind
// the player's back: writes fail, and nothing lands anywhere else.
TEST_F(FilePlaces, APlayersDirectoryThatVanishesFailsLaterWrites) {
    choose(at_home());
    const fs::path player = home_ / ".local/share/quarryfall";
    EXPECT_TRUE(write_game_file("record.dat", "recording"));
    // The directory goes after one file was written in it; from then on writes fail, and
    // record.dat cannot be renamed since it went with the directory.
    fs::remove_all(player);
    EXPECT_FALSE(write_game_file("options.cfg", "lost"));
    EXPECT_FALSE(platform::file_rename("record.dat", "game1.qfr"));
    EXPECT_TRUE(platform::find_files("*").empty());
    EXPECT_FALSE(fs::exists(player));
    EXPECT_TRUE(fs::is_empty(dir_));
    // A directory moved away takes the files with it: they are not lost.
    platform::reset_file_places();
    choose(at_home());
    EXPECT_TRUE(write_game_file("highscrs.dat", "table"));
    // After the move, files are still written into the moved directory, so the place chosen
    // follows the directory itself, not its old path.
    fs::rename(player, root_ / "moved");
    EXPECT_TRUE(write_game_file("options.cfg", "kept"));
    EXPECT_EQ(read_text(root_ / "moved/options.cfg"), "kept");
    EXPECT_EQ(read_text(root_ / "moved/highscrs.dat"), "table");
}

TEST_F(FilePlaces, ScreenshotsGoToTheDesktopsPicturesDirectory) {
    const fs::path pictures = home_ / "Bilder";
    fs::create_directories(pictures);
    // The pictures entry uses $HOME, which must be expanded to the player's home.
    write_text(home_ / ".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    struct Case {
        const char* name;
        platform::Environment environment;
        fs::path expected;  // empty: none
    };
    // An XDG_PICTURES_DIR set in the environment comes before the file; an XDG_CONFIG_HOME with no
    // user-dirs.dirs, or a pictures directory that does not exist, gives none.
    const Case cases[] = {
        {"user-dirs.dirs", at_home(), pictures},
        {"XDG_PICTURES_DIR first", {home_.string(), "", "", root_.string()}, root_},
        {"XDG_CONFIG_HOME without the file", {home_.string(), "", (root_ / "config").string(), ""}, {}},
        {"a pictures directory that does not exist",
         {(root_ / "gone").string(), "", (home_ / ".config").string(), ""},
         {}},
    };
    // An empty expected path stands for none, compared as the empty string.
    for (const Case& c : cases) EXPECT_EQ(platform::pictures_directory(c.environment), c.expected.string()) << c.name;

    // The screenshot name is built from the pictures directory found for the places chosen.
    choose(at_home());
    EXPECT_EQ(platform::next_screenshot_name(), (pictures / "quarryfall0001.png").string());
    // Without one, where a player looks for pictures: ~/Pictures, even before
    // it exists (the window makes it at the first shot), never the hidden
    // player's directory.
    fs::remove(home_ / ".config/user-dirs.dirs");
    // With the file gone, choosing again falls back to HOME/Pictures.
    choose(at_home());
    EXPECT_EQ(platform::next_screenshot_name(), (home_ / "Pictures/quarryfall0001.png").string());
}

}  // namespace
