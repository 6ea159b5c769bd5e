// The server as the open internet meets it, over real TCP on the loopback:
// its files, hostile requests, slow clients, workers that crash or hang,
// and a server killed in the middle of uploads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "board/names.h"
#include "board_server.h"
#include "board_support.h"
#include "postgres_cluster.h"

namespace {

using namespace board_test;
using nlohmann::json;

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A site with a page, a folder, a link out of it and a link within it.
struct Site {
    ScratchFolder folder;
    fs::path root = folder.path / "site";
    Site() {
        fs::create_directories(root / "sub");
        write_text(root / "index.html", "the game's page");
        write_text(root / "sub" / "inner.txt", "inside");
        write_text(folder.path / "secret.txt", "outside");
        fs::create_directory_symlink("/etc", root / "etcdir");
        fs::create_symlink(folder.path / "secret.txt", root / "secret.txt");
        fs::create_symlink(root / "sub" / "inner.txt", root / "inner.txt");
        write_text(root / "app.js", "plain");
        write_text(root / "app.js.gz", "zipped");
    }
};

class BoardServerTest : public ::testing::Test {
protected:
    ScratchFolder data;
    std::string database = (data.path / "board.sqlite").string();
    std::vector<std::string> base_arguments() const {
        return {"--database", database, "--workers", "1", "--uploads-per-minute", "100000", "--upload-burst", "100000"};
    }
    BoardServer start(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = base_arguments();
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::optional<BoardServer> server = start_board_server(arguments);
        EXPECT_TRUE(server) << "the server did not start";
        return server ? std::move(*server) : BoardServer{};
    }
};

TEST_F(BoardServerTest, ServesOnlyWhatLiesInsideItsSite) {
    Site site;
    BoardServer server = start({"--site", site.root.string()});
    EXPECT_NE(server.first_line.find("http://127.0.0.1:"), std::string::npos) << server.first_line;
    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/", 200},
        {"/index.html", 200},
        {"/sub/inner.txt", 200},
        {"/inner.txt", 200},      // a link that stays inside
        {"/etcdir/passwd", 404},  // a link to a folder outside
        {"/secret.txt", 404},     // a link to a file outside
        {"/sub", 404},            // a folder: no listing
        {"/sub/", 404},
        {"/../secret.txt", 404},
        {"/%2e%2e/secret.txt", 404},
        {"/sub/%2e%2e/%2e%2e/secret.txt", 404},
        {"/..%2fsecret.txt", 404},
        {"/%00", 400},
        {"/index.html%00.png", 400},
        {"/%zz", 400},
        {"/board", 200},
        {"/api/boards", 200},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = http_get(server.port, c.target);
        EXPECT_EQ(answer.status, c.status) << c.target;
        EXPECT_EQ(answer.body.find("outside"), std::string::npos) << c.target;
        EXPECT_EQ(answer.body.find("root:"), std::string::npos) << c.target;
    }
    const HttpAnswer zipped = http_exchange(server.port,
                                            "GET /app.js HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip, br;q=0\r\n"
                                            "Connection: close\r\n\r\n");
    EXPECT_EQ(zipped.body, "zipped");
    EXPECT_EQ(zipped.headers.at("content-encoding"), "gzip");
    EXPECT_EQ(http_get(server.port, "/app.js").body, "plain");
}

// With the board off only the site is served (./play.sh --web).
TEST_F(BoardServerTest, WithTheBoardOffOnlyTheSiteIsServed) {
    Site site;
    BoardServer server = start({"--site", site.root.string(), "--no-board"});
    EXPECT_EQ(http_get(server.port, "/").status, 200);
    EXPECT_EQ(http_get(server.port, "/api/boards").status, 404);
    EXPECT_EQ(http_get(server.port, "/board").status, 404);
    EXPECT_TRUE(server.children().empty()) << "no workers without a board";
}

