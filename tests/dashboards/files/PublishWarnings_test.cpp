// The checks after a publish: the step code and step chains of live and
// cross-linked dataframes, the sheet links of chart series, the numbered
// report and the page it opens in.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/records/SheetChart.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/panes/DashboardData.h"
#include "dashboards/files/IO_Dashboard.h"
#include "dashboards/files/PublishWarnings.h"
#include "server/GGNode.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"

namespace {

using Steps = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Fixture that fills a publish snapshot by hand, with its files in a scratch folder, so no window,
// server or real project is needed. The Add helpers put in tabs, graph nodes, charts and a
// dashboard; Check then runs the checker over the result and returns the report for an exact
// comparison.
class PublishChecks : public ::testing::Test {
protected:
    PublishChecks()
    {
        project.Name = "Q3";
        project.DataFolder = tarvo::test::ScratchDir("warnings");
        // The root has to be node 0: AddDataframe hangs each dataframe on nodes[0], and tests cut
        // the graph back to the root alone with resize(1).
        project.GraphNodes.emplace_back("Root", -1, GGNode::Root, "");
        for (const char* sheet : {"Sales", "Costs", "Notes"})
            AddTab(sheet, Blocks::SheetManager::DataSheet);
    }
    // Names and types are parallel lists, so both grow together and one index describes one tab.
    void AddTab(const std::string& name, int type)
    {
        project.TabNames.push_back(name);
        project.TabTypes.push_back(type);
    }
    // A dataframe node below the root with its chain of operation nodes and
    // its step code.
    void AddDataframe(const std::string& name, int32_t type, const Steps& steps, const std::string& code = "")
    {
        std::vector<GGNode>& nodes = project.GraphNodes;
        // The node's index is the size before the append. Parents are kept as indexes because an
        // append may move the vector's elements, which would leave a pointer or reference to a
        // node dangling. With only the root present, a dataframe with two steps becomes nodes 1, 2
        // and 3, each the child of the one before.
        int32_t parent = static_cast<int32_t>(nodes.size());
        nodes.emplace_back(name, 0, type, "");
        nodes[0].Children.push_back(parent);
        for (const auto& [op, args] : steps) {
            const int32_t index = static_cast<int32_t>(nodes.size());
            nodes.emplace_back(name, parent, GGNode::Operation, op);
            nodes.back().Args = args;
            nodes[static_cast<size_t>(parent)].Children.push_back(index);
            parent = index;
        }
        // Empty code writes no file at all, so such a dataframe has only its operation chain to be
        // checked.
        if (!code.empty())
            tarvo::test::WriteFile(project.DataFolder / (name + ".formula"), code);
    }
    // D is the chart's series type and F its format type. They have to fit the type text, because
    // the chart file is written through them and the checker reads the links back from that file.
    template <class D, class F>
    void AddChart(const std::string& name, const std::string& type, const std::vector<D>& series)
    {
        PublishSnapshot::Chart chart;
        chart.Config.Name = name;
        chart.Config.Category = "Chart";
        chart.Config.Type = type;
        chart.FullPath = (project.DataFolder / (name + ".chart")).string();
        tarvo::test::StdoutCapture quiet;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument. A failure returns from this helper only, before the chart is added to
        // the project.
        ASSERT_TRUE((Blocks::SheetChart().WriteChartFile<D, F>(chart.FullPath, ChartBase(type), series, F())));
        project.Charts.emplace(name, std::move(chart));
        AddTab(name, Blocks::SheetManager::ChartSheet);
    }
    // A dashboard of the project, the one published: its file holds one
    // pane per (type, sheet).
    void AddDashboard(const std::vector<std::pair<std::string, std::string>>& panes)
    {
        PublishSnapshot::Chart chart;
        chart.Config.Name = "Board";
        chart.Config.Category = "Canvas";
        chart.Config.Type = "Dashboard";
        chart.FullPath = (project.DataFolder / "Board.cdash").string();
        DashboardData model;
        // The dashboard's own entry comes first. The panes added after it are numbered from Pane_1
        // in the order given, and the reports quote those names.
        model.Panes.emplace_back("Dashboard", "*", "*", "x", -1);
        for (size_t i = 0; i < panes.size(); ++i) {
            DPaneBase pane("Pane_" + std::to_string(i + 1), "*", "*", "", 0);
            pane.Type = panes[i].first;
            pane.Sheet = panes[i].second;
            model.Panes.push_back(pane);
        }
        ASSERT_TRUE(model.ToByteStream().Save(chart.FullPath));
        project.Charts.emplace("Board", std::move(chart));
        AddTab("Board", Blocks::SheetManager::ChartSheet);
        project.Sheet = "Board";
    }
    std::string Check()
    {
        PublishWarnings checker;
        tarvo::test::StdoutCapture quiet;
        checker.GetWarnings(project);
        // WarningNumber is the number the next entry would get, starting at 1, so one less is how
        // many were written. Every test that goes through Check thereby also proves that the
        // counter and the text agree. EXPECT is used because ASSERT cannot return from a function
        // that gives back a string.
        EXPECT_EQ(checker.WarningNumber - 1, Count(checker.WarningText));
        return checker.WarningText;
    }
    // Entries begin a line with their number and ") ".
    static int Count(const std::string& text)
    {
        int n = 0;
        // Each pass starts at the beginning of a line. The line counts when everything before its
        // first ") " is digits and there is at least one, so "2) Chart" counts and "   Linked
        // sheet" does not.
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            const size_t close = text.find(") ", at);
            if (close != std::string::npos && close > at && text.find_first_not_of("0123456789", at) == close)
                ++n;
            // Without this exit the loop would not end: find returns npos after the last newline,
            // npos + 1 wraps to 0, and the scan would start over.
            if (text.find('\n', at) == std::string::npos)
                break;
        }
        return n;
    }

