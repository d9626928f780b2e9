// The Help, Task Manager and Find & Replace pages drawn in the headless
// harness.
#include "pages/frame/PagesFixture.h"

#include <chrono>
#include <thread>

#include "app/TUI_PaneBase.h"
#include "core/system/FileLib.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/sheet/FindReplacePage.h"
#include "pages/app/GlobalSettingsPage.h"
#include "pages/frame/HelpPage.h"
#include "pages/app/TaskManagerPage.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/text/UITextKeys.h"

namespace pages_test {
namespace {

using Blocks::PropertyPage;

// Drives three kinds of page through fixtures built on PagesTest: a test opens a page, calls
// Draw() to run a frame, then reads the page's form and the data object at the back of its
// dataStack, or clicks at computed centres. The Help tests replace the program launcher and the
// clipboard writer with recorders. The Task Manager tests fill the shared process list by hand,
// and the Find & Replace tests install a SheetManager and show a pane first. State that outlives a
// fixture, such as this string, is reset around the tests; it sits at namespace scope because the
// clipboard hook captures nothing.
std::string clipboard;

// ---- Help ---------------------------------------------------------------------------

class HelpPages : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        previous = FLib::SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv.empty() ? "" : argv.back());
            return 0;
        });
        // The string outlives the fixture, so text from an earlier test would otherwise still be
        // there.
        clipboard.clear();
        UILib::UISetClipboardHooks(nullptr, [](const char* text) { clipboard = text; });
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        // The recorder captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        FLib::SetLauncher(previous);
        UILib::UISetClipboardHooks(nullptr, nullptr);
    }
    // Gives null both when the page has no data and when the topic shown is of another type, so
    // tests use it to ask which topic is up. The cast to the shared base comes first because
    // dynamic_cast needs a polymorphic type to start from.
    template <class T> T* Top()
    {
        PropertyPage& page = Page("Help");
        return page.dataStack.empty() ? nullptr
                                      : dynamic_cast<T*>(static_cast<Blocks::HelpPPGData_Base*>(page.dataStack.back()));
    }
    AppCore::ProgramLauncher previous;
    std::vector<std::string> launched;
};

TEST_F(HelpPages, MainHelpFitsItsContentAndAnUnknownTopicShowsIt)
{
    ASSERT_TRUE(Blocks::OpenPageByName("Help", "No Such Topic"));
    Draw();
    PropertyPage& page = Page("Help");
    // The suffix keeps the name that was asked for even though the main topic is what gets shown.
    EXPECT_EQ(page.nameSuffix, ": No Such Topic");
    EXPECT_EQ(page.pos, glm::vec2(210.0f, 145.0f));
    ASSERT_NE(Top<Blocks::HelpPPGData_Main>(), nullptr);
    // A framed page adds 20 in height above its form, so the fitted size is the form's own size
    // plus that strip. The next check keeps a fixed 380 by 310 from passing.
    EXPECT_EQ(page.size, page.form->GetAutoDim() + glm::vec2(0.0f, 20.0f));
    EXPECT_NE(page.size, glm::vec2(380.0f, 310.0f));
    bool graphicsRow = false;
    for (UILib::UIFormItem* item : page.form->items)
        if (item->kind == UILib::UIFormKindLabeledText) {
            auto* row = static_cast<UILib::UIFormLabeledText*>(item);
            graphicsRow = graphicsRow || row->label.text == "Graphics API:";
        }
    EXPECT_TRUE(graphicsRow);

    // An empty topic reuses the open page: there is still one Help page, and its suffix is
    // cleared.
    Blocks::OpenHelpPPG("");
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Help").size(), 1u);
    EXPECT_EQ(Page("Help").nameSuffix, "");
}

TEST_F(HelpPages, LinksOpenTheirAddressAndTheMailboxGoesToTheClipboard)
{
    Blocks::OpenHelpPPG("");
    Draw();
    auto* d = Top<Blocks::HelpPPGData_Main>();
    ASSERT_NE(d, nullptr);
    // The flags are set by hand, as a click on the link would, and the handler is called directly.
    // Each flag is cleared before the next is set, so every call sees one link.
    d->documentationClicked = true;
    Blocks::h_EventsHelpPPG_Main(Page("Help"));
    d->documentationClicked = false;
    d->playlistClicked = true;
    Blocks::h_EventsHelpPPG_Main(Page("Help"));
    d->playlistClicked = false;
    d->supportClicked = true;
    Blocks::h_EventsHelpPPG_Main(Page("Help"));
    // Comparing the whole list also proves that the support click launched nothing; its text shows
    // up in the clipboard alone.
    EXPECT_EQ(launched, (std::vector<std::string>{Blocks::HelpSettings().documentation, Blocks::HelpSettings().playlist}));
    EXPECT_EQ(clipboard, Blocks::HelpSettings().support);
}

