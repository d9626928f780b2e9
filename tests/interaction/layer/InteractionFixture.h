// A hub with the real focus and page layer installed, a UI context whose
// input the test scripts frame by frame, a fake clock, a thread pool for the
// poller messages and a window that records pollers and extra frames.
#pragma once

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "support/TestEnv.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"

namespace interaction_test {

inline int64_t fakeNow = 1'700'000'000'000'000'000;
inline int64_t FakeClock() { return fakeNow; }

// The frame driver as the managers see it: pollers on and off, extra frames.
class RecordingWindow : public AppCore::WindowBase {
public:
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override {}
    void SetPoll(std::string name, bool on) override
    {
        auto it = std::find(pollers.begin(), pollers.end(), name);
        if (on && it == pollers.end())
            pollers.push_back(name);
        if (!on && it != pollers.end())
            pollers.erase(it);
    }
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int count) override { forwardFrames += count; }
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }

    bool HasPoller(const std::string& name) const
    {
        return std::find(pollers.begin(), pollers.end(), name) != pollers.end();
    }

    std::vector<std::string> pollers;
    int forwardFrames = 0;
};

class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        UILib::UISetClockSource(&FakeClock);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        hub->WindowSize = {800.0f, 600.0f};
        layer = &Blocks::InteractionLayer::Install(*hub, &window);
        ctx = UILib::UICreateContext();
    }
    void TearDown() override
    {
        UILib::UIDestroyContext(ctx);
        hub.reset();
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        UILib::UISetClockSource(nullptr);
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }

    Blocks::FocusManager& fm() { return layer->Focus; }
    Blocks::PPGManager& ppgm() { return layer->PageManager; }
    std::vector<Blocks::PropertyPage>& pages() { return layer->Pages; }

    // Input for the next frame, as the window's callbacks would set it.
    void MoveTo(float x, float y) { UILib::UILibIS->mousePos = {x, y}; }
    void Left(bool down) { UILib::UILibIS->leftDown = down; }
    void Right(bool down) { UILib::UILibIS->rightDown = down; }
    // A key pressed for the next frame (any key still held is let go first).
    void Press(int key, bool alt = false)
    {
        UILib::InputStateData& in = *UILib::UILibIS;
        in.altDown = alt;
        in.key = 0;
        in.keyHeld = false;
        in.events.clear();
        UILib::UIRecordKey(key, GLFW_PRESS);
    }
    void AdvanceSeconds(double s) { fakeNow += static_cast<int64_t>(s * 1e9); }

    // The input edges of the frame, then the hub's start-of-frame hooks.
    void StartFrame()
    {
        UILib::UIInputUpdate();
        hub->PreRenderSetup();
    }
    void EndFrame() { hub->PostRenderSetup(); }
    void Frame(const std::function<void()>& during = {})
    {
        StartFrame();
        if (during)
            during();
        EndFrame();
    }

    // The poller messages the pages posted, in order, taken off the queue.
    std::vector<std::string> TakePollerMessages()
    {
        std::vector<std::string> out;
        while (pool->GetMsgCount() > 0) {
            AppCore::AppMessage m = pool->GetNextMsg();
            if (m.Target == "PM" && m.Command == "SetPoll" && m.Args.size() == 2)
                out.push_back(m.Args[0] + "=" + m.Args[1]);
        }
        return out;
    }

    std::string savedHome;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    RecordingWindow window;
    Blocks::InteractionLayer* layer = nullptr;
    UILib::UILibContext* ctx = nullptr;
};

} // namespace interaction_test
