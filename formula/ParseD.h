// The flattened parse tree of one formula, in postfix node order, shared by the
// formula readers, the evaluator and the recalculation graph.
#pragma once

#include <string>
#include <vector>

#include "formula/Coordinate.h"

struct ParseD {
    std::vector<std::string> tokens;        // node text
    std::vector<int> kinds;                 // node kind (see FormulaParser.h)
    std::vector<std::vector<int>> children; // child indices, ascending
    std::vector<int> parents;               // parent index, -1 for a root
    std::vector<int> reserved;              // always -1
    std::vector<Blocks::Coordinate> ranges; // reference of kinds 31 to 38, else empty

    bool empty() const { return tokens.empty(); }
};

// Worksheet references (31 to 38: cells, ranges, whole columns and rows, with
// or without a sheet) and, from 39 to 42, the same into a data sheet.
constexpr bool IsWorksheetReferenceKind(int kind) { return kind >= 31 && kind <= 38; }
constexpr bool IsReferenceKind(int kind) { return kind >= 31 && kind <= 42; }
