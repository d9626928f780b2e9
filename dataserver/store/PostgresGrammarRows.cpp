// The rows of a reader's statement's parts, from its text.
#include "dataserver/store/PostgresGrammarRows.h"

#include "dataserver/store/PostgresGrammarCalls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace DataServer::Grammar {

namespace {

// The int64_t(1) << 52 that CountedRounds gives as the size of every value, so a set made of a
// value of unknown size lands on this bound in Function and becomes uncounted.
constexpr double kUncountedSize = double(int64_t(1) << 52);

// The 1 leaves the other factor of a product as it is; what carries the answer is the uncounted
// flag, which Product and the UNION sum never clear.
RowCount Uncounted() { return RowCount{1, false, true}; }

// Counts multiply, while stored and uncounted stick once either side has them. Catalog relations
// are added up, so a join of two of them reaches 2 and is uncounted, and one beside a table of the
// group's stays at 1.
RowCount Product(const RowCount& a, const RowCount& b)
{
    const int catalogs = a.catalogs + b.catalogs;
    return RowCount{a.counted * b.counted, a.stored || b.stored, a.uncounted || b.uncounted || catalogs > 1,
                    catalogs};
}

// An integer constant as written, sign and all.
std::optional<int64_t> SignedConstant(const Node& node)
{
    // The value sits two levels down, an ival within an ival. A string or NULL constant has no
    // outer ival and gives nullopt, which callers must keep apart from a real 0.
    Node inner, value, number;
    int64_t out = 0;
    if (!Member(node, "A_Const", inner) || !Member(inner, "ival", value))
        return std::nullopt;
    if (!Member(value, "ival", number))
        return 0; // the parser leaves 0 out
    return number.get(out) == simdjson::SUCCESS ? std::optional<int64_t>(out) : std::nullopt;
}

// Counts rows by walking the parse tree: Select multiplies the items of FROM, Item sends each to
// its kind, and Relation comes back to Select through Cte. WHERE, ON and LIMIT are not read here,
// so a filter never lowers a count.
class RowReader {
public:
    // With a map from the caller, CTE counts are shared between readers and calls; without one
    // they live in m_own and go with the reader.
    RowReader(Walk& walk, const NodeSize& sizeOf, CteRows* ctes = nullptr)
        : m_walk(walk), m_sizeOf(sizeOf), m_ctes(ctes ? *ctes : m_own)
    {
    }

    RowCount Select(const Node& select, bool withResultSets)
    {
        const Descent descent;
        // Too deep a nesting gives no count rather than a partial one, which would look like a
        // real and small number.
        if (descent.TooDeep())
            return Uncounted();
        const std::string op = RawMember(select, "op");
        if (!op.empty() && op != "SETOP_NONE") {
            Node left, right;
            // Both branches are counted with their result sets whatever the caller passed, as
            // withResultSets is looked at only for a plain SELECT below.
            const RowCount l = Member(select, "larg", left) ? Select(left, true) : Uncounted();
            const RowCount r = Member(select, "rarg", right) ? Select(right, true) : Uncounted();
            if (op != "SETOP_UNION")
                return l; // INTERSECT and EXCEPT give the first branch's rows at most
            // The rows of a UNION add up: branches of 10 and 5 give 15. Catalogs take the larger
            // side instead of the sum, because the branches are not multiplied with each other and
            // one catalog in each is no product.
            return RowCount{l.counted + r.counted, l.stored || r.stored, l.uncounted || r.uncounted,
                            std::max(l.catalogs, r.catalogs)};
        }
        // VALUES (1), (2), (3) has three lists and so three rows; it has no FROM to read.
        const std::vector<Node> values = ListOf(select, "valuesLists");
        if (!values.empty())
            return RowCount{double(values.size()), false, false};
        RowCount rows;
        for (const Node& item : ListOf(select, "fromClause"))
            rows = Product(rows, Item(item));
        // Sets in the result columns multiply the rows of FROM: 10 rows with generate_series(1, 3)
        // selected make 30.
        return withResultSets ? Product(rows, Results(select)) : rows;
    }

