// Series links into worksheets: which cells a reference reads, the numbers
// and labels they give, reading limits and links that mix sheet kinds.
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"

#include "charts/base/ChartWorksheetFixture.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Follows series links into worksheet cells and checks which cells they reach and what values,
// labels, names and time steps come back. The fixture fills Sheet1, a layout reads it through its
// GetSeries methods, and each range read is also recorded in Sources. The last tests build on
// those Sources, to mark a saved chart as live and to answer for a chart sheet. Some cells hold
// several parts joined by this separator: the value comes first, the number format fourth and the
// display text fifth.
const std::string kLinkCellSep(1, 0x13);

struct LinkLayout : CLO_Base {
    LinkLayout() : CLO_Base(nullptr, -1) {}
};

// Sheet1 holds the value texts "r<row>c<column>" in A1:C5.
class ChartSheetLinks : public charts_test::ChartWorksheetTest {
protected:
    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        // SetCell takes the column before the row, both from zero, while the text names the row
        // first and counts from one: column 1, row 2 holds "r3c2", which is cell B3.
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                Tiles().SetCell("Sheet1", column, row, "r" + std::to_string(row + 1) + "c" + std::to_string(column + 1));
    }
};

TEST_F(ChartSheetLinks, TallRangesReadTheirFirstColumnOthersTheirFirstRow)
{
    struct Case {
        const char* link;
        int maxCount;
        std::vector<std::string> texts;
    };
    // A range counts as tall only if it has more rows than columns: A1:B5 is 5 by 2 and gives
    // column A, while A1:B2 is 2 by 2 and gives row 1. Ranges joined by a plus follow each other
    // in link order, and a count of 4 cuts the second one after its first cell. A whole worksheet
    // column gives no labels, and a missing sheet is passed over without stopping the ranges
    // behind it.
    const Case cases[] = {
        {"=Sheet1!A1:C1", -1, {"r1c1", "r1c2", "r1c3"}},
        {"=Sheet1!A1:B5", -1, {"r1c1", "r2c1", "r3c1", "r4c1", "r5c1"}},
        {"=Sheet1!A1:B2", -1, {"r1c1", "r1c2"}},
        {"=Sheet1!B3", -1, {"r3c2"}},
        {"=Sheet1!A1:A3+Sheet1!B1:B3", -1, {"r1c1", "r2c1", "r3c1", "r1c2", "r2c2", "r3c2"}},
        {"=Sheet1!A1:A3+Sheet1!B1:B3", 4, {"r1c1", "r2c1", "r3c1", "r1c2"}},
        {"=Sheet1!A:A", -1, {}},
        {"=Nowhere!A1:A3+Sheet1!C1", -1, {"r1c3"}},
    };
    for (const Case& c : cases) {
        LinkLayout layout;
        EXPECT_EQ(layout.GetSeriesLabels(c.link, c.maxCount), c.texts) << c.link;
        // The labels are handed to the caller and the working list is left empty, so nothing runs
        // over into the next read.
        EXPECT_TRUE(layout.LinkLabels.empty()) << c.link;
    }
    LinkLayout layout;
    EXPECT_EQ(layout.GetSheetLinkStrings("=Sheet1!B2:C2", 1), std::vector<std::string>{"r2c2"});
    EXPECT_TRUE(layout.LinkLabels.empty());
    // The read of B2:C2 above recorded its range, so the list is emptied before counting. Reading
    // the same two ranges twice must then leave two entries, not four.
    layout.Sources.clear();
    layout.GetSeriesLabels("=Sheet1!A1:A3+Sheet1!C1", -1);
    layout.GetSeriesLabels("=Sheet1!A1:A3+Sheet1!C1", -1);
    EXPECT_EQ(layout.Sources.size(), 2u);
}

