// The layout of a dashboard pane that shows a data sheet as a table: loads
// the dataframe read-only, turns the sheet's stored sizes and the pane's
// options into column, row and header geometry, computes each ruled column's
// shading weights and formats any cell's text on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "charts/views/DAdvanceOptions.h"
#include "core/system/ch_Tools.h"
#include "data/values/IO_Datetimes.h"
#include "data/frames/MiniFrad.h"
#include "data/frames/ShownCells.h"
#include "data/values/FormatCode.h"

namespace Blocks {
class DataSConfig;
}
class ByteStream;

class CLO_DataViewer : public virtual CLO_Base {
public:
    CLO_DataViewer(Blocks::ChartSConfig* config, int paneId);
    ~CLO_DataViewer() override;

    // Loads the data sheet of the layout's name and derives everything; a
    // missing sheet or dataframe changes nothing.
    void Init() override;
    void FullUpdate() override { Init(); }
    // Loads the sheet's dataframe from folder and derives everything; false,
    // nothing else changed, when it does not load.
    bool LoadSheet(Blocks::DataSConfig* sheet, const std::string& folder);
    void Reset() override;
    CLO_DataViewer* GetSelf() override { return this; }
    void Unlink() override;
    void Relink() override { Init(); }
    // The base's two-argument SyncDashPane stays callable beside this class's own.
    using CLO_Base::SyncDashPane;

    // Takes the dashboard pane: its options stream (read when the pane's
    // content changed), its colour and the dashboard's background colours,
    // then the frame settings of the base.
    void SyncDashPane(DashPaneSync& pane, bool full, const ByteStream& options, int paneColor,
                      const std::vector<int>& dashboardColors);
    // The pane's colour, or when it is negative the dashboard's first
    // background colour: a dark one (HSV value below 0.5) lightens the texts.
    void SetPaneBackground(int paneColor, const std::vector<int>& dashboardColors);
    // Column, row, header and label sizes from the data sheet's settings.
    void SyncDSConfig();
    // Syncs again when the heights or the widths of columns first..end-1
    // differ from the layout's; true when it did.
    bool ReloadDSConfig(long firstColumn, long endColumn);
    // The shown text of a cell and its own colour (-1 for none); false for a
    // cell outside the table or that cannot be read.
    bool GetCellString(long column, long row, std::string& text, int& colour);
    // One shading weight per stored row for every column with a colour rule.
    void SyncCellColors();

    Blocks::DataSConfig* DSheet = nullptr;
    MiniFrad Frad;
    float FontSize = 12.0f;
    bool DarkBackground = false;
    double RowLabelWidth = 35.0;
    double HeaderHeight = 26.0;
    double RowHeight = 20.0;
    std::vector<double> ColumnWidths;
    std::vector<double> ColumnLefts;
    std::vector<std::vector<double>> CellColors;
    // Set by each sync; the drawer clears it once it has laid the table out
    // again. The layout base's flag of that name is another one: it gives
    // the drawer the chart's stored size as its content box, which a pane
    // view, framed by its pane, must not take.
    bool LayoutChanged = false;
    bool HasImageColumn = false;
    std::string MediaSheetName;
    DAdvanceOptions_DF Options;
    float Scale = 1.0f;
    ShownCells Cells;

private:
    // The scaled header and row heights the sheet's settings give now.
    void StoredHeights(double& header, double& row) const;
};
