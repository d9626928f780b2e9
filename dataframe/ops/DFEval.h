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

// A GPU sort of one numeric column, to which the CPU evaluator hands its
// large sorts. The program installs its Vulkan radix sort
// (RVEvalCore::RVRadixSort) in DFEval::RV; without one every sort runs on the
// CPU.
class ColumnGpuSorter {
public:
    virtual ~ColumnGpuSorter() = default;
    // Whether the sorter may be used; a sorter that failed is not ready.
    virtual bool SorterReady() const = 0;
    // Starts a sort of count keys into index (init: from 0 .. count - 1,
    // else refining the permutation index holds, stably). index must stay
    // valid until WaitToFinish. False, index untouched, when not started.
    virtual bool Sort(const int32_t* keys, size_t count, unsigned* index, bool init) = 0;
    virtual bool Sort(const float* keys, size_t count, unsigned* index, bool init) = 0;
    virtual bool Sort(const int64_t* keys, size_t count, unsigned* index, bool init) = 0;
    virtual bool Sort(const double* keys, size_t count, unsigned* index, bool init) = 0;
    // Waits for the started sort and writes the permutation into index;
    // false (index as it was) when it failed: the caller sorts on the CPU.
    virtual bool WaitToFinish() = 0;
};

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

    static std::unique_ptr<ColumnGpuSorter> RV;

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
