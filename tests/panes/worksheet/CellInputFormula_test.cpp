// The cell editor on formulas: token colours and the caret's token, function
// suggestions and parameter help, and references written by clicking and
// dragging over cells.
#include "WorkSheetFixture.h"

#include <GLFW/glfw3.h>

#include "formula/kernels/EvalSpec.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/state/CellParts.h"

using namespace panes_test;

namespace {

// Edits formulas in cell A1 of a worksheet pane and drives the editor frame by frame with
// simulated keys and mouse events. Edit puts a text and a caret in place; the frames that follow
// let the editor colour the tokens, offer functions and set the sheet's link. A click or drag over
// cells goes through InitDragLinkCord, which splits the formula into a prefix and a suffix, and
// UpdateDragLinkText, which writes the reference between them. The global link state is shared by
// all sheets, so it is reset before and after each test.
class CellFormulaTest : public CellInputTest {
protected:
    void SetUp() override
    {
        Blocks::LinkState::Global = Blocks::LinkState();
        CellInputTest::SetUp();
    }
    void TearDown() override
    {
        Blocks::LinkState::Global = Blocks::LinkState();
        CellInputTest::TearDown();
    }
    // Starts editing A1 with the text and the caret at its end (or at `caret`).
    void Edit(const std::string& text, int caret = -1)
    {
        // Columns count from 0 and rows from 1, so this is A1.
        pane->SelectCell({0, 1});
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
        // The text is set directly rather than typed. One frame lets the editor take it into its
        // character map, since a caret can be placed only in a map that has the text, and a second
        // frame lets it react to the caret.
        Blocks::ActiveValue() = text;
        Frame();
        input.CellMap().SetCarets({caret < 0 ? static_cast<int>(text.size()) : caret});
        Frame();
    }
    // The centre of a cell (rows from 1).
    glm::vec2 CellCentre(long column, long row)
    {
        const ImRect r = Blocks::WS_ImRectFromCord({column, row}, pane->State);
        return {(r.Min.x + r.Max.x) / 2, (r.Min.y + r.Max.y) / 2};
    }
    void Click(long column, long row, bool ctrl = false)
    {
        const glm::vec2 at = CellCentre(column, row);
        StdoutCapture quiet;
        std::vector<UiEvent> down{UiEvent::Move(at.x, at.y)};
        // Ctrl goes down ahead of the move and the button, so it is already held when the press is
        // handled.
        if (ctrl)
            down.insert(down.begin(), UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL));
        down.push_back(UiEvent::ButtonDown());
        Frame(down);
        std::vector<UiEvent> up{UiEvent::ButtonUp()};
        if (ctrl)
            up.push_back(UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL));
        Frame(up);
        // A last frame without events lets the editor take in what the click wrote.
        Frame();
    }
    std::vector<int> Styles()
    {
        std::vector<int> out;
        UILib::UITextMap& map = input.CellMap();
        // The map holds one entry more than the text, for the position after its end, and that
        // entry is left out: "=1+2" gives four styles.
        for (size_t i = 0; i + 1 < map.chars.size(); ++i)
            out.push_back(map.chars[i].style);
        return out;
    }
};

} // namespace

// Styles are colour x 4 + face: 0 the plain colour, then black, then the
// link colours in turn (all in the regular face here).
TEST_F(CellFormulaTest, EachReferenceTakesTheNextLinkColourAndTheSeventhStartsAgain)
{
    constexpr int kFaces = Blocks::kCellInputFaces;
    Edit("=A1+B1+C1+D1+E1+F1+Nope!G1");
    const std::vector<int> styles = Styles();
    // One character for the =, six references with their operators at three each, and seven for
    // Nope!G1.
    ASSERT_EQ(styles.size(), 26u);
    EXPECT_EQ(styles[0], 0) << "the = keeps the plain colour";
    for (int k = 0; k < 6; ++k) {
        // Reference k starts at character 1 + 3k and its operator stands at 3 + 3k. Colours 0 and
        // 1 are plain and black, so the link colours run from 2 to 7 and the seventh reference
        // returns to 2.
        EXPECT_EQ(styles[1 + 3 * k], kFaces * (2 + k)) << "reference " << k;
        EXPECT_EQ(styles[3 + 3 * k], kFaces) << "an operator is black";
    }
    EXPECT_EQ(styles[19], kFaces * 2) << "the seventh reference, to a missing sheet, takes the first colour again";
    EXPECT_EQ(styles[25], kFaces * 2);

    // A missing sheet still uses up its colour: the reference after it keeps its own.
    Blocks::ActiveValue() = "=Nope!A1+B2";
    Frame();
    // Character 9 is the B of B2. It has the second link colour, because Nope!A1 took the first.
    EXPECT_EQ(Styles()[9], kFaces * 3);
}