// Requests no browser sends get an answer or a closed connection, and the
// server answers the next one as before.
TEST_F(BoardServerTest, MalformedRequestsLeaveTheServerAnswering) {
    BoardServer server = start({"--max-recording", "65536"});
    const std::string huge_header = "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n";
    const std::string post_head = "POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nX-Player-Key: " + KEY_A + "\r\n";
    const std::string oversize = post_head + "Content-Length: 3000000\r\n\r\n" + std::string(3000000, 'x');
    const std::string enormous = post_head + "Content-Length: 100000000000\r\n\r\n" + std::string(1000, 'x');
    struct Case {
        const char* what;
        std::string request;
        int status;  // 0: any refusal, or the connection closed
    };
    const Case cases[] = {
        {"garbage", "GARBAGE\r\n\r\n", 0},
        {"no version", "GET /\r\n\r\n", 0},
        {"a future version", "GET / HTTP/9.9\r\nHost: x\r\n\r\n", 0},
        {"a header without a colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 0},
        {"headers past the limit", huge_header, 0},
        {"a body past the limit", oversize, 413},
        {"a chunked body past the limit",
         post_head + "Transfer-Encoding: chunked\r\n\r\n20000\r\n" + std::string(0x20000, 'x') + "\r\n0\r\n\r\n", 413},
        {"a body of 100 GB announced", enormous, 0},
        {"a NUL in the path", "GET /a%00b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = http_exchange(server.port, c.request, 10);
        if (c.status != 0)
            EXPECT_EQ(answer.status, c.status) << c.what;
        else
            EXPECT_TRUE(answer.status == 0 || answer.status >= 400) << c.what << ": " << answer.status;
        EXPECT_EQ(http_get(server.port, "/api/boards").status, 200) << "after " << c.what;
    }
}

// Forty clients that send a byte now and then hold forty connections and
// no thread: a normal read is answered meanwhile.
TEST_F(BoardServerTest, SlowClientsStarveNobody) {
    BoardServer server = start();
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int descriptor = connect_to(server.port);
        ASSERT_GE(descriptor, 0);
        send_text(descriptor, "GET /api/boards HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        slow.push_back(descriptor);
    }
    for (int round = 0; round < 3; ++round) {
        for (const int descriptor : slow) send_text(descriptor, "a");
        EXPECT_EQ(http_get(server.port, "/api/boards").status, 200) << "round " << round;
    }
    for (const int descriptor : slow) close(descriptor);
}

// A client that keeps sending, a byte now and then, never goes quiet: its
// headers must still come whole within --head-seconds and its body within
// --body-seconds, or the connection is closed.
TEST_F(BoardServerTest, ATricklingClientIsCutOff) {
    BoardServer server = start({"--head-seconds", "1", "--body-seconds", "1", "--quiet-seconds", "30"});
    struct Case {
        const char* what;
        std::string opening;
    };
    const Case cases[] = {
        {"headers", "GET /api/boards HTTP/1.1\r\nHost: x\r\n"},
        {"a body",
         "POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nX-Player-Key: " + KEY_A + "\r\nContent-Length: 1000\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const int descriptor = connect_to(server.port);
        ASSERT_GE(descriptor, 0);
        send_text(descriptor, c.opening);
        // A byte every tenth of a second for up to twenty seconds.
        bool closed = false;
        for (int i = 0; i < 200 && !closed; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            closed = !send_text(descriptor, c.opening.starts_with("GET") ? "X-A: b\r\n" : "x");
            pollfd poller{descriptor, POLLIN, 0};
            char byte = 0;
            if (!closed && poll(&poller, 1, 0) > 0) closed = recv(descriptor, &byte, 1, MSG_PEEK) <= 0;
        }
        close(descriptor);
        EXPECT_TRUE(closed) << c.what;
    }
    EXPECT_EQ(http_get(server.port, "/api/boards").status, 200);
}

// A worker that dies between uploads is started again unnoticed; one that
// hangs costs its own upload (refused when its time is up) and nothing else.
TEST_F(BoardServerTest, AWorkerThatDiesOrHangsCostsOnlyItsUpload) {
    BoardServer server = start({"--verdict-seconds", "1"});
    const std::vector<std::uint8_t> recording = corpus_recording("level_01");
    std::vector<pid_t> workers = server.children();
    ASSERT_EQ(workers.size(), 1u);
    kill(workers[0], SIGKILL);
    EXPECT_EQ(http_post(server.port, "/api/runs?name=A", titled_copy(recording, 1), KEY_A).status, 201);

    workers = server.children();
    ASSERT_EQ(workers.size(), 1u);
    kill(workers[0], SIGSTOP);
    const HttpAnswer hung = http_post(server.port, "/api/runs?name=A", titled_copy(recording, 2), KEY_A);
    EXPECT_EQ(hung.status, 422);
    EXPECT_EQ(json::parse(hung.body)["reason"], "the replay failed on this recording");
    EXPECT_EQ(http_post(server.port, "/api/runs?name=A", titled_copy(recording, 3), KEY_A).status, 201);
    EXPECT_EQ(http_get(server.port, "/api/runs/" + sha256_hex(titled_copy(recording, 2))).status, 404);
}

// A PostgreSQL database of the tests' own cluster, as the server's
// --database takes it.
std::string postgres_address() {
    const std::string conninfo = make_postgres_database();
    auto value = [&](const std::string& key) {
        const std::size_t at = conninfo.find(key + "=");
        if (at == std::string::npos) return std::string();
        std::size_t from = at + key.size() + 1;
        const char end = conninfo[from] == '\'' ? '\'' : ' ';
        if (end == '\'') ++from;
        return conninfo.substr(from, conninfo.find(end, from) - from);
    };
    return "postgresql://" + value("user") + "@/" + value("dbname") + "?host=" + value("host");
}

// Killed with SIGKILL in the middle of uploads: every upload answered 201
// is on the board after a restart, and none twice.
void kill_during_uploads(const std::function<std::optional<BoardServer>()>& start) {
    const std::vector<std::uint8_t> recording = corpus_recording("level_03");
    std::optional<BoardServer> server = start();
    ASSERT_TRUE(server);
    std::mutex mutex;
    std::set<std::string> answered;
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&] {
            while (!killed) {
                const std::vector<std::uint8_t> copy = titled_copy(recording, next++);
                if (http_post(server->port, "/api/runs?name=A", copy, KEY_A).status == 201) {
                    const std::lock_guard lock(mutex);
                    answered.insert(sha256_hex(copy));
                }
            }
        });
    while (next < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->stop(SIGKILL);
    killed = true;
    for (std::thread& client : clients) client.join();
    ASSERT_GT(answered.size(), 100u);

    server = start();
    ASSERT_TRUE(server);
    for (const std::string& sha : answered) EXPECT_EQ(http_get(server->port, "/api/runs/" + sha).status, 200) << sha;
    // Every run of the board, page by page: each recording once.
    const std::string key = json::parse(http_get(server->port, "/api/runs/" + *answered.begin()).body)["board"];
    std::set<std::string> listed;
    std::size_t rows = 0;
    for (int offset = 0;; offset += 200) {
        const json page = json::parse(
            http_get(server->port, "/api/boards/" + key + "?all=1&limit=200&offset=" + std::to_string(offset)).body);
        for (const json& run : page["runs"]) listed.insert(run["sha256"].get<std::string>());
        rows += page["runs"].size();
        if (page["runs"].size() < 200) break;
    }
    EXPECT_EQ(rows, listed.size()) << "a run listed twice";
    for (const std::string& sha : answered) EXPECT_TRUE(listed.contains(sha)) << sha;
}

TEST_F(BoardServerTest, AKilledServerLosesNoAnsweredUpload) {
    kill_during_uploads([&] { return start_board_server(base_arguments()); });
}

TEST(BoardServerOnPostgres, AKilledServerLosesNoAnsweredUpload) {
    if (const std::string missing = postgres_missing(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string database = postgres_address();
    kill_during_uploads([&] {
        return start_board_server(
            {"--database", database, "--workers", "2", "--uploads-per-minute", "100000", "--upload-burst", "100000"});
    });
}

// Servers that share a database share a board: what one takes, the other
// shows, and the same bytes posted to both are one run.
TEST(BoardServerOnPostgres, TwoServersShareOneBoard) {
    if (const std::string missing = postgres_missing(); !missing.empty()) GTEST_SKIP() << missing;
    const std::vector<std::string> arguments = {"--database", postgres_address(), "--workers", "1"};
    std::optional<BoardServer> one = start_board_server(arguments), two = start_board_server(arguments);
    ASSERT_TRUE(one && two);
    const std::vector<std::uint8_t> recording = corpus_recording("rows_and_levels");
    EXPECT_EQ(http_post(one->port, "/api/runs?name=A", recording, KEY_A).status, 201);
    const HttpAnswer seen = http_get(two->port, "/api/runs/" + sha256_hex(recording));
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(json::parse(seen.body)["score"], 607);
    EXPECT_EQ(http_post(two->port, "/api/runs?name=B", recording, KEY_B).status, 200);
    EXPECT_EQ(http_post(two->port, "/api/runs?name=A", titled_copy(recording, 1), KEY_B).status, 403)
        << "the name is taken on both";
}

}  // namespace
