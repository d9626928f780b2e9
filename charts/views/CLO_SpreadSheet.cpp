// The spreadsheet view's layout: the set area's cells and sizes, merged
// blocks and coalesced inner grid segments.
#include "charts/views/CLO_SpreadSheet.h"

#include <algorithm>
#include <cmath>

#include "charts/base/ChartSeams.h"
#include "data/values/ByteStream.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"

namespace {

using GridSegment = std::array<int64_t, 3>;

// Sorted by line, start and end; touching or overlapping pieces of one line
// become one segment.
void CoalesceSegments(std::vector<GridSegment>& segments)
{
    // The merge step compares neighbours only, so the pieces of one line must first lie side by
    // side in order of their start.
    std::sort(segments.begin(), segments.end());
    for (size_t i = segments.size(); i-- > 1;) {
        GridSegment& a = segments[i - 1];
        const GridSegment& b = segments[i];
        if (a[0] == b[0] && a[2] >= b[1] && b[2] >= a[1]) {
            a[1] = std::min(a[1], b[1]);
            a[2] = std::max(a[2], b[2]);
            // Erasing moves only entries that were already handled, so the falling index stays
            // valid.
            segments.erase(segments.begin() + std::ptrdiff_t(i));
        }
    }
}

// Stored sizes from index `first`, default beyond the stored list, scaled.
void ScaledSizes(const std::vector<double>& stored, int64_t first, int64_t count, double fallback, float scale,
                 std::vector<double>& sizes, std::vector<double>& edges)
{
    // Every size starts as the fallback and stored values are laid over it. With stored sizes
    // {100, 200}, first 1, count 3, fallback 150 and scale 0.5, the sizes are 100, 75, 75 and the
    // edges 0, 100, 175, 250.
    sizes.assign(size_t(std::max<int64_t>(count, 0)), fallback);
    for (int64_t k = 0; k < count && first + k >= 0 && size_t(first + k) < stored.size(); ++k)
        sizes[size_t(k)] = stored[size_t(first + k)];
    // The edges hold one entry more than the sizes: entry k is where item k starts, and the last
    // entry is the total length.
    edges.assign(1, 0.0);
    for (double& size : sizes) {
        size *= scale;
        edges.push_back(edges.back() + size);
    }
}

// The stored size at index, default beyond the list, scaled; NaN compares unequal.
bool SizeDiffers(const std::vector<double>& stored, int64_t index, double fallback, float scale, double current)
{
    // This has to be the same arithmetic as in ScaledSizes, because the result is compared
    // exactly. A difference in rounding would look like a changed size and cause a sync at every
    // check.
    const double expected =
        (index >= 0 && size_t(index) < stored.size() ? stored[size_t(index)] : fallback) * scale;
    return !(expected == current);
}

} // namespace

CLO_SpreadSheet::CLO_SpreadSheet(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_SpreadSheet";
}

CLO_SpreadSheet::~CLO_SpreadSheet() = default;

void CLO_SpreadSheet::Init()
{
    if (Initialized) {
        CLO_Base::Reset();
        WSheet = nullptr;
    }
    Blocks::SheetManager* sheets = Blocks::SMGR();
    WSheet = sheets ? sheets->GetWSheetP(SheetName) : nullptr;
    // Both flags change here only after a successful sync, so a missing sheet or a short set area
    // never marks the layout ready.
    if (WSheet && SyncWSConfig()) {
        Initialized = true;
        EvalUpdate = false;
    }
}

void CLO_SpreadSheet::Reset()
{
    CLO_Base::Reset();
    WSheet = nullptr;
}

void CLO_SpreadSheet::SyncDashPane(DashPaneSync& pane, bool full, const ByteStream& options)
{
    // Without a requested update the current options stay in force. They are read before the base
    // takes its own settings from the pane.
    if (pane.UpdateRequested)
        Options.FromByteStream(options);
    CLO_Base::SyncDashPane(pane, full);
}

bool CLO_SpreadSheet::SetAreaCoordinate(Blocks::Coordinate& area) const
{
    if (!WSheet || WSheet->SetArea.size() < 4)
        return false;
    const std::vector<int64_t>& a = WSheet->SetArea;
    // The set area holds first column, first row, last column, last row, with rows counted from 1
    // and columns from 0. {1, 3, 4, 10} means columns 1 to 4 and rows 2 to 9, both ends included.
    area = Blocks::Coordinate(SheetName, a[0], a[2], a[1] - 1, a[3] - 1);
    return true;
}

