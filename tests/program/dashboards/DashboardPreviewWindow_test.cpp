// A chart sheet dropped on a dashboard pane is drawn live in that pane: the
// real program shows the dashboard with two panes, the bar chart's bars
// appear in the pane it was dropped on (checked on a screenshot) and not in
// the other one. A scatter's pane of many points is drawn through the chart
// renderer, at the pixels the UI drawing of it takes.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/base/ChartSeams.h"
#include "charts/bubble/CDR_BubblePlot.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "charts/records/SheetChart.h"
#include "charts/scatter/CDR_ScatterPlot.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "data/looks/PaneLayout.h"
#include "data/looks/WordCloudPlacement.h"
#include "dataserver/publish/WebCharts.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "ui/context/DisplayStateData.h"
#include "ui/context/UILibContext.h"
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

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPreviewBarColour = 0xDC3912;
constexpr uint32_t kPreviewMarker = 0xDD2200;
constexpr uint32_t kPreviewTitle = 0x1144EE;
constexpr uint32_t kPreviewSmallBubble = 0xD62728;
constexpr uint32_t kPreviewLargeBubble = 0x1F77B4;

using DashboardPreviewWindow = WorksheetChartWindow;

// The dashboard "Dash" shown in slot 0, its root split in two and a chart
// dropped on the first leaf through the link its pane finds on its layout,
// as a confirmed drop arrives: the dashboard's pane (null when it was not
// shown), the leaf the chart went to and the other one.
struct DashDrop {
    AppCore::ChartSheet* pane = nullptr;
    int dropped = -1, empty = -1;
    CDR_Dashboard* Editor() const { return pane ? dynamic_cast<CDR_Dashboard*>(pane->Drawer.get()) : nullptr; }
    // The leaf's rectangle inside the pane.
    ImRect Rect(int leaf) const
    {
        ImRect r = Editor()->PaneRect(leaf);
        r.Max.y = std::min(r.Max.y, pane->posY + pane->sizeY);
        return r;
    }
};

