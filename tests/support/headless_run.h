// Runs the whole program headless in a fresh game directory and reads back
// what it left: exit status, printed text, files and screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct GameDir {
    std::filesystem::path path;
};

// A new empty directory under the test's temporary directory; with the
// archive the build made when asked.
GameDir make_game_dir(bool with_archive = true);

struct HeadlessRun {
    int exit_status = -1;
    std::string output;  // what the program printed
};

HeadlessRun run_headless(const GameDir& dir, std::string_view script);

// Runs a shell command and collects its status and everything it printed.
HeadlessRun run_shell(const std::string& command);

struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;                        // palette indexes
    std::array<std::array<std::uint8_t, 3>, 256> palette{};  // 8-bit RGB
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads an 8-bit indexed PNG; fails the test when it cannot.
Png read_png(const std::filesystem::path& path);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
