// Worksheet copy to the system clipboard as tab-separated text and paste of
// such text into the grid as typed, recalculated and undoable inputs.
#include "WorkSheetFixture.h"

#include <GLFW/glfw3.h>

#include <optional>

#include "app/c_UndoManager.h"
#include "app/user_AppDataIO.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "ui/text/UITextKeys.h"

using namespace panes_test;

namespace {

// This stands in for the system clipboard. No value means nothing has been put there, which a test
// can tell apart from an empty text. It is a global because the hooks are plain function pointers
// and cannot carry a fixture with them.
std::optional<std::string> wsClipboard;
const char* WsClipboardGet() { return wsClipboard ? wsClipboard->c_str() : nullptr; }
void WsClipboardSet(const char* text) { wsClipboard = text; }

// The fixture routes the clipboard through wsClipboard and keeps a drawn pane on Sheet1, whose
// selections the tests set directly. The hooks go in before the first frame and come out before
// the base TearDown, so no test reaches the real clipboard. In these tests CellSelections are
// {column, row, column, row} with rows from 1, while RowSelections, ColSelections and the tile
// calls count from 0.
class WorkSheetClipboardTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        wsClipboard.reset();
        UILib::UISetClipboardHooks(&WsClipboardGet, &WsClipboardSet);
        pane = &Registered("Sheet1");
        Frame();
    }
    void TearDown() override
    {
        UILib::UISetClipboardHooks(nullptr, nullptr);
        WorkSheetTest::TearDown();
    }
    ImDrawData* Frame(const std::vector<UiEvent>& events = {}) { return Draw(*pane, events); }
    // Ctrl held while the key goes down and up.
    void CtrlKey(int key)
    {
        // Each event gets a frame of its own, so Ctrl is already down when the key arrives and
        // still down when it is released. One more frame without events follows.
        for (UiEvent e : {UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(key), UiEvent::KeyUp(key),
                          UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)})
            Frame({e});
        Frame();
    }
    std::string Formula(int64_t column, int64_t row)
    {
        // ParseCell splits the stored cell into its parts. Part 1 is the formula, kept without its
        // equals sign, so the tests compare with "A1+B1" and get "" for a plain value.
        return Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", column, row).c_str())[1];
    }
    // The values of a block, rows joined by "|" and cells by ",".
    std::string Values(int64_t c0, int64_t r0, int64_t c1, int64_t r1)
    {
        // Both corners count from 0 and are included. The selection {2, 3, 3, 4} is therefore read
        // back with Values(2, 2, 3, 3), and an empty 2 by 2 block gives ",|,".
        std::string out;
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t c = c0; c <= c1; ++c)
                out += tiles->GetCellValue("Sheet1", c, r) + (c < c1 ? "," : "");
            out += r < r1 ? "|" : "";
        }
        return out;
    }
    std::string Value(int64_t column, int64_t row) { return tiles->GetCellValue("Sheet1", column, row); }
    bool Paste(const std::string& text, int mode = 0)
    {
        // The text matters to the outcome: passing the text of the sheet's own last copy lets the
        // paste use the copied cells with their formulas, while other text is pasted as plain
        // text.
        wsClipboard = text;
        StdoutCapture quiet;
        return Blocks::WS_PasteSelection(pane->State, mode);
    }

    AppCore::WorkSheet* pane = nullptr;
};