TEST_F(ChartSheetLinks, SeriesLabelsOfConstantArraysAndPlainText)
{
    LinkLayout layout;
    EXPECT_EQ(layout.GetSeriesLabels("={a, b,,c}", -1), (std::vector<std::string>{"a", "b", "", "c"}));
    // A count from zero up fixes the length of the result: 2 cuts the four items and 6 fills up
    // with empty labels. With -1 the array keeps its own length.
    EXPECT_EQ(layout.GetSeriesLabels("={a, b,,c}", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(layout.GetSeriesLabels("={a, b,,c}", 6), (std::vector<std::string>{"a", "b", "", "c", "", ""}));
    // Plain text has no labels of its own, so the count alone decides: three empty ones here, none
    // with -1.
    EXPECT_EQ(layout.GetSeriesLabels("Sales", 3), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(layout.GetSeriesLabels("Sales", -1).empty());
}

TEST_F(ChartSheetLinks, CellTextsBecomeNumbersWithTheirDisplayAsLabel)
{
    const char* texts[] = {"12", ".5", "1e3", "abc", "", "+3"};
    for (int row = 0; row < 6; ++row)
        Tiles().SetCell("Sheet1", 4, row, texts[row]);
    // The parts are 0.5, two empty ones, the format 0% and the display 50%. The number is read
    // from the first and the label from the last.
    Tiles().SetCell("Sheet1", 5, 0, "0.5" + kLinkCellSep + kLinkCellSep + kLinkCellSep + "0%" + kLinkCellSep + "50%");
    LinkLayout layout;
    // The old entry shows that a successful read replaces the list instead of adding to it.
    std::vector<std::string> labels = {"old"};
    const std::vector<double> values = layout.GetSeriesValues("=Sheet1!E1:E6", 'y', &labels);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(values[1], 0.5);
    EXPECT_EQ(values[2], 1000);
    // Cells that are not numbers keep their places as NaN, so values and labels stay aligned by
    // index, and the axis range comes from the three numbers alone.
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(std::isnan(values[i])) << texts[i];
    EXPECT_EQ(layout.GlobalMin[1], 0.5);
    EXPECT_EQ(layout.GlobalMax[1], 1000);
    EXPECT_EQ(layout.MaxSeriesLength, 6);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0], "12");
    EXPECT_TRUE(layout.LinkValues.empty());

    const std::vector<double> percent = layout.GetSeriesValues("=Sheet1!F1", 'x', &labels);
    EXPECT_EQ(percent, std::vector<double>{0.5});
    EXPECT_EQ(labels, std::vector<std::string>{"50%"});

    // The cap covers the link as a whole: the two ranges hold seven cells and four values come
    // back. A null label pointer is accepted when only the numbers are wanted.
    layout.ValueCap = 4;
    EXPECT_EQ(layout.GetSeriesValues("=Sheet1!E1:E6+Sheet1!F1", 0, nullptr).size(), 4u);
    // A cap of -1 means no limit.
    layout.ValueCap = -1;
    const std::vector<double> constant = layout.GetSeriesValues("={4,5,}", 'z', &labels);
    EXPECT_EQ(constant, (std::vector<double>{4, 5}));
    EXPECT_EQ(labels, (std::vector<std::string>{"4", "5"}));
    // MaxSeriesLength keeps the longest series so far; the shorter reads since then have not
    // lowered it.
    EXPECT_EQ(layout.MaxSeriesLength, 6);
    // A text that is neither link nor array returns no values and leaves the labels alone, so
    // after an empty result the list may still belong to an earlier series.
    labels = {"kept"};
    EXPECT_TRUE(layout.GetSeriesValues("plain", 'y', &labels).empty());
    EXPECT_EQ(labels, std::vector<std::string>{"kept"});
}

TEST_F(ChartSheetLinks, AWorksheetRangeFollowedByADataSheetReadsNothing)
{
    tarvo::test::StdoutCapture quiet;
    ASSERT_NE(sheets->GenDataSheet("Data", "", ""), nullptr);
    LinkLayout layout;
    // The worksheet range could be read on its own, but the data sheet behind it voids the whole
    // link, for values and labels alike.
    EXPECT_TRUE(layout.GetSeriesValues("=Sheet1!A1:A3+Data!B:B", 'y', nullptr).empty());
    EXPECT_TRUE(layout.GetSeriesLabels("=Sheet1!A1:A3+Data!B:B", -1).empty());
    // Both ranges are recorded even though nothing was read from them.
    EXPECT_EQ(layout.Sources.size(), 2u);
}

TEST_F(ChartSheetLinks, ALinkedTitleShowsItsCellAndKeepsTheLink)
{
    // The format part is empty and the display is 42.0; the title still shows the first part, 42.
    Tiles().SetCell("Sheet1", 0, 0, "42" + kLinkCellSep + kLinkCellSep + kLinkCellSep + kLinkCellSep + "42.0");
    LinkLayout layout;
    layout.UpdateTitle("=Sheet1!A1");
    // Details keeps the link itself while TitleText holds the text read through it.
    EXPECT_EQ(layout.Details.Title, "=Sheet1!A1");
    EXPECT_EQ(layout.TitleText, "42");
    EXPECT_TRUE(layout.TitleChanged);
    EXPECT_EQ(layout.GetSeriesName("=Sheet1!B2"), "r2c2");
    // For a name, a whole column gives its first cell, although the same kind of link gives no
    // labels.
    EXPECT_EQ(layout.GetSeriesName("=Sheet1!C:C"), "r1c3");
    EXPECT_EQ(layout.GetSeriesName("=Nowhere!A1"), "");
    EXPECT_EQ(layout.GetSeriesName("Revenue"), "Revenue");
    layout.UpdateTitle("Revenue");
    EXPECT_EQ(layout.TitleText, "Revenue");
    // The four entries are A1, B2, C:C and the cell on the missing sheet; a failed lookup is
    // recorded too, and plain text adds nothing.
    EXPECT_EQ(layout.Sources.size(), 4u);
}

TEST_F(ChartSheetLinks, TimeStepsComeFromTheTimeValuesText)
{
    LinkLayout years;
    // The cap applies to series but not to time values: all four years are read, and the cap is 2
    // again afterwards.
    years.ValueCap = 2;
    years.Details.Animation.TimeValues = "={2019, 2020, 2021, 2022}";
    years.Details.Animation.Frames = 300;
    years.Details.Animation.CurrentFrame = 100;
    years.GetTSFromDetails();
    EXPECT_EQ(years.TSValues, (std::vector<double>{2019, 2020, 2021, 2022}));
    EXPECT_EQ(years.TSCount, 4);
    // Frame 100 of 300 over 4 steps lies at 100 * 4 / 300 = 1.33, which is step 1 with a blend of
    // one third.
    EXPECT_EQ(years.TSIndex, 1);
    EXPECT_NEAR(years.TSBlend, 1.0f / 3, 1e-6);
    EXPECT_EQ(years.ValueCap, 2);
    EXPECT_FALSE(years.TSFromSeries);
    EXPECT_EQ(years.GetCurrentTSValueString(), "2020");
    EXPECT_EQ(years.GlobalMax[0], -DBL_MAX) << "time values widen no axis";

    Tiles().SetCell("Sheet1", 6, 0, "Q1");
    Tiles().SetCell("Sheet1", 6, 1, "Q2");
    Tiles().SetCell("Sheet1", 6, 2, "44927" + kLinkCellSep + kLinkCellSep + kLinkCellSep + "yyyy-mm-dd" + kLinkCellSep +
                                        "2023-01-01");
    LinkLayout quarters;
    quarters.Details.Animation.TimeValues = "=Sheet1!G1:G2";
    quarters.GetTSFromDetails();
    // These cells hold no numbers, so the step text has to come from the labels; passing true
    // rules the labels out and leaves an empty text.
    EXPECT_EQ(quarters.GetTSValueString(1, false), "Q2");
    EXPECT_EQ(quarters.GetTSValueString(1, true), "");
    EXPECT_EQ(quarters.TSFormat, "");
    EXPECT_EQ(quarters.GetSeriesFormat("=Sheet1!G3"), "yyyy-mm-dd");

    LinkLayout none;
    // A whole worksheet column gives no time values, so the steps are left to the series. Only
    // with TSFromSeries raised does AdjustTSCount take effect.
    none.Details.Animation.TimeValues = "=Sheet1!A:A";
    none.GetTSFromDetails();
    EXPECT_TRUE(none.TSFromSeries);
    none.AdjustTSCount(5);
    EXPECT_EQ(none.TSCount, 5);
}

TEST_F(ChartSheetLinks, AChartReadingALiveDataSheetIsMarkedLiveWhenSaved)
{
    tarvo::test::StdoutCapture quiet;
    Blocks::DataSConfig* live = sheets->GenDataSheet("Feed", "", "");
    ASSERT_NE(live, nullptr);
    live->SourcePath = "|Join Orders Customers";
    Blocks::ChartSConfig config;
    config.Name = "Bar1";
    config.Path = "Sheets_Chart/Bar1.chart";
    // Starting at 1 means the first save has to clear the mark, not merely leave it alone.
    config.LiveSource = 1;
    struct PaneLayout : CLO_Base {
        // SaveChart does nothing before a layout is initialized, so the flag is raised here. The
        // chart file is not set by hand; it has to come from the config.
        explicit PaneLayout(Blocks::ChartSConfig* c) : CLO_Base(c, 0) { Initialized = true; }
    } layout(&config);
    ASSERT_FALSE(layout.ChartFile.empty());
    layout.AddSourceCoord(Blocks::Coordinate("Sheet1", 0, 0, 0, 2));
    layout.SaveChart(true);
    EXPECT_EQ(config.LiveSource, 0);
    // The worksheet source is still in the list, so one live data sheet among several sources is
    // enough to mark the chart.
    layout.AddSourceCoord(Blocks::Coordinate("Feed", 1, 1, -1, -1));
    layout.SaveChart(true);
    EXPECT_EQ(config.LiveSource, 1);
}

// The lookup function installed below captures nothing, so its argument and its result pass
// through these two globals.
CLO_Base* g_foundLayout = nullptr;
Blocks::ChartSConfig* g_askedFor = nullptr;

// The chart on a chart sheet tells its sources through the layout of the
// sheet's pane; other sheets, and a program without chart panes, have none.
TEST_F(ChartSheetLinks, ChartSheetsTellTheSourcesOfTheirPanesLayout)
{
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Bar", "Bar"}, "Bars", -1), "Bars");
    }
    LinkLayout layout;
    layout.GetSeriesLabels("=Sheet1!A1:A3+Sheet1!C1", -1);
    // The test needs to start without an installed lookup; one left over from elsewhere would make
    // the empty answer below meaningless.
    ASSERT_TRUE(ChartSheetLayoutsAreStandIn());
    EXPECT_TRUE(CLO_Base::GetSources("Bars").empty()) << "no chart pane is installed";

    g_foundLayout = &layout;
    InstallChartSheetLayouts([](Blocks::ChartSConfig* config) {
        g_askedFor = config;
        return g_foundLayout;
    });
    const std::vector<Blocks::Coordinate> sources = CLO_Base::GetSources("Bars");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].sheet, "Sheet1");
    // The second range is C1, whose column index is 2 counted from zero.
    EXPECT_EQ(sources[1].col0, 2);
    EXPECT_EQ(g_askedFor, sheets->GetHSheetP("Bars"));
    // Cleared so that a call for either of the next two names would show.
    g_askedFor = nullptr;
    EXPECT_TRUE(CLO_Base::GetSources("Sheet1").empty());
    EXPECT_TRUE(CLO_Base::GetSources("Nowhere").empty());
    EXPECT_EQ(g_askedFor, nullptr) << "only chart sheets are asked for";
    // The lookup may return null for a chart sheet; GetSources then answers with an empty list.
    g_foundLayout = nullptr;
    EXPECT_TRUE(CLO_Base::GetSources("Bars").empty()) << "a chart sheet without a pane";
    // The lookup is shared by the whole program and would stay in place for later tests, so null
    // is passed to bring back the default.
    InstallChartSheetLayouts(nullptr);
    EXPECT_TRUE(ChartSheetLayoutsAreStandIn());
}

} // namespace
