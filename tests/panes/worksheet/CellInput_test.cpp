// The cell editor on a worksheet pane: typing, committing values and checked
// formulas (recalculated, saved, undoable), Escape, Delete.
#include "WorkSheetFixture.h"

#include <cstdlib>
#include <cstring>
#include <random>

#include <GLFW/glfw3.h>

#include "app/c_UndoManager.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SheetCacheManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "support/PlainTextEdit.h"
#include "support/ProgramFonts.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"
#include "ui/text/UITextMap.h"

using namespace panes_test;

namespace {

// Where a character was drawn in a font: the top-left corners of its glyph
// quads, found by the glyph's place in the font atlas, with their colours.
struct DrawnGlyph {
    ImVec2 at;
    ImU32 colour;
};
std::vector<DrawnGlyph> GlyphsOf(const ImDrawData* drawn, int font, char c)
{
    std::vector<DrawnGlyph> found;
    const ImFont* face = UILib::UIFontByIndex(font);
    const ImFontGlyph* glyph = face ? face->FindGlyphNoFallback(static_cast<ImWchar>(c)) : nullptr;
    if (!glyph)
        return found;
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(drawn))
        for (const ImDrawVert& v : command.vertices)
            if (v.uv.x == glyph->U0 && v.uv.y == glyph->V0)
                found.push_back({v.pos, v.col});
    return found;
}

size_t GlyphsInside(const std::vector<DrawnGlyph>& glyphs, const ImRect& box)
{
    return static_cast<size_t>(std::count_if(glyphs.begin(), glyphs.end(),
                                             [&](const DrawnGlyph& g) { return box.Contains(g.at); }));
}

ImU32 Rgb(uint32_t rgb) { return IM_COL32(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, 0xFF); }

} // namespace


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

