// The SQLite store: the server's own records in one file, each group's
// tables in a file of their own, uploads and account changes as single
// transactions.
#include "dataserver/store/SqliteStore.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/ResultTable.h"
#include "dataserver/store/ServerLog.h"
#include "dataserver/store/StatementGuard.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <ctime>
#include <limits>
#include <set>
#include <unordered_map>

namespace DataServer {

namespace fs = std::filesystem;

// The records' statements, prepared once for the file's connection and
// kept: the lookups of every web request (its session, its account, the
// dashboard) would otherwise parse their SQL again each time. Each is used
// by one caller at a time, taken out while used (another caller meanwhile
// prepares one of its own), and put back reset, so it holds no read of
// the file while kept. At most kMax are kept.
class KeptStatements {
public:
    // The bound counts idle statements of all SQL texts together; those taken out are not in
    // m_idle and do not count.
    static constexpr size_t kMax = 64;
    KeptStatements() = default;
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;
    // Finalizes what is idle at the time. A statement still taken out is not in m_idle, so each
    // Statement has to be gone before this runs.
    ~KeptStatements()
    {
        for (const auto& [sql, statement] : m_idle)
            sqlite3_finalize(statement);
    }

    // Gives the caller a statement that no other caller can get until Give returns it, because the
    // entry leaves the map under the lock. The result is null when the SQL cannot be prepared, for
    // instance on a locked file, and Statement's bool operator shows that to the caller.
    sqlite3_stmt* Take(sqlite3* db, const std::string& sql)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_idle.find(sql);
            if (it != m_idle.end()) {
                sqlite3_stmt* statement = it->second;
                m_idle.erase(it);
                // A statement works only on the connection that prepared it. One left from another
                // connection is finalized here, and a new one is prepared for db below.
                if (sqlite3_db_handle(statement) == db)
                    return statement;
                sqlite3_finalize(statement);
            }
        }
        sqlite3_stmt* statement = nullptr;
        // Prepared outside the lock, so a slow parse or a wait on the file does not hold up other
        // callers. The persistent flag tells SQLite that the statement will live long, which makes
        // it spare its small lookaside memory.
        sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        return statement;
    }

    // Takes back a statement from Take. The sql must be the same text it was taken with, since
    // that text is the key under which the next Take looks for it.
    void Give(const std::string& sql, sqlite3_stmt* statement)
    {
        // Reset ends the statement's read, and clearing drops the values bound by the last caller,
        // so that a parameter the next caller leaves unbound is NULL and not an old value.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_idle.size() < kMax) {
                m_idle.emplace(sql, statement);
                return;
            }
        }
        // Reached when the map is full: with 64 idle, the 65th statement given back is finalized.
        // This happens after the lock is released, as the statement is by now the caller's alone.
        sqlite3_finalize(statement);
    }

private:
    std::mutex m_mutex;
    // A multimap, because two callers using the same SQL at once each have a statement of it, and
    // both may come back under the one key.
    std::unordered_multimap<std::string, sqlite3_stmt*> m_idle;
};

