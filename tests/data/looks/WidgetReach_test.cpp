// What a widget's move reaches, as the window and the published page both
// work it out: the overlap of two references, what the move rewrites
// through pipelines and cells, and the panes over it.
#include "data/looks/WidgetReach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

SheetSpan Range(const std::string& sheet, int64_t c0, int64_t r0, int64_t c1, int64_t r1)
{
    return SheetSpan{sheet, c0, r0, c1, r1};
}
SheetSpan Columns(const std::string& sheet, int64_t c0, int64_t c1) { return SheetSpan{sheet, c0, -1, c1, -1}; }
SheetSpan Rows(const std::string& sheet, int64_t r0, int64_t r1) { return SheetSpan{sheet, -1, r0, -1, r1}; }

TEST(WidgetReach, TwoReferencesMeetWhereTheyShareACell)
{
    const struct {
        const char* name;
        SheetSpan a, b;
        bool meet;
    } cases[] = {
        {"a whole sheet and a cell of it", SheetSpan::Whole("S"), SheetSpan::Cell("S", 4, 9), true},
        {"a whole sheet and another sheet's cell", SheetSpan::Whole("S"), SheetSpan::Cell("T", 4, 9), false},
        {"two whole sheets", SheetSpan::Whole("S"), SheetSpan::Whole("S"), true},
        {"the same cell", SheetSpan::Cell("S", 1, 1), SheetSpan::Cell("S", 1, 1), true},
        {"two cells", SheetSpan::Cell("S", 1, 1), SheetSpan::Cell("S", 1, 2), false},
        {"a cell in a range", SheetSpan::Cell("S", 2, 3), Range("S", 0, 0, 3, 3), true},
        {"a cell beside a range", SheetSpan::Cell("S", 4, 3), Range("S", 0, 0, 3, 3), false},
        {"ranges that cross", Range("S", 0, 0, 3, 3), Range("S", 3, 3, 5, 5), true},
        {"ranges side by side", Range("S", 0, 0, 3, 3), Range("S", 4, 0, 5, 3), false},
        {"a column through a range", Columns("S", 2, 2), Range("S", 0, 0, 3, 3), true},
        {"a column past a range", Columns("S", 5, 6), Range("S", 0, 0, 3, 3), false},
        {"a cell in a column", SheetSpan::Cell("S", 1, 1000), Columns("S", 1, 1), true},
        {"rows through a cell", Rows("S", 5, 9), SheetSpan::Cell("S", 0, 7), true},
        {"columns and rows always cross", Columns("S", 8, 8), Rows("S", 2, 2), true},
        {"references of two sheets", Range("S", 0, 0, 9, 9), Range("T", 0, 0, 9, 9), false},
        {"a reference of its own sheet meets either", Range("", 0, 0, 9, 9), SheetSpan::Cell("T", 1, 1), true},
        {"a shape that is none meets nothing", SheetSpan{"S", -2, -2, -2, -2}, SheetSpan::Cell("S", 0, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpansOverlap(c.a, c.b), c.meet) << c.name;
        EXPECT_EQ(SpansOverlap(c.b, c.a), c.meet) << c.name << ", the other way round";
    }
}

TEST(WidgetReach, AMoveRewritesWhatReadsTheWidgetAndWhatReadsThat)
{
    WidgetReaders readers;
    readers.pipelines = {
        {"Fed", false, {"Reader"}},     // runs again below the reader
        {"Reader", true, {"Sales"}},    // its step calls WIDGET
        {"Deeper", false, {"Fed"}},     // two below
        {"Apart", false, {"Sales"}},    // beside it, over the same live table
        {"LoopA", false, {"LoopB"}},    // a damaged graph's loop ends
        {"LoopB", false, {"LoopA"}},
    };
    readers.cells = {
        {SheetSpan::Cell("Work", 1, 0), false, {SheetSpan::Cell("Work", 0, 0)}}, // B1 =A1*2, listed first
        {SheetSpan::Cell("Work", 0, 0), true, {}},                              // A1 =WIDGET(...)
        {SheetSpan::Cell("Work", 5, 5), false, {Columns("Deeper", 2, 2)}},      // F6 =SUM(Deeper!C:C)
        {SheetSpan::Cell("Work", 6, 6), false, {Columns("Apart", 2, 2)}},       // G7 over the pipeline beside
        {SheetSpan::Cell("Work", 7, 7), false, {SheetSpan::Cell("Work", 3, 3)}}, // H8 =D4, no reader
    };
    const std::vector<SheetSpan> written = WhatTheMoveWrites(readers);
    const std::vector<SheetSpan> expected = {
        SheetSpan::Whole("Fed"),        SheetSpan::Whole("Reader"),     SheetSpan::Whole("Deeper"),
        SheetSpan::Cell("Work", 0, 0),  SheetSpan::Cell("Work", 5, 5), SheetSpan::Cell("Work", 1, 0),
    };
    EXPECT_EQ(written, expected);

    // The panes over any of it, in their order.
    const std::vector<std::vector<SheetSpan>> panes = {
        {},                                               // the root
        {Columns("Reader", 1, 1)},                        // a chart of the reader
        {Columns("Sales", 1, 1)},                         // a chart of the live table
        {SheetSpan::Whole("Deeper")},                     // the table of a fed pipeline
        {Range("Work", 0, 0, 1, 1)},                      // an area over A1:B2
        {Range("Work", 6, 6, 9, 9)},                      // an area over G7:J10
        {Columns("Apart", 0, 3), Range("Work", 1, 0, 1, 0)}, // a chart reading B1 among others
    };
    EXPECT_EQ(PanesTheMoveReaches(written, panes), (std::vector<size_t>{1, 3, 4, 6}));

    // Nothing reads the widget: nothing is rewritten, no pane drawn again.
    for (WidgetReaders::Pipeline& p : readers.pipelines)
        p.readsWidget = false;
    for (WidgetReaders::Cell& c : readers.cells)
        c.readsWidget = false;
    EXPECT_TRUE(WhatTheMoveWrites(readers).empty());
    EXPECT_TRUE(PanesTheMoveReaches(WhatTheMoveWrites(readers), panes).empty());
}

// A chain of cells, each reading the one after it, listed from its far end:
// each pass of the reach takes one more cell. A short chain is followed to
// its end cell by cell; one that would cost past the bound of reference
// tests gives the whole sheets of its cells instead, more panes and never
// fewer.
TEST(WidgetReach, AChainOfCellsIsFollowedWithinABoundOfWork)
{
    const auto chain = [](int64_t length) {
        WidgetReaders readers;
        for (int64_t row = length - 1; row >= 0; --row)
            readers.cells.push_back({SheetSpan::Cell("Work", 0, row), row == 0,
                                     row == 0 ? std::vector<SheetSpan>{} : std::vector<SheetSpan>{SheetSpan::Cell("Work", 0, row - 1)}});
        readers.cells.push_back({SheetSpan::Cell("Apart", 0, 0), false, {SheetSpan::Cell("Other", 0, 0)}});
        return readers;
    };
    const std::vector<SheetSpan> followed = WhatTheMoveWrites(chain(300));
    ASSERT_EQ(followed.size(), 300u) << "every cell of the chain, nothing beside it";
    for (int64_t row = 0; row < 300; ++row)
        EXPECT_EQ(followed[size_t(row)], SheetSpan::Cell("Work", 0, row));
    // Some 45,000 tests to follow the 300 cell by cell; half a million for
    // a thousand, past a bound of 100,000.
    EXPECT_EQ(WhatTheMoveWrites(chain(300), 100000), followed);
    const std::vector<SheetSpan> bounded = WhatTheMoveWrites(chain(1000), 100000);
    EXPECT_NE(std::find(bounded.begin(), bounded.end(), SheetSpan::Whole("Work")), bounded.end());
    EXPECT_NE(std::find(bounded.begin(), bounded.end(), SheetSpan::Whole("Apart")), bounded.end());
    EXPECT_EQ(PanesTheMoveReaches(bounded, {{SheetSpan::Cell("Work", 0, 999)}, {SheetSpan::Cell("Far", 0, 0)}}),
              std::vector<size_t>{0});
}

} // namespace
