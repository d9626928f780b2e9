// The GPU column evaluator: the same operations, result files and statistics
// as the CPU evaluator, with the bulk work (ordering, distinct values, the
// filters' row tests, the statistics' pieces) run by the compute manager's
// kernels. Without an initialised compute manager, or when a kernel fails,
// the step runs on the CPU after a message, so the user always gets the
// result.
#pragma once

#include "dataframe/ops/CEvalCPU.h"

// The factory's GPU side over the compute manager (AppCore::COMPUTE()): a
// CEvalGPU, when the manager's crossover table says so. The program installs
// it with CEvalFactory::InstallGpuSide.
const CEvalGpuSide& ComputeManagerGpuSide();

class CEvalGPU : public CEvalCPU {
public:
    // Rows per GPU buffer; 0 is the device's limit. Smaller values split the
    // columns into several buffers (tests use it).
    uint64_t m_RowsPerBuffer = 0;

protected:
    bool OrderForSort(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& order,
                      const ColumnCells::EntrySink& sink, bool& streamed, ColumnWork::Entries& sorted,
                      std::string& error) override;
    bool SortFilterEntries(std::vector<uint32_t>& entries, std::string& error) override;
    bool PositionsToRows(ColumnWork::Entries& sorted, const ColumnCells::VisibleRows& order, std::string& error) override;
    bool OrderDistinct(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, const unsigned char* weights,
                       ColumnWork::Entries& firsts, std::string& error) override;
    bool MarkTickedOnDevice(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, const std::vector<uint32_t>& ticked,
                            std::vector<uint64_t>& hits, uint64_t& count) override;
    bool MarkSearchOnDevice(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, const std::vector<std::string>& terms,
                            const std::vector<SearchTerms::NumberTest>& tests, bool orJoin, std::vector<uint64_t>& hits,
                            uint64_t& count) override;
    bool ReduceOnDevice(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, unsigned char* results) override;
    const char* EvaluatorName() const override { return "CEvalGPU"; }
};
