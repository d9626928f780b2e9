// The real program draws a doughnut chart and a bubble chart from worksheet
// cells: the doughnut with a pushed-out highlight and leader lines, the
// bubble chart with its trend line and size legend (checked on screenshots).
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/bubble/CDR_BubblePlot.h"
#include "charts/pie/CDR_Pie.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "charts/records/SheetChart.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fills worksheet cells, makes a chart sheet that refers to them, and runs the program until that
// sheet's pane has been drawn. Both tests go through ShowChart, which runs the program on the test
// thread while a watcher thread waits, inspects and takes the screenshot. The test's callback
// copies what it needs out of the live layout and drawer, since the checks run only after the
// program has stopped. Those copies are compared first, then coloured pixels are counted inside
// the pane's box that ShowChart left in the fixture. The colours differ strongly so that each
// count can be tied to one part of the chart.
constexpr uint32_t kPieWindowTheme = 0x3366CC;
constexpr uint32_t kPieWindowHighlight = 0x00CC00;
constexpr uint32_t kPieWindowLeader = 0xCC0000;
constexpr uint32_t kBubbleWindowSmall = 0xD62728;
constexpr uint32_t kBubbleWindowLarge = 0x1F77B4;

// Left, top, right and bottom edges in window pixels, the coordinates the screenshots are counted
// in.
struct PieWindowBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A new project with a worksheet Sheet1 whose cells the charts read.
class PieBubbleWindow : public WorksheetChartWindow {
protected:
    // Opens the window, waits for the chart sheet's pane to be laid out and
    // drawn, runs check on the main thread, and takes a screenshot.
    bool ShowChart(const std::string& name, const std::string& shot,
                   const std::function<void(AppCore::ChartSheet&)>& check)
    {
        // With the old picture gone, the tests cannot load one from an earlier run.
        fs::remove(shot);
        bool shown = false, shotTaken = false;
        tarvo::test::frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        // Returning is still simple here because the watcher thread has not been started.
        if (!pipelines)
            return false;
        std::thread watcher([&] {
            AppCore::ChartSheet* pane = nullptr;
            shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
                pane = AppCore::ChartSheet::GetChartSheetPtr(name, false);
                // The order matters: the pane may not exist yet, and its layout may come later
                // than the pane. The drawer is not waited for, which is why the callbacks test it
                // for null.
                return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
                       pane->Layout->Initialized;
            });
            if (shown && tarvo::test::frames::WaitFrames(*pipelines, 5))
                tarvo::test::frames::OnMain(*pipelines, [&] {
                    // Taken in the same main-thread step as the callback, so the box and the
                    // values the callback reads describe the same state of the pane.
                    box = {int(pane->posX), int(pane->posY), int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY)};
                    check(*pane);
                });
            shotTaken = shown && tarvo::test::frames::WaitFrames(*pipelines, 2) && tarvo::test::ShootProgramWindow(shot);
            // Asked for on every path, also when the pane never appeared; otherwise Run() would
            // not return and the join would not be reached.
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        // A true result needs both the pane and the picture. The callback's own findings are not
        // part of it, so the tests check those themselves.
        return shown && shotTaken;
    }
    // Written by ShowChart and all zeros before that, so it is meaningful only after ShowChart has
    // returned true.
    PieWindowBox box;
};

