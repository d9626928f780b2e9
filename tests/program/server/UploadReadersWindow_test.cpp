// An upload over a server table reaches every reader of it in the real
// window, none of whose tabs is open: signed in at the real data server
// (tarvo-server on loopback), a live sheet reads the server's "Orders", a
// data node links it, a worksheet cell sums the node and a dashboard card
// shows the same sum. Each was shown once and then left for another tab.
// The program then uploads a bigger table over "Orders": the live sheet is
// read again, the node runs over the new rows, and the cell and the card
// show the new sum while the other tab stays the one shown.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/files/IO_Dashboard.h"
#include "dashboards/panes/SummaryCard.h"
#include "data/records/TextFormatD.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataserver/store/DataStore.h"
#include "formula/loop/DashEvalLoop.h"
#include "pages/server/GetServerDataPage.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/support/ServerSignIn.h"
#include "program/support/DashboardWindowSupport.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

constexpr int kFirstRows = 10;    // amounts 1 to 10: 55
constexpr int kUploadRows = 3000; // amounts 1 to 3000: 4,501,500

// The table of that many rows: a region and an amount 1, 2, ... n.
MiniFrad AmountTable(const std::string& name, int rows)
{
    std::vector<std::vector<std::string>> cells;
    for (int r = 1; r <= rows; ++r)
        cells.push_back({r % 2 ? "North" : "South", std::to_string(r)});
    return MiniFrad::GenMiniFrad(name, {TypeText, TypeInt}, cells, {"Region", "Amount"});
}

// What each reader holds, read on the main thread.
struct Readers {
    int64_t liveRows = -1;
    int64_t nodeRows = -1;
    std::string cell;
    std::string card;
    std::string selected;
};

Readers ReadReaders(const std::string& live)
{
    Readers seen;
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    if (const Blocks::DataSConfig* config = sheets.GetDSheetP(live))
        seen.liveRows = int64_t(config->NbRows);
    if (const Blocks::DataSConfig* config = sheets.GetDSheetP("Node"))
        seen.nodeRows = int64_t(config->NbRows);
    const std::string cell = sheets.Tiles().GetCell("Totals", 0, 0);
    seen.cell = Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::ValuePart];
    if (CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash"))
        for (DPaneNode& pane : dash->PaneNodes)
            if (auto* card = dynamic_cast<SummaryCard*>(pane.Card.get()))
                seen.card = card->Lines[1];
    const std::vector<std::string> selected = sheets.GetSelectedPane();
    seen.selected = selected.empty() ? std::string() : selected[0];
    return seen;
}

class UploadReadersWindow : public tarvo::test::SignedInServerWindow {};

