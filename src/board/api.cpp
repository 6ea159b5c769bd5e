/*
 * Turns each parsed HTTP request into a response. answer_request wraps answer_checked, which
 * refuses malformed paths and queries, then sends /api addresses to api_answer and other reads to
 * the board's page or the site's files. A post goes through post_run in a fixed order: size and
 * name checks, a lookup by hash, the rate limit, the replay, the judge, and finally the store. A
 * new entry clears the read cache. Board listings are served through a per-address cache in
 * Board::boards_read that holds each answer for one steady second under its mutex.
 */
#include "board/api.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "board/judge.h"
#include "board/names.h"
#include "board/rules.h"
#include "board/site.h"
#include "platform/headless/replay_report.h"

namespace {

using nlohmann::json;

// A page holds 50 runs unless the query asks otherwise, and limit must lie in 1..200.
constexpr std::int64_t DEFAULT_PAGE = 50;
constexpr std::int64_t LARGEST_PAGE = 200;
// The highest offset board_query accepts; a larger one makes the whole query a 400.
constexpr std::int64_t LARGEST_OFFSET = 1'000'000;
// parse_query refuses a raw query longer than this before splitting it, so the whole query becomes
// a 400.
constexpr std::size_t LONGEST_QUERY = 1024;
// How long keep_answer holds an answer, in the same steady seconds that steady_now returns.
constexpr double CACHED_SECONDS = 1.0;
// When keep_answer finds this many stored addresses, it empties the whole map before adding the
// next.
constexpr std::size_t MOST_CACHED_ANSWERS = 1000;

// ---- Answers ------------------------------------------------------------------------

// Every answer of the board's own: what a browser may do with it.
void add_safety_headers(HttpResponse& response) {
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
}

HttpResponse json_answer(int status, const json& value) {
    HttpResponse response;
    response.status = status;
    response.content_type = "application/json; charset=utf-8";
    // With error_handler_t::replace, bytes that are not valid UTF-8 in a string are replaced in
    // the output instead of making dump throw. The trailing newline ends the body.
    response.body = value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    response.headers.emplace_back("Cache-Control", "no-store");
    add_safety_headers(response);
    return response;
}

HttpResponse error_answer(int status, const std::string& message) { return json_answer(status, {{"error", message}}); }

// ---- Reading a request ----------------------------------------------------------------

int hex_value(char c) {
    // Returns -1 for a character that is not a hex digit, which percent_decoded treats as a bad
    // escape.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

using Query = std::vector<std::pair<std::string, std::string>>;

// Splits the query at '&' and each item at its first '='. An item with no '=' gets an empty value,
// and empty items (as in "a&&b") are skipped. One bad escape or NUL fails the whole query. For
// example, "name=Al+Bo&limit=5" gives ("name","Al Bo") and ("limit","5").
std::optional<Query> parse_query(std::string_view raw) {
    Query query;
    if (raw.size() > LONGEST_QUERY) return std::nullopt;
    while (!raw.empty()) {
        const std::size_t amp = raw.find('&');
        const std::string_view item = raw.substr(0, amp);
        // When no '&' is left, raw becomes empty and the loop ends after this item.
        raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        const std::optional<std::string> name = percent_decoded(item.substr(0, equals), true);
        const std::optional<std::string> value =
            percent_decoded(equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1), true);
        if (!name || !value) return std::nullopt;
        query.emplace_back(*name, *value);
    }
    return query;
}

// The first pair with the name wins, and later duplicates are ignored. The pointer points into
// query and is valid only while query lives.
const std::string* query_value(const Query& query, std::string_view name) {
    for (const auto& [key, value] : query)
        if (key == name) return &value;
    return nullptr;
}

// A whole number within bounds, or the default when the query lacks it.
std::optional<std::int64_t> query_number(const Query& query, std::string_view name, std::int64_t fallback,
                                         std::int64_t lowest, std::int64_t highest) {
    const std::string* text = query_value(query, name);
    if (!text) return fallback;
    std::int64_t value = 0;
    // from_chars takes a leading '-' but no '+' or spaces, and the end check refuses trailing
    // text. So "5x" fails, and so does limit=0, which is below its lowest value of 1.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// ---- Runs as the API shows them ------------------------------------------------------

json run_json(const RunEntry& entry) {
    // Parsed without exceptions: a stored verdict line that is not JSON comes back discarded, and
    // the answer then carries the raw line as a string.
    json verdict = json::parse(entry.verdict_line, nullptr, false);
    return {{"sha256", entry.sha256},
            {"name", entry.name},
            {"board", entry.board},
            {"score", entry.score},
            {"lines", entry.lines},
            {"level", entry.level},
            {"pieces", entry.pieces},
            {"uploaded_at", entry.uploaded_at},
            {"recording", "/api/runs/" + entry.sha256 + ".qfr"},
            {"verdict", verdict.is_discarded() ? json(entry.verdict_line) : verdict},
            {"recheck", "quarryfall-headless replay " + entry.sha256 + ".qfr"}};
}

// The same object as run_json, plus the run's rank on its board.
json ranked_json(const RankedEntry& ranked) {
    json run = run_json(ranked.entry);
    run["rank"] = ranked.rank;
    return run;
}

// A key that names no rule set is shown as its own title.
std::string board_title(const std::string& key) {
    const std::optional<RuleSet> rules = rule_set_of_key(key);
    return rules ? rule_set_title(*rules) : key;
}

// ---- Posting ------------------------------------------------------------------------

HttpResponse posted_answer(const Added& added) {
    json run = run_json(added.entry);
    run["rank"] = added.rank;
    // ADDED answers 201 and ALREADY_THERE answers 200; api_answer clears the read cache only on
    // 201.
    HttpResponse response = json_answer(added.result == AddResult::ADDED ? 201 : 200, run);
    response.headers.emplace_back("Location", "/api/runs/" + added.entry.sha256);
    return response;
}

// The verdict's line too, when the replay gave one.
HttpResponse refused_answer(const std::string& reason, const std::optional<PlaybackOutcome>& verdict,
                            const std::string& sha) {
    json body = {{"error", "this game does not count"}, {"reason", reason}, {"sha256", sha}};
    if (verdict) body["verdict"] = json::parse(outcome_json(*verdict, sha + ".qfr"));
    return json_answer(422, body);
}

// Cheap checks come before costly ones. The size is checked before hashing, and a known hash is
// answered before a rate-limit token is taken, so reposting the same bytes never counts against
// the client. Only then does the replay run.
HttpResponse post_run(Board& board, const HttpRequest& request, const Query& query) {
    if (request.body.size() > board.config.max_recording_bytes)
        return error_answer(413, "the recording is larger than this board takes");
    const std::string* given_name = query_value(query, "name");
    // A missing name and a name that board_name rejects both end in the same 400.
    const std::optional<std::string> name = given_name ? board_name(*given_name) : std::nullopt;
    if (!name) return error_answer(400, "a name is 1 to 18 characters the game can show");
    if (!is_player_key(request.player_key)) return error_answer(400, "X-Player-Key holds no player's key");
    if (request.body.empty()) return error_answer(400, "the body holds no recording");

    // The run's identity is the hash of the recording's bytes alone, so the same bytes under a
    // different name find the first entry.
    const std::string sha = sha256_hex(request.body);
    // The same bytes again: the first entry, without replaying them.
    if (const std::optional<RunEntry> first = board.store.find_run(sha)) {
        HttpResponse response = json_answer(200, run_json(*first));
        response.headers.emplace_back("Location", "/api/runs/" + sha);
        return response;
    }
    // take_upload_token returns how many seconds the client must still wait, and any positive wait
    // refuses the post. Retry-After rounds up, so a wait of 2.3 becomes "3".
    if (const double wait = take_upload_token(board.uploads, request.client, board.steady_now()); wait > 0) {
        HttpResponse response = error_answer(429, "too many uploads from this address: try again later");
        response.headers.emplace_back("Retry-After", std::to_string(static_cast<long long>(std::ceil(wait))));
        return response;
    }

    const Verification verification = board.verify(request.body);
    // UNAVAILABLE becomes 503 and FAILED becomes 422 without a verdict. A replay that ran but does
    // not count gives 422 with its verdict attached.
    if (verification.status == VerifyStatus::UNAVAILABLE)
        return error_answer(503, "the board is busy: try again in a minute");
    if (verification.status == VerifyStatus::FAILED)
        return refused_answer("the replay failed on this recording", std::nullopt, sha);
    const Judgement judgement = judge_recording(request.body, verification.verdict, verification.shapes_dealt);
    if (!judgement.counts) return refused_answer(judgement.reason, verification.verdict, sha);

    NewRun run;
    run.entry.sha256 = sha;
    run.entry.name = *name;
    // The board comes from the rules the judge found in the recording, not from anything the
    // request says.
    run.entry.board = rule_set_key(judgement.rules);
    run.entry.score = judgement.outcome.score;
    run.entry.lines = judgement.outcome.lines_cleared;
    run.entry.level = judgement.outcome.level;
    run.entry.pieces = judgement.outcome.pieces;
    // Wall-clock seconds for display; the rate limit uses steady_now instead.
    run.entry.uploaded_at = board.seconds_now();
    run.entry.verdict_line = outcome_json(judgement.outcome, sha + ".qfr");
    run.name_key = name_key(*name);
    run.player_key_hash = player_key_hash(request.player_key);
    run.recording = request.body;
    const Added added = board.store.add_run(run);
    // Every listed AddResult returns here, so the 500 below is reached only by a value outside
    // these cases.
    switch (added.result) {
        case AddResult::ADDED:
        case AddResult::ALREADY_THERE: return posted_answer(added);
        case AddResult::HIDDEN: return error_answer(403, "this recording was taken off the board");
        case AddResult::NAME_TAKEN: return error_answer(403, "name taken");
        case AddResult::NAME_BLOCKED: return error_answer(403, "name blocked");
    }
    return error_answer(500, "the board could not store the run");
}

// ---- Reading -----------------------------------------------------------------------------

HttpResponse boards_answer(Board& board) {
    // The default board is always listed. When the store has no runs for it, it appears with zero
    // runs and zero names.
    json boards = json::array();
    const std::string default_key = rule_set_key(default_rule_set());
    bool default_listed = false;
    for (const BoardCount& count : board.store.boards()) {
        boards.push_back(
            {{"key", count.board}, {"title", board_title(count.board)}, {"runs", count.runs}, {"names", count.names}});
        default_listed = default_listed || count.board == default_key;
    }
    if (!default_listed)
        boards.push_back({{"key", default_key}, {"title", board_title(default_key)}, {"runs", 0}, {"names", 0}});
    return json_answer(200, {{"default", default_key}, {"boards", boards}});
}

// Any of limit, offset or all that is malformed or out of range makes the whole query nothing,
// which board_answer turns into a 400. all=1 asks for every run instead of each name's best.
std::optional<BoardQuery> board_query(const std::string& key, const Query& query) {
    const std::optional<std::int64_t> limit = query_number(query, "limit", DEFAULT_PAGE, 1, LARGEST_PAGE);
    const std::optional<std::int64_t> offset = query_number(query, "offset", 0, 0, LARGEST_OFFSET);
    const std::optional<std::int64_t> all = query_number(query, "all", 0, 0, 1);
    if (!limit || !offset || !all) return std::nullopt;
    return BoardQuery{key, *limit, *offset, *all == 1};
}

// A cell of the table as a spreadsheet takes it: quoted, and never a
// formula (a name may start with '=').
std::string csv_cell(const std::string& text) {
    std::string cell = "\"";
    // A cell that begins with '=', '+', '-', '@', tab or CR gets a leading apostrophe, and each
    // quote is doubled. For example, =SUM("x") becomes "'=SUM(""x"")".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) cell += '\'';
    for (const char c : text) {
        if (c == '"') cell += '"';
        cell += c;
    }
    return cell + "\"";
}

HttpResponse board_csv(const std::vector<RankedEntry>& runs) {
    HttpResponse response;
    response.content_type = "text/csv; charset=utf-8";
    // Rows end in CRLF, header row included.
    response.body = "rank,name,score,lines,level,pieces,uploaded_at,sha256\r\n";
    for (const RankedEntry& ranked : runs) {
        const RunEntry& e = ranked.entry;
        response.body += std::to_string(ranked.rank) + "," + csv_cell(e.name) + "," + std::to_string(e.score) + "," +
                         std::to_string(e.lines) + "," + std::to_string(e.level) + "," + std::to_string(e.pieces) +
                         "," + std::to_string(e.uploaded_at) + "," + e.sha256 + "\r\n";
    }
    response.headers.emplace_back("Cache-Control", "no-store");
    add_safety_headers(response);
    return response;
}

HttpResponse board_answer(Board& board, std::string key, const Query& query) {
    // The ".csv" suffix is stripped before the key is checked, so "KEY.csv" lists KEY. An existing
    // rule set with no stored runs answers an empty page, not a 404.
    const bool csv = key.ends_with(".csv");
    if (csv) key.resize(key.size() - 4);
    if (!rule_set_of_key(key)) return error_answer(404, "no such board");
    const std::optional<BoardQuery> wanted = board_query(key, query);
    if (!wanted) return error_answer(400, "limit is 1 to 200, offset 0 or more, all 0 or 1");
    const std::vector<RankedEntry> runs = board.store.board_page(*wanted);
    if (csv) return board_csv(runs);
    json entries = json::array();
    for (const RankedEntry& ranked : runs) entries.push_back(ranked_json(ranked));
    return json_answer(200, {{"key", key},
                             {"title", board_title(key)},
                             {"limit", wanted->limit},
                             {"offset", wanted->offset},
                             {"every_run", wanted->every_run},
                             {"runs", entries}});
}

HttpResponse run_answer(Board& board, std::string sha) {
    // A ".qfr" suffix asks for the raw bytes; without it the answer is the run's JSON with its
    // board title.
    const bool recording = sha.ends_with(".qfr");
    if (recording) sha.resize(sha.size() - 4);
    // A string that is not a hash answers the same 404 as an unknown run, without asking the
    // store.
    if (!is_sha256_hex(sha)) return error_answer(404, "no such run");
    if (!recording) {
        const std::optional<RunEntry> entry = board.store.find_run(sha);
        if (!entry) return error_answer(404, "no such run");
        json run = run_json(*entry);
        run["board_title"] = board_title(entry->board);
        return json_answer(200, run);
    }
    const std::optional<std::vector<std::uint8_t>> bytes = board.store.recording(sha);
    if (!bytes) return error_answer(404, "no such run");
    HttpResponse response;
    response.content_type = "application/octet-stream";
    response.body.assign(bytes->begin(), bytes->end());
    // Its address is its hash: these bytes never change.
    response.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + sha + ".qfr\"");
    add_safety_headers(response);
    return response;
}

// ---- Pages and files ---------------------------------------------------------------------

HttpResponse file_answer(ServedFile served) {
    // A 404 from the site becomes the API's JSON error. Every other status is passed on with the
    // site's own type, body and headers.
    if (served.status == 404) return error_answer(404, "no such file");
    HttpResponse response;
    response.status = served.status;
    response.content_type = std::move(served.content_type);
    response.body = std::move(served.body);
    response.headers = std::move(served.headers);
    add_safety_headers(response);
    return response;
}

// The same answer as file_answer, with a Content-Security-Policy added on top.
HttpResponse board_page_answer(ServedFile served) {
    HttpResponse response = file_answer(std::move(served));
    // The page runs its own script and style and nothing else, and talks
    // only to this server.
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                  "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    return response;
}

// ---- The boards read a second ago ------------------------------------------------------

std::optional<HttpResponse> cached_answer(Board& board, const std::string& address) {
    // An expired entry is not removed here. It stays until its address is stored again or the map
    // is cleared.
    const std::lock_guard lock(board.boards_read.mutex);
    const auto found = board.boards_read.answers.find(address);
    if (found == board.boards_read.answers.end() || found->second.until < board.steady_now()) return std::nullopt;
    // The response is copied out while the lock is held, so the caller never shares it with the
    // cache.
    return *found->second.response;
}

void keep_answer(Board& board, const std::string& address, const HttpResponse& response) {
    // Only 200s are kept, so an error is worked out again on the next request.
    if (response.status != 200) return;
    const std::lock_guard lock(board.boards_read.mutex);
    // Addresses a client makes up are many: past the limit, start afresh.
    if (board.boards_read.answers.size() >= MOST_CACHED_ANSWERS) board.boards_read.answers.clear();
    board.boards_read.answers[address] = {board.steady_now() + CACHED_SECONDS,
                                          std::make_shared<const HttpResponse>(response)};
}

// Called after a new entry is stored, so this server's next read of a board shows it at once.
void forget_answers(Board& board) {
    const std::lock_guard lock(board.boards_read.mutex);
    board.boards_read.answers.clear();
}

template <typename Answer>
HttpResponse through_cache(Board& board, const HttpRequest& request, Answer answer) {
    // The key is the raw path and raw query, so "?limit=5" and "?limit=05" are stored separately
    // even though they give the same page. Lookup and store are separate locked steps: two
    // requests that miss together both compute, and the later one's answer is kept.
    const std::string address = request.raw_path + "?" + request.raw_query;
    if (std::optional<HttpResponse> kept = cached_answer(board, address)) return *kept;
    HttpResponse response = answer();
    keep_answer(board, address, response);
    return response;
}

HttpResponse api_answer(Board& board, const HttpRequest& request, const std::string& path, const Query& query) {
    const bool reading = request.method == "GET" || request.method == "HEAD";
    if (path == "/api/runs") {
        // /api/runs takes only POST; a GET there answers 405.
        if (request.method != "POST") return error_answer(405, "post a recording here");
        HttpResponse posted = post_run(board, request, query);
        if (posted.status == 201) forget_answers(board);
        return posted;
    }
    if (!reading) return error_answer(405, "only GET here");
    // Only board listings pass through the cache. Run and recording answers go to the store each
    // time.
    if (path == "/api/boards") return through_cache(board, request, [&] { return boards_answer(board); });
    if (path.starts_with("/api/boards/"))
        return through_cache(board, request, [&] { return board_answer(board, path.substr(12), query); });
    // substr(10) drops "/api/runs/", leaving the hash, which may carry ".qfr".
    if (path.starts_with("/api/runs/")) return run_answer(board, path.substr(10));
    return error_answer(404, "no such address");
}

HttpResponse answer_checked(Board& board, const HttpRequest& request) {
    // The leading '/' is checked on the raw path, before any escape is decoded.
    if (request.raw_path.empty() || request.raw_path.front() != '/') return error_answer(400, "a malformed address");
    // In a path, '+' stays '+'; only in the query is it a space.
    const std::optional<std::string> path = percent_decoded(request.raw_path, false);
    const std::optional<Query> query = parse_query(request.raw_query);
    if (!path || !query) return error_answer(400, "a malformed address");
    const bool reading = request.method == "GET" || request.method == "HEAD";
    // With the board on, every method on "/api" or "/api/..." goes to api_answer. With it off,
    // these paths fall through to the site like any other file.
    if (board.config.board_on && (path->starts_with("/api/") || *path == "/api"))
        return api_answer(board, request, *path, *query);
    if (!reading) return error_answer(405, "only GET here");
    // The board's page is tried before the site, so it is served even when the site has a file at
    // the same path.
    if (board.config.board_on)
        if (std::optional<ServedFile> page = board_page_file(*path)) return board_page_answer(std::move(*page));
    if (board.config.site_root)
        return file_answer(site_file(*board.config.site_root, *path, request.accept_encoding, request.if_none_match));
    return error_answer(404, "no such file");
}

}  // namespace

// An escape needs two characters after '%': in "%4", i+2 equals the size, so decoding fails. A NUL
// is refused whether it came raw or as "%00".
std::optional<std::string> percent_decoded(std::string_view text, bool plus_is_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // For example, "%2F" gives 2*16+15 = 47, which is '/'. The decoded character then goes
            // through the same NUL check as any other.
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            c = ' ';
        }
        if (c == '\0') return std::nullopt;
        decoded += c;
    }
    return decoded;
}

// Only StoreFailure and bad_alloc become 503s here; any other exception passes on to the caller.
HttpResponse answer_request(Board& board, const HttpRequest& request) {
    HttpResponse response;
    try {
        response = answer_checked(board, request);
    } catch (const StoreFailure&) {
        response = error_answer(503, "the board's database cannot be reached: try again later");
    } catch (const std::bad_alloc&) {
        response = error_answer(503, "the board is out of memory: try again later");
    }
    return response;
}