namespace {

// One prepared statement for the length of a scope. Failure to prepare is held as a null pointer:
// SQLite answers binds on it with a misuse code, so callers can bind first and test the statement
// or the result of Run afterwards. In functions with a Transaction, statements are declared after
// it, so they are destroyed, and their reads ended, before any rollback.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    Statement(sqlite3* db, const std::string& sql) : Statement(db, sql.c_str()) {}
    // One of the kept statements of the connection (none kept: its own).
    Statement(KeptStatements* kept, sqlite3* db, std::string sql) : m_kept(kept), m_sql(std::move(sql))
    {
        if (m_kept)
            m_statement = m_kept->Take(db, m_sql);
        else
            sqlite3_prepare_v2(db, m_sql.c_str(), -1, &m_statement, nullptr);
    }
    ~Statement()
    {
        // A statement that was never prepared is not handed to the store of kept ones; finalizing
        // null does nothing.
        if (m_kept && m_statement)
            m_kept->Give(m_sql, m_statement);
        else
            sqlite3_finalize(m_statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary such as
    // std::string(1, kind) may be passed. The length is given, so zero bytes inside the text do
    // not cut it.
    void Bind(int i, const std::string& text) { sqlite3_bind_text(m_statement, i, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void BindBlob(int i, const std::string& bytes)
    {
        // An empty string still has a non-null data pointer, so it is stored as a blob of length
        // zero and not as NULL, which the NOT NULL blob columns would refuse.
        sqlite3_bind_blob64(m_statement, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    void Bind(int i, int64_t value) { sqlite3_bind_int64(m_statement, i, value); }
    // Leaves the statement where it stopped, so the columns of the row can be read. Use Run for a
    // statement whose rows do not matter.
    int Step() { return sqlite3_step(m_statement); }
    // Runs the statement one step and resets it, keeping its bindings, so loops can bind new
    // values and run it again. A row counts as success too. Because of the reset, no column can be
    // read after Run.
    bool Run()
    {
        const int rc = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string Text(int i) const
    {
        // The text is fetched before its length: sqlite3_column_text may convert the value, and
        // sqlite3_column_bytes then gives the length of the converted form. The pointer lasts only
        // until the next step or reset, hence the copy.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
        return text ? std::string(text, size_t(sqlite3_column_bytes(m_statement, i))) : std::string();
    }
    std::string Blob(int i) const
    {
        // SQLite returns a null pointer for a blob of length zero as well as for NULL; both become
        // an empty string.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, i));
        return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(m_statement, i))) : std::string();
    }
    int64_t Int(int i) const { return sqlite3_column_int64(m_statement, i); }

private:
    // Not owned. Null means the statement is this object's own and is finalized with it.
    KeptStatements* m_kept = nullptr;
    std::string m_sql;
    sqlite3_stmt* m_statement = nullptr;
};

// Why a lookup of this thread's found its file unreadable (locked past the
// wait, unreadable, damaged), until taken.
thread_local std::string t_unreachable;

// Steps a lookup: true at a row, false at none, and false when the file
// could not be read, which is kept as the store being unavailable (a locked
// or unreadable file is no answer that the row is missing).
bool LookedUp(sqlite3* db, Statement& select)
{
    // A statement that could not be prepared has no step result, so the connection's error code
    // from the failed prepare stands in for it and takes the same path as a failed step.
    const int rc = select ? select.Step() : sqlite3_errcode(db);
    if (rc == SQLITE_ROW)
        return true;
    // A later lookup that succeeds does not clear this text; it stays until TakeUnavailable is
    // called on the same thread.
    if (rc != SQLITE_DONE)
        t_unreachable = std::string(StoreUnavailableText) + ": " + sqlite3_errmsg(db);
    return false;
}

// Runs one or more statements separated by semicolons and stops at the first that fails. The error
// text is written only on failure, and only if the caller passed a place for it.
bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = message ? message : sqlite3_errmsg(db);
    // The message is memory from SQLite's own allocator, so it must go back through sqlite3_free,
    // which accepts null.
    sqlite3_free(message);
    return false;
}

// Rolls back unless committed.
class Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, waiting up to the connection's busy timeout. A
    // plain BEGIN would take it at the first write, which could then fail after reads that the
    // write was based on. SQLite does not nest BEGIN, so one connection can have one Transaction
    // at a time; the mutex held by the caller sees to that.
    explicit Transaction(sqlite3* db) : m_db(db) { m_open = Exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        if (m_open)
            Exec(m_db, "ROLLBACK");
    }
    bool Open() const { return m_open; }
    // After a failed COMMIT m_open stays true, so the destructor still rolls back and the
    // connection does not stay inside a transaction.
    bool Commit(std::string& error)
    {
        if (!m_open || !Exec(m_db, "COMMIT", &error))
            return false;
        m_open = false;
        return true;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

// Opens the file for reading and writing, making it if it is absent, and returns null with the
// error set on failure. The caller owns the connection. FULLMUTEX lets SQLite serialize calls from
// different threads on the one handle.
sqlite3* OpenFile(const fs::path& file, std::chrono::milliseconds busyWait, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It carries the message, and
        // it has to be closed all the same.
        error = "Cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, int(busyWait.count()));
    // Acknowledged writes survive a crash or power loss.
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    // Defensive mode turns off the SQL features that can damage the file's structure, such as
    // direct writes to sqlite_schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return db;
}

// Run at every start, so each statement is IF NOT EXISTS. That also means a column added to a
// table here does not reach a file that already has the table; it needs a step of its own, as
// OrderSessions does for made. The index on made is left to OrderSessions for the same reason:
// here it would fail on a file without that column. issued_ids serves two uses: kind 'user' holds
// the highest account id given, and "data " plus a group name holds that group's data version.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, email TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '', access TEXT NOT NULL DEFAULT 'viewer', password_hash TEXT NOT NULL DEFAULT '',
  groups_list TEXT NOT NULL DEFAULT '', roles TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL DEFAULT 0,
  last_sign_in INTEGER NOT NULL DEFAULT 0, cookie_hash TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS groups_list(name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS issued_ids(kind TEXT PRIMARY KEY, last INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS dashboards(
  grp TEXT NOT NULL, name TEXT NOT NULL, document BLOB NOT NULL, published INTEGER NOT NULL,
  PRIMARY KEY(grp, name));
CREATE TABLE IF NOT EXISTS dashboard_files(
  grp TEXT NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL, file TEXT NOT NULL, bytes BLOB NOT NULL,
  PRIMARY KEY(grp, name, kind, file));
CREATE TABLE IF NOT EXISTS assets(
  grp TEXT NOT NULL, path TEXT NOT NULL, kind TEXT NOT NULL, tbl TEXT NOT NULL, bytes BLOB NOT NULL,
  PRIMARY KEY(grp, path, kind));
CREATE TABLE IF NOT EXISTS sessions(
  digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL, user_name TEXT NOT NULL, kind TEXT NOT NULL,
  created INTEGER NOT NULL, expires INTEGER NOT NULL, made INTEGER);
CREATE TABLE IF NOT EXISTS session_widgets(
  digest TEXT NOT NULL, dashboard TEXT NOT NULL, widget TEXT NOT NULL, value TEXT NOT NULL, used INTEGER NOT NULL,
  PRIMARY KEY(digest, dashboard, widget));
CREATE INDEX IF NOT EXISTS session_widgets_used ON session_widgets(used);
CREATE TABLE IF NOT EXISTS dashboard_views(
  grp TEXT NOT NULL, name TEXT NOT NULL, viewed INTEGER NOT NULL, PRIMARY KEY(grp, name));
)";

// The order sessions were made in, whatever their second: the one an
// account's sign-in past its bound ends is the one made first. A file from
// before the order was kept gets it, its sessions in the order of their
// seconds.
bool OrderSessions(sqlite3* db, std::string& error)
{
    // Preparing a SELECT of the column is the test: it fails when the column does not exist. LIMIT
    // 0 and the missing step mean that no row is read.
    const auto ordered = [db] {
        sqlite3_stmt* probe = nullptr;
        const bool has = sqlite3_prepare_v2(db, "SELECT made FROM sessions LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        return has;
    };
    // Each session's made becomes its rank by second, then by rowid. With rowids 1, 2 and 3
    // created at 10, 10 and 5, row 3 gets 1, row 1 gets 2 and row 2 gets 3. Adding and filling the
    // column is one transaction, so no other connection sees the column half filled.
    if (!ordered() && !Exec(db,
                            "BEGIN IMMEDIATE; ALTER TABLE sessions ADD COLUMN made INTEGER; "
                            "UPDATE sessions SET made = (SELECT count(*) FROM sessions AS o WHERE o.created < "
                            "sessions.created OR (o.created = sessions.created AND o.rowid <= sessions.rowid)); "
                            "COMMIT",
                            &error)) {
        // sqlite3_exec stops at the failing statement and leaves its BEGIN open, so the rollback
        // is explicit. If BEGIN itself failed, this does nothing.
        Exec(db, "ROLLBACK");
        // Another server on the file may have added it meanwhile.
        if (!ordered())
            return false;
    }
    return Exec(db, "CREATE INDEX IF NOT EXISTS sessions_made ON sessions(made)", &error);
}

}

namespace {

// Reads by position, so every SELECT passed here must list kUserColumns in this order.
// SaveUserLocked binds its eleven parameters in the same order; a new column has to be added in
// all three places.
UserRecord ReadUserRow(const Statement& row)
{
    UserRecord user;
    user.id = row.Int(0);
    user.name = row.Text(1);
    user.email = row.Text(2);
    user.displayName = row.Text(3);
    AccessFromName(row.Text(4), user.access);
    user.passwordHash = row.Text(5);
    user.groups = SplitNames(row.Text(6));
    user.roles = row.Text(7);
    user.created = row.Int(8);
    user.lastSignIn = row.Int(9);
    user.cookieHash = row.Text(10);
    return user;
}

// Binds row r of column c of the table to parameter p: Tarvo's null cells are SQL NULLs.
void BindCell(sqlite3_stmt* insert, int p, const MiniFrad& rows, int64_t c, int64_t r)
{
    const char* cell = rows.GetCTilePtr(r, c);
    switch (rows.BaseType(c)) {
    case BaseInt: {
        // The null marker is compared as a whole value and becomes SQL NULL, so that it is not
        // stored as a number that sums and comparisons would count.
        const int32_t v = MiniFradCell::Load<int32_t>(cell);
        v == _null_value_int ? sqlite3_bind_null(insert, p) : sqlite3_bind_int64(insert, p, v);
        break;
    }
    case BaseBigInt: {
        const int64_t v = MiniFradCell::Load<int64_t>(cell);
        v == _null_value_bigint ? sqlite3_bind_null(insert, p) : sqlite3_bind_int64(insert, p, v);
        break;
    }
    case BaseFloat: {
        const uint32_t bits = MiniFradCell::Load<uint32_t>(cell);
        const float v = std::bit_cast<float>(bits);
        // The null marker is compared by its bits, not as a float, since a bit pattern that is a
        // NaN never equals itself. The test v != v is true for NaN alone, so each NaN is stored as
        // NULL too.
        bits == _null_value_float_bits || v != v ? sqlite3_bind_null(insert, p) : sqlite3_bind_double(insert, p, v);
        break;
    }
    case BaseBigFloat: {
        const uint64_t bits = MiniFradCell::Load<uint64_t>(cell);
        const double v = std::bit_cast<double>(bits);
        bits == _null_value_bigfloat_bits || v != v ? sqlite3_bind_null(insert, p) : sqlite3_bind_double(insert, p, v);
        break;
    }
    case BaseText: {
        uint16_t length = 0;
        const char* text = rows.GetCMintPtr(r, c, length);
        // A text of one zero byte is the null cell. A text of length zero with a valid pointer is
        // not: it is stored as empty text.
        if (!text || (length == 1 && text[0] == '\0'))
            sqlite3_bind_null(insert, p);
        else
            sqlite3_bind_text(insert, p, text, length, SQLITE_STATIC);
        break;
    }
    default:
        // A column of a base type not handled above still has its place in the INSERT, and its
        // cells are stored as NULL.
        sqlite3_bind_null(insert, p);
        break;
    }
}

} // namespace

// ---- Types ----------------------------------------------------------------------------

std::string SqliteStore::SqlType(int32_t tarvoType) { return StoreTypeName(tarvoType); }

// The way back from SqlType: it turns a column's declared type, as SQLite reports it, into the
// type number that WriteTable checks appended rows against.
int32_t SqliteStore::TarvoType(const std::string& declared) { return DeclaredTarvoType(declared); }

// ---- Opening --------------------------------------------------------------------------

bool SqliteStore::Open(const fs::path& folder, std::string& error, std::chrono::milliseconds busyWait)
{
    std::error_code ec;
    fs::create_directories(folder / "tables", ec);
    if (ec) {
        error = "Cannot create the data folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // Replace, not add: access for the group and for others is taken away, and the owner has full
    // access.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    m_folder = folder;
    m_busyWait = busyWait;
    // Made before the connection, so that every later use of m_meta finds it. Statements are
    // prepared on first use, not here.
    m_kept = std::make_unique<KeptStatements>();
    m_meta = OpenFile(folder / "tarvo.sqlite", m_busyWait, error);
    if (!m_meta)
        return false;
    // The order matters: the tables must exist before OrderSessions looks for the column in
    // sessions. On failure m_meta stays open and the destructor closes it.
    if (!Exec(m_meta, kSchema, &error) || !OrderSessions(m_meta, error)) {
        error = "Cannot set up " + (folder / "tarvo.sqlite").string() + ": " + error;
        return false;
    }
    return true;
}

std::string SqliteStore::LibraryVersion() { return sqlite3_libversion(); }

const std::vector<std::string>& SqliteStore::JsonFunctions()
{
    // Built once, at the first call, and shared by reference afterwards.
    static const std::vector<std::string> names = {
        "json", "json_extract", "json_type", "json_valid", "json_array_length", "json_array", "json_object",
        "json_insert", "json_replace", "json_set", "json_remove", "json_quote", "json_group_array",
        "json_group_object", "json_error_position", "jsonb", "jsonb_array", "jsonb_object", "jsonb_extract",
        "jsonb_insert", "jsonb_replace", "jsonb_set", "jsonb_remove", "jsonb_group_array", "jsonb_group_object",
        "json_pretty"};
    return names;
}

// Asks the linked SQLite library itself, through a database in memory, so no data file is touched
// and Open need not have run. When the question cannot be put, all the names come back as missing.
std::vector<std::string> SqliteStore::MissingFunctions(const std::vector<std::string>& names)
{
    std::vector<std::string> missing;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return names;
    }
    // Known to SQLite by its name alone, whatever arguments it takes.
    sqlite3_stmt* list = nullptr;
    // Both this set and the names looked up are in lower case, so the comparison ignores case as
    // SQLite does for function names.
    std::set<std::string> present;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_function_list", -1, &list, nullptr) == SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW)
            present.insert(LowerAscii(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))));
    sqlite3_finalize(list);
    sqlite3_close_v2(db);
    for (const std::string& name : names)
        if (!present.count(LowerAscii(name)))
            missing.push_back(name);
    return missing;
}

// Returns one sentence for people to read, or an empty string when nothing is missing. Two missing
// names a and b read as "has no a, b".
std::string SqliteStore::MissingJsonFunctionsSaid()
{
    const std::vector<std::string> missing = MissingFunctions(JsonFunctions());
    if (missing.empty())
        return {};
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    return "SQLite " + LibraryVersion() + " has no " + names +
           " (later SQLite releases do): a statement that calls one is refused as calling no such function";
}

SqliteStore::SqliteStore() = default;

SqliteStore::~SqliteStore()
{
    // close_v2 is used throughout because it accepts null and, if a statement were still open,
    // would put off the close instead of refusing it.
    for (auto& [name, db] : m_groups)
        sqlite3_close_v2(db);
    // The kept statements belong to m_meta, so they are finalized before it is closed; otherwise
    // the connection would linger until they were.
    m_kept.reset();
    sqlite3_close_v2(m_meta);
}

// Builds the path and touches no disk. The name becomes the file name unchanged: group eu-1 has
// tables/eu-1.sqlite. AddGroup, ChangeUsers, Tables and QueryRows test the name with
// ValidGroupName before they get here.
fs::path SqliteStore::GroupFile(const std::string& group) const { return m_folder / "tables" / (group + ".sqlite"); }

// Returns the group's writing connection, opening it, and making the file, at the first call. The
// caller must hold m_writeMutex, which guards m_groups. The connection stays open until the store
// is destroyed and is not the caller's to close. A failed open is not remembered, so the next call
// tries again.
sqlite3* SqliteStore::GroupDatabase(const std::string& group, std::string& error)
{
    if (auto it = m_groups.find(group); it != m_groups.end())
        return it->second;
    sqlite3* db = OpenFile(GroupFile(group), m_busyWait, error);
    if (db)
        m_groups[group] = db;
    return db;
}

// ---- Groups ---------------------------------------------------------------------------

std::vector<std::string> SqliteStore::Groups()
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    std::vector<std::string> out;
    Statement select(m_kept.get(), m_meta, "SELECT name FROM groups_list ORDER BY name");
    while (select && select.Step() == SQLITE_ROW)
        out.push_back(select.Text(0));
    return out;
}

// Adding a group that exists already succeeds and changes nothing.
bool SqliteStore::AddGroup(const std::string& group, std::string& error)
{
    if (!ValidGroupName(group)) {
        error = "A group name is 1 to 64 letters, digits, '_' or '-': " + group;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        // The file comes first and the listing second, so a group that shows up in Groups has a
        // file. The two mutexes are taken one after the other, never together, here and in the
        // other methods that need both.
        if (!GroupDatabase(group, error))
            return false;
    }
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement insert(m_kept.get(), m_meta, "INSERT OR IGNORE INTO groups_list(name) VALUES(?)");
    insert.Bind(1, group);
    if (!insert.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    return true;
}

// ---- Tables ---------------------------------------------------------------------------

std::vector<std::string> SqliteStore::Tables(const std::string& group)
{
    std::vector<std::string> out;
    // The file is tested first because a read-only open does not create one. A group without a
    // file simply has no tables.
    if (!ValidGroupName(group) || !fs::exists(GroupFile(group)))
        return out;
    // A reader of its own: with write-ahead logging it never waits for an
    // upload in progress, and sees only committed tables.
    sqlite3* db = nullptr;
    // This connection is used by this call alone, so it goes without SQLite's own mutex.
    if (sqlite3_open_v2(GroupFile(group).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        // In LIKE an underscore matches any character, so it is escaped: SQLite's own sqlite_
        // tables are left out, while a table named sqlitedata is still listed.
        Statement select(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' ORDER BY name");
        while (select && select.Step() == SQLITE_ROW)
            out.push_back(select.Text(0));
    }
    // Outside the if, because a failed open may leave a handle as well. The statement has ended
    // with its block by now, so the file is closed at once.
    sqlite3_close_v2(db);
    return out;
}

// Writes rows as one transaction. A new or replaced table takes its columns from rows; otherwise
// the rows are appended to the table after a check of its shape. An error at any step leaves the
// table as it was, even after the DROP, since SQLite rolls back schema changes too.
bool SqliteStore::WriteTable(const std::string& group, const std::string& table, const MiniFrad& rows, bool replace,
                             std::string& error)
{
    // Filled by ColumnsToWrite with positions in rows, so the i-th column written is columns[i] of
    // the source and the two indexes must not be mixed up.
    std::vector<int64_t> columns;
    if (!ColumnsToWrite(group, table, rows, columns, error))
        return false;
    // One writer per group file: uploads to different groups go at once.
    sqlite3* db = nullptr;
    // m_writeMutex is held only to look up the connection and the lock. The lock lives behind a
    // unique_ptr, so this pointer stays good when other groups are added to the map.
    std::mutex* groupLock = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        db = GroupDatabase(group, error);
        std::unique_ptr<std::mutex>& made = m_groupLocks[group];
        if (!made)
            made = std::make_unique<std::mutex>();
        groupLock = made.get();
    }
    if (!db)
        return false;
    // Needed besides the file's own lock: threads writing to the same group share one connection,
    // and a second BEGIN on it would fail instead of waiting.
    std::lock_guard<std::mutex> write(*groupLock);
    Transaction transaction(db);
    if (!transaction.Open()) {
        error = "The group's tables are busy: " + std::string(sqlite3_errmsg(db));
        return false;
    }
    const std::string name = QuoteIdentifier(table);
    // Looked up inside the transaction, so no other writer can make or drop the table between this
    // answer and its use. NOCASE matches SQLite's own rule that table names ignore case.
    bool exists = false;
    {
        Statement find(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
        find.Bind(1, table);
        // The statement ends with this block. Still open, its read of sqlite_schema would make the
        // DROP TABLE below fail as locked.
        exists = find && find.Step() == SQLITE_ROW;
    }
    if (replace || !exists) {
        std::vector<std::string> names;
        // A column without an entry in ColNames gets an empty name here; DistinctNames then makes
        // the list fit for CREATE TABLE, where no two columns may share a name.
        for (int64_t c : columns)
            names.push_back(c < int64_t(rows.ColNames.size()) ? rows.ColNames[size_t(c)] : std::string());
        names = DistinctNames(names);
        std::string create = "CREATE TABLE " + name + "(";
        for (size_t i = 0; i < columns.size(); ++i)
            create += (i ? ", " : "") + QuoteIdentifier(names[i]) + " " + SqlType(rows.ColTypes[size_t(columns[i])]);
        create += ")";
        if ((exists && !Exec(db, ("DROP TABLE " + name).c_str(), &error)) || !Exec(db, create.c_str(), &error)) {
            error = "The table could not be made: " + error;
            return false;
        }
    } else {
        // Appended rows carry the table's columns, each of a type the column keeps.
        Statement shape(db, "SELECT type FROM pragma_table_info(?) ORDER BY cid");
        // The types come in cid order, the order of the table's columns, because the INSERT below
        // names no columns and fills them by position.
        shape.Bind(1, table);
        std::vector<int32_t> stored;
        while (shape && shape.Step() == SQLITE_ROW)
            stored.push_back(TarvoType(shape.Text(0)));
        if (!AppendFitsColumns(table, rows, columns, stored, error))
            return false;
    }
    // One INSERT with a parameter for each column, prepared once and run for each row: three
    // columns give VALUES(?,?,?).
    std::string sql = "INSERT INTO " + name + " VALUES(";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    Statement insert(db, sql);
    if (!insert) {
        error = sqlite3_errmsg(db);
        return false;
    }
    for (int64_t r = 0; r < rows.NbRows; ++r) {
        // SQL parameters count from 1 and columns from 0, hence i + 1.
        for (size_t i = 0; i < columns.size(); ++i)
            BindCell(insert.get(), int(i + 1), rows, columns[i], r);
        if (insert.Step() != SQLITE_DONE) {
            error = "Row " + std::to_string(r) + " could not be written: " + sqlite3_errmsg(db);
            return false;
        }
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
        // row needs this.
        sqlite3_reset(insert.get());
    }
    if (!transaction.Commit(error))
        return false;
    // The version moves after the rows are in: a page made meanwhile read
    // the old rows under the old version. The rows stand either way, so a
    // version that does not move is logged, not reported as a failed write
    // (which the client would send again).
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement bump(m_kept.get(), m_meta, "INSERT INTO issued_ids(kind, last) VALUES(?, 1) "
                           "ON CONFLICT(kind) DO UPDATE SET last = last + 1");
    // The first write to a group sets its version to 1, and each later one adds 1. DataVersion
    // reads the same key.
    bump.Bind(1, "data " + group);
    if (!bump || bump.Step() != SQLITE_DONE)
        Log::RequestFailed("", "data version of " + group,
                           "web pages may show the rows of " + table + " as they were before: " +
                               std::string(sqlite3_errmsg(m_meta)));
    return true;
}

// The same query as QueryRows, with the rows then turned into a table. BuildTable runs only if the
// query succeeded.
bool SqliteStore::Query(const std::string& group, const std::string& statement, const QueryLimits& limits,
                        MiniFrad& result, std::string& error, const std::vector<std::string>& parameters)
{
    ResultRows rows;
    return QueryRows(group, statement, limits, rows, error, parameters) && BuildTable(rows, result, error);
}

// Runs a statement against one group's file. The statement may read the tables listed when the
// call began; that set is handed to RunGuardedStatement with the statement.
bool SqliteStore::QueryRows(const std::string& group, const std::string& statement, const QueryLimits& limits,
                            ResultRows& result, std::string& error, const std::vector<std::string>& parameters)
{
    result = ResultRows();
    if (!ValidGroupName(group) || !fs::exists(GroupFile(group))) {
        error = "No such database: " + group;
        return false;
    }
    const std::vector<std::string> tables = Tables(group);
    const std::set<std::string> readable(tables.begin(), tables.end());
    // Lanes().Run calls the lambda with limits of its own, and these, not the caller's, bound the
    // statement. The result is emptied at the start of the lambda so that rows of an earlier call
    // cannot mix with the new ones.
    return Lanes().Run(limits, error, [&](const QueryLimits& lane) {
        result = ResultRows();
        return RunGuardedStatement(GroupFile(group), readable, statement, lane, result, error, parameters);
    });
}

// ---- Assets ---------------------------------------------------------------------------

bool SqliteStore::PutAssets(const std::string& group, const std::string& table, const std::vector<Asset>& assets,
                            std::string& error)
{
    // m_metaMutex is held for the whole call. All threads share the one connection m_meta, and
    // without the mutex another thread's statement would fall inside this transaction.
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Transaction transaction(m_meta);
    Statement insert(m_kept.get(), m_meta, "INSERT OR REPLACE INTO assets(grp, path, kind, tbl, bytes) VALUES(?,?,?,?,?)");
    if (!transaction.Open() || !insert) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    // All assets are stored or none: a failure returns before the commit and the transaction rolls
    // back. An asset with the same group, path and kind is replaced. With no assets, an empty
    // transaction is committed and the call succeeds.
    for (const Asset& asset : assets) {
        insert.Bind(1, group);
        insert.Bind(2, asset.path);
        insert.Bind(3, std::string(1, asset.kind));
        insert.Bind(4, table);
        insert.BindBlob(5, asset.bytes);
        if (!insert.Run()) {
            error = sqlite3_errmsg(m_meta);
            return false;
        }
    }
    return transaction.Commit(error);
}

// Copies each kind stored under the path at once, since kind is not in the WHERE clause. The copy
// stays in the same group and takes the new path and table. A single statement is atomic by
// itself, so no Transaction is needed. Copying a path that has no asset succeeds with nothing
// written.
bool SqliteStore::CopyAsset(const std::string& group, const std::string& from, const std::string& to,
                            const std::string& table, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement copy(m_kept.get(), m_meta, "INSERT OR REPLACE INTO assets(grp, path, kind, tbl, bytes) "
                           "SELECT grp, ?, kind, ?, bytes FROM assets WHERE grp = ? AND path = ?");
    copy.Bind(1, to);
    copy.Bind(2, table);
    copy.Bind(3, group);
    copy.Bind(4, from);
    if (!copy.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    return true;
}

// On false, bytes is left as it was.
bool SqliteStore::GetAsset(const std::string& group, const std::string& path, char kind, std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, "SELECT bytes FROM assets WHERE grp = ? AND path = ? AND kind = ?");
    select.Bind(1, group);
    select.Bind(2, path);
    select.Bind(3, std::string(1, kind));
    if (!select || select.Step() != SQLITE_ROW)
        return false;
    bytes = select.Blob(0);
    return true;
}

// ---- Dashboards -----------------------------------------------------------------------

bool SqliteStore::PutDashboard(const std::string& group, const std::string& name, const std::string& document,
                               const std::vector<DashboardFile>& files, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Transaction transaction(m_meta);
    if (!transaction.Open()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    // The old files go first, so a file that is no longer part of the dashboard does not stay
    // behind. Everything is in one transaction, so the document and its files change together.
    Statement clear(m_kept.get(), m_meta, "DELETE FROM dashboard_files WHERE grp = ? AND name = ?");
    clear.Bind(1, group);
    clear.Bind(2, name);
    Statement put(m_kept.get(), m_meta, "INSERT OR REPLACE INTO dashboards(grp, name, document, published) VALUES(?,?,?,?)");
    put.Bind(1, group);
    put.Bind(2, name);
    // Bound as a blob, so the document comes back byte for byte, zero bytes included.
    put.BindBlob(3, document);
    put.Bind(4, int64_t(std::time(nullptr)));
    if (!clear.Run() || !put.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    // Prepared once for all files. Run resets it after each, and every parameter is bound again
    // for the next.
    Statement insert(m_kept.get(), m_meta, "INSERT OR REPLACE INTO dashboard_files(grp, name, kind, file, bytes) VALUES(?,?,?,?,?)");
    for (const DashboardFile& file : files) {
        insert.Bind(1, group);
        insert.Bind(2, name);
        insert.Bind(3, file.kind);
        insert.Bind(4, file.name);
        insert.BindBlob(5, file.bytes);
        if (!insert.Run()) {
            error = sqlite3_errmsg(m_meta);
            return false;
        }
    }
    return transaction.Commit(error);
}

std::vector<DashboardEntry> SqliteStore::Dashboards()
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    std::vector<DashboardEntry> out;
    // The LEFT JOIN keeps dashboards that have never been viewed, with 0 as their time. Views are
    // in a table of their own, so publishing a dashboard again does not lose when it was last
    // viewed.
    Statement select(m_kept.get(), m_meta,
                     "SELECT d.grp, d.name, coalesce(v.viewed, 0) FROM dashboards AS d LEFT JOIN dashboard_views AS v "
                     "ON v.grp = d.grp AND v.name = d.name ORDER BY d.grp, d.name");
    while (select && select.Step() == SQLITE_ROW)
        out.push_back({select.Text(0), select.Text(1), select.Int(2)});
    return out;
}

bool SqliteStore::RecordViewed(const std::string& group, const std::string& name, int64_t when, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    // The time only moves forward: with 200 stored, a view at 150 that arrives late leaves 200. In
    // the update, viewed is the stored value and excluded.viewed the new one.
    Statement record(m_kept.get(), m_meta,
                     "INSERT INTO dashboard_views(grp, name, viewed) VALUES(?,?,?) "
                     "ON CONFLICT(grp, name) DO UPDATE SET viewed = max(viewed, excluded.viewed)");
    record.Bind(1, group);
    record.Bind(2, name);
    record.Bind(3, when);
    if (!record.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    return true;
}

bool SqliteStore::GetDashboard(const std::string& group, const std::string& name, std::string& document)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, "SELECT document FROM dashboards WHERE grp = ? AND name = ?");
    select.Bind(1, group);
    select.Bind(2, name);
    if (!select || select.Step() != SQLITE_ROW)
        return false;
    document = select.Blob(0);
    return true;
}

// Returns the counter that WriteTable raises after each write. A group that has had no write has
// no row and gives 0, below the first version, 1.
int64_t SqliteStore::DataVersion(const std::string& group)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, "SELECT last FROM issued_ids WHERE kind = ?");
    select.Bind(1, "data " + group);
    if (!select || select.Step() != SQLITE_ROW)
        return 0;
    return select.Int(0);
}

bool SqliteStore::GetDashboardFile(const std::string& group, const std::string& name, const std::string& kind,
                                   const std::string& file, std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, "SELECT bytes FROM dashboard_files WHERE grp = ? AND name = ? AND kind = ? AND file = ?");
    select.Bind(1, group);
    select.Bind(2, name);
    select.Bind(3, kind);
    select.Bind(4, file);
    if (!select || select.Step() != SQLITE_ROW)
        return false;
    bytes = select.Blob(0);
    return true;
}

// ---- Sessions -------------------------------------------------------------------------

bool SqliteStore::AddSession(const SessionRecord& session, std::string& error, size_t* pushedOut)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    // Widget values are found through their session's row, so they must be deleted while that row
    // still exists. The same holds for oldWidgets, which has to run before old changes the kind it
    // selects by.
    Statement expiredWidgets(m_kept.get(), m_meta, "DELETE FROM session_widgets WHERE digest IN "
                                     "(SELECT digest FROM sessions WHERE expires <= ?)");
    expiredWidgets.Bind(1, session.created);
    Statement expired(m_kept.get(), m_meta, "DELETE FROM sessions WHERE expires <= ?");
    expired.Bind(1, session.created);
    // made is one more than the highest among the remaining sessions, so the new session ranks
    // last even when several are made in the same second or the clock goes back.
    Statement add(m_kept.get(), m_meta,
                  "INSERT OR REPLACE INTO sessions(digest, user_id, user_name, kind, created, expires, made) "
                  "VALUES(?,?,?,?,?,?,(SELECT coalesce(max(made), 0) + 1 FROM sessions))");
    add.Bind(1, session.digest);
    add.Bind(2, session.userId);
    add.Bind(3, session.userName);
    add.Bind(4, std::string(1, session.kind));
    add.Bind(5, session.created);
    add.Bind(6, session.expires);
    // The account's sessions of the kind past the bound, the oldest first
    // by the order they were made in (this one stays whatever the clock
    // says): ended, kept under the kind's lower case letter, as many at
    // most as the kind's live ones.
    const char* oldest = "SELECT digest FROM sessions WHERE user_id = ?1 AND kind = ?2 AND digest <> ?3 "
                         "ORDER BY made DESC LIMIT -1 OFFSET ?4";
    Statement oldWidgets(m_kept.get(), m_meta, std::string("DELETE FROM session_widgets WHERE digest IN (") + oldest + ")");
    Statement old(m_meta, std::string("UPDATE sessions SET kind = lower(kind) WHERE digest IN (") + oldest + ")");
    // Deletes the oldest of the sessions already ended. The offset is one larger than for the live
    // ones because the new session does not take up a place here.
    Statement ended(m_kept.get(), m_meta, "DELETE FROM sessions WHERE digest IN (SELECT digest FROM sessions WHERE user_id = ?1 "
                            "AND kind = lower(?2) AND digest <> ?3 ORDER BY made DESC LIMIT -1 "
                            "OFFSET ?4 + 1)");
    for (Statement* past : {&oldWidgets, &old, &ended}) {
        past->Bind(1, session.userId);
        past->Bind(2, std::string(1, session.kind));
        past->Bind(3, session.digest);
        // One less than the bound, as the new session is left out of the selection but counts.
        // With a bound of 5 and 5 live sessions before this one, 4 others are skipped and the
        // oldest is ended, which leaves 5.
        past->Bind(4, int64_t(kMaxSessionsOfKind) - 1);
    }
    if (!expiredWidgets.Run() || !expired.Run() || !add.Run() || !oldWidgets.Run() || !old.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    // sqlite3_changes reports on the latest completed INSERT, UPDATE or DELETE, so it must be read
    // after old and before ended runs.
    const size_t ends = size_t(sqlite3_changes(m_meta));
    if (!ended.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    if (pushedOut)
        *pushedOut = ends;
    return true;
}

// Tells a session that was ended by newer sign-ins from one that is unknown or expired. False can
// also mean that the file could not be read, which Unreachable then shows.
bool SqliteStore::PushedOutSession(const std::string& digest, int64_t now)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, "SELECT 1 FROM sessions WHERE digest = ? AND expires > ? AND kind IN ('b', 'p')");
    select.Bind(1, digest);
    select.Bind(2, now);
    return LookedUp(m_meta, select);
}

// Finds a live session. Expired rows stay in the table until the next AddSession, so the time is
// tested here as well, and sessions pushed out are excluded by their lower case kind. As with the
// other lookups that go through LookedUp, false may mean an unreadable file.
bool SqliteStore::FindSession(const std::string& digest, int64_t now, SessionRecord& session)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, "SELECT digest, user_id, user_name, kind, created, expires FROM sessions "
                             "WHERE digest = ? AND expires > ? AND kind NOT IN ('b', 'p')");
    select.Bind(1, digest);
    select.Bind(2, now);
    if (!LookedUp(m_meta, select))
        return false;
    session.digest = select.Text(0);
    session.userId = select.Int(1);
    session.userName = select.Text(2);
    const std::string kind = select.Text(3);
    // A stored kind without a letter is read as 'B'.
    session.kind = kind.empty() ? 'B' : kind[0];
    session.created = select.Int(4);
    session.expires = select.Int(5);
    return true;
}

