// A benchmark's own current directory, with the picture archive in it, for
// code that reads and writes the game's files; the old one is back after.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz/harness.h"
#include "screen/archive.h"

struct ScratchDir {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;

    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarryfall-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        std::filesystem::current_path(path);
        fuzzing::put_file(ARCHIVE_NAME, fuzzing::our_archive());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};
