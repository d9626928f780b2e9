// The bar chart's sections of Chart Settings on a bar layout held by the
// test: what the sections are built on, and what each change does to the
// chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "charts/bar/CLO_Bar.h"
#include "pages/settings/ChartSectionFixture.h"
#include "pages/settings/ChartSettingsBar.h"
#include "pages/settings/ChartSettingsPage.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIFormCollapser.h"

namespace pages_test {
namespace {

// The page's data stack holds plain pointers to data objects the fixture allocates, and the frame
// among them points at the test's own bar. A test calls Build, edits the chart or the page data,
// runs a hook and reads the other side.
class BarSettingsTest : public ChartSectionTest {
protected:
    void SetUp() override
    {
        ChartSectionTest::SetUp();
        // As a loaded chart whose pane saves at its next quiet frame.
        bar.ChartFile = "unused.chart";
        bar.Initialized = true;
        bar.Details.Animation.HasTimeSeries = true;
        // Two series, the second without a name, each with four equal colours, so a test that
        // needs to see an order or a single changed entry sets its own.
        for (const char* name : {"North", ""}) {
            BarChartData record;
            record.Name = name;
            record.Colors = {0x112233, 0x112233, 0x112233, 0x112233};
            bar.Data.push_back(record);
        }
        bar.LegendColors = {0x112233, 0x112233};
    }
    // The form goes before the data its rows were built on. The stack is emptied after the deletes
    // so that the base class's teardown finds no dangling entries.
    void TearDown() override
    {
        page.DeletePPGForm();
        // The entries are void pointers, so each must be cast back to exactly the base type it was
        // pushed as; deleting through void* would run no destructor.
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        ChartSectionTest::TearDown();
    }
    // The frame's data and the bar sections, built as the page does.
    Blocks::ChartSettingsPPGData_Bar& Build()
    {
        // Some tests build twice, so the previous form and data go first. Any reference returned
        // by an earlier Build dangles from here on.
        page.DeletePPGForm();
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        auto* frame = new Blocks::ChartSettingsPPGData("no such sheet");
        // The chart is set by hand, and the frame is pushed before the init hook runs, because the
        // hook builds on the frame's data and adds its headers there.
        frame->Chart = &bar;
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
        page.MakeNewForm(0);
        Blocks::h_InitChartSettingsPPG_Bar(page);
        Blocks::ChartSettingsPPGData_Bar* d = Blocks::BarSettingsDataOf(page);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // Valid only after Build, since the result is dereferenced without a check.
    Blocks::ChartSettingsPPGData& Frame() { return *Blocks::ChartSettingsDataOf(page); }
    // Opens a section as a click on its header does.
    void OpenSection(const std::string& title)
    {
        // A title that matches no header opens nothing and reports nothing, so a misspelt one
        // shows up only in later expectations.
        for (UILib::UIFormCollapserButton* header : Frame().Headers)
            if (header->itemName == title)
                header->SetState(true, false);
    }
    std::vector<std::string> Headings()
    {
        std::vector<std::string> out;
        for (UILib::UIFormCollapserButton* header : Frame().Headers)
            out.push_back(header->itemName);
        return out;
    }
    // One run of the events hook with the Shape section open; whether the
    // chart was marked for saving.
    bool ShapeEvent(Blocks::ChartSettingsPPGData_Bar&)
    {
        OpenSection("Shape");
        // Cleared right before the hook, so the result tells about this run and not about an
        // earlier one.
        bar.Modified = false;
        Blocks::h_EventsChartSettingsPPG_Bar(page);
        return bar.Modified;
    }

    // Being a member of the derived fixture, the chart is destroyed before the page in the base
    // class. TearDown has to drop the form and the data that refer to it while it still exists.
    CLO_Bar bar{nullptr, 0};
};

TEST_F(BarSettingsTest, TheAxisSectionsFollowTheBarDirection)
{
    Build();
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Horizontal Axis", "Vertical Axis", "Grid", "Label", "Shape",
                                                    "Highlight"}));
    Blocks::ChartSettingsPPGData_Bar& vertical = *Blocks::BarSettingsDataOf(page);
    EXPECT_FALSE(vertical.HorizontalAxis.ShowTicks) << "the category axis";
    EXPECT_TRUE(vertical.HorizontalAxis.ShowOrientation);
    EXPECT_TRUE(vertical.VerticalAxis.ShowTicks);
    EXPECT_EQ(vertical.HorizontalAxis.LineChip.sliders.labels.back(), "Right Padding");

