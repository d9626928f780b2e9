// The chart input over a headless UI with the real focus layer and a sheet
// registry holding a worksheet, two data sheets (one live) and a chart: a
// field's text and rectangle as the UI library's active input holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

namespace chartinput_test {

class ChartInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{800.0f, 600.0f});
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        tarvo::test::StdoutCapture quiet;
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        layer = &Blocks::InteractionLayer::Install(*hub, nullptr);
        sheets = &Blocks::SheetManager::Install(*hub);
        sheets->Init();
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1);
        sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Chart1", -1);
        sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Frame", -1);
        sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server/sales", ""}, "Live", -1);
        // Frame: A text, B integer, C float, D date-time; shown in the order D A B C.
        for (const char* name : {"Frame", "Live"}) {
            Blocks::DataSConfig* data = sheets->GetDSheetP(name);
            data->ColTypes = {6, 1, 4, 20};
            data->NbRows = 50;
        }
        Blocks::SetCHI(&input);
    }
    void TearDown() override
    {
        Blocks::SetCHI(nullptr);
        Blocks::ChartInput::links = {};
        Blocks::LinkState::Global = Blocks::LinkState();
        hub.reset();
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        harness.reset();
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }

    // One frame of the UI with the given events.
    void Frame(const std::vector<tarvo::test::UiEvent>& events, const std::function<void()>& during)
    {
        harness->EndFrame();
        harness->Frame(events, [&] {
            layer->PreRenderSetup();
            during();
            layer->PostRenderSetup();
        });
    }
    // Starts editing the field with the rules and text.
    bool Enter(uint32_t rules, const std::string& text, const std::string& name = "Field")
    {
        field = text;
        bool entered = false;
        Frame({}, [&] {
            input.AddChartRule(rules);
            entered = input.EnterFocus(name, &field, &rect, 0);
        });
        return entered;
    }
    // Leaves the field as the form does; true when accepted.
    bool Leave(bool cancel = false)
    {
        bool accepted = false;
        Frame({}, [&] { accepted = input.ProcessExit(cancel); });
        return accepted;
    }
    std::string Message() const { return hub->ErrorText; }
    bool ErrorUp() { return Blocks::FM()->HasFocus(27, "PopUp_ChartInputError"); }

    std::string savedHome;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::InteractionLayer* layer = nullptr;
    Blocks::SheetManager* sheets = nullptr;
    Blocks::ChartInput input;
    std::string field;
    ImRect rect{20, 20, 220, 40};
};

} // namespace chartinput_test
