// The "Edit Bar Chart" page: the series it proposes from a selection, the
// copy of its sections into the chart, its messages and the chart it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/records/SheetChart.h"
#include "pages/chart/BarChartPage.h"
#include "pages/frame/DataSheetFixture.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"
#include "ui/context/UIComboBox.h"

namespace pages_test {
namespace {

// The three texts of a series that the proposals fill in. The defaulted comparison lets whole
// lists be compared, so order and number of series count too.
struct BarSeriesTexts {
    std::string name, labels, values;
    bool operator==(const BarSeriesTexts&) const = default;
};

std::vector<BarSeriesTexts> BarTexts(const std::vector<BarChartData>& series)
{
    std::vector<BarSeriesTexts> out;
    for (const BarChartData& s : series)
        out.push_back({s.Name, s.Labels, s.Values});
    return out;
}

TEST(BarSeriesProposal, ACellRectangleGivesLabelsFromItsFirstColumn)
{
    // Both corners belong to the rectangle. Columns count from 0 and rows are as written, so {1,
    // 2, 3, 10} is B2:D10: B gives the labels, C and D the values of two series.
    struct Case {
        long c0, r0, c1, r1;
        std::vector<BarSeriesTexts> want;
    };
    const Case cases[] = {
        // B2:D10: labels from B on the first series only.
        {1, 2, 3, 10, {{"Series1", "=S!B2:B10", "=S!C2:C10"}, {"Series2", "", "=S!D2:D10"}}},
        // One column: its values, no labels.
        {1, 2, 1, 10, {{"Series1", "", "=S!B2:B10"}}},
        // Dragged up and left: the same as B2:D10.
        {3, 10, 1, 2, {{"Series1", "=S!B2:B10", "=S!C2:C10"}, {"Series2", "", "=S!D2:D10"}}},
        // One row of three cells: labels and two one-cell series.
        {0, 4, 2, 4, {{"Series1", "=S!A4:A4", "=S!B4:B4"}, {"Series2", "", "=S!C4:C4"}}},
        // A single cell proposes nothing.
        {2, 3, 2, 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BarTexts(Blocks::ProposeBarSeriesFromCells("S", c.c0, c.r0, c.c1, c.r1)), c.want)
            << c.c0 << "," << c.r0 << " " << c.c1 << "," << c.r1;
}

TEST(BarSeriesProposal, DataSheetColumnsGiveWholeColumnSeries)
{
    Blocks::DataSConfig config;
    config.Name = "D";
    config.ColNames = {"Region", "Sales", "Cost", "When"};
    // In this sheet 6 is the TEXT column, 3 the two number columns and 20 the DATETIME column.
    config.ColTypes = {6, 3, 3, 20};
    // The ranges are pairs of shown positions, both ends included and in either direction: {2, 1}
    // takes columns 1 and 2 in rising order. An empty order means shown position and column are
    // the same. With the order {3, 1, 2, 0}, positions 0 and 1 are columns 3 and 1, so When (D)
    // labels Sales (B).
    struct Case {
        std::vector<int> order;
        std::vector<std::array<long, 2>> ranges;
        uint64_t rows;
        std::vector<BarSeriesTexts> want;
        // The turn needs both a label column and more than 15 rows: 16 rows give -0.35 and 15 give
        // 0, and so do 40 rows without labels.
        float rotation;
    };
    const Case cases[] = {
        // A TEXT first column labels the first series; more than 15 rows turn the labels.
        {{}, {{0, 2}}, 16, {{"Sales", "=D!A:A", "=D!B:B"}, {"Cost", "", "=D!C:C"}}, -0.35f},
        {{}, {{0, 2}}, 15, {{"Sales", "=D!A:A", "=D!B:B"}, {"Cost", "", "=D!C:C"}}, 0.0f},
        // A number first column is a series; several ranges, in order.
        {{}, {{2, 1}, {3, 3}}, 40, {{"Sales", "", "=D!B:B"}, {"Cost", "", "=D!C:C"}, {"When", "", "=D!D:D"}}, 0.0f},
        // Shown positions go through the column order: the DATETIME column first.
        {{3, 1, 2, 0}, {{0, 1}}, 40, {{"Sales", "=D!D:D", "=D!B:B"}}, -0.35f},
    };
    for (const Case& c : cases) {
        config.ColOrder = c.order;
        config.NbRows = c.rows;
        // Fresh for each case, since the proposal writes into both and an earlier rotation or
        // legend would hide a missing one.
        ChartBase details("Bar");
        BarChartFormat format;
        EXPECT_EQ(BarTexts(Blocks::ProposeBarSeriesFromColumns(config, c.ranges, details, format)), c.want);
        EXPECT_TRUE(details.Legend.Show);
        EXPECT_EQ(format.AxisX.LabelRotation, c.rotation) << c.rows;
    }
    // A new pair again, because the legend was switched on in the ones above.
    ChartBase details("Bar");
    BarChartFormat format;
    EXPECT_TRUE(Blocks::ProposeBarSeriesFromColumns(config, {}, details, format).empty());
    EXPECT_FALSE(details.Legend.Show) << "no selected columns: nothing changes";
}

// Pages are told apart by their subject, the chart sheet's name, which is empty for a chart still
// to be made.
class BarChartPageTest : public DataSheetPagesTest {
protected:
    // A project folder, so chart sheets get their chart files.
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        sheets->SetProjectFolder(tarvo::test::ScratchDir("project"), "Charts");
        sheets->CreateProjectFolders();
    }
    Blocks::PropertyPage& OpenPage(const std::string& sheet, bool horizontal = false)
    {
        Blocks::OpenBarChartPPG(sheet, horizontal);
        Draw();
        // The page must exist by now: the index is -1 otherwise, which is no valid position. The
        // reference is good until the list of pages changes.
        return pages()[size_t(PageIndex(sheet))];
    }
    // All these pages share one name, so the subject has to decide among them.
    int PageIndex(const std::string& sheet)
    {
        for (int i : Blocks::GetPpgIndexes("Edit Bar Chart"))
            if (pages()[size_t(i)].subject == sheet)
                return i;
        return -1;
    }
    static Blocks::BarChartPPGData& Data(Blocks::PropertyPage& page)
    {
        return *static_cast<Blocks::BarChartPPGData*>(page.dataStack.back());
    }
    // Writes straight into the section's inputs in the order name, labels, values. The series stay
    // as they were until CopySeriesInputToData runs.
    static void SetTexts(Blocks::BarChartPPGData& d, size_t section, const std::vector<std::string>& texts)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            d.SeriesList.Sections[section]->Texts[i] = texts[i];
    }
    // A bar chart sheet with its file; its name.
    std::string MakeBarSheet(const std::vector<BarChartData>& series)
    {
        tarvo::test::StdoutCapture quiet;
        Blocks::ChartSConfig* made =
            Blocks::SheetChart().MakeChartSheet("Chart", ChartBase("Bar", "Old"), series, BarChartFormat(), 0, false);
        // An empty name tells the caller that no sheet was made.
        return made ? made->Name : std::string();
    }
};

TEST_F(BarChartPageTest, OpeningTwiceRaisesTheFirstPageWhateverTheDirection)
{
    Blocks::OpenBarChartPPG("", false);
    // Same subject, other direction: this opening is dropped, so the chart stays vertical as first
    // asked.
    Blocks::OpenBarChartPPG("", true);
    Draw();
    ASSERT_EQ(Blocks::GetPpgIndexes("Edit Bar Chart").size(), 1u);
    Blocks::PropertyPage& page = pages()[size_t(PageIndex(""))];
    EXPECT_EQ(page.subjectIndex, 0);
    EXPECT_EQ(page.nameSuffix, "");
    EXPECT_FALSE(Data(page).Format.HorizontalBar);
    // Nothing selected: one empty section named Series1.
    ASSERT_EQ(Data(page).SeriesList.Sections.size(), 1u);
    EXPECT_EQ(Data(page).SeriesList.Sections[0]->Texts, (std::vector<std::string>{"Series1", "", ""}));

    // A different subject gets a page of its own, with its own direction and the sheet's name in
    // the title.
    Blocks::OpenBarChartPPG("Bar9", true);
    Draw();
    ASSERT_EQ(Blocks::GetPpgIndexes("Edit Bar Chart").size(), 2u);
    EXPECT_EQ(pages()[size_t(PageIndex("Bar9"))].nameSuffix, ": Bar9");
    EXPECT_TRUE(Data(pages()[size_t(PageIndex("Bar9"))]).Format.HorizontalBar);
}

TEST_F(BarChartPageTest, TheCopyFollowsTheSectionsByPosition)
{
    Blocks::BarChartPPGData& d = Data(OpenPage(""));
    d.SeriesList.AddSection();
    d.SeriesList.AddSection();
    ASSERT_EQ(d.SeriesList.Sections.size(), 3u);
    // A new section takes its number from the count after adding: the third is Series3.
    EXPECT_EQ(d.SeriesList.Sections[2]->Texts[0], "Series3");
    // A fourth section is named by the count, even next to a Series4.
    d.SeriesList.Sections[0]->Texts[0] = "Series4";
    d.SeriesList.AddSection();
    EXPECT_EQ(d.SeriesList.Sections[3]->Texts[0], "Series4");
    SetTexts(d, 0, {"a", "", "=S!A1:A3"});
    SetTexts(d, 1, {"b", "", "=S!B1:B3"});
    SetTexts(d, 2, {"c", "", "=S!C1:C3"});
    SetTexts(d, 3, {"d", "", "=S!D1:D3"});
    // The copy reports whether it changed the series, so a second run without an edit must answer
    // false.
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_FALSE(d.CopySeriesInputToData()) << "no edit since";

    // Removing the second section: the later series take their new sections' texts.
    d.SeriesList.SetFocused(1);
    // Stands for a click on the remove button; CheckEvents then acts on the focused section.
    d.SeriesList.RemoveClicked = true;
    bool changed = false;
    EXPECT_TRUE(d.SeriesList.CheckEvents(pages()[size_t(PageIndex(""))], changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(d.CopySeriesInputToData());
    // "c" moves from position 2 to 1 and "d" from 3 to 2. The copy goes by position, so a series
    // left with its old texts would show up here.
    EXPECT_EQ(BarTexts(d.Series), (std::vector<BarSeriesTexts>{{"a", "", "=S!A1:A3"},
                                                               {"c", "", "=S!C1:C3"},
                                                               {"d", "", "=S!D1:D3"}}));
    EXPECT_EQ(d.Format.GridlineY.Divisions, -1);
}

TEST_F(BarChartPageTest, EachLabelsLinkKeepsItsLabelFormat)
{
    Blocks::BarChartPPGData& d = Data(OpenPage(""));
    SetTexts(d, 0, {"s", "=S!A1:A3", "=S!B1:B3"});
    // Makes A1:A3 the current labels link, so that the format set next belongs to it.
    d.CopySeriesInputToData();
    d.Format.AxisX.LabelFormat = "0.00";
    SetTexts(d, 0, {"s", "=S!C1:C3", "=S!B1:B3"});
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Format.AxisX.LabelFormat, "") << "a link never used starts without a format";
    d.Format.AxisX.LabelFormat = "mm/dd";
    // Going back to the first link: "mm/dd" is put away under C1:C3 and "0.00" comes back from
    // A1:A3.
    SetTexts(d, 0, {"s", "=S!A1:A3", "=S!B1:B3"});
    d.CopySeriesInputToData();
    EXPECT_EQ(d.Format.AxisX.LabelFormat, "0.00");
    SetTexts(d, 0, {"s", "=S!C1:C3", "=S!B1:B3"});
    d.CopySeriesInputToData();
    EXPECT_EQ(d.Format.AxisX.LabelFormat, "mm/dd");
}

TEST_F(BarChartPageTest, RevealEmptiesTheTimeValuesAndSnapshotsTakeTheLink)
{
    Blocks::BarChartPPGData& d = Data(OpenPage(""));
    d.Snapshot.TimeValuesText = "=S!A1:A5";
    // A leftover link unlike the one in the input, so that emptying it and replacing it can be
    // told apart.
    d.Details.Animation.TimeValues = "=S!Z1:Z2";
    ASSERT_NE(d.Snapshot.StyleChoice, nullptr);
    // Choice 0 is the reveal style, which has no use for time values; choice 1 is snapshots and
    // takes the link typed into the input.
    d.Snapshot.StyleChoice->selected = 0;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Details.Animation.TimeValues, "");
    d.Snapshot.StyleChoice->selected = 1;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Details.Animation.TimeValues, "=S!A1:A5");
    // Nothing was edited since the last copy, so the snapshot link does not count as a change
    // again.
    EXPECT_FALSE(d.CopySeriesInputToData());

