// The store in a PostgreSQL database, which several servers share. Each
// call takes a connection from a small pool; every statement is prepared
// once per connection and runs with its values bound. A connection the
// server dropped is made again once and the call run again on it: a post
// whose commit went through before its answer was lost is then answered
// as bytes already there.
//
// Nothing may hang a call: connecting gives up after a few seconds, a
// statement after a few more, a silent network after the keepalives; then
// the call throws StoreFailure.
#include <libpq-fe.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/store.h"
#include "board/store_sql.h"

namespace {

constexpr int MOST_CONNECTIONS = 8;
constexpr Oid BYTEA_TYPE = 17;  // pg_type's oid of bytea

// Held while the tables are made, so that servers starting at once do not
// make them twice: "qfboard" in ASCII.
constexpr const char* MAKING_TABLES_LOCK = "SELECT pg_advisory_xact_lock(31919245329789540)";

struct FinishConnection {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;
struct FreeMemory {
    void operator()(unsigned char* memory) const { PQfreemem(memory); }
};

struct PostgresConnection {
    std::unique_ptr<PGconn, FinishConnection> pg;
    std::array<bool, SQL_STATEMENTS> prepared{};  // on this connection, since it was last made
};

struct PostgresStore {
    ConnectionPool<PostgresConnection> pool;
};

// The error's words and its SQLSTATE, not its detail, which may quote the
// values.
std::string error_of(PGconn* pg, const PGresult* result) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = primary ? primary : PQerrorMessage(pg);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (state) message += std::string(" (") + state + ")";
    return message;
}

Result checked(PGconn* pg, PGresult* raw, const std::string& what) {
    Result result(raw);
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw StoreFailure("PostgreSQL: " + what + ": " + error_of(pg, raw));
    return result;
}

// For text without values only: the session's settings, the tables and
// the transactions' edges.
void execute(PGconn* pg, const char* sql) {
    checked(pg, PQexecParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0), sql);
}

void roll_back_quietly(PGconn* pg) {
    const PGTransactionStatusType state = PQtransactionStatus(pg);
    if (state != PQTRANS_INTRANS && state != PQTRANS_INERROR) return;
    const Result ended(PQexec(pg, "ROLLBACK"));
}

void ignore_notice(void*, const char*) {}

// Whatever the server's defaults: a statement that runs too long is ended,
// and a commit is on the disk when it returns.
void set_up_session(PGconn* pg) {
    PQsetNoticeProcessor(pg, ignore_notice, nullptr);  // "already exists, skipping" and the like
    execute(pg,
            "SELECT set_config('statement_timeout', '5s', false), "
            "set_config('idle_in_transaction_session_timeout', '15s', false), "
            "set_config('synchronous_commit', 'on', false)");
}

// What a connection is made with unless the caller's connection string
// says otherwise: give up connecting after 5 s, and on a network that went
// silent after about 15 s.
// clang-format off
constexpr std::array<std::array<const char*, 2>, 8> CONNECTION_DEFAULTS = {{
    {"connect_timeout",     "5"},
    {"keepalives",          "1"},
    {"keepalives_idle",     "10"},
    {"keepalives_interval", "5"},
    {"keepalives_count",    "2"},
    {"tcp_user_timeout",    "15000"},
    {"client_encoding",     "UTF8"},
    {"application_name",    "quarryfall-board"},
}};
// clang-format on

std::unique_ptr<PostgresConnection> open_connection(const std::string& conninfo) {
    // The caller's string comes last, so that what it says prevails.
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : CONNECTION_DEFAULTS) {
        keys.push_back(key);
        values.push_back(value);
    }
    keys.insert(keys.end(), {"dbname", nullptr});
    values.insert(values.end(), {conninfo.c_str(), nullptr});
    auto connection = std::make_unique<PostgresConnection>();
    connection->pg.reset(PQconnectdbParams(keys.data(), values.data(), 1));
    PGconn* pg = connection->pg.get();
    if (!pg) throw StoreFailure("PostgreSQL: cannot connect: out of memory");
    if (PQstatus(pg) != CONNECTION_OK) throw StoreFailure("PostgreSQL: cannot connect: " + error_of(pg, nullptr));
    set_up_session(pg);
    return connection;
}

void make_again(PostgresConnection& connection) {
    PGconn* pg = connection.pg.get();
    PQreset(pg);
    if (PQstatus(pg) != CONNECTION_OK) throw StoreFailure("PostgreSQL: cannot connect again: " + error_of(pg, nullptr));
    connection.prepared.fill(false);
    set_up_session(pg);
}

