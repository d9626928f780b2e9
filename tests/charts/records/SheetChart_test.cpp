// Chart files and chart sheets: the file's frame, what a reader keeps when
// the file lacks a member or cannot be read, a save that fails keeping the
// old chart, and the names of new chart sheets.
#include "charts/records/SheetChart.h"

#include "charts/records/ChartFileFixture.h"
#include "sheets/project/SheetRegistryFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace chart_test;
using Bar = Chart<BarChartData, BarChartFormat>;

template <class D>
D Named(const std::string& name)
{
    D series;
    series.Name = name;
    return series;
}

// A chart whose every record differs from the defaults, as a caller holds it.
Bar Holding()
{
    // The title "Held", two series and BarOrder 3 serve as markers: the tests below use them to
    // tell a record the caller held from one that was read or defaulted.
    Bar chart{ChartBase("Bar", "Held"), {Named<BarChartData>("a"), Named<BarChartData>("b")}, {}};
    chart.format.BarOrder = 3;
    return chart;
}

TEST(ChartFile, TheFrameHoldsDetailsDataAndFormatInOrder)
{
    const std::string withSeries = ChartText(Holding());
    // The file opens with Details, and Type comes before Title within it.
    EXPECT_TRUE(withSeries.starts_with(R"({"Details":{"Type":"Bar","Title":"Held",)"));
    EXPECT_NE(withSeries.find(R"(},"Data":[{"Name":"a",)"), std::string::npos);
    EXPECT_NE(withSeries.find(R"(],"Format":{"AxisX":)"), std::string::npos);
    EXPECT_TRUE(withSeries.ends_with("}}"));
    // The held title and names contain no blanks, so any space, tab or line break found here would
    // come from the formatting.
    EXPECT_EQ(withSeries.find_first_of(" \n\t"), std::string::npos) << "compact";

    Bar noSeries = Holding();
    noSeries.series.clear();
    // A chart without series writes no Data key at all. Readers keep their own series when Data is
    // missing, so such a file gives an empty list only when it is read into records that have
    // none, as ThroughFile does.
    EXPECT_EQ(ChartText(noSeries).find("\"Data\""), std::string::npos);
    EXPECT_EQ(ThroughFile(Holding()), Holding());
}

TEST(ChartFile, WhatTheFileLacksKeepsTheCallersRecords)
{
    // Each case starts from a fresh copy of held, because ReadChartText takes its start by value,
    // so one case cannot affect the next.
    const Bar held = Holding();
    const std::string details = R"("Details":{"Type":"Pie","Title":"File"})";
    const std::string data = R"("Data":[{"Name":"x"}])";
    const std::string format = R"("Format":{"BarOrder":1})";
    struct Case {
        const char* name;
        std::string text;
        bool detailsRead, seriesRead, formatRead;
    } cases[] = {
        {"everything", "{" + details + "," + data + "," + format + "}", true, true, true},
        {"no Details", "{" + data + "," + format + "}", false, true, true},
        {"no Data", "{" + details + "," + format + "}", true, false, true},
        {"no Format", "{" + details + "," + data + "}", true, true, false},
        {"members in another order, unknown ones too", "{\"X\":[1]," + format + "," + data + "," + details + "}",
         true, true, true},
        {"empty file", "", false, false, false},
        {"truncated file, as met while rewritten", "{" + details + "," + data.substr(0, 12), false, false, false},
        {"not an object", "[1,2]", false, false, false},
        {"Data not an array", "{\"Data\":{}}", false, false, false},
    };
    for (const Case& c : cases) {
        const Bar read = ReadChartText<BarChartData, BarChartFormat>(c.text, held);
        // The truncated text holds a complete Details member and breaks off inside Data, yet the
        // title stays "Held". The text must therefore parse as a whole before any record is
        // changed.
        EXPECT_EQ(read.details.Title, c.detailsRead ? "File" : "Held") << c.name;
        // The file's Data has one series and the caller's two, so the size alone shows which list
        // is there.
        EXPECT_EQ(read.series.size(), c.seriesRead ? 1u : 2u) << c.name;
        EXPECT_EQ(read.format.BarOrder, c.formatRead ? 1 : 3) << c.name;
    }

    // An empty array empties the list; an element that is no object is a default series.
    EXPECT_TRUE((ReadChartText<BarChartData, BarChartFormat>(R"({"Data":[]})", held).series.empty()));
    // The bare 3 becomes a default series and keeps its position before "n". The empty Format
    // still counts as present, so the held BarOrder 3 is replaced by the default.
    const Bar odd = ReadChartText<BarChartData, BarChartFormat>(R"({"Data":[3,{"Name":"n"}],"Format":{}})", held);
    EXPECT_EQ(odd.series, (std::vector<BarChartData>{BarChartData{}, Named<BarChartData>("n")}));
    EXPECT_TRUE(odd.format == BarChartFormat{}) << "a present Format replaces the caller's whole";

    // No file at all: nothing changes and nothing is printed.
    Bar missing = held;
    // The capture has to start before the read, or anything printed by it would be missed. The
    // path puts none.chart beneath the name of a chart file, so there is nothing to open.
    tarvo::test::StdoutCapture out;
    Blocks::SheetChart().ReadChartFile((ChartPath() / "none.chart").string(), missing.details, missing.series,
                                       missing.format);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(missing, held);
}

