// A chart sheet dropped on a dashboard pane is drawn live in that pane: the
// real program shows the dashboard with two panes, the bar chart's bars
// appear in the pane it was dropped on (checked on a screenshot) and not in
// the other one.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPreviewBarColour = 0xDC3912;

using DashboardPreviewWindow = WorksheetChartWindow;

TEST_F(DashboardPreviewWindow, ADroppedBarChartIsDrawnLiveInItsPane)
{
    if (SetUpStopped())
        return;
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const char* labels[] = {"North", "Middle", "South"};
    for (int row = 0; row < 3; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(3 * row + 4));
        tiles.SetCell(sheet, 2, row, labels[row]);
    }
    ChartBase details("Bar", "Sales");
    BarChartData series;
    series.Name = "Sales";
    series.Values = "=Sheet1!A1:A3";
    series.Labels = "=Sheet1!C1:C3";
    series.Colors = {int(kPreviewBarColour), int(kPreviewBarColour), int(kPreviewBarColour), int(kPreviewBarColour)};
    BarChartFormat format;
    format.AutoFit = false;
    format.BarSize = 0.6f;
    Blocks::SheetChart charts;
    Blocks::ChartSConfig* bars = charts.MakeChartSheet("Chart", details, std::vector<BarChartData>{series}, format, 1, true);
    ASSERT_NE(bars, nullptr);
    const std::string barsName = bars->Name;
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");

    const std::string shot = tarvo::test::ShotPath("dashboard_preview.png");
    fs::remove(shot);
    bool shown = false, captured = false;
    std::string previewDrawer;
    bool previewMode = false;
    ImRect target, other;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        AppCore::ChartSheet* pane = frames::WaitForPane(*pipelines, [&]() -> AppCore::ChartSheet* {
            AppCore::ChartSheet* s = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
            return s && s->visibleSlot == 0 && s->Linked && s->sizeX > 100 && s->sizeY > 100 ? s : nullptr;
        });
        shown = pane != nullptr;
        int dropped = -1, empty = -1;
        if (shown)
            frames::OnMain(*pipelines, [&] {
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                if (!editor || !editor->Dashboard())
                    return;
                CLO_Dashboard& dash = *editor->Dashboard();
                editor->SplitPane(0, 4);
                for (int i = 1; i < static_cast<int>(dash.PaneNodes.size()); ++i)
                    if (dash.PaneNodes[i].Children.empty())
                        (dropped < 0 ? dropped : empty) = i;
                // Through the link the chart pane finds on its layout, as a
                // confirmed drop arrives.
                if (auto* link = dynamic_cast<DashboardLayoutLink*>(pane->Layout->GetSelf()))
                    link->ProcessTabDrop(barsName, dropped, "Bar");
            });
        if (dropped > 0 && empty > 0 && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
                CLO_Dashboard& dash = *editor->Dashboard();
                if (CLO_Dashboard::PreviewData* preview = dash.GetDashPreview(dropped)) {
                    previewDrawer = preview->Drawer ? preview->Drawer->TypeName : "";
                    previewMode = preview->Drawer && preview->Drawer->PreviewMode;
                }
                target = editor->PaneRect(dropped);
                other = editor->PaneRect(empty);
                target.Max.y = std::min(target.Max.y, pane->posY + pane->sizeY);
                other.Max.y = std::min(other.Max.y, pane->posY + pane->sizeY);
            });
            captured = tarvo::test::ShootProgramWindow(shot);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the dashboard's pane was shown in slot 0";
    EXPECT_EQ(previewDrawer, "CDR_Bar");
    EXPECT_TRUE(previewMode) << "the preview pair was made with the pane id -1";
    ASSERT_TRUE(captured) << shot;
    const size_t inTarget = tarvo::test::PixelsOfColour(shot, kPreviewBarColour, int(target.Min.x), int(target.Min.y),
                                                        int(target.Max.x), int(target.Max.y), 6);
    const size_t inOther = tarvo::test::PixelsOfColour(shot, kPreviewBarColour, int(other.Min.x), int(other.Min.y),
                                                       int(other.Max.x), int(other.Max.y), 6);
    EXPECT_GT(inTarget, static_cast<size_t>(target.GetArea() * 0.02)) << "the bars are drawn in the pane: " << shot;
    EXPECT_EQ(inOther, 0u) << shot;
}

} // namespace
