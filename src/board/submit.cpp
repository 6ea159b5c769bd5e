/*
 * Posts a recorded run to a board server: it checks the name and the address, reads the recording,
 * reads the player's key from its file or makes one there, then sends the bytes in one HTTP POST
 * with the name in the query and the key in a header. The server's JSON answer becomes a line of
 * text for the player, and status 200 or 201 counts as posted. Because the key file is made only
 * once and then read, each later post carries the same key.
 */
#include "board/submit.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "board/names.h"
#include "platform/file_places.h"

namespace {

// 64 << 20 is 64 MiB: a larger recording is refused before anything is sent.
constexpr std::size_t LARGEST_RECORDING = 64 << 20;
// 32 random bytes are 256 bits, which base64url writes as 43 digits.
constexpr std::size_t KEY_BYTES = 32;
constexpr long TIMEOUT_SECONDS = 60;

// Reads a whole regular file in one read call. It gives nothing when the file cannot be opened, is
// not a regular file, is larger than `largest`, or the read returns fewer bytes. O_NONBLOCK keeps
// the open from waiting on a FIFO, which is then refused.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::size_t largest) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    struct stat info {};
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= largest) {
        bytes.emplace(static_cast<std::size_t>(info.st_size));
        if (read(descriptor, bytes->data(), bytes->size()) != static_cast<ssize_t>(bytes->size())) bytes.reset();
    }
    close(descriptor);
    return bytes;
}

// Base64url without padding, six bits to a digit. Only the low `held` bits are read, so bits
// shifted out of the uint32 do no harm. For the one byte 0xFF, the loop writes '_' and keeps 2
// bits; 11 shifted up by 4 is 48, which gives 'w', so the result is "_w".
std::string base64url(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (const std::uint8_t byte : bytes) {
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += DIGITS[(bits >> held) & 63];
        }
    }
    if (held > 0) text += DIGITS[(bits << (6 - held)) & 63];
    return text;
}

// The key in the file, or a new one made there (readable by its owner
// alone); nothing when neither can be had.
std::optional<std::string> player_key(const std::string& path, std::string& problem) {
    // A key file holds a few dozen bytes, so anything over 1024 bytes is treated as unreadable,
    // and a new key is then tried.
    if (const std::optional<std::vector<std::uint8_t>> kept = read_file(path, 1024)) {
        std::string key(kept->begin(), kept->end());
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
        if (is_player_key(key)) return key;
        problem = path + " holds no player's key";
        return std::nullopt;
    }
    // Reached only when the file could not be read, for instance because it does not exist yet.
    std::array<std::uint8_t, KEY_BYTES> random{};
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        problem = "no random numbers for a key";
        return std::nullopt;
    }
    const std::string key = base64url(random);
    // O_EXCL and O_NOFOLLOW make a new file only, never through a link. If the file appeared since
    // the read, the open fails and no key is given.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const std::string line = key + "\n";
    const bool written =
        descriptor >= 0 && write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (descriptor >= 0) close(descriptor);
    if (!written) {
        problem = "cannot keep a new key in " + path;
        return std::nullopt;
    }
    return key;
}

// curl's write callback. Returning less than it was handed makes curl end the transfer with an
// error, which caps an answer at 1 MiB.
std::size_t gather(char* bytes, std::size_t size, std::size_t count, void* answer) {
    std::string& text = *static_cast<std::string*>(answer);
    // An answer is a line of JSON: a server that sends more is cut off.
    if (text.size() + size * count > (1 << 20)) return 0;
    text.append(bytes, size * count);
    return size * count;
}

// Percent-encodes text for the query. When curl cannot encode it, the text is empty.
std::string escaped(CURL* curl, const std::string& text) {
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(curl, text.data(), static_cast<int>(text.size())), curl_free);
    return escaped ? escaped.get() : "";
}

// Turns the server's answer into a message: an answer that is not a JSON object yields only its
// status. 201 means newly posted and 200 means the bytes were already there, each with the rank.
// Any other status gives the error and any reason.
std::string told(long status, const std::string& answer) {
    const nlohmann::json body = nlohmann::json::parse(answer, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "the board answered " + std::to_string(status) + "\n";
    if (status == 200 || status == 201) {
        const std::string sha = body.value("sha256", "");
        return std::string(status == 201 ? "posted: " : "already on the board: ") + "rank " +
               std::to_string(body.value("rank", 0)) + " on " + body.value("board", "") + ", score " +
               std::to_string(body.value("score", 0)) + ", " + std::to_string(body.value("lines", 0)) + " rows\n" +
               "run " + sha + "\n";
    }
    std::string message = "not posted (" + std::to_string(status) + "): " + body.value("error", std::string("refused"));
    if (body.contains("reason") && body["reason"].is_string()) message += ": " + body["reason"].get<std::string>();
    return message + "\n";
}

}  // namespace

// With no players' directory the bare name is used, relative to the working directory. A failure
// to make the directory is left to whoever opens the file.
std::string file_in_players_directory(const std::string& name) {
    const std::string directory = platform::player_directory_path(platform::read_environment());
    if (directory.empty()) return name;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    return directory + "/" + name;
}

std::string default_key_file() { return file_in_players_directory("board-key"); }

// Checks run from the cheapest to the costliest. Only when all pass is a key file read, or
// possibly created, and the network used.
SubmitResult submit_recording(const SubmitRequest& request) {
    SubmitResult result;
    if (!board_name(request.name)) {
        result.message = "a name is 1 to 18 characters the game can show\n";
        return result;
    }
    if (!request.server.starts_with("http://") && !request.server.starts_with("https://")) {
        result.message = "the server is an http:// or https:// address\n";
        return result;
    }
    const std::optional<std::vector<std::uint8_t>> recording = read_file(request.file, LARGEST_RECORDING);
    if (!recording) {
        result.message = "cannot read " + request.file + "\n";
        return result;
    }
    std::string problem;
    const std::optional<std::string> key = player_key(request.key_file, problem);
    if (!key) {
        result.message = problem + "\n";
        return result;
    }
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.message = "cannot start a connection\n";
        return result;
    }
    std::string base = request.server;
    while (base.ends_with('/')) base.pop_back();
    const std::string address = base + "/api/runs?name=" + escaped(curl.get(), *board_name(request.name));
    const std::string key_header = "X-Player-Key: " + *key;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    headers = curl_slist_append(headers, key_header.c_str());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
    std::string answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // curl does not copy these bytes, so `recording` must outlive the perform, and it does. The
    // size is set so that zero bytes in the recording are sent too.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, recording->data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(recording->size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, gather);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, TIMEOUT_SECONDS);
    // Keeps curl's timeouts from using signals, which a threaded program cannot share.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        result.message = "cannot reach " + request.server + ": " + curl_easy_strerror(code) + "\n";
        return result;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    result.posted = status == 200 || status == 201;
    result.message = told(status, answer);
    return result;
}
