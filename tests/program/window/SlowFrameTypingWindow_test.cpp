// A word typed at full speed into a worksheet cell while the program's frames
// are slow reaches the cell whole and in order: the window's events wait in
// the input queue for the frames that apply them instead of overwriting each
// other (a doubled letter came as two characters within one frame).
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "support/FrameGate.h"
#include "support/ProgramFrames.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using tarvo::test::frames::FrameGate;

TEST(SlowFrameTypingWindow, AWordTypedDuringSlowFramesArrivesWholeAndInOrder)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));
    // Doubled letters: the window system reports the second of a pair as a
    // repeat of a key still held, so its character comes with no key press.
    const std::string word = "balloonkeeper";
    std::string arrived;
    bool gateHeld = false;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::WaitForClearedWorkSheet(program, sheet);
        if (!pane)
            return;
        // The pointer over the sheet, so the keys go to it.
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(400.0f - float(pointer.OriginX()), 300.0f - float(pointer.OriginY()));

        auto gate = std::make_shared<FrameGate>();
        FrameGate::Hold(gate, program.Pool());
        gateHeld = gate->Holding();
        tarvo::test::frames::Xdo("type --delay 0 -- '" + word + "'");
        gate->Open();
        // Later frames stay slow too: each takes a job that sleeps 30 ms.
        tarvo::test::frames::SlowFrames slow(program.Pool(), std::chrono::milliseconds(30));
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            arrived = Blocks::ActiveValue();
            return arrived.size() >= word.size();
        });
        slow.Stop();
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        // Nothing more comes once the queue is drained.
        tarvo::test::frames::OnMain(*pipelines, [&] { arrived = Blocks::ActiveValue(); });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_TRUE(gateHeld) << "the main thread was held while the word was typed";
    EXPECT_EQ(arrived, word);
}

} // namespace
