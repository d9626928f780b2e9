// The "Edit Pie Chart" page: the texts a new pie starts with, the copy into
// the single pie series, live editing of a pie chart sheet and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/chart/PieChartPage.h"
#include "pages/chart/SeriesEditorFixture.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/forms/UIFormInputs.h"

namespace pages_test {
namespace {

// Checks how a selection becomes the three texts of a pie (title, labels, values), how those texts
// are copied into a single series, and how an open page reads and writes a chart sheet. The first
// two tests call the helpers and a bare PieChartPPGData without a page. The fixture tests open a
// page, change its data directly or click a button, and run a frame with Draw so that the page can
// act on it; ReadChart then shows what was stored. A sheet that a page is to edit has to be made
// before Open.
TEST(PieTextProposals, OneOrTwoColumnsGiveTheLinksAndWiderSelectionsNone)
{
    using Texts = std::vector<std::string>;
    struct CellCase {
        Blocks::WorksheetSelection cells;
        Texts expected;
    };
    // Columns count from 0 and rows from 1, so {1, 2, 2, 9} is B2:C9: the first column gives the
    // labels, the second the values. A single column is taken as values without labels, and three
    // columns give no links at all.
    const CellCase cellCases[] = {
        {{"Sales", 1, 2, 2, 9}, {"Series1", "=Sales!B2:B9", "=Sales!C2:C9"}},
        {{"Sales", 1, 1, 2, 9}, {"Series1", "", "=Sales!B2:B9"}},
        {{"Sales", 1, 3, 2, 9}, {"Series1", "", ""}},
    };
    for (const CellCase& c : cellCases)
        EXPECT_EQ(Blocks::PieTextsFromCells(c.cells), c.expected) << c.cells.c1;

    Blocks::DataSConfig frame;
    struct ColumnCase {
        size_t columns;
        std::vector<int> order;
        std::vector<std::array<long, 2>> ranges;
        Texts expected;
    };
    // A range holds shown positions, first and last included, and ColOrder maps a position to the
    // real column. With the order {4, 3, 2, 1, 0} position 1 is column 3, hence D; an empty order
    // leaves positions as they are. With {1, 0} the labels come from B because B is shown first.
    const ColumnCase columnCases[] = {
        {5, {}, {{2, 4}}, {"Series1", "", ""}},
        {5, {4, 3, 2, 1, 0}, {{1, 1}}, {"Series1", "", "=Fruit!D:D"}},
        {2, {}, {{0, 1}}, {"Series1", "=Fruit!A:A", "=Fruit!B:B"}},
        {2, {1, 0}, {{0, 1}}, {"Series1", "=Fruit!B:B", "=Fruit!A:A"}},
    };
    for (const ColumnCase& c : columnCases) {
        // The cases share one frame, so the column count and the order are both set anew in each
        // round.
        frame.ColNames.assign(c.columns, "x");
        frame.ColOrder = c.order;
        EXPECT_EQ(Blocks::PieTextsFromColumns({"Fruit", &frame, c.ranges}), c.expected) << c.columns;
    }
}

TEST(PieSeriesCopy, OneSeriesNamedByTheTitleAndTimeValuesByTheStyle)
{
    Blocks::PieChartPPGData d;
    // A new page into an empty model.
    EXPECT_TRUE(d.CopySeriesInputToData());
    ASSERT_EQ(d.Series.size(), 1u);
    EXPECT_EQ(d.Series[0].Name, "Series1");
    EXPECT_EQ(d.Chart.Title, "Series1");
    EXPECT_EQ(d.Series[0].Labels, "");
    // A repeated call finds nothing left to change and returns false; the result tells the caller
    // whether the chart data differs from before.
    EXPECT_FALSE(d.CopySeriesInputToData());

    // Three series are cut to the first.
    d.Series.resize(3);
    d.Series[0].Name = "Kept";
    // True comes from dropping two series here, since the texts themselves have not changed.
    EXPECT_TRUE(d.CopySeriesInputToData());
    ASSERT_EQ(d.Series.size(), 1u);
    EXPECT_EQ(d.Series[0].Name, "Kept") << "the title equals the text: the name is not touched";

    d.Texts = {"Fruit", "=S!A1:A4", "=S!B1:B4"};
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Series[0].Name, "Fruit");
    EXPECT_EQ(d.Chart.Title, "Fruit");
    EXPECT_EQ(d.Series[0].Values, "=S!B1:B4");

