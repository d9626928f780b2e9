// The helpers DataStore.h declares for every store: access names, the names
// a user chooses, group lists and SQL identifiers. Here rather than beside one
// store, so that each store builds without the other.
#include "dataserver/store/DataStore.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cctype>
#include <set>

namespace DataServer {

// ---- Names and levels ---------------------------------------------------------------

const char* AccessName(Access access)
{
    switch (access) {
    case Access::Admin:
        return "admin";
    case Access::Editor:
        return "editor";
    // Viewer and any value outside the enum both land here, so an unexpected number is named as
    // the lowest level.
    default:
        return "viewer";
    }
}

bool AccessFromName(const std::string& name, Access& access)
{
    // Case is ignored, so "Admin" matches. When nothing matches, access keeps the value the caller
    // gave it.
    const std::string lower = LowerAscii(name);
    for (Access a : {Access::Viewer, Access::Editor, Access::Admin})
        if (lower == AccessName(a)) {
            access = a;
            return true;
        }
    return false;
}

bool ValidGroupName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    // The lambda takes an unsigned char because std::isalnum is undefined for negative values,
    // which a plain char above 127 may be.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

bool ValidUserName(const std::string& name)
{
    return !name.empty() && name.size() <= 128 &&
           std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 32 || c == 127; });
}

bool ValidTableName(const std::string& name)
{
    if (name.empty() || name.size() > 128 || name.front() == ' ' || name.back() == ' ')
        return false;
    // A shorter name gives a shorter substr, which cannot match. Folding the case refuses
    // "SQLite_x" as well.
    if (LowerAscii(name.substr(0, 7)) == "sqlite_")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c < 32 || c == 127 || c == '"' || c == '/'; });
}

bool ColumnsToWrite(const std::string& group, const std::string& table, const MiniFrad& rows,
                    std::vector<int64_t>& columns, std::string& error)
{
    if (!ValidGroupName(group) || !ValidTableName(table)) {
        error = "Not a table name this server keeps: " + table;
        return false;
    }
    columns.clear();
    // The indices count in rows, dropped columns included: types {TypeInt, TypeDrop, TypeText}
    // give {0, 2}. A column with no entry in ColTypes is left out, so callers may index ColTypes
    // with every result.
    for (int64_t c = 0; c < rows.NbCols; ++c)
        if (c < int64_t(rows.ColTypes.size()) && rows.ColTypes[size_t(c)] != TypeDrop)
            columns.push_back(c);
    if (columns.empty()) {
        error = "The table has no columns";
        return false;
    }
    return true;
}

bool AppendFitsColumns(const std::string& table, const MiniFrad& rows, const std::vector<int64_t>& columns,
                       const std::vector<int32_t>& stored, std::string& error)
{
    // Columns are matched by position alone; their names play no part in the check.
    if (stored.size() != columns.size()) {
        error = "The rows do not have the columns of the table " + table;
        return false;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const int32_t incoming = rows.BaseType(columns[i]);
        // A negative stored type gives base -1, neither integral nor real, so whatever comes in
        // fits that column.
        const int32_t base = stored[i] < 0 ? -1 : ColumnBaseTypeOf(stored[i]);
        const bool integral = base == BaseInt || base == BaseBigInt;
        const bool real = base == BaseFloat || base == BaseBigFloat;
        // Nulls fit anywhere, and a text column takes everything. BaseInt into a BaseFloat column
        // passes, while BaseFloat into a BaseInt column fails.
        const bool fits = incoming == BaseNull || !(integral || real) ||
                          (integral && (incoming == BaseInt || incoming == BaseBigInt)) ||
                          (real && incoming != BaseText);
        if (!fits) {
            const std::string name =
                size_t(columns[i]) < rows.ColNames.size() ? rows.ColNames[size_t(columns[i])] : std::to_string(i + 1);
            error = "The rows do not fit the table " + table + ": its column " + name + " is " +
                    StoreTypeName(stored[i]) + ", the rows' is " + StoreTypeName(rows.ColTypes[size_t(columns[i])]);
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> out;
    std::string part;
    // The loop runs one step past the end so that the last name, which no comma follows, is stored
    // too: " a, ,b c " gives "a" and "b c".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            const size_t a = part.find_first_not_of(' ');
            if (a != std::string::npos)
                out.push_back(part.substr(a, part.find_last_not_of(' ') - a + 1));
            part.clear();
        } else {
            part += text[i];
        }
    }
    return out;
}

// Nothing is escaped, so a name must hold no comma if SplitNames is to read the same list back;
// names that pass ValidGroupName hold none.
std::string JoinGroupList(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ",") + name;
    return out;
}