TEST(WorkSheetTextGrid, SplitsRowsAndCellsAndPadsRaggedRows)
{
    using Grid = std::vector<std::vector<std::string>>;
    // CR LF, LF and a lone CR each end a row. A tab or line end that closes the text adds no
    // column or row, but an empty line in the middle stays a row. Short rows are filled with empty
    // cells up to the widest one, and an empty text still gives a grid of one empty cell.
    const struct {
        std::string text;
        Grid grid;
    } cases[] = {
        {"", {{""}}},
        {"1\t2\n3\t=A1+B1", {{"1", "2"}, {"3", "=A1+B1"}}},
        {"a\r\nb", {{"a"}, {"b"}}},
        {"a\tb\t\n", {{"a", "b"}}},
        {"a\rb\nc", {{"a"}, {"b"}, {"c"}}},
        {"a\tb\tc\nd\n\te", {{"a", "b", "c"}, {"d", "", ""}, {"", "e", ""}}},
        {"x\n\ny", {{"x"}, {""}, {"y"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Blocks::WS_TextGrid(c.text), c.grid) << c.text;
}

TEST_F(WorkSheetClipboardTest, CopyOfARectangleGivesTabSeparatedDisplayTexts)
{
    // Display texts win over values; the trailing empty cell is dropped.
    tiles->SetCells("Sheet1", 0, 0, {{Cell("1"), Cell("x"), Cell("0.5", "", "0%", "50%")}, {"", Cell("b"), ""}},
                    false);
    // The corners are given from right to left and from bottom to top, as a drag towards A1 would
    // leave them. The copy must order them itself to get columns 0 to 2 and rows 1 to 2.
    pane->State.CellSelections = {{2, 2, 0, 1}};
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
        EXPECT_EQ(traces.Text(), "COPY SINGLE RECT\n");
        EXPECT_EQ(out.Text(), "");
    }
    // C1 holds 0.5 but shows 50%, and the shown text is what is copied. The empty A2 keeps its tab
    // so that "b" stays in the second column, while the empty C2 at the end leaves none.
    EXPECT_EQ(wsClipboard.value_or("<none>"), "1\tx\t50%\n\tb");
    EXPECT_EQ(hub->ClipboardText, "SheetStateDataWS");
    const auto* record = dynamic_cast<const Blocks::ClipboardWS*>(hub->Clipboard.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CopyRowCount, 2);
    EXPECT_EQ(record->CopyColCount, 3);
    ASSERT_EQ(record->CopyCells.size(), 6u);
    EXPECT_EQ(record->CopyCells[2], Cell("0.5", "", "0%", "50%"));
    // For a rectangle the indexes are column and row pairs, row by row, with rows from 1. Six
    // cells make twelve numbers, and the cell list keeps the empty cells that the text drops.
    EXPECT_EQ(record->CopyIndexes, (std::vector<long>{0, 1, 1, 1, 2, 1, 0, 2, 1, 2, 2, 2}));
    EXPECT_EQ(record->CopyText, *wsClipboard);

    // Columns and rows together are refused and leave the clipboard alone.
    pane->State.ColSelections = {{1, 2}};
    pane->State.RowSelections = {{3, 3}};
    StdoutCapture out;
    EXPECT_FALSE(Blocks::WS_CopySelection(pane->State, false));
    EXPECT_EQ(out.Text(), "EXIT MULTI COL & ROW\n");
    EXPECT_EQ(*wsClipboard, "1\tx\t50%\n\tb");
}

TEST_F(WorkSheetClipboardTest, PastedTextIsTypedRecalculatedAndUndoneAsOneStep)
{
    pane->SelectCell({0, 1});
    // The block is 2 by 2 from A1, and B2 is calculated after its inputs have landed: 1 + 2 = 3.
    // The selection grows from the one cell to the pasted block.
    ASSERT_TRUE(Paste("1\t2\n3\t=A1+B1"));
    EXPECT_EQ(Values(0, 0, 1, 1), "1,2|3,3");
    EXPECT_EQ(Formula(1, 1), "A1+B1");
    EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{0, 1, 1, 2}}));

    // A single value fills every selected rectangle; the formula follows.
    pane->State.CellSelections = {{0, 1, 0, 1}, {2, 3, 3, 4}};
    ASSERT_TRUE(Paste("10"));
    EXPECT_EQ(Values(0, 0, 1, 1), "10,2|3,12");
    EXPECT_EQ(Values(2, 2, 3, 3), "10,10|10,10");

    pm->undoManager.Undo(); // the second rectangle
    pm->undoManager.Undo(); // A1
    // The fill took one undo step for each rectangle. With A1 back at 1 the formula must show 3
    // again, so undo recalculates the dependents as well as restoring the typed cells.
    EXPECT_EQ(Values(0, 0, 3, 3), "1,2,,|3,3,,|,,,|,,,");
    pm->undoManager.Undo();
    EXPECT_EQ(Values(0, 0, 1, 1), ",|,");
    // The stored cell itself is empty again, so no formula remains behind the empty value.
    EXPECT_EQ(tiles->GetCell("Sheet1", 1, 1), "");
    pm->undoManager.Redo();
    EXPECT_EQ(Values(0, 0, 1, 1), "1,2|3,3");
}

