// The guided import's row labels: numbers, flag strips and tips, and the row
// context menu with which rows are dropped, kept and made the header row.
#include "import/guided/TUI_ImportSheet.h"

#include "app/user_AppDataIO.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/grid/SheetGridDraw.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"

namespace AppCore {

namespace {

// Labels the grid's rows and lets the user decide which of them the conversion skips and which one
// names the columns. DrawRowLabels opens a menu on the row under the mouse, and the chosen text
// comes back later through ProcessRClickRowOptions, which calls DropRows, KeepRows or
// UpdateHeaderRow. Those three share the row flags, the diagnostic's skip counts and the column
// names, and must change them together. They act only once the diagnostic has finished, and each
// discards the conversion made from the earlier choice.
std::vector<std::string> RowLetterNames(long count)
{
    std::vector<std::string> names;
    for (long c = 1; c <= count; ++c)
        names.push_back(IO_Tools::GetA1ColumnName(c));
    return names;
}

} // namespace

// The header row answers first, so its other flags are not told. For other rows each set flag adds
// a line, the dropped state before the warnings; a row with no flag gives an empty tip, which
// DrawRowLabels takes as a sign to clear it.
std::string ImportSheet::RowTip(long row) const
{
    if (row == m_importData.HeaderRow)
        return "Header row";
    const uint8_t flags = m_importData.Flag(uint64_t(row));
    std::string tip;
    const std::pair<uint8_t, const char*> lines[] = {{Blocks::RowDropped, "Dropping this row"},
                                                     {Blocks::RowTooFewFields, "Warning: Too few columns"},
                                                     {Blocks::RowTooManyFields, "Warning: Too many columns"},
                                                     {Blocks::RowTypeMismatch, "Warning: Mismatch column type"}};
    for (const auto& [bit, text] : lines) {
        if (!(flags & bit))
            continue;
        if (!tip.empty())
            tip += "\n";
        tip += text;
    }
    return tip;
}

// These texts are also the commands that ProcessRClickRowOptions compares, so a change of wording
// must be made in both places.
std::vector<std::string> ImportSheet::RowMenuEntries(long row)
{
    std::vector<std::string> entries{row == m_importData.HeaderRow ? "Unset header row" : "Set as header row"};
    // A selection may mix dropped and kept rows, so both actions are offered for it; a row outside
    // the selection gets just the one that changes its state.
    if (SD_RowInSelection(row)) {
        const bool many = SD_GetSelRows(true).size() > 1;
        entries.push_back(many ? "Drop rows" : "Drop row");
        entries.push_back(many ? "Keep rows" : "Keep row");
    } else {
        entries.push_back(m_importData.Flag(uint64_t(row)) & Blocks::RowDropped ? "Keep row" : "Drop row");
    }
    return entries;
}

void ImportSheet::DrawRowLabels()
{
    m_rowDragBoxes.clear();
    m_rowDragIndexes.clear();
    Blocks::FocusManager* fm = Blocks::FM();
    const float left = SheetRect.Min.x, labelW = float(RowLabelWidth);
    const float viewRight = left + labelW + float(ViewWidth);
    Blocks::GridRowLine(left, viewRight, viewRight, CellRect.Min.y, true, 0xC0C0C0);
    ImGui::PushClipRect(ImVec2(left, CellRect.Min.y), ImVec2(viewRight, CellRect.Max.y), true);
    const float contentRight = left + labelW + float(ContentWidth - ScrollX);
    const glm::vec2 mouse{MousePos.x, MousePos.y};
    // The loop runs one step past the last labelled row so that its lower border is drawn: with
    // rows 10 to 15, lines are drawn for 10 to 15 but labels for 10 to 14.
    for (long r = FirstVisibleRow; r <= LastVisibleRow; ++r) {
        const float y = CellRect.Min.y + float(double(r) * RowHeight - ScrollY);
        Blocks::GridRowLine(left, viewRight, contentRight, y, HasHScroll, 0xC0C0C0);
        if (r < LastVisibleRow && r < RowCount) {
            const ImRect label = UILib::GetBB(left, y, labelW, float(RowHeight));
            Blocks::GridRowLabel(label, r, 0x000000, FontIndex, FontScale);
            if (m_previewView && m_diagnosticState == 2) {
                const int strip = RowStripColour(r);
                if (strip != 0)
                    UILib::UIDrawBB(UILib::GetBB(label.Max.x - 4 * ZoomScale, y, 4 * ZoomScale, float(RowHeight)),
                                    strip);
            }
            if (m_previewView) {
                const std::string tipId = "row" + std::to_string(r);
                if (fm && UILib::VecInBB(mouse, label) && fm->ClickOK(10) && !m_busy) {
                    UILib::UIDrawAlphaBB(label, 0x228BC5, 0.15f);
                    if (m_diagnosticState == 2 && UILib::RightDragStart()) {
                        // The menu's answer brings only the chosen text, so the row has to be
                        // remembered here.
                        m_rclickRow = r;
                        fm->SetFocus(21, "IS_RClickRowOptions");
                        UILib::UISetContextMenu("IS_RClickRowOptions", RowMenuEntries(r));
                    }
                    const std::string tip = RowTip(r);
                    if (!tip.empty())
                        ShowTip(tipId, tip);
                    else
                        ClearTip(tipId);
                } else {
                    ClearTip(tipId);
                }
            }
        }
        AddRowDragBox(r, left, y);
    }
    ImGui::PopClipRect();
}

void ImportSheet::ProcessRClickRowOptions(const std::string& item)
{
    const long r = m_rclickRow;
    if (r < 0)
        return;
    // The plural entries act on the selection as it is when the answer arrives, the singular ones
    // on the row that was clicked.
    const std::vector<long> selected = SD_GetSelRows(true);
    const std::vector<size_t> rows(selected.begin(), selected.end());
    if (item == "Set as header row")
        UpdateHeaderRow(size_t(r), true);
    else if (item == "Unset header row")
        UpdateHeaderRow(size_t(r), false);
    else if (item == "Drop row")
        DropRows({size_t(r)});
    else if (item == "Keep row")
        KeepRows({size_t(r)});
    else if (item == "Drop rows")
        DropRows(rows);
    else if (item == "Keep rows")
        KeepRows(rows);
}

void ImportSheet::DropRows(const std::vector<size_t>& rows)
{
    if (m_diagnosticState != 2)
        return;
    for (size_t row : rows) {
        if (row >= m_importData.RowFlags.size)
            continue;
        char& flags = m_importData.RowFlags.data[row];
        // A row already dropped has been counted as skipped, so passing it again, or twice in one
        // list, must not raise the count.
        if (flags & Blocks::RowDropped)
            continue;
        if (!(flags & Blocks::RowHeader)) {
            flags |= Blocks::RowDropped;
            m_diagnostic.UpdateSkipCounts(row, +1);
            continue;
        }
        // The header row stays skipped, now as a dropped row.
        flags = char((flags & ~Blocks::RowHeader) | Blocks::RowDropped);
        // With the header gone, the columns fall back to letters: three columns become A, B and C.
        m_importData.ColNames = RowLetterNames(ColCount);
        m_importData.HeaderRow = -1;
        ColumnNames = m_importData.ColNames;
    }
    m_diagnostic.NeedsUpdate = true;
    ResetConverter();
}

void ImportSheet::KeepRows(const std::vector<size_t>& rows)
{
    if (m_diagnosticState != 2)
        return;
    for (size_t row : rows) {
        // Rows that are not dropped are passed over, so the skip count falls only for rows that
        // had raised it.
        if (row >= m_importData.RowFlags.size || !(m_importData.RowFlags.data[row] & Blocks::RowDropped))
            continue;
        m_importData.RowFlags.data[row] &= char(~Blocks::RowDropped);
        m_diagnostic.UpdateSkipCounts(row, -1);
    }
    m_diagnostic.NeedsUpdate = true;
    ResetConverter();
}

void ImportSheet::UpdateHeaderRow(size_t row, bool set)
{
    if (m_diagnosticState != 2 || row >= m_importData.RowFlags.size)
        return;
    char* flags = m_importData.RowFlags.data;
    if (set) {
        if (int64_t(row) == m_importData.HeaderRow)
            return;
        const int64_t old = m_importData.HeaderRow;
        // The old header becomes an ordinary row again and leaves the skip count. Without this
        // there would be two rows flagged as header.
        if (old >= 0 && uint64_t(old) < m_importData.RowFlags.size) {
            flags[old] &= char(~Blocks::RowHeader);
            m_diagnostic.UpdateSkipCounts(uint64_t(old), -1);
        }
        flags[row] |= Blocks::RowHeader;
        // A dropped row is already counted as skipped, so turning it into the header swaps the
        // flags and leaves the count; an ordinary row adds one.
        if (flags[row] & Blocks::RowDropped)
            flags[row] &= char(~Blocks::RowDropped);
        else
            m_diagnostic.UpdateSkipCounts(row, +1);
        m_importData.ColNames = m_csv.GetRow(row, false);
        // Keeps one name for each column: a header of 3 fields over 5 columns gets two empty
        // names, and one of 7 fields loses the last two.
        m_importData.ColNames.resize(size_t(ColCount));
        m_importData.HeaderRow = int64_t(row);
    } else {
        // Only the current header can be unset; for another row the call changes nothing.
        if (int64_t(row) != m_importData.HeaderRow)
            return;
        flags[row] &= char(~Blocks::RowHeader);
        m_diagnostic.UpdateSkipCounts(row, -1);
        m_importData.ColNames = RowLetterNames(ColCount);
        m_importData.HeaderRow = -1;
    }
    ColumnNames = m_importData.ColNames;
    m_diagnostic.NeedsUpdate = true;
    ResetConverter();
}

} // namespace AppCore
