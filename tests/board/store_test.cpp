// The board's store: one table of cases, run against SQLite in a file and
// against a real PostgreSQL the tests start themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>

#include "board/postgres_cluster.h"
#include "board/store.h"

namespace fs = std::filesystem;

// What a failure shows of the store's records.
void PrintTo(const RunEntry& entry, std::ostream* out) {
    *out << "{" << entry.sha256.substr(56) << " " << entry.name << " on " << entry.board << ": " << entry.score << "/"
         << entry.lines << "}";
}
void PrintTo(const RankedEntry& ranked, std::ostream* out) {
    *out << "#" << ranked.rank << " ";
    PrintTo(ranked.entry, out);
}
void PrintTo(const BoardCount& count, std::ostream* out) {
    *out << "{" << count.board << ": " << count.runs << " runs, " << count.names << " names}";
}

namespace {

// How to test one kind of store.
struct StoreKind {
    std::string name;
    std::function<std::string()> missing;  // why it cannot be tested here; empty when it can
    // A new empty place for a store (a file in `directory`, a database).
    std::function<std::string(const fs::path& directory)> make_place;
    std::function<BoardStore(const std::string& place)> open;
    std::string nowhere;  // a place no store can be opened on
    // Ends the connections to the place as a restarted server would; none for SQLite.
    std::function<void(const std::string& place)> end_connections;
};

void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

const StoreKind SQLITE = {
    "SQLite",
    [] { return std::string(); },
    [](const fs::path& directory) {
        static int files = 0;
        return (directory / ("board-" + std::to_string(++files) + ".sqlite")).string();
    },
    open_sqlite_store,
    "/nonexistent-quarryfall/board.sqlite",
    {},
};

const StoreKind POSTGRES = {
    "PostgreSQL",
    postgres_missing,
    [](const fs::path&) { return make_postgres_database(); },
    open_postgres_store,
    "host=/nonexistent-quarryfall dbname=board connect_timeout=2",
    end_postgres_connections,
};

// A post as a case writes it; the rest of the run follows from its bytes.
struct Post {
    int bytes;  // which recording: its sha256 and its bytes follow from it
    const char* name;
    const char* key;
    std::uint32_t score = 100;
    std::int32_t lines = 10;
    const char* board = "b";
    const char* name_key = nullptr;  // the name in lower case unless given
};

std::string sha_of(int bytes) {
    char sha[65];
    std::snprintf(sha, sizeof sha, "%064x", bytes);
    return sha;
}

std::vector<std::uint8_t> recording_of(int bytes) {
    std::vector<std::uint8_t> recording = {'Q', 'F', 'R', static_cast<std::uint8_t>(bytes), 0};
    recording.resize(recording.size() + static_cast<std::size_t>(bytes % 7), 0x5A);
    return recording;
}

NewRun new_run(const Post& post) {
    NewRun run;
    run.entry.sha256 = sha_of(post.bytes);
    run.entry.name = post.name;
    run.entry.board = post.board;
    run.entry.score = post.score;
    run.entry.lines = post.lines;
    run.entry.level = post.lines / 10;
    run.entry.pieces = post.bytes * 3;
    run.entry.uploaded_at = 1'800'000'000 + post.bytes;
    run.entry.verdict_line = "game over, score " + std::to_string(post.score);
    // The caller gives the name's key: here the name in lower case.
    run.name_key = post.name;
    std::transform(run.name_key.begin(), run.name_key.end(), run.name_key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (post.name_key) run.name_key = post.name_key;
    run.player_key_hash = std::string("hash of ") + post.key;
    run.recording = recording_of(post.bytes);
    return run;
}

class StoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (const std::string why = GetParam().missing(); !why.empty()) GTEST_SKIP() << why;
        directory_ = fs::temp_directory_path() / ("quarryfall-store-" + std::to_string(getpid()));
        fs::create_directories(directory_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!directory_.empty()) fs::remove_all(directory_, ignored);
    }
    // A new empty place, and a store opened on it. Without a place the test
    // ends: a store opened on "" would look for the machine's own server.
    std::string make_place() {
        const std::string place = GetParam().make_place(directory_);
        if (place.empty()) throw std::runtime_error("no place for a store");
        return place;
    }
    BoardStore open_fresh() { return GetParam().open(make_place()); }