    // The rows the sets of a SELECT's result columns return together.
    RowCount Results(const Node& select)
    {
        // generate_series(1, 3) beside generate_series(1, 4) counts as 12, though PostgreSQL steps
        // the two together and returns 4; the product errs on the high side.
        RowCount rows;
        for (const Node& target : ListOf(select, "targetList"))
            rows = Product(rows, Sets(target));
        return rows;
    }

private:
    RowCount Item(const Node& item)
    {
        const Descent descent;
        std::string_view kind;
        Node inner, query, select;
        if (descent.TooDeep() || !Kind(item, kind, inner))
            return Uncounted();
        if (kind == "RangeVar")
            return Relation(inner);
        // A subquery's result sets are rows to the statement around it, so they are always counted
        // here.
        if (kind == "RangeSubselect")
            return Member(inner, "subquery", query) && Member(query, "SelectStmt", select) ? Select(select, true)
                                                                                         : Uncounted();
        if (kind == "RangeFunction") {
            // Functions in one ROWS FROM run side by side and the shorter ones are padded with
            // NULLs, so the longest decides: sets of 3 and 7 rows give 7, not 21. Starting from 0
            // lets the functions alone set the figure.
            RowCount most{0, false, false};
            for (const Node& function : ListOf(inner, "functions")) {
                Node list, call;
                const std::vector<Node> parts = Member(function, "List", list) ? ListOf(list, "items")
                                                                               : std::vector<Node>();
                // Each entry is a list with the call in its first place; an entry that is not a
                // plain function call has no count.
                const RowCount one = !parts.empty() && Member(parts[0], "FuncCall", call) ? Function(call)
                                                                                          : Uncounted();
                most = RowCount{std::max(most.counted, one.counted), most.stored || one.stored,
                                most.uncounted || one.uncounted, std::max(most.catalogs, one.catalogs)};
            }
            return most;
        }
        // Every join counts as the full product of its sides, whatever its type or condition: 10
        // rows joined to 5 count as 50.
        if (kind == "JoinExpr") {
            Node left, right;
            return Product(Member(inner, "larg", left) ? Item(left) : Uncounted(),
                           Member(inner, "rarg", right) ? Item(right) : Uncounted());
        }
        return Uncounted();
    }

    // A table of the group's is stored; a CTE gives its query's rows (a
    // recursive one none the text counts); a catalog relation is stored
    // rows too, the database's own, but a product of them is uncounted.
    RowCount Relation(const Node& range)
    {
        // A CTE hides a table of the same name, but only where no schema is written; with a schema
        // the name goes on to the tables below.
        const std::string relation = RawMember(range, "relname");
        const std::string schema = RawMember(range, "schemaname");
        const auto cte = m_walk.ctes.find(relation);
        if (schema.empty() && cte != m_walk.ctes.end())
            return Cte(relation, cte->second);
        // Without a list of tables nothing can be told apart as a catalog, so every relation
        // counts as stored and two of them are still no uncounted product.
        if (!m_walk.tables)
            return RowCount{1, true, false};
        const bool group = m_walk.tables->tables.count(relation) && (schema.empty() || schema == m_walk.tables->schema);
        return RowCount{1, true, false, group ? 0 : 1};
    }

    RowCount Cte(const std::string& name, const Node& cte)
    {
        // Each CTE is worked out once per map; later reads take the kept count.
        if (const auto known = m_ctes.find(name); known != m_ctes.end())
            return known->second;
        m_ctes[name] = Uncounted(); // read again while it is read: itself, recursively
        Node query, select;
        RowCount rows = Uncounted();
        if (ReadsItself(cte)) {
            // Read with this reader's CTEs: the CTE itself, read again from
            // its own branches, is one of no count.
            const RecursiveRounds rounds = CountedRounds(cte, m_walk, &m_ctes);
            // The rows of the first branch times the rounds: 1 row over 11 rounds gives 11.
            // Negative rounds mean no count was found, and rows stays uncounted.
            if (rounds.rounds >= 0)
                rows = RowCount{rounds.rows * rounds.rounds, false, false};
        } else if (Member(cte, "ctequery", query) && Member(query, "SelectStmt", select)) {
            rows = Select(select, true);
        }
        // Replaces the placeholder set above, so that reads after this one see the real count and
        // not the recursive mark.
        m_ctes[name] = rows;
        return rows;
    }

