// The series the layouts of one line, bar or pie chart share: the chart
// sheet's layout and a dashboard pane's hold one list of each series' values
// and labels, a change of the cells makes new lists, and the last holder
// gives them back.
#include "charts/bar/CLO_Bar.h"
#include "charts/base/ChartWorksheetFixture.h"
#include "charts/base/FontContextFixture.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

template <class Record> Record SeriesOf(const std::string& values, const std::string& labels)
{
    Record record;
    record.Name = "S";
    record.Values = values;
    record.Labels = labels;
    return record;
}

// What differs between the three layouts: their records, their chart type
// and where their first series is.
template <class L, class R, class F> struct KindOf {
    using Layout = L;
    using Record = R;
    using Format = F;
    static const Series1D& First(const Layout& l)
    {
        if constexpr (std::is_same_v<decltype(L::Series), Series1D>)
            return l.Series;
        else
            return l.Series.at(0);
    }
};
struct LineKind : KindOf<CLO_LinePlot, LinePlotData, LinePlotFormat> {
    static constexpr const char* Type = "LinePlot";
};
struct BarKind : KindOf<CLO_Bar, BarChartData, BarChartFormat> {
    static constexpr const char* Type = "Bar";
};
struct PieKind : KindOf<CLO_Pie, PieChartData, PieChartFormat> {
    static constexpr const char* Type = "Pie";
};

// Sheet1: A1:A4 1 to 4 (the labels), B1:B4 2 to 8 (the values).
template <class Kind> class SharedSeries : public charts_test::ChartWorksheetTest {
protected:
    using Layout = typename Kind::Layout;
    using Record = typename Kind::Record;

    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        fonts.emplace();
        for (int row = 0; row < 4; ++row) {
            Tiles().SetCell("Sheet1", 0, row, std::to_string(row + 1));
            Tiles().SetCell("Sheet1", 1, row, std::to_string(2 * (row + 1)));
        }
        config.Name = "Chart1";
        config.Category = "Canvas";
        config.Type = Kind::Type;
    }
    void TearDown() override
    {
        fonts.reset();
        ChartWorksheetTest::TearDown();
    }
    std::string Write(const char* file, const std::string& values)
    {
        const std::string path = (tarvo::test::ScratchDir("sharedseries") / file).string();
        const std::vector<Record> records = {SeriesOf<Record>(values, "=Sheet1!A1:A4")};
        EXPECT_TRUE(Blocks::SheetChart().WriteChartFile(path, ChartBase(Kind::Type), records, typename Kind::Format()));
        return path;
    }
    std::unique_ptr<Layout> Open(const std::string& path)
    {
        auto layout = std::make_unique<Layout>(&config, -1);
        layout->ChartFile = path;
        Sync(*layout);
        return layout;
    }
    static void Sync(Layout& layout)
    {
        tarvo::test::StdoutCapture quiet;
        layout.Init();
    }
    static const Series1D& First(const Layout& l) { return Kind::First(l); }

    std::optional<charts_test::FontContext> fonts;
    Blocks::ChartSConfig config;
};

using Kinds = ::testing::Types<LineKind, BarKind, PieKind>;
TYPED_TEST_SUITE(SharedSeries, Kinds);