    // The arrangement is fixed when the sections are made, so the page is built again, and
    // vertical must not be used after that. The tick rows move with the value axis, from the
    // vertical section to the horizontal one.
    bar.Format.HorizontalBar = true;
    Blocks::ChartSettingsPPGData_Bar& horizontal = Build();
    EXPECT_TRUE(horizontal.HorizontalAxis.ShowTicks) << "the value axis runs across";
    EXPECT_FALSE(horizontal.VerticalAxis.ShowTicks);
    EXPECT_EQ(horizontal.VerticalAxis.LineChip.sliders.labels.back(), "Bottom Padding");

    // Drawn by the GPU renderer: no Shape section, the vertical arrangement.
    bar.VUIDraw = 1;
    // HorizontalBar is still true here, so the vertical arrangement comes from VUIDraw overriding
    // it.
    Blocks::ChartSettingsPPGData_Bar& preview = Build();
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Horizontal Axis", "Vertical Axis", "Grid", "Label", "Highlight"}));
    EXPECT_FALSE(preview.HorizontalAxis.ShowOrientation);
    EXPECT_FALSE(preview.HorizontalArrangement());
}

TEST_F(BarSettingsTest, AClosedAxisOrGridSectionHidesEveryRowItMade)
{
    // The sliders' captions and spacers included, or a closed section
    // leaves them standing between the headers.
    for (const bool axis : {true, false}) {
        UILib::UIForm* form = NewForm();
        // The section's items start at this index with its header, which stays visible when
        // closed, so both counts begin one past it.
        const size_t before = form->items.size();
        AxisOptions options;
        GridOptions grid;
        grid.Type = 1;
        Blocks::AxisSectionData axisSection;
        Blocks::GridLinesSectionData gridSection;
        UILib::UIFormCollapserButton* header = axis ? axisSection.MakeSection(form, "Axis", options, "15")
                                                    : gridSection.MakeSection(form, "Grid", grid, "15");
        ASSERT_FALSE(header->open);
        size_t shown = 0;
        for (size_t i = before + 1; i < form->items.size(); ++i)
            shown += form->items[i]->collapse ? 0 : 1;
        EXPECT_EQ(shown, 0u) << (axis ? "axis" : "grid");
        header->SetState(true, false);
        shown = 0;
        for (size_t i = before + 1; i < form->items.size(); ++i)
            shown += form->items[i]->collapse ? 0 : 1;
        // Without this lower bound, a section that made no rows would pass the check for hidden
        // ones.
        EXPECT_GT(shown, 10u) << (axis ? "axis" : "grid");
    }
}