    // One dataframe node per case, alone in the graph.
    struct Case {
        // The label is only shown when a case fails. The steps become the node chain, the code
        // becomes the formula file, and the report is the whole expected text, blank lines
        // included.
        const char* what;
        Steps steps;
        std::string code;
        std::string report;
    };
    void CheckEach(const std::string& name, int32_t type, const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Three leftovers of the previous case have to go: its nodes, the root's child indexes
            // that pointed at them, and its formula file. The file would otherwise survive into a
            // case with empty code, since AddDataframe then writes none.
            project.GraphNodes.resize(1);
            project.GraphNodes[0].Children.clear();
            std::filesystem::remove(project.DataFolder / (name + ".formula"));
            AddDataframe(name, type, c.steps, c.code);
            EXPECT_EQ(Check(), c.report);
        }
    }

    PublishSnapshot project;
};

const std::string kUnbalanced = "CONNECT(a)\nGETTABLE(b)\nFILTER((x)\nSORT(y)\nTOP(3))\n";
const std::string kParens = " - invalid parentheses\n   Likely caused by accidental return.\n\n";

TEST_F(PublishChecks, LiveDataframesNeedOneConnectAndAGettable)
{
    // The chain and the code are judged separately: CONNECT has to be an operation node, and a SQL
    // node is enough to meet the GETTABLE rule. A dataframe without a child node gets one entry
    // ending in a single newline, while a chain lacking both steps gets two entries, each followed
    // by a blank line. The last case passes because a line's parentheses are compared by number,
    // not by order.
    const std::vector<Case> cases = {
        {"complete", {{"CONNECT", {}}, {"SQL", {}}}, "CONNECT(a)\r\nGETTABLE(b)\n", ""},
        {"unbalanced lines 3 and 5 end the checks",
         {},
         kUnbalanced,
         "1) Live Dataframe: Feed, line 3" + kParens},
        {"no child node", {}, "", "1) Live Dataframe: Feed - missing CONNECT formula\n"},
        {"no connect and no gettable",
         {{"FILTER", {}}},
         "",
         "1) Live Dataframe: Feed - missing CONNECT formula\n\n2) Live Dataframe: Feed - missing GETTABLE formula\n\n"},
        {"two connects", {{"CONNECT", {}}, {"CONNECT", {}}, {"SQL", {}}}, "",
         "1) Live Dataframe: Feed - contains multiple CONNECT formulas\n\n"},
        {"a line that closes before it opens passes", {{"CONNECT", {}}, {"SQL", {}}}, ")x(\n", ""},
    };
    CheckEach("Feed", GGNode::Live, cases);
}

