// The PostgreSQL store's pool: connections opened on demand up to a bound,
// lent to one request at a time, replaced when lost, and reset between the
// reader logins' statements.
#include "dataserver/store/PostgresConnection.h"

#include "data/values/ColumnTypes.h"

#include <chrono>
#include <string>

namespace DataServer {

using namespace Postgres;

namespace Postgres {

Result Run(PGconn* connection, const std::string& sql, const std::vector<Param>& params, int resultFormat)
{
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& param : params) {
        values.push_back(param.value.data());
        lengths.push_back(int(param.value.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    return Result(PQexecParams(connection, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                               formats.data(), resultFormat));
}

bool Lost(PGconn* connection) { return PQstatus(connection) != CONNECTION_OK; }

std::string Unavailable(PGconn* connection)
{
    std::string why = connection ? PQerrorMessage(connection) : "";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
        why.pop_back();
    return std::string(StoreUnavailableText) + (why.empty() ? "" : ": " + why);
}

bool Do(PGconn* connection, const std::string& sql, std::string& error, const std::vector<Param>& params)
{
    Result result = params.empty() ? Result(PQexec(connection, sql.c_str())) : Run(connection, sql, params);
    if (result.Ok())
        return true;
    error = Lost(connection) ? Unavailable(connection) : result.Error();
    return false;
}

uint64_t Fnv(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

int64_t LockKey(const std::string& name) { return int64_t(Fnv("tarvo/" + name) & 0x7fffffffffffffffull); }

const char* BaseSqlType(int32_t base)
{
    switch (base) {
    case BaseInt:
        return "integer";
    case BaseBigInt:
        return "bigint";
    case BaseFloat:
        return "real";
    case BaseBigFloat:
        return "double precision";
    default:
        return "text";
    }
}

bool PlainType(int32_t tarvoType)
{
    return tarvoType == TypeInt || tarvoType == TypeBigInt || tarvoType == TypeFloat || tarvoType == TypeBigFloat ||
           tarvoType == TypeText;
}

// Built-in type oids (pg_type.h) a result column may have.
int32_t BuiltinTarvoType(uint32_t oid)
{
    switch (oid) {
    case 16: // bool
    case 23: // int4
        return TypeInt;
    case 20: // int8
    case 21: // int2
        return TypeBigInt;
    case 700: // float4
        return TypeFloat;
    case 701:  // float8
    case 1700: // numeric
        return TypeBigFloat;
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return TypeText;
    default:
        return -1; // the values decide
    }
}

thread_local bool t_abandoned = false;
thread_local std::string t_unavailable;

} // namespace Postgres

bool IsPostgresLocation(const std::string& location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

namespace {

// Read statements see no other schema through the search path, and the
// server's texts are UTF-8 whatever the database's default. A request waits
// at most a minute for another's lock. discard first drops all the session
// holds (DISCARD ALL cannot run inside the settings' transaction).
bool ResetSession(PGconn* connection, bool discard)
{
    if (discard && !Result(PQexec(connection, "DISCARD ALL")).Ok())
        return false;
    return Result(PQexec(connection, "SET client_encoding = 'UTF8'; SET search_path = pg_catalog; "
                                     "SET lock_timeout = '60s'"))
        .Ok();
}

} // namespace

PostgresStore::Lease::~Lease()
{
    if (!m_connection)
        return;
    // A statement still running that nothing could stop: the connection
    // goes, unasked (asking would wait for the statement).
    if (t_abandoned) {
        t_abandoned = false;
        m_store.Release(m_login, m_connection, true);
        return;
    }
    bool broken = Lost(m_connection);
    if (!broken && PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        broken = !Result(PQexec(m_connection, "ROLLBACK")).Ok() || Lost(m_connection);
    // A reader's statement leaves nothing on the connection the next
    // one finds: no session lock, listen, setting or prepared statement.
    if (!broken && !m_login.empty())
        broken = !ResetSession(m_connection, true);
    m_store.Release(m_login, m_connection, broken);
}

PGconn* PostgresStore::Acquire(const std::string& login, std::string& error)
{
    std::string password;
    {
        std::unique_lock<std::mutex> lock(m_poolMutex);
        // A free slot comes back within one request's time; past a minute
        // the store is stuck rather than busy.
        if (!m_poolChanged.wait_for(lock, std::chrono::seconds(60),
                                    [this] { return !m_idle.empty() || m_open < m_limit; })) {
            error = std::string(StoreUnavailableText) + ": every database connection stayed busy";
            return nullptr;
        }
        for (size_t i = m_idle.size(); i-- > 0;) {
            if (m_idle[i].first != login)
                continue;
            PGconn* connection = m_idle[i].second;
            m_idle.erase(m_idle.begin() + std::ptrdiff_t(i));
            if (!Lost(connection))
                return connection;
            PQfinish(connection);
            --m_open;
        }
        // Every slot taken, some by idle connections of other logins: the
        // oldest of those makes room.
        if (m_open >= m_limit && !m_idle.empty()) {
            PQfinish(m_idle.front().second);
            m_idle.erase(m_idle.begin());
            --m_open;
        }
        ++m_open;
        if (!login.empty())
            password = m_readerPasswords[login];
    }
    // Bounded waits everywhere: a database that vanished is noticed rather
    // than waited for. The caller's own settings come last and win.
    // A reader login's name and password come after, and win over, the
    // connection string's own.
    const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "application_name", "dbname",
                          "user", "password", nullptr};
    const char* values[] = {"10", "1", "15", "5", "3", "60000", "tarvo-server", m_connection.c_str(),
                            login.c_str(), password.c_str(), nullptr};
    if (login.empty())
        keys[8] = nullptr;
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        error = Unavailable(connection);
        PQfinish(connection);
        std::lock_guard<std::mutex> lock(m_poolMutex);
        --m_open;
        // Read again from the store next time, should it have changed.
        if (!login.empty())
            m_readerPasswords.erase(login);
        m_poolChanged.notify_one();
        return nullptr;
    }
    // Notices ("already exists, skipping") are no news to anyone.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    ResetSession(connection, false);
    return connection;
}

void PostgresStore::Release(const std::string& login, PGconn* connection, bool broken)
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (broken) {
        PQfinish(connection);
        --m_open;
    } else {
        m_idle.emplace_back(login, connection);
    }
    m_poolChanged.notify_one();
}

int PostgresStore::OpenConnections()
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    return m_open;
}

std::string PostgresStore::TakeUnavailable()
{
    std::string why;
    why.swap(t_unavailable);
    return why;
}

bool PostgresStore::Unreachable() { return !t_unavailable.empty(); }

std::vector<std::vector<std::string>> PostgresStore::Select(const std::string& sql,
                                                           const std::vector<std::string>& params, bool binary)
{
    std::vector<std::vector<std::string>> out;
    std::vector<Param> texts;
    for (const std::string& value : params)
        texts.push_back(Text(value));
    std::string error;
    WithConnection(
        [&](PGconn* db, std::string& why) {
            Result rows = Run(db, sql, texts, binary ? 1 : 0);
            if (!rows.Ok()) {
                why = rows.Error();
                return false;
            }
            out.assign(size_t(rows.Rows()), {});
            for (int r = 0; r < rows.Rows(); ++r)
                for (int c = 0; c < PQnfields(rows.get()); ++c)
                    out[size_t(r)].push_back(rows.Value(r, c));
            return true;
        },
        error);
    return out;
}

std::vector<std::string> PostgresStore::FirstColumn(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.empty() ? std::string() : row[0]);
    return out;
}

} // namespace DataServer