DashDrop DropOnDashboard(AppCore::PipelineManager& pipelines, const std::string& chart, const std::string& type)
{
    namespace frames = tarvo::test::frames;
    DashDrop drop;
    drop.pane = frames::WaitForPane(pipelines, [&]() -> AppCore::ChartSheet* {
        AppCore::ChartSheet* s = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
        return s && s->visibleSlot == 0 && s->Linked && s->sizeX > 100 && s->sizeY > 100 ? s : nullptr;
    });
    if (drop.pane)
        frames::OnMain(pipelines, [&] {
            CDR_Dashboard* editor = drop.Editor();
            if (!editor || !editor->Dashboard())
                return;
            CLO_Dashboard& dash = *editor->Dashboard();
            editor->SplitPane(0, 4);
            for (int i = 1; i < static_cast<int>(dash.PaneNodes.size()); ++i)
                if (dash.PaneNodes[i].Children.empty())
                    (drop.dropped < 0 ? drop.dropped : drop.empty) = i;
            if (auto* link = dynamic_cast<DashboardLayoutLink*>(drop.pane->Layout->GetSelf()))
                link->ProcessTabDrop(chart, drop.dropped, type);
        });
    return drop;
}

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
        const DashDrop drop = DropOnDashboard(*pipelines, barsName, "Bar");
        shown = drop.pane != nullptr;
        if (drop.dropped > 0 && drop.empty > 0 && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                CLO_Dashboard& dash = *drop.Editor()->Dashboard();
                if (CLO_Dashboard::PreviewData* preview = dash.GetDashPreview(drop.dropped)) {
                    previewDrawer = preview->Drawer ? preview->Drawer->TypeName : "";
                    previewMode = preview->Drawer && preview->Drawer->PreviewMode;
                }
                target = drop.Rect(drop.dropped);
                other = drop.Rect(drop.empty);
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

// The same scatter pane drawn twice: first with the UI, as a small preview
// is, then through the chart renderer, as one of many points is (the bound
// lowered to none for it). Each of the eight markers' centres lies within
// 1.5 pixels in both screenshots, the markers' pixels with their edges
// agree within 10 %, the title (drawn over the chart) is the same, and no
// marker is drawn outside the pane. The pane cleared gives its preview back.
TEST_F(DashboardPreviewWindow, AScatterPaneDrawnThroughTheRendererMatchesItsUiDrawing)
{
    if (SetUpStopped())
        return;
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));
        tiles.SetCell(sheet, 1, row, std::to_string((row * 5) % 8 + 1));
    }
    ChartBase details("ScatterPlot", "Spread");
    details.TitleFont.Color = int(kPreviewTitle);
    details.TitleFont.Size = 72.0f;
    details.TitleFont.Bold = true;
    ScatterPlotData series;
    series.Name = "Sales";
    series.XValues = "=Sheet1!A1:A8";
    series.YValues = "=Sheet1!B1:B8";
    series.Marker = {1, 36.0f, 1.0f, int(kPreviewMarker), true};
    series.Line.Color = 0x222222;
    ScatterPlotFormat format;
    format.DataLabelPos = 0;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet(
        "Canvas", details, std::vector<ScatterPlotData>{series}, format, 1, true);
    ASSERT_NE(chart, nullptr);
    const std::string chartName = chart->Name;
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");

    const std::string uiShot = tarvo::test::ShotPath("dashboard_scatter_ui.png");
    const std::string gpuShot = tarvo::test::ShotPath("dashboard_scatter_gpu.png");
    fs::remove(uiShot);
    fs::remove(gpuShot);
    const size_t bound = CDR_ScatterPlot::PreviewRendererPoints;
    bool shown = false, shotUi = false, shotGpu = false, uploaded = false, recordLeft = true;
    size_t previewsLeft = 1;
    int uiMode = -1, gpuMode = -1;
    std::vector<glm::vec2> placed;
    ImRect target, other;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        frames::OnMain(*pipelines, [&] { CDR_ScatterPlot::PreviewRendererPoints = std::numeric_limits<size_t>::max(); });
        const DashDrop drop = DropOnDashboard(*pipelines, chartName, "ScatterPlot");
        shown = drop.pane != nullptr;
        // The preview's drawer, and its mode after a frame.
        const auto preview = [&](int& mode) {
            CDR_ScatterPlot* drawer = nullptr;
            frames::OnMain(*pipelines, [&] {
                CLO_Dashboard::PreviewData* entry = drop.Editor()->Dashboard()->GetDashPreview(drop.dropped);
                drawer = entry && entry->Drawer ? dynamic_cast<CDR_ScatterPlot*>(entry->Drawer.get()) : nullptr;
                if (drawer)
                    mode = drawer->ScatterLayout->VUIDraw;
            });
            return drawer;
        };
        CDR_ScatterPlot* drawer = nullptr;
        if (drop.dropped > 0 && drop.empty > 0 && frames::WaitFrames(*pipelines, 5))
            drawer = preview(uiMode);
        if (drawer) {
            frames::OnMain(*pipelines, [&] {
                target = drop.Rect(drop.dropped);
                other = drop.Rect(drop.empty);
                const CLO_ScatterPlot& layout = *drawer->ScatterLayout;
                const glm::mat4 m = drawer->ComputeChartTransform();
                const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
                for (size_t j = 0; !layout.Series.empty() && j < layout.Series[0].X.size(); ++j) {
                    const glm::vec4 p = m * glm::vec4(float(layout.Series[0].X[j]), float(layout.Series[0].Y[j]), 0, 1);
                    placed.push_back(glm::vec2(p.x, p.y) / scale);
                }
            });
            shotUi = tarvo::test::ShootProgramWindow(uiShot);
            frames::OnMain(*pipelines, [&] { CDR_ScatterPlot::PreviewRendererPoints = 0; });
            frames::WaitFrames(*pipelines, 3);
            drawer = preview(gpuMode);
            int32_t plot = -1;
            frames::OnMain(*pipelines, [&] {
                plot = drawer ? drawer->ScatterLayout->PlotID : -1;
                if (auto* renderer = pipelines->layoutManager.GetVUIPipeline(); renderer && drawer)
                    uploaded = renderer->ScatterPlot2DMap.count(plot) > 0;
            });
            shotGpu = tarvo::test::ShootProgramWindow(gpuShot);
            // The pane cleared as its close button does: by the next frames
            // its preview and the renderer's record of it are given back.
            frames::OnMain(*pipelines, [&] { drop.Editor()->ClearPaneContent(drop.dropped); });
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [&] {
                previewsLeft = drop.Editor()->Dashboard()->Previews.size();
                if (auto* renderer = pipelines->layoutManager.GetVUIPipeline())
                    recordLeft = renderer->ScatterPlot2DMap.count(plot) > 0;
            });
        }
        frames::OnMain(*pipelines, [&] { CDR_ScatterPlot::PreviewRendererPoints = bound; });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    CDR_ScatterPlot::PreviewRendererPoints = bound;
    ASSERT_TRUE(shown) << "the dashboard's pane was shown in slot 0";
    EXPECT_EQ(uiMode, 0) << "a small preview is drawn with the UI";
    EXPECT_EQ(gpuMode, 1) << "then through the chart renderer";
    EXPECT_TRUE(uploaded) << "the renderer holds the pane's series";
    EXPECT_EQ(previewsLeft, 0u) << "the cleared pane's preview was given back";
    EXPECT_FALSE(recordLeft) << "and the renderer's record of its points";
    ASSERT_TRUE(shotUi && shotGpu);
    tarvo::test::Shot ui, gpu;
    ASSERT_TRUE(ui.Load(uiShot) && gpu.Load(gpuShot));
    ASSERT_EQ(placed.size(), 8u);
    for (size_t j = 0; j < placed.size(); ++j) {
        const glm::vec2 p = placed[j];
        const glm::vec2 a = tarvo::test::ColourCentre(ui, kPreviewMarker, int(p.x) - 12, int(p.y) - 12, int(p.x) + 12, int(p.y) + 12);
        const glm::vec2 b = tarvo::test::ColourCentre(gpu, kPreviewMarker, int(p.x) - 12, int(p.y) - 12, int(p.x) + 12, int(p.y) + 12);
        ASSERT_GE(a.x, 0.0f) << "marker " << j << " drawn with the UI: " << uiShot;
        ASSERT_GE(b.x, 0.0f) << "marker " << j << " drawn by the renderer: " << gpuShot;
        EXPECT_LE(glm::length(a - b), 1.5f) << "marker " << j;
    }
    const int x0 = int(target.Min.x), y0 = int(target.Min.y), x1 = int(target.Max.x), y1 = int(target.Max.y);
    // A marker's edge is anti-aliased differently by the two (a partly
    // covered pixel there is far from its colour): counted with its edge.
    const struct {
        uint32_t colour;
        int tolerance;
        double within;
    } counts[] = {{kPreviewMarker, 120, 0.1}, {kPreviewTitle, 12, 0.0}};
    for (const auto& c : counts) {
        const size_t a = ui.Count(c.colour, x0, y0, x1, y1, c.tolerance);
        const size_t b = gpu.Count(c.colour, x0, y0, x1, y1, c.tolerance);
        EXPECT_GT(a, 100u) << std::hex << c.colour << " shown: " << uiShot;
        EXPECT_NEAR(double(b), double(a), c.within * double(a)) << std::hex << c.colour << ": " << gpuShot;
    }
    EXPECT_EQ(gpu.Count(kPreviewMarker, int(other.Min.x), int(other.Min.y), int(other.Max.x), int(other.Max.y), 12), 0u)
        << "nothing drawn outside the pane: " << gpuShot;
}

