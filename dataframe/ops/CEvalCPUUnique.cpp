// The distinct values of a column among the visible rows: the filter pop-up's
// list, and duplicate removal into ".cFilt". Both keep the first visible row
// of each value, what a stable sort by value keeps first in each run.
#include "dataframe/ops/CEvalCPU.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_Tools.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/ColumnCells.h"

#include <algorithm>
#include <cstdio>
#include <new>

using namespace ColumnCells;

namespace {

void Error(const char* operation, const std::string& what)
{
    Report::Error(PrintfText("[Error] CEvalCPU::%s - %s", operation, what.c_str()));
}

} // namespace

bool CEvalCPU::OrderDistinct(const Column& cells, const VisibleRows& rows, const unsigned char* weights, ColumnWork::Entries& firsts,
                             std::string& error)
{
    return OrderPositions(cells, rows, weights, true, firsts, error);
}

void CEvalCPU::Dedup(IO_Frad& frad, int column)
{
    const auto start = Clock::now();
    const std::string filterPath = frad.FilterFile.GetPath();
    std::string error;
    VisibleRows rows;
    ColumnWork::Entries firsts;
    if (filterPath.empty())
        return Error("Dedup", "the reader is not connected");
    Column cells;
    if (!OpenColumn(frad, column, cells, error) || !ReadVisibleRows(frad, true, rows, error) ||
        !OrderDistinct(cells, rows, NoCaseWeights(), firsts, error))
        return Error("Dedup", error);
    // Positions before filtering, ascending: the first visible row of each
    // value in the order of ".cSort", whatever the direction shown.
    for (uint32_t& entry : firsts)
        entry = static_cast<uint32_t>(rows.Position(entry));
    std::sort(firsts.begin(), firsts.end());
    if (!ReplaceEngineFile(frad.FilterFile, firsts.data(), firsts.size(), error))
        return Error("Dedup", error);
    FinishTiming(start, TimingHeader("Dedup").c_str(), column, nullptr, frad.NbRows, OnGpu());
}

void CEvalCPU::GetFilterUIList(IO_Frad& frad, int column)
{
    const auto start = Clock::now();
    std::string error;
    VisibleRows rows;
    ColumnWork::Entries firsts;
    Column cells;
    if (!OpenColumn(frad, column, cells, error) || !ReadVisibleRows(frad, true, rows, error) ||
        !OrderDistinct(cells, rows, WithCaseWeights(), firsts, error))
        return Error("FilterUIList", error);
    // The pop-up closed or moved to another column while the values were
    // gathered: the list it would show is gone, and the old state stays.
    const CEvalSeams::FilterPopupLink& popup = CEvalSeams::FilterPopup();
    if (!m_Calibrating && !popup.HasFocus())
        return;
    const int32_t target = popup.TargetColumn();
    if (target >= 0 && target != column)
        return;
    std::unique_ptr<AppCore::CharBuffer> list;
    try {
        list = std::make_unique<AppCore::CharBuffer>(firsts.size() > 0 ? firsts.size() : 1, 4);
        frad.FilterListChecks.assign(firsts.size(), 0);
    } catch (const std::bad_alloc&) {
        return Error("FilterUIList", "not enough memory");
    }
    for (size_t k = 0; k < firsts.size(); ++k) {
        const uint32_t row = static_cast<uint32_t>(rows.RowAt(firsts[k]));
        std::memcpy(list->data + k * 4, &row, 4);
    }
    frad.FilterList = std::move(list);
    frad.FilterListCount = firsts.size();
    frad.FilterListColumn = column;
    FinishTiming(start, TimingHeader("FilterUIList").c_str(), column, nullptr, frad.NbRows, OnGpu());
}
