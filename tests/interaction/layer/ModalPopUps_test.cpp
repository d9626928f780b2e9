// The modal pop-up dispatch in the headless harness: which pop-up each focus
// id draws, the exit question before any focus, nothing under a modal level
// above 90, the generic error box and its OK, and the pack progress box that
// closes itself and tells the pages when the job is done.
#include "interaction/layer/PopUpFixture.h"

#include <functional>
#include <tuple>

#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_ContextMenu.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/ProjectPacking.h"
#include "ui/widgets/UIWidgets.h"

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

// Every vertex of a frame: position, colour and image.
using DrawnSignature = std::vector<std::tuple<float, float, ImU32, int>>;
DrawnSignature SignatureOf(const ImDrawData* data)
{
    DrawnSignature out;
    for (const auto& command : UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            out.emplace_back(v.pos.x, v.pos.y, v.col, command.imageIndex);
    return out;
}

TEST_F(ModalPopUps, TheDispatchDrawsExactlyThePopUpOfEachFocusId)
{
    harness->SetFrameMs(0); // spinners at the same phase in both drawings
    hub->ErrorText = "Body text";
    hub->PackDone = false;
    hub->PackProgress = 0.5f;
    hub->PopUpAnchor = {120, 61};
    hub->DataSheetPopUpAnchor = {0, 0, 200, 100};
    Blocks::PopUpData().progressTitle = "Publishing";
    Blocks::PopUpData().progressFraction = 0.5f;
    struct Row {
        int focus;
        const char* name;
        const char* popUp; // "" draws nothing
        std::function<void()> draw;
    };
    const auto wh = [](void (*f)(float, float)) { return [f] { f(W, H); }; };
    const Row rows[] = {
        {21, "RClickTabOptions", "context menu", wh(&Blocks::DrawContextMenu)},
        {22, "PopUp_FormulaError", "formula error", wh(&Blocks::DrawFormulaError)},
        {23, "Popup_NewChart", "new-chart menu", &Blocks::DrawNewChartPopUp},
        {24, "Popup_Get_Dashboard_Data", "get-data menu", &Blocks::DrawGetDataPopUp},
        {25, "DF_Popup_Filter", "filter pop-up", &Blocks::DrawFilterPopUp},
        {70, "DF_Popup_Filter", "filter pop-up", &Blocks::DrawFilterPopUp},
        {26, "Loading3D", "spinner", &Blocks::DrawLoading3D},
        {27, "PopUp_ChartInputError", "chart input error", wh(&Blocks::DrawChartInputError)},
        {28, "PopUp_GenericError", "generic error", wh(&Blocks::DrawGenericError)},
        {29, "PopUp_PackingProject", "packing progress", wh(&Blocks::DrawPackingProject)},
        {30, "DashPublishOverwrite", "yes/no question", wh(&Blocks::DrawProceedError)},
        {31, "PopUp_UnPackProject", "unpacking progress", wh(&Blocks::DrawUnPackingProject)},
        {32, "SaveProjectUI_Error", "save-path error", wh(&Blocks::DrawSaveUIError)},
        {35, "DF_Delete_Column0", "spinner", &Blocks::DrawAppBusy},
        {36, "PDA_Publish", "generic progress", wh(&Blocks::DrawGenericProgress)},
        {39, "DF_Delete_Column", "delete-columns question", wh(&Blocks::DrawDFDeleteColumn)},
        {71, "TabRename", "tab rename", &Blocks::DrawTabRename},
        {1000, "Exit", "exit question", [this] { layer->Exit.Draw(window, {W, H}); }},
        {1001, "CrashUI", "crash recovery",
         [] {
             Blocks::DrawBaseModalPopUp("Tarvo Project Recovery", {425, 175}, 0, 0);
             Blocks::DrawCrashPopUp(W, H);
         }},
        {47, "ColorPicker", "", {}},
        {1, "WorkSheetA", "", {}},
        {33, "Unlisted", "", {}},
    };
    std::vector<std::pair<const Row*, DrawnSignature>> drawn;
    for (const Row& row : rows) {
        // Each pop-up shows its own title, so pop-ups of one shape still differ.
        hub->ErrorTitle = "Pop-up " + std::to_string(row.focus);
        UILib::UISetContextMenu("RClickTabOptions", {"Rename", "Delete"});
        window.closeState = row.focus == 1000 ? 1 : 0;
        hub->CrashRecovery = row.focus == 1001;
        const auto open = [&] {
            Focus().ClearFocus();
            Focus().SetFocus(row.focus, row.name);
        };
        open();
        const DrawnSignature dispatched = SignatureOf(PopUps());
        if (!row.draw) {
            EXPECT_TRUE(dispatched.empty()) << row.focus << " draws no pop-up";
            continue;
        }
        open();
        const DrawnSignature direct = SignatureOf(harness->Frame({}, row.draw));
        EXPECT_FALSE(direct.empty()) << row.focus;
        EXPECT_EQ(dispatched, direct) << row.focus << " draws the " << row.popUp;
        drawn.emplace_back(&row, dispatched);
    }
    window.closeState = 0;
    hub->CrashRecovery = false;
    // No two pop-ups look alike, except the two spinners (told apart below).
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (std::string(drawn[i].first->popUp) != drawn[j].first->popUp)
                EXPECT_NE(drawn[i].second, drawn[j].second)
                    << drawn[i].first->focus << " and " << drawn[j].first->focus;
    // The 3-D veil keeps away from a playing animation; the busy spinner does not.
    Blocks::PopUpData().animationRunning = true;
    Focus().ClearFocus();
    Focus().SetFocus(26, "Loading3D");
    EXPECT_TRUE(UiHarness::Commands(PopUps()).empty());
    Focus().ClearFocus();
    Focus().SetFocus(35, "DF_Delete_Column0");
    EXPECT_FALSE(UiHarness::Commands(PopUps()).empty());
    Blocks::PopUpData() = Blocks::PopUpRecords{};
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
    Blocks::SMGR()->LastPackSucceeded = true;
    hub->PackDone = true;
    PopUps();
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA"));
    bool told = false;
    while (pool->GetMsgCount() > 0) {
        const AppCore::AppMessage m = pool->GetNextMsg();
        told |= m.Target == "PPG" && m.Command == "PackingDone" && m.Args == std::vector<std::string>{""};
    }
    EXPECT_TRUE(told);

    // A job that failed closes its box too, and the failure stays up in the
    // error pop-up until it is read.
    Focus().SetFocus(29, "PopUp_PackingProject");
    Blocks::SMGR()->LastPackSucceeded = false;
    Blocks::SetPackStatusText("Failed to pack project: P to P.tvo: No space left on device");
    PopUps();
    EXPECT_TRUE(Focus().HasFocus(28, "PopUp_GenericError"));
    EXPECT_EQ(hub->ErrorTitle, "Package Project");
    EXPECT_EQ(hub->ErrorText, "Failed to pack project: P to P.tvo: No space left on device");
    while (pool->GetMsgCount() > 0)
        pool->GetNextMsg();
}

// A quit that waits for the pack says so in the pack's box, above its bar,
// and the box stays up while the exit question's "Save" packs before the
// window closes; the bar shows the share the job has written.
TEST_F(ModalPopUps, TheQuitThatWaitsForThePackIsSaidInItsBox)
{
    const float x = 0.5f * (W - 500), y = 0.4f * (H - 200);
    // Black glyphs in the band between the title's rule and the bar.
    const auto quitLine = [&](const ImDrawData* data) {
        int glyphs = 0;
        for (const auto& command : UiHarness::Commands(data))
            for (const ImDrawVert& v : command.vertices)
                glyphs += (v.col & 0x00FFFFFF) == 0 && v.pos.x > x + 10 && v.pos.x < x + 490 && v.pos.y > y + 48 &&
                          v.pos.y < y + 90;
        return glyphs;
    };
    hub->PackDone = false;
    hub->PackProgress = 0.4f;
    Blocks::SetPackStatusText("Packaging project...");
    Focus().SetFocus(29, "PopUp_PackingProject");
    struct Case {
        const char* what;
        int closeState;
        bool exitWaits;
        const char* archive; // "" no quit waits
        bool box;
        bool line; // read when the box is up
    };
    const Case cases[] = {
        {"File > Save, no quit", 0, false, "", true, false},
        {"a quit signal during File > Save", 0, false, "Sales.tvo", true, true},
        {"the exit question's Save", 3, true, "Sales.tvo", true, true},
        {"the exit question asked", 1, false, "", false, false},
    };
    for (const Case& c : cases) {
        window.closeState = c.closeState;
        layer->Exit.waitingForPack = c.exitWaits;
        Blocks::SetQuitWaitsForPack(c.archive);
        const ImDrawData* data = PopUps();
        EXPECT_EQ(Drew(data, 0x286FFF) && Drew(data, 0xD1DDEF), c.box) << c.what << ": the bar, part done";
        if (c.box) // the question has black words of its own
            EXPECT_EQ(quitLine(data) > 0, c.line) << c.what;
    }
    EXPECT_EQ(Blocks::QuitWaitsForPackLine(), "");
    Blocks::SetQuitWaitsForPack("Sales.tvo");
    EXPECT_EQ(Blocks::QuitWaitsForPackLine(), "Tarvo quits once Sales.tvo is written");
    Blocks::SetQuitWaitsForPack("");
    layer->Exit.waitingForPack = false;
    window.closeState = 0;
}

} // namespace