TEST(ChartFile, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const auto folder = tarvo::test::ScratchDir("readonly");
    const auto path = folder / "Bar1.chart";
    Bar old = Holding();
    // The first save must succeed while the folder is still writable, since its bytes are what the
    // failed save is compared with.
    ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(path.string(), old.details, old.series, old.format));
    const std::string before = tarvo::test::ReadFile(path);

    namespace fs = std::filesystem;
    // Without write permission on the folder no new file can be created in it, which stops a save
    // that first writes a temporary file beside the chart.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Where permissions do not bind (run as root) a folder standing at the
    // temporary file's name makes the write fail all the same.
    std::error_code probe;
    // If the probe opens, permissions are not enforced. The folder made at the temporary name then
    // contains another folder, so it can neither be opened as a file nor removed by a plain
    // remove.
    if (FILE* f = std::fopen((folder / "probe").c_str(), "w")) {
        std::fclose(f);
        fs::remove(folder / "probe");
        fs::create_directories(folder / "Bar1.chart.tmp" / "inside");
    }
    Bar edited = old;
    edited.details.Title = "Edited";
    tarvo::test::StdoutCapture out;
    EXPECT_FALSE(Blocks::SheetChart().WriteChartFile(path.string(), edited.details, edited.series, edited.format));
    const std::string printed = out.Text();
    // Write access has to come back before the second save below, which needs to create files in
    // this folder again.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(printed.starts_with("[ERROR] WriteChartFile - " + path.string())) << printed;
    EXPECT_EQ(tarvo::test::ReadFile(path), before);

    // Written over, the file holds only the new chart.
    fs::remove_all(folder / "Bar1.chart.tmp");
    // Dropping one of the two series makes the new chart shorter than the old one, so bytes left
    // over from the old file would show up in the comparison.
    edited.series.resize(1);
    ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(path.string(), edited.details, edited.series, edited.format));
    EXPECT_EQ((ReadChartText<BarChartData, BarChartFormat>(tarvo::test::ReadFile(path))), edited);
}

TEST(ChartFile, NameStems)
{
    EXPECT_EQ(Blocks::SheetChart::NameStem("LinePlot"), "Line");
    EXPECT_EQ(Blocks::SheetChart::NameStem("Bar"), "Bar");
    EXPECT_EQ(Blocks::SheetChart::NameStem("ScatterPlot3D"), "Scatter3D");
    // "Plot" is removed in a single pass: taking it out of "PlPlotot" leaves a new "Plot", which
    // is not removed again. The blank becomes an underscore and the last "Plot" goes, giving
    // "Plot_".
    EXPECT_EQ(Blocks::SheetChart::NameStem("PlPlotot Plot"), "Plot_");
    EXPECT_EQ(Blocks::SheetChart::NameStem("Word Cloud"), "Word_Cloud");
}

class ChartSheets : public sheets_test::SheetRegistryTest {};

