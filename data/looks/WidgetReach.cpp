// The overlap of references and what a widget's move reaches.
#include "data/looks/WidgetReach.h"

#include <algorithm>
#include <utility>

namespace {

// The order of the enumerators matters: SpansOverlap sorts a pair of shapes by it and its switch
// handles only pairs in that order, so moving one would send some pairs to the default, which
// answers false.
enum class SpanShape { Other, Range, Cell, Columns, Rows };

SpanShape SpanShapeOf(const SheetSpan& c)
{
    // A range whose two corners coincide is left to the next test: bounds 2, 3, 2, 3 come out as
    // Cell, just like 2, 3, -1, -1.
    if (c.col0 >= 0 && c.row0 >= 0 && c.col1 >= 0 && c.row1 >= 0 && !(c.col1 == c.col0 && c.row1 == c.row0))
        return SpanShape::Range;
    if (c.col0 >= 0 && c.row0 >= 0)
        return SpanShape::Cell;
    if (c.row0 == -1 && c.row1 == -1 && c.col0 >= 0 && c.col1 >= 0)
        return SpanShape::Columns;
    if (c.col0 == -1 && c.col1 == -1 && c.row0 >= 0 && c.row1 >= 0)
        return SpanShape::Rows;
    return SpanShape::Other;
}

bool SpanWholeSheet(const SheetSpan& c) { return !c.sheet.empty() && c.col0 == -1 && c.row0 == -1 && c.col1 == -1 && c.row1 == -1; }
// Both ends are inclusive, so touching counts: 2 to 5 meets 5 to 9 because 2 <= 9 and 5 <= 5. Each
// pair must come with its lower bound first.
bool SpanBoundsMeet(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 <= b1 && b0 <= a1; }
bool SpanHolds(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }

} // namespace

bool SpansOverlap(const SheetSpan& first, const SheetSpan& second)
{
    if (SpanWholeSheet(first) || SpanWholeSheet(second))
        return first.sheet == second.sheet;
    // A reference without a sheet stands for its formula's own sheet, which
    // is not known here, so it may meet either.
    if (!first.sheet.empty() && !second.sheet.empty() && first.sheet != second.sheet)
        return false;
    SpanShape a = SpanShapeOf(first), b = SpanShapeOf(second);
    if (a == SpanShape::Other || b == SpanShape::Other)
        return false;
    // The table is symmetric; each pair is handled once with a ordered first.
    const SheetSpan* x = &first;
    const SheetSpan* y = &second;
    // The pointers are swapped along with the shapes, so x keeps the shape in a and y the one in
    // b; rows against a cell become Cell for x and Rows for y.
    if (a > b) {
        std::swap(a, b);
        std::swap(x, y);
    }
    switch (a) {
    case SpanShape::Range:
        switch (b) {
        case SpanShape::Range: return SpanBoundsMeet(x->col0, x->col1, y->col0, y->col1) && SpanBoundsMeet(x->row0, x->row1, y->row0, y->row1);
        case SpanShape::Cell: return SpanHolds(y->col0, x->col0, x->col1) && SpanHolds(y->row0, x->row0, x->row1);
        // Whole columns cover every row and carry -1 as row bounds, so only the columns are
        // compared.
        case SpanShape::Columns: return SpanBoundsMeet(x->col0, x->col1, y->col0, y->col1);
        case SpanShape::Rows: return SpanBoundsMeet(x->row0, x->row1, y->row0, y->row1);
        default: return false;
        }
    case SpanShape::Cell:
        switch (b) {
        // Only the first corner is compared, since a cell's second corner may be -1 or repeat the
        // first.
        case SpanShape::Cell: return x->col0 == y->col0 && x->row0 == y->row0;
        case SpanShape::Columns: return SpanHolds(x->col0, y->col0, y->col1);
        case SpanShape::Rows: return SpanHolds(x->row0, y->row0, y->row1);
        default: return false;
        }
    case SpanShape::Columns:
        if (b == SpanShape::Columns)
            return SpanBoundsMeet(x->col0, x->col1, y->col0, y->col1);
        return true; // columns against rows always cross
    case SpanShape::Rows: return SpanBoundsMeet(x->row0, x->row1, y->row0, y->row1);
    default: return false;
    }
}

