// The real program draws bar charts whose values come from worksheet cells:
// a grouped vertical chart with value labels, legend and axis title, and a
// stacked horizontal one with rounded ends, side by side (checked on a
// screenshot).
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/bar/CDR_Bar.h"
#include "charts/bar/CLO_Bar.h"
#include "charts/records/SheetChart.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the program with bar charts fed by cells of a worksheet and checks what reaches the screen
// and the chart layouts. The tests share one pattern: fill cells through the tile cache, make
// chart sheets from a series and a format built by the helpers here, open the window, then start a
// watcher thread and enter the program's main loop. The watcher waits for the panes, reads state,
// takes screenshots or sends input, stores results in locals of the test and asks the program to
// quit. The expectations run after the thread is joined, so they read finished results.
constexpr uint32_t kBarWindowNorth = 0x3366CC;
constexpr uint32_t kBarWindowSouth = 0xDC3912;

// Builds one series from a name and a cell formula for its values. The labels point at C1:C3
// whatever the values are, so a test that uses column C for something else has to replace them.
BarChartData BarWindowSeries(const std::string& name, const std::string& values, int color)
{
    BarChartData record;
    record.Name = name;
    record.Values = values;
    record.Labels = "=Sheet1!C1:C3";
    // The same colour is repeated so that bars of one series can be counted by a single colour in
    // the screenshot.
    record.Colors = {color, color, color, color};
    return record;
}

// The chart's format: fixed bar size, the value axis from zero.
BarChartFormat BarWindowFormat(bool stacked, bool horizontal)
{
    BarChartFormat format;
    format.AutoFit = false;
    format.BarSize = 0.6f;
    format.StackedBar = stacked;
    format.HorizontalBar = horizontal;
    // The stacked flag decides two more things: stacked charts get rounded ends and no value
    // labels, the others get labels and square ends.
    format.ShowLabels = !stacked;
    format.Rounding = stacked ? 1.0f : 0.0f;
    format.AxisX.ShowTitle = true;
    format.AxisX.Title = "Region";
    format.AxisX.TitlePos = {0.5f, 0.97f};
    return format;
}