// Typing on a selected cell replaces what it holds (13 typed over 3 is 13,
// not 313); Escape and Ctrl+Z in the cell bring the old text back, and a
// click on the active cell still edits its text in place.
TEST_F(CellInputTest, TypingOnAFilledCellReplacesItsText)
{
    const std::string formulaCell = "5" + std::string(1, 0x13) + "2+3";
    tiles->SetCell("Sheet1", 1, 0, "3");
    tiles->SetCell("Sheet1", 2, 0, formulaCell);

    pane->SelectCell({1, 1});
    Frame();
    Type(GLFW_KEY_1, '1');
    ASSERT_TRUE(input.CellIsFocused());
    Type(GLFW_KEY_3, '3');
    EXPECT_EQ(Blocks::ActiveValue(), "13");
    Press(GLFW_KEY_ENTER);
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 1, 0), "13");
    pm->undoManager.Undo();
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 1, 0), "3") << "one undo step brings the old value back";

    pane->SelectCell({2, 1});
    Frame();
    Type(GLFW_KEY_7, '7');
    EXPECT_EQ(Blocks::ActiveValue(), "7") << "a formula cell is typed over too";
    EXPECT_TRUE(input.ArrowFocused()) << "a plain value: the arrows move the caret";
    input.UndoTyping(true);
    EXPECT_EQ(Blocks::ActiveValue(), "=2+3") << "Ctrl+Z in the cell goes back to the text the edit began with";
    Type(GLFW_KEY_8, '8');
    Press(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(input.CellIsFocused());
    EXPECT_EQ(Blocks::ActiveFormula(), "2+3");
    EXPECT_EQ(tiles->GetCell("Sheet1", 2, 0), formulaCell) << "Escape wrote nothing";

    pane->SelectCell({1, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Frame();
    Type(GLFW_KEY_4, '4');
    EXPECT_EQ(Blocks::ActiveValue(), "34") << "an edit opened by a click goes on from the text";
    Press(GLFW_KEY_ESCAPE);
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

// The bracket a commit adds is part of the one step: undo gives back what the
// cell held before the edit, and a completed formula that is then refused
// writes nothing while the edit stays open.
TEST_F(CellInputTest, AnAddedClosingBracketLeavesTheCellsOldTextToUndoAndRefusal)
{
    const struct Case {
        const char* before;
        const char* typed;
        bool stored;
    } cases[] = {
        {"", "=SUM(1,2", true},
        {"7", "=SUM(1,2", true},
        {"7", "=SUM(Missing!A1", false},
    };
    long row = 3;
    for (const Case& c : cases) {
        tiles->SetCell("Sheet1", 1, row - 1, c.before);
        pane->SelectCell({1, row});
        EXPECT_EQ(Commit(c.typed), c.stored) << c.typed;
        if (c.stored) {
            EXPECT_EQ(Blocks::CellParser::ParseCellPart(tiles->GetCell("Sheet1", 1, row - 1).c_str(), 1), "SUM(1,2)");
            pm->undoManager.Undo();
        } else {
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->ClearFocus();
            input.ExitFocus(true);
        }
        EXPECT_EQ(tiles->GetCell("Sheet1", 1, row - 1), c.before) << c.typed << " over \"" << c.before << "\"";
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

TEST_F(CellInputTest, OnlyACommitThatChangesTheCellRecordsAStep)
{
    struct Case {
        const char* name;
        const char* first;
        const char* again;
        bool records;
    };
    const Case cases[] = {
        {"the same text", "plain", "plain", false},
        {"the same number", "42", "42", false},
        {"the same formula", "=1+2", "=1+2", false},
        {"a formula of the same value written otherwise", "=1+2", "=2+1", true},
        {"a changed text", "plain", "plainer", true},
        {"a formula in place of its value", "3", "=1+2", true},
        {"a value in place of its formula", "=1+2", "3", true},
    };
    long column = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<long, 2> cell{column++, 2};
        const size_t before = pm->undoManager.Cursor();
        pane->SelectCell(cell);
        ASSERT_TRUE(Commit(c.first));
        ASSERT_EQ(pm->undoManager.Cursor(), before + 1) << "the first commit is a step";
        const std::string first = tiles->GetCell("Sheet1", cell[0], 1);
        pane->SelectCell(cell);
        ASSERT_TRUE(Commit(c.again));
        EXPECT_EQ(pm->undoManager.Cursor(), before + (c.records ? 2 : 1));
        // One undo takes back the last change the cell saw.
        pm->undoManager.Undo();
        EXPECT_EQ(tiles->GetCell("Sheet1", cell[0], 1), c.records ? first : "");
        if (c.records)
            pm->undoManager.Undo();
        EXPECT_EQ(tiles->GetCell("Sheet1", cell[0], 1), "");
        pm->undoManager.Redo();
        EXPECT_EQ(tiles->GetCell("Sheet1", cell[0], 1), first);
        // Nothing left behind to redo over the next case.
        pm->undoManager.Undo();
    }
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

TEST_F(CellInputTest, KeysTypedIntoAPageFieldLeaveTheSheetsActiveCellAlone)
{
    // The Format Cells page's code field has the keyboard: its arrows, Enter
    // and Tab edit or commit the code, and must not walk the sheet's cells.
    pane->SelectCell({1, 2});
    Blocks::FocusManager* focus = Blocks::FM();
    ASSERT_NE(focus, nullptr);
    struct Case {
        const char* name;
        int key;
        bool ctrl;
    };
    const Case cases[] = {{"arrow down", GLFW_KEY_DOWN, false}, {"arrow right", GLFW_KEY_RIGHT, false},
                          {"enter", GLFW_KEY_ENTER, false},     {"tab", GLFW_KEY_TAB, false},
                          {"page down", GLFW_KEY_PAGE_DOWN, false}, {"ctrl down", GLFW_KEY_DOWN, true},
                          {"ctrl a", GLFW_KEY_A, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus->SetFocus(7, "NumberFormatPPG");
        if (c.ctrl)
            Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
        Press(c.key);
        if (c.ctrl)
            Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
        EXPECT_EQ(pane->State.ActiveCell, (std::array<long, 2>{1, 2}));
        EXPECT_EQ(pane->State.CellSelections, (std::vector<std::array<long, 4>>{{1, 2, 1, 2}}));
        EXPECT_FALSE(input.CellIsFocused());
    }
    // With the field left, the same arrow moves the active cell again.
    focus->ClearFocus(7, "NumberFormatPPG");
    Press(GLFW_KEY_DOWN);
    EXPECT_EQ(pane->State.ActiveCell, (std::array<long, 2>{1, 3}));
}

TEST_F(CellInputTest, BindingAPaneLeavesTheFormulaBarToTheSelectedPaneAndToTheEdit)
{
    // Split screen with Sheet1 selected in the left half and its A1 in the
    // formula bar. A pane of "Other", whose active cell the registry kept,
    // is bound as opening a project binds both halves.
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1);
    }
    ASSERT_TRUE(tiles->Connect("Other", 40, 200));
    tiles->SetCell("Sheet1", 0, 0, Cell("left"));
    tiles->SetCell("Other", 0, 0, Cell("right", "B"));
    hub->SavedSettings.SplitScreen = true;
    hub->SavedSettings.SelectedSheet = 0;
    Blocks::SheetStateCacheWS kept;
    kept.ActiveCell = {0, 1};
    kept.SelectedRects = {{0, 1, 0, 1}};
    struct Case {
        const char* name;
        int slot;
        bool editing;
        const char* bar;
        bool bold;
    };
    // The edit comes last: it stays open.
    const Case cases[] = {{"in the other half", 1, false, "left", false},
                          {"as the selected pane", 0, false, "right", true},
                          {"while a formula is typed", 0, true, "=1+", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->SelectCell({0, 1});
        ASSERT_EQ(Blocks::ActiveValue(), "left");
        if (c.editing) {
            input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
            Blocks::ActiveValue() = "=1+";
            input.Formula = true;
        }
        sheets->SheetCacheMgr.SaveToCache("Other", kept);
        panes.push_back(std::make_unique<AppCore::WorkSheet>(pm.get()));
        AppCore::WorkSheet& other = *panes.back();
        other.name = "OtherPane" + std::to_string(panes.size());
        other.UpdateDimensions(0, 0, 800, 600);
        other.visibleSlot = c.slot;
        {
            StdoutCapture quiet;
            other.ConfigWS(sheets->GetWSheetP("Other"));
        }
        EXPECT_EQ(Blocks::ActiveValue(), c.bar);
        EXPECT_EQ(Blocks::ActiveTFormat().Bold != 0, c.bold) << "the face buttons follow the bar";
        EXPECT_EQ(other.State.ActiveCell, (std::array<long, 2>{0, 1})) << "the bound pane keeps its own active cell";
        EXPECT_EQ(other.State.ActiveMerge, (std::array<long, 4>{0, 1, 0, 1}));
    }
    EXPECT_TRUE(input.CellIsFocused());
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

// Typed text takes the cell's alignment, sits 2.4 zoomed pixels in
// from the cell's sides and one from its top and bottom, and the cells under
// it take the cell's fill; the formula bar is never filled with that colour.
TEST_F(CellInputTest, TypedTextTakesTheCellsAlignmentInsetAndFill)
{
    Type(GLFW_KEY_A, 'a');
    ASSERT_TRUE(input.CellIsFocused());
    const ImRect cell = Blocks::WS_GetActiveCellImRect(pane->State);
    Blocks::TFormat& format = Blocks::ActiveTFormat();
    format.CellColour = 0xFFEE00;
    format.AlignH = 1.0f;
    ImDrawData* drawn = Frame();
    const ImRect laid = input.CellMap().rect;
    EXPECT_NEAR((laid.Min.x - cell.Min.x) / (laid.Min.y - cell.Min.y), 2.4f, 1e-3f);
    EXPECT_NEAR(cell.Max.x - laid.Max.x, laid.Min.x - cell.Min.x, 1e-3f);
    const ImRect text = input.CellMap().GetTextBoundingBox();
    EXPECT_GT(text.Min.x, cell.GetCenter().x) << "right-aligned";
    EXPECT_NEAR(text.Max.x, laid.Max.x, 1.5f);
    EXPECT_EQ(input.FillRect.Min.x, cell.Min.x);
    EXPECT_EQ(input.FillRect.Min.y, cell.Min.y);
    EXPECT_EQ(input.FillRect.Max.x, cell.Max.x);
    EXPECT_EQ(input.FillRect.Max.y, cell.Max.y);
    const ImU32 fill = IM_COL32(0xFF, 0xEE, 0x00, 0xFF);
    size_t inCell = 0, inBar = 0;
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(drawn))
        for (const ImDrawVert& v : command.vertices) {
            if (v.col != fill)
                continue;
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

// Typed text takes the cell's face from the sheet font's own style variants:
// plain text and every token colour of a formula alike, while the formula
// bar keeps its own regular font.
TEST_F(CellInputTest, TypedTextTakesTheCellsBoldAndItalicFace)
{
    harness->EndFrame();
    tarvo::test::UseProgramFonts();
    Type(GLFW_KEY_EQUAL, '=');
    ASSERT_TRUE(input.CellIsFocused());
    const ImRect cell = Blocks::WS_GetActiveCellImRect(pane->State);
    const ImRect bar = pane->State.FormulaBarRect;
    const int regular = Blocks::Zoom().SheetFontIndex;
    const int barFont = Blocks::Zoom().CodeFontIndex;
    ASSERT_LT(regular + 3, ImGui::GetIO().Fonts->Fonts.Size);
    const ImU32 link = Rgb(static_cast<uint32_t>(hub->SyntaxColors.at(0)));
    struct Case {
        uint8_t bold, italic;
        int face;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 2}, Case{1, 1, 3}}) {
        SCOPED_TRACE(c.face);
        Blocks::TFormat& format = Blocks::ActiveTFormat();
        format.Bold = c.bold;
        format.Italic = c.italic;
        // A format command marks the cell changed; the next frame lays it out again.
        Blocks::ActiveCellDirty() = 1;
        Blocks::ActiveValue() = "=B2+7";
        const ImDrawData* drawn = Frame();
        EXPECT_EQ(Blocks::ActiveCellDirty(), 0);
        for (int face = 0; face < 4; ++face) {
            const std::vector<DrawnGlyph> b = GlyphsOf(drawn, regular + face, 'B');
            const std::vector<DrawnGlyph> seven = GlyphsOf(drawn, regular + face, '7');
            if (face != c.face) {
                EXPECT_EQ(GlyphsInside(b, cell) + GlyphsInside(seven, cell), 0u) << "no text in face " << face;
                continue;
            }
            ASSERT_GT(GlyphsInside(b, cell), 0u) << "the reference in the cell's face";
            ASSERT_GT(GlyphsInside(seven, cell), 0u) << "the rest of the formula in the cell's face";
            for (const DrawnGlyph& g : b)
                if (cell.Contains(g.at))
                    EXPECT_EQ(g.colour, link) << "the reference keeps its link colour";
            for (const DrawnGlyph& g : seven)
                if (cell.Contains(g.at))
                    EXPECT_EQ(g.colour, IM_COL32(0, 0, 0, 0xFF));
        }
        EXPECT_GT(GlyphsInside(GlyphsOf(drawn, barFont, '7'), bar), 0u) << "the formula bar's own font";
    }
}

// A wrapped cell keeps its width: its lines break inside the cell, whole rows
// below take the lines that do not fit and are filled, and each line takes
// the cell's alignment. Unwrapped, the same text runs on to the right on one line.
TEST_F(CellInputTest, WrappedTextKeepsTheCellsWidthAndEachLineItsAlignment)
{
    harness->EndFrame();
    tarvo::test::UseProgramFonts();
    Type(GLFW_KEY_A, 'a');
    ASSERT_TRUE(input.CellIsFocused());
    const ImRect cell = Blocks::WS_GetActiveCellImRect(pane->State);
    const float z = Blocks::Zoom().SheetZoomRatio;
    const ImU32 fill = Rgb(0xFFEE00);
    const ImU32 ink = Rgb(0x204060);
    struct Case {
        uint8_t wrap;
        float alignH;
    };
    for (const Case& c : {Case{1, 0.0f}, Case{1, 0.5f}, Case{1, 1.0f}, Case{0, 0.0f}, Case{0, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "wrap " << int(c.wrap) << " align " << c.alignH);
        Blocks::TFormat& format = Blocks::ActiveTFormat();
        format.Wrap = c.wrap;
        format.AlignH = c.alignH;
        format.CellColour = 0xFFEE00;
        format.TextColour = 0x204060;
        Blocks::ActiveCellDirty() = 1;
        Blocks::ActiveValue() = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
        const ImDrawData* drawn = Frame();
        const UILib::UITextMap& map = input.CellMap();
        const ImRect laid = map.rect;
        // The text's own glyphs, in the cell's text colour.
        ImRect inked(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        size_t filled = 0;
        for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(drawn))
            for (const ImDrawVert& v : command.vertices) {
                if (v.col == ink)
                    inked.Add(v.pos);
                filled += v.col == fill && v.pos.y > cell.Max.y + 1.0f;
            }
        ASSERT_LT(inked.Min.x, inked.Max.x) << "the text is drawn in its colour";
        if (!c.wrap) {
            EXPECT_EQ(map.lineCount, 1);
            EXPECT_GT(laid.Max.x, cell.Max.x) << "runs on to the right";
            EXPECT_GT(inked.Max.x, cell.Max.x);
            EXPECT_EQ(input.FillRect.Max.y, cell.Max.y);
            EXPECT_GT(input.FillRect.Max.x, cell.Max.x);
            continue;
        }
        EXPECT_NEAR(laid.Min.x, cell.Min.x + 2.4f * z, 1e-3f);
        EXPECT_NEAR(laid.Max.x, cell.Max.x - 2.4f * z, 1e-3f) << "the cell's width";
        EXPECT_GT(map.lineCount, 2);
        EXPECT_LE(map.textWidth, laid.GetWidth());
        EXPECT_LE(map.textHeight, laid.GetHeight()) << "the rectangle holds every line";
        EXPECT_GT(laid.Max.y, cell.Max.y) << "grown over the rows below";
        EXPECT_GE(inked.Min.x, cell.Min.x);
        EXPECT_LE(inked.Max.x, cell.Max.x) << "no glyph past the cell's right edge";
        EXPECT_GT(inked.Max.y, cell.Max.y) << "lines drawn in the rows below";
        EXPECT_EQ(input.FillRect.Min.x, cell.Min.x);
        EXPECT_EQ(input.FillRect.Max.x, cell.Max.x);
        EXPECT_GE(input.FillRect.Max.y, inked.Max.y) << "the rows under the text are filled";
        EXPECT_GT(filled, 0u) << "painted below the cell";
        for (int l = 0; l < map.lineCount; ++l) {
            const UILib::UITextMap::LineData line = map.lines[static_cast<size_t>(l)];
            EXPECT_NEAR(map.CharRect(line.first).Min.x, laid.Min.x + (laid.GetWidth() - line.width) * c.alignH, 0.01f)
                << "line " << l;
        }
    }
}

// The formula bar keeps its own format and zoom: from its top-left corner in
// the code zoom's font, never the cell's alignment or face; idle, it shows a
// formula cell's formula the same way.
TEST_F(CellInputTest, TheFormulaBarHasItsOwnFormatAndZoom)
{
    Blocks::ZoomState& zoom = Blocks::Zoom();
    struct Restore {
        Blocks::ZoomState kept = Blocks::Zoom();
        ~Restore() { Blocks::Zoom() = kept; }
    } restore;
    zoom.CodeFontScale = 1.5f;
    Type(GLFW_KEY_EQUAL, '=');
    ASSERT_TRUE(input.CellIsFocused());
    Blocks::TFormat& format = Blocks::ActiveTFormat();
    format.AlignH = 1.0f;
    format.AlignV = 1.0f;
    format.Bold = 1;
    Blocks::ActiveCellDirty() = 1;
    Type(GLFW_KEY_1, '1');
    const UILib::UITextMap& cellMap = input.CellMap();
    const UILib::UITextMap& barMap = input.BarMap();
    EXPECT_TRUE(cellMap.format.bold);
    EXPECT_EQ(cellMap.format.fonts.at(0).scale, zoom.SheetFontScale);
    EXPECT_NEAR(cellMap.GetTextBoundingBox().Max.y, cellMap.rect.Max.y, 0.01f) << "the cell's text at its bottom";
    EXPECT_EQ(barMap.GetText(), "=1");
    EXPECT_FALSE(barMap.format.bold);
    EXPECT_EQ(barMap.format.alignX, 0.0f);
    EXPECT_EQ(barMap.format.alignY, 0.0f);
    EXPECT_EQ(barMap.format.fonts.at(0).scale, 1.5f) << "the bar's own zoom";
    EXPECT_NEAR(barMap.GetTextBoundingBox().Min.y, barMap.rect.Min.y, 0.01f) << "from the bar's top";
    EXPECT_NEAR(barMap.GetTextBoundingBox().Min.x, barMap.rect.Min.x, 0.01f);
    EXPECT_TRUE(pane->State.FormulaBarRect.Contains(barMap.rect)) << "inside the bar";

    // Committed and selected again: the idle bar shows the formula, top-aligned.
    Press(GLFW_KEY_ENTER);
    ASSERT_FALSE(input.CellIsFocused());
    pane->SelectCell({0, 1});
    Frame();
    EXPECT_EQ(input.BarMap().GetText(), "=1");
    EXPECT_EQ(input.BarMap().format.alignY, 0.0f);
    EXPECT_NEAR(input.BarMap().GetTextBoundingBox().Min.y, input.BarMap().rect.Min.y, 0.01f);
}

// A selected cell of a megabyte: the idle formula bar lays its value out
// once, and again only when what it shows changes, where every frame laid
// the whole value out again until an edit cleared the cell's mark.
TEST_F(CellInputTest, TheIdleFormulaBarLaysALongValueOutOnce)
{
    const std::string big(size_t(1) << 20, 'v');
    tiles->SetCell("Sheet1", 0, 0, Cell(big));
    pane->SelectCell({0, 1});
    Frame();
    Frame();
    ASSERT_FALSE(input.CellIsFocused());
    EXPECT_EQ(input.BarMap().GetText(), big);
    const uint64_t laidOut = input.BarMap().revision;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(input.BarMap().revision, laidOut) << "no layout while the value stays";
    Blocks::ActiveValue() = "short";
    Frame();
    EXPECT_EQ(input.BarMap().GetText(), "short") << "a new value is shown";
}

// An edit of a cell of a megabyte reads the text back from its map only
// when a key changed it: frames without a key keep the value as it stands,
// where every frame copied the whole text out of the map twice.
TEST_F(CellInputTest, AnEditOfALongValueReadsItBackOnlyWhenAKeyChangesIt)
{
    const std::string big(size_t(1) << 20, 'v');
    tiles->SetCell("Sheet1", 0, 0, Cell(big));
    pane->SelectCell({0, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Frame();
    Frame();
    ASSERT_TRUE(input.CellIsFocused());
    ASSERT_EQ(Blocks::ActiveValue(), big);
    const char* stored = Blocks::ActiveValue().data();
    const uint64_t cellLaid = input.CellMap().revision, barLaid = input.BarMap().revision;
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_EQ(Blocks::ActiveValue().data(), stored) << "not read back without a key, frame " << i;
    }
    EXPECT_EQ(input.CellMap().revision, cellLaid) << "nor laid out again";
    EXPECT_EQ(input.BarMap().revision, barLaid);
    Type(GLFW_KEY_4, '4');
    EXPECT_EQ(Blocks::ActiveValue(), big + "4") << "a key's edit is read back whole";
    Press(GLFW_KEY_ESCAPE);
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), big);
}

// While the edited sheet is hidden behind another worksheet, the formula bar
// of its pane slot keeps showing the text as it changes (a reference written
// by a click on the shown sheet); the cell's own text is not drawn.
TEST_F(CellInputTest, TheBarKeepsMirroringWhileTheEditedSheetIsHidden)
{
    harness->EndFrame();
    tarvo::test::UseProgramFonts();
    Type(GLFW_KEY_EQUAL, '=');
    ASSERT_TRUE(input.CellIsFocused());
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet2", -1);
    }
    ASSERT_TRUE(tiles->Connect("Sheet2", 40, 200));
    AppCore::WorkSheet& other = Registered("Sheet2");
    const auto frame = [&] {
        harness->EndFrame();
        return harness->Frame({}, [&] {
            layer->PreRenderSetup();
            input.PreRenderSetup();
            other.DrawPane();
            input.Draw(false);
            layer->PostRenderSetup();
        });
    };
    frame();
    ASSERT_TRUE(input.CellIsFocused()) << "showing another sheet keeps the edit open";
    EXPECT_FALSE(input.SourceVisible);
    Blocks::ActiveValue() = "=Sheet2!B3";
    const ImDrawData* drawn = frame();
    EXPECT_EQ(input.BarMap().GetText(), "=Sheet2!B3");
    const int barFont = Blocks::Zoom().CodeFontIndex;
    EXPECT_GT(GlyphsInside(GlyphsOf(drawn, barFont, '!'), other.State.FormulaBarRect), 0u) << "drawn in the bar";
    EXPECT_EQ(GlyphsOf(drawn, Blocks::Zoom().SheetFontIndex, '!').size(), 0u) << "the hidden cell is not drawn";
}

// A worksheet cell holding a long text, its editor open (caret at the end)
// and drawn in the program's fonts.
class LongCellInputTest : public CellInputTest {
protected:
    // The band the editor of a long text takes: the active cell and the
    // cells to its right, to the sheet's edge.
    ImRect EditLongCell(const std::string& text)
    {
        harness->EndFrame();
        tarvo::test::UseProgramFonts();
        tiles->SetCell("Sheet1", 0, 0, Cell(text));
        pane->SelectCell({0, 1});
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
        Frame();
        Frame();
        const ImRect cell = Blocks::WS_GetActiveCellImRect(pane->State);
        return ImRect(cell.Min.x, cell.Min.y, pane->State.CellRect.Max.x, cell.Max.y);
    }
    // A letter typed: how many of it the frame of its press drew in box.
    size_t TypeShown(char c, const ImRect& box, int font)
    {
        const int key = GLFW_KEY_A + (c - 'a');
        const ImDrawData* drawn = Frame({UiEvent::KeyDown(key), UiEvent::Char(static_cast<unsigned char>(c))});
        const size_t shown = GlyphsInside(GlyphsOf(drawn, font, c), box);
        Frame({UiEvent::KeyUp(key)});
        return shown;
    }
};

// A cell of ten megabytes, edited at its end: each key shows where it went
// in the frame it was typed in, in the cell and in the formula bar, and the
// caret moves with it; what is stored is the whole text with the key.
// Neither text nor caret moved by a pixel, and each key laid the whole text
// out again.
TEST_F(LongCellInputTest, AKeyInATenMegabyteCellShowsInTheFrameItWasTyped)
{
    const std::string big(size_t(10) << 20, 'v');
    const ImRect cellBox = EditLongCell(big);
    ASSERT_TRUE(input.CellIsFocused());
    const int sheetFont = Blocks::Zoom().SheetFontIndex, barFont = Blocks::Zoom().CodeFontIndex;
    const ImRect barBox = pane->State.FormulaBarRect;
    const auto caretX = [](const UILib::UITextMap& map) {
        return map.selections.empty() ? -1.0f : map.CharRect(map.selections.front().Caret()).Min.x;
    };
    float cellCaret = caretX(input.CellMap());
    for (const char c : std::string("kq")) {
        const int key = GLFW_KEY_A + (c - 'a');
        const ImDrawData* drawn = Frame({UiEvent::KeyDown(key), UiEvent::Char(static_cast<unsigned char>(c))});
        EXPECT_GT(GlyphsInside(GlyphsOf(drawn, sheetFont, c), cellBox), 0u) << "'" << c << "' shows in the cell";
        EXPECT_GT(GlyphsInside(GlyphsOf(drawn, barFont, c), barBox), 0u) << "'" << c << "' shows in the bar";
        const float moved = caretX(input.CellMap());
        EXPECT_NE(moved, cellCaret) << "the caret moves past '" << c << "'";
        cellCaret = moved;
        Frame({UiEvent::KeyUp(key)});
    }
    ASSERT_EQ(Blocks::ActiveValue().size(), big.size() + 2);
    EXPECT_EQ(Blocks::ActiveValue().substr(big.size() - 2), "vvkq");
    Press(GLFW_KEY_ENTER);
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0).size(), big.size() + 2) << "stored whole";
}

// A key typed into a ten-megabyte cell and stored is one undo step, as in a
// short cell: undo gives the whole text back, redo the text with the key.
TEST_F(LongCellInputTest, AnEditOfATenMegabyteCellUndoesAndRedoesWhole)
{
    const std::string big(size_t(10) << 20, 'v');
    const ImRect cellBox = EditLongCell(big);
    ASSERT_TRUE(input.CellIsFocused());
    EXPECT_GT(TypeShown('k', cellBox, Blocks::Zoom().SheetFontIndex), 0u);
    Press(GLFW_KEY_ENTER);
    ASSERT_EQ(tiles->GetCellValue("Sheet1", 0, 0), big + "k");
    pm->undoManager.Undo();
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), big) << "undo gives the text back whole";
    pm->undoManager.Redo();
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), big + "k") << "redo gives the key back";
}

