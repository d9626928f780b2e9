// The reader's statement as PostgreSQL's parser sees it: libpg_query gives
// the parse tree as JSON, read by simdjson and walked here for the
// statement's kind and every function and operator it calls, each checked
// against what a reader may call.
#include "dataserver/store/PostgresGrammar.h"

#include "dataserver/store/DataStore.h"
#include "dataserver/store/PostgresGrammarCalls.h"
#include "dataserver/store/PostgresGrammarNames.h"
#include "dataserver/store/PostgresGrammarSizes.h"
#include "dataserver/store/PostgresGrammarTree.h"

#include <pg_query.h>

#include <algorithm>
#include <string_view>

namespace DataServer {

namespace Grammar {

namespace {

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

std::string NotAllowed(const std::string& name)
{
    return "The statement is refused: a reader may not call " + name + " on PostgreSQL";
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

std::string NotAType(const std::string& name)
{
    return "The statement is refused: a reader may not make a value of type " + name + " on PostgreSQL";
}

// A value the statement cannot make long: a constant of its own of at most
// kMaxReadConstant characters, a value the server gives it, or a cast of
// such; for an array of another type, any ARRAY[...] too (its elements are
// read one by one as their type's, it holds as many as the statement
// writes).
bool ShortSource(const Node& node, bool arrayOfScalars)
{
    const Descent descent;
    if (descent.TooDeep())
        return false;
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
    if (!ReaderType(name)) {
        Refuse(walk, NotAType(shown));
        return;
    }
    const bool document = TypeFromShortValue(name);
    // A stored cell is at most MiniFrad::MaxTextLength bytes: its document
    // parses within that bound.
    Node ref;
    const bool storedCell = from && Member(*from, "ColumnRef", ref) && StoredColumn(walk, ref);
    const bool made = from && (ShortSource(*from, array && !document) || (document && !array && storedCell));
    if ((array || document) && !made)
        Refuse(walk, "The statement is refused: a reader may make a value of type " + shown +
                         " on PostgreSQL only from a constant of at most " + std::to_string(kMaxReadConstant) +
                         " characters" + (document && !array ? " or a stored cell" : ""));
}

// A name PostgreSQL reads as a call f(x) of what it is selected from.
void FieldCall(const std::string& name, Walk& walk)
{
    if (name.empty())
        return;
    walk.callWeight += kCallWeight;
    walk.functions.push_back(LowerAscii(name));
    // A name with capitals (quoted so) names no function of pg_catalog's.
    if (LowerAscii(name) != name)
        return;
    if (!ReaderMayNotCall(name) && !ListedFunction(name))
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
    const ReaderFunction* listed = ListedFunction(name);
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
    const ReaderOperator* listed = ListedOperator(name);
    const bool shadowed = ShadowedOperator(name);
    if (!listed || (shadowed && qualified != name)) {
        Refuse(walk, NotAllowed(qualified == name ? name : "OPERATOR(" + qualified + ")"));
        return;
    }
    if (listed->cost != Cost::Linear && !bounded)
        Refuse(walk, ProductRefusal("use the operator " + name + " unless one of its sides is"));
}

// The forms of an expression the guard reads (each sized by its own rule).
constexpr std::string_view kExpressionForms[] = {
    "AEXPR_OP", "AEXPR_OP_ANY", "AEXPR_OP_ALL", "AEXPR_DISTINCT", "AEXPR_NOT_DISTINCT", "AEXPR_NULLIF",
    "AEXPR_IN", "AEXPR_LIKE", "AEXPR_ILIKE", "AEXPR_SIMILAR", "AEXPR_BETWEEN", "AEXPR_NOT_BETWEEN",
    "AEXPR_BETWEEN_SYM", "AEXPR_NOT_BETWEEN_SYM",
};

// An operator over ANY or ALL applies to each element or row; PostgreSQL
// takes only one that gives true or false there.
void CheckElementwise(const std::string& name, const std::string& form, Walk& walk)
{
    if (!ComparingOperator(name))
        Refuse(walk, "The statement is refused: a reader may not use " + name + " with " + form +
                         " on PostgreSQL (only an operator that gives true or false)");
}

void CheckExpression(const Node& expression, Walk& walk)
{
    const std::string kind = RawMember(expression, "kind");
    if (!Lists(std::begin(kExpressionForms), std::end(kExpressionForms), kind)) {
        Refuse(walk, "The statement is refused: a reader's statement may not hold the expression " +
                         (kind.empty() ? std::string("of no kind") : kind) + " on PostgreSQL");
        return;
    }
    Node left, right;
    const bool bounded = (Member(expression, "lexpr", left) && ShortConstant(left)) ||
                         (Member(expression, "rexpr", right) && ShortConstant(right));
    CheckOperator(expression, "name", bounded, walk);
    if (kind == "AEXPR_OP_ANY" || kind == "AEXPR_OP_ALL")
        CheckElementwise(LastName(expression, "name"), kind == "AEXPR_OP_ANY" ? "ANY" : "ALL", walk);
}

// `x op ANY (SELECT ...)` and its ALL and row forms: the operator over every
// row of the subquery, whose side is never a constant.
void CheckSubLink(const Node& link, Walk& walk)
{
    Node names, tested;
    if (!Member(link, "operName", names))
        return; // IN, EXISTS, a scalar or an ARRAY subquery: no operator of the reader's
    CheckOperator(link, "operName", Member(link, "testexpr", tested) && ShortConstant(tested), walk);
    const std::string type = RawMember(link, "subLinkType");
    if (type == "ANY_SUBLINK" || type == "ALL_SUBLINK")
        CheckElementwise(LastName(link, "operName"), type == "ANY_SUBLINK" ? "ANY" : "ALL", walk);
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

// The kinds of node the walk reads, each checked where it calls, names or
// makes something (a field's name starts in lower case, a kind's in upper).
// Any other kind is refused by its name, not sized as its parts.
constexpr std::string_view kReadKinds[] = {
    "SelectStmt", "ResTarget", "ColumnRef", "ParamRef", "A_Const", "A_Expr", "A_Star", "A_Indices",
    "A_Indirection", "A_ArrayExpr", "FuncCall", "TypeCast", "TypeName", "CollateClause", "NamedArgExpr",
    "RowExpr", "SubLink", "CaseExpr", "CaseWhen", "CoalesceExpr", "MinMaxExpr", "NullTest", "BooleanTest",
    "BoolExpr", "SQLValueFunction", "GroupingFunc", "GroupingSet", "SortBy", "WindowDef", "RangeVar",
    "RangeSubselect", "RangeFunction", "JoinExpr", "Alias", "WithClause", "CommonTableExpr", "CTESearchClause",
    "CTECycleClause", "ColumnDef", "List", "String", "Integer", "Float", "Boolean", "BitString",
    // Refused where they are met, each by its own reason.
    "RangeTableFunc", "XmlSerialize", "XmlExpr", "IntoClause", "LockingClause", "InsertStmt", "UpdateStmt",
    "DeleteStmt", "MergeStmt",
};

bool ReadKind(std::string_view key)
{
    return key.empty() || !(key[0] >= 'A' && key[0] <= 'Z') ||
           std::find(std::begin(kReadKinds), std::end(kReadKinds), key) != std::end(kReadKinds);
}

// Every call, type and name of the tree checked, and the calls counted.
void Visit(const Node& tree, Walk& walk)
{
    EachField(tree, [&](std::string_view key, const Node& value, const Node& object) {
        if (!ReadKind(key))
            Refuse(walk, "The statement is refused: a reader's statement may not hold " + std::string(key) +
                             " on PostgreSQL");
        if (key == "FuncCall") {
            walk.callWeight += kCallWeight;
            walk.functions.push_back(LastName(value, "funcname"));
            CheckCall(walk.functions.back(), value, walk);
        } else if (key == "A_Expr") {
            walk.callWeight += kOperatorWeight;
            CheckExpression(value, walk);
        } else if (key == "SubLink") {
            CheckSubLink(value, walk);
        } else if (key == "TypeCast") {
            walk.callWeight += kCallWeight;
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
    Descent::Restart();
    CollectCtes(body, walk);
    CollectBindings(body, walk);
    Visit(body, walk);
    if (walk.refusal.empty() && !Descent::Overflowed())
        CheckSizes(body, walk, walk.sizeRefusal);
    if (Descent::Overflowed()) {
        error = TooDeepRefusal();
        return false;
    }
    return true;
}

} // namespace

} // namespace Grammar

bool CalledFunctions(const std::string& statement, std::vector<std::string>& functions, std::string& error)
{
    using namespace Grammar;
    simdjson::dom::parser parser;
    Node tree;
    if (!Parse(statement, parser, tree, error))
        return false;
    Walk walk;
    Descent::Restart();
    CollectCtes(tree, walk);
    CollectBindings(tree, walk);
    Visit(tree, walk);
    if (Descent::Overflowed()) {
        error = TooDeepRefusal();
        return false;
    }
    functions = std::move(walk.functions);
    return true;
}

bool CheckReaderStatement(const std::string& statement, const ReaderTables& tables, std::string& runnable,
                          std::string& error)
{
    using namespace Grammar;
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
    if (walk.callWeight > kMaxCallWeight) {
        error = "The statement may not make more than " + std::to_string(kMaxCallWeight / kCallWeight) +
                " calls (functions and casts; an operator weighs " + std::to_string(kOperatorWeight) + "/" +
                std::to_string(kCallWeight) +
                " of one): PostgreSQL could not stop one row's calls at the time limit";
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
