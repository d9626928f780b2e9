// The program as main builds it starts the GPU chart renderer beside the
// pane renderer: its start-up line is printed, every pipeline exists, and a
// worksheet on screen looks the same before and after the renderer works on
// the graphics queue.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr char kWindowSep = 0x13;

TEST(ChartRendererProgram, StartsReadyAndLeavesAWorksheetAsItWas)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    tiles.SetCell(sheet, 0, 4, std::string("12") + kWindowSep + kWindowSep + "C40c060");

    std::string printed;
    {
        // The readiness is a developer trace of the application log.
        tarvo::test::DebugTraceCapture traces;
        program.OpenWindow();
        printed = traces.Text();
    }
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    AppCore::VUI_PipelineBase* charts = pipelines->layoutManager.GetVUIPipeline();
    ASSERT_NE(charts, nullptr);
    EXPECT_NE(printed.find("--- VUI_PipelineBase::Init     Chart renderer ready: 17 + 7 pipelines"), std::string::npos)
        << printed;
    EXPECT_TRUE(charts->Ready());

    const std::string before = tarvo::test::ShotPath("chart_renderer_before.png");
    const std::string after = tarvo::test::ShotPath("chart_renderer_after.png");
    size_t greenBefore = 0, greenAfter = 0;
    bool worked = false;
    std::thread watcher([&] {
        if (!tarvo::test::frames::WaitForWorkSheet(program, sheet))
            return;
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        if (std::system(("import -window root '" + before + "' 2>/dev/null").c_str()) == 0)
            greenBefore = tarvo::test::PixelsOfColour(before, 0x40C060);
        // Work of the renderer between frames: the uniform block and the
        // multisampled images for the window's swap chain.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            AppCore::VUI_PipelineBase::ChartingData_UBO data;
            data.ViewportSize = {1600.0f, 1200.0f};
            charts->UpdateUniformBuffer(data);
            charts->CreateMSAAResources(pipelines->GetSwapChain());
            worked = charts->MSAAColorImage.View && charts->MSAAImagesMade == 1;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        if (std::system(("import -window root '" + after + "' 2>/dev/null").c_str()) == 0)
            greenAfter = tarvo::test::PixelsOfColour(after, 0x40C060);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_TRUE(worked);
    EXPECT_GT(greenBefore, 2500u) << "the green cell shows: " << before;
    EXPECT_EQ(greenAfter, greenBefore) << before << " and " << after;
}

} // namespace
