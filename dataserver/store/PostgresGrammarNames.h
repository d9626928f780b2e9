// The names a reader's statement reads by: its CTEs, the tables, subqueries
// and functions of its FROM lists with their columns where the guard can
// tell them, and the names PostgreSQL gives the columns it makes.
#pragma once

#include "dataserver/store/PostgresGrammar.h"
#include "dataserver/store/PostgresGrammarTree.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DataServer::Grammar {

using Columns = std::optional<std::vector<std::string>>; // none: the guard cannot tell

// A name a statement reads by: a table, a CTE, a subquery or a function of
// its FROM, with its columns where they are known.
struct Binding {
    Columns columns;
    bool stored = false;                // a table's (its cells are at most a stored value's size)
    std::set<std::string> numbers;      // ... those of its columns that hold numbers
};

// What the walk of a statement knows and has found.
struct Walk {
    const ReaderTables* tables = nullptr;
    std::map<std::string, Node> ctes;          // the statement's CTEs by name
    std::map<std::string, Columns> cteColumns; // ... their columns, once known
    std::set<std::string> cteBusy;             // ... being found (a recursive CTE)
    std::multimap<std::string, Binding> bindings;
    std::vector<size_t> shadowedAt; // where a shadowed table is named alone
    std::vector<std::string> functions;
    size_t callWeight = 0;   // the calls made, weighed by kCallWeight and kOperatorWeight
    bool writes = false;
    std::string refusal;     // the first call a reader may not make, and why
    std::string sizeRefusal; // a value or a row's reads past their bounds
};

// The first refusal found stands.
void Refuse(Walk& walk, std::string why);

// A FROM item: the name the statement reads it by and what it holds; false
// for what is no FROM item, and for a join without an alias (its sides are
// items of their own).
bool FromItem(std::string_view key, const Node& item, Walk& walk, std::string& name, Binding& binding);

// The result columns of a SELECT (of its first branch, for a UNION and the
// like) as PostgreSQL names them; none where a `*` covers what the guard
// cannot tell.
Columns SelectColumns(const Node& select, Walk& walk);

// The name PostgreSQL gives a result column the statement leaves unnamed.
std::string FigureName(const Node& node);

// Every CTE of the statement by its name.
void CollectCtes(const Node& tree, Walk& walk);

// Every name the statement's FROM items bind, and where a shadowed table
// of the group's is named without its schema.
void CollectBindings(const Node& tree, Walk& walk);

// Whether every FROM item the statement reads by the name has the column
// (PostgreSQL takes the nearest; the guard does not follow scopes, so all
// must); a name nothing binds has none.
bool BoundColumn(const Walk& walk, const std::string& name, const std::string& column);

// Whether a column reference reads a stored cell of the group's tables
// wherever the statement reads it from (and, with number, one of a column
// that holds numbers).
bool StoredColumn(const Walk& walk, const Node& ref, bool number = false);

} // namespace DataServer::Grammar
