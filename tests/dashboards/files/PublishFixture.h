// A scratch project for the publishing tests: a hub with a sheet registry
// and the interaction layer (focus manager, progress box), a thread pool
// whose main-thread queue the test drains, and helpers that make
// dashboards, charts, worksheets and data sheets.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "tests/dashboards/panes/StreamHelpers.h"
#include "app/user_AppDataIO.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "dashboards/panes/DashboardData.h"
#include "dashboards/files/IO_Dashboard.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TestDataServer.h"
#include "support/TestPool.h"
#include "core/system/FileLib.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "client/ServerConnect.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

namespace publish_test {

// One pane below the root: its type, sheet and equation.
struct PaneSpec {
    // MakeDashboard copies the three strings into a pane unchanged: {"Bar", "Chart1", ""} gives a
    // pane of type Bar on the sheet Chart1 with an empty equation.
    std::string type, sheet, equation;
};

class PublishFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        // The hub comes first, because the sheet manager and the interaction layer are both
        // installed on it.
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        sheets = &Blocks::SheetManager::Install(*hub);
        root = tarvo::test::ScratchDir("publish");
        // The project folder is set before the folders are created and the paths synchronised,
        // since both calls work on the project set here.
        sheets->SetProjectFolder(root / "Proj", "Proj");
        sheets->CreateProjectFolders();
        sheets->SyncProjectPaths();
        Blocks::InteractionLayer::Install(*hub, nullptr);
    }
    void TearDown() override
    {
        // Order matters: once the workers are joined they can queue nothing more, the drain then
        // runs what they left, and the hub goes last because those jobs may still use it.
        pool.Pool().JoinThreads();
        Drain();
        LogManager::Project.Close();
        hub.reset();
    }
    void Drain()
    {
        tarvo::test::StdoutCapture quiet;
        // Queued jobs run on the calling thread, so a test sees their effects only after a drain.
        pool.Pool().ExecMainQueue();
    }

    // A dashboard sheet whose file holds the root and one pane per spec.
    Blocks::ChartSConfig* MakeDashboard(const std::string& name, const std::vector<PaneSpec>& panes,
                                        const std::vector<std::vector<std::string>>& linkMap = {})
    {
        // The sheet is registered first because its config supplies the path the file is saved to
        // below.
        Blocks::ChartSConfig* config = MakeChart(name, "Canvas", "Dashboard");
        DashboardData model;
        // The root sits at index 0 with parent -1, and each pane added below has parent 0. Two
        // specs thus give three panes: the root, Pane_1 and Pane_2.
        model.Panes.emplace_back("Dashboard", "*", "*", "x", -1);
        for (size_t i = 0; i < panes.size(); ++i) {
            DPaneBase pane("Pane_" + std::to_string(i + 1), "*", "*", "", 0);
            pane.Type = panes[i].type;
            pane.Sheet = panes[i].sheet;
            pane.Equation = panes[i].equation;
            model.Panes.push_back(std::move(pane));
        }
        model.LinkMap = linkMap;
        ByteStream stream = model.ToByteStream();
        EXPECT_TRUE(stream.Save(sheets->GetFullPath(config->Path)));
        return config;
    }
    Blocks::ChartSConfig* MakeChart(const std::string& name, const std::string& category, const std::string& type)
    {
        tarvo::test::StdoutCapture quiet;
        // The lookup below uses the requested name, so a sheet registered under a different one
        // fails here.
        EXPECT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", category, type}, name, -1), name);
        return sheets->GetHSheetP(name);
    }
    Blocks::WorkSConfig* MakeWorkSheet(const std::string& name, std::vector<int64_t> area)
    {
        tarvo::test::StdoutCapture quiet;
        EXPECT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, name, -1), name);
        Blocks::WorkSConfig* config = sheets->GetWSheetP(name);
        config->SetArea = std::move(area);
        // Sizes set by NewSheet are dropped so that exactly ten remain. Heights run from 20 to 29
        // and widths from 100 to 109, all different, so a shifted index shows up in a comparison.
        config->RowHeights.clear();
        config->ColumnWidths.clear();
        for (int i = 0; i < 10; ++i) {
            config->RowHeights.push_back(20.0 + i);
            config->ColumnWidths.push_back(100.0 + i);
        }
        return config;
    }
    // A data sheet whose columns carry these number format codes.
    Blocks::DataSConfig* MakeDataSheet(const std::string& name, const std::vector<std::string>& codes = {"", ""})
    {
        tarvo::test::StdoutCapture quiet;
        EXPECT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, name, -1), name);
        Blocks::DataSConfig* config = sheets->GetDSheetP(name);
        // One format and one width are added per code, which keeps the two lists equally long. The
        // default argument gives two columns with empty codes.
        config->ColFormat.clear();
        config->ColumnWidths.clear();
        for (const std::string& code : codes) {
            ColumnFormat format;
            format.Code = code;
            config->ColFormat.push_back(format);
            config->ColumnWidths.push_back(80.0);
        }
        config->RowHeight = 24.0;
        return config;
    }
    std::shared_ptr<PublishSnapshot> Snapshot(const std::string& sheet)
    {
        tarvo::test::StdoutCapture quiet;
        return IO_Dashboard::TakeSnapshot(sheet, "Q3", "Finance");
    }
    static ByteStream Sub(const ByteStream& stream, const std::string& key)
    {
        // A missing key fails the test but does not stop it: the caller still gets this stream and
        // its later checks run too.
        ByteStream out(false);
        EXPECT_TRUE(stream.GetStream(key, out)) << key;
        return out;
    }

    // Declared before the hub, so it is destroyed after it.
    tarvo::test::PoolScope pool{2};
    std::unique_ptr<AppCore::AppDataIO> hub;
    // Borrowed from the installation on the hub, so it must not be used after TearDown resets the
    // hub.
    Blocks::SheetManager* sheets = nullptr;
    std::filesystem::path root;
};