TEST_F(PublishChecks, CrossLinksNeedOneCrosslinkToASheetThatExists)
{
    const std::string missing = " - contains invalid CROSSLINK formula\n   Linked sheet: ";
    // Unlike a live dataframe, a cross-link reports every unbalanced line and then still has its
    // chain checked. With several CROSSLINK steps the last one's sheet is looked up: Gone then
    // Costs gives one entry, Costs then 'Gone' gives two. The message repeats the argument with
    // its quotes, and a missing argument counts as an empty name.
    const std::vector<Case> cases = {
        {"quoted name of a sheet", {{"CROSSLINK", {"\"Sales\""}}}, "", ""},
        {"every unbalanced line, then the chain",
         {{"CROSSLINK", {"Sales"}}},
         kUnbalanced,
         "1) Cross-Link: Mix, line 3" + kParens + "2) Cross-Link: Mix, line 5" + kParens},
        {"no child node", {}, "", "1) Cross-Link: Mix - missing CROSSLINK formula\n"},
        {"no crosslink step", {{"FILTER", {}}}, "", "1) Cross-Link: Mix - missing CROSSLINK formula\n\n"},
        {"two, the last to a sheet", {{"CROSSLINK", {"Gone"}}, {"CROSSLINK", {"Costs"}}}, "",
         "1) Cross-Link: Mix - contains multiple CROSSLINK formulas\n\n"},
        {"two, the last to no sheet", {{"CROSSLINK", {"Costs"}}, {"CROSSLINK", {"'Gone'"}}}, "",
         "1) Cross-Link: Mix - contains multiple CROSSLINK formulas\n\n2) Cross-Link: Mix" + missing +
             "'Gone' does not exist.\n\n"},
        {"no arguments", {{"CROSSLINK", {}}}, "", "1) Cross-Link: Mix" + missing + " does not exist.\n\n"},
        {"letter case differs", {{"CROSSLINK", {"sales"}}}, "", "1) Cross-Link: Mix" + missing + "sales does not exist.\n\n"},
    };
    CheckEach("Mix", GGNode::CrossLink, cases);
}

// The step code the editor showed when the publish started is checked, not
// the file, which is written only once the user pauses: a file still holding
// an unbalanced third line of a code the editor has cut to two lines warns
// of nothing, and an editor's unbalanced line is found before it is saved.
TEST_F(PublishChecks, TheStepCodeIsTheEditorsNotTheLaggingFile)
{
    const Steps complete = {{"CONNECT", {}}, {"SQL", {}}};
    AddDataframe("Feed", GGNode::Live, complete, "CONNECT(a)\nGETTABLE(b)\nFILTER((x)\n");
    // StepCode is keyed by the sheet's name, and an entry there takes the place of the file as a
    // whole, so the file's third line is not looked at.
    project.StepCode["Feed"] = "CONNECT(a)\nGETTABLE(b)\n";
    EXPECT_EQ(Check(), "");
    project.StepCode["Feed"] = "CONNECT(a)\nGETTABLE((b)\n";
    EXPECT_EQ(Check(), "1) Live Dataframe: Feed, line 2" + kParens);
    // A sheet the copy holds no code for is read from its file.
    project.StepCode.erase("Feed");
    EXPECT_EQ(Check(), "1) Live Dataframe: Feed, line 3" + kParens);
}

TEST_F(PublishChecks, AChainThatLoopsEndsAfterAThousandNodes)
{
    // This gives node 0 the root, 1 Feed, 2 CONNECT and 3 FILTER, which is why index 2 below
    // closes the ring.
    AddDataframe("Feed", GGNode::Live, {{"CONNECT", {}}, {"FILTER", {}}});
    // The last operation points back at the first one.
    project.GraphNodes.back().Children.push_back(2);
    // Going round the ring meets the single CONNECT again and again, so it is reported as several,
    // and no SQL step ever turns up.
    EXPECT_EQ(Check(), "1) Live Dataframe: Feed - contains multiple CONNECT formulas\n\n2) Live Dataframe: Feed - "
                       "missing GETTABLE formula\n\n");
}

