// The guided import grid's pointer input in drawn frames: a press in the
// cells starts a selection unless it picks a reference for an input
// elsewhere or lies on a scroll bar; column, row and header boundaries are
// hovered and dragged under their focus names; row labels select rows and
// a selected column's header keeps the press for its name editor; a press
// takes the pane's focus, and the wheel scrolls 60 px a notch down and,
// with Shift, 450 px sideways when the columns overflow.
#include "ImportSheetFixture.h"

#include <GLFW/glfw3.h>

#include "interaction/editors/DataframeEditors.h"
#include "interaction/layer/FocusManager.h"
#include "ui/text/UITextInput.h"

namespace importsheet_test {

namespace {

using tarvo::test::UiEvent;

// n rows of w columns of numbers under a header of w names.
std::string WideCsv(int rows, int w)
{
    std::string out;
    for (int c = 0; c < w; ++c)
        out += (c ? ",n" : "n") + std::to_string(c);
    for (int r = 0; r < rows; ++r) {
        out += "\n";
        for (int c = 0; c < w; ++c)
            out += (c ? "," : "") + std::to_string(r * w + c);
    }
    return out;
}

class ImportSheetInputTest : public ImportSheetTest {
protected:
    // The pane on the file, diagnosed and drawn twice (the second frame has
    // the first one's resize boxes).
    AppCore::ImportSheet* OpenDrawn(const std::string& name, const std::string& text)
    {
        AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv(name, text));
        if (!pane)
            return nullptr;
        Frame(pane);
        Frame(pane);
        return pane;
    }
    void Press(AppCore::ImportSheet* pane, float x, float y)
    {
        Frame(pane, {UiEvent::Move(x, y)});
        Frame(pane, {UiEvent::ButtonDown()});
    }
    // The release, and time enough that the next press is no double click.
    void Release(AppCore::ImportSheet* pane)
    {
        Frame(pane, {UiEvent::ButtonUp()});
        Frame(pane, {UiEvent::WaitMs(1000)});
    }
    Blocks::FocusManager& Focus() { return *Blocks::FM(); }
};

// The grid's own press starts a cell selection; a press that belongs to a
// formula typed in a cell, to the chart editor's field or to a dataframe
// editor waiting for a column does not, nor one on a scroll bar, while a
// press in the cells beside that bar does.
TEST_F(ImportSheetInputTest, APressInTheCellsSelectsUnlessItPicksAReferenceOrScrolls)
{
    AppCore::ImportSheet* pane = OpenDrawn("cells.csv", WideCsv(200, 3));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->HasVScroll);
    ASSERT_FALSE(pane->HasHScroll);
    // The editors wait for a column of the pane in the slot the grid is in.
    pane->visibleSlot = 1;
    Blocks::DataframeEditors editors(*pane);
    editors.Editor1.CodeMap.focused = true;
    editors.LinkArgStart = 0;
    const auto savedEditors = Blocks::EditorLinks().visibleEditors;
    const auto savedFormula = AppCore::SheetStateBase::links.cellIsFormula;
    bool formula = false, linkWaits = false;
    int inputKind = UILib::UIInputNone;
    AppCore::SheetStateBase::links.cellIsFormula = [&] { return formula; };
    Blocks::EditorLinks().visibleEditors = [&](int slot) {
        return linkWaits && slot == pane->visibleSlot ? &editors : nullptr;
    };
    const ImRect cells = pane->CellRect;
    const float inside = cells.Max.x - pane->ScrollBarSize / 2;
    struct Case {
        const char* what;
        float x;
        bool formula, linkWaits;
        int inputKind;
        bool selects;
    } cases[] = {
        {"a plain press", cells.GetCenter().x, false, false, UILib::UIInputNone, true},
        {"a formula typed in a cell", cells.GetCenter().x, true, false, UILib::UIInputNone, false},
        {"the chart editor's field", cells.GetCenter().x, false, false, UILib::UIInputTypedField, false},
        {"a plain text field elsewhere", cells.GetCenter().x, false, false, UILib::UIInputTextKind, true},
        {"a dataframe editor waiting for a column", cells.GetCenter().x, false, true, UILib::UIInputNone, false},
        {"the vertical scroll bar", inside, false, false, UILib::UIInputNone, false},
        {"the cells beside the bar", cells.Max.x - pane->ScrollBarSize - 4, false, false, UILib::UIInputNone, true},
    };
    // Each press in another row: a press on the active cell starts no drag.
    float y = cells.Min.y + float(pane->RowHeight) / 2;
    for (const Case& c : cases) {
        y += float(pane->RowHeight);
        formula = c.formula;
        linkWaits = c.linkWaits;
        inputKind = c.inputKind;
        UILib::UILibCTX->textInput.inputKind = inputKind;
        Press(pane, c.x, y);
        EXPECT_EQ(pane->DragMode == 0, c.selects) << c.what << ": drag mode " << pane->DragMode;
        UILib::UILibCTX->textInput.inputKind = UILib::UIInputNone;
        Release(pane);
        EXPECT_LT(pane->DragMode, 0) << c.what;
    }
    AppCore::SheetStateBase::links.cellIsFormula = savedFormula;
    Blocks::EditorLinks().visibleEditors = savedEditors;
}

