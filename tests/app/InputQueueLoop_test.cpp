// The window's frame loop keeps drawing while input events wait in the queue,
// though no new event comes: a slow frame's backlog is not left until the
// user touches the mouse again.
#include "app/c_Window.h"
#include "ui/core/UILib.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Applies the input once a frame as the renderer does and keeps the typed
// characters; quits once nothing waits any more (or when told to give up).
struct QueueDrainTarget : AppCore::WindowBase {
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override
    {
        UILib::UIInputUpdate();
        if (UILib::UILibIS->typedChar != 0)
            typed += char(UILib::UILibIS->typedChar);
        UILib::UIClearFrame();
        ++frames;
        if (!UILib::UIInputPending() || giveUp)
            quitRequested = true;
    }
    void SetPoll(std::string, bool) override {}
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int) override {}
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }

    std::string typed;
    int frames = 0;
    std::atomic<bool> giveUp{false};
};

TEST(InputQueueLoop, QueuedKeystrokesAreDrawnWithoutNewInput)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    UILib::UILibContext* ctx = UILib::UICreateContext();
    UILib::UISetCurrentContext(ctx);
    {
        AppCore::Window window;
        window.Create("input queue", 200, 120);
        ASSERT_NE(window.GetParameters().Window, nullptr);
        QueueDrainTarget target;
        target.readyToDraw = true;
        // Keystrokes that reached a slow frame at once: two frames each.
        const std::string word = "keystrokes";
        for (char c : word) {
            UILib::UIRecordKey(GLFW_KEY_A + (c - 'a'), GLFW_PRESS);
            UILib::UIRecordChar(static_cast<unsigned>(c));
            UILib::UIRecordKey(GLFW_KEY_A + (c - 'a'), GLFW_RELEASE);
        }
        // A loop that sleeps in the window system's wait with events queued
        // would wait here for good: wake it after 20 s, and fail.
        std::atomic<bool> done{false}, rescued{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done)
                return;
            rescued = true;
            target.giveUp = true;
            while (!done) {
                glfwPostEmptyEvent();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        window.RenderingLoop(target);
        done = true;
        watchdog.join();
        EXPECT_FALSE(rescued) << "the loop waited for new input with " << UILib::UILibIS->events.size()
                              << " events queued";
        EXPECT_EQ(target.typed, word);
        EXPECT_GE(target.frames, int(2 * word.size()));
        EXPECT_FALSE(UILib::UIInputPending());
    }
    UILib::UIDestroyContext(ctx);
}

// The window's own button update queues like the callback: a press and its
// release given between two frames are a down frame, then a release frame.
TEST(InputQueueLoop, TheWindowsButtonUpdateTakesItsTurnInTheQueue)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    UILib::UISetCurrentContext(ctx);
    {
        QueueDrainTarget target;
        target.UpdateMousePosition(30, 40);
        target.UpdateMouseButton(0, true);
        target.UpdateMouseButton(0, false);
        target.UpdateMouseButton(1, true);
        UILib::UIInputUpdate();
        EXPECT_TRUE(UILib::DragStart());
        EXPECT_FALSE(UILib::RightMouseDown()) << "the right press waits behind the left release";
        UILib::UIInputUpdate();
        EXPECT_TRUE(UILib::MouseRelease());
        EXPECT_TRUE(UILib::RightDragStart());
        EXPECT_FALSE(UILib::UIInputPending());
    }
    UILib::UIDestroyContext(ctx);
}

} // namespace