SqlRows run_statement(PostgresConnection& connection, Sql sql, const std::vector<SqlParam>& params) {
    PGconn* pg = connection.pg.get();
    const auto index = static_cast<std::size_t>(sql);
    const std::string name = "qf" + std::to_string(index);
    if (!connection.prepared.at(index)) {
        checked(pg, PQprepare(pg, name.c_str(), sql_text(sql), 0, nullptr), "cannot prepare a statement");
        connection.prepared.at(index) = true;
    }
    // Integers and text go as text, bytes as they are.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
            texts[i] = std::to_string(*number);
            values[i] = texts[i].c_str();
        } else if (const auto* text = std::get_if<std::string_view>(&params[i])) {
            if (text->find('\0') != std::string_view::npos)
                throw StoreFailure("PostgreSQL: text holding a NUL cannot be stored");
            texts[i] = *text;
            values[i] = texts[i].c_str();
        } else if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&params[i])) {
            values[i] = bytes->empty() ? "" : reinterpret_cast<const char*>(bytes->data());
            lengths[i] = static_cast<int>(bytes->size());
            formats[i] = 1;
        }
    }
    const Result result = checked(pg,
                                  PQexecPrepared(pg, name.c_str(), static_cast<int>(params.size()), values.data(),
                                                 lengths.data(), formats.data(), 0),
                                  "a statement failed");
    SqlRows rows(static_cast<std::size_t>(PQntuples(result.get())));
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        SqlRow& cells = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < PQnfields(result.get()); ++column) {
            if (PQgetisnull(result.get(), row, column)) {
                cells.emplace_back();
            } else if (PQftype(result.get(), column) == BYTEA_TYPE) {
                std::size_t length = 0;
                const std::unique_ptr<unsigned char, FreeMemory> bytes(PQunescapeBytea(
                    reinterpret_cast<const unsigned char*>(PQgetvalue(result.get(), row, column)), &length));
                if (!bytes) throw StoreFailure("PostgreSQL: out of memory");
                cells.emplace_back(std::string(reinterpret_cast<const char*>(bytes.get()), length));
            } else {
                cells.emplace_back(std::string(PQgetvalue(result.get(), row, column),
                                               static_cast<std::size_t>(PQgetlength(result.get(), row, column))));
            }
        }
    }
    return rows;
}

SqlSession session_on(PostgresConnection& connection) {
    return {
        [&connection](Sql sql, const std::vector<SqlParam>& params) { return run_statement(connection, sql, params); }};
}

// Runs the steps on a pooled connection; when the connection broke under
// them (the server restarted, or ended it), once more on it made anew.
void with_connection(PostgresStore& store, const std::function<void(PostgresConnection&)>& steps) {
    const PooledConnection<PostgresConnection> taken = take_connection(store.pool);
    PostgresConnection& connection = *taken.connection;
    try {
        steps(connection);
        return;
    } catch (const StoreFailure&) {
        if (PQstatus(connection.pg.get()) != CONNECTION_BAD) throw;
    }
    make_again(connection);
    steps(connection);
}

void write_with(PostgresStore& store, const std::function<bool(const SqlSession&)>& steps) {
    with_connection(store, [&](PostgresConnection& connection) {
        PGconn* pg = connection.pg.get();
        execute(pg, "BEGIN");
        try {
            execute(pg, steps(session_on(connection)) ? "COMMIT" : "ROLLBACK");
        } catch (...) {
            roll_back_quietly(pg);
            throw;
        }
    });
}

void make_tables(PGconn* pg) {
    execute(pg, "BEGIN");
    try {
        execute(pg, MAKING_TABLES_LOCK);
        for (const char* statement : postgres_schema()) execute(pg, statement);
        execute(pg, "COMMIT");
    } catch (...) {
        roll_back_quietly(pg);
        throw;
    }
}

}  // namespace

BoardStore open_postgres_store(const std::string& conninfo) {
    auto store = std::make_shared<PostgresStore>();
    store->pool.most = MOST_CONNECTIONS;
    store->pool.open = [conninfo] { return open_connection(conninfo); };
    store->pool.reusable = [](const PostgresConnection& connection) {
        return PQstatus(connection.pg.get()) == CONNECTION_OK &&
               PQtransactionStatus(connection.pg.get()) == PQTRANS_IDLE;
    };
    {
        const PooledConnection<PostgresConnection> first = take_connection(store->pool);
        make_tables(first.connection->pg.get());
    }
    SqlAccess access;
    access.read = [store](const std::function<void(const SqlSession&)>& steps) {
        with_connection(*store, [&](PostgresConnection& connection) { steps(session_on(connection)); });
    };
    access.write = [store](const std::function<bool(const SqlSession&)>& steps) { write_with(*store, steps); };
    return board_store_over(std::move(access));
}
