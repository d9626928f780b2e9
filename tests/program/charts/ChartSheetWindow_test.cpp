// The real program shows a chart sheet: its tab opens a chart pane whose
// chart fills the pane, with the split-screen close button drawn on top of
// the chart, and a chart type without classes of its own shows what is
// missing in its pane (checked on screenshots).
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "charts/base/ChartSeams.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/Patience.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/draw/UIShapes.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using ChartWindowClock = std::chrono::steady_clock;

constexpr uint32_t kChartWindowFill = 0x3366CC;
constexpr uint32_t kChartWindowCloseGrey = 0xE3E3E3; // the close button's circle

// A chart that fills its pane with one colour.
class ChartWindowFillDrawer : public CDR_Base {
public:
    using CDR_Base::CDR_Base;
    void DrawPane() override { UILib::UIDrawBB(ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH), kChartWindowFill); }
};

class ChartWindowFillPairs : public ChartPairFactory {
public:
    std::unique_ptr<CLO_Base> MakeLayout(const std::string&, Blocks::ChartSConfig* config, int slot) override
    {
        return std::make_unique<CLO_Base>(config, slot);
    }
    std::unique_ptr<CDR_Base> MakeDrawer(const std::string&, Blocks::ChartSConfig* config, CLO_Base* layout,
                                         int slot, float& x, float& y, float& w, float& h) override
    {
        auto drawer = std::make_unique<ChartWindowFillDrawer>(config, layout, slot, x, y, w, h);
        drawer->TypeName = "CDR_Fill";
        return drawer;
    }
};

TEST(ChartSheetWindow, AChartTabShowsItsPaneWithTheCloseButtonOnTop)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    // In place of the chart types' own pairs.
    ChartWindowFillPairs pairs;
    InstallChartPairs(&pairs);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Bars", -1), "Bars");
    // A second sheet in the other half turns split screen on.
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::WorkSheet, 1, {}, "Sheet1", -1), "Sheet1");

    const std::string shot = tarvo::test::ShotPath("chartsheet.png");
    fs::remove(shot);
    bool isChartPane = false, shown = false;
    float x = 0, y = 0, w = 0;
    size_t fill = 0, closeGrey = 0, closeFill = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        const auto deadline = ChartWindowClock::now() + tarvo::test::kHangBound;
        while (!shown && ChartWindowClock::now() < deadline) {
            tarvo::test::frames::OnMain(*pipelines, [&] {
                pane = AppCore::ChartSheet::GetChartSheetPtr("Bars", false);
                shown = pane && pane->visibleSlot == 0 && pane->Linked && pane->sizeX > 100;
                if (!shown)
                    return;
            });
            if (!shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Read once the split layout has settled.
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 5))
            tarvo::test::frames::OnMain(*pipelines, [&] {
                isChartPane = dynamic_cast<AppCore::ChartSheet*>(Blocks::SMGR()->GetVisibleChartSheet(0)) == pane;
                x = pane->posX;
                y = pane->posY;
                w = pane->sizeX;
            });
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 2) &&
            // The window itself, so pixels are in the panes' coordinates.
            std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" +
                         shot + "' 2>/dev/null")
                            .c_str()) == 0) {
            fill = tarvo::test::PixelsOfColour(shot, kChartWindowFill, int(x), int(y), int(x + w), int(y) + 200);
            // The close button's square: 23.5 pixels, 3 in from the pane's top-right corner.
            const int left = int(x + w - 23.5f - 3.0f), top = int(y + 3.0f);
            closeGrey = tarvo::test::PixelsOfColour(shot, kChartWindowCloseGrey, left, top, left + 24, top + 24);
            closeFill = tarvo::test::PixelsOfColour(shot, kChartWindowFill, left + 6, top + 6, left + 18, top + 18);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    InstallChartPairs(nullptr);
    ASSERT_TRUE(shown) << "the chart tab's pane was shown in slot 0";
    EXPECT_TRUE(isChartPane) << "the registry shows the chart pane class";
    EXPECT_GT(fill, 1000u) << "the chart is drawn in its pane: " << shot;
    EXPECT_GT(closeGrey, 20u) << "the close button is drawn over the chart: " << shot;
    EXPECT_LT(closeFill, 100u) << "the chart does not show through the button's middle: " << shot;
}

TEST(ChartSheetWindow, AChartTypeWithoutClassesShowsWhatIsMissing)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    ASSERT_TRUE(ChartPairsAreTheChartTypes()) << "the chart types' own pairs";
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "LinePlot"}, "Lines", -1), "Lines");

    const std::string shot = tarvo::test::ShotPath("chartsheet_placeholder.png");
    fs::remove(shot);
    bool shown = false;
    std::string drawerType;
    float x = 0, y = 0, w = 0, h = 0;
    size_t middle = 0, top = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr("Lines", false);
            return pane && pane->visibleSlot == 0 && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100;
        });
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 5))
            tarvo::test::frames::OnMain(*pipelines, [&] {
                drawerType = pane->Drawer ? pane->Drawer->TypeName : "";
                x = pane->posX;
                y = pane->posY;
                w = pane->sizeX;
                h = pane->sizeY;
            });
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 2) &&
            std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" +
                         shot + "' 2>/dev/null")
                            .c_str()) == 0) {
            // The grey placeholder text, centred in the pane; nothing grey near the top.
            const int cx = int(x + w / 2), cy = int(y + h / 2);
            middle = tarvo::test::PixelsOfColour(shot, 0xCDCDCD, cx - 250, cy - 30, cx + 250, cy + 30, 6);
            top = tarvo::test::PixelsOfColour(shot, 0xCDCDCD, int(x) + 5, int(y) + 40, int(x + w) - 60, int(y) + 80, 6);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the chart tab's pane was shown in slot 0";
    EXPECT_EQ(drawerType, "CDR_Base") << "the plain drawer of a type without classes";
    EXPECT_GT(middle, 100u) << "\"LinePlot Not Available\" is drawn in the middle of the pane: " << shot;
    EXPECT_LT(top, 5u) << shot;
}

} // namespace