TEST_P(UploadReadersWindow, AnUploadReachesTheLiveSheetItsNodeTheWorksheetAndTheCardWithTheirTabsClosed)
{
    {
        const std::unique_ptr<DataServer::Store> store = Store();
        ASSERT_TRUE(store);
        std::string error;
        ASSERT_TRUE(store->WriteTable("main", "Orders", AmountTable("Orders", kFirstRows), true, error)) << error;
    }

    Tarvo::Program program;
    frames::StartNew(program);
    program.Hub().ServerHost = "127.0.0.1";
    program.Hub().ServerPort = server->Port();
    program.Hub().ServerWSS = false;
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
    for (const char* sheet : {"Totals", "Front"})
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, sheet, -1), sheet);
    ASSERT_TRUE(sheets.Tiles().Connect("Totals", 40, 200));
    // The table the program uploads: a data sheet of its own.
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Upload", -1), "Upload");
    {
        fs::create_directories(sheets.DataFolder());
        tarvo::test::FradTestTable upload;
        upload.Columns = {{"Region", TypeText, {}, "", 0}, {"Amount", TypeInt, {}, "", 0}};
        for (int r = 1; r <= kUploadRows; ++r) {
            upload.Columns[0].Cells.push_back(r % 2 ? "North" : "South");
            upload.Columns[1].Cells.push_back(std::to_string(r));
        }
        Blocks::DataSConfig* config = sheets.GetDSheetP("Upload");
        ASSERT_NE(config, nullptr);
        tarvo::test::DescribeStoredTable(*config, upload.Write(sheets.DataFolder(), "Upload"));
    }
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    TextFormatD style;
    style.Size = 28.0f;
    const std::string equation = "=SUM(Node!B:B)\x13" + style.ToString() + "\x13#,##0.00";
    std::string live;
    bool signedIn = false, liveFilled = false, nodeRan = false, dashShown = false, cardSet = false, away = false,
         uploaded = false;
    std::vector<std::string> visited;
    Readers before, after;
    std::string graphBefore;
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        signedIn = SignIn(*pipelines);
        if (!signedIn)
            return quit();
        // The live sheet, as the get-data page's OK makes it.
        frames::OnMain(*pipelines, [&] { live = Blocks::RequestLiveData("tarvo", "main", "Orders"); });
        liveFilled = frames::WaitFor(*pipelines, [&] {
            const Blocks::DataSConfig* config = Blocks::SMGR()->GetDSheetP(live);
            return config && config->NbRows == uint64_t(kFirstRows);
        });
        if (!liveFilled)
            return quit();
        // The data node over it, as the Create Data Node page makes it.
        frames::OnMain(*pipelines, [&] {
            const Blocks::DataSConfig* made = Blocks::SMGR()->GenDataSheet("Node", "|Crosslink", "");
            if (!made || made->Name != "Node")
                return;
            DataGraph()->AddNode("Node", live, GGNode::Live, GGNode::CrossLink, "");
            DF_CrossLink("Node", live, {}, "", -1, true);
        });
        nodeRan = frames::WaitFor(*pipelines, [&] {
            const Blocks::DataSConfig* config = Blocks::SMGR()->GetDSheetP("Node");
            const GlobalGraph* graph = DataGraph();
            const int32_t node = graph->IndexFromNameType("Node", GGNode::CrossLink);
            return config && config->NbRows == uint64_t(kFirstRows) && node > 0 &&
                   graph->Nodes[size_t(node)].Parent == graph->IndexFromNameType(live, GGNode::Live);
        });
        if (!nodeRan)
            return quit();
        // The worksheet's cell over the node, computed as its entry is.
        frames::OnMain(*pipelines, [] {
            Blocks::SMGR()->Tiles().SetCell("Totals", 0, 0, std::string(1, '\x13') + "SUM(Node!B:B)");
            DASHEVAL::DashEvalLoop::ELoop().EvalCord("Totals", 0, 0, true);
        });
        // The dashboard shown, its card given the same sum.
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Dash", -1); });
        dashShown = dashboard_window::WaitForDashboard(*pipelines) != nullptr;
        if (!dashShown)
            return quit();
        frames::OnMain(*pipelines, [&] {
            if (CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash"))
                cardSet = dash->SetCardData(1, equation, 0);
        });
        // Each reader's tab opened once, then another tab shown.
        for (const std::string& tab : {live, std::string("Node"), std::string("Totals"), std::string("Front")}) {
            frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(tab, -1); });
            if (frames::WaitFor(*pipelines, [&] { return Blocks::SMGR()->GetSelectedPane().front() == tab; }))
                visited.push_back(tab);
            frames::WaitFrames(*pipelines, 3);
        }
        frames::OnMain(*pipelines, [&] {
            before = ReadReaders(live);
            graphBefore = DataGraph()->ToString(false, false);
        });
        away = before.selected == "Front";
        if (!away)
            return quit();

        frames::OnMain(*pipelines, [] {
            IO_Dashboard().UploadToServerWDF(Blocks::SMGR()->GetDSheetP("Upload"), "tarvo", "main", "Orders", "",
                                             AppCore::AppMessage{});
        });
        // Every reader follows; the frames go on with Front shown.
        uploaded = frames::WaitFor(*pipelines, [&] {
            after = ReadReaders(live);
            return after.liveRows == kUploadRows && after.nodeRows == kUploadRows && after.cell == "4501500" &&
                   after.card == "4,501,500.00";
        });
        frames::OnMain(*pipelines, [&] { after = ReadReaders(live); });
        quit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(signedIn) << "the data server signs the program in";
    ASSERT_TRUE(liveFilled) << "the live sheet holds the server's " << kFirstRows << " rows";
    ASSERT_TRUE(nodeRan) << "the node ran over the live sheet";
    ASSERT_TRUE(dashShown);
    ASSERT_TRUE(cardSet);
    EXPECT_EQ(visited, (std::vector<std::string>{live, "Node", "Totals", "Front"}));
    ASSERT_TRUE(away) << "another tab is shown: " << before.selected;
    EXPECT_EQ(before.cell, "55");
    EXPECT_EQ(before.card, "55.00");
    EXPECT_TRUE(uploaded) << graphBefore << "\nafter the upload: live " << after.liveRows << " rows, node "
                          << after.nodeRows << " rows, cell " << after.cell << ", card " << after.card << "\n"
                          << server->Output();
    EXPECT_EQ(after.liveRows, kUploadRows);
    EXPECT_EQ(after.nodeRows, kUploadRows);
    EXPECT_EQ(after.cell, "4501500") << "the worksheet's cell over the node, its tab closed";
    EXPECT_EQ(after.card, "4,501,500.00") << "the dashboard's card, its tab closed";
    EXPECT_EQ(after.selected, "Front") << "no reader's tab was opened to bring it up to date";
}

INSTANTIATE_TEST_SUITE_P(Stores, UploadReadersWindow,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