    // Picking "Snapshots" on the page turns the values inputs two-dimensional.
    d.Snapshot.StyleChoice->selected = 1;
    // The last style differs from the selected one, which is how the next frame sees that the
    // choice has just been made.
    d.Snapshot.LastStyle = 0;
    Draw();
    EXPECT_TRUE(d.Details.Animation.HasTimeSeries);
}

TEST_F(BarChartPageTest, CreateMakesTheChartSheetAndThreeProposedSeriesChangeTheTheme)
{
    // "proposed" is the number of series the page holds before it exits, "sections" the number of
    // inputs filled in. The third case, 2 and 3, separates the two.
    struct Case {
        size_t proposed, sections;
        bool replaced;
    };
    // The colours a new bar chart gets here with fewer than three proposed series; the list below
    // replaces them from three on.
    const std::vector<int> own{0x0370C2, 0x013661, 0xA8C3DF, 0xA6A6A6};
    const std::vector<int> many{0x27D200, 0x3BFFD3, 0x0092FF, 0xF20082};
    // The proposal decides the theme; sections added on the page do not.
    for (const Case& c : {Case{3, 3, true}, Case{2, 2, false}, Case{2, 3, false}}) {
        Blocks::PropertyPage& page = OpenPage("");
        Blocks::BarChartPPGData& d = Data(page);
        // Sets the number of proposed series directly, without going through a selection.
        d.Series.resize(c.proposed);
        while (d.SeriesList.Sections.size() < c.sections)
            d.SeriesList.AddSection();
        for (size_t i = 0; i < c.sections; ++i)
            SetTexts(d, i, {"s" + std::to_string(i), "", "=S!A1:A3"});
        // With exit mode 0 the exit function makes the chart sheet.
        d.ExitMode = 0;
        const size_t before = sheets->ChartSheets.size();
        {
            tarvo::test::StdoutCapture quiet;
            page.ExitFunction(page);
        }
        // The exit function was called by hand, so the page is still listed. Left there, the next
        // round would be given this page with its old sections. Neither page nor d may be used
        // after this.
        pages().erase(pages().begin() + PageIndex(""));
        const std::vector<Blocks::ChartSConfig*>& after = sheets->ChartSheets;
        ASSERT_EQ(after.size(), before + 1);
        Blocks::ChartSConfig* made = after.back();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Type, "Bar");
        ChartBase details;
        std::vector<BarChartData> series;
        BarChartFormat format;
        // Reads the saved file back, so the checks cover what was written to disk and not just the
        // sheet in memory.
        Blocks::SheetChart().ReadChartFile(sheets->GetFullPath(made->Path), details, series, format);
        // The chart has as many series as there are sections, even where fewer were proposed.
        EXPECT_EQ(series.size(), c.sections);
        EXPECT_TRUE(details.Legend.Show);
        EXPECT_EQ(details.ColorTheme, c.replaced ? many : own) << c.proposed << " " << c.sections;
    }
}

