// Pages over a scratch project with stored data sheets and a data graph:
// sheets made with their tables, a selected tab, and the main-thread jobs
// and application messages drained as the frame loop would.
#pragma once

#include "pages/frame/PagesFixture.h"

#include "app/user_AppDataIO.h"
#include "data/frames/FradSeams.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphProgram.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

#include <algorithm>

namespace pages_test {

class LiveProjectTest : public PagesTest {
protected:
    using Rows = std::vector<std::vector<std::string>>;

    void SetUp() override
    {
        PagesTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        sheets = &Blocks::SheetManager::Install(*hub);
        const std::filesystem::path root = tarvo::test::ScratchDir("liveproject");
        sheets->SetProjectFolder(root / "Proj", "Proj");
        sheets->CreateProjectFolders();
        sheets->SyncProjectPaths();
        FradSeams::SetHubReader([] {
            FradHubFields fields;
            fields.DataframeFolder = Blocks::SMGR()->DataFolder().string();
            fields.ProjectTempFolder = AppCore::ADIO->ProjectTempFolder.string();
            return fields;
        });
        ImplDF::InstallProgramGraphSides();
        SetDataGraph(&graph);
        graph.Nodes.emplace_back("Root", -1, 0, "");
    }
    void TearDown() override
    {
        Drain();
        PagesTest::TearDown();
        SetDataGraph(nullptr);
        ImplDF::UninstallProgramGraphSides();
        FradSeams::SetHubReader(nullptr);
    }
    // A data sheet with the source text; a stored table when columns are given.
    void MakeSheet(const std::string& name, const std::string& source, const std::vector<std::string>& columns,
                   const std::vector<int32_t>& types, const Rows& rows)
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", source, ""}, name, -1), name);
        if (columns.empty())
            return;
        MiniFrad table = MiniFrad::GenMiniFrad(name, types, rows, columns);
        MiniFrad stored = table.GenerateCopy(name, sheets->DataFolder().string());
        ASSERT_TRUE(stored.Initialised);
        ImplDF::ReconnectDF(name, &stored, "");
    }
    // The sheet's tab selected (a sheet made without one gets a tab).
    void Select(const std::string& sheet)
    {
        std::vector<std::string>& tabs = hub->SavedSettings.TabNames;
        if (std::find(tabs.begin(), tabs.end(), sheet) == tabs.end()) {
            tabs.push_back(sheet);
            hub->SavedSettings.TabTypes.resize(tabs.size() - 1);
            hub->SavedSettings.TabTypes.push_back(Blocks::SheetManager::DataSheet);
        }
        hub->SavedSettings.TIndex = int(std::find(tabs.begin(), tabs.end(), sheet) - tabs.begin());
        ASSERT_EQ(sheets->GetSelectedPane().front(), sheet);
    }
    void Drain()
    {
        tarvo::test::StdoutCapture quiet;
        for (int i = 0; i < 3; ++i) {
            pool->ExecMainQueue();
            while (pool->GetMsgCount() > 0)
                pool->GetNextMsg();
        }
    }
    std::string Steps(const std::string& sheet)
    {
        return tarvo::test::ReadFile(sheets->DataFolder() / (sheet + ".formula"));
    }

    Blocks::SheetManager* sheets = nullptr;
    GlobalGraph graph;
};

} // namespace pages_test
