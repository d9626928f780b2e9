// Colour rules of data-sheet columns: a formula written for the column's
// first row, evaluated once per row into a shading weight. The data sheet
// and the dashboard's data viewer shade their cells from these weights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/parse/ParseD.h"

namespace DASHEVAL {

class DashEval;

// A rule made ready to be evaluated row after row.
struct ColorRule {
    ParseD Parse;
    // Single data-sheet cells whose row follows the row being shaded.
    std::vector<size_t> Moving;
};

// Parses the rule (a leading "=" is optional) of a column of data sheet
// `sheet`. References without a sheet name read that sheet; references to
// data sheets read their cells. The smallest row any data-sheet reference
// names is the anchor: the relative single cells keep their distance to it
// and start at firstRow.
ColorRule PrepareColorRule(DashEval& eval, std::string formula, const std::string& sheet, int64_t firstRow);

// Binds the rule to the evaluator, clearing its caches. With storedOrder the
// sheet's own rows are read in stored order, without its sort and filter.
void BindColorRule(DashEval& eval, const ColorRule& rule, const std::string& sheet, bool storedOrder);

// The weight of one row (-1 no shading, else 0 to 1, NaN for a NaN result);
// the relative references then move one row down.
double NextColorWeight(DashEval& eval, ColorRule& rule, const std::string& sheet, int64_t column, int64_t row);

// Weights of rows 0 .. rowCount - 1 of one column, the rule read as written
// for row 0 and the sheet's rows in stored order; empty for an empty rule.
std::vector<double> StoredColorWeights(DashEval& eval, const std::string& formula, const std::string& sheet,
                                       int64_t column, int64_t rowCount);

} // namespace DASHEVAL
