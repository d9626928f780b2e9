// Right-click menus: routing by exact menu name, the add-sheet and sheet-tab
// menus, and the menu pop-up's size, placement and clicks in the harness.
#include "interaction/layer/TabBarFixture.h"

#include "interaction/layer/Block_ContextMenu.h"
#include "ui/widgets/UIWidgets.h"

using namespace tabbar_test;

namespace {

// Checks right-click menus from two sides. Some tests hand a menu name and item straight to the
// processing functions and look at the outcome; others run overlay frames with mouse events and
// look at where the pop-up lies and what a click on it does. Messages for the panes end up as text
// lines in a list the fixture owns, while changes to sheets are read from the saved tab list after
// a further frame. The pop-up is drawn only while focus 21 is held, so a test must gain that focus
// before it measures or clicks the menu.
class ContextMenus : public TabBarTest {
protected:
    void SetUp() override
    {
        TabBarTest::SetUp();
        Blocks::SetPaneMessageSink([this](const std::string& target, const std::string& message,
                                          const std::vector<std::string>& args) {
            // Each argument gets its own brackets, so an item with spaces that was split up would
            // show as several pairs.
            std::string line = target + " " + message;
            for (const std::string& a : args)
                line += " [" + a + "]";
            paneMessages.push_back(line);
        });
    }
    void TearDown() override
    {
        // The sink captures this fixture; left installed, a later message would write into a
        // destroyed list.
        Blocks::SetPaneMessageSink(nullptr);
        TabBarTest::TearDown();
    }
    // A frame of the overlay: the tab bar, then the menu while it has the focus.
    ImDrawData* Overlay(const std::vector<UiEvent>& events = {})
    {
        // The focus is asked for after the tab bar has drawn, so a change the bar makes counts in
        // the same frame.
        ImDrawData* data = harness->Frame(events, [this] {
            hub->PreRenderSetup();
            Bar().Draw(W, H);
            if (Focus().HasFocus(21))
                Blocks::DrawContextMenu(W, H);
        });
        tarvo::test::StdoutCapture quiet;
        hub->PostRenderSetup();
        return data;
    }
    ImRect MenuRect() const
    {
        // The four values are two corners, left, top, right and bottom, not a position and a size.
        const auto& r = hub->ContextMenuRect;
        return ImRect(r[0], r[1], r[2], r[3]);
    }
    std::vector<std::string> paneMessages;
};

TEST_F(ContextMenus, PaneMenusGoToThePanesByExactNameWithTheItemAsTheOneArgument)
{
    // Only the first two names match. The third differs in the case of its last letter, the fourth
    // is all lower case; comparing the whole list also proves that these and the unknown name sent
    // nothing.
    Blocks::ProcessContextClick("WS_RClickSpreadsheet", "Paste (Values Only)");
    Blocks::ProcessContextClick("DF_OutputContextMenu", "Clear Output");
    Blocks::ProcessContextClick("WS_RClickSpreadsheeT", "Copy");
    Blocks::ProcessContextClick("ws_rclickspreadsheet", "Copy");
    Blocks::ProcessContextClick("Unknown", "Copy");
    EXPECT_EQ(paneMessages, (std::vector<std::string>{"TUI WS_RClickSpreadsheet [Paste (Values Only)]",
                                                      "TUI DF_OutputContextMenu [Clear Output]"}));
}

TEST_F(ContextMenus, NewSpreadsheetSwitchesTheToolbarAndAddsAWorksheet)
{
    MakeTabs({"S1"});
    // Starting in another mode keeps the check below from passing without a switch.
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Blocks::ProcessContextClick("AddPlusOptions", "New Spreadsheet");
    Draw();
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarSpreadsheet);
    ASSERT_EQ(Saved().TabNames.size(), 2u);
    EXPECT_EQ(Saved().TIndex, 1) << "the new sheet is shown";
    EXPECT_EQ(sheets->GetTabType(Saved().TabNames[1]), 0);
}