    // A set-returning function's rows: generate_series of constants counts
    // them; a set made of a value gives an element of a byte at least of it.
    RowCount Function(const Node& call)
    {
        // Only the last part of the name is looked at, so pg_catalog.generate_series counts like
        // the bare name. A function that returns no set gives one row.
        const std::string name = LastName(call, "funcname");
        if (!SetReturning(name))
            return RowCount{1, false, false};
        const std::vector<Node> args = ListOf(call, "args");
        if (name == "generate_series") {
            const int64_t first = args.size() >= 2 ? IntegerConstant(args[0]) : -1;
            const int64_t last = args.size() >= 2 ? IntegerConstant(args[1]) : -1;
            const int64_t step = args.size() == 3 ? IntegerConstant(args[2]) : 1;
            // A bound below zero, a bound that is no constant and a step of zero or less all end
            // up uncounted; a descending series is therefore never counted.
            if (first < 0 || last < 0 || step <= 0)
                return Uncounted();
            // From 1 to 10 by 3 is 9 / 3 + 1 = 4 rows. The division is not rounded down, so by 4
            // it gives 3.25 for 3 real rows, and an empty series such as 10 to 1 still counts as
            // 1. The difference cannot overflow, as both bounds are at least 0 here.
            return RowCount{double(std::max<int64_t>(last - first, 0)) / double(step) + 1, false, false};
        }
        // The largest argument sets the bound, at one element a byte: 1000 bytes give at most
        // 1001.
        double most = 0;
        for (const Node& arg : args)
            most = std::max(most, double(m_sizeOf(arg)));
        if (most >= kUncountedSize)
            return Uncounted();
        return RowCount{most + 1, false, false};
    }

    // The sets a result column returns, each multiplying the rows (not those
    // of a subquery within).
    RowCount Sets(const Node& node)
    {
        const Descent descent;
        if (descent.TooDeep())
            return Uncounted();
        RowCount rows;
        simdjson::dom::array items;
        simdjson::dom::object object;
        if (Items(node, items)) {
            for (const Node item : items)
                rows = Product(rows, Sets(item));
            return rows;
        }
        if (node.get(object) != simdjson::SUCCESS)
            return rows;
        for (const auto field : object) {
            // A subquery's sets make rows inside it, not in the SELECT that holds it, so its whole
            // tree is passed over.
            if (field.key == "SubLink" || field.key == "SelectStmt")
                continue;
            // The call is counted and its fields are walked as well, so a set nested in another's
            // arguments multiplies too.
            if (field.key == "FuncCall")
                rows = Product(rows, Function(field.value));
            rows = Product(rows, Sets(field.value));
        }
        return rows;
    }

