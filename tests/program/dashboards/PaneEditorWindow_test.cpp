// The real program: a double click on a text pane of a dashboard opens the
// pane editor on its Text tab; a title and a formula typed there are written
// into the pane, whose card then shows the title and the formula's value
// (checked on a screenshot), and Ctrl+Z takes the formula back.
#include "program/Composition.h"
#include "program/support/DashboardWindowSupport.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/SummaryCard.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// The editor page and its Text tab, or null (main thread).
Blocks::DashPanePPGData_Text* TextTab(Blocks::PropertyPage** page = nullptr)
{
    // The index is checked at both ends before it is used: below zero when the page isn't there,
    // and against Pages itself.
    const int index = Blocks::GetPpgIndex(Blocks::kDashPanePageName);
    Blocks::InteractionLayer* layer = Blocks::Interaction();
    if (index < 0 || !layer || index >= int(layer->Pages.size()))
        return nullptr;
    Blocks::PropertyPage& found = layer->Pages[size_t(index)];
    // Set before the tab is checked, so a caller can get a page together with a null result. It
    // points into the layer's Pages: use it within the same main-thread call.
    if (page)
        *page = &found;
    // Two entries are expected: the frame's data in front and the built tab's data at the back.
    if (found.dataStack.size() != 2)
        return nullptr;
    auto* frame = static_cast<Blocks::DashPanePPGData*>(found.dataStack.front());
    // The cast of the back entry is unchecked; only BuiltTab == 1 tells that it is the Text tab's
    // data.
    return frame->BuiltTab == 1 ? static_cast<Blocks::DashPanePPGData_Text*>(found.dataStack.back()) : nullptr;
}

