// The data viewer's layout: dataframe loading, table geometry, cell texts
// and the colour rules' weights.
#include "charts/views/CLO_DataViewer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "charts/base/ChartSeams.h"
#include "data/values/ByteStream.h"
#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"
#include "data/looks/FrameLook.h"
#include "dataframe/graph/DF_Graph.h"
#include "formula/eval/ColorRules.h"
#include "formula/eval/DashEval.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIColor.h"

CLO_DataViewer::CLO_DataViewer(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_DataViewer";
}

CLO_DataViewer::~CLO_DataViewer() = default;

void CLO_DataViewer::Init()
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    DSheet = sheets ? sheets->GetDSheetP(SheetName) : nullptr;
    if (DSheet)
        LoadSheet(DSheet, sheets->DataFolder().string());
}

bool CLO_DataViewer::LoadSheet(Blocks::DataSConfig* sheet, const std::string& folder)
{
    DSheet = sheet;
    if (!DSheet)
        return false;
    // The dataframe is read into a local first, so a failed load leaves the Frad in use untouched.
    // The move must come before both syncs, because they take the column and row counts from Frad.
    MiniFrad loaded;
    loaded.Load(DSheet, folder, true);
    if (!loaded.Initialised)
        return false;
    Frad = std::move(loaded);
    SyncDSConfig();
    SyncCellColors();
    Initialized = true;
    EvalUpdate = false;
    return true;
}

void CLO_DataViewer::Reset()
{
    CLO_Base::Reset();
    DSheet = nullptr;
    Frad.Clear();
}

// Unlike Reset, this keeps DSheet. Dropping Initialized marks the layout as not ready until
// Relink, which runs Init and looks the sheet up again by name.
void CLO_DataViewer::Unlink()
{
    CLO_Base::Unlink();
    Frad.Clear();
    Initialized = false;
}

void CLO_DataViewer::SyncDashPane(DashPaneSync& pane, bool full, const ByteStream& options, int paneColor,
                                  const std::vector<int>& dashboardColors)
{
    if (pane.UpdateRequested)
        Options.FromByteStream(options);
    SetPaneBackground(paneColor, dashboardColors);
    CLO_Base::SyncDashPane(pane, full);
}

void CLO_DataViewer::SetPaneBackground(int paneColor, const std::vector<int>& dashboardColors)
{
    // Starting from false makes a negative pane colour with no dashboard colours count as light.
    // With a pane colour of -1 and a first dashboard colour of 0x202020, the grey has a value of
    // about 0.13, so the background is dark.
    DarkBackground = false;
    int colour = paneColor;
    if (colour < 0)
        colour = dashboardColors.empty() ? -1 : dashboardColors.front();
    if (colour < 0)
        return;
    float h = 0.0f, s = 0.0f, v = 0.0f;
    UILib::IntToHSV(static_cast<unsigned>(colour), h, s, v);
    DarkBackground = v < 0.5f;
}

void CLO_DataViewer::StoredHeights(double& header, double& row) const
{
    // Uses DSheet unchecked, so callers test it first. The row height also depends on
    // HasImageColumn, which must already match the loaded frame.
    header = FrameLook::HeaderHeight(DSheet->TF.HeaderHeight, Scale);
    row = FrameLook::RowHeight(DSheet->RowHeight, HasImageColumn, Scale);
}