bool IsPostgresLocation(const std::string& location)
{
    // rfind from position 0 can match only at the start, so it tests the prefix without searching
    // the whole text. The scheme must be in lower case.
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string UserFieldUpdates(uint32_t fields)
{
    static const std::pair<uint32_t, const char*> kColumns[] = {
        {FieldName, "name"},         {FieldEmail, "email"},   {FieldDisplayName, "display_name"},
        {FieldAccess, "access"},     {FieldPassword, "password_hash"}, {FieldGroups, "groups_list"},
        {FieldRoles, "roles"},       {FieldCreated, "created"},  {FieldLastSignIn, "last_sign_in"},
        {FieldCookie, "cookie_hash"}};
    std::string out;
    // The order follows the table, not the bits: FieldAccess | FieldName gives "name =
    // excluded.name, access = excluded.access". Bits without an entry are ignored, so ~0u simply
    // writes every column listed.
    for (const auto& [bit, column] : kColumns)
        if (fields & bit)
            out += (out.empty() ? "" : ", ") + std::string(column) + " = excluded." + column;
    return out.empty() ? "id = excluded.id" : out;
}

std::string QuoteIdentifier(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (size_t c = 0; c < names.size(); ++c) {
        std::string base = names[c].empty() ? "Column " + std::to_string(c + 1) : names[c];
        std::string name = base;
        // insert both tests and records the name, in lower case. The number is always added to
        // base, not to the last try: {"x", "X (2)", "x"} ends with "x (3)", since "x (2)" is
        // already taken.
        for (int n = 2; !seen.insert(LowerAscii(name)).second; ++n)
            name = base + " (" + std::to_string(n) + ")";
        out.push_back(name);
    }
    return out;
}

// ---- Limits and types ----

std::string RowLimitText(int64_t rows)
{
    return "The statement was stopped: its result passed the server's limit of " + std::to_string(rows) + " rows";
}

std::string ByteLimitText(uint64_t bytes)
{
    // The shift divides by 1048576 and rounds down: 1 << 30 bytes reads as 1024 MiB.
    return "The statement was stopped: its result passed the server's limit of " + std::to_string(bytes >> 20) +
           " MiB";
}

// StatementLanes::Run compares an error with this text to tell a statement stopped by its time
// from one that failed otherwise, so a store must pass the text on unchanged.
std::string TimeLimitText(std::chrono::milliseconds time)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", double(time.count()) / 1000.0);
    return "The statement was stopped: it ran longer than the server's limit of " + std::string(seconds) + " seconds";
}

std::string StoreTypeName(int32_t tarvoType)
{
    switch (tarvoType) {
    case TypeNull:
        return "NULL";
    case TypeInt:
        return "INTEGER";
    case TypeBigInt:
        return "BIGINT";
    case TypeFloat:
        return "FLOAT";
    case TypeBigFloat:
        return "DOUBLE";
    case TypeText:
        return "TEXT";
    case TypeDatetime:
        return "DATETIME";
    default:
        break;
    }
    // This check must come before the lookup below, which uses the type as an index.
    if (!IsColumnTypeId(tarvoType))
        return "TEXT";
    std::string name = column_types_lookup[tarvoType].TypeName;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return (ColumnBaseTypeOf(tarvoType) == BaseText ? "TEXT_" : "DOUBLE_") + name;
}

} // namespace DataServer

// ---- The readers' lanes ----

namespace DataServer {

std::string LanesBusyText(int open, int waiting, std::chrono::milliseconds shortTime)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", double(shortTime.count()) / 1000.0);
    return "The statement was stopped: it ran past " + std::string(seconds) +
           " seconds while the server ran as many long statements as it may at once (" + std::to_string(open) +
           ", and " + std::to_string(waiting) + " waiting for their turn); try it again once one has ended";
}

std::string LanesWaitText(std::chrono::milliseconds time)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", double(time.count()) / 1000.0);
    return "The statement was stopped: it waited longer than the server's limit of " + std::string(seconds) +
           " seconds for one of the long statements running to end";
}

void StatementLanes::Set(int statements, int waiting, std::chrono::milliseconds shortTime)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    statements = std::max(0, statements);
    // One lane is kept only when another remains: 4 statements give 3 open lanes and the kept one,
    // 1 gives a single open lane, and 0 turns the lanes off.
    m_hasKept = statements >= 2;
    m_open = m_hasKept ? statements - 1 : statements;
    m_waiting = std::max(0, waiting);
    m_short = std::max(shortTime, std::chrono::milliseconds(1));
    // Waiting statements test their conditions again, since a larger number may let them run at
    // once. Running ones are not stopped when the number shrinks.
    m_changed.notify_all();
}

int StatementLanes::Statements() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open + (m_hasKept ? 1 : 0);
}

StatementLanes::Now StatementLanes::Seen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_openBusy, m_keptBusy, m_openQueue.size()};
}

