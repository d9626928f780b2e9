// The pane editor's frame (which tab a pane opens on, the page without a
// pane, tab switching and the sheet messages) and its General tab (sizing
// the pane in its parent, as the layout then shows it, one undo step each).
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "pages/dashboard/PaneEditorFixture.h"
#include "pages/dashboard/PaneEditorLayout.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

// These two classes add nothing to the fixture. They exist because TEST_F takes its suite name
// from the class, which lets the frame's tests and the General tab's tests be run and reported
// apart.
class PaneEditorFrame : public PaneEditorTest {};
class PaneEditorGeneral : public PaneEditorTest {};

// The text of the header of a page that shows no tabs.
std::string HeaderText(Blocks::PropertyPage& page)
{
    // Looks at the form's direct items and takes the first header. A page without one gives an
    // empty text.
    for (UILib::UIFormItem* item : page.form->items)
        if (auto* header = dynamic_cast<UILib::UIFormHeader*>(item))
            return header->text;
    return "";
}

TEST_F(PaneEditorFrame, ThePanesTypeChoosesTheFirstTab)
{
    struct Case {
        std::string type;
        int tab;
    };
    // "Text" and "Calc" share tab 1 and "Widget" has tab 2. A pane without a type, or with one of
    // the sheet types such as "Spreadsheet", opens on General.
    const Case cases[] = {{"Text", 1}, {"Calc", 1}, {"Widget", 2}, {"", 0}, {"Spreadsheet", 0}};
    for (const Case& c : cases) {
        dash->PaneNodes[1].Type = c.type;
        Blocks::PropertyPage& page = OpenOn(1);
        // The page remembers its subject as the sheet's name and its tab type, which the sheet
        // messages are compared with.
        ASSERT_EQ(page.stringValues, (std::vector<std::string>{"Dash", "Chart"}));
        ASSERT_TRUE(Frame().IsDashboard);
        EXPECT_EQ(Frame().BuiltTab, c.tab) << c.type;
        EXPECT_EQ(Frame().SelectedTab, c.tab) << c.type;
        // The first entry belongs to the frame and the second to the tab on show. Frame() and
        // TabData() in the fixture rely on this order.
        EXPECT_EQ(page.dataStack.size(), 2u) << c.type << ": every tab keeps its data";
        EXPECT_EQ(page.nameSuffix, ": Dash, Left") << c.type;
        // The page is 340 wide, so a left edge at W - 345 leaves 5 pixels between it and the
        // window's right side.
        EXPECT_EQ(page.pos, glm::vec2(W - 345.0f, 61.0f)) << c.type;
        EXPECT_EQ(page.size.x, 340.0f) << c.type;
        // Closes the page by hand so that the next case opens a new one and its type chooses the
        // tab again. The exit function needs the page to be there still, and the reference must
        // not be used once the page is erased.
        page.ExitFunction(page);
        pages().erase(pages().begin() + page.index);
    }
}

TEST_F(PaneEditorFrame, WithoutAPaneThePageSaysSoAndAnswersOnlyItsOwnMessages)
{
    // None selected, and a selection that points past the panes (the tree
    // lost it): neither is indexed.
    for (int selected : {-1, 7}) {
        // The dashboard has three panes, so 7 points past the last one. OpenOn passes an empty
        // type for both selections, and the page has to find out for itself that there is no pane.
        Blocks::PropertyPage& page = OpenOn(selected);
        EXPECT_EQ(HeaderText(page), "No Pane Selected") << selected;
        EXPECT_EQ(page.size.y, 80.0f) << selected;
        // The frame's data alone, as no tab was built. TabData() must not be called in this state.
        EXPECT_EQ(page.dataStack.size(), 1u) << selected;
        // A result of 0 says that the page did not take the message. With no tab to pass it on to,
        // that is the answer here to known and unknown messages alike.
        EXPECT_EQ(Blocks::UpdateDashPanePPG(page, "RenameSheet", {"A", "B"}), 0);
        EXPECT_EQ(Blocks::UpdateDashPanePPG(page, "SomethingElse", {}), 0);
        // A spot inside the page, which is 340 by 80: halfway across and 30 pixels above its
        // bottom edge. With no controls there, the click must not build a tab.
        Click(page.pos + glm::vec2(170.0f, 50.0f));
        EXPECT_EQ(Editor().dataStack.size(), 1u);
        Editor().ExitFunction(Editor());
        pages().erase(pages().begin() + Editor().index);
    }
    // The subject is a worksheet.
    SelectTab("Sheet1");
    // Opened without OpenOn, since this case is about the selected sheet and not about a pane.
    Blocks::OpenDashPanePPG("");
    Draw();
    EXPECT_EQ(HeaderText(Editor()), "No Dashboard Selected");
    EXPECT_EQ(Editor().size.y, 80.0f);
}

