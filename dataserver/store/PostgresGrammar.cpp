// The reader's statement as PostgreSQL's parser sees it: libpg_query gives
// the parse tree as JSON, read by simdjson and walked here for the
// statement's kind and every function and operator it calls, each checked
// against what a reader may call.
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

// What a reader's statement may call. PostgreSQL's functions and operators
// mostly run as one step that looks for no cancel: the statement's time
// limit, a cancel, pg_terminate_backend and the client's leaving all wait
// for the step to end. A step whose cost grows with the product of two
// arguments' sizes (a set of characters against a text, two polygons'
// points, a list of keys against a jsonb) computes for hours once both are
// long, and the sender chooses the lengths. So a reader calls only what is
// listed here: calls whose cost is linear in their arguments (which a
// value's 1 GB bound keeps to seconds), or which look for a cancel as they
// go (sorts, aggregates, set-returning functions, regular expressions,
// LIKE); anything else is refused by name.
//
// A few listed calls multiply: trimming by a set of characters, translate,
// the text searches, and the containment and overlap of arrays and of
// jsonb. Such a call runs only when its multiplying argument (for the
// containments: either side) is a constant of at most kMaxProductConstant
// characters, which keeps its cost within a small multiple of the other's.
constexpr size_t kMaxProductConstant = 32;

enum class Cost {
    Linear,
    ShortSecond, // the product of the first two arguments' sizes, unless the second is a short constant
    ShortEither, // ... unless either of the first two is
};

struct ReaderCall {
    std::string_view name;
    Cost cost = Cost::Linear;
};

