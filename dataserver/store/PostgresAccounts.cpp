// The PostgreSQL store's accounts: users and their sign-ins, the sessions
// signed in, the widget values of browser sessions, and the sign-in
// failures every server of the database counts into.
#include "dataserver/store/PostgresConnection.h"

#include "dataserver/store/Accounts.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace DataServer {

using namespace Postgres;

namespace {

UserRecord ReadUser(const Result& row, int r)
{
    UserRecord user;
    user.id = row.Int(r, 0);
    user.name = row.Value(r, 1);
    user.email = row.Value(r, 2);
    user.displayName = row.Value(r, 3);
    AccessFromName(row.Value(r, 4), user.access);
    user.passwordHash = row.Value(r, 5);
    user.groups = SplitNames(row.Value(r, 6));
    user.roles = row.Value(r, 7);
    user.created = row.Int(r, 8);
    user.lastSignIn = row.Int(r, 9);
    user.cookieHash = row.Value(r, 10);
    return user;
}

} // namespace

bool PostgresStore::CountSignInFailures(const std::vector<std::string>& keys, double forgetSeconds,
                                        std::vector<double>& counts)
{
    if (keys.empty())
        return false;
    // The database's clock, so every server decays the counts alike.
    std::string sql = "INSERT INTO tarvo.sign_in_failures AS f(key, failures, updated) "
                      "SELECT k, 1, extract(epoch FROM clock_timestamp()) FROM (VALUES ";
    std::vector<Param> params = {Text(std::to_string(forgetSeconds))};
    for (size_t i = 0; i < keys.size(); ++i) {
        sql += (i ? ", ($" : "($") + std::to_string(i + 2) + "::text)";
        params.push_back(Text(keys[i]));
    }
    sql += ") AS v(k) ON CONFLICT (key) DO UPDATE SET failures = "
           "greatest(0, f.failures - (excluded.updated - f.updated) / $1::float8) + 1, updated = excluded.updated "
           "RETURNING key, failures";
    // Now and then the forgotten ones go, so the table stays the size of
    // the recent failures.
    static std::atomic<uint64_t> calls{0};
    const bool sweep = calls++ % 512 == 511;
    std::map<std::string, double> found;
    std::string error;
    const bool ok = WithConnection(
        [&](PGconn* db, std::string& why) {
            Result counted = Run(db, sql, params);
            if (!counted.Ok()) {
                why = Lost(db) ? Unavailable(db) : counted.Error();
                return false;
            }
            for (int r = 0; r < counted.Rows(); ++r)
                found[counted.Value(r, 0)] = std::strtod(counted.Value(r, 1).c_str(), nullptr);
            if (sweep)
                Do(db,
                   "DELETE FROM tarvo.sign_in_failures WHERE failures - "
                   "(extract(epoch FROM clock_timestamp()) - updated) / $1::float8 <= 0",
                   why, {params[0]});
            return true;
        },
        error);
    if (!ok || found.size() != keys.size())
        return false;
    counts.clear();
    for (const std::string& key : keys)
        counts.push_back(found[key]);
    return true;
}

// ---- Sessions -----------------------------------------------------------------------

namespace {

// Newest first by the order they were made in, never by their clock's
// seconds: sessions made in one second, or under a clock set back, still
// leave oldest first.
constexpr const char* kOldestSessions = "SELECT digest FROM tarvo.sessions WHERE user_id = $1 AND kind = $2 AND "
                                        "digest <> $3 ORDER BY made DESC OFFSET $4";

} // namespace

bool PostgresStore::AddSession(const SessionRecord& session, std::string& error, size_t* pushedOut)
{
    const std::vector<Param> oldest{Number(session.userId), Text(std::string(1, session.kind)), Text(session.digest),
                                    Number(int64_t(kMaxSessionsOfKind) - 1)};
    size_t ends = 0;
    const bool added = WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Do(db, "BEGIN", why) ||
                !Do(db,
                    "DELETE FROM tarvo.session_widgets WHERE digest IN "
                    "(SELECT digest FROM tarvo.sessions WHERE expires <= $1)",
                    why, {Number(session.created)}) ||
                !Do(db, "DELETE FROM tarvo.sessions WHERE expires <= $1", why, {Number(session.created)}) ||
                !Do(db,
                    "INSERT INTO tarvo.sessions(digest, user_id, user_name, kind, created, expires) "
                    "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT (digest) DO NOTHING",
                    why,
                    {Text(session.digest), Number(session.userId), Text(session.userName),
                     Text(std::string(1, session.kind)), Number(session.created), Number(session.expires)}) ||
                // The account's sessions of the kind past the bound, the
                // oldest first (this one stays whatever the clock says):
                // ended, kept under the kind's lower case letter, as many at
                // most as the kind's live ones.
                !Do(db, std::string("DELETE FROM tarvo.session_widgets WHERE digest IN (") + kOldestSessions + ")",
                    why, oldest))
                return false;
            const Result ended =
                Run(db, std::string("UPDATE tarvo.sessions SET kind = lower(kind) WHERE digest IN (") +
                            kOldestSessions + ") RETURNING digest",
                    oldest);
            if (!ended.Ok()) {
                why = ended.Error();
                return false;
            }
            ends = size_t(ended.Rows());
            return Do(db,
                      "DELETE FROM tarvo.sessions WHERE digest IN (SELECT digest FROM tarvo.sessions WHERE "
                      "user_id = $1 AND kind = lower($2) AND digest <> $3 ORDER BY made DESC OFFSET $4 + 1)",
                      why, oldest) &&
                   Do(db, "COMMIT", why);
        },
        error);
    if (added && pushedOut)
        *pushedOut = ends;
    return added;
}

