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
