// Clicks and typing sent while the program's frames are slow reach what
// they were made on: a click on one cell, a word, and a click on another
// cell, all sent while the main thread is held, edit the first cell with
// the word and then select the second. Each press is taken where the moves
// before it left the pointer, not where the pointer is once the frame comes.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/FrameGate.h"
#include "support/ProgramFrames.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using tarvo::test::frames::FrameGate;

TEST(SlowFrameClickWindow, TextTypedBetweenTwoClicksDuringSlowFramesLandsInTheCellClickedFirst)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    const std::string word = "first";
    bool ready = false, gateHeld = false, settled = false;
    std::string inFirst, inSecond;
    std::array<long, 2> active{-1, -1};
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::WaitForClearedWorkSheet(program, sheet);
        if (!pane)
            return program.RequestQuit();
        // The centres of B2 and E6 in the window's own coordinates.
        float first[2] = {0, 0}, second[2] = {0, 0};
        tarvo::test::frames::OnMain(*pipelines, [&] {
            const glm::vec2 scale = UILib::UILibDS ? UILib::UILibDS->scale : glm::vec2(1.0f);
            const ImRect b2 = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
            const ImRect e6 = Blocks::WS_ImRectFromCord({4, 6}, pane->State);
            first[0] = (b2.Min.x + b2.Max.x) / 2 / scale.x, first[1] = (b2.Min.y + b2.Max.y) / 2 / scale.y;
            second[0] = (e6.Min.x + e6.Max.x) / 2 / scale.x, second[1] = (e6.Min.y + e6.Max.y) / 2 / scale.y;
        });
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        ready = pointer.MoveTo(first[0] + 30.0f, first[1] + 40.0f);
        if (!ready)
            return program.RequestQuit();
        const auto screen = [&](const float at[2]) {
            return std::to_string(pointer.OriginX() + int(at[0])) + " " + std::to_string(pointer.OriginY() + int(at[1]));
        };
        auto gate = std::make_shared<FrameGate>();
        FrameGate::Hold(gate, program.Pool());
        gateHeld = gate->Holding();
        // As a user's xdotool sends them: 40 ms between keys, a pause after a click.
        tarvo::test::frames::Xdo("mousemove " + screen(first) + " click 1 sleep 0.3");
        tarvo::test::frames::Xdo("type --delay 40 -- '" + word + "'");
        tarvo::test::frames::Xdo("sleep 0.3 mousemove " + screen(second) + " click 1");
        gate->Open();
        // Later frames stay slow too: each takes a job that sleeps 200 ms.
        tarvo::test::frames::SlowFrames slow(program.Pool(), std::chrono::milliseconds(200));
        settled = tarvo::test::frames::WaitFor(*pipelines, [&] {
            Blocks::TileCache* tiles = Blocks::TCACHE();
            inFirst = tiles ? tiles->GetCellValue(sheet, 1, 1) : "";
            inSecond = tiles ? tiles->GetCellValue(sheet, 4, 5) : "";
            active = pane->State.ActiveCell;
            return !UILib::UIInputPending() && (!inFirst.empty() || !inSecond.empty()) &&
                   active == std::array<long, 2>{4, 6};
        });
        slow.Stop();
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(ready) << "the pointer reached the sheet";
    EXPECT_TRUE(gateHeld) << "the main thread was held while the clicks and keys were sent";
    EXPECT_TRUE(settled) << "B2 \"" << inFirst << "\", E6 \"" << inSecond << "\", active " << active[0] << ","
                         << active[1];
    EXPECT_EQ(inFirst, word) << "the word went into the cell clicked before it";
    EXPECT_EQ(inSecond, "") << "and not into the cell clicked after it";
}

} // namespace