bool StatementLanes::TakeOpen(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait)
{
    // The caller holds the lock; wait_for releases it while asleep and holds it again on return,
    // whether or not a lane was taken.
    const uint64_t ticket = m_nextTicket++;
    m_openQueue.push_back(ticket);
    const bool taken = m_changed.wait_for(lock, wait, [&] {
        return m_openQueue.front() == ticket && m_openBusy < m_open;
    });
    // A statement whose wait ran out can stand anywhere in the queue, so its ticket is searched
    // for rather than popped from the front.
    m_openQueue.erase(std::find(m_openQueue.begin(), m_openQueue.end(), ticket));
    if (taken)
        ++m_openBusy;
    m_changed.notify_all(); // the next in line may be the front now
    return taken;
}

void StatementLanes::Give(bool kept)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (kept)
            m_keptBusy = false;
        else
            --m_openBusy;
    }
    // Waiters wait for different things on one condition variable, so waking a single one could
    // pick a statement that cannot go on and leave the right one asleep.
    m_changed.notify_all();
}

bool StatementLanes::Run(const QueryLimits& limits, std::string& error,
                         const std::function<bool(const QueryLimits&)>& run)
{
    // A lane held until the statement has ended, however it ends.
    struct Held {
        StatementLanes* lanes;
        bool kept;
        ~Held()
        {
            if (lanes)
                lanes->Give(kept);
        }
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    // No lanes are set: the statement runs at once and is not counted.
    if (m_open == 0) {
        lock.unlock();
        return run(limits);
    }
    // The queue must be empty too, or a newcomer would overtake statements already waiting for
    // their turn.
    if (m_openBusy < m_open && m_openQueue.empty()) {
        ++m_openBusy;
        lock.unlock();
        // Held's destructor locks the mutex through Give, so the lock is released before run. The
        // lane is given back even when run throws.
        const Held held{this, false};
        return run(limits);
    }
    // A statement waits at most its own time for a lane.
    const std::chrono::milliseconds wait = std::max(limits.maxTime, std::chrono::milliseconds(1));
    if (!m_hasKept) {
        if (!TakeOpen(lock, wait)) {
            error = TimeLimitText(limits.maxTime);
            return false;
        }
        lock.unlock();
        const Held held{this, false};
        return run(limits);
    }
    // The kept lane in order, or another lane should one come free first.
    const uint64_t ticket = m_nextTicket++;
    m_keptQueue.push_back(ticket);
    bool open = false;
    // The condition runs under the lock, so open still tells the truth after the wait. An open
    // lane is preferred when both are free, but only while no statement stopped in the kept lane
    // is queued for it.
    const bool came = m_changed.wait_for(lock, wait, [&] {
        open = m_openBusy < m_open && m_openQueue.empty();
        return open || (m_keptQueue.front() == ticket && !m_keptBusy);
    });
    m_keptQueue.erase(std::find(m_keptQueue.begin(), m_keptQueue.end(), ticket));
    // The next in line may be the front now. It cannot look before the lock is released, by which
    // time the lane taken here is marked busy.
    m_changed.notify_all();
    if (!came) {
        error = TimeLimitText(limits.maxTime);
        return false;
    }
    if (open) {
        ++m_openBusy;
        lock.unlock();
        const Held held{this, false};
        return run(limits);
    }
    m_keptBusy = true;
    // Copied under the lock, since Set may change it while the statement runs.
    const std::chrono::milliseconds shortTime = m_short;
    lock.unlock();
    QueryLimits quick = limits;
    quick.maxTime = std::min(limits.maxTime, shortTime);
    bool ran = false;
    {
        // The inner block gives the kept lane back before any wait for another, so a long
        // statement does not block the short ones behind it.
        const Held held{this, true};
        ran = run(quick);
    }
    // Only a stop by the shortened time goes on to a second run. With a maxTime of 30000 ms and a
    // short time of 500, quick gets 500 and its timeout leads on; with a maxTime of 300, quick
    // gets 300 and its timeout is final. Other errors, such as the row limit, are returned as they
    // are.
    if (ran || quick.maxTime >= limits.maxTime || error != TimeLimitText(quick.maxTime))
        return ran;
    // Past the kept lane's time: its turn at another lane, in order.
    lock.lock();
    // With m_waiting at 0 every statement that outlasts the kept lane is refused here instead of
    // queueing.
    if (m_openQueue.size() >= size_t(m_waiting)) {
        error = LanesBusyText(m_open, m_waiting, shortTime);
        return false;
    }
    // The wait starts afresh with the full time; what was spent waiting for the kept lane and
    // running in it is not taken off.
    if (!TakeOpen(lock, wait)) {
        error = LanesWaitText(limits.maxTime);
        return false;
    }
    lock.unlock();
    const Held held{this, false};
    // The timeout text of the first run is still in error and would otherwise outlive a successful
    // second run.
    error.clear();
    // run is called a second time here, so it must start its result anew and not add to what the
    // stopped run left.
    return run(limits);
}

} // namespace DataServer