// Removes the session and its widget values. Both statements are tested before either runs, so a
// failure to prepare deletes nothing. Removing a session that does not exist succeeds.
bool SqliteStore::RemoveSession(const std::string& digest)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement widgets(m_kept.get(), m_meta, "DELETE FROM session_widgets WHERE digest = ?");
    widgets.Bind(1, digest);
    Statement remove(m_kept.get(), m_meta, "DELETE FROM sessions WHERE digest = ?");
    remove.Bind(1, digest);
    return widgets && remove && widgets.Run() && remove.Run();
}

// ---- Widget values of browser sessions ------------------------------------------------

namespace {

// A stamp of use at now or after every stamp kept, so that the order of use
// holds however close together (or however skewed the clocks of) the uses.
bool NextWidgetStamp(sqlite3* db, int64_t nowMs, int64_t& stamp)
{
    Statement latest(db, "SELECT coalesce(max(used), 0) + 1 FROM session_widgets");
    if (!latest || latest.Step() != SQLITE_ROW)
        return false;
    // With 1005 as the latest stamp, a call at 1000 gets 1006 and a call at 2000 gets 2000. The
    // index on used lets SQLite find the maximum without reading the table.
    stamp = std::max(nowMs, latest.Int(0));
    return true;
}

// Gives all values of a session and dashboard the same stamp, so the pair ages as a whole and is
// dropped as a whole.
bool StampWidgetPair(sqlite3* db, const std::string& digest, const std::string& dashboard, int64_t stamp)
{
    Statement touch(db, "UPDATE session_widgets SET used = ? WHERE digest = ? AND dashboard = ?");
    touch.Bind(1, stamp);
    touch.Bind(2, digest);
    touch.Bind(3, dashboard);
    return touch && touch.Run();
}

} // namespace

