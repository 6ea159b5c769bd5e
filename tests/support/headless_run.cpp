/*
 * Creates a fresh game directory for each test, runs the headless executable there on a script,
 * and reads back what it left. The directories sit under a folder tied to the process id.
 * make_game_dir has to come first, because run_headless writes script.txt into that directory and
 * hands a command to run_shell. run_shell captures the combined printed text and the exit code
 * through popen. read_png, read_file and write_file inspect or prepare the files in the directory
 * afterwards.
 */
#include "support/headless_run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

GameDir make_game_dir(bool with_archive) {
    // Static and atomic, so each call in the process gets its own suffix, even when one test makes
    // several directories, e.g. "Suite.Test.0" then "Suite.Test.1".
    static std::atomic<int> counter{0};
    // Outside a running test this is null, and the name falls back to "run.x.N".
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test ? test->test_suite_name() : "run") + "." + (test ? test->name() : "x") +
                             "." + std::to_string(counter++);
    // The process id in the parent folder keeps test processes that run at the same time apart.
    fs::path path = fs::temp_directory_path() / ("quarryfall-tests-" + std::to_string(getpid())) / name;
    // Clearing first leaves the directory empty even if an earlier process with the same id left
    // files, and keeps copy_file below from meeting an existing target.
    fs::remove_all(path);
    fs::create_directories(path);
    if (with_archive) fs::copy_file(QF_ARCHIVE, path / "quarfal.dat");
    return {path};
}

HeadlessRun run_headless(const GameDir& dir, std::string_view script) {
    {
        // The inner scope closes the stream, so the script is on disk before the program starts.
        std::ofstream out(dir.path / "script.txt", std::ios::binary);
        out << script;
    }
    // Running from inside the directory lets the program find script.txt and the archive by
    // relative name; 2>&1 folds error text into the captured output.
    return run_shell("cd '" + dir.path.string() + "' && '" QF_HEADLESS_EXE "' run script.txt 2>&1");
}

HeadlessRun run_shell(const std::string& command) {
    HeadlessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the result keeps exit_status -1 and empty output.
    if (!pipe) return run;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, count);
    const int status = pclose(pipe);
    // A process ended by a signal has no exit code and is reported as -1, the same as a failed
    // popen.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Png read_png(const fs::path& path) {
    Png image;
    FILE* in = std::fopen(path.c_str(), "rb");
    // Uses EXPECT because ASSERT needs a void function; the failure is recorded and an empty image
    // returned.
    EXPECT_NE(in, nullptr) << "no screenshot " << path;
    if (!in) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value, which lands in the else
    // branch.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, in);
        png_read_info(png, info);
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        // With 8-bit palette images each row is exactly width bytes, which the row reads below
        // rely on.
        EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png_get_bit_depth(png, info), 8);
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        // At most 256 entries are copied; entries past the file's count stay zero.
        for (int i = 0; i < count && i < 256; ++i)
            image.palette[static_cast<std::size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
        // One byte per pixel, row-major: for 320 x 240 that is 76800 bytes, and row y starts at y
        // * 320.
        image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
        for (int y = 0; y < image.height; ++y)
            png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y * image.width), nullptr);
    } else {
        ADD_FAILURE() << "cannot read " << path;
    }
    // Reached on both the success and the error path.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return image;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, because the stream fails at once.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
