// The PostgreSQL store's pool: connections opened on demand up to a bound,
// lent to one request at a time, replaced when lost, and reset between the
// reader logins' statements.
#include "dataserver/store/PostgresConnection.h"

#include "data/values/ColumnTypes.h"

#include <poll.h>

#include <algorithm>
#include <set>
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
thread_local std::optional<Unfinished> t_cancelled;
thread_local std::string t_unavailable;

void CouldNotLook(const std::string& why)
{
    if (!t_unavailable.empty())
        return;
    t_unavailable = why.rfind(StoreUnavailableText, 0) == 0 ? why
                    : why.empty()                          ? std::string(StoreUnavailableText)
                                                           : std::string(StoreUnavailableText) + ": " + why;
}

namespace {

// Waits up to until for the socket to have something to read; false when
// the time is out already.
bool AwaitInput(PGconn* connection, Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0)
        return false;
    pollfd ready{PQsocket(connection), POLLIN, 0};
    ::poll(&ready, 1, int(std::min<long long>(left.count(), 1000)));
    return true;
}

} // namespace

// PostgreSQL looks at its own statement_timeout only where it looks for a
// cancel, and some of its loops never do (a trim by a long set, say, which
// the grammar refuses): the wait here is what bounds the answer.
bool Answered(PGconn* connection, Clock::time_point until)
{
    bool looked = false;
    while (PQisBusy(connection)) {
        if (!looked) {
            looked = true;
            if (!PQconsumeInput(connection))
                return true;
            continue;
        }
        if (!AwaitInput(connection, until))
            return false;
        if (!PQconsumeInput(connection))
            return true; // the loss is the answer's to tell
    }
    return true;
}

int NextCopyLine(PGconn* connection, char*& line, Clock::time_point until)
{
    bool looked = false;
    while (true) {
        const int length = PQgetCopyData(connection, &line, 1);
        if (length != 0)
            return length;
        if (!looked) {
            looked = true;
            if (!PQconsumeInput(connection))
                return -2;
            continue;
        }
        if (!AwaitInput(connection, until))
            return 0;
        if (!PQconsumeInput(connection))
            return -2;
    }
}

bool Settle(PGconn* connection, Unfinished& left, Clock::time_point until, bool& cancelled)
{
    while (left.copying || left.inFlight) {
        if (left.copying) {
            char* line = nullptr;
            const int length = NextCopyLine(connection, line, until);
            if (length > 0) {
                PQfreemem(line);
                continue;
            }
            if (length == 0)
                return false;
            left.copying = false;
            if (length == -2)
                return false;
        }
        if (!Answered(connection, until))
            return false;
        PGresult* next = PQgetResult(connection);
        if (!next) {
            left.inFlight = false;
            break;
        }
        const Result taken(next);
        if (taken.Status() == PGRES_COPY_OUT)
            left.copying = true;
        else if (taken.State() == "57014")
            cancelled = taken.Error().find("user request") != std::string::npos;
        if (Lost(connection))
            return false;
    }
    return true;
}

} // namespace Postgres

namespace {

// Read statements see no other schema through the search path, and the
// server's texts are UTF-8 whatever the database's default. A request waits
// at most a minute for another's lock. discard first drops all the session
// holds (DISCARD ALL cannot run inside the settings' transaction).
// A statement that looks for a cancel also looks, every second, whether the
// server is still there: when the server stops (or dies), what its readers
// left running ends then instead of at its time limit. (PostgreSQL before 14
// lacks the setting; its statements end at their limit.)
bool ResetSession(PGconn* connection, bool discard)
{
    if (discard && !Result(PQexec(connection, "DISCARD ALL")).Ok())
        return false;
    Result(PQexec(connection, "SET client_connection_check_interval = '1s'"));
    // A table's rows come in the order they are stored: a scan of a large
    // table would otherwise join another one already under way and begin
    // where that one is, so a sheet's first rows changed with who else was
    // reading it.
    return Result(PQexec(connection, "SET client_encoding = 'UTF8'; SET search_path = pg_catalog; "
                                     "SET lock_timeout = '60s'; SET synchronize_seqscans = off"))
        .Ok();
}

// False for a connection that cannot serve the next request: lost, or left
// inside a transaction it cannot end. A reader's statement leaves nothing
// on the connection the next one finds: no session lock, listen, setting or
// prepared statement.
bool Reusable(PGconn* connection, bool reader)
{
    if (Lost(connection))
        return false;
    if (PQtransactionStatus(connection) != PQTRANS_IDLE &&
        (!Result(PQexec(connection, "ROLLBACK")).Ok() || Lost(connection)))
        return false;
    return !reader || ResetSession(connection, true);
}

// How long a cancelled statement has to end before its connection is closed.
constexpr std::chrono::seconds kSettleTime{2};

// Statements of one account that no cancel stopped and that still run in
// the database, past which its next ones are refused until one ends: its
// next statement is served beside one such, but it cannot pile them up, and
// the other readers of its group (who share its login) are not held by them.
constexpr int kMaxStillRunning = 2;

} // namespace