TEST_F(PaneEditorFrame, AnotherTabIsBuiltInTheSameDrawWithoutTheOldTabsEvents)
{
    OpenOn(1);
    Draw();
    auto& general = TabData<Blocks::DashPanePPGData_General>();
    // A pending size change of the General tab would write pixels, were its
    // events run once more.
    general.SizeMode = 1;
    Frame().SelectedTab = 1;
    // After this draw the back of the data stack belongs to the Text tab, so the general reference
    // above must not be used any more.
    Draw();
    EXPECT_EQ(Frame().BuiltTab, 1);
    EXPECT_EQ(Editor().subjectIndex, 1);
    // The width is still the one set up by the fixture, and no undo step exists, so the General
    // tab wrote nothing on its way out.
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "200");
    EXPECT_EQ(Undo().CanUndo(), false);
    EXPECT_NE(TabData<Blocks::DashPanePPGData_Text>().Inputs[0], nullptr);
    // The same tab again changes nothing.
    Blocks::DashPanePPGData_Text* text = &TabData<Blocks::DashPanePPGData_Text>();
    Frame().SelectedTab = 1;
    Draw();
    EXPECT_EQ(&TabData<Blocks::DashPanePPGData_Text>(), text);
}

TEST_F(PaneEditorFrame, AClickOnATabOfTheStripBuildsThatTab)
{
    OpenOn(1);
    // A real click on tab i of the strip (each rebuild makes a new strip).
    auto clickTab = [this](int i) {
        // The strip is the form's first item and the row of buttons the strip's first item. Both
        // are looked up on each call, because pointers from before a rebuild would be stale.
        auto* bar = dynamic_cast<UILib::UIForm*>(Editor().form->items.at(0));
        ASSERT_NE(bar, nullptr);
        auto* row = dynamic_cast<UILib::UIFormRowBase*>(bar->items.at(0));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->Count(), 4);
        // Centre gives the middle of the row, so taking off half its size gives its top left
        // corner, and a button's position counts from there. A row of 320 by 30 centred at (500,
        // 80) starts at (340, 65), and an 80 by 30 button at (80, 0) in it is clicked at (460,
        // 80).
        const glm::vec2 rowAt = Centre(Editor(), {Editor().form, bar, row}) - row->dim * 0.5f;
        const UILib::UIFormButton* tab = row->Button(i);
        Click(rowAt + tab->pos + tab->dim * 0.5f);
    };
    clickTab(1);
    EXPECT_EQ(Frame().BuiltTab, 1);
    EXPECT_EQ(Editor().subjectIndex, 1);
    EXPECT_NE(TabData<Blocks::DashPanePPGData_Text>().Inputs[1], nullptr);
    clickTab(3);
    EXPECT_EQ(Frame().BuiltTab, 3);
    // Tab 3 is built from the pane at the moment of the click, so its padding must already be the
    // pane's.
    EXPECT_FLOAT_EQ(TabData<Blocks::DashPanePPGData_Advance>().Pad, dash->PaneNodes[1].Pad);
    clickTab(0);
    EXPECT_EQ(Frame().BuiltTab, 0);
    EXPECT_FALSE(Undo().CanUndo()) << "switching tabs writes nothing";
}