TEST_F(ContextMenus, TabMenuDeletesAndDuplicatesTheActiveTabs)
{
    MakeTabs({"S1", "S2", "S3", "S4"});
    // S4 stays inactive, so three of four sheets are copied: 4 + 3 = 7.
    for (int i : {0, 1, 2})
        Bar().AddActiveTab(i, 0, false);
    Blocks::ProcessRClickTabOptions("Duplicate");
    Draw();
    EXPECT_EQ(Saved().TabNames.size(), 7u);
    EXPECT_EQ(Bar().GetActiveTabNames().size(), 3u) << "the copies come out active";

    // Delete asks first and deletes nothing until the answer: No keeps the
    // sheets and their tabs active, Yes deletes them all.
    Bar().ClearActiveTabs();
    // Duplicating left the copies active, so the selection is cleared and set again to the
    // originals S1 to S3.
    for (int i : {0, 1, 2})
        Bar().AddActiveTab(i, 0, false);
    const auto deleteAndAnswer = [&](bool yes) {
        Blocks::ProcessRClickTabOptions("Delete");
        Draw();
        EXPECT_TRUE(Focus().HasFocus(30, "DeleteSheets"));
        EXPECT_EQ(hub->ErrorText, "Delete the sheets \"S1\", \"S2\", \"S3\"? This cannot be undone.");
        EXPECT_EQ(Saved().TabNames.size(), 7u) << "nothing is deleted before the answer";
        EXPECT_EQ(sheets->GetTabType("S1"), 0);
        // The copy keeps the function alive while it runs, whatever the answer does to the hub's
        // own member.
        const std::function<void(bool)> answer = hub->ErrorMessageCallback;
        answer(yes);
        // The pop-up isn't drawn here, so the question is closed by hand; the next call then
        // starts without one.
        hub->ClearErrorMessage();
        Focus().RevertToPane(30);
        Draw();
    };
    // No comes first because it leaves the same selection for Yes, which then takes 7 sheets down
    // to 4.
    deleteAndAnswer(false);
    EXPECT_EQ(Saved().TabNames.size(), 7u);
    EXPECT_EQ(Bar().GetActiveTabNames().size(), 3u) << "the tabs stay active after No";
    deleteAndAnswer(true);
    EXPECT_EQ(Saved().TabNames.size(), 4u);
    EXPECT_TRUE(Bar().activeTabIndices.empty());
    EXPECT_EQ(sheets->GetTabType("S1"), -1);
    EXPECT_EQ(sheets->GetTabType("S2"), -1);
}

// A single sheet is named in the question; without active tabs nothing is asked.
TEST_F(ContextMenus, TabMenuDeleteNamesTheOneSheetItDeletes)
{
    MakeTabs({"S1", "S2"});
    Blocks::ProcessRClickTabOptions("Delete");
    EXPECT_FALSE(Focus().HasFocus(30)) << "no active tab, no question";
    Bar().AddActiveTab(1, 0, false);
    Blocks::ProcessRClickTabOptions("Delete");
    ASSERT_TRUE(Focus().HasFocus(30, "DeleteSheets"));
    EXPECT_EQ(hub->ErrorText, "Delete the sheet \"S2\"? This cannot be undone.");
    hub->ErrorMessageCallback(true);
    Draw();
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"S1"}));
}

TEST_F(ContextMenus, RightClickRenameThroughThePopUpLeavesTheRenameFocus)
{
    MakeTabs({"S1", "S2"});
    const glm::vec2 tab = TabCentre(0, 1);
    Overlay({UiEvent::Move(tab.x, tab.y), UiEvent::ButtonDown(1)});
    Overlay({UiEvent::ButtonUp(1)});
    ASSERT_TRUE(Focus().HasFocus(21, "RClickTabOptions"));
    Overlay();
    const ImRect menu = MenuRect();
    // Three rows of 22 pixels; the point below skips one row and goes half a row, 11, into the
    // second.
    EXPECT_FLOAT_EQ(menu.GetHeight(), 66.0f) << "three choices";
    EXPECT_LE(menu.Max.y, H - 30) << "fitted inside the window";
    // "Rename" is the second choice.
    const glm::vec2 rename{menu.Min.x + 30, menu.Min.y + 22 + 11};
    Overlay({UiEvent::Move(rename.x, rename.y)});
    // The press alone makes the choice; no release is sent before the checks.
    Overlay({UiEvent::ButtonDown(0)});
    EXPECT_TRUE(Focus().HasFocus(71, "TabRename"));
    EXPECT_EQ(hub->TabRenameText, "S2");
}

TEST_F(ContextMenus, MenusFitInsideTheWindowAndHeadingsCannotBeChosen)
{
    Focus().SetFocus(21, "Test");
    std::string chosen;
    UILib::UISetContextMenu("Test", {"First", "----", ">Heading", "Second"},
                            [&](std::string item) { chosen = item; });
    Overlay({UiEvent::Move(W - 10, 100)});
    const ImRect menu = MenuRect();
    // Three rows of 22 plus 10 for the separator.
    EXPECT_FLOAT_EQ(menu.GetHeight(), 76.0f);
    EXPECT_FLOAT_EQ(menu.Max.x, W - 30) << "moved left to stay 30 pixels inside";
    // Clicking the heading chooses nothing; the second choice answers the callback.
    Overlay({UiEvent::Move(menu.Min.x + 30, menu.Min.y + 22 + 10 + 11), UiEvent::ButtonDown(0)});
    // The release makes the next button-down a new press.
    Overlay({UiEvent::ButtonUp(0)});
    EXPECT_EQ(chosen, "");
    EXPECT_FLOAT_EQ(MenuRect().Min.x, menu.Min.x) << "the menu stays where it first fitted";
    // The second choice spans 54 to 76 below the top, so its centre is at 65.
    Overlay({UiEvent::Move(menu.Min.x + 30, menu.Min.y + 22 + 10 + 22 + 11), UiEvent::ButtonDown(0)});
    EXPECT_EQ(chosen, "Second");
    EXPECT_FALSE(Focus().HasFocus(21));
}

} // namespace
