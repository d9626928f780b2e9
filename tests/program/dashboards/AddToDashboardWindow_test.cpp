// The real program: "Add Item to Pane" opens the "Add To Dashboard" page
// through the composition root, its kind buttons show their pictures, a
// real click on "Bar" makes the sample bar chart, and the dashboard shows it
// in the chosen pane (checked on screenshots).
#include "program/Composition.h"
#include "program/support/DashboardWindowSupport.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/app/AddDataPage.h"
#include "panes/chrome/ChartSheet.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/forms/UIFormGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

Blocks::PropertyPage* AddDataPage()
{
    const int index = Blocks::GetPpgIndex(Blocks::kAddDataPageName);
    Blocks::InteractionLayer* layer = Blocks::Interaction();
    if (index < 0 || !layer || index >= int(layer->Pages.size()))
        return nullptr;
    return &layer->Pages[size_t(index)];
}

TEST(AddToDashboardWindow, BarFillsThePaneWithTheSampleChart)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    bool shown = false, menuOffers = false, pageOpen = false, filled = false, captured = false, pageCaptured = false;
    std::string paneType, paneSheet;
    ImRect paneRect, pageRect;
    const std::string shot = tarvo::test::ShotPath("add_to_dashboard_bar.png");
    const std::string pageShot = tarvo::test::ShotPath("add_to_dashboard_page.png");
    fs::remove(shot);
    fs::remove(pageShot);
    Tarvo::Program program;
    ASSERT_TRUE(dashboard_window::StartWithDashboard(program));
    AppCore::PipelineManager* pipelines = program.Pipelines();
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
        if (!(shown = pane != nullptr))
            return program.RequestQuit();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        CLO_Dashboard* dash = dashboard_window::SplitDashboard(*pipelines, *pane, [&](CDR_Dashboard& editor, CLO_Dashboard& d) {
            d.SelectedPane = 2;
            editor.RightClickPane = 2;
            // The pane menu's entry, as a click on it runs it.
            const std::vector<std::string> entries = editor.ContextMenuEntries(2);
            menuOffers = std::find(entries.begin(), entries.end(), "Add Item to Pane") != entries.end();
            editor.ProcessDashContextClick("Add Item to Pane");
        });
        pageOpen = dash && frames::WaitFor(*pipelines, [] { return AddDataPage() != nullptr; });
        if (pageOpen) {
            frames::WaitFrames(*pipelines, 3);
            glm::vec2 barAt{0, 0};
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage* page = AddDataPage();
                pageRect = ImRect(page->pos.x, page->pos.y, page->pos.x + page->size.x, page->pos.y + page->size.y);
                auto* d = static_cast<Blocks::AddDataPPGData*>(page->dataStack.back());
                // "Bar", a cell of the kind grid.
                glm::vec2 gridAt{0, 0};
                if (dashboard_window::ItemCentre(*page, d->KindGrid, gridAt)) {
                    const UILib::UIFormItem* bar = d->KindGrid->items[9];
                    barAt = gridAt - d->KindGrid->dim * 0.5f + bar->pos + bar->dim * 0.5f;
                }
            });
            pageCaptured = tarvo::test::ShootProgramWindow(pageShot);
            pointer.Click(barAt.x, barAt.y);
            filled = frames::WaitFor(*pipelines, [&] { return !dash->PaneNodes[2].Sheet.empty(); });
            frames::WaitFrames(*pipelines, 10);
            frames::OnMain(*pipelines, [&] {
                paneType = dash->PaneNodes[2].Type;
                paneSheet = dash->PaneNodes[2].Sheet;
                if (auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get()))
                    paneRect = editor->PaneRect(2);
            });
            captured = tarvo::test::ShootProgramWindow(shot);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(menuOffers) << "the pane menu offers the page once it is installed";
    ASSERT_TRUE(pageOpen);
    ASSERT_TRUE(pageCaptured) << pageShot;
    // The pictures' blues, drawn over the buttons' white fill: the sprite
    // sheet's mid blue (0x2F8FD0) and dark blue (0x2F5C85).
    for (const uint32_t blue : {0x2F8FD0u, 0x2F5C85u}) {
        const size_t pixels = tarvo::test::PixelsOfColour(pageShot, blue, int(pageRect.Min.x), int(pageRect.Min.y),
                                                          int(pageRect.Max.x), int(pageRect.Max.y), 16);
        EXPECT_GT(pixels, 1500u) << std::hex << blue << std::dec << " in page " << pageRect.Min.x << ","
                                 << pageRect.Min.y << " " << pageRect.Max.x << "," << pageRect.Max.y;
    }
    ASSERT_TRUE(filled);
    EXPECT_EQ(paneType, "Bar");
    EXPECT_EQ(paneSheet.rfind("Bar", 0), 0u) << paneSheet;
    ASSERT_TRUE(captured) << shot;
    // The sample's bars are drawn inside the pane: the bar renderer shades
    // the theme's blue into a blue grey (about 0x7694B1 at mid height).
    const size_t bars = tarvo::test::PixelsOfColour(shot, 0x7694B1, int(paneRect.Min.x), int(paneRect.Min.y),
                                                    int(paneRect.Max.x), int(paneRect.Max.y), 24);
    EXPECT_GT(bars, 500u) << "pane " << paneRect.Min.x << "," << paneRect.Min.y << " " << paneRect.Max.x << ","
                          << paneRect.Max.y;
}

} // namespace