// Hovering a boundary gives the resize cursor's mouse focus under the
// pane's name for it; a press starts the resize with the drag focus, the
// drag moves it and the release ends it and gives the focus back.
TEST_F(ImportSheetInputTest, ColumnRowAndHeaderBoundariesResizeUnderTheirFocusNames)
{
    AppCore::ImportSheet* pane = OpenDrawn("sizes.csv", WideCsv(20, 4));
    ASSERT_NE(pane, nullptr);
    const std::string id = std::to_string(pane->visibleSlot);
    const float left = pane->SheetRect.Min.x + float(pane->RowLabelWidth);
    const float top = pane->SheetRect.Min.y;

    // The boundary between B and C, in the name part of the header.
    const float bc = left + float(pane->ColumnPositions[2] - pane->ScrollX);
    Frame(pane, {UiEvent::Move(bc + 2, top + 10)});
    EXPECT_TRUE(Focus().HasMFocus(49, "columnResize" + id)) << Focus().GetMFocusName();
    const double widthB = pane->ColumnWidths[1];
    Frame(pane, {UiEvent::ButtonDown()});
    EXPECT_EQ(pane->ResizeCol, 2) << "boundary 2: the right edge of B";
    EXPECT_TRUE(Focus().HasFocus(59, "columnResize" + id)) << Focus().GetFocusName();
    Frame(pane, {UiEvent::Move(bc + 42, top + 10)});
    Frame(pane);
    EXPECT_NEAR(pane->ColumnWidths[1], widthB + 40, 0.5);
    Release(pane);
    EXPECT_EQ(pane->ResizeCol, -1);
    EXPECT_FALSE(Focus().HasFocus(59));
    EXPECT_EQ(pane->DragMode, -1) << "a resize starts no column selection";

    // The boundary below row 3 (the top edge of row 3), in the row labels.
    const float rowTop = pane->CellRect.Min.y + float(3 * pane->RowHeight - pane->ScrollY);
    const double rowHeight = pane->RowHeight;
    Frame(pane, {UiEvent::Move(pane->SheetRect.Min.x + 10, rowTop + 1)});
    EXPECT_TRUE(Focus().HasMFocus(50, "rowResize" + id)) << Focus().GetMFocusName();
    Frame(pane, {UiEvent::ButtonDown()});
    EXPECT_EQ(pane->ResizeRow, 3);
    EXPECT_TRUE(Focus().HasFocus(60, "rowResize" + id)) << Focus().GetFocusName();
    Frame(pane, {UiEvent::Move(pane->SheetRect.Min.x + 10, rowTop + 31)});
    Frame(pane);
    EXPECT_GT(pane->RowHeight, rowHeight + 5) << "every row takes the new height";
    Release(pane);
    EXPECT_EQ(pane->ResizeRow, -1);
    EXPECT_FALSE(Focus().HasFocus(60));

    // The strip on the header's lower edge; the type band follows the header.
    const float headerBottom = top + float(pane->HeaderHeight);
    const double header = pane->HeaderHeight;
    Frame(pane, {UiEvent::Move(left + 300, headerBottom + 2)});
    EXPECT_TRUE(Focus().HasMFocus(50, "headRowResize" + id)) << Focus().GetMFocusName();
    Frame(pane, {UiEvent::ButtonDown()});
    EXPECT_EQ(pane->ResizeRow, 0);
    EXPECT_TRUE(Focus().HasFocus(60, "headRowResize" + id)) << Focus().GetFocusName();
    const float bandTop = pane->m_typeComboRect.Min.y;
    Frame(pane, {UiEvent::Move(left + 300, headerBottom + 52)});
    Frame(pane);
    EXPECT_NEAR(pane->HeaderHeight, header + 50, 0.5);
    EXPECT_GT(pane->m_typeComboRect.Min.y, bandTop + 5) << "the type band moved with the header";
    Release(pane);
    EXPECT_EQ(pane->ResizeRow, -1);
    EXPECT_FALSE(Focus().HasFocus(60));

    // Away from every boundary nothing holds the resize cursor.
    Frame(pane, {UiEvent::Move(pane->CellRect.GetCenter().x, pane->CellRect.GetCenter().y)});
    for (const char* word : {"columnResize", "rowResize", "headRowResize"})
        EXPECT_FALSE(Focus().GetMFocusName() == word + id) << word;
}

