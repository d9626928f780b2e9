// The guided import's grid: its geometry, the per-frame view update, and the
// drawing of the row tints, the corner box, the cells with their tips, the
// scroll bars, the empty placeholder and the unavailable card.
#include "import/guided/TUI_ImportSheet.h"

#include <algorithm>
#include <cmath>

#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/grid/SheetGridDraw.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"

namespace AppCore {

namespace {

// Lays out and paints the grid, turning row and column numbers into screen rectangles for the
// visible range only. SetSpanData takes the sizes, names and types either from the converted frame
// or from the parsed text. It and UpdateDimensions set DimsDirty, which SyncDimensions later turns
// into the view's rectangles. DrawSheet runs the steps of a frame in a fixed order: dimensions,
// scroll and visible range, focus and events, then the drawing. Cell text is read through CellData
// from three tiles of rows, so a row outside them draws no text.
bool GridClickOK(int weight)
{
    const Blocks::FocusManager* focus = Blocks::FM();
    return focus && focus->ClickOK(weight);
}

} // namespace

void ImportSheet::UpdateDimensions(float x, float y, float w, float h)
{
    TUI_PaneBase::UpdateDimensions(x, y, w, h);
    PaneRect = UILib::GetBB(x, y, w, h);
    m_bannerRect = UILib::GetBB(x, y, w, m_bannerHeight);
    // With an outline 4 thick, m is 1: the outline's rectangle lies 1 inside the area under the
    // banner, and the sheet another 1 inside that.
    const float m = 0.5f * m_outlineThickness - 1;
    m_outlineRect = UILib::GetBB(x + m, y + m_bannerHeight + m, w - 2 * m, h - m_bannerHeight - 2 * m);
    SheetRect = ImRect(m_outlineRect.Min.x + m, m_outlineRect.Min.y + m, m_outlineRect.Max.x - m,
                       m_outlineRect.Max.y - m);
    // The cell area also depends on the header height and the label width, so it is left to
    // SyncDimensions.
    DimsDirty = true;
}

void ImportSheet::SyncDimensions()
{
    // Called before the early return, so the zoom is looked at in each frame and not only after a
    // resize.
    SD_UpdateZoom();
    // With neither rows nor columns DimsDirty stays set, so the rectangles are worked out as soon
    // as there is data.
    if (!DimsDirty || (RowCount == 0 && ColCount == 0))
        return;
    ViewWidth = SheetRect.GetWidth() - RowLabelWidth;
    ViewHeight = SheetRect.GetHeight() - HeaderHeight;
    CellRect = UILib::GetBB(SheetRect.Min.x + float(RowLabelWidth), SheetRect.Min.y + float(HeaderHeight),
                            float(ViewWidth), float(ViewHeight));
    SyncHeaderBB();
    // A new view size shows other rows and columns even when the scroll position stays the same.
    RowRangeDirty = ColRangeDirty = true;
    DimsDirty = false;
}

void ImportSheet::SyncHeaderBB()
{
    m_headerRect = UILib::GetBB(SheetRect.Min.x + float(RowLabelWidth), SheetRect.Min.y, float(ViewWidth),
                                float(HeaderHeight));
    // The converted view has no type combos, so m_typeComboRect keeps its last value there.
    if (!m_previewView)
        return;
    // Places the combos, two units of 26 high, within the header. At zoom 1 the preview's header
    // is 78, exactly three units, so the second case applies and they span 26 to 78. A header of
    // 100 takes the first case and puts them at its bottom, 48 to 100.
    const float u = 26 * ZoomScale, h = float(HeaderHeight);
    float top = 0;
    if (h > 3 * u)
        top = m_headerRect.Max.y - 2 * u;
    else if (h > 2 * u)
        top = m_headerRect.Min.y + u;
    else
        top = m_headerRect.Max.y;
    m_typeComboRect = ImRect(m_headerRect.Min.x, top, m_headerRect.Max.x, top + 2 * u);
}

// Must run again whenever the source of the grid changes, since it sets the counts, names, header
// height and row height together. The other methods index by RowCount and ColCount and rely on the
// vectors resized here.
void ImportSheet::SetSpanData()
{
    // The frame is shown only in Review after a finished conversion. Any other state, a running
    // conversion included, shows the parsed text.
    const bool converted = m_stage == ImportStage::Review && m_convertState == 2;
    if (converted) {
        RowCount = long(m_frad.NbRows);
        ColCount = long(m_frad.NbCols);
        ColumnNames = m_frad.ColNames;
        // The frame may bring fewer names than columns; the missing ones become empty.
        ColumnNames.resize(size_t(ColCount));
        HeaderHeight = 26 * ZoomScale;
        if (m_frameRowHeight < 1)
            m_frameRowHeight = 20 * ZoomScale;
        // The type id indexes a lookup table, so it is tested first. One media column is enough to
        // raise the row height to at least 60.
        const bool media = std::any_of(m_frad.ColTypes.begin(), m_frad.ColTypes.end(), [](int32_t type) {
            return IsColumnTypeId(type) && column_types_lookup[type].IsMedia;
        });
        if (media && m_frameRowHeight < 60)
            m_frameRowHeight = 60;
        RowHeight = ZoomScale * m_frameRowHeight;
        m_previewView = false;
    } else {
        // While the full load merges, the row count is the preview's.
        m_importData.NbCols = m_csv.KeptColumns();
        m_importData.NbRows = m_csv.m_nbRows;
        ColCount = long(m_csv.KeptColumns());
        // The empty row after a final line break stays counted (the
        // diagnostic skips it) but is not drawn as a row of the file.
        RowCount = long(m_csv.m_nbRows) - (m_csv.EndsWithEmptyRow() ? 1 : 0);
        // Resizing keeps the entries already there, so types that were set survive a rebuild. Only
        // added columns start with type -1 and size 0.
        m_importData.ColTypes.resize(size_t(ColCount), -1);
        m_importData.ColSizes.resize(size_t(ColCount), 0);
        // A changed row count makes the old flags meaningless, so all are cleared, dropped rows
        // included. During the full load the row count is still the preview's, and the flags are
        // left alone.
        if (m_importData.RowFlags.size != m_csv.m_nbRows && !m_fullLoadRunning) {
            m_importData.RowFlags.Resize(m_csv.m_nbRows);
            std::fill_n(m_importData.RowFlags.data, m_csv.m_nbRows, 0);
        }
        // The header row may be unset (negative) or lie past the rows read so far. In both cases,
        // and during the full load, the columns get letter names.
        if (m_importData.HeaderRow >= 0 && uint64_t(m_importData.HeaderRow) < m_csv.m_nbRows && !m_fullLoadRunning) {
            m_importData.ColNames = m_csv.GetRow(uint64_t(m_importData.HeaderRow), false);
        } else {
            m_importData.ColNames.clear();
            // Letter names count from 1, so column index 0 is asked for as 1 and is named A.
            for (long c = 1; c <= ColCount; ++c)
                m_importData.ColNames.push_back(IO_Tools::GetA1ColumnName(c));
        }
        // A header row can hold fewer or more fields than there are columns; from here on there is
        // one name per column.
        m_importData.ColNames.resize(size_t(ColCount));
        ColumnNames = m_importData.ColNames;
        // The old combos go first, because the three lists are filled afresh and entry i of each
        // must belong to column i. Without a UI context the box is null, but its name and index
        // are still stored.
        ClearTypeCombos();
        for (long i = 0; i < ColCount; ++i) {
            const std::string comboName = name + std::to_string(i);
            const int index = GetComboListIndex(m_importData.ColTypes[size_t(i)]);
            UILib::UIComboBox* box = UILib::UILibCTX ? UILib::UIAddComboBox(comboName, index, -1) : nullptr;
            m_typeCombos.push_back(box);
            m_comboNames.push_back(comboName);
            m_comboIndexes.push_back(box ? box->selected : index);
        }
        HeaderHeight = 3 * 26 * ZoomScale;
        if (m_previewRowHeight < 1)
            m_previewRowHeight = 20 * ZoomScale;
        RowHeight = ZoomScale * m_previewRowHeight;
        m_previewView = true;
    }
    // Comes after the header height and m_previewView are set, as it reads both. The label width
    // is set only below, so DimsDirty makes SyncDimensions call it once more.
    SyncHeaderBB();
    ColumnWidths.resize(size_t(ColCount), 150.0);
    SD_UpdateColumnLengths();
    const size_t digits = std::to_string(RowCount).size();
    // Row numbers of up to four digits share a width of 35. From five on, each digit takes 7 and
    // the margin 7: 12000 rows give 42 and 120000 give 49, both times the zoom.
    RowLabelWidth = digits < 5 ? ZoomScale * 35.0 : ZoomScale * (7.0 * double(digits) + 7.0);
    DimsDirty = true;
}

void ImportSheet::DrawSheet()
{
    // A file dropped while the grid shows is discarded. Otherwise DrawIngest would find the path
    // later and load it unasked.
    if (UILib::UILibIS)
        UILib::UILibIS->droppedPath.clear();
    const bool converting = m_convertState == 1;
    if (m_stage == ImportStage::Preview) {
        if (m_loadState == 3)
            return DrawInvalid();
        m_previewView = true;
    } else if (m_stage == ImportStage::Review) {
        if (m_convertState == 3)
            return DrawInvalid();
        // While the conversion runs, the parsed text stays on screen; the converted view follows
        // when it is over.
        m_previewView = converting;
    } else {
        m_previewView = converting;
    }
    if (ColCount == 0)
        return DrawEmptySheet();
    // The order matters: the visible range needs the view size, and the drawing needs the range.
    // The tints go before the cells so that they lie under the text, and the scroll bars come
    // last, on top.
    SyncDimensions();
    UpdateViewDim();
    UpdateFocus();
    UpdateEvents();
    if (m_previewView)
        DrawBackground();
    DrawColumnHeaders();
    DrawRowLabels();
    DrawCornerBox();
    DrawContent();
    DrawSelection();
    DrawScrollers();
}

void ImportSheet::UpdateViewDim()
{
    GetColumnDim();
    GetRowDim();
    ContentHeight = double(RowCount) * RowHeight;
    // The last column position is the right edge of the last column, and so the width of the whole
    // content.
    ContentWidth = ColumnPositions.empty() ? 0.0 : ColumnPositions.back();
    HasVScroll = ContentHeight > ViewHeight;
    HasHScroll = ContentWidth > ViewWidth;
    // The scroll fractions are shares of the content, so its size must be known first. The start
    // and end rows and columns follow from the scroll offset, and the tiles come last.
    SD_ApplyScrollFractions();
    SD_GetStartEndRowI();
    SD_GetStartEndColI();
    UpdateTileCords();
}

void ImportSheet::DrawEmptySheet()
{
    SyncDimensions();
    UpdateViewDim();
    UpdateFocus();
    ImGui::PushClipRect(SheetRect.Min, SheetRect.Max, true);
    const float top = posY + m_bannerHeight;
    // SyncDimensions returns early when there are no rows and columns, so ViewWidth and ViewHeight
    // cannot be relied on and the size is taken from SheetRect.
    const float viewW = float(SheetRect.GetWidth() - RowLabelWidth), viewH = float(SheetRect.GetHeight() - HeaderHeight);
    // Rounded up so that the lines reach the edge: a height of 430 gives 22 lines. The clip
    // rectangle cuts what goes beyond.
    const int rows = int(std::ceil(viewH / 20)), cols = int(std::ceil(viewW / 150));
    for (int k = 1; k <= rows; ++k)
        UILib::UIAddLine(posX, top + 20.0f * float(k), posX + viewW + float(RowLabelWidth), top + 20.0f * float(k),
                         0xE7E7E7, 1);
    for (int k = 1; k <= cols; ++k)
        UILib::UIAddLine(posX + 150.0f * float(k), top, posX + 150.0f * float(k), top + viewH + float(HeaderHeight),
                         0xE7E7E7, 1);
    const ImVec2 centre = SheetRect.GetCenter();
    const ImRect box = UILib::GetBB(centre.x - 250, centre.y - 97.5f, 500, 195);
    UILib::UIDrawBB(box, 0xFFFFFF);
    UILib::UIDrawBBOutline(box, 0xCCCCCC, 1);
    UILib::UIAddTextWithFontBB(box, "No Data", 0xB3B3B3, SafeFont(Blocks::GetFontInd(0, 1, 6)), {0.5f, 0.5f});
    ImGui::PopClipRect();
}

void ImportSheet::DrawInvalid()
{
    SyncDimensions();
    UpdateFocus();
    // The card grows with the path and the reason, so that a long reason
    // ("Conversion failed: Failed to write <path>: <the system's reason>") is
    // read to its end; no taller than the sheet.
    const int body = SafeFont(Blocks::GetFontInd(0, 0, 3));
    // A path may have no spaces to break at, so it wraps at any character, while the reason below
    // wraps at words.
    const float pathHeight =
        std::max(40.0f, UILib::UIGetWrappedTextHeight(m_sourcePath, body, 1.0f, 492, UILib::UITextWrapChar));
    const float reasonHeight =
        m_failure.empty() ? 36.0f
                          : std::max(36.0f, UILib::UIGetWrappedTextHeight(m_failure, body, 1.0f, 492, UILib::UITextWrapWord));
    // The smallest path (40) and reason (36) give 115 + 40 + 2 + 36 + 2 = 195, the card's minimum.
    // The upper limit is 10 less than the sheet but itself at least 195, and the clip rectangle
    // below cuts text that still does not fit.
    const float height = std::min(std::max(195.0f, 115 + pathHeight + 2 + reasonHeight + 2),
                                  std::max(195.0f, float(SheetRect.GetHeight()) - 10));
    const float x = posX + (SheetRect.GetWidth() - 500) / 2, y = posY + std::max(5.0f, (float(SheetRect.GetHeight()) - height) / 2);
    const ImRect card = UILib::GetBB(x, y, 500, height);
    UILib::UIDrawBB(card, 0xFFFFFF);
    UILib::UIDrawBBOutline(card, 0xCCCCCC, 1);
    ImGui::PushClipRect(card.Min, card.Max, true);
    UILib::UIAddTextWithFontBB(UILib::GetBB(x, y + 35, 500, 40), "Import Sheet Not Available", 0xB3B3B3,
                               SafeFont(Blocks::GetFontInd(0, 1, 6)), {0.5f, 0.5f});
    UILib::UIAddTextWithFontBB(UILib::GetBB(x + 4, y + 80, 492, 60), "FilePath:", 0x999999, body, {0.0f, 0.5f});
    UILib::UITextAlignedG(x + 4, y + 115, 492, pathHeight, m_sourcePath, 0x999999, body, {0.0f, 0.0f},
                          UILib::UITextWrapChar, false, 1.0f);
    // Why the reader refused it (an empty file, a file it cannot open), or
    // why the conversion failed.
    m_reasonRect = UILib::GetBB(x + 4, y + 115 + pathHeight + 2, 492, reasonHeight);
    if (!m_failure.empty())
        UILib::UITextAlignedG(m_reasonRect.Min.x, m_reasonRect.Min.y, 492, reasonHeight, m_failure,
                              kImportReasonColour, body, {0.0f, 0.0f}, UILib::UITextWrapWord, false, 1.0f);
    ImGui::PopClipRect();
}

int ImportSheet::RowTint(long row) const
{
    // The header row is tested first, so it keeps its own tint even when it is also flagged or
    // dropped. A negative HeaderRow matches no row.
    if (row == m_importData.HeaderRow)
        return 0xCCE9E6;
    const uint8_t flags = m_importData.Flag(uint64_t(row));
    const bool warning = flags & Blocks::RowErrors, dropped = flags & Blocks::RowDropped;
    if (warning)
        return dropped ? 0xF8E4E0 : 0xFFF1CE;
    // Zero stands for no tint, and DrawBackground skips such rows.
    return dropped ? 0xEFEFEF : 0;
}

int ImportSheet::RowStripColour(long row) const
{
    // Tests in the same order as RowTint, so a row's strip and its tint tell the same state; a new
    // state has to be added to both.
    if (row == m_importData.HeaderRow)
        return 0x009E88;
    const uint8_t flags = m_importData.Flag(uint64_t(row));
    const bool warning = flags & Blocks::RowErrors, dropped = flags & Blocks::RowDropped;
    if (warning)
        return dropped ? 0xD51F26 : 0xFFBA08;
    return dropped ? 0xB0B0B0 : 0;
}

void ImportSheet::DrawBackground()
{
    if (!m_previewView)
        return;
    ImGui::PushClipRect(CellRect.Min, CellRect.Max, true);
    for (long r = FirstVisibleRow; r < LastVisibleRow; ++r) {
        const int tint = RowTint(r);
        if (tint == 0)
            continue;
        // Row 100 at height 20 with ScrollY 1990 lies 10 below the top of the cells. The
        // subtraction is done in double and only the small result becomes a float: a million rows
        // reach 20,000,000, where a float no longer holds each whole number.
        const float y = CellRect.Min.y + float(double(r) * RowHeight - ScrollY);
        UILib::UIDrawBB(UILib::GetBB(CellRect.Min.x, y, CellRect.GetWidth(), float(RowHeight)), tint);
    }
    ImGui::PopClipRect();
}

void ImportSheet::DrawCornerBox()
{
    const ImRect corner = UILib::GetBB(SheetRect.Min.x, SheetRect.Min.y, float(RowLabelWidth), float(HeaderHeight));
    Blocks::GridCornerBox(corner, m_previewView ? 0.32f : 0.08f);
    // When the columns end before the right edge, the header strip is shaded on to that edge. The
    // inner test keeps the rectangle from being inverted.
    if (m_previewView && sizeX > ContentWidth) {
        const float left = SheetRect.Min.x + float(RowLabelWidth + ContentWidth - ScrollX);
        if (left < SheetRect.Max.x)
            UILib::UIDrawAlphaBB(ImRect(left, SheetRect.Min.y, SheetRect.Max.x, SheetRect.Min.y + float(HeaderHeight)),
                                 0, 0.32f);
    }
}

void ImportSheet::DrawCellText(const ImRect& cell, const std::string& text, int colour)
{
    Blocks::GridCellText(cell, text, colour, FontIndex, FontScale);
}

void ImportSheet::DrawContent()
{
    ImGui::PushClipRect(CellRect.Min, CellRect.Max, true);
    // No tips show while the pane is busy or when the focus manager refuses the click.
    const bool mayTip = GridClickOK(10) && !m_busy;
    const glm::vec2 mouse{MousePos.x, MousePos.y};
    static const std::string blank = "Blank cell";
    for (long r = FirstVisibleRow; r < LastVisibleRow; ++r) {
        const float y = CellRect.Min.y + float(double(r) * RowHeight - ScrollY);
        for (long c = FirstVisibleCol; c < LastVisibleCol && c < ColCount; ++c) {
            // Read in place: a cell may hold megabytes, of which a frame
            // draws what the cell shows.
            const std::string* found = CellData(r, c);
            // The row is in none of the tiles, or it has fewer cells than there are columns;
            // either way nothing is drawn.
            if (!found)
                continue;
            const std::string& text = *found;
            const float x = CellRect.Min.x + float(ColumnPositions[size_t(c)] - ScrollX);
            const ImRect cell = UILib::GetBB(x, y, float(ColumnWidths[size_t(c)]), float(RowHeight));
            if (m_previewView) {
                DrawCellText(cell, text, 0);
            } else {
                const int32_t type = size_t(c) < m_frad.ColTypes.size() ? m_frad.ColTypes[size_t(c)] : TypeText;
                if (type == 7)
                    DrawImageCell(cell, text, r, c);
                else if (type == 11)
                    DrawFileCell(cell, text, r, c);
                else
                    DrawCellText(cell, text, text == "NULL" ? 0xCCCCCC : 0);
            }
            // The id names one cell. In each frame the other visible cells ask for their own tip
            // to be cleared, which ClearTip ignores unless the tip is theirs, so a tip goes when
            // the mouse leaves its cell.
            const std::string id = "c_" + std::to_string(r) + "_" + std::to_string(c);
            if (mayTip && UILib::VecInBB(mouse, cell))
                ShowTip(id, text.empty() ? blank : text);
            else
                ClearTip(id);
        }
    }
    ImGui::PopClipRect();
}

const std::string* ImportSheet::CellData(long row, long col) const
{
    for (int slot : {1, 0, 2}) {
        if (!RowInsideTile(slot, row))
            continue;
        const Tile& tile = m_tiles[size_t(slot)];
        // A tile's range starts with the number of its first row: in a tile from row 400, row 412
        // is entry 12. The pointer returned leads into the tile itself, so it must not be kept
        // once the tiles change.
        const long i = row - m_tileRanges[size_t(slot)][0];
        if (size_t(i) >= tile.size() || col < 0 || size_t(col) >= tile[size_t(i)].size())
            return nullptr;
        return &tile[size_t(i)][size_t(col)];
    }
    return nullptr;
}

bool ImportSheet::GetCellData(long row, long col, std::string& out) const
{
    const std::string* found = CellData(row, col);
    // The output is emptied on failure, so a caller that ignores the result does not see the text
    // of an earlier cell.
    out = found ? *found : std::string();
    return found != nullptr;
}

void ImportSheet::ShowTip(const std::string& id, const std::string& text)
{
    // The pane's name comes first, so equal cells of two panes with different names have different
    // tips.
    m_tipName = name + id;
    m_tipRect = ImRect(MousePos.x - 10, MousePos.y - 10, MousePos.x + 10, MousePos.y + 10);
    if (Blocks::TipManager* tips = Blocks::TIPS())
        tips->SetToolTip(m_tipName, text, {MousePos.x, MousePos.y + 5}, m_tipRect);
}

void ImportSheet::ClearTip(const std::string& id)
{
    if (m_tipName.empty())
        return;
    // An empty id clears whatever tip is shown; any other id clears only its own.
    if (!id.empty() && name + id != m_tipName)
        return;
    if (Blocks::TipManager* tips = Blocks::TIPS())
        tips->ClearTip(m_tipName);
    m_tipName.clear();
}

void ImportSheet::DrawScrollers()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm || !ADIO)
        return;
    // The bars are drawn only while the pane holds one of these focuses. Two of them are taken
    // below according to the bars' states, which keeps the bars on screen while they are in use.
    if (!fm->HasFocus(65, name) && !fm->HasMFocus(3, name) && !fm->HasMFocus(74, name))
        return;
    int vState = 0, hState = 0;
    // Each bar is shortened by the other's thickness when both show, so they do not overlap in the
    // corner. A moved bar changes the scroll fraction, which UpdateViewDim applies in the next
    // frame, as the cells of this one are already drawn.
    if (HasVScroll)
        UILib::UIAddScrollerV(CellRect.Max.x - ScrollBarSize, CellRect.Min.y, ScrollBarSize,
                              CellRect.GetHeight() - (HasHScroll ? ScrollBarSize : 0), float(ContentHeight),
                              &ScrollFracY, &VScrollDrag, ADIO->Scrollers[1], &vState, false);
    if (HasHScroll)
        UILib::UIAddScrollerH(CellRect.Min.x, CellRect.Max.y - ScrollBarSize,
                              CellRect.GetWidth() - (HasVScroll ? ScrollBarSize : 0), ScrollBarSize,
                              float(ContentWidth), &ScrollFracX, &HScrollDrag, ADIO->Scrollers[1], &hState, false);
    // A bar that is not drawn leaves its state at 0, so a state from an earlier frame does not
    // linger.
    VScrollState = vState;
    HScrollState = hState;
    const auto held = [](int s) { return s == 1 || s == 2 || s == 3; };
    if (held(vState) || held(hState)) {
        fm->SetFocus(65, name);
    } else if (vState == 5 || hState == 5) {
        fm->SetMFocus(74, name);
    } else {
        // Neither bar is in use, so both focuses are given up and the pane gets its own back.
        fm->ClearMFocus(74, name);
        fm->RevertToPane(65, name);
    }
}

} // namespace AppCore
