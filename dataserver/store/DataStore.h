// What the data server keeps, behind one narrow interface: uploaded tables
// (in databases, one per group), published dashboards, the media assets of
// uploaded tables, the user accounts and the groups. The request handlers
// know only this interface; an embedded SQLite store and a PostgreSQL store
// implement it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MiniFrad;

namespace DataServer {

struct ResultRows;

// Access levels of an account, lowest first: a viewer reads the tables and
// dashboards of its groups, an editor also uploads tables and publishes
// dashboards there, an administrator does everything in every group and
// edits the user table.
enum class Access { Viewer = 0, Editor = 1, Admin = 2 };
const char* AccessName(Access access);
bool AccessFromName(const std::string& name, Access& access);

struct UserRecord {
    int64_t id = -1; // -1: not stored yet
    std::string name, email, displayName;
    Access access = Access::Viewer;
    std::string passwordHash; // empty: the account cannot sign in with a password
    std::vector<std::string> groups;
    std::string roles;
    int64_t created = 0;    // seconds since 1970
    int64_t lastSignIn = 0; // seconds since 1970, 0 never
    std::string cookieHash; // of the last browser cookie handed out; empty none
    // The fields a save of an existing account writes (UserField bits, all
    // by default): a change made from a record read earlier writes only what
    // it changed, and leaves what others changed meanwhile as they left it.
    uint32_t fields = ~0u;
};

enum UserField : uint32_t {
    FieldName = 1, FieldEmail = 2, FieldDisplayName = 4, FieldAccess = 8, FieldPassword = 16, FieldGroups = 32,
    FieldRoles = 64, FieldCreated = 128, FieldLastSignIn = 256, FieldCookie = 512
};
// The SET list of an upsert of the account's fields ("name = excluded.name, ..."),
// "id = excluded.id" when it writes none.
std::string UserFieldUpdates(uint32_t fields);

// The bounds of one read statement.
struct QueryLimits {
    int64_t maxRows = 10'000'000;        // more rows end the statement with an error
    uint64_t maxBytes = uint64_t(1) << 30; // cells and texts of the result
    std::chrono::milliseconds maxTime{30'000};
    int64_t takeRows = -1; // the client's own row limit: rows past it are left out, no error
    // The account that asks (below 0: none): what a store cannot stop of its
    // statements counts against it alone.
    int64_t account = -1;
};

// The lanes the readers' statements run in, so that a short statement
// never waits behind other accounts' long ones: of `statements` at once, one
// is kept for short ones. A statement takes one of the others when one is
// free and none waits for it; else it runs in the kept lane for at most
// shortTime, and one that runs past it is stopped there and waits, in the
// order they came and holding no database connection, for one of the
// others, where it runs again from its start with its whole time. At most
// `waiting` wait so (past them a statement is refused, saying why), so the
// threads that wait leave the request workers some. Every statement counts
// against `statements` only while it runs: the database's backends, and
// their memory, are bounded by it. Unset (0), statements run as they come.
// Safe from any thread.
class StatementLanes {
public:
    static constexpr std::chrono::milliseconds kShortTime{500};

    void Set(int statements, int waiting, std::chrono::milliseconds shortTime = kShortTime);
    int Statements() const;
    // The statement run in a lane: run(limits it runs under) says whether it
    // succeeded and sets error when not.
    bool Run(const QueryLimits& limits, std::string& error, const std::function<bool(const QueryLimits&)>& run);