TEST_F(PieBubbleWindow, ADoughnutChartPushesItsHighlightOutAndDrawsLeaderLines)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const char* labels[] = {"Rent", "Food", "Travel"};
    const int values[] = {2, 3, 5};
    for (int row = 0; row < 3; ++row) {
        // Values go to column A and labels to column B as text, matching the two ranges below. The
        // values add up to 10, so the slices are 20, 30 and 50 percent of the ring.
        tiles.SetCell(sheet, 0, row, std::to_string(values[row]));
        tiles.SetCell(sheet, 1, row, labels[row]);
    }
    ChartBase details("Pie");
    // With one colour in all four theme entries, the slices that are not highlighted can be
    // counted together, whichever entry each one takes.
    details.ColorTheme = {int(kPieWindowTheme), int(kPieWindowTheme), int(kPieWindowTheme), int(kPieWindowTheme)};
    details.ColorHighlights = {int(kPieWindowHighlight), -1};
    details.HighlightSlices = {1.0f, 0.0f};
    details.Gaps = {2.0f, 2.0f, 0.0f};
    PieChartData series;
    series.Name = "Spending";
    series.Values = "=Sheet1!A1:A3";
    series.Labels = "=Sheet1!B1:B3";
    PieChartFormat format;
    format.Doughnut = 0.5f;
    format.LeaderLine = {int(kPieWindowLeader), 3.0f, 1.0f};
    format.LeaderPos = 1.3f;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet("Chart", details, std::vector<PieChartData>{series},
                                                                      format, 0, true);
    ASSERT_NE(chart, nullptr);
    // Copied now, so that the watcher looks the pane up by its name and does not need the record's
    // pointer while the program runs.
    const std::string name = chart->Name;
    const std::string shot = tarvo::test::ShotPath("doughnut.png");

    std::string drawer, title;
    std::vector<double> read;
    bool animates = false;
    int highlight = 0, leaders = 0;
    glm::vec2 push{0, 0}, centre{0, 0};
    double hole = 0;
    ASSERT_TRUE(ShowChart(name, shot, [&](AppCore::ChartSheet& pane) {
        drawer = pane.Drawer ? pane.Drawer->TypeName : "";
        const auto& offers = AppCore::Chrome().chartAnimates;
        // The hook may be empty, so it is tested before it is called; an empty hook leaves the
        // flag false.
        animates = offers && offers(&pane);
        if (auto* pie = dynamic_cast<CLO_Pie*>(pane.Layout.get())) {
            read = pie->Series.Values;
            title = pie->TitleText;
        }
        if (auto* pies = dynamic_cast<CDR_Pie*>(pane.Drawer.get())) {
            // Index 2 is read only when there are exactly three slices. Any other number gives -1
            // and a zero push, which fails the checks below instead of reading past the end.
            highlight = pies->Slices.size() == 3 ? pies->Slices[2].Highlight : -1;
            push = pies->Slices.size() == 3 ? pies->Slices[2].Offset : glm::vec2();
            leaders = pies->LeadersDrawn;
            // Window pixels: the pane's place plus the pane's own coordinates.
            centre = glm::vec2(pane.posX, pane.posY) + pies->ContentToPaneSpace(pies->Centre);
            // A radius is a length, so unlike the centre it is converted without adding the pane's
            // position.
            hole = pies->ContentToGlobalSpace(static_cast<float>(pies->HoleRadius));
        }
    })) << "the doughnut chart pane was shown";
    EXPECT_EQ(drawer, "CDR_Pie");
    EXPECT_TRUE(animates) << "a pie is revealed slice by slice without time values";
    EXPECT_EQ(read, (std::vector<double>{2, 3, 5})) << "read from the cells";
    EXPECT_EQ(title, "Spending");
    EXPECT_EQ(highlight, 1) << "the last slice is highlighted";
    // The squared length is compared, so this asks for a push of more than one unit in any
    // direction.
    EXPECT_GT(push.x * push.x + push.y * push.y, 1.0f) << "and pushed out";
    EXPECT_EQ(leaders, 3);
    tarvo::test::Shot pixels;
    ASSERT_TRUE(pixels.Load(shot));
    EXPECT_GT(pixels.Count(kPieWindowTheme, box.x0, box.y0, box.x1, box.y1, 4), 1000u) << shot;
    EXPECT_GT(pixels.Count(kPieWindowHighlight, box.x0, box.y0, box.x1, box.y1, 4), 1000u) << shot;
    // The limit is far lower than for the slices because three thin lines cover few pixels.
    EXPECT_GT(pixels.Count(kPieWindowLeader, box.x0, box.y0, box.x1, box.y1, 4), 30u) << shot;
    // The hole shows none of the slices.
    ASSERT_GT(hole, 10.0);
    // The square counted must stay inside the round hole. With half its side at 0.7 of the radius,
    // its corners lie 0.7 x 1.414 = 0.99 radii from the centre: a hole of radius 50 gives r = 35
    // and corners at about 49.5. The check on the radius above keeps the square from shrinking to
    // nothing, where a count of zero would prove little.
    const int cx = int(centre.x), cy = int(centre.y), r = int(hole * 0.7);
    EXPECT_EQ(pixels.Count(kPieWindowTheme, cx - r, cy - r, cx + r, cy + r, 4), 0u) << shot;
    EXPECT_EQ(pixels.Count(kPieWindowHighlight, cx - r, cy - r, cx + r, cy + r, 4), 0u) << shot;
}