TEST_F(BarChartPageTest, AnExistingChartIsReadAndFollowsTheSheetMessages)
{
    BarChartData one;
    one.Name = "North";
    one.Values = "=Sales!B:B";
    one.Labels = "=Sales!A:A";
    // The chart must be on disk before the page opens, since the page fills its title and sections
    // from it.
    const std::string sheet = MakeBarSheet({one});
    ASSERT_FALSE(sheet.empty());
    Blocks::PropertyPage& page = OpenPage(sheet);
    Blocks::BarChartPPGData& d = Data(page);
    EXPECT_EQ(d.Details.Title, "Old");
    ASSERT_EQ(d.SeriesList.Sections.size(), 1u);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts, (std::vector<std::string>{"North", "=Sales!A:A", "=Sales!B:B"}));

    // For "UpdateChart" the first argument is the sender and the second the chart sheet. The
    // answer is 0 for a message not taken up, 1 for one handled and 2 when another sender has
    // changed this page's chart.
    struct Case {
        const char* message;
        std::vector<std::string> args;
        int answer;
    };
    // The cases run on one page in this order. None of them may alter the sections, which the
    // steps below still expect as read.
    const Case cases[] = {
        {"UpdateChart", {"BarChartPPG", sheet}, 0}, // its own message
        {"UpdateChart", {}, 0},
        {"UpdateChart", {"TUI"}, 1}, // too short: ignored
        {"UpdateChart", {"TUI", "Other"}, 1},
        {"UpdateChart", {"TUI", sheet}, 2},
        {"RenameSheet", {"Sales"}, 1},
        {"Unknown", {"x"}, 0},
        {"Close", {"x"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page.UpdateFunction(page, c.message, c.args), c.answer) << c.message << " " << c.args.size();

    // The new name goes into both links of the section, while the series name "North" stays.
    EXPECT_EQ(page.UpdateFunction(page, "RenameSheet", {"Sales", "Shop"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts, (std::vector<std::string>{"North", "=Shop!A:A", "=Shop!B:B"}));
    // The links point to "Shop" by now, so this is the name to delete. Each link is replaced as a
    // whole, column part included.
    EXPECT_EQ(page.UpdateFunction(page, "DeleteSheet", {"Shop"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts, (std::vector<std::string>{"North", "=#REF!", "=#REF!"}));
    // This time the renamed sheet is the chart's own, so the page's subject and the sheet name in
    // its data must follow together.
    EXPECT_EQ(page.UpdateFunction(page, "RenameSheet", {sheet, "Renamed"}), 1);
    EXPECT_EQ(page.subject, "Renamed");
    EXPECT_EQ(d.SheetName, "Renamed");
    // Works just because the rename above was followed: the page compares the deleted name with
    // its current subject.
    EXPECT_EQ(page.UpdateFunction(page, "DeleteSheet", {"Renamed"}), 1);
    // The page is looked for after a frame has passed, as the closing need not take place within
    // the message call.
    Draw();
    EXPECT_LT(PageIndex("Renamed"), 0) << "deleting its sheet closes the page";
}

} // namespace
} // namespace pages_test
