// The bubble chart's sections of Chart Settings on a bubble layout held by
// the test: what each change does to the chart and when it is saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/bubble/CLO_BubblePlot.h"
#include "pages/settings/ChartSectionFixture.h"
#include "pages/settings/ChartSettingsBubble.h"
#include "pages/settings/ChartSettingsPage.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIFormCollapser.h"

namespace pages_test {
namespace {

// Works like the bar fixture, with a plot of three series owned by the test. The hooks compare the
// page's widgets and remembered values with the plot, so most tests change one side and look at
// the other.
class BubbleSettingsTest : public ChartSectionTest {
protected:
    void SetUp() override
    {
        ChartSectionTest::SetUp();
        plot.ChartFile = "unused.chart";
        plot.Initialized = true;
        for (const char* name : {"Cities", "", ""}) {
            BubblePlotData record;
            record.Name = name;
            // Four different colours, so that a reversed theme can be told from an untouched one.
            record.ColorTheme = {0x000001, 0x000002, 0x000003, 0x000004};
            plot.Data.push_back(record);
        }
    }
    // The form and the data go while the plot they refer to still exists: as a member of the
    // derived class it is destroyed before the page. The cast matches the type the entries were
    // pushed as, which the delete needs.
    void TearDown() override
    {
        page.DeletePPGForm();
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        ChartSectionTest::TearDown();
    }
    // Nothing from an earlier build is removed here, so call it once per test; a second call would
    // stack another frame on top of the first.
    Blocks::ChartSettingsPPGData_BubblePlot& Build()
    {
        auto* frame = new Blocks::ChartSettingsPPGData("no such sheet");
        frame->Chart = &plot;
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
        page.MakeNewForm(0);
        Blocks::h_InitChartSettingsPPG_BubblePlot(page);
        Blocks::ChartSettingsPPGData_BubblePlot* d = Blocks::BubbleSettingsDataOf(page);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    void OpenSection(const std::string& title)
    {
        for (UILib::UIFormCollapserButton* header : Blocks::ChartSettingsDataOf(page)->Headers)
            if (header->itemName == title)
                header->SetState(true, false);
    }
    // One run of the events hook; whether the chart was marked for saving.
    bool Event()
    {
        // Cleared first, so the result belongs to this run. No section is opened here: apart from
        // the data labels, which start open, the test must open the one it works on.
        plot.Modified = false;
        Blocks::h_EventsChartSettingsPPG_BubblePlot(page);
        return plot.Modified;
    }

    CLO_BubblePlot plot{nullptr, 0};
};

TEST_F(BubbleSettingsTest, SectionsAndPerSeriesListsFollowTheChart)
{
    // Fewer label types than series, to see them padded: the 1 is kept and zeros fill up to three.
    // The font alignment has two entries whatever the number of series.
    plot.Format.LabelTypes = {1};
    plot.Format.FontAlignment.clear();
    Blocks::ChartSettingsPPGData_BubblePlot& d = Build();
    std::vector<std::string> headings;
    for (UILib::UIFormCollapserButton* header : Blocks::ChartSettingsDataOf(page)->Headers)
        headings.push_back(header->itemName);
    EXPECT_EQ(headings, (std::vector<std::string>{"Data Label", "Marker", "X Axis", "Y Axis", "X Grid", "Y Grid",
                                                  "Trendline"}));
    for (size_t size : {d.LastShapes.size(), d.AlphaSliders.size(), d.ShapeCombos.size(), d.LastShowEq.size(),
                        d.TrendLines.size(), d.EquationBIU.size(), d.ColorTemplates.size(), d.SeriesColors.size()})
        EXPECT_EQ(size, 3u);
    EXPECT_EQ(d.SeriesColors[2], plot.Data[2].ColorTheme);
    // Short lists the rows bind are padded first.
    EXPECT_EQ(plot.Format.LabelTypes, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(plot.Format.FontAlignment.size(), 2u);
    // The remembered primary label starts from the chart's first label type, so the first events
    // run does not take it for a new choice.
    EXPECT_EQ(d.LastPrimary, 1);
    EXPECT_TRUE(*d.DataLabelOpen) << "the data labels start open";
    EXPECT_FALSE(*d.MarkerOpen);
}

TEST_F(BubbleSettingsTest, ALabelChoiceIsTakenAndSavedOnce)
{
    Blocks::ChartSettingsPPGData_BubblePlot& d = Build();
    struct Case {
        UILib::UIComboBox* combo;
        int choice;
        const int* bound;
    };
    // The addresses of the bound fields are taken after Build, because padding LabelTypes may move
    // its elements and leave earlier pointers dangling.
    const Case cases[] = {{d.PosCombo, 3, &plot.Format.DataLabelPos},
                          {d.PrimaryCombo, 2, &plot.Format.LabelTypes[0]},
                          {d.SecondBCombo, 4, &plot.Format.LabelTypes[2]},
                          {d.SecondSepCombo, 5, &plot.Format.SecondarySep}};
    for (const Case& c : cases) {
        c.combo->selected = c.choice;
        EXPECT_TRUE(Event());
        EXPECT_EQ(*c.bound, c.choice);
        // The choice is remembered once taken, so a combo that stays on it does not mark the chart
        // for saving in every frame.
        EXPECT_FALSE(Event()) << "the same choice again changes nothing";
    }
    // A folded section is not looked at.
    Blocks::ChartSettingsDataOf(page)->Headers[0]->SetState(false, false);
    // The first header is the data label section. With it closed, the new choice 1 is ignored and
    // the chart keeps the 3 from the first case.
    d.PosCombo->selected = 1;
    EXPECT_FALSE(Event());
    EXPECT_EQ(plot.Format.DataLabelPos, 3);
}

TEST_F(BubbleSettingsTest, MarkerRowsReachTheSeries)
{
    Blocks::ChartSettingsPPGData_BubblePlot& d = Build();
    OpenSection("Marker");
    d.ShapeCombos[1]->selected = 2;
    EXPECT_TRUE(Event());
    EXPECT_EQ(plot.Data[1].Marker.Shape, 2);
    // Only the third series is flipped, and the first one's theme is compared afterwards to show
    // that the button stays within its own row.
    d.ColorTemplates[2]->pressedButton = "Flip";
    EXPECT_TRUE(Event());
    EXPECT_EQ(plot.Data[2].ColorTheme, (std::vector<int>{0x000004, 0x000003, 0x000002, 0x000001}));
    EXPECT_EQ(d.SeriesColors[2], plot.Data[2].ColorTheme);
    EXPECT_EQ(plot.Data[0].ColorTheme, (std::vector<int>{0x000001, 0x000002, 0x000003, 0x000004}));
    // A colour picked for the template reaches the series in the next frame.
    d.ColorTemplates[0]->colors[1] = 0xFF00FF;
    // No button or flag is set here; the difference between the template's colours and the series'
    // is enough to be taken as an edit.
    EXPECT_TRUE(Event());
    EXPECT_EQ(plot.Data[0].ColorTheme[1], 0xFF00FF);
}

TEST_F(BubbleSettingsTest, TrendlineSwitchesSaveAndTheEquationPlaceResets)
{
    Blocks::ChartSettingsPPGData_BubblePlot& d = Build();
    OpenSection("Trendline");
    EquationOptions& eq = plot.Data[0].EQOptions;
    // A place to lose: it has to survive as long as either the equation or R-squared is shown, and
    // be cleared when both are off.
    eq.Loc = {0.3f, 0.4f};
    struct Case {
        bool showEq, showR;
        bool locKept;
    };
    // Equation on, then off with R-squared on (kept), then R-squared off (cleared).
    for (const Case& c : {Case{true, false, true}, Case{true, true, true}, Case{false, true, true},
                          Case{false, false, false}}) {
        eq.ShowEq = c.showEq;
        eq.ShowR = c.showR;
        EXPECT_TRUE(Event()) << c.showEq << c.showR;
        EXPECT_EQ(!eq.Loc.empty(), c.locKept) << c.showEq << c.showR;
    }
    eq.ShowTrendline = true;
    EXPECT_TRUE(Event());
    // The new state is remembered per series, which is why the run after it finds nothing to save.
    EXPECT_TRUE(d.LastShowTrendline[0]);
    EXPECT_FALSE(Event());
}

} // namespace
} // namespace pages_test
