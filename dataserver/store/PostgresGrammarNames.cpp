// The names a reader's statement reads by, and their columns.
#include "dataserver/store/PostgresGrammarNames.h"

#include "dataserver/store/DataStore.h"

#include <algorithm>

namespace DataServer::Grammar {

// Keeps the first reason given and drops later ones, so whatever refuses the statement earliest is
// what the refusal says. An empty reason counts as none: a later call would still replace it.
void Refuse(Walk& walk, std::string why)
{
    if (walk.refusal.empty())
        walk.refusal = std::move(why);
}

namespace {

// An alias's column names stand for the first columns of what it names.
Columns Renamed(Columns columns, const Node& item)
{
    Node alias;
    if (!Member(item, "alias", alias))
        return columns;
    // Without a column list the alias renames only the item itself, so the columns come back as
    // they were, known or not.
    const std::vector<std::string> names = RawNames(alias, "colnames");
    if (names.empty())
        return columns;
    // The alias's names alone are the answer when the item's own columns are unknown, or when the
    // list is longer than they are. The size test also keeps the copy below from writing past the
    // end of the columns.
    if (!columns || names.size() > columns->size())
        return names;
    // A shorter list renames only the front: columns a, b, c under an alias t(x, y) become x, y,
    // c.
    std::copy(names.begin(), names.end(), columns->begin());
    return columns;
}

// Works out a CTE's columns once and keeps them in walk.cteColumns. It needs walk.ctes filled
// beforehand, and it closes a cycle of calls: SelectColumns to StarColumns to FromItem to here and
// back to SelectColumns. The depth check and cteBusy are what end that cycle.
Columns CteColumns(const std::string& name, Walk& walk)
{
    const Descent descent;
    if (descent.TooDeep())
        return std::nullopt;
    // A kept answer may itself be "unknown": that is remembered too, so a CTE that cannot be
    // followed is not walked again for each reference.
    if (auto known = walk.cteColumns.find(name); known != walk.cteColumns.end())
        return known->second;
    auto cte = walk.ctes.find(name);
    // A name still being worked out has been reached through its own query, as in a recursive CTE.
    // Its columns are then unknown, which ends the loop; that inner answer is not kept, as this
    // returns before the store below.
    if (cte == walk.ctes.end() || walk.cteBusy.count(name))
        return std::nullopt;
    walk.cteBusy.insert(name);
    Node query, select;
    Columns columns;
    if (Member(cte->second, "ctequery", query) && Member(query, "SelectStmt", select))
        columns = SelectColumns(select, walk);
    // The same rule as for an alias's column list: WITH c(x) over a query giving a, b leaves x, b.
    // The names hang directly on the CTE's node and not under an alias, so Renamed cannot read
    // them.
    const std::vector<std::string> names = RawNames(cte->second, "aliascolnames");
    if (!names.empty()) {
        if (!columns || names.size() > columns->size())
            columns = names;
        else
            std::copy(names.begin(), names.end(), columns->begin());
    }
    // The busy mark goes only once the query has been walked; while it stands, each nested call
    // for this name answers "unknown".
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
    // Only a single function is followed. Several side by side, as ROWS FROM allows, would each
    // add columns, so their list is left unknown.
    if (!Member(rangeFunction, "functions", functions) || !Items(functions, list) || list.size() != 1)
        return std::nullopt;
    // The entry is itself a list: the call first, then possibly a column definition list. Both are
    // read by position, so the size is tested before each at().
    if (!Member(list.at(0).value_unsafe(), "List", inner) || !Member(inner, "items", elements) ||
        !Items(elements, items) || items.size() == 0 || !Member(items.at(0).value_unsafe(), "FuncCall", call))
        return std::nullopt;
    const std::string function = LastName(call, "funcname");
    // Set before the columns are chosen, because a function outside the known ones gives a single
    // column of this very name: generate_series(1, 3) AS g has a column g.
    name = Member(rangeFunction, "alias", alias) ? RawMember(alias, "aliasname") : function;
    std::vector<std::string> defined;
    // Column definitions can hang on the whole item or on the function's own entry, so both places
    // are searched; definitions found there win over what the function's name suggests.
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
    // The ordinality column comes last, and is added before the renaming so that an alias can
    // reach it: value, ordinality under t(v, n) become v, n.
    if (Flag(rangeFunction, "ordinality"))
        columns->push_back("ordinality");
    return Renamed(columns, rangeFunction);
}

} // namespace

// A FROM item: the name the statement reads it by and what it holds; false
// for what is no FROM item, and for a join without an alias (its sides are
// items of their own).
bool FromItem(std::string_view key, const Node& item, Walk& walk, std::string& name, Binding& binding)
{
    const Descent descent;
    if (descent.TooDeep())
        return false;
    Node alias;
    const bool aliased = Member(item, "alias", alias);
    if (key == "RangeVar") {
        const std::string relation = RawMember(item, "relname");
        const std::string schema = RawMember(item, "schemaname");
        name = aliased ? RawMember(alias, "aliasname") : relation;
        // A bare name that a CTE carries means the CTE, even where a table has the same name; a
        // schema in front always means a relation. This depends on CollectCtes having run, or a
        // CTE would be taken for a stored table.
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
            // A relation in neither map keeps its columns unset, which BoundColumn and
            // StoredColumn both answer with false.
            if (group || other != walk.tables->others.end()) {
                std::vector<std::string> columns = group ? table->second.columns : other->second;
                // PostgreSQL's system columns can be read by name from a table although its column
                // list does not show them. They go at the end so that an alias's names still fall
                // on the ordinary columns first.
                for (const char* system : {"tableoid", "xmin", "cmin", "xmax", "cmax", "ctid"})
                    columns.emplace_back(system);
                binding.columns = std::move(columns);
                if (group)
                    binding.numbers = table->second.numbers;
            }
        }
        // An alias renames the columns by place, numbers and all.
        std::vector<size_t> numbers;
        // Places are noted before the renaming because names can trade places: columns id, n with
        // id a number, under t(n, id), must leave n as the number and not id.
        if (binding.columns)
            for (size_t at = 0; at < binding.columns->size(); ++at)
                if (binding.numbers.count((*binding.columns)[at]))
                    numbers.push_back(at);
        binding.columns = Renamed(binding.columns, item);
        binding.numbers.clear();
        for (const size_t at : numbers)
            if (binding.columns && at < binding.columns->size())
                binding.numbers.insert((*binding.columns)[at]);
        return true;
    }
    if (key == "RangeSubselect") {
        Node subquery, select;
        // Without an alias the name stays empty, so CollectBindings binds nothing, while
        // StarColumns can still use the columns.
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
            // One side that cannot be followed leaves the whole join's columns unset, since the
            // places of the other side's columns would no longer be certain. The result is still
            // true: the alias is a real name, only with unknown contents. A nested join without an
            // alias counts as such a side.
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

namespace {

// The columns `*` gives over a SELECT's FROM list (or `only.*` over its
// item of that name), in order; none where the guard cannot tell.
Columns StarColumns(const Node& select, Walk& walk, const std::string& only)
{
    Node from;
    simdjson::dom::array items;
    std::vector<std::string> columns;
    // With no FROM list a bare star covers an empty list, while a star on a named item has nothing
    // to refer to and is unknown.
    if (!Member(select, "fromClause", from) || !Items(from, items))
        return only.empty() ? Columns(columns) : std::nullopt;
    bool found = false;
    for (const Node item : items) {
        simdjson::dom::object object;
        std::string name;
        Binding binding;
        // This comes before the name test, so a join without an alias makes even the star of
        // another item unknown.
        if (item.get(object) != simdjson::SUCCESS || object.size() != 1 ||
            !FromItem((*object.begin()).key, (*object.begin()).value, walk, name, binding))
            return std::nullopt; // a join's columns are not followed here
        // Skipping here, ahead of the columns test, lets t.* succeed although some other item's
        // columns are unknown.
        if (!only.empty() && name != only)
            continue;
        if (!binding.columns)
            return std::nullopt;
        found = true;
        columns.insert(columns.end(), binding.columns->begin(), binding.columns->end());
    }
    // A named star that matched no item is unknown rather than empty; an empty list would claim
    // that it adds no columns.
    return only.empty() || found ? Columns(columns) : std::nullopt;
}

} // namespace

// The name PostgreSQL gives a result column the statement leaves unnamed.
std::string FigureName(const Node& node)
{
    const Descent descent;
    if (descent.TooDeep())
        return "?column?";
    simdjson::dom::object object;
    // A node is an object with one key, its kind; begin() is read only after the size is known to
    // be one.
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
        // Walks from the last step back to the nearest one with a name, passing over those that
        // have none; if no step has a name, the expression underneath gives it.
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
        // Strips the prefix, lowers the rest and drops the ending of the forms that take a
        // precision: SVFOP_CURRENT_TIMESTAMP_N becomes current_timestamp_n, then
        // current_timestamp.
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
        // A scalar subquery takes the name of its first result column, given or figured. Other
        // kinds of sublink not handled above fall through to the default name.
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
    const Descent descent;
    if (descent.TooDeep())
        return std::nullopt;
    Node branch, values, targets;
    simdjson::dom::array list;
    // Follows the left side until it reaches a SELECT that is no set operation, so a UNION b UNION
    // c is named by a.
    if (RawMember(select, "op") != "SETOP_NONE" && Member(select, "larg", branch))
        return SelectColumns(branch, walk);
    // Only the first row is counted: VALUES (1, 'a'), (2, 'b') gives column1, column2.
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
    // A missing target list is a known, empty list of columns, not an unknown one.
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
        // A star has to be caught before FigureName, which gives exactly one name, while a star
        // may stand for many columns or none.
        if (Member(val, "ColumnRef", ref) && Member(ref, "fields", fields) && Items(fields, parts) &&
            parts.size() > 0 && Member(parts.at(parts.size() - 1).value_unsafe(), "A_Star", star)) {
            // The part just before the star names the item: t for both t.* and s.t.*. A bare star
            // leaves this empty, which StarColumns takes as every item.
            const std::string only = parts.size() > 1 ? RawString(parts.at(parts.size() - 2).value_unsafe()) : "";
            const Columns all = StarColumns(select, walk, only);
            // One unknown star makes the whole list unknown, because callers match names by place
            // and all later ones could shift.
            if (!all)
                return std::nullopt;
            columns.insert(columns.end(), all->begin(), all->end());
            continue;
        }
        columns.push_back(FigureName(val));
    }
    return columns;
}

// Every CTE of the statement by its name.
void CollectCtes(const Node& tree, Walk& walk)
{
    // Must run before CollectBindings, which through FromItem tells a CTE from a table by this
    // map.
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
        // A name may be bound more than once, in different subqueries for instance; each binding
        // is kept, and the lookups below require all of them to agree.
        if (FromItem(key, value, walk, name, binding) && !name.empty())
            walk.bindings.emplace(name, std::move(binding));
        if (key != "RangeVar" || !walk.tables || !RawMember(value, "schemaname").empty())
            return;
        const std::string relation = RawMember(value, "relname");
        auto table = walk.tables->tables.find(relation);
        Node location;
        int64_t at = -1;
        // Only a bare name that no CTE takes is noted. The location is tested for being negative
        // before it becomes a size_t, where -1 would turn into a huge offset.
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
    // The test for an empty range is needed because all_of over nothing is true. An item with
    // unknown columns fails the test, so a doubt counts as "no".
    return begin != end && std::all_of(begin, end, [&](const auto& bound) {
               return bound.second.columns && std::find(bound.second.columns->begin(), bound.second.columns->end(),
                                                        column) != bound.second.columns->end();
           });
}

// Whether a column reference can only mean a column of a stored table and, with number set, one
// listed in that table's numbers. It reads walk.bindings, so CollectBindings has to run first.
bool StoredColumn(const Walk& walk, const Node& ref, bool number)
{
    const std::vector<std::string> fields = RawNames(ref, "fields");
    // Takes column or item.column; a longer path, or one whose last part has no name, is answered
    // false.
    if (fields.empty() || fields.size() > 2 || fields.back().empty())
        return false;
    const std::string& column = fields.back();
    const auto stored = [&](const Binding& binding) {
        return binding.stored && binding.columns &&
               std::find(binding.columns->begin(), binding.columns->end(), column) != binding.columns->end() &&
               (!number || binding.numbers.count(column));
    };
    if (fields.size() == 2) {
        const auto [begin, end] = walk.bindings.equal_range(fields[0]);
        return begin != end && std::all_of(begin, end, [&](const auto& bound) { return stored(bound.second); });
    }
    // Alone, the name is any FROM item's that has it: each must be a table's.
    bool found = false;
    for (const auto& [name, binding] : walk.bindings) {
        // An item with unknown columns might hold this one too, so a bare name cannot be settled
        // while such an item exists anywhere in the statement.
        if (!binding.columns)
            return false;
        if (std::find(binding.columns->begin(), binding.columns->end(), column) == binding.columns->end())
            continue;
        // With a table t(id, n) and a subquery s giving id, a bare id is false because s has it as
        // well, while n is true.
        if (!stored(binding))
            return false;
        found = true;
    }
    return found;
}

} // namespace DataServer::Grammar