TEST_F(PublishChecks, ChartSeriesLinksNameSheetsThatExist)
{
    BarChartData good{}, broken{};
    good.Labels = "=Sales!A1:A3";
    good.Values = "='Sales'!B1:B3";
    broken.Labels = "=Sales!A1:A3";
    broken.Values = "=Gone!B1:B3";
    // Each broken series gets an entry of its own, even when the text is the same, so this chart
    // accounts for entries 1 and 2.
    AddChart<BarChartData, BarChartFormat>("Bars", "Bar", {broken, good, broken});
    ScatterPlotData scatter{};
    // The same ZValues link warns for the bubble plot below but not here: for a scatter plot the
    // checker does not look at it.
    scatter.ZValues = "=Gone!C1";
    AddChart<ScatterPlotData, ScatterPlotFormat>("Scatter", "ScatterPlot", {scatter});
    BubblePlotData bubble{};
    bubble.ZValues = "=Gone!C1";
    // A link without "!" is taken whole as a sheet name, hence the report on sheet 42. The blank
    // XValues below is no link and gives no entry.
    bubble.Labels = "=42";
    bubble.XValues = " ";
    AddChart<BubblePlotData, BubblePlotFormat>("Bubbles", "BubblePlot", {bubble});
    Geo2DData map;
    map.ShapeLayerData.resize(2);
    map.ShapeLayerData[1].ColorValues = "=Lost!A:A";
    map.CoordLayerData.resize(1);
    map.CoordLayerData[0].Lat = "=Far!B:B";
    AddChart<Geo2DData, Geo2DFormat>("Map", "Geo2D", {map});
    // Literal series and plain texts are data, not links.
    BarChartData literal{};
    literal.Labels = "={\"Label_01\",\"Label_02\",\"Label_03\"}";
    literal.Values = "={1,3,2.95}";
    PieChartData plain{};
    // Without a leading "=" the text is not a link, even though it names a sheet that does not
    // exist.
    plain.Labels = "Gone!A1:A3";
    plain.Values = "{1,2}";
    AddChart<BarChartData, BarChartFormat>("Literal", "Bar", {literal});
    AddChart<PieChartData, PieChartFormat>("Plain", "Pie", {plain});
    // A chart no pane of the published dashboard shows is not checked.
    AddChart<BarChartData, BarChartFormat>("Elsewhere", "Bar", {broken});
    // Bars is shown by the first and the last pane, yet its entries appear once: a chart is
    // checked once, however many panes show it.
    AddDashboard({{"Bar", "Bars"}, {"ScatterPlot", "Scatter"}, {"BubblePlot", "Bubbles"}, {"Geo2D", "Map"},
                  {"Bar", "Literal"}, {"Pie", "Plain"}, {"Bar", "Bars"}});
    const std::string link = " contains invalid link\n   Linked sheet: ";
    EXPECT_EQ(Check(), "1) Chart: Bars = Values" + link + "Gone does not exist.\n\n" +
                           "2) Chart: Bars = Values" + link + "Gone does not exist.\n\n" +
                           "3) Chart: Bubbles = Labels" + link + "42 does not exist.\n\n" +
                           "4) Chart: Bubbles = ZValues" + link + "Gone does not exist.\n\n" +
                           "5) Chart: Map = ColorValues" + link + "Lost does not exist.\n\n" +
                           "6) Chart: Map = Lat" + link + "Far does not exist.\n\n");
}

// What the warnings page was asked to show, through the page seam.
std::vector<std::string> gWarningsPageReports;
// Joins page name and report with a bar, so one string comparison covers both.
void RecordWarningsPageReport(const std::string& pageName, const std::string& report)
{
    gWarningsPageReports.push_back(pageName + "|" + report);
}