TEST_F(WorkSheetClipboardTest, RaggedTextOverwritesItsWholeBlock)
{
    // C3 lies within the target block B2:D4, under a cell that the short line "d" does not supply.
    // The filled-in empty cell has to erase "old"; skipping it would leave the old value in the
    // middle of the new block.
    tiles->SetCells("Sheet1", 2, 2, {{Cell("old")}}, false);
    pane->SelectCell({1, 2});
    ASSERT_TRUE(Paste("a\tb\tc\r\nd\n\te\t\n"));
    EXPECT_EQ(Values(1, 1, 3, 3), "a,b,c|d,,|,e,");
    EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{1, 2, 3, 4}}));
}

TEST_F(WorkSheetClipboardTest, RefusedPastesWriteNothing)
{
    // Two cells of text cannot go to two rectangles, whereas a single value would fill both. Mode
    // 2 pastes formats only, which text does not have, so that paste is refused without a message.
    const struct {
        std::vector<std::array<long, 4>> rects;
        std::string text;
        int mode;
        std::string printed;
    } cases[] = {
        {{{0, 1, 0, 1}}, "", 0, "PASTE EXIT EMPTY CLIPBOARD\n"},
        {{{0, 1, 0, 1}, {3, 3, 3, 3}}, "a\tb", 0, "PASTE EXIT STRING COPY MULTI SELECTIONS\n"},
        {{{0, 1, 0, 1}}, "a\tb", 2, ""}, // text carries no formats
    };
    for (const auto& c : cases) {
        pane->State.CellSelections = c.rects;
        wsClipboard = c.text;
        StdoutCapture out;
        EXPECT_FALSE(Blocks::WS_PasteSelection(pane->State, c.mode)) << c.printed;
        EXPECT_EQ(out.Text(), c.printed);
        EXPECT_EQ(Values(0, 0, 3, 2), ",,,|,,,|,,,");
        EXPECT_EQ(pane->State.CellSelections, c.rects);
    }
}

TEST_F(WorkSheetClipboardTest, CtrlCAndCtrlVCopyABlockToTheActiveCell)
{
    tiles->SetCells("Sheet1", 0, 0, {{Cell("1"), Cell("2")}, {Cell("3"), Cell("4")}}, false);
    pane->State.CellSelections = {{0, 1, 1, 2}};
    // Keys reach the sheet once it holds the pane focus, as after a click on it.
    ASSERT_NE(Blocks::FM(), nullptr);
    Blocks::FM()->SetFocus(1, pane->name);
    {
        StdoutCapture quiet;
        CtrlKey(GLFW_KEY_C);
    }
    EXPECT_EQ(wsClipboard.value_or("<none>"), "1\t2\n3\t4");
    // The target is F2, one cell, and the pasted block takes its size from the copy: F2:G3, which
    // is {5, 2, 6, 3} with rows from 1.
    pane->SelectCell({5, 2});
    {
        StdoutCapture quiet;
        CtrlKey(GLFW_KEY_V);
    }
    EXPECT_EQ(Values(5, 1, 6, 2), "1,2|3,4");
    EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{5, 2, 6, 3}}));
    EXPECT_EQ(Blocks::ActiveValue(), "1");
}

// A click on a sheet's tab lets go of every focus, and the selection still
// follows Shift and the arrows: Ctrl+C then copies it, where it once did
// nothing and left the older copy to be pasted. With another holder of the
// keyboard (a page's text field) the sheet's copy stays out of it.
TEST_F(WorkSheetClipboardTest, CtrlCCopiesWithNoFocusHeldButNotUnderAnotherFocus)
{
    tiles->SetCells("Sheet1", 0, 0, {{Cell("1"), Cell("2")}}, false);
    pane->State.CellSelections = {{0, 1, 1, 1}};
    ASSERT_NE(Blocks::FM(), nullptr);
    // SetUp left the clipboard without a value, so has_value() tells directly whether the key
    // press caused a copy.
    Blocks::FM()->SetFocus(7, "SomePage");
    {
        StdoutCapture quiet;
        CtrlKey(GLFW_KEY_C);
    }
    EXPECT_FALSE(wsClipboard.has_value()) << "a page field holds the keys";
    Blocks::FM()->ClearFocus();
    ASSERT_EQ(Blocks::FM()->GetFocusType(), 0);
    {
        StdoutCapture quiet;
        CtrlKey(GLFW_KEY_C);
    }
    EXPECT_EQ(wsClipboard.value_or("<none>"), "1\t2");
}