// A word cloud dropped on a dashboard pane is placed by the window for the
// room the published page lays the same pane's cloud out in: the pane's
// whole box (the borders drawn over it), less the pane's padding and the
// chart's paddings; there the server's placement puts every word where the
// window's does, turned as the window turns it.
TEST_F(DashboardPreviewWindow, ADroppedWordCloudIsPlacedAsTheServerPlacesThePagesCloud)
{
    if (SetUpStopped())
        return;
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const std::vector<std::string> words = {"North", "South", "East", "West", "Alpha", "Beta", "Gamma"};
    for (size_t row = 0; row < words.size(); ++row) {
        tiles.SetCell(sheet, 0, int(row), words[row]);
        tiles.SetCell(sheet, 1, int(row), std::to_string(40 - 5 * int(row)));
    }
    ChartBase details("WordCloud", "Words");
    WordCloudData series;
    series.Words = "=Sheet1!A1:A7";
    series.Freqs = "=Sheet1!B1:B7";
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet("Canvas", details, std::vector<WordCloudData>{series},
                                                                      WordCloudFormat(), 1, true);
    ASSERT_NE(chart, nullptr);
    const std::string cloudName = chart->Name;
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");

    struct Placed {
        bool vertical;
        float x, y;
    };
    bool shown = false, shot = false;
    std::string seen;
    std::vector<Placed> window;
    float plotW = 0, plotH = 0, paneW = 0, paneH = 0, pad = 0, edge = 0;
    bool stretch = true;
    LayoutOptions layout;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        const DashDrop drop = DropOnDashboard(*pipelines, cloudName, "WordCloud");
        shown = drop.pane != nullptr && drop.dropped > 0 &&
                frames::WaitFor(*pipelines, [&] {
                    CLO_Dashboard::PreviewData* preview = drop.Editor()->Dashboard()->GetDashPreview(drop.dropped);
                    auto* cloud = preview ? dynamic_cast<CDR_WordCloud*>(preview->Drawer.get()) : nullptr;
                    return cloud && !cloud->PlacedWords.empty();
                }) &&
                frames::WaitFrames(*pipelines, 5);
        if (shown)
            frames::OnMain(*pipelines, [&] {
                CLO_Dashboard& dash = *drop.Editor()->Dashboard();
                auto* cloud = dynamic_cast<CDR_WordCloud*>(dash.GetDashPreview(drop.dropped)->Drawer.get());
                plotW = cloud->PlotWidth;
                plotH = cloud->PlotHeight;
                for (size_t i = 0; i < cloud->PlacedWords.size(); ++i)
                    window.push_back({cloud->PlacedWords[i].Vertical, cloud->PlacedX[i], cloud->PlacedY[i]});
                const DPaneNode& node = dash.PaneNodes[size_t(drop.dropped)];
                paneW = float(node.W);
                paneH = float(node.H);
                pad = node.Pad;
                stretch = dash.DashData.PaneStretch;
                edge = dash.DashData.HasBorder && dash.DashData.BorderSize > 0 ? 2.0f * dash.DashData.BorderSize : 0.0f;
                layout = cloud->CloudLayout->Details.Layout;
            });
        if (shown)
            shot = tarvo::test::ShootProgramWindow(tarvo::test::ShotPath("dashboard_cloud.png"));
        if (!shown && drop.pane && drop.dropped > 0)
            frames::OnMain(*pipelines, [&] {
                CLO_Dashboard::PreviewData* preview = drop.Editor()->Dashboard()->GetDashPreview(drop.dropped);
                seen = preview && preview->Drawer ? preview->Drawer->TypeName : "no preview";
                if (auto* cloud = preview ? dynamic_cast<CDR_WordCloud*>(preview->Drawer.get()) : nullptr)
                    seen += " with " + std::to_string(cloud->PlacedWords.size()) + " words of " +
                            std::to_string(cloud->CloudLayout ? cloud->CloudLayout->WordList.size() : 0);
            });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the cloud was placed in the dashboard's pane: " << seen;
    EXPECT_TRUE(shot) << "the window's screenshot";

    // The room the page asks the server for: the pane's whole box, the
    // dashboard's borders (here drawn) drawn over its edges; in it the
    // server's chart area, as for the page.
    EXPECT_GT(edge, 0.0f) << "the dashboard draws borders";
    const PaneLayout::Box content =
        PaneLayout::InnerRoom({0.0f, 0.0f, paneW, paneH}, pad, stretch, layout.Width, layout.Height);
    const float serverW = content.w - layout.LPadding - layout.RPadding;
    const float serverH = content.h - layout.TPadding - layout.BPadding;
    EXPECT_NEAR(plotW, serverW, 0.5) << "pane " << paneW << " by " << paneH;
    EXPECT_NEAR(plotH, serverH, 0.5) << "pane " << paneW << " by " << paneH;
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    const WordCloudPlacement server = DataServer::PlaceCloudWords(words, WordCloudFormat(), serverW, serverH, rects);
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(server.PlacedWords.size(), window.size());
    for (size_t i = 0; i < window.size(); ++i) {
        SCOPED_TRACE(server.PlacedWords[i].Word);
        EXPECT_EQ(server.PlacedWords[i].Vertical, window[i].vertical);
        EXPECT_NEAR(server.PlacedX[i], window[i].x, 0.5);
        EXPECT_NEAR(server.PlacedY[i], window[i].y, 0.5);
    }
}