// Corners of a pane in whole window pixels: x1 and y1 are position plus size, not a width and
// height. The default is an empty box at the origin.
struct PaneBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The program's window itself, so pixels are in the panes' coordinates.
bool BarWindowShot(const std::string& png)
{
    // The window is found by its title and the first match is taken. The result is true only when
    // import itself exits with zero, since the shell command's status is that of import. The path
    // stands in single quotes, so it must not contain one.
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// A new project with a worksheet Sheet1 whose cells the charts read.
using BarChartWindow = WorksheetChartWindow;

TEST_F(BarChartWindow, BarChartsDrawTheirBarsFromWorksheetCells)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const char* labels[] = {"North", "Middle", "South"};
    for (int row = 0; row < 3; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));     // 1, 2, 3
        tiles.SetCell(sheet, 1, row, std::to_string(3 * row + 4)); // 4, 7, 10
        tiles.SetCell(sheet, 2, row, labels[row]);
    }
    ChartBase details("Bar", "Sales");
    details.Legend.Show = true;
    // Both charts are made from this one set of details and series, so differences between them
    // come from the format alone.
    details.Gaps = {0.1f, 0.3f};
    const std::vector<BarChartData> series = {BarWindowSeries("Small", "=Sheet1!A1:A3", kBarWindowNorth),
                                              BarWindowSeries("Large", "=Sheet1!B1:B3", kBarWindowSouth)};
    Blocks::SheetChart charts;
    Blocks::ChartSConfig* grouped = charts.MakeChartSheet("Chart", details, series, BarWindowFormat(false, false), 0, true);
    ASSERT_NE(grouped, nullptr);
    Blocks::ChartSConfig* stacked = charts.MakeChartSheet("Chart", details, series, BarWindowFormat(true, true), 1, true);
    ASSERT_NE(stacked, nullptr);
    // The watcher looks the panes up by these names, so it needs no config pointers.
    const std::string groupedName = grouped->Name, stackedName = stacked->Name;

    const std::string shot = tarvo::test::ShotPath("barchart.png");
    // A picture left from an earlier run must not be counted if the new screenshot fails.
    fs::remove(shot);
    // These locals are written by the watcher and read here only after the join. Their starting
    // values are ones that fail the checks, so a skipped step shows up as a failure.
    bool shown = false;
    bool animatesStill = true, animatesOverTime = false;
    std::string drawers;
    std::vector<std::vector<double>> values;
    PaneBox left, right;
    size_t leftSmall = 0, leftLarge = 0, rightSmall = 0, rightLarge = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // Run() holds this thread until a quit is requested, so the waiting and checking happen on a
    // second one.
    std::thread watcher([&] {
        AppCore::ChartSheet* a = nullptr;
        AppCore::ChartSheet* b = nullptr;
        // The lookup is repeated on each try because the panes may not exist yet. The pointers
        // stay set for the steps below, which run only if the wait succeeded.
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            a = AppCore::ChartSheet::GetChartSheetPtr(groupedName, false);
            b = AppCore::ChartSheet::GetChartSheetPtr(stackedName, false);
            return tarvo::test::ChartPaneReady(a) && tarvo::test::ChartPaneReady(b);
        });
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 5))
            tarvo::test::frames::OnMain(*pipelines, [&] {
                drawers = (a->Drawer ? a->Drawer->TypeName : "") + "," + (b->Drawer ? b->Drawer->TypeName : "");
                // With another kind of layout the cast gives null and values stays empty, so the
                // comparison at the end fails instead of the test crashing.
                if (auto* bar = dynamic_cast<CLO_Bar*>(a->Layout.get()))
                    for (const Series1D& one : bar->Series)
                        values.push_back(one.Values);
                // "Animate" is offered for a chart that runs over time only.
                const auto& animates = AppCore::Chrome().chartAnimates;
                animatesStill = animates && animates(a);
                // Only the flag is switched, to ask the same question about the same chart twice,
                // and it is put back before the frames that the screenshot shows.
                a->Layout->Details.Animation.HasTimeSeries = true;
                animatesOverTime = animates && animates(a);
                a->Layout->Details.Animation.HasTimeSeries = false;
                left = {int(a->posX), int(a->posY), int(a->posX + a->sizeX), int(a->posY + a->sizeY)};
                right = {int(b->posX), int(b->posY), int(b->posX + b->sizeX), int(b->posY + b->sizeY)};
            });
        // If the screenshot fails the four counts stay zero and the area checks fail.
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 2) && BarWindowShot(shot)) {
            leftSmall = tarvo::test::PixelsOfColour(shot, kBarWindowNorth, left.x0, left.y0, left.x1, left.y1, 4);
            leftLarge = tarvo::test::PixelsOfColour(shot, kBarWindowSouth, left.x0, left.y0, left.x1, left.y1, 4);
            rightSmall = tarvo::test::PixelsOfColour(shot, kBarWindowNorth, right.x0, right.y0, right.x1, right.y1, 4);
            rightLarge = tarvo::test::PixelsOfColour(shot, kBarWindowSouth, right.x0, right.y0, right.x1, right.y1, 4);
        }
        // Stands outside the conditions: without it a failed wait would leave Run() going and the
        // join below would never be reached.
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "both bar chart panes were shown";
    EXPECT_EQ(drawers, "CDR_Bar,CDR_Bar");
    EXPECT_FALSE(animatesStill);
    EXPECT_TRUE(animatesOverTime);
    EXPECT_EQ(values, (std::vector<std::vector<double>>{{1, 2, 3}, {4, 7, 10}})) << "read from the cells";
    // Bars of equal width: the series with values 4, 7, 10 covers about 21/6
    // times the area of the one with 1, 2, 3.
    EXPECT_GT(leftSmall, 500u) << shot;
    // The factor 2 is well below the expected 3.5, which leaves room for spacing, edges and other
    // marks in the series colours. The floor of 500 pixels keeps a few stray pixels from passing
    // as bars.
    EXPECT_GT(leftLarge, 2 * leftSmall) << shot;
    EXPECT_GT(rightSmall, 500u) << shot;
    EXPECT_GT(rightLarge, 2 * rightSmall) << shot;
}

