// The Format Cells page: the codes its Number controls compose, the date
// pattern lists, and the page in the headless harness reading the active
// cell's code back, recomposing after an edit, previewing, rebuilding on a
// type or locale change, and applying or discarding on OK and Cancel.
#include "pages/frame/PagesFixture.h"

#include "pages/frame/ColorThemePages.h"
#include "pages/sheet/NumberFormatPage.h"
#include "ui/forms/UIFormLabeled.h"
#include "sheets/state/CellParts.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

using Blocks::NumberFormatPPGData;
using Blocks::PropertyPage;

// Checks number format codes in two stages: first the plain functions and lists that build them,
// then the page that uses them. The page tests set the active value and code, open the page
// through the fixture, change the data behind its controls and draw, since the page reacts to its
// controls during a frame. Results are read from the page's data, or from the active code once the
// page has closed. The page reads the active code when it opens, so that code has to be set first.
TEST(NumberFormatCodes, ControlsComposeTheirCodeCharacterForCharacter)
{
    struct Case {
        const char* decimals;
        bool comma, dollar, red, bracket;
        const char* code;
    };
    // The decimals arrive as text: "abc" counts as 0 places and 45 is cut to the upper bound. Red
    // and brackets each add a second section after the semicolon, which repeats the whole positive
    // code, with dollar sign and commas.
    const Case cases[] = {
        {"0", false, false, false, false, "0"},
        {"2", false, false, false, false, "0.00"},
        {"2", true, false, false, false, "#,##0.00"},
        {"0", true, true, false, false, "$#,##0"},
        {"1", false, true, false, false, "$0.0"},
        {"0", false, false, true, false, "0;[Red]0"},
        {"0", false, false, false, true, "0;(0)"},
        {"0", false, false, true, true, "0;[Red](0)"},
        {"2", true, true, true, true, "$#,##0.00;[Red]($#,##0.00)"},
        {"3", false, false, false, false, "0.000"},
        {"abc", false, false, false, false, "0"},
        {"", true, false, false, false, "#,##0"},
        {"45", false, false, false, false, "0.000000000000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::ComposeNumberCode(c.decimals, c.comma, c.dollar, c.red, c.bracket), c.code)
            << c.decimals << " " << c.comma << c.dollar << c.red << c.bracket;
}

TEST(NumberFormatCodes, AFinishedDecimalEditKeepsAWholeCountWithinItsBounds)
{
    // The second argument, 5, is the count to fall back on. "2.9" loses its fraction and becomes
    // 2, "-3" is raised to 0 and "31" lowered to 30. "1e3" is not read as a number and keeps 5,
    // while a number too long for an int still ends at 30.
    const std::pair<const char*, int> cases[] = {{"3", 3},  {"2.9", 2}, {"-3", 0},  {"abc", 5},
                                                 {"", 5},   {"1e3", 5}, {"31", 30}, {"99999999999999999999", 30}};
    for (const auto& [text, places] : cases)
        EXPECT_EQ(Blocks::ReadDecimalPlaces(text, 5), places) << text;
}

TEST(NumberFormatCodes, DatePatternListsPairExamplesWithCodesRowForRow)
{
    for (const auto* list : {&Blocks::DTFormatsUS, &Blocks::DTFormatsUK, &Blocks::DateCodesUS, &Blocks::DateCodesUK})
        EXPECT_EQ(list->size(), size_t(Blocks::kDatePatternRows));
    EXPECT_EQ(Blocks::DateCodesUS[2], "yyyy-mm-dd");
    EXPECT_EQ(Blocks::DateCodesUK[2], "yyyy-dd-mm");
    // The UK rows whose examples put the day first apply codes that do too.
    EXPECT_EQ(Blocks::DateCodesUK[3], "yyyy-d-m");
    EXPECT_EQ(Blocks::DateCodesUK[5], "dd/mm/yy");
    EXPECT_EQ(Blocks::DateCodesUK[6], "d/m/yy");
    EXPECT_EQ(Blocks::DTFormatsUK[0], "15/1/2021");
    // Rows 0 and 15 share one code, so a code alone does not identify its row; reading one back
    // has to settle on one of the two.
    EXPECT_EQ(Blocks::DateCodesUS[15], Blocks::DateCodesUS[0]);
}

class FormatCells : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Three decimals and a thousands digit make the codes distinguishable in the preview:
        // 1234.6, 1234.57, 1234.567 and $1,234.567 all come from this value.
        Blocks::ActiveValue() = "1234.567";
        Blocks::ActiveFormatFormula().clear();
    }
    void TearDown() override
    {
        // The active value and code are reached through Blocks rather than held by the fixture, so
        // they are emptied here before the base class tears down.
        Blocks::ActiveValue().clear();
        Blocks::ActiveFormatFormula().clear();
        PagesTest::TearDown();
    }
    void Open(const std::string& code)
    {
        Blocks::ActiveFormatFormula() = code;
        ASSERT_TRUE(Blocks::OpenPageByName("NumberFormat", ""));
        Draw();
        ASSERT_GE(Blocks::GetPpgIndex("Format Cells"), 0);
    }
    NumberFormatPPGData& D()
    {
        PropertyPage& page = Page("Format Cells");
        // The cast is unchecked: the last entry of the page's data stack has to be this page's
        // data. The page must be open when this is called.
        return *static_cast<NumberFormatPPGData*>(page.dataStack.back());
    }
    PropertyPage& P() { return Page("Format Cells"); }
    // Presses the pattern button of a row (the first rows show unscrolled).
    void PressPattern(int row)
    {
        Draw(); // lays out a form rebuilt in the last frame
        UILib::UIForm* list = nullptr;
        // The pattern buttons sit in a form nested in the page's form. The loop finds it by type
        // and keeps the last match, so another nested form added after it would be picked instead.
        for (UILib::UIFormItem* item : P().form->items)
            if (auto* form = dynamic_cast<UILib::UIForm*>(item))
                list = form;
        ASSERT_NE(list, nullptr);
        // The chain runs from the outer form through the list to the button, because the button is
        // nested two levels deep.
        Click(Centre(P(), {P().form, list, D().PatternButtons[size_t(row)]}));
    }
    // A page without a code item is marked "(custom) ", so one string comparison checks both the
    // code and which kind of page shows it.
    std::string Shown() { return D().CodeItem ? D().CodeItem->text : "(custom) " + D().Code; }
};

