// The reader's statement as PostgreSQL's parser sees it: libpg_query gives
// the parse tree as JSON, read by simdjson and walked here for the
// statement's kind and every function and operator it calls, each checked
// against what a reader may call.
#include "dataserver/store/PostgresGrammar.h"

#include "dataserver/store/DataStore.h"
#include "data/frames/MiniFrad.h"

#include <pg_query.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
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
    // Texts: linear in their input, or sized by a constant the guard bounds
    // (repeat, lpad, rpad, format's widths: see kMaxMadeValue). Not normalize
    // and IS NORMALIZED: they reorder a run of combining marks one swap at
    // a time, the square of its length where no cancel reaches.
    {"length"}, {"char_length"}, {"character_length"}, {"octet_length"}, {"bit_length"}, {"lower"}, {"upper"},
    {"initcap"}, {"substr"}, {"substring"}, {"left"}, {"right"}, {"concat"}, {"concat_ws"}, {"reverse"},
    {"overlay"}, {"repeat"}, {"lpad"}, {"rpad"}, {"ascii"}, {"chr"}, {"to_hex"}, {"md5"}, {"sha224"},
    {"sha256"}, {"sha384"}, {"sha512"}, {"encode"}, {"decode"}, {"convert_from"}, {"convert_to"}, {"unistr"},
    {"quote_ident"}, {"quote_literal"}, {"quote_nullable"}, {"format"},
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
    // A value's stored size and a path's or polygon's count of points, read
    // off the value's header.
    {"pg_column_size"}, {"npoints"},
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

// The types a reader's statement may make values of, by the names
// PostgreSQL's catalog gives them (the grammar turns `integer`, `double
// precision`, `character varying(10)`, `timestamp with time zone` and the
// like into these): a cast is a call of the type's input function, and
// most types' input computes where no cancel reaches it. A range or a
// multirange sorts and merges what it reads (a 1.5 MB text made a 570 MB
// multirange), tsquery's parse is quadratic, geometric types and xml parse
// into structures many times their text. The input of these is linear in
// its text and its value within a small multiple of it.
constexpr std::string_view kReaderTypes[] = {
    "int2", "int4", "int8", "numeric", "float4", "float8", "bool", "text", "varchar", "bpchar", "char",
    "name", "date", "time", "timetz", "timestamp", "timestamptz", "interval", "uuid", "json", "jsonb",
};

// Of those, the ones whose input over a long text computes for seconds
// where no cancel reaches it and builds a value many times the text's size
// (json and jsonb parse the whole document: 80 MB of jsonb text grew its
// backend to 3.7 GB over 8 s, 400 MB of json text ran 10 s; an array's
// text reads every element as a value of its own: 100 MB of a text[] grew
// it to 2.6 GB). These, and arrays of any type, are made only from a short
// constant of the statement's (the guard cannot tell how long a stored
// value is).
constexpr std::string_view kTypesFromConstants[] = {"json", "jsonb"};
constexpr size_t kMaxReadConstant = 1 << 20;

// pg_catalog's other types a statement may name as a function, `T(x)` or
// `(x).T` (a cast of x to T where T has no function of that name): such a
// call is refused as the type it makes.
constexpr std::string_view kOtherTypes[] = {
    "int4range", "int8range", "numrange", "tsrange", "tstzrange", "daterange", "int4multirange",
    "int8multirange", "nummultirange", "tsmultirange", "tstzmultirange", "datemultirange", "tsquery", "tsvector",
    "xml", "point", "line", "lseg", "box", "path", "polygon", "circle", "bytea", "bit", "varbit", "money",
    "inet", "cidr", "macaddr", "macaddr8", "jsonpath", "pg_lsn", "pg_snapshot", "txid_snapshot", "oid", "xid",
    "xid8", "cid", "tid", "regclass", "regproc", "regprocedure", "regoper", "regoperator", "regtype",
    "regconfig", "regdictionary", "regnamespace", "regrole", "regcollation", "aclitem", "record",
};

bool OtherType(std::string_view name)
{
    return std::find(std::begin(kOtherTypes), std::end(kOtherTypes), name) != std::end(kOtherTypes);
}

// A reader's statement makes at most this many calls (functions, operators,
// casts, field selections that call): PostgreSQL evaluates one row's
// expressions without looking for a cancel between their calls, so each
// call over a long value adds its time to what no time limit ends.
constexpr size_t kMaxReaderCalls = 64;

using Columns = std::optional<std::vector<std::string>>; // none: the guard cannot tell

// A name a statement reads by: a table, a CTE, a subquery or a function of
// its FROM, with its columns where they are known.
struct Binding {
    Columns columns;
    bool stored = false; // a table's (its cells are at most a stored value's size)
};

struct Walk {
    const ReaderTables* tables = nullptr;
    std::map<std::string, Node> ctes;          // the statement's CTEs by name
    std::map<std::string, Columns> cteColumns; // ... their columns, once known
    std::set<std::string> cteBusy;             // ... being found (a recursive CTE)
    std::multimap<std::string, Binding> bindings;
    std::vector<size_t> shadowedAt; // where a shadowed table is named alone
    std::vector<std::string> functions;
    size_t calls = 0;
    bool writes = false;
    std::string refusal; // the first call a reader may not make, and why
    std::string sizeRefusal; // a value or a row's reads past their bounds
};

void Refuse(Walk& walk, std::string why)
{
    if (walk.refusal.empty())
        walk.refusal = std::move(why);
}

// The text of a String node as the parser keeps it (an unquoted name is
// lower case already); empty for any other node.
std::string RawString(const Node& node)
{
    Node string, value;
    return Member(node, "String", string) && Member(string, "sval", value) ? std::string(TextOf(value))
                                                                            : std::string();
}

std::string RawMember(const Node& node, std::string_view key)
{
    Node value;
    return Member(node, key, value) ? std::string(TextOf(value)) : std::string();
}

