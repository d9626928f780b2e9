// The reader's statement as PostgreSQL's parser sees it: libpg_query gives
// the parse tree as JSON, walked here for the statement's kind and every
// function it calls.
#include "dataserver/store/PostgresGrammar.h"

#include "dataserver/store/DataStore.h"

#include "core/basics/StringLib.h"

#include <pg_query.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace DataServer {

namespace {

// Just enough JSON for the parse tree: objects, arrays, strings, and the
// rest (numbers, true, false, null) kept as their text.
struct Json {
    enum Kind { Object, Array, String, Other } kind = Other;
    std::string text;
    std::vector<std::string> keys; // of an object, beside its values in items
    std::vector<Json> items;

    const Json* Member(std::string_view key) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &items[i];
        return nullptr;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    bool Read(Json& out) { return Value(out, 0) && (Space(), m_at == m_text.size()); }

private:
    void Space()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\r'))
            ++m_at;
    }

    bool Take(char c)
    {
        Space();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    bool Hex4(unsigned& code)
    {
        if (m_at + 4 > m_text.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = SLib::HexDigit(m_text[m_at++]);
            if (digit < 0)
                return false;
            code = code * 16 + unsigned(digit);
        }
        return true;
    }

    bool Text(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code = 0;
                if (!Hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00 && m_at + 1 < m_text.size() && m_text[m_at] == '\\' &&
                    m_text[m_at + 1] == 'u') {
                    m_at += 2;
                    unsigned low = 0;
                    if (!Hex4(low))
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default: out += e; break;
            }
        }
        return false;
    }

