// The cell editor on a worksheet pane: typing, committing values and checked
// formulas (recalculated, saved, undoable), Escape, Delete.
#include "WorkSheetFixture.h"

#include <GLFW/glfw3.h>

#include "app/c_UndoManager.h"
#include "sheets/CellParser.h"
#include "sheets/CellParts.h"
#include "sheets/SheetStateDataWS.h"

using namespace panes_test;


// Drives the cell editor with keys and direct calls, then compares the stored cells with the
// editor's state. Typed text lives in the active value until a commit checks it, stores it in the
// tiles and records an undo step; a refused commit stores nothing and leaves the edit open. A
// stored cell is one string whose parts are separated by the character 0x13: value, formula
// without its equals sign, then format. Active cells are column and row with rows counted from 1,
// while the tiles count both from 0, so A1 is {0, 1} in the pane and 0, 0 in the tiles.
TEST_F(CellInputTest, TypingIntoANewSheetEditsA1AndEnterCommitsTheResult)
{
    ASSERT_FALSE(pane->State.HasActiveCell());
    Type(GLFW_KEY_EQUAL, '=');
    EXPECT_TRUE(input.CellIsFocused()) << "a typed key starts editing A1";
    EXPECT_EQ(pane->State.ActiveCell, (std::array<long, 2>{0, 1}));
    Type(GLFW_KEY_1, '1');
    // The key is the equals key again but the character is a plus: the character decides what is
    // typed.
    Type(GLFW_KEY_EQUAL, '+');
    Type(GLFW_KEY_2, '2');
    EXPECT_EQ(Blocks::ActiveValue(), "=1+2");
    EXPECT_TRUE(input.CellIsFormula());
    Press(GLFW_KEY_ENTER);
    EXPECT_FALSE(input.CellIsFocused());
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), "3");
    EXPECT_EQ(Blocks::CellParser::ParseCellPart(tiles->GetCell("Sheet1", 0, 0).c_str(), 1), "1+2");
    EXPECT_EQ(pane->State.ActiveCell, (std::array<long, 2>{0, 2})) << "Enter moves down";
    // The write is undoable: undo empties A1 again.
    pm->undoManager.Undo();
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), "");
}