TEST_F(WorkSheetClipboardTest, RowCopiesAreSortedOnceAndTrimmedPerLine)
{
    tiles->SetCells("Sheet1", 0, 3, {{Cell("r3a"), Cell("r3b")}}, false);
    tiles->SetCell("Sheet1", 0, 4, Cell("x"));
    tiles->SetCell("Sheet1", 0, 5, Cell("r5a"));
    tiles->SetCell("Sheet1", 2, 5, Cell("r5c"));
    // Row 5 is selected twice and before row 3, so the copy has to sort and drop the duplicate.
    // Row 4 holds an "x" between them that must not come along.
    pane->State.RowSelections = {{5, 5}, {3, 3}, {5, 5}};
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
        EXPECT_EQ(traces.Text(), "COPY ROWS\n");
        EXPECT_EQ(out.Text(), "");
    }
    const Blocks::ClipboardWS* record = Blocks::WS_GetClipboardWS();
    ASSERT_NE(record, nullptr);
    // CopyMode is 2 for whole rows and 1 for whole columns. In both cases the indexes are single
    // row or column numbers from 0, not the pairs used for rectangles.
    EXPECT_EQ(record->CopyMode, 2);
    EXPECT_EQ(record->CopyIndexes, (std::vector<long>{3, 5}));
    EXPECT_EQ(record->CopyRowCount, 2);
    EXPECT_GE(record->CopyColCount, 40);
    EXPECT_EQ(record->CopyColCount % 40, 0) << "as wide as the sheet's tiles";
    // The record is at least 40 columns wide, but each line ends at its last filled cell. The
    // empty cell between r5a and r5c keeps its tab.
    EXPECT_EQ(*wsClipboard, "r3a\tr3b\nr5a\t\tr5c");

    // Whole columns: every row of the sheet, trailing empty lines dropped.
    pane->State.RowSelections.clear();
    pane->State.ColSelections = {{2, 2}, {0, 0}};
    // A5:A7 lies inside the selected column A, so it is accepted and adds nothing. A rectangle
    // outside the columns would refuse the copy, as a case in the next test shows.
    pane->State.CellSelections = {{0, 4, 0, 6}};
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
        EXPECT_EQ(traces.Text(), "COPY COLUMNS\n");
        EXPECT_EQ(out.Text(), "");
    }
    record = Blocks::WS_GetClipboardWS();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CopyMode, 1);
    EXPECT_EQ(record->CopyIndexes, (std::vector<long>{0, 2}));
    // A line's own trailing tab stays; only the text's end is trimmed.
    EXPECT_EQ(*wsClipboard, "\t\n\t\n\t\nr3a\t\nx\t\nr5a\tr5c");
}