// The keys of a ten-megabyte cell go where its caret is, wherever that is:
// Home reaches the text's start and End its end, a caret moved near the
// edge of what the editor holds of the text takes the text on, and each
// key lands at its place in the whole text, shown in the cell as it is typed.
TEST_F(LongCellInputTest, KeysGoWhereTheCaretIsInATenMegabyteCell)
{
    const std::string big(size_t(10) << 20, 'v');
    const ImRect cellBox = EditLongCell(big);
    ASSERT_TRUE(input.CellIsFocused());
    const int sheetFont = Blocks::Zoom().SheetFontIndex;
    const auto typeShown = [&](char c) { return TypeShown(c, cellBox, sheetFont); };

    Press(GLFW_KEY_HOME);
    EXPECT_GT(typeShown('k'), 0u);
    ASSERT_EQ(Blocks::ActiveValue().size(), big.size() + 1);
    EXPECT_EQ(Blocks::ActiveValue().substr(0, 3), "kvv") << "Home goes to the text's start";

    Press(GLFW_KEY_END);
    EXPECT_GT(typeShown('q'), 0u);
    EXPECT_EQ(Blocks::ActiveValue().substr(Blocks::ActiveValue().size() - 3), "vvq") << "End goes to its end";

    Press(GLFW_KEY_LEFT);
    Press(GLFW_KEY_LEFT);
    EXPECT_GT(typeShown('z'), 0u);
    EXPECT_EQ(Blocks::ActiveValue().substr(Blocks::ActiveValue().size() - 4), "vzvq");

    // The caret put near the start of the piece the editor holds (as a click
    // there does): the piece moves on, and the key lands at that place.
    const size_t held = input.CellMap().GetText().size(), total = Blocks::ActiveValue().size();
    ASSERT_LT(held, total) << "the editor holds a piece of the text";
    input.CellMap().SetCarets({5});
    Frame();
    EXPECT_GT(typeShown('x'), 0u);
    const size_t at = Blocks::ActiveValue().find('x');
    EXPECT_EQ(at, total - held + 5);
    EXPECT_EQ(Blocks::ActiveValue().size(), total + 1);

    // Escape gives the cell back as it was.
    Press(GLFW_KEY_ESCAPE);
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), big);
}