TEST_F(ChartSheets, NewSheetsTakeTheNextFreeNameAndGetTheirFile)
{
    // The counter holds the last number used, so the next sheet gets 5. It is shared by all chart
    // types, which is why the line chart after Bar5 and Bar6 is Line7.
    Saved().UniqueIndex = 4;
    Blocks::SheetChart charts;
    BarChartFormat format;
    format.BarSize = 0.75f;
    std::vector<BarChartData> bars{Named<BarChartData>("first")};
    Blocks::ChartSConfig* bar5 = charts.MakeChartSheet("Chart", ChartBase("Bar", "One"), bars, format, 0, true);
    ASSERT_NE(bar5, nullptr);
    EXPECT_EQ(bar5->Name, "Bar5");
    EXPECT_EQ(bar5->Path, "Sheets_Chart/Bar5.chart");
    EXPECT_EQ(bar5->Category, "Chart");
    EXPECT_EQ(bar5->Type, "Bar");
    ASSERT_EQ(charts.MakeChartSheet("Chart", ChartBase("Bar", "Two"), bars, format, 0, false)->Name, "Bar6");
    ASSERT_EQ(charts.MakeChartSheet("Canvas", ChartBase("LinePlot"), std::vector<LinePlotData>{}, LinePlotFormat{}, 0,
                                    false)->Name,
              "Line7");

    Chart<BarChartData, BarChartFormat> read;
    // The sheet stores a path relative to the project, so it has to go through GetFullPath before
    // the file can be read.
    charts.ReadChartFile(sheets->GetFullPath(bar5->Path), read.details, read.series, read.format);
    EXPECT_EQ(read.details.Title, "One");
    EXPECT_EQ(read.series, bars);
    EXPECT_EQ(read.format.BarSize, 0.75f);

    // A name a user gave, in another case, is skipped; its file stays untouched.
    ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "bar9", -1), "bar9");
    // Setting the counter back to 8 makes 9 the next number. "Bar9" clashes with the worksheet
    // "bar9" because case is ignored, so 10 is tried, and the counter ends at the number actually
    // used.
    Saved().UniqueIndex = 8;
    Blocks::ChartSConfig* next = charts.MakeChartSheet("Chart", ChartBase("Bar"), bars, format, 0, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Name, "Bar10");
    EXPECT_EQ(Saved().UniqueIndex, 10);
    // A type that no number makes a sheet name makes no sheet.
    EXPECT_EQ(charts.MakeChartSheet("Chart", ChartBase("a/b"), bars, format, 0, false), nullptr);
}

TEST_F(ChartSheets, AnUpdateRewritesTheFileAndTheType)
{
    Blocks::SheetChart charts;
    Blocks::ChartSConfig* sheet =
        charts.MakeChartSheet("Chart", ChartBase("Bar"), std::vector<BarChartData>{}, BarChartFormat{}, 0, false);
    ASSERT_NE(sheet, nullptr);
    // The sheet keeps its entry and its path while the chart inside changes type, so the pointer
    // taken before the update shows the new category and type, and a Venn chart now stands in the
    // file made for a bar chart.
    charts.UpdateChartSheet(sheet->Name, "Canvas", ChartBase("Venn", "Sets"), std::vector<VennData>{Named<VennData>("v")},
                            VennFormat{}, false);
    EXPECT_EQ(sheet->Category, "Canvas");
    EXPECT_EQ(sheet->Type, "Venn");
    Chart<VennData, VennFormat> read;
    charts.ReadChartFile(sheets->GetFullPath(sheet->Path), read.details, read.series, read.format);
    EXPECT_EQ(read.details.Title, "Sets");
    ASSERT_EQ(read.series.size(), 1u);
    EXPECT_EQ(read.series[0].Name, "v");
    // An unknown sheet changes nothing.
    charts.UpdateChartSheet("Nowhere", "Canvas", ChartBase("Venn"), std::vector<VennData>{}, VennFormat{}, false);
    // The update must not create a chart file for a name the registry does not hold.
    EXPECT_FALSE(std::filesystem::exists(sheets->GetFullPath("Sheets_Chart/Nowhere.chart")));
}

} // namespace
