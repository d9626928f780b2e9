// The published dashboard document: its records, the entries of the sheets
// that panes show, the chart entries with the columns and map caches they
// need, the links list, and what the export counts as steps.
#include "PublishFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "charts/records/SheetChart.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/TileCache.h"

namespace {

using publish_test::PaneSpec;
using publish_test::PublishFixture;

// The two Build overloads turn a dashboard into the finished document, and the static helpers
// decode parts of it into ordered containers. Tests that need sources a pane would have found
// plant them in the snapshot between taking it and building.
class PublishDocument : public PublishFixture {
protected:
    // A stored source whose last column lies before its first.
    static Blocks::Coordinate Reversed(const std::string& sheet, int64_t first, int64_t last)
    {
        // The fields are set one by one so that col0 stays above col1, for example 5 and 3, which
        // is the input a caller wants to push through the column collection.
        Blocks::Coordinate reference;
        reference.sheet = sheet;
        reference.col0 = first;
        reference.col1 = last;
        reference.row0 = reference.row1 = 0;
        return reference;
    }
    // The result of Snapshot is a temporary that lives until the end of the full expression, so
    // the reference handed to the other overload stays valid for the whole build.
    ByteStream Build(const std::string& sheet, IO_Dashboard& exporter) { return Build(*Snapshot(sheet), exporter); }
    // The exporter belongs to the caller, because its step counters and name sets are read after
    // the document is returned.
    static ByteStream Build(const PublishSnapshot& snapshot, IO_Dashboard& exporter)
    {
        ByteStream document(false);
        std::string reason;
        tarvo::test::StdoutCapture quiet;
        // EXPECT rather than ASSERT: an ASSERT macro does a plain return, which does not compile
        // in a function that returns a ByteStream. After a failure the tests therefore go on with
        // whatever the document holds.
        EXPECT_TRUE(exporter.BuildDocument(snapshot, document, reason)) << reason;
        return document;
    }
    // The linked tables and, for each, the columns the document reads.
    static std::pair<std::vector<std::string>, std::vector<std::vector<int32_t>>> Links(const ByteStream& document)
    {
        // The two records are parallel: the columns at index i belong to the table at index i.
        std::vector<std::string> links;
        std::vector<std::vector<int32_t>> columns;
        EXPECT_TRUE(document.GetStringVector("Links", links));
        EXPECT_TRUE(document.GetInt32Vector2D("LinkCols", columns));
        // The exporter keeps the columns of a sheet in an unordered set, so their order carries no
        // meaning and is fixed here before comparing. The links themselves are left as read, which
        // lets a test check their order.
        for (auto& row : columns)
            std::sort(row.begin(), row.end());
        return {links, columns};
    }
    // "sheet:column,row" of every worksheet cell on the recalculation graph:
    // its formula nodes and its plain cells.
    static std::set<std::string> GraphCells(const ByteStream& document)
    {
        // A cell that is both a formula node and a plain cell appears once, since both sources
        // feed one set. A document without a graph gives an empty set rather than a failure.
        std::set<std::string> carried;
        if (!document.HasRecord("DAG"))
            return carried;
        const ByteStream dag = Sub(document, "DAG");
        std::vector<ByteStream> nodes;
        dag.GetStreamVector("DAG", nodes);
        for (const ByteStream& node : nodes) {
            std::string sheet;
            // A node that lacks its column or row keeps -1 and shows up as "sheet:-1,-1", which
            // matches no expected cell and so fails the comparison instead of passing for cell
            // 0,0.
            int64_t column = -1, row = -1;
            node.GetString("Sheet", sheet);
            node.GetInt64("Col", column);
            node.GetInt64("Row", row);
            carried.insert(sheet + ":" + std::to_string(column) + "," + std::to_string(row));
        }
        std::vector<std::string> sheetsOf;
        std::vector<int64_t> columns, rows;
        dag.GetStringVector("Cells_sheet", sheetsOf);
        dag.GetInt64Vector("Cells_col", columns);
        dag.GetInt64Vector("Cells_row", rows);
        // The sheet, column and row lists are parallel, and the loop ends at the shortest, so
        // lists of unequal length cannot cause a read past the end.
        for (size_t i = 0; i < sheetsOf.size() && i < columns.size() && i < rows.size(); ++i)
            carried.insert(sheetsOf[i] + ":" + std::to_string(columns[i]) + "," + std::to_string(rows[i]));
        return carried;
    }
    static std::set<std::string> Set(const std::unordered_set<std::string>& values)
    {
        // An ordered copy makes comparisons independent of hash order and gives failure messages a
        // stable listing.
        return {values.begin(), values.end()};
    }
};

TEST_F(PublishDocument, SpreadsheetPanesCarryTheirAreaCutAtTheStoredSizes)
{
    struct Case {
        const char* what;
        std::vector<int64_t> area; // as the worksheet stores it: rows from 1
        bool entry;
        std::vector<int64_t> setArea;
        std::vector<double> rowHeights, columnWidths;
    };
    // An area is stored as first column, first row, last column, last row, with columns from 0 and
    // rows from 1. B2:D5 is {1, 2, 3, 5} and is published as {1, 1, 3, 4}. The expected heights
    // are 20 plus the row and the widths 100 plus the column, so rows 1 to 4 give 21 to 24 and
    // columns 1 to 3 give 101 to 103. Rows 8 to 11 give only 28 and 29, as the stored heights end
    // at row 9.
    const std::vector<Case> cases = {
        {"B2:D5", {1, 2, 3, 5}, true, {1, 1, 3, 4}, {21, 22, 23, 24}, {101, 102, 103}},
        {"past the row heights", {8, 9, 11, 12}, true, {8, 8, 11, 11}, {28, 29}, {108, 109}},
        {"first row beyond them", {0, 12, 0, 13}, true, {0, 11, 0, 12}, {}, {100}},
        {"no set area", {}, false, {}, {}, {}},
        {"a row below 1", {0, 0, 2, 3}, false, {}, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own pair of names, Work1 and Dash1, then Work2 and Dash2, so no case
        // sees the sheets of the one before.
        const std::string work = "Work" + std::to_string(++n), dash = "Dash" + std::to_string(n);
        MakeWorkSheet(work, c.area);
        MakeDashboard(dash, {{"SpreadSheet", work, ""}});
        IO_Dashboard exporter;
        const ByteStream document = Build(dash, exporter);
        const ByteStream sheetsRecord = Sub(document, "Sheets");
        ASSERT_EQ(sheetsRecord.HasRecord(work), c.entry);
        EXPECT_EQ(document.HasRecord("DAG"), c.entry) << "every cell of the area is queued on the graph";
        // root + pane, one step for a usable area
        EXPECT_EQ(exporter.StepsTotal, c.entry ? 3 : 2);
        // Without a usable area there is no record to open, so the checks on its contents apply
        // only to the other cases.
        if (!c.entry)
            continue;
        const ByteStream entry = Sub(sheetsRecord, work);
        // Keys are compared as a vector, so the order of the records is checked along with their
        // names.
        EXPECT_EQ(dashtest::Keys(entry), (std::vector<std::string>{"FontSize", "RowHeights", "ColumnWidths", "SetArea"}));
        std::vector<int64_t> area;
        std::vector<double> heights, widths;
        ASSERT_TRUE(entry.GetInt64Vector("SetArea", area));
        ASSERT_TRUE(entry.GetDoubleVector("RowHeights", heights));
        ASSERT_TRUE(entry.GetDoubleVector("ColumnWidths", widths));
        EXPECT_EQ(area, c.setArea);
        EXPECT_EQ(heights, c.rowHeights);
        EXPECT_EQ(widths, c.columnWidths);
    }
}

TEST_F(PublishDocument, DataFramePanesAndChartsAreTakenOnceAndCounted)
{
    MakeDataSheet("Sales", {"0.00", ""});
    MakeChart("Bars", "Chart", "Bar");
    // Repeated panes, a pane naming a sheet that does not exist and a blank pane stand together,
    // so one build shows which of them add entries and which only add steps.
    MakeDashboard("SalesBoard", {{"DataFrame", "Sales", ""},
                                  {"DataFrame", "Sales", ""},
                                  {"Bar", "Bars", ""},
                                  {"Bar", "Bars", ""},
                                  {"DataFrame", "Missing", ""},
                                  {"", "", ""}});
    IO_Dashboard exporter;
    const ByteStream document = Build("SalesBoard", exporter);
    EXPECT_EQ(dashtest::Keys(document),
              (std::vector<std::string>{"Tab", "Data", "Graph", "Links", "LinkCols", "Sheets"}));
    std::string tab;
    ASSERT_TRUE(document.GetString("Tab", tab));
    EXPECT_EQ(tab, "SalesBoard");
    DashboardData model;
    ASSERT_TRUE(model.FromByteStream(Sub(document, "Data")));
    // Six panes are given and seven come back, because the root pane is stored with them.
    EXPECT_EQ(model.Panes.size(), 7u);

    const ByteStream sheetsRecord = Sub(document, "Sheets");
    // Each sheet has one entry although it is shown twice, and the missing sheet and the blank
    // pane leave none.
    EXPECT_EQ(dashtest::Keys(sheetsRecord), (std::vector<std::string>{"Sales", "Bars"}));
    const ByteStream sales = Sub(sheetsRecord, "Sales");
    EXPECT_EQ(dashtest::Keys(sales), (std::vector<std::string>{"FontSize", "RowHeight", "ColumnWidths", "ColFormat", "TF"}));
    float font = 0;
    double rowHeight = 0;
    std::vector<ByteStream> formats;
    ASSERT_TRUE(sales.GetFloat("FontSize", font));
    ASSERT_TRUE(sales.GetDouble("RowHeight", rowHeight));
    ASSERT_TRUE(sales.GetStreamVector("ColFormat", formats));
    EXPECT_EQ(font, 12.0f);
    EXPECT_EQ(rowHeight, 24.0);
    // There is one format record per column, including the second column, whose code is empty.
    ASSERT_EQ(formats.size(), 2u);
    std::string code;
    ASSERT_TRUE(formats[0].GetString("Code", code));
    EXPECT_EQ(code, "0.00");

    const ByteStream bars = Sub(sheetsRecord, "Bars");
    EXPECT_EQ(dashtest::Keys(bars), (std::vector<std::string>{"Category", "Type", "Details", "CData", "FData"}));
    std::vector<ByteStream> series;
    ASSERT_TRUE(bars.GetStreamVector("CData", series));
    EXPECT_TRUE(series.empty()) << "a chart without a file has no series";

    // 7 panes, 2 per shown data sheet pane, 1 for the chart.
    EXPECT_EQ(exporter.StepsTotal, 7 + 2 + 2 + 1);
    // 12 steps are planned and 10 are done when the build returns. Each of the two data sheet
    // panes has completed one of its two steps, so one step per pane is still open. The repeated
    // data sheet pane counts again, whereas the repeated chart counts once.
    EXPECT_EQ(exporter.StepsDone, 7 + 1 + 1 + 1);
    // The dashboard's own name is in this set beside the chart it shows.
    EXPECT_EQ(Set(exporter.ExportedCharts), (std::set<std::string>{"SalesBoard", "Bars"}));
    EXPECT_EQ(Set(exporter.WholeSheets), (std::set<std::string>{"Sales"}));
}

// The worksheet cells a chart reads travel on the recalculation graph, with
// the cells their formulas read; a whole column of a worksheet does not.
TEST_F(PublishDocument, WorksheetCellsThatChartsReadAreCarriedOnTheGraph)
{
    MakeWorkSheet("Cells", {});
    Blocks::TileCache* tiles = Blocks::TCACHE();
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(tiles->Connect("Cells", 40, 200));
    // The arguments are column, then row, both from 0, so 0,0 is A1 and 1,2 is B3.
    tiles->SetCell("Cells", 0, 0, "5");
    tiles->SetCell("Cells", 1, 1, "4");
    // The literal is split after the escape because a hex escape takes every hex digit that
    // follows. Written in one piece, the B and the 2 of "B2" would become part of the character
    // code.
    tiles->SetCell("Cells", 1, 2, "\x13" "B2*2");
    tiles->SetCell("Cells", 1, 3, "\x13" "A1+1");
    tiles->SetCell("Cells", 2, 5, "not read");
    MakeChart("C1", "Chart", "Bar");
    MakeDashboard("Dash", {{"Bar", "C1", ""}});
    auto snapshot = Snapshot("Dash");
    // The numbers are first column, last column, first row, last row. The first source is B2:B4;
    // the second has -1 for both rows and so means the whole of column C.
    snapshot->Charts["C1"].Sources = {Blocks::Coordinate("Cells", 1, 1, 1, 3), Blocks::Coordinate("Cells", 2, 2, -1, -1)};
    IO_Dashboard exporter;
    const ByteStream document = Build(*snapshot, exporter);
    ASSERT_TRUE(document.HasRecord("DAG"));
    // A1 lies outside both sources and arrives through the formula A1+1 in B4. C6 lies in the
    // whole-column source and stays out, so that source puts no cell on the graph.
    EXPECT_EQ(GraphCells(document), (std::set<std::string>{"Cells:0,0", "Cells:1,1", "Cells:1,2", "Cells:1,3"}));
    std::vector<std::string> links;
    document.GetStringVector("Links", links);
    EXPECT_TRUE(std::find(links.begin(), links.end(), "Cells") == links.end()) << "a worksheet is no linked table";
}

// A chart whose pane the window never drew found no sources: what its
// records link to is carried all the same, for every chart kind and every
// linking text of its series and title.
TEST_F(PublishDocument, ChartsNeverDrawnCarryEveryCellAndColumnTheirLinksRead)
{
    // Sixteen columns, A to P, while the charts below link to the first fifteen. P stays unread,
    // so the expected list also shows that a sheet is not simply taken with all its columns.
    MakeDataSheet("Sales", std::vector<std::string>(16, ""));
    MakeWorkSheet("Cells", {});
    Blocks::TileCache* tiles = Blocks::TCACHE();
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(tiles->Connect("Cells", 40, 200));
    tiles->SetCell("Cells", 0, 0, "5");
    tiles->SetCell("Cells", 3, 4, "\x13" "A1*2");
    // Builds a whole-column link from a column number: column(2) gives "=Sales!C:C". It yields a
    // single letter, so it holds for 0 to 25.
    const auto column = [](int c) { return "=Sales!" + std::string(1, char('A' + c)) + ":" + std::string(1, char('A' + c)); };
    // Creates the chart sheet first, because the file path is looked up from the sheet's entry,
    // then writes the chart file there. The series and format types follow from the arguments, so
    // one helper serves every chart kind.
    const auto write = [&](const std::string& name, const std::string& type, const auto& series, const auto& format,
                           const std::string& title = "") {
        MakeChart(name, "Chart", type);
        ChartBase details(type, title);
        tarvo::test::StdoutCapture quiet;
        using D = typename std::decay_t<decltype(series)>::value_type;
        using F = std::decay_t<decltype(format)>;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument. A failed ASSERT here leaves only the lambda, and the test itself runs
        // on.
        ASSERT_TRUE((Blocks::SheetChart().WriteChartFile<D, F>(
            sheets->GetFullPath(sheets->GetHSheetP(name)->Path), details, series, format)));
    };
    BarChartData bar;
    bar.Values = column(0);
    bar.Labels = column(1);
    // The title links to D5, which is the cell at column 3, row 4 that holds the formula A1*2.
    write("CBar", "Bar", std::vector<BarChartData>{bar}, BarChartFormat(), "=Cells!D5");
    PieChartData pie;
    pie.Values = "=Cells!A1";
    pie.Labels = column(2);
    write("CPie", "Pie", std::vector<PieChartData>{pie}, PieChartFormat());
    LinePlotData line;
    line.Name = column(3);
    line.Values = column(4);
    write("CLine", "LinePlot", std::vector<LinePlotData>{line}, LinePlotFormat());
    ScatterPlotData scatter;
    scatter.XValues = column(5);
    scatter.YValues = column(6);
    write("CScatter", "ScatterPlot", std::vector<ScatterPlotData>{scatter}, ScatterPlotFormat());
    BubblePlotData bubble;
    bubble.XValues = column(7);
    // X and Y share column H on purpose or not, the list of read columns must hold 7 only once.
    bubble.YValues = column(7);
    bubble.ZValues = column(8);
    bubble.Labels = column(9);
    write("CBubble", "BubblePlot", std::vector<BubblePlotData>{bubble}, BubblePlotFormat());
    VennData venn;
    // The empty middle set must neither add a column nor stop the third set, column L, from being
    // read.
    venn.Values = {column(10), "", column(11)};
    write("CVenn", "Venn", std::vector<VennData>{venn}, VennFormat());
    WordCloudData words;
    words.Words = column(12);
    words.Freqs = column(13);
    words.Sents = column(14);
    write("CWords", "WordCloud", std::vector<WordCloudData>{words}, WordCloudFormat());
    // A map takes the sheets its layers link to whole.
    Geo2DData map;
    // The sheets named by the two layers, Areas and Places, are not created in this test. They are
    // still expected among the whole sheets, but not among the linked tables.
    map.ShapeLayerData.resize(1);
    map.ShapeLayerData[0].ColorValues = "=Areas!B:B";
    map.CoordLayerData.resize(1);
    map.CoordLayerData[0].Lat = "=Places!A:A";
    map.CoordLayerData[0].Lon = "=Places!B:B";
    write("CMap", "Geo2D", std::vector<Geo2DData>{map}, Geo2DFormat());
    MakeDashboard("Dash", {{"Bar", "CBar", ""}, {"Pie", "CPie", ""}, {"LinePlot", "CLine", ""},
                           {"ScatterPlot", "CScatter", ""}, {"BubblePlot", "CBubble", ""}, {"Venn", "CVenn", ""},
                           {"WordCloud", "CWords", ""}, {"Geo2D", "CMap", ""}});
    auto snapshot = Snapshot("Dash");
    // Precondition of the test: with no sources in the snapshot, whatever the document carries can
    // only come from the links in the chart files.
    for (const auto& [name, chart] : snapshot->Charts)
        ASSERT_TRUE(chart.Sources.empty()) << name << " was never drawn, so its pane found no sources";
    IO_Dashboard exporter;
    const ByteStream document = Build(*snapshot, exporter);
    const auto [links, columns] = Links(document);
    ASSERT_EQ(links, std::vector<std::string>{"Sales"});
    ASSERT_EQ(columns.size(), 1u);
    std::vector<int32_t> every(15);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(columns[0], every) << "each kind's linking texts, an empty Venn set left out";
    EXPECT_EQ(Set(exporter.WholeSheets), (std::set<std::string>{"Areas", "Places", "Sales"}));
    // Only the shape layer yields a cache name; the coordinate layer of the same map adds none.
    EXPECT_EQ(Set(exporter.GeoCacheNames), std::set<std::string>{"CMap_S00"});
    // The worksheet cells of a series and of a title ride on the graph, with
    // the cell the title's formula reads.
    ASSERT_TRUE(document.HasRecord("DAG"));
    const std::set<std::string> carried = GraphCells(document);
    EXPECT_TRUE(carried.count("Cells:0,0")) << "the pie's cell";
    EXPECT_TRUE(carried.count("Cells:3,4")) << "the bar's title cell";
}

TEST_F(PublishDocument, ChartSourcesGiveSortedLinksAndNumberFormats)
{
    MakeDataSheet("Zeta", {"", ""});
    MakeDataSheet("Beta", {"", "0.0%", ""});
    MakeChart("C1", "Chart", "Bar");
    MakeChart("C2", "Chart", "Pie");
    MakeChart("C3", "Canvas", "ScatterPlot3D");
    MakeDashboard("Dash", {{"Bar", "C1", ""}, {"Pie", "C2", ""}, {"ScatterPlot3D", "C3", ""}});
    auto snapshot = Snapshot("Dash");
    // A last column of -1 stands for the first column alone, so this source reads column 0 of
    // Zeta. The other reads columns 2 and 3 of alpha, a sheet that is not created here and is
    // linked all the same.
    snapshot->Charts["C1"].Sources = {Blocks::Coordinate("Zeta", 0, -1, 0, -1), Blocks::Coordinate("alpha", 2, 3, 0, 9)};
    // Three edge forms: a single cell given by its first column and row, a source with rows but no
    // columns, and one whose columns run backwards.
    snapshot->Charts["C2"].Sources = {Blocks::Coordinate("Beta", 1, -1, 4, -1),
                                      Blocks::Coordinate("Rows", -1, -1, 2, 2),
                                      Reversed("Backwards", 5, 3)};
    snapshot->Charts["C3"].Sources = {Blocks::Coordinate("Zeta", 1, 1, 0, 9)};
    IO_Dashboard exporter;
    const ByteStream document = Build(*snapshot, exporter);
    const auto [links, columns] = Links(document);
    // The order is by character code, so capitals come before small letters and "alpha" follows
    // "Zeta". Rows is absent because its source names no column, whereas Backwards keeps its link
    // with an empty column list.
    EXPECT_EQ(links, (std::vector<std::string>{"Backwards", "Beta", "Zeta", "alpha"}));
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0], std::vector<int32_t>{}) << "a source ending before it starts reads no column";
    EXPECT_EQ(columns[1], std::vector<int32_t>{1});
    // Column 0 comes from the bar chart and column 1 from the 3-D chart: sources of different
    // charts on one sheet are merged into one row.
    EXPECT_EQ(columns[2], (std::vector<int32_t>{0, 1})) << "the 3-D chart's sources count too";
    EXPECT_EQ(columns[3], (std::vector<int32_t>{2, 3}));