// A change of the cells is read by whichever layout syncs first; the other
// keeps what it had until it syncs and then takes that list.
TYPED_TEST(SharedSeries, LayoutsOfOneChartHoldOneListOfEachSeriesAcrossChangesAndCloses)
{
    const std::string path = this->Write("one.chart", "=Sheet1!B1:B4");
    auto sheet = this->Open(path);
    auto pane = this->Open(path);
    const auto values = [&](const auto& l) -> const std::vector<double>& { return this->First(*l).Values; };
    ASSERT_EQ(values(sheet), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(&values(pane), &values(sheet));
    EXPECT_EQ(&this->First(*pane).Labels.Values(), &this->First(*sheet).Labels.Values());
    EXPECT_EQ(this->First(*pane).Labels, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(this->First(*sheet).Values.Holders(), 2);
    EXPECT_EQ(pane->MaxSeriesLength, 4);
    EXPECT_EQ(pane->GlobalMax[1], sheet->GlobalMax[1]);
    EXPECT_TRUE(pane->HasCoordOverlap(sheet->Sources)) << "the pane is told of a change of the cells it shows";

    // The sheet syncs first: it reads the cells; the pane keeps the old list.
    const PointValues old = this->First(*pane).Values;
    this->Tiles().SetCell("Sheet1", 1, 0, "20");
    sheet->EvalUpdate = pane->EvalUpdate = true;
    this->Sync(*sheet);
    EXPECT_EQ(values(sheet), (std::vector<double>{20, 4, 6, 8}));
    EXPECT_EQ(&values(pane), &old.Values()) << "unchanged until the pane syncs";
    this->Sync(*pane);
    EXPECT_EQ(&values(pane), &values(sheet));
    EXPECT_EQ(pane->GlobalMax[1], sheet->GlobalMax[1]);
    EXPECT_EQ(old.Holders(), 1) << "the old list is held by nobody else";

    // The pane syncs first, while the sheet still waits for its sync.
    this->Tiles().SetCell("Sheet1", 1, 1, "30");
    sheet->EvalUpdate = pane->EvalUpdate = true;
    this->Sync(*pane);
    EXPECT_EQ(values(pane), (std::vector<double>{20, 30, 6, 8}));
    EXPECT_EQ(values(sheet), (std::vector<double>{20, 4, 6, 8}));
    this->Sync(*sheet);
    EXPECT_EQ(&values(sheet), &values(pane));

    // Other links in the chart file: the pane reads its own.
    pane->ChartFile = this->Write("other.chart", "=Sheet1!A1:A4");
    this->Sync(*pane);
    EXPECT_EQ(values(pane), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(values(sheet), (std::vector<double>{20, 30, 6, 8}));
    pane->ChartFile = path;
    this->Sync(*pane);
    EXPECT_EQ(&values(pane), &values(sheet));

    // Closing: the sheet, then the pane.
    const PointValues kept = this->First(*sheet).Values;
    EXPECT_EQ(kept.Holders(), 3);
    sheet.reset();
    EXPECT_EQ(kept.Holders(), 2);
    EXPECT_EQ(values(pane), (std::vector<double>{20, 30, 6, 8})) << "the pane shows on alone";
    pane.reset();
    EXPECT_EQ(kept.Holders(), 1);
}

// A line chart's X positions (here from its numeric labels) and the running
// extremes of its points go with its series.
class SharedLineLists : public SharedSeries<LineKind> {};

TEST_F(SharedLineLists, XPositionsAndRunningExtremesAreSharedWithTheSeries)
{
    const std::string path = Write("line.chart", "=Sheet1!B1:B4");
    auto sheet = Open(path);
    auto pane = Open(path);
    ASSERT_EQ(sheet->XValues, (std::vector<double>{1, 2, 3, 4}));
    ASSERT_GT(sheet->Format.GridlineX.Type, 0) << "numeric labels place the points";
    const auto same = [](const PointValues& a, const PointValues& b) { return &a.Values() == &b.Values(); };
    const auto sameSteps = [](const StepList& a, const StepList& b) { return a.SameList(b); };
    EXPECT_TRUE(same(pane->XValues, sheet->XValues));
    EXPECT_TRUE(sameSteps(pane->WrapMinY, sheet->WrapMinY));
    EXPECT_TRUE(sameSteps(pane->WrapMaxY, sheet->WrapMaxY));
    EXPECT_TRUE(sameSteps(pane->WrapMinX, sheet->WrapMinX));
    EXPECT_TRUE(sameSteps(pane->WrapMaxX, sheet->WrapMaxX));
    EXPECT_EQ(pane->WrapMaxY, (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(pane->LabelSeries, 0);
    EXPECT_EQ(pane->Format.GridlineX.Type, sheet->Format.GridlineX.Type);
    EXPECT_EQ(pane->MajorTicks[0], sheet->MajorTicks[0]);

    // A change read by the sheet: the pane keeps its extremes until it syncs.
    const StepList highs = pane->WrapMaxY;
    Tiles().SetCell("Sheet1", 1, 3, "80");
    sheet->EvalUpdate = pane->EvalUpdate = true;
    Sync(*sheet);
    EXPECT_EQ(sheet->WrapMaxY, (std::vector<double>{2, 4, 6, 80}));
    EXPECT_TRUE(sameSteps(pane->WrapMaxY, highs));
    Sync(*pane);
    EXPECT_TRUE(sameSteps(pane->WrapMaxY, sheet->WrapMaxY));
    EXPECT_TRUE(same(pane->XValues, sheet->XValues));
    EXPECT_EQ(highs.Holders(), 1);
}

// Labels that number the rows from 0, and text labels on a category axis,
// place the points at their row numbers: the layouts keep only the count,
// and a change of the cells to other numbers reads a list of them.
TEST_F(SharedLineLists, RowNumberPositionsKeepNoListAcrossChanges)
{
    for (int row = 0; row < 4; ++row)
        Tiles().SetCell("Sheet1", 0, row, std::to_string(row));
    const std::string path = Write("rows.chart", "=Sheet1!B1:B4");
    auto sheet = Open(path);
    auto pane = Open(path);
    ASSERT_GT(sheet->Format.GridlineX.Type, 0) << "numeric labels place the points";
    for (const CLO_LinePlot* layout : {sheet.get(), pane.get()}) {
        EXPECT_TRUE(layout->XValues.RowNumbered());
        EXPECT_EQ(layout->XValues, (std::vector<double>{0, 1, 2, 3}));
        EXPECT_EQ(layout->WrapMaxX, (std::vector<double>{0, 1, 2, 3}));
        EXPECT_EQ(layout->WrapMaxX.Kept(), 0u);
        EXPECT_EQ(layout->WrapMinX, (std::vector<double>{0, 0, 0, 0}));
        EXPECT_EQ(layout->GlobalMax[0], 3);
    }
    EXPECT_TRUE(pane->WrapMaxX.SameList(sheet->WrapMaxX));

    // Another number: the positions are a list again, in both once synced.
    Tiles().SetCell("Sheet1", 0, 2, "7");
    sheet->EvalUpdate = pane->EvalUpdate = true;
    Sync(*sheet);
    Sync(*pane);
    EXPECT_FALSE(sheet->XValues.RowNumbered());
    EXPECT_EQ(sheet->XValues, (std::vector<double>{0, 1, 7, 3}));
    EXPECT_EQ(sheet->WrapMaxX, (std::vector<double>{0, 1, 7, 7}));
    EXPECT_EQ(sheet->XValues.Holders(), 2) << "the pane holds the sheet's list";

    // Text labels: a category axis, its points numbered.
    const char* months[] = {"Jan", "Feb", "Mar", "Apr"};
    for (int row = 0; row < 4; ++row)
        Tiles().SetCell("Sheet1", 0, row, months[row]);
    sheet->EvalUpdate = pane->EvalUpdate = true;
    Sync(*sheet);
    Sync(*pane);
    for (const CLO_LinePlot* layout : {sheet.get(), pane.get()}) {
        EXPECT_EQ(layout->Format.GridlineX.Type, 0);
        EXPECT_TRUE(layout->XValues.RowNumbered());
        EXPECT_EQ(layout->XValues, (std::vector<double>{0, 1, 2, 3}));
        EXPECT_TRUE(layout->WrapMaxX.empty()) << "a category axis keeps no X extremes";
    }
}

} // namespace
