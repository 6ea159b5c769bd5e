/*
 * Starts one throwaway PostgreSQL server per test process and hands out fresh databases on it as
 * libpq connection strings. the_cluster builds a function-local static Cluster on first use, so
 * the first make_postgres_database call pays for the start and static destruction stops it.
 * Cluster::start finds the newest Debian programs, makes a temporary directory, starts a watcher,
 * runs initdb, appends settings to postgresql.conf, then runs pg_ctl start. Each later step runs
 * only if the one before it succeeded, and `failure` records the first one that did not. run_sql
 * opens a new connection for each statement it sends.
 */
#include "board/postgres_cluster.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* DEBIAN_PROGRAMS = "/usr/lib/postgresql";
constexpr const char* SERVER_USER = "postgres";  // Debian's; initdb will not run as root

// The programs of the newest PostgreSQL Debian installed; empty when none.
fs::path postgres_programs() {
    fs::path newest;
    long newest_version = -1;
    std::error_code error;
    // A missing /usr/lib/postgresql sets `error` instead of throwing, and the loop then finds
    // nothing, so the answer is an empty path.
    for (const fs::directory_entry& entry : fs::directory_iterator(DEBIAN_PROGRAMS, error)) {
        const fs::path bin = entry.path() / "bin";
        char* end = nullptr;
        const std::string name = entry.path().filename().string();
        // Only names made wholly of digits count: "16" parses with end at the terminator, while
        // "16.x" or "main" leave end on a stray character and are skipped. With "15" and "16" both
        // holding initdb and pg_ctl, 16 wins whatever order the directory lists them in.
        const long version = std::strtol(name.c_str(), &end, 10);
        if (*end != '\0' || version <= newest_version) continue;
        // A version without both programs is passed over without raising newest_version, so an
        // older complete one can still be chosen.
        if (!fs::exists(bin / "initdb") || !fs::exists(bin / "pg_ctl")) continue;
        newest = bin;
        newest_version = version;
    }
    return newest;
}

// A value for postgresql.conf or a connection string, in single quotes.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        // Both postgresql.conf and libpq take a backslash before a quote or backslash inside
        // single quotes, so /tmp/a'b becomes '/tmp/a\'b'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string contents_of(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Copies are deleted because the destructor stops the server, removes the directory and closes the
// watcher's pipe, which must happen once.
struct Cluster {
    fs::path directory;  // the data, the socket and the logs
    fs::path programs;
    std::vector<std::string> as_server_user;  // runuser's words when the tests run as root
    pid_t watcher = -1;
    int watched_end = -1;  // the watcher acts when this closes, with the process that holds it
    bool running = false;
    std::string failure;  // why it did not start, with the logs
    // Counts the databases made so far, so that each one gets a new name: board_1, board_2 and so
    // on.
    int databases = 0;

    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;
    Cluster() { start(); }
    ~Cluster() { stop(); }

    fs::path data() const { return directory / "data"; }
    fs::path log() const { return directory / "commands.log"; }

