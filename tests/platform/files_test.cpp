// The file layer's refusals that keep a save from hanging or from moving a
// file that is not the game's: a FIFO is never opened, only an ordinary
// file is renamed, and a file is known by its identity.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_places.h"
#include "platform/platform.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {

class Files : public InTempDir {};

void write_text(const char* name, const char* text) { std::ofstream(name, std::ios::binary) << text; }

// Opening a FIFO for reading would wait for a writer that never comes.
TEST_F(Files, AFifoIsNeitherOpenedNorRenamed) {
    ASSERT_EQ(mkfifo("record.dat", 0600), 0);
    EXPECT_EQ(platform::file_open("record.dat", platform::FileMode::READ), nullptr);
    EXPECT_EQ(platform::file_open("record.dat", platform::FileMode::UPDATE), nullptr);
    EXPECT_FALSE(platform::file_rename("record.dat", "game1.qfr"));
    EXPECT_FALSE(platform::file_identity("record.dat"));
    EXPECT_TRUE(fs::is_fifo("record.dat"));
    EXPECT_FALSE(fs::exists("game1.qfr"));
}

TEST_F(Files, OnlyAnOrdinaryFileIsRenamed) {
    fs::create_directory("record.dat");
    EXPECT_FALSE(platform::file_rename("record.dat", "game1.qfr"));
    fs::create_symlink("elsewhere", "link.dat");
    EXPECT_FALSE(platform::file_rename("link.dat", "game1.qfr"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("game1.qfr")));
}

// The same file keeps its identity through a rename; another file under the
// same name has another.
TEST_F(Files, AFileIsKnownByItsIdentity) {
    write_text("record.dat", "this game");
    const std::optional<platform::FileIdentity> made = platform::file_identity("record.dat");
    ASSERT_TRUE(made);
    {
        platform::File open = platform::file_open("record.dat", platform::FileMode::READ);
        EXPECT_EQ(platform::file_identity(open.get()), made);
    }
    ASSERT_TRUE(platform::file_rename("record.dat", "kept.dat"));
    EXPECT_EQ(platform::file_identity("kept.dat"), made);
    write_text("record.dat", "another game");
    EXPECT_NE(platform::file_identity("record.dat"), made);
    EXPECT_FALSE(platform::file_identity("absent.dat"));
}

std::string read_text(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The files of the directory, in sorted order.
std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Names as on a DOS disk: every operation finds a file whatever the case of
// the name it is given, and a file made under a name that another file has
// in another case takes that file's place.
TEST_F(Files, WhereNamesIgnoreCaseANameFindsItsFileWhateverItsCase) {
    struct IgnoringCase {
        IgnoringCase() { platform::the_file_places().names_ignore_case = true; }
        ~IgnoringCase() { platform::the_file_places().names_ignore_case = false; }
    } ignoring_case;
    write_text("DroppedG.qfr", "dropped");
    EXPECT_EQ(platform::find_files("droppedg.QFR"), std::vector<std::string>{"DroppedG.qfr"});
    EXPECT_NE(platform::file_open("droppedg.qfr", platform::FileMode::READ), nullptr);
    EXPECT_NE(platform::file_open("DROPPEDG.QFR", platform::FileMode::UPDATE), nullptr);
    EXPECT_TRUE(platform::file_identity("dRoPpEdG.qfr"));
    {
        platform::File made = platform::file_open("DROPPEDG.QFR", platform::FileMode::CREATE);
        ASSERT_NE(made, nullptr);
        platform::file_write(made.get(), "again", 5);
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"DroppedG.qfr"});
    EXPECT_EQ(read_text("DroppedG.qfr"), "again");
    const std::array<std::uint8_t, 3> bytes{'n', 'e', 'w'};
    EXPECT_TRUE(platform::file_replace("droppedg.qfr", bytes));
    EXPECT_EQ(listing(), std::vector<std::string>{"DroppedG.qfr"});
    EXPECT_EQ(read_text("DroppedG.qfr"), "new");
    write_text("RECORD.DAT", "a game");
    EXPECT_TRUE(platform::file_rename("record.dat", "droppedg.QFR"));
    EXPECT_EQ(listing(), std::vector<std::string>{"DroppedG.qfr"});
    EXPECT_EQ(read_text("DroppedG.qfr"), "a game");
    EXPECT_TRUE(platform::file_delete("DROPPEDG.qfr"));
    EXPECT_EQ(listing(), std::vector<std::string>{});
    // A new name keeps the case it is given.
    EXPECT_NE(platform::file_open("Game1.qfr", platform::FileMode::CREATE), nullptr);
    EXPECT_EQ(listing(), std::vector<std::string>{"Game1.qfr"});
}

// Elsewhere (the desktop, the headless twin) a name is exact, as the
// system's own names are.
TEST_F(Files, ElsewhereANameIsExact) {
    write_text("DroppedG.qfr", "dropped");
    EXPECT_EQ(platform::file_open("droppedg.qfr", platform::FileMode::READ), nullptr);
    EXPECT_FALSE(platform::file_delete("droppedg.qfr"));
    EXPECT_EQ(listing(), std::vector<std::string>{"DroppedG.qfr"});
}

}  // namespace