TEST_F(PublishChecks, TheReportNumbersGraphWarningsFirstAndOpensThePage)
{
    tarvo::test::PoolScope pool(1);
    // The list is global and outlives a test, so it is emptied before the recorder is installed.
    gWarningsPageReports.clear();
    InstallPublishWarningsPage(&RecordWarningsPageReport);
    BarChartData broken{};
    broken.Values = "=Gone!B1:B3";
    AddChart<BarChartData, BarChartFormat>("Bars", "Bar", {broken});
    AddDashboard({{"Bar", "Bars"}});
    // The chart's tab comes before the dataframe's node in tab order.
    AddDataframe("Feed", GGNode::Live, {});
    PublishWarnings checker;
    {
        tarvo::test::StdoutCapture quiet;
        checker.Run(project);
        // Work the run left for the main thread is done here, before the recorded pages are
        // compared.
        pool.Pool().ExecMainQueue();
    }
    // Run puts this heading in front of the entries; GetWarnings alone, as used by Check, leaves
    // it out. The dataframe is entry 1 although its node was added after the chart.
    const std::string report = "Published Dashboard: Q3\n\nWarnings:\n" + std::string(55, '-') + "\n" +
                               "1) Live Dataframe: Feed - missing CONNECT formula\n" +
                               "2) Chart: Bars = Values contains invalid link\n   Linked sheet: Gone does not exist.\n\n";
    EXPECT_EQ(checker.WarningText, report);
    EXPECT_EQ(checker.WarningNumber, 3);
    EXPECT_EQ(gWarningsPageReports, std::vector<std::string>{"Dashboard Warnings|" + report});

    // A run that finds nothing starts afresh and opens no page.
    project.GraphNodes.resize(1);
    // The dashboard is itself an entry of Charts, so this removes it along with the bar chart.
    project.Charts.clear();
    {
        tarvo::test::StdoutCapture quiet;
        checker.Run(project);
        pool.Pool().ExecMainQueue();
    }
    EXPECT_EQ(checker.WarningText, "");
    EXPECT_EQ(checker.WarningNumber, 1);
    // Still the one page of the first run.
    EXPECT_EQ(gWarningsPageReports.size(), 1u);
    // The installed page function is shared by the whole process, so it is taken out again before
    // other tests run.
    InstallPublishWarningsPage(nullptr);
}

TEST_F(PublishChecks, SheetNamesMatchBareOrInOnePairOfQuotes)
{
    AddTab("Map", Blocks::SheetManager::ChartSheet);
    struct Case {
        const char* name;
        bool exists;
    };
    // One matching pair of quotes is taken off before the comparison. A lone or mixed quote stays
    // part of the name, so 'Sales without its closing quote matches nothing. Letter case counts,
    // and chart tabs match as well as data sheets.
    const std::vector<Case> cases = {{"Sales", true},   {"\"Sales\"", true}, {"'Sales'", true}, {"'Sales", false},
                                     {"sales", false},  {"Map", true},       {"Notes", true},   {"", false},
                                     {"\"Sales'", false}};
    for (const Case& c : cases)
        EXPECT_EQ(PublishWarnings::DfSheetExists(c.name, project.TabNames), c.exists) << c.name;
    EXPECT_FALSE(PublishWarnings::DfSheetExists("Sales", {}));
}

} // namespace

