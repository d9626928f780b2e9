// The pieces of libpq every part of the PostgreSQL store speaks through: a
// statement run with its parameters, its result, the reasons a connection
// gives, the pool's lease of a connection and a request run on one. The
// store's own, beside the interface it gives the server.
#pragma once

#include "dataserver/store/PostgresStore.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DataServer {

namespace Postgres {

struct Param {
    std::string value;
    bool binary = false;
};

inline Param Text(std::string value) { return {std::move(value), false}; }
inline Param Bytes(std::string value) { return {std::move(value), true}; }
inline Param Number(int64_t value) { return {std::to_string(value), false}; }

class Result {
public:
    explicit Result(PGresult* result = nullptr) : m_result(result) {}
    ~Result() { PQclear(m_result); }
    Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result& operator=(Result&& other) noexcept
    {
        std::swap(m_result, other.m_result);
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool Ok() const
    {
        const ExecStatusType status = PQresultStatus(m_result);
        return m_result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
    }
    ExecStatusType Status() const { return PQresultStatus(m_result); }
    std::string Error() const
    {
        const char* primary = m_result ? PQresultErrorField(m_result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary)
            return primary;
        std::string text = m_result ? PQresultErrorMessage(m_result) : "no reply from the database";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text.empty() ? "no reply from the database" : text;
    }
    std::string State() const
    {
        const char* state = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        return state ? state : "";
    }
    int Rows() const { return PQntuples(m_result); }
    bool Null(int r, int c) const { return PQgetisnull(m_result, r, c) != 0; }
    std::string Value(int r, int c) const
    {
        return std::string(PQgetvalue(m_result, r, c), size_t(PQgetlength(m_result, r, c)));
    }
    int64_t Int(int r, int c) const { return std::strtoll(PQgetvalue(m_result, r, c), nullptr, 10); }
    PGresult* get() const { return m_result; }

private:
    PGresult* m_result;
};

Result Run(PGconn* connection, const std::string& sql, const std::vector<Param>& params = {}, int resultFormat = 0);
bool Lost(PGconn* connection);
// The store unavailable, with the connection's reason.
std::string Unavailable(PGconn* connection);
// Runs sql; on failure sets error (the database's reason, or the store
// unavailable when the connection is gone). Without parameters sql may hold
// several statements (the schema's migrations do); it never holds a user's
// text.
bool Do(PGconn* connection, const std::string& sql, std::string& error, const std::vector<Param>& params = {});

uint64_t Fnv(const std::string& text);
// The key of the advisory lock that keeps two writers of one group (or two
// servers migrating one database) apart.
int64_t LockKey(const std::string& name);

inline constexpr const char* kGroupError = "A group name is 1 to 64 letters, digits, '_' or '-': ";
// PostgreSQL cuts longer identifiers; the server refuses such tables instead.
inline constexpr size_t kMaxIdentifier = 63;

// The plain PostgreSQL type of a base type; Tarvo's other types are domains over it.
const char* BaseSqlType(int32_t base);
bool PlainType(int32_t tarvoType);
// Built-in type oids (pg_type.h) a result column may have.
int32_t BuiltinTarvoType(uint32_t oid);

using Clock = std::chrono::steady_clock;

// What a statement left off early still has to send: rows of its COPY,
// results.
struct Unfinished {
    bool copying = false;
    bool inFlight = false;
};

// Waits for the answer until the time; false when it has not come.
bool Answered(PGconn* connection, Clock::time_point until);
// The next row of a COPY into line (freed by PQfreemem): > 0 its length, -1
// at its end, -2 on a loss, 0 when the time ran out first. What has arrived
// is read even when the time is already out.
int NextCopyLine(PGconn* connection, char*& line, Clock::time_point until);
// Reads what the statement still sends, rows and results, until the
// connection is idle again: true once it is, false when the time ran out or
// the connection was lost first. cancelled says whether the statement ended
// by a cancel (its last error).
bool Settle(PGconn* connection, Unfinished& left, Clock::time_point until, bool& cancelled);

// Set by a request on this thread that left its connection running a
// statement it could not stop.
extern thread_local bool t_abandoned;
// Set by a request on this thread that cancelled its connection's statement
// and left unread what it still sends: the pool settles the connection
// apart from the request, which answers at once.
extern thread_local std::optional<Unfinished> t_cancelled;
// Why the calls of this thread could not reach the store, since the last
// TakeUnavailable: each request runs on one worker thread.
extern thread_local std::string t_unavailable;
// A lookup the store could not make (its statement failed, the connection
// lost or not): this thread's request is told the store is unavailable, so
// that no answer takes it for "none found".
void CouldNotLook(const std::string& why);

} // namespace Postgres

// A pooled connection for one request: returned on destruction, and closed
// instead when it was lost or left inside a transaction it cannot end.
class PostgresStore::Lease {
public:
    Lease(PostgresStore& store, const std::string& login, int64_t account, PGconn* connection)
        : m_store(store), m_login(login), m_account(account), m_connection(connection)
    {
    }
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* get() const { return m_connection; }

private:
    PostgresStore& m_store;
    const std::string m_login;
    const int64_t m_account; // whose statement a connection left running counts
    PGconn* m_connection;
};

template <class Op> bool PostgresStore::WithConnection(Op op, std::string& error)
{
    return WithLogin(std::string(), op, error);
}

template <class Op>
bool PostgresStore::WithLogin(const std::string& login, Op op, std::string& error, int64_t account)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        error.clear();
        PGconn* raw = Acquire(login, error);
        if (!raw) {
            Postgres::t_unavailable = error;
            return false;
        }
        Lease lease(*this, login, account, raw);
        if (op(raw, error))
            return true;
        // A connection lost under the request: once more on a fresh one
        // (every request is one transaction, so nothing half done remains).
        if (!Postgres::Lost(raw))
            return false;
        error = Postgres::Unavailable(raw);
    }
    Postgres::t_unavailable = error;
    return false;
}

} // namespace DataServer
