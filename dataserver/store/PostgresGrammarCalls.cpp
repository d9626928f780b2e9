// The table of what a reader's statement may call on PostgreSQL.
#include "dataserver/store/PostgresGrammarCalls.h"

#include "dataserver/store/DataStore.h"
#include "dataserver/store/PostgresGrammar.h"
#include "dataserver/store/PostgresGrammarTree.h"

#include <algorithm>
#include <array>

namespace DataServer {

namespace Grammar {

namespace {

// The operators whose unsafe pairs of types the guard schema shadows.
constexpr std::string_view kShadowedOperators[] = {"-"};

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

} // namespace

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
// characters.
//
// Each row: the name, how its cost grows, what it makes of its arguments,
// the digits of the number it gives, and how it reads its arguments (see
// PostgresGrammarCalls.h).
// The table in a namespace of its own: its rows name the enumerators alone.
namespace functionTable {

using enum Cost;
using enum Makes;
using enum Digits;
using enum Reads;

constexpr ReaderFunction kReaderFunctions[] = {
    // Aggregates and window functions.
    {"count",                      Linear,       Number,      AsBytes,  Whole},
    {"sum",                        Linear,       Sum,         Kept,     Whole},
    {"avg",                        Linear,       Sum,         Scaled,   Whole},
    {"min",                        Linear,       Sum,         Kept,     Whole},
    {"max",                        Linear,       Sum,         Kept,     Whole},
    {"bool_and",                   Linear,       Sum,         AsBytes,  Whole},
    {"bool_or",                    Linear,       Sum,         AsBytes,  Whole},
    {"every",                      Linear,       Sum,         AsBytes,  Whole},
    {"bit_and",                    Linear,       Sum,         AsBytes,  Whole},
    {"bit_or",                     Linear,       Sum,         AsBytes,  Whole},
    {"bit_xor",                    Linear,       Sum,         AsBytes,  Whole},
    {"stddev",                     Linear,       Sum,         AsBytes,  Whole},
    {"stddev_pop",                 Linear,       Sum,         AsBytes,  Whole},
    {"stddev_samp",                Linear,       Sum,         AsBytes,  Whole},
    {"variance",                   Linear,       Sum,         AsBytes,  Whole},
    {"var_pop",                    Linear,       Sum,         AsBytes,  Whole},
    {"var_samp",                   Linear,       Sum,         AsBytes,  Whole},
    {"corr",                       Linear,       Sum,         AsBytes,  Whole},
    {"covar_pop",                  Linear,       Sum,         AsBytes,  Whole},
    {"covar_samp",                 Linear,       Sum,         AsBytes,  Whole},
    {"regr_avgx",                  Linear,       Sum,         AsBytes,  Whole},
    {"regr_avgy",                  Linear,       Sum,         AsBytes,  Whole},
    {"regr_count",                 Linear,       Sum,         AsBytes,  Whole},
    {"regr_intercept",             Linear,       Sum,         AsBytes,  Whole},
    {"regr_r2",                    Linear,       Sum,         AsBytes,  Whole},
    {"regr_slope",                 Linear,       Sum,         AsBytes,  Whole},
    {"regr_sxx",                   Linear,       Sum,         AsBytes,  Whole},
    {"regr_sxy",                   Linear,       Sum,         AsBytes,  Whole},
    {"regr_syy",                   Linear,       Sum,         AsBytes,  Whole},
    {"string_agg",                 Linear,       Gathered,    AsBytes,  Whole},
    {"array_agg",                  Linear,       Gathered,    AsBytes,  Whole},
    {"json_agg",                   Linear,       Gathered,    AsBytes,  Whole},
    {"jsonb_agg",                  Linear,       Gathered,    AsBytes,  Whole},
    {"json_object_agg",            Linear,       Gathered,    AsBytes,  Whole},
    {"jsonb_object_agg",           Linear,       Gathered,    AsBytes,  Whole},
    {"percentile_cont",            Linear,       Sum,         AsBytes,  Whole},
    {"percentile_disc",            Linear,       Sum,         AsBytes,  Whole},
    {"mode",                       Linear,       Sum,         AsBytes,  Whole},
    {"row_number",                 Linear,       Sum,         AsBytes,  Whole},
    {"rank",                       Linear,       Sum,         AsBytes,  Whole},
    {"dense_rank",                 Linear,       Sum,         AsBytes,  Whole},
    {"percent_rank",               Linear,       Sum,         AsBytes,  Whole},
    {"cume_dist",                  Linear,       Sum,         AsBytes,  Whole},
    {"ntile",                      Linear,       Sum,         AsBytes,  Whole},
    {"lag",                        Linear,       Sum,         AsBytes,  Whole},
    {"lead",                       Linear,       Sum,         AsBytes,  Whole},
    {"first_value",                Linear,       Sum,         AsBytes,  Whole},
    {"last_value",                 Linear,       Sum,         AsBytes,  Whole},
    {"nth_value",                  Linear,       Sum,         AsBytes,  Whole},
    // Arithmetic.
    {"abs",                        Linear,       Sum,         Kept,     Whole},
    {"cbrt",                       Linear,       Sum,         AsBytes,  Whole},
    {"ceil",                       Linear,       Sum,         Kept,     Whole},
    {"ceiling",                    Linear,       Sum,         Kept,     Whole},
    {"degrees",                    Linear,       Sum,         AsBytes,  Whole},
    {"div",                        Linear,       Sum,         Product,  Whole},
    {"exp",                        Linear,       Sum,         Square,   Whole},
    {"floor",                      Linear,       Sum,         Kept,     Whole},
    {"ln",                         Linear,       Sum,         Square,   Whole},
    {"log",                        Linear,       Sum,         Product,  Whole},
    {"log10",                      Linear,       Sum,         Square,   Whole},
    {"min_scale",                  Linear,       Sum,         AsBytes,  Whole},
    {"mod",                        Linear,       Sum,         Product,  Whole},
    {"pi",                         Linear,       Sum,         AsBytes,  Whole},
    {"power",                      Linear,       Sum,         Product,  Whole},
    {"pow",                        Linear,       Sum,         Product,  Whole},
    {"radians",                    Linear,       Sum,         AsBytes,  Whole},
    {"round",                      Linear,       Sum,         Scaled,   Whole},
    {"scale",                      Linear,       Sum,         AsBytes,  Whole},
    {"sign",                       Linear,       Sum,         AsBytes,  Whole},
    {"sqrt",                       Linear,       Sum,         Square,   Whole},
    {"trim_scale",                 Linear,       Sum,         AsBytes,  Whole},
    {"trunc",                      Linear,       Sum,         Scaled,   Whole},
    {"width_bucket",               Linear,       Sum,         AsBytes,  Whole},
    {"random",                     Linear,       Sum,         AsBytes,  Whole},
    {"acos",                       Linear,       Sum,         AsBytes,  Whole},
    {"acosd",                      Linear,       Sum,         AsBytes,  Whole},
    {"asin",                       Linear,       Sum,         AsBytes,  Whole},
    {"asind",                      Linear,       Sum,         AsBytes,  Whole},
    {"atan",                       Linear,       Sum,         AsBytes,  Whole},
    {"atand",                      Linear,       Sum,         AsBytes,  Whole},
    {"atan2",                      Linear,       Sum,         AsBytes,  Whole},
    {"atan2d",                     Linear,       Sum,         AsBytes,  Whole},
    {"cos",                        Linear,       Sum,         AsBytes,  Whole},
    {"cosd",                       Linear,       Sum,         AsBytes,  Whole},
    {"cot",                        Linear,       Sum,         AsBytes,  Whole},
    {"cotd",                       Linear,       Sum,         AsBytes,  Whole},
    {"sin",                        Linear,       Sum,         AsBytes,  Whole},
    {"sind",                       Linear,       Sum,         AsBytes,  Whole},
    {"tan",                        Linear,       Sum,         AsBytes,  Whole},
    {"tand",                       Linear,       Sum,         AsBytes,  Whole},
    {"sinh",                       Linear,       Sum,         AsBytes,  Whole},
    {"cosh",                       Linear,       Sum,         AsBytes,  Whole},
    {"tanh",                       Linear,       Sum,         AsBytes,  Whole},
    {"asinh",                      Linear,       Sum,         AsBytes,  Whole},
    {"acosh",                      Linear,       Sum,         AsBytes,  Whole},
    {"atanh",                      Linear,       Sum,         AsBytes,  Whole},
    // Conversions by a type's name, and conditionals.
    {"text",                       Linear,       Sum,         AsBytes,  Whole},
    {"date",                       Linear,       Sum,         AsBytes,  Whole},
    {"numeric",                    Linear,       Sum,         AsBytes,  Whole},
    {"int2",                       Linear,       Sum,         AsBytes,  Whole},
    {"int4",                       Linear,       Sum,         AsBytes,  Whole},
    {"int8",                       Linear,       Sum,         AsBytes,  Whole},
    {"float4",                     Linear,       Sum,         AsBytes,  Whole},
    {"float8",                     Linear,       Sum,         AsBytes,  Whole},
    {"bool",                       Linear,       Sum,         AsBytes,  Whole},
    {"num_nulls",                  Linear,       Number,      AsBytes,  Whole},
    {"num_nonnulls",               Linear,       Number,      AsBytes,  Whole},
    // Texts: linear in their input, or sized by a constant the guard bounds
    // (repeat, lpad, rpad, format's widths: see kMaxMadeValue). Not normalize
    // and IS NORMALIZED: they reorder a run of combining marks one swap at
    // a time, the square of its length where no cancel reaches.
    {"length",                     Linear,       Number,      AsBytes,  Whole},
    {"char_length",                Linear,       Number,      AsBytes,  Whole},
    {"character_length",           Linear,       Number,      AsBytes,  Whole},
    {"octet_length",               Linear,       Number,      AsBytes,  Whole},
    {"bit_length",                 Linear,       Number,      AsBytes,  Whole},
    {"lower",                      Linear,       Doubled,     AsBytes,  Whole},
    {"upper",                      Linear,       Doubled,     AsBytes,  Whole},
    {"initcap",                    Linear,       Doubled,     AsBytes,  Whole},
    {"substr",                     Linear,       Sum,         AsBytes,  Whole},
    {"substring",                  Linear,       Sum,         AsBytes,  Whole},
    {"left",                       Linear,       Sum,         AsBytes,  Whole},
    {"right",                      Linear,       Sum,         AsBytes,  Whole},
    {"concat",                     Linear,       Sum,         AsBytes,  Whole},
    {"concat_ws",                  Linear,       JoinedWith,  AsBytes,  Whole},
    {"reverse",                    Linear,       Sum,         AsBytes,  Whole},
    {"overlay",                    Linear,       Sum,         AsBytes,  Whole},
    {"repeat",                     Linear,       Repeat,      AsBytes,  Whole},
    {"lpad",                       Linear,       Pad,         AsBytes,  Whole},
    {"rpad",                       Linear,       Pad,         AsBytes,  Whole},
    {"ascii",                      Linear,       Number,      AsBytes,  Whole},
    {"chr",                        Linear,       Character,   AsBytes,  Whole},
    {"to_hex",                     Linear,       Sum,         AsBytes,  Whole},
    {"md5",                        Linear,       Number,      AsBytes,  Whole},
    {"sha224",                     Linear,       Number,      AsBytes,  Whole},
    {"sha256",                     Linear,       Number,      AsBytes,  Whole},
    {"sha384",                     Linear,       Number,      AsBytes,  Whole},
    {"sha512",                     Linear,       Number,      AsBytes,  Whole},
    {"encode",                     Linear,       Escaped,     AsBytes,  Whole},
    {"decode",                     Linear,       Sum,         AsBytes,  Whole},
    {"convert_from",               Linear,       Escaped,     AsBytes,  Whole},
    {"convert_to",                 Linear,       Escaped,     AsBytes,  Whole},
    {"unistr",                     Linear,       Sum,         AsBytes,  Whole},
    {"quote_ident",                Linear,       Doubled,     AsBytes,  Whole},
    {"quote_literal",              Linear,       Doubled,     AsBytes,  Whole},
    {"quote_nullable",             Linear,       Doubled,     AsBytes,  Whole},
    {"format",                     Linear,       Format,      AsBytes,  Whole},
    {"starts_with",                Linear,       Number,      AsBytes,  Whole},
    {"to_char",                    Linear,       CharOf,      AsBytes,  Whole},
    {"to_number",                  Linear,       Sum,         AsBytes,  Whole},
    {"array_to_string",            Linear,       ArrayText,   AsBytes,  Whole},
    {"pg_collation_for",           Linear,       Sum,         AsBytes,  Whole},
    {"similar_to_escape",          Linear,       Sum,         AsBytes,  Whole},
    {"regexp_replace",             Linear,       Replaced,    AsBytes,  Whole},
    {"regexp_match",               Linear,       Elements,    AsBytes,  Whole},
    {"regexp_matches",             Linear,       Elements,    AsBytes,  Whole},
    {"regexp_split_to_array",      Linear,       Elements,    AsBytes,  Whole},
    {"regexp_split_to_table",      Linear,       Sum,         AsBytes,  Whole},
    {"regexp_count",               Linear,       Number,      AsBytes,  Whole},
    {"regexp_instr",               Linear,       Number,      AsBytes,  Whole},
    {"regexp_like",                Linear,       Number,      AsBytes,  Whole},
    {"regexp_substr",              Linear,       Sum,         AsBytes,  Whole},
    {"btrim",                      ShortSecond,  Sum,         AsBytes,  Whole},
    {"ltrim",                      ShortSecond,  Sum,         AsBytes,  Whole},
    {"rtrim",                      ShortSecond,  Sum,         AsBytes,  Whole},
    {"translate",                  ShortSecond,  Translated,  AsBytes,  Whole},
    {"strpos",                     ShortSecond,  Number,      AsBytes,  Whole},
    {"position",                   ShortSecond,  Number,      AsBytes,  Whole},
    {"replace",                    ShortSecond,  Replaced,    AsBytes,  Whole},
    {"split_part",                 ShortSecond,  Sum,         AsBytes,  Whole},
    {"string_to_array",            ShortSecond,  Elements,    AsBytes,  Whole},
    {"string_to_table",            ShortSecond,  Sum,         AsBytes,  Whole},
    // Dates and times.
    {"now",                        Linear,       Sum,         AsBytes,  Whole},
    {"clock_timestamp",            Linear,       Sum,         AsBytes,  Whole},
    {"statement_timestamp",        Linear,       Sum,         AsBytes,  Whole},
    {"transaction_timestamp",      Linear,       Sum,         AsBytes,  Whole},
    {"timeofday",                  Linear,       Sum,         AsBytes,  Whole},
    {"age",                        Linear,       Sum,         AsBytes,  Whole},
    {"date_part",                  Linear,       Sum,         AsBytes,  Whole},
    {"date_trunc",                 Linear,       Sum,         AsBytes,  Whole},
    {"date_bin",                   Linear,       Sum,         AsBytes,  Whole},
    {"extract",                    Linear,       Sum,         AsBytes,  Whole},
    {"isfinite",                   Linear,       Sum,         AsBytes,  Whole},
    {"justify_days",               Linear,       Sum,         AsBytes,  Whole},
    {"justify_hours",              Linear,       Sum,         AsBytes,  Whole},
    {"justify_interval",           Linear,       Sum,         AsBytes,  Whole},
    {"make_date",                  Linear,       Sum,         AsBytes,  Whole},
    {"make_time",                  Linear,       Sum,         AsBytes,  Whole},
    {"make_timestamp",             Linear,       Sum,         AsBytes,  Whole},
    {"make_timestamptz",           Linear,       Sum,         AsBytes,  Whole},
    {"make_interval",              Linear,       Sum,         AsBytes,  Whole},
    {"to_date",                    Linear,       Sum,         AsBytes,  Whole},
    {"to_timestamp",               Linear,       Sum,         AsBytes,  Whole},
    {"timezone",                   Linear,       Sum,         AsBytes,  Whole},
    {"overlaps",                   Linear,       Sum,         AsBytes,  Whole},
    {"generate_series",            Linear,       Sum,         AsBytes,  Whole},
    // Arrays and jsonb.
    {"array_length",               Linear,       Number,      AsBytes,  Header},
    {"cardinality",                Linear,       Number,      AsBytes,  Header},
    {"array_lower",                Linear,       Sum,         AsBytes,  Header},
    {"array_upper",                Linear,       Sum,         AsBytes,  Header},
    {"array_ndims",                Linear,       Sum,         AsBytes,  Header},
    {"array_dims",                 Linear,       Sum,         AsBytes,  Header},
    {"array_position",             Linear,       Sum,         AsBytes,  Whole},
    {"array_positions",            Linear,       Sum,         AsBytes,  Whole},
    {"array_remove",               Linear,       Sum,         AsBytes,  Whole},
    {"array_replace",              Linear,       Sum,         AsBytes,  Whole},
    {"array_append",               Linear,       Sum,         AsBytes,  Whole},
    {"array_prepend",              Linear,       Sum,         AsBytes,  Whole},
    {"array_cat",                  Linear,       Sum,         AsBytes,  Whole},
    {"array_fill",                 Linear,       Fill,        AsBytes,  Whole},
    {"trim_array",                 Linear,       Sum,         AsBytes,  Whole},
    {"unnest",                     Linear,       Sum,         AsBytes,  ByRow},
    {"generate_subscripts",        Linear,       Sum,         AsBytes,  ByRow},
    {"to_json",                    Linear,       Escaped,     AsBytes,  Whole},
    {"to_jsonb",                   Linear,       JsonbOf,     AsBytes,  Whole},
    {"row_to_json",                Linear,       Escaped,     AsBytes,  Whole},
    {"array_to_json",              Linear,       Escaped,     AsBytes,  Whole},
    {"json_build_object",          Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_build_object",         Linear,       Jsonb,       AsBytes,  Whole},
    {"json_build_array",           Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_build_array",          Linear,       Jsonb,       AsBytes,  Whole},
    {"json_array_length",          Linear,       Number,      AsBytes,  Whole},
    {"jsonb_array_length",         Linear,       Number,      AsBytes,  Header},
    {"json_typeof",                Linear,       Number,      AsBytes,  Whole},
    {"jsonb_typeof",               Linear,       Number,      AsBytes,  Header},
    {"json_extract_path",          Linear,       Sum,         AsBytes,  Whole},
    {"json_extract_path_text",     Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_extract_path",         Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_extract_path_text",    Linear,       Sum,         AsBytes,  Whole},
    {"json_array_elements",        Linear,       Sum,         AsBytes,  Whole},
    {"json_array_elements_text",   Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_array_elements",       Linear,       Sum,         AsBytes,  ByRow},
    {"jsonb_array_elements_text",  Linear,       Sum,         AsBytes,  ByRow},
    {"json_each",                  Linear,       Sum,         AsBytes,  Whole},
    {"json_each_text",             Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_each",                 Linear,       Sum,         AsBytes,  ByRow},
    {"jsonb_each_text",            Linear,       Sum,         AsBytes,  ByRow},
    {"json_object_keys",           Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_object_keys",          Linear,       Sum,         AsBytes,  ByRow},
    {"jsonb_pretty",               Linear,       Escaped,     AsBytes,  Whole},
    {"json_strip_nulls",           Linear,       Sum,         AsBytes,  Whole},
    {"jsonb_strip_nulls",          Linear,       Jsonb,       AsBytes,  Whole},
    {"arraycontains",              ShortEither,  Sum,         AsBytes,  Whole},
    {"arraycontained",             ShortEither,  Sum,         AsBytes,  Whole},
    {"arrayoverlap",               ShortEither,  Sum,         AsBytes,  Whole},
    {"jsonb_contains",             ShortEither,  Sum,         AsBytes,  Whole},
    {"jsonb_contained",            ShortEither,  Sum,         AsBytes,  Whole},
    {"jsonb_exists_any",           ShortEither,  Sum,         AsBytes,  Whole},
    {"jsonb_exists_all",           ShortEither,  Sum,         AsBytes,  Whole},
    // What the session and the catalogs say (the server gives a statement
    // its values as settings: current_setting reads them).
    {"current_setting",            Linear,       Sum,         AsBytes,  Whole},
    {"current_database",           Linear,       Sum,         AsBytes,  Whole},
    {"current_schema",             Linear,       Sum,         AsBytes,  Whole},
    {"pg_typeof",                  Linear,       Number,      AsBytes,  Header},
    {"format_type",                Linear,       Sum,         AsBytes,  Whole},
    {"pg_relation_size",           Linear,       Sum,         AsBytes,  Whole},
    {"pg_table_size",              Linear,       Sum,         AsBytes,  Whole},
    {"pg_total_relation_size",     Linear,       Sum,         AsBytes,  Whole},
    {"pg_size_pretty",             Linear,       Sum,         AsBytes,  Whole},
    // A value's stored size and a path's or polygon's count of points, read
    // off the value's header.
    {"pg_column_size",             Linear,       Number,      AsBytes,  Header},
    {"npoints",                    Linear,       Sum,         AsBytes,  Header},
    {"gen_random_uuid",            Linear,       Sum,         AsBytes,  Whole},
    {"pg_backend_pid",             Linear,       Sum,         AsBytes,  Whole},
    // A wait that ends at the time limit.
    {"pg_sleep",                   Linear,       Sum,         AsBytes,  Whole},
};

} // namespace functionTable

std::span<const ReaderFunction> ReaderFunctions() { return functionTable::kReaderFunctions; }

// The operators by name, whatever their types: each one's cost is linear
// for every pair of types PostgreSQL has it for, but `-` of jsonb and a
// list of keys, which is the product of the two; the store's guard schema
// gives that pair an operator of its own that refuses it (search_path has
// it before pg_catalog), so `-` runs only unqualified. Geometric distances
// and intersections (<->, ?#, ##), text search and jsonpath matches are not
// listed: over paths and polygons they compute the product of the points.
std::span<const ReaderOperator> ReaderOperators()
{
    using enum Cost;
    static constexpr ReaderOperator kReaderOperators[] = {
        {"+", Linear}, {"-", Linear}, {"*", Linear}, {"/", Linear}, {"%", Linear}, {"^", Linear}, {"@", Linear},
        {"|/", Linear}, {"||/", Linear}, {"&", Linear}, {"|", Linear}, {"#", Linear}, {"~", Linear}, {"<<", Linear},
        {">>", Linear}, {"=", Linear}, {"<>", Linear}, {"!=", Linear}, {"<", Linear}, {">", Linear}, {"<=", Linear},
        {">=", Linear}, {"||", Linear}, {"~~", Linear}, {"!~~", Linear}, {"~~*", Linear}, {"!~~*", Linear},
        {"~*", Linear}, {"!~", Linear}, {"!~*", Linear}, {"^@", Linear}, {"->", Linear}, {"->>", Linear},
        {"#>", Linear}, {"#>>", Linear}, {"?", Linear}, {"between", Linear}, {"not between", Linear},
        {"between symmetric", Linear}, {"not between symmetric", Linear}, {"@>", ShortEither}, {"<@", ShortEither},
        {"&&", ShortEither}, {"?|", ShortEither}, {"?&", ShortEither},
    };
    return kReaderOperators;
}

const ReaderFunction* ListedFunction(std::string_view name)
{
    const std::span<const ReaderFunction> functions = ReaderFunctions();
    const auto found = std::find_if(functions.begin(), functions.end(),
                                    [&](const ReaderFunction& call) { return call.name == name; });
    return found == functions.end() ? nullptr : &*found;
}

const ReaderOperator* ListedOperator(std::string_view name)
{
    const std::span<const ReaderOperator> operators = ReaderOperators();
    const auto found = std::find_if(operators.begin(), operators.end(),
                                    [&](const ReaderOperator& call) { return call.name == name; });
    return found == operators.end() ? nullptr : &*found;
}

bool ComparingOperator(std::string_view name)
{
    static constexpr std::string_view kComparing[] = {
        "=", "<>", "!=", "<", ">", "<=", ">=", "~~", "!~~", "~~*", "!~~*", "~", "~*", "!~", "!~*", "^@",
        "?", "?|", "?&", "@>", "<@", "&&",
    };
    return Lists(std::begin(kComparing), std::end(kComparing), name);
}

bool OrderingOperator(std::string_view name)
{
    static constexpr std::string_view kOrdering[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
    return Lists(std::begin(kOrdering), std::end(kOrdering), name);
}

bool SetReturning(std::string_view name)
{
    static constexpr std::string_view kSets[] = {
        "generate_series", "generate_subscripts", "unnest", "regexp_matches", "regexp_split_to_table",
        "string_to_table", "json_array_elements", "json_array_elements_text", "jsonb_array_elements",
        "jsonb_array_elements_text", "json_each", "json_each_text", "jsonb_each", "jsonb_each_text",
        "json_object_keys", "jsonb_object_keys",
    };
    return Lists(std::begin(kSets), std::end(kSets), name);
}

bool ShadowedOperator(std::string_view name)
{
    return Lists(std::begin(kShadowedOperators), std::end(kShadowedOperators), name);
}
bool ReaderType(std::string_view name)
{
    return Lists(std::begin(kReaderTypes), std::end(kReaderTypes), name);
}
bool TypeFromShortValue(std::string_view name)
{
    return Lists(std::begin(kTypesFromConstants), std::end(kTypesFromConstants), name);
}
bool OtherType(std::string_view name)
{
    return Lists(std::begin(kOtherTypes), std::end(kOtherTypes), name);
}

namespace {

// Functions that take, keep or leave something beyond the statement: locks
// on keys every session of the database shares, notifications, settings
// that would outlive the statement or lift its time limit, transaction ids,
// signals to other backends, sequences, large objects, snapshots, and those
// that run a query given as text (which no parse here could look into).
constexpr std::array<std::string_view, 22> kRefusedFunctions = {
    "pg_notify", "set_config", "query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema",
    "cursor_to_xml", "cursor_to_xmlschema", "ts_stat", "ts_rewrite", "pg_cancel_backend", "pg_terminate_backend",
    "pg_export_snapshot", "pg_logical_emit_message", "nextval", "setval", "pg_reload_conf", "pg_rotate_logfile",
    "pg_switch_wal", "pg_create_restore_point", "pg_promote", "pg_import_system_collations",
    "pg_log_backend_memory_contexts"};
constexpr std::array<std::string_view, 10> kRefusedPrefixes = {
    "pg_advisory_", "pg_try_advisory_", "txid_", "pg_current_xact_id", "lo_", "dblink", "pg_stat_reset",
    "pg_replication_", "pg_create_", "pg_drop_"};

} // namespace

} // namespace Grammar

bool ReaderMayNotCall(const std::string& function)
{
    const std::string name = LowerAscii(function);
    const auto& refused = Grammar::kRefusedFunctions;
    if (std::find(refused.begin(), refused.end(), name) != refused.end())
        return true;
    return std::any_of(Grammar::kRefusedPrefixes.begin(), Grammar::kRefusedPrefixes.end(),
                       [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
}

} // namespace DataServer
