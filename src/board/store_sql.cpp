#include "board/store_sql.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// clang-format off
constexpr std::array<const char*, SQL_STATEMENTS> STATEMENTS = {
    // RUN_BY_SHA: a RunEntry's columns in its order, as in the pages, then more
    "SELECT sha256, name, board, score, lines, level, pieces, uploaded_at, verdict_line, "
    "CASE WHEN hidden THEN 1 ELSE 0 END, id, name_key FROM runs WHERE sha256 = $1",
    // CLAIM_NAME: a name nobody has is claimed; the row stays locked for
    // the rest of the transaction, so every change to one name's runs waits
    // for the one before it.
    "INSERT INTO players (name_key, key_hash, blocked) VALUES ($1, $2, FALSE) "
    "ON CONFLICT (name_key) DO UPDATE SET key_hash = COALESCE(players.key_hash, excluded.key_hash) "
    "RETURNING key_hash, CASE WHEN blocked THEN 1 ELSE 0 END",
    // INSERT_RUN
    "INSERT INTO runs (sha256, name, name_key, board, score, lines, level, pieces, uploaded_at, verdict_line) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT (sha256) DO NOTHING RETURNING id",
    // INSERT_RECORDING
    "INSERT INTO recordings (sha256, bytes) VALUES ($1, $2) ON CONFLICT (sha256) DO NOTHING",
    // CLEAR_BEST: a best run is never hidden; saying so finds it by the
    // name's index rather than among the board's best runs
    "UPDATE runs SET best = FALSE WHERE name_key = $1 AND board = $2 AND best AND NOT hidden",
    // SET_BEST
    "UPDATE runs SET best = TRUE WHERE id = (SELECT r.id FROM runs AS r WHERE r.name_key = $1 AND r.board = $2 "
    "AND NOT r.hidden ORDER BY r.score DESC, r.lines DESC, r.id LIMIT 1)",
    // RANK_OF: the other names whose best run beats this one
    "SELECT 1 + COUNT(*) FROM runs WHERE board = $1 AND best AND name_key <> $2 AND score >= $3 "
    "AND (score > $3 OR lines > $4 OR (lines = $4 AND id < $5))",
    // PAGE_OF_BEST
    "SELECT sha256, name, board, score, lines, level, pieces, uploaded_at, verdict_line FROM runs "
    "WHERE board = $1 AND best ORDER BY score DESC, lines DESC, id LIMIT $2 OFFSET $3",
    // PAGE_OF_ALL
    "SELECT sha256, name, board, score, lines, level, pieces, uploaded_at, verdict_line FROM runs "
    "WHERE board = $1 AND NOT hidden ORDER BY score DESC, lines DESC, id LIMIT $2 OFFSET $3",
    // BOARDS: every name with a visible run on a board has one best run
    // there; both counted in the indexes alone
    "SELECT board, COUNT(*), (SELECT COUNT(*) FROM runs AS b WHERE b.board = runs.board AND b.best) "
    "FROM runs WHERE NOT hidden GROUP BY board ORDER BY board",
    // RECORDING
    "SELECT recordings.bytes FROM recordings JOIN runs ON runs.sha256 = recordings.sha256 "
    "WHERE recordings.sha256 = $1 AND NOT runs.hidden",
    // HIDE_RUN
    "UPDATE runs SET hidden = TRUE, best = FALSE WHERE sha256 = $1",
    // BLOCK_NAME
    "UPDATE players SET blocked = TRUE WHERE name_key = $1",
    // HIDE_RUNS_OF_NAME
    "UPDATE runs SET hidden = TRUE, best = FALSE WHERE name_key = $1 AND NOT hidden",
};

