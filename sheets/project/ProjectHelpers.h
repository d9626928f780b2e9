// Questions property pages ask about the open project: the dataframe and
// columns selected in the visible data sheet, a data sheet's column names,
// the live data sheets and where a live sheet's data comes from.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Blocks {

struct DfAndCol {
    std::string Name;
    int Column = -1;
};

struct DfAndCols {
    std::string Name;
    std::vector<int> Columns;
};

// The visible data sheet (the selected slot's, else the other slot's) and
// the first column of its first selected range; ("", -1) without either.
DfAndCol PH_GetDfAndCol();
// The visible data sheet and every selected column, ascending; the name is
// filled even when nothing is selected.
DfAndCols PH_GetDfAndCols();
std::vector<std::string> PH_GetColumnNames(std::string sheet);
// The other data sheets whose source is a server ("|Server...").
std::vector<std::string> PH_GetLiveDfList(std::string sheet);
// Of a live sheet: the three location arguments of its first operation and
// the query text of its "SQL" operations; four empty texts when unknown.
// Takes the sheet name of the cell location.
std::array<std::string, 4> PH_GetServerLoc(const std::string& sheet);

} // namespace Blocks