// A bar chart beside its worksheet in split screen follows a linked cell the
// user types into, in the frames after the edit, and after its undo.
TEST_F(BarChartWindow, ABarChartBesideItsSheetFollowsALinkedCellTypedIntoIt)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 3; ++row)
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1)); // 1, 2, 3
    ChartBase details("Bar", "Sales");
    Blocks::SheetChart charts;
    const std::vector<BarChartData> series = {BarWindowSeries("Small", "=Sheet1!A1:A3", kBarWindowNorth)};
    Blocks::ChartSConfig* config = charts.MakeChartSheet("Chart", details, series, BarWindowFormat(false, false), 1, true);
    ASSERT_NE(config, nullptr);
    const std::string chartName = config->Name;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    namespace frames = tarvo::test::frames;
    bool shown = false, clicked = false, typed = false, followed = false, undone = false;
    std::vector<double> before, after, afterUndo;
    std::thread watcher([&] {
        AppCore::ChartSheet* chart = nullptr;
        AppCore::WorkSheet* pane = nullptr;
        // Returns a copy of the first series' values, or an empty list when the layout is not a
        // bar layout or has no series yet. It reads the chart pointer, so it may be called only
        // once that is found.
        const auto values = [&] {
            std::vector<double> out;
            if (auto* bar = dynamic_cast<CLO_Bar*>(chart->Layout.get()); bar && !bar->Series.empty())
                out = bar->Series[0].Values;
            return out;
        };
        // The worksheet pane must also be in slot 0 and have a cell area with some width, because
        // the click below is aimed at a cell in it.
        shown = frames::WaitFor(*pipelines, [&] {
            chart = AppCore::ChartSheet::GetChartSheetPtr(chartName, false);
            pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
            return tarvo::test::ChartPaneReady(chart) && pane && pane->visibleSlot == 0 &&
                   pane->State.CellRect.GetWidth() > 0;
        });
        if (shown && frames::WaitFrames(*pipelines, 3)) {
            frames::OnMain(*pipelines, [&] { before = values(); });
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            // 9 typed on A2 (it holds 2) and entered.
            clicked = frames::ClickWorksheetCell(pointer, *pipelines, *pane, 0, 2) &&
                      frames::WaitFor(*pipelines, [] { return AppCore::ADIO->SavedSettings.SelectedSheet == 0; });
            if (clicked) {
                // Typed on a cell that holds a value, the typing replaces it:
                // the edited text stays one character long.
                frames::Xdo("type -- '9'");
                // Return is sent only after the edited text has been seen to be 9, so the key
                // cannot overtake the typing.
                typed = frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() == "9"; });
                frames::Xdo("key Return");
                typed = typed && frames::WaitFor(*pipelines, [&] { return tiles.GetCellValue(sheet, 0, 1) == "9"; });
            }
            followed =
                typed && frames::WaitFor(*pipelines, [&] { return values() == std::vector<double>{1, 9, 3}; });
            // Read even if the wait ran out, so that a failure prints the values the chart really
            // had.
            frames::OnMain(*pipelines, [&] { after = values(); });
            pointer.Chord({"ctrl", "z"}, [&] { return tiles.GetCellValue(sheet, 0, 1) == "2"; });
            // These are also the values from before the edit, so this proves an undo only together
            // with the checks that the edit was typed and followed.
            undone = frames::WaitFor(*pipelines, [&] { return values() == std::vector<double>{1, 2, 3}; });
            frames::OnMain(*pipelines, [&] { afterUndo = values(); });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the chart beside its worksheet";
    EXPECT_EQ(before, (std::vector<double>{1, 2, 3}));
    ASSERT_TRUE(clicked) << "A2 of the worksheet beside the chart clicked";
    ASSERT_TRUE(typed) << "9 typed on A2 and entered";
    EXPECT_TRUE(followed) << "the chart read the new value";
    EXPECT_EQ(after, (std::vector<double>{1, 9, 3}));
    EXPECT_TRUE(undone) << "and the value the undo brought back";
    EXPECT_EQ(afterUndo, (std::vector<double>{1, 2, 3}));
}

