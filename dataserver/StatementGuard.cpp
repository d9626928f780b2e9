// The guarded read statement and the table its rows become.
#include "dataserver/StatementGuard.h"

#include "data/ColumnTypes.h"
#include "data/MiniFrad.h"
#include "dataserver/SqliteStore.h"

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

// Runs one SQL statement on a SQLite file opened read-only and turns its rows into a MiniFrad
// table. RunGuardedStatement drives it: while SQLite compiles the statement, Authorize accepts or
// denies each action, and Progress stops work that passes the deadline; both leave their findings
// in a shared GuardState, from which the error text is chosen. Rows then gather column by column
// in ResultColumn buffers, because types and sizes may be settled only by the last row. BuildTable
// finally sizes the table and copies the buffers in. The result is first touched there, so a
// statement refused or stopped earlier leaves it as it was.
constexpr std::array<std::string_view, 96> kSafeFunctions = {
    "abs", "char", "coalesce", "format", "printf", "glob", "hex", "ifnull", "iif", "instr", "length", "like",
    "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "quote", "replace", "round", "rtrim", "sign",
    "substr", "substring", "trim", "typeof", "unicode", "unlikely", "upper", "random", "date", "time", "datetime",
    "julianday", "unixepoch", "strftime", "avg", "count", "group_concat", "sum", "total", "row_number", "rank",
    "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value", "last_value", "nth_value",
    "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp",
    "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt", "tan",
    "tanh", "trunc", "json", "json_extract", "json_type", "json_valid", "json_array_length", "->", "->>",
    "octet_length", "concat", "string_agg", "median"};

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Shared by the callbacks and RunGuardedStatement through the void pointer given to SQLite, so it
// must outlive the compiling and stepping of the statement.
struct GuardState {
    const std::set<std::string>* readable = nullptr; // lower case
    std::set<std::string> stored;                    // every table of the file, lower case
    // Holds the first refusal only: each branch of Authorize writes it just when it is empty, so
    // the message names the first thing denied.
    std::string refusal;
    std::chrono::steady_clock::time_point deadline;
    // Tells a stop by Progress apart from other SQLite errors, which reach the caller through the
    // same failing return codes.
    bool timedOut = false;
};

// SQLite calls this while compiling a statement, once for each action it needs. SQLITE_DENY makes
// the whole compilation fail, and the reason is left in the state because SQLite's own message
// would be less exact.
int Authorize(void* context, int action, const char* first, const char* second, const char*, const char*)
{
    auto* state = static_cast<GuardState*>(context);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ: {
        // Columns of subqueries come without a table, those of common table
        // expressions with a name that is no table of the file.
        const std::string table = Lower(first ? first : "");
        // A name passes if it is listed as readable, or if it is neither stored in the file nor
        // prefixed with sqlite_. With "orders" stored but not readable, reading it is denied,
        // while a common table expression named "recent" passes. A common table expression that
        // borrows the name "orders" is denied too.
        if (table.empty() || state->readable->count(table) ||
            (!state->stored.count(table) && table.rfind("sqlite_", 0) != 0))
            return SQLITE_OK;
        if (state->refusal.empty())
            state->refusal = "The statement may not read the table " + std::string(first);
        return SQLITE_DENY;
    }
    case SQLITE_FUNCTION: {
        // For this action SQLite passes the function's name in the second argument; the first is
        // null.
        const std::string name = Lower(second ? second : "");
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
    // Writes, schema changes and transactions have no case of their own, so they end here; a new
    // action must be allowed explicitly.
    default:
        if (state->refusal.empty())
            state->refusal = "Only reading statements (SELECT) are run";
        return SQLITE_DENY;
    }
}

// SQLite calls this at intervals while it works; a nonzero return interrupts the running call,
// which then fails. The clock is read only at these calls, so a statement can run slightly past
// its deadline.
int Progress(void* context)
{
    auto* state = static_cast<GuardState*>(context);
    if (std::chrono::steady_clock::now() < state->deadline)
        return 0;
    state->timedOut = true;
    return 1;
}

