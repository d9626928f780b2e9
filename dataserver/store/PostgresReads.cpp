// The PostgreSQL store's reads: a user's statement checked by PostgreSQL's
// grammar, run in a READ ONLY transaction on a connection of the group's
// reader login, its rows taken by a COPY TO (binary where every column's
// type allows) within the read's limits of rows, bytes and time.
#include "dataserver/store/PostgresConnection.h"
#include "dataserver/store/PostgresCopyRows.h"
#include "dataserver/store/PostgresGrammar.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/ResultTable.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <string>

namespace DataServer {

using namespace Postgres;

namespace {

// The names among these that the text holds as a word (a run of letters,
// digits, '_' and '$', without case), as a PostgreSQL array: a catalog
// relation the statement does not name it cannot read. Read here in one
// pass over the text rather than by the database, which would be handed the
// whole statement and search it once for each catalog relation.
std::string NamedAmong(const std::string& text, const Result& names)
{
    std::set<std::string> wanted, named;
    for (int r = 0; r < names.Rows(); ++r)
        wanted.insert(names.Value(r, 0));
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        if (std::isalnum(c) || c == '_' || c == '$' || c >= 0x80) {
            if (word.size() <= 64) // no relation's name is longer
                word += static_cast<char>(std::tolower(c));
            continue;
        }
        if (wanted.count(word))
            named.insert(word);
        word.clear();
    }
    std::string array = "{";
    for (const std::string& name : named) {
        if (array.size() > 1)
            array += ',';
        array += '"';
        for (const char c : name) {
            if (c == '"' || c == '\\')
                array += '\\';
            array += c;
        }
        array += '"';
    }
    return array + "}";
}

} // namespace

// ---- Tables -------------------------------------------------------------------------

std::vector<std::string> PostgresStore::Tables(const std::string& group)
{
    if (!ValidGroupName(group))
        return {};
    return FirstColumn(Select("SELECT tablename FROM pg_tables WHERE schemaname = $1 ORDER BY tablename COLLATE \"C\"",
                              {GroupSchema(group)}, false));
}

int32_t PostgresStore::ColumnTarvoType(PGconn* db, uint32_t typeOid, uint32_t table, int column)
{
    if (table != 0 && column > 0) {
        Result declared = Run(db, "SELECT atttypid FROM pg_catalog.pg_attribute WHERE attrelid = $1 AND attnum = $2",
                              {Number(table), Number(column)});
        if (declared.Ok() && declared.Rows() == 1) {
            auto it = m_domains.find(uint32_t(declared.Int(0, 0)));
            if (it != m_domains.end())
                return it->second;
        }
    }
    return BuiltinTarvoType(typeOid);
}

std::string PostgresStore::QueryParameter(size_t n) const
{
    return "current_setting('tarvo.parameter_" + std::to_string(n) + "')";
}

bool PostgresStore::Query(const std::string& group, const std::string& statement, const QueryLimits& limits,
                          MiniFrad& result, std::string& error, const std::vector<std::string>& parameters)
{
    ResultRows rows;
    return QueryRows(group, statement, limits, rows, error, parameters) && BuildTable(rows, result, error);
}

namespace {

// The statement a reader may run, of a group that may be there: its text
// without the ends PostgreSQL would read as a second statement, refused
// (false with the reason) when it is empty or when a value holds a NUL.
// PostgreSQL's grammar reads it once the group's tables are known.
bool ReadableStatement(const std::string& group, const std::string& statement,
                       const std::vector<std::string>& parameters, std::string& text, std::string& error)
{
    if (!ValidGroupName(group)) {
        error = "No such database: " + group;
        return false;
    }
    text = statement;
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    if (text.find_first_not_of(" \t\r\n;") == std::string::npos) {
        error = "The statement is empty";
        return false;
    }
    // PostgreSQL's text holds no NUL, and a value sent as text would end at one.
    for (const std::string& value : parameters)
        if (value.find('\0') != std::string::npos) {
            error = "A value given to the statement holds a NUL character, which PostgreSQL's text cannot hold";
            return false;
        }
    return true;
}

// One read statement on a connection of the group's reader login, in its
// steps: the READ ONLY transaction begun with its settings and values, the
// statement prepared and described, its rows asked for by a COPY and read
// within the limits. A read that ends early cancels what the statement
// still sends and leaves the rest to the pool (t_cancelled), or gives up the
// connection when it cannot (t_abandoned).
class ReaderRead {
public:
    using Clock = std::chrono::steady_clock;

