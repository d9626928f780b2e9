// Worksheet copy to the system clipboard as tab-separated text and paste of
// such text into the grid as typed, recalculated and undoable inputs.
#include "WorkSheetFixture.h"

#include <GLFW/glfw3.h>

#include <optional>

#include "app/c_UndoManager.h"
#include "app/user_AppDataIO.h"
#include "panes/WorkSheetClipboard.h"
#include "sheets/CellParser.h"
#include "sheets/CellParts.h"
#include "ui/text/UITextKeys.h"

using namespace panes_test;

namespace {

// Stands in for the system clipboard. An empty optional makes the getter return null, which is a
// different state from a clipboard holding "". It lives at namespace scope because the hooks are
// plain function pointers and carry no fixture pointer.
std::optional<std::string> wsClipboard;
// The pointer goes into wsClipboard's own buffer, so it is valid only until the next set or reset.
const char* WsClipboardGet() { return wsClipboard ? wsClipboard->c_str() : nullptr; }
void WsClipboardSet(const char* text) { wsClipboard = text; }

// Draws one worksheet pane with the clipboard hooks redirected to wsClipboard. Selections count
// rows from 1 while the tile calls count them from 0, so selection {0, 1} is A1 and tile (0, 0).
class WorkSheetClipboardTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        // The variable outlives each test, so text left by an earlier one has to go.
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
        // Each event gets a frame of its own, so Ctrl is already down when the key press arrives.
        for (UiEvent e : {UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(key), UiEvent::KeyUp(key),
                          UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)})
            Frame({e});
        Frame();
    }
    std::string Formula(int64_t column, int64_t row)
    {
        // Part 1 of a parsed cell is the formula without its equals sign: a pasted "=A1+B1" reads
        // back as "A1+B1".
        return Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", column, row).c_str())[1];
    }
    // The values of a block, rows joined by "|" and cells by ",".
    std::string Values(int64_t c0, int64_t r0, int64_t c1, int64_t r1)
    {
        // Separators stand only between cells and rows, so an empty 2 by 2 block gives ",|,".
        std::string out;
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t c = c0; c <= c1; ++c)
                out += tiles->GetCellValue("Sheet1", c, r) + (c < c1 ? "," : "");
            out += r < r1 ? "|" : "";
        }
        return out;
    }
    bool Paste(const std::string& text, int mode = 0)
    {
        // Sets the text directly, as another program's copy would, without passing through the
        // copy code.
        wsClipboard = text;
        StdoutCapture quiet;
        return Blocks::WS_PasteSelection(pane->State, mode);
    }

    AppCore::WorkSheet* pane = nullptr;
};

// Rows are padded to the widest one. A final line break adds no row, and a last column that is
// empty in every row is dropped, so "a\tb\t\n" is one row of two cells.
TEST(WorkSheetTextGrid, SplitsRowsAndCellsAndPadsRaggedRows)
{
    using Grid = std::vector<std::vector<std::string>>;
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
    // The corners are given in reverse, from C2 back to A1; the copy still runs left to right and
    // top to bottom.
    pane->State.CellSelections = {{2, 2, 0, 1}};
    {
        StdoutCapture out;
        ASSERT_TRUE(Blocks::WS_CopySelection(pane->State, false));
        EXPECT_EQ(out.Text(), "COPY SINGLE RECT\n");
    }
    EXPECT_EQ(wsClipboard.value_or("<none>"), "1\tx\t50%\n\tb");
    EXPECT_EQ(hub->ClipboardText, "SheetStateDataWS");
    const auto* record = dynamic_cast<const Blocks::ClipboardWS*>(hub->Clipboard.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->CopyRowCount, 2);
    EXPECT_EQ(record->CopyColCount, 3);
    // The record keeps all 2 x 3 cells, including the trailing empty one that the text leaves out.
    ASSERT_EQ(record->CopyCells.size(), 6u);
    EXPECT_EQ(record->CopyCells[2], Cell("0.5", "", "0%", "50%"));
    // Column and row pairs, one per copied cell, with rows counted from 1.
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
    ASSERT_TRUE(Paste("1\t2\n3\t=A1+B1"));
    // B2 shows 3, the sum of the 1 and 2 pasted in the same step.
    EXPECT_EQ(Values(0, 0, 1, 1), "1,2|3,3");
    EXPECT_EQ(Formula(1, 1), "A1+B1");
    EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{0, 1, 1, 2}}));

    // A single value fills every selected rectangle; the formula follows.
    pane->State.CellSelections = {{0, 1, 0, 1}, {2, 3, 3, 4}};
    ASSERT_TRUE(Paste("10"));
    // B2 lies outside both rectangles and changes only by recalculation: 10 + 2 = 12.
    EXPECT_EQ(Values(0, 0, 1, 1), "10,2|3,12");
    EXPECT_EQ(Values(2, 2, 3, 3), "10,10|10,10");

    pm->undoManager.Undo(); // the second rectangle
    pm->undoManager.Undo(); // A1
    // Each filled rectangle was its own undo step. Undoing A1 also brings B2 back to 3.
    EXPECT_EQ(Values(0, 0, 3, 3), "1,2,,|3,3,,|,,,|,,,");
    pm->undoManager.Undo();
    EXPECT_EQ(Values(0, 0, 1, 1), ",|,");
    // The stored cell itself is empty again, not just its displayed value.
    EXPECT_EQ(tiles->GetCell("Sheet1", 1, 1), "");
    pm->undoManager.Redo();
    EXPECT_EQ(Values(0, 0, 1, 1), "1,2|3,3");
}

TEST_F(WorkSheetClipboardTest, RaggedTextOverwritesItsWholeBlock)
{
    // This is C3, inside the pasted block B2:D4. The row "d" has no text for it, so the padding
    // must clear it.
    tiles->SetCells("Sheet1", 2, 2, {{Cell("old")}}, false);
    pane->SelectCell({1, 2});
    ASSERT_TRUE(Paste("a\tb\tc\r\nd\n\te\t\n"));
    EXPECT_EQ(Values(1, 1, 3, 3), "a,b,c|d,,|,e,");
    EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{1, 2, 3, 4}}));
}

TEST_F(WorkSheetClipboardTest, RefusedPastesWriteNothing)
{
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
    // The cases share one sheet, which works because a refused paste leaves both cells and
    // selection as they were.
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
    pane->SelectCell({5, 2});
    {
        StdoutCapture quiet;
        CtrlKey(GLFW_KEY_V);
    }
    EXPECT_EQ(Values(5, 1, 6, 2), "1,2|3,4");
    EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{5, 2, 6, 3}}));
    // The active cell is the block's top left, F2, and its value reflects the paste.
    EXPECT_EQ(Blocks::ActiveValue(), "1");
}

} // namespace
