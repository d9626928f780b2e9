// The pane editor's Text tab: what it shows of a pane's card strings, the
// strings it writes (text, formula and number format, styles), the pane's
// type that follows, one undo step per edit, and the sheet messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboards/panes/SummaryCard.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"

namespace pages_test {
namespace {

const std::string Sep(1, '\x13');

class PaneEditorText : public PaneEditorTest {
protected:
    // The editor on the right pane, on its Text tab.
    Blocks::DashPanePPGData_Text& OpenText()
    {
        dash->PaneNodes[2].SetType("Text");
        OpenOn(2);
        Draw();
        return TabData<Blocks::DashPanePPGData_Text>();
    }
    DPaneNode& Pane() { return dash->PaneNodes[2]; }
};

TEST(PaneEditorTextSizes, AReadSizeSelectsTheFirstSizeAtLeastAsLarge)
{
    ASSERT_EQ(Blocks::PaneFontSizeNames().size(), 19u);
    ASSERT_EQ(Blocks::PaneFontSizeValues().size(), 19u);
    const std::pair<float, int> cases[] = {{6, 0}, {13, 7}, {14, 7}, {20, 10}, {72, 18}, {80, 10}, {-3, 0}};
    for (const auto& [size, index] : cases)
        EXPECT_EQ(Blocks::PaneFontSizeIndex(size), index) << size;
    EXPECT_EQ(Blocks::PaneFontSizeNames()[7], "14");
}

TEST_F(PaneEditorText, AnEmptyPaneShowsTheDefaultsAndOpeningWritesNothing)
{
    auto& d = OpenText();
    EXPECT_EQ(d.SizeCombos[0]->box.selected, 10); // "20"
    EXPECT_EQ(d.SizeCombos[1]->box.selected, 13); // "28"
    EXPECT_EQ(d.SizeCombos[2]->box.selected, 7);  // "14"
    EXPECT_TRUE(d.StyleButtons[1].buttons[0]->selected);
    EXPECT_FALSE(d.StyleButtons[0].buttons[0]->selected);
    EXPECT_EQ(d.AlignButtons.selected, 1);
    EXPECT_FLOAT_EQ(d.Spacing, 12.0f);
    EXPECT_EQ(d.Texts[3], "#,##0.00");
    Draw();
    Draw();
    EXPECT_EQ(Pane().Text, "");
    EXPECT_EQ(Pane().Equation, "");
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_FALSE(dash->Modified);
}

TEST_F(PaneEditorText, StoredStringsFillTheControls)
{
    Pane().Text = "Title" + Sep + "BUH3V2OFF0000S13.000000E7.000000";
    Pane().Equation = "=1+1" + Sep + "IS80" + Sep + "0.0%";
    Pane().Text2 = "plain";
    auto& d = OpenText();
    EXPECT_EQ(d.Texts[0], "Title");
    EXPECT_EQ(d.Texts[1], "=1+1");
    EXPECT_EQ(d.Texts[2], "plain");
    EXPECT_EQ(d.Texts[3], "0.0%");
    EXPECT_EQ(d.TextColors[0], 0xFF0000);
    EXPECT_TRUE(d.StyleButtons[0].buttons[0]->selected);
    EXPECT_TRUE(d.StyleButtons[0].buttons[2]->selected);
    EXPECT_TRUE(d.StyleButtons[1].buttons[1]->selected);
    EXPECT_EQ(d.AlignButtons.selected, 2);
    EXPECT_FLOAT_EQ(d.Spacing, 7.0f);
    EXPECT_EQ(d.SizeCombos[0]->box.selected, 7);  // 13 shows "14"
    EXPECT_EQ(d.SizeCombos[1]->box.selected, 10); // 80 shows "20"
    EXPECT_EQ(d.SizeCombos[2]->box.selected, 7);  // no style: the bottom default "14"
    Draw();
    EXPECT_FALSE(Undo().CanUndo()) << "what the controls show is no edit";
}

// A value line stored without a format field (a card's formula written
// elsewhere than this page) shows as it is drawn: with no number format.
TEST_F(PaneEditorText, AValueLineWithoutAFormatFieldShowsNoFormat)
{
    const struct {
        const char* name;
        std::string equation, format;
    } cases[] = {
        {"formula alone", "=SUM(Totals!B:B)", ""},
        {"formula and style", "=SUM(Totals!B:B)" + Sep + "BS28", ""},
        {"formula, style and format", "=SUM(Totals!B:B)" + Sep + "BS28" + Sep + "0.0", "0.0"},
    };
    auto& d = OpenText();
    for (const auto& c : cases) {
        Pane().Equation = c.equation;
        d.FillFormatStrings();
        EXPECT_EQ(d.Texts[1], "=SUM(Totals!B:B)") << c.name;
        EXPECT_EQ(d.Texts[3], c.format) << c.name;
        Draw();
        EXPECT_EQ(Pane().Equation, c.equation) << c.name << ": what the page shows is no edit";
    }
}

TEST_F(PaneEditorText, ATypedWordIsStoredWithItsStyleAndIsOneUndoStep)
{
    auto& d = OpenText();
    ClickItem(d.Inputs[0]);
    ASSERT_EQ(d.FocusState, 1);
    Type("Sales");
    // Written while typing.
    EXPECT_EQ(Pane().Text, "Sales" + Sep + "H2V2S20.000000E12.000000");
    ClickAway();
    EXPECT_EQ(d.FocusState, 0);
    EXPECT_EQ(Pane().Text, "Sales" + Sep + "H2V2S20.000000E12.000000");
    EXPECT_EQ(Pane().Type, "Text");
    EXPECT_TRUE(dash->Modified) << "the dashboard saves at its next quiet frame";
    auto* card = dynamic_cast<SummaryCard*>(Pane().Card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Lines[0], "Sales");

    // The whole typed word is one step.
    EXPECT_EQ(Undo().Size(), 1u);
    Undo().Undo();
    EXPECT_EQ(Pane().Text, "");
    EXPECT_EQ(Pane().Type, "Text");
    Undo().Redo();
    EXPECT_EQ(Pane().Text, "Sales" + Sep + "H2V2S20.000000E12.000000");
    card = dynamic_cast<SummaryCard*>(Pane().Card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Lines[0], "Sales");
}

TEST_F(PaneEditorText, AFormulaAloneMakesACalcPaneAndClearingItClearsTheType)
{
    dash->PaneNodes[2].Type.clear();
    OpenOn(2);
    Frame().SelectedTab = 1;
    Draw();
    auto& d = TabData<Blocks::DashPanePPGData_Text>();
    d.Texts[1] = "=2*21";
    d.WriteSlot(1);
    EXPECT_EQ(Pane().Equation, "=2*21" + Sep + "BV2S28.000000E12.000000" + Sep + "#,##0.00");
    // The empty top line still carries the alignment and the spacing.
    EXPECT_EQ(Pane().Text, Sep + "H2V2S20.000000E12.000000");
    EXPECT_EQ(Pane().Type, "Calc");
    auto* card = dynamic_cast<SummaryCard*>(Pane().Card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Lines[1], "42.00");
    EXPECT_EQ(Undo().Size(), 1u);

    // A number format typed while the formula is empty is not stored.
    d.Texts[1].clear();
    d.Texts[3] = "0.0";
    d.WriteSlot(1);
    EXPECT_EQ(Pane().Equation, "");
    EXPECT_EQ(Pane().Type, "");
    EXPECT_EQ(Pane().Card, nullptr);
    EXPECT_EQ(Undo().Size(), 2u);
    Undo().Undo();
    EXPECT_EQ(Pane().Type, "Calc");
    EXPECT_EQ(Pane().Equation, "=2*21" + Sep + "BV2S28.000000E12.000000" + Sep + "#,##0.00");
}

TEST_F(PaneEditorText, ControlsWriteTheirSlotOneChangePerFrame)
{
    Pane().Text = "Top" + Sep + "H2V2S20.000000E12.000000";
    Pane().Text2 = "Bottom" + Sep + "V2S14.000000E12.000000";
    auto& d = OpenText();
    // A real click on the bold toggle of the bottom line.
    ClickItem(d.StyleButtons[2].buttons[0]);
    EXPECT_EQ(Pane().Text2, "Bottom" + Sep + "BV2S14.000000E12.000000");
    EXPECT_EQ(Undo().Size(), 1u);

    // Two changes in one frame: the first slot's is written, the next
    // frame writes the other.
    d.SizeCombos[0]->box.selected = 12; // "24"
    d.SizeCombos[2]->box.selected = 4;  // "10"
    Draw();
    EXPECT_EQ(Pane().Text, "Top" + Sep + "H2V2S24.000000E12.000000");
    EXPECT_EQ(Pane().Text2, "Bottom" + Sep + "BV2S14.000000E12.000000");
    Draw();
    EXPECT_EQ(Pane().Text2, "Bottom" + Sep + "BV2S10.000000E12.000000");
    EXPECT_EQ(Undo().Size(), 3u);

    // Alignment and a spacing change rewrite the top line only.
    d.AlignButtons.ChangeSelectedIndex(0);
    d.UpdateFormatStrings(0);
    EXPECT_EQ(Pane().Text, "Top" + Sep + "V2S24.000000E12.000000");
    d.Spacing = 20.0f;
    d.SpacingChanged = true;
    d.WriteSlot(0);
    EXPECT_EQ(Pane().Text, "Top" + Sep + "V2S24.000000E20.000000");
    EXPECT_EQ(Pane().Text2, "Bottom" + Sep + "BV2S10.000000E12.000000");
}

TEST_F(PaneEditorText, ClosingThePageWhileTypingKeepsTheText)
{
    auto& d = OpenText();
    ClickItem(d.Inputs[2]);
    Type("note");
    // The page closes before any frame took up the leave.
    Blocks::PropertyPage& page = Editor();
    page.ExitFunction(page);
    pages().erase(pages().begin() + page.index);
    EXPECT_EQ(Pane().Text2, "note" + Sep + "V2S14.000000E12.000000");
    EXPECT_EQ(Pane().Text, Sep + "H2V2S20.000000E12.000000");
    EXPECT_EQ(Undo().Size(), 1u);
    Undo().Undo();
    EXPECT_EQ(Pane().Text2, "");

    // A leave that no frame took up yet (here the number format's, which
    // the formula slot carries) is written by the closing page too, and by
    // a change of tab.
    for (bool closing : {true, false}) {
        Pane().Equation = "=1" + Sep + "S28";
        auto& t = OpenText();
        t.Texts[3] = "0.0";
        t.FocusState = 2;
        t.FocusedInput = 3;
        if (closing) {
            Editor().closing = true;
            Editor().ExitFunction(Editor());
            pages().erase(pages().begin() + Editor().index);
        } else {
            Frame().SelectedTab = 0;
            Draw();
            EXPECT_EQ(Frame().BuiltTab, 0);
            Editor().ExitFunction(Editor());
            pages().erase(pages().begin() + Editor().index);
        }
        EXPECT_EQ(Pane().Equation, "=1" + Sep + "V2S28.000000E12.000000" + Sep + "0.0") << closing;
    }
}

TEST_F(PaneEditorText, GoingStraightToAnotherInputMakesTwoSteps)
{
    auto& d = OpenText();
    ClickItem(d.Inputs[0]);
    Type("Top");
    // The click on the bottom input leaves the top one in the same frame.
    ClickItem(d.Inputs[2]);
    EXPECT_EQ(d.FocusedInput, 2);
    Type("Low");
    ClickAway();
    EXPECT_EQ(Pane().Text, "Top" + Sep + "H2V2S20.000000E12.000000");
    EXPECT_EQ(Pane().Text2, "Low" + Sep + "V2S14.000000E12.000000");
    EXPECT_EQ(Undo().Size(), 2u);
    Undo().Undo();
    EXPECT_EQ(Pane().Text, "Top" + Sep + "H2V2S20.000000E12.000000");
    EXPECT_EQ(Pane().Text2, "");
}

TEST_F(PaneEditorText, SheetRenamesFollowTheFormulaShownNotThePane)
{
    Pane().Equation = "=Sales!A1" + Sep + "BS28";
    auto& d = OpenText();
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "RenameSheet", {"Sales", "Revenue"}), 1);
    EXPECT_EQ(d.Texts[1], "=Revenue!A1");
    EXPECT_EQ(Pane().Equation, "=Sales!A1" + Sep + "BS28");
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DeleteSheet", {"Revenue"}), 0);
    EXPECT_NE(d.Texts[1], "=Revenue!A1");
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "Other", {"x"}), 0);
}

TEST_F(PaneEditorText, AWriteToAPaneThatIsGoneChangesNothing)
{
    auto& d = OpenText();
    // The tree lost the pane the tab was built for.
    dash->PaneNodes.pop_back();
    d.Texts[0] = "lost";
    d.WriteSlot(0);
    EXPECT_EQ(dash->PaneNodes.size(), 2u);
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_FALSE(dash->SetCardData(3, "x", 0));
    EXPECT_FALSE(dash->SetCardData(0, "x", 9));
}

} // namespace
} // namespace pages_test