bool Flag(const Node& node, std::string_view key)
{
    Node value;
    bool set = false;
    return Member(node, key, value) && value.get(set) == simdjson::SUCCESS && set;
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

// The names of a list of String nodes, as kept (empty for another node,
// such as the `*` of `t.*`).
std::vector<std::string> RawNames(const Node& node, std::string_view key)
{
    Node names;
    simdjson::dom::array items;
    std::vector<std::string> out;
    if (Member(node, key, names) && Items(names, items))
        for (const Node item : items)
            out.push_back(RawString(item));
    return out;
}

// An alias's column names stand for the first columns of what it names.
Columns Renamed(Columns columns, const Node& item)
{
    Node alias;
    if (!Member(item, "alias", alias))
        return columns;
    const std::vector<std::string> names = RawNames(alias, "colnames");
    if (names.empty())
        return columns;
    if (!columns || names.size() > columns->size())
        return names;
    std::copy(names.begin(), names.end(), columns->begin());
    return columns;
}

Columns SelectColumns(const Node& select, Walk& walk);

Columns CteColumns(const std::string& name, Walk& walk)
{
    if (auto known = walk.cteColumns.find(name); known != walk.cteColumns.end())
        return known->second;
    auto cte = walk.ctes.find(name);
    if (cte == walk.ctes.end() || walk.cteBusy.count(name))
        return std::nullopt;
    walk.cteBusy.insert(name);
    Node query, select;
    Columns columns;
    if (Member(cte->second, "ctequery", query) && Member(query, "SelectStmt", select))
        columns = SelectColumns(select, walk);
    const std::vector<std::string> names = RawNames(cte->second, "aliascolnames");
    if (!names.empty()) {
        if (!columns || names.size() > columns->size())
            columns = names;
        else
            std::copy(names.begin(), names.end(), columns->begin());
    }
    walk.cteBusy.erase(name);
    walk.cteColumns[name] = columns;
    return columns;
}

// The columns a set-returning function of FROM gives, where the guard
// knows them: those defined for it, json_each's key and value, an array's
// elements' value, or else one column named by the alias or the function.
Columns FunctionColumns(const Node& rangeFunction, std::string& name)
{
    Node functions, alias, first, inner, elements, call;
    simdjson::dom::array list, items;
    if (!Member(rangeFunction, "functions", functions) || !Items(functions, list) || list.size() != 1)
        return std::nullopt;
    if (!Member(list.at(0).value_unsafe(), "List", inner) || !Member(inner, "items", elements) ||
        !Items(elements, items) || items.size() == 0 || !Member(items.at(0).value_unsafe(), "FuncCall", call))
        return std::nullopt;
    const std::string function = LastName(call, "funcname");
    name = Member(rangeFunction, "alias", alias) ? RawMember(alias, "aliasname") : function;
    std::vector<std::string> defined;
    std::vector<Node> holders{rangeFunction};
    if (items.size() > 1)
        holders.push_back(items.at(1).value_unsafe());
    for (const Node& holder : holders) {
        Node definitions;
        simdjson::dom::array columns;
        if (Member(holder, "coldeflist", definitions) && Items(definitions, columns))
            for (const Node definition : columns) {
                Node column;
                if (Member(definition, "ColumnDef", column))
                    defined.push_back(RawMember(column, "colname"));
            }
    }
    Columns columns;
    if (!defined.empty())
        columns = defined;
    else if (function == "json_each" || function == "json_each_text" || function == "jsonb_each" ||
             function == "jsonb_each_text")
        columns = std::vector<std::string>{"key", "value"};
    else if (function.find("array_elements") != std::string::npos)
        columns = std::vector<std::string>{"value"};
    else
        columns = std::vector<std::string>{name};
    if (Flag(rangeFunction, "ordinality"))
        columns->push_back("ordinality");
    return Renamed(columns, rangeFunction);
}

// A FROM item: the name the statement reads it by and what it holds; false
// for what is no FROM item, and for a join without an alias (its sides are
// items of their own).
bool FromItem(std::string_view key, const Node& item, Walk& walk, std::string& name, Binding& binding)
{
    Node alias;
    const bool aliased = Member(item, "alias", alias);
    if (key == "RangeVar") {
        const std::string relation = RawMember(item, "relname");
        const std::string schema = RawMember(item, "schemaname");
        name = aliased ? RawMember(alias, "aliasname") : relation;
        binding.stored = !(schema.empty() && walk.ctes.count(relation));
        if (!binding.stored) {
            binding.columns = CteColumns(relation, walk);
        } else if (walk.tables) {
            // Alone, a name is pg_catalog's (search_path has it first) but
            // for a shadowed table of the group's, which the guard qualifies.
            auto table = walk.tables->tables.find(relation);
            auto other = walk.tables->others.find({schema.empty() ? "pg_catalog" : schema, relation});
            const bool group = table != walk.tables->tables.end() &&
                               (schema == walk.tables->schema ||
                                (schema.empty() && (table->second.shadowed || other == walk.tables->others.end())));
            if (group || other != walk.tables->others.end()) {
                std::vector<std::string> columns = group ? table->second.columns : other->second;
                for (const char* system : {"tableoid", "xmin", "cmin", "xmax", "cmax", "ctid"})
                    columns.emplace_back(system);
                binding.columns = std::move(columns);
            }
        }
        binding.columns = Renamed(binding.columns, item);
        return true;
    }
    if (key == "RangeSubselect") {
        Node subquery, select;
        name = aliased ? RawMember(alias, "aliasname") : std::string();
        if (Member(item, "subquery", subquery) && Member(subquery, "SelectStmt", select))
            binding.columns = Renamed(SelectColumns(select, walk), item);
        return true;
    }
    if (key == "RangeFunction") {
        binding.columns = FunctionColumns(item, name);
        return true;
    }
    if (key == "JoinExpr" && aliased) {
        name = RawMember(alias, "aliasname");
        std::vector<std::string> columns;
        for (const char* side : {"larg", "rarg"}) {
            Node arg;
            simdjson::dom::object object;
            std::string sideName;
            Binding sideBinding;
            if (!Member(item, side, arg) || arg.get(object) != simdjson::SUCCESS || object.size() != 1 ||
                !FromItem((*object.begin()).key, (*object.begin()).value, walk, sideName, sideBinding) ||
                !sideBinding.columns)
                return true;
            columns.insert(columns.end(), sideBinding.columns->begin(), sideBinding.columns->end());
        }
        binding.columns = Renamed(columns, item);
        return true;
    }
    return false;
}

// The columns `*` gives over a SELECT's FROM list (or `only.*` over its
// item of that name), in order; none where the guard cannot tell.
Columns StarColumns(const Node& select, Walk& walk, const std::string& only)
{
    Node from;
    simdjson::dom::array items;
    std::vector<std::string> columns;
    if (!Member(select, "fromClause", from) || !Items(from, items))
        return only.empty() ? Columns(columns) : std::nullopt;
    bool found = false;
    for (const Node item : items) {
        simdjson::dom::object object;
        std::string name;
        Binding binding;
        if (item.get(object) != simdjson::SUCCESS || object.size() != 1 ||
            !FromItem((*object.begin()).key, (*object.begin()).value, walk, name, binding))
            return std::nullopt; // a join's columns are not followed here
        if (!only.empty() && name != only)
            continue;
        if (!binding.columns)
            return std::nullopt;
        found = true;
        columns.insert(columns.end(), binding.columns->begin(), binding.columns->end());
    }
    return only.empty() || found ? Columns(columns) : std::nullopt;
}

// The name PostgreSQL gives a result column the statement leaves unnamed.
std::string FigureName(const Node& node)
{
    simdjson::dom::object object;
    if (node.get(object) != simdjson::SUCCESS || object.size() != 1)
        return "?column?";
    const std::string_view key = (*object.begin()).key;
    const Node value = (*object.begin()).value;
    Node inner;
    if (key == "ColumnRef") {
        const std::vector<std::string> fields = RawNames(value, "fields");
        return fields.empty() || fields.back().empty() ? "?column?" : fields.back();
    }
    if (key == "FuncCall")
        return LastName(value, "funcname");
    if (key == "TypeCast") {
        const std::string inside = Member(value, "arg", inner) ? FigureName(inner) : "?column?";
        Node type;
        return inside != "?column?" || !Member(value, "typeName", type) ? inside : LastName(type, "names");
    }
    if (key == "A_Indirection") {
        const std::vector<std::string> fields = RawNames(value, "indirection");
        for (auto field = fields.rbegin(); field != fields.rend(); ++field)
            if (!field->empty())
                return *field;
        return Member(value, "arg", inner) ? FigureName(inner) : "?column?";
    }
    if (key == "CaseExpr")
        return "case";
    if (key == "A_ArrayExpr")
        return "array";
    if (key == "RowExpr")
        return "row";
    if (key == "CoalesceExpr")
        return "coalesce";
    if (key == "GroupingFunc")
        return "grouping";
    if (key == "MinMaxExpr")
        return RawMember(value, "op") == "IS_GREATEST" ? "greatest" : "least";
    if (key == "SQLValueFunction") {
        std::string op = RawMember(value, "op");
        if (op.rfind("SVFOP_", 0) != 0)
            return "?column?";
        op = LowerAscii(op.substr(6));
        return op.size() > 2 && op.compare(op.size() - 2, 2, "_n") == 0 ? op.substr(0, op.size() - 2) : op;
    }
    if (key == "SubLink") {
        const std::string kind = RawMember(value, "subLinkType");
        if (kind == "ARRAY_SUBLINK")
            return "array";
        if (kind == "EXISTS_SUBLINK")
            return "exists";
        Node select, targets, target, val;
        simdjson::dom::array list;
        if (kind == "EXPR_SUBLINK" && Member(value, "subselect", inner) && Member(inner, "SelectStmt", select) &&
            Member(select, "targetList", targets) && Items(targets, list) && list.size() > 0 &&
            Member(list.at(0).value_unsafe(), "ResTarget", target)) {
            const std::string named = RawMember(target, "name");
            return !named.empty() ? named : Member(target, "val", val) ? FigureName(val) : "?column?";
        }
    }
    return "?column?";
}

// The result columns of a SELECT (of its first branch, for a UNION and the
// like) as PostgreSQL names them; none where a `*` covers what the guard
// cannot tell.
Columns SelectColumns(const Node& select, Walk& walk)
{
    Node branch, values, targets;
    simdjson::dom::array list;
    if (RawMember(select, "op") != "SETOP_NONE" && Member(select, "larg", branch))
        return SelectColumns(branch, walk);
    if (Member(select, "valuesLists", values) && Items(values, list) && list.size() > 0) {
        Node row, items;
        simdjson::dom::array cells;
        if (!Member(list.at(0).value_unsafe(), "List", row) || !Member(row, "items", items) || !Items(items, cells))
            return std::nullopt;
        std::vector<std::string> columns;
        for (size_t n = 1; n <= cells.size(); ++n)
            columns.push_back("column" + std::to_string(n));
        return columns;
    }
    std::vector<std::string> columns;
    if (!Member(select, "targetList", targets) || !Items(targets, list))
        return columns;
    for (const Node entry : list) {
        Node target, val, ref, fields, star;
        simdjson::dom::array parts;
        if (!Member(entry, "ResTarget", target))
            return std::nullopt;
        const std::string named = RawMember(target, "name");
        if (!named.empty()) {
            columns.push_back(named);
            continue;
        }
        if (!Member(target, "val", val))
            return std::nullopt;
        if (Member(val, "ColumnRef", ref) && Member(ref, "fields", fields) && Items(fields, parts) &&
            parts.size() > 0 && Member(parts.at(parts.size() - 1).value_unsafe(), "A_Star", star)) {
            const std::string only = parts.size() > 1 ? RawString(parts.at(parts.size() - 2).value_unsafe()) : "";
            const Columns all = StarColumns(select, walk, only);
            if (!all)
                return std::nullopt;
            columns.insert(columns.end(), all->begin(), all->end());
            continue;
        }
        columns.push_back(FigureName(val));
    }
    return columns;
}

// Calls visit(key, value, object) for every field of every object of the
// tree, the outer before the inner.
template <class Visitor> void EachField(const Node& node, Visitor&& visit)
{
    simdjson::dom::array items;
    if (Items(node, items)) {
        for (const Node item : items)
            EachField(item, visit);
        return;
    }
    simdjson::dom::object object;
    if (node.get(object) != simdjson::SUCCESS)
        return;
    for (const auto field : object) {
        visit(field.key, field.value, node);
        EachField(field.value, visit);
    }
}

// Every CTE of the statement by its name.
void CollectCtes(const Node& tree, Walk& walk)
{
    EachField(tree, [&](std::string_view key, const Node& value, const Node&) {
        if (key == "CommonTableExpr")
            walk.ctes.emplace(RawMember(value, "ctename"), value);
    });
}

// Every name the statement's FROM items bind, and where a shadowed table
// of the group's is named without its schema.
void CollectBindings(const Node& tree, Walk& walk)
{
    EachField(tree, [&](std::string_view key, const Node& value, const Node&) {
        std::string name;
        Binding binding;
        if (FromItem(key, value, walk, name, binding) && !name.empty())
            walk.bindings.emplace(name, std::move(binding));
        if (key != "RangeVar" || !walk.tables || !RawMember(value, "schemaname").empty())
            return;
        const std::string relation = RawMember(value, "relname");
        auto table = walk.tables->tables.find(relation);
        Node location;
        int64_t at = -1;
        if (table != walk.tables->tables.end() && table->second.shadowed && !walk.ctes.count(relation) &&
            Member(value, "location", location) && location.get(at) == simdjson::SUCCESS && at >= 0)
            walk.shadowedAt.push_back(size_t(at));
    });
}

// Whether every FROM item the statement reads by the name has the column
// (PostgreSQL takes the nearest; the guard does not follow scopes, so all
// must); a name nothing binds has none.
bool BoundColumn(const Walk& walk, const std::string& name, const std::string& column)
{
    const auto [begin, end] = walk.bindings.equal_range(name);
    return begin != end && std::all_of(begin, end, [&](const auto& bound) {
               return bound.second.columns && std::find(bound.second.columns->begin(), bound.second.columns->end(),
                                                        column) != bound.second.columns->end();
           });
}

std::string NotAType(const std::string& name)
{
    return "The statement is refused: a reader may not make a value of type " + name + " on PostgreSQL";
}

bool Lists(const std::string_view* begin, const std::string_view* end, std::string_view name)
{
    return std::find(begin, end, name) != end;
}

// A value the statement cannot make long: a constant of its own of at most
// kMaxReadConstant characters, a value the server gives it, or a cast of
// such; for an array of another type, any ARRAY[...] too (its elements are
// read one by one as their type's, it holds as many as the statement
// writes).
bool ShortSource(const Node& node, bool arrayOfScalars)
{
    Node inner, argument, elements, args;
    simdjson::dom::array items;
    if (Member(node, "A_Const", inner))
        return ConstantSize(node) >= 0 && size_t(ConstantSize(node)) <= kMaxReadConstant;
    if (Member(node, "TypeCast", inner))
        return Member(inner, "arg", argument) && ShortSource(argument, arrayOfScalars);
    if (Member(node, "A_ArrayExpr", inner))
        return arrayOfScalars || !Member(inner, "elements", elements) ||
               (Items(elements, items) && std::all_of(items.begin(), items.end(), [](const Node item) {
                    return ShortSource(item, false);
                }));
    if (Member(node, "FuncCall", inner) && QualifiedName(inner, "funcname") == "current_setting")
        return Member(inner, "args", args) && Items(args, items) &&
               std::all_of(items.begin(), items.end(), [](const Node item) { return ConstantSize(item) >= 0; });
    return false;
}

// A type a value is made of (a cast's, a typed literal's, a column
// definition's), with the value it is made from where there is one.
void CheckType(const Node& type, const Node* from, Walk& walk)
{
    const std::vector<std::string> names = RawNames(type, "names");
    Node arrayBounds;
    simdjson::dom::array bounds;
    bool array = Member(type, "arrayBounds", arrayBounds) && Items(arrayBounds, bounds) && bounds.size() > 0;
    const bool catalog = names.size() == 2 && names[0] == "pg_catalog";
    std::string written;
    for (const std::string& name : names)
        written += (written.empty() ? "" : ".") + name;
    std::string name = names.empty() ? std::string() : names.back();
    const std::string shown = (catalog ? name : written) + (array ? "[]" : "");
    if (names.empty() || names.size() > 2 || (names.size() == 2 && !catalog) || Flag(type, "setof") ||
        Flag(type, "pct_type")) {
        Refuse(walk, NotAType(shown));
        return;
    }
    if (name.size() > 1 && name[0] == '_') { // an array type by its own name
        name = name.substr(1);
        array = true;
    }
    if (!Lists(std::begin(kReaderTypes), std::end(kReaderTypes), name)) {
        Refuse(walk, NotAType(shown));
        return;
    }
    const bool document = Lists(std::begin(kTypesFromConstants), std::end(kTypesFromConstants), name);
    if ((array || document) && !(from && ShortSource(*from, array && !document)))
        Refuse(walk, "The statement is refused: a reader may make a value of type " + shown +
                         " on PostgreSQL only from a constant of at most " + std::to_string(kMaxReadConstant) +
                         " characters");
}

// A name PostgreSQL reads as a call f(x) of what it is selected from.
void FieldCall(const std::string& name, Walk& walk)
{
    if (name.empty())
        return;
    ++walk.calls;
    walk.functions.push_back(LowerAscii(name));
    // A name with capitals (quoted so) names no function of pg_catalog's.
    if (LowerAscii(name) != name)
        return;
    if (!ReaderMayNotCall(name) && !Listed(std::begin(kReaderFunctions), std::end(kReaderFunctions), name))
        Refuse(walk, OtherType(name) ? NotAType(name) : NotAllowed(name));
}

// `a.b`, `a.b.c`, `s.t.c`: PostgreSQL takes the leading names as a table
// (after its schema) where the statement reads one by them, and a name
// after a table or a column that is no column of it as a call over it.
void CheckColumnRef(const Node& ref, Walk& walk)
{
    const std::vector<std::string> fields = RawNames(ref, "fields");
    for (size_t at = 1; at < fields.size(); ++at) {
        const std::string& name = fields[at];
        if (name.empty() || BoundColumn(walk, fields[at - 1], name))
            continue; // `t.*`, or a column of t
        // A table after its schema (or its database and schema): a column
        // of it comes next.
        if (at + 1 < fields.size() && at <= 2 && walk.bindings.count(name))
            continue;
        FieldCall(name, walk);
    }
}

// `(x).f`: a column of x where x is a row the statement reads by name, else
// a call f(x); every further field is a call over a column's value.
void CheckIndirection(const Node& indirection, Walk& walk)
{
    Node arg, ref;
    std::string row;
    if (Member(indirection, "arg", arg) && Member(arg, "ColumnRef", ref)) {
        const std::vector<std::string> names = RawNames(ref, "fields");
        if (names.size() == 1 || (names.size() == 2 && names[1].empty()))
            row = names[0];
    }
    bool first = true;
    for (const std::string& field : RawNames(indirection, "indirection")) {
        if (field.empty())
            continue; // a subscript or `*`
        if (!(first && !row.empty() && BoundColumn(walk, row, field)))
            FieldCall(field, walk);
        first = false;
    }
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
    Node args;
    simdjson::dom::array items;
    if (!listed || !own) {
        const bool cast = Member(call, "args", args) && Items(args, items) && items.size() == 1;
        Refuse(walk, own && cast && OtherType(name) ? NotAType(name) : NotAllowed(own ? name : qualified));
        return;
    }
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
    }
}

