// What the two stores share: the tables, every statement, and the steps of
// each call of the store, written once. A store only runs statements on its
// database: through a session, in or out of a transaction.
//
// The statements are the same text for SQLite and PostgreSQL: parameters
// are written $1, $2, ... (SQLite takes them as named parameters and binds
// them by name), booleans are tested bare and set with TRUE and FALSE, and
// a boolean is read as CASE WHEN ... THEN 1 ELSE 0 END. Only the tables'
// types differ.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "board/store.h"

enum class Sql {
    RUN_BY_SHA,         // $1 sha256: the run's entry, hidden, id, name_key
    CLAIM_NAME,         // $1 name_key, $2 key_hash or NULL: the name's key_hash and blocked, its row locked
    INSERT_RUN,         // $1..$10: the run; its id, or no row when its bytes are there already
    INSERT_RECORDING,   // $1 sha256, $2 bytes
    CLEAR_BEST,         // $1 name_key, $2 board
    SET_BEST,           // $1 name_key, $2 board: the name's best visible run there marked
    RANK_OF,            // $1 board, $2 name_key, $3 score, $4 lines, $5 id
    PAGE_OF_BEST,       // $1 board, $2 limit, $3 offset
    PAGE_OF_ALL,        // $1 board, $2 limit, $3 offset
    BOARDS,             // each board with a visible run: its runs and names
    RECORDING,          // $1 sha256: the bytes of a visible run
    HIDE_RUN,           // $1 sha256
    BLOCK_NAME,         // $1 name_key
    HIDE_RUNS_OF_NAME,  // $1 name_key
};
inline constexpr int SQL_STATEMENTS = static_cast<int>(Sql::HIDE_RUNS_OF_NAME) + 1;

[[nodiscard]] const char* sql_text(Sql statement);

// The statements that make the tables and indexes when they are missing, in
// order, for each database.
[[nodiscard]] std::vector<const char*> sqlite_schema();
[[nodiscard]] std::vector<const char*> postgres_schema();

// A bound value: NULL, an integer, text or bytes. What it refers to lives
// until the statement has run.
using SqlParam = std::variant<std::nullptr_t, std::int64_t, std::string_view, std::span<const std::uint8_t>>;
// A result: rows of cells, each its text (integers in decimal, bytes as they
// are) or nothing for NULL.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

// One connection, taken for one call of the store: runs a statement with its
// parameters ($1 is the first), throws StoreFailure when the database fails.
struct SqlSession {
    std::function<SqlRows(Sql, const std::vector<SqlParam>&)> run;
};

// How a store runs the shared steps: `read` on a connection of its own,
// outside a transaction; `write` in one transaction, committed when the
// steps return true and rolled back when they return false or throw. Either
// may run the steps again on a connection it made anew.
struct SqlAccess {
    std::function<void(const std::function<void(const SqlSession&)>&)> read;
    std::function<void(const std::function<bool(const SqlSession&)>&)> write;
};

// The store's calls, each made of the shared steps run through `access`.
[[nodiscard]] BoardStore board_store_over(SqlAccess access);

// A few connections kept open for the calls of one store. A call takes one
// (an idle one, or a new one while fewer than `most` are open, or waits for
// one given back) and gives it back when done; one that broke is closed.
template <typename Connection>
struct ConnectionPool {
    std::function<std::unique_ptr<Connection>()> open;
    std::function<bool(const Connection&)> reusable;
    int most = 8;
    std::mutex mutex;
    std::condition_variable given_back;
    std::vector<std::unique_ptr<Connection>> idle;
    int open_count = 0;
};

template <typename Connection>
struct PooledConnection {
    ConnectionPool<Connection>* pool = nullptr;
    std::unique_ptr<Connection> connection;

    PooledConnection(ConnectionPool<Connection>* from, std::unique_ptr<Connection> taken)
        : pool(from), connection(std::move(taken)) {}
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ~PooledConnection() {
        const bool keep = pool->reusable(*connection);
        std::unique_ptr<Connection> closing;
        {
            std::lock_guard lock(pool->mutex);
            if (keep) {
                pool->idle.push_back(std::move(connection));
            } else {
                closing = std::move(connection);  // closed below, outside the lock
                --pool->open_count;
            }
        }
        pool->given_back.notify_one();
    }
};

// Waits at most this long for a connection when all are busy: longer than
// any statement may run.
inline constexpr std::chrono::seconds POOL_WAIT{10};

template <typename Connection>
[[nodiscard]] PooledConnection<Connection> take_connection(ConnectionPool<Connection>& pool) {
    std::unique_lock lock(pool.mutex);
    const bool free =
        pool.given_back.wait_for(lock, POOL_WAIT, [&] { return !pool.idle.empty() || pool.open_count < pool.most; });
    if (!free) throw StoreFailure("every connection to the database is busy");
    if (!pool.idle.empty()) {
        std::unique_ptr<Connection> connection = std::move(pool.idle.back());
        pool.idle.pop_back();
        return PooledConnection<Connection>(&pool, std::move(connection));
    }
    ++pool.open_count;
    lock.unlock();
    try {
        return PooledConnection<Connection>(&pool, pool.open());
    } catch (...) {
        lock.lock();
        --pool.open_count;
        lock.unlock();
        pool.given_back.notify_one();
        throw;
    }
}
