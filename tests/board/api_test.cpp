// The board's answers, request by request, in this process: what counts,
// names and keys, the same bytes twice, and hostile requests, each with the
// status a client can act on.
#include "board/api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/names.h"
#include "board/rules.h"
#include "board_support.h"

namespace {

using namespace board_test;
using nlohmann::json;

// Parsing with no callback and exceptions turned off gives a discarded value for a body that is
// not JSON, so a bad body fails the comparisons that follow instead of throwing out of the test.
json body_of(const HttpResponse& response) { return json::parse(response.body, nullptr, false); }

// Each test gets its own InProcessBoard: a fresh SQLite file in a scratch folder, its own clocks
// and upload limits. Nothing posted in one test is seen by another.
class BoardAnswers : public ::testing::Test {
protected:
    InProcessBoard in_process;
    Board& board = in_process.board;
    // Requests go straight to answer_request with no socket, so fields such as the client address,
    // the raw query and the player key are set directly on the request.
    HttpResponse ask(const HttpRequest& request) { return answer_request(board, request); }
};

// The corpus's games that ended by themselves count with their verdict's
// numbers; the rest are refused with their reason, and nothing is stored.
TEST_F(BoardAnswers, WhatCountsIsWhatTheReplayProves) {
    struct Case {
        const char* recording;
        int status;
        // An empty reason means the recording is expected to count with 201; any other text is the
        // reason a 422 must carry.
        const char* reason;  // empty: it counts
    };
    const Case cases[] = {
        {"rows_and_levels", 201, ""},
        {"bombs_blast", 201, ""},
        {"bouncing", 201, ""},
        {"practice_smallest", 422, "a practice game never counts"},
        {"quit_esc", 422, "the game was quit"},
        {"cut_in_event", 422, "the recording is cut short"},
        {"damaged_shape", 422, "the recording is damaged"},
        {"stall_at_landing", 422, "the replay stalled: the recording does not follow the game"},
        {"bad_magic", 422, "not a recording of the game"},
        {"no_first_spawn", 422, "the recording holds no piece"},
    };
    for (const Case& c : cases) {
        // Each case reads two files from the corpus: the recording and the verdict JSON kept
        // beside it under the same name.
        const std::vector<std::uint8_t> recording = corpus_recording(c.recording);
        const HttpResponse response = ask(post(recording, "PLAYER"));
        EXPECT_EQ(response.status, c.status) << c.recording << ": " << response.body;
        const json answer = body_of(response);
        const json verdict = json::parse(corpus_verdict(c.recording));
        // A counted run must report the verdict file's score, lines, level and pieces. It must
        // also report the hash of the posted bytes.
        if (c.status == 201) {
            EXPECT_EQ(answer["score"], verdict["score"]) << c.recording;
            EXPECT_EQ(answer["lines"], verdict["lines"]) << c.recording;
            EXPECT_EQ(answer["level"], verdict["level"]) << c.recording;
            EXPECT_EQ(answer["pieces"], verdict["pieces"]) << c.recording;
            EXPECT_EQ(answer["sha256"], sha256_hex(recording));
            // The line the command gives, naming the file by its hash.
            json line = verdict;
            // The expected verdict line is the corpus verdict with "file" set to the recording's
            // hash plus ".qfr".
            line["file"] = sha256_hex(recording) + ".qfr";
            EXPECT_EQ(answer["verdict"], line) << c.recording;
        } else {
            EXPECT_EQ(answer["reason"], c.reason) << c.recording;
            // A refused recording must leave no run under its hash, so reading it back by that
            // hash gives 404.
            EXPECT_EQ(ask(get("/api/runs/" + sha256_hex(recording))).status, 404) << c.recording << " was stored";
        }
    }
}

// Every recording of the replay corpus posted: a game that ended by itself
// and is no practice counts with its verdict's score; every other gets 422
// (an empty file 400) and stores nothing.
TEST_F(BoardAnswers, EveryRecordingOfTheCorpusIsJudgedByItsVerdict) {
    for (const auto& entry : fs::directory_iterator(QF_REPLAY_CORPUS)) {
        // Only .qfr files are posted; the .verdict files and anything else in the folder are
        // skipped.
        if (entry.path().extension() != ".qfr") continue;
        const std::string name = entry.path().stem().string();
        const std::vector<std::uint8_t> recording = corpus_recording(name);
        const json verdict = json::parse(corpus_verdict(name));
        // Practice is read from byte 37 only when the recording is longer than 37 bytes. A short
        // or empty recording is judged by its verdict alone.
        const bool practice = recording.size() > 37 && recording[37] != 0;
        const bool counts = verdict["ended_by"] == "end_marker" && !practice;
        const HttpResponse response = ask(post(recording, "CORPUS"));
        // An empty body is expected to be refused with 400 before any replay. Otherwise the
        // expected status is 201 when it counts and 422 when it does not.
        EXPECT_EQ(response.status, recording.empty() ? 400 : counts ? 201 : 422) << name << ": " << response.body;
        if (counts) {
            EXPECT_EQ(body_of(response)["score"], verdict["score"]) << name;
        }
    }
}

// A byte changed anywhere in a game's events makes another recording, with
// a verdict of its own: what the board takes of it is that verdict, never
// the score the game had.
TEST_F(BoardAnswers, AChangedByteGetsItsOwnVerdict) {
    const std::vector<std::uint8_t> game = corpus_recording("rows_and_levels");
    // The changes start at byte 329 (129 + 10 × 20) and step by 3: bytes 329, 332, 335 and so on,
    // to the end of the game.
    const std::size_t events_at = 129 + 10 * 20;
    for (std::size_t at = events_at; at < game.size(); at += 3) {
        std::vector<std::uint8_t> changed = game;
        // XOR with a nonzero constant always changes the byte, so every pass posts bytes that
        // differ from the original game.
        changed[at] ^= 0x25;
        const HttpResponse response = ask(post(changed, "CHANGED"));
        // A changed recording may be refused, but only with 422. If it counts, its numbers are
        // checked against a replay of the changed bytes.
        if (response.status != 201) {
            EXPECT_EQ(response.status, 422) << at;
            continue;
        }
        // The expected outcome comes from calling recording_verdict here on the same changed
        // bytes, independently of the board's answer.
        const std::optional<PlaybackOutcome> verdict = recording_verdict(changed);
        ASSERT_TRUE(verdict) << at;
        EXPECT_EQ(body_of(response)["score"], verdict->score) << at;
        EXPECT_EQ(body_of(response)["lines"], verdict->lines_cleared) << at;
    }
}

// Recordings the replay follows but the game could not have made: pieces
// its rules do not deal, a field it does not start with, settings its
// screens cannot make, a start no level has.
TEST_F(BoardAnswers, WhatTheGameCouldNotHaveMadeIsRefused) {
    struct Case {
        const char* what;
        // A captureless lambda converts to this plain function pointer, so every case can live in
        // one array.
        void (*change)(OnePieceGame&);
        const char* reason;  // empty: it counts
    };
    // The first case leaves the one-piece game untouched, which sets the baseline of 201 with
    // score 1. Every other case alters exactly one thing.
    const Case cases[] = {
        {"the game's own", [](OnePieceGame&) {}, ""},
        {"a shape the settings leave out", [](OnePieceGame& g) { g.shape = 18; }, "a piece these rules do not deal"},
        {"a shape the settings deal", [](OnePieceGame& g) { g.shape = 17; }, ""},
        {"a block in the top row",
         [](OnePieceGame& g) {
             g.field[19] = 0;
             g.field[0] = 12;
         },
         "a starting field the game does not make"},
        {"a starting row's block",
         [](OnePieceGame& g) {
             g.settings.starting_rows = 1;
             g.field[19] = 12;
         },
         ""},
        {"a colour no starting row has",
         [](OnePieceGame& g) {
             g.settings.starting_rows = 1;
             g.field[19] = 200;
         },
         "a starting field the game does not make"},
        {"seven starting rows", [](OnePieceGame& g) { g.settings.starting_rows = 7; }, "settings the game cannot make"},
        {"a first fall delay no level has", [](OnePieceGame& g) { g.fall_delay = 99; },
         "a start the game does not make"},
        {"practice", [](OnePieceGame& g) { g.practice = 1; }, "a practice game never counts"},
    };
    for (const Case& c : cases) {
        OnePieceGame game;
        c.change(game);
        const HttpResponse response = ask(post(game.bytes(), "PLAYER"));
        const json answer = body_of(response);
        // With no reason given, the altered game must still count with the one-piece game's score
        // of 1. Otherwise it must give 422 with that exact reason.
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(response.status, 201) << c.what << ": " << response.body;
            EXPECT_EQ(answer["score"], 1) << c.what;
        } else {
            EXPECT_EQ(response.status, 422) << c.what << ": " << response.body;
            EXPECT_EQ(answer["reason"], c.reason) << c.what;
        }
    }
}