    // Without a built section the style is "Reveal": time values go.
    d.Chart.Animation.TimeValues = "=S!C1:C4";
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "");
}

class PieChartPageTest : public SeriesEditorTest {
protected:
    // The frame drawn after opening lets the page build its inputs before a test uses them. The
    // result is null when no such page is open, so callers assert it first.
    Blocks::PropertyPage* Open(const std::string& sheet)
    {
        Blocks::OpenPieChartPPG(sheet);
        Draw();
        return Editor("Edit Pie Chart", sheet);
    }
    static Blocks::PieChartPPGData& Data(Blocks::PropertyPage& page)
    {
        // The cast is unchecked, so the page has to be one that Open of this fixture returned.
        return *static_cast<Blocks::PieChartPPGData*>(page.dataStack.back());
    }
    void MakePie()
    {
        ChartBase details("Pie", "Fruit");
        details.Gaps = {0.2f};
        // The initialiser runs name, values, labels, while the page's Texts run title, labels,
        // values: B1:B4 stands second here and third in Texts.
        PieChartData a{"Fruit", "=Sheet9!B1:B4", "=Sheet9!A1:A4"};
        PieChartData b{"Other", "=Sheet9!C1:C4", "=Sheet9!A1:A4"};
        MakeChart("Pies", "Chart", details, std::vector<PieChartData>{a, b, b}, PieChartFormat());
    }
};

