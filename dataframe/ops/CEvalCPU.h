// The CPU column evaluator: each operation runs on the caller's thread and
// spreads its bulk work over the thread pool's workers.
#pragma once

#include "dataframe/ops/CEval.h"
#include "dataframe/columns/ParallelWork.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ColumnCells {
struct Column;
struct VisibleRows;
// Mirrors ColumnCells.h, which only the sources include.
using EntrySink = std::function<bool(const uint32_t* entries, uint64_t count)>;
} // namespace ColumnCells
namespace SearchTerms {
struct NumberTest;
}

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
    // The number of hits SearchCompareText would set, counted without
    // anything held per row; false, with the reason and a count of 0, when
    // the column is not a text column or its cells cannot be read.
    static bool CountSearchText(IO_Frad& frad, const std::vector<std::string>& terms, const std::string& op,
                                uint64_t& count, std::string& error);
    // The bytes of hit bits the last text search that wrote its list as it
    // went held: those of a few stretches of rows, however many rows the
    // column has.
    static uint64_t ListBitsHeld();

    // The statistics of one piece of consecutive visible rows (nulls and
    // not-a-number skipped): integer columns gather in int64_t (the sum
    // wraps), float columns in double, each piece in row order. A piece
    // without a counted cell keeps the starting extremes.
    template <class Acc>
    struct StatsPiece {
        uint64_t Count = 0;
        Acc Sum = 0;
        Acc Min = std::numeric_limits<Acc>::max();
        Acc Max = std::numeric_limits<Acc>::lowest();
    };
    static constexpr uint64_t kStatsPieceRows = 1 << 16;
    // Combines pieces of kStatsPieceRows rows in order and fills the record
    // of a column of the given base type, so every evaluator that gathers the
    // same pieces writes the same bits.
    static void StoreStatistics(int32_t base, const std::vector<StatsPiece<int64_t>>& pieces, unsigned char* results);
    static void StoreStatistics(int32_t base, const std::vector<StatsPiece<double>>& pieces, unsigned char* results);

protected:
    // The steps of the sort that the GPU evaluator runs as compute work.
    // Reading and checking the files and writing the results are shared, so
    // both evaluators leave the same files. Each returns false, with the
    // reason, when it fails.
    // The view positions ordered by the column's cells, ties in view order;
    // streamed when they were also handed to sink as they became final (see
    // ColumnCells::OrderPositions), else sink was given none.
    virtual bool OrderForSort(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& order,
                              const ColumnCells::EntrySink& sink, bool& streamed, ColumnWork::Entries& sorted,
                              std::string& error);
    // Ascending order of the renumbered filter entries.
    virtual bool SortFilterEntries(std::vector<uint32_t>& entries, std::string& error);
    // Positions of the previous order (order.Sort not null) become file rows.
    virtual bool PositionsToRows(ColumnWork::Entries& sorted, const ColumnCells::VisibleRows& order, std::string& error);
    // The first visible position of each distinct value, in value order
    // (texts by the given weights).
    virtual bool OrderDistinct(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, const unsigned char* weights,
                               ColumnWork::Entries& firsts, std::string& error);
    // The steps of the filters and statistics that the GPU evaluator runs as
    // compute work; each returns false, leaving the step to the CPU, when it
    // did not do it. Hits are bits by view position.
    virtual bool MarkTickedOnDevice(const ColumnCells::Column&, const ColumnCells::VisibleRows&, const std::vector<uint32_t>&,
                                    std::vector<uint64_t>&, uint64_t&)
    {
        return false;
    }
    virtual bool MarkSearchOnDevice(const ColumnCells::Column&, const ColumnCells::VisibleRows&, const std::vector<std::string>&,
                                    const std::vector<SearchTerms::NumberTest>&, bool, std::vector<uint64_t>&, uint64_t&)
    {
        return false;
    }
    virtual bool ReduceOnDevice(const ColumnCells::Column&, const ColumnCells::VisibleRows&, unsigned char*) { return false; }
    // The evaluator's name in its timing lines and messages.
    virtual const char* EvaluatorName() const { return "CEvalCPU"; }
    bool OnGpu() const { return std::string(EvaluatorName()) != "CEvalCPU"; }
    // "--- <evaluator>::<operation>: Column: "
    std::string TimingHeader(const char* operation) const { return std::string("--- ") + EvaluatorName() + "::" + operation + ": Column: "; }
};