TEST_F(HelpPages, SwitchingTopicKeepsThePlaceAndTheRevealRunsItsFrames)
{
    Blocks::OpenHelpPPG("");
    Draw();
    // Copied by value, since the page is about to change topic and the old place must still be
    // known.
    const glm::vec2 at = Page("Help").pos;
    Blocks::OpenHelpPPG("Chart Reveal");
    Draw();
    PropertyPage& page = Page("Help");
    EXPECT_EQ(page.pos, at);
    EXPECT_EQ(page.size, glm::vec2(395.0f, 300.0f));
    EXPECT_EQ(page.nameSuffix, ": Chart Reveal");
    EXPECT_TRUE(window.HasPoller(Blocks::kHelpPoll));
    auto* reveal = Top<Blocks::HelpPPGData_ChartReveal>();
    ASSERT_NE(reveal, nullptr);
    // The same topic again changes nothing.
    Blocks::OpenHelpPPG("Chart Reveal");
    // An equal pointer shows that the data object was kept, so the animation does not start over.
    EXPECT_EQ(Top<Blocks::HelpPPGData_ChartReveal>(), reveal);
    EXPECT_EQ(page.UpdateFunction(page, "Change Help", {}), 2);
    EXPECT_EQ(Top<Blocks::HelpPPGData_ChartReveal>(), reveal);

    // Moving the last step 250 ms into the past gets beyond the 200 ms interval without sleeping,
    // so the next Draw() advances frame 0 to 1.
    reveal->lastFrame -= std::chrono::milliseconds(250);
    Draw();
    EXPECT_EQ(reveal->frame, 1);
    Draw(); // within 200 ms: no step
    EXPECT_EQ(reveal->frame, 1);
    // Frame 8 is the last of nine, so one more step wraps to 0.
    reveal->frame = 8;
    reveal->lastFrame -= std::chrono::milliseconds(250);
    Draw();
    EXPECT_EQ(reveal->frame, 0);

    // The picture is a 3 by 3 grid: 1425 / 3 = 475 and 975 / 3 = 325 per cell. Each region starts
    // 4 inside its cell and is 6 smaller than it, so frame 4, the middle cell, starts at 475 + 4 =
    // 479 and 325 + 4 = 329 and measures 469 by 319.
    const std::pair<int, glm::vec4> regions[] = {{0, {4, 4, 469, 319}}, {4, {479, 329, 469, 319}},
                                                 {8, {954, 654, 469, 319}}};
    for (const auto& [frame, region] : regions)
        EXPECT_EQ(Blocks::RevealFrameRegion(frame, {1425.0f, 975.0f}), region) << frame;

    Blocks::OpenHelpPPG("");
    Draw();
    EXPECT_FALSE(window.HasPoller(Blocks::kHelpPoll));
    EXPECT_NE(Top<Blocks::HelpPPGData_Main>(), nullptr);
}

// ---- Task Manager -------------------------------------------------------------------

class TaskManager : public PagesTest {
protected:
    // Looks the page up afresh on each call. The page must be open with data on its stack, since
    // back() on an empty stack is undefined.
    Blocks::TaskManagerPPGData& Data()
    {
        PropertyPage& page = Page("Tarvo Task Manager");
        return *static_cast<Blocks::TaskManagerPPGData*>(page.dataStack.back());
    }
    void TearDown() override
    {
        // The process list is shared by all tests in the program, so entries left here would
        // appear as rows in the next one.
        Blocks::TaskManagerProcesses().clear();
        PagesTest::TearDown();
    }
};

TEST_F(TaskManager, StopWithoutProcessesNamesNone)
{
    Blocks::OpenTaskManagerPPG();
    Draw();
    PropertyPage& page = Page("Tarvo Task Manager");
    EXPECT_EQ(page.pos, glm::vec2(200.0f, 125.0f));
    EXPECT_TRUE(window.HasPoller(Blocks::kTaskManagerPoll));
    page.pos = {60.0f, 60.0f};
    Blocks::OpenTaskManagerPPG();
    EXPECT_EQ(Blocks::GetPpgIndexes("Tarvo Task Manager").size(), 1u);
    EXPECT_TRUE(Data().rows.empty());

    // The button row is the last item of the form: spacer, Stop, spacer, Restart.
    auto* buttons = static_cast<UILib::UIForm*>(Page("Tarvo Task Manager").form->items.back());
    ASSERT_GE(buttons->items.size(), 4u);
    // The captures start just before the clicks, so what opening and drawing print is not
    // compared.
    tarvo::test::DebugTraceCapture traces;
    tarvo::test::StdoutCapture out;
    Click(Centre(Page("Tarvo Task Manager"), {Page("Tarvo Task Manager").form, buttons, buttons->items[1]}));
    Click(Centre(Page("Tarvo Task Manager"), {Page("Tarvo Task Manager").form, buttons, buttons->items[3]}));
    // With no row to select, both buttons report the sheet as NONE. The text goes to the debug
    // trace, and stdout stays empty.
    EXPECT_EQ(traces.Text(),
              "Clicked process STOP on sheet NONE selected\nClicked process RESTART on sheet NONE selected\n");
    EXPECT_EQ(out.Text(), "");
}