// Rows bind to single list elements, so these must exist beforehand, and a vector that grew later
// could move them. Padding keeps what is there: with two series, slices {0.5} become {0.5, 0.1},
// and a lone colour is repeated to four.
TEST_F(BarSettingsTest, ShortListsArePaddedBeforeTheRowsBindThem)
{
    bar.Details.Gaps.clear();
    bar.Details.UseHighlights = {1};
    bar.Details.ColorHighlights.clear();
    bar.Details.HighlightSlices = {0.5f};
    bar.Data[0].Colors = {0x445566};
    bar.Data[1].Colors.clear();
    bar.Data[1].Alphas.clear();
    bar.Format.ChartPadX.clear();
    Blocks::ChartSettingsPPGData_Bar& d = Build();
    EXPECT_EQ(bar.Details.Gaps, (std::vector<float>{0.1f, 0.1f}));
    EXPECT_EQ(bar.Details.UseHighlights, (std::vector<int>{1, 1}));
    EXPECT_EQ(bar.Details.ColorHighlights, (std::vector<int>{-1, -1}));
    EXPECT_EQ(bar.Details.HighlightSlices, (std::vector<float>{0.5f, 0.1f}));
    EXPECT_EQ(bar.Data[0].Colors, (std::vector<int>{0x445566, 0x445566, 0x445566, 0x445566}));
    EXPECT_EQ(bar.Data[1].Colors.size(), 4u);
    EXPECT_EQ(bar.Data[1].Alphas.size(), 4u);
    EXPECT_EQ(bar.Format.ChartPadX.size(), 2u);
    // One colour shared by all four entries becomes the bar colour; the series that came without
    // colours starts at -1.
    EXPECT_EQ(d.BarColors, (std::vector<int>{0x445566, -1}));
}

TEST_F(BarSettingsTest, SizeSlidersSwitchAutoFitOffAndAutoFitOn)
{
    Blocks::ChartSettingsPPGData_Bar& d = Build();
    struct Case {
        const char* slider;
        bool autoFitAfter;
    };
    const Case cases[] = {{"Bar Width", false},          {"Minor Gap", false}, {"Major Gap", false},
                          {"Rounding", true},            {"Alpha", true},      {"Bar Reorder Speed (seconds)", true}};
    for (const Case& c : cases) {
        // Captions and change flags run in parallel, so the caption's position gives the flag to
        // raise.
        const auto at = std::find(d.ShapeSliders.labels.begin(), d.ShapeSliders.labels.end(), c.slider);
        ASSERT_NE(at, d.ShapeSliders.labels.end()) << c.slider;
        const size_t index = size_t(at - d.ShapeSliders.labels.begin());
        // Switched on again for each slider, so a size slider earlier in the list cannot decide
        // the result of a later one.
        bar.Format.AutoFit = true;
        *d.ShapeSliders.changeFlags[index] = true;
        EXPECT_TRUE(ShapeEvent(d)) << c.slider;
        *d.ShapeSliders.changeFlags[index] = false;
        EXPECT_EQ(bar.Format.AutoFit, c.autoFitAfter) << c.slider;
    }
    bar.MaxSeriesLength = 3;
    bar.Format.BarSize = 0.9f;
    // The size 0.9 is only a value the refit has to move away from; the exact fitted size is not
    // checked. The press is used up by the first run, as the second one saves nothing.
    d.AutoFitPressed = true;
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_TRUE(bar.Format.AutoFit);
    EXPECT_NE(bar.Format.BarSize, 0.9f) << "refitted to the categories";
    EXPECT_FALSE(ShapeEvent(d)) << "nothing new";
}

TEST_F(BarSettingsTest, ShapeSwitchesReachTheChart)
{
    Blocks::ChartSettingsPPGData_Bar& d = Build();
    d.Grouped = true;
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.Details.GroupType, 1);

    // The two ranges end at different values, so the upper limit tells which one is in use: 12
    // while stacked, 5 when not.
    bar.ValueMin = 1, bar.ValueMax = 5, bar.StackMin = 3, bar.StackMax = 12;
    bar.Format.StackedBar = true;
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.GlobalMax[1], 12);
    bar.Format.StackedBar = false;
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.GlobalMax[1], 5);

    // Bar order: the reorder speed shows only for an order other than None.
    OpenSection("Shape");
    ASSERT_EQ(d.ReorderSpeedItems.size(), 3u);
    EXPECT_TRUE(d.ReorderSpeedItems[1]->collapse);
    d.BarOrderCombo->selected = 2;
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.Format.BarOrder, 2);
    EXPECT_FALSE(d.ReorderSpeedItems[1]->collapse);

    // Without a time series it stays hidden.
    bar.Details.Animation.HasTimeSeries = false;
    // The order of 2 set above lives in the chart and survives the rebuild, so only the missing
    // time series can keep the row hidden. It is checked after opening the section, since opening
    // shows rows.
    Blocks::ChartSettingsPPGData_Bar& still = Build();
    OpenSection("Shape");
    EXPECT_TRUE(still.ReorderSpeedItems[1]->collapse) << "order 2, no time series";
}

