// The reader's statement as PostgreSQL's parser sees it: libpg_query gives
// the parse tree as JSON, read by simdjson and walked here for the
// statement's kind, every function it calls and the calls PostgreSQL could
// not stop once they run.
#include "dataserver/store/PostgresGrammar.h"

#include "dataserver/store/DataStore.h"

#include <pg_query.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace DataServer {

namespace {

using Node = simdjson::dom::element;

// The member of an object node; false when the node is no object or lacks it.
bool Member(const Node& node, std::string_view key, Node& out)
{
    simdjson::dom::object object;
    return node.get(object) == simdjson::SUCCESS && object[key].get(out) == simdjson::SUCCESS;
}

bool Items(const Node& node, simdjson::dom::array& out) { return node.get(out) == simdjson::SUCCESS; }

std::string_view TextOf(const Node& node)
{
    std::string_view text;
    return node.get(text) == simdjson::SUCCESS ? text : std::string_view();
}

struct ParseResult {
    PgQueryParseResult result;
    ~ParseResult() { pg_query_free_parse_result(result); }
};

// The parser itself stops far below this depth.
constexpr size_t kMaxTreeDepth = 10'000;

// Parses the statement into its tree (kept by parser); false with the
// parser's reason.
bool Parse(const std::string& statement, simdjson::dom::parser& parser, Node& tree, std::string& error)
{
    // The tree is JSON, which holds UTF-8 alone; PostgreSQL would refuse
    // such a text too.
    if (!simdjson::validate_utf8(statement.data(), statement.size())) {
        error = "The statement does not read: it is not valid UTF-8 text";
        return false;
    }
    ParseResult parsed{pg_query_parse(statement.c_str())};
    if (parsed.result.error) {
        error = "The statement does not read: " +
                std::string(parsed.result.error->message ? parsed.result.error->message : "a syntax error");
        return false;
    }
    const std::string_view json = parsed.result.parse_tree ? parsed.result.parse_tree : "";
    if (json.empty() || parser.allocate(json.size(), kMaxTreeDepth) != simdjson::SUCCESS ||
        parser.parse(json.data(), json.size(), true).get(tree) != simdjson::SUCCESS) {
        error = "The statement does not read: its parse could not be followed";
        return false;
    }
    return true;
}

// The text of a String node, lower case; empty for any other node.
std::string StringValue(const Node& node)
{
    Node string, value;
    return Member(node, "String", string) && Member(string, "sval", value) ? LowerAscii(std::string(TextOf(value)))
                                                                            : std::string();
}

// The last name of a list of names (a function's or an operator's: the
// schema, if any, comes before it).
std::string LastName(const Node& node, std::string_view key)
{
    Node names;
    simdjson::dom::array items;
    if (!Member(node, key, names) || !Items(names, items) || items.size() == 0)
        return {};
    return StringValue(items.at(items.size() - 1).value_unsafe());
}

// PostgreSQL's own loops that look for no cancel while their cost grows
// with the product of two arguments' lengths: trimming by a set of
// characters, translate, the text searches (strpos, position, replace,
// split_part, string_to_array, string_to_table), and the containment and
// overlap of arrays and of jsonb (also as the operators @>, <@, &&, ?| and
// ?&). Once such a call runs, neither the statement's time limit, nor a
// cancel, nor pg_terminate_backend, nor the client's leaving stops it: with
// both arguments long it computes for hours. It is let run only when its
// multiplying argument (for the containments: either side) is a constant
// of at most kMaxProductConstant characters, which keeps its cost within a
// small multiple of the other's length.
constexpr size_t kMaxProductConstant = 32;

// A function with the argument that multiplies its cost; -1: either of the
// first two.
struct ProductCall {
    std::string_view name;
    int argument;
};
constexpr std::array<ProductCall, 18> kProductFunctions = {{
    {"btrim", 1}, {"ltrim", 1}, {"rtrim", 1}, {"translate", 1}, {"strpos", 1}, {"position", 1},
    {"replace", 1}, {"split_part", 1}, {"string_to_array", 1}, {"string_to_table", 1}, {"jsonb_delete", 1},
    {"arraycontains", -1}, {"arraycontained", -1}, {"arrayoverlap", -1}, {"jsonb_contains", -1},
    {"jsonb_contained", -1}, {"jsonb_exists_any", -1}, {"jsonb_exists_all", -1},
}};
constexpr std::array<std::string_view, 5> kProductOperators = {"@>", "<@", "&&", "?|", "?&"};

// The characters of a constant (a literal, a cast of one, or an ARRAY[...]
// of them), or -1 for anything else.
int64_t ConstantSize(const Node& node)
{
    Node inner;
    if (Member(node, "TypeCast", inner)) {
        Node argument;
        return Member(inner, "arg", argument) ? ConstantSize(argument) : -1;
    }
    if (Member(node, "A_ArrayExpr", inner)) {
        Node elements;
        simdjson::dom::array items;
        int64_t size = 2;
        if (!Member(inner, "elements", elements))
            return size;
        if (!Items(elements, items))
            return -1;
        for (const Node item : items) {
            const int64_t one = ConstantSize(item);
            if (one < 0)
                return -1;
            size += one + 1;
        }
        return size;
    }
    if (!Member(node, "A_Const", inner))
        return -1;
    for (const char* kind : {"sval", "bsval", "fval"}) {
        Node value, text;
        if (Member(inner, kind, value) && Member(value, kind, text))
            return int64_t(TextOf(text).size());
    }
    return 8; // an integer, a boolean or NULL
}

bool ShortConstant(const Node& node)
{
    const int64_t size = ConstantSize(node);
    return size >= 0 && size_t(size) <= kMaxProductConstant;
}

// Why such a call is refused: what it may not do, and the reason.
std::string ProductRefusal(const std::string& what)
{
    return "The statement may not " + what + " a constant of at most " + std::to_string(kMaxProductConstant) +
           " characters: PostgreSQL could not stop it at the time limit";
}

struct Walk {
    std::vector<std::string> functions;
    bool writes = false;
    std::string unstoppable; // the first call PostgreSQL could not stop
};

// A call whose cost the product of its arguments' lengths makes, and whose
// multiplying argument is no short constant: said in walk.unstoppable.
void CheckProductCall(const std::string& name, const Node& call, Walk& walk)
{
    const auto found = std::find_if(kProductFunctions.begin(), kProductFunctions.end(),
                                    [&](const ProductCall& product) { return product.name == name; });
    if (found == kProductFunctions.end() || !walk.unstoppable.empty())
        return;
    Node args;
    simdjson::dom::array items;
    if (!Member(call, "args", args) || !Items(args, items) || items.size() < 2)
        return;
    const bool bounded = found->argument < 0
                             ? ShortConstant(items.at(0).value_unsafe()) || ShortConstant(items.at(1).value_unsafe())
                             : ShortConstant(items.at(size_t(found->argument)).value_unsafe());
    if (!bounded)
        walk.unstoppable = ProductRefusal(found->argument < 0
                                              ? "call " + name + " unless one of its first two arguments is"
                                              : "call " + name + " with a second argument other than");
}

void CheckProductOperator(const Node& expression, Walk& walk)
{
    const std::string name = LastName(expression, "name");
    if (!walk.unstoppable.empty() ||
        std::find(kProductOperators.begin(), kProductOperators.end(), name) == kProductOperators.end())
        return;
    Node left, right;
    const bool bounded = (Member(expression, "lexpr", left) && ShortConstant(left)) ||
                         (Member(expression, "rexpr", right) && ShortConstant(right));
    if (!bounded)
        walk.unstoppable = ProductRefusal("use the operator " + name + " unless one of its sides is");
}

// PostgreSQL reads a field selection as a call when no column has that
// name: `(x).f` is f(x), and `t.f` (or `s.t.f`) is f(t) over the row or
// value t names. Every name selected from something (all parts of a
// column reference but its first, every field of an indirection) is taken
// as a function it may call: the grammar cannot see which columns exist,
// so a column that bears a refused function's name is refused with it.
void AddSelectedFields(const Node& node, std::string_view key, size_t from, Walk& walk)
{
    Node fields;
    simdjson::dom::array items;
    if (!Member(node, key, fields) || !Items(fields, items))
        return;
    size_t at = 0;
    for (const Node item : items) {
        std::string name = at++ >= from ? StringValue(item) : std::string();
        if (!name.empty())
            walk.functions.push_back(std::move(name));
    }
}

void Visit(const Node& node, Walk& walk)
{
    simdjson::dom::array items;
    if (Items(node, items)) {
        for (const Node item : items)
            Visit(item, walk);
        return;
    }
    simdjson::dom::object object;
    if (node.get(object) != simdjson::SUCCESS)
        return;
    for (const auto field : object) {
        const std::string_view key = field.key;
        const Node& value = field.value;
        if (key == "FuncCall") {
            walk.functions.push_back(LastName(value, "funcname"));
            CheckProductCall(walk.functions.back(), value, walk);
        } else if (key == "A_Expr") {
            CheckProductOperator(value, walk);
        } else if (key == "ColumnRef") {
            AddSelectedFields(value, "fields", 1, walk);
        } else if (key == "A_Indirection") {
            AddSelectedFields(value, "indirection", 0, walk);
        } else if (key == "intoClause" || key == "lockingClause" || key == "InsertStmt" || key == "UpdateStmt" ||
                   key == "DeleteStmt" || key == "MergeStmt") {
            walk.writes = true;
        }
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
    simdjson::dom::parser parser;
    Node tree;
    if (!Parse(statement, parser, tree, error))
        return false;
    Walk walk;
    Visit(tree, walk);
    functions = std::move(walk.functions);
    return true;
}

bool CheckReaderStatement(const std::string& statement, std::string& error)
{
    simdjson::dom::parser parser;
    Node tree;
    if (!Parse(statement, parser, tree, error))
        return false;
    Node statements;
    simdjson::dom::array list;
    const size_t count = Member(tree, "stmts", statements) && Items(statements, list) ? list.size() : 0;
    if (count == 0) {
        error = "The statement is empty";
        return false;
    }
    if (count > 1) {
        error = "Only one statement is run at a time";
        return false;
    }
    Node body;
    simdjson::dom::object kinds;
    if (!Member(list.at(0).value_unsafe(), "stmt", body) || body.get(kinds) != simdjson::SUCCESS ||
        kinds.size() != 1 || (*kinds.begin()).key != "SelectStmt") {
        error = "Only reading statements (SELECT) are run";
        return false;
    }
    Walk walk;
    Visit(body, walk);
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
    if (!walk.unstoppable.empty()) {
        error = walk.unstoppable;
        return false;
    }
    return true;
}

} // namespace DataServer