    ReaderRead(PGconn* db, const QueryLimits& limits, Clock::time_point deadline, std::string& why)
        : m_db(db), m_limits(limits), m_deadline(deadline), m_why(why)
    {
    }
    // A request that leaves with its statement unfinished (a path that
    // could not wait for its end) leaves the connection too: asking for its
    // results now could wait without end.
    ~ReaderRead()
    {
        if (m_left.inFlight || m_left.copying)
            t_abandoned = true;
    }
    ReaderRead(const ReaderRead&) = delete;
    ReaderRead& operator=(const ReaderRead&) = delete;

    // The statement read over the group's tables (runnable is what to
    // send), then the transaction begun with its settings and values.
    bool Begin(const std::string& group, const std::string& schema, const std::vector<std::string>& parameters,
               const std::string& text, std::string& runnable);
    // typeOf(oid, table, column) is the Tarvo type of a result column.
    template <class TypeOf> bool Describe(const std::string& text, TypeOf typeOf);
    bool OpenCopy(const std::string& text);
    bool ReadRows();
    bool Finish(ResultRows& result);

private:
    // What PostgreSQL's grammar makes of the text decides, not its words:
    // read over the group's tables as they are now.
    bool Guard(const std::string& schema, const std::string& text, std::string& runnable);
    bool Failed(const Result& answer);
    Result Receive();
    void Stop();
    bool Abandon();
    bool Refuse(std::string reason);
    bool Step(bool sent, Result& answer);
    // The cells of one message of the COPY added to the columns: false when
    // it does not read; row says whether it held a row (not the end mark).
    bool AddLine(int length, bool& row, uint64_t& added);