namespace {
std::string g_clipboard;
const char* ClipboardText() { return g_clipboard.c_str(); }
void SetClipboardText(const char* text) { g_clipboard = text ? text : ""; }
} // namespace

// Select All in the editor of a ten-megabyte cell stands for the whole text,
// though the editor holds a piece of it: a copy takes the whole text, and a
// key typed then replaces all of it.
TEST_F(LongCellInputTest, SelectAllInATenMegabyteCellTakesTheWholeText)
{
    std::string big(size_t(10) << 20, 'v');
    big.front() = 'a';
    big.back() = 'z';
    const ImRect cellBox = EditLongCell(big);
    ASSERT_TRUE(input.CellIsFocused());
    UILib::UISetClipboardHooks(&ClipboardText, &SetClipboardText);
    struct Unhook {
        ~Unhook() { UILib::UISetClipboardHooks(nullptr, nullptr); }
    } unhook;
    const auto ctrl = [&](int key) {
        Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
        Press(key);
        Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    };
    ctrl(GLFW_KEY_A);
    g_clipboard.clear();
    ctrl(GLFW_KEY_C);
    EXPECT_EQ(g_clipboard.size(), big.size()) << "the copy holds the whole text";
    EXPECT_TRUE(g_clipboard == big);
    EXPECT_EQ(Blocks::ActiveValue().size(), big.size()) << "a copy changes nothing";
    // The text shrinks from the piece to one letter: it shows from the next frame on.
    Frame({UiEvent::KeyDown(GLFW_KEY_K), UiEvent::Char('k')});
    const ImDrawData* next = Frame({UiEvent::KeyUp(GLFW_KEY_K)});
    EXPECT_GT(GlyphsInside(GlyphsOf(next, Blocks::Zoom().SheetFontIndex, 'k'), cellBox), 0u);
    EXPECT_EQ(Blocks::ActiveValue().size(), 1u) << "the key replaced the whole text";
    EXPECT_TRUE(Blocks::ActiveValue() == "k");
    Press(GLFW_KEY_ENTER);
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), "k");
}

