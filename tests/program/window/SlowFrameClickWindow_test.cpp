// Clicks, drags and typing sent while the program's frames are slow reach
// what they were made on: everything is sent while the main thread is held,
// and each press and release is taken where the moves before it left the
// pointer, not where the pointer is once the frame comes.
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
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using tarvo::test::frames::FrameGate;

// A new worksheet in the window; `send` gets the screen place ("X Y") of a
// cell's centre (column from 0, row from 1, up to H9) and sends its xdotool
// commands while the main thread is held; then frames come, each 200 ms slow, until `settled` holds on the
// main thread with the input queue drained. Whether it did.
bool SendWhileHeld(const std::function<void(const std::function<std::string(long, long)>&)>& send,
                   const std::function<bool(AppCore::WorkSheet&)>& settled, bool& held)
{
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    if (!tarvo::test::frames::StartNewWithWorksheet(program, sheet))
        return false;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    if (!pipelines)
        return false;
    bool done = false;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::WaitForClearedWorkSheet(program, sheet);
        if (!pane)
            return program.RequestQuit();
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // The screen places of the centres of columns A to H, rows 1 to 9,
        // found before the main thread is held.
        std::array<std::array<std::string, 10>, 8> places;
        glm::vec2 a1{0.0f, 0.0f};
        tarvo::test::frames::OnMain(*pipelines, [&] {
            const glm::vec2 scale = UILib::UILibDS ? UILib::UILibDS->scale : glm::vec2(1.0f);
            for (long column = 0; column < 8; ++column)
                for (long row = 1; row < 10; ++row) {
                    const ImRect r = Blocks::WS_ImRectFromCord({column, row}, pane->State);
                    const glm::vec2 at((r.Min.x + r.Max.x) / 2 / scale.x, (r.Min.y + r.Max.y) / 2 / scale.y);
                    if (column == 0 && row == 1)
                        a1 = at;
                    places[size_t(column)][size_t(row)] = std::to_string(pointer.OriginX() + int(at.x)) + " " +
                                                          std::to_string(pointer.OriginY() + int(at.y));
                }
        });
        const auto centre = [&](long column, long row) { return places[size_t(column)][size_t(row)]; };
        // The pointer over the sheet first, so the keys go to it.
        if (!pointer.MoveTo(a1.x, a1.y))
            return program.RequestQuit();
        auto gate = std::make_shared<FrameGate>();
        FrameGate::Hold(gate, program.Pool());
        held = gate->Holding();
        send(centre);
        gate->Open();
        tarvo::test::frames::SlowFrames slow(program.Pool(), std::chrono::milliseconds(200));
        done = tarvo::test::frames::WaitFor(*pipelines, [&] { return !UILib::UIInputPending() && settled(*pane); });
        slow.Stop();
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    return done;
}

TEST(SlowFrameClickWindow, TextTypedBetweenTwoClicksDuringSlowFramesLandsInTheCellClickedFirst)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::string word = "first";
    bool held = false;
    std::string inFirst, inSecond;
    std::array<long, 2> active{-1, -1};
    const bool settled = SendWhileHeld(
        [&](const std::function<std::string(long, long)>& centre) {
            // As a user's xdotool sends them: 40 ms between keys, a pause after a click.
            tarvo::test::frames::Xdo("mousemove " + centre(1, 2) + " click 1 sleep 0.3");
            tarvo::test::frames::Xdo("type --delay 40 -- '" + word + "'");
            tarvo::test::frames::Xdo("sleep 0.3 mousemove " + centre(4, 6) + " click 1");
        },
        [&](AppCore::WorkSheet& pane) {
            Blocks::TileCache* tiles = Blocks::TCACHE();
            inFirst = tiles ? tiles->GetCellValue("Sheet1", 1, 1) : "";
            inSecond = tiles ? tiles->GetCellValue("Sheet1", 4, 5) : "";
            active = pane.State.ActiveCell;
            return (!inFirst.empty() || !inSecond.empty()) && active == std::array<long, 2>{4, 6};
        },
        held);
    EXPECT_TRUE(held) << "the main thread was held while the clicks and keys were sent";
    EXPECT_TRUE(settled) << "B2 \"" << inFirst << "\", E6 \"" << inSecond << "\", active " << active[0] << ","
                         << active[1];
    EXPECT_EQ(inFirst, word) << "the word went into the cell clicked before it";
    EXPECT_EQ(inSecond, "") << "and not into the cell clicked after it";
}

// A drag over cells sent while frames are slow, the pointer moved on after
// the release: the block runs from where it was pressed to where it was let go.
TEST(SlowFrameClickWindow, ADragDuringSlowFramesSelectsFromItsPressToItsRelease)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    bool held = false;
    std::vector<std::array<long, 4>> blocks;
    std::array<long, 2> active{-1, -1};
    const bool settled = SendWhileHeld(
        [&](const std::function<std::string(long, long)>& centre) {
            tarvo::test::frames::Xdo("mousemove " + centre(1, 2) + " mousedown 1 sleep 0.1 mousemove " + centre(2, 3) +
                                     " sleep 0.1 mousemove " + centre(3, 4) + " sleep 0.1 mouseup 1 sleep 0.1 mousemove " +
                                     centre(6, 8));
        },
        [&](AppCore::WorkSheet& pane) {
            blocks = pane.State.CellSelections;
            active = pane.State.ActiveCell;
            return !UILib::UIInputHeld() && !blocks.empty() &&
                   blocks != std::vector<std::array<long, 4>>{{0, 1, 0, 1}};
        },
        held);
    EXPECT_TRUE(held) << "the main thread was held while the drag was sent";
    EXPECT_TRUE(settled);
    EXPECT_EQ(active, (std::array<long, 2>{1, 2})) << "pressed on B2";
    EXPECT_EQ(blocks, (std::vector<std::array<long, 4>>{{1, 2, 3, 4}})) << "let go on D4";
}

} // namespace