// Stores one widget's value within two bounds: the number of values for this session and
// dashboard, and the number of such pairs in the whole table. A new widget past the first is
// refused; past the second, the pairs unused the longest are dropped. TooMany is not an error, so
// error is left alone.
WidgetKept SqliteStore::SetSessionWidget(const std::string& digest, const std::string& dashboard,
                                         const std::string& widget, const std::string& value, int64_t nowMs,
                                         const WidgetBounds& bounds, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    // Reads the message at once, before another call on the connection can replace it.
    const auto failed = [&] {
        error = sqlite3_errmsg(m_meta);
        return WidgetKept::Failed;
    };
    Transaction transaction(m_meta);
    if (!transaction.Open())
        return failed();
    // One row answers two questions: how many values the pair holds, and whether this widget is
    // among them, since count skips the NULL that CASE gives for the others.
    Statement held(m_kept.get(), m_meta, "SELECT count(*), count(CASE WHEN widget = ? THEN 1 END) FROM session_widgets "
                           "WHERE digest = ? AND dashboard = ?");
    held.Bind(1, widget);
    held.Bind(2, digest);
    held.Bind(3, dashboard);
    if (!held || held.Step() != SQLITE_ROW)
        return failed();
    const int64_t values = held.Int(0);
    // The bound stops new widgets only. With a bound of 20 and 20 values held, a change to one of
    // the 20 goes through and a 21st is refused.
    if (held.Int(1) == 0 && values >= int64_t(bounds.values))
        return WidgetKept::TooMany;
    int64_t stamp = 0;
    if (!NextWidgetStamp(m_meta, nowMs, stamp))
        return failed();
    Statement put(m_kept.get(), m_meta, "INSERT OR REPLACE INTO session_widgets(digest, dashboard, widget, value, used) "
                          "VALUES(?,?,?,?,?)");
    put.Bind(1, digest);
    put.Bind(2, dashboard);
    put.Bind(3, widget);
    put.Bind(4, value);
    put.Bind(5, stamp);
    if (!put || !put.Run() || !StampWidgetPair(m_meta, digest, dashboard, stamp))
        return failed();
    // Only a pair that held nothing before can have raised the number of pairs, so other calls
    // skip the count.
    if (values == 0) {
        Statement pairs(m_kept.get(), m_meta, "SELECT count(*) FROM (SELECT 1 FROM session_widgets GROUP BY digest, dashboard)");
        if (!pairs || pairs.Step() != SQLITE_ROW)
            return failed();
        // With a bound of 100 and 101 pairs, over is 1 and the pair with the oldest use goes. The
        // new pair has just received the highest stamp, so it is last in line.
        const int64_t over = pairs.Int(0) - int64_t(bounds.pairs);
        if (over > 0) {
            Statement leave(m_kept.get(), m_meta, "DELETE FROM session_widgets WHERE (digest, dashboard) IN "
                                    "(SELECT digest, dashboard FROM session_widgets GROUP BY digest, dashboard "
                                    "ORDER BY max(used) LIMIT ?)");
            leave.Bind(1, over);
            if (!leave || !leave.Run())
                return failed();
        }
    }
    if (!transaction.Commit(error))
        return WidgetKept::Failed;
    return WidgetKept::Kept;
}