TEST_F(BoardAnswers, TheSameBytesTwiceAreOneEntry) {
    const std::vector<std::uint8_t> recording = corpus_recording("level_03");
    const HttpResponse first = ask(post(recording, "FIRST"));
    ASSERT_EQ(first.status, 201);
    // The second post uses a different name and a different key. The 200 must still return the
    // first entry's name and upload time unchanged.
    const HttpResponse again = ask(post(recording, "SECOND", KEY_B));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(body_of(again)["name"], "FIRST");
    EXPECT_EQ(body_of(again)["uploaded_at"], body_of(first)["uploaded_at"]);
    // The board's key is taken from the first answer. With all=1 the page lists every run rather
    // than each name's best, and it still holds one.
    const json board_page = body_of(ask(get("/api/boards/" + body_of(first)["board"].get<std::string>(), "all=1")));
    EXPECT_EQ(board_page["runs"].size(), 1u);
}

// A name belongs to the first key that posted with it, whatever its case.
TEST_F(BoardAnswers, ANameBelongsToItsFirstKey) {
    const std::vector<std::uint8_t> recording = corpus_recording("level_05");
    // Each titled copy has different bytes and so a different hash. Every post is a new upload
    // rather than the 200 a repeated recording gets.
    ASSERT_EQ(ask(post(titled_copy(recording, 1), "Miner")).status, 201);
    EXPECT_EQ(ask(post(titled_copy(recording, 2), "Miner")).status, 201) << "the same key again";
    // The same name from KEY_B is expected to be refused in any case and with surrounding escaped
    // spaces. The test therefore relies on names being compared after decoding, ignoring case and
    // outer spaces.
    for (const char* name : {"Miner", "MINER", "%20miner%20"}) {
        const HttpResponse taken = ask(post(titled_copy(recording, 3), name, KEY_B));
        EXPECT_EQ(taken.status, 403) << name;
        EXPECT_EQ(body_of(taken)["error"], "name taken") << name;
    }
}