namespace {

// Adds sheets whose place matters: one that has a Live node in the graph counts as being on the
// server, while one found only in DataSheets belongs to the project alone.
class WebPaneChecks : public PublishChecks {
protected:
    // A chart whose series read these sheets.
    void AddChartReading(const std::string& name, const std::vector<std::string>& sources)
    {
        // The chart goes in first because at() throws for a name not yet in the map. It is written
        // without series, so what it reads comes only from the Sources added below.
        AddChart<BarChartData, BarChartFormat>(name, "Bar", {});
        for (const std::string& sheet : sources)
            project.Charts.at(name).Sources.emplace_back(sheet, 0, 0, 1, 10);
    }
    // The node gets no operation chain, so a test using this also gets the missing CONNECT entry
    // unless it appends the steps itself.
    void AddLive(const std::string& name)
    {
        project.GraphNodes.emplace_back(name, 0, GGNode::Live, "");
        project.GraphNodes[0].Children.push_back(int32_t(project.GraphNodes.size()) - 1);
        project.DataSheets[name].Name = name;
    }
};

TEST_F(WebPaneChecks, PanesWhoseDataIsNotOnTheServerAreNamed)
{
    project.DataSheets["Sales"].Name = "Sales"; // a data sheet of the project only
    AddLive("Feed");
    AddTab("Sheet1", Blocks::SheetManager::WorkSheet);
    AddChartReading("FromCells", {"Sheet1"});
    // The same sheet is read twice, but the pane gets only one entry for it.
    AddChartReading("FromLocal", {"Sales", "Sales"});
    AddChartReading("FromFeed", {"Feed"});
    // A whole column of the worksheet beside its cells.
    AddChartReading("FromColumn", {"Sheet1"});
    project.Charts.at("FromColumn").Sources.emplace_back("Sheet1", 1, 1, -1, -1);
    AddDashboard({{"DataFrame", "Sales"}, {"DataFrame", "Feed"}, {"Bar", "FromCells"}, {"Bar", "FromLocal"},
                  {"Bar", "FromFeed"}, {"Text", ""}, {"Bar", "FromColumn"}});
    // The live sheet's own check comes first; then the panes in pane order.
    // Worksheet cells travel with the document: only the whole column warns.
    EXPECT_EQ(Check(),
              "1) Live Dataframe: Feed - missing CONNECT formula\n"
              "2) Dashboard: Board, pane Pane_1 - data sheet Sales is not on the server\n"
              "   Its rows will not show on the web.\n\n"
              "3) Dashboard: Board, pane Pane_4 - chart FromLocal reads data sheet Sales, which is not on the server\n"
              "   The chart will not show it on the web.\n\n"
              "4) Dashboard: Board, pane Pane_7 - chart FromColumn reads whole columns or rows of worksheet Sheet1\n"
              "   Only cells and ranges of cells reach the web; the chart will not show them.\n\n");
}

TEST_F(WebPaneChecks, ADashboardOfServerDataWarnsOfNothing)
{
    AddLive("Feed");
    // The size before an append is the index the new node will get, so the parent can list its
    // child first. Here Feed is node 1, CONNECT 2 and SQL 3, a complete chain that leaves the live
    // check nothing to report.
    project.GraphNodes.back().Children.push_back(int32_t(project.GraphNodes.size()));
    project.GraphNodes.emplace_back(">Op", int32_t(project.GraphNodes.size()) - 1, GGNode::Operation, "CONNECT");
    project.GraphNodes.back().Children.push_back(int32_t(project.GraphNodes.size()));
    project.GraphNodes.emplace_back(">Op", int32_t(project.GraphNodes.size()) - 1, GGNode::Operation, "SQL");
    AddChartReading("FromFeed", {"Feed"});
    AddDashboard({{"DataFrame", "Feed"}, {"Bar", "FromFeed"}, {"Text", ""}});
    EXPECT_EQ(Check(), "");
}

TEST_F(WebPaneChecks, AChartNeverDrawnIsCheckedByWhatItsSeriesLinkTo)
{
    project.DataSheets["Sales"].Name = "Sales"; // a data sheet of the project only
    AddTab("Sales", Blocks::SheetManager::DataSheet);
    AddTab("Sheet1", Blocks::SheetManager::WorkSheet);
    BarChartData local, column;
    // Both links name a whole column, but the sheet's kind decides the message: for the data sheet
    // it is that it is not on the server, for the worksheet that only cells and ranges travel.
    // Both sheets have tabs, so neither link is reported as invalid.
    local.Values = "=Sales!B:B";
    column.Values = "=Sheet1!C:C";
    // No pane drew them: their sources are only in their chart files.
    AddChart<BarChartData, BarChartFormat>("FromLocal", "Bar", {local});
    AddChart<BarChartData, BarChartFormat>("FromColumn", "Bar", {column});
    AddDashboard({{"Bar", "FromLocal"}, {"Bar", "FromColumn"}});
    EXPECT_EQ(Check(),
              "1) Dashboard: Board, pane Pane_1 - chart FromLocal reads data sheet Sales, which is not on the server\n"
              "   The chart will not show it on the web.\n\n"
              "2) Dashboard: Board, pane Pane_2 - chart FromColumn reads whole columns or rows of worksheet Sheet1\n"
              "   Only cells and ranges of cells reach the web; the chart will not show them.\n\n");
}

} // namespace
