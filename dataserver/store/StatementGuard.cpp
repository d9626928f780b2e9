// The guarded read statement and the table its rows become.
#include "dataserver/store/StatementGuard.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/BoundedTextFunctions.h"
#include "dataserver/store/ResultTable.h"
#include "dataserver/store/Watchdog.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace DataServer {

namespace {

// Names are in lower case and matched exactly, so an entry with a capital would never match what
// Authorize looks up. The list permits: a function that SQLite has but that is not named here is
// refused. A name the linked SQLite lacks does no harm, since preparing a call to it fails anyway.
constexpr std::string_view kSafeFunctions[] = {
    "abs", "char", "coalesce", "format", "printf", "glob", "hex", "ifnull", "iif", "instr", "length", "like",
    "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "quote", "replace", "round", "rtrim", "sign",
    "substr", "substring", "trim", "typeof", "unicode", "unlikely", "upper", "random", "date", "time", "datetime",
    "julianday", "unixepoch", "strftime", "avg", "count", "group_concat", "sum", "total", "row_number", "rank",
    "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value", "last_value", "nth_value",
    "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp",
    "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt", "tan",
    "tanh", "trunc", "octet_length", "concat", "string_agg", "median",
    // JSON: each reads and makes its arguments once (not json_patch, whose
    // merge looks every key of one object up in the other).
    "json", "json_extract", "json_type", "json_valid", "json_array_length", "->", "->>", "json_array",
    "json_object", "json_insert", "json_replace", "json_set", "json_remove", "json_quote", "json_group_array",
    "json_group_object", "json_pretty", "json_error_position", "jsonb", "jsonb_array", "jsonb_object",
    "jsonb_extract", "jsonb_insert", "jsonb_replace", "jsonb_set", "jsonb_remove", "jsonb_group_array",
    "jsonb_group_object"};

// Reaches Authorize and Progress as their void* context, and PrepareGuarded reads it afterwards to
// turn a failed prepare into a reason. SQLite keeps the bare pointer, so the object must stay in
// place while the statement is compiled and stepped.
struct GuardState {
    const std::set<std::string>* readable = nullptr; // lower case
    std::set<std::string> stored;                    // every table of the file, lower case
    std::string refusal;
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;
};

// SQLite calls this while it compiles the statement, once per thing the statement would do, not
// once per row. A SQLITE_DENY makes the prepare fail, and PrepareGuarded then reports the refusal
// kept here.
int Authorize(void* context, int action, const char* first, const char* second, const char*, const char*)
{
    auto* state = static_cast<GuardState*>(context);
    switch (action) {
    // These say just that a SELECT or a recursive query is present; the tables it reads arrive
    // separately as SQLITE_READ.
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ: {
        // Columns of subqueries come without a table, those of common table
        // expressions with a name that is no table of the file.
        const std::string table = LowerAscii(first ? first : "");
        // With "sales" readable and "wages" also stored, "sales" passes and "wages" is denied. A
        // common table expression "recent" is in neither set and passes. The sqlite_ test is
        // needed because sqlite_schema does not list itself, so it would otherwise pass as an
        // unknown name.
        if (table.empty() || state->readable->count(table) ||
            (!state->stored.count(table) && table.rfind("sqlite_", 0) != 0))
            return SQLITE_OK;
        // The first refusal is the one reported. first is not null here, as a null gives the empty
        // name that was let through above.
        if (state->refusal.empty())
            state->refusal = "The statement may not read the table " + std::string(first);
        return SQLITE_DENY;
    }
    case SQLITE_FUNCTION: {
        // For a function call SQLite passes the name as the second text, not the first.
        const std::string name = LowerAscii(second ? second : "");
        if (SafeFunction(name))
            return SQLITE_OK;
        if (state->refusal.empty())
            state->refusal = "The statement may not call the function " + name;
        return SQLITE_DENY;
    }
    case SQLITE_PRAGMA:
        if (state->refusal.empty())
            state->refusal = "The statement may not use PRAGMA";
        return SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        if (state->refusal.empty())
            state->refusal = "The statement may not attach databases";
        return SQLITE_DENY;
    // Whatever has no case above ends here, such as inserts, schema changes, transactions and
    // savepoints, so an action code this switch does not know is refused too.
    default:
        if (state->refusal.empty())
            state->refusal = "Only reading statements (SELECT) are run";
        return SQLITE_DENY;
    }
}

// A return of 0 lets the statement go on; any other value makes SQLite stop it with
// SQLITE_INTERRUPT, which surfaces as a failed prepare or step.
int Progress(void* context)
{
    auto* state = static_cast<GuardState*>(context);
    if (std::chrono::steady_clock::now() < state->deadline)
        return 0;
    state->timedOut = true;
    return 1;
}

// The tail is what follows the first statement. After "SELECT 1; ;" it is " ;" and passes; after
// "SELECT 1; SELECT 2" the S fails it. A comment after the semicolon fails as well, since its
// dashes are neither space nor semicolon.
bool OnlySpaceOrSemicolons(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

// A value of the row added to its column, whatever its kind: a null, or a
// value the column converts.
uint64_t AddOtherValue(ResultColumn& column, sqlite3_value* value, int type)
{
    switch (type) {
    case SQLITE_NULL:
        return column.Add(ResultColumn::Unknown, 0, 0, {});
    case SQLITE_INTEGER:
        return column.Add(ResultColumn::Integer, sqlite3_value_int64(value), 0, {});
    case SQLITE_FLOAT:
        return column.Add(ResultColumn::Real, 0, sqlite3_value_double(value), {});
    default: {
        // A text in a column declared numeric reads as SQLite converts it;
        // the conversions come before the text, whose pointer they may move.
        // Any other column keeps the text alone, unconverted.
        const bool numeric = column.ReadsTextAsNumber();
        const int64_t integer = numeric ? sqlite3_value_int64(value) : 0;
        const double real = numeric ? sqlite3_value_double(value) : 0.0;
        // The text is fetched before its size is asked, so that sqlite3_value_bytes counts the
        // UTF-8 form just made. BLOBs come this way too, their bytes taken as text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return column.Add(ResultColumn::Text, integer, real,
                          text ? std::string_view(text, size_t(sqlite3_value_bytes(value))) : std::string_view());
    }
    }
}

// Closes the connection however the statement ends.
struct Connection {
    // Both start null so that the destructor works after an early return: finalizing a null
    // statement and closing a null connection do nothing.
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    ~Connection()
    {
        // The statement goes first, because sqlite3_close_v2 keeps a connection alive while
        // statements on it remain unfinalized.
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
};

} // namespace

// Compares case-sensitively, so the caller lowers the name first, as Authorize does.
bool SafeFunction(const std::string& name)
{
    return std::find(std::begin(kSafeFunctions), std::end(kSafeFunctions), name) != std::end(kSafeFunctions);
}

// Without the create flag a missing file fails to open instead of appearing empty. NOMUTEX means a
// connection may be used by one thread at a time.
int ReadConnectionFlags() { return SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX; }

// The caller owns the connection returned and must close it; null means failure, with error set.
sqlite3* OpenReadConnection(const std::filesystem::path& file, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, ReadConnectionFlags(), nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close_v2(db);
        error = "The group's tables cannot be opened";
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Functions and virtual tables used inside the file's own schema, in a view for instance, are
    // refused unless marked innocuous.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1'000'000);
    // Caps a single string, BLOB or row at 64,000,000 bytes. The caller's maxBytes is checked
    // after a row has been read, so this bounds what one row can take before that check.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64'000'000);
    // Waits up to 5000 ms for a lock held by another connection before giving up as busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

int32_t DeclaredTarvoType(const std::string& declared)
{
    std::string upper = declared;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // An exact match with a Tarvo type name comes before the looser substring rules below. The
    // declared type is in upper case by now, so just names that StoreTypeName spells in upper case
    // can match.
    for (int32_t t = TypeNull; t < TypeCount; ++t)
        if (StoreTypeName(t) == upper)
            return t;
    // SQLite's affinity rules, in their order.
    if (upper.find("INT") != std::string::npos)
        return TypeBigInt;
    // Order matters: INT was looked for first, so "FLOATING POINT" is already a TypeBigInt through
    // its POINT, as in SQLite itself. "varchar(20)" becomes TypeText here.
    if (upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
        upper.find("TEXT") != std::string::npos)
        return TypeText;
    if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
        upper.find("DOUB") != std::string::npos)
        return TypeBigFloat;
    return -1; // the values decide
}

namespace {

// The names of the file's tables and views, lower case.
std::set<std::string> StoredTables(sqlite3* db)
{
    std::set<std::string> stored;
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view')", -1, &tables, nullptr);
    while (tables && sqlite3_step(tables) == SQLITE_ROW)
        stored.insert(LowerAscii(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0))));
    sqlite3_finalize(tables);
    return stored;
}