// What one row of a statement holds and reads. PostgreSQL holds each value
// a call makes whole, and every value of one row's expressions until the
// row is done; it looks for no cancel inside one row's calls. So the guard
// bounds, from the statement's text, the largest value any call may make
// (kMaxMadeValue) and the bytes one row's calls read together
// (kMaxRowReads, about a second of md5 here), which bounds what the row's
// values hold together too. A value is as large as its constant, a stored
// cell (what the server stores is at most MiniFrad::MaxTextLength bytes),
// or what the calls make of their arguments: repeat, lpad, rpad, array_fill
// and format's widths only by constant sizes, || and concat the sum of
// their sides, replace and array_to_string the product with what they put
// in. A column of a CTE or a subquery is as large as the largest value
// they give. A value gathered over rows (string_agg, array_agg, ARRAY(...))
// is read as PostgreSQL's bound of one value: its growth looks for a
// cancel at each row, but what reads it does not.
constexpr int64_t kMaxMadeValue = int64_t(256) << 20;
constexpr int64_t kMaxRowReads = int64_t(1) << 30;
constexpr int64_t kGatheredValue = 1'000'000'000;
// A value gathered over rows is made of values of at most this size each.
constexpr int64_t kMaxGatheredItem = int64_t(1) << 20;
constexpr int64_t kUnbounded = int64_t(1) << 52;
// Numeric multiplication, division, modulo, power and the functions over
// them (sqrt, exp, ln, log) cost about the product of their operands'
// digits, and PostgreSQL looks for no cancel inside one: one row's total is
// bounded (about 0.85 s of the slowest, a division of 130,000 by 65,000
// digits, here). An operand has at most as many digits as its bytes; a
// stored cell read as it is holds a number of at most 8 bytes (an upload
// stores numbers as integer, bigint, real or double precision, never as
// numeric), whose numeric form has at most a few dozen digits.
constexpr int64_t kMaxNumericWork = int64_t(1) << 33;
constexpr int64_t kStoredNumberDigits = 40;

