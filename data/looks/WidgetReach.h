// What a dashboard widget's move reaches, worked out once for the window and
// the published page alike: the sheets the move rewrites (the pipelines whose
// steps read the widget and those fed by them, the cells that read WIDGET
// and the cells computed from what was rewritten) and, by the one overlap
// rule of references, the panes that read any of it. Only those are drawn
// again or asked for again; every other pane keeps its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A reference a reader names or a move writes, bounds 0-based and inclusive:
// a cell (col0, row0 only), a range (all four), whole columns (rows -1),
// whole rows (columns -1), or the whole sheet (all four -1). An empty sheet
// stands for the reader's own sheet, which may be any.
struct SheetSpan {
    std::string sheet;
    int64_t col0 = -1, row0 = -1, col1 = -1, row1 = -1;
    bool operator==(const SheetSpan& o) const
    {
        return sheet == o.sheet && col0 == o.col0 && row0 == o.row0 && col1 == o.col1 && row1 == o.row1;
    }

    static SheetSpan Whole(std::string sheet) { return SheetSpan{std::move(sheet), -1, -1, -1, -1}; }
    static SheetSpan Cell(std::string sheet, int64_t col, int64_t row) { return SheetSpan{std::move(sheet), col, row, -1, -1}; }
};

// Whether two references share a cell. A whole sheet meets every reference
// to that sheet; references to two named sheets never meet; a shape that is
// none of the above meets nothing.
bool SpansOverlap(const SheetSpan& a, const SheetSpan& b);
bool AnySpansOverlap(const std::vector<SheetSpan>& reads, const std::vector<SheetSpan>& written);

// What reads a widget, as each side finds it in its own project or document.
struct WidgetReaders {
    // A sheet whose rows a pipeline works out.
    struct Pipeline {
        std::string sheet;
        bool readsWidget = false;        // one of its steps reads the widget
        std::vector<std::string> feeds;  // the sheets its rows come from
    };
    // A worksheet cell with a formula.
    struct Cell {
        SheetSpan at;
        bool readsWidget = false;        // its formula calls WIDGET on the widget
        std::vector<SheetSpan> reads;    // the references its formula reads
    };
    std::vector<Pipeline> pipelines;
    std::vector<Cell> cells;
};

// What a move of the widget rewrites: the whole sheet of every pipeline that
// reads it or is fed, however far down, by one that does; every cell that
// reads it, and every cell reading something rewritten (to a fixed point).
// Each once, pipelines first, then cells in the order reached. Past
// mostTests tests of references, the whole sheets of the formula cells
// instead of the cells (more, never less).
inline constexpr size_t kMostOverlapTests = 20000000;
std::vector<SheetSpan> WhatTheMoveWrites(const WidgetReaders& readers, size_t mostTests = kMostOverlapTests);

// The panes (by their index in paneReads) whose references overlap what the
// move writes, in index order.
std::vector<size_t> PanesTheMoveReaches(const std::vector<SheetSpan>& written,
                                        const std::vector<std::vector<SheetSpan>>& paneReads);
