// quarryfall-board: the score board's server, where every score is its own
// recording, replayed before it counts; its workers; moderation from the
// server's machine; and posting a recording from the desktop.
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/api.h"
#include "board/http_server.h"
#include "board/names.h"
#include "board/site.h"
#include "board/submit.h"

namespace {

// Printed whole after every usage error, and alone for --help or -h.
constexpr const char* USAGE =
    "usage: quarryfall-board [serve] [--port N] [--bind ADDRESS] [--database DB] [--site DIR] [--no-board]\n"
    "                        [--workers N] [--threads N] [--max-recording BYTES] [--uploads-per-minute N]\n"
    "                        [--upload-burst N] [--connections N] [--connections-per-address N]\n"
    "                        [--quiet-seconds N] [--head-seconds N] [--body-seconds N] [--verdict-seconds N]\n"
    "                        [--trust-proxy]\n"
    "       quarryfall-board admin [--database DB] hide SHA256\n"
    "       quarryfall-board admin [--database DB] block NAME\n"
    "       quarryfall-board submit FILE.qfr --name NAME --server URL [--key-file FILE]\n"
    "DB is postgresql://... for PostgreSQL, otherwise an SQLite file\n"
    "(by default board.sqlite in the player's directory, ~/.local/share/quarryfall).\n";

// Exit status 2 marks a wrong command line, apart from the 1 of a failure while running.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "quarryfall-board: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// ---- Options ------------------------------------------------------------------------

struct Arguments {
    std::vector<std::string> words;  // what is not an option
    // Pairs in command-line order; option() returns the first pair with a name, so a repeated
    // option keeps its first value.
    std::vector<std::pair<std::string, std::string>> options;
    // Only the names given to read_arguments as flags land here, and they take no value.
    std::vector<std::string> flags;
    // Set when the last word is an option with no value after it.
    std::string problem;
};

// Sorts argv from index `from` on into three groups: words without a leading "--", listed flags,
// and every other "--" word paired with the word after it, whatever that word is. For example,
// --port 9000 --trust-proxy x gives the option (--port, 9000), the flag --trust-proxy and the word
// x.
Arguments read_arguments(int argc, char** argv, int from, std::initializer_list<std::string_view> flags) {
    Arguments arguments;
    for (int i = from; i < argc; ++i) {
        const std::string word = argv[i];
        if (!word.starts_with("--")) {
            arguments.words.push_back(word);
        } else if (std::find(flags.begin(), flags.end(), word) != flags.end()) {
            arguments.flags.push_back(word);
        } else if (i + 1 < argc) {
            arguments.options.emplace_back(word, argv[++i]);
        } else {
            arguments.problem = word + " wants a value";
        }
    }
    return arguments;
}

const std::string* option(const Arguments& arguments, std::string_view name) {
    for (const auto& [key, value] : arguments.options)
        if (key == name) return &value;
    return nullptr;
}

bool has_flag(const Arguments& arguments, std::string_view name) {
    return std::find(arguments.flags.begin(), arguments.flags.end(), name) != arguments.flags.end();
}

// A whole number from lowest to highest, or the fallback when not given.
template <typename Number>
bool read_number(const Arguments& arguments, std::string_view name, Number& value, unsigned long long lowest,
                 unsigned long long highest, std::string& problem) {
    // An absent option leaves the caller's default and is no problem.
    const std::string* text = option(arguments, name);
    if (!text) return true;
    char* end = nullptr;
    const unsigned long long read = std::strtoull(text->c_str(), &end, 10);
    // strtoull accepts a leading minus and wraps it into a huge value, hence the explicit test. An
    // empty text, trailing characters and an overflow (which strtoull turns into its largest
    // value) fail too. With --port 70000 the problem reads "--port takes a number from 0 to
    // 65535".
    if (text->empty() || *end != '\0' || text->front() == '-' || read < lowest || read > highest) {
        problem =
            std::string(name) + " takes a number from " + std::to_string(lowest) + " to " + std::to_string(highest);
        return false;
    }
    // Number is whatever type the field has, double for the upload rate and burst.
    value = static_cast<Number>(read);
    return true;
}

// ---- The database ---------------------------------------------------------------------

bool is_postgres_address(std::string_view database) {
    // Both URI schemes pick PostgreSQL; any other text is taken as an SQLite file path.
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string default_database() { return file_in_players_directory("board.sqlite"); }

// Shared by serve and admin; it may throw StoreFailure, which each caller catches.
BoardStore open_store(const Arguments& arguments) {
    const std::string* given = option(arguments, "--database");
    const std::string database = given ? *given : default_database();
    return is_postgres_address(database) ? open_postgres_store(database) : open_sqlite_store(database);
}

// How the store is named in what the server prints: never a password.
std::string shown_database(const Arguments& arguments) {
    // A PostgreSQL address may carry a user and password, so it is shown only by kind.
    const std::string* given = option(arguments, "--database");
    if (!given) return default_database();
    if (!is_postgres_address(*given)) return *given;
    return "PostgreSQL";
}

// ---- Serving ----------------------------------------------------------------------------

std::string this_program() {
    std::error_code error;
    // On Linux /proc/self/exe links to the running executable; without it the bare program name
    // becomes the verifier's program.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("quarryfall-board") : path.string();
}

// Monotonic seconds as a double, unaffected by changes to the wall clock; this is the board's
// steady_now.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall-clock Unix time in whole seconds, the board's seconds_now.
std::int64_t seconds_since_1970() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Every option serve accepts with a value; --trust-proxy and --no-board are flags and never appear
// in the options it checks.
constexpr std::string_view SERVE_OPTIONS[] = {"--port",
                                              "--bind",
                                              "--database",
                                              "--site",
                                              "--workers",
                                              "--threads",
                                              "--max-recording",
                                              "--uploads-per-minute",
                                              "--upload-burst",
                                              "--connections",
                                              "--connections-per-address",
                                              "--quiet-seconds",
                                              "--head-seconds",
                                              "--body-seconds",
                                              "--verdict-seconds"};

// Reads and checks the options and sets the signal mask. Then it opens the store and the verifier
// pool unless --no-board, and starts HTTP. It blocks until SIGINT or SIGTERM, then stops the
// server and then the pool.
int serve(const Arguments& arguments) {
    for (const auto& [name, value] : arguments.options)
        if (std::find(std::begin(SERVE_OPTIONS), std::end(SERVE_OPTIONS), name) == std::end(SERVE_OPTIONS))
            return usage_error("unknown option " + name);
    ServerConfig server;
    BoardConfig board_config;
    VerifierConfig verifier;
    verifier.program = this_program();
    // hardware_concurrency may return 0, so there is at least one worker.
    verifier.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    RateLimit limit;
    unsigned verdict_seconds = 20;
    // Read into locals and put into board.uploads.limit only once the Board exists.
    double per_minute = limit.per_minute, burst = limit.burst;
    std::string problem;
    // The && chain stops at the first bad number, so problem names only that option.
    const bool read =
        read_number(arguments, "--port", server.port, 0, 65535, problem) &&
        read_number(arguments, "--workers", verifier.workers, 1, 256, problem) &&
        read_number(arguments, "--threads", server.threads, 1, 1024, problem) &&
        read_number(arguments, "--max-recording", board_config.max_recording_bytes, 1024, 1ull << 30, problem) &&
        read_number(arguments, "--uploads-per-minute", per_minute, 0, 1000000, problem) &&
        read_number(arguments, "--upload-burst", burst, 1, 1000000, problem) &&
        read_number(arguments, "--connections", server.connections, 1, 1000000, problem) &&
        read_number(arguments, "--connections-per-address", server.connections_per_address, 1, 1000000, problem) &&
        read_number(arguments, "--quiet-seconds", server.quiet_seconds, 1, 3600, problem) &&
        read_number(arguments, "--head-seconds", server.head_seconds, 1, 3600, problem) &&
        read_number(arguments, "--body-seconds", server.body_seconds, 1, 3600, problem) &&
        read_number(arguments, "--verdict-seconds", verdict_seconds, 1, 3600, problem);
    if (!read) return usage_error(problem);
    if (const std::string* bind = option(arguments, "--bind")) server.bind_address = *bind;
    server.trust_proxy = has_flag(arguments, "--trust-proxy");
    board_config.board_on = !has_flag(arguments, "--no-board");
    // site_root gives nothing for a folder it cannot use, which ends the server before anything
    // starts.
    if (const std::string* site = option(arguments, "--site")) {
        board_config.site_root = site_root(*site);
        if (!board_config.site_root) return usage_error("no folder " + *site);
    }
    verifier.cpu_seconds = verdict_seconds;
    // Two seconds beyond the CPU limit: the default 20 gives 22.
    verifier.wall_time = std::chrono::seconds(verdict_seconds + 2);

    // The signals that end the server are waited for, never handled in a
    // thread: every thread started from here on leaves them to this one.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);

    Board board;
    board.config = board_config;
    board.uploads.limit = {per_minute, burst};
    board.seconds_now = seconds_since_1970;
    board.steady_now = steady_seconds;
    std::unique_ptr<VerifierPool> pool;
    // With --no-board no store is opened, no pool is started and board.verify is left as it is.
    if (board.config.board_on) {
        try {
            board.store = open_store(arguments);
        } catch (const StoreFailure& failure) {
            std::fprintf(stderr, "quarryfall-board: %s\n", failure.what());
            return 1;
        }
        pool = start_verifier(verifier);
        // Captures pool by reference; the pointer lives in this frame until after the server is
        // reset below.
        board.verify = [&pool](std::span<const std::uint8_t> recording) { return verify_recording(*pool, recording); };
    }
    auto running = start_http_server(server, board, problem);
    // A pool already started is stopped before returning.
    if (!running) {
        std::fprintf(stderr, "quarryfall-board: %s\n", problem.c_str());
        if (pool) stop_verifier(*pool);
        return 1;
    }
    const std::string host =
        server.bind_address.find(':') != std::string::npos ? "[" + server.bind_address + "]" : server.bind_address;
    std::printf("quarryfall-board: serving http://%s:%u/%s\n", host.c_str(), listening_port(*running),
                board.config.board_on ? (", the board in " + shown_database(arguments)).c_str() : "");
    // Flushed so the line shows at once even when stdout is a pipe or a file.
    std::fflush(stdout);
    int signal_number = 0;
    // Blocks here for the whole life of the server.
    sigwait(&endings, &signal_number);
    // The server is ended before the pool, since its answers reach the pool through board.verify.
    running.reset();
    if (pool) stop_verifier(*pool);
    std::printf("quarryfall-board: stopped\n");
    return 0;
}

// ---- Moderation ------------------------------------------------------------------------

int admin(const Arguments& arguments) {
    // Exactly two words after the options: the action and its target.
    if (arguments.words.size() != 2) return usage_error("admin wants hide SHA256 or block NAME");
    const std::string& what = arguments.words[0];
    const std::string& which = arguments.words[1];
    try {
        const BoardStore store = open_store(arguments);
        if (what == "hide") {
            // Only 64 lower-case hex digits are passed to the store; upper case is refused rather
            // than folded.
            if (!is_sha256_hex(which)) return usage_error("a run is named by its 64 lower-case hex digits");
            const bool hidden = store.hide_run(which);
            std::printf(hidden ? "run %s taken off the board\n" : "no run %s\n", which.c_str());
            // Status 1 when no run had that hash.
            return hidden ? 0 : 1;
        }
        if (what == "block") {
            // The name is trimmed and checked as a posted name would be, then blocked by its
            // upper-cased key, so spellings that differ only in letter case are blocked together.
            const std::optional<std::string> name = board_name(which);
            if (!name) return usage_error("a name is 1 to 18 characters the game can show");
            store.block_name(name_key(*name));
            std::printf("name \"%s\" blocked, its runs taken off the board\n", name->c_str());
            return 0;
        }
    } catch (const StoreFailure& failure) {
        std::fprintf(stderr, "quarryfall-board: %s\n", failure.what());
        return 1;
    }
    // Reached for any action other than hide and block.
    return usage_error("admin wants hide SHA256 or block NAME");
}

// ---- Posting from the desktop -----------------------------------------------------------

int submit(const Arguments& arguments) {
    const std::string* name = option(arguments, "--name");
    const std::string* server = option(arguments, "--server");
    // Exactly one file word and both --name and --server are needed; --key-file falls back to
    // default_key_file().
    if (arguments.words.size() != 1 || !name || !server)
        return usage_error("submit wants FILE.qfr, --name NAME and --server URL");
    const std::string* key_file = option(arguments, "--key-file");
    SubmitRequest request;
    request.file = arguments.words[0];
    request.name = *name;
    request.server = *server;
    request.key_file = key_file ? *key_file : default_key_file();
    const SubmitResult result = submit_recording(request);
    // The message goes to stdout on success and to stderr otherwise, as written, with no newline
    // added.
    std::fputs(result.message.c_str(), result.posted ? stdout : stderr);
    return result.posted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A client or a worker that goes away is answered by a failed write,
    // never by the end of the server.
    signal(SIGPIPE, SIG_IGN);
    // No argument at all means serve.
    const std::string command = argc > 1 ? argv[1] : "serve";
    if (command == "--help" || command == "-h") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    // A worker reads only --cpu-seconds, 20 by default, and takes no flags.
    if (command == "worker") {
        const Arguments arguments = read_arguments(argc, argv, 2, {});
        unsigned cpu_seconds = 20;
        std::string problem;
        if (!read_number(arguments, "--cpu-seconds", cpu_seconds, 1, 3600, problem)) return usage_error(problem);
        return run_verdict_worker(cpu_seconds);
    }
    // When argv[1] is none of the command words, options are read from argv[1] on, so
    // quarryfall-board --port 9000 serves; a stray word, as in quarryfall-board foo, comes back as
    // an unknown command.
    const bool named = command == "serve" || command == "admin" || command == "submit";
    const Arguments arguments = read_arguments(argc, argv, named ? 2 : 1, {"--no-board", "--trust-proxy"});
    // A trailing option with no value is refused before any command runs.
    if (!arguments.problem.empty()) return usage_error(arguments.problem);
    if (command == "admin") return admin(arguments);
    if (command == "submit") return submit(arguments);
    if (!arguments.words.empty()) return usage_error("unknown command " + arguments.words.front());
    return serve(arguments);
}
