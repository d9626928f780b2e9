// The real program: a dashboard pane is turned into a slider widget through
// the pane editor's UI Widget tab and the widget picker, with real clicks;
// the pane then holds the slider's record and draws its card (checked on a
// screenshot with the tab open).
#include "program/Composition.h"
#include "program/support/DashboardWindowSupport.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetData.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "pages/dashboard/PaneEditorWidget.h"
#include "pages/dashboard/WidgetPickerPage.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormLabeled.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// Finds an open page by its index in the layer's Pages list. Null covers three cases: a name
// without an index, no interaction layer, and a list too short for the index. The pointer leads
// into that list, so callers ask for the page again in each callback instead of keeping it while
// pages open and close.
Blocks::PropertyPage* ShownPage(const char* name)
{
    const int index = Blocks::GetPpgIndex(name);
    Blocks::InteractionLayer* layer = Blocks::Interaction();
    if (index < 0 || !layer || index >= int(layer->Pages.size()))
        return nullptr;
    return &layer->Pages[size_t(index)];
}

// The editor's UI Widget tab, or null (main thread).
Blocks::DashPanePPGData_Widget* ShownWidgetTab()
{
    Blocks::PropertyPage* page = ShownPage(Blocks::kDashPanePageName);
    // The frame's data is at the front of the stack and the data of the built tab at the back.
    // With any other depth, the casts below would have nothing to rest on.
    if (!page || page->dataStack.size() != 2)
        return nullptr;
    auto* frame = static_cast<Blocks::DashPanePPGData*>(page->dataStack.front());
    // BuiltTab decides the cast, not SelectedTab: both entries can be there while the back one
    // still belongs to another tab, and a static_cast would not notice.
    return frame->BuiltTab == 2 ? static_cast<Blocks::DashPanePPGData_Widget*>(page->dataStack.back()) : nullptr;
}