// The keys of a ten-megabyte cell's edit go on in the formula bar: the bar
// takes the piece the cell held, with its caret, and the cell shows the key
// typed there; nothing of the text is lost on the way.
TEST_F(LongCellInputTest, TypingInATenMegabyteCellGoesOnInTheFormulaBar)
{
    const std::string big(size_t(10) << 20, 'v');
    const ImRect cellBox = EditLongCell(big);
    ASSERT_TRUE(input.CellIsFocused());
    EXPECT_GT(TypeShown('k', cellBox, Blocks::Zoom().SheetFontIndex), 0u);
    input.EnterFocus(0, Blocks::PrimaryCellFocus::FormulaBar, "");
    Frame();
    const ImRect bar = pane->State.FormulaBarRect;
    EXPECT_GT(TypeShown('q', bar, Blocks::Zoom().CodeFontIndex), 0u) << "shown in the bar";
    const ImDrawData* drawn = Frame();
    EXPECT_GT(GlyphsInside(GlyphsOf(drawn, Blocks::Zoom().SheetFontIndex, 'q'), cellBox), 0u) << "and in the cell";
    ASSERT_EQ(Blocks::ActiveValue().size(), big.size() + 2);
    EXPECT_EQ(Blocks::ActiveValue().substr(big.size() - 2), "vvkq");
}

