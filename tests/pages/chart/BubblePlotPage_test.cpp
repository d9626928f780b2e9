// The "Edit Bubble Plot" page: the series it proposes from a selection, the
// copy of its sections into the chart, and the chart Create makes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "charts/records/SheetChart.h"
#include "pages/chart/BubblePlotPage.h"
#include "pages/frame/DataSheetFixture.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIFormInputs.h"

namespace pages_test {
namespace {

using BubbleLinks = std::vector<std::vector<std::string>>;

BubbleLinks BubbleTexts(const std::vector<BubblePlotData>& series)
{
    BubbleLinks out;
    for (const BubblePlotData& s : series)
        out.push_back({s.Name, s.Labels, s.XValues, s.YValues, s.ZValues});
    return out;
}

TEST(BubbleSeriesProposal, EachThreeColumnsMakeASeries)
{
    struct Case {
        long c0, r0, c1, r1;
        BubbleLinks want;
    };
    const Case cases[] = {
        // A1:F10: two series; G left over would be ignored.
        {0, 1, 5, 10,
         {{"Series1", "", "=Sheet1!A1:A10", "=Sheet1!B1:B10", "=Sheet1!C1:C10"},
          {"Series2", "", "=Sheet1!D1:D10", "=Sheet1!E1:E10", "=Sheet1!F1:F10"}}},
        {0, 1, 6, 10,
         {{"Series1", "", "=Sheet1!A1:A10", "=Sheet1!B1:B10", "=Sheet1!C1:C10"},
          {"Series2", "", "=Sheet1!D1:D10", "=Sheet1!E1:E10", "=Sheet1!F1:F10"}}},
        {0, 1, 1, 9, {}}, // two columns
        {0, 1, 2, 1, {}}, // one row
    };
    for (const Case& c : cases)
        EXPECT_EQ(BubbleTexts(Blocks::ProposeBubbleSeriesFromCells("Sheet1", c.c0, c.r0, c.c1, c.r1)), c.want)
            << c.c1 << " " << c.r1;

    Blocks::DataSConfig config;
    config.Name = "Sales";
    // Columns B, D, E, G, H, K picked in two orders.
    for (const auto& ranges : {std::vector<std::array<long, 2>>{{1, 1}, {3, 4}, {6, 7}, {10, 10}},
                               std::vector<std::array<long, 2>>{{10, 10}, {7, 6}, {1, 1}, {4, 3}}})
        EXPECT_EQ(BubbleTexts(Blocks::ProposeBubbleSeriesFromColumns(config, ranges)),
                  (BubbleLinks{{"Series1", "", "=Sales!B:B", "=Sales!D:D", "=Sales!E:E"},
                               {"Series2", "", "=Sales!G:G", "=Sales!H:H", "=Sales!K:K"}}));
}

class BubblePlotPageTest : public DataSheetPagesTest {
protected:
    // A project folder, so chart sheets get their chart files.
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        sheets->SetProjectFolder(tarvo::test::ScratchDir("project"), "Charts");
        sheets->CreateProjectFolders();
    }
    Blocks::BubblePlotPPGData& Open(const std::string& sheet)
    {
        Blocks::OpenBubblePlotPPG(sheet);
        Draw();
        return *static_cast<Blocks::BubblePlotPPGData*>(PageOf(sheet).dataStack.back());
    }
    Blocks::PropertyPage& PageOf(const std::string& sheet)
    {
        for (int i : Blocks::GetPpgIndexes("Edit Bubble Plot"))
            if (pages()[size_t(i)].subject == sheet)
                return pages()[size_t(i)];
        ADD_FAILURE() << sheet;
        return pages().front();
    }
};

TEST_F(BubblePlotPageTest, TheCopyFollowsTheSectionsAndTheAnimationStyle)
{
    Blocks::BubblePlotPPGData& d = Open("");
    EXPECT_EQ(d.Chart.Type, "BubblePlot");
    // The title at its default place ends above the plot's top.
    EXPECT_LE(d.Chart.TitlePos[1] * d.Chart.Layout.Height + 0.5f * d.Chart.TitleFont.Size, d.Chart.Layout.TPadding);
    EXPECT_FALSE(d.Format.GridlineY.PreferZero);
    ASSERT_EQ(d.SeriesList.Sections.size(), 1u);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts, (std::vector<std::string>{"Series1", "", "", "", ""}));
    d.SeriesList.AddSection();
    d.SeriesList.AddSection();
    EXPECT_EQ(d.SeriesList.Sections[2]->Texts[0], "Series3");
    // Five stored series, three sections: the first three stay, updated.
    d.Series.resize(5);
    d.Series[0].Marker.Shape = 2;
    d.SeriesList.Sections[0]->Texts = {"a", "=S!A1:A3", "=S!B1:B3", "=S!C1:C3", ""};
    EXPECT_TRUE(d.CopySeriesInputToData());
    ASSERT_EQ(d.Series.size(), 3u);
    EXPECT_EQ(BubbleTexts(d.Series)[0], (std::vector<std::string>{"a", "=S!A1:A3", "=S!B1:B3", "=S!C1:C3", ""}));
    EXPECT_EQ(d.Series[0].Marker.Shape, 2) << "what the sections do not edit stays";
    EXPECT_FALSE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Format.GridlineY.Divisions, -1.0f);

    // Snapshots copy the time values, also an empty text; Reveal clears them.
    d.Chart.Animation.TimeValues = "=S!Z1:Z4";
    d.Snapshot.TimeValuesText = "";
    d.Snapshot.StyleChoice->selected = 1;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "");
    d.Snapshot.TimeValuesText = "=S!A1:A2";
    EXPECT_TRUE(d.CopySeriesInputToData());
    d.Snapshot.StyleChoice->selected = 0;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "");

    // Inputs keep unique names across removals.
    std::vector<std::string> names;
    for (auto& section : d.SeriesList.Sections)
        for (UILib::UIFormTextInput* input : section->Inputs)
            names.push_back(input->itemName);
    EXPECT_EQ(names.front(), "BubblePlotPPG__0");
    EXPECT_EQ(names.back(), "BubblePlotPPG__14");
}

