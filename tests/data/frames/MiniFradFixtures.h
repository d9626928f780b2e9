// Small tables and layout checks shared by the in-memory table tests.
#pragma once

#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace mf_test {

using Rows = std::vector<std::vector<std::string>>;

inline uint64_t Offset(const MiniFrad& t, int64_t row, int64_t col)
{
    uint64_t v;
    std::memcpy(&v, t.GetCTilePtr(row, col, 0), 8);
    return v;
}

inline uint16_t Length(const MiniFrad& t, int64_t row, int64_t col)
{
    uint16_t v;
    std::memcpy(&v, t.GetCTilePtr(row, col, 1), 2);
    return v;
}

inline std::string Cell(const MiniFrad& t, int64_t col, int64_t row)
{
    std::string s;
    const bool ok = t.ToString(col, row, s);
    // Columns without cell data (DROP, NULL) answer "NULL" and false.
    EXPECT_EQ(ok, t.BaseType(col) != BaseNull) << "col " << col << " row " << row;
    return s;
}

// Every cell as text, row by row.
inline Rows Texts(const MiniFrad& t)
{
    Rows rows(t.NbRows);
    for (int64_t r = 0; r < t.NbRows; ++r)
        for (int64_t c = 0; c < t.NbCols; ++c)
            rows[r].push_back(Cell(t, c, r));
    return rows;
}

// The table is valid, its stream form loads, and every text column's texts
// form one contiguous span in row order, with no two spans overlapping.
inline ::testing::AssertionResult LayoutHolds(const MiniFrad& t)
{
    if (!t.Validate(true))
        return ::testing::AssertionFailure() << "deep validation fails";
    ByteStream stream;
    t.AddToByteStream(stream, "");
    MiniFrad back;
    if (!back.Load(&stream, false) || back.NbRows != t.NbRows || back.NbCols != t.NbCols)
        return ::testing::AssertionFailure() << "its stream form does not load";
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (int64_t c = 0; c < t.NbCols; ++c) {
        if (t.BaseType(c) != BaseText || t.NbRows == 0)
            continue;
        for (int64_t r = 1; r < t.NbRows; ++r)
            if (Offset(t, r, c) != Offset(t, r - 1, c) + Length(t, r - 1, c))
                return ::testing::AssertionFailure() << "column " << c << " breaks its span at row " << r;
        const uint64_t start = Offset(t, 0, c);
        const uint64_t end = Offset(t, t.NbRows - 1, c) + Length(t, t.NbRows - 1, c);
        if (end > start)
            spans.emplace_back(start, end);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return ::testing::AssertionFailure() << "text spans overlap";
    return ::testing::AssertionSuccess();
}

// INT id, TEXT name, BIG FLOAT score, TEXT note.
inline MiniFrad MixedTable()
{
    return MiniFrad::GenMiniFrad("mixed", {TypeInt, TypeText, TypeBigFloat, TypeText},
                                 {{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "-3"}},
                                 {"id", "name", "score", "note"});
}

} // namespace mf_test

namespace mf_test {

// Two text columns whose spans lie in the heap in the opposite order of the
// columns: column 1's texts first, then column 0's, with gap bytes between.
inline MiniFrad ReversedSpans(const std::vector<std::string>& first, const std::vector<std::string>& second,
                              uint64_t gap = 0)
{
    MiniFrad t;
    t.New("rev");
    t.Set(static_cast<int64_t>(first.size()), {"a", "b"}, {TypeText, TypeText}, {100, 100});
    uint64_t heap = gap;
    for (const auto& s : first)
        heap += s.size();
    for (const auto& s : second)
        heap += s.size();
    t.ResizeCMint(heap);
    std::memset(t.cMint, '#', heap);
    uint64_t at = 0;
    auto fill = [&](int64_t col, const std::vector<std::string>& texts) {
        for (size_t r = 0; r < texts.size(); ++r) {
            std::memcpy(t.cMint + at, texts[r].data(), texts[r].size());
            MiniFradCell::Store<uint64_t>(t.GetCTilePtr(r, col, 0), at);
            MiniFradCell::Store<uint16_t>(t.GetCTilePtr(r, col, 1), static_cast<uint16_t>(texts[r].size()));
            at += texts[r].size();
        }
    };
    fill(1, second);
    at += gap;
    fill(0, first);
    return t;
}

} // namespace mf_test
