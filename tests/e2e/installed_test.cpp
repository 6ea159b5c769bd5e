// The installed game, run whole through the headless machine: started
// outside a game directory it reads the installed archive and keeps the
// player's files in the XDG data directory; a game directory still keeps
// everything, as it always did.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/shot_text.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// A test directory with an installed data directory, an empty current
// directory, a home, and room for the script and the shots.
struct Installed {
    GameDir dir;
    fs::path data, cwd, home, shots;
    fs::path player() const { return home / ".local/share/quarryfall"; }
};

Installed make_installed() {
    Installed i;
    i.dir = make_game_dir(false);
    i.data = i.dir.path / "usr/share/games/quarryfall";
    i.cwd = i.dir.path / "cwd";
    i.home = i.dir.path / "home";
    i.shots = i.dir.path / "shots";
    for (const fs::path& p : {i.data, i.cwd, i.home, i.shots}) fs::create_directories(p);
    fs::copy_file(QF_ARCHIVE, i.data / "quarfal.dat");
    return i;
}

// Runs the script from the current directory with nothing of the caller's
// environment but `environment`. `as_nobody` runs it as an unprivileged
// user, to whom the test's files (the administrator's) are read-only.
HeadlessRun run_installed(const Installed& i, const std::string& script, const std::string& environment,
                          bool as_nobody = false) {
    write_file(i.dir.path / "script.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
    std::string program = "'" QF_HEADLESS_EXE "'";
    std::string launcher;
    if (as_nobody) {
        // The build directory may be closed to nobody: the program goes along.
        fs::copy_file(QF_HEADLESS_EXE, i.dir.path / "quarryfall-headless", fs::copy_options::overwrite_existing);
        program = "'" + (i.dir.path / "quarryfall-headless").string() + "'";
        launcher = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
    }
    return run_shell("cd '" + i.cwd.string() + "' && " + launcher + "env -i " + environment + " " + program +
                     " run ../script.txt --installed '" + i.data.string() + "' 2>&1");
}

std::string home_of(const Installed& i) { return "HOME='" + i.home.string() + "'"; }

bool can_run_as_nobody() {
    return geteuid() == 0 && std::system("setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null") == 0;
}

// A recorded game quit at once, saved as "keep", the settings saved, the
// chooser shown, and Quit.
const std::string SESSION =
    "key enter\nwait 2\nkey q\nwait 2\n"
    "key s\nkey enter\nwait 2\ntype keep\nkey enter\nwait 2\n"
    "key s\nkey enter\nwait 2\n"
    "key down\nkey enter\nwait 2\nshot ../shots/chooser.png\nkey esc\nwait 2\n"
    "key q\nkey enter\nwait 2\n";

TEST(Installed, AFreshHomeGetsThePlayersDirectoryAndEveryFileGoesThere) {
    const Installed i = make_installed();
    const HeadlessRun run = run_installed(i, SESSION, home_of(i));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_file(i.player() / "options.cfg").size(), 90u);
    EXPECT_EQ(read_file(i.player() / "keep.qfr").size(), 129u + 200 + 6 + 3 + 1);
    EXPECT_FALSE(fs::exists(i.player() / "record.dat")) << "saved, so nothing to delete at Quit";
    EXPECT_TRUE(shows_text(read_png(i.shots / "chooser.png"), 91, 60, "keep.qfr", 15));
    EXPECT_EQ(fs::status(i.player()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(i.cwd)) << "nothing is written in the current directory";

    // XDG_DATA_HOME moves the player's directory.
    const Installed j = make_installed();
    run_installed(j, "key s\nkey enter\nwait 2\n", home_of(j) + " XDG_DATA_HOME='" + (j.home / "data").string() + "'");
    EXPECT_EQ(read_file(j.home / "data/quarryfall/options.cfg").size(), 90u);
    EXPECT_FALSE(fs::exists(j.home / ".local"));
}

TEST(Installed, AGameDirectoryKeepsEveryFileAsBefore) {
    const Installed i = make_installed();
    fs::copy_file(QF_ARCHIVE, i.cwd / "quarfal.dat");
    const HeadlessRun run = run_installed(i, SESSION, home_of(i));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(read_file(i.cwd / "options.cfg").size(), 90u);
    EXPECT_TRUE(fs::exists(i.cwd / "keep.qfr"));
    EXPECT_FALSE(fs::exists(i.home / ".local")) << "the player's directory is not made";
}

TEST(Installed, WithNeitherArchiveItSaysSoAndEndsWithStatusOne) {
    const Installed i = make_installed();
    fs::remove(i.data / "quarfal.dat");
    const HeadlessRun run = run_installed(i, "wait 5\n", home_of(i));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "Can't find \"quarfal.dat\"! \r\n");
    EXPECT_FALSE(fs::exists(i.home / ".local"));
    EXPECT_TRUE(fs::is_empty(i.cwd));
}

// A player's directory that cannot be had: the game starts, says so on its
// error stream, and every save fails as a failed save is told (saving the
// settings is the way out). No file that was there changes.
TEST(Installed, APlayersDirectoryThatCannotBeHadFailsEachSaveAsTold) {
    struct Case {
        const char* name;
        std::string environment;  // after HOME
        std::string problem;      // the start-up's words, empty for none
        bool as_nobody = false;
        bool player_files = false;  // a player's directory with settings in it
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME is a file", " XDG_DATA_HOME='{home}/file'", "{home}/file/quarryfall: Not a directory"},
        {"no home at all", " HOME=", "neither XDG_DATA_HOME nor HOME names a directory"},
        {"a home that does not exist", " HOME='{home}/gone'", "{home}/gone: No such file or directory"},
        {"a home that cannot be written", "", "{home}/.local: Permission denied", true},
        {"a player's directory that cannot be written", "", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.as_nobody && !can_run_as_nobody()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs to run as nobody through setpriv\n";
            continue;
        }
        const Installed i = make_installed();
        auto with_home = [&](std::string text) {
            for (std::size_t at; (at = text.find("{home}")) != std::string::npos;) text.replace(at, 6, i.home.string());
            return text;
        };
        write_file(i.home / "file", {1, 2, 3});
        std::vector<std::uint8_t> settings;
        if (c.player_files) {
            fs::create_directories(i.player());
            settings = std::vector<std::uint8_t>(90, 0);
            settings[0] = 12, settings[2] = 22;
            write_file(i.player() / "options.cfg", settings);
        }
        const HeadlessRun run =
            run_installed(i, "key s\nkey enter\nwait 3\n", home_of(i) + with_home(c.environment), c.as_nobody);
        EXPECT_EQ(run.exit_status, 1);
        const std::string told = c.problem.empty() ? ""
                                                   : "Quarryfall: cannot keep the player's files (" +
                                                         with_home(c.problem) + "); nothing will be saved\n";
        EXPECT_EQ(run.output, told + "Couldn't create configuration file");
        EXPECT_EQ(read_file(i.home / "file"), (std::vector<std::uint8_t>{1, 2, 3}));
        if (c.player_files) {
            EXPECT_EQ(read_file(i.player() / "options.cfg"), settings);
        }
        EXPECT_TRUE(fs::is_empty(i.cwd));
    }
}

}  // namespace
