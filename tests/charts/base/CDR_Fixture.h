// A chart drawer in a headless frame: a data hub with the focus layer, a
// layout that counts its chart-file writes, and a drawer whose chart is a
// function the test sets, drawn through the UI harness.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/base/CDR_Base.h"
#include "charts/base/CLO_Base.h"
#include "core/system/LogManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIInput.h"
#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

#include <GLFW/glfw3.h>

namespace charts_test {

using tarvo::test::UiEvent;

struct CountingLayout : CLO_Base {
    CountingLayout() : CLO_Base(nullptr, 0)
    {
        ChartFile = "/nonexistent/c.chart";
        SheetName = "Chart1";
        PaneName = "Pane0";
        Initialized = true;
    }
    bool WriteToChartFile() override
    {
        ++writes;
        return true;
    }
    int writes = 0;
};

class TestDrawer : public CDR_Base {
public:
    using CDR_Base::CDR_Base;
    void DrawPane() override
    {
        ++frames;
        if (chart)
            chart();
    }
    void CopyEvent() override { ++copies; }
    std::function<void()> chart;
    int frames = 0;
    int copies = 0;
};

class DrawerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{800.0f, 600.0f});
        {
            tarvo::test::StdoutCapture quiet;
            hub = std::make_unique<AppCore::AppDataIO>("tarvo");
            hub->WindowSize = {800.0f, 600.0f};
            Blocks::InteractionLayer::Install(*hub, nullptr);
        }
        drawer = MakeDrawer(0);
    }
    void TearDown() override
    {
        drawer.reset();
        hub.reset();
        harness.reset();
        LogManager::Project.Close();
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }
    std::unique_ptr<TestDrawer> MakeDrawer(int paneId)
    {
        layout.PaneID = paneId;
        auto made = std::make_unique<TestDrawer>(nullptr, &layout, paneId, x, y, w, h);
        made->TypeName = "CDR_Test";
        made->PaneName = layout.PaneName;
        return made;
    }
    // One frame of the drawer's cycle with the given input.
    void Frame(const std::vector<UiEvent>& events = {})
    {
        harness->Frame(events, [&] { drawer->Draw(); });
        harness->EndFrame();
    }
    // A key pressed in one frame and released in the next.
    void Press(int key)
    {
        Frame({UiEvent::KeyDown(key)});
        Frame({UiEvent::KeyUp(key)});
    }
    Blocks::FocusManager& Focus() { return *Blocks::FM(); }

    float x = 0.0f, y = 0.0f, w = 400.0f, h = 400.0f;
    CountingLayout layout;
    std::unique_ptr<TestDrawer> drawer;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<AppCore::AppDataIO> hub;
    std::string savedHome;
};

} // namespace charts_test