TEST_F(FormatCells, TheActiveCodeIsReadBackIntoTheControls)
{
    struct Case {
        const char* code;
        int type;
        int decimals;
        bool comma, red, bracket;
        const char* shown;
    };
    // Type 0 is General, 1 Number, 2 Date and 3 Custom. A code the Number controls could compose
    // gives 1 and one from the date list gives 2; "yyyy mm" fits neither and falls to 3.
    const Case cases[] = {
        {"#,##0.00", 1, 2, true, false, false, "#,##0.00"},
        {"", 0, 0, false, false, false, "General"},
        {"0;[Red]0", 1, 0, false, true, false, "0;[Red]0"},
        {"0;(0)", 1, 0, false, false, true, "0;(0)"},
        {"m/d/yyyy", 2, 0, false, false, false, "m/d/yyyy"},
        {"yyyy mm", 3, 0, false, false, false, "(custom) yyyy mm"},
    };
    for (const Case& c : cases) {
        Open(c.code);
        EXPECT_EQ(D().Type, c.type) << c.code;
        EXPECT_EQ(D().TypeCombo->box.selected, c.type) << c.code;
        // The decimals and the three flags are compared for Number codes alone; in the other rows
        // of the table those columns are fillers.
        if (c.type == 1) {
            EXPECT_EQ(D().Decimals, c.decimals) << c.code;
            EXPECT_EQ(D().DecimalsText, std::to_string(c.decimals)) << c.code;
            EXPECT_EQ(D().Comma, c.comma) << c.code;
            EXPECT_EQ(D().RedNegative, c.red) << c.code;
            EXPECT_EQ(D().BracketNegative, c.bracket) << c.code;
        }
        EXPECT_EQ(Shown(), c.shown) << c.code;
        if (c.type == 2) {
            // A code listed twice selects its first row.
            EXPECT_EQ(D().DateIndex, 0);
            ASSERT_NE(D().PatternButtons[0], nullptr);
            EXPECT_EQ(D().PatternButtons[0]->format.fillColour, 0x0078D7);
        }
        // Only one page of this title exists at a time, so it has to be gone before the next case
        // opens its own. The check comes two frames after the press.
        D().CancelPressed = true;
        Draw();
        Draw();
        EXPECT_LT(Blocks::GetPpgIndex("Format Cells"), 0);
    }
}