TEST_F(PaneEditorFrame, SheetMessagesKeepSwitchOrCloseThePage)
{
    OpenOn(1);
    // The same sheet, or any sheet while a formula input picks references.
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DispatchSheetSelection", {"Dash", "Chart"}), 1);
    Frame().EquationFocus = true;
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DispatchSheetSelection", {"Sheet1", "Spreadsheet"}), 1);
    Draw();
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor().stringValues.front(), "Dash");

    // Another dashboard: the page now edits its selected pane.
    other->SelectedPane = 0;
    // While this flag was set, the selection of another sheet left the page where it was. It has
    // to be cleared for the switch to happen.
    Frame().EquationFocus = false;
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DispatchSheetSelection", {"Dash2", "Chart"}), 1);
    Draw();
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Editor().stringValues.front(), "Dash2");
    EXPECT_EQ(Frame().Dashboard, other.get());
    // The suffix names the sheet and then the pane, and pane 0 is the root, named "Dashboard".
    EXPECT_EQ(Editor().nameSuffix, ": Dash2, Dashboard");

    // Another sheet's deletion goes on to the tab; the subject's closes the page.
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DeleteSheet", {"Sheet1"}), 0);
    Draw();
    ASSERT_TRUE(EditorOpen());
    // Just the message is sent and the sheet itself stays, so dash and other remain valid for the
    // rest of the test.
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DeleteSheet", {"Dash2"}), 1);
    Draw();
    EXPECT_FALSE(EditorOpen());

    // A worksheet closes it.
    OpenOn(1);
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DispatchSheetSelection", {"Sheet1", "Spreadsheet"}), 1);
    Draw();
    EXPECT_FALSE(EditorOpen());
}

TEST_F(PaneEditorFrame, UpdateDashPaneFollowsThePanesType)
{
    struct Case {
        const char* name;
        int shownTab;
        std::string type, sheet;
        int tab;
    };
    // A type with a tab of its own moves the page there, and a type with a sheet moves it to
    // Layout. A cleared type leaves the Text and UI Widget tabs for General but stays on Layout.
    // Another type without a sheet does not move the page.
    const Case cases[] = {
        {"text pane", 0, "Text", "", 1},
        {"widget pane", 1, "Widget", "", 2},
        {"sheet pane goes to Layout", 0, "Spreadsheet", "Sheet1", 3},
        {"cleared type leaves Text", 1, "", "", 0},
        {"cleared type leaves UI Widget", 2, "", "", 0},
        {"cleared type keeps Layout", 3, "", "", 3},
        {"other type without sheet keeps General", 0, "Bar", "", 0},
    };
    for (const Case& c : cases) {
        // Cleared before opening so that the case before does not decide which tab comes first.
        // The wanted tab is then set by hand.
        dash->PaneNodes[1].Type.clear();
        dash->PaneNodes[1].Sheet.clear();
        OpenOn(1);
        Frame().SelectedTab = c.shownTab;
        Draw();
        ASSERT_EQ(Frame().BuiltTab, c.shownTab) << c.name;
        // The pane is changed behind the editor's back, as other parts of the program may do. The
        // message is what tells the page to look at it again.
        dash->PaneNodes[1].Type = c.type;
        dash->PaneNodes[1].Sheet = c.sheet;
        EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "UpdateDashPane", {"Dash"}), 1) << c.name;
        // Checked without a draw in between: the message rebuilds the page at once.
        EXPECT_EQ(Frame().BuiltTab, c.tab) << c.name;
        Editor().ExitFunction(Editor());
        pages().erase(pages().begin() + Editor().index);
    }
    // A deselection rebuilds into the page without a pane.
    OpenOn(1);
    // The selection has to be gone before the message, which carries no pane and makes the page
    // read the dashboard again.
    dash->SelectedPane = -1;
    EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), "DeselectDashPane", {}), 1);
    EXPECT_EQ(HeaderText(Editor()), "No Pane Selected");
}

TEST_F(PaneEditorFrame, MessagesBeforeTheFirstFrameLeaveTheBuildingToIt)
{
    // OpenOn would draw a frame, so the page is opened directly to catch it before anything is
    // built.
    dash->SelectedPane = 1;
    Blocks::OpenDashPanePPG("");
    for (const char* message : {"DeselectDashPane", "UpdateDashPane"})
        EXPECT_EQ(Blocks::UpdateDashPanePPG(Editor(), message, {}), 1) << message;
    // With the stack empty, Frame() and TabData() have nothing to return. A message handler that
    // reached for that data here would read past the end.
    EXPECT_TRUE(Editor().dataStack.empty());
    Draw();
    EXPECT_EQ(Editor().dataStack.size(), 2u);
    EXPECT_EQ(Frame().BuiltTab, 0);
}

TEST_F(PaneEditorFrame, OpeningAgainRebuildsInPlaceForTheNewPane)
{
    OpenOn(1);
    // Moves the page off its starting place, so that keeping the position can be told from placing
    // it anew.
    Editor().pos = {120.0f, 90.0f};
    dash->PaneNodes[2].Type = "Text";
    dash->SelectedPane = 2;
    Blocks::OpenDashPanePPG("Text");
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_EQ(Editor().pos, glm::vec2(120.0f, 90.0f));
    // No frame is drawn here. A page that is already built is rebuilt by the opening call, whereas
    // a new one waits for its first frame.
    EXPECT_EQ(Frame().BuiltTab, 1);
    EXPECT_EQ(Editor().nameSuffix, ": Dash, Right");
}

