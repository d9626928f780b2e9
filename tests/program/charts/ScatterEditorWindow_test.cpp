// The real program makes a scatter chart the way a user does: three
// worksheet columns selected, "Scatter" picked in the new-chart pop-up, the
// "Edit Scatter Plot" page opened with the selection's links, "Create"
// pressed; the new chart sheet draws its points (checked on a screenshot)
// and Chart Settings opens with the scatter sections. With the validation
// layer installed the test turns it on and fails on any error it reports.
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "gpu/device/c_VulkanBase.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/settings/ChartSettingsScatter.h"
#include "pages/chart/ScatterPlotPage.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace frames = tarvo::test::frames;

namespace {

// Plays a user's session from a second thread while the test's own thread runs the program's frame
// loop. The watcher waits for each state to appear, changes program state through OnMain, clicks
// through Pointer and leaves what it saw in the test's locals. The assertions read those locals
// only after the loop has ended and the thread is joined. The fixture settles the validation layer
// before the program is set up, and one page lookup serves the new chart, the closed page and the
// reopened chart.
const char* const kScatterValidationManifest = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

class ScatterEditorWindow : public WorksheetChartWindow {
protected:
    void SetUp() override
    {
        // A VK_INSTANCE_LAYERS that is already set is left as it is, and the error check at the
        // end of the test is then skipped too.
        validating = fs::exists(kScatterValidationManifest) && !std::getenv("VK_INSTANCE_LAYERS");
        // The Vulkan loader reads this variable when an instance is created, so it has to be set
        // before the base SetUp.
        if (validating)
            setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        WorksheetChartWindow::SetUp();
    }
    void TearDown() override
    {
        // Removes only a value this fixture set, so later tests in the same process do not inherit
        // the layer.
        if (validating)
            unsetenv("VK_INSTANCE_LAYERS");
    }
    bool validating = false;
};

// The open "Edit Scatter Plot" page for subject; null when none.
Blocks::PropertyPage* ScatterEditorPage(const std::string& subject)
{
    // The subject is empty for a chart not yet made and the sheet's name for an existing one. A
    // page that is already closing counts as gone. The pointer leads into the page vector, so
    // callers look it up again in each wait instead of keeping it.
    for (int i : Blocks::GetPpgIndexes("Edit Scatter Plot"))
        if ((*Blocks::PPGs())[size_t(i)].subject == subject && !(*Blocks::PPGs())[size_t(i)].closing)
            return &(*Blocks::PPGs())[size_t(i)];
    return nullptr;
}

TEST_F(ScatterEditorWindow, ThreeSelectedColumnsBecomeAScatterPlotThroughTheNewChartPopUp)
{
    if (SetUpStopped())
        return;
    // x 1..10 in A, y = 2x in B and 30 - x in C.
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 10; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));
        tiles.SetCell(sheet, 1, row, std::to_string(2 * (row + 1)));
        // Column C counts down from the zero-based row: 30 in the first row, 21 in the tenth.
        tiles.SetCell(sheet, 2, row, std::to_string(30 - row));
    }

    const std::string shot = tarvo::test::ShotPath("scatter_editor.png");
    // A picture left by an earlier run must not be the one whose pixels are counted.
    fs::remove(shot);
    std::vector<std::vector<std::string>> prefilled, reread;
    std::string chart;
    bool pageOpened = false, created = false, shown = false, settingsOpened = false, shotTaken = false;
    bool scatterSection = false, reopened = false;
    std::vector<size_t> points;
    int firstColour = -1;
    size_t markerPixels = 0;
    glm::vec2 confirm(0.0f);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The counter is compared with this starting value, so errors counted earlier do not fail this
    // test.
    const uint64_t errorsBefore = AppCore::ValidationErrorCount();
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    // Fatal assertions stand before the thread starts or after it is joined: one in between would
    // return and destroy a joinable std::thread, which ends the process.
    ASSERT_NE(pipelines, nullptr);
    // Copies the texts, one list per series, so they can be compared after the page has closed.
    // The caller must have checked that the data stack is not empty.
    const auto texts = [](Blocks::PropertyPage& page) {
        std::vector<std::vector<std::string>> out;
        for (auto& section : static_cast<Blocks::ScatterPlotPPGData*>(page.dataStack.back())->SeriesList.Sections)
            out.push_back(section->Texts);
        return out;
    };
    // Every way out of this thread has to request the quit, or Run would not return and the join
    // would never be reached.
    std::thread watcher([&] {
        AppCore::WorkSheet* worksheet = frames::WaitForWorkSheet(program, sheet);
        if (!worksheet) {
            program.RequestQuit();
            return;
        }
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // A1:C10 selected, then the button bar's "New Chart" pop-up.
        frames::OnMain(*pipelines, [&] {
            // Rows count from 1 here but from 0 in SetCell: columns 0 to 2 and rows 1 to 10 are
            // A1:C10.
            worksheet->State.ActiveCell = {0, 1};
            worksheet->State.CellSelections = {{0, 1, 2, 10}};
            Blocks::FM()->SetFocus(23, "Popup_NewChart");
            AppCore::ADIO->PopUpAnchor = {300.0f, 61.0f};
        });
        // "Scatter" is the first row of the pop-up.
        pointer.Click(300.0f + 80.0f, 61.0f + 17.0f);
        pageOpened = frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage* page = ScatterEditorPage("");
            if (!page || page->dataStack.empty())
                return false;
            prefilled = texts(*page);
            // The point lies 44 pixels left of and 21.5 above the page's bottom right corner: a
            // 400 by 300 page at (100, 100) is clicked at (456, 378.5).
            confirm = page->pos + page->size - glm::vec2(9.0f + 35.0f, 9.0f + 12.5f);
            return true;
        });
        if (!pageOpened) {
            program.RequestQuit();
            return;
        }
        pointer.Click(confirm.x, confirm.y);
        AppCore::ChartSheet* pane = nullptr;
        // Waits for both results of "Create": a scatter sheet exists and the page without a
        // subject is gone or closing.
        created = frames::WaitFor(*pipelines, [&] {
            for (const Blocks::ChartSConfig* config : Blocks::SMGR()->ChartSheets)
                if (config->Type == "ScatterPlot")
                    chart = config->Name;
            return !chart.empty() && !ScatterEditorPage("");
        });
        shown = created && frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
            return tarvo::test::ChartPaneReady(pane) && pane->Drawer;
        });
        if (shown) {
            frames::OnMain(*pipelines, [&] {
                // Another kind of layout leaves points empty, which fails the comparison below
                // instead of crashing here.
                if (auto* scatter = dynamic_cast<CLO_ScatterPlot*>(pane->Layout.get())) {
                    for (const Series2D& series : scatter->Series)
                        points.push_back(series.X.size());
                    if (!scatter->LegendColors.empty())
                        firstColour = scatter->LegendColors[0];
                }
                x0 = int(pane->posX);
                y0 = int(pane->posY);
                x1 = int(pane->posX + pane->sizeX);
                y1 = int(pane->posY + pane->sizeY);
                AppCore::Chrome().openPage("ChartSettings", "");
            });
            settingsOpened = frames::WaitFor(*pipelines, [&] {
                const int i = Blocks::GetPpgIndex("Chart Settings");
                if (i < 0 || !(*Blocks::PPGs())[size_t(i)].form)
                    return false;
                // The wait ends even without the scatter section, so its absence is reported by
                // its own expectation and not as a page that failed to open.
                scatterSection = Blocks::ScatterSettingsDataOf((*Blocks::PPGs())[size_t(i)]) != nullptr;
                return true;
            });
            if (frames::WaitFrames(*pipelines, 5) && tarvo::test::ShootProgramWindow(shot)) {
                shotTaken = true;
                // Without a legend colour the count stays 0 and the marker expectation fails.
                if (firstColour >= 0)
                    markerPixels =
                        tarvo::test::PixelsOfColour(shot, uint32_t(firstColour), x0, y0, x1, y1, 6);
            }
            // The chart's edit command opens its page again, filled from its file.
            frames::OnMain(*pipelines, [&] { pipelines->SendAppMessage("TUI", "OpenEditChart", {""}); });
            reopened = frames::WaitFor(*pipelines, [&] {
                // The page now carries the chart's name as its subject, which tells it from the
                // page of a new chart.
                Blocks::PropertyPage* page = ScatterEditorPage(chart);
                if (!page || page->dataStack.empty())
                    return false;
                reread = texts(*page);
                return true;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(pageOpened) << "the pop-up's Scatter row opens the editor page";
    // The first selected column serves as X for both series, so three columns give two series.
    EXPECT_EQ(prefilled, (std::vector<std::vector<std::string>>{
                             {"Series1", "", "=Sheet1!A1:A10", "=Sheet1!B1:B10"},
                             {"Series2", "", "=Sheet1!A1:A10", "=Sheet1!C1:C10"}}));
    ASSERT_TRUE(created) << "Create made a scatter chart sheet and closed the page";
    ASSERT_TRUE(shown) << "the new chart's pane was shown";
    EXPECT_EQ(points, (std::vector<size_t>{10, 10})) << "read from the selected cells";
    ASSERT_TRUE(settingsOpened);
    EXPECT_TRUE(scatterSection) << "Chart Settings shows the scatter sections";
    ASSERT_TRUE(shotTaken);
    EXPECT_GT(markerPixels, 200u) << "the first series' markers are drawn: " << shot;
    ASSERT_TRUE(reopened) << "OpenEditChart opens the chart's scatter page";
    // The ranges must survive the round trip through the stored chart unchanged.
    EXPECT_EQ(reread, prefilled);
    if (validating)
        EXPECT_EQ(AppCore::ValidationErrorCount(), errorsBefore) << "the validation layer reported errors";
}

} // namespace