// Stops at the first pair that overlaps; an empty list on either side gives false.
bool AnySpansOverlap(const std::vector<SheetSpan>& reads, const std::vector<SheetSpan>& written)
{
    for (const SheetSpan& read : reads)
        for (const SheetSpan& cell : written)
            if (SpansOverlap(read, cell))
                return true;
    return false;
}

// Works in two stages, each repeated until a pass adds nothing: pipelines spread by sheet name,
// then formula cells by overlap with the list built so far, which starts with the pipelines'
// sheets.
std::vector<SheetSpan> WhatTheMoveWrites(const WidgetReaders& readers, size_t mostTests)
{
    std::vector<SheetSpan> written;
    const size_t pipes = readers.pipelines.size();
    std::vector<char> rewritten(pipes, 0);
    for (size_t i = 0; i < pipes; ++i)
        rewritten[i] = readers.pipelines[i].readsWidget;
    // Each pass marks at least one more pipeline or ends: bounded by the count.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < pipes; ++i) {
            if (rewritten[i])
                continue;
            // With pipelines listed C, B, A, where A reads the widget, B is fed by A and C by B,
            // the first pass marks B, the second C, and the third finds nothing and ends. A feed
            // that no pipeline works out is passed over.
            for (const std::string& feed : readers.pipelines[i].feeds) {
                const auto fed = std::find_if(readers.pipelines.begin(), readers.pipelines.end(),
                                              [&](const WidgetReaders::Pipeline& p) { return p.sheet == feed; });
                if (fed != readers.pipelines.end() && rewritten[size_t(fed - readers.pipelines.begin())]) {
                    rewritten[i] = 1;
                    grew = true;
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < pipes; ++i) {
        const SheetSpan whole = SheetSpan::Whole(readers.pipelines[i].sheet);
        if (rewritten[i] && std::find(written.begin(), written.end(), whole) == written.end())
            written.push_back(whole);
    }
    const size_t cells = readers.cells.size();
    std::vector<char> computed(cells, 0);
    // Each pass looks at what the last one wrote only. A graph whose chains
    // would cost more than mostTests gives up the cell-by-cell
    // answer: every sheet of its formula cells counts as rewritten, which
    // draws more panes again, never fewer.
    size_t tests = 0, seen = 0;
    for (bool grew = true; grew;) {
        grew = false;
        // Taken before the cells are walked, so cells appended during this pass wait for the next
        // one.
        const size_t fresh = written.size();
        for (size_t i = 0; i < cells; ++i) {
            const WidgetReaders::Cell& cell = readers.cells[i];
            if (computed[i])
                continue;
            // A cell that reads the widget itself is reached without any overlap test and so adds
            // nothing to the count.
            bool reached = cell.readsWidget;
            for (size_t w = seen; !reached && w < fresh; ++w)
                for (const SheetSpan& read : cell.reads) {
                    ++tests;
                    if (SpansOverlap(read, written[w])) {
                        reached = true;
                        break;
                    }
                }
            // Checked once per cell, so the count can run past mostTests by the tests of one cell
            // before the whole sheets are added.
            if (tests > mostTests) {
                for (const WidgetReaders::Cell& any : readers.cells) {
                    const SheetSpan whole = SheetSpan::Whole(any.at.sheet);
                    if (std::find(written.begin(), written.end(), whole) == written.end())
                        written.push_back(whole);
                }
                return written;
            }
            if (!reached)
                continue;
            // The flag keeps a cell from being listed twice, and lets cells that refer to each
            // other in a circle come to an end.
            computed[i] = 1;
            written.push_back(cell.at);
            grew = true;
        }
        // Set to fresh, not to the present size, or the cells added in this pass would never be
        // tested against their readers.
        seen = fresh;
    }
    return written;
}

std::vector<size_t> PanesTheMoveReaches(const std::vector<SheetSpan>& written,
                                        const std::vector<std::vector<SheetSpan>>& paneReads)
{
    std::vector<size_t> panes;
    // Each pane is tested once, so its index appears at most once and the result is ascending.
    for (size_t i = 0; i < paneReads.size(); ++i)
        if (AnySpansOverlap(paneReads[i], written))
            panes.push_back(i);
    return panes;
}
