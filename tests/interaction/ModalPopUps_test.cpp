// The modal pop-up dispatch in the headless harness: which pop-up each focus
// id draws, the exit question before any focus, nothing under a modal level
// above 90, the generic error box and its OK, and the pack progress box that
// closes itself and tells the pages when the job is done.
#include "interaction/PopUpFixture.h"

#include "core/ch_ThreadPool.h"
#include "interaction/Block_Modal_Popups.h"
#include "ui/core/UIWidgets.h"

using namespace tabbar_test;

namespace {

class ModalPopUps : public PopUpTest {};

TEST_F(ModalPopUps, EachFocusDrawsItsPopUp)
{
    hub->PackProgress = 0.5f;
    struct Case {
        int focus;
        const char* name;
        int colour; // a colour only that pop-up draws here
    };
    const Case cases[] = {
        {28, "PopUp_GenericError", 0x228BC5},   // the OK button
        {29, "PopUp_PackingProject", 0x286FFF}, // the progress bar
        {31, "PopUp_UnPackProject", 0x286FFF},
        {21, "Test", 0xAAAAAA},                 // the menu's outline
    };
    UILib::UISetContextMenu("Test", {"One"});
    for (const Case& c : cases) {
        Focus().ClearFocus();
        ASSERT_TRUE(Focus().SetFocus(c.focus, c.name)) << c.focus;
        EXPECT_TRUE(Drew(PopUps(), c.colour)) << c.focus;
    }
    // A pane focus and the colour picker draw no pop-up.
    for (int focus : {1, 47}) {
        Focus().ClearFocus();
        Focus().SetFocus(focus, "Quiet");
        EXPECT_TRUE(UiHarness::Commands(PopUps()).empty()) << focus;
    }
}

TEST_F(ModalPopUps, TheExitQuestionComesBeforeAnyFocus)
{
    Focus().SetFocus(28, "PopUp_GenericError");
    hub->ErrorTitle = "Title";
    hub->ErrorText = "Body";
    window.closeState = 1;
    const ImDrawData* data = PopUps();
    EXPECT_TRUE(Drew(data, 0xFFFFFF));
    // Only the exit question's primary buttons and title bar are blue; the
    // error box would also dim the window in 0xE3F3FA.
    bool dimmed = false;
    for (const auto& command : UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            dimmed |= (v.col & 0x00FFFFFF) == IM_COL32(0xE3, 0xF3, 0xFA, 0);
    EXPECT_FALSE(dimmed);
    window.closeState = 0;
}

TEST_F(ModalPopUps, GenericErrorShowsOverTheLastPaneAndOKGivesTheFocusBack)
{
    Focus().SetFocus(1, "WorkSheetA");
    Focus().SetFocus(21, "Menu");
    Blocks::SetupGenericErrorDialog("Tab Name Error", "Not valid");
    EXPECT_TRUE(Focus().HasFocus(28, "PopUp_GenericError"));
    EXPECT_EQ(hub->ErrorTitle, "Tab Name Error");
    // OK: the rightmost button of the 400 x 145 box.
    const float x = 0.5f * (W - 400), y = 0.4f * (H - 145);
    PopUps({UiEvent::Move(x + 321 + 35, y + 145 - 34 + 12)});
    PopUps({UiEvent::ButtonDown(0)});
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA")) << "back to the pane, not to the menu";
}

TEST_F(ModalPopUps, PackProgressClosesWhenTheJobIsDone)
{
    Focus().SetFocus(1, "WorkSheetA");
    Focus().SetFocus(29, "PopUp_PackingProject");
    hub->PackDone = false;
    PopUps();
    EXPECT_TRUE(Focus().HasFocus(29));
    hub->PackDone = true;
    PopUps();
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA"));
    bool told = false;
    while (pool->GetMsgCount() > 0) {
        const AppCore::AppMessage m = pool->GetNextMsg();
        told |= m.Target == "PPG" && m.Command == "PackingDone" && m.Args == std::vector<std::string>{""};
    }
    EXPECT_TRUE(told);
}

} // namespace