TEST_F(CellFormulaTest, AFormulaWithoutReferencesIsDrawnInThePlainColour)
{
    Edit("=1+2");
    EXPECT_FALSE(input.ParseFormulaSyntax(pane->State, input.CellMap(), false));
    // Even the operator stays plain here, while next to a reference it would be black.
    EXPECT_EQ(Styles(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(CellFormulaTest, TheCaretRightAfterAReferenceStandsOnTheFollowingOperator)
{
    Edit("=A1+2", 3);
    input.ParseFormulaSyntax(pane->State, input.CellMap(), false);
    // Tokens are counted from 0 without the =, so A1 is token 0 and the + is token 1.
    EXPECT_EQ(input.CaretToken, 1) << "a caret between two tokens names the second";
    EXPECT_FALSE(input.CaretInLink());
    Edit("=A1+2", 2);
    input.ParseFormulaSyntax(pane->State, input.CellMap(), false);
    EXPECT_TRUE(input.CaretInLink());
}

TEST_F(CellFormulaTest, MovingTheCaretOntoAReferenceMakesItTheSheetsLink)
{
    // The caret stands between the C and the 4, inside the range. The rectangle holds the first
    // column and row, then the last ones, with columns from 0 and rows from 1: C4:D6 is 2, 4, 3,
    // 6.
    Edit("=1+C4:D6", 4);
    EXPECT_TRUE(pane->State.LinkMode);
    EXPECT_EQ(pane->State.LinkRect, (std::array<long, 4>{2, 4, 3, 6}));
    EXPECT_EQ(Blocks::LinkState::Global.LinkSheet, "Sheet1");
    // A caret that stays put leaves the link alone.
    pane->State.LinkRect = {0, 0, 0, 0};
    // The rectangle was zeroed by hand, so it would be filled again if this frame worked the link
    // out anew.
    Frame();
    EXPECT_EQ(pane->State.LinkRect, (std::array<long, 4>{0, 0, 0, 0}));
}

TEST_F(CellFormulaTest, TypingAWordOffersTheFunctionsThatStartWithIt)
{
    Edit("=");
    Type(GLFW_KEY_S, 's');
    ASSERT_TRUE(input.AutoCompleteShowing());
    // Taken from the catalogue itself, so the test does not depend on which functions it lists.
    const auto expected = DASHEVAL::EvalSpec::PrefixSearch("S");
    ASSERT_EQ(input.Suggestions, expected) << "lower-case typing matches the upper-case names, in catalogue order";
    for (const auto* spec : input.Suggestions)
        EXPECT_EQ(spec->name[0], 'S');

    const int64_t last = static_cast<int64_t>(expected.size()) - 1;
    Press(GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(input.HighlightedSuggestion, last);
    Press(GLFW_KEY_DOWN);
    EXPECT_EQ(input.HighlightedSuggestion, 0) << "Down on the last entry goes to the first";
    Press(GLFW_KEY_UP);
    EXPECT_EQ(input.HighlightedSuggestion, last) << "Up on the first goes to the last";
    Press(GLFW_KEY_PAGE_UP);
    EXPECT_EQ(input.HighlightedSuggestion, 0);
    // Escape is used up by the open list, and the cell stays in edit mode.
    Press(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(input.AutoCompleteShowing()) << "the first Escape closes the list";
    EXPECT_TRUE(input.CellIsFocused());

    Type(GLFW_KEY_1, '1');
    EXPECT_FALSE(input.AutoCompleteShowing()) << "a digit ends the word";
}

TEST_F(CellFormulaTest, TabInsertsTheHighlightedNameWithOneOpeningParenthesis)
{
    Edit("=");
    Type(GLFW_KEY_S, 'S');
    Type(GLFW_KEY_U, 'U');
    ASSERT_TRUE(input.AutoCompleteShowing());
    // The catalogue lists SUBSTITUTE before SUM.
    ASSERT_GE(input.Suggestions.size(), 2u);
    ASSERT_EQ(input.Suggestions[1]->name, "SUM");
    // Moves the highlight from SUBSTITUTE to SUM. Tab then replaces the typed SU by the whole
    // name, which puts the caret at 5, behind the parenthesis.
    Press(GLFW_KEY_DOWN);
    Press(GLFW_KEY_TAB);
    EXPECT_EQ(Blocks::ActiveValue(), "=SUM(");
    EXPECT_TRUE(input.CellIsFocused()) << "Tab accepted the name instead of committing";
    EXPECT_EQ(input.CellMap().selections.front().Caret(), 5);

    // With "(" already behind the caret no second one is added.
    Edit("=SU(1)", 3);
    Type(GLFW_KEY_M, 'M');
    ASSERT_TRUE(input.AutoCompleteShowing());
    ASSERT_EQ(input.Suggestions.front()->name, "SUM");
    Press(GLFW_KEY_TAB);
    EXPECT_EQ(Blocks::ActiveValue(), "=SUM(1)");
    EXPECT_EQ(input.CellMap().selections.front().Caret(), 5) << "the caret lands after the existing (";
}

TEST_F(CellFormulaTest, TheParameterHelpShowsTheArgumentBeingTypedInBold)
{
    // The parts are the text before the current argument, the argument in bold and the text after
    // it. Two commas in "=SUM(1,2," make the third argument current, and the list grows to
    // [number4]. In "=ROUND((1,2" the comma belongs to the inner parenthesis, so the first
    // argument stays current.
    struct Case {
        const char* text;
        std::array<std::string, 3> parts;
    } const cases[] = {
        {"=SUM(", {"SUM(", "number1", ", [number2], ...)"}},
        {"=SUM(1,2,", {"SUM(number1, [number2], ", "[number3]", ", [number4], ...)"}},
        {"=ROUND(1,", {"ROUND(number, ", "num_digits", ")"}},
        {"=ROUND((1,2", {"ROUND(", "number", ", num_digits)"}},
        {"=SUMIF(A1:A4,", {"SUMIF(range, ", "criteria", ", [sum_range])"}},
    };
    for (const Case& c : cases) {
        Edit(c.text);
        // Finds the call around the caret, which ParamHelpTexts then describes.
        input.SetAutocompleteTarget(input.CellMap());
        std::array<std::string, 3> parts;
        // Starts at a value no case expects, so the 0 below shows that the call filled it in.
        size_t nameToken = 99;
        ASSERT_TRUE(input.ParamHelpTexts(parts, nameToken)) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
        EXPECT_EQ(nameToken, 0u) << c.text;
        EXPECT_TRUE(input.ParamHelpShown);
    }
    Edit("=SUM(1)");
    input.SetAutocompleteTarget(input.CellMap());
    std::array<std::string, 3> parts;
    size_t nameToken = 0;
    EXPECT_FALSE(input.ParamHelpTexts(parts, nameToken)) << "past the closing parenthesis";
    EXPECT_FALSE(input.ParamHelpShown);
}

TEST(CellParamLabels, LabelsOfFixedAndRepeatingParameters)
{
    DASHEVAL::EvalSpec sum("SUM");
    // The * in a repeating name becomes a running number, and labels beyond the required ones
    // stand in brackets. The list runs one past the argument asked for: argument 0 gives two
    // labels before the dots, argument 2 gives four.
    EXPECT_EQ(Blocks::StringParamHelper(sum, 0), (std::vector<std::string>{"number1", "[number2]", "..."}));
    const DASHEVAL::EvalSpec both("BOTH", DASHEVAL::EvalSpec::Variadic, 0, DASHEVAL::EvalSpec::Propagate,
                                  {DASHEVAL::EvalSpec::Number}, {DASHEVAL::EvalSpec::Number}, {"number*"},
                                  {"number*"});
    EXPECT_EQ(Blocks::StringParamHelper(both, 2),
              (std::vector<std::string>{"number1", "[number2]", "[number3]", "[number4]", "..."}));
    const DASHEVAL::EvalSpec fixed("F", DASHEVAL::EvalSpec::Fixed, 21, DASHEVAL::EvalSpec::Propagate,
                                   {DASHEVAL::EvalSpec::Number, DASHEVAL::EvalSpec::Text},
                                   {DASHEVAL::EvalSpec::Number}, {"a", "b"}, {"c"});
    // A fixed list has no dots at its end; the optional parameter is marked by its brackets alone.
    EXPECT_EQ(Blocks::StringParamHelper(fixed, 0), (std::vector<std::string>{"a", "b", "[c]"}));
    const DASHEVAL::EvalSpec none("N", DASHEVAL::EvalSpec::Variadic, 0, DASHEVAL::EvalSpec::Propagate, {}, {}, {},
                                  {});
    // Without parameter names nothing is returned, not even the dots.
    EXPECT_TRUE(Blocks::StringParamHelper(none, 0).empty());
}

TEST_F(CellFormulaTest, ClickingAndDraggingOverCellsWritesTheirReference)
{
    Edit("=");
    Click(1, 3);
    EXPECT_EQ(Blocks::ActiveValue(), "=B3");
    EXPECT_EQ(input.CellMap().selections.front().Caret(), 3);
    EXPECT_TRUE(input.CellIsFocused());

    // A drag on to D5 grows it into a range.
    const glm::vec2 b3 = CellCentre(1, 3), d5 = CellCentre(3, 5);
    {
        StdoutCapture quiet;
        // Press, move and release come in separate frames, so the pane sees a drag that starts at
        // B3. The press writes B3 over the reference already there, and the move extends it to D5.
        Frame({UiEvent::Move(b3.x, b3.y), UiEvent::ButtonDown()});
        Frame({UiEvent::Move(d5.x, d5.y)});
        Frame({UiEvent::ButtonUp()});
        Frame();
    }
    EXPECT_EQ(Blocks::ActiveValue(), "=B3:D5");
    EXPECT_FALSE(Blocks::LinkState::Global.LinkDrag);
    EXPECT_TRUE(pane->State.LinkMode) << "link mode outlasts the drag";

    // Without typing, another click replaces the reference.
    Click(2, 1);
    EXPECT_EQ(Blocks::ActiveValue(), "=C1");
    // With Ctrl a further reference is added.
    Click(3, 1, true);
    EXPECT_EQ(Blocks::ActiveValue(), "=C1,D1");
}

TEST_F(CellFormulaTest, AClickWhereNoReferenceFitsCommitsTheCell)
{
    Edit("=1+2");
    // The caret stands behind a number, where a reference cannot follow, so the click ends the
    // edit and the result is stored. The tile cache counts rows from 0, so A1 is 0, 0 there.
    Click(1, 3);
    EXPECT_FALSE(input.CellIsFocused());
    EXPECT_EQ(tiles->GetCellValue("Sheet1", 0, 0), "3");
}

TEST_F(CellFormulaTest, TheCaretDecidesWhereAClickedReferenceGoes)
{
    // Prefix and suffix are the formula without its leading = on either side of the new reference.
    // A caret inside B12 drops the whole token, leaving "A1+" and "+3", while one at the start of
    // B2 keeps it in the suffix. With Ctrl the neighbouring reference is kept and a comma is put
    // on its side. Where nothing can be inserted the edit is committed.
    struct Case {
        const char* name;
        const char* text;
        int caret;
        bool ctrl;
        bool inserts;
        const char* prefix;
        const char* suffix;
    } const cases[] = {
        {"after an operator", "=A1+", 4, false, true, "A1+", ""},
        {"after an opening parenthesis", "=SUM(", 5, false, true, "SUM(", ""},
        {"after a comma", "=SUM(1,", 7, false, true, "SUM(1,", ""},
        {"after a trailing space", "=A1+ ", 5, false, true, "A1+ ", ""},
        {"inside a reference", "=A1+B12+3", 6, false, true, "A1+", "+3"},
        {"before a reference with Ctrl after (", "=SUM(B2)", 5, true, true, "SUM(", ",B2)"},
        {"after a reference with Ctrl before )", "=SUM(B2)", 7, true, true, "SUM(B2,", ")"},
        {"at the start of a reference", "=A1+B2", 4, false, true, "A1+", "B2"},
        {"a leading plus stays", "+A1*", 4, false, true, "+A1*", ""},
        {"caret in front of =", "=A1", 0, false, true, "", "=A1"},
        {"caret after =", "=A1", 1, false, true, "", "A1"},
        {"after a reference without Ctrl", "=A1+B2", 6, false, false, "", ""},
        {"after a number at the end", "=A1+34", 6, false, false, "", ""},
        {"inside a number", "=A1+34", 5, false, false, "", ""},
        {"inside a name", "=SUM(1)", 3, false, false, "", ""},
        {"after a parenthesis before an operator", "=SUM(A1)+1", 8, false, false, "", ""},
        {"after an operator before a parenthesis", "=A1+(1)", 4, false, true, "A1+", "(1)"},
    };
    for (const Case& c : cases) {
        Edit(c.text, c.caret);
        // Set on the input state directly, because the call below is made without a frame that
        // would bring key events. It is cleared right after so that the next case does not inherit
        // it.
        UILib::UILibIS->ctrlDown = c.ctrl;
        bool result = false;
        {
            StdoutCapture quiet;
            result = input.InitDragLinkCord();
        }
        UILib::UILibIS->ctrlDown = false;
        EXPECT_EQ(result, c.inserts) << c.name;
        // The two parts are compared just for the cases that insert.
        if (result) {
            EXPECT_EQ(input.LinkPrefix, c.prefix) << c.name;
            EXPECT_EQ(input.LinkSuffix, c.suffix) << c.name;
        } else {
            EXPECT_FALSE(input.CellIsFocused()) << "committed: " << c.name;
        }
        // Leaves the editor after an insertion, so that the next case enters it afresh.
        if (input.CellIsFocused())
            input.ExitFocus(true);
    }
}

TEST_F(CellFormulaTest, LinkedColumnsRowsAndOtherSheetsAreWrittenInTheirForms)
{
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "My Data", -1);
    }
    hub->SavedSettings.SelectedSheet = 0;
    Edit("=");
    // Has to come first: it sets the parts around the reference, and the calls below rewrite what
    // lies between them. Here both are empty.
    ASSERT_TRUE(input.InitDragLinkCord());
    Blocks::SheetStateDataWS& state = pane->State;
    // Header drags link whole columns or rows.
    state.DragMode = 4;
    state.SelKind = 1;
    // The drag ran from column D back to B, so the first column is larger than the last. The
    // reference is written in rising order, and the rows are left out.
    state.LinkRect = {3, 1, 1, state.RowCount};
    input.UpdateDragLinkText(state);
    EXPECT_EQ(Blocks::ActiveValue(), "=B:D");
    state.DragMode = 5;
    state.SelKind = 2;
    // Rows 7 back to 3 become 3:7, with the columns left out.
    state.LinkRect = {0, 7, state.ColCount - 1, 3};
    input.UpdateDragLinkText(state);
    EXPECT_EQ(Blocks::ActiveValue(), "=3:7");
    state.DragMode = -1;
    state.SelKind = -1;
    input.UpdateDragLinkText(state);
    EXPECT_EQ(Blocks::ActiveValue(), "=3:7") << "no link kind writes nothing";

    Blocks::SheetStateDataWS other("Work", "My Data", 1);
    other.DragMode = 3;
    other.LinkRect = {1, 2, 1, 2};
    // Set so that the check below can show that writing the reference clears it.
    other.LinkMoved = true;
    input.UpdateDragLinkText(other);
    EXPECT_EQ(Blocks::ActiveValue(), "=My Data!B2") << "another sheet's name, unquoted";
    EXPECT_FALSE(other.LinkMoved);

    AppCore::SheetStateBase data(nullptr, 2);
    data.SheetName = "Sheet1";
    data.DragMode = 3;
    // Rows of a data sheet count from 0 in the rectangle, so row 0 is written as 1, while the
    // worksheet above gave row 2 for B2. The sheet name matches the edited sheet, so no name is
    // written before the cell.
    data.LinkRect = {0, 0, 0, 0};
    input.UpdateDragLinkText(data);
    EXPECT_EQ(Blocks::ActiveValue(), "=A1") << "data sheet rows count from 1 in the reference";
    data.DragMode = 4;
    // Columns 1 to 2 become B:C, and the rows 0 to 10 do not appear in the text.
    data.LinkRect = {1, 0, 2, 10};
    input.UpdateDragLinkText(data);
    EXPECT_EQ(Blocks::ActiveValue(), "=B:C");
}
