// Where the board keeps its runs: one small interface, two stores behind it.
// SQLite, in one file beside one server (the default), and PostgreSQL, which
// several servers share. A store that answers has the change on its disk:
// an added run survives a crash the moment add_run returns.
//
// Every call may be made from several threads at once. A call that cannot
// reach its database throws StoreFailure; the server answers 503 then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct StoreFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One verified run, as the board shows it.
struct RunEntry {
    std::string sha256;            // of the recording's bytes: 64 lower-case hex digits
    std::string name;              // as the player gave it
    std::string board;             // the key of its rule set (rules.h)
    std::uint32_t score = 0;       // the verdict's
    std::int32_t lines = 0;        // the verdict's
    std::int32_t level = 0;        // the verdict's
    std::int32_t pieces = 0;       // the verdict's
    std::int64_t uploaded_at = 0;  // seconds since 1970, UTC, the server's clock
    std::string verdict_line;      // what `quarryfall-headless replay SHA.qfr` prints for it
    bool operator==(const RunEntry&) const = default;
};

// A run to add, with what only the store needs: the name's key (names
// compare without regard to case), the hash of the poster's key (never the
// key itself) and the recording's bytes. Text is UTF-8 without NUL, which
// PostgreSQL refuses.
struct NewRun {
    RunEntry entry;
    std::string name_key;
    std::string player_key_hash;
    std::vector<std::uint8_t> recording;
};

enum class AddResult {
    ADDED,          // a new run; `entry` is it
    ALREADY_THERE,  // the same bytes were posted before; `entry` is that first run
    HIDDEN,         // the same bytes were posted before and taken off the board
    NAME_TAKEN,     // the name belongs to another key; nothing was stored
    NAME_BLOCKED,   // the name is blocked; nothing was stored
};

struct Added {
    AddResult result = AddResult::ADDED;
    RunEntry entry;
    // The run's place on its board among the names' best runs: one more
    // than the other names whose best run beats it (ADDED and ALREADY_THERE).
    std::int64_t rank = 0;
};

// A rule set and what its board holds (hidden runs left out).
struct BoardCount {
    std::string board;
    std::int64_t runs = 0;
    std::int64_t names = 0;
    bool operator==(const BoardCount&) const = default;
};

// Runs rank by score, then rows, then the earlier upload.
struct BoardQuery {
    std::string board;
    std::int64_t limit = 50;  // a negative limit or offset counts as 0
    std::int64_t offset = 0;
    bool every_run = false;  // every run, not only each name's best
};

struct RankedEntry {
    std::int64_t rank = 0;  // 1 for the first of the board
    RunEntry entry;
    bool operator==(const RankedEntry&) const = default;
};

struct BoardStore {
    // In one transaction: the name is claimed for the key's hash if nobody
    // has it, refused if another key has it or it is blocked, and the run
    // added unless its bytes are there already.
    std::function<Added(const NewRun&)> add_run;
    // A run on the board (not hidden); nothing otherwise.
    std::function<std::optional<RunEntry>(std::string_view sha256)> find_run;
    // The bytes of a run on the board (not hidden).
    std::function<std::optional<std::vector<std::uint8_t>>(std::string_view sha256)> recording;
    // Every board with at least one run, by key.
    std::function<std::vector<BoardCount>()> boards;
    std::function<std::vector<RankedEntry>(const BoardQuery&)> board_page;
    // Moderation: a run taken off the board (its bytes stay, and posting
    // them again brings nothing back); false when there is no such run.
    std::function<bool(std::string_view sha256)> hide_run;
    // A name blocked, all its runs taken off, no post under it taken; a
    // name nobody has used yet may be blocked ahead. False when it was
    // blocked already: nothing of it was on the board then.
    std::function<bool(std::string_view name_key)> block_name;
};

// The store in an SQLite file, made with its tables if it is new (WAL,
// synchronous=FULL). Throws StoreFailure when the file cannot be opened.
[[nodiscard]] BoardStore open_sqlite_store(const std::string& path);

// The store in a PostgreSQL database (a libpq connection string or
// postgresql:// address); the tables are made if they are missing, safely
// when several servers start at once. Throws StoreFailure when the database
// cannot be reached.
[[nodiscard]] BoardStore open_postgres_store(const std::string& conninfo);