// Each malformed request has its status and a message; none reaches the
// replay or the store.
TEST_F(BoardAnswers, MalformedRequestsAreRefused) {
    const std::vector<std::uint8_t> recording = corpus_recording("level_07");
    struct Case {
        const char* what;
        HttpRequest request;
        int status;
    };
    // Every case starts from a valid post and applies a single change, so the status it gets can
    // only come from that one field.
    auto with = [&](auto change) {
        HttpRequest request = post(recording, "PLAYER");
        change(request);
        return request;
    };
    // With the limit at 4096, the "too large" body resized to 4097 bytes is exactly one byte over
    // and must give 413.
    board.config.max_recording_bytes = 4096;
    const Case cases[] = {
        {"no name", with([](HttpRequest& r) { r.raw_query = ""; }), 400},
        {"an empty name", with([](HttpRequest& r) { r.raw_query = "name="; }), 400},
        {"only spaces", with([](HttpRequest& r) { r.raw_query = "name=%20%20"; }), 400},
        {"19 characters", with([](HttpRequest& r) { r.raw_query = "name=ABCDEFGHIJKLMNOPQRS"; }), 400},
        {"a control character", with([](HttpRequest& r) { r.raw_query = "name=A%0AB"; }), 400},
        {"a letter the font lacks", with([](HttpRequest& r) { r.raw_query = "name=%C3%A9"; }), 400},
        {"a NUL", with([](HttpRequest& r) { r.raw_query = "name=A%00B"; }), 400},
        {"a bad escape", with([](HttpRequest& r) { r.raw_query = "name=A%G0"; }), 400},
        {"no key", with([](HttpRequest& r) { r.player_key = ""; }), 400},
        {"a short key", with([](HttpRequest& r) { r.player_key = "short"; }), 400},
        {"a key with a space", with([](HttpRequest& r) { r.player_key = KEY_A.substr(0, 30) + " x"; }), 400},
        {"no body", with([](HttpRequest& r) { r.body.clear(); }), 400},
        {"too large", with([](HttpRequest& r) { r.body.resize(4097); }), 413},
        {"GET to post", with([](HttpRequest& r) { r.method = "GET"; }), 405},
        {"PUT", with([](HttpRequest& r) { r.method = "PUT"; }), 405},
        {"DELETE a board", with([](HttpRequest& r) {
             r.method = "DELETE";
             r.raw_path = "/api/boards";
         }),
         405},
        {"no such address", with([](HttpRequest& r) {
             r.method = "GET";
             r.raw_path = "/api/nothing";
         }),
         404},
        {"a NUL in the path", with([](HttpRequest& r) {
             r.method = "GET";
             r.raw_path = "/%00";
         }),
         400},
        {"no slash", with([](HttpRequest& r) {
             r.method = "GET";
             r.raw_path = "board";
         }),
         400},
    };
    // Each case must get its own status and a JSON body holding an "error" field.
    for (const Case& c : cases) {
        const HttpResponse response = ask(c.request);
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        EXPECT_TRUE(body_of(response).contains("error")) << c.what;
    }
    // The first listed board still shows 0 runs after every case, so none of the malformed
    // requests was stored.
    EXPECT_EQ(body_of(ask(get("/api/boards")))["boards"][0]["runs"], 0) << "nothing was stored";
}