struct Sizes {
    int64_t column = MiniFrad::MaxTextLength; // a column of what the statement reads
    int64_t fedColumns = 0;                   // the largest value a CTE or subquery gives
    int64_t largest = 0;
    std::string largestBy;
    double reads = 0;
    double made = 0; // what one row's calls make together
    double numericWork = 0; // one row's numeric arithmetic, weighted by the product of its digits
    std::string numericBy;
    double numericByMost = 0;
    bool overGathered = false; // the call being sized reads a gathered value
    bool feeds = false;        // the SELECT being read gives a CTE's or a subquery's columns
    std::string feeding;       // ... by this name
    bool byColumn = true;      // ... whose columns are named by its SELECT's
    std::map<std::string, int64_t> fed;          // the largest value each CTE, subquery and function gives
    const std::map<std::string, int64_t>* known = nullptr; // ... as the last round found
    std::map<std::string, int64_t> fedDigits;                    // ... and the digits of the numbers each gives
    const std::map<std::string, int64_t>* knownDigits = nullptr; // ... as the last round found
    std::string readsBy; // the call reading the most
    int64_t readsByMost = 0;
    int64_t gatheredItem = 0;
    std::string gatheredBy;
    std::string unsized; // a size-taking call whose size is no constant
    Walk* walk = nullptr;
    std::vector<std::vector<std::pair<std::string, Binding>>> scopes; // the FROM items of each SELECT within
};