// Checks what SQLite left uncompiled after the first statement. "SELECT 1; ;" passes, while
// "SELECT 1; SELECT 2" does not; a comment after the semicolon counts as further text as well.
bool OnlySpaceOrSemicolons(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

// One result column as its rows arrive. A column of a table has its Tarvo
// type from its declared type; an expression's column takes the kind of its
// values, widening from integers to reals to texts as they come.
class ResultColumn {
public:
    // The order matters: Widen compares these values, and a column moves only towards Text.
    enum Kind { Unknown, Integer, Real, Text };

    ResultColumn(std::string name, int32_t declared) : m_name(std::move(name))
    {
        // A negative type means that nothing was declared; the column stays unfixed and its kind
        // follows the values.
        if (declared < 0)
            return;
        m_type = declared;
        switch (ColumnBaseTypeOf(declared)) {
        case BaseInt:
        case BaseBigInt:
            m_kind = Integer;
            break;
        case BaseFloat:
        case BaseBigFloat:
            m_kind = Real;
            break;
        case BaseText:
            m_kind = Text;
            break;
        default:
            m_kind = Unknown; // a NULL column: its cells carry nothing
            break;
        }
        m_fixed = true;
    }

    // Adds the row's value; returns the bytes it takes in the result.
    uint64_t Add(sqlite3_stmt* statement, int column)
    {
        // The storage class must be read before the column accessors below, since they may convert
        // the value and SQLite leaves the type undefined after that.
        const int storage = sqlite3_column_type(statement, column);
        // Nulls never widen a column, and a fixed column keeps its kind: there the accessors below
        // convert whatever value arrives.
        if (!m_fixed && storage != SQLITE_NULL)
            Widen(storage);
        ++m_rows;
        switch (m_kind) {
        case Integer:
            m_integers.push_back(storage == SQLITE_NULL ? _null_value_bigint : sqlite3_column_int64(statement, column));
            return 8;
        case Real:
            m_reals.push_back(storage == SQLITE_NULL ? _null_value_bigfloat : sqlite3_column_double(statement, column));
            return 8;
        case Text: {
            if (storage == SQLITE_NULL) {
                PushNullText();
                // Eight bytes of offset, two of length and the one zero byte that marks a null.
                return 11;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            // The length is asked for after the text, because sqlite3_column_text may convert the
            // value and so change its byte count. Longer texts are cut to MaxTextLength bytes.
            const size_t length = std::min<size_t>(size_t(sqlite3_column_bytes(statement, column)),
                                                   size_t(MiniFrad::MaxTextLength));
            PushText(text ? std::string_view(text, text ? length : 0) : std::string_view());
            return 10 + length;
        }
        case Unknown:
            // With the kind still open there is no buffer to put the null in, so it is only
            // counted; FinishLeadingNulls adds it later.
            if (!m_fixed)
                ++m_leadingNulls;
            return 0;
        }
        return 0;
    }

    // For an unfixed column the answer is final only after FinishLeadingNulls, as a later row may
    // still widen the kind.
    int32_t Type() const
    {
        if (m_fixed)
            return m_type;
        switch (m_kind) {
        case Integer:
            return TypeBigInt;
        case Real:
            return TypeBigFloat;
        default:
            return TypeText;
        }
    }
    int32_t Size() const
    {
        // A text column is as wide as its longest text in bytes, but at least 1, which also covers
        // columns holding only nulls or empty texts.
        const int32_t type = Type();
        return ColumnBaseTypeOf(type) == BaseText ? std::max<int32_t>(m_longest, 1) : column_types_lookup[type].Width;
    }
    const std::string& Name() const { return m_name; }
    uint64_t HeapBytes() const { return m_heap.size(); }

    // Writes the column's cells into the table (column c, rows already sized).
    void WriteCells(MiniFrad& table, int64_t c, uint64_t heapStart)
    {
        const int64_t rows = table.NbRows;
        // The table is stored column by column, so a column begins at the row count times its
        // offset within one row: with 100 rows and an offset of 12, at byte 1200.
        char* cells = table.cTile + rows * table.ColOffsets[size_t(c)];
        const int32_t base = ColumnBaseTypeOf(Type());
        for (int64_t r = 0; r < rows; ++r) {
            switch (base) {
            case BaseInt: {
                const int64_t v = m_integers[size_t(r)];
                // A value outside the 32-bit range becomes null instead of wrapping: 3000000000 is
                // stored as _null_value_int.
                const bool fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
                MiniFradCell::Store<int32_t>(cells + 4 * r, fits ? int32_t(v) : _null_value_int);
                break;
            }
            case BaseBigInt:
                MiniFradCell::Store<int64_t>(cells + 8 * r, m_integers[size_t(r)]);
                break;
            case BaseFloat: {
                const double v = m_reals[size_t(r)];
                // The null is recognised by its bits, since == would miss a NaN pattern, and the
                // float null is stored as bits because narrowing the double need not produce it.
                if (std::bit_cast<uint64_t>(v) == _null_value_bigfloat_bits)
                    MiniFradCell::Store<uint32_t>(cells + 4 * r, _null_value_float_bits);
                else
                    MiniFradCell::Store<float>(cells + 4 * r, float(v));
                break;
            }
            case BaseBigFloat:
                MiniFradCell::Store<double>(cells + 8 * r, m_reals[size_t(r)]);
                break;
            case BaseText:
                // A text column keeps all its 8-byte offsets first and then all its 2-byte
                // lengths; with 100 rows the lengths begin at byte 800. Offsets are kept relative
                // to the column's own heap, so heapStart moves them to its place in the shared
                // one.
                MiniFradCell::Store<uint64_t>(cells + 8 * r, heapStart + m_offsets[size_t(r)]);
                MiniFradCell::Store<uint16_t>(cells + 8 * rows + 2 * r, m_lengths[size_t(r)]);
                break;
            default:
                break;
            }
        }
        if (base == BaseText && !m_heap.empty())
            std::memcpy(table.cMint + heapStart, m_heap.data(), m_heap.size());
    }

private:
    // Offsets and lengths grow together, one entry per row, while the bytes are appended without a
    // separator. "ab", null and "c" give offsets 0, 2, 3 and lengths 2, 1, 1 in a heap of 4 bytes.
    void PushText(std::string_view text)
    {
        m_offsets.push_back(m_heap.size());
        m_lengths.push_back(uint16_t(text.size()));
        m_heap.append(text);
        m_longest = std::max<int32_t>(m_longest, int32_t(text.size()));
    }
    // A null is one zero byte with length 1, which keeps it distinct from an empty text of length
    // 0.
    void PushNullText()
    {
        m_offsets.push_back(m_heap.size());
        m_lengths.push_back(1);
        m_heap.push_back('\0');
    }

    // Called before the new value is stored, so that the rows already held are converted first and
    // the buffers stay in row order.
    void Widen(int storage)
    {
        // Storage classes other than integer and float, blobs included, are taken as text.
        const Kind wanted = storage == SQLITE_INTEGER ? Integer : storage == SQLITE_FLOAT ? Real : Text;
        if (wanted <= m_kind)
            return;
        if (m_kind == Unknown) {
            m_kind = wanted;
            // The kind must be set first, as it decides which buffer receives the counted nulls.
            FinishLeadingNulls();
            return;
        }
        if (m_kind == Integer && wanted == Real) {
            // Nulls are carried over as the null of the new kind; converting the integer marker
            // would turn it into an ordinary number.
            for (int64_t v : m_integers)
                m_reals.push_back(v == _null_value_bigint ? _null_value_bigfloat : double(v));
            m_integers.clear();
        } else {
            const Kind from = m_kind;
            std::vector<int64_t> integers = std::move(m_integers);
            std::vector<double> reals = std::move(m_reals);
            m_integers.clear();
            m_reals.clear();
            const size_t count = from == Integer ? integers.size() : reals.size();
            for (size_t i = 0; i < count; ++i) {
                const bool null = from == Integer ? integers[i] == _null_value_bigint
                                                  : std::bit_cast<uint64_t>(reals[i]) == _null_value_bigfloat_bits;
                if (null)
                    PushNullText();
                else if (from == Integer)
                    PushText(std::to_string(integers[i]));
                else {
                    char text[32];
                    // Seventeen significant digits are enough to read the same double back, so 0.1
                    // becomes 0.10000000000000001. The longest such output has 24 characters and
                    // fits the buffer.
                    const int n = std::snprintf(text, sizeof text, "%.17g", reals[i]);
                    PushText(std::string_view(text, size_t(std::max(n, 0))));
                }
            }
        }
        m_kind = wanted;
    }

public:
    // Nulls seen before the column's kind was known (nothing else is held
    // yet): called once all rows are in.
    void FinishLeadingNulls()
    {
        if (m_fixed)
            return;
        // No row had a value, or there were no rows: the column becomes a text column.
        if (m_kind == Unknown)
            m_kind = Text;
        // The counter runs down to zero, so a second call adds nothing. Widen calls this when the
        // first value arrives, BuildTable once more at the end.
        for (; m_leadingNulls > 0; --m_leadingNulls) {
            if (m_kind == Integer)
                m_integers.push_back(_null_value_bigint);
            else if (m_kind == Real)
                m_reals.push_back(_null_value_bigfloat);
            else
                PushNullText();
        }
    }

private:
    std::string m_name;
    Kind m_kind = Unknown;
    // Set when a declared type was given; the kind and m_type then no longer depend on the values.
    bool m_fixed = false;
    int32_t m_type = TypeText;
    int64_t m_rows = 0;
    int64_t m_leadingNulls = 0;
    int32_t m_longest = 0;
    // Only the buffers of the current kind are filled, one entry per row; Widen empties the old
    // ones when the kind changes.
    std::vector<int64_t> m_integers;
    std::vector<double> m_reals;
    std::vector<uint64_t> m_offsets;
    std::vector<uint16_t> m_lengths;
    std::string m_heap;
};

bool BuildTable(std::vector<ResultColumn>& columns, int64_t rows, MiniFrad& result, std::string& error)
{
    std::vector<std::string> names;
    std::vector<int32_t> types, sizes;
    // Must come before the types and sizes are read, since it settles the columns that held only
    // nulls.
    for (ResultColumn& column : columns)
        column.FinishLeadingNulls();
    for (const ResultColumn& column : columns) {
        names.push_back(column.Name());
        types.push_back(column.Type());
        sizes.push_back(column.Size());
    }
    result.Clear();
    result.New("Query");
    result.Set(rows, names, types, sizes);
    uint64_t heap = 0;
    for (const ResultColumn& column : columns)
        heap += ColumnBaseTypeOf(column.Type()) == BaseText ? column.HeapBytes() : 0;
    // Confirms that the cell storage has the expected size and that the text heap could be sized
    // before WriteCells writes through raw pointers.
    if (uint64_t(rows) * uint64_t(result.RowStride) != result.cTileSize || !result.ResizeCMint(heap)) {
        error = "The result could not be held in memory";
        return false;
    }
    // Start of the next text column's bytes in the shared heap. Text columns of 40 and 25 bytes
    // start at 0 and 40 and fill the 65 bytes summed above; both loops must count the same
    // columns.
    uint64_t at = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        columns[c].WriteCells(result, int64_t(c), at);
        if (ColumnBaseTypeOf(columns[c].Type()) == BaseText)
            at += columns[c].HeapBytes();
    }
    return true;
}

// Closes the connection however the statement ends.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    ~Connection()
    {
        // The statement is finalized before its connection closes. Both calls accept null, so
        // early returns need no cleanup of their own.
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
};

} // namespace