TEST_F(FormatCells, OpensCentredOnceAndAtLeastFiftyPixelsIn)
{
    Open("0.00");
    EXPECT_EQ(P().pos, glm::vec2((W - 300) / 2, 50)); // 600 - 500 halves below 50
    EXPECT_EQ(P().size, glm::vec2(300, 500));
    EXPECT_TRUE(P().pinned);
    Blocks::OpenPageByName("NumberFormat", "");
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Format Cells").size(), 1u);
}

TEST_F(FormatCells, EditsRecomposeAndThePreviewShowsTheValueInTheCode)
{
    Open("0.00");
    EXPECT_EQ(D().PreviewText, "1234.57");
    // "Decimal Places" typed and left.
    D().DecimalsText = "3";
    D().DecimalsEditing = true;
    D().Comma = false;
    Draw();
    EXPECT_EQ(Shown(), "0.000");
    EXPECT_EQ(D().PreviewText, "1234.567");
    // Boxes ticked in successive frames recompose each time.
    D().Comma = true;
    Draw();
    EXPECT_EQ(Shown(), "#,##0.000");
    D().Dollar = true;
    Draw();
    EXPECT_EQ(Shown(), "$#,##0.000");
    EXPECT_EQ(D().PreviewText, "$1,234.567");
    // A negative value in a red section is previewed red.
    Blocks::ActiveValue() = "-5";
    D().RedNegative = true;
    Draw();
    EXPECT_EQ(Shown(), "$#,##0.000;[Red]$#,##0.000");
    // The negative section has no minus sign of its own, so -5 is shown as $5.000 and only the red
    // colour tells it from +5.
    EXPECT_EQ(D().PreviewText, "$5.000");
    EXPECT_EQ(D().PreviewItem->format.textColour, 0xFF0000);
    // Letters restore the previous count.
    D().DecimalsText = "abc";
    D().DecimalsEditing = true;
    Draw();
    // The text itself is rewritten, so the input shows the count in use and not the rejected
    // letters.
    EXPECT_EQ(D().DecimalsText, "3");
}