// A press in the row labels away from a boundary selects its row and Shift
// extends the selection; a press on the name of the one selected column
// keeps it as the clicked column (whose release opens the name editor)
// until a drag takes the selection onto another column.
TEST_F(ImportSheetInputTest, RowLabelsSelectRowsAndASelectedColumnsHeaderIsKeptAsClicked)
{
    AppCore::ImportSheet* pane = OpenDrawn("select.csv", WideCsv(20, 5));
    ASSERT_NE(pane, nullptr);
    const float labelX = pane->SheetRect.Min.x + float(pane->RowLabelWidth) / 2;
    const auto rowMiddle = [&](long row) {
        return pane->CellRect.Min.y + float((double(row) + 0.5) * pane->RowHeight - pane->ScrollY);
    };
    Press(pane, labelX, rowMiddle(2));
    EXPECT_EQ(pane->DragMode, 2) << "a row selection";
    Release(pane);
    ASSERT_EQ(pane->RowSelections.size(), 1u);
    EXPECT_EQ(pane->RowSelections[0], (AppCore::SDRange{2, 2}));
    Frame(pane, {UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
    Press(pane, labelX, rowMiddle(5));
    Release(pane);
    Frame(pane, {UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    ASSERT_EQ(pane->RowSelections.size(), 1u);
    EXPECT_EQ(pane->RowSelections[0], (AppCore::SDRange{2, 5})) << "Shift extends it";

    // Column C selected, then pressed again on its name and released.
    const float nameY = pane->SheetRect.Min.y + 10;
    const auto columnMiddle = [&](long col) {
        return pane->SheetRect.Min.x + float(pane->RowLabelWidth) +
               float(pane->ColumnPositions[size_t(col)] + pane->ColumnWidths[size_t(col)] / 2 - pane->ScrollX);
    };
    Press(pane, columnMiddle(2), nameY);
    Release(pane);
    ASSERT_EQ(pane->ColSelections.size(), 1u);
    EXPECT_EQ(pane->ColSelections[0], (AppCore::SDRange{2, 2}));
    Press(pane, columnMiddle(2), nameY);
    EXPECT_EQ(pane->m_clickedColumn, 2);
    Frame(pane, {UiEvent::ButtonUp()});
    EXPECT_EQ(pane->m_editColumn, 2) << "its release opens the name editor";
    pane->CloseHeaderEditor(false);
    Frame(pane, {UiEvent::WaitMs(1000)});

    // Pressed again and dragged onto D: no longer the clicked column.
    Press(pane, columnMiddle(2), nameY);
    EXPECT_EQ(pane->m_clickedColumn, 2);
    Frame(pane, {UiEvent::Move(columnMiddle(3), nameY)});
    Frame(pane, {UiEvent::ButtonUp()});
    Frame(pane);
    EXPECT_EQ(pane->m_clickedColumn, -1);
    EXPECT_EQ(pane->m_editColumn, -1) << "no editor after a drag";
    ASSERT_EQ(pane->ColSelections.size(), 1u);
    EXPECT_EQ(pane->ColSelections[0], (AppCore::SDRange{2, 3}));
}

// A press takes the pane's focus and the mouse over it its mouse focus; the
// wheel then scrolls 60 px a notch down, and with Shift 450 px a notch
// sideways, or not at all when the columns fit.
TEST_F(ImportSheetInputTest, APressTakesTheFocusAndTheWheelScrollsByItsSteps)
{
    for (const bool wide : {false, true}) {
        AppCore::ImportSheet* pane = OpenDrawn(wide ? "wide.csv" : "narrow.csv", WideCsv(300, wide ? 30 : 3));
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pane->HasVScroll);
        ASSERT_EQ(pane->HasHScroll, wide);
        const ImVec2 centre = pane->CellRect.GetCenter();
        Press(pane, centre.x, centre.y);
        Release(pane);
        EXPECT_TRUE(Focus().HasFocus(3, pane->name)) << Focus().GetFocusName();
        EXPECT_TRUE(Focus().HasMFocus(3, pane->name)) << Focus().GetMFocusName();

        Frame(pane, {UiEvent::Scroll(-1)});
        Frame(pane);
        EXPECT_NEAR(pane->ScrollY, 60, 0.5) << "one notch down";
        Frame(pane, {UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
        Frame(pane, {UiEvent::Scroll(-2)});
        Frame(pane);
        Frame(pane, {UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
        EXPECT_NEAR(pane->ScrollY, 60, 0.5) << "Shift moves no row";
        EXPECT_NEAR(pane->ScrollX, wide ? 900 : 0, 0.5) << "two notches sideways";
        AppCore::ImportSheet::CloseGuidedImport();
        RunMainJobs();
    }
}

} // namespace

} // namespace importsheet_test