    Walk& m_walk;
    // Held by reference, so the function given must outlive the reader; a temporary std::function
    // made for the constructor call would dangle.
    const NodeSize& m_sizeOf;
    CteRows m_own;
    CteRows& m_ctes;

public:
    static bool ReadsItself(const Node& cte)
    {
        // Recursion is told by an unqualified reference to the CTE's own name, not by the
        // RECURSIVE keyword.
        const std::string name = RawMember(cte, "ctename");
        bool reads = false;
        EachField(cte, [&](std::string_view key, const Node& value, const Node&) {
            reads = reads || (key == "RangeVar" && RawMember(value, "relname") == name &&
                              RawMember(value, "schemaname").empty());
        });
        return reads;
    }
};

// The recursive branch of a CTE's UNION, and the first.
bool Branches(const Node& cte, Node& first, Node& recursive)
{
    // When this returns false, first may already have been written; callers use the two nodes only
    // on true.
    Node query, select;
    return Member(cte, "ctequery", query) && Member(query, "SelectStmt", select) &&
           RawMember(select, "op") == "SETOP_UNION" && Member(select, "larg", first) &&
           Member(select, "rarg", recursive);
}

// The value of the branch's result column at a place.
std::optional<Node> ColumnValue(const Node& branch, size_t at)
{
    // Columns of the two branches match by place, not by name, as PostgreSQL matches them in a
    // UNION.
    const std::vector<Node> targets = ListOf(branch, "targetList");
    Node target, val;
    if (at >= targets.size() || !Member(targets[at], "ResTarget", target) || !Member(target, "val", val))
        return std::nullopt;
    return val;
}

std::string ColumnName(const Node& node)
{
    // The qualifier is dropped, so t.n and n are both "n"; anything but a column reference gives
    // an empty name.
    Node ref;
    if (!Member(node, "ColumnRef", ref))
        return {};
    const std::vector<std::string> fields = RawNames(ref, "fields");
    return fields.empty() ? std::string() : fields.back();
}

// `n < limit` (or <=, or `limit > n`): the column and its limit.
bool UpperBound(const Node& condition, std::string& column, int64_t& limit)
{
    Node expression, left, right;
    if (!Member(condition, "A_Expr", expression) || RawMember(expression, "kind") != "AEXPR_OP" ||
        !Member(expression, "lexpr", left) || !Member(expression, "rexpr", right))
        return false;
    const std::string name = LastName(expression, "name");
    // With < the column stands on the left, with > on the right, so `n < 10` and `10 > n` both
    // give n and 10. Whether the limit itself is included is not passed on; the rounds counted
    // from it leave room for both.
    const bool below = name == "<" || name == "<=";
    if (!below && name != ">" && name != ">=")
        return false;
    const std::optional<int64_t> constant = SignedConstant(below ? right : left);
    column = ColumnName(below ? left : right);
    if (!constant || column.empty())
        return false;
    limit = *constant;
    return true;
}

// `n + step` of a positive constant step, over the column.
int64_t Step(const Node& value, const std::string& column)
{
    Node expression, left, right;
    if (!Member(value, "A_Expr", expression) || RawMember(expression, "kind") != "AEXPR_OP" ||
        LastName(expression, "name") != "+" || !Member(expression, "lexpr", left) ||
        !Member(expression, "rexpr", right))
        return -1;
    // Addition works either way round, so `n + 2` and `2 + n` both give 2. A zero or negative step
    // gives -1, since it would never reach an upper limit.
    const bool leftColumn = ColumnName(left) == column;
    if (!leftColumn && ColumnName(right) != column)
        return -1;
    const std::optional<int64_t> step = SignedConstant(leftColumn ? right : left);
    return step && *step > 0 ? *step : -1;
}

} // namespace

// Pass the same cteRows to several calls to keep the CTE counts between them.
RowCount SelectRows(const Node& select, Walk& walk, const NodeSize& sizeOf, bool withResultSets, CteRows* cteRows)
{
    RowReader reader(walk, sizeOf, cteRows);
    return reader.Select(select, withResultSets);
}

