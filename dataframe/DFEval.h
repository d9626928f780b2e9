// The table operations the dataframe pipeline runs on in-memory tables (sort,
// deduplication, group-by, pivot, row filters) behind one interface, the
// state its steps build up between operations, and the factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class MiniFrad;

namespace RVEvalCore {
// The GPU radix sort (dataframe/RVRadixSort.h).
class RVRadixSort;
} // namespace RVEvalCore

class DFEval {
public:
    // Decides, before each numeric column sort, the compute type (0: CPU
    // radix sort with `threads` threads; otherwise the sorter in RV) and
    // returns a lock held while that one column is sorted.
    using ComputeTypeHook =
        std::function<std::pair<int, std::unique_lock<std::timed_mutex>>(size_t rows, int& threads)>;

    int NbThreads = 1;
    ComputeTypeHook ComputeType;
    // (column, operation name, argument text), in the order added.
    std::vector<std::tuple<int, std::string, std::string>> Ops;
    std::vector<int> PivotRows;
    std::vector<int> PivotCols;
    // Why the last operation refused to run, or what its result lacks (a sum
    // beyond 64 bits); empty when it ran cleanly. Each operation resets it.
    std::string Message;
    // Bytes a pivot may take for its working storage and output cells.
    uint64_t PivotMemoryBudget = uint64_t(2) << 30;

    static std::unique_ptr<RVEvalCore::RVRadixSort> RV;

    virtual ~DFEval() = default;

    // index: one entry per table row; receives the ascending row order.
    virtual void IndirectSort(MiniFrad* table, int column, uint32_t* index) = 0;
    // columns[0] most significant.
    virtual void IndirectSort(MiniFrad* table, const std::vector<int>& columns, uint32_t* index) = 0;
    virtual void GroupByCount(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) = 0;
    virtual void GroupBySum(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) = 0;
    virtual void GroupByAverage(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) = 0;
    // Aggregates listed in Ops; a run empties Ops.
    virtual void GroupByOps(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) = 0;
    virtual void Dedup(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) = 0;
    // The rows whose cell does not satisfy the term. False, output untouched
    // and Message saying why, when the term's value cannot be read for the
    // column's type.
    virtual bool Drop(MiniFrad* source, int column, const std::string& term, MiniFrad* output) = 0;
    // The rows whose cell satisfies the term; false as Drop.
    virtual bool Filter(MiniFrad* source, int column, const std::string& term, MiniFrad* output) = 0;
    // Pivot table from PivotRows, PivotCols and Ops; a run ends with
    // ClearPivot. False, output untouched and Message saying why, when the
    // pivot would exceed PivotMemoryBudget.
    virtual bool Pivot(MiniFrad* source, MiniFrad* output) = 0;
    virtual void Sort(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output, bool ascending) = 0;

    // Sorts of fewer rows run on the calling thread; larger ones on one
    // thread per core the process may run on (at most MaxSortThreads).
    static constexpr size_t ThreadedSortRows = 1 << 18;
    static constexpr int MaxSortThreads = 16;
    // The CPU always, with threads for large tables; holds no mutex.
    static std::pair<int, std::unique_lock<std::timed_mutex>> DefaultComputeType(size_t rows, int& threads);
    // The GPU sorter in RV for sorts of at least GpuSortRows rows when one is
    // installed and ready, holding GpuSortLock while that column is sorted
    // (the sorter takes one sort at a time); otherwise DefaultComputeType.
    static std::pair<int, std::unique_lock<std::timed_mutex>> GpuComputeType(size_t rows, int& threads);
    static constexpr size_t GpuSortRows = size_t(1) << 20;
    // Held by every GPU sort, and by whoever installs or removes RV.
    static std::timed_mutex& GpuSortLock();

    // Ignores a negative column and an empty name.
    void AddOp(int column, const std::string& name, const std::string& argument);
    // Appends unless already listed.
    void AddPivotRow(int column);
    void AddPivotCol(int column);
    void ClearOps();
    // Also empties Ops.
    void ClearPivot();
    // Spreadsheet letters of the 1-based column number; empty below 1.
    std::string GetA1ColumnName(long n) const;
};

class DFEvalFactory {
public:
    // A CPU evaluator whose hook chooses the GPU sorter in DFEval::RV for
    // large sorts when one is installed; the flag has no effect.
    static std::unique_ptr<DFEval> create(bool gpu);
};
