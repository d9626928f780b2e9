// The window's frame loop keeps drawing while input events wait in the queue,
// though no new event comes: a slow frame's backlog is not left until the
// user touches the mouse again; and it draws no faster than the display.
#include "LoopRescue.h"
#include "app/c_Window.h"
#include "ui/context/UILib.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Applies the input once a frame as the renderer does and keeps the typed
// characters; quits once nothing waits any more (or when told to give up).
struct QueueDrainTarget : AppCore::WindowBase {
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override
    {
        UILib::UIInputUpdate();
        for (char32_t c : UILib::UITypedText())
            typed += char(c);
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
        // Keystrokes that reached a slow frame at once: all typed in the next
        // frame, the last key's release in the one after.
        const std::string word = "keystrokes";
        for (char c : word) {
            UILib::UIRecordKey(GLFW_KEY_A + (c - 'a'), GLFW_PRESS);
            UILib::UIRecordChar(static_cast<unsigned>(c));
            UILib::UIRecordKey(GLFW_KEY_A + (c - 'a'), GLFW_RELEASE);
        }
        // A loop that sleeps in the window system's wait with events queued
        // would wait here for good: wake it once a hang is certain, and fail.
        tarvo::test::LoopRescue rescue([&] { target.giveUp = true; });
        window.RenderingLoop(target);
        rescue.Done();
        EXPECT_FALSE(rescue.Rescued()) << "the loop waited for new input with " << UILib::UILibIS->events.size()
                              << " events queued";
        EXPECT_EQ(target.typed, word);
        EXPECT_EQ(target.frames, 2);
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

// Counts frames; on each frame asks, when told to, for the next one 200 ms on
// (as a blinking caret does).
struct PacedTarget : AppCore::WindowBase {
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override
    {
        // The loop reads quitRequested on its own thread, unguarded: another
        // thread only asks, and the loop's next pass sets it here, uncounted.
        if (stopAsked.load()) {
            quitRequested = true;
            return;
        }
        UILib::UIClearFrameRequests();
        UILib::UIInputUpdate();
        UILib::UIClearFrame();
        ++frames;
        if (asksEvery200Ms)
            UILib::UIRequestFrameAt(UILib::UINow() + std::chrono::milliseconds(200));
    }
    void SetPoll(std::string, bool) override {}
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int) override {}
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }

    std::atomic<int> frames{0};
    std::atomic<bool> stopAsked{false};
    bool asksEvery200Ms = false;
};

// The loop never draws faster than the display: a poller, or a text field
// with a key held, gets one frame per refresh; a text field alone gets the
// frames its caret asks for, and without those none.
TEST(InputQueueLoop, FramesComeAtMostAtTheDisplaysRateAndOnlyWhenAskedFor)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    struct Case {
        const char* name;
        bool poll, blinkPoller, keyHeld, asks;
        int least;     // frames that must come
        int perSecond; // at most this many a second (< 0: the display's rate) ...
        int extra;     // ... and these few more
    };
    const Case cases[] = {
        {"a poller", true, false, false, false, 5, -1, 5},
        {"a text field with a key held", false, true, true, false, 5, -1, 5},
        {"a text field whose caret asks every 200 ms", false, true, false, true, 3, 5, 3},
        {"a text field that asks for nothing", false, true, false, false, 0, 0, 3},
    };
    UILib::UILibContext* ctx = UILib::UICreateContext();
    UILib::UISetCurrentContext(ctx);
    {
        AppCore::Window window;
        window.Create("frame pace", 200, 120);
        ASSERT_NE(window.GetParameters().Window, nullptr);
        const double rate = 1.0 / AppCore::Window::FramePeriod();
        EXPECT_GE(rate, 1.0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PacedTarget target;
            target.readyToDraw = true;
            target.pollEvents = c.poll;
            target.asksEvery200Ms = c.asks;
            if (c.blinkPoller)
                target.SetBlinkPoll("Caret", true);
            UILib::UILibIS->keyHeld = c.keyHeld;
            UILib::UIClearFrameRequests();
            if (c.asks)
                UILib::UIRequestFrameAt(UILib::UINow()); // the caret's first frame
            // The window's own first events (exposure, focus) settle first.
            glfwPollEvents();
            // The loop runs a second, and on until the frames the case must
            // give have come: a loaded machine draws them late, a loop that
            // never draws them reaches the bound. The most frames allowed
            // follow the time the loop really ran.
            const auto start = std::chrono::steady_clock::now();
            std::thread stopper([&] {
                const bool enough = tarvo::test::PollUntil([&] {
                    return std::chrono::steady_clock::now() - start >= std::chrono::seconds(1) && target.frames >= c.least;
                });
                EXPECT_TRUE(enough) << "only " << target.frames << " frames came";
                target.stopAsked = true;
                glfwPostEmptyEvent();
            });
            window.RenderingLoop(target);
            stopper.join();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const int most = int((c.perSecond < 0 ? rate : c.perSecond) * seconds) + c.extra;
            EXPECT_GE(target.frames, c.least);
            EXPECT_LE(target.frames, most) << "in " << seconds << " s at " << rate << " frames a second";
            UILib::UILibIS->keyHeld = false;
        }
    }
    UILib::UIDestroyContext(ctx);
}

} // namespace