// Returns the values kept for a session and dashboard, and renews the pair's stamp when its last
// use lies before touchBeforeMs. That threshold keeps most page views from writing to the file.
std::map<std::string, std::string> SqliteStore::SessionWidgetValues(const std::string& digest,
                                                                    const std::string& dashboard, int64_t nowMs,
                                                                    int64_t touchBeforeMs)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    std::map<std::string, std::string> values;
    Statement select(m_kept.get(), m_meta, "SELECT widget, value, used FROM session_widgets WHERE digest = ? AND dashboard = ?");
    select.Bind(1, digest);
    select.Bind(2, dashboard);
    // Starts at the largest value so that the first row always lowers it. With no rows it is not
    // used, as the empty map is tested first.
    int64_t used = std::numeric_limits<int64_t>::max();
    int rc = select ? select.Step() : sqlite3_errcode(m_meta);
    for (; rc == SQLITE_ROW; rc = select.Step()) {
        values[select.Text(0)] = select.Text(1);
        used = std::min(used, select.Int(2));
    }
    if (rc != SQLITE_DONE) {
        t_unreachable = std::string(StoreUnavailableText) + ": " + sqlite3_errmsg(m_meta);
        // A partly read map is thrown away, so the caller never takes some of the values for all
        // of them.
        return {};
    }
    // A use older than the caller cares to tell apart is stamped again; a
    // touch that cannot be written only leaves the pair's older stamp.
    int64_t stamp = 0;
    if (!values.empty() && used < touchBeforeMs && NextWidgetStamp(m_meta, nowMs, stamp))
        StampWidgetPair(m_meta, digest, dashboard, stamp);
    return values;
}