// How large a column's value may be: a stored cell's size where the FROM
// item it is read from is a table, else what the CTEs and subqueries give.
// A name is looked for in the innermost SELECT's FROM items first.
int64_t ColumnSize(const Node& ref, const Sizes& sizes, bool* stored = nullptr, bool digits = false)
{
    const std::map<std::string, int64_t>* known = digits ? sizes.knownDigits : sizes.known;
    const std::vector<std::string> fields = RawNames(ref, "fields");
    const std::string column = fields.empty() ? std::string() : fields.back();
    const std::string table = fields.size() >= 2 ? fields[fields.size() - 2] : std::string();
    for (auto scope = sizes.scopes.rbegin(); scope != sizes.scopes.rend(); ++scope) {
        bool found = false;
        int64_t size = 0;
        for (const auto& [name, binding] : *scope) {
            const bool named = table.empty() ? !binding.columns || std::find(binding.columns->begin(),
                                                                            binding.columns->end(), column) !=
                                                                      binding.columns->end()
                                             : name == table;
            if (!named)
                continue;
            found = true;
            if (stored)
                *stored = *stored && binding.stored;
            int64_t one = binding.stored ? int64_t(MiniFrad::MaxTextLength) : sizes.column;
            if (!binding.stored && known) {
                // The column's own size where its SELECT names it so, else the
                // largest of what it gives.
                const auto own = known->find(name + '\x1f' + column);
                const auto all = known->find(name);
                if (own != known->end())
                    one = own->second;
                else if (all != known->end())
                    one = all->second;
            }
            size = std::max(size, one);
        }
        if (found)
            return size;
    }
    if (stored)
        *stored = false;
    return sizes.column;
}

int64_t Capped(double bytes) { return bytes >= double(kUnbounded) ? kUnbounded : int64_t(bytes); }

// The integer a constant (or a cast of one) holds; -1 for anything else.
int64_t IntegerConstant(const Node& node)
{
    Node inner, value, number;
    if (Member(node, "TypeCast", inner))
        return Member(inner, "arg", value) ? IntegerConstant(value) : -1;
    int64_t out = -1;
    if (Member(node, "A_Const", inner) && Member(inner, "ival", value)) {
        if (!Member(value, "ival", number))
            return 0; // the parser leaves 0 out
        return number.get(out) == simdjson::SUCCESS ? std::max<int64_t>(out, 0) : -1;
    }
    return -1;
}

// The text a constant holds, or nothing.
std::optional<std::string> TextConstant(const Node& node)
{
    Node inner, value, text;
    if (Member(node, "TypeCast", inner))
        return Member(inner, "arg", value) ? TextConstant(value) : std::nullopt;
    if (Member(node, "A_Const", inner) && Member(inner, "sval", value) && Member(value, "sval", text))
        return std::string(TextOf(text));
    return std::nullopt;
}

// The widths a format text pads to, together; -1 where one comes from an
// argument (`*`).
int64_t FormatWidths(const std::string& format)
{
    int64_t total = 0;
    for (size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%')
            continue;
        ++at;
        int64_t number = 0;
        while (at < format.size()) {
            const char c = format[at];
            if (c == '*')
                return -1;
            if (c >= '0' && c <= '9') {
                number = std::min<int64_t>(number * 10 + (c - '0'), kUnbounded);
            } else if (c == '$') {
                number = 0; // an argument's position, not a width
            } else if (c != '-') {
                break;
            }
            ++at;
        }
        total = std::min(total + number, kUnbounded);
    }
    return total;
}

int64_t SizeOf(const Node& node, Sizes& sizes);
int64_t SelectSizes(const Node& select, Sizes& sizes);

// The sizes of a call's arguments, and the arguments (none where the call
// has none: `pow()` parses).
std::vector<int64_t> ArgumentSizes(const Node& call, Sizes& sizes, std::vector<Node>& items)
{
    Node args;
    simdjson::dom::array list;
    std::vector<int64_t> out;
    if (Member(call, "args", args) && Items(args, list))
        for (const Node item : list) {
            items.push_back(item);
            out.push_back(SizeOf(item, sizes));
        }
    return out;
}

void Reads(Sizes& sizes, const std::string& by, const std::vector<int64_t>& arguments)
{
    double total = 0;
    for (const int64_t size : arguments)
        total += double(size);
    sizes.reads += total;
    if (int64_t(total) > sizes.readsByMost) {
        sizes.readsByMost = Capped(total);
        sizes.readsBy = by;
    }
}

int64_t Made(Sizes& sizes, const std::string& by, double bytes)
{
    if (sizes.overGathered) // PostgreSQL's bound of one value holds it
        return std::min(Capped(bytes), kGatheredValue);
    const int64_t size = Capped(bytes);
    sizes.made += double(size);
    if (size > sizes.largest) {
        sizes.largest = size;
        sizes.largestBy = by;
    }
    return size;
}

bool NumericOperator(std::string_view name) { return name == "*" || name == "/" || name == "%" || name == "^"; }

