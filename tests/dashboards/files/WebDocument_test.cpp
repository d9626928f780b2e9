// The server's reader of the published dashboard document, over documents
// the program's own export builds: the pane tree, the display settings of
// the data sheets its panes show, which sheets are charts, and the live
// sheets whose rows the server can page.
#include "PublishFixture.h"

#include "dashboards/files/IO_Dashboard.h"
#include "dataserver/publish/DashboardDocument.h"
#include "server/GGNode.h"

#include <gtest/gtest.h>

#include <map>
#include <simdjson.h>

#include <string>
#include <vector>

namespace {

using publish_test::PaneSpec;
using publish_test::PublishFixture;

class WebDocument : public PublishFixture {
protected:
    // The program's document for the snapshot, as the server reads it.
    DataServer::DashboardDocument Read(const PublishSnapshot& snapshot)
    {
        IO_Dashboard exporter;
        ByteStream document(false);
        std::string reason;
        EXPECT_TRUE(exporter.BuildDocument(snapshot, document, reason)) << reason;
        std::string bytes(document.GetStreamSize(), '\0');
        document.GetStream(bytes.data());
        DataServer::DashboardDocument read;
        std::string error;
        EXPECT_TRUE(DataServer::ReadDashboardDocument(bytes, read, error)) << error;
        return read;
    }
    // A live sheet's chain as its step code makes it, below the root.
    static void AddLive(PublishSnapshot& snapshot, const std::string& sheet, const std::string& group,
                        const std::vector<std::string>& extraSteps = {})
    {
        std::vector<GGNode>& nodes = snapshot.GraphNodes;
        if (nodes.empty())
            nodes.emplace_back("Root", -1, GGNode::Root, "");
        int32_t parent = int32_t(nodes.size());
        nodes.emplace_back(sheet, 0, GGNode::Live, "");
        nodes[0].Children.push_back(parent);
        std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
            {"CONNECT", {"tarvo", group, sheet}}, {"SQL", {"SELECT", "*", "FROM", sheet, ";", ""}}};
        for (const std::string& step : extraSteps)
            steps.push_back({step, {}});
        for (const auto& [op, args] : steps) {
            const int32_t index = int32_t(nodes.size());
            nodes.emplace_back(">Op", parent, GGNode::Operation, op);
            nodes.back().Args = args;
            nodes[size_t(parent)].Children.push_back(index);
            parent = index;
        }
    }
};

TEST_F(WebDocument, TheServerReadsWhatThePublishWrote)
{
    Blocks::DataSConfig* sales = MakeDataSheet("Sales", {"", "#,##0.00"});
    sales->TF.ApplyFormat = true;
    sales->TF.BkgdColor = 0x336699;
    sales->TF.LMRAlign = 2;
    sales->ColFormat[1].DisplayName = "Amount (EUR)";
    MakeDataSheet("Local");
    MakeDataSheet("Piped");
    MakeChart("Chart1", "Chart", "Bar");
    MakeDashboard("Board", {{"DataFrame", "Sales", ""}, {"DataFrame", "Local", ""}, {"DataFrame", "Piped", ""},
                            {"Bar", "Chart1", ""}, {"Text", "", ""}});
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    AddLive(*snapshot, "Sales", "Finance");
    AddLive(*snapshot, "Piped", "Finance", {"FILTER"});
    const DataServer::DashboardDocument document = Read(*snapshot);

    EXPECT_EQ(document.tab, "Board");
    ASSERT_EQ(document.panes.size(), 6u);
    EXPECT_EQ(document.panes[0].split, "x");
    EXPECT_EQ(document.panes[1].type, "DataFrame");
    EXPECT_EQ(document.panes[1].sheet, "Sales");
    EXPECT_EQ(document.panes[4].sheet, "Chart1");
    for (size_t i = 1; i < document.panes.size(); ++i)
        EXPECT_EQ(document.panes[i].parent, 0);

    ASSERT_TRUE(document.frames.count("Sales"));
    const DataServer::DocumentFrame& frame = document.frames.at("Sales");
    EXPECT_EQ(frame.rowHeight, 24.0);
    EXPECT_EQ(frame.columnWidths, (std::vector<double>{80.0, 80.0}));
    EXPECT_EQ(frame.codes, (std::vector<std::string>{"", "#,##0.00"}));
    EXPECT_EQ(frame.displayNames, (std::vector<std::string>{"", "Amount (EUR)"}));
    EXPECT_TRUE(frame.format.applyFormat);
    EXPECT_EQ(frame.format.bkgdColor, 0x336699);
    EXPECT_EQ(frame.format.lmrAlign, 2);
    EXPECT_TRUE(document.charts.count("Chart1"));

    // Only the live sheet without a pipeline is paged, and only from its own group.
    std::string why;
    EXPECT_EQ(DataServer::LiveStatement(document, "Sales", "tarvo", "Finance", why), "SELECT * FROM Sales ; ");
    EXPECT_EQ(DataServer::LiveStatement(document, "Sales", "tarvo", "Other", why), "");
    EXPECT_NE(why.find("another database"), std::string::npos) << why;
    EXPECT_EQ(DataServer::LiveStatement(document, "Piped", "tarvo", "Finance", why), "");
    EXPECT_NE(why.find("pipeline"), std::string::npos) << why;
    EXPECT_EQ(DataServer::LiveStatement(document, "Local", "tarvo", "Finance", why), "");
    EXPECT_NE(why.find("not on the server"), std::string::npos) << why;

    // The page's model says how each pane shows.
    const std::string json = DataServer::DashboardJson(document, "Finance", "Q3", "tarvo", {});
    for (const char* part : {"\"name\":\"Pane_1\"", "\"show\":\"table\"", "\"show\":\"card\"", "\"show\":\"placeholder\""})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
}