TEST_F(WorkSheetClipboardTest, SeveralRectanglesCopyOnlyAsAFullGrid)
{
    for (long r = 0; r < 4; ++r)
        for (long c = 0; c < 4; ++c)
            tiles->SetCell("Sheet1", c, r, Cell(std::string(1, static_cast<char>('a' + c)) + std::to_string(r + 1)));
    // A 2 x 2 grid of rectangles selected in any order copies as one block.
    pane->State.CellSelections = {{2, 3, 3, 4}, {0, 1, 1, 2}, {2, 1, 3, 2}, {0, 3, 1, 4}};
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
        EXPECT_EQ(traces.Text(), "COPY MULTI RECTS\n");
        EXPECT_EQ(out.Text(), "");
    }
    EXPECT_EQ(*wsClipboard, "a1\tb1\tc1\td1\na2\tb2\tc2\td2\na3\tb3\tc3\td3\na4\tb4\tc4\td4");
    EXPECT_EQ(Blocks::WS_GetClipboardWS()->CopyColCount, 4);
    EXPECT_EQ(Blocks::WS_GetClipboardWS()->CopyRowCount, 4);

    // Each case breaks one rule. The overlap shares B2; A1:A2 stands beside the taller B1:B3; four
    // single cells could form a 2 by 2 grid, but the last is D2 where B2 is needed; A1 is outside
    // columns B and C; and row 3 is outside the selected rows, whose 0 and 1 are the sheet's rows
    // 1 and 2.
    const struct {
        const char* name;
        std::vector<std::array<long, 2>> columns, rows;
        std::vector<std::array<long, 4>> rects;
        const char* printed;
    } refusals[] = {
        {"overlap", {}, {}, {{0, 1, 1, 2}, {1, 2, 2, 3}}, "EXIT OVERLAPPING\n"},
        {"heights differ", {}, {}, {{0, 1, 0, 2}, {1, 1, 1, 3}}, "EXIT MISMATCH SIZE FOR FILLING REMAINING GRID\n"},
        {"inner misplaced", {}, {}, {{0, 1, 0, 1}, {1, 1, 1, 1}, {0, 2, 0, 2}, {3, 2, 3, 2}},
         "EXIT ROW NOT FILLED\n"},
        {"cell outside the columns", {{1, 2}}, {}, {{0, 1, 0, 1}}, "EXIT COLUMN\n"},
        {"cell outside the rows", {}, {{0, 1}}, {{0, 3, 0, 3}}, "EXIT ROW\n"},
    };
    for (const auto& c : refusals) {
        // The marker text shows that a refused copy returns before it touches the system
        // clipboard.
        wsClipboard = "before";
        pane->State.ColSelections = c.columns;
        pane->State.RowSelections = c.rows;
        pane->State.CellSelections = c.rects;
        StdoutCapture out;
        EXPECT_FALSE(Blocks::WS_CopySelection(pane->State, false)) << c.name;
        EXPECT_EQ(out.Text(), c.printed) << c.name;
        EXPECT_EQ(*wsClipboard, "before") << c.name;
    }
}

TEST_F(WorkSheetClipboardTest, PastedFormulasMoveTheirRelativeReferencesUnlessCut)
{
    // B2 holds =A1+$A$1; copied and pasted at D5 it reads =C4+$A$1.
    tiles->SetCell("Sheet1", 0, 0, Cell("7"));
    // A stored cell has five parts and so four separators: the value first, the formula second and
    // the format third. Three separators after the formula leave the remaining parts empty.
    tiles->SetCell("Sheet1", 1, 1, "14" + std::string(1, kWsSep) + "A1+$A$1" + std::string(3, kWsSep));
    pane->State.CellSelections = {{1, 2, 1, 2}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
    }
    pane->State.CellSelections = {{3, 5, 3, 5}};
    ASSERT_TRUE(Paste(*wsClipboard));
    // B2 to D5 is two columns and three rows, so A1 becomes C4 while $A$1 stays fixed.
    EXPECT_EQ(Formula(3, 4), "C4+$A$1");
    // Pasted again elsewhere: the copy is kept.
    pane->State.CellSelections = {{2, 3, 2, 3}};
    ASSERT_TRUE(Paste(*wsClipboard));
    // C3 is one column and one row from B2, which gives B2. The shift is measured from the copied
    // cell, not from the previous paste at D5.
    EXPECT_EQ(Formula(2, 2), "B2+$A$1");

    // After a cut the cell moves and keeps its references; the source empties.
    pane->State.CellSelections = {{1, 2, 1, 2}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, true));
    }
    EXPECT_TRUE(hub->ClipboardCut);
    // The source is emptied by the cut itself, before any paste, so the formula pasted below can
    // only come from the record kept at the cut.
    EXPECT_EQ(Formula(1, 1), "");
    pane->State.CellSelections = {{3, 5, 3, 5}};
    ASSERT_TRUE(Paste(*wsClipboard));
    EXPECT_EQ(Formula(3, 4), "A1+$A$1");
}