// ---- General tab ----

TEST(PaneEditorGeneralRules, CommittedTextsBecomeSizes)
{
    struct Pixels {
        std::string text;
        int max;
        bool taken;
        int pixels;
    };
    // Results are held between 1 and the maximum: "5000" gives 800 and "0" gives 1. Text after the
    // digits is ignored, text without digits is refused, and a number too long for an integer
    // counts as the maximum.
    const Pixels pixels[] = {{"12px", 800, true, 12}, {"5000", 800, true, 800}, {"0", 800, true, 1},
                             {"abc", 800, false, 0},  {"", 800, false, 0},      {"99999999999999999999", 640, true, 640}};
    for (const Pixels& c : pixels) {
        int got = 0;
        tarvo::test::StdoutCapture quiet;
        EXPECT_EQ(Blocks::PanePixelsFromText(c.text, c.max, got), c.taken) << c.text;
        // The output is compared just for accepted texts, so nothing is promised about it after a
        // refusal.
        if (c.taken) {
            EXPECT_EQ(got, c.pixels) << c.text;
        }
    }
    struct Percent {
        std::string text;
        bool taken;
        double percent;
    };
    // Held between 1 and 100, with decimals kept: "0.2" becomes 1 and "150" becomes 100. A second
    // decimal point or a lack of digits refuses the text, while a trailing sign is ignored.
    const Percent percents[] = {{"33.3", true, 33.3}, {"150", true, 100}, {"0.2", true, 1}, {"1.2.3", false, 0},
                                {"%", false, 0},      {".", false, 0},    {"25 %", true, 25}};
    for (const Percent& c : percents) {
        double got = 0;
        EXPECT_EQ(Blocks::PanePercentFromText(c.text, got), c.taken) << c.text;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(got, c.percent) << c.text;
        }
    }
    EXPECT_EQ(Blocks::PaneRoundedText(25.0), "25");
    EXPECT_EQ(Blocks::PaneRoundedText(0.5), ".5");
    // This is what 33.3 looks like after passing through a float. Rounding keeps such digits out
    // of the input and the stored size.
    EXPECT_EQ(Blocks::PaneRoundedText(33.29999923706), "33.3");
    EXPECT_EQ(Blocks::PanePercentNote(80.0), "Percentages add up to 80%, will act as weights.");
    // The note shows when the sum differs from 100. It stays hidden for a sum of almost nothing,
    // such as 0.05, and when the second argument is 1, even at 80.
    EXPECT_TRUE(Blocks::PanePercentNoteShown(80.0, 0));
    EXPECT_FALSE(Blocks::PanePercentNoteShown(80.0, 1));
    EXPECT_FALSE(Blocks::PanePercentNoteShown(100.0, 0));
    EXPECT_FALSE(Blocks::PanePercentNoteShown(0.05, 0));
    EXPECT_TRUE(Blocks::PanePercentNoteShown(101.0, 0));
}