// The digits a numeric operand may have: a stored cell read as it is holds
// a number, arithmetic grows its operands' digits by their sum (a quotient
// by a scale of its own too), and anything else as many as its bytes (a
// copy of sizes is used to size it, so nothing is counted twice).
double NumericDigits(const Node& node, const Sizes& sizes)
{
    Node inner, left, right;
    if (Member(node, "ColumnRef", inner)) {
        bool stored = true;
        const int64_t size = ColumnSize(inner, sizes, &stored);
        return stored ? double(std::min<int64_t>(size, kStoredNumberDigits))
                      : double(std::min(size, ColumnSize(inner, sizes, nullptr, true)));
    }
    if (Member(node, "TypeCast", inner) && Member(inner, "arg", left)) {
        Node argument;
        // A cast of a stored cell may read a text as a number of all its bytes.
        if (Member(left, "ColumnRef", argument))
            return double(ColumnSize(argument, sizes));
        return NumericDigits(left, sizes);
    }
    if (Member(node, "A_Expr", inner) && RawMember(inner, "kind") == "AEXPR_OP") {
        const std::string name = LastName(inner, "name");
        const bool hasLeft = Member(inner, "lexpr", left), hasRight = Member(inner, "rexpr", right);
        const double l = hasLeft ? NumericDigits(left, sizes) : 0, r = hasRight ? NumericDigits(right, sizes) : 0;
        if (name == "+" || name == "-")
            return std::max(l, r) + 1;
        if (name == "*")
            return l + r;
        if (name == "/") // a quotient's scale goes to 1,000 digits
            return l + r + 1000;
        if (name == "%")
            return std::max(l, r);
    }
    // The most digits of the items of a list of arguments.
    const auto most = [&](const Node& of) {
        Node list;
        simdjson::dom::array items;
        double digits = 0;
        if (Member(of, "args", list) && Items(list, items))
            for (const Node item : items)
                digits = std::max(digits, NumericDigits(item, sizes));
        return digits;
    };
    if (Member(node, "CaseExpr", inner)) {
        Node whens, result;
        simdjson::dom::array list;
        double digits = Member(inner, "defresult", result) ? NumericDigits(result, sizes) : 0;
        if (Member(inner, "args", whens) && Items(whens, list))
            for (const Node when : list) {
                Node clause;
                if (Member(when, "CaseWhen", clause) && Member(clause, "result", result))
                    digits = std::max(digits, NumericDigits(result, sizes));
            }
        return digits;
    }
    if (Member(node, "CoalesceExpr", inner) || Member(node, "MinMaxExpr", inner))
        return most(inner);
    // Aggregates of numbers keep their digits (a sum over rows adds a few);
    // an average's scale and a rounding's go to 2,000 digits at most.
    static constexpr std::string_view kKeeps[] = {"sum", "min", "max", "abs", "ceil", "ceiling", "floor",
                                                  "coalesce", "greatest", "least", "nullif"};
    static constexpr std::string_view kScales[] = {"avg", "round", "trunc"};
    const std::string function = Member(node, "FuncCall", inner) ? LastName(inner, "funcname") : std::string();
    if (Lists(std::begin(kKeeps), std::end(kKeeps), function))
        return most(inner) + 20;
    if (Lists(std::begin(kScales), std::end(kScales), function))
        return most(inner) + 2000;
    Sizes scratch = sizes;
    return double(SizeOf(node, scratch));
}

void NumericWork(Sizes& sizes, const std::string& by, double work)
{
    sizes.numericWork += work;
    if (work > sizes.numericByMost) {
        sizes.numericByMost = work;
        sizes.numericBy = by;
    }
}

bool Gathers(std::string_view name)
{
    return name == "string_agg" || name == "array_agg" || name == "json_agg" || name == "jsonb_agg" ||
           name == "json_object_agg" || name == "jsonb_object_agg";
}

int64_t CallSize(const Node& call, Sizes& sizes)
{
    const std::string name = LastName(call, "funcname");
    std::vector<Node> items;
    const std::vector<int64_t> a = ArgumentSizes(call, sizes, items);
    // The rest of the call (ORDER BY, FILTER, OVER) is read for its own calls.
    for (const char* part : {"agg_order", "agg_filter", "over"}) {
        Node inner;
        if (Member(call, part, inner))
            SizeOf(inner, sizes);
    }
    Reads(sizes, name, a);
    if (name == "div" || name == "mod" || name == "power" || name == "pow" || name == "log") {
        if (items.size() == 2)
            NumericWork(sizes, name,
                        NumericDigits(items.at(0), sizes) *
                            NumericDigits(items.at(1), sizes));
        else if (items.size() == 1) // log of one argument is log10
            NumericWork(sizes, name, std::pow(NumericDigits(items.at(0), sizes), 2));
    } else if ((name == "sqrt" || name == "exp" || name == "ln" || name == "log10") && items.size() == 1) {
        NumericWork(sizes, name, std::pow(NumericDigits(items.at(0), sizes), 2));
    }
    sizes.overGathered = std::any_of(a.begin(), a.end(), [](int64_t size) { return size >= kGatheredValue; });
    const auto arg = [&](size_t n) { return n < a.size() ? double(a[n]) : 0.0; };
    double sum = 0, most = 0;
    for (const int64_t size : a) {
        sum += double(size);
        most = std::max(most, double(size));
    }
    const auto unsized = [&]() {
        if (sizes.unsized.empty())
            sizes.unsized = name;
        return kUnbounded;
    };
    if (Gathers(name)) {
        if (int64_t(most) > sizes.gatheredItem) {
            sizes.gatheredItem = int64_t(most);
            sizes.gatheredBy = name;
        }
        return kGatheredValue;
    }
    if (name == "repeat") {
        const int64_t count = a.size() == 2 ? IntegerConstant(items.at(1)) : -1;
        return count < 0 ? unsized() : Made(sizes, name, arg(0) * double(count));
    }
    if (name == "lpad" || name == "rpad") {
        const int64_t length = a.size() >= 2 ? IntegerConstant(items.at(1)) : -1;
        return length < 0 ? unsized() : Made(sizes, name, 4.0 * double(length)); // characters of up to 4 bytes
    }
    if (name == "array_fill") {
        Node array, elements;
        simdjson::dom::array dims;
        double cells = 1;
        if (a.size() < 2 || !Member(items.at(1), "A_ArrayExpr", array) ||
            !Member(array, "elements", elements) || !Items(elements, dims))
            return unsized();
        for (const Node dim : dims) {
            const int64_t n = IntegerConstant(dim);
            if (n < 0)
                return unsized();
            cells *= double(n);
        }
        return Made(sizes, name, (arg(0) + 16) * cells);
    }
    if (name == "format") {
        const std::optional<std::string> format = a.empty() ? std::nullopt : TextConstant(items.at(0));
        const int64_t widths = format ? FormatWidths(*format) : -1;
        return widths < 0 ? unsized() : Made(sizes, name, sum + 4.0 * double(widths));
    }
    if (name == "concat_ws")
        return Made(sizes, name, sum + arg(0) * double(a.size()));
    static constexpr std::string_view kShort[] = {
        "length", "char_length", "character_length", "octet_length", "bit_length", "ascii", "md5",
        "sha224", "sha256", "sha384", "sha512", "strpos", "position", "count", "starts_with", "regexp_count",
        "regexp_instr", "regexp_like", "array_length", "cardinality", "pg_column_size", "num_nulls",
        "num_nonnulls", "json_array_length", "jsonb_array_length", "json_typeof", "jsonb_typeof", "pg_typeof"};
    if (name == "chr")
        return 4;
    if (Lists(std::begin(kShort), std::end(kShort), name))
        return 64; // a number, a digest
    if (name == "replace" || name == "regexp_replace")
        return Made(sizes, name, arg(0) * (arg(2) + 1));
    if (name == "array_to_string")
        return Made(sizes, name, arg(0) * (arg(1) + arg(2) + 1));
    if (name == "to_char")
        return Made(sizes, name, arg(0) + 8 * arg(1) + 64);
    if (name == "string_to_array" || name == "regexp_split_to_array" || name == "regexp_match" ||
        name == "regexp_matches")
        return Made(sizes, name, 32 * most); // an element of its own per character
    if (name == "to_json" || name == "to_jsonb" || name == "row_to_json" || name == "array_to_json" ||
        name == "jsonb_pretty" || name == "encode" || name == "convert_to" || name == "convert_from")
        return Made(sizes, name, 6 * sum + 16); // an escape of six characters per character at most
    if (name == "quote_literal" || name == "quote_nullable" || name == "quote_ident" || name == "upper" ||
        name == "lower" || name == "initcap")
        return Made(sizes, name, 2 * sum + 16);
    // The rest make at most the sum of their arguments (concat, overlay,
    // array_cat, json_build_object and the like), most of them far less.
    return Made(sizes, name, sum + 16);
}