// A bar race between two rankings of three regions: the highlighted region
// is the smallest at the first time step and the largest at the second, so
// it slides from the bottom of the horizontal chart to its top.
TEST_F(BarChartWindow, ABarRaceMovesABarToItsNewRank)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // Rows are time steps, columns the regions.
    for (int column = 0; column < 3; ++column) {
        tiles.SetCell(sheet, column, 0, std::to_string(column + 1)); // 1, 2, 3
        // The first region goes from 1 to 3, the second stays at 2 and the third goes from 3 to 1,
        // so the ranking is reversed between the steps.
        tiles.SetCell(sheet, column, 1, std::to_string(3 - column)); // 3, 2, 1
    }
    ChartBase details("Bar", "Race");
    details.Gaps = {0.1f, 0.3f};
    details.Animation.HasTimeSeries = true;
    // The highlight differs from the series colour, so one bar can be found on its own among the
    // three.
    details.ColorHighlights = {0x00CC00, -1};
    details.HighlightSlices = {0.0f, 0.25f};
    BarChartFormat format = BarWindowFormat(false, true);
    format.BarOrder = 1;
    // The helper turns labels and the axis title on for a chart that is not stacked; this test
    // does without both.
    format.ShowLabels = false;
    format.AxisX.ShowTitle = false;
    std::vector<BarChartData> series = {BarWindowSeries("Sales", "=Sheet1!A1:C2", kBarWindowNorth)};
    // Column C holds values of the third region here, so the names are given in the formula
    // instead of being read from C1:C3.
    series[0].Labels = R"(={"North","Middle","South"})";
    Blocks::ChartSConfig* race = Blocks::SheetChart().MakeChartSheet("Chart", details, series, format, 0, true);
    ASSERT_NE(race, nullptr);
    const std::string raceName = race->Name;

    const std::string first = tarvo::test::ShotPath("barrace_first.png");
    const std::string second = tarvo::test::ShotPath("barrace_second.png");
    bool shown = false, animates = false;
    int64_t steps = 0;
    PaneBox box;
    size_t firstLow = 0, firstHigh = 0, secondLow = 0, secondHigh = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(raceName, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        // The steps below use the pane, so the watcher leaves early, but it still has to request
        // the quit that ends Run().
        if (!shown) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            steps = pane->Layout->TSCount;
            animates = AppCore::Chrome().chartAnimates && AppCore::Chrome().chartAnimates(pane);
            // Sets the first time step explicitly, so the first screenshot does not depend on
            // where the chart started.
            pane->UpdateTimeSeriesIndex(0, 0.0f, true);
            box = {int(pane->posX), int(pane->posY), int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY)};
        });
        // Pixel rows count downwards, so the low half runs from middle to y1 and the high half
        // from y0 to middle. A pane from 100 to 700 is split at 400.
        const int middle = (box.y0 + box.y1) / 2;
        if (tarvo::test::frames::WaitFrames(*pipelines, 3) && BarWindowShot(first)) {
            firstLow = tarvo::test::PixelsOfColour(first, 0x00CC00, box.x0, middle, box.x1, box.y1, 4);
            firstHigh = tarvo::test::PixelsOfColour(first, 0x00CC00, box.x0, box.y0, box.x1, middle, 4);
        }
        // The index is changed through OnMain like the other pane accesses, and the frames waited
        // for afterwards let the new ranking be drawn before the second screenshot.
        tarvo::test::frames::OnMain(*pipelines, [&] { pane->UpdateTimeSeriesIndex(1, 1.0f, true); });
        if (tarvo::test::frames::WaitFrames(*pipelines, 3) && BarWindowShot(second)) {
            secondLow = tarvo::test::PixelsOfColour(second, 0x00CC00, box.x0, middle, box.x1, box.y1, 4);
            secondHigh = tarvo::test::PixelsOfColour(second, 0x00CC00, box.x0, box.y0, box.x1, middle, 4);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the race chart's pane was shown";
    // The range A1:C2 has two rows, and each row is one time step.
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(animates) << "the button bar offers Animate";
    EXPECT_GT(firstLow, 200u) << first;
    // Some highlight colour may appear in the other half, but less than a quarter: with 1000
    // pixels low, fewer than 250 may be high. The second step is checked the same way with the
    // halves exchanged.
    EXPECT_LT(firstHigh, firstLow / 4) << first;
    EXPECT_GT(secondHigh, 200u) << second;
    EXPECT_LT(secondLow, secondHigh / 4) << second;
}

} // namespace