    // What runs and waits now.
    struct Now {
        int open = 0;      // in the lanes for any statement
        bool kept = false; // in the kept lane
        size_t waiting = 0; // stopped in the kept lane, waiting for another
    };
    Now Seen() const;

private:
    // The lane for any statement, waited for in order; false when none came
    // within the wait.
    bool TakeOpen(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);
    void Give(bool kept);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_open = 0;        // lanes for any statement
    bool m_hasKept = false;
    int m_waiting = 0;
    std::chrono::milliseconds m_short = kShortTime;
    int m_openBusy = 0;
    bool m_keptBusy = false;
    uint64_t m_nextTicket = 0;
    std::deque<uint64_t> m_openQueue, m_keptQueue;
};

// The text of a statement refused because the lanes' waiting places are
// taken, and of one that waited its whole time for a lane.
std::string LanesBusyText(int open, int waiting, std::chrono::milliseconds shortTime);
std::string LanesWaitText(std::chrono::milliseconds time);

struct Asset {
    std::string path; // the server path the cells name
    char kind = 'I';  // 'I' image, 'A' file, 'P' a file's preview image
    std::string bytes;
};

struct DashboardFile {
    std::string kind; // "geo" or "asset"
    std::string name;
    std::string bytes;
};

// What became of a widget value a browser session set.
enum class WidgetKept { Kept, TooMany, Failed };

// How many widget values the store keeps for browser sessions.
struct WidgetBounds {
    size_t values = 64;   // widgets of one session's dashboard
    size_t pairs = 4096;  // session and dashboard pairs in all
};

struct DashboardEntry {
    std::string group, name;
    // The last time a server on the store recorded it viewed (seconds since
    // 1970, RecordViewed), 0 never.
    int64_t viewed = 0;
};

// One signed-in session of an account: a browser's or the program's. Many
// per account, so a sign-in elsewhere never ends another; only the digest
// of its token is kept.
struct SessionRecord {
    std::string digest;
    int64_t userId = -1;
    std::string userName; // the account as it was named at the sign-in
    char kind = 'B';      // 'B' a browser, 'P' the program
    int64_t created = 0, expires = 0; // seconds since 1970
};

// The sessions of one kind an account holds at most: a sign-in past them
// ends the account's oldest of that kind, so sessions grow with users, not
// with sign-ins. The store keeps as many of those it ended, until they
// expire, so that their browsers are told why.
inline constexpr size_t kMaxSessionsOfKind = 32;

class Store {
public:
    virtual ~Store() = default;

    // The lanes every reader statement of the store runs in (unset: as they come).
    StatementLanes& Lanes() { return m_lanes; }

    // ---- Groups (each group is one database of tables) ----
    virtual std::vector<std::string> Groups() = 0;
    virtual bool AddGroup(const std::string& group, std::string& error) = 0;

    // ---- Tables ----
    virtual std::vector<std::string> Tables(const std::string& group) = 0;
    // Writes rows as one transaction: a new table (replacing one of that name
    // when replace is set) or rows appended to the table. False with a
    // reason, the store unchanged, when anything fails.
    virtual bool WriteTable(const std::string& group, const std::string& table, const MiniFrad& rows, bool replace,
                            std::string& error) = 0;
    // Runs one read-only statement over the tables of the group and gives
    // its result as a table. False with a reason when the statement is
    // refused, fails or passes a limit. The statement reads parameter n
    // (from 1) where QueryParameter(n) stands in its text, as the text of
    // parameters[n - 1]: a value bound apart from the statement, never a
    // part of it.
    virtual bool Query(const std::string& group, const std::string& statement, const QueryLimits& limits,
                       MiniFrad& result, std::string& error, const std::vector<std::string>& parameters = {}) = 0;
    // The same read with its rows left column by column, for a reply laid
    // out straight from them; result holds nothing when it fails.
    virtual bool QueryRows(const std::string& group, const std::string& statement, const QueryLimits& limits,
                           ResultRows& result, std::string& error, const std::vector<std::string>& parameters = {}) = 0;
    // What stands for parameter n (from 1) of a statement, as the store reads it.
    virtual std::string QueryParameter(size_t n) const { return "$tarvo_parameter_" + std::to_string(n); }
    // A number the store moves on with every table written to the group,
    // kept where every instance on the same store reads it; 0 before the first.
    virtual int64_t DataVersion(const std::string& group) = 0;

    // ---- Assets of uploaded tables ----
    virtual bool PutAssets(const std::string& group, const std::string& table, const std::vector<Asset>& assets,
                           std::string& error) = 0;
    // Copies assets stored under one path to another (a table made from a
    // live source names the source's assets).
    virtual bool CopyAsset(const std::string& group, const std::string& from, const std::string& to,
                           const std::string& table, std::string& error) = 0;
    virtual bool GetAsset(const std::string& group, const std::string& path, char kind, std::string& bytes) = 0;