// STRICT holds each column to its type. The ids only grow (AUTOINCREMENT):
// the earlier upload has the smaller id.
constexpr std::array SQLITE_SCHEMA = {
    "CREATE TABLE IF NOT EXISTS players (name_key TEXT NOT NULL PRIMARY KEY, key_hash TEXT, "
    "blocked INTEGER NOT NULL DEFAULT FALSE) STRICT",
    "CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY AUTOINCREMENT, sha256 TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, name_key TEXT NOT NULL, board TEXT NOT NULL, score INTEGER NOT NULL, "
    "lines INTEGER NOT NULL, level INTEGER NOT NULL, pieces INTEGER NOT NULL, uploaded_at INTEGER NOT NULL, "
    "verdict_line TEXT NOT NULL, hidden INTEGER NOT NULL DEFAULT FALSE, best INTEGER NOT NULL DEFAULT FALSE) STRICT",
    "CREATE TABLE IF NOT EXISTS recordings (sha256 TEXT NOT NULL PRIMARY KEY, bytes BLOB NOT NULL) STRICT",
};

// The keys compare and sort byte by byte ("C"), as in SQLite, whatever the
// database's own collation.
constexpr std::array POSTGRES_SCHEMA = {
    "CREATE TABLE IF NOT EXISTS players (name_key TEXT COLLATE \"C\" PRIMARY KEY, key_hash TEXT COLLATE \"C\", "
    "blocked BOOLEAN NOT NULL DEFAULT FALSE)",
    "CREATE TABLE IF NOT EXISTS runs (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "sha256 TEXT COLLATE \"C\" NOT NULL UNIQUE, name TEXT NOT NULL, name_key TEXT COLLATE \"C\" NOT NULL, "
    "board TEXT COLLATE \"C\" NOT NULL, score BIGINT NOT NULL, lines BIGINT NOT NULL, level BIGINT NOT NULL, "
    "pieces BIGINT NOT NULL, uploaded_at BIGINT NOT NULL, verdict_line TEXT NOT NULL, "
    "hidden BOOLEAN NOT NULL DEFAULT FALSE, best BOOLEAN NOT NULL DEFAULT FALSE)",
    "CREATE TABLE IF NOT EXISTS recordings (sha256 TEXT COLLATE \"C\" PRIMARY KEY, bytes BYTEA NOT NULL)",
};

// `best` marks each name's best visible run on each board, so that a page
// of the names' best runs and a rank read only the runs they show or count.
// The indexes are partial: a board's page reads its visible runs, or its
// best runs, in the board's order; a rank is counted in the index of the
// best runs alone (hence its name_key, and best, without which SQLite reads
// each run); a name's runs are found for its best.
constexpr std::array INDEXES = {
    "CREATE INDEX IF NOT EXISTS runs_on_board ON runs (board, score DESC, lines DESC, id) WHERE NOT hidden",
    "CREATE INDEX IF NOT EXISTS best_runs_on_board ON runs (board, score DESC, lines DESC, id, name_key, best) "
    "WHERE best",
    "CREATE INDEX IF NOT EXISTS runs_of_name ON runs (name_key, board, score DESC, lines DESC, id) WHERE NOT hidden",
};
// clang-format on

std::int64_t number_of(const std::optional<std::string>& cell) {
    std::int64_t value = 0;
    if (!cell || std::from_chars(cell->data(), cell->data() + cell->size(), value).ec != std::errc{})
        throw StoreFailure("the database gave no number where one belongs");
    return value;
}

// The first columns of RUN_BY_SHA and of a page.
RunEntry entry_of(const SqlRow& row) {
    RunEntry entry;
    entry.sha256 = row.at(0).value_or("");
    entry.name = row.at(1).value_or("");
    entry.board = row.at(2).value_or("");
    entry.score = static_cast<std::uint32_t>(number_of(row.at(3)));
    entry.lines = static_cast<std::int32_t>(number_of(row.at(4)));
    entry.level = static_cast<std::int32_t>(number_of(row.at(5)));
    entry.pieces = static_cast<std::int32_t>(number_of(row.at(6)));
    entry.uploaded_at = number_of(row.at(7));
    entry.verdict_line = row.at(8).value_or("");
    return entry;
}

// A stored run as RUN_BY_SHA gives it.
struct StoredRun {
    RunEntry entry;
    bool hidden = false;
    std::int64_t id = 0;
    std::string name_key;
};