// The comparison is exact, so the name must already be in lower case, as Authorize passes it.
bool SafeFunction(const std::string& name)
{
    return std::find(kSafeFunctions.begin(), kSafeFunctions.end(), name) != kSafeFunctions.end();
}

std::string RowLimitText(int64_t rows)
{
    return "The statement was stopped: its result passed the server's limit of " + std::to_string(rows) + " rows";
}

std::string ByteLimitText(uint64_t bytes)
{
    // The shift divides by 1048576 and rounds down: 268435456 bytes read as 256 MiB.
    return "The statement was stopped: its result passed the server's limit of " + std::to_string(bytes >> 20) +
           " MiB";
}

std::string TimeLimitText(std::chrono::milliseconds time)
{
    char seconds[32];
    // One decimal is kept, so 2500 milliseconds read as 2.5 seconds.
    std::snprintf(seconds, sizeof seconds, "%.1f", double(time.count()) / 1000.0);
    return "The statement was stopped: it ran longer than the server's limit of " + std::string(seconds) + " seconds";
}

bool RunGuardedStatement(const std::filesystem::path& file, const std::set<std::string>& readable,
                         const std::string& statement, const QueryLimits& limits, MiniFrad& result,
                         std::string& error)
{
    Connection connection;
    if (sqlite3_open_v2(file.c_str(), &connection.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "The group's tables cannot be opened";
        return false;
    }
    // The settings below apply to this connection only and are in place before the caller's
    // statement is compiled.
    sqlite3* db = connection.db;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1'000'000);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64'000'000);
    sqlite3_busy_timeout(db, 5000);

    GuardState state;
    {
        // This listing runs before the authorizer is installed, which would otherwise deny reading
        // sqlite_schema.
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view')", -1, &tables,
                           nullptr);
        while (tables && sqlite3_step(tables) == SQLITE_ROW)
            state.stored.insert(Lower(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0))));
        sqlite3_finalize(tables);
    }
    std::set<std::string> lower;
    for (const std::string& table : readable)
        lower.insert(Lower(table));
    state.readable = &lower;
    // The time for compiling counts towards the limit as well, since the deadline is set before
    // the statement is prepared.
    state.deadline = std::chrono::steady_clock::now() + limits.maxTime;
    sqlite3_set_authorizer(db, &Authorize, &state);
    // Progress is called about every 1000 virtual machine instructions; a larger number costs less
    // but notices the deadline later.
    sqlite3_progress_handler(db, 1000, &Progress, &state);

    const char* tail = nullptr;
    const int prepared = sqlite3_prepare_v3(db, statement.c_str(), int(statement.size()), 0, &connection.statement,
                                            &tail);
    if (prepared != SQLITE_OK) {
        // A refusal goes first because it names the cause, where SQLite would report only a
        // general authorization error.
        error = !state.refusal.empty() ? state.refusal
                : state.timedOut       ? TimeLimitText(limits.maxTime)
                                       : "The statement does not read: " + std::string(sqlite3_errmsg(db));
        return false;
    }
    // SQLite reports success without a statement for text that holds only spaces or comments.
    if (!connection.statement) {
        error = "The statement is empty";
        return false;
    }
    if (!OnlySpaceOrSemicolons(tail)) {
        error = "Only one statement is run at a time";
        return false;
    }
    if (!sqlite3_stmt_readonly(connection.statement)) {
        error = "Only reading statements (SELECT) are run";
        return false;
    }

    const int count = sqlite3_column_count(connection.statement);
    std::vector<ResultColumn> columns;
    for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(connection.statement, c);
        // SQLite gives a declared type only for a result column that comes straight from a table
        // column; for an expression it is null, and -1 leaves the type to the values.
        const char* declared = sqlite3_column_decltype(connection.statement, c);
        columns.emplace_back(name ? name : "", declared ? SqliteStore::TarvoType(declared) : -1);
    }
    int64_t rows = 0;
    uint64_t bytes = 0;
    // A negative takeRows means no cap. Reaching the cap ends the loop normally with the rows
    // taken so far, unlike maxRows, which is an error; zero gives an empty table that still has
    // its columns.
    while (limits.takeRows < 0 || rows < limits.takeRows) {
        const int step = sqlite3_step(connection.statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            error = state.timedOut ? TimeLimitText(limits.maxTime)
                                   : "The statement failed: " + std::string(sqlite3_errmsg(db));
            return false;
        }
        // Tested once a further row has arrived, so a result of exactly maxRows rows succeeds:
        // with a limit of 1000, the 1001st row stops it.
        if (rows >= limits.maxRows) {
            error = RowLimitText(limits.maxRows);
            return false;
        }
        for (int c = 0; c < count; ++c)
            bytes += columns[size_t(c)].Add(connection.statement, c);
        // Checked after the whole row is added, so the buffers can pass the limit by at most one
        // row's bytes before the statement stops.
        if (bytes > limits.maxBytes) {
            error = ByteLimitText(limits.maxBytes);
            return false;
        }
        ++rows;
    }
    return BuildTable(columns, rows, result, error);
}

} // namespace DataServer