    // ---- Dashboards ----
    // One transaction: the document and its files replace a dashboard of that name.
    virtual bool PutDashboard(const std::string& group, const std::string& name, const std::string& document,
                              const std::vector<DashboardFile>& files, std::string& error) = 0;
    virtual std::vector<DashboardEntry> Dashboards() = 0;
    virtual bool GetDashboard(const std::string& group, const std::string& name, std::string& document) = 0;
    // Records that the dashboard was viewed at `when` (seconds since 1970):
    // the store keeps each dashboard's latest, where every server on it
    // reads it, apart from the document (a new version keeps it), so that a
    // server that starts reads the tables of those being viewed first. False
    // with a reason when it could not be written.
    virtual bool RecordViewed(const std::string& group, const std::string& name, int64_t when,
                              std::string& error) = 0;
    // One file published beside a dashboard ("geo" or "asset"), by its exact name.
    virtual bool GetDashboardFile(const std::string& group, const std::string& name, const std::string& kind,
                                  const std::string& file, std::string& bytes) = 0;

    // ---- Sessions ----
    // Adds a session and drops every one that has expired, and ends the
    // account's oldest of the session's kind past kMaxSessionsOfKind (with
    // the widget values they set); *pushedOut counts those it ended.
    virtual bool AddSession(const SessionRecord& session, std::string& error, size_t* pushedOut = nullptr) = 0;
    // The session of that digest while it has not expired at now.
    virtual bool FindSession(const std::string& digest, int64_t now, SessionRecord& session) = 0;
    // True for a session that a later sign-in of its account ended, until it
    // would have expired at now.
    virtual bool PushedOutSession(const std::string& digest, int64_t now) = 0;
    // Removes the session and the widget values it set.
    virtual bool RemoveSession(const std::string& digest) = 0;

    // ---- Widget values of browser sessions, one session's alone ----
    // Sets one widget's value for the session (its token's digest) and
    // dashboard, in one step servers on the same store cannot interleave:
    // TooMany (nothing kept) when the pair holds bounds.values other
    // widgets; a pair new to the store makes the least recently used pairs
    // past bounds.pairs leave. The pair's use is stamped at nowMs or after
    // every stamp the store holds. Failed with a reason when the store could
    // not be written. Expired sessions' values leave with the sessions.
    virtual WidgetKept SetSessionWidget(const std::string& digest, const std::string& dashboard,
                                        const std::string& widget, const std::string& value, int64_t nowMs,
                                        const WidgetBounds& bounds, std::string& error) = 0;
    // Widget name to value that the pair set (empty when none); a pair last
    // stamped before touchBeforeMs is stamped again as used at nowMs.
    virtual std::map<std::string, std::string> SessionWidgetValues(const std::string& digest,
                                                                   const std::string& dashboard, int64_t nowMs,
                                                                   int64_t touchBeforeMs) = 0;
    // Session and dashboard pairs with values kept.
    virtual int64_t SessionWidgetPairs() = 0;

    // ---- Accounts ----
    virtual std::vector<UserRecord> Users() = 0;
    virtual bool FindUser(const std::string& name, UserRecord& user) = 0;
    virtual bool FindUserByEmail(const std::string& email, UserRecord& user) = 0;
    // Inserts (id -1: an id no account ever had is assigned) or replaces an account:
    // a change of that one account.
    bool SaveUser(UserRecord& user, std::string& error)
    {
        std::vector<UserRecord> one{user};
        if (!ChangeUsers(one, {}, error))
            return false;
        user = one.front();
        return true;
    }
    // Saves, inserts and deletes accounts as one transaction.
    virtual bool ChangeUsers(std::vector<UserRecord>& save, const std::vector<int64_t>& remove,
                             std::string& error) = 0;
    // Inserts the account only when the store holds none, the look and the
    // insert in one transaction (servers starting together on one store
    // make one first account between them); added says whether this call did.
    virtual bool AddFirstAccount(UserRecord& user, bool& added, std::string& error) = 0;
    // Records a sign-in on the account: its last sign-in time and, unless
    // cookieHash is empty, its cookie's digest. Nothing else of the account
    // is written, so a change made to it meanwhile stands. False with a
    // reason when it could not be written (a full disk, say).
    virtual bool RecordSignIn(int64_t id, const std::string& cookieHash, int64_t when, std::string& error) = 0;

