// Series links into worksheets: which cells a reference reads, the numbers
// and labels they give, reading limits and links that mix sheet kinds.
#include "charts/CLO_Base.h"

#include "sheets/SheetRegistryFixture.h"
#include "sheets/TileCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Resolves links such as "=Sheet1!A1:C1" through a bare chart layout and checks the labels,
// numbers and names that come back. SetUp fills Sheet1 through the tile cache, and the layout
// reads those cells when a link is asked for. A layout collects state over its calls, namely its
// sources, limits and longest series, so some tests reuse one on purpose while the range table
// makes a new one for each row. kSep divides the text of a cell into fields, of which the first is
// the value.
const std::string kSep(1, 0x13);

struct Layout : CLO_Base {
    Layout() : CLO_Base(nullptr, -1) {}
};

// Sheet1 holds the value texts "r<row>c<column>" in A1:C5.
class ChartSheetLinks : public sheets_test::SheetRegistryTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the lines below already use the sheets.
        SheetRegistryTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1), "Sheet1");
        // Connects the sheet only if creating it has not already given it data.
        if (!Tiles().GetSheetData("Sheet1")) {
            ASSERT_TRUE(Tiles().Connect("Sheet1", 40, 200));
        }
        // SetCell counts from zero and takes the column before the row, while the texts count from
        // one: column 0, row 4 is A5 and holds "r5c1".
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                Tiles().SetCell("Sheet1", column, row, "r" + std::to_string(row + 1) + "c" + std::to_string(column + 1));
    }
    Blocks::TileCache& Tiles() { return sheets->Tiles(); }
};

TEST_F(ChartSheetLinks, TallRangesReadTheirFirstColumnOthersTheirFirstRow)
{
    // A maxCount of -1 means no limit; a limit of 4 cuts the joined list, not each range, so the
    // second range gives just one text.
    struct Case {
        const char* link;
        int maxCount;
        std::vector<std::string> texts;
    };
    // A1:B5 has more rows than columns and is read down column A. A1:B2 is square and so is read
    // along row 1. An unknown sheet adds nothing but does not stop the parts after it.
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
        Layout layout;
        EXPECT_EQ(layout.GetSeriesLabels(c.link, c.maxCount), c.texts) << c.link;
        EXPECT_TRUE(layout.LinkLabels.empty()) << c.link;
    }
    Layout layout;
    layout.GetSeriesLabels("=Sheet1!A1:A3+Sheet1!C1", -1);
    layout.GetSeriesLabels("=Sheet1!A1:A3+Sheet1!C1", -1);
    // One source for each part of the link; the second call adds none.
    EXPECT_EQ(layout.Sources.size(), 2u);
}

TEST_F(ChartSheetLinks, SeriesLabelsOfConstantArraysAndPlainText)
{
    Layout layout;
    EXPECT_EQ(layout.GetSeriesLabels("={a, b,,c}", -1), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(layout.GetSeriesLabels("={a, b,,c}", 2), (std::vector<std::string>{"a", "b"}));
    // A count above the length pads with empty labels, just as a smaller one cuts the list.
    EXPECT_EQ(layout.GetSeriesLabels("={a, b,,c}", 6), (std::vector<std::string>{"a", "b", "", "c", "", ""}));
    EXPECT_EQ(layout.GetSeriesLabels("Sales", 3), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(layout.GetSeriesLabels("Sales", -1).empty());
}

TEST_F(ChartSheetLinks, CellTextsBecomeNumbersWithTheirDisplayAsLabel)
{
    // ".5" and "1e3" count as numbers, but a leading plus does not. A cell that is no number
    // becomes NaN and keeps its place, so values and labels stay aligned.
    const char* texts[] = {"12", ".5", "1e3", "abc", "", "+3"};
    for (int row = 0; row < 6; ++row)
        Tiles().SetCell("Sheet1", 4, row, texts[row]);
    Tiles().SetCell("Sheet1", 5, 0, "0.5" + kSep + kSep + kSep + "0%" + kSep + "50%");
    Layout layout;
    std::vector<std::string> labels = {"old"};
    const std::vector<double> values = layout.GetSeriesValues("=Sheet1!E1:E6", 'y', &labels);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(values[1], 0.5);
    EXPECT_EQ(values[2], 1000);
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(std::isnan(values[i])) << texts[i];
    // Index 1 is the 'y' axis. NaN entries do not take part in the limits.
    EXPECT_EQ(layout.GlobalMin[1], 0.5);
    EXPECT_EQ(layout.GlobalMax[1], 1000);
    EXPECT_EQ(layout.MaxSeriesLength, 6);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0], "12");
    EXPECT_TRUE(layout.LinkValues.empty());

    const std::vector<double> percent = layout.GetSeriesValues("=Sheet1!F1", 'x', &labels);
    EXPECT_EQ(percent, std::vector<double>{0.5});
    EXPECT_EQ(labels, std::vector<std::string>{"50%"});

    layout.ValueCap = 4;
    // Six cells and one more would give seven values; the cap applies to the whole link.
    EXPECT_EQ(layout.GetSeriesValues("=Sheet1!E1:E6+Sheet1!F1", 0, nullptr).size(), 4u);
    layout.ValueCap = -1;
    const std::vector<double> constant = layout.GetSeriesValues("={4,5,}", 'z', &labels);
    EXPECT_EQ(constant, (std::vector<double>{4, 5}));
    EXPECT_EQ(labels, (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(layout.MaxSeriesLength, 6);
    labels = {"kept"};
    EXPECT_TRUE(layout.GetSeriesValues("plain", 'y', &labels).empty());
    EXPECT_EQ(labels, std::vector<std::string>{"kept"});
}

TEST_F(ChartSheetLinks, AWorksheetRangeFollowedByADataSheetReadsNothing)
{
    tarvo::test::StdoutCapture quiet;
    ASSERT_NE(sheets->GenDataSheet("Data", "", ""), nullptr);
    Layout layout;
    // The mixture empties the whole result, including the worksheet part that could be read alone,
    // yet both parts are recorded as sources.
    EXPECT_TRUE(layout.GetSeriesValues("=Sheet1!A1:A3+Data!B:B", 'y', nullptr).empty());
    EXPECT_TRUE(layout.GetSeriesLabels("=Sheet1!A1:A3+Data!B:B", -1).empty());
    EXPECT_EQ(layout.Sources.size(), 2u);
}

TEST_F(ChartSheetLinks, ALinkedTitleShowsItsCellAndKeepsTheLink)
{
    Tiles().SetCell("Sheet1", 0, 0, "42" + kSep + kSep + kSep + kSep + "42.0");
    Layout layout;
    layout.UpdateTitle("=Sheet1!A1");
    EXPECT_EQ(layout.Details.Title, "=Sheet1!A1");
    EXPECT_EQ(layout.TitleText, "42");
    EXPECT_TRUE(layout.TitleChanged);
    EXPECT_EQ(layout.GetSeriesName("=Sheet1!B2"), "r2c2");
    // A name takes the first cell of a whole column, although the same kind of link gives no
    // labels.
    EXPECT_EQ(layout.GetSeriesName("=Sheet1!C:C"), "r1c3");
    EXPECT_EQ(layout.GetSeriesName("=Nowhere!A1"), "");
    EXPECT_EQ(layout.GetSeriesName("Revenue"), "Revenue");
    layout.UpdateTitle("Revenue");
    EXPECT_EQ(layout.TitleText, "Revenue");
    // A1, B2, C:C and the cell on the unknown sheet; plain text adds no source.
    EXPECT_EQ(layout.Sources.size(), 4u);
}

} // namespace