// Counts distinct pairs of session and dashboard, not values: the inner SELECT gives one row for
// each group. On an unreadable file it returns 0 and the reason is kept for TakeUnavailable.
int64_t SqliteStore::SessionWidgetPairs()
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement pairs(m_kept.get(), m_meta, "SELECT count(*) FROM (SELECT 1 FROM session_widgets GROUP BY digest, dashboard)");
    if (!LookedUp(m_meta, pairs))
        return 0;
    return pairs.Int(0);
}

// ---- Accounts -------------------------------------------------------------------------

std::vector<UserRecord> SqliteStore::Users()
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    std::vector<UserRecord> out;
    Statement select(m_kept.get(), m_meta, std::string("SELECT ") + kUserColumns + " FROM users ORDER BY id");
    // A list cut short by a file it could not read is no list: the store is
    // said unavailable.
    int rc = select ? SQLITE_ROW : sqlite3_errcode(m_meta);
    while (select && (rc = select.Step()) == SQLITE_ROW)
        out.push_back(ReadUserRow(select));
    if (rc != SQLITE_DONE) {
        t_unreachable = std::string(StoreUnavailableText) + ": " + sqlite3_errmsg(m_meta);
        out.clear();
    }
    return out;
}

// Hands over the reason and clears it in one go, so a failure is told once. It must be called on
// the thread that made the lookup; the text belongs to that thread, which is why no mutex is
// taken.
std::string SqliteStore::TakeUnavailable()
{
    std::string why;
    why.swap(t_unreachable);
    return why;
}

