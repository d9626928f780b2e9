// How many rows the parts of a reader's statement give, where its text
// tells: what a gathering over them may hold, and what a recursive UNION
// keeps over its rounds.
#pragma once

#include "dataserver/store/PostgresGrammarNames.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace DataServer::Grammar {

// The rows a SELECT gives: the product of those its text counts (VALUES,
// generate_series of constants, a set made of a value of a known size), times
// the rows of the group's tables it reads where stored; uncounted where it
// reads rows of no count (a product of catalog relations, a recursive CTE,
// a set of a size no constant tells).
struct RowCount {
    double counted = 1;
    bool stored = false;
    bool uncounted = false;
    int catalogs = 0; // the catalog relations it reads, each stored rows too; two or more, a product uncounted
};

// The size found for a node of the tree (an argument of a set-returning
// function); 2^52 or more where it is not known.
using NodeSize = std::function<int64_t(const Node&)>;

// The rows of a SELECT, over its FROM alone (what its aggregates and window
// functions read) or with the sets its result columns return too (what it
// gives).
// The rows of the CTEs found, by name (kept by a caller that reads many
// SELECTs of one statement, so that each CTE is read once).
using CteRows = std::map<std::string, RowCount>;

RowCount SelectRows(const Node& select, Walk& walk, const NodeSize& sizeOf, bool withResultSets = true,
                    CteRows* cteRows = nullptr);

// A recursive UNION's rounds where its text counts them: the rows its first
// branch gives, and the rounds of `n + step` under `WHERE n < limit`
// (rounds -1 where they are not counted so).
struct RecursiveRounds {
    double rows = 0;
    double rounds = -1;
};
RecursiveRounds CountedRounds(const Node& cte, Walk& walk, CteRows* cteRows = nullptr);

// Whether a recursive UNION's CTE gives only rows the group's tables hold
// (or constants): as many as those rows, whatever its rounds; true for a
// UNION that does not read itself.
bool KeepsStoredRows(const Node& cte, Walk& walk);

} // namespace DataServer::Grammar