TEST_F(PieChartPageTest, AnExistingPieIsReadCutToOneSeriesAndWrittenOnEachCommit)
{
    MakePie();
    Blocks::PropertyPage* page = Open("Pies");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameSuffix, ": Pies");
    Blocks::OpenPieChartPPG("Pies");
    EXPECT_EQ(Blocks::GetPpgIndexes("Edit Pie Chart").size(), 1u);
    Blocks::PieChartPPGData& d = Data(*page);
    EXPECT_EQ(d.Texts, (std::vector<std::string>{"Fruit", "=Sheet9!A1:A4", "=Sheet9!B1:B4"}));
    // The chart was made with one gap; the page holds three, the absent ones filled with 0.01.
    EXPECT_EQ(d.Chart.Gaps, (std::vector<float>{0.2f, 0.01f, 0.01f}));
    ASSERT_EQ(d.Inputs.size(), 3u);
    EXPECT_EQ(d.Inputs[1]->itemName, "PieChartPPG_Pies_Labels");

    // Switching to "Snapshots" commits: one series, the time values copied.
    d.Snapshot.TimeValuesText = "=Sheet9!D1:D4";
    // Choice 1 is "Snapshots" and choice 0 "Reveal". The change of choice is what the next frame
    // commits.
    d.Snapshot.StyleChoice->selected = 1;
    Draw();
    EXPECT_TRUE(d.Chart.Animation.HasTimeSeries);
    ChartBase details;
    std::vector<PieChartData> series;
    PieChartFormat format;
    ReadChart("Pies", details, series, format);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(details.Animation.TimeValues, "=Sheet9!D1:D4");
    EXPECT_TRUE(details.Animation.HasTimeSeries);
    // Back to "Reveal": the chart's time values are cleared and written.
    d.Snapshot.StyleChoice->selected = 0;
    Draw();
    ReadChart("Pies", details, series, format);
    EXPECT_EQ(details.Animation.TimeValues, "");
    EXPECT_FALSE(details.Animation.HasTimeSeries);

    // Messages.
    struct Case {
        std::string message;
        std::vector<std::string> args;
        int result;
    };
    // The first argument of "UpdateChart" decides: the page's own name gives 0, so it does not
    // react to its own writes. Rename and close messages with too few arguments still give 1, and
    // an unknown message gives 0.
    const Case cases[] = {
        {"UpdateChart", {}, 0},      {"UpdateChart", {"PieChartPPG", "Pies"}, 0}, {"UpdateChart", {"CLO_Pie"}, 1},
        {"RenameSheet", {"x"}, 1},   {"Close", {"x"}, 1},                         {"Other", {"x"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::UpdatePieChartPPG(*page, c.message, c.args), c.result) << c.message << c.args.size();
    // This text is never committed, so the reload behind result 2 has to replace it with the link
    // from the file.
    d.Texts[1] = "=Sheet9!A1:A9";
    EXPECT_EQ(Blocks::UpdatePieChartPPG(*page, "UpdateChart", {"CLO_Pie", "Pies"}), 2);
    EXPECT_EQ(d.Texts[1], "=Sheet9!A1:A4") << "the texts show the file again";
    EXPECT_EQ(Blocks::UpdatePieChartPPG(*page, "DeleteSheet", {"Sheet9"}), 1);
    EXPECT_EQ(d.Texts[1].find("Sheet9"), std::string::npos) << d.Texts[1];
    EXPECT_EQ(d.Texts[2].find("Sheet9"), std::string::npos) << d.Texts[2];
    // The messages go straight to the page, so the sheet itself keeps its name. The subject
    // follows the rename, but the suffix stays as it was at opening.
    EXPECT_EQ(Blocks::UpdatePieChartPPG(*page, "RenameSheet", {"Pies", "Fruits"}), 1);
    EXPECT_EQ(page->subject, "Fruits");
    EXPECT_EQ(page->nameSuffix, ": Pies");
    // The page now answers to "Fruits", so deleting that name closes it; the pointer must not be
    // used after the next frame.
    EXPECT_EQ(Blocks::UpdatePieChartPPG(*page, "DeleteSheet", {"Fruits"}), 1);
    Draw();
    EXPECT_TRUE(Blocks::GetPpgIndexes("Edit Pie Chart").empty());
}

// A committed edit of the pie is one undo step giving back the exact file.
TEST_F(PieChartPageTest, ACommittedEditIsOneUndoStepOfTheExactFile)
{
    MakePie();
    AppCore::UndoManager& history = KeepUndoHistory();
    Blocks::PropertyPage* page = Open("Pies");
    ASSERT_NE(page, nullptr);
    // The bytes are taken after opening and before the edit, as the state that undo has to restore
    // exactly.
    const std::string before = ChartBytes("Pies");
    Blocks::PieChartPPGData& d = Data(*page);
    d.Snapshot.TimeValuesText = "=Sheet9!D1:D4";
    d.Snapshot.StyleChoice->selected = 1;
    Draw();
    const auto shown = [&](const char* timeValues) {
        // The page is looked up on every call rather than kept, so the check does not depend on a
        // pointer from before the undo or redo.
        Blocks::PropertyPage* now = Editor("Edit Pie Chart", "Pies");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(Data(*now).Snapshot.TimeValuesText, timeValues) << "the page reads the file again";
    };
    ExpectOneExactUndoStep(history, "Pies", before, [&] { shown(""); }, [&] { shown("=Sheet9!D1:D4"); });
}

TEST_F(PieChartPageTest, CreateMakesOnePieAndCancelOnAnExistingOneWritesNothing)
{
    Blocks::PropertyPage* page = Open("");
    ASSERT_NE(page, nullptr);
    Data(*page).Texts = {"Fruit", "=Sales!A:A", "=Sales!B:B"};
    const size_t before = sheets->ChartSheets.size();
    Click(ButtonCentre(*page, true));
    Draw();
    EXPECT_EQ(Editor("Edit Pie Chart", ""), nullptr);
    ASSERT_EQ(sheets->ChartSheets.size(), before + 1);
    ChartBase details;
    std::vector<PieChartData> series;
    PieChartFormat format;
    ReadChart(sheets->ChartSheets.back()->Name, details, series, format);
    EXPECT_EQ(details.Type, "Pie");
    EXPECT_EQ(details.Title, "Fruit");
    EXPECT_EQ(details.ColorTheme, (std::vector<int>{0x9BDCD7, 0x3AA07D, 0x62DF93, 0x0076BE}));
    EXPECT_EQ(details.Layout.TPadding, 35.0f);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Labels, "=Sales!A:A");
    EXPECT_TRUE(format.PrimaryFont.Bold);

    MakePie();
    // The earlier pointer belonged to the page that Create closed, so it is replaced before any
    // further use.
    page = Open("Pies");
    ASSERT_NE(page, nullptr);
    Data(*page).Texts[0] = "Not written";
    Click(ButtonCentre(*page, false));
    Draw();
    EXPECT_EQ(Editor("Edit Pie Chart", "Pies"), nullptr);
    ReadChart("Pies", details, series, format);
    EXPECT_EQ(details.Title, "Fruit");
    // Opening cuts the series to one in the page's memory alone. Without a commit the file still
    // has the three that MakePie wrote.
    EXPECT_EQ(series.size(), 3u);
}

} // namespace
} // namespace pages_test