TEST_F(PaneEditorGeneral, TypedSizesAreLaidOutSavedAndUndoneOneStepEach)
{
    Blocks::PropertyPage& page = OpenOn(1);
    auto& d = TabData<Blocks::DashPanePPGData_General>();
    ASSERT_EQ(d.SizeMode, 1);
    EXPECT_EQ(d.ModeLabel->text, "Fixed Size (Pixels)");
    EXPECT_EQ(d.SizeValue, "200");
    Draw();
    EXPECT_FALSE(Undo().CanUndo()) << "opening writes nothing";
    (void)page;

    struct Case {
        std::string typed;
        std::string stored;
        double width;
    };
    // The cases build on one another: "abc" is refused, so the "1" expected for it is what the
    // case before left behind.
    const Case cases[] = {{"12px", "12", 12}, {"5000", "800", 800}, {"0", "1", 1}, {"abc", "1", 1}};
    for (const Case& c : cases) {
        auto& tab = TabData<Blocks::DashPanePPGData_General>();
        ClickItem(tab.ValueInput);
        ASSERT_TRUE(tab.ValueInput->focus) << c.typed;
        // More presses than the longest text in the field has letters, so it is empty whatever the
        // last case left there.
        for (int k = 0; k < 8; ++k)
            Key(GLFW_KEY_BACKSPACE);
        Type(c.typed);
        // The typed text is taken up when the input loses the focus.
        ClickAway();
        EXPECT_EQ(dash->PaneNodes[1].WidthExp, c.stored) << c.typed;
        EXPECT_EQ(dash->PaneNodes[1].HeightExp, "*") << c.typed;
        EXPECT_DOUBLE_EQ(dash->PaneNodes[1].W, c.width) << c.typed;
        // "Right" fills what is left of the 800 pixels: 788 beside 12, and nothing at all beside
        // 800.
        EXPECT_DOUBLE_EQ(dash->PaneNodes[2].W, 800.0 - c.width) << c.typed;
    }
    EXPECT_EQ(TabData<Blocks::DashPanePPGData_General>().SizeValue, "abc") << "text without a number stays";

    // Saved at once: a fresh layout reads the last size from the file.
    CLO_Dashboard fresh(sheets->GetHSheetP("Dash"), -1);
    fresh.ChartFile = dash->ChartFile;
    fresh.Init();
    ASSERT_EQ(fresh.PaneNodes.size(), 3u);
    EXPECT_EQ(fresh.PaneNodes[1].WidthExp, "1");

    // Three edits changed the pane ("abc" changed nothing): three steps.
    Undo().Undo();
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "800");
    Undo().Undo();
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "12");
    Undo().Undo();
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "200");
    // Undo must lay the dashboard out again as well as restore the text, or the width in pixels
    // would still be the one from before.
    EXPECT_DOUBLE_EQ(dash->PaneNodes[1].W, 200.0);
    EXPECT_FALSE(Undo().CanUndo());
    Undo().Redo();
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "12");
    EXPECT_DOUBLE_EQ(dash->PaneNodes[2].W, 788.0);
}

TEST_F(PaneEditorGeneral, PercentagesAndTheirNote)
{
    // 30 and 50 add up to 80, which brings up the note from the start. The sizes are set before
    // opening, so the tab reads them as its opening state.
    dash->PaneNodes[1].WidthExp = "30%";
    dash->PaneNodes[2].WidthExp = "50%";
    dash->UpdateDim();
    OpenOn(1);
    auto* d = &TabData<Blocks::DashPanePPGData_General>();
    EXPECT_EQ(d->SizeMode, 2);
    EXPECT_EQ(d->ModeLabel->text, "Fill Perc");
    EXPECT_EQ(d->SizeValue, "30");
    EXPECT_TRUE(d->PercentRow->visible);
    EXPECT_EQ(d->PercentNote->text, "Percentages add up to 80%, will act as weights.");

    struct Case {
        std::string typed;
        std::string stored;
        std::string shown;
    };
    // The last text is refused, so the pane keeps the 100% of the case before while the field goes
    // on showing what was typed.
    const Case cases[] = {{"33.3", "33.3%", "33.3"}, {"150", "100%", "100"}, {"1.2.3", "100%", "1.2.3"}};
    for (const Case& c : cases) {
        d = &TabData<Blocks::DashPanePPGData_General>();
        ClickItem(d->ValueInput);
        for (int k = 0; k < 8; ++k)
            Key(GLFW_KEY_BACKSPACE);
        Type(c.typed);
        ClickAway();
        EXPECT_EQ(dash->PaneNodes[1].WidthExp, c.stored) << c.typed;
        EXPECT_EQ(d->SizeValue, c.shown) << c.typed;
    }
    // 100 + 50: the note shows the new sum.
    EXPECT_EQ(d->PercentNote->text, "Percentages add up to 150%, will act as weights.");

    // Expand: both sizes "*", the field read-only, and the note hidden.
    d->SizeMode = 0;
    Draw();
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "*");
    EXPECT_EQ(d->SizeValue, "Fill Available Space");
    EXPECT_TRUE(d->ValueInput->locked);
    EXPECT_FALSE(d->PercentRow->visible);
    Undo().Undo();
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "100%");

    // From expand, the percentage picture writes nothing until a value is entered.
    dash->PaneNodes[1].WidthExp = "*";
    Blocks::UpdateDashPanePPG(Editor(), "UpdateDashPane", {"Dash"});
    Draw();
    // The message may have rebuilt the tab, so the pointer is fetched again before it is used.
    d = &TabData<Blocks::DashPanePPGData_General>();
    d->SizeMode = 2;
    Draw();
    EXPECT_EQ(d->ModeLabel->text, "Fill Perc");
    EXPECT_EQ(d->SizeValue, "Fill Available Space");
    EXPECT_FALSE(d->ValueInput->locked);
    // Picking the picture unlocks the field but brings no number with it, so the pane keeps its
    // "*".
    EXPECT_EQ(dash->PaneNodes[1].WidthExp, "*");
}