TEST(WidgetPaneWindow, APaneBecomesASliderThroughThePicker)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // The watcher and its main-thread callbacks fill these locals, and the test body reads them
    // after the join. Each flag stands for one step and stays false if the step was not reached.
    bool shown = false, tabBuilt = false, pickerOpen = false, picked = false, captured = false;
    std::vector<std::string> buttonsBefore, buttonsAfter;
    std::string paneType;
    WidgetData stored;
    bool sliderCard = false;
    bool tabbedIntoDefault = false, tabbedIntoMin = false, tabbedIntoMax = false;
    WidgetData afterTabs;
    std::string maxShown;
    const std::string shot = tarvo::test::ShotPath("pane_editor_widget.png");
    fs::remove(shot);
    Tarvo::Program program;
    // This assertion may return from the test, so it comes before the thread starts: destroying a
    // thread that was not joined ends the process.
    ASSERT_TRUE(dashboard_window::StartWithDashboard(program));
    AppCore::PipelineManager* pipelines = program.Pipelines();
    // Run keeps the main thread, so the clicks and waits come from this second thread. Every way
    // out of it asks the program to quit, as Run would otherwise go on and the join would never be
    // reached.
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
        if (!(shown = pane != nullptr))
            return program.RequestQuit();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Pane 1 is selected before the editor opens, and the same index is read back from
        // PaneNodes after the pick and after the Tabs.
        CLO_Dashboard* dash = dashboard_window::SplitDashboard(*pipelines, *pane, [](CDR_Dashboard&, CLO_Dashboard& d) {
            d.SelectedPane = 1;
            Blocks::OpenDashPanePPG("");
        });
        if (!dash) {
            program.RequestQuit();
            return;
        }
        frames::WaitFrames(*pipelines, 3);
        // The strip's "UI Widget" tab, as its click selects it.
        frames::OnMain(*pipelines, [&] {
            if (Blocks::PropertyPage* page = ShownPage(Blocks::kDashPanePageName))
                if (!page->dataStack.empty())
                    static_cast<Blocks::DashPanePPGData*>(page->dataStack.front())->SelectedTab = 2;
        });
        // Setting SelectedTab is only the request. The wait ends when the tab's own data is on the
        // stack, which is what the next steps read.
        tabBuilt = frames::WaitFor(*pipelines, [&] { return ShownWidgetTab() != nullptr; });
        if (tabBuilt) {
            frames::WaitFrames(*pipelines, 3);
            glm::vec2 selectAt{0, 0};
            frames::OnMain(*pipelines, [&] {
                Blocks::DashPanePPGData_Widget* t = ShownWidgetTab();
                for (int i = 0; t && i < t->ButtonRow->Count(); ++i)
                    buttonsBefore.push_back(static_cast<UILib::UIFormTextButton*>(t->ButtonRow->Button(i))->text);
                // The click goes to the centre of the whole row. That relies on "Select" being its
                // one button here; with two buttons, as after the pick, the centre need not fall
                // on either of them.
                if (t)
                    dashboard_window::ItemCentre(*ShownPage(Blocks::kDashPanePageName), t->ButtonRow, selectAt);
            });
            pointer.Click(selectAt.x, selectAt.y);
            pickerOpen =
                frames::WaitFor(*pipelines, [&] { return ShownPage(Blocks::kDashWidgetsPageName) != nullptr; });
        }
        if (pickerOpen) {
            frames::WaitFrames(*pipelines, 3);
            glm::vec2 rowAt{0, 0};
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage* picker = ShownPage(Blocks::kDashWidgetsPageName);
                auto* d = static_cast<Blocks::DashWidgetsPPGData*>(picker->dataStack.back());
                // The row is taken by position, so a change in the picker's order breaks this
                // step; the wait for the type "Slider" below then fails instead of accepting
                // another widget.
                Blocks::DashWidgetsRowUI* row = d->Rows[3]; // "Slider"
                // Positions are nested, so each level is added up, with 20 more downwards between
                // page and form. With the page at (100, 50), the form at (0, 0) and a row at (10,
                // 90) sized 200 by 30, the click goes to (210, 175).
                rowAt = picker->pos + glm::vec2{0.0f, 20.0f} + picker->form->pos + row->pos + row->dim * 0.5f;
            });
            pointer.Click(rowAt.x, rowAt.y);
            // Both halves are needed: the tab has taken the type, and the picker is gone so that
            // it no longer covers the page in the later clicks and the screenshot. The tab is
            // looked up on each try.
            picked = frames::WaitFor(*pipelines, [&] {
                Blocks::DashPanePPGData_Widget* t = ShownWidgetTab();
                return t && t->WDATA.Type == "Slider" && !ShownPage(Blocks::kDashWidgetsPageName);
            });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                // The record is decoded from the pane's stream, not taken from the tab's WDATA, so
                // this shows that the pick reached the dashboard itself.
                const DPaneNode& left = dash->PaneNodes[1];
                paneType = left.Type;
                stored.FromByteStream(left.Stream);
                sliderCard = left.Card != nullptr;
                if (Blocks::DashPanePPGData_Widget* t = ShownWidgetTab())
                    for (int i = 0; i < t->ButtonRow->Count(); ++i)
                        buttonsAfter.push_back(static_cast<UILib::UIFormTextButton*>(t->ButtonRow->Button(i))->text);
            });
            // Taken before the keyboard part, so the picture shows the tab as the pick left it.
            captured = tarvo::test::ShootProgramWindow(shot);
        }
        // Tab from the Default field through the Min field with the real
        // keyboard: each Tab moves the focus and is used up there, so
        // neither field it reaches takes it as typed.
        if (picked) {
            glm::vec2 defaultAt{0, 0};
            // Gives the index of the focused input, or -1 when none has the focus. Inputs of
            // another kind are skipped but still count, so 0, 1 and 2 remain Default, Min and Max.
            const auto focusedField = [&] {
                int focused = -1;
                if (Blocks::DashPanePPGData_Widget* t = ShownWidgetTab())
                    for (size_t i = 0; i < t->FixedInputs.size(); ++i)
                        if (auto* f = dynamic_cast<UILib::UIFormLabeledTextInput*>(t->FixedInputs[i]); f && f->inner.focus)
                            focused = int(i);
                return focused;
            };
            frames::OnMain(*pipelines, [&] {
                Blocks::DashPanePPGData_Widget* t = ShownWidgetTab();
                // Without exactly three inputs the indices used below would mean other fields; the
                // position then stays at (0, 0) and the focus check is left to fail.
                if (t && t->FixedInputs.size() == 3)
                    dashboard_window::ItemCentre(*ShownPage(Blocks::kDashPanePageName), t->FixedInputs[0], defaultAt);
            });
            pointer.Click(defaultAt.x, defaultAt.y);
            tabbedIntoDefault = frames::WaitFor(*pipelines, [&] { return focusedField() == 0; });
            // Each Tab is sent only once the focus has arrived at the field before it, so a
            // failure names the first move that went wrong.
            tabbedIntoMin = tabbedIntoDefault && pointer.Shortcut({"Tab"}, [&] { return focusedField() == 1; });
            tabbedIntoMax = tabbedIntoMin && pointer.Shortcut({"Tab"}, [&] { return focusedField() == 2; });
            // The result is not kept: if the record never gets this shape, the comparison of the
            // grid at the end reports it. The row count is tested first because Grid[2] needs at
            // least three rows.
            frames::WaitFor(*pipelines, [&] {
                WidgetData now;
                now.FromByteStream(dash->PaneNodes[1].Stream);
                return now.Grid.size() == 4 && now.Grid[2].size() == 1;
            });
            // A few more frames give a late write by one of the fields the chance to show up in
            // the record read next.
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                afterTabs.FromByteStream(dash->PaneNodes[1].Stream);
                if (Blocks::DashPanePPGData_Widget* t = ShownWidgetTab())
                    if (auto* max = dynamic_cast<UILib::UIFormLabeledTextInput*>(t->FixedInputs[2]))
                        maxShown = max->inner.map.GetText();
            });
        }
        program.RequestQuit();
    });
    program.Run();
    // The join comes before the first assertion, both because a failed one returns with the thread
    // still in scope and because it makes the watcher's results complete.
    watcher.join();
    // The assertions follow the order of the steps, so the first to fail names the step where the
    // run stopped.
    ASSERT_TRUE(shown);
    ASSERT_TRUE(tabBuilt);
    EXPECT_EQ(buttonsBefore, (std::vector<std::string>{"Select"}));
    ASSERT_TRUE(pickerOpen) << "a click on Select opens the picker";
    ASSERT_TRUE(picked) << "a click on the Slider row picks it and closes the picker";
    EXPECT_EQ(paneType, "Widget");
    EXPECT_EQ(stored.Type, "Slider");
    // Nothing was typed up to here, so this label and the grid below are what the pick itself puts
    // in the record.
    EXPECT_EQ(stored.Label, "Select Item:");
    EXPECT_EQ(stored.Grid, (std::vector<std::vector<std::string>>{{"0"}, {"50"}, {"0"}, {"100"}}));
    EXPECT_TRUE(sliderCard);
    EXPECT_EQ(buttonsAfter, (std::vector<std::string>{"Clear", "Change"}));
    ASSERT_TRUE(captured) << shot;
    // The tab's "Clear" and "Change" buttons are on the screenshot.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xE3E6E8, 0, 0, INT32_MAX, INT32_MAX, 2), 2000u) << shot;
    // The page's tab strip is there too.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xB7B7B7, 0, 0, INT32_MAX, INT32_MAX, 2), 1000u) << shot;
    ASSERT_TRUE(tabbedIntoDefault) << "a click on the Default field focuses it";
    ASSERT_TRUE(tabbedIntoMin) << "Tab moves to the Min field";
    ASSERT_TRUE(tabbedIntoMax) << "Tab moves on to the Max field";
    // Rows 1 to 3 of the grid belong to Default, Min and Max: 50, 0 and 100. The same grid as
    // right after the pick means that moving the focus changed no value.
    EXPECT_EQ(afterTabs.Grid, (std::vector<std::vector<std::string>>{{"0"}, {"50"}, {"0"}, {"100"}}))
        << "no field stored a Tab";
    // The text on display is checked apart from the record, as a field could show a typed Tab that
    // has not been stored.
    EXPECT_EQ(maxShown, "100");
}

} // namespace
