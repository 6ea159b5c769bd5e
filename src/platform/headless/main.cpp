// quarryfall-headless: the game on a virtual clock, for tests and tools.
//   quarryfall-headless run SCRIPT [--last-game] [--installed DATADIR]
//       runs the program from a key script; with --last-game it prints, as
//       it ends, one JSON line with the state the last game left; with
//       --installed it finds its files as the installed game does, with
//       DATADIR as the installed data directory (platform/file_places.h)
//   quarryfall-headless replay [--frames] FILE...
//       replays each recording with nobody watching, as fast as it computes,
//       and prints one JSON line for each with how it ended, what it left
//       and the file's name; exits with 0 when every file replayed, 1 when a
//       file could not be opened or is not a playback file (its line says
//       which), 2 on a usage error. The replay gives its verdict without
//       pictures; with --frames it draws and shows every frame, as a watcher
//       would see it, and ends the same way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_places.h"
#include "platform/headless/headless.h"
#include "platform/headless/replay_report.h"
#include "platform/headless/verdict.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace {

int usage() {
    std::fputs(
        "usage: quarryfall-headless run SCRIPT [--last-game] [--installed DATADIR]\n"
        "       quarryfall-headless replay [--frames] FILE...\n",
        stderr);
    return 2;
}

// The run's session, for the report at its end: the program ends from
// inside a wait (the script's end, a break) without coming back here.
const Session* reported_session = nullptr;

// At the end of the run, whichever way it ends.
void print_last_game() {
    const std::string line = last_game_json(reported_session->last_game) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

struct RunOptions {
    bool report_last_game = false;
    const char* installed_data_directory = nullptr;
};

int run(const char* path, const RunOptions& options, Session& session) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "quarryfall-headless: cannot read %s\n", path);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    headless::Script script;
    std::string error;
    if (!headless::parse_script(text.str(), script, error)) {
        std::fprintf(stderr, "quarryfall-headless: %s: %s\n", path, error.c_str());
        return 2;
    }
    if (options.report_last_game) {
        reported_session = &session;
        std::atexit(print_last_game);
    }
    headless::start_machine(script);
    if (options.installed_data_directory)
        platform::choose_and_report_file_places(ARCHIVE_NAME, options.installed_data_directory);
    program_entry(session);
}

// The whole of an ordinary file, or nothing: a FIFO or a device is not a
// recording, and opening one must not wait for a writer.
std::optional<std::vector<std::uint8_t>> read_recording_file(const char* path) {
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    struct stat info {};
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.emplace();
        std::array<std::uint8_t, 65536> block;
        ssize_t count = 0;
        while ((count = read(descriptor, block.data(), block.size())) > 0)
            bytes->insert(bytes->end(), block.begin(), block.begin() + count);
        if (count < 0) bytes.reset();
    }
    close(descriptor);
    return bytes;
}

// One line for the file, named as given; false when it did not replay.
bool replay_one(const char* path, ReplayMode mode) {
    PlaybackOutcome outcome;
    if (const std::optional<std::vector<std::uint8_t>> recording = read_recording_file(path)) {
        const std::optional<PlaybackOutcome> verdict = recording_verdict(*recording, mode);
        if (!verdict) {
            std::fputs("quarryfall-headless: the replay outlasted the virtual clock\n", stderr);
            platform::exit_program(1);
        }
        outcome = *verdict;
    } else {
        outcome.result = PlaybackResult::CANNOT_OPEN;
    }
    std::puts(outcome_json(outcome, path).c_str());
    std::fflush(stdout);
    return outcome.result == PlaybackResult::OK;
}

int replay(int count, char** arguments) {
    ReplayMode mode = ReplayMode::VERDICT;
    if (count > 0 && std::string_view(arguments[0]) == "--frames") {
        mode = ReplayMode::FRAMES;
        --count;
        ++arguments;
    }
    if (count == 0) return usage();
    int status = 0;
    for (int i = 0; i < count; ++i)
        if (!replay_one(arguments[i], mode)) status = 1;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "replay") return replay(argc - 2, argv + 2);
    if (argc < 3 || std::string(argv[1]) != "run") return usage();
    RunOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--last-game")
            options.report_last_game = true;
        else if (option == "--installed" && i + 1 < argc)
            options.installed_data_directory = argv[++i];
        else
            return usage();
    }
    // Lives until the process ends: the program never returns to main.
    Session session;
    return run(argv[2], options, session);
}