TEST_F(TaskManager, RowsFollowTheEntriesAndKeepTheSelectedTab)
{
    Blocks::OpenTaskManagerPPG();
    Draw();
    Blocks::TaskManagerProcesses() = {{"Sheet1", "Import", "Running"}, {"Data2", "Filter", "Waiting"}};
    bool relayout = false;
    Data().UpdateTMProcesses(relayout, true);
    EXPECT_TRUE(relayout);
    ASSERT_EQ(Data().rows.size(), 2u);
    EXPECT_EQ(Data().rows[1]->columns, (std::vector<std::string>{"Data2", "Filter", "Waiting"}));
    // Row 1 is the second entry, and the selected process is named by its first column, the sheet.
    Data().selectedRow = 1;
    EXPECT_EQ(Data().GetSelectedProcess(), "Data2");
    Data().UpdateTMProcesses(relayout, false);
    EXPECT_EQ(Data().previousRow, 1);
    Blocks::TaskManagerProcesses().clear();
    // selectedRow was set to 1 and the list is now empty; the lookup must answer with an empty
    // name and not index a row that is gone.
    Data().UpdateTMProcesses(relayout, true);
    EXPECT_TRUE(Data().rows.empty());
    EXPECT_EQ(Data().GetSelectedProcess(), "");
}

TEST_F(TaskManager, CalibrationTabShowsTenRowsOrNoData)
{
    EXPECT_TRUE(Blocks::CalibrationRows(false, {}).empty());
    // A count of zero reads "n/a", a small one is printed as it is, and 250000 goes through the
    // comma formatter, which is called here too so the test does not fix the separator itself.
    std::vector<uint32_t> counts(10, 0);
    counts[0] = 250000;
    counts[9] = 7;
    const auto rows = Blocks::CalibrationRows(true, counts);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].first, "Sort (numeric)");
    EXPECT_EQ(rows[1].second, "n/a");
    EXPECT_EQ(rows[9].second, "7");
    EXPECT_EQ(rows[0].second, Blocks::FormatWithCommas<unsigned int>(250000));

    Blocks::OpenTaskManagerPPG();
    Draw();
    // wantedTab is only a request; shownTab tells which tab has really been built after the draws.
    // The process rows' form is null while the calibration tab is up, but the poller keeps
    // running.
    Data().wantedTab = 1;
    Draw();
    Draw();
    PropertyPage& page = Page("Tarvo Task Manager");
    EXPECT_EQ(page.subjectIndex, 1);
    EXPECT_EQ(Data().shownTab, 1);
    EXPECT_EQ(Data().rowsForm, nullptr);
    EXPECT_TRUE(window.HasPoller(Blocks::kTaskManagerPoll));
}

TEST_F(TaskManager, GlobalSettingsButtonOpensItInPlaceOfItself)
{
    Blocks::OpenSettingsPPG();
    Draw();
    auto* d = static_cast<Blocks::SettingsPPGData*>(Page("Global Settings").dataStack.back());
    EXPECT_EQ(Blocks::SettingsButtonColumns(200.0f, 97.0f, 1), 1);
    EXPECT_EQ(Blocks::SettingsButtonColumns(100.0f, 97.0f, 1), 1);
    // A width of 400 has room for four columns of 97 (388), yet the answer is 3, the number of
    // buttons passed in.
    EXPECT_EQ(Blocks::SettingsButtonColumns(400.0f, 97.0f, 3), 3);
    ASSERT_NE(d->ButtonGrid, nullptr);
    PropertyPage& page = Page("Global Settings");
    Click(Centre(page, {page.form, d->ButtonGrid, d->ButtonGrid->items[0]}));
    EXPECT_LT(Blocks::GetPpgIndex("Global Settings"), 0);
    EXPECT_GE(Blocks::GetPpgIndex("Tarvo Task Manager"), 0);
}

// ---- Find & Replace -----------------------------------------------------------------