    bool Value(Json& out, int depth)
    {
        // The parser itself stops far below this depth.
        if (depth > 10'000)
            return false;
        Space();
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            out.kind = Json::Object;
            if (Take('}'))
                return true;
            do {
                std::string key;
                if (!Text(key) || !Take(':'))
                    return false;
                out.keys.push_back(std::move(key));
                out.items.emplace_back();
                if (!Value(out.items.back(), depth + 1))
                    return false;
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            ++m_at;
            out.kind = Json::Array;
            if (Take(']'))
                return true;
            do {
                out.items.emplace_back();
                if (!Value(out.items.back(), depth + 1))
                    return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            out.kind = Json::String;
            return Text(out.text);
        }
        const size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '}' && m_text[m_at] != ']' &&
               m_text[m_at] != ' ' && m_text[m_at] != '\n')
            ++m_at;
        out.text = std::string(m_text.substr(start, m_at - start));
        return m_at > start;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

struct ParseResult {
    PgQueryParseResult result;
    ~ParseResult() { pg_query_free_parse_result(result); }
};

// Parses the statement into its tree; false with the parser's reason.
bool Parse(const std::string& statement, Json& tree, std::string& error)
{
    ParseResult parsed{pg_query_parse(statement.c_str())};
    if (parsed.result.error) {
        error = "The statement does not read: " +
                std::string(parsed.result.error->message ? parsed.result.error->message : "a syntax error");
        return false;
    }
    if (!parsed.result.parse_tree || !JsonReader(parsed.result.parse_tree).Read(tree)) {
        error = "The statement does not read: its parse could not be followed";
        return false;
    }
    return true;
}

// The text of a String node, lower case; empty for any other node.
std::string StringValue(const Json& node)
{
    const Json* string = node.Member("String");
    const Json* value = string ? string->Member("sval") : nullptr;
    return value ? LowerAscii(value->text) : std::string();
}

// The function a FuncCall node names: its last name part (the schema,
// if any, comes before it).
std::string FunctionName(const Json& call)
{
    const Json* names = call.Member("funcname");
    if (!names || names->kind != Json::Array || names->items.empty())
        return {};
    return StringValue(names->items.back());
}

struct Walk {
    std::vector<std::string> functions;
    bool writes = false;
};

// PostgreSQL reads a field selection as a call when no column has that
// name: `(x).f` is f(x), and `t.f` (or `s.t.f`) is f(t) over the row or
// value t names. Every name selected from something (all parts of a
// column reference but its first, every field of an indirection) is taken
// as a function it may call: the grammar cannot see which columns exist,
// so a column that bears a refused function's name is refused with it.
void AddSelectedFields(const Json* fields, size_t from, Walk& walk)
{
    if (!fields || fields->kind != Json::Array)
        return;
    for (size_t i = from; i < fields->items.size(); ++i) {
        std::string name = StringValue(fields->items[i]);
        if (!name.empty())
            walk.functions.push_back(std::move(name));
    }
}

void Visit(const Json& node, Walk& walk)
{
    if (node.kind == Json::Array) {
        for (const Json& item : node.items)
            Visit(item, walk);
        return;
    }
    if (node.kind != Json::Object)
        return;
    for (size_t i = 0; i < node.keys.size(); ++i) {
        const std::string& key = node.keys[i];
        const Json& value = node.items[i];
        if (key == "FuncCall")
            walk.functions.push_back(FunctionName(value));
        else if (key == "ColumnRef")
            AddSelectedFields(value.Member("fields"), 1, walk);
        else if (key == "A_Indirection")
            AddSelectedFields(value.Member("indirection"), 0, walk);
        else if (key == "intoClause" || key == "lockingClause" || key == "InsertStmt" || key == "UpdateStmt" ||
                 key == "DeleteStmt" || key == "MergeStmt")
            walk.writes = true;
        Visit(value, walk);
    }
}

// Functions that take, keep or leave something beyond the statement: locks
// on keys every session of the database shares, notifications, settings
// that would outlive the statement or lift its time limit, transaction ids,
// signals to other backends, sequences, large objects, snapshots, and those
// that run a query given as text (which no parse here could look into).
constexpr std::array<std::string_view, 22> kRefusedFunctions = {
    "pg_notify", "set_config", "query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema",
    "cursor_to_xml", "cursor_to_xmlschema", "ts_stat", "ts_rewrite", "pg_cancel_backend", "pg_terminate_backend",
    "pg_export_snapshot", "pg_logical_emit_message", "nextval", "setval", "pg_reload_conf", "pg_rotate_logfile",
    "pg_switch_wal", "pg_create_restore_point", "pg_promote", "pg_import_system_collations", "pg_log_backend_memory_contexts"};
constexpr std::array<std::string_view, 10> kRefusedPrefixes = {
    "pg_advisory_", "pg_try_advisory_", "txid_", "pg_current_xact_id", "lo_", "dblink", "pg_stat_reset",
    "pg_replication_", "pg_create_", "pg_drop_"};

} // namespace

bool ReaderMayNotCall(const std::string& function)
{
    const std::string name = LowerAscii(function);
    if (std::find(kRefusedFunctions.begin(), kRefusedFunctions.end(), name) != kRefusedFunctions.end())
        return true;
    return std::any_of(kRefusedPrefixes.begin(), kRefusedPrefixes.end(),
                       [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
}

bool CalledFunctions(const std::string& statement, std::vector<std::string>& functions, std::string& error)
{
    Json tree;
    if (!Parse(statement, tree, error))
        return false;
    Walk walk;
    Visit(tree, walk);
    functions = std::move(walk.functions);
    return true;
}

bool CheckReaderStatement(const std::string& statement, std::string& error)
{
    Json tree;
    if (!Parse(statement, tree, error))
        return false;
    const Json* statements = tree.Member("stmts");
    const size_t count = statements && statements->kind == Json::Array ? statements->items.size() : 0;
    if (count == 0) {
        error = "The statement is empty";
        return false;
    }
    if (count > 1) {
        error = "Only one statement is run at a time";
        return false;
    }
    const Json* body = statements->items.front().Member("stmt");
    if (!body || body->kind != Json::Object || body->keys.size() != 1 || body->keys.front() != "SelectStmt") {
        error = "Only reading statements (SELECT) are run";
        return false;
    }
    Walk walk;
    Visit(*body, walk);
    if (walk.writes) {
        error = "Only reading statements (SELECT) are run";
        return false;
    }
    for (const std::string& function : walk.functions) {
        if (function.empty()) {
            error = "The statement does not read: a function call without a name";
            return false;
        }
        if (ReaderMayNotCall(function)) {
            error = "The statement may not call the function " + function;
            return false;
        }
    }
    return true;
}

} // namespace DataServer