// Reading: bad keys, hashes and pages are 404 or 400, never a crash.
TEST_F(BoardAnswers, ReadingTakesOnlyWhatItKnows) {
    // level_01 is stored first so that its hash names a real run. The default rule set's key names
    // a real board for the paging cases.
    const std::string sha = sha256_hex(corpus_recording("level_01"));
    ASSERT_EQ(ask(post(corpus_recording("level_01"), "PLAYER")).status, 201);
    const std::string key = rule_set_key(default_rule_set());
    struct Case {
        std::string path, query;
        int status;
    };
    // The hash with ".qfr" is accepted, while 64 zeros and a 63-character prefix are unknown.
    // Traversal paths, raw or percent-escaped, must answer 404. Limits of 0 and 201, a negative
    // offset, an exponent and a 2000-digit number must answer 400.
    const Case cases[] = {
        {"/api/boards", "", 200},
        {"/api/runs/" + sha, "", 200},
        {"/api/runs/" + sha + ".qfr", "", 200},
        {"/api/runs/" + std::string(64, '0'), "", 404},
        {"/api/runs/" + sha.substr(0, 63), "", 404},
        {"/api/runs/../../etc/passwd", "", 404},
        {"/api/runs/%2e%2e%2fboard.sqlite", "", 404},
        {"/api/boards/nonsense", "", 404},
        {"/api/boards/" + key, "limit=0", 400},
        {"/api/boards/" + key, "limit=201", 400},
        {"/api/boards/" + key, "offset=-1", 400},
        {"/api/boards/" + key, "limit=1e3", 400},
        {"/api/boards/" + key, "limit=" + std::string(2000, '9'), 400},
        {"/board", "", 200},
        {"/", "", 404},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(get(c.path, c.query)).status, c.status) << c.path << "?" << c.query;
    const HttpResponse bytes = ask(get("/api/runs/" + sha + ".qfr"));
    // The ".qfr" form returns the stored bytes themselves: hashing them gives back the run's hash.
    EXPECT_EQ(sha256_hex(std::vector<std::uint8_t>(bytes.body.begin(), bytes.body.end())), sha);
}

// A name holding SQL or markup is kept and given back as the text it is;
// the table keeps a spreadsheet from reading it as a formula.
TEST_F(BoardAnswers, NamesAreTextWhereverTheyGo) {
    const std::vector<std::uint8_t> recording = corpus_recording("level_08");
    const char* names[] = {"');DROP TABLE x;--", "<script>x</script>", "=HYPERLINK(1)"};
    // The counter gives each name a distinct titled copy, starting from 1, so every post is a new
    // upload.
    std::uint32_t copy = 0;
    for (const char* name : names) {
        // The post starts with an empty name and the query is then rebuilt by hand. Every byte of
        // the name is percent-escaped, so ';', '<' and '=' reach the name decoder only as escapes.
        HttpRequest request = post(titled_copy(recording, ++copy), "");
        request.raw_query = "name=";
        for (const char c : std::string(name)) {
            char escape[4];
            // "%%%02X" writes '%' and two hex digits, so '<' becomes "%3C". Those three characters
            // plus the terminator fill the 4-byte buffer exactly.
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
            request.raw_query += escape;
        }
        const HttpResponse response = ask(request);
        ASSERT_EQ(response.status, 201) << name << ": " << response.body;
        // Read back through its run, the name must equal the original text byte for byte.
        EXPECT_EQ(body_of(ask(get("/api/runs/" + body_of(response)["sha256"].get<std::string>())))["name"], name);
    }
    const std::string key = body_of(ask(get("/api/boards")))["boards"][0]["key"];
    const std::string csv = ask(get("/api/boards/" + key + ".csv")).body;
    EXPECT_NE(csv.find("\"');DROP TABLE x;--\""), std::string::npos) << csv;
    // In the CSV each name sits in quotes. The formula-like name is expected with a leading
    // apostrophe inside those quotes.
    EXPECT_NE(csv.find("\"'=HYPERLINK(1)\""), std::string::npos) << csv;
    const HttpResponse page = ask(get("/board"));
    bool has_policy = false;
    // The /board page must send a Content-Security-Policy header whose value includes "script-src
    // 'self'".
    for (const auto& [name, value] : page.headers)
        has_policy =
            has_policy || (name == "Content-Security-Policy" && value.find("script-src 'self'") != std::string::npos);
    EXPECT_TRUE(has_policy);
}

