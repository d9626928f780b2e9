// The CPU column evaluator: each operation runs on the caller's thread and
// spreads its bulk work over the thread pool's workers.
#pragma once

#include "dataframe/CEval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ColumnCells {
struct Column;
struct VisibleRows;
} // namespace ColumnCells

class CEvalCPU : public CEval {
public:
    void Sort(IO_Frad& frad, int column, int direction) override;
    void Dedup(IO_Frad& frad, int column) override;
    void FilterExactMatch(IO_Frad& frad) override;
    void FilterSearch(IO_Frad& frad, const std::string& text) override;
    void GetFilterUIList(IO_Frad& frad, int column) override;
    void Reduce(IO_Frad& frad, int column, unsigned char* results) override;

    // Sets the hit bit of every visible row of the reader's filter column (a
    // TEXT-kind column) that the terms match, joined by OR when op is "OR"
    // and by AND otherwise; returns the number of hits. Hit bits are indexed
    // by the row's position before filtering and must hold the row count.
    static uint64_t SearchCompareText(IO_Frad& frad, std::vector<std::string>& terms, std::string& op,
                                      std::vector<bool>& hits);

protected:
    // The steps of the sort that the GPU evaluator runs as compute work.
    // Reading and checking the files and writing the results are shared, so
    // both evaluators leave the same files. Each returns false, with the
    // reason, when it fails.
    // The view positions ordered by the column's cells, ties in view order.
    virtual bool OrderForSort(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& order,
                              std::vector<uint32_t>& sorted, std::string& error);
    // Ascending order of the renumbered filter entries.
    virtual bool SortFilterEntries(std::vector<uint32_t>& entries, std::string& error);
    // Positions of the previous order (order.Sort not null) become file rows.
    virtual bool PositionsToRows(std::vector<uint32_t>& sorted, const ColumnCells::VisibleRows& order, std::string& error);
    // The evaluator's name in its timing lines and messages.
    virtual const char* EvaluatorName() const { return "CEvalCPU"; }
};