bool CLO_SpreadSheet::SyncWSConfig()
{
    Blocks::Coordinate area;
    if (!SetAreaCoordinate(area))
        return false;
    // Zoom counts only when Fit is 0. The scale derived from this font size also multiplies
    // padding, column widths and row heights, so text and cells grow together.
    FontSize = Options.Fit == 0 ? 12.0f * Options.Zoom : 12.0f;
    Scale = Blocks::ConvertStandardFontSize(FontSize) / 17.0f;
    CellPad[0] = 2.4f * Scale;
    CellPad[1] = Scale;
    const std::vector<int64_t>& a = WSheet->SetArea;
    FirstCol = a[0];
    FirstRow = a[1] - 1;
    // An area whose end lies before its start gives a count of zero rather than a negative one,
    // which the size conversions below could not take.
    NbCols = std::max<int64_t>(a[2] - a[0] + 1, 0);
    NbRows = std::max<int64_t>(a[3] - a[1] + 1, 0);
    AddSourceCoord(area);
    ScaledSizes(WSheet->ColumnWidths, FirstCol, NbCols, 150.0, Scale, ColumnWidths, ColumnLefts);
    ScaledSizes(WSheet->RowHeights, FirstRow, NbRows, 20.0, Scale, RowHeights, RowTops);
    Cells.clear();
    if (Blocks::SheetManager* sheets = Blocks::SMGR(); sheets && NbCols > 0 && NbRows > 0)
        Cells = sheets->Tiles().GetCells(SheetName, FirstCol, FirstRow, a[2], a[3] - 1);
    // Every row holds the range's columns, whatever the cache gave.
    Cells.resize(size_t(NbRows));
    // GetMergeList indexes Cells by row and column without a bounds check and relies on this full
    // rectangle. Cells that were not delivered are empty strings.
    for (std::vector<std::string>& row : Cells)
        row.resize(size_t(NbCols));
    GetMergeList();
    LayoutChanged = true;
    return true;
}

void CLO_SpreadSheet::GetMergeList()
{
    if (Cells.empty())
        return;
    MergeList.clear();
    VLines.clear();
    HLines.clear();
    // The edges of a block of a columns and b rows at (c, r) that are not
    // on the range's outline.
    const auto edges = [&](int64_t c, int64_t r, int64_t a, int64_t b) {
        // The border between two single cells is added twice, once from each side. The duplicates
        // disappear when the segments are coalesced.
        if (c > 0)
            VLines.push_back({c, r, r + b});
        if (c + a < NbCols)
            VLines.push_back({c + a, r, r + b});
        if (r > 0)
            HLines.push_back({r, c, c + a});
        if (r + b < NbRows)
            HLines.push_back({r + b, c, c + a});
    };
    for (int64_t c = 0; c < NbCols; ++c)
        for (int64_t r = 0; r < NbRows; ++r) {
            const std::string& cell = Cells[size_t(r)][size_t(c)];
            if (cell.empty() || Blocks::CellParser::ParseCellPart(cell.c_str(), 2).find('M') == std::string::npos) {
                edges(c, r, 1, 1);
                continue;
            }
            unsigned columns = 0, rows = 0;
            // Since a covered cell adds no edges, no grid line runs through the inside of a merged
            // block.
            if (Blocks::CellParser::GetMergeDetails(cell.c_str(), columns, rows) != 0)
                continue; // a covered cell: its master draws the block
            // A block reaching past the range is cut at its outline.
            const int64_t a = std::min<int64_t>(columns, NbCols - c);
            // In a range of 5 columns, a block of 4 columns starting at column 3 is cut to 2.
            const int64_t b = std::min<int64_t>(rows, NbRows - r);
            MergeList.push_back({c, r, a, b});
            // In a range of 4 by 4, a 2 by 2 block at (1, 1) gives vertical lines at columns 1 and
            // 3 and horizontal lines at rows 1 and 3, each running from 1 to 3.
            edges(c, r, a, b);
        }
    CoalesceSegments(HLines);
    CoalesceSegments(VLines);
}

// True means that a sync ran and succeeded. Changed cell text alone is not noticed here, as only
// the area and the sizes are compared.
bool CLO_SpreadSheet::ReloadWSConfig(int64_t firstCol, int64_t endCol, int64_t firstRow, int64_t endRow)
{
    if (!WSheet)
        return false;
    if (Sources.empty())
        return SyncWSConfig();
    Blocks::Coordinate area;
    if (SetAreaCoordinate(area)) {
        const Blocks::Coordinate& shown = Sources.front();
        const bool sameBounds = shown.col0 == area.col0 && shown.col1 == area.col1 && shown.row0 == area.row0 &&
                                shown.row1 == area.row1;
        const bool sameCell =
            shown.IsCoord() && area.IsCoord() && shown.col0 == area.col0 && shown.row0 == area.row0;
        if (shown.sheet != area.sheet || (!sameBounds && !sameCell)) {
            // The old range has to go first, because the comparison above reads the front entry of
            // Sources.
            Sources.clear();
            return SyncWSConfig();
        }
    }
    // The index k counts from the start of the range and FirstCol + k from the start of the sheet.
    // Limits outside the laid-out columns are cut off.
    for (int64_t k = std::max<int64_t>(firstCol, 0); k < endCol && size_t(k) < ColumnWidths.size(); ++k)
        if (SizeDiffers(WSheet->ColumnWidths, FirstCol + k, 150.0, Scale, ColumnWidths[size_t(k)]))
            return SyncWSConfig();
    if (firstRow >= endRow)
        return false;
    for (int64_t k = std::max<int64_t>(firstRow, 0); k < endRow && size_t(k) < RowHeights.size(); ++k)
        if (SizeDiffers(WSheet->RowHeights, FirstRow + k, 20.0, Scale, RowHeights[size_t(k)]))
            return SyncWSConfig();
    return false;
}