TEST_F(PaneEditorGeneral, TheRootAndDividedPanesStoreNothing)
{
    // A copy of the panes by value, to compare with after the attempts below.
    const std::vector<DPaneNode> before = dash->PaneNodes;
    OpenOn(0);
    auto& d = TabData<Blocks::DashPanePPGData_General>();
    // The root has no parent to be sized in, so no mode is selected and the label and value are
    // empty.
    EXPECT_EQ(d.SizeMode, -1);
    EXPECT_EQ(d.ModeLabel->text, "");
    EXPECT_EQ(d.SizeValue, "");
    // The facts of a divided pane.
    bool axis = false;
    // The texts sit three levels down: the page's form holds the body, the body holds rows, and a
    // row holds its texts. The casts skip whatever is of another kind on the way.
    for (UILib::UIFormItem* item : Editor().form->items)
        if (auto* body = dynamic_cast<UILib::UIForm*>(item))
            for (UILib::UIFormItem* row : body->items)
                if (auto* rowForm = dynamic_cast<UILib::UIForm*>(row))
                    for (UILib::UIFormItem* text : rowForm->items)
                        if (auto* t = dynamic_cast<UILib::UIFormText*>(text))
                            axis = axis || t->text == "Division Axis";
    EXPECT_TRUE(axis);

    ClickItem(d.ValueInput);
    Type("300");
    ClickAway();
    // Choosing a mode still changes the label, so the check that follows shows that the choice was
    // noticed and yet not stored.
    d.SizeMode = 1;
    Draw();
    EXPECT_EQ(d.ModeLabel->text, "Fixed Size (Pixels)");
    // All panes are compared, because a size written to a child in place of the root would be just
    // as wrong.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(dash->PaneNodes[i].WidthExp, before[i].WidthExp) << i;
        EXPECT_EQ(dash->PaneNodes[i].HeightExp, before[i].HeightExp) << i;
    }
    EXPECT_FALSE(Undo().CanUndo());
}

// The size-mode pictures are drawn at half their size inside their buttons,
// so none reaches into the pane's facts above or the value row below.
TEST_F(PaneEditorGeneral, TheSizePicturesStayInsideTheirButtons)
{
    OpenOn(1);
    UILib::UIFormSelButtonRow* modes = nullptr;
    for (UILib::UIFormItem* item : Editor().form->items)
        if (auto* body = dynamic_cast<UILib::UIForm*>(item))
            for (UILib::UIFormItem* row : body->items)
                if (auto* found = dynamic_cast<UILib::UIFormSelButtonRow*>(row))
                    modes = found;
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(modes->Count(), 3);
    for (int i = 0; i < modes->Count(); ++i) {
        auto* button = dynamic_cast<UILib::UIFormSelImageButton*>(modes->Button(i));
        ASSERT_NE(button, nullptr) << i;
        // Where the picture is drawn, against the box the button gives it.
        const ImRect box(0.0f, 0.0f, button->image.dim.x, button->image.dim.y);
        const ImRect drawn = button->image.GetImageRect(box);
        // The pictures are 139 by 144, so half size is 69.5 by 72. The margin of 0.01 allows for
        // float rounding, here and at the edges below.
        EXPECT_NEAR(drawn.GetWidth(), 139.0f / 2.0f, 0.01f) << "picture " << i;
        EXPECT_NEAR(drawn.GetHeight(), 144.0f / 2.0f, 0.01f) << "picture " << i;
        EXPECT_GE(drawn.Min.x, box.Min.x - 0.01f) << "picture " << i;
        EXPECT_GE(drawn.Min.y, box.Min.y - 0.01f) << "picture " << i;
        EXPECT_LE(drawn.Max.x, box.Max.x + 0.01f) << "picture " << i;
        EXPECT_LE(drawn.Max.y, box.Max.y + 0.01f) << "picture " << i;
    }
}

} // namespace
} // namespace pages_test