constexpr ReaderCall kReaderFunctions[] = {
    // Aggregates and window functions.
    {"count"}, {"sum"}, {"avg"}, {"min"}, {"max"}, {"bool_and"}, {"bool_or"}, {"every"}, {"bit_and"},
    {"bit_or"}, {"bit_xor"}, {"stddev"}, {"stddev_pop"}, {"stddev_samp"}, {"variance"}, {"var_pop"},
    {"var_samp"}, {"corr"}, {"covar_pop"}, {"covar_samp"}, {"regr_avgx"}, {"regr_avgy"}, {"regr_count"},
    {"regr_intercept"}, {"regr_r2"}, {"regr_slope"}, {"regr_sxx"}, {"regr_sxy"}, {"regr_syy"}, {"string_agg"},
    {"array_agg"}, {"json_agg"}, {"jsonb_agg"}, {"json_object_agg"}, {"jsonb_object_agg"}, {"percentile_cont"},
    {"percentile_disc"}, {"mode"}, {"row_number"}, {"rank"}, {"dense_rank"}, {"percent_rank"}, {"cume_dist"},
    {"ntile"}, {"lag"}, {"lead"}, {"first_value"}, {"last_value"}, {"nth_value"},
    // Arithmetic.
    {"abs"}, {"cbrt"}, {"ceil"}, {"ceiling"}, {"degrees"}, {"div"}, {"exp"}, {"floor"}, {"ln"}, {"log"},
    {"log10"}, {"min_scale"}, {"mod"}, {"pi"}, {"power"}, {"pow"}, {"radians"}, {"round"}, {"scale"}, {"sign"},
    {"sqrt"}, {"trim_scale"}, {"trunc"}, {"width_bucket"}, {"random"}, {"acos"}, {"acosd"}, {"asin"}, {"asind"},
    {"atan"}, {"atand"}, {"atan2"}, {"atan2d"}, {"cos"}, {"cosd"}, {"cot"}, {"cotd"}, {"sin"}, {"sind"}, {"tan"},
    {"tand"}, {"sinh"}, {"cosh"}, {"tanh"}, {"asinh"}, {"acosh"}, {"atanh"},
    // Conversions by a type's name, and conditionals.
    {"text"}, {"date"}, {"numeric"}, {"int2"}, {"int4"}, {"int8"}, {"float4"}, {"float8"}, {"bool"},
    {"num_nulls"}, {"num_nonnulls"},
    // Texts: linear in their input, or sized by a number that a value's
    // 1 GB bound stops (repeat, lpad, rpad, format's widths).
    {"length"}, {"char_length"}, {"character_length"}, {"octet_length"}, {"bit_length"}, {"lower"}, {"upper"},
    {"initcap"}, {"substr"}, {"substring"}, {"left"}, {"right"}, {"concat"}, {"concat_ws"}, {"reverse"},
    {"overlay"}, {"repeat"}, {"lpad"}, {"rpad"}, {"ascii"}, {"chr"}, {"to_hex"}, {"md5"}, {"sha224"},
    {"sha256"}, {"sha384"}, {"sha512"}, {"encode"}, {"decode"}, {"convert_from"}, {"convert_to"}, {"unistr"},
    {"normalize"}, {"is_normalized"}, {"quote_ident"}, {"quote_literal"}, {"quote_nullable"}, {"format"},
    {"starts_with"}, {"to_char"}, {"to_number"}, {"array_to_string"}, {"pg_collation_for"},
    {"similar_to_escape"}, {"regexp_replace"}, {"regexp_match"}, {"regexp_matches"}, {"regexp_split_to_array"},
    {"regexp_split_to_table"}, {"regexp_count"}, {"regexp_instr"}, {"regexp_like"}, {"regexp_substr"},
    {"btrim", Cost::ShortSecond}, {"ltrim", Cost::ShortSecond}, {"rtrim", Cost::ShortSecond},
    {"translate", Cost::ShortSecond}, {"strpos", Cost::ShortSecond}, {"position", Cost::ShortSecond},
    {"replace", Cost::ShortSecond}, {"split_part", Cost::ShortSecond}, {"string_to_array", Cost::ShortSecond},
    {"string_to_table", Cost::ShortSecond},
    // Dates and times.
    {"now"}, {"clock_timestamp"}, {"statement_timestamp"}, {"transaction_timestamp"}, {"timeofday"}, {"age"},
    {"date_part"}, {"date_trunc"}, {"date_bin"}, {"extract"}, {"isfinite"}, {"justify_days"},
    {"justify_hours"}, {"justify_interval"}, {"make_date"}, {"make_time"}, {"make_timestamp"},
    {"make_timestamptz"}, {"make_interval"}, {"to_date"}, {"to_timestamp"}, {"timezone"}, {"overlaps"},
    {"generate_series"},
    // Arrays and jsonb.
    {"array_length"}, {"cardinality"}, {"array_lower"}, {"array_upper"}, {"array_ndims"}, {"array_dims"},
    {"array_position"}, {"array_positions"}, {"array_remove"}, {"array_replace"}, {"array_append"},
    {"array_prepend"}, {"array_cat"}, {"array_fill"}, {"trim_array"}, {"unnest"}, {"generate_subscripts"},
    {"to_json"}, {"to_jsonb"}, {"row_to_json"}, {"array_to_json"}, {"json_build_object"},
    {"jsonb_build_object"}, {"json_build_array"}, {"jsonb_build_array"}, {"json_array_length"},
    {"jsonb_array_length"}, {"json_typeof"}, {"jsonb_typeof"}, {"json_extract_path"},
    {"json_extract_path_text"}, {"jsonb_extract_path"}, {"jsonb_extract_path_text"}, {"json_array_elements"},
    {"json_array_elements_text"}, {"jsonb_array_elements"}, {"jsonb_array_elements_text"}, {"json_each"},
    {"json_each_text"}, {"jsonb_each"}, {"jsonb_each_text"}, {"json_object_keys"}, {"jsonb_object_keys"},
    {"jsonb_pretty"}, {"json_strip_nulls"}, {"jsonb_strip_nulls"},
    {"arraycontains", Cost::ShortEither}, {"arraycontained", Cost::ShortEither},
    {"arrayoverlap", Cost::ShortEither}, {"jsonb_contains", Cost::ShortEither},
    {"jsonb_contained", Cost::ShortEither}, {"jsonb_exists_any", Cost::ShortEither},
    {"jsonb_exists_all", Cost::ShortEither},
    // What the session and the catalogs say (the server gives a statement
    // its values as settings: current_setting reads them).
    {"current_setting"}, {"current_database"}, {"current_schema"}, {"pg_typeof"}, {"format_type"},
    {"pg_relation_size"}, {"pg_table_size"}, {"pg_total_relation_size"}, {"pg_size_pretty"},
    {"gen_random_uuid"}, {"pg_backend_pid"},
    // A wait that ends at the time limit.
    {"pg_sleep"},
};

