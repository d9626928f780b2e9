// The cell editor on a worksheet pane: typing, committing values and checked
// formulas (recalculated, saved, undoable), Escape, Delete.
#include "WorkSheetFixture.h"

#include <GLFW/glfw3.h>

#include "app/c_UndoManager.h"
#include "sheets/CellParser.h"
#include "sheets/CellParts.h"

using namespace panes_test;


TEST_F(CellInputTest, TypingIntoANewSheetEditsA1AndEnterCommitsTheResult)
{
    ASSERT_FALSE(pane->State.HasActiveCell());
    Type(GLFW_KEY_EQUAL, '=');
    EXPECT_TRUE(input.CellIsFocused()) << "a typed key starts editing A1";
    EXPECT_EQ(pane->State.ActiveCell, (std::array<long, 2>{0, 1}));
    Type(GLFW_KEY_1, '1');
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
    EXPECT_EQ(Blocks::ActiveValue(), "=2+39");
    Press(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(input.CellIsFocused());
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
    hub->SavedSettings.SelectedSheet = 0;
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
    long row = 3;
    for (const Case& c : cases) {
        pane->SelectCell({0, row});
        const bool ok = Commit(c.typed);
        EXPECT_EQ(ok, c.stored) << c.typed;
        if (c.stored) {
            EXPECT_EQ(Blocks::CellParser::ParseCellPart(tiles->GetCell("Sheet1", 0, row - 1).c_str(), 1), c.formula)
                << c.typed;
            EXPECT_FALSE(input.CellIsFocused()) << c.typed;
        } else {
            EXPECT_TRUE(input.CellIsFocused()) << "the edit stays open: " << c.typed;
            EXPECT_NE(input.ErrorMessage.find(c.message), std::string::npos) << input.ErrorMessage;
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
    input.Formula = true;
    pane->State.ActiveCell = {3, 4}; // the selection moved on
    {
        StdoutCapture quiet;
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    }
    EXPECT_TRUE(input.CellIsFocused());
    EXPECT_EQ(input.GetSourceCell(), (std::array<long, 2>{0, 1}));
    EXPECT_EQ(Blocks::ActiveValue(), "=Missing!B2") << "the typed formula stays for correction";
    EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), "");
}

TEST_F(CellInputTest, InputsUndoAndRedoAsOneStepEach)
{
    pane->SelectCell({2, 2});
    ASSERT_TRUE(Commit("first"));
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
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 3, 1), "third!");
}

TEST_F(CellInputTest, DeleteClearsTheSelectedCellsLikeClear)
{
    const std::string sep(1, 0x13);
    tiles->SetCell("Sheet1", 0, 0, "1" + sep + sep + "B");
    tiles->SetCell("Sheet1", 1, 0, "2" + sep + "A1+1");
    pane->State.ActiveCell = {0, 1};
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
    EXPECT_TRUE(focus->HasFocus(22, "PopUp_FormulaError"));
    EXPECT_EQ(hub->ErrorText, "The formula contains an invalid sheet name: \"Missing\".");
    Frame();
    EXPECT_TRUE(input.CellIsFocused()) << "the pop-up keeps the edit open";
    EXPECT_EQ(Blocks::ActiveValue(), "=Missing!A1");
}