TEST_F(PieBubbleWindow, ABubbleChartDrawsItsTrendLineAndSizeLegend)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const int ys[] = {2, 4, 5, 4, 5};
    for (int row = 0; row < 5; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));
        tiles.SetCell(sheet, 1, row, std::to_string(ys[row]));
        // The sizes run 10, 20, 30, 40, 50, so the first row is the smallest bubble and the last
        // row the largest.
        tiles.SetCell(sheet, 2, row, std::to_string(10 * (row + 1)));
    }
    ChartBase details("BubblePlot", "Growth");
    details.Legend.Show = true;
    details.Legend.ChipSize = 2.0f;
    details.Legend.Pos = {0.8f, 0.1f};
    BubblePlotData series;
    series.Name = "Shops";
    series.XValues = "=Sheet1!A1:A5";
    series.YValues = "=Sheet1!B1:B5";
    series.ZValues = "=Sheet1!C1:C5";
    series.ColorTheme = {int(kBubbleWindowSmall), int(kBubbleWindowLarge)};
    series.EQOptions.ShowTrendline = true;
    series.EQOptions.RegressionL.Size = 3.0f;
    series.EQOptions.ShowEq = true;
    series.EQOptions.ShowR = true;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet(
        "Canvas", details, std::vector<BubblePlotData>{series}, BubblePlotFormat(), 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string name = chart->Name;
    const std::string shot = tarvo::test::ShotPath("bubbles.png");

    std::string drawer;
    bool animates = false;
    size_t bubbles = 0, samples = 0;
    int lines = 0;
    std::vector<std::string> legend;
    PieWindowBox legendBox;
    ASSERT_TRUE(ShowChart(name, shot, [&](AppCore::ChartSheet& pane) {
        drawer = pane.Drawer ? pane.Drawer->TypeName : "";
        const auto& offers = AppCore::Chrome().chartAnimates;
        animates = offers && offers(&pane);
        // The legend's texts come from the layout, while bubbles, samples and trend lines come
        // from the drawer. If either cast fails, its values keep their empty defaults and the
        // checks below report it.
        if (auto* layout = dynamic_cast<CLO_BubblePlot*>(pane.Layout.get()))
            legend = layout->LegendLabels;
        if (auto* plot = dynamic_cast<CDR_BubblePlot*>(pane.Drawer.get())) {
            bubbles = plot->BubbleCentres.size();
            samples = plot->LegendSamples.size();
            lines = plot->TrendLinesDrawn;
            // The legend's rectangle is in content coordinates. It is first converted to the
            // pane's, then moved by the pane's position: a left edge at 300 in a pane at 200
            // becomes window pixel 500.
            const ImRect r = plot->ContentToPaneSpace(plot->LegendRect);
            legendBox = {int(pane.posX + r.Min.x), int(pane.posY + r.Min.y), int(pane.posX + r.Max.x),
                         int(pane.posY + r.Max.y)};
        }
    })) << "the bubble chart pane was shown";
    EXPECT_EQ(drawer, "CDR_BubblePlot");
    EXPECT_TRUE(animates) << "a bubble chart can always be animated";
    EXPECT_EQ(bubbles, 5u);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(samples, 5u);
    // One label for each of the five samples, in rising order. The exact text is compared, so the
    // two decimals on the middle label count as well.
    EXPECT_EQ(legend, (std::vector<std::string>{"10", "20", "30.00", "40", "50"}));
    tarvo::test::Shot pixels;
    ASSERT_TRUE(pixels.Load(shot));
    // The smallest bubble and the trend line take the theme's first colour,
    // the largest bubble its last; the legend shows both.
    EXPECT_GT(pixels.Count(kBubbleWindowSmall, box.x0, box.y0, box.x1, box.y1, 6), 100u) << shot;
    EXPECT_GT(pixels.Count(kBubbleWindowLarge, box.x0, box.y0, box.x1, box.y1, 6), 300u) << shot;
    // A count over the whole pane cannot tell a bubble from a legend sample, so the legend is
    // counted again in its own box.
    EXPECT_GT(pixels.Count(kBubbleWindowLarge, legendBox.x0, legendBox.y0, legendBox.x1, legendBox.y1, 6), 50u)
        << shot;
    // The smallest sample covers very few pixels, hence the low limit.
    EXPECT_GT(pixels.Count(kBubbleWindowSmall, legendBox.x0, legendBox.y0, legendBox.x1, legendBox.y1, 6), 3u)
        << shot;
}

} // namespace