bool PostgresStore::PushedOutSession(const std::string& digest, int64_t now)
{
    return !Select("SELECT 1 FROM tarvo.sessions WHERE digest = $1 AND expires > $2 AND kind IN ('b', 'p')",
                   {digest, std::to_string(now)}, false)
                .empty();
}

bool PostgresStore::FindSession(const std::string& digest, int64_t now, SessionRecord& session)
{
    const auto rows = Select("SELECT digest, user_id, user_name, kind, created, expires FROM tarvo.sessions "
                             "WHERE digest = $1 AND expires > $2 AND kind NOT IN ('b', 'p')",
                             {digest, std::to_string(now)}, false);
    if (rows.size() != 1 || rows[0].size() != 6)
        return false;
    session.digest = rows[0][0];
    session.userId = std::strtoll(rows[0][1].c_str(), nullptr, 10);
    session.userName = rows[0][2];
    session.kind = rows[0][3].empty() ? 'B' : rows[0][3][0];
    session.created = std::strtoll(rows[0][4].c_str(), nullptr, 10);
    session.expires = std::strtoll(rows[0][5].c_str(), nullptr, 10);
    return true;
}

bool PostgresStore::RemoveSession(const std::string& digest)
{
    std::string error;
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db, "BEGIN", why) &&
                   Do(db, "DELETE FROM tarvo.session_widgets WHERE digest = $1", why, {Text(digest)}) &&
                   Do(db, "DELETE FROM tarvo.sessions WHERE digest = $1", why, {Text(digest)}) &&
                   Do(db, "COMMIT", why);
        },
        error);
}

// ---- Widget values of browser sessions ----------------------------------------------

namespace {

// A stamp of use at now or after every stamp kept, so that the order of use
// holds however close together the uses and however skewed the servers' clocks.
constexpr const char* kNextWidgetStamp = "greatest($1::bigint, coalesce((SELECT max(used) FROM tarvo.session_widgets), 0) + 1)";

} // namespace

WidgetKept PostgresStore::SetSessionWidget(const std::string& digest, const std::string& dashboard,
                                           const std::string& widget, const std::string& value, int64_t nowMs,
                                           const WidgetBounds& bounds, std::string& error)
{
    WidgetKept kept = WidgetKept::Failed;
    const bool ran = WithConnection(
        [&](PGconn* db, std::string& why) {
            kept = WidgetKept::Failed;
            // One writer of widget values at a time on the whole database, so
            // that two servers cannot both take the last place of a bound;
            // readers go on reading.
            if (!Do(db, "BEGIN", why) || !Do(db, "LOCK TABLE tarvo.session_widgets IN EXCLUSIVE MODE", why))
                return false;
            Result held = Run(db,
                              "SELECT count(*), count(CASE WHEN widget = $3 THEN 1 END) FROM tarvo.session_widgets "
                              "WHERE digest = $1 AND dashboard = $2",
                              {Text(digest), Text(dashboard), Text(widget)});
            if (!held.Ok() || held.Rows() != 1) {
                why = Lost(db) ? Unavailable(db) : held.Error();
                return false;
            }
            const int64_t values = held.Int(0, 0);
            if (held.Int(0, 1) == 0 && values >= int64_t(bounds.values)) {
                kept = WidgetKept::TooMany;
                return Do(db, "ROLLBACK", why);
            }
            if (!Do(db,
                    std::string("INSERT INTO tarvo.session_widgets(digest, dashboard, widget, value, used) "
                                "VALUES($2, $3, $4, $5, ") +
                        kNextWidgetStamp +
                        ") ON CONFLICT (digest, dashboard, widget) DO UPDATE SET value = excluded.value",
                    why, {Number(nowMs), Text(digest), Text(dashboard), Text(widget), Text(value)}) ||
                !Do(db,
                    std::string("UPDATE tarvo.session_widgets SET used = ") + kNextWidgetStamp +
                        " WHERE digest = $2 AND dashboard = $3",
                    why, {Number(nowMs), Text(digest), Text(dashboard)}))
                return false;
            if (values == 0) {
                Result pairs = Run(db, "SELECT count(*) FROM (SELECT 1 FROM tarvo.session_widgets "
                                       "GROUP BY digest, dashboard) AS pairs");
                if (!pairs.Ok() || pairs.Rows() != 1) {
                    why = Lost(db) ? Unavailable(db) : pairs.Error();
                    return false;
                }
                const int64_t over = pairs.Int(0, 0) - int64_t(bounds.pairs);
                if (over > 0 && !Do(db,
                                    "DELETE FROM tarvo.session_widgets WHERE (digest, dashboard) IN "
                                    "(SELECT digest, dashboard FROM tarvo.session_widgets GROUP BY digest, dashboard "
                                    "ORDER BY max(used) LIMIT $1)",
                                    why, {Number(over)}))
                    return false;
            }
            if (!Do(db, "COMMIT", why))
                return false;
            kept = WidgetKept::Kept;
            return true;
        },
        error);
    return ran ? kept : WidgetKept::Failed;
}