TEST(PaneEditorWindow, ADoubleClickOpensTheTextTabAndTheCardShowsWhatIsTyped)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::string shot = tarvo::test::ShotPath("pane_editor_text.png");
    // Clears the shot of an earlier run, so that the pixels counted below come from this one.
    fs::remove(shot);
    Tarvo::Program program;
    ASSERT_TRUE(dashboard_window::StartWithDashboard(program));
    AppCore::PipelineManager* pipelines = program.Pipelines();

    // The watcher fills these and the test reads them after join(), so they need no lock.
    bool shown = false, opened = false, typedTitle = false, typedFormula = false, captured = false;
    int firstTab = -1;
    std::string text, equation, type, value, title, undoneEquation, redoneEquation;
    ImRect card;
    size_t darkBefore = 0;
    // Run() holds the test's own thread, so the input comes from this one. Each early way out asks
    // the program to quit first, or Run() would go on and join() would not be reached.
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
        shown = pane != nullptr;
        if (!shown) {
            program.RequestQuit();
            return;
        }
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        CLO_Dashboard* dash =
            dashboard_window::SplitDashboard(*pipelines, *pane, [&](CDR_Dashboard& editor, CLO_Dashboard& d) {
                // The left pane shows a card, still without lines.
                d.PaneNodes[1].SetType("Text");
                const DPaneNode& left = d.PaneNodes[1];
                card = editor.ContentToPaneSpace(
                    ImRect(float(left.X), float(left.Y), float(left.X + left.W), float(left.Y + left.H)));
                // From the pane's own coordinates to the window's: a left edge at 10 in a pane at
                // posX 200 becomes 210.
                card.Translate(ImVec2(pane->posX, pane->posY));
                // Cut at the pane's bottom edge, so that the middle clicked below and the pixels
                // counted lie in the visible part.
                card.Max.y = std::min(card.Max.y, pane->posY + pane->sizeY);
            });
        if (!dash) {
            program.RequestQuit();
            return;
        }
        frames::WaitFrames(*pipelines, 3);
        // The count before any typing. If the shot fails it stays 0, and the later count is
        // compared with 200 alone.
        if (tarvo::test::ShootProgramWindow(shot))
            darkBefore = tarvo::test::PixelsOfColour(shot, 0x000000, int(card.Min.x), int(card.Min.y),
                                                     int(card.Max.x), int(card.Max.y), 90);
        const float cx = (card.Min.x + card.Max.x) / 2.0f, cy = (card.Min.y + card.Max.y) / 2.0f;
        pointer.MoveTo(cx, cy);
        opened = pointer.DoubleClick([&] { return TextTab() != nullptr; });
        if (opened) {
            glm::vec2 titleAt{0, 0}, formulaAt{0, 0};
            // The page is read on the main thread and just the two positions are carried out for
            // the pointer.
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage* page = nullptr;
                Blocks::DashPanePPGData_Text* d = TextTab(&page);
                firstTab = d && d->FrameData ? d->FrameData->BuiltTab : -1;
                if (d && page) {
                    dashboard_window::ItemCentre(*page, d->Inputs[0], titleAt);
                    dashboard_window::ItemCentre(*page, d->Inputs[1], formulaAt);
                }
            });
            pointer.Click(titleAt.x, titleAt.y);
            // The callback gives the length of the field's text so far: 7 once "Revenue" is in, 0
            // while the tab or its input is missing.
            typedTitle = pointer.Type("Revenue", [&] {
                Blocks::DashPanePPGData_Text* d = TextTab();
                return d && d->Inputs[0] ? d->Inputs[0]->map.GetText().size() : 0;
            });
            pointer.Click(formulaAt.x, formulaAt.y);
            // The formula's length is read from the chart input's edit text, not from the tab's
            // field, and counts only while that input has the focus: 5 for the whole "=50-8".
            typedFormula = pointer.Type("=50-8", [&] {
                Blocks::ChartInput* input = Blocks::CHI();
                return input && input->IsFocused() && input->EditText ? input->EditText->size() : 0;
            });
            frames::Xdo("key Return");
            // Return has taken effect when the tab's focus state is back to 0 and the pane holds
            // an equation. The result isn't kept: after a timeout the comparisons below fail
            // instead.
            frames::WaitFor(*pipelines, [&] {
                Blocks::DashPanePPGData_Text* d = TextTab();
                return d && d->FocusState == 0 && !dash->PaneNodes[1].Equation.empty();
            });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                const DPaneNode& left = dash->PaneNodes[1];
                text = left.Text;
                equation = left.Equation;
                type = left.Type;
                // With another kind of card, or none, both strings stay empty and the checks on
                // them fail.
                if (auto* summary = dynamic_cast<SummaryCard*>(left.Card.get())) {
                    title = summary->Lines[0];
                    value = summary->Lines[1];
                }
            });
            // Taken before Ctrl+Z, while the card still has its value. It replaces the first shot
            // at the same path, whose pixels are already counted.
            captured = tarvo::test::ShootProgramWindow(shot);
            frames::Xdo("key ctrl+z");
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] { undoneEquation = dash->PaneNodes[1].Equation; });
            frames::Xdo("key ctrl+y");
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                redoneEquation = dash->PaneNodes[1].Equation;
                // Closed as its close box does.
                Blocks::PropertyPage* page = nullptr;
                // TextTab sets the page whenever it returns a tab; the page is removed by its own
                // index.
                if (TextTab(&page) && page && Blocks::PPGM())
                    Blocks::PPGM()->RemovePPG(page->index);
            });
            frames::WaitFrames(*pipelines, 3);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    // The assertions that can leave the test stand after join(): destroying a thread still
    // joinable would end the whole process.
    ASSERT_TRUE(shown);
    ASSERT_TRUE(opened) << "a double click on the text pane opens the editor on its Text tab";
    EXPECT_EQ(firstTab, 1);
    EXPECT_TRUE(typedTitle);
    EXPECT_TRUE(typedFormula);
    const std::string sep(1, '\x13');
    EXPECT_EQ(text, "Revenue" + sep + "H2V2S20.000000E12.000000");
    // Three parts joined by the separator, the typed formula first and the number format last.
    // That format turns 50 - 8 = 42 into the "42.00" expected on the card.
    EXPECT_EQ(equation, "=50-8" + sep + "BV2S28.000000E12.000000" + sep + "#,##0.00");
    // The pane was set to "Text" above; entering the formula changed its type.
    EXPECT_EQ(type, "Calc");
    EXPECT_EQ(title, "Revenue");
    EXPECT_EQ(value, "42.00");
    ASSERT_TRUE(captured) << shot;
    // The card's two lines are drawn in black where the empty pane was white.
    const size_t darkAfter = tarvo::test::PixelsOfColour(shot, 0x000000, int(card.Min.x), int(card.Min.y),
                                                         int(card.Max.x), int(card.Max.y), 90);
    // A margin of 200 pixels, so that a few stray dark ones don't pass for the two lines.
    EXPECT_GT(darkAfter, darkBefore + 200) << shot;
    // The page's tab strip is on the screenshot.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xB7B7B7, 0, 0, INT32_MAX, INT32_MAX, 2), 1000u) << shot;
    // The whole string is empty again, separators included, as it was before the formula.
    EXPECT_EQ(undoneEquation, "") << "Ctrl+Z takes the formula back";
    EXPECT_EQ(redoneEquation, equation);
}

} // namespace