// Ranks: by score, then rows, then the earlier upload; each name's best by
// default, every run on request.
TEST_F(BoardAnswers, TheBoardRanksByScoreRowsAndTime) {
    // Three games of one board with different scores.
    const std::vector<std::uint8_t> low = corpus_recording("level_01");  // 46
    // The titled copy keeps the same score of 46 but is uploaded later. The third post is another
    // copy under EARLY, so EARLY has two runs.
    const std::vector<std::uint8_t> high = titled_copy(low, 7);          // 46, later
    ASSERT_EQ(ask(post(low, "EARLY")).status, 201);
    ASSERT_EQ(ask(post(high, "LATE", KEY_B)).status, 201);
    ASSERT_EQ(ask(post(titled_copy(low, 8), "EARLY")).status, 201);
    const std::string key = body_of(ask(get("/api/runs/" + sha256_hex(low))))["board"];
    const json best = body_of(ask(get("/api/boards/" + key)));
    // By default each name shows its best run, so EARLY's two runs give one row. On equal score
    // and rows, EARLY ranks first because it was uploaded earlier.
    ASSERT_EQ(best["runs"].size(), 2u);
    EXPECT_EQ(best["runs"][0]["name"], "EARLY");
    EXPECT_EQ(best["runs"][0]["rank"], 1);
    EXPECT_EQ(best["runs"][1]["name"], "LATE");
    EXPECT_EQ(best["runs"][1]["rank"], 2);
    EXPECT_EQ(body_of(ask(get("/api/boards/" + key, "all=1")))["runs"].size(), 3u);
    // With offset 2 and limit 1 the single run returned has rank 3. Ranks count from the head of
    // the full list, not from the head of the page.
    EXPECT_EQ(body_of(ask(get("/api/boards/" + key, "all=1&offset=2&limit=1")))["runs"][0]["rank"], 3);
}

// Uploads from one address are limited; reading is not.
TEST_F(BoardAnswers, TooManyUploadsWaitTheirTurn) {
    // With this limit the test expects two uploads to pass from one address and a third to be told
    // to wait ten seconds.
    board.uploads.limit = {6, 2};
    const std::vector<std::uint8_t> recording = corpus_recording("level_09");
    EXPECT_EQ(ask(post(titled_copy(recording, 1), "PLAYER")).status, 201);
    EXPECT_EQ(ask(post(titled_copy(recording, 2), "PLAYER")).status, 201);
    const HttpResponse refused = ask(post(titled_copy(recording, 3), "PLAYER"));
    EXPECT_EQ(refused.status, 429);
    bool told_when = false;
    for (const auto& [name, value] : refused.headers) told_when = told_when || (name == "Retry-After" && value == "10");
    EXPECT_TRUE(told_when) << "one upload every ten seconds";
    HttpRequest elsewhere = post(titled_copy(recording, 3), "PLAYER");
    // The same third copy from another client address succeeds, so each address is limited on its
    // own.
    elsewhere.client = "192.0.2.2";
    EXPECT_EQ(ask(elsewhere).status, 201) << "another address has its own bucket";
    // The fixture's steady_now returns this field, so adding 10 moves the board's steady clock ten
    // seconds forward.
    in_process.steady += 10;
    EXPECT_EQ(ask(post(titled_copy(recording, 4), "PLAYER")).status, 201);
    // A read right after the uploads still answers 200, because reads are not counted against the
    // limit.
    EXPECT_EQ(ask(get("/api/boards")).status, 200);
}

// A worker that failed refuses its upload with 422, a pool with no free
// worker answers 503; neither stores anything.
TEST_F(BoardAnswers, AFailedOrBusyVerdictStoresNothing) {
    const std::vector<std::uint8_t> recording = corpus_recording("level_10");
    for (const auto& [status, expected] :
         {std::pair{VerifyStatus::FAILED, 422}, std::pair{VerifyStatus::UNAVAILABLE, 503}}) {
        // The stub replaces the board's verifier and returns only the status, with no verdict. The
        // init-capture copies the status from the loop's pair into the stub.
        board.verify = [status = status](std::span<const std::uint8_t>) { return Verification{status, std::nullopt}; };
        EXPECT_EQ(ask(post(recording, "PLAYER")).status, expected);
    }
    // After both the failed and the busy answer, the recording's hash still has no run.
    EXPECT_EQ(ask(get("/api/runs/" + sha256_hex(recording))).status, 404);
}

}  // namespace