// The same project with a connection to the tests' data server, a recorded
// browser and a status bar of its own.
class ServerFixture : public PublishFixture {
protected:
    void SetUp() override
    {
        PublishFixture::SetUp();
        // The status is static and outlives a test. A signed-in value left behind would end the
        // wait in SignIn at once.
        ServerConnect::m_status = ServerConnect::kStatusNone;
        LogManager::Global.Init(tarvo::test::ScratchDir("publishlog").string(), "Log.txt", 'w');
        client = std::make_unique<ServerConnect>();
        SetSERVER(client.get());
        // Takes the place of the real browser start: it records the last argument, which is the
        // address, and returns 0 for success. The lock is needed because a launch may come from
        // another thread than the test's.
        FLib::SetLauncher([this](const std::vector<std::string>& argv) {
            std::lock_guard<std::mutex> lock(mutex);
            opened.push_back(argv.empty() ? "" : argv.back());
            return 0;
        });
        previousUi = UILib::UIGetCurrentContext();
        ui = UILib::UICreateContext();
        UILib::UISetCurrentContext(ui);
        // The popup records are shared between tests, and a fraction of 1 left by an earlier one
        // would satisfy a wait for a finished box.
        Blocks::PopUpData() = Blocks::PopUpRecords{};
    }
    void TearDown() override
    {
        // Workers are joined before the client is disconnected and unregistered, so no job is
        // still using it.
        pool.Pool().JoinThreads();
        client->Disconnect();
        SetSERVER(nullptr);
        FLib::SetLauncher({});
        LogManager::Global.Close();
        ServerConnect::m_status = ServerConnect::kStatusNone;
        // The base class drains the queue here, so this test's UI context stays current until
        // afterwards and is destroyed only once the previous one is back.
        PublishFixture::TearDown();
        UILib::UISetCurrentContext(previousUi);
        UILib::UIDestroyContext(ui);
    }
    bool SignIn(tarvo::test::TestDataServer& server)
    {
        if (!client->Connect("127.0.0.1", server.Port(), false))
            return false;
        // A successful Connect is not yet a sign-in; the status is awaited while the queue is
        // drained.
        return Until([] { return ServerConnect::m_status == ServerConnect::kStatusSignedIn; });
    }
    // Drains the main-thread queue until the condition holds; false only
    // when the wait reached the bound that a hang reaches.
    bool Until(const std::function<bool()>& condition)
    {
        return tarvo::test::PollUntil(condition, [this] { Drain(); });
    }
    std::vector<std::string> Opened()
    {
        // The copy is made under the lock, so callers can compare it while further addresses
        // arrive.
        std::lock_guard<std::mutex> lock(mutex);
        return opened;
    }
    static std::string Status() { return UILib::UIGetStatusMessage().text; }

    std::unique_ptr<ServerConnect> client;
    UILib::UILibContext* ui = nullptr;
    UILib::UILibContext* previousUi = nullptr;
    std::mutex mutex;
    std::vector<std::string> opened;
};

} // namespace publish_test