// While the sheet of a ten-megabyte cell's edit is hidden behind another
// worksheet, keys go on in the formula bar, which mirrored only the piece
// before the caret: it takes the whole piece before the keys come, and the
// text keeps every byte.
TEST_F(LongCellInputTest, KeysInTheBarOfAHiddenTenMegabyteCellKeepTheText)
{
    const std::string big(size_t(10) << 20, 'v');
    EditLongCell(big);
    ASSERT_TRUE(input.CellIsFocused());
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet2", -1);
    }
    ASSERT_TRUE(tiles->Connect("Sheet2", 40, 200));
    AppCore::WorkSheet& other = Registered("Sheet2");
    const auto frame = [&](const std::vector<UiEvent>& events) {
        harness->EndFrame();
        return harness->Frame(events, [&] {
            layer->PreRenderSetup();
            input.PreRenderSetup();
            other.DrawPane();
            input.Draw(false);
            layer->PostRenderSetup();
        });
    };
    frame({});
    if (!input.CellIsFocused())
        GTEST_SKIP() << "a plain value's edit ends when its sheet is hidden";
    ASSERT_FALSE(input.SourceVisible);
    frame({UiEvent::KeyDown(GLFW_KEY_K), UiEvent::Char('k')});
    frame({UiEvent::KeyUp(GLFW_KEY_K)});
    ASSERT_EQ(Blocks::ActiveValue().size(), big.size() + 1) << "one key more, nothing less";
    EXPECT_EQ(Blocks::ActiveValue().substr(big.size() - 2), "vvk");
}

namespace {

// Words and blanks; with `lines`, a line break about every 3,000 bytes.
std::string RandomWords(std::mt19937& random, size_t bytes, bool lines = false)
{
    std::string text(bytes, ' ');
    for (char& c : text)
        c = lines && random() % 3000 == 0 ? '\n' : random() % 6 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
    return text;
}

// The sequences the random test drives: TARVO_EDIT_SEEDS of them (8 when
// unset), from seed TARVO_EDIT_FIRST_SEED on (0 when unset), so that a
// failing seed runs again alone.
int EditSeeds()
{
    const char* set = std::getenv("TARVO_EDIT_SEEDS");
    const int n = set ? std::atoi(set) : 0;
    return n > 0 ? n : 8;
}
int FirstEditSeed()
{
    const char* set = std::getenv("TARVO_EDIT_FIRST_SEED");
    return set ? std::max(0, std::atoi(set)) : 0;
}

} // namespace

