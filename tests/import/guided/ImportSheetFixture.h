// The guided import pane in a headless frame: a hub with the focus and page
// layer, a pipeline manager whose layouts hold the modal pane, a worker pool
// whose main-thread jobs the tests run, a signed-in server status, and the
// server pages answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "import/guided/GuidedImportSeams.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/InteractionLayer.h"
#include "client/ServerConnect.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

namespace importsheet_test {

namespace fs = std::filesystem;
using Stage = AppCore::ImportSheet::ImportStage;
using Type = AppCore::ImportSheet::ImportType;

// n rows of "i,i.5,name<i>" under a header "id,price,name", without a final
// line break (which the reader would count as one more, empty row).
inline std::string NumberedCsv(long rows)
{
    std::string out = "id,price,name";
    for (long i = 0; i < rows; ++i)
        out += "\n" + std::to_string(i) + "," + std::to_string(i) + ".5,name" + std::to_string(i);
    return out;
}

class ImportSheetTest : public ::testing::Test {
protected:
    static constexpr float kW = 1000, kH = 700;

    void SetUp() override
    {
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        home = tarvo::test::ScratchDir("importhome");
        fs::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{kW, kH});
        pool = std::make_unique<ch_ThreadPool>(4);
        SetTPOOL(pool.get());
        {
            tarvo::test::StdoutCapture quiet;
            hub = std::make_unique<AppCore::AppDataIO>("tarvo");
            hub->WindowSize = {kW, kH};
            layer = &Blocks::InteractionLayer::Install(*hub, nullptr);
        }
        temp = tarvo::test::ScratchDir("importtemp");
        hub->ProjectTempFolder = temp;
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        pm->layoutManager.InitLayouts();
        ServerConnect::m_status = ServerConnect::kStatusSignedIn;
        GuidedImportSeams::SetConnectPage([this](const std::string& text) { continuations.push_back(text); });
        GuidedImportSeams::SetUploadPage(
            [this](Blocks::DataSConfig* config, const std::string& folder, const AppCore::AppMessage& reply) {
                uploadConfig = config;
                uploadFolder = folder;
                uploadReply = reply;
            });
        GuidedImportSeams::SetLiveData([this](const std::string& a, const std::string& d, const std::string& t) {
            liveTables.push_back(a + "|" + d + "|" + t);
            return std::string();
        });
    }
    void TearDown() override
    {
        if (AppCore::ImportSheet::Find())
            AppCore::ImportSheet::CloseGuidedImport();
        RunMainJobs();
        GuidedImportSeams::SetConnectPage({});
        GuidedImportSeams::SetUploadPage({});
        GuidedImportSeams::SetLiveData({});
        ServerConnect::m_status = ServerConnect::kStatusNone;
        pm.reset();
        hub.reset();
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        harness.reset();
        LogManager::Project.Close();
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }

    // The main-thread jobs queued so far (and those they queue).
    void RunMainJobs() { pool->ExecMainQueue(); }
    // Runs main-thread jobs until the condition holds.
    bool RunUntil(const std::function<bool()>& done)
    {
        return done() || tarvo::test::PollUntil(done, [this] { RunMainJobs(); }, std::chrono::milliseconds(1));
    }
    std::string WriteCsv(const std::string& fileName, const std::string& text)
    {
        return tarvo::test::WriteFile(home / "data" / fileName, text).string();
    }
    // Opens the pane on a file and waits until its diagnostic is done.
    AppCore::ImportSheet* OpenDiagnosed(const std::string& path, Type type = Type::File)
    {
        AppCore::ImportSheet::OpenGuidedImport(path, type);
        AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
        if (!pane)
            return nullptr;
        pane->UpdateDimensions(0, 0, kW, kH);
        if (!RunUntil([&] { return pane->m_diagnosticState >= 2 || pane->m_loadState == 3; }))
            return nullptr;
        return pane;
    }
    // Preview -> Review and wait for the conversion.
    bool Convert(AppCore::ImportSheet* pane)
    {
        pane->SetStage(Stage::Review);
        return RunUntil([&] { return pane->m_convertState >= 2; }) && pane->m_convertState == 2;
    }
    // One drawn frame of the pane with the focus layer around it.
    ImDrawData* Frame(AppCore::ImportSheet* pane, const std::vector<tarvo::test::UiEvent>& events = {})
    {
        harness->EndFrame();
        return harness->Frame(events, [&] {
            layer->PreRenderSetup();
            pane->DrawPane();
            layer->PostRenderSetup();
        });
    }
    // Delivers the "TUI" messages queued so far to the pane.
    void DeliverMessages(AppCore::ImportSheet* pane)
    {
        while (pool->GetMsgCount() > 0) {
            AppCore::AppMessage m = pool->GetNextMsg();
            if (m.Target == "TUI")
                pane->ListenForMessage(m.Command, m.Args);
        }
    }

    std::string savedHome;
    fs::path home, temp;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::InteractionLayer* layer = nullptr;
    std::unique_ptr<AppCore::PipelineManager> pm;
    std::vector<std::string> continuations;
    Blocks::DataSConfig* uploadConfig = nullptr;
    std::string uploadFolder;
    AppCore::AppMessage uploadReply;
    std::vector<std::string> liveTables;
};

} // namespace importsheet_test