// The operators by name, whatever their types: each one's cost is linear
// for every pair of types PostgreSQL has it for, but `-` of jsonb and a
// list of keys, which is the product of the two; the store's guard schema
// gives that pair an operator of its own that refuses it (search_path has
// it before pg_catalog), so `-` runs only unqualified. Geometric distances
// and intersections (<->, ?#, ##), text search and jsonpath matches are not
// listed: over paths and polygons they compute the product of the points.
constexpr ReaderCall kReaderOperators[] = {
    {"+"}, {"-"}, {"*"}, {"/"}, {"%"}, {"^"}, {"@"}, {"|/"}, {"||/"}, {"&"}, {"|"}, {"#"}, {"~"}, {"<<"},
    {">>"}, {"="}, {"<>"}, {"!="}, {"<"}, {">"}, {"<="}, {">="}, {"||"}, {"~~"}, {"!~~"}, {"~~*"}, {"!~~*"},
    {"~*"}, {"!~"}, {"!~*"}, {"^@"}, {"->"}, {"->>"}, {"#>"}, {"#>>"}, {"?"}, {"between"}, {"not between"},
    {"between symmetric"}, {"not between symmetric"},
    {"@>", Cost::ShortEither}, {"<@", Cost::ShortEither}, {"&&", Cost::ShortEither}, {"?|", Cost::ShortEither},
    {"?&", Cost::ShortEither},
};

// The operators whose unsafe pairs of types the guard schema shadows: a
// schema named with one would pass the shadow by.
constexpr std::string_view kShadowedOperators[] = {"-"};

const ReaderCall* Listed(const ReaderCall* begin, const ReaderCall* end, std::string_view name)
{
    const ReaderCall* found = std::find_if(begin, end, [&](const ReaderCall& call) { return call.name == name; });
    return found == end ? nullptr : found;
}

std::string NotAllowed(const std::string& name)
{
    return "The statement is refused: a reader may not call " + name + " on PostgreSQL";
}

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

// Why a multiplying call is refused: what it may not do, and the reason.
std::string ProductRefusal(const std::string& what)
{
    return "The statement may not " + what + " a constant of at most " + std::to_string(kMaxProductConstant) +
           " characters: PostgreSQL could not stop it at the time limit";
}

struct Walk {
    std::vector<std::string> functions;
    bool writes = false;
    std::string refusal; // the first call a reader may not make, and why
};

void Refuse(Walk& walk, std::string why)
{
    if (walk.refusal.empty())
        walk.refusal = std::move(why);
}

// Every name of a list of names joined by dots (a schema, then the name).
std::string QualifiedName(const Node& node, std::string_view key)
{
    Node names;
    simdjson::dom::array items;
    std::string joined;
    if (Member(node, key, names) && Items(names, items))
        for (const Node item : items)
            joined += (joined.empty() ? "" : ".") + StringValue(item);
    return joined;
}

// A function call: listed, of PostgreSQL's own functions, and where its
// cost multiplies with a short constant where it multiplies.
void CheckCall(const std::string& name, const Node& call, Walk& walk)
{
    if (name.empty()) {
        Refuse(walk, "The statement does not read: a function call without a name");
        return;
    }
    if (ReaderMayNotCall(name)) {
        Refuse(walk, "The statement may not call the function " + name);
        return;
    }
    const std::string qualified = QualifiedName(call, "funcname");
    const ReaderCall* listed = Listed(std::begin(kReaderFunctions), std::end(kReaderFunctions), name);
    const bool own = qualified == name || qualified == "pg_catalog." + name;
    if (!listed || !own) {
        Refuse(walk, NotAllowed(own ? name : qualified));
        return;
    }
    Node args;
    simdjson::dom::array items;
    if (listed->cost == Cost::Linear || !Member(call, "args", args) || !Items(args, items) || items.size() < 2)
        return;
    if (listed->cost == Cost::ShortEither) {
        if (!ShortConstant(items.at(0).value_unsafe()) && !ShortConstant(items.at(1).value_unsafe()))
            Refuse(walk, ProductRefusal("call " + name + " unless one of its first two arguments is"));
    } else if (!ShortConstant(items.at(1).value_unsafe())) {
        Refuse(walk, ProductRefusal("call " + name + " with a second argument other than"));
    }
}