TEST_F(WorkSheetClipboardTest, FormulasReadingCutCellsFollowThePasteAndOneUndoTakesBoth)
{
    // A1 holds 5, A2 =A1+1 and E1 =A1*2; A1:A2 is cut and pasted at C5.
    pane->SelectCell({0, 1});
    // The four empty cells between 5 and the formula put =A1*2 in E1, outside the range that is
    // cut next.
    ASSERT_TRUE(Paste("5\t\t\t\t=A1*2\n=A1+1"));
    ASSERT_EQ(Values(0, 0, 4, 1), "5,,,,10|6,,,,");
    pane->State.CellSelections = {{0, 1, 0, 2}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, true));
    }
    pane->State.CellSelections = {{2, 5, 2, 5}};
    ASSERT_TRUE(Paste(*wsClipboard));
    // A1 went to C5, two columns right and four rows down. E1 was not part of the cut, yet its
    // formula has to change from A1*2 to C5*2, or it would read the emptied cell.
    EXPECT_EQ(Formula(4, 0), "C5*2") << "a formula elsewhere reads the cell where it went";
    EXPECT_EQ(Formula(2, 5), "C5+1") << "the block's own reference went with it";
    EXPECT_EQ(Values(2, 4, 2, 5), "5|6");
    EXPECT_EQ(Value(4, 0), "10");
    EXPECT_EQ(Values(0, 0, 0, 1), "|");

    // The rewritten formulas read the moved cell from now on.
    pane->State.CellSelections = {{2, 5, 2, 5}};
    // Typing into C5 checks that recalculation follows the rewritten references too: E1 becomes 7
    // * 2 = 14 and C6 becomes 7 + 1 = 8.
    ASSERT_TRUE(Paste("7"));
    EXPECT_EQ(Value(4, 0), "14");
    EXPECT_EQ(Value(2, 5), "8");

    pm->undoManager.Undo(); // the 7
    pm->undoManager.Undo(); // the cut and its paste, as one step
    // The cut, the paste and the change to E1 all go back together. Undoing the paste alone would
    // leave A1:A2 empty with formulas that refer to them.
    EXPECT_EQ(Formula(4, 0), "A1*2");
    EXPECT_EQ(Formula(0, 1), "A1+1");
    EXPECT_EQ(Values(0, 0, 4, 1), "5,,,,10|6,,,,");
    EXPECT_EQ(Values(2, 4, 2, 5), "|");
    pm->undoManager.Redo();
    // A single redo likewise repeats the move and the rewriting of E1.
    EXPECT_EQ(Formula(4, 0), "C5*2");
    EXPECT_EQ(Values(2, 4, 2, 5), "5|6");
}

TEST_F(WorkSheetClipboardTest, ABlockTilesASelectionOfWholeMultiplesOnly)
{
    // B1 carries =A1*2, a relative reference, so each copy of the block can be recognised by the
    // cell its own formula reads.
    tiles->SetCells("Sheet1", 0, 0, {{Cell("1"), "2" + std::string(1, kWsSep) + "A1*2" + std::string(3, kWsSep)},
                                     {Cell("3"), Cell("4")}},
                    false);
    pane->State.CellSelections = {{0, 1, 1, 2}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
    }
    // The copied block is 2 by 2. A selection of 6 by 4 takes three copies across and two down;
    // one of 3 by 3 is no whole multiple and gets a single copy at its top left; a single cell
    // grows to the size of the block. The selection afterwards is the area written.
    const struct {
        const char* name;
        std::array<long, 4> selected, after;
        std::string values;
    } cases[] = {
        // 4 rows by 6 columns: six copies, each formula moved with its copy.
        {"six copies", {4, 10, 9, 13}, {4, 10, 9, 13}, "1,2,1,2,1,2|3,4,3,4,3,4|1,2,1,2,1,2|3,4,3,4,3,4"},
        {"not a multiple", {4, 20, 6, 22}, {4, 20, 5, 21}, "1,2,|3,4,|,,"},
        {"one cell", {4, 30, 4, 30}, {4, 30, 5, 31}, "1,2|3,4"},
    };
    for (const auto& c : cases) {
        pane->State.CellSelections = {c.selected};
        ASSERT_TRUE(Paste(*wsClipboard)) << c.name;
        EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{c.after})) << c.name;
        // The area read back is the larger of the selection and the result, with rows turned to
        // count from 0. In the 3 by 3 case it therefore also shows that the third column and row
        // stayed empty.
        EXPECT_EQ(Values(c.selected[0], c.selected[1] - 1, std::max(c.selected[2], c.after[2]),
                         std::max(c.selected[3], c.after[3]) - 1),
                  c.values)
            << c.name;
    }
    // J10 is eight columns and nine rows from B1, so A1 becomes I10.
    EXPECT_EQ(Formula(9, 9), "I10*2") << "the third copy across moved four columns further";
    // F12 is four columns and eleven rows from B1, so A1 becomes E12.
    EXPECT_EQ(Formula(5, 11), "E12*2") << "the second copy down moved two rows further";
}