PostgresStore::Lease::~Lease()
{
    if (!m_connection)
        return;
    // A statement still running that nothing could stop: the connection
    // goes, unasked (asking would wait for the statement).
    if (t_abandoned) {
        t_abandoned = false;
        t_cancelled.reset();
        m_store.Abandon(m_login, m_account, m_connection);
        return;
    }
    if (t_cancelled) {
        const Unfinished left = *t_cancelled;
        t_cancelled.reset();
        m_store.SettleApart(m_login, m_account, m_connection, left.copying, left.inFlight);
        return;
    }
    m_store.Release(m_login, m_connection, !Reusable(m_connection, !m_login.empty()));
}

void PostgresStore::SettleApart(const std::string& login, int64_t account, PGconn* connection, bool copying,
                                bool inFlight)
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_cancelled.push_back({login, account, connection, copying, inFlight, Clock::now() + kSettleTime});
    ++m_settling[{login, account}];
    if (!m_settler.joinable())
        m_settler = std::thread([this] { SettleCancelled(); });
    m_cancelledAdded.notify_one();
}

// One at a time, each until its own time: a connection that waited behind
// another past its time is only read for what has come already.
void PostgresStore::SettleCancelled()
{
    std::unique_lock<std::mutex> lock(m_poolMutex);
    while (true) {
        m_cancelledAdded.wait(lock, [this] { return m_closing || !m_cancelled.empty(); });
        if (m_closing)
            return;
        Cancelled next = std::move(m_cancelled.front());
        m_cancelled.pop_front();
        lock.unlock();
        // A cancel travels apart from the connection and may land on
        // whatever runs next: unless the statement is seen ending by it, the
        // connection is not used again.
        Unfinished left{next.copying, next.inFlight};
        bool cancelled = false;
        if (!Settle(next.connection, left, next.until, cancelled) && !Lost(next.connection))
            Abandon(next.login, next.account, next.connection); // still running
        else
            Release(next.login, next.connection, !cancelled || !Reusable(next.connection, !next.login.empty()));
        lock.lock();
        const std::pair<std::string, int64_t> whose{next.login, next.account};
        if (--m_settling[whose] == 0)
            m_settling.erase(whose);
        m_settled.notify_all();
    }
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

void PostgresStore::Abandon(const std::string& login, int64_t account, PGconn* connection)
{
    const int pid = PQbackendPID(connection);
    PGcancel* cancel = PQgetCancel(connection);
    PQfinish(connection);
    std::lock_guard<std::mutex> lock(m_poolMutex);
    --m_open;
    if (pid > 0 && cancel)
        m_running.push_back({login, account, pid, cancel});
    else if (cancel)
        PQfreeCancel(cancel);
    m_poolChanged.notify_one();
}

bool PostgresStore::NoneStillRunning(const std::string& login, int64_t account, std::string& error)
{
    std::string pids;
    {
        // A statement of the account cancelled just now is seen ending, or
        // left running, within its settling time.
        std::unique_lock<std::mutex> lock(m_poolMutex);
        m_settled.wait_for(lock, 2 * kSettleTime,
                           [&] { return m_closing || !m_settling.count({login, account}); });
        for (const Running& running : m_running)
            if (running.login == login && running.account == account)
                pids += (pids.empty() ? "" : ",") + std::to_string(running.pid);
    }
    if (pids.empty())
        return true;
    // Every login sees every backend's pid (though not what it runs).
    std::set<int> alive;
    std::string why;
    if (!WithConnection(
            [&](PGconn* db, std::string& failed) {
                const Result rows = Run(db, "SELECT pid FROM pg_catalog.pg_stat_activity WHERE pid = ANY($1::int[])",
                                        {Text("{" + pids + "}")});
                if (!rows.Ok()) {
                    failed = rows.Error();
                    return false;
                }
                for (int r = 0; r < rows.Rows(); ++r)
                    alive.insert(int(rows.Int(r, 0)));
                return true;
            },
            why)) {
        error = why;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_poolMutex);
    int mine = 0;
    for (size_t i = m_running.size(); i-- > 0;) {
        Running& running = m_running[i];
        if (running.login != login || running.account != account)
            continue; // others' were not looked at
        if (!alive.count(running.pid)) {
            PQfreeCancel(running.cancel);
            m_running.erase(m_running.begin() + std::ptrdiff_t(i));
        } else {
            ++mine;
        }
    }
    if (mine >= kMaxStillRunning)
        error = "Earlier statements on this database still run in PostgreSQL, which could not stop them at "
                "their time limit: try again once they have ended";
    return mine < kMaxStillRunning;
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
    if (!WithConnection(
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
            error))
        CouldNotLook(error);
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
