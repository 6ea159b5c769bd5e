// The store in one SQLite file: WAL, so that readers never wait for the
// writer, and synchronous=FULL, so that a commit is on the disk when it
// returns. Each thread's read takes a connection of its own from a small
// pool; the writes of this process take turns on one connection of their
// own, whose cache stays warm, rather than sleeping in SQLite's busy
// handler, which is left for other processes (the admin's commands) with a
// timeout.
#include <sqlite3.h>

#include <array>
#include <charconv>
#include <memory>
#include <mutex>
#include <string>

#include "board/store.h"
#include "board/store_sql.h"

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;
constexpr int MOST_CONNECTIONS = 16;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

struct SqliteConnection {
    std::unique_ptr<sqlite3, CloseDatabase> db;
    // Prepared at first use, kept for the connection's life.
    std::array<std::unique_ptr<sqlite3_stmt, FinalizeStatement>, SQL_STATEMENTS> statements;
};

struct SqliteStore {
    ConnectionPool<SqliteConnection> pool;  // for reads
    std::mutex writing;
    std::unique_ptr<SqliteConnection> writer;  // with `writing` held
};

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreFailure("SQLite: " + what + ": " + sqlite3_errmsg(db));
}

// For text without values only: the pragmas, the tables and the
// transactions' edges.
void execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

void roll_back_quietly(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::unique_ptr<SqliteConnection> open_connection(const std::string& path) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto connection = std::make_unique<SqliteConnection>();
    connection->db.reset(raw);
    if (opened != SQLITE_OK)
        throw StoreFailure("SQLite: cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)));
    sqlite3* db = connection->db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // A file system without shared memory keeps its old journal: refused,
    // as readers would then wait for every write.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &mode, nullptr) != SQLITE_OK) fail(db, "journal");
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> finalize(mode);
    if (sqlite3_step(mode) != SQLITE_ROW) fail(db, "journal");
    const auto* journal = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    if (!journal || std::string(journal) != "wal") throw StoreFailure("SQLite: " + path + " cannot be in WAL mode");
    execute(db, "PRAGMA synchronous = FULL");
    return connection;
}

sqlite3_stmt* statement(SqliteConnection& connection, Sql sql) {
    auto& prepared = connection.statements.at(static_cast<std::size_t>(sql));
    if (!prepared) {
        sqlite3_stmt* made = nullptr;
        if (sqlite3_prepare_v3(connection.db.get(), sql_text(sql), -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr) !=
            SQLITE_OK)
            fail(connection.db.get(), "cannot prepare a statement");
        prepared.reset(made);
    }
    return prepared.get();
}

// The statements name their parameters $1, $2, ...: each is bound by its
// name, whatever order SQLite numbers them in.
void bind(sqlite3* db, sqlite3_stmt* statement, const std::vector<SqlParam>& params) {
    static constexpr char NOTHING[] = "";  // a null pointer would bind NULL, not empty text or bytes
    for (int index = 1; index <= sqlite3_bind_parameter_count(statement); ++index) {
        const char* name = sqlite3_bind_parameter_name(statement, index);
        std::size_t number = 0;
        if (!name || name[0] != '$' ||
            std::from_chars(name + 1, name + std::char_traits<char>::length(name), number).ec != std::errc{} ||
            number < 1 || number > params.size())
            throw StoreFailure("SQLite: a statement's parameter was not given");
        const SqlParam& param = params[number - 1];
        int bound = SQLITE_OK;
        if (std::holds_alternative<std::int64_t>(param)) {
            bound = sqlite3_bind_int64(statement, index, std::get<std::int64_t>(param));
        } else if (const auto* text = std::get_if<std::string_view>(&param)) {
            bound = sqlite3_bind_text64(statement, index, text->empty() ? NOTHING : text->data(), text->size(),
                                        SQLITE_STATIC, SQLITE_UTF8);
        } else if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&param)) {
            const void* data = bytes->empty() ? static_cast<const void*>(NOTHING) : bytes->data();
            bound = sqlite3_bind_blob64(statement, index, data, bytes->size(), SQLITE_STATIC);
        } else {
            bound = sqlite3_bind_null(statement, index);
        }
        if (bound != SQLITE_OK) fail(db, "cannot bind a parameter");
    }
}

SqlRow row_of(sqlite3_stmt* statement) {
    SqlRow row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_NULL) {
            row.emplace_back();
        } else if (type == SQLITE_BLOB) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
            row.emplace_back(
                std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
        } else {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row.emplace_back(
                std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
        }
    }
    return row;
}

// Leaves the statement ready for its next use, its values let go.
struct ResetAfterwards {
    sqlite3_stmt* statement;
    explicit ResetAfterwards(sqlite3_stmt* using_it) : statement(using_it) {}
    ResetAfterwards(const ResetAfterwards&) = delete;
    ResetAfterwards& operator=(const ResetAfterwards&) = delete;
    ~ResetAfterwards() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

SqlRows run_statement(SqliteConnection& connection, Sql sql, const std::vector<SqlParam>& params) {
    sqlite3* db = connection.db.get();
    sqlite3_stmt* prepared = statement(connection, sql);
    const ResetAfterwards reset{prepared};
    bind(db, prepared, params);
    SqlRows rows;
    for (;;) {
        const int stepped = sqlite3_step(prepared);
        if (stepped == SQLITE_DONE) return rows;
        if (stepped != SQLITE_ROW) fail(db, "a statement failed");
        rows.push_back(row_of(prepared));
    }
}

SqlSession session_on(SqliteConnection& connection) {
    return {
        [&connection](Sql sql, const std::vector<SqlParam>& params) { return run_statement(connection, sql, params); }};
}

void read_with(SqliteStore& store, const std::function<void(const SqlSession&)>& steps) {
    const PooledConnection<SqliteConnection> taken = take_connection(store.pool);
    steps(session_on(*taken.connection));
}

// BEGIN IMMEDIATE takes the write lock at once: a transaction that read
// first and wrote later could find another process's write in between and
// fail rather than wait.
void write_with(SqliteStore& store, const std::function<bool(const SqlSession&)>& steps) {
    const std::lock_guard turn(store.writing);
    sqlite3* db = store.writer->db.get();
    execute(db, "BEGIN IMMEDIATE");
    bool commit = false;
    try {
        commit = steps(session_on(*store.writer));
        if (commit) execute(db, "COMMIT");
    } catch (...) {
        roll_back_quietly(db);
        throw;
    }
    if (!commit) execute(db, "ROLLBACK");
}

void make_tables(sqlite3* db) {
    execute(db, "BEGIN IMMEDIATE");
    try {
        for (const char* statement : sqlite_schema()) execute(db, statement);
        execute(db, "COMMIT");
    } catch (...) {
        roll_back_quietly(db);
        throw;
    }
}

}  // namespace

BoardStore open_sqlite_store(const std::string& path) {
    auto store = std::make_shared<SqliteStore>();
    store->pool.most = MOST_CONNECTIONS;
    store->pool.open = [path] { return open_connection(path); };
    store->pool.reusable = [](const SqliteConnection& connection) {
        return sqlite3_get_autocommit(connection.db.get()) != 0;
    };
    store->writer = open_connection(path);
    make_tables(store->writer->db.get());
    SqlAccess access;
    access.read = [store](const std::function<void(const SqlSession&)>& steps) { read_with(*store, steps); };
    access.write = [store](const std::function<bool(const SqlSession&)>& steps) { write_with(*store, steps); };
    return board_store_over(std::move(access));
}
