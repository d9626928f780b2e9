// The text maps' line table: after any sequence of line replacements,
// wherever its gap stands, it reads back as a plain list of lines whose
// firsts and tops are summed from the start, and finds every character's line.
#include "ui/text/UITextLineTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using UILib::UITextLine;
using UILib::UITextLineTable;

// The lines with firsts and tops summed in order; tops in double, to compare
// with the table's within a rounding.
struct PlainLines {
    std::vector<UITextLine> lines;
    void Sum()
    {
        double y = 0.0;
        int first = 0;
        for (UITextLine& l : lines) {
            l.y = float(y);
            l.first = first;
            y += double(l.height);
            first += l.count;
        }
    }
};

::testing::AssertionResult SameAs(const UITextLineTable& table, const PlainLines& plain)
{
    if (table.size() != plain.lines.size())
        return ::testing::AssertionFailure() << "size " << table.size() << ", expected " << plain.lines.size();
    size_t l = 0;
    for (const UITextLine got : table) {
        const UITextLine& want = plain.lines[l];
        if (got.first != want.first || got.count != want.count || got.height != want.height ||
            got.width != want.width || std::abs(got.y - want.y) > 1e-4f * std::max(1.0f, want.y))
            return ::testing::AssertionFailure() << "line " << l << ": first " << got.first << "/" << want.first
                                                 << " y " << got.y << "/" << want.y << " count " << got.count << "/"
                                                 << want.count;
        for (int i = want.first; i < want.first + want.count; ++i)
            if (table.LineOf(i) != int(l))
                return ::testing::AssertionFailure() << "character " << i << " found on line " << table.LineOf(i)
                                                     << ", expected " << l;
        ++l;
    }
    return ::testing::AssertionSuccess();
}

// The same lines reached by different edits give bit-equal tops: a top does
// not depend on which replacements led to it.
::testing::AssertionResult SameTops(const UITextLineTable& a, const UITextLineTable& b)
{
    for (size_t l = 0; l < a.size(); ++l)
        if (a[l].y != b[l].y)
            return ::testing::AssertionFailure() << "line " << l << ": top " << a[l].y << " and " << b[l].y;
    return ::testing::AssertionSuccess();
}

TEST(UITextLineTable, RandomReplacementsReadAsAPlainList)
{
    const float heights[] = {13.0f, 14.3f, 19.5f, 0.1f, 7.7f};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](size_t hi) { return std::uniform_int_distribution<size_t>(0, hi)(rng); };
        auto line = [&] {
            UITextLine l;
            l.height = heights[pick(4)];
            l.width = float(pick(100));
            l.count = int(pick(30)) + 1;
            return l;
        };
        PlainLines plain;
        for (size_t k = pick(40); k > 0; --k)
            plain.lines.push_back(line());
        UITextLineTable table;
        table.Assign(plain.lines);
        plain.Sum();
        ASSERT_TRUE(SameAs(table, plain));
        for (int step = 0; step < 200; ++step) {
            // Mostly near the last edit, as typing goes, sometimes anywhere.
            const size_t from = pick(plain.lines.size());
            const size_t to = std::min(plain.lines.size(), from + pick(3));
            std::vector<UITextLine> fresh;
            for (size_t k = pick(step % 7 == 0 ? 6 : 2); k > 0; --k)
                fresh.push_back(line());
            table.Replace(from, to, fresh);
            plain.lines.erase(plain.lines.begin() + std::ptrdiff_t(from), plain.lines.begin() + std::ptrdiff_t(to));
            plain.lines.insert(plain.lines.begin() + std::ptrdiff_t(from), fresh.begin(), fresh.end());
            plain.Sum();
            ASSERT_TRUE(SameAs(table, plain)) << "after step " << step << " replacing " << from << "-" << to;
            UITextLineTable rebuilt;
            rebuilt.Assign(plain.lines);
            ASSERT_TRUE(SameTops(table, rebuilt)) << "after step " << step;
        }
    }
}

TEST(UITextLineTable, EmptyTableAndCharactersOutsideIt)
{
    UITextLineTable table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.LineOf(0), -1);
    UITextLine a, b;
    a.count = 3;
    a.height = 10.0f;
    b.count = 1;
    b.height = 12.0f;
    table.Assign({a, b});
    EXPECT_EQ(table.LineOf(-1), -1);
    EXPECT_EQ(table.LineOf(2), 0);
    EXPECT_EQ(table.LineOf(3), 1);
    // One past the end belongs to the last line, as a caret there does.
    EXPECT_EQ(table.LineOf(4), 1);
    EXPECT_EQ(table.back().y, 10.0f);
    table.Replace(0, 2, {});
    EXPECT_TRUE(table.empty());
    table.Replace(0, 0, {b});
    EXPECT_EQ(table.front().first, 0);
    EXPECT_EQ(table.front().y, 0.0f);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
}

} // namespace