// An operator by its list of names (key) in the node: listed, taken
// unqualified where its types' shadow asks it, and where its cost
// multiplies only with a short constant on a side (bounded).
void CheckOperator(const Node& node, std::string_view key, bool bounded, Walk& walk)
{
    const std::string name = LastName(node, key);
    const std::string qualified = QualifiedName(node, key);
    const ReaderCall* listed = Listed(std::begin(kReaderOperators), std::end(kReaderOperators), name);
    const bool shadowed = std::find(std::begin(kShadowedOperators), std::end(kShadowedOperators), name) !=
                          std::end(kShadowedOperators);
    if (!listed || (shadowed && qualified != name)) {
        Refuse(walk, NotAllowed(qualified == name ? name : "OPERATOR(" + qualified + ")"));
        return;
    }
    if (listed->cost != Cost::Linear && !bounded)
        Refuse(walk, ProductRefusal("use the operator " + name + " unless one of its sides is"));
}

void CheckExpression(const Node& expression, Walk& walk)
{
    Node left, right;
    const bool bounded = (Member(expression, "lexpr", left) && ShortConstant(left)) ||
                         (Member(expression, "rexpr", right) && ShortConstant(right));
    CheckOperator(expression, "name", bounded, walk);
}

// `x op ANY (SELECT ...)` and its ALL and row forms: the operator over every
// row of the subquery, whose side is never a constant.
void CheckSubLink(const Node& link, Walk& walk)
{
    Node names, tested;
    if (!Member(link, "operName", names))
        return; // IN, EXISTS, a scalar or an ARRAY subquery: no operator of the reader's
    CheckOperator(link, "operName", Member(link, "testexpr", tested) && ShortConstant(tested), walk);
}

// XML: a document's parse and its XPath searches (xpath, XMLEXISTS,
// XMLTABLE) nest loops over the document no cancel reaches.
void CheckXml(std::string_view key, const Node& value, Walk& walk)
{
    if (key == "RangeTableFunc") {
        Refuse(walk, NotAllowed("XMLTABLE"));
    } else if (key == "XmlSerialize") {
        Refuse(walk, NotAllowed("XMLSERIALIZE"));
    } else if (key == "XmlExpr") {
        Node op;
        std::string name = Member(value, "op", op) ? std::string(TextOf(op)) : std::string();
        if (name.rfind("IS_", 0) == 0)
            name = name.substr(3);
        Refuse(walk, NotAllowed(name == "DOCUMENT" ? "IS DOCUMENT" : name));
    } else if (key == "TypeCast") {
        Node type;
        if (Member(value, "typeName", type) && LastName(type, "names") == "xml")
            Refuse(walk, NotAllowed("xml"));
    }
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
            CheckCall(walk.functions.back(), value, walk);
        } else if (key == "A_Expr") {
            CheckExpression(value, walk);
        } else if (key == "SubLink") {
            CheckSubLink(value, walk);
        } else if (key == "ColumnRef") {
            AddSelectedFields(value, "fields", 1, walk);
        } else if (key == "A_Indirection") {
            AddSelectedFields(value, "indirection", 0, walk);
        } else if (key == "RangeTableFunc" || key == "XmlSerialize" || key == "XmlExpr" || key == "TypeCast") {
            CheckXml(key, value, walk);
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
    // The names a field selection may call (every FuncCall is in the
    // refusal already).
    for (const std::string& function : walk.functions)
        if (!function.empty() && ReaderMayNotCall(function)) {
            error = "The statement may not call the function " + function;
            return false;
        }
    if (!walk.refusal.empty()) {
        error = walk.refusal;
        return false;
    }
    return true;
}

} // namespace DataServer
