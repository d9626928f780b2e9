// Keyboard and mouse focus arbitration: weights, reverting to the previous
// focus and to the last pane, pollers, the click rules, and the frame-start
// rules for Escape, combo lists and open context menus.
#include <gtest/gtest.h>

#include <cfloat>

#include "InteractionFixture.h"
#include "interaction/layer/FocusManager.h"
#include "ui/widgets/UICombo.h"

namespace interaction_test {
namespace {

using Blocks::FocusManager;

struct Taken {
    int type;
    const char* name;
    bool accepted;
    int typeAfter;
    int weightAfter;
};

TEST(FocusArbitration, SetFocusTakesOnlyWhenNotOutweighed)
{
    FocusManager fm;
    const Taken steps[] = {
        {6, "NoRow", false, 0, 0},              // a type without a row never wins, even over nothing
        {1, "WS_A", true, 1, 10},               // a worksheet pane
        {7, "HelpPPG", true, 7, 10},            // a page form beside the pane: equal weight
        {21, "WS_RClickSpreadsheet", true, 21, 90},
        {7, "HelpPPG", false, 21, 90},          // a page cannot take focus from an open menu
        {58, "DragTab", false, 21, 90},         // nor can a drag
        {28, "PopUp_GenericError", true, 28, 90},
        {900, "FM ESCAPE", true, 900, 99},
        {28, "PopUp_GenericError", false, 900, 99},
        {1000, "Exit", true, 1000, 100},
        {900, "FM ESCAPE", false, 1000, 100},
    };
    for (const Taken& s : steps) {
        SCOPED_TRACE(std::string("SetFocus ") + std::to_string(s.type) + " " + s.name);
        EXPECT_EQ(fm.SetFocus(s.type, s.name), s.accepted);
        EXPECT_EQ(fm.GetFocusType(), s.typeAfter);
        EXPECT_EQ(fm.GetFocusWeight(), s.weightAfter);
    }
    EXPECT_EQ(fm.GetLastPaneType(), 1) << "the worksheet was the last pane-flagged focus left";
    EXPECT_EQ(fm.GetLastPaneName(), "WS_A");
}

TEST(FocusArbitration, RetakingTheSameFocusChangesNothing)
{
    FocusManager fm;
    fm.SetFocus(1, "WS_A");
    fm.SetFocus(2, "DF_A");
    fm.PostRenderSetup();
    fm.PostRenderSetup();
    ASSERT_EQ(fm.GetFocusFrameCount(), 2);
    EXPECT_TRUE(fm.SetFocus(2, "DF_A"));
    EXPECT_EQ(fm.GetFocusFrameCount(), 2);
    fm.RevertFocus();
    EXPECT_TRUE(fm.HasFocus(1, "WS_A")) << "the previous focus was not overwritten by the retake";
    EXPECT_EQ(fm.GetFocusFrameCount(), 0);
}

TEST(FocusArbitration, TwoRevertsRestoreTheFirstFocusWithItsWeightAndPaneFlag)
{
    FocusManager fm;
    fm.SetFocus(12, "WS_CellInput");
    fm.SetFocus(22, "PopUp_FormulaError");
    fm.RevertFocus();
    EXPECT_TRUE(fm.HasFocus(12, "WS_CellInput"));
    EXPECT_EQ(fm.GetFocusWeight(), 10);
    EXPECT_TRUE(fm.HasInputFocus("WS_CellInput"));
    fm.RevertFocus();
    EXPECT_TRUE(fm.HasFocus(22, "PopUp_FormulaError"));
    EXPECT_EQ(fm.GetFocusWeight(), 90);
    EXPECT_EQ(fm.GetLastPaneType(), 12) << "leaving the pane-flagged cell input remembers it";
}

TEST(FocusArbitration, RevertToPaneReturnsToTheLastPane)
{
    FocusManager fm;
    fm.SetFocus(1, "WS_A");
    fm.SetFocus(2, "DF_B"); // the worksheet becomes the last pane
    fm.SetFocus(28, "PopUp_GenericError");
    EXPECT_EQ(fm.GetLastPaneName(), "DF_B");
    fm.RevertToPane(21); // no match: nothing happens
    EXPECT_TRUE(fm.HasFocus(28));
    fm.RevertToPane(28);
    EXPECT_TRUE(fm.HasFocus(2, "DF_B"));
    EXPECT_EQ(fm.GetFocusWeight(), 10);

    // From one pane to the last: the pane just left becomes the last pane.
    fm.SetFocus(1, "WS_A");
    EXPECT_EQ(fm.GetLastPaneName(), "DF_B");
    fm.RevertToPane();
    EXPECT_TRUE(fm.HasFocus(2, "DF_B"));
    EXPECT_TRUE(fm.HasFocus(2));
    EXPECT_EQ(fm.GetLastPaneName(), "WS_A");

    // A page form (pane flag 0) is not remembered.
    fm.SetFocus(7, "HelpPPG");
    fm.RevertToPane(7, "OtherPPG");
    EXPECT_TRUE(fm.HasFocus(7, "HelpPPG"));
    fm.RevertToPane(7, "HelpPPG");
    EXPECT_TRUE(fm.HasFocus(2, "DF_B"));
    EXPECT_EQ(fm.GetLastPaneName(), "DF_B") << "the pane the page form was taken from";
}

TEST(FocusArbitration, ClearFocusOnlyOnAMatch)
{
    FocusManager fm;
    fm.SetFocus(28, "PopUp_GenericError");
    fm.ClearFocus(28, "Other");
    fm.ClearFocus(21);
    EXPECT_TRUE(fm.HasFocus(28));
    fm.ClearFocus(28, "PopUp_GenericError");
    EXPECT_TRUE(fm.HasFocus(0, ""));
    EXPECT_EQ(fm.GetFocusWeight(), 0);
    EXPECT_TRUE(fm.SetFocus(1, "WS_A")) << "after a clear, a pane may take focus again";
    fm.ClearFocus();
    fm.RevertFocus();
    EXPECT_TRUE(fm.HasFocus(1, "WS_A"));
}

// A text field's focus asks only for its caret's frames (a blink poller);
// other polling types keep the window redrawing.
TEST(FocusArbitration, PollingTypesKeepTheWindowRedrawing)
{
    FocusManager fm;
    RecordingWindow window;
    fm.Connect(nullptr, &window);
    using Names = std::vector<std::string>;
    fm.SetFocus(12, "WS_CellInput");
    EXPECT_EQ(window.blinkPollers, Names{"FocusManager12"});
    EXPECT_TRUE(window.pollers.empty());
    fm.SetFocus(21, "WS_RClickSpreadsheet");
    EXPECT_TRUE(window.blinkPollers.empty());
    EXPECT_TRUE(window.pollers.empty());
    fm.RevertFocus();
    EXPECT_EQ(window.blinkPollers, Names{"FocusManager12"});
    fm.SetFocus(29, "PopUp_PackingProject");
    EXPECT_EQ(window.pollers, Names{"FocusManager29"});
    EXPECT_TRUE(window.blinkPollers.empty());
    fm.RevertToPane();
    EXPECT_EQ(window.blinkPollers, Names{"FocusManager12"});
    EXPECT_TRUE(window.pollers.empty());
    fm.ClearFocus();
    EXPECT_TRUE(window.pollers.empty());
    EXPECT_TRUE(window.blinkPollers.empty());
    EXPECT_EQ(window.forwardFrames, 6) << "every change asks for one more frame";
    fm.SetFocus(0, "");
    EXPECT_EQ(window.forwardFrames, 6) << "retaking the held focus is no change";
}

TEST(FocusArbitration, FrameCountCountsFrameEndsSinceTheLastChange)
{
    FocusManager fm;
    fm.SetFocus(21, "Menu");
    EXPECT_EQ(fm.GetFocusFrameCount(), 0);
    fm.PostRenderSetup();
    fm.PostRenderSetup();
    EXPECT_EQ(fm.GetFocusFrameCount(), 2);
    fm.SetFocus(28, "PopUp_GenericError");
    EXPECT_EQ(fm.GetFocusFrameCount(), 0);
}

TEST(MouseFocus, WeightsAndCursorQueries)
{
    FocusManager fm;
    EXPECT_FALSE(fm.SetMFocus(6, "x"));
    EXPECT_TRUE(fm.SetMFocus(50, "rowResize"));
    EXPECT_EQ(fm.GetMFocusWeight(), 80);
    EXPECT_TRUE(fm.HasCursorFocus());
    EXPECT_TRUE(fm.HasCursorFocus(50));
    EXPECT_TRUE(fm.HasCursorFocus("rowResize"));
    EXPECT_FALSE(fm.HasCursorFocus(49));
    EXPECT_FALSE(fm.SetMFocus(5, "PPG0")) << "a page hover cannot take over a resize cursor";
    EXPECT_TRUE(fm.SetMFocus(50, "rowResize")) << "the held mouse focus answers true";

    // A drag (85) outweighs the resize cursor (80): no cursor focus.
    fm.SetFocus(60, "rowResize");
    EXPECT_FALSE(fm.HasCursorFocus());
    EXPECT_FALSE(fm.SetMFocus(49, "columnResize"));
    fm.RevertToPane();
    fm.ClearMFocus(50, "other");
    EXPECT_TRUE(fm.HasMFocus(50));
    fm.ClearMFocus(50);
    EXPECT_TRUE(fm.HasMFocus(0, ""));
    EXPECT_EQ(fm.GetMFocusWeight(), 0);

    // A keyboard cursor focus also counts, when the mouse focus is not lighter.
    fm.SetFocus(53, "CornerSelect");
    fm.SetMFocus(53, "CornerSelect");
    EXPECT_TRUE(fm.HasCursorFocus("CornerSelect"));
}

TEST(MouseFocus, ClickAndMouseRulesWithoutPages)
{
    FocusManager fm;
    fm.SetFocus(1, "WS_A");
    EXPECT_TRUE(fm.ClickOK(10));
    EXPECT_TRUE(fm.MouseOK(10));
    EXPECT_FALSE(fm.PPGClickOK(0, 90)) << "no page is under the mouse";
    fm.SetFocus(21, "Menu");
    EXPECT_FALSE(fm.ClickOK(10));
    EXPECT_FALSE(fm.AnyClickOK(85));
    EXPECT_TRUE(fm.AnyClickOK(90));
    fm.SetMFocus(21, "Menu");
    EXPECT_FALSE(fm.AnyMouseOK(80));
    EXPECT_TRUE(fm.AnyMouseOK(90));
}

// ---- With the hub, the page manager and scripted input -------------------------------

using FocusFrames = InteractionTest;

TEST_F(FocusFrames, ClickOKIsRefusedOverPagesAndForAFrameOverAnOpenComboList)
{
    fm().SetFocus(1, "WS_A");
    ppgm().AddPPG("HelpPPG", true, {100, 100}, {200, 150});
    MoveTo(150, 150);
    StartFrame();
    EXPECT_FALSE(fm().ClickOK(10));
    EXPECT_FALSE(fm().MouseOK(90));
    EXPECT_TRUE(fm().PPGClickOK(0, 10));
    EXPECT_TRUE(fm().PPGMouseOK(0, 10));
    EXPECT_FALSE(fm().PPGClickOK(1, 10));
    EXPECT_TRUE(fm().AnyClickOK(10));
    EndFrame();

    MoveTo(500, 500);
    Frame([&] { EXPECT_TRUE(fm().ClickOK(10)); });

    // An open overlay combo list under the mouse blocks clicks for a frame.
    UILib::UIComboBox* box = UILib::UIAddComboBox("Zoom", 0, -1);
    UILib::UIComboInitFocus(UILib::UIComboOverlay, box, ImRect(450, 450, 600, 650), {"a", "b"});
    Frame([&] {
        EXPECT_TRUE(fm().OverComboList());
        EXPECT_FALSE(fm().ClickOK(10));
        EXPECT_FALSE(fm().MouseOK(10));
        EXPECT_TRUE(fm().AnyClickOK(10));
    });
    MoveTo(700, 500);
    Frame([&] { EXPECT_TRUE(fm().ClickOK(10)); });
    // A scaled box: the list's height shrinks with it.
    box->scale = 0.5f;
    MoveTo(500, 600);
    Frame([&] { EXPECT_TRUE(fm().ClickOK(10)); });
    UILib::UIComboExitFocus();
}

TEST_F(FocusFrames, EscapeIsASignalForOneFrame)
{
    // While a cell is being edited, Escape belongs to the editor.
    fm().SetFocus(12, "WS_CellInput");
    Press(256);
    Frame([&] { EXPECT_TRUE(fm().HasFocus(12)); });

    fm().SetFocus(28, "PopUp_GenericError");
    Press(256);
    StartFrame();
    EXPECT_TRUE(fm().HasFocus(900, "FM ESCAPE"));
    EXPECT_FALSE(fm().AnyClickOK(90)) << "the pop-up sees that it lost focus";
    EndFrame();
    EXPECT_TRUE(fm().HasFocus(0, ""));
    fm().RevertFocus();
    EXPECT_TRUE(fm().HasFocus(900, "FM ESCAPE")) << "the previous focus is the Escape signal";

    // Nothing while the exit pop-up is up.
    fm().ClearFocus();
    fm().SetFocus(1000, "Exit");
    Press(256);
    Frame([&] { EXPECT_TRUE(fm().HasFocus(1000, "Exit")); });
}

TEST_F(FocusFrames, APressOutsideAnOpenMenuClosesItAtFrameStart)
{
    fm().SetFocus(1, "WS_A");
    fm().SetFocus(21, "WS_RClickSpreadsheet");
    hub->ContextMenuRect = {100, 100, 200, 300};

    MoveTo(150, 150); // inside: the menu's own item gets the press
    Left(true);
    Frame([&] { EXPECT_TRUE(fm().HasFocus(21)); });
    Left(false);
    Frame();

    MoveTo(400, 150);
    Right(true);
    StartFrame();
    EXPECT_TRUE(fm().HasFocus(1, "WS_A"));
    EXPECT_TRUE(fm().ClickOK(10)) << "the pane under the mouse gets the same press";
    EXPECT_EQ(hub->ContextMenuRect, (std::array<float, 4>{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}));
    EndFrame();
}

TEST_F(FocusFrames, TransformBoxHoverDragAndRelease)
{
    fm().SetFocus(4, "ChartA");
    MoveTo(10, 10);
    StartFrame();
    fm().SetUITransformBBFocus(1, "TitleBB", true, false);
    EXPECT_TRUE(fm().HasMFocus(48, "TitleBB"));
    EndFrame();

    Left(true);
    StartFrame();
    fm().SetUITransformBBFocus(1, "TitleBB", true, false);
    EXPECT_TRUE(fm().HasFocus(58, "TitleBB"));
    EXPECT_FALSE(fm().HasMFocus(48));
    EndFrame();

    Left(false);
    StartFrame();
    fm().SetUITransformBBFocus(1, "TitleBB", true, false);
    EXPECT_TRUE(fm().HasFocus(4, "ChartA")) << "releasing over the body ends the drag";
    EXPECT_FALSE(fm().HasMFocus(48)) << "the drag still outweighed the hover when it was asked";
    EndFrame();
    StartFrame();
    fm().SetUITransformBBFocus(1, "TitleBB", true, false);
    EXPECT_TRUE(fm().HasMFocus(48, "TitleBB"));
    EndFrame();

    // Size locked: a corner handle takes nothing, and its hover is dropped.
    StartFrame();
    fm().SetUITransformBBFocus(3, "TitleBB", true, false);
    EXPECT_FALSE(fm().HasMFocus(51));
    EXPECT_FALSE(fm().HasMFocus(48)) << "the body's hover is cleared when the mouse is on another handle";
    fm().SetUITransformBBFocus(3, "TitleBB", false, false);
    EXPECT_TRUE(fm().HasMFocus(51, "TitleBB"));
    fm().SetUITransformBBFocus(0, "TitleBB", false, false);
    EXPECT_TRUE(fm().HasMFocus(0)) << "off the box, its cursor focus goes";
    EndFrame();

    // Position locked: the body takes no focus and a body drag of that name ends.
    fm().SetFocus(58, "TitleBB");
    StartFrame();
    fm().SetUITransformBBFocus(1, "TitleBB", false, true);
    EXPECT_TRUE(fm().HasFocus(4, "ChartA"));
    EXPECT_FALSE(fm().HasMFocus(48));
    EndFrame();

    // Off the box during a drag of that name: the drag ends.
    fm().SetFocus(61, "TitleBB");
    fm().SetUITransformBBFocus(-1, "TitleBB", false, false);
    EXPECT_TRUE(fm().HasFocus(4, "ChartA"));
}

TEST_F(FocusFrames, AWorkerRevertsThroughAMainThreadJob)
{
    fm().SetFocus(2, "DF_A");
    fm().SetFocus(35, "DF_Edit_Column");
    pool->PushMainJob(&Blocks::FocusManager::RevertToPaneOf, &fm(), Blocks::FocusDFColumnBusy);
    EXPECT_TRUE(fm().HasFocus(35));
    pool->ExecMainQueue();
    EXPECT_TRUE(fm().HasFocus(2, "DF_A"));
}

TEST_F(FocusFrames, LogFocusTracesBothFoci)
{
    fm().SetFocus(1, "WS_A");
    fm().SetMFocus(49, "columnResize");
    tarvo::test::StdoutCapture out;
    tarvo::test::DebugTraceCapture traces;
    fm().LogFocus();
    EXPECT_EQ(traces.Text(), "CURRENT FocusType: 1, FocusName: WS_A, MFocusType: 49, MFocusName: columnResize\n");
    EXPECT_EQ(out.Text(), "");
}

} // namespace
} // namespace interaction_test
