// The data server's store for a team: a PostgreSQL database. The server's
// own records (accounts, groups, dashboards, assets) live in the schema
// "tarvo", whose layout the server creates and migrates by the version it
// keeps in tarvo.schema_version; each group's tables live in a schema of
// their own (so a statement names them plainly), readable by one login per
// group that may only SELECT them: read statements run on connections of
// that login (its random password kept in the schema "tarvo"), so none can
// switch to the server's own role. A small pool of connections serves every
// client; a connection found lost is replaced and the request tried once
// more, and when the database cannot be reached the request fails at once
// with a text that starts with StoreUnavailableText.
#pragma once

#include "dataserver/store/DataStore.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct pg_conn;
typedef struct pg_conn PGconn;
struct pg_cancel;
typedef struct pg_cancel PGcancel;

namespace DataServer {

// What a reader is told of a statement the database itself ended at its
// bounds (the backend's address space, temp_file_limit), before the
// database's own words.
inline constexpr const char* kReaderMemoryText = "The statement used more memory than the database allows a reader: ";
inline constexpr const char* kReaderTempFilesText =
    "The statement wrote more temporary files than the database allows a reader: ";

class PostgresStore final : public Store {
public:
    // Connects to the database of the connection string (a postgresql://
    // URI or key=value words), creates or migrates the schema; false with a
    // reason. connections bounds the pool. A database that leaves readers'
    // temporary files unbounded is logged as a warning that names the
    // setting.
    bool Open(const std::string& connection, std::string& error, int connections = 8);
    ~PostgresStore() override;

    // The schema version this server writes, and the version the database holds.
    static int SchemaVersion();
    int StoredSchemaVersion();

    std::vector<std::string> Groups() override;
    bool AddGroup(const std::string& group, std::string& error) override;

    std::vector<std::string> Tables(const std::string& group) override;
    bool WriteTable(const std::string& group, const std::string& table, const MiniFrad& rows, bool replace,
                    std::string& error) override;
    bool Query(const std::string& group, const std::string& statement, const QueryLimits& limits, MiniFrad& result,
               std::string& error, const std::vector<std::string>& parameters = {}) override;
    bool QueryRows(const std::string& group, const std::string& statement, const QueryLimits& limits,
                   ResultRows& result, std::string& error, const std::vector<std::string>& parameters = {}) override;
    // A COPY takes no parameters: each is a setting of the read's
    // transaction, set apart from the statement, which reads it back.
    std::string QueryParameter(size_t n) const override;

    bool PutAssets(const std::string& group, const std::string& table, const std::vector<Asset>& assets,
                   std::string& error) override;
    bool CopyAsset(const std::string& group, const std::string& from, const std::string& to,
                   const std::string& table, std::string& error) override;
    bool GetAsset(const std::string& group, const std::string& path, char kind, std::string& bytes) override;

    bool PutDashboard(const std::string& group, const std::string& name, const std::string& document,
                      const std::vector<DashboardFile>& files, std::string& error) override;
    std::vector<DashboardEntry> Dashboards() override;
    bool RecordViewed(const std::string& group, const std::string& name, int64_t when, std::string& error) override;
    bool GetDashboard(const std::string& group, const std::string& name, std::string& document) override;
    int64_t DataVersion(const std::string& group) override;
    bool GetDashboardFile(const std::string& group, const std::string& name, const std::string& kind,
                          const std::string& file, std::string& bytes) override;

    bool AddSession(const SessionRecord& session, std::string& error, size_t* pushedOut = nullptr) override;
    bool FindSession(const std::string& digest, int64_t now, SessionRecord& session) override;
    bool PushedOutSession(const std::string& digest, int64_t now) override;
    bool RemoveSession(const std::string& digest) override;

    WidgetKept SetSessionWidget(const std::string& digest, const std::string& dashboard, const std::string& widget,
                                const std::string& value, int64_t nowMs, const WidgetBounds& bounds,
                                std::string& error) override;
    std::map<std::string, std::string> SessionWidgetValues(const std::string& digest, const std::string& dashboard,
                                                           int64_t nowMs, int64_t touchBeforeMs) override;
    int64_t SessionWidgetPairs() override;