int64_t ChildrenSizes(const Node& node, Sizes& sizes, bool add)
{
    simdjson::dom::array items;
    simdjson::dom::object object;
    double total = 0, most = 0;
    const auto one = [&](const Node& child) {
        const double size = double(SizeOf(child, sizes));
        total += size;
        most = std::max(most, size);
    };
    if (Items(node, items)) {
        for (const Node item : items)
            one(item);
    } else if (node.get(object) == simdjson::SUCCESS) {
        for (const auto field : object)
            one(field.value);
    }
    return Capped(add ? total : most);
}

// A SELECT (or a branch of a UNION and the like, which the tree gives
// unwrapped) read with its FROM items as the innermost scope.
int64_t SelectSizes(const Node& select, Sizes& sizes)
{
    sizes.scopes.emplace_back();
    Node from;
    simdjson::dom::array list;
    std::vector<Node> pending;
    if (Member(select, "fromClause", from) && Items(from, list))
        pending.assign(list.begin(), list.end());
    while (!pending.empty()) {
        const Node item = pending.back();
        pending.pop_back();
        simdjson::dom::object kinds;
        std::string name;
        Binding binding;
        if (item.get(kinds) != simdjson::SUCCESS || kinds.size() != 1)
            continue;
        const std::string_view kind = (*kinds.begin()).key;
        const Node inner = (*kinds.begin()).value;
        if (FromItem(kind, inner, *sizes.walk, name, binding)) {
            sizes.scopes.back().emplace_back(name, std::move(binding));
        } else if (kind == "JoinExpr") {
            for (const char* side : {"larg", "rarg"}) {
                Node arg;
                if (Member(inner, side, arg))
                    pending.push_back(arg);
            }
        }
    }
    int64_t size = 0;
    simdjson::dom::object fields;
    if (select.get(fields) == simdjson::SUCCESS)
        for (const auto field : fields)
            size = std::max(size, field.key == "larg" || field.key == "rarg" ? SelectSizes(field.value, sizes)
                                                                              : SizeOf(field.value, sizes));
    sizes.scopes.pop_back();
    return size;
}

// The largest value the node makes (what it is as a value); the bounds of
// what it and its parts make and read gathered in sizes.
int64_t SizeOf(const Node& node, Sizes& sizes)
{
    simdjson::dom::object object;
    simdjson::dom::array items;
    if (Items(node, items))
        return ChildrenSizes(node, sizes, false);
    if (node.get(object) != simdjson::SUCCESS)
        return 0;
    if (object.size() != 1)
        return ChildrenSizes(node, sizes, false);
    const std::string_view key = (*object.begin()).key;
    const Node value = (*object.begin()).value;
    if (key == "A_Const") {
        const int64_t size = ConstantSize(node);
        return size < 0 ? 8 : size;
    }
    if (key == "ColumnRef")
        return ColumnSize(value, sizes);
    if (key == "ParamRef")
        return sizes.column;
    if (key == "FuncCall")
        return CallSize(value, sizes);
    if (key == "A_Expr") {
        Node left, right;
        std::vector<int64_t> sides;
        if (Member(value, "lexpr", left))
            sides.push_back(SizeOf(left, sizes));
        if (Member(value, "rexpr", right))
            sides.push_back(SizeOf(right, sizes));
        const std::string name = LastName(value, "name");
        Reads(sizes, name, sides);
        if (NumericOperator(name) && sides.size() == 2 && RawMember(value, "kind") == "AEXPR_OP")
            NumericWork(sizes, name, NumericDigits(left, sizes) * NumericDigits(right, sizes));
        sizes.overGathered =
            std::any_of(sides.begin(), sides.end(), [](int64_t side) { return side >= kGatheredValue; });
        double sum = 0;
        for (const int64_t side : sides)
            sum += double(side);
        return Made(sizes, name, sum);
    }
    if (key == "TypeCast") {
        // A cast is a call of its type's input, which reads the whole value.
        Node argument, type;
        const int64_t size = Member(value, "arg", argument) ? SizeOf(argument, sizes) : 0;
        Reads(sizes, Member(value, "typeName", type) ? "a cast to " + LastName(type, "names") : "a cast", {size});
        return size;
    }
    if (key == "A_ArrayExpr" || key == "RowExpr") {
        const double parts = double(ChildrenSizes(value, sizes, true));
        sizes.overGathered = parts >= double(kGatheredValue);
        return Made(sizes, key == "RowExpr" ? "ROW" : "ARRAY", parts);
    }
    if (key == "SelectStmt")
        return SelectSizes(value, sizes);
    if (key == "ResTarget") {
        const int64_t size = ChildrenSizes(value, sizes, false);
        if (sizes.feeds) {
            sizes.fedColumns = std::max(sizes.fedColumns, size);
            sizes.fed[sizes.feeding] = std::max(sizes.fed[sizes.feeding], size);
            Node val;
            std::string column = RawMember(value, "name");
            if (column.empty() && Member(value, "val", val))
                column = FigureName(val);
            const std::string key = sizes.feeding + '\x1f' + column;
            if (sizes.byColumn)
                sizes.fed[key] = std::max(sizes.fed[key], size);
            if (Member(value, "val", val)) {
                const int64_t digits = std::min(Capped(NumericDigits(val, sizes)), kUnbounded);
                sizes.fedDigits[sizes.feeding] = std::max(sizes.fedDigits[sizes.feeding], digits);
                if (sizes.byColumn)
                    sizes.fedDigits[key] = std::max(sizes.fedDigits[key], digits);
            }
        }
        return size;
    }
    if (key == "CommonTableExpr" || key == "RangeSubselect" || key == "SubLink") {
        // What a CTE or a subquery of FROM gives is read as columns; what a
        // subquery in an expression gives is its value, not a column.
        const bool feeds = sizes.feeds;
        const std::string feeding = sizes.feeding;
        Node alias;
        sizes.feeds = key != "SubLink";
        sizes.feeding = key == "CommonTableExpr"                 ? RawMember(value, "ctename")
                        : Member(value, "alias", alias) ? RawMember(alias, "aliasname")
                                                        : std::string();
        // Column names given beside the query rename its columns by place.
        const bool byColumn = sizes.byColumn;
        sizes.byColumn = RawNames(value, "aliascolnames").empty() &&
                         !(Member(value, "alias", alias) && !RawNames(alias, "colnames").empty());
        int64_t size = ChildrenSizes(value, sizes, false);
        sizes.feeds = feeds;
        sizes.feeding = feeding;
        sizes.byColumn = byColumn;
        if (key != "SubLink" || RawMember(value, "subLinkType") != "ARRAY_SUBLINK")
            return size;
        if (size > sizes.gatheredItem) {
            sizes.gatheredItem = size;
            sizes.gatheredBy = "ARRAY(SELECT ...)";
        }
        return kGatheredValue;
    }
    if (key == "RangeFunction") {
        const int64_t size = ChildrenSizes(value, sizes, false);
        std::string name;
        Binding binding;
        FromItem(key, value, *sizes.walk, name, binding);
        sizes.fedColumns = std::max(sizes.fedColumns, size);
        sizes.fed[name] = std::max(sizes.fed[name], size);
        return size;
    }
    if (key == "NullTest" || key == "BoolExpr" || key == "BooleanTest") {
        ChildrenSizes(value, sizes, false);
        return 8;
    }
    return ChildrenSizes(value, sizes, false);
}