// The clock is asked as well as the flag, because the watchdog's sqlite3_interrupt stops a
// statement without setting timedOut.
bool PastDeadline(const GuardState& state)
{
    return state.timedOut || std::chrono::steady_clock::now() >= state.deadline;
}

// The statement prepared on the guarded connection: one statement alone,
// reading only, with its values bound. False with the reason.
bool PrepareGuarded(Connection& connection, const GuardState& state, const std::string& statement,
                    const QueryLimits& limits, const std::vector<std::string>& parameters, std::string& error)
{
    sqlite3* db = connection.db;
    const char* tail = nullptr;
    // Authorize runs inside this call. tail points into the statement's own text, so it is good
    // while that string is unchanged.
    const int prepared = sqlite3_prepare_v3(db, statement.c_str(), int(statement.size()), 0, &connection.statement,
                                            &tail);
    // The refusal comes first because SQLite's own message for a denied action says little more
    // than that it was not authorized.
    if (prepared != SQLITE_OK) {
        error = !state.refusal.empty() ? state.refusal
                : PastDeadline(state)  ? TimeLimitText(limits.maxTime)
                                       : "The statement does not read: " + std::string(sqlite3_errmsg(db));
        return false;
    }
    // SQLite prepares blank or comment-only text successfully but yields no statement.
    if (!connection.statement) {
        error = "The statement is empty";
        return false;
    }
    if (!OnlySpaceOrSemicolons(tail)) {
        error = "Only one statement is run at a time";
        return false;
    }
    // A second check behind Authorize, neither replacing the other: SQLite counts BEGIN as
    // read-only, for example, and it is Authorize that refuses it.
    if (!sqlite3_stmt_readonly(connection.statement)) {
        error = "Only reading statements (SELECT) are run";
        return false;
    }
    // Names count from 1 and the vector from 0, so parameters[0] is bound to $tarvo_parameter_1.
    for (size_t n = 1; n <= parameters.size(); ++n) {
        const std::string name = "$tarvo_parameter_" + std::to_string(n);
        const int at = sqlite3_bind_parameter_index(connection.statement, name.c_str());
        const std::string& value = parameters[n - 1];
        // An index of 0 means the statement does not use that name, and the value is passed over.
        // A placeholder without a value stays NULL. Values are bound as text, so "42" arrives as
        // text; SQLITE_TRANSIENT makes SQLite keep its own copy.
        if (at > 0 && sqlite3_bind_text64(connection.statement, at, value.data(), value.size(), SQLITE_TRANSIENT,
                                          SQLITE_UTF8) != SQLITE_OK) {
            error = "The statement's values could not be given: " + std::string(sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

// The values of the statement's current row added to their columns; the
// bytes they take. Each value is read through one handle rather than one
// statement call per reading: the connection is this thread's alone (opened
// without SQLite's mutexes; the watchdog only calls sqlite3_interrupt,
// which needs none). A value of the kind its column holds goes straight in;
// only the others are converted.
uint64_t AddRowValues(sqlite3_stmt* statement, std::vector<ResultColumn>& columns)
{
    uint64_t bytes = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        ResultColumn& column = columns[c];
        sqlite3_value* value = sqlite3_column_value(statement, int(c));
        // The type is read before the value, as a conversion by SQLite may change what it reports.
        // The handle is good until the next step.
        const int type = sqlite3_value_type(value);
        const ResultColumn::Kind holds = column.Holds();
        if (type == SQLITE_INTEGER && holds == ResultColumn::Integer) {
            column.AddInteger(sqlite3_value_int64(value));
            // A number counts as 8 bytes, so a row of two integers and a real adds 24 towards
            // maxBytes.
            bytes += 8;
        } else if (type == SQLITE_FLOAT && holds == ResultColumn::Real) {
            column.AddReal(sqlite3_value_double(value));
            bytes += 8;
        } else if (type == SQLITE_TEXT && holds == ResultColumn::Text) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            bytes += column.AddText(text ? std::string_view(text, size_t(sqlite3_value_bytes(value)))
                                         : std::string_view());
        } else {
            bytes += AddOtherValue(column, value, type);
        }
    }
    return bytes;
}

} // namespace

// Opens a connection for this one statement, arms the guards, prepares, then steps row by row into
// local columns. result is written at the end alone, so a false return leaves it as it was.
bool RunGuardedStatement(const std::filesystem::path& file, const std::set<std::string>& readable,
                         const std::string& statement, const QueryLimits& limits, ResultRows& result,
                         std::string& error, const std::vector<std::string>& parameters)
{
    // Declared before the watchdog so that it is destroyed after it: the interrupt callback must
    // not meet a closed connection.
    Connection connection;
    connection.db = OpenReadConnection(file, error);
    if (!connection.db)
        return false;
    sqlite3* db = connection.db;

    GuardState state;
    // Has to run before the authorizer is set, which would deny this read of sqlite_schema.
    state.stored = StoredTables(db);
    std::set<std::string> lower;
    for (const std::string& table : readable)
        lower.insert(LowerAscii(table));
    state.readable = &lower;
    // Set before the prepare, so compiling counts against maxTime as well as stepping.
    state.deadline = std::chrono::steady_clock::now() + limits.maxTime;
    sqlite3_set_authorizer(db, &Authorize, &state);
    sqlite3_progress_handler(db, 1000, &Progress, &state);
    InstallBoundedTextFunctions(db, &state.deadline);
    // From outside too, for whatever runs long between the handler's calls;
    // disarmed before the connection closes.
    const ArmedDeadline watch(state.deadline, [db] { sqlite3_interrupt(db); });
    if (!PrepareGuarded(connection, state, statement, limits, parameters, error))
        return false;

    // The columns come from the prepared statement, not from a row, so a result without rows still
    // has its column names.
    const int count = sqlite3_column_count(connection.statement);
    std::vector<ResultColumn> columns;
    for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(connection.statement, c);
        // Null for an expression such as count(*), which has no declared type; -1 then leaves the
        // column's type to its values.
        const char* declared = sqlite3_column_decltype(connection.statement, c);
        columns.emplace_back(name ? name : "", declared ? DeclaredTarvoType(declared) : -1);
    }
    int64_t rows = 0;
    uint64_t bytes = 0;
    // A negative takeRows means no such bound, and 0 gives the columns without a step. Reaching
    // takeRows ends the loop as a success, whereas passing maxRows is an error.
    while (limits.takeRows < 0 || rows < limits.takeRows) {
        const int step = sqlite3_step(connection.statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            error = PastDeadline(state) ? TimeLimitText(limits.maxTime)
                                        : "The statement failed: " + std::string(sqlite3_errmsg(db));
            return false;
        }
        // Checked once a further row has actually arrived: with maxRows 3, a result of exactly 3
        // rows passes and the fourth fails.
        if (rows >= limits.maxRows) {
            error = RowLimitText(limits.maxRows);
            return false;
        }
        bytes += AddRowValues(connection.statement, columns);
        // The row is already added when its size is checked, so the total may overshoot by one row
        // before the statement is refused; exactly maxBytes still passes.
        if (bytes > limits.maxBytes) {
            error = ByteLimitText(limits.maxBytes);
            return false;
        }
        ++rows;
    }
    result.columns = std::move(columns);
    result.rows = rows;
    result.Finish();
    return true;
}

} // namespace DataServer