    // Runs a program of the server as its user, its output into the log.
    bool run(const std::string& program, std::vector<std::string> arguments) {
        // When the tests run as root, the runuser words go first, so the program runs as postgres.
        std::vector<std::string> words = as_server_user;
        words.push_back((programs / program).string());
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers stay valid because `words` outlives the exec. Building argv before fork
        // leaves the child only open, dup2 and exec to do.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string log_path = log().string();
        const pid_t child = fork();
        if (child == 0) {
            const int quiet = open("/dev/null", O_RDONLY);
            // The log is opened for appending, so every command adds to one file that a failure
            // message can quote whole.
            const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(quiet, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execvp(argv[0], argv.data());
            // If the exec fails, the child exits with 127, so run reports failure rather than
            // going on as a copy of the test process.
            _exit(127);
        }
        int status = 0;
        // The answer is true only for a forked child that exited normally with status 0. A failed
        // fork, a signal or a non-zero exit all give false.
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A process of its own session that waits for this one to end, however
    // it ends, then stops the server and removes the directory.
    void start_watcher() {
        int ends[2];
        // O_CLOEXEC keeps the write end out of every program exec'd later (initdb, pg_ctl, the
        // server), so only this process holds it open. When this process ends or stop closes it,
        // the watcher's cat reads end of file.
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        // In the shell, $0 is the directory and "$@" is the optional runuser prefix followed by
        // pg_ctl stop. cat blocks until the pipe closes, then the server is stopped and the
        // directory removed.
        std::vector<std::string> words = {"/bin/sh", "-c", "cat >/dev/null; \"$@\"; rm -rf \"$0\"", directory.string()};
        words.insert(words.end(), as_server_user.begin(), as_server_user.end());
        words.insert(words.end(), {(programs / "pg_ctl").string(), "-D", data().string(), "-m", "immediate", "stop"});
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        watcher = fork();
        if (watcher == 0) {
            // Its own session keeps a signal sent to the test's process group from reaching the
            // watcher, so it still cleans up after the tests are interrupted.
            setsid();
            const int quiet = open("/dev/null", O_WRONLY);
            // dup2 gives the read end a new descriptor without close-on-exec, so it survives the
            // exec as cat's stdin. The child's copy of the write end closes at exec.
            dup2(ends[0], STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The parent keeps only the write end. Its own copy of the read end is closed so that
        // nothing in this process keeps the pipe open.
        close(ends[0]);
        watched_end = ends[1];
    }

    void start() {
        programs = postgres_programs();
        std::string pattern = (fs::temp_directory_path() / "quarryfall-postgres-XXXXXX").string();
        if (programs.empty() || !mkdtemp(pattern.data())) {
            failure = "cannot make a directory for the cluster";
            return;
        }
        directory = pattern;
        if (geteuid() == 0) {
            const passwd* user = getpwnam(SERVER_USER);
            // initdb will not run as root, so the directory is given to postgres and every command
            // is prefixed with runuser.
            if (!user || chown(directory.c_str(), user->pw_uid, user->pw_gid) != 0) {
                failure = "cannot give the cluster's directory to the user postgres";
                return;
            }
            as_server_user = {"runuser", "-u", SERVER_USER, "--"};
        }
        // The watcher starts before initdb so that a crash during initdb still removes the
        // directory.
        start_watcher();
        // No fsync while initdb writes the cluster (it is thrown away with
        // it); the server's own commits are fsynced.
        if (!run("initdb", {"-D", data().string(), "-U", SERVER_USER, "--auth=trust", "-E", "UTF8", "--no-locale",
                            "--no-sync", "--no-instructions"})) {
            failure = "initdb failed:\n" + contents_of(log());
            return;
        }
        {
            std::ofstream conf(data() / "postgresql.conf", std::ios::app);
            // Lines appended later override earlier settings in postgresql.conf. An empty
            // listen_addresses disables TCP, so clients reach the server only through the socket
            // in the cluster's directory.
            conf << "listen_addresses = ''\n"
                 << "unix_socket_directories = " << quoted(directory.string()) << "\n"
                 << "fsync = on\nsynchronous_commit = on\nshared_buffers = 16MB\nmax_connections = 60\n";
        }
        // -w with -t 30 makes pg_ctl wait up to 30 seconds until the server accepts connections,
        // so `running` means it is ready.
        running = run("pg_ctl",
                      {"-D", data().string(), "-l", (directory / "server.log").string(), "-w", "-t", "30", "start"});
        if (!running)
            failure = "pg_ctl start failed:\n" + contents_of(log()) + "\n" + contents_of(directory / "server.log");
    }

    void stop() {
        if (running) run("pg_ctl", {"-D", data().string(), "-m", "immediate", "-w", "stop"});
        running = false;
        std::error_code ignored;
        if (!directory.empty()) fs::remove_all(directory, ignored);
        // Closing the write end lets the watcher's cat finish. waitpid then waits for its stop and
        // removal to end before the process exits, and leaves no zombie.
        if (watched_end >= 0) close(watched_end);
        if (watcher > 0) waitpid(watcher, nullptr, 0);
    }

    std::string conninfo(const std::string& database) const {
        // A host that is an absolute path makes libpq connect through the Unix socket in that
        // directory, for example host='/tmp/quarryfall-postgres-Ab12Cd' user=postgres
        // dbname=board_1.
        return "host=" + quoted(directory.string()) + " user=" + SERVER_USER + " dbname=" + database;
    }
};

Cluster& the_cluster() {
    // A function-local static is built on first call and destroyed at normal exit, and its
    // destructor runs stop. A process that dies without exiting is left to the watcher.
    static Cluster cluster;
    return cluster;
}

// Deleters for unique_ptr, so that PQfinish and PQclear run on every return path of run_sql.
struct FinishConnection {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};

// Runs text of the tests' own (no outside value in it); false with the
// server's words in `error` when it fails.
bool run_sql(const std::string& conninfo, const std::string& sql, std::string& error) {
    const std::unique_ptr<PGconn, FinishConnection> connection(PQconnectdb(conninfo.c_str()));
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        error = PQerrorMessage(connection.get());
        return false;
    }
    const std::unique_ptr<PGresult, ClearResult> result(PQexec(connection.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    // PGRES_TUPLES_OK is accepted as well, since a SELECT such as the one in
    // end_postgres_connections returns rows.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    error = PQresultErrorMessage(result.get());
    return false;
}

}  // namespace

std::string postgres_missing() {
    if (!postgres_programs().empty()) return {};
    return "!!!! Debian's postgresql is not installed (no /usr/lib/postgresql/*/bin/initdb): the PostgreSQL store "
           "is NOT tested. tools/install-deps.sh --tests installs it.";
}

std::string make_postgres_database() {
    Cluster& cluster = the_cluster();
    // ADD_FAILURE does not stop the test, so callers get an empty string and must handle it.
    if (!cluster.running) {
        ADD_FAILURE() << "the tests' PostgreSQL did not start: " << cluster.failure;
        return {};
    }
    // The counter only grows, so names are never reused within a process. The name is letters, an
    // underscore and digits, so it needs no quoting in CREATE DATABASE.
    const std::string name = "board_" + std::to_string(++cluster.databases);
    std::string error;
    if (!run_sql(cluster.conninfo("postgres"), "CREATE DATABASE " + name, error)) {
        ADD_FAILURE() << "cannot make a database: " << error;
        return {};
    }
    return cluster.conninfo(name);
}

void end_postgres_connections(const std::string& conninfo) {
    std::string error;
    // The timeout of 5000 ms makes each pg_terminate_backend wait for its backend to exit. The pid
    // filter spares this connection, which is the one running the query.
    EXPECT_TRUE(run_sql(conninfo,
                        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                        "WHERE datname = current_database() AND pid <> pg_backend_pid()",
                        error))
        << error;
}