    const ByteStream sheetsRecord = Sub(document, "Sheets");
    ASSERT_TRUE(sheetsRecord.HasRecord("C3")) << "a 3-D scatter chart travels with its records";
    std::string type;
    EXPECT_TRUE(Sub(sheetsRecord, "C3").GetString("Type", type));
    EXPECT_EQ(type, "ScatterPlot3D");
    EXPECT_NE(Sub(sheetsRecord, "C3").GetRecord("FData"), nullptr) << "with its 3-D format";
    EXPECT_FALSE(sheetsRecord.HasRecord("Zeta")) << "no read column has a format code";
    ASSERT_TRUE(sheetsRecord.HasRecord("Beta"));
    std::vector<std::string> codes;
    ASSERT_TRUE(Sub(sheetsRecord, "Beta").GetStringVector("NumFormat", codes));
    // The codes are listed for all three columns of the sheet, not just the one that is read, so
    // the index into the list is the column number.
    EXPECT_EQ(codes, (std::vector<std::string>{"", "0.0%", ""}));
    EXPECT_EQ(Set(exporter.WholeSheets), (std::set<std::string>{"Backwards", "Beta", "Zeta", "alpha"}));
}

TEST_F(PublishDocument, AddChartDataCountsEachChartOnceAndNamesTheMapCaches)
{
    MakeChart("Map1", "Canvas", "Geo2D");
    MakeChart("Odd", "Gadget", "Bar");
    MakeChart("Bars", "Chart", "Bar");
    Geo2DData map;
    // The maps have 12 and 3 layers. Cache names are numbered by layer within a series, so the
    // second map's 00 to 02 coincide with the first map's and the result is 12 names, not 15.
    map.ShapeLayerData.resize(12);
    Geo2DData second;
    second.ShapeLayerData.resize(3);
    {
        tarvo::test::StdoutCapture quiet;
        // The result goes into a variable because the commas in the template list and in the
        // braces would split the argument of ASSERT_TRUE.
        const bool written = Blocks::SheetChart().WriteChartFile<Geo2DData, Geo2DFormat>(
            sheets->GetFullPath(sheets->GetHSheetP("Map1")->Path), ChartBase("Geo2D"), {map, second}, Geo2DFormat());
        ASSERT_TRUE(written);
    }
    auto snapshot = Snapshot("Map1");
    snapshot->Charts["Map1"].Sources = {Blocks::Coordinate("Places", 0, 0, 0, 5), Blocks::Coordinate("Places", 3, 3, 0, 5)};
    snapshot->Charts["Bars"].Sources = {Blocks::Coordinate("Data", 1, 3, 1, 8)};

    IO_Dashboard exporter;
    ByteStream sheetsRecord(false);
    // AddChartData is called directly here and not through Build, so the capture has to be set up
    // in the test. The earlier one has already ended with its block.
    tarvo::test::StdoutCapture quiet;
    exporter.AddChartData(sheetsRecord, "Map1", *snapshot);
    EXPECT_EQ(exporter.StepsTotal, 1 + 2 + 12);
    std::set<std::string> expected;
    for (const char* n : {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"})
        expected.insert(std::string("Map1_S") + n);
    EXPECT_EQ(Set(exporter.GeoCacheNames), expected);
    EXPECT_EQ(Set(exporter.WholeSheets), (std::set<std::string>{"Places"}));
    // For a map the source sheet is recorded as a whole, even though the sources name only columns
    // 0 and 3, so no column list is kept for it.
    EXPECT_TRUE(exporter.SheetColumns.empty());
    const ByteStream entry = Sub(sheetsRecord, "Map1");
    std::vector<ByteStream> series;
    ASSERT_TRUE(entry.GetStreamVector("CData", series));
    EXPECT_EQ(series.size(), 2u);
    EXPECT_EQ(Sub(entry, "FData").GetRecordCount(), 0u);

    // Calling again with the same name must be harmless, since several panes may show one chart.
    exporter.AddChartData(sheetsRecord, "Map1", *snapshot);
    EXPECT_EQ(exporter.StepsTotal, 15) << "a chart already taken changes nothing";

    exporter.AddChartData(sheetsRecord, "Odd", *snapshot);
    EXPECT_EQ(exporter.StepsTotal, 16);
    // A chart of an unknown category is counted with one step and marked as taken, yet it gets no
    // entry in the sheets record.
    EXPECT_TRUE(exporter.ExportedCharts.count("Odd"));
    EXPECT_FALSE(sheetsRecord.HasRecord("Odd"));

    // An empty name and a name that is not in the snapshot are passed over without a step.
    for (const char* ignored : {"", "Nowhere"})
        exporter.AddChartData(sheetsRecord, ignored, *snapshot);
    EXPECT_EQ(exporter.StepsTotal, 16);

    exporter.AddChartData(sheetsRecord, "Bars", *snapshot);
    EXPECT_EQ(exporter.StepsTotal, 17);
    // The presence check comes first because the subscript on the next line would insert an empty
    // set for a missing sheet.
    ASSERT_EQ(exporter.SheetColumns.count("Data"), 1u);
    // The source spans columns 1 to 3, and both ends are included.
    EXPECT_EQ(exporter.SheetColumns["Data"], (std::unordered_set<int>{1, 2, 3}));
    // The layer number is padded to at least two digits and never cut: 0 gives S00 and 123 gives
    // S123.
    EXPECT_EQ(IO_Dashboard::GeoCacheName("Map1", 123), "Map1_S123");
}

TEST_F(PublishDocument, EquationsAndLinkMapsBringInTheirDataSheets)
{
    MakeDataSheet("Sales");
    MakeDataSheet("Costs");
    MakeWorkSheet("Notes", {0, 1, 0, 1});
    struct Case {
        const char* what;
        std::vector<PaneSpec> panes;
        std::vector<std::vector<std::string>> linkMap;
        std::set<std::string> whole;
    };
    // A link map entry counts from two texts on, and only whole-column references bring in a
    // sheet. An equation works with or without its equals sign, but a reference to a worksheet
    // adds nothing.
    const std::vector<Case> cases = {
        {"equation", {{"Calc", "", "=SUM(Sales!C:C)"}}, {}, {"Sales"}},
        {"equation without =", {{"Calc", "", "SUM(Sales!C:C)"}}, {}, {"Sales"}},
        {"a worksheet is no data sheet", {{"Calc", "", "=SUM(Notes!A:A)"}}, {}, {}},
        {"link map of one text", {}, {{"Sales!C:C"}}, {}},
        {"link map of two texts", {}, {{"Sales!C:C", "Costs!A:A"}}, {"Sales", "Costs"}},
        {"a cell is no column", {}, {{"Sales!C3", "Costs!A1"}}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dash = "D" + std::to_string(++n);
        MakeDashboard(dash, c.panes, c.linkMap);
        IO_Dashboard exporter;
        // The document is dropped on purpose of the check below, which reads only what the build
        // left in the exporter.
        Build(dash, exporter);
        EXPECT_EQ(Set(exporter.WholeSheets), c.whole);
    }
}

TEST_F(PublishDocument, ExportStopsWithItsReason)
{
    MakeChart("Bars", "Chart", "Bar");
    MakeDashboard("Dash", {});
    struct Case {
        std::string sheet, name, group, reason;
    };
    // Each case breaks a single condition, so the expected reason does not depend on the order in
    // which the conditions are tested.
    const std::vector<Case> cases = {
        {"Dash", "", "Finance", "Dashboard not published: a published name and a group are needed"},
        {"Dash", "Q3", "", "Dashboard not published: a published name and a group are needed"},
        {"Bars", "Q3", "Finance", "Dashboard not published: Bars is not a dashboard"},
        {"Nowhere", "Q3", "Finance", "Dashboard not published: Nowhere is not a dashboard"},
    };
    for (const Case& c : cases) {
        auto snapshot = Snapshot(c.sheet);
        snapshot->Name = c.name;
        snapshot->Group = c.group;
        IO_Dashboard exporter;
        ByteStream document(false);
        std::string reason;
        // BuildDocument is called directly because the Build helper expects success.
        EXPECT_FALSE(exporter.BuildDocument(*snapshot, document, reason));
        EXPECT_EQ(reason, c.reason);
        // A refused export must leave the document without records, so a caller never holds half
        // of one.
        EXPECT_EQ(document.GetRecordCount(), 0u);
    }
}

TEST(PublishTableFormat, TwelveRecordsInOrder)
{
    Blocks::TableFormat format;
    // Two fields are set to recognisable values so that reading them back shows that they were
    // written under the right keys; for the other ten only the key and its place are checked.
    format.BkgdColor = 0x123456;
    format.BorderThickness = 2.5f;
    const ByteStream stream = TableFormatStream(format);
    EXPECT_EQ(dashtest::Keys(stream),
              (std::vector<std::string>{"HeaderHeight", "ApplyFormat", "BkgdColor", "TxtColor", "Bold", "Italic",
                                        "Underline", "LMRAlign", "ShowHeadBorder", "ShowDataframeBorder",
                                        "BorderColor", "BorderThickness"}));
    int32_t color = 0;
    float thickness = 0;
    ASSERT_TRUE(stream.GetInt32("BkgdColor", color));
    ASSERT_TRUE(stream.GetFloat("BorderThickness", thickness));
    EXPECT_EQ(color, 0x123456);
    // Exact comparison works because 2.5 has an exact binary form and is stored and read as a
    // float.
    EXPECT_EQ(thickness, 2.5f);
}

} // namespace
