// Where the fuzz targets keep the files they hand to the game.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace fuzzing {
namespace {

std::filesystem::path& scratch_path() {
    static std::filesystem::path path;
    return path;
}

// At the end of the process, which must not throw: TMPDIR may be set empty,
// where asking for the temporary directory would.
void remove_scratch_directory() {
    std::error_code ignored;
    std::filesystem::current_path(scratch_path().parent_path(), ignored);
    std::filesystem::remove_all(scratch_path(), ignored);
}

// A corpus path, or a flag that names a file or a place, made absolute.
std::string with_absolute_path(const std::string& argument) {
    for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        if (!argument.starts_with(flag)) continue;
        const std::string value = argument.substr(flag.size());
        if (value.empty() || value[0] == '/') return argument;
        // A prefix may end in a separator, which absolute() keeps.
        return std::string(flag) + std::filesystem::absolute(value).string();
    }
    if (argument.empty() || argument[0] == '-') return argument;
    return std::filesystem::absolute(argument).string();
}

// Where the scratch directory goes: TMPDIR when it is set, else memory
// (/dev/shm) when the machine has it, since the checks write a file or two
// for every input and a disk's journal costs more than most checks.
std::filesystem::path scratch_parent() {
    const char* chosen = std::getenv("TMPDIR");
    if ((!chosen || !*chosen) && access("/dev/shm", W_OK | X_OK) == 0 && std::filesystem::is_directory("/dev/shm"))
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}  // namespace

void enter_scratch_directory(int& argc, char**& argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    const std::filesystem::path start = std::filesystem::current_path();
    bool artifact_prefix = false;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (i > 0) argument = with_absolute_path(argument);
        if (argument.starts_with("-artifact_prefix=")) artifact_prefix = true;
        arguments.push_back(std::move(argument));
    }
    if (!artifact_prefix) arguments.push_back("-artifact_prefix=" + start.string() + "/");
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(arguments.size());
    argv = pointers.data();

    std::string pattern = (scratch_parent() / "quarryfall-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("quarryfall fuzz: mkdtemp");
        std::abort();
    }
    scratch_path() = pattern;
    std::filesystem::current_path(scratch_path());
    std::atexit(remove_scratch_directory);
}

void stop_on_problem(const std::string& problem) {
    if (problem.empty()) return;
    std::fprintf(stderr, "quarryfall fuzz: %s\n", problem.c_str());
    std::abort();
}

}  // namespace fuzzing