std::string Bytes(int64_t bytes) { return bytes >= kUnbounded ? "any number of" : std::to_string(bytes); }

// The statement's values and reads within their bounds; false with why.
bool CheckSizes(const Node& tree, Walk& walk, std::string& error)
{
    Sizes sizes;
    sizes.walk = &walk;
    // A CTE's or a subquery's columns are as large as the values they give,
    // which may come of such columns in turn: followed until they settle.
    int64_t step = 0;
    for (int round = 0;; ++round) {
        Sizes next;
        next.column = sizes.column;
        next.walk = &walk;
        const std::map<std::string, int64_t> known = sizes.fed;
        const std::map<std::string, int64_t> knownDigits = sizes.fedDigits;
        next.known = round == 0 ? nullptr : &known;
        next.knownDigits = round == 0 ? nullptr : &knownDigits;
        SizeOf(tree, next);
        const int64_t column = std::max<int64_t>(MiniFrad::MaxTextLength, next.fedColumns);
        const int64_t grew = column - sizes.column;
        const bool settled = round > 0 && next.fed == known;
        next.known = nullptr;
        next.knownDigits = nullptr;
        sizes = std::move(next);
        if (grew <= 0 && settled)
            break;
        // A recursive CTE whose values grow by a constant each round grows by
        // rows, each a step PostgreSQL cancels; one that grows faster is read
        // as growing without bound.
        if (round >= 8) {
            if (grew > step)
                sizes.largest = kUnbounded;
            break;
        }
        step = grew;
        sizes.column = std::min(column, kUnbounded);
    }
    if (!sizes.unsized.empty()) {
        error = "The statement may call " + sizes.unsized +
                " only with constant sizes (a count, a length, the dimensions, the widths): PostgreSQL holds each "
                "value whole";
        return false;
    }
    if (sizes.largest > kMaxMadeValue) {
        error = "The statement may not make a value of more than " + std::to_string(kMaxMadeValue) + " bytes (" +
                sizes.largestBy + " could make " + Bytes(sizes.largest) + "): PostgreSQL holds each value whole";
        return false;
    }
    if (sizes.gatheredItem > kMaxGatheredItem) {
        error = "The statement may not gather values of more than " + std::to_string(kMaxGatheredItem) +
                " bytes with " + sizes.gatheredBy + " (they could be " + Bytes(sizes.gatheredItem) +
                "): PostgreSQL holds what it gathers whole";
        return false;
    }
    if (sizes.made > double(kMaxRowReads)) {
        error = "The statement's calls may not make more than " + std::to_string(kMaxRowReads) +
                " bytes in one row (" + sizes.largestBy + " could make " + Bytes(sizes.largest) +
                "): PostgreSQL holds one row's values together";
        return false;
    }
    if (sizes.reads > double(kMaxRowReads)) {
        error = "The statement's calls may not read more than " + std::to_string(kMaxRowReads) +
                " bytes in one row (" + sizes.readsBy + " could read " + Bytes(sizes.readsByMost) +
                "): PostgreSQL could not stop one row's calls at the time limit";
        return false;
    }
    if (sizes.numericWork > double(kMaxNumericWork)) {
        error = "The statement's numeric arithmetic may not take more than " + std::to_string(kMaxNumericWork) +
                " digit products in one row (" + sizes.numericBy + " could take " +
                Bytes(Capped(sizes.numericByMost)) +
                "): PostgreSQL could not stop one row's calls at the time limit";
        return false;
    }
    return true;
}

// Every call, type and name of the tree checked, and the calls counted.
void Visit(const Node& tree, Walk& walk)
{
    EachField(tree, [&](std::string_view key, const Node& value, const Node& object) {
        if (key == "FuncCall") {
            ++walk.calls;
            walk.functions.push_back(LastName(value, "funcname"));
            CheckCall(walk.functions.back(), value, walk);
        } else if (key == "A_Expr") {
            ++walk.calls;
            CheckExpression(value, walk);
        } else if (key == "SubLink") {
            CheckSubLink(value, walk);
        } else if (key == "TypeCast") {
            ++walk.calls;
        } else if (key == "typeName") {
            // A cast's (with the value it casts) or a column definition's.
            Node from;
            const bool cast = Member(object, "arg", from);
            CheckType(value, cast ? &from : nullptr, walk);
        } else if (key == "ColumnRef") {
            CheckColumnRef(value, walk);
        } else if (key == "A_Indirection") {
            CheckIndirection(value, walk);
        } else if (key == "RangeTableFunc" || key == "XmlSerialize" || key == "XmlExpr") {
            CheckXml(key, value, walk);
        } else if (key == "intoClause" || key == "lockingClause" || key == "InsertStmt" || key == "UpdateStmt" ||
                   key == "DeleteStmt" || key == "MergeStmt") {
            walk.writes = true;
        }
    });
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

namespace {

// The statement read over the tables; false with the reason (the error a
// caller sees) where the grammar does not read it or makes of it anything
// but one reading statement.
bool Read(const std::string& statement, const ReaderTables* tables, Walk& walk, std::string& error)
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
    walk.tables = tables;
    CollectCtes(body, walk);
    CollectBindings(body, walk);
    Visit(body, walk);
    if (walk.refusal.empty())
        CheckSizes(body, walk, walk.sizeRefusal);
    return true;
}

} // namespace

bool CalledFunctions(const std::string& statement, std::vector<std::string>& functions, std::string& error)
{
    simdjson::dom::parser parser;
    Node tree;
    if (!Parse(statement, parser, tree, error))
        return false;
    Walk walk;
    CollectCtes(tree, walk);
    CollectBindings(tree, walk);
    Visit(tree, walk);
    functions = std::move(walk.functions);
    return true;
}

bool CheckReaderStatement(const std::string& statement, const ReaderTables& tables, std::string& runnable,
                          std::string& error)
{
    Walk walk;
    if (!Read(statement, &tables, walk, error))
        return false;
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
    if (!walk.sizeRefusal.empty()) {
        error = walk.sizeRefusal;
        return false;
    }
    if (walk.calls > kMaxReaderCalls) {
        error = "The statement may not make more than " + std::to_string(kMaxReaderCalls) +
                " calls (functions, operators and casts): PostgreSQL could not stop one row's calls at the time limit";
        return false;
    }
    // The group's table, not pg_catalog's relation of the same name, is
    // what the statement reads by it.
    runnable = statement;
    std::sort(walk.shadowedAt.rbegin(), walk.shadowedAt.rend());
    const std::string schema = QuoteIdentifier(tables.schema) + ".";
    for (const size_t at : walk.shadowedAt)
        if (at <= runnable.size())
            runnable.insert(at, schema);
    return true;
}

bool CheckReaderStatement(const std::string& statement, std::string& error)
{
    std::string runnable;
    return CheckReaderStatement(statement, ReaderTables{}, runnable, error);
}

} // namespace DataServer
