// The evaluator's own state (operation and pivot lists), the default
// compute-type hook and the factory.
#include "dataframe/ops/DFEval.h"

#include "core/system/UsableCpus.h"
#include "data/values/IO_Tools.h"
#include "dataframe/ops/DFEvalCPU.h"

#include <algorithm>

// Holds the evaluator's shared GPU sorter, its operation and pivot lists, and the choice between
// CPU and GPU for each column sort. The factory installs GpuComputeType as the hook, which falls
// back to DefaultComputeType.
std::unique_ptr<ColumnGpuSorter> DFEval::RV;

std::pair<int, std::unique_lock<std::timed_mutex>> DFEval::DefaultComputeType(size_t rows, int& threads)
{
    threads = 1;
    // From 262144 rows on, 32 usable cores give 16 threads.
    if (rows >= ThreadedSortRows)
        threads = std::clamp(static_cast<int>(UsableCpus()), 1, MaxSortThreads);
    return {0, std::unique_lock<std::timed_mutex>()};
}

std::timed_mutex& DFEval::GpuSortLock()
{
    static std::timed_mutex lock;
    return lock;
}

std::pair<int, std::unique_lock<std::timed_mutex>> DFEval::GpuComputeType(size_t rows, int& threads)
{
    if (rows >= GpuSortRows) {
        std::unique_lock<std::timed_mutex> lock(GpuSortLock());
        // RV is read only after the lock is taken, because whoever installs or removes it holds
        // the same lock. If the sorter is not ready, the lock is released on leaving this block,
        // before the CPU choice.
        if (RV && RV->SorterReady()) {
            threads = 1;
            // Moving the lock out keeps the sorter reserved until the caller drops the returned
            // pair.
            return {1, std::move(lock)};
        }
    }
    return DefaultComputeType(rows, threads);
}

void DFEval::AddOp(int column, const std::string& name, const std::string& argument)
{
    if (column < 0 || name.empty())
        return;
    Ops.emplace_back(column, name, argument);
}

static void AddOnce(std::vector<int>& list, int column)
{
    if (std::find(list.begin(), list.end(), column) == list.end())
        list.push_back(column);
}

void DFEval::AddPivotRow(int column) { AddOnce(PivotRows, column); }
void DFEval::AddPivotCol(int column) { AddOnce(PivotCols, column); }
void DFEval::ClearOps() { Ops.clear(); }

void DFEval::ClearPivot()
{
    PivotRows.clear();
    PivotCols.clear();
    Ops.clear();
}

std::string DFEval::GetA1ColumnName(long n) const { return IO_Tools::GetA1ColumnName(n); }

std::unique_ptr<DFEval> DFEvalFactory::create(bool)
{
    auto eval = std::make_unique<DFEvalCPU>();
    eval->NbThreads = 1;
    eval->ComputeType = DFEval::GpuComputeType;
    return eval;
}
