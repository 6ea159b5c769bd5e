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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_places.h"
#include "platform/headless/headless.h"
#include "platform/headless/replay_report.h"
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

[[noreturn]] void out_of_time() {
    std::fputs("quarryfall-headless: the replay outlasted the virtual clock\n", stderr);
    platform::exit_program(1);
}

// The game opens plain names in its current directory only: each replay
// runs in its file's directory.
PlaybackOutcome replay_one(const std::filesystem::path& file, std::string_view name, ReplayMode mode) {
    std::error_code error;
    std::filesystem::current_path(file.parent_path(), error);
    // Time never runs out: every wait takes only the time to compute it.
    headless::Script script;
    headless::ScriptCommand forever;
    forever.kind = headless::CommandKind::WAIT;
    forever.count = std::numeric_limits<std::uint32_t>::max();
    script.commands.push_back(forever);
    headless::start_machine(script);
    platform::set_break_handler(out_of_time);
    PlaybackOutcome outcome;
    if (error)
        outcome.result = PlaybackResult::CANNOT_OPEN;
    else
        outcome = replay_unattended(file.filename().string().c_str(), mode);
    std::puts(outcome_json(outcome, name).c_str());
    std::fflush(stdout);
    return outcome;
}

int replay(int count, char** arguments) {
    ReplayMode mode = ReplayMode::VERDICT;
    if (count > 0 && std::string_view(arguments[0]) == "--frames") {
        mode = ReplayMode::FRAMES;
        --count;
        ++arguments;
    }
    if (count == 0) return usage();
    // Every name is taken where the command was given, before any replay
    // moves to its file's directory.
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        std::error_code error;  // an empty name stays empty and cannot be opened
        files.push_back(std::filesystem::absolute(arguments[i], error));
    }
    int status = 0;
    for (int i = 0; i < count; ++i)
        if (replay_one(files[static_cast<std::size_t>(i)], arguments[i], mode).result != PlaybackResult::OK) status = 1;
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
