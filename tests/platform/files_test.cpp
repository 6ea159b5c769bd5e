// The file layer's refusals that keep a save from hanging or from moving a
// file that is not the game's: a FIFO is never opened, only an ordinary
// file is renamed, and a file is known by its identity.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {

class Files : public InTempDir {};

void write_text(const char* name, const char* text) { std::ofstream(name, std::ios::binary) << text; }

// Opening a FIFO for reading would wait for a writer that never comes.
TEST_F(Files, AFifoIsNeitherOpenedNorRenamed) {
    ASSERT_EQ(mkfifo("record.dat", 0600), 0);
    EXPECT_EQ(platform::file_open("record.dat", "rb"), nullptr);
    EXPECT_EQ(platform::file_open("record.dat", "rb+"), nullptr);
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
        platform::File open = platform::file_open("record.dat", "rb");
        EXPECT_EQ(platform::file_identity(open.get()), made);
    }
    ASSERT_TRUE(platform::file_rename("record.dat", "kept.dat"));
    EXPECT_EQ(platform::file_identity("kept.dat"), made);
    write_text("record.dat", "another game");
    EXPECT_NE(platform::file_identity("record.dat"), made);
    EXPECT_FALSE(platform::file_identity("absent.dat"));
}

}  // namespace