TEST_F(WorkSheetClipboardTest, CopiedColumnsLandSideBySideAndTextFillsWholeLines)
{
    // C and F, each reading the column left of it, pasted with H selected.
    tiles->SetCell("Sheet1", 2, 0, "0" + std::string(1, kWsSep) + "B1" + std::string(3, kWsSep));
    tiles->SetCell("Sheet1", 5, 0, "0" + std::string(1, kWsSep) + "E1" + std::string(3, kWsSep));
    // Columns C and F are not neighbours, but they are pasted into H and I. Each column therefore
    // needs a shift of its own: using that of the first for both would turn E1 into J1 instead of
    // H1.
    pane->State.ColSelections = {{2, 2}, {5, 5}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
    }
    pane->State.ColSelections = {{7, 7}};
    ASSERT_TRUE(Paste(*wsClipboard));
    EXPECT_EQ(Formula(7, 0), "G1") << "moved by 5 columns";
    EXPECT_EQ(Formula(8, 0), "H1") << "moved by 3 columns";
    EXPECT_EQ(pane->State.ColSelections, (std::vector<std::array<long, 2>>{{7, 8}}));

    // Foreign text drops the own copy; into one row range it fills the row.
    ASSERT_TRUE(Paste("p\tq\r\nr"));
    EXPECT_EQ(Blocks::WS_GetClipboardWS(), nullptr);
    EXPECT_EQ(Values(7, 0, 8, 1), "p,q|r,");
    pane->State.ColSelections.clear();
    // Only row 9 is selected but the text has two lines. The paste starts at the row's first
    // column, runs on into row 10, and the selection grows to both rows.
    pane->State.RowSelections = {{9, 9}};
    ASSERT_TRUE(Paste("u\rv"));
    EXPECT_EQ(Values(0, 9, 0, 10), "u|v");
    EXPECT_EQ(pane->State.RowSelections, (std::vector<std::array<long, 2>>{{9, 10}}));

    // One value fills two rectangles and a whole column down the sheet's extent.
    pane->State.RowSelections.clear();
    // A single value accepts a mix of rectangles and columns, which text of several cells would
    // not: two rectangles alone already refuse it.
    pane->State.CellSelections = {{0, 1, 0, 1}, {1, 1, 1, 1}};
    pane->State.ColSelections = {{3, 3}};
    ASSERT_TRUE(Paste("z"));
    EXPECT_EQ(Values(0, 0, 1, 0), "z,z");
    EXPECT_EQ(Value(3, 0), "z");
    EXPECT_EQ(Value(3, 199), "z") << "the last row of the sheet's tiles";
}

TEST_F(WorkSheetClipboardTest, ValuesOnlyAndFormatOnlyPastesOfTheOwnCopy)
{
    // The cell has the value 5, the formula 2+3 and the format B, so each paste mode leaves a
    // different trace.
    tiles->SetCell("Sheet1", 0, 0, "5" + std::string(1, kWsSep) + "2+3" + std::string(1, kWsSep) + "B" +
                                       std::string(2, kWsSep));
    pane->State.CellSelections = {{0, 1, 0, 1}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
    }
    pane->State.CellSelections = {{2, 1, 2, 1}};
    // Mode 1 pastes values only and mode 2, used below, formats only. Passing the copy's own text
    // keeps the record in use, and the same copy serves both pastes.
    ASSERT_TRUE(Paste(*wsClipboard, 1));
    EXPECT_EQ(Value(2, 0), "5");
    EXPECT_EQ(Formula(2, 0), "") << "values only: the result, not the formula";
    tiles->SetCell("Sheet1", 3, 0, Cell("x"));
    pane->State.CellSelections = {{3, 1, 3, 1}};
    ASSERT_TRUE(Paste(*wsClipboard, 2));
    EXPECT_EQ(Value(3, 0), "x") << "formats only: the value stays";
    EXPECT_EQ(Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", 3, 0).c_str())[2], "B");
    // More than one selection is refused for the own copy.
    pane->State.CellSelections = {{3, 1, 3, 1}, {5, 5, 5, 5}};
    StdoutCapture out;
    EXPECT_FALSE(Blocks::WS_PasteSelection(pane->State, 0));
    EXPECT_EQ(out.Text(), "PASTE EXIT MULTI SELECTIONS\n");
}

} // namespace
