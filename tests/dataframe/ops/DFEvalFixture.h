// Small tables for the dataframe table operations, and their cells as text.
#pragma once

#include "data/frames/MiniFrad.h"
#include "dataframe/ops/DFEvalCPU.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dfeval_test {

using Rows = std::vector<std::vector<std::string>>;

// The null text: one zero byte.
inline const std::string NullText(1, '\0');

// A table from cell texts; "NULL" in a number column is its null cell.
inline MiniFrad Table(const std::vector<std::string>& names, const std::vector<int32_t>& types, const Rows& rows)
{
    return MiniFrad::GenMiniFrad("source", types, rows, names);
}

inline std::string CellText(const MiniFrad& t, int64_t col, int64_t row)
{
    std::string s;
    if (!t.ToString(col, row, s))
        return "<unreadable>";
    return s;
}

inline Rows Texts(const MiniFrad& t)
{
    Rows rows(static_cast<size_t>(t.NbRows));
    for (int64_t r = 0; r < t.NbRows; ++r)
        for (int64_t c = 0; c < t.NbCols; ++c)
            rows[r].push_back(CellText(t, c, r));
    return rows;
}

template <class T> T CellValue(const MiniFrad& t, int64_t col, int64_t row)
{
    T v;
    std::memcpy(&v, t.GetCTilePtr(row, col, 0), sizeof(T));
    return v;
}

inline std::vector<int32_t> Types(const MiniFrad& t) { return t.ColTypes; }

// An output table as the pipeline passes it: named, open, empty.
inline MiniFrad Output()
{
    MiniFrad out;
    out.New("result");
    return out;
}

inline std::unique_ptr<DFEval> Evaluator() { return DFEvalFactory::create(false); }

} // namespace dfeval_test