std::optional<StoredRun> stored_run(const SqlSession& session, std::string_view sha256) {
    const SqlRows rows = session.run(Sql::RUN_BY_SHA, {sha256});
    if (rows.empty()) return std::nullopt;
    const SqlRow& row = rows.front();
    return StoredRun{entry_of(row), number_of(row.at(9)) != 0, number_of(row.at(10)), row.at(11).value_or("")};
}

std::int64_t rank_of(const SqlSession& session, const RunEntry& entry, std::string_view name_key, std::int64_t id) {
    const SqlRows rows =
        session.run(Sql::RANK_OF, {entry.board, name_key, std::int64_t{entry.score}, std::int64_t{entry.lines}, id});
    return number_of(rows.at(0).at(0));
}

void mark_best(const SqlSession& session, std::string_view name_key, std::string_view board) {
    session.run(Sql::CLEAR_BEST, {name_key, board});
    session.run(Sql::SET_BEST, {name_key, board});
}

// What a post comes to before its rank is counted: the answer, and for a
// run on the board, its id and name_key.
struct Outcome {
    Added added;
    std::int64_t id = 0;
    std::string name_key;
};

// An answer with no run on the board to rank.
Outcome bare(AddResult result) { return {{result, {}, 0}, 0, {}}; }

// The answer to bytes posted before: nothing when they were not.
std::optional<Outcome> outcome_of_first(const SqlSession& session, std::string_view sha256) {
    const std::optional<StoredRun> first = stored_run(session, sha256);
    if (!first) return std::nullopt;
    if (first->hidden) return bare(AddResult::HIDDEN);
    return Outcome{{AddResult::ALREADY_THERE, first->entry, 0}, first->id, first->name_key};
}

// One try at adding a run, in its transaction: nothing when another post of
// the same bytes came first and the transaction must start again to see it.
std::optional<Outcome> try_add_run(const SqlSession& session, const NewRun& run, bool& commit) {
    commit = false;
    const RunEntry& entry = run.entry;
    if (std::optional<Outcome> first = outcome_of_first(session, entry.sha256)) return first;
    const SqlRows player = session.run(Sql::CLAIM_NAME, {run.name_key, run.player_key_hash});
    if (number_of(player.at(0).at(1)) != 0) return bare(AddResult::NAME_BLOCKED);
    if (player.at(0).at(0) != run.player_key_hash) return bare(AddResult::NAME_TAKEN);
    const SqlRows inserted =
        session.run(Sql::INSERT_RUN, {entry.sha256, entry.name, run.name_key, entry.board, std::int64_t{entry.score},
                                      std::int64_t{entry.lines}, std::int64_t{entry.level}, std::int64_t{entry.pieces},
                                      entry.uploaded_at, entry.verdict_line});
    if (inserted.empty()) return std::nullopt;
    session.run(Sql::INSERT_RECORDING, {entry.sha256, std::span<const std::uint8_t>(run.recording)});
    mark_best(session, run.name_key, entry.board);
    commit = true;
    return Outcome{{AddResult::ADDED, entry, 0}, number_of(inserted.front().at(0)), run.name_key};
}

// Another post of the same bytes can win only once, so a second try sees
// it; the third is there for a database that misbehaves.
constexpr int ADD_TRIES = 3;

// Bytes posted before take no write, and the rank is counted after the
// commit: the writers, who take turns, wait for neither.
Added add_run(const SqlAccess& access, const NewRun& run) {
    for (int tries = 0; tries < ADD_TRIES; ++tries) {
        std::optional<Outcome> outcome;
        access.read([&](const SqlSession& session) { outcome = outcome_of_first(session, run.entry.sha256); });
        if (!outcome) {
            access.write([&](const SqlSession& session) {
                bool commit = false;
                outcome = try_add_run(session, run, commit);
                return commit;
            });
        }
        if (!outcome) continue;
        Added& added = outcome->added;
        if (added.result == AddResult::ADDED || added.result == AddResult::ALREADY_THERE) {
            access.read([&](const SqlSession& session) {
                added.rank = rank_of(session, added.entry, outcome->name_key, outcome->id);
            });
        }
        return added;
    }
    throw StoreFailure("a run's bytes were stored by another post that cannot be found");
}