// The editor of a long cell edits the whole text exactly as a plain editor
// over a string does, wherever the piece it lays out lies: typing (also
// characters of several bytes), Backspace, Delete, every move with and
// without Shift (Left and Right, by words with Control, Home and End, Up and
// Down over the text's lines), Select All, Copy, Cut, Paste (with line
// breaks), the cell's Ctrl+Z and Ctrl+Y, and clicks within the piece. The
// text, the anchor and the caret, and the clipboard are checked after every
// key, and what Enter stores at the end. Sequences found to go wrong come
// first, then random ones.
class LongCellModelTest : public LongCellInputTest {
protected:
    using EditKey = tarvo::test::EditKey;
    struct Step {
        EditKey key = EditKey::Type;
        bool shift = false;
        size_t n = 1; // repeats of the key
        std::string typed;
        bool click = false;
        size_t at = 0; // the place in the piece a click puts the caret
    };
    static Step K(EditKey key, bool shift = false, size_t n = 1, std::string typed = {})
    {
        Step step;
        step.key = key;
        step.shift = shift;
        step.n = n;
        step.typed = std::move(typed);
        return step;
    }
    static Step T(std::string typed) { return K(EditKey::Type, false, 1, std::move(typed)); }
    static Step Click(size_t at)
    {
        Step step;
        step.click = true;
        step.at = at;
        return step;
    }
    void SetUp() override
    {
        LongCellInputTest::SetUp();
        UILib::UISetClipboardHooks(&ClipboardText, &SetClipboardText);
    }
    void TearDown() override
    {
        UILib::UISetClipboardHooks(nullptr, nullptr);
        LongCellInputTest::TearDown();
    }
    // A key pressed and released with its modifiers held around it. The
    // window takes one key a frame: the frames go on until every event of
    // the chord was taken.
    void Chord(int key, bool ctrl, bool shift, unsigned typed = 0)
    {
        std::vector<UiEvent> events;
        if (ctrl)
            events.push_back(UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL));
        if (shift)
            events.push_back(UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT));
        events.push_back(UiEvent::KeyDown(key));
        if (typed)
            events.push_back(UiEvent::Char(typed));
        events.push_back(UiEvent::KeyUp(key));
        if (shift)
            events.push_back(UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT));
        if (ctrl)
            events.push_back(UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL));
        Frame(events);
        for (int more = 0; more < 16 && !UILib::UILibIS->events.empty(); ++more)
            Frame();
        Frame();
    }
    void Drive(const Step& step)
    {
        switch (step.key) {
        case EditKey::Type: {
            tarvo::test::PlainTextEdit one;
            one.text = step.typed;
            const char32_t code = one.CodeAt(0);
            const int key = code >= 'a' && code <= 'z' ? GLFW_KEY_A + int(code - 'a')
                            : code == ' '              ? GLFW_KEY_SPACE
                            : code == '.'              ? GLFW_KEY_PERIOD
                                                       : GLFW_KEY_E;
            Chord(key, false, false, static_cast<unsigned>(code));
            break;
        }
        case EditKey::Backspace: Chord(GLFW_KEY_BACKSPACE, false, step.shift); break;
        case EditKey::Delete: Chord(GLFW_KEY_DELETE, false, step.shift); break;
        case EditKey::Left: Chord(GLFW_KEY_LEFT, false, step.shift); break;
        case EditKey::Right: Chord(GLFW_KEY_RIGHT, false, step.shift); break;
        case EditKey::WordLeft: Chord(GLFW_KEY_LEFT, true, step.shift); break;
        case EditKey::WordRight: Chord(GLFW_KEY_RIGHT, true, step.shift); break;
        case EditKey::Home: Chord(GLFW_KEY_HOME, false, step.shift); break;
        case EditKey::End: Chord(GLFW_KEY_END, false, step.shift); break;
        case EditKey::Up: Chord(GLFW_KEY_UP, false, step.shift); break;
        case EditKey::Down: Chord(GLFW_KEY_DOWN, false, step.shift); break;
        case EditKey::SelectAll: Chord(GLFW_KEY_A, true, false); break;
        case EditKey::Copy: Chord(GLFW_KEY_C, true, false); break;
        case EditKey::Cut: Chord(GLFW_KEY_X, true, false); break;
        case EditKey::Paste:
            g_clipboard = step.typed;
            Chord(GLFW_KEY_V, true, false);
            break;
        case EditKey::Undo: Chord(GLFW_KEY_Z, true, false); break;
        case EditKey::Redo: Chord(GLFW_KEY_Y, true, false); break;
        }
    }
    static std::string Name(const Step& step)
    {
        static const char* const names[] = {"type", "Backspace", "Delete", "Left", "Right", "Ctrl+Left",
                                            "Ctrl+Right", "Home", "End", "Up", "Down", "Ctrl+A",
                                            "Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+Z", "Ctrl+Y"};
        if (step.click)
            return "click@" + std::to_string(step.at);
        return std::string(step.shift ? "Shift+" : "") + names[static_cast<size_t>(step.key)] +
               (step.n > 1 ? "x" + std::to_string(step.n) : "") +
               (step.key != EditKey::Type && step.key != EditKey::Paste ? ""
                                                                         : "(" + std::to_string(step.typed.size()) + " bytes)");
    }
    // The map's piece stands in the whole text where the caret is.
    void ExpectPieceAtModelCaret(const tarvo::test::PlainTextEdit& model, const std::string& trace)
    {
        const UILib::UITextMap& map = input.CellMap();
        ASSERT_FALSE(map.selections.empty()) << trace;
        const size_t mapCaret = static_cast<size_t>(std::max(0, map.selections.back().Caret()));
        const std::string piece = map.GetText();
        ASSERT_GE(model.caret, mapCaret) << trace;
        const size_t start = model.caret - mapCaret;
        ASSERT_LE(start + piece.size(), model.text.size()) << trace;
        ASSERT_TRUE(model.text.compare(start, piece.size(), piece) == 0) << "the piece is not where the caret is; " << trace;
    }
    void Run(const std::string& start, const std::vector<Step>& steps)
    {
        EditLongCell(start);
        ASSERT_TRUE(input.CellIsFocused());
        tarvo::test::PlainTextEdit model;
        model.Begin(start);
        const UILib::UIFontData font = input.CellMap().format.fonts.at(0);
        const ImFont* glyphs = UILib::UIFontByIndex(font.font);
        ASSERT_NE(glyphs, nullptr);
        model.advance = [glyphs, scale = std::max(font.scale, 0.00001f)](char32_t c) {
            return UILib::UIGlyphAdvance(glyphs, static_cast<unsigned>(c)) * scale;
        };
        g_clipboard.clear();
        std::string trace;
        const auto check = [&](const std::string& after) {
            ASSERT_EQ(Blocks::ActiveValue().size(), model.text.size()) << after;
            ASSERT_TRUE(Blocks::ActiveValue() == model.text) << after;
            const std::array<size_t, 2> selection = input.EditSelection();
            ASSERT_EQ(selection[1], model.caret) << "the caret; " << after;
            ASSERT_EQ(selection[0], model.anchor) << "the anchor; " << after;
            ASSERT_EQ(g_clipboard.size(), model.clipboard.size()) << "the clipboard; " << after;
            ASSERT_TRUE(g_clipboard == model.clipboard) << "the clipboard; " << after;
            ExpectPieceAtModelCaret(model, after);
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            trace += " " + Name(step);
            const std::string after = "after step " + std::to_string(i) + ":" + trace;
            if (step.click) {
                // A click on the piece, as a caret put there.
                UILib::UITextMap& map = input.CellMap();
                const size_t mapCaret = static_cast<size_t>(std::max(0, map.selections.back().Caret()));
                // A click lands between characters.
                const std::string piece = map.GetText();
                size_t at = std::min(step.at, piece.size());
                while (at > 0 && at < piece.size() && (static_cast<unsigned char>(piece[at]) & 0xC0) == 0x80)
                    --at;
                map.SetCarets({static_cast<int>(at)});
                model.anchor = model.caret = model.caret - mapCaret + at;
                Frame();
                check(after);
            }
            // A text that begins as a formula is one from here on (edited
            // whole, stored as a formula): the plain text's edit ends there.
            const auto formula = [&] { return !model.text.empty() && std::strchr("=+-", model.text[0]); };
            // Each key of a run is checked.
            for (size_t r = 0; r < step.n && !step.click && !HasFatalFailure() && !formula(); ++r) {
                Drive(step);
                model.Key(step.key, step.shift, step.typed);
                check(after + (step.n > 1 ? " (key " + std::to_string(r + 1) + ")" : ""));
            }
            if (HasFatalFailure())
                return;
            if (formula()) {
                Press(GLFW_KEY_ESCAPE);
                return;
            }
        }
        Press(GLFW_KEY_ENTER);
        EXPECT_TRUE(tiles->GetCellValue("Sheet1", 0, 0) == model.text) << "stored as edited";
    }
    // Forty random keys of every kind, some in runs, and clicks, over a text of `bytes`.
    void RandomRun(int seed, size_t bytes)
    {
        std::mt19937 random(static_cast<unsigned>(seed) * 2246822519u + 20270104u);
        const auto pick = [&](size_t below) { return static_cast<size_t>(random() % below); };
        const std::string text = tarvo::test::RandomEditText(random, bytes);
        std::vector<Step> steps;
        for (int k = 0; k < 40; ++k) {
            if (pick(16) == 0) {
                steps.push_back(Click(pick(4200)));
                continue;
            }
            const auto key = static_cast<EditKey>(pick(17));
            // Up and Down come in runs, as a user crosses many lines.
            const size_t n = (key == EditKey::Up || key == EditKey::Down) && pick(3) == 0 ? 1 + pick(40) : 1;
            steps.push_back(K(key, pick(3) == 0, n, tarvo::test::RandomEditTyping(random, key == EditKey::Paste)));
        }
        Run(text, steps);
    }
};

