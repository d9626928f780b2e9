// The layout of a dashboard pane that shows a worksheet's set area: the cell
// strings of the range, the scaled column widths and row heights, the merged
// blocks and the inner grid lines, coalesced into one segment per unbroken
// run. It knows nothing of the screen; the drawer places the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "charts/views/DAdvanceOptions.h"

namespace Blocks {
class WorkSConfig;
}
class ByteStream;
struct DashPaneSync;

class CLO_SpreadSheet : public virtual CLO_Base {
public:
    CLO_SpreadSheet(Blocks::ChartSConfig* config, int paneId);
    ~CLO_SpreadSheet() override;
    // The base's two-argument SyncDashPane stays callable beside this class's own.
    using CLO_Base::SyncDashPane;

    // Reads the worksheet of the layout's name again from scratch; without
    // the sheet or its set area the layout stays not ready.
    void Init() override;
    void FullUpdate() override { Init(); }
    void Reset() override;
    CLO_SpreadSheet* GetSelf() override { return this; }
    // Reads the pane's options when its content changed, then the base's
    // frame settings.
    void SyncDashPane(DashPaneSync& pane, bool full, const ByteStream& options);

    // The range, sizes and cells of the set area; false, nothing changed,
    // without a worksheet or a set area of four numbers.
    bool SyncWSConfig();
    // Syncs again when the set area moved or a visible column's width or
    // row's height changed (ranges are range-relative, ends exclusive).
    bool ReloadWSConfig(int64_t firstCol, int64_t endCol, int64_t firstRow, int64_t endRow);
    // MergeList, VLines and HLines from the cells' merge tags. A block that
    // reaches past the range is cut at the range's outline.
    void GetMergeList();

    Blocks::WorkSConfig* WSheet = nullptr;
    float FontSize = 12.0f;
    int64_t FirstCol = 0;
    int64_t FirstRow = 0;
    int64_t NbCols = 0;
    int64_t NbRows = 0;
    std::vector<double> RowHeights;
    std::vector<double> RowTops;
    std::vector<double> ColumnWidths;
    std::vector<double> ColumnLefts;
    std::vector<std::vector<std::string>> Cells;
    // {column, row, columns spanned, rows spanned}, range-relative.
    std::vector<std::array<int64_t, 4>> MergeList;
    // {column, first row, end row}: the line at the column's left edge.
    std::vector<std::array<int64_t, 3>> VLines;
    // {row, first column, end column}: the line at the row's top edge.
    std::vector<std::array<int64_t, 3>> HLines;
    float CellPad[2] = {0.0f, 0.0f};
    // Set by each sync; the drawer clears it once it has laid the table out
    // again (not the layout base's flag of that name, as for the data viewer).
    bool LayoutChanged = false;
    DAdvanceOptions_SS Options;
    float Scale = 1.0f;

private:
    // The coordinate of the set area, when it holds four numbers.
    bool SetAreaCoordinate(Blocks::Coordinate& area) const;
};