std::optional<RunEntry> find_run(const SqlAccess& access, std::string_view sha256) {
    std::optional<RunEntry> found;
    access.read([&](const SqlSession& session) {
        const std::optional<StoredRun> run = stored_run(session, sha256);
        found = run && !run->hidden ? std::optional(run->entry) : std::nullopt;
    });
    return found;
}

std::optional<std::vector<std::uint8_t>> recording_of(const SqlAccess& access, std::string_view sha256) {
    std::optional<std::vector<std::uint8_t>> bytes;
    access.read([&](const SqlSession& session) {
        const SqlRows rows = session.run(Sql::RECORDING, {sha256});
        bytes.reset();
        if (rows.empty()) return;
        const std::string cell = rows.front().at(0).value_or("");
        bytes.emplace(cell.begin(), cell.end());
    });
    return bytes;
}

std::vector<BoardCount> boards_of(const SqlAccess& access) {
    std::vector<BoardCount> boards;
    access.read([&](const SqlSession& session) {
        boards.clear();
        for (const SqlRow& row : session.run(Sql::BOARDS, {}))
            boards.push_back({row.at(0).value_or(""), number_of(row.at(1)), number_of(row.at(2))});
    });
    return boards;
}

// A negative limit or offset counts as none.
std::vector<RankedEntry> page_of(const SqlAccess& access, const BoardQuery& query) {
    const std::int64_t limit = std::max<std::int64_t>(query.limit, 0);
    const std::int64_t offset = std::max<std::int64_t>(query.offset, 0);
    std::vector<RankedEntry> page;
    access.read([&](const SqlSession& session) {
        page.clear();
        const Sql statement = query.every_run ? Sql::PAGE_OF_ALL : Sql::PAGE_OF_BEST;
        for (const SqlRow& row : session.run(statement, {query.board, limit, offset}))
            page.push_back({offset + static_cast<std::int64_t>(page.size()) + 1, entry_of(row)});
    });
    return page;
}

bool hide_run(const SqlAccess& access, std::string_view sha256) {
    bool found = false;
    access.write([&](const SqlSession& session) {
        const std::optional<StoredRun> run = stored_run(session, sha256);
        found = run.has_value();
        if (!found) return false;
        session.run(Sql::CLAIM_NAME, {run->name_key, nullptr});  // for its lock
        session.run(Sql::HIDE_RUN, {sha256});
        mark_best(session, run->name_key, run->entry.board);
        return true;
    });
    return found;
}

bool block_name(const SqlAccess& access, std::string_view name_key) {
    bool newly = false;
    access.write([&](const SqlSession& session) {
        const SqlRows player = session.run(Sql::CLAIM_NAME, {name_key, nullptr});
        newly = number_of(player.at(0).at(1)) == 0;
        session.run(Sql::BLOCK_NAME, {name_key});
        session.run(Sql::HIDE_RUNS_OF_NAME, {name_key});
        return true;
    });
    return newly;
}

}  // namespace

const char* sql_text(Sql statement) { return STATEMENTS.at(static_cast<std::size_t>(statement)); }

std::vector<const char*> sqlite_schema() {
    std::vector<const char*> schema(SQLITE_SCHEMA.begin(), SQLITE_SCHEMA.end());
    schema.insert(schema.end(), INDEXES.begin(), INDEXES.end());
    return schema;
}

std::vector<const char*> postgres_schema() {
    std::vector<const char*> schema(POSTGRES_SCHEMA.begin(), POSTGRES_SCHEMA.end());
    schema.insert(schema.end(), INDEXES.begin(), INDEXES.end());
    return schema;
}

BoardStore board_store_over(SqlAccess access) {
    BoardStore store;
    store.add_run = [access](const NewRun& run) { return add_run(access, run); };
    store.find_run = [access](std::string_view sha256) { return find_run(access, sha256); };
    store.recording = [access](std::string_view sha256) { return recording_of(access, sha256); };
    store.boards = [access] { return boards_of(access); };
    store.board_page = [access](const BoardQuery& query) { return page_of(access, query); };
    store.hide_run = [access](std::string_view sha256) { return hide_run(access, sha256); };
    store.block_name = [access](std::string_view name_key) { return block_name(access, name_key); };
    return store;
}