std::map<std::string, std::string> PostgresStore::SessionWidgetValues(const std::string& digest,
                                                                      const std::string& dashboard, int64_t nowMs,
                                                                      int64_t touchBeforeMs)
{
    std::map<std::string, std::string> values;
    const auto rows = Select("SELECT widget, value, used FROM tarvo.session_widgets WHERE digest = $1 AND dashboard = $2",
                             {digest, dashboard}, false);
    int64_t used = std::numeric_limits<int64_t>::max();
    for (const auto& row : rows) {
        if (row.size() != 3)
            continue;
        values[row[0]] = row[1];
        used = std::min(used, int64_t(std::strtoll(row[2].c_str(), nullptr, 10)));
    }
    // A use older than the caller cares to tell apart is stamped again; a
    // touch that cannot be written only leaves the pair's older stamp.
    if (!values.empty() && used < touchBeforeMs) {
        std::string error;
        WithConnection(
            [&](PGconn* db, std::string& why) {
                return Do(db,
                          std::string("UPDATE tarvo.session_widgets SET used = ") + kNextWidgetStamp +
                              " WHERE digest = $2 AND dashboard = $3",
                          why, {Number(nowMs), Text(digest), Text(dashboard)});
            },
            error);
    }
    return values;
}

int64_t PostgresStore::SessionWidgetPairs()
{
    const auto rows =
        Select("SELECT count(*) FROM (SELECT 1 FROM tarvo.session_widgets GROUP BY digest, dashboard) AS pairs", {}, false);
    return rows.size() == 1 && rows[0].size() == 1 ? std::strtoll(rows[0][0].c_str(), nullptr, 10) : 0;
}

// ---- Accounts -----------------------------------------------------------------------

std::vector<UserRecord> PostgresStore::Users()
{
    std::vector<UserRecord> out;
    std::string error;
    if (!WithConnection(
            [&](PGconn* db, std::string& why) {
                Result rows = Run(db, std::string("SELECT ") + kUserColumns + " FROM tarvo.users ORDER BY id");
                if (!rows.Ok()) {
                    why = rows.Error();
                    return false;
                }
                out.clear();
                for (int r = 0; r < rows.Rows(); ++r)
                    out.push_back(ReadUser(rows, r));
                return true;
            },
            error))
        CouldNotLook(error);
    return out;
}

// The first account the condition (on $1) picks. A lookup that failed is no
// answer that there is none: the store is said unavailable, so that a
// sign-in is never refused as a wrong password for it.
bool PostgresStore::FindUserWhere(const char* condition, const std::string& value, UserRecord& user)
{
    bool found = false;
    std::string error;
    if (!WithConnection(
            [&](PGconn* db, std::string& why) {
                found = false;
                Result row = Run(db,
                                 std::string("SELECT ") + kUserColumns + " FROM tarvo.users WHERE " + condition +
                                     " ORDER BY id LIMIT 1",
                                 {Text(value)});
                if (!row.Ok()) {
                    why = row.Error();
                    return false;
                }
                found = row.Rows() == 1;
                if (found)
                    user = ReadUser(row, 0);
                return true;
            },
            error))
        CouldNotLook(error);
    return found;
}

bool PostgresStore::FindUser(const std::string& name, UserRecord& user)
{
    return FindUserWhere("lower(name) = lower($1)", name, user);
}