void CLO_DataViewer::SyncDSConfig()
{
    if (!DSheet)
        return;
    // The whole sheet is the source: any change to it refreshes the pane.
    Blocks::Coordinate whole;
    whole.sheet = SheetName;
    AddSourceCoord(whole);
    TitleText = Options.Title.empty() ? SheetName : Options.Title;

    // Laid out by the rule the published page is sent its table's sizes by.
    const float zoom = FrameLook::Zoom(Options.Zoom);
    // The font follows the zoom directly: a zoom of 1.5 gives 18. The sizes below use Scale, which
    // FrameLook derives from the same zoom.
    FontSize = 12.0f * zoom;
    Scale = FrameLook::Scale(zoom);
    RowLabelWidth = FrameLook::RowLabelWidth(Frad.NbRows, Options.ShowRowLabel, DSheet->TF.BorderThickness, Scale);

    // Must be settled before StoredHeights, which passes it on to the row height rule.
    HasImageColumn = std::find(Frad.ColTypes.begin(), Frad.ColTypes.end(), 7) != Frad.ColTypes.end();
    StoredHeights(HeaderHeight, RowHeight);

    const size_t columns = size_t(std::max<int64_t>(Frad.NbCols, 0));
    ColumnWidths = FrameLook::ColumnWidths(DSheet->ColumnWidths, columns, Scale);
    // Holds one entry more than ColumnWidths: widths 80 and 100 give 0, 80, 180. The last entry is
    // the right edge of the table, and an empty table still has the single 0.
    ColumnLefts.assign(1, 0.0);
    for (const double width : ColumnWidths)
        ColumnLefts.push_back(ColumnLefts.back() + width);

    // The sheet's own name is the default. A live sheet takes its live parent's name instead,
    // provided the graph exists and the parent index lies inside its nodes.
    MediaSheetName = DSheet->Name;
    if (DSheet->IsAnyLive())
        if (GlobalGraph* graph = DataGraph()) {
            const int32_t parent = graph->GetLiveParent(DSheet->Name);
            if (parent >= 0 && parent < int32_t(graph->Nodes.size()))
                MediaSheetName = graph->Nodes[size_t(parent)].Name;
        }
    LayoutChanged = true;
}

bool CLO_DataViewer::ReloadDSConfig(long firstColumn, long endColumn)
{
    if (!DSheet)
        return false;
    double header = 0.0, row = 0.0;
    StoredHeights(header, row);
    const long count = long(std::max<int64_t>(Frad.NbCols, 0));
    endColumn = std::min(endColumn, count);
    // A different column count, an empty table or a first column past the known widths forces a
    // sync without comparing widths. This also keeps the loop below inside ColumnWidths.
    bool changed = header != HeaderHeight || row != RowHeight || size_t(count) != ColumnWidths.size() ||
                   count == 0 || firstColumn >= long(ColumnWidths.size());
    for (long c = std::max(0L, firstColumn); !changed && c < endColumn; ++c) {
        const double stored = size_t(c) < DSheet->ColumnWidths.size() ? DSheet->ColumnWidths[size_t(c)] : FrameLook::kColumnWidth;
        // The comparison is exact, so FrameLook::ColumnWidths has to form the same product of
        // stored width and Scale. If it rounded differently, unchanged columns would trigger a
        // sync on each call.
        changed = stored * Scale != ColumnWidths[size_t(c)];
    }
    if (changed)
        SyncDSConfig();
    return changed;
}

bool CLO_DataViewer::GetCellString(long column, long row, std::string& text, int& colour)
{
    const size_t c = size_t(column);
    // The conditional yields a temporary string, which the reference keeps alive until the
    // function returns. A column without a format entry gets an empty code, and one without a date
    // entry gets a null pointer below.
    const std::string& code = column >= 0 && c < Frad.ColFormat.size() ? Frad.ColFormat[c].Code : std::string();
    const IO_Datetimes::DateTimeSpec* dates =
        column >= 0 && c < Frad.ColDateTimeSpecs.size() ? &Frad.ColDateTimeSpecs[c] : nullptr;
    return Cells.Text(Frad, column, row, code, dates, text, colour);
}

void CLO_DataViewer::SyncCellColors()
{
    // One list per column, so the lists can be indexed by column number. A column without a rule
    // keeps an empty list.
    CellColors.assign(size_t(std::max<int64_t>(Frad.NbCols, 0)), {});
    std::unique_ptr<DASHEVAL::DashEval> eval;
    for (int64_t c = 0; c < Frad.NbCols && size_t(c) < Frad.ColFormat.size(); ++c) {
        const std::string& rule = Frad.ColFormat[size_t(c)].Formula;
        if (rule.empty())
            continue;
        // The evaluator is made at the first rule found and shared by the later columns, so a
        // table without rules creates none. PostEval then runs once, after the last column.
        if (!eval)
            eval = std::make_unique<DASHEVAL::DashEval>();
        // The viewer shows the stored rows in stored order, so the weights
        // follow that order whatever sort or filter the sheet has.
        CellColors[size_t(c)] = DASHEVAL::StoredColorWeights(*eval, rule, SheetName, c, Frad.NbRows);
    }
    if (eval)
        eval->PostEval();
}