// Looks without clearing, so TakeUnavailable still returns the text afterwards.
bool SqliteStore::Unreachable() { return !t_unreachable.empty(); }

// Names match without regard to ASCII case, through the NOCASE collation on the column: Anna finds
// anna.
bool SqliteStore::FindUser(const std::string& name, UserRecord& user)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement select(m_kept.get(), m_meta, std::string("SELECT ") + kUserColumns + " FROM users WHERE name = ?");
    select.Bind(1, name);
    if (!LookedUp(m_meta, select))
        return false;
    user = ReadUserRow(select);
    return true;
}

bool SqliteStore::FindUserByEmail(const std::string& email, UserRecord& user)
{
    // Without this, an empty address would match any account that has none stored.
    if (email.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_metaMutex);
    // Unlike name, the email column has no collation of its own, so the query asks for one. Nor is
    // it unique: if several accounts share an address, one of them is returned.
    Statement select(m_kept.get(), m_meta, std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ? COLLATE NOCASE");
    select.Bind(1, email);
    if (!LookedUp(m_meta, select))
        return false;
    user = ReadUserRow(select);
    return true;
}

// Adds or updates one account. The caller holds m_metaMutex and has a Transaction open, as
// ChangeUsers and AddFirstAccount do; on false it must not commit. A negative id asks for a new
// one, which is written back into user.
bool SqliteStore::SaveUserLocked(UserRecord& user, std::string& error)
{
    if (user.name.empty()) {
        error = "An account needs a user name";
        return false;
    }
    // An id is never given twice: a change made in a user table loaded
    // before an account was deleted names that account's id, and must not
    // reach an account made since.
    if (user.id < 0) {
        // Takes the higher of the largest id in use and the largest ever given, plus one. With 7
        // in the table and 9 once given, the next is 10. With neither, both count as -1 and the
        // first account gets id 0.
        Statement next(m_kept.get(), m_meta, "SELECT max(coalesce((SELECT max(id) FROM users), -1), "
                               "coalesce((SELECT last FROM issued_ids WHERE kind = 'user'), -1)) + 1");
        if (!next || next.Step() != SQLITE_ROW) {
            error = sqlite3_errmsg(m_meta);
            return false;
        }
        user.id = next.Int(0);
    }
    // An upsert on the id alone: a name another account holds is an error,
    // never a reason to drop that account.
    Statement save(m_kept.get(), m_meta, std::string("INSERT INTO users(") + kUserColumns +
                               ") VALUES(?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET " +
                               UserFieldUpdates(user.fields));
    save.Bind(1, user.id);
    save.Bind(2, user.name);
    save.Bind(3, user.email);
    save.Bind(4, user.displayName);
    save.Bind(5, std::string(AccessName(user.access)));
    save.Bind(6, user.passwordHash);
    save.Bind(7, JoinGroupList(user.groups));
    save.Bind(8, user.roles);
    save.Bind(9, user.created);
    save.Bind(10, user.lastSignIn);
    save.Bind(11, user.cookieHash);
    if (!save.Run()) {
        // Name is the one column of users declared UNIQUE, and the id's own conflict is handled by
        // the upsert, so this code means a taken name. It is the extended code that tells it from
        // other constraint failures.
        error = sqlite3_extended_errcode(m_meta) == SQLITE_CONSTRAINT_UNIQUE
                    ? "The user name " + user.name + " is taken"
                    : std::string(sqlite3_errmsg(m_meta));
        return false;
    }
    // Records the id as given, also when it came from the caller. max keeps the mark from falling
    // when an older account is saved.
    Statement issued(m_kept.get(), m_meta, "INSERT INTO issued_ids(kind, last) VALUES('user', ?) "
                             "ON CONFLICT(kind) DO UPDATE SET last = max(last, excluded.last)");
    issued.Bind(1, user.id);
    if (!issued.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    for (const std::string& group : user.groups) {
        Statement insert(m_kept.get(), m_meta, "INSERT OR IGNORE INTO groups_list(name) VALUES(?)");
        insert.Bind(1, group);
        insert.Run();
    }
    return true;
}

// Applies deletions and saves as one change: either all of them take effect or none. New ids are
// written back into save.
bool SqliteStore::ChangeUsers(std::vector<UserRecord>& save, const std::vector<int64_t>& remove, std::string& error)
{
    // Checked before anything is locked or written, because these names later become file names.
    for (const UserRecord& user : save)
        for (const std::string& group : user.groups)
            if (!ValidGroupName(group)) {
                error = "A group name is 1 to 64 letters, digits, '_' or '-': " + group;
                return false;
            }
    {
        std::lock_guard<std::mutex> lock(m_metaMutex);
        Transaction transaction(m_meta);
        if (!transaction.Open()) {
            error = sqlite3_errmsg(m_meta);
            return false;
        }
        // Deletions run before saves, so a name freed by a deletion can be given to another
        // account in the same change.
        Statement erase(m_kept.get(), m_meta, "DELETE FROM users WHERE id = ?");
        for (int64_t id : remove) {
            erase.Bind(1, id);
            if (!erase.Run()) {
                error = sqlite3_errmsg(m_meta);
                return false;
            }
        }
        for (UserRecord& user : save)
            if (!SaveUserLocked(user, error))
                return false;
        if (!transaction.Commit(error))
            return false;
    }
    // Each group's tables file exists from the moment the group does.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    for (const UserRecord& user : save)
        for (const std::string& group : user.groups)
            if (!GroupDatabase(group, error))
                return false;
    return true;
}

// Saves user only if there is no account yet. Returning true with added false means that accounts
// exist already, which is no error.
bool SqliteStore::AddFirstAccount(UserRecord& user, bool& added, std::string& error)
{
    added = false;
    {
        std::lock_guard<std::mutex> lock(m_metaMutex);
        // The count and the insert are under one write lock, so of two servers starting on the
        // same file only one can find the table empty and add its account.
        Transaction transaction(m_meta);
        if (!transaction.Open()) {
            error = sqlite3_errmsg(m_meta);
            return false;
        }
        Statement any(m_kept.get(), m_meta, "SELECT count(*) FROM users");
        if (!any || any.Step() != SQLITE_ROW) {
            error = sqlite3_errmsg(m_meta);
            return false;
        }
        // Leaving here rolls back a transaction that has changed nothing.
        if (any.Int(0) > 0)
            return true;
        if (!SaveUserLocked(user, error) || !transaction.Commit(error))
            return false;
        added = true;
    }
    std::lock_guard<std::mutex> lock(m_writeMutex);
    for (const std::string& group : user.groups)
        if (!GroupDatabase(group, error))
            return false;
    return true;
}

// Writes the sign-in columns alone, so it does not overwrite other fields that were changed
// meanwhile. An id that matches no account changes no row and still returns true.
bool SqliteStore::RecordSignIn(int64_t id, const std::string& cookieHash, int64_t when, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_metaMutex);
    Statement update(m_kept.get(), m_meta, "UPDATE users SET last_sign_in = ?, "
                             "cookie_hash = CASE WHEN ? = '' THEN cookie_hash ELSE ? END WHERE id = ?");
    update.Bind(1, when);
    // Bound twice, because the CASE first tests the hash and then stores it.
    update.Bind(2, cookieHash);
    update.Bind(3, cookieHash);
    update.Bind(4, id);
    if (!update.Run()) {
        error = sqlite3_errmsg(m_meta);
        return false;
    }
    return true;
}

} // namespace DataServer