TEST_F(CellInputTest, EscapePutsValueAndFormulaBack)
{
    tiles->SetCell("Sheet1", 1, 0, "5" + std::string(1, 0x13) + "2+3");
    pane->SelectCell({1, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    ASSERT_TRUE(input.CellIsFocused());
    EXPECT_EQ(Blocks::ActiveValue(), "=2+3") << "a formula cell edits its formula";
    EXPECT_FALSE(input.ArrowFocused());
    Frame();
    Type(GLFW_KEY_9, '9');
    // The caret starts behind the formula, so the 9 is appended and turns 2+3 into 2+39.
    EXPECT_EQ(Blocks::ActiveValue(), "=2+39");
    Press(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(input.CellIsFocused());
    // Value and formula come back as two separate texts: the active value is the result 5 again,
    // not the "=2+3" that was being edited.
    EXPECT_EQ(Blocks::ActiveValue(), "5");
    EXPECT_EQ(Blocks::ActiveFormula(), "2+3");
    EXPECT_EQ(tiles->GetCell("Sheet1", 1, 0), "5" + std::string(1, 0x13) + "2+3") << "nothing written";
}

TEST_F(CellInputTest, FormulasAreCheckedAndCompletedBeforeTheyAreStored)
{
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1);
    }
    // The commits below have to land in Sheet1, where the results are read, so the first sheet is
    // selected after the new one was made.
    hub->SavedSettings.SelectedSheet = 0;
    // One missing closing bracket is added, but a formula lacking two is refused. A leading plus
    // only marks a formula and is dropped, while a leading minus belongs to it and stays. Trailing
    // spaces are cut, and a sheet name has to exist.
    struct Case {
        const char* typed;
        bool stored;
        const char* formula; // part 1 when stored
        const char* message; // part of the refusal otherwise
    } cases[] = {
        {"=SUM(1,2", true, "SUM(1,2)", nullptr},
        {"=SUM((1,2", false, nullptr, ""},
        {"+A2", true, "A2", nullptr},
        {"-A2", true, "-A2", nullptr},
        {"=A2*2   ", true, "A2*2", nullptr},
        {"=Other!A1+1", true, "Other!A1+1", nullptr},
        {"=Missing!A1+1", false, nullptr, "The formula contains an invalid sheet name: \"Missing\"."},
    };
    // Each case gets its own row, from A3 down. That leaves A2 free, which several of the formulas
    // refer to, so none of them refers to its own cell.
    long row = 3;
    for (const Case& c : cases) {
        pane->SelectCell({0, row});
        const bool ok = Commit(c.typed);
        EXPECT_EQ(ok, c.stored) << c.typed;
        if (c.stored) {
            // The pane's row 3 is row 2 in the tiles, hence the minus one.
            EXPECT_EQ(Blocks::CellParser::ParseCellPart(tiles->GetCell("Sheet1", 0, row - 1).c_str(), 1), c.formula)
                << c.typed;
            EXPECT_FALSE(input.CellIsFocused()) << c.typed;
        } else {
            EXPECT_TRUE(input.CellIsFocused()) << "the edit stays open: " << c.typed;
            EXPECT_NE(input.ErrorMessage.find(c.message), std::string::npos) << input.ErrorMessage;
            // A refusal leaves an error pop-up holding the focus and an edit still open. Both are
            // ended here, or the next case would start inside them.
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->ClearFocus();
            input.ExitFocus(true);
        }
        ++row;
    }
}

TEST_F(CellInputTest, ARefusedCommitWhileMovingOnKeepsTheFirstEditOpen)
{
    pane->SelectCell({0, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Blocks::ActiveValue() = "=Missing!B2";
    // Typing an equals sign marks the edit as a formula. Here the text is put in directly, so the
    // flag has to be set by hand.
    input.Formula = true;
    pane->State.ActiveCell = {3, 4}; // the selection moved on
    {
        StdoutCapture quiet;
        // Entering another cell first commits the edit still open. That commit is refused, so the
        // editor does not move on.
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    }
    EXPECT_TRUE(input.CellIsFocused());
    // The source cell is where the edit began and where a commit would write; it is kept apart
    // from the active cell, which is already {3, 4}.
    EXPECT_EQ(input.GetSourceCell(), (std::array<long, 2>{0, 1}));
    EXPECT_EQ(Blocks::ActiveValue(), "=Missing!B2") << "the typed formula stays for correction";
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), "");
}

TEST_F(CellInputTest, InputsUndoAndRedoAsOneStepEach)
{
    pane->SelectCell({2, 2});
    ASSERT_TRUE(Commit("first"));
    // C2 is selected again so that the second input goes to the same cell, wherever the first
    // commit left the selection.
    pane->SelectCell({2, 2});
    ASSERT_TRUE(Commit("second"));
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 2, 1), "second");
    pm->undoManager.Undo();
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 2, 1), "first");
    pm->undoManager.Undo();
    EXPECT_EQ(tiles->GetCell("Sheet1", 2, 1), "");
    pm->undoManager.Redo();
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 2, 1), "first");
    // A new input after an undo drops what could be redone.
    pane->SelectCell({2, 2});
    ASSERT_TRUE(Commit("third"));
    EXPECT_FALSE(pm->undoManager.CanRedo());
    // A dependant follows every step.
    pane->SelectCell({3, 2});
    ASSERT_TRUE(Commit("=C2&\"!\""));
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 3, 1), "third!");
    pane->SelectCell({2, 2});
    ASSERT_TRUE(Commit("fourth"));
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 3, 1), "fourth!");
    pm->undoManager.Undo();
    // Undoing the input in C2 also recalculates D2, although D2 was not edited in that step: the
    // dependant shows "third!" again.
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 3, 1), "third!");
}

TEST_F(CellInputTest, DeleteClearsTheSelectedCellsLikeClear)
{
    const std::string sep(1, 0x13);
    // Two separators in a row leave the formula part empty, so "B" lands in the third part, the
    // format.
    tiles->SetCell("Sheet1", 0, 0, "1" + sep + sep + "B");
    tiles->SetCell("Sheet1", 1, 0, "2" + sep + "A1+1");
    pane->State.ActiveCell = {0, 1};
    // The selection runs from column 0, row 1 to column 1, row 1. It covers A1 and B1, though only
    // A1 is the active cell.
    pane->State.CellSelections = {{0, 1, 1, 1}};
    Press(GLFW_KEY_DELETE);
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), sep + sep + "B") << "the format stays";
    EXPECT_EQ(Blocks::CellParser::ParseCellPart(tiles->GetCell("Sheet1", 1, 0).c_str(), 1), "");
    EXPECT_FALSE(input.CellIsFocused());
}

