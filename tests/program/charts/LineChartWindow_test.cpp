// The real program draws line charts whose values come from worksheet cells:
// three lines in their own colours (checked on a screenshot), and a revealing
// chart halfway through its reveal with the key-frame editor open on it.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/line/CDR_LinePlot.h"
#include "charts/line/CLO_LinePlot.h"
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

constexpr int kLineColours[] = {0x3366CC, 0xDC3912, 0x109618};

LinePlotData LineWindowSeries(const std::string& name, const std::string& values, int colour)
{
    LinePlotData record;
    record.Name = name;
    record.Values = values;
    record.Labels = "=Sheet1!D1:D8";
    record.Line = {colour, 4.0f, 1.0f};
    record.Marker = {1, 12.0f, 1.0f, colour, true};
    return record;
}

struct LinePaneBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A new project whose Sheet1 holds three series of eight months in A1:C8
// and the month names in D1:D8.
class LineChartWindow : public WorksheetChartWindow {
protected:
    void SetUp() override
    {
        WorksheetChartWindow::SetUp();
        if (SetUpStopped())
            return;
        Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
        const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"};
        for (int row = 0; row < 8; ++row) {
            tiles.SetCell(sheet, 0, row, std::to_string(10 + row * 10));
            tiles.SetCell(sheet, 1, row, std::to_string(60 - row * 4));
            tiles.SetCell(sheet, 2, row, std::to_string(row % 2 ? 30 : 45));
            tiles.SetCell(sheet, 3, row, months[row]);
        }
    }
    std::vector<LinePlotData> Series() const
    {
        return {LineWindowSeries("Rising", "=Sheet1!A1:A8", kLineColours[0]),
                LineWindowSeries("Falling", "=Sheet1!B1:B8", kLineColours[1]),
                LineWindowSeries("Zigzag", "=Sheet1!C1:C8", kLineColours[2])};
    }
    // Runs the program until the chart sheet's pane is shown, then work on
    // the main thread, a screenshot, and quits.
    bool ShowAndShoot(const std::string& chart, const std::string& png, const std::function<void(AppCore::ChartSheet&)>& work,
                      LinePaneBox& box)
    {
        bool shown = false;
        tarvo::test::frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        if (!pipelines)
            return false;
        std::thread watcher([&] {
            AppCore::ChartSheet* pane = nullptr;
            shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
                pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
                return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
                       pane->Layout->Initialized;
            });
            if (shown) {
                tarvo::test::frames::OnMain(*pipelines, [&] {
                    work(*pane);
                    box = {int(pane->posX), int(pane->posY), int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY)};
                });
                shown = tarvo::test::frames::WaitFrames(*pipelines, 4) && tarvo::test::ShootProgramWindow(png);
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        return shown;
    }
};

TEST_F(LineChartWindow, ThreeLinesAreDrawnFromWorksheetCells)
{
    ChartBase details("LinePlot", "Monthly");
    details.Legend.Show = true;
    LinePlotFormat format;
    format.AxisX.ShowTitle = true;
    format.AxisX.Title = "Month";
    format.AxisX.TitlePos = {0.5f, 0.97f};
    Blocks::ChartSConfig* config = Blocks::SheetChart().MakeChartSheet("Canvas", details, Series(), format, 0, true);
    ASSERT_NE(config, nullptr);
    const std::string shot = tarvo::test::ShotPath("linechart.png");
    fs::remove(shot);
    std::string drawer;
    std::vector<std::vector<double>> values;
    std::vector<std::string> labels;
    bool animates = false;
    LinePaneBox box;
    ASSERT_TRUE(ShowAndShoot(config->Name, shot,
                             [&](AppCore::ChartSheet& pane) {
                                 drawer = pane.Drawer ? pane.Drawer->TypeName : "";
                                 if (auto* line = dynamic_cast<CLO_LinePlot*>(pane.Layout.get())) {
                                     for (const Series1D& one : line->Series)
                                         values.push_back(one.Values);
                                     labels = line->TickLabels[0];
                                 }
                                 animates = AppCore::Chrome().chartAnimates && AppCore::Chrome().chartAnimates(&pane);
                             },
                             box))
        << "the line chart's pane was shown";
    EXPECT_EQ(drawer, "CDR_LinePlot");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80})) << "read from the cells";
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "Jan") << "the months name the X axis";
    EXPECT_TRUE(animates) << "every line chart offers Animate";
    for (int colour : kLineColours)
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, static_cast<uint32_t>(colour), box.x0, box.y0, box.x1, box.y1, 6),
                  300u)
            << std::hex << colour << " " << shot;
}

TEST_F(LineChartWindow, ARevealingChartHalfwayShowsItsKeyFrameEditor)
{
    ChartBase details("LinePlot", "Reveal");
    details.Animation.Style = "Dynamic Reveal";
    details.Animation.Smooth = true;
    details.Layout.TPadding = 260;
    Blocks::ChartSConfig* config =
        Blocks::SheetChart().MakeChartSheet("Canvas", details, Series(), LinePlotFormat(), 0, true);
    ASSERT_NE(config, nullptr);
    const std::string shot = tarvo::test::ShotPath("linereveal.png");
    fs::remove(shot);
    size_t boundFrames = 0;
    double revealed = 0;
    LinePaneBox box;
    ASSERT_TRUE(ShowAndShoot(config->Name, shot,
                             [&](AppCore::ChartSheet& pane) {
                                 auto* line = dynamic_cast<CLO_LinePlot*>(pane.Layout.get());
                                 auto* drawer = dynamic_cast<CDR_LinePlot*>(pane.Drawer.get());
                                 if (!line || !drawer)
                                     return;
                                 line->AnimProgress = 0.5f;
                                 drawer->EditKeyFrames = 1;
                                 boundFrames = line->KF_BoundY.FrameCount;
                                 line->UpdateDispTicks();
                                 revealed = line->RevealView[1];
                             },
                             box))
        << "the revealing chart's pane was shown";
    EXPECT_GT(boundFrames, 1u) << "the Y bounds follow the reveal";
    EXPECT_NEAR(revealed, 7 * 0.5 + 1, 1e-6);
    // The editor's tracks, bound lines and exit button lie above the veil.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xA3D8E5, box.x0, box.y0, box.x1, box.y1, 4), 500u) << shot;
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x1CB7CD, box.x0, box.y0, box.x1, box.y1, 4), 200u) << shot;
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFA0F4C, box.x0, box.y0, box.x1, box.y1, 4), 200u) << shot;
}

} // namespace