TEST_F(BubblePlotPageTest, CreateMakesTheChartAndFourProposedSeriesChangeTheTheme)
{
    struct Case {
        size_t proposed, sections;
        bool replaced;
    };
    for (const Case& c : {Case{4, 4, true}, Case{3, 4, false}}) {
        Blocks::BubblePlotPPGData& d = Open("");
        Blocks::PropertyPage& page = PageOf("");
        d.Series.resize(c.proposed);
        while (d.SeriesList.Sections.size() < c.sections)
            d.SeriesList.AddSection();
        d.ExitAction = 0;
        const size_t before = sheets->ChartSheets.size();
        {
            tarvo::test::StdoutCapture quiet;
            page.ExitFunction(page);
        }
        pages().erase(pages().begin() + page.index);
        const std::vector<Blocks::ChartSConfig*>& after = sheets->ChartSheets;
        ASSERT_EQ(after.size(), before + 1);
        Blocks::ChartSConfig* made = after.back();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Category, "Canvas");
        EXPECT_EQ(made->Type, "BubblePlot");
        ChartBase chart;
        std::vector<BubblePlotData> series;
        BubblePlotFormat format;
        Blocks::SheetChart().ReadChartFile(sheets->GetFullPath(made->Path), chart, series, format);
        EXPECT_EQ(series.size(), c.sections);
        EXPECT_TRUE(chart.Legend.Show);
        EXPECT_EQ(chart.ColorTheme == std::vector<int>({0x27D200, 0x3BFFD3, 0x0092FF, 0xF20082}), c.replaced)
            << c.proposed;
    }
}

TEST_F(BubblePlotPageTest, AnExistingChartFollowsTheSheetMessages)
{
    BubblePlotData one;
    one.Name = "Points";
    one.XValues = "=Sales!A:A";
    one.ZValues = "=Sales!C:C";
    std::string sheet;
    {
        tarvo::test::StdoutCapture quiet;
        Blocks::ChartSConfig* made =
            Blocks::SheetChart().MakeChartSheet("Canvas", ChartBase("BubblePlot", "Dots"), std::vector{one},
                                                BubblePlotFormat(), 0, false);
        ASSERT_NE(made, nullptr);
        sheet = made->Name;
    }
    Blocks::BubblePlotPPGData& d = Open(sheet);
    Blocks::PropertyPage& page = PageOf(sheet);
    EXPECT_EQ(page.nameSuffix, ": " + sheet);
    EXPECT_EQ(d.Chart.Title, "Dots");
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts,
              (std::vector<std::string>{"Points", "", "=Sales!A:A", "", "=Sales!C:C"}));
    EXPECT_EQ(page.UpdateFunction(page, "UpdateChart", {"BubblePlotPPG", sheet}), 0);
    EXPECT_EQ(page.UpdateFunction(page, "UpdateChart", {"TUI"}), 1);
    EXPECT_EQ(page.UpdateFunction(page, "UpdateChart", {"TUI", sheet}), 2);
    EXPECT_EQ(page.UpdateFunction(page, "RenameSheet", {"Sales", "Shop"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts[2], "=Shop!A:A");
    EXPECT_EQ(page.UpdateFunction(page, "DeleteSheet", {"Shop"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts[4], "=#REF!");
    // Opening it again raises the page instead of adding one.
    Blocks::OpenBubblePlotPPG(sheet);
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Edit Bubble Plot").size(), 1u);
}

} // namespace
} // namespace pages_test