TEST_F(CellInputTest, ARefusedFormulaRaisesTheFormulaErrorPopUpOverTheOpenEdit)
{
    pane->SelectCell({0, 2});
    EXPECT_FALSE(Commit("=Missing!A1"));
    Blocks::FocusManager* focus = Blocks::FM();
    ASSERT_NE(focus, nullptr);
    // The pop-up holds the focus manager's focus while the editor keeps its own editing state; the
    // two are independent.
    EXPECT_TRUE(focus->HasFocus(22, "PopUp_FormulaError"));
    EXPECT_EQ(hub->ErrorText, "The formula contains an invalid sheet name: \"Missing\".");
    Frame();
    EXPECT_TRUE(input.CellIsFocused()) << "the pop-up keeps the edit open";
    EXPECT_EQ(Blocks::ActiveValue(), "=Missing!A1");
}

// Typed text takes the cell's alignment, sits 2.4 zoomed pixels in
// from the cell's sides and one from its top and bottom, and the cells under
// it take the cell's fill; the formula bar is never filled with that colour.
TEST_F(CellInputTest, TypedTextTakesTheCellsAlignmentInsetAndFill)
{
    Type(GLFW_KEY_A, 'a');
    ASSERT_TRUE(input.CellIsFocused());
    const ImRect cell = Blocks::WS_GetActiveCellImRect(pane->State);
    // This is a reference to the live format, so each change made through it takes effect in the
    // next frame.
    Blocks::TFormat& format = Blocks::ActiveTFormat();
    format.CellColour = 0xFFEE00;
    format.AlignH = 1.0f;
    ImDrawData* drawn = Frame();
    const ImRect laid = input.CellMap().rect;
    // Both insets grow with the zoom, so their ratio is compared: it stays 2.4 to 1 at any zoom.
    EXPECT_NEAR((laid.Min.x - cell.Min.x) / (laid.Min.y - cell.Min.y), 2.4f, 1e-3f);
    EXPECT_NEAR(cell.Max.x - laid.Max.x, laid.Min.x - cell.Min.x, 1e-3f);
    const ImRect text = input.CellMap().GetTextBoundingBox();
    EXPECT_GT(text.Min.x, cell.GetCenter().x) << "right-aligned";
    EXPECT_NEAR(text.Max.x, laid.Max.x, 1.5f);
    EXPECT_EQ(input.FillRect.Min.x, cell.Min.x);
    EXPECT_EQ(input.FillRect.Min.y, cell.Min.y);
    EXPECT_EQ(input.FillRect.Max.x, cell.Max.x);
    EXPECT_EQ(input.FillRect.Max.y, cell.Max.y);
    // The cell colour 0xFFEE00 is red, green, blue; its three bytes are passed in that order, with
    // full opacity added.
    const ImU32 fill = IM_COL32(0xFF, 0xEE, 0x00, 0xFF);
    size_t inCell = 0, inBar = 0;
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(drawn))
        for (const ImDrawVert& v : command.vertices) {
            if (v.col != fill)
                continue;
            // A true result adds 1. Contains leaves out the right and bottom edges, but a fill's
            // corner at the cell's top left counts.
            inCell += cell.Contains(v.pos);
            inBar += pane->State.FormulaBarRect.Contains(v.pos);
        }
    EXPECT_GT(inCell, 0u) << "the cell under the text takes its fill";
    EXPECT_EQ(inBar, 0u) << "the formula bar keeps its own colour";

    // A long text runs on over the cells to the right, filled with the cell's colour.
    format.AlignH = 0.0f;
    Blocks::ActiveValue() = "alpha beta gamma delta epsilon zeta eta theta";
    Frame();
    EXPECT_GT(input.CellMap().rect.Max.x, cell.Max.x);
    EXPECT_GT(input.FillRect.Max.x, cell.Max.x);
    EXPECT_EQ(input.FillRect.Max.y, cell.Max.y);
}