    PGconn* m_db;
    const QueryLimits& m_limits;
    const Clock::time_point m_deadline;
    std::string& m_why;
    Unfinished m_left; // what was asked for and has not come
    char* m_line = nullptr;
    std::vector<ResultColumn> m_columns;
    std::vector<uint32_t> m_oids;
    bool m_binary = false;
    int64_t m_rows = 0;
    uint64_t m_bytes = 0;
    CopyRows m_copyRows;
};

bool ReaderRead::Begin(const std::string& group, const std::string& schema,
                       const std::vector<std::string>& parameters, const std::string& text, std::string& runnable)
{
    Result present = Run(m_db, "SELECT 1 FROM pg_namespace WHERE nspname = $1", {Text(schema)});
    if (!present.Ok()) {
        m_why = Lost(m_db) ? Unavailable(m_db) : present.Error();
        return false;
    }
    if (present.Rows() == 0) {
        m_why = "No such database: " + group;
        return false;
    }
    // Before the statement's time limit is set: the catalogs' answer is no
    // part of the statement's time.
    if (!Guard(schema, text, runnable))
        return false;
    const long long timeout = std::max<long long>(1, static_cast<long long>(m_limits.maxTime.count()));
    // The guard schema first: its operators stand for pg_catalog's where a
    // pair of types would compute without end (see the store's migrations).
    // pg_catalog next, so that a table of the group's never stands for a
    // type (an uploaded table `text` would make `1::text` a row of it); a
    // table named like one of the catalog's relations is qualified by the
    // guard where the statement names it.
    // No parallel workers: each statement at once is one backend, so what
    // the readers may hold is the statements at once times the bound of one
    // (the server's sum at its start), never more behind them.
    if (!Do(m_db, "BEGIN TRANSACTION READ ONLY", m_why) ||
        !Do(m_db, "SET LOCAL statement_timeout = " + std::to_string(timeout), m_why) ||
        !Do(m_db, "SET LOCAL max_parallel_workers_per_gather = 0", m_why) ||
        !Do(m_db, "SET LOCAL search_path = tarvo_guard, pg_catalog, " + QuoteIdentifier(schema), m_why))
        return false;
    for (size_t n = 1; n <= parameters.size(); ++n) {
        const Result set = Run(m_db, "SELECT pg_catalog.set_config($1, $2, true)",
                               {Text("tarvo.parameter_" + std::to_string(n)), Text(parameters[n - 1])});
        if (!set.Ok()) {
            m_why = Lost(m_db) ? Unavailable(m_db) : "The statement's values could not be given: " + set.Error();
            return false;
        }
    }
    return true;
}

bool ReaderRead::Guard(const std::string& schema, const std::string& text, std::string& runnable)
{
    // The group's tables, and the catalogs' relations whose names the
    // statement's text holds (a name it does not hold it cannot read); which
    // columns hold numbers (int2, int4, int8, float4, float8), whose cast to
    // numeric is short.
    const Result catalogs = Run(m_db, "SELECT DISTINCT c.relname FROM pg_catalog.pg_class c "
                                      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE c.relkind IN ('r', 'v', 'm', 'f', 'p') "
                                      "AND n.nspname IN ('pg_catalog', 'information_schema')");
    if (!catalogs.Ok()) {
        m_why = Lost(m_db) ? Unavailable(m_db) : catalogs.Error();
        return false;
    }
    Result read = Run(m_db,
                      "SELECT n.nspname, c.relname, a.attname, EXISTS (SELECT 1 FROM pg_catalog.pg_class k "
                      "WHERE k.relnamespace = 'pg_catalog'::pg_catalog.regnamespace AND k.relname = c.relname), "
                      "a.atttypid IN (21, 23, 20, 700, 701) "
                      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                      "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                      "AND NOT a.attisdropped WHERE c.relkind IN ('r', 'v', 'm', 'f', 'p') AND (n.nspname = $1 "
                      "OR (n.nspname IN ('pg_catalog', 'information_schema') "
                      "AND c.relname = ANY ($2::pg_catalog.text[]))) ORDER BY n.nspname, c.relname, a.attnum",
                      {Text(schema), Text(NamedAmong(text, catalogs))});
    if (!read.Ok()) {
        m_why = Lost(m_db) ? Unavailable(m_db) : read.Error();
        return false;
    }
    ReaderTables tables;
    tables.schema = schema;
    for (int r = 0; r < read.Rows(); ++r) {
        const bool group = read.Value(r, 0) == schema;
        std::vector<std::string>& columns = group ? tables.tables[read.Value(r, 1)].columns
                                                  : tables.others[{read.Value(r, 0), read.Value(r, 1)}];
        if (!read.Null(r, 2))
            columns.push_back(read.Value(r, 2));
        if (group)
            tables.tables[read.Value(r, 1)].shadowed = read.Value(r, 3) == "t";
        if (group && !read.Null(r, 2) && read.Value(r, 4) == "t")
            tables.tables[read.Value(r, 1)].numbers.insert(read.Value(r, 2));
    }
    return CheckReaderStatement(text, tables, runnable, m_why);
}

// One statement only: the extended protocol refuses a second. Its
// description (names and types of its columns) comes before any row, from
// the statement as written.
template <class TypeOf> bool ReaderRead::Describe(const std::string& text, TypeOf typeOf)
{
    Result prepared, described;
    if (!Step(PQsendPrepare(m_db, "", text.c_str(), 0, nullptr) == 1, prepared))
        return false;
    if (!prepared.Ok())
        return Failed(prepared);
    if (!Step(PQsendDescribePrepared(m_db, "") == 1, described))
        return false;
    if (!described.Ok())
        return Failed(described);
    const int count = PQnfields(described.get());
    for (int c = 0; c < count; ++c) {
        const uint32_t oid = PQftype(described.get(), c);
        m_oids.push_back(oid);
        const char* name = PQfname(described.get(), c);
        m_columns.emplace_back(name ? name : "",
                               typeOf(oid, PQftable(described.get(), c), PQftablecol(described.get(), c)));
    }
    return true;
}

// Columns of plain types come in binary form: neither side prints or parses
// their numbers. The statement stands alone between lines of its own, so
// nothing in it reaches past the parentheses (it parsed alone just now).
bool ReaderRead::OpenCopy(const std::string& text)
{
    m_binary = std::all_of(m_oids.begin(), m_oids.end(), BinaryReadable);
    m_copyRows.binary = m_binary;
    const std::string copy = "COPY (\n" + text + "\n) TO STDOUT" + std::string(m_binary ? " (FORMAT binary)" : "");
    Result opened;
    if (!Step(PQsendQueryParams(m_db, copy.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1, opened))
        return false;
    if (opened.Status() != PGRES_COPY_OUT)
        return Failed(opened);
    m_left.copying = true;
    if ((PQbinaryTuples(opened.get()) == 1) != m_binary || size_t(PQnfields(opened.get())) != m_columns.size())
        return Refuse("The statement's rows did not come as asked");
    if (m_limits.takeRows == 0)
        Stop(); // no row asked for: none is waited for
    return true;
}

bool ReaderRead::AddLine(int length, bool& row, uint64_t& added)
{
    return m_copyRows.Line(m_line, size_t(length), m_columns, m_oids, row, added);
}

bool ReaderRead::ReadRows()
{
    const int64_t wanted =
        m_limits.takeRows >= 0 ? std::min(m_limits.takeRows, m_limits.maxRows + 1) : m_limits.maxRows + 1;
    while (m_left.copying) {
        const int length = NextCopyLine(m_db, m_line, m_deadline);
        if (length == 0)
            return Abandon();
        if (length < 0) {
            m_left.copying = false;
            break;
        }
        struct Freed {
            char* line;
            ~Freed() { PQfreemem(line); }
        } freed{m_line};
        uint64_t added = 0;
        bool row = false;
        if (!AddLine(length, row, added))
            return Refuse("The statement's rows did not read");
        if (!row)
            continue;
        if (m_rows >= m_limits.maxRows)
            return Refuse(RowLimitText(m_limits.maxRows));
        m_bytes += added;
        if (m_bytes > m_limits.maxBytes)
            return Refuse(ByteLimitText(m_limits.maxBytes));
        if (++m_rows >= wanted && m_limits.takeRows >= 0) {
            // What was asked for is here: the rest is not waited for.
            Stop();
            break;
        }
    }
    if (m_left.inFlight) {
        if (!Answered(m_db, m_deadline))
            return Abandon();
        Result ended = Receive();
        if (!ended.Ok())
            return Failed(ended);
    }
    return true;
}

bool ReaderRead::Finish(ResultRows& result)
{
    // A connection that goes anyway, or still sends, is not asked for more.
    if (!t_abandoned && !t_cancelled)
        Do(m_db, "ROLLBACK", m_why);
    result.columns = std::move(m_columns);
    result.rows = m_rows;
    result.Finish();
    return true;
}

bool ReaderRead::Failed(const Result& answer)
{
    if (Lost(m_db)) {
        m_why = Unavailable(m_db);
        return false;
    }
    const std::string state = answer.State();
    const std::string message = answer.Error();
    if (state == "57014")
        m_why = TimeLimitText(m_limits.maxTime);
    else if (state == "53200")
        m_why = std::string(kReaderMemoryText) + message;
    else if (state == "53400") // configuration_limit_exceeded: temp_file_limit, in any language
        m_why = std::string(kReaderTempFilesText) + message;
    else if (state == "P0001" && message.rfind("The statement is refused: ", 0) == 0)
        m_why = message; // the refusal of an operator of the schema tarvo_guard, in its own words
    else if (message.find("multiple commands") != std::string::npos)
        m_why = "Only one statement is run at a time";
    else if (state == "25006")
        m_why = "Only reading statements (SELECT) are run";
    else if (state == "42501" && message.rfind("permission denied for table ", 0) == 0)
        m_why = "The statement may not read the table " + message.substr(28);
    else if (state == "42501")
        m_why = "The statement was refused: " + message;
    else if (state.rfind("42", 0) == 0)
        m_why = "The statement does not read: " + message;
    else
        m_why = "The statement failed: " + message;
    return false;
}

// The results of what was sent, up to the rows of a COPY (whose result
// stands until its rows are read) or to the end.
Result ReaderRead::Receive()
{
    Result last;
    while (PGresult* next = PQgetResult(m_db)) {
        const ExecStatusType status = PQresultStatus(next);
        last = Result(next);
        if (status == PGRES_COPY_OUT) {
            m_left.copying = true;
            return last;
        }
    }
    m_left.inFlight = false;
    return last;
}

// Stops the statement where it is. When all it sends has come already there
// is nothing to stop; else it is cancelled, and the rest of it is left to
// the pool, which reads it apart from the request: the reply waits neither
// for the cancel to land nor for a statement that heeds none.
void ReaderRead::Stop()
{
    bool cancelled = false;
    if (Settle(m_db, m_left, Clock::now(), cancelled))
        return;
    if (Lost(m_db)) {
        m_left = {};
        return;
    }
    if (PGcancel* cancel = PQgetCancel(m_db)) {
        char reason[256];
        PQcancel(cancel, reason, sizeof reason);
        PQfreeCancel(cancel);
    }
    t_cancelled = m_left;
    m_left = {};
}

bool ReaderRead::Abandon()
{
    Stop();
    m_why = TimeLimitText(m_limits.maxTime);
    return false;
}

bool ReaderRead::Refuse(std::string reason)
{
    Stop();
    m_why = std::move(reason);
    return false;
}

// One step of the read, sent (or not, the connection gone) and its answer
// waited for until the deadline.
bool ReaderRead::Step(bool sent, Result& answer)
{
    m_left.inFlight = sent;
    if (!m_left.inFlight) {
        m_why = Unavailable(m_db);
        return false;
    }
    if (!Answered(m_db, m_deadline))
        return Abandon();
    answer = Receive();
    return true;
}

} // namespace

bool PostgresStore::QueryRows(const std::string& group, const std::string& statement, const QueryLimits& limits,
                              ResultRows& result, std::string& error, const std::vector<std::string>& parameters)
{
    result = ResultRows();
    std::string text;
    if (!ReadableStatement(group, statement, parameters, text, error))
        return false;
    const std::string schema = GroupSchema(group);
    std::string reader;
    if (!ReaderLogin(group, reader, error))
        return false;
    return Lanes().Run(limits, error, [&](const QueryLimits& lane) {
        result = ResultRows();
        if (!NoneStillRunning(reader, lane.account, error))
            return false;
        // The statement's own time starts once it may run.
        const auto deadline = std::chrono::steady_clock::now() + lane.maxTime;
        return WithLogin(
            reader,
            [&](PGconn* db, std::string& why) {
                ReaderRead read(db, lane, deadline, why);
                const auto typeOf = [&](uint32_t oid, uint32_t table, int column) {
                    return ColumnTarvoType(db, oid, table, column);
                };
                std::string runnable;
                return read.Begin(group, schema, parameters, text, runnable) && read.Describe(runnable, typeOf) &&
                       read.OpenCopy(runnable) && read.ReadRows() && read.Finish(result);
            },
            error, lane.account);
    });
}

} // namespace DataServer
