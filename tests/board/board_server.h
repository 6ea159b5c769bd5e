// The board's server as a client meets it: the real program started on a
// free port of the loopback, and requests written byte by byte over TCP,
// so that a test can send what no well-behaved client would. The server is
// stopped when the test ends, however it ends; its workers go with it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace board_test {

struct BoardServer {
    pid_t pid = -1;
    int port = 0;
    std::string first_line;

    BoardServer() = default;
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;
    BoardServer(BoardServer&& other) noexcept { *this = std::move(other); }
    BoardServer& operator=(BoardServer&& other) noexcept {
        std::swap(pid, other.pid);
        std::swap(port, other.port);
        std::swap(first_line, other.first_line);
        return *this;
    }
    ~BoardServer() { stop(SIGTERM); }

    // Ends it with the signal and waits; SIGKILL after five seconds.
    void stop(int signal_number) {
        if (pid <= 0) return;
        kill(pid, signal_number);
        for (int tries = 0; tries < 500; ++tries) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // The server's own processes, its workers, whichever of its threads
    // started them.
    std::vector<pid_t> children() const {
        std::vector<pid_t> found;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            if (FILE* file = std::fopen((task.path() / "children").c_str(), "r")) {
                int child = 0;
                while (std::fscanf(file, "%d", &child) == 1) found.push_back(child);
                std::fclose(file);
            }
        }
        return found;
    }
};

// The server started with the arguments after "serve --port 0"; empty
// when it did not say where it listens within ten seconds.
inline std::optional<BoardServer> start_board_server(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> words = {QF_BOARD_EXE, "serve", "--port", "0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    BoardServer server;
    server.pid = fork();
    if (server.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    pollfd poller{out[0], POLLIN, 0};
    while (line.size() < 512 && poll(&poller, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::size_t at = line.find("127.0.0.1:");
    if (at == std::string::npos) return std::nullopt;
    server.port = std::atoi(line.c_str() + at + 10);
    server.first_line = line;
    return server;
}

// ---- A client that writes what it is told ------------------------------------------

inline int connect_to(int port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

inline bool send_text(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t sent = send(descriptor, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

struct HttpAnswer {
    int status = 0;                              // 0: the connection closed without an answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Everything the server sends until it closes, within the seconds given.
inline std::string read_until_closed(int descriptor, int seconds) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poller{descriptor, POLLIN, 0};
        if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t count = recv(descriptor, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

inline HttpAnswer parse_answer(const std::string& text) {
    HttpAnswer answer;
    if (!text.starts_with("HTTP/1.")) return answer;
    answer.status = std::atoi(text.c_str() + 9);
    const std::size_t end = text.find("\r\n\r\n");
    std::size_t at = text.find("\r\n") + 2;
    while (at < end) {
        const std::size_t line_end = text.find("\r\n", at);
        const std::string line = text.substr(at, line_end - at);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        at = line_end + 2;
    }
    answer.body = end == std::string::npos ? "" : text.substr(end + 4);
    return answer;
}

// One request on a connection of its own, which it closes.
inline HttpAnswer http_exchange(int port, const std::string& request, int seconds = 20) {
    const int descriptor = connect_to(port);
    if (descriptor < 0) return {};
    send_text(descriptor, request);
    const HttpAnswer answer = parse_answer(read_until_closed(descriptor, seconds));
    close(descriptor);
    return answer;
}

inline HttpAnswer http_get(int port, const std::string& target) {
    return http_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
}

inline HttpAnswer http_post(int port, const std::string& target, const std::vector<std::uint8_t>& body,
                            const std::string& key) {
    std::string request =
        "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nX-Player-Key: " + key +
        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request.append(body.begin(), body.end());
    return http_exchange(port, request);
}

}  // namespace board_test
