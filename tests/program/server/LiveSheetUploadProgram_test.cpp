// A table this program uploads over is read again by the live sheets whose
// query selects from it, so the program shows what the server now holds (as
// the web pages do): each such sheet sends its query once more, one after the
// other, and a sheet reading another table, or that table through another
// connection, sends nothing.
#include "program/Composition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "dashboards/files/IO_Dashboard.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "import/guided/GuidedImportSeams.h"
#include "sheets/project/SheetManager.h"
#include "server/GGNode.h"
#include "support/LiveGraphNode.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

namespace {

// The server as the live sheets reach it: every query is kept and answered
// with an error a moment later on a thread of its own, as the network
// thread would, so each run keeps the graph busy for a while.
class RecordingSender : public ImplDF::LiveQuerySender {
public:
    ~RecordingSender() override
    {
        for (std::thread& t : answers)
            t.join();
    }
    bool Connected() override { return true; }
    bool Send(const ImplDF::LiveQuery& query, std::function<void(ByteStream&)>,
              std::function<void(const std::string&)> onFailure) override
    {
        std::lock_guard<std::mutex> hold(lock);
        queries.push_back(query);
        answers.emplace_back([onFailure = std::move(onFailure)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            onFailure("Syntax - the test server answers every query so");
        });
        return true;
    }
    std::vector<ImplDF::LiveQuery> Queries()
    {
        std::lock_guard<std::mutex> hold(lock);
        return queries;
    }

private:
    std::mutex lock;
    std::vector<ImplDF::LiveQuery> queries;
    std::vector<std::thread> answers;
};

TEST(LiveSheetUpload, TheLiveSheetsReadingAnUploadedTableRunTheirQueriesAgain)
{
    Tarvo::Program program;
    {
        tarvo::test::StdoutCapture quiet;
        const char* argv[] = {"tarvo", "-new"};
        program.Start(2, argv);
    }
    GlobalGraph* graph = DataGraph();
    ASSERT_NE(graph, nullptr);
    graph->Reset();
    tarvo::test::AddLiveGraphNode(*graph, "Orders", {"sales", "main"}, {"SELECT", "*", "FROM", "orders", ";"});
    tarvo::test::AddLiveGraphNode(*graph, "Stock", {"sales", "main"}, {"SELECT", "*", "FROM", "stock", ";"});
    tarvo::test::AddLiveGraphNode(*graph, "Elsewhere", {"other", "main"}, {"SELECT", "*", "FROM", "orders", ";"});
    tarvo::test::AddLiveGraphNode(*graph, "OrdersAgain", {"Sales", "Main"}, {"SELECT", "*", "FROM", "ORDERS", ";"});
    graph->UpdateChildren();
    RecordingSender sender;
    ImplDF::InstallLiveQuerySender(&sender);
    auto drainUntil = [&](const std::function<bool()>& done) {
        tarvo::test::StdoutCapture quiet;
        return tarvo::test::PollUntil(done, [] { TPOOL->ExecMainQueue(); });
    };

    TableUploaded("sales", "main", "orders");
    ASSERT_TRUE(drainUntil([&] { return sender.Queries().size() >= 2 && !graph->Evaluating.load(); }));
    // A moment more: nothing else is sent.
    drainUntil([start = std::chrono::steady_clock::now()] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    });
    const std::vector<ImplDF::LiveQuery> queries = sender.Queries();
    ASSERT_EQ(queries.size(), 2u);
    // In graph order, each after the run before it ended.
    EXPECT_EQ(queries[0].Alias, "sales");
    EXPECT_EQ(queries[0].Parts, (std::vector<std::string>{"SELECT", "*", "FROM", "orders", ";"}));
    EXPECT_EQ(queries[1].Alias, "Sales");
    EXPECT_EQ(queries[1].Parts, (std::vector<std::string>{"SELECT", "*", "FROM", "ORDERS", ";"}));

    // A table no live sheet reads sends nothing.
    TableUploaded("sales", "main", "returns");
    drainUntil([start = std::chrono::steady_clock::now()] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
    });
    EXPECT_EQ(sender.Queries().size(), 2u);
    ImplDF::InstallLiveQuerySender(nullptr);
}

// The import's Finish after an upload over a table the project already
// reads gives the live sheet that reads it (read again by the upload), and
// makes no other one however often it comes; a table the project does not
// read yet gets a new live sheet, and a graph node without its sheet counts
// for nothing.
TEST(LiveSheetUpload, AFinishOverATableTheProjectReadsReusesItsLiveSheet)
{
    Tarvo::Program program;
    {
        tarvo::test::StdoutCapture quiet;
        const char* argv[] = {"tarvo", "-new"};
        program.Start(2, argv);
    }
    // As the window's start installs them.
    Tarvo::InstallServerPages();
    Blocks::SheetManager* sheets = Blocks::SMGR();
    GlobalGraph* graph = DataGraph();
    ASSERT_NE(sheets, nullptr);
    ASSERT_NE(graph, nullptr);
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_NE(sheets->GenDataSheet("Orders", "|Server,127.0.0.1", ""), nullptr);
    }
    graph->Reset();
    tarvo::test::AddLiveGraphNode(*graph, "Orders", {"sales", "main"}, {"SELECT", "*", "FROM", "orders", ";"});
    tarvo::test::AddLiveGraphNode(*graph, "Gone", {"sales", "main"}, {"SELECT", "*", "FROM", "stock", ";"});
    graph->UpdateChildren();
    const size_t before = sheets->DataSheets.size();
    const auto finish = [](const char* table) {
        tarvo::test::StdoutCapture quiet;
        return GuidedImportSeams::RequestLiveData("Sales", "Main", table);
    };
    for (int again = 0; again < 3; ++again)
        EXPECT_EQ(finish("ORDERS"), "Orders") << again;
    EXPECT_EQ(sheets->DataSheets.size(), before) << "no copy of the live sheet";
    const std::string stock = finish("stock");
    EXPECT_EQ(stock.rfind("Preview", 0), 0u) << stock << ": the node without its sheet reads nothing";
    const std::string returns = finish("returns");
    EXPECT_EQ(returns.rfind("Preview", 0), 0u) << returns;
    EXPECT_NE(returns, stock);
    EXPECT_EQ(sheets->DataSheets.size(), before + 2);
}

} // namespace
