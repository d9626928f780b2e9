// The charts of a dashboard the server evaluates (it has a worksheet area)
// over real loopback HTTP: a chart over a live sheet reads no widget, so it
// is made and kept as on a dashboard without an evaluation and asks for no
// evaluation at all; a chart over the worksheet's cells is made from the
// evaluation of the session's widget values, kept for those values.
#include "DataServerFixture.h"
#include "WebTestSupport.h"

#include "data/records/ChartTypeRecords.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/publish/WebEvaluation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace dstest::web;

// An evaluator of the test's own, in place of the engine that lies above
// the data server: the worksheet's cells A2:A3 hold 5 and 7, and it counts
// the evaluations asked of it.
class CountingEvaluator final : public DataServer::DocumentEvaluator {
public:
    bool Evaluate(const DataServer::EvaluationInput&, DataServer::EvaluatedDocument& out, std::string&) override
    {
        ++calls;
        DataServer::EvaluatedSheet& sheet = out.worksheets["Work"];
        sheet.cells[{0, 1}] = DataServer::EvaluatedCell{"5", {}, {}, {}};
        sheet.cells[{0, 2}] = DataServer::EvaluatedCell{"7", {}, {}, {}};
        return true;
    }
    std::atomic<int> calls{0};
};

class WebEvaluatedCharts : public dstest::ServerFixture {
protected:
    void SetUp() override
    {
        dstest::ServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(dstest::SaveReader(store, "viewer", "main", error)) << error;
        ASSERT_TRUE(store.WriteTable("main", "Sales",
                                     dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat},
                                                       {{"North", "1234.5"}, {"South", "-20"}}),
                                     true, error))
            << error;
        std::vector<ByteStream> nodes;
        nodes.push_back(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
        BarChartData live, cells;
        live.Values = "=Sales!B:B";
        live.Labels = "=Sales!A:A";
        cells.Values = "=Work!A2:A3";
        cells.Labels = "={\"five\", \"seven\"}";
        std::vector<std::pair<std::string, ByteStream>> sheets;
        sheets.emplace_back("Live", ChartEntry("Bar", ChartBase("Bar", "Live"), std::vector<BarChartData>{live},
                                               BarChartFormat()));
        sheets.emplace_back("Cells", ChartEntry("Bar", ChartBase("Bar", "Cells"), std::vector<BarChartData>{cells},
                                                BarChartFormat()));
        sheets.emplace_back("Work", AreaEntry());
        const std::string bytes = DocumentBytes(
            Streams(Pane("Dashboard", "900", "600", "x", -1), Pane("Pane_Area", "*", "*", "", 0, "SpreadSheet", "Work"),
                    Pane("Pane_Live", "*", "*", "", 0, "Bar", "Live"), Pane("Pane_Cells", "*", "*", "", 0, "Bar", "Cells")),
            std::move(nodes), std::move(sheets));
        ASSERT_TRUE(store.PutDashboard("main", "Board", bytes, {}, error)) << error;
        DataServer::InstallDocumentEvaluator(&evaluator);
    }
    void TearDown() override
    {
        dstest::ServerFixture::TearDown();
        DataServer::InstallDocumentEvaluator(nullptr);
    }
    std::string SignInCookie()
    {
        const HttpAnswer answer =
            Http(listener->Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}));
        EXPECT_EQ(answer.status, 303) << answer.body;
        return SessionCookie(answer);
    }

    CountingEvaluator evaluator;
};

TEST_F(WebEvaluatedCharts, AChartThatReadsNoWidgetIsKeptAsWithoutAnEvaluation)
{
    // Two sessions, each asking as the page does (laid out for its room)
    // and without a room: the live chart is made without an evaluation.
    std::string first;
    for (int session = 0; session < 2; ++session) {
        const std::string cookie = SignInCookie();
        for (const char* room : {"", "?w=400&h=300"}) {
            const HttpAnswer chart = Http(listener->Port(), "GET", std::string("/web/api/chart/main/Board/2") + room, cookie);
            ASSERT_EQ(chart.status, 200) << chart.body;
            EXPECT_NE(chart.body.find("\"show\":\"chart\""), std::string::npos) << chart.body.substr(0, 300);
            EXPECT_NE(chart.body.find("North"), std::string::npos) << chart.body.substr(0, 300);
            if (session == 0 && *room) {
                first = chart.body;
            } else if (*room) {
                EXPECT_EQ(chart.body, first);
            }
        }
    }
    EXPECT_EQ(evaluator.calls.load(), 0);
}

TEST_F(WebEvaluatedCharts, AChartOverWorksheetCellsIsMadeFromTheEvaluationOfTheWidgetValues)
{
    const std::string cookie = SignInCookie(), other = SignInCookie();
    std::string laidOut;
    for (const std::string& session : {cookie, other})
        for (const char* room : {"", "?w=400&h=300"}) {
            const HttpAnswer chart =
                Http(listener->Port(), "GET", std::string("/web/api/chart/main/Board/3") + room, session);
            ASSERT_EQ(chart.status, 200) << chart.body;
            EXPECT_NE(chart.body.find("\"show\":\"chart\""), std::string::npos) << chart.body.substr(0, 300);
            EXPECT_NE(chart.body.find("seven"), std::string::npos) << chart.body.substr(0, 300);
            if (*room && laidOut.empty()) {
                laidOut = chart.body;
            } else if (*room) {
                EXPECT_EQ(chart.body, laidOut);
            }
        }
    // The two sessions set no widget: one evaluation serves them both, and
    // the live chart beside it asks for none.
    EXPECT_EQ(evaluator.calls.load(), 1);
    EXPECT_EQ(Http(listener->Port(), "GET", "/web/api/chart/main/Board/2?w=400&h=300", cookie).status, 200);
    EXPECT_EQ(evaluator.calls.load(), 1);
}

} // namespace
