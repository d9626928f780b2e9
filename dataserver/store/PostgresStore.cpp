// The PostgreSQL store's set-up: the schema "tarvo" made and migrated by its
// version, Tarvo's column types as domains, the names of a group's schema
// and reader login, and the groups themselves.
#include "dataserver/store/PostgresStore.h"
#include "dataserver/store/PostgresConnection.h"
#include "dataserver/store/PostgresGrammar.h"

#include "data/values/ColumnTypes.h"
#include "core/basics/Report.h"
#include "dataserver/store/Accounts.h"

#include <algorithm>
#include <map>
#include <string>

namespace DataServer {

using namespace Postgres;

namespace {

// Sixteen hex digits, most significant first.
std::string HexOfNumber(uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    return Hex(bytes, sizeof bytes);
}

// ---- The schema and its versions ----------------------------------------------------

// Each entry moves the schema one version up; entries are never changed
// once released, a change is a new entry.
const std::vector<const char*> kMigrations = {
    R"(
CREATE TABLE tarvo.users(
  id BIGINT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '', access TEXT NOT NULL DEFAULT 'viewer', password_hash TEXT NOT NULL DEFAULT '',
  groups_list TEXT NOT NULL DEFAULT '', roles TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL DEFAULT 0,
  last_sign_in BIGINT NOT NULL DEFAULT 0, cookie_hash TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX users_name ON tarvo.users(lower(name));
CREATE INDEX users_email ON tarvo.users(lower(email));
CREATE TABLE tarvo.groups_list(name TEXT PRIMARY KEY);
CREATE TABLE tarvo.dashboards(
  grp TEXT NOT NULL, name TEXT NOT NULL, document BYTEA NOT NULL, published BIGINT NOT NULL,
  PRIMARY KEY(grp, name));
CREATE TABLE tarvo.dashboard_files(
  grp TEXT NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL, file TEXT NOT NULL, bytes BYTEA NOT NULL,
  PRIMARY KEY(grp, name, kind, file));
CREATE TABLE tarvo.assets(
  grp TEXT NOT NULL, path TEXT NOT NULL, kind TEXT NOT NULL, tbl TEXT NOT NULL, bytes BYTEA NOT NULL,
  PRIMARY KEY(grp, path, kind));
)",
    // The passwords of the groups' reader logins: only the server's own
    // login reads the schema tarvo.
    R"(
CREATE TABLE tarvo.reader_logins(role TEXT PRIMARY KEY, password TEXT NOT NULL);
)",
    // The highest account id ever given, so that no id is given twice.
    R"(
CREATE TABLE tarvo.issued_ids(kind TEXT PRIMARY KEY, last BIGINT NOT NULL);
INSERT INTO tarvo.issued_ids(kind, last) SELECT 'user', max(id) FROM tarvo.users HAVING count(*) > 0;
)",
    // Signed-in sessions, many per account, kept as digests.
    R"(
CREATE TABLE tarvo.sessions(
  digest TEXT PRIMARY KEY, user_id BIGINT NOT NULL, user_name TEXT NOT NULL, kind TEXT NOT NULL,
  created BIGINT NOT NULL, expires BIGINT NOT NULL);
)",
    // The widget values each browser session set on a dashboard, so that
    // every server on the database evaluates with the same values.
    R"(
CREATE TABLE tarvo.session_widgets(
  digest TEXT NOT NULL, dashboard TEXT NOT NULL, widget TEXT NOT NULL, value TEXT NOT NULL, used BIGINT NOT NULL,
  PRIMARY KEY(digest, dashboard, widget));
CREATE INDEX session_widgets_used ON tarvo.session_widgets(used);
)",
    // The pairs of types for which a listed operator computes the product of
    // its sides' sizes, where no cancel reaches it: a reader's search_path
    // has this schema before pg_catalog, so such a pair finds this
    // operator, which refuses at once.
    R"(
CREATE SCHEMA tarvo_guard;
GRANT USAGE ON SCHEMA tarvo_guard TO PUBLIC;
CREATE FUNCTION tarvo_guard.refused_jsonb_minus_keys(jsonb, text[]) RETURNS jsonb
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION 'The statement is refused: a reader may not call jsonb - text[] on PostgreSQL';
END $$;
CREATE OPERATOR tarvo_guard.- (LEFTARG = jsonb, RIGHTARG = text[], FUNCTION = tarvo_guard.refused_jsonb_minus_keys);
)",
    // The order sessions were made in, whatever their second: the one an
    // account's sign-in past its bound ends is the one made first. The
    // sessions kept take it in the order of their seconds.
    R"(