// A bubble chart's size legend taller than its pane is kept in the pane's
// chart box as every legend is: moved up until it ends at the box's foot.
// Its largest sample is drawn whole (checked on the screenshot), and the
// series' name, at the legend's top, lies above the pane, out of sight. The
// published page places it so too.
TEST_F(DashboardPreviewWindow, ABubbleLegendTallerThanItsPaneEndsAtItsFoot)
{
    if (SetUpStopped())
        return;
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const char* values[][3] = {{"1", "10", "100"}, {"2", "30", "400"}, {"3", "20", "1200"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            tiles.SetCell(sheet, column, row, values[row][column]);
    ChartBase details("BubblePlot", "Shops");
    details.Legend.Show = true;
    details.Legend.ChipSize = 16.0f;
    BubblePlotData series;
    series.Name = "Shops";
    series.XValues = "=Sheet1!A1:A3";
    series.YValues = "=Sheet1!B1:B3";
    series.ZValues = "=Sheet1!C1:C3";
    series.ColorTheme = {int(kPreviewSmallBubble), int(kPreviewLargeBubble)};
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet(
        "Canvas", details, std::vector<BubblePlotData>{series}, BubblePlotFormat(), 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string chartName = chart->Name;
    ASSERT_EQ(Blocks::SMGR()->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1),
              "Dash");
    const std::string shot = tarvo::test::ShotPath("dashboard_bubble_legend.png");
    fs::remove(shot);
    bool drawn = false, captured = false;
    // The legend and the chart's room (its whole pane: no padding) in the
    // drawer's space; the largest sample where it was drawn on the screen.
    ImRect legend, room, largest;
    float zoom = 0.0f;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        const DashDrop drop = DropOnDashboard(*pipelines, chartName, "BubblePlot");
        if (drop.dropped > 0 && frames::WaitFrames(*pipelines, 10)) {
            frames::OnMain(*pipelines, [&] {
                CLO_Dashboard::PreviewData* preview = drop.Editor()->Dashboard()->GetDashPreview(drop.dropped);
                auto* plot = preview ? dynamic_cast<CDR_BubblePlot*>(preview->Drawer.get()) : nullptr;
                if (!plot || plot->LegendSamples.size() != 5)
                    return;
                drawn = true;
                legend = plot->ContentToGlobalSpace(plot->LegendRect);
                room = plot->ContentToGlobalSpace(plot->ContentBB);
                largest = plot->LegendSamples.back();
                zoom = plot->ContentToGlobalSpace(1.0f);
            });
            captured = tarvo::test::ShootProgramWindow(shot);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(drawn) << "the bubble chart's legend was drawn in its pane";
    ASSERT_TRUE(captured) << shot;
    EXPECT_GT(legend.GetHeight(), room.GetHeight()) << "a legend taller than its room";
    EXPECT_NEAR(legend.Max.y, room.Max.y, 0.5) << "ends at the room's foot";
    const float nameFoot = legend.Min.y + zoom * (8.0f + ChartBase().Legend.Font.Size);
    EXPECT_LE(nameFoot, room.Min.y + 0.5f) << "the name at the legend's top is above the pane";
    const double area = 3.14159 / 4.0 * double(largest.GetWidth()) * double(largest.GetHeight());
    EXPECT_GT(double(tarvo::test::PixelsOfColour(shot, kPreviewLargeBubble, int(largest.Min.x), int(largest.Min.y),
                                                 int(largest.Max.x) + 1, int(largest.Max.y) + 1, 8)),
              0.85 * area)
        << "the largest sample drawn whole: " << shot;
}

} // namespace