// Panes the program's dashboard shows by their sheet's name alone are named
// on the page too; a 3-D scatter chart travels with its records and is
// drawn; a widget the page does not draw and a pipeline's rows on a server
// without an evaluator say what is true.
TEST_F(WebDocument, EveryPaneSaysHowThePageShowsIt)
{
    const std::vector<std::string> namedTypes = {"Geo3D", "Quant", "Cohort", "Graph", "Radar", "Histogram",
                                                 "Terminal", "TextSearch", "DateSearch", "Search", "NoteBook"};
    std::vector<PaneSpec> panes;
    for (const std::string& type : namedTypes)
        panes.push_back({type, type + "Sheet", ""});
    panes.push_back({"Radar", "", ""}); // no sheet: the pane stays empty
    MakeChart("Cube", "Canvas", "ScatterPlot3D");
    panes.push_back({"Scatter", "Cube", ""});
    panes.push_back({"ScatterPlot3D", "Cube", ""}); // a pane named by the chart's own type
    MakeDataSheet("Piped");
    panes.push_back({"DataFrame", "Piped", ""});
    MakeDashboard("Board", panes);
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    AddLive(*snapshot, "Piped", "Finance", {"FILTER"});
    const DataServer::DashboardDocument document = Read(*snapshot);
    ASSERT_TRUE(document.chartRecords.count("Cube"));
    EXPECT_EQ(document.chartRecords.at("Cube").type, "ScatterPlot3D");

    const std::string json = DataServer::DashboardJson(document, "Finance", "Q3", "tarvo", {});
    simdjson::dom::parser parser;
    simdjson::dom::element model;
    ASSERT_EQ(parser.parse(json).get(model), simdjson::SUCCESS) << json;
    std::map<std::string, std::pair<std::string, std::string>> shown; // by pane name: show, sheet
    for (simdjson::dom::element pane : model["panes"].get_array())
        shown[std::string(pane["name"].get_string().value())] = {std::string(pane["show"].get_string().value()),
                                                                 std::string(pane["sheet"].get_string().value())};
    for (size_t i = 0; i < namedTypes.size(); ++i) {
        SCOPED_TRACE(namedTypes[i]);
        EXPECT_EQ(shown["Pane_" + std::to_string(i + 1)], std::make_pair(std::string("named"), namedTypes[i] + "Sheet"));
    }
    EXPECT_EQ(shown["Pane_" + std::to_string(namedTypes.size() + 1)], std::make_pair(std::string("named"), std::string()));
    EXPECT_EQ(shown["Pane_" + std::to_string(namedTypes.size() + 2)].first, "chart");
    EXPECT_EQ(shown["Pane_" + std::to_string(namedTypes.size() + 3)].first, "chart");
    EXPECT_EQ(shown["Pane_" + std::to_string(namedTypes.size() + 4)].first, "table") << "the evaluation's rows";

    // Where no evaluator is installed the pipeline's rows say why they are missing.
    std::string why;
    EXPECT_EQ(DataServer::LiveStatement(document, "Piped", "tarvo", "Finance", why), "");
    EXPECT_NE(why.find("evaluates no pipelines"), std::string::npos) << why;

    // A widget of a kind the page does not draw names its kind.
    DataServer::DashboardDocument widgets = document;
    widgets.panes[1].type = "Widget";
    widgets.panes[1].widgetType = "Spinner";
    EXPECT_NE(DataServer::DashboardJson(widgets, "Finance", "Q3", "tarvo", {}).find("Widgets of this kind (Spinner)"),
              std::string::npos);
}

TEST_F(WebDocument, BytesThatAreNoDocumentAreRefusedWithAReason)
{
    struct Case {
        std::string what, bytes, error;
    };
    ByteStream noLayout;
    noLayout.AddString("Tab", "Board");
    std::string noLayoutBytes(noLayout.GetStreamSize(), '\0');
    noLayout.GetStream(noLayoutBytes.data());
    ByteStream loop, data, pane;
    pane.AddString("Name", "Dashboard");
    pane.AddInt32("Parent", 0); // the root names itself
    std::vector<ByteStream> panes;
    panes.push_back(std::move(pane));
    data.AddStreamVector("Panes", panes);
    loop.AddStream("Data", data);
    std::string loopBytes(loop.GetStreamSize(), '\0');
    loop.GetStream(loopBytes.data());
    ByteStream bare, noPanes;
    noPanes.AddStreamVector("Panes", std::vector<ByteStream>{});
    bare.AddStream("Data", noPanes);
    std::string bareBytes(bare.GetStreamSize(), '\0');
    bare.GetStream(bareBytes.data());
    const std::vector<Case> cases = {{"empty", "", "does not read"},
                                     {"text", "not a document", "does not read"},
                                     {"cut short", noLayoutBytes.substr(0, noLayoutBytes.size() / 2), "does not read"},
                                     {"no layout", noLayoutBytes, "holds no layout"},
                                     {"no panes", bareBytes, "holds no layout"},
                                     {"no tree", loopBytes, "do not form a tree"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataServer::DashboardDocument document;
        std::string error;
        EXPECT_FALSE(DataServer::ReadDashboardDocument(c.bytes, document, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(document.panes.empty());
    }
}

} // namespace