class FindReplace : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The manager is installed on the hub, which the base SetUp has to provide first.
        sheets = &Blocks::SheetManager::Install(*hub);
        pane.UpdateDimensions(0.0f, 120.0f, 500.0f, 400.0f);
    }
    void TearDown() override
    {
        // The visible tab holds a pointer to pane, a member of this fixture, so it is dropped
        // before the fixture goes away.
        sheets->ClearVisibleTabs();
        PagesTest::TearDown();
    }
    Blocks::CTRLMenuPPGData& Data()
    {
        return *static_cast<Blocks::CTRLMenuPPGData*>(Page("Find & Replace").dataStack.back());
    }
    // Adds up the positions from the page down through form, row and first column to the button.
    // No 20 for a title strip is added, because this page is unframed. Tests call it again before
    // each click, since toggling changes the layout.
    glm::vec2 CollapserCentre()
    {
        PropertyPage& page = Page("Find & Replace");
        UILib::UIFormCollapserButton* c = Data().collapser;
        glm::vec2 at = page.pos;
        UILib::UIForm* row = static_cast<UILib::UIForm*>(page.form->items[0]);
        UILib::UIForm* columnA = static_cast<UILib::UIForm*>(row->items[0]);
        at += page.form->pos + row->pos + columnA->pos + c->pos;
        return at + c->dim * 0.5f;
    }
    Blocks::SheetManager* sheets = nullptr;
    AppCore::TUI_PaneBase pane;
};

TEST_F(FindReplace, OpensOnlyBesideAVisibleDataSheet)
{
    Blocks::OpenCTRLMenuPPG(false);
    EXPECT_LT(Blocks::GetPpgIndex("Find & Replace"), 0);
    sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, &pane);
    Blocks::OpenCTRLMenuPPG(false);
    Draw();
    PropertyPage& page = Page("Find & Replace");
    EXPECT_FALSE(page.framed);
    // The right edge meets the window's (W - 600 plus a width of 600), and the top matches the
    // pane's 120.
    EXPECT_EQ(page.pos, glm::vec2(W - 600.0f, 120.0f));
    EXPECT_EQ(page.size, glm::vec2(600.0f, 52.0f));
    EXPECT_EQ(Data().resultLabel->text, "No results");
    EXPECT_FALSE(Data().collapser->open);
    EXPECT_EQ(Data().collapser->marginTopText, "20");
    // Other messages pass on to the pages after it.
    EXPECT_EQ(page.UpdateFunction(page, "DispatchSheetSelection", {}), 0);
}

TEST_F(FindReplace, CollapserMovesTheBottomEdgeByARow)
{
    sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, &pane);
    Blocks::OpenCTRLMenuPPG(true);
    Draw();
    // The replace row accounts for 94 - 52 = 42 of the height, which is what each click on the
    // collapser takes away or gives back.
    EXPECT_EQ(Page("Find & Replace").size.y, 94.0f);
    EXPECT_EQ(Data().collapser->marginTopText, "40");
    Click(CollapserCentre());
    EXPECT_EQ(Page("Find & Replace").size.y, 52.0f);
    EXPECT_EQ(Data().collapser->marginTopText, "21");
    EXPECT_FALSE(Data().replaceShown);
    Draw();
    Click(CollapserCentre());
    EXPECT_EQ(Page("Find & Replace").size.y, 94.0f);
    EXPECT_EQ(Data().collapser->marginTopText, "42");
    EXPECT_TRUE(Data().replaceShown);
}

TEST_F(FindReplace, CloseButtonClosesAndAnActionDoesNot)
{
    sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, &pane);
    Blocks::OpenCTRLMenuPPG(false);
    Draw();
    // The find row: input, spacer, two toggles, spacer, label, spacer, two
    // actions, the third toggle and the close button.
    PropertyPage& page = Page("Find & Replace");
    auto* row = static_cast<UILib::UIForm*>(page.form->items[0]);
    auto* columnB = static_cast<UILib::UIForm*>(row->items[1]);
    auto* find = static_cast<UILib::UIForm*>(columnB->items[1]);
    // Centre() counts the title strip of a framed page, so the 20 is taken off again here.
    const glm::vec2 unframed{0.0f, -20.0f};
    // Counting from 0 through the row listed above, items 5 and 6 are the label and a spacer, 7 is
    // the first action, 9 the third toggle and 10 the close button. Both points are worked out
    // before the first click.
    const glm::vec2 action = Centre(page, {page.form, row, columnB, find, find->items[7]}) + unframed;
    const glm::vec2 close = Centre(page, {page.form, row, columnB, find, find->items[10]}) + unframed;
    Click(action);
    EXPECT_GE(Blocks::GetPpgIndex("Find & Replace"), 0);
    Click(close);
    EXPECT_LT(Blocks::GetPpgIndex("Find & Replace"), 0);
}

} // namespace
} // namespace pages_test