CREATE SEQUENCE tarvo.session_order;
ALTER TABLE tarvo.sessions ADD COLUMN made BIGINT;
UPDATE tarvo.sessions AS s SET made = o.n FROM
  (SELECT digest, row_number() OVER (ORDER BY created, digest) AS n FROM tarvo.sessions) AS o
  WHERE s.digest = o.digest;
SELECT setval('tarvo.session_order', coalesce((SELECT max(made) FROM tarvo.sessions), 0) + 1, false);
ALTER TABLE tarvo.sessions ALTER COLUMN made SET DEFAULT nextval('tarvo.session_order'), ALTER COLUMN made SET NOT NULL;
ALTER SEQUENCE tarvo.session_order OWNED BY tarvo.sessions.made;
)",
};

// A reader's statement is bounded first by the guard's estimate, and in
// the end by the database: each backend's address space (the postmaster's
// ulimit -v, which no login can read) and its temporary files
// (temp_file_limit, which every login can). Unbounded, one statement may
// fill the database's disk: said at the start, the server runs all the same.
void WarnOfUnboundedBackends(PGconn* db)
{
    Result limit = Run(db, "SHOW temp_file_limit");
    if (!limit.Ok() || limit.Rows() != 1) {
        Report::Warning("the store's temp_file_limit cannot be read (" + limit.Error() +
                        "): a reader's statement may write temporary files without bound");
        return;
    }
    if (limit.Value(0, 0) == "-1")
        Report::Warning("the store's temp_file_limit is -1 (unbounded): a reader's statement may fill the "
                        "database's disk with temporary files; set temp_file_limit in postgresql.conf, and an "
                        "address-space limit on the postmaster (the server's guide, \"PostgreSQL for a team\")");
}

} // namespace

int PostgresStore::SchemaVersion() { return int(kMigrations.size()); }

bool PostgresStore::Open(const std::string& connection, std::string& error, int connections)
{
    m_connection = connection;
    m_limit = std::max(1, connections);
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Migrate(db, why))
                return false;
            Result name = Run(db, "SELECT current_database()");
            if (!name.Ok() || name.Rows() != 1) {
                why = name.Error();
                return false;
            }
            m_database = name.Value(0, 0);
            WarnOfUnboundedBackends(db);
            return true;
        },
        error);
}

PostgresStore::~PostgresStore()
{
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        m_closing = true;
        m_cancelledAdded.notify_one();
        m_settled.notify_all();
    }
    if (m_settler.joinable())
        m_settler.join();
    std::lock_guard<std::mutex> lock(m_poolMutex);
    for (const Cancelled& cancelled : m_cancelled)
        PQfinish(cancelled.connection);
    m_cancelled.clear();
    for (auto& [login, connection] : m_idle)
        PQfinish(connection);
    m_idle.clear();
    // Once more for what still runs: whatever heeds a cancel ends now rather
    // than at its time limit.
    for (const Running& running : m_running) {
        char reason[256];
        PQcancel(running.cancel, reason, sizeof reason);
        PQfreeCancel(running.cancel);
    }
    m_running.clear();
}

namespace {

// A second line behind the grammar's reading of a statement: where the
// server's login may (a superuser owns PostgreSQL's own functions), the
// functions a reader may never call are taken from PUBLIC in this
// database, so no reader login runs one however a statement reaches it.
// PostgreSQL has no refusal of one role beside PUBLIC's grant, so every
// login of the database that is no superuser loses them; granting them
// back to other roles would tie those roles to this database (a role with
// a grant cannot be dropped). set_config stays: the server itself gives a
// reader's statement its values by it, on the reader's own connection. A
// login without that right leaves them as they are; the grammar still
// refuses them.
bool RevokeRefusedFunctions(PGconn* db, std::string& error)
{
    Result super = Run(db, "SELECT rolsuper FROM pg_roles WHERE rolname = current_user");
    if (!super.Ok()) {
        error = super.Error();
        return false;
    }
    if (super.Rows() != 1 || super.Value(0, 0) != "t")
        return true;
    Result functions = Run(db, "SELECT p.oid::regprocedure::text, p.proname FROM pg_proc p JOIN pg_namespace n "
                               "ON n.oid = p.pronamespace WHERE n.nspname = 'pg_catalog' "
                               "AND has_function_privilege('public', p.oid, 'EXECUTE')");
    if (!functions.Ok()) {
        error = functions.Error();
        return false;
    }
    std::string refused;
    for (int r = 0; r < functions.Rows(); ++r)
        if (ReaderMayNotCall(functions.Value(r, 1)) && functions.Value(r, 1) != "set_config")
            refused += (refused.empty() ? "" : ", ") + functions.Value(r, 0);
    return refused.empty() || Do(db, "REVOKE EXECUTE ON FUNCTION " + refused + " FROM PUBLIC", error);
}

} // namespace