// Counts the rounds of a recursive CTE that climbs from a constant by a constant step to a
// constant limit. Whatever does not fit that shape returns the empty result, which callers take as
// no count.
RecursiveRounds CountedRounds(const Node& cte, Walk& walk, CteRows* cteRows)
{
    Node first, recursive;
    if (!Branches(cte, first, recursive))
        return {};
    const std::string name = RawMember(cte, "ctename");
    // One row of the last round a row of the next: the recursive branch
    // reads the CTE alone, and returns no set.
    const std::vector<Node> from = ListOf(recursive, "fromClause");
    Node range;
    if (from.size() != 1 || !Member(from[0], "RangeVar", range) || RawMember(range, "relname") != name ||
        !RawMember(range, "schemaname").empty())
        return {};
    // No sizes are known here, so a set made of a value is uncounted. It is a named variable
    // because the reader keeps a reference to it.
    const NodeSize unknown = [](const Node&) { return int64_t(1) << 52; };
    CteRows own;
    if (!cteRows) {
        // Marks the CTE as already being read, so a first branch that reads it finds an uncounted
        // entry and is turned down below, instead of starting this count again.
        own[name] = RowCount{1, false, true};
        cteRows = &own;
    }
    RowReader reader(walk, unknown, cteRows);
    const RowCount sets = reader.Results(recursive);
    const RowCount rows = reader.Select(first, true);
    // More than one row from a set would multiply the rows every round, and stored rows in the
    // first branch have no number the text shows.
    if (sets.uncounted || sets.counted > 1 || rows.uncounted || rows.stored)
        return {};
    // The names in `t(n)` win over those of the first branch. If neither is known the list stays
    // empty, no condition finds its column and there is no count.
    std::vector<std::string> columns = RawNames(cte, "aliascolnames");
    if (columns.empty())
        columns = SelectColumns(first, walk).value_or(std::vector<std::string>());
    Node where;
    std::vector<Node> conditions;
    if (Member(recursive, "whereClause", where)) {
        Node conjunction;
        // Only conditions joined by AND at the top each end the recursion on their own. An OR is
        // kept whole, and UpperBound refuses it, because its other side could let the rounds go
        // on.
        if (Member(where, "BoolExpr", conjunction) && RawMember(conjunction, "boolop") == "AND_EXPR")
            conditions = ListOf(conjunction, "args");
        else
            conditions.push_back(where);
    }
    double rounds = -1;
    for (const Node& condition : conditions) {
        std::string column;
        int64_t limit = 0;
        if (!UpperBound(condition, column, limit))
            continue;
        const auto at = std::find(columns.begin(), columns.end(), column);
        if (at == columns.end())
            continue;
        // The limited column must grow itself: its value in the recursive branch has to be that
        // same column plus a step, and its value in the first branch a constant.
        const std::optional<Node> next = ColumnValue(recursive, size_t(at - columns.begin()));
        const std::optional<Node> start = ColumnValue(first, size_t(at - columns.begin()));
        const std::optional<int64_t> from = start ? SignedConstant(*start) : std::nullopt;
        const int64_t step = next ? Step(*next, column) : -1;
        if (!from || step <= 0)
            continue;
        // From 1 by 1 to a limit of 10: floor(9 / 1) + 2 = 11 rounds. `n <= 10` makes the values 1
        // to 11, which is 11, and `n < 10` makes one fewer. The subtraction is done in doubles, so
        // far apart limits cannot overflow, and a start past the limit still counts 2.
        const double counted = std::max(std::floor((double(limit) - double(*from)) / double(step)), 0.0) + 2;
        // All conditions must hold for a row to go on, so the lowest count decides.
        rounds = rounds < 0 ? counted : std::min(rounds, counted);
    }
    return rounds < 0 ? RecursiveRounds{} : RecursiveRounds{rows.counted, rounds};
}

bool KeepsStoredRows(const Node& cte, Walk& walk)
{
    Node first, recursive;
    // A CTE that does not recurse has no rounds in which a value could grow, so it passes at once.
    if (!Branches(cte, first, recursive) || !RowReader::ReadsItself(cte))
        return true;
    for (const Node& target : ListOf(recursive, "targetList")) {
        Node result, val, ref;
        if (!Member(target, "ResTarget", result) || !Member(result, "val", val))
            return false;
        const bool stored = Member(val, "ColumnRef", ref) && StoredColumn(walk, ref);
        // Each column of the recursive branch must be a bare stored column or a constant. A
        // computed one, such as `path || name`, could get longer with every round, so a single one
        // makes the answer false.
        if (!stored && !Member(val, "A_Const", ref))
            return false;
    }
    return true;
}

} // namespace DataServer::Grammar