    // ---- Sign-in failures shared by the servers of one store ----
    // Adds one failure to each key's count, after the count has decayed by
    // one per forgetSeconds since its last failure, and gives the new counts,
    // in one step that servers on the same store cannot interleave. False
    // when the store keeps no such counts (one server is all it serves).
    virtual bool CountSignInFailures(const std::vector<std::string>& keys, double forgetSeconds,
                                     std::vector<double>& counts)
    {
        (void)keys;
        (void)forgetSeconds;
        (void)counts;
        return false;
    }

    // ---- Reachability ----
    // Why the calls this thread made since the last TakeUnavailable could not
    // reach the store, "" when they could. A store says so, so that a
    // lookup that came back empty is not taken for an answer (a database
    // out of reach, a file locked or unreadable).
    virtual std::string TakeUnavailable() { return {}; }
    // Whether a call this thread made since the last TakeUnavailable could
    // not reach the store, without taking the reason.
    virtual bool Unreachable() { return false; }

private:
    StatementLanes m_lanes;
};

// The start of every text that says the store could not be reached.
inline constexpr const char* StoreUnavailableText = "The store is unavailable";

// The error texts of the query limits, the same from every store.
std::string RowLimitText(int64_t rows);
std::string ByteLimitText(uint64_t bytes);
std::string TimeLimitText(std::chrono::milliseconds time);

// The SQL name of a Tarvo column type: the type's own name for the plain
// ones, else "TEXT_" or "DOUBLE_" and the type's name without spaces (a
// store reads the type back from it).
std::string StoreTypeName(int32_t tarvoType);

// Names a user chooses for groups and tables. A group names a database
// file: 1 to 64 letters, digits, '_' or '-'. A table: 1 to 128 characters,
// none of them a control character, '"' or '/', not starting or ending with
// a space, and not starting with "sqlite_" (SQLite's own tables).
bool ValidGroupName(const std::string& name);
// An account's name: 1 to 128 bytes, no control character.
bool ValidUserName(const std::string& name);
inline constexpr const char* kUserNameRule = "A user name is 1 to 128 characters without control characters";
bool ValidTableName(const std::string& name);
// The columns of rows a store writes (all but dropped ones), after the group
// and table names are checked; false with the reason when there is nothing
// a store may write.
bool ColumnsToWrite(const std::string& group, const std::string& table, const MiniFrad& rows,
                    std::vector<int64_t>& columns, std::string& error);
// Whether rows appended to a table fit its columns (stored: the Tarvo type of
// each column of the table, -1 where its values decide): as many columns, and
// each of a type whose values the table's column keeps as they are (a whole
// number in a real column is; a real or a text in an integer column is not,
// and would read back as another value). False with the reason.
bool AppendFitsColumns(const std::string& table, const MiniFrad& rows, const std::vector<int64_t>& columns,
                       const std::vector<int32_t>& stored, std::string& error);
// A comma-separated list of names, each trimmed of spaces; empty ones left out.
std::vector<std::string> SplitNames(const std::string& text);
// The names joined by "," as the stores keep a list of groups (SplitNames reads it).
std::string JoinGroupList(const std::vector<std::string>& names);
// Text in ASCII lower case.
std::string LowerAscii(std::string text);
// True for a --store value naming a PostgreSQL database by its URI: the
// one place a store's kind is read from its location.
bool IsPostgresLocation(const std::string& location);
// The columns of an SQL store's accounts table, in the order the stores read an account.
inline constexpr const char* kUserColumns =
    "id, name, email, display_name, access, password_hash, groups_list, roles, created, last_sign_in, cookie_hash";
// An SQL identifier in double quotes, any '"' doubled.
std::string QuoteIdentifier(const std::string& identifier);
// Column names as SQL needs them: every one present ("Column <n>" for an
// empty one) and distinct without regard to case ("<name> (<n>)").
std::vector<std::string> DistinctNames(const std::vector<std::string>& names);

} // namespace DataServer
