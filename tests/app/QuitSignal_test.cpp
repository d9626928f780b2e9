// A quit signal (SIGTERM from a logout or `kill`, SIGINT, SIGHUP) wakes the
// frame loop from its wait for input and ends it through the quit action,
// once per signal; the handler itself only notes the signal.
#include "LoopRescue.h"
#include "app/QuitSignal.h"
#include "app/c_Window.h"
#include "ui/context/UILib.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Draws nothing and never asks to quit by itself: with no input the loop
// sleeps in the window system's wait.
struct IdleTarget : AppCore::WindowBase {
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override
    {
        UILib::UIInputUpdate();
        UILib::UIClearFrame();
        ++frames;
    }
    void SetPoll(std::string, bool) override {}
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int) override {}
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }
    int frames = 0;
};

std::vector<int> actions;

void RecordAndQuit(AppCore::WindowBase& window, int signal)
{
    actions.push_back(signal);
    window.quitRequested = true;
}

TEST(QuitSignal, ASignalWakesTheWaitingLoopAndQuitsThroughTheAction)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    UILib::UILibContext* ctx = UILib::UICreateContext();
    UILib::UISetCurrentContext(ctx);
    {
        AppCore::Window window;
        window.Create("quit signal", 200, 120);
        ASSERT_NE(window.GetParameters().Window, nullptr);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(strsignal(signal));
            AppCore::ClearQuitSignal();
            AppCore::InstallQuitSignals();
            AppCore::SetQuitSignalAction(&RecordAndQuit);
            actions.clear();
            IdleTarget target;
            target.readyToDraw = true;
            // A loop the signal did not end is woken once a hang is certain, and fails.
            tarvo::test::LoopRescue rescue([&] { target.quitRequested = true; },
                                           [signal] {
                                               std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                               kill(getpid(), signal);
                                           });
            window.RenderingLoop(target);
            rescue.Done();
            EXPECT_FALSE(rescue.Rescued()) << "the signal did not end the loop";
            EXPECT_EQ(AppCore::QuitSignalReceived(), signal);
            EXPECT_EQ(actions, std::vector<int>{signal});
            // The same signal does not act twice.
            EXPECT_FALSE(AppCore::RunQuitSignalAction(target));
            EXPECT_EQ(actions.size(), 1u);
            AppCore::RemoveQuitSignals();
        }
        AppCore::SetQuitSignalAction(nullptr);
        AppCore::ClearQuitSignal();
    }
    UILib::UIDestroyContext(ctx);
}

// Without the interaction layer's action the stand-in quits without saving,
// as the exit dialog's stand-in does; no signal, no action.
TEST(QuitSignal, TheStandInQuitsWithoutSavingAndNothingActsWithoutASignal)
{
    AppCore::ClearQuitSignal();
    AppCore::SetQuitSignalAction(nullptr);
    AppCore::InstallQuitSignals();
    IdleTarget target;
    EXPECT_FALSE(AppCore::RunQuitSignalAction(target));
    EXPECT_FALSE(target.quitRequested);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(AppCore::QuitSignalReceived(), SIGTERM);
    EXPECT_TRUE(AppCore::RunQuitSignalAction(target));
    EXPECT_TRUE(target.quitRequested);
    EXPECT_EQ(target.closeState, 4);
    AppCore::RemoveQuitSignals();
    AppCore::ClearQuitSignal();
}

} // namespace