bool PostgresStore::FindUserByEmail(const std::string& email, UserRecord& user)
{
    return !email.empty() && FindUserWhere("lower(email) = lower($1)", email, user);
}


bool PostgresStore::ChangeUsers(std::vector<UserRecord>& save, const std::vector<int64_t>& remove, std::string& error)
{
    for (const UserRecord& user : save) {
        if (user.name.empty()) {
            error = "An account needs a user name";
            return false;
        }
        for (const std::string& group : user.groups)
            if (!ValidGroupName(group)) {
                error = kGroupError + group;
                return false;
            }
    }
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            // One writer of accounts at a time. An id is never given twice: a
            // change made in a user table loaded before an account was deleted
            // names that account's id, and must not reach an account made since.
            return Do(db, "BEGIN", why) && Do(db, "LOCK TABLE tarvo.users IN EXCLUSIVE MODE", why) &&
                   SaveUsersLocked(db, save, remove, why) && Do(db, "COMMIT", why);
        },
        error);
}

bool PostgresStore::SaveUsersLocked(PGconn* db, std::vector<UserRecord>& save, const std::vector<int64_t>& remove,
                                    std::string& why)
{
    for (int64_t id : remove)
        if (!Do(db, "DELETE FROM tarvo.users WHERE id = $1", why, {Number(id)}))
            return false;
    std::set<std::string> groups;
    for (UserRecord& user : save) {
        if (user.id < 0) {
            Result next = Run(db, "SELECT greatest(coalesce((SELECT max(id) FROM tarvo.users), -1), "
                                  "coalesce((SELECT last FROM tarvo.issued_ids WHERE kind = 'user'), -1)) + 1");
            if (!next.Ok() || next.Rows() != 1) {
                why = next.Error();
                return false;
            }
            user.id = next.Int(0, 0);
        }
        // An upsert on the id alone: a name another account holds is
        // an error, never a reason to drop that account.
        Result saved = Run(db,
                           std::string("INSERT INTO tarvo.users(") + kUserColumns +
                               ") VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11) ON CONFLICT(id) DO UPDATE SET " +
                               UserFieldUpdates(user.fields),
                           {Number(user.id), Text(user.name), Text(user.email), Text(user.displayName),
                            Text(AccessName(user.access)), Text(user.passwordHash), Text(JoinGroupList(user.groups)),
                            Text(user.roles), Number(user.created), Number(user.lastSignIn),
                            Text(user.cookieHash)});
        if (!saved.Ok()) {
            why = Lost(db) ? Unavailable(db)
                  : saved.State() == "23505" ? "The user name " + user.name + " is taken"
                                             : saved.Error();
            return false;
        }
        if (!Do(db,
                "INSERT INTO tarvo.issued_ids(kind, last) VALUES('user', $1) ON CONFLICT(kind) "
                "DO UPDATE SET last = greatest(tarvo.issued_ids.last, excluded.last)",
                why, {Number(user.id)}))
            return false;
        groups.insert(user.groups.begin(), user.groups.end());
    }
    // A group named by an account exists, with its schema and role.
    for (const std::string& group : groups)
        if (!Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) ||
            !EnsureGroup(db, group, why) ||
            !Do(db, "INSERT INTO tarvo.groups_list(name) VALUES($1) ON CONFLICT DO NOTHING", why,
                {Text(group)}))
            return false;
    return true;
}

bool PostgresStore::AddFirstAccount(UserRecord& user, bool& added, std::string& error)
{
    added = false;
    // The look for any account and the insert under the lock every writer
    // of accounts takes: of servers starting at once on this database, the
    // second waits until the first one's account is committed, then finds it.
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Do(db, "BEGIN", why) || !Do(db, "LOCK TABLE tarvo.users IN EXCLUSIVE MODE", why))
                return false;
            Result any = Run(db, "SELECT count(*) FROM tarvo.users");
            if (!any.Ok() || any.Rows() != 1) {
                why = Lost(db) ? Unavailable(db) : any.Error();
                return false;
            }
            if (any.Int(0, 0) > 0)
                return Do(db, "COMMIT", why);
            std::vector<UserRecord> one{user};
            if (!SaveUsersLocked(db, one, {}, why) || !Do(db, "COMMIT", why))
                return false;
            user = one.front();
            added = true;
            return true;
        },
        error);
}

bool PostgresStore::RecordSignIn(int64_t id, const std::string& cookieHash, int64_t when, std::string& error)
{
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db,
                      "UPDATE tarvo.users SET last_sign_in = $1, "
                      "cookie_hash = CASE WHEN $2 = '' THEN cookie_hash ELSE $2 END WHERE id = $3",
                      why, {Number(when), Text(cookieHash), Number(id)});
        },
        error);
}


} // namespace DataServer