    fs::path directory_;
};

}  // namespace

namespace {

// A step of a case of posts and moderation, with what it must answer.
struct Step {
    enum Kind { POST, HIDE, BLOCK } kind = POST;
    Post post{0, "", ""};    // POST; HIDE hides post.bytes
    AddResult result{};      // POST
    std::int64_t rank = 0;   // POST, when the answer has a rank
    const char* name_key{};  // BLOCK
    bool answer = false;     // HIDE, BLOCK
};

Step post(Post post, AddResult result, std::int64_t rank = 0) { return {Step::POST, post, result, rank}; }
Step hide(int bytes, bool answer) { return {Step::HIDE, {bytes, "", ""}, {}, 0, nullptr, answer}; }
Step block(const char* name_key, bool answer) { return {Step::BLOCK, {0, "", ""}, {}, 0, name_key, answer}; }

struct PostCase {
    const char* title;
    std::vector<Step> steps;
};

using enum AddResult;

// clang-format off
const std::vector<PostCase> POST_CASES = {
    {"a name is its first key's", {
        post({1, "Ann", "k1"}, ADDED, 1),
        post({2, "Ann", "k2"}, NAME_TAKEN),
        post({2, "Ann", "k1"}, ADDED, 1),  // a name's own runs do not push it down
        post({3, "Bob", "k2", 50}, ADDED, 2)}},
    {"the same bytes again are the first run, whoever posts them", {
        post({1, "Ann", "k1", 100}, ADDED, 1),
        post({2, "Bob", "k2", 200}, ADDED, 1),
        post({1, "Cat", "k3", 900}, ALREADY_THERE, 2),  // Ann's run, at Ann's place
        post({1, "Ann", "k1"}, ALREADY_THERE, 2),
        post({4, "Cat", "k4", 300}, ADDED, 1)}},  // the second post claimed nothing
    {"names compare by the key the caller gives", {
        post({1, "Ann", "k1"}, ADDED, 1),
        post({2, "ANN", "k2"}, NAME_TAKEN),
        post({2, "ANN", "k2", 100, 10, "b", "ANN"}, ADDED, 2)}},
    {"a blocked name takes no post and shows no run", {
        post({1, "Ann", "k1", 300}, ADDED, 1),
        post({2, "Ann", "k1", 200}, ADDED, 1),
        post({3, "Bob", "k2", 100}, ADDED, 2),
        block("ann", true),
        post({4, "Ann", "k1", 900}, NAME_BLOCKED),
        post({1, "Bob", "k2"}, HIDDEN),
        post({5, "Bob", "k2", 50}, ADDED, 1),  // Ann's runs count no more
        block("ann", false),
        block("dan", true),  // ahead of its first post
        post({6, "Dan", "k3"}, NAME_BLOCKED),
        post({6, "Eve", "k3"}, ADDED, 2)}},  // under Bob's equal, the earlier
    {"a hidden run is gone for good, its name's next best stands", {
        post({1, "Ann", "k1", 300}, ADDED, 1),
        post({2, "Ann", "k1", 200}, ADDED, 1),
        post({3, "Bob", "k2", 250}, ADDED, 2),
        hide(1, true),
        post({4, "Cat", "k3", 220}, ADDED, 2),  // under Bob, above Ann's 200
        post({1, "Ann", "k1"}, HIDDEN),
        post({1, "Dan", "k4"}, HIDDEN),
        hide(99, false),
        post({5, "Ann", "k1", 100}, ADDED, 3)}},  // Ann's own 200 does not count
};
// clang-format on

// What the store must show after the steps so far.
struct Known {
    NewRun run;
    bool shown = true;
};

void check_shown(const BoardStore& store, const std::map<int, Known>& known) {
    for (const auto& [bytes, run] : known) {
        SCOPED_TRACE("the run of bytes " + std::to_string(bytes));
        const std::optional<RunEntry> found = store.find_run(run.run.entry.sha256);
        const std::optional<std::vector<std::uint8_t>> recording = store.recording(run.run.entry.sha256);
        if (run.shown) {
            EXPECT_EQ(found, run.run.entry);
            EXPECT_EQ(recording, run.run.recording);
        } else {
            EXPECT_EQ(found, std::nullopt);
            EXPECT_EQ(recording, std::nullopt);
        }
    }
}

void take_step(const BoardStore& store, const Step& step, std::map<int, Known>& known) {
    switch (step.kind) {
        case Step::POST: {
            const NewRun run = new_run(step.post);
            const Added added = store.add_run(run);
            EXPECT_EQ(added.result, step.result);
            if (step.result == ADDED || step.result == ALREADY_THERE) {
                EXPECT_EQ(added.rank, step.rank);
            }
            if (step.result == ADDED) {
                EXPECT_EQ(added.entry, run.entry);
                known.insert({step.post.bytes, {run}});
            }
            if (step.result == ALREADY_THERE) {
                EXPECT_EQ(added.entry, known.at(step.post.bytes).run.entry);
            }
            if (!known.contains(step.post.bytes)) {
                EXPECT_EQ(store.find_run(run.entry.sha256), std::nullopt);
            }
            break;
        }
        case Step::HIDE:
            EXPECT_EQ(store.hide_run(sha_of(step.post.bytes)), step.answer);
            if (step.answer) known.at(step.post.bytes).shown = false;
            break;
        case Step::BLOCK:
            EXPECT_EQ(store.block_name(step.name_key), step.answer);
            for (auto& [bytes, run] : known)
                if (run.run.name_key == step.name_key) run.shown = false;
            break;
    }
    check_shown(store, known);
}

TEST_P(StoreTest, PostsAndModerationAnswerAsTheCasesSay) {
    for (const PostCase& post_case : POST_CASES) {
        SCOPED_TRACE(post_case.title);
        const BoardStore store = open_fresh();
        std::map<int, Known> known;
        for (std::size_t i = 0; i < post_case.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            take_step(store, post_case.steps[i], known);
        }
    }
}

// A board with ties: by score, then rows, then the earlier upload.
// clang-format off
const std::vector<std::pair<Post, std::int64_t>> BOARD_POSTS = {  // and the rank the post is answered with
    {{1, "Ann", "k1", 100, 10}, 1},
    {{2, "Bob", "k2", 100, 12}, 1},   // more rows
    {{3, "Cat", "k3", 100, 10}, 3},   // Ann's equal came first
    {{4, "Ann", "k1", 150, 5}, 1},    // Ann's best now
    {{5, "Dan", "k4", 90, 50}, 4},
    {{6, "Bob", "k2", 100, 12}, 2},   // Bob's equal of his own: his first stays his best
    {{7, "Eve", "k5", 200, 0}, 1},    // taken off below
    {{8, "Ann", "k1", 500, 0, "Z"}, 1},  // "Z" sorts before "b", byte by byte
    {{9, "Eve", "k5", 10, 0, "c"}, 1},   // the only run of "c", taken off below
};

struct PageCase {
    BoardQuery query;
    std::vector<std::pair<std::int64_t, int>> ranks_and_bytes;
};

const std::vector<PageCase> PAGE_CASES = {
    {{"b", 50, 0, false}, {{1, 4}, {2, 2}, {3, 3}, {4, 5}}},
    {{"b", 2, 1, false}, {{2, 2}, {3, 3}}},
    {{"b", 50, 0, true}, {{1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 3}, {6, 5}}},
    {{"b", 2, 3, true}, {{4, 1}, {5, 3}}},
    {{"b", 50, 10, false}, {}},
    {{"b", 0, 0, true}, {}},
    {{"Z", 50, 0, false}, {{1, 8}}},
    {{"c", 50, 0, true}, {}},
    {{"nowhere", 50, 0, true}, {}},
};
// clang-format on

TEST_P(StoreTest, BoardsRankByScoreThenRowsThenTheEarlierUpload) {
    const BoardStore store = open_fresh();
    std::map<int, RunEntry> entries;
    for (const auto& [posted, rank] : BOARD_POSTS) {
        const Added added = store.add_run(new_run(posted));
        EXPECT_EQ(added.result, ADDED);
        EXPECT_EQ(added.rank, rank) << "the rank of bytes " << posted.bytes;
        entries[posted.bytes] = added.entry;
    }
    EXPECT_TRUE(store.block_name("eve"));
    const Added again = store.add_run(new_run({1, "Zed", "k9"}));
    EXPECT_EQ(again.result, ALREADY_THERE);
    EXPECT_EQ(again.rank, 2) << "Ann's first run, under Bob's best, Eve's gone";

    for (const PageCase& page_case : PAGE_CASES) {
        const BoardQuery& query = page_case.query;
        SCOPED_TRACE(query.board + (query.every_run ? " every run" : " best runs") + " limit " +
                     std::to_string(query.limit) + " offset " + std::to_string(query.offset));
        std::vector<RankedEntry> expected;
        for (const auto& [rank, bytes] : page_case.ranks_and_bytes) expected.push_back({rank, entries.at(bytes)});
        EXPECT_EQ(store.board_page(query), expected);
    }
    const std::vector<BoardCount> boards = {{"Z", 1, 1}, {"b", 6, 4}};
    EXPECT_EQ(store.boards(), boards);
}

// Text that would change a statement written with it, and bytes of every
// value, come back as they went in.
TEST_P(StoreTest, TextAndBytesComeBackExactly) {
    const BoardStore store = open_fresh();
    NewRun run = new_run({1, "", "k1"});
    run.entry.name = "Robert'); DROP TABLE runs;--";
    run.name_key = "robert'); drop table runs;--";
    run.entry.board = "b' OR '1'='1";
    run.entry.verdict_line = "\"quoted\" 'single' \\back\\ $1 ?1 :name %s \xC3\xA9\t<b>&amp;";
    run.entry.score = 4294967295u;
    run.entry.uploaded_at = 4102444800;
    run.player_key_hash = "'; DELETE FROM players; --";
    run.recording.clear();
    for (int value = 0; value < 256; ++value) run.recording.push_back(static_cast<std::uint8_t>(value));
    run.recording.push_back(0);

    const Added added = store.add_run(run);
    EXPECT_EQ(added.result, ADDED);
    EXPECT_EQ(added.entry, run.entry);
    EXPECT_EQ(store.find_run(run.entry.sha256), run.entry);
    EXPECT_EQ(store.recording(run.entry.sha256), run.recording);
    const std::vector<RankedEntry> page = {{1, run.entry}};
    EXPECT_EQ(store.board_page({run.entry.board, 50, 0, false}), page);
    const std::vector<BoardCount> boards = {{run.entry.board, 1, 1}};
    EXPECT_EQ(store.boards(), boards);

    NewRun other = new_run({2, "", "k2"});
    other.entry.name = run.entry.name;
    other.name_key = run.name_key;
    other.entry.verdict_line = "";
    EXPECT_EQ(store.add_run(other).result, NAME_TAKEN);
    other.player_key_hash = run.player_key_hash;
    EXPECT_EQ(store.add_run(other).result, ADDED);
    EXPECT_EQ(store.find_run(other.entry.sha256), other.entry);
    EXPECT_TRUE(store.block_name(run.name_key));
    EXPECT_EQ(store.boards(), std::vector<BoardCount>{});
}

// Eight threads post the same recordings in the same order, each with a key
// of its own, each recording under one of four names by turns: the same
// bytes meet under different names, and one name's first posts under
// different keys. One run per recording, one key per name.
TEST_P(StoreTest, PostsAtOnceGiveOneRunPerRecordingAndOneKeyPerName) {
    constexpr int THREADS = 8, RECORDINGS = 32, NAMES = 4;
    const BoardStore store = open_fresh();
    struct Answer {
        int bytes;
        int name;
        int thread;
        Added added;
    };
    std::vector<std::vector<Answer>> answers(THREADS);
    std::vector<std::string> failures(THREADS);
    std::latch ready(THREADS);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread) {
        threads.emplace_back([&, thread] {
            ready.arrive_and_wait();
            try {
                for (int bytes = 0; bytes < RECORDINGS; ++bytes) {
                    const int name = (bytes + thread) % NAMES;
                    const std::string name_text = "n" + std::to_string(name);
                    const std::string key = "k" + std::to_string(thread);
                    const Post posted{bytes, name_text.c_str(), key.c_str(), 1000u + static_cast<std::uint32_t>(bytes)};
                    answers[static_cast<std::size_t>(thread)].push_back(
                        {bytes, name, thread, store.add_run(new_run(posted))});
                }
            } catch (const StoreFailure& failure) {
                failures[static_cast<std::size_t>(thread)] = failure.what();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");

    std::map<int, std::vector<Answer>> added;  // by recording
    std::map<int, std::set<int>> owners;       // by name: the threads that added under it
    for (const std::vector<Answer>& of_thread : answers) {
        for (const Answer& answer : of_thread) {
            const AddResult result = answer.added.result;
            EXPECT_TRUE(result == ADDED || result == ALREADY_THERE || result == NAME_TAKEN);
            if (result != ADDED) continue;
            added[answer.bytes].push_back(answer);
            owners[answer.name].insert(answer.thread);
        }
    }
    for (const auto& [name, threads_of_name] : owners) EXPECT_EQ(threads_of_name.size(), 1u) << "name n" << name;
    std::set<std::string> added_shas;
    for (const auto& [bytes, adds] : added) {
        EXPECT_EQ(adds.size(), 1u) << "recording " << bytes;
        added_shas.insert(sha_of(bytes));
    }
    for (const std::vector<Answer>& of_thread : answers) {
        for (const Answer& answer : of_thread) {
            if (answer.added.result == ALREADY_THERE) {
                ASSERT_TRUE(added.contains(answer.bytes)) << "recording " << answer.bytes;
                EXPECT_EQ(answer.added.entry, added[answer.bytes].front().added.entry);
            }
            if (answer.added.result == NAME_TAKEN) {
                EXPECT_FALSE(owners[answer.name].contains(answer.thread)) << "an owner refused its own name";
            }
        }
    }
    EXPECT_FALSE(added.empty());
    std::set<std::string> shown;
    for (const RankedEntry& ranked : store.board_page({"b", 100, 0, true})) shown.insert(ranked.entry.sha256);
    EXPECT_EQ(shown, added_shas);
    const std::vector<BoardCount> boards = {
        {"b", static_cast<std::int64_t>(added.size()), static_cast<std::int64_t>(owners.size())}};
    EXPECT_EQ(store.boards(), boards);
}

// A process killed the moment add_run returned, its store never closed:
// a store opened afresh on the same place has the run.
TEST_P(StoreTest, AnAddedRunOutlivesItsProcess) {
    const std::string place = make_place();
    const NewRun run = new_run({1, "Ann", "k1"});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        char answer = 'n';
        try {
            if (GetParam().open(place).add_run(run).result == ADDED) answer = 'y';
        } catch (...) {}
        if (write(ends[1], &answer, 1) == 1) pause();  // killed here
        _exit(1);
    }
    close(ends[1]);
    char answer = 0;
    const bool answered = read(ends[0], &answer, 1) == 1;
    close(ends[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(answered && answer == 'y') << "the child could not add the run";
    const BoardStore fresh = GetParam().open(place);
    EXPECT_EQ(fresh.find_run(run.entry.sha256), run.entry);
    EXPECT_EQ(fresh.recording(run.entry.sha256), run.recording);
}

TEST_P(StoreTest, AConnectionTheServerEndedIsMadeAgain) {
    if (!GetParam().end_connections) GTEST_SKIP() << "an SQLite store has no server to end its connections";
    const std::string place = make_place();
    const BoardStore store = GetParam().open(place);
    const NewRun first = new_run({1, "Ann", "k1"});
    ASSERT_EQ(store.add_run(first).result, ADDED);
    GetParam().end_connections(place);
    EXPECT_EQ(store.find_run(first.entry.sha256), first.entry);
    GetParam().end_connections(place);
    EXPECT_EQ(store.add_run(new_run({2, "Ann", "k1"})).result, ADDED);
}

TEST_P(StoreTest, AStoreWhereNoneCanBeIsAFailure) {
    EXPECT_THROW((void)GetParam().open(GetParam().nowhere), StoreFailure);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(SQLITE, POSTGRES),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; });

}  // namespace