TEST_F(LongCellModelTest, FoundSequencesEditTheWholeText)
{
    std::mt19937 random(7);
    std::string text = RandomWords(random, 200000);
    // The piece around a caret at the end begins with blanks.
    const size_t pieceStart = text.size() - (size_t(2) << 10);
    text.replace(pieceStart, 3, "   ");
    // A 200 KB text whose last line is 10,000 bytes, and one of 100-byte lines.
    const std::string lastLineLong = RandomWords(random, 190000, true) + "\n" + RandomWords(random, 10000);
    std::string shortLines;
    while (shortLines.size() < 200000)
        shortLines += RandomWords(random, 99) + "\n";
    const std::string longPaste = RandomWords(random, 150000);
    using E = EditKey;
    const struct {
        const char* name;
        const std::string& text;
        std::vector<Step> steps;
    } cases[] = {
        {"Home, Select All, Backspace empties the cell", text, {K(E::Home), K(E::SelectAll), K(E::Backspace)}},
        {"Home, Select All, Delete empties the cell", text, {K(E::Home), K(E::SelectAll), K(E::Delete)}},
        {"Home, Select All, paste replaces the text", text, {K(E::Home), K(E::SelectAll), K(E::Paste, false, 1, "pasted")}},
        {"Home, Select All, copy takes the whole text", text, {K(E::Home), K(E::SelectAll), K(E::Copy), K(E::Copy)}},
        {"Home over a piece that begins with blanks reaches the text's start", text, {K(E::Home), T("k")}},
        {"End from the start reaches the text's end", text, {K(E::Home), T("k"), K(E::End), T("q")}},
        {"Select All, then Left and Right leave the whole text's ends",
         text, {K(E::Home), K(E::SelectAll), K(E::Left), T("x"), K(E::SelectAll), K(E::Right), T("y")}},
        {"Select All, then Home and End", text, {K(E::SelectAll), K(E::Home), T("h"), K(E::SelectAll), K(E::End), T("e")}},
        {"Select All, paste of a long text, then Home and typing",
         text, {K(E::SelectAll), K(E::Paste, false, 1, longPaste), K(E::Home), T("z"), K(E::End), K(E::Backspace)}},
        {"a click near the piece's start, then Backspace and Delete",
         text, {Click(40), K(E::Backspace), K(E::Delete), K(E::Left, false, 30), T("w")}},
        {"Shift+Home at the end of a 10,000-byte last line selects that line, not all: copy, a key, Enter",
         lastLineLong, {K(E::Home, true), K(E::Copy), T("k")}},
        {"Shift+Up there selects back to the line above: copy, a key",
         lastLineLong, {K(E::Up, true), K(E::Copy), T("k")}},
        {"Up from a line whose start lies before the piece goes to the line above",
         lastLineLong, {K(E::Left, false, 5), K(E::Up), T("k"), K(E::Up), T("q")}},
        {"Select All, Left, 60 x Shift+Down selects 60 whole lines: copy, Backspace",
         shortLines, {K(E::SelectAll), K(E::Left), K(E::Down, true, 60), K(E::Copy), K(E::Backspace)}},
        {"Shift+Down and Shift+Up past the piece keep the anchor",
         shortLines, {K(E::Up, true, 45), K(E::Down, true, 10), K(E::Cut), K(E::Paste, false, 1, "a\nb")}},
        {"after Select All, Ctrl+Left puts the next key at the text's start",
         text, {K(E::SelectAll), K(E::WordLeft), T("k")}},
        {"after Select All, Ctrl+Right puts the next key at the text's end",
         text, {K(E::Home), K(E::SelectAll), K(E::WordRight), T("q")}},
        {"Shift+Ctrl+Left over many words past the piece selects them all",
         text, {K(E::WordLeft, true, 500), K(E::Copy), K(E::Delete)}},
        {"Ctrl+Y after Ctrl+Z and more typing brings nothing back",
         text, {T("a"), K(E::Undo), T("b"), K(E::Redo), T("c")}},
        {"Ctrl+Z and Ctrl+Y between keys", text, {T("a"), K(E::Undo), K(E::Redo), K(E::Home), T("b"), K(E::Undo)}},
        {"characters of several bytes typed and taken back",
         lastLineLong, {T("\xC3\xA9"), T("\xE2\x82\xAC"), T("\xF0\x9D\x84\x9E"), K(E::Left, false, 2), K(E::Backspace),
                        K(E::Up), K(E::Down), K(E::Delete)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.text, c.steps);
        if (HasFatalFailure())
            return;
    }
}

// Random sequences of every kind of key, over texts of 200 KB and 2 MB
// (seeds alternate), TARVO_EDIT_SEEDS of them.
TEST_F(LongCellModelTest, RandomKeySequencesEditTheWholeText)
{
    for (int seed = FirstEditSeed(), end = seed + EditSeeds(); seed < end && !HasFatalFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomRun(seed, seed % 2 == 0 ? 200000 : 2000000);
    }
}

// The same sequences over texts short enough to be laid out whole, where the
// text map's own keys edit them: the plain editor the long text is held to
// is the one a short text has.
TEST_F(LongCellModelTest, RandomKeySequencesEditAShortTextAsTheLongOne)
{
    for (int seed = FirstEditSeed(), end = seed + std::max(1, EditSeeds() / 2); seed < end && !HasFatalFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomRun(seed, 30000);
    }
}