TEST_F(FormatCells, ATypeChangeRebuildsKeepingTheCodeUntilAControlOfTheNewTypeChanges)
{
    Open("#,##0.00");
    // Setting the combo's selection stands for a choice by the user. The page compares it with its
    // own state in the next frame and rebuilds its controls.
    D().TypeCombo->box.selected = 2;
    Draw();
    EXPECT_EQ(D().Type, 2);
    ASSERT_NE(D().PatternButtons[21], nullptr);
    EXPECT_EQ(D().PatternButtons[2]->text, "2021-01-15");
    // The date controls are showing, yet the code is still the number code: choosing a type alone
    // does not replace it, pressing a pattern does.
    EXPECT_EQ(Shown(), "#,##0.00");
    PressPattern(2);
    EXPECT_EQ(Shown(), "yyyy-mm-dd");
    EXPECT_EQ(D().DateIndex, 2);
    EXPECT_EQ(D().PatternButtons[2]->format.textColour, 0xFFFFFF);
    EXPECT_EQ(D().PatternButtons[0]->format.textColour, 0x000000);
    // The UK locale relabels the buttons, keeps the row and is the project's.
    D().LocaleCombo->box.selected = 1;
    Draw();
    EXPECT_EQ(hub->SavedSettings.Locale, "English - United Kingdom");
    // Row 2 now reads year-day-month instead of year-month-day. The row index survives the change
    // of list, so the same button leads to another code.
    EXPECT_EQ(D().PatternButtons[2]->text, "2021-15-01");
    EXPECT_EQ(D().DateIndex, 2);
    PressPattern(2);
    EXPECT_EQ(Shown(), "yyyy-dd-mm");
    // General always gives "General"; Custom starts from the previous code.
    D().TypeCombo->box.selected = 0;
    Draw();
    EXPECT_EQ(Shown(), "General");
    D().TypeCombo->box.selected = 3;
    Draw();
    EXPECT_NE(D().CustomInput, nullptr);
    // The Custom type has an input in place of the code item, so the code is read from the data
    // directly.
    EXPECT_EQ(D().Code, "General");
}

// A custom code typed into its input is previewed as it is typed, before
// the input gives the keyboard up.
TEST_F(FormatCells, ThePreviewFollowsACustomCodeAsItIsTyped)
{
    Open("General");
    D().TypeCombo->box.selected = 3;
    Draw();
    // One frame rebuilds the form for the new type and the next lays it out, so that the click
    // below has a position to aim at.
    Draw();
    ASSERT_NE(D().CustomInput, nullptr);
    UILib::UIFormItem* labeled = nullptr;
    // The input is not a direct item of the form but sits inside a labelled pair. That pair is
    // needed as a link in the chain from which the click position is worked out.
    for (UILib::UIFormItem* item : P().form->items)
        if (auto* pair = dynamic_cast<UILib::UIFormLabeledItem*>(item); pair && pair->item == D().CustomInput)
            labeled = item;
    ASSERT_NE(labeled, nullptr);
    Click(Centre(P(), {P().form, labeled, D().CustomInput}));
    ASSERT_TRUE(D().CustomInput->focus) << "the click gave the input the keyboard";
    // The caret has to stand behind the last letter, as each Backspace removes the one before it:
    // seven presses then empty the input.
    Key(GLFW_KEY_END);
    for (size_t i = 0; i < std::string("General").size(); ++i)
        Key(GLFW_KEY_BACKSPACE);
    Type("0.0");
    Draw();
    EXPECT_TRUE(D().CustomInput->focus);
    // The half-typed "0.0" is a valid code by itself and rounds 1234.567 to 1234.6; one more zero
    // makes it 1234.57.
    EXPECT_EQ(D().PreviewText, "1234.6") << "the code as typed so far";
    Type("0");
    Draw();
    EXPECT_EQ(D().PreviewText, "1234.57");
}

TEST_F(FormatCells, OkAppliesTheCodeAndCancelLeavesTheActiveCodeAlone)
{
    Open("0.00");
    D().DecimalsText = "1";
    D().DecimalsEditing = true;
    Draw();
    D().CancelPressed = true;
    Draw();
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Format Cells"), 0);
    // The page had already taken in the edit to one decimal place, but the active code is written
    // on OK and not while editing.
    EXPECT_EQ(Blocks::ActiveFormatFormula(), "0.00");

    Open("0.00");
    D().Comma = true;
    // This frame recomposes the code with the comma before OK is pressed, so OK finds "#,##0.00"
    // ready to apply.
    Draw();
    D().OkPressed = true;
    Draw();
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Format Cells"), 0);
    EXPECT_EQ(Blocks::ActiveFormatFormula(), "#,##0.00");
}

} // namespace
} // namespace pages_test
