// The flattened parse tree of one formula, in postfix node order, shared by the
// formula readers, the evaluator and the recalculation graph.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formula/parse/Coordinate.h"

struct ParseD {
    std::vector<std::string> tokens;        // node text
    std::vector<int> kinds;                 // node kind (see FormulaParser.h)
    std::vector<std::vector<int>> children; // child indices, ascending
    std::vector<int> parents;               // parent index, -1 for a root
    std::vector<int> reserved;              // always -1
    std::vector<Blocks::Coordinate> ranges; // reference of kinds 31 to 38, else empty

    bool empty() const { return tokens.empty(); }
};

// The tree of a parse without its texts: the kinds, children, parents and
// reserved lists, which formulas of one shape (a column of "=A1*2",
// "=A2*2", ...) have alike. The recalculation graph shares one among such
// formulas and keeps only the texts and references per formula.
struct ParseTree {
    std::vector<int> kinds;
    std::vector<std::vector<int>> children;
    std::vector<int> parents;
    std::vector<int> reserved;

    bool operator==(const ParseTree&) const = default;
};

// The tree of parse, its lists moved out.
inline std::shared_ptr<const ParseTree> TakeTree(ParseD&& parse)
{
    return std::make_shared<const ParseTree>(ParseTree{std::move(parse.kinds), std::move(parse.children),
                                                       std::move(parse.parents), std::move(parse.reserved)});
}

// Worksheet references (31 to 38: cells, ranges, whole columns and rows, with
// or without a sheet) and, from 39 to 42, the same into a data sheet.
constexpr bool IsWorksheetReferenceKind(int kind) { return kind >= 31 && kind <= 38; }
constexpr bool IsReferenceKind(int kind) { return kind >= 31 && kind <= 42; }