bool PostgresStore::Migrate(PGconn* db, std::string& error)
{
    if (!Do(db, "BEGIN", error) ||
        !Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", error, {Number(LockKey("schema"))}) ||
        !Do(db, "CREATE SCHEMA IF NOT EXISTS tarvo", error) ||
        !Do(db, "REVOKE ALL ON SCHEMA tarvo FROM PUBLIC", error) ||
        !Do(db, "CREATE TABLE IF NOT EXISTS tarvo.schema_version(version INTEGER NOT NULL)", error)) {
        error = "The store's schema could not be set up: " + error;
        return false;
    }
    Result stored = Run(db, "SELECT version FROM tarvo.schema_version");
    if (!stored.Ok()) {
        error = "The store's schema version cannot be read: " + stored.Error();
        return false;
    }
    int version = 0;
    if (stored.Rows() == 0) {
        if (!Do(db, "INSERT INTO tarvo.schema_version(version) VALUES(0)", error))
            return false;
    } else {
        version = int(stored.Int(0, 0));
    }
    if (version > SchemaVersion()) {
        error = "The store's schema has version " + std::to_string(version) + ", newer than this server's " +
                std::to_string(SchemaVersion()) + ": start a newer tarvo-server";
        return false;
    }
    for (; version < SchemaVersion(); ++version) {
        if (!Do(db, kMigrations[size_t(version)], error) ||
            !Do(db, "UPDATE tarvo.schema_version SET version = $1", error, {Number(version + 1)})) {
            error = "The store's schema could not be moved to version " + std::to_string(version + 1) + ": " + error;
            return false;
        }
    }
    // Tarvo's own column types, as domains any PostgreSQL tool reads as
    // their base types; made when missing, so a new type needs no migration.
    Result domains = Run(db, "SELECT t.oid, t.typname FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                             "WHERE n.nspname = 'tarvo' AND t.typtype = 'd'");
    if (!domains.Ok()) {
        error = domains.Error();
        return false;
    }
    std::map<std::string, uint32_t> present;
    for (int r = 0; r < domains.Rows(); ++r)
        present[domains.Value(r, 1)] = uint32_t(domains.Int(r, 0));
    m_domains.clear();
    for (int32_t type = TypeNull; type < TypeCount; ++type) {
        if (PlainType(type) || !IsColumnTypeId(type))
            continue;
        const std::string name = StoreTypeName(type);
        if (!present.count(name)) {
            if (!Do(db,
                    "CREATE DOMAIN tarvo." + QuoteIdentifier(name) + " AS " + BaseSqlType(ColumnBaseTypeOf(type)),
                    error))
                return false;
            Result oid = Run(db, "SELECT $1::regtype::oid", {Text("tarvo." + QuoteIdentifier(name))});
            if (!oid.Ok() || oid.Rows() != 1) {
                error = oid.Error();
                return false;
            }
            present[name] = uint32_t(oid.Int(0, 0));
        }
        m_domains[present[name]] = type;
    }
    // The sign-in failures every server on this database counts into: made
    // when missing, as the domains are, since no older server reads it.
    if (!Do(db,
            "CREATE TABLE IF NOT EXISTS tarvo.sign_in_failures(key TEXT PRIMARY KEY, "
            "failures DOUBLE PRECISION NOT NULL, updated DOUBLE PRECISION NOT NULL)",
            error))
        return false;
    // When each dashboard was last viewed, which a server that starts reads
    // ahead first: made when missing, as the failures are.
    if (!Do(db,
            "CREATE TABLE IF NOT EXISTS tarvo.dashboard_views(grp TEXT NOT NULL, name TEXT NOT NULL, "
            "viewed BIGINT NOT NULL, PRIMARY KEY(grp, name))",
            error))
        return false;
    if (!RevokeRefusedFunctions(db, error)) {
        error = "The functions readers may not call could not be revoked: " + error;
        return false;
    }
    return Do(db, "COMMIT", error);
}

int PostgresStore::StoredSchemaVersion()
{
    int version = -1;
    std::string error;
    WithConnection(
        [&](PGconn* db, std::string&) {
            Result stored = Run(db, "SELECT version FROM tarvo.schema_version");
            if (stored.Ok() && stored.Rows() == 1)
                version = int(stored.Int(0, 0));
            return stored.Ok();
        },
        error);
    return version;
}

// ---- Names --------------------------------------------------------------------------

std::string PostgresStore::GroupSchema(const std::string& group)
{
    const std::string name = "tarvo_g_" + group;
    if (name.size() <= kMaxIdentifier)
        return name;
    return name.substr(0, kMaxIdentifier - 17) + "_" + HexOfNumber(Fnv(group));
}

std::string PostgresStore::ReaderRole(const std::string& group) const
{
    // Roles belong to the whole cluster: the database's name keeps two
    // servers' groups of one name apart.
    return "tarvo_r_" + HexOfNumber(Fnv(m_database + "/" + group));
}

std::string PostgresStore::SqlType(int32_t tarvoType)
{
    if (PlainType(tarvoType))
        return BaseSqlType(ColumnBaseTypeOf(tarvoType));
    if (!IsColumnTypeId(tarvoType) || tarvoType == TypeDrop)
        return "text";
    return "tarvo." + QuoteIdentifier(StoreTypeName(tarvoType));
}

// Made inside the caller's transaction, under the group's lock.
bool PostgresStore::EnsureGroup(PGconn* db, const std::string& group, std::string& error)
{
    const std::string schema = QuoteIdentifier(GroupSchema(group));
    const std::string role = ReaderRole(group);
    if (!Do(db, "CREATE SCHEMA IF NOT EXISTS " + schema, error))
        return false;
    Result exists = Run(db, "SELECT 1 FROM pg_roles WHERE rolname = $1", {Text(role)});
    if (!exists.Ok()) {
        error = exists.Error();
        return false;
    }
    Result login = Run(db, "SELECT 1 FROM tarvo.reader_logins WHERE role = $1", {Text(role)});
    if (!login.Ok()) {
        error = login.Error();
        return false;
    }
    if (login.Rows() == 0) {
        // Read statements run on connections that log in as this role: no
        // statement can step back to the server's own login, whatever role
        // it names, since a session only ever switches among the roles its
        // login belongs to, and this one belongs to none. A role an older
        // server made without a login gets one here.
        // The database is sent only the password's hash, so no log of
        // statements shows the password itself.
        const std::string password = RandomText(32);
        char* hashed = PQencryptPasswordConn(db, password.c_str(), role.c_str(), nullptr);
        if (!hashed) {
            error = "The group's reader login could not be made: " + std::string(PQerrorMessage(db));
            return false;
        }
        const std::string words =
            " WITH LOGIN NOINHERIT NOCREATEDB NOCREATEROLE PASSWORD '" + std::string(hashed) + "'";
        PQfreemem(hashed);
        if (!Do(db, (exists.Rows() == 0 ? "CREATE ROLE " : "ALTER ROLE ") + QuoteIdentifier(role) + words, error) ||
            !Do(db, "INSERT INTO tarvo.reader_logins(role, password) VALUES($1, $2)", error,
                {Text(role), Text(password)})) {
            error = "The group's reader login could not be made (the server's login needs CREATEROLE): " + error;
            return false;
        }
    }
    return Do(db, "GRANT USAGE ON SCHEMA " + schema + " TO " + QuoteIdentifier(role), error);
}

bool PostgresStore::ReaderLogin(const std::string& group, std::string& role, std::string& error)
{
    role = ReaderRole(group);
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (m_readerPasswords.count(role))
            return true;
    }
    std::string password;
    const bool found = WithConnection(
        [&](PGconn* db, std::string& why) {
            const auto read = [&] {
                Result row = Run(db,
                                 "SELECT (SELECT 1 FROM pg_namespace WHERE nspname = $1), "
                                 "(SELECT password FROM tarvo.reader_logins WHERE role = $2)",
                                 {Text(GroupSchema(group)), Text(role)});
                if (!row.Ok() || row.Rows() != 1) {
                    why = Lost(db) ? Unavailable(db) : row.Error();
                    return false;
                }
                if (row.Null(0, 0)) {
                    why = "No such database: " + group;
                    return false;
                }
                password = row.Null(0, 1) ? std::string() : row.Value(0, 1);
                return true;
            };
            if (!read())
                return false;
            if (!password.empty())
                return true;
            return Do(db, "BEGIN", why) &&
                   Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) &&
                   EnsureGroup(db, group, why) && Do(db, "COMMIT", why) && read();
        },
        error);
    if (!found)
        return false;
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_readerPasswords[role] = password;
    return true;
}

// ---- Groups -------------------------------------------------------------------------

std::vector<std::string> PostgresStore::Groups()
{
    return FirstColumn(Select("SELECT name FROM tarvo.groups_list ORDER BY name COLLATE \"C\"", {}, false));
}

bool PostgresStore::AddGroup(const std::string& group, std::string& error)
{
    if (!ValidGroupName(group)) {
        error = kGroupError + group;
        return false;
    }
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db, "BEGIN", why) &&
                   Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) &&
                   EnsureGroup(db, group, why) &&
                   Do(db, "INSERT INTO tarvo.groups_list(name) VALUES($1) ON CONFLICT DO NOTHING", why,
                      {Text(group)}) &&
                   Do(db, "COMMIT", why);
        },
        error);
}

} // namespace DataServer