    std::vector<UserRecord> Users() override;
    bool FindUser(const std::string& name, UserRecord& user) override;
    bool FindUserByEmail(const std::string& email, UserRecord& user) override;
    bool ChangeUsers(std::vector<UserRecord>& save, const std::vector<int64_t>& remove, std::string& error) override;
    bool AddFirstAccount(UserRecord& user, bool& added, std::string& error) override;
    bool RecordSignIn(int64_t id, const std::string& cookieHash, int64_t when, std::string& error) override;
    std::string TakeUnavailable() override;
    bool Unreachable() override;
    bool CountSignInFailures(const std::vector<std::string>& keys, double forgetSeconds,
                             std::vector<double>& counts) override;

    // The schema that holds a group's tables, and the role that may read them.
    static std::string GroupSchema(const std::string& group);
    std::string ReaderRole(const std::string& group) const;
    // The column type a Tarvo type is stored with.
    static std::string SqlType(int32_t tarvoType);

    // Connections open now (idle and lent out).
    int OpenConnections();

private:
    class Lease;
    // Runs op on a pooled connection; a connection that was lost is replaced
    // and op run once more. False with the reason op or the pool gave.
    template <class Op> bool WithConnection(Op op, std::string& error);
    // The same on a connection of the reader login (empty: the server's own),
    // for the account that asked (below 0: none).
    template <class Op> bool WithLogin(const std::string& login, Op op, std::string& error, int64_t account = -1);
    PGconn* Acquire(const std::string& login, std::string& error);
    void Release(const std::string& login, PGconn* connection, bool broken);
    // Takes a connection whose statement was cancelled while it still sent:
    // what comes is read to its end apart from any request, and the
    // connection goes back to the pool, or is closed when the statement does
    // not end in time or not by the cancel. It holds its slot meanwhile.
    void SettleApart(const std::string& login, int64_t account, PGconn* connection, bool copying, bool inFlight);
    void SettleCancelled();
    // Closes a connection whose statement may still run in the database (no
    // cancel stopped it): its backend is kept in mind, with a cancel for
    // it, until it is seen gone, as the account's.
    void Abandon(const std::string& login, int64_t account, PGconn* connection);
    // False with the reason while statements of the account that could not
    // be stopped still run (two, say): one reader piles up no busy backends,
    // and the other readers of the group are served meanwhile.
    bool NoneStillRunning(const std::string& login, int64_t account, std::string& error);
    // The group's reader login and its password (read once from the store,
    // made for a group an older server left without one); false with a
    // reason, "No such database" for a group that is not there.
    bool ReaderLogin(const std::string& group, std::string& role, std::string& error);
    bool Migrate(PGconn* connection, std::string& error);
    // Every value of the statement's rows as bytes (binary: in binary form,
    // for bytea columns); no rows when the store cannot answer.
    std::vector<std::vector<std::string>> Select(const std::string& sql, const std::vector<std::string>& params,
                                                 bool binary);
    static std::vector<std::string> FirstColumn(const std::vector<std::vector<std::string>>& rows);
    bool FindUserWhere(const char* condition, const std::string& value, UserRecord& user);
    bool EnsureGroup(PGconn* connection, const std::string& group, std::string& error);
    // The saves and deletes of ChangeUsers, inside a transaction holding the accounts' lock.
    bool SaveUsersLocked(PGconn* db, std::vector<UserRecord>& save, const std::vector<int64_t>& remove,
                         std::string& why);
    int32_t ColumnTarvoType(PGconn* connection, uint32_t typeOid, uint32_t table, int column);

    std::string m_connection;
    std::string m_database;
    int m_limit = 8;
    std::mutex m_poolMutex;
    std::condition_variable m_poolChanged;
    std::vector<std::pair<std::string, PGconn*>> m_idle; // login (empty: the server's), connection
    int m_open = 0;
    struct Cancelled {
        std::string login;
        int64_t account;
        PGconn* connection;
        bool copying, inFlight;
        std::chrono::steady_clock::time_point until;
    };
    std::deque<Cancelled> m_cancelled; // waiting for the settler
    std::condition_variable m_cancelledAdded;
    std::thread m_settler;
    bool m_closing = false;
    struct Running {
        std::string login;
        int64_t account;
        int pid;
        PGcancel* cancel;
    };
    std::vector<Running> m_running; // backends of abandoned connections, maybe still busy
    // Connections of a login and account with the settler, queued or at hand.
    std::map<std::pair<std::string, int64_t>, int> m_settling;
    std::condition_variable m_settled; // an account's settling connections are done
    std::map<std::string, std::string> m_readerPasswords; // of reader logins, by role
    std::map<uint32_t, int32_t> m_domains; // type oid -> Tarvo type, of tarvo's own domains
};

} // namespace DataServer