TEST_F(BarSettingsTest, BarTypeSwapsChipAndTemplateAndFlipReversesTheColours)
{
    bar.Data[1].ColorMode = 0;
    Blocks::ChartSettingsPPGData_Bar& d = Build();
    OpenSection("Shape");
    EXPECT_FALSE(d.BarColorChips[1].item->collapse);
    EXPECT_TRUE(d.ColorTemplates[1]->collapse);
    d.BarTypeCombos[1]->selected = 3; // Multi
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.Data[1].ColorMode, 3);
    EXPECT_TRUE(d.BarColorChips[1].item->collapse);
    EXPECT_FALSE(d.ColorTemplates[1]->collapse);

    bar.Data[1].Colors = {0x000001, 0x000002, 0x000003, 0x000004};
    // The template gets the same list as the series, leaving the button as the only thing to act
    // on. The legend and the bar colour follow the first entry after the reversal, 0x000004.
    d.ColorTemplates[1]->colors = bar.Data[1].Colors;
    d.ColorTemplates[1]->pressedButton = "Flip";
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.Data[1].Colors, (std::vector<int>{0x000004, 0x000003, 0x000002, 0x000001}));
    EXPECT_EQ(bar.LegendColors[1], 0x000004);
    EXPECT_EQ(d.BarColors[1], 0x000004);
}

TEST_F(BarSettingsTest, ABarColourSetsAllFourColoursOnlyUnderItsColourPage)
{
    bar.Data[0].ColorMode = 0;
    Blocks::ChartSettingsPPGData_Bar& d = Build();
    Blocks::PropertyPage& listed = ppgm().AddPPG("Chart Settings", true, {0, 0}, {300, 600});
    listed.stringValues = {"recorded"};
    // The fixture's page is not in the manager's list, so it borrows the index of a listed one to
    // have a place there. The colour page added later then lies above it.
    page.index = listed.index;
    d.BarColors[0] = 0xABCDEF;
    // The new bar colour alone is not taken: the series keeps 0x112233 until a Select Color page
    // is open.
    EXPECT_FALSE(ShapeEvent(d)) << "no Select Color page above it";
    EXPECT_EQ(bar.Data[0].Colors[1], 0x112233);

    Record record;
    AddRecordedPage("Select Color", {400, 0}, {200, 200}, record);
    d.BarColors[0] = 0x123456;
    EXPECT_TRUE(ShapeEvent(d));
    EXPECT_EQ(bar.Data[0].Colors, (std::vector<int>{0x123456, 0x123456, 0x123456, 0x123456}));
    EXPECT_EQ(bar.LegendColors[0], 0x123456);
}

TEST_F(BarSettingsTest, UpdateChartTakesColoursMadeElsewhere)
{
    Blocks::ChartSettingsPPGData_Bar& d = Build();
    // The chart's colours change behind the page's back, so its three copies have to be refreshed:
    // the template, the series colours and the bar colour, which takes the first entry. An
    // outdated bar colour would otherwise look like an edit once a colour page is open.
    bar.Data[0].Colors = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
    // A command the hook does not handle returns 0, a handled one 1.
    EXPECT_EQ(Blocks::h_UpdateChartSettingsPPG_Bar(page, "DataChange", {}), 0);
    EXPECT_EQ(Blocks::h_UpdateChartSettingsPPG_Bar(page, "UpdateChart", {"x", "y"}), 1);
    EXPECT_EQ(d.ColorTemplates[0]->colors, bar.Data[0].Colors);
    EXPECT_EQ(d.SeriesColors[0], bar.Data[0].Colors);
    EXPECT_EQ(d.BarColors[0], 0x0000FF);
}

} // namespace
} // namespace pages_test
