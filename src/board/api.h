// What the board answers, request by request, whatever carries it: the
// HTTP server hands each request here whole, and the tests and the fuzz
// target call it directly. Every request is hostile until checked.
//
//   POST /api/runs?name=NAME           a recording (the body), the poster's
//                                      key in X-Player-Key: 201 a new entry,
//                                      200 the same bytes already there,
//                                      422 a game that does not count, 403
//                                      a name taken or blocked, 413 too
//                                      large, 429 too many, 400 malformed
//   GET /api/boards                    the rule sets and their counts
//   GET /api/boards/KEY[?limit&offset&all=1]  one board, each name's best
//                                      run (every run with all=1)
//   GET /api/boards/KEY.csv            the same as a table
//   GET /api/runs/SHA256               one run: its verdict, name and time
//   GET /api/runs/SHA256.qfr           its recording, the same for ever
//   GET /board                         the board's page
//   GET /...                           the game's site, when there is one
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/rate_limit.h"
#include "board/store.h"
#include "board/verifier.h"

struct BoardConfig {
    bool board_on = true;                  // off: only the game's site (./play.sh --web)
    std::optional<std::string> site_root;  // the real path of the game's site
    // The longest game a person plays records to some 100 KiB; a cap far
    // above it and far below what would cost the server.
    std::size_t max_recording_bytes = 2 << 20;
};

struct HttpResponse;

// The boards as last read, for a second: a page many players ask for at
// once is read from the store once. A post to this server clears it; a
// post to another server sharing the store shows within the second.
struct CachedAnswer {
    double until = 0;  // steady seconds
    std::shared_ptr<const HttpResponse> response;
};
struct AnswerCache {
    std::mutex mutex;
    std::unordered_map<std::string, CachedAnswer> answers;
};

struct Board {
    BoardConfig config;
    BoardStore store;
    std::function<Verification(std::span<const std::uint8_t>)> verify;
    RateLimiter uploads;
    AnswerCache boards_read;
    std::function<std::int64_t()> seconds_now;  // since 1970, for an upload's time
    std::function<double()> steady_now;         // seconds, for the rate limit
};

struct HttpRequest {
    std::string method;
    std::string raw_path;   // as it came, before percent-decoding
    std::string raw_query;  // after '?', as it came
    std::string player_key;
    std::string accept_encoding;
    std::string if_none_match;
    std::string client;  // the address the rate limit counts
    std::vector<std::uint8_t> body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

[[nodiscard]] HttpResponse answer_request(Board& board, const HttpRequest& request);

// %XX decoded; nothing for a bad escape or a NUL, which no name of ours holds.
[[nodiscard]] std::optional<std::string> percent_decoded(std::string_view text, bool plus_is_space);
