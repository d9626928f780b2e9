// The scatter chart's sections of Chart Settings on a scatter layout held by
// the test: what each change does to the chart, what the drawer is told to
// redo, and when the chart is saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/scatter/CLO_ScatterPlot.h"
#include "charts/records/SheetChart.h"
#include "pages/settings/ChartSectionFixture.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/settings/ChartSettingsScatter.h"
#include "support/TestEnv.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

// Runs the scatter sections without a sheet or a pane. Build puts the chart's data on the page's
// stack and makes the form. A test then changes a widget or the chart itself, and Event runs the
// hook once, leaving its answers in handled and redo.
class ScatterSettingsTest : public ChartSectionTest {
protected:
    void SetUp() override
    {
        ChartSectionTest::SetUp();
        plot.ChartFile = (tarvo::test::ScratchDir("scattersettings") / "Scatter1.chart").string();
        plot.PaneName = "Scatter1";
        plot.Initialized = true;
        // Two equal series, the second without a name. Shape 1 is the circle from which the marker
        // test starts.
        for (const char* name : {"Heights", ""}) {
            ScatterPlotData record;
            record.Name = name;
            record.Marker.Shape = 1;
            record.Marker.Color = 0x102030;
            plot.Data.push_back(record);
        }
        // One legend colour for each series, equal to its marker colour, so a fresh build has no
        // difference to report.
        plot.LegendColors = {0x102030, 0x102030};
    }
    void TearDown() override
    {
        // The form goes first, because the section data holds pointers to its widgets. The base
        // fixture is torn down last, since the page is still needed here.
        page.DeletePPGForm();
        // The stack holds void pointers. Each entry is cast back to the base type it was pushed
        // as, so that delete has a type to work with.
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        ChartSectionTest::TearDown();
    }
    // Makes the frame's data for the chart, which may be null, then an empty form, and lets the
    // scatter hook fill it. The returned data belongs to the page's stack and lives until the
    // stack's entries are deleted.
    Blocks::ChartSettingsPPGData_ScatterPlot& Build(CLO_Base* chart)
    {
        auto* frame = new Blocks::ChartSettingsPPGData("no such sheet");
        frame->Chart = chart;
        // The cast to the base comes before the pointer turns into void, because the readers of
        // the stack cast back to that base. A derived pointer stored as it is could have another
        // address.
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
        page.MakeNewForm(0);
        Blocks::h_InitChartSettingsPPG_ScatterPlot(page);
        Blocks::ChartSettingsPPGData_ScatterPlot* d = Blocks::ScatterSettingsDataOf(page);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    Blocks::ChartSettingsPPGData_ScatterPlot& Build() { return Build(&plot); }
    // The section titles in the order the frame's data keeps them, whether the sections are open
    // or folded.
    std::vector<std::string> Headings()
    {
        std::vector<std::string> out;
        for (UILib::UIFormCollapserButton* header : Blocks::ChartSettingsDataOf(page)->Headers)
            out.push_back(header->itemName);
        return out;
    }
    // Unfolds the section with exactly this title. A title that matches none changes nothing, so a
    // misspelt one shows only in the checks that follow.
    void OpenSection(const std::string& title)
    {
        for (UILib::UIFormCollapserButton* header : Blocks::ChartSettingsDataOf(page)->Headers)
            if (header->itemName == title)
                header->SetState(true, false);
    }
    // One run of the events hook, from a drawer that took every earlier
    // request; whether the chart was marked for saving.
    bool Event()
    {
        // Both the save mark and the drawer's requests are cleared first, so what is read
        // afterwards comes from this run alone.
        plot.Modified = false;
        plot.SetGraphicsChanges({});
        handled = Blocks::h_EventsChartSettingsPPG_ScatterPlot(page);
        plot.GetGraphicsChanges(redo);
        return plot.Modified;
    }

    CLO_ScatterPlot plot{nullptr, 0};
    // What the hook returned. It can be true while the chart is not marked for saving, as when a
    // chip has only noticed a new colour.
    bool handled = false;
    CLO_ScatterPlot::ChartChanges redo;
};

TEST_F(ScatterSettingsTest, SectionsListsAndShortRecordsArePreparedBeforeBinding)
{
    // One label type where three are used, no font alignment, and no fill for the second series.
    plot.Format.LabelTypes = {2};
    plot.Format.FontAlignment.clear();
    plot.Data[1].Fill.clear();
    Blocks::ChartSettingsPPGData_ScatterPlot& d = Build();
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Data Label", "Marker", "Line", "Fill", "X Axis", "Y Axis",
                                                    "X Grid", "Y Grid", "Trendline"}));
    // Each per-series list of the section must have an entry for both series, as the rows are
    // indexed by series number.
    for (size_t size : {d.MarkerShapeSeen.size(), d.MarkerChips.size(), d.MarkerShapeCombos.size(),
                        d.HasLineSeen.size(), d.LineChips.size(), d.FillTypeCombos.size(), d.ShowEqSeen.size(),
                        d.UseNullsSeen.size(), d.TrendlineChips.size(), d.EquationFontStyles.size()})
        EXPECT_EQ(size, 2u);
    // Padding appends zeros and keeps what was there: {2} becomes {2, 0, 0}. The combo for the
    // primary text therefore starts at 2.
    EXPECT_EQ(plot.Format.LabelTypes, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(plot.Format.FontAlignment.size(), 2u);
    ASSERT_EQ(plot.Data[1].Fill.size(), 1u);
    EXPECT_EQ(d.PrimaryTextSeen, 2);
    EXPECT_EQ(d.PrimaryTextCombo->selected, 2);
    EXPECT_TRUE(*d.DataLabelOpen) << "the data labels start open";
    for (bool* open : {d.MarkerOpen, d.LineOpen, d.FillOpen, d.TrendlineOpen})
        EXPECT_FALSE(*open);
    // Nothing differs from what was read: nothing happens.
    EXPECT_FALSE(Event());
    EXPECT_FALSE(handled);

    // A chart without series keeps the headers with nothing under them.
    page.DeletePPGForm();
    // The same clean-up order as in TearDown. From here on d refers to deleted data, so the rest
    // of the test uses only the result of the second Build.
    for (void* entry : page.dataStack)
        delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
    page.dataStack.clear();
    plot.Data.clear();
    Blocks::ChartSettingsPPGData_ScatterPlot& empty = Build();
    EXPECT_EQ(Headings().size(), 9u);
    EXPECT_EQ(empty.SeriesCount(), 0u);
    OpenSection("Marker");
    // With no series, even an open section has no row to compare.
    EXPECT_FALSE(Event());
}

TEST_F(ScatterSettingsTest, AChartInNoPaneGetsANoteAndBindsNothing)
{
    Blocks::ChartSettingsPPGData_ScatterPlot& d = Build(nullptr);
    EXPECT_EQ(d.Layout, nullptr);
    // Without a layout the two axis and two grid sections are left out, so five of the nine
    // headings remain.
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Data Label", "Marker", "Line", "Fill", "Trendline"}));
    size_t notes = 0;
    for (UILib::UIFormItem* item : page.form->items)
        if (auto* text = dynamic_cast<UILib::UIFormText*>(item))
            notes += text->text.find("shown in no pane") != std::string::npos;
    // One note for each of the five headings.
    EXPECT_EQ(notes, 5u);
    // The events hook must cope with the missing chart too and report nothing.
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_ScatterPlot(page));

    // The 3-D chart's row has no own section: its layout is not this one.
    const Blocks::ChartSettingsKind* flat = Blocks::FindChartSettingsKind("Canvas", "ScatterPlot");
    const Blocks::ChartSettingsKind* deep = Blocks::FindChartSettingsKind("Canvas", "ScatterPlot3D");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(flat->init, &Blocks::h_InitChartSettingsPPG_ScatterPlot);
    EXPECT_EQ(flat->events, &Blocks::h_EventsChartSettingsPPG_ScatterPlot);
    EXPECT_EQ(deep->init, nullptr);
    EXPECT_TRUE(deep->title && deep->legend && deep->layout);
}

TEST_F(ScatterSettingsTest, DataLabelChangesApplyOnePerFrameInRowOrder)
{
    Blocks::ChartSettingsPPGData_ScatterPlot& d = Build();
    // Three combos and one switch are changed before any frame runs. Each run applies the first
    // difference it finds and leaves the others for later runs.
    d.PositionCombo->selected = 4;
    d.SecondText2Combo->selected = 3;
    d.PrimarySepCombo->selected = 5;
    // The switch is written straight to the chart, so what lags behind here is ReverseSeen, not
    // the chart's own value.
    plot.Format.Reverse = true;
    const int* order[] = {&plot.Format.DataLabelPos, &plot.Format.LabelTypes[2], &plot.Format.PrimarySep};
    const int want[] = {4, 3, 5};
    for (size_t frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(Event()) << frame;
        EXPECT_TRUE(redo.LabelsChanged);
        // After run 0 only the position has arrived, after run 1 also the third label type, and
        // after run 2 the separator as well.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(*order[k] == want[k], k <= frame) << frame << " " << k;
    }
    // The three combos used up three runs, so the switch is noticed in the fourth.
    EXPECT_FALSE(d.ReverseSeen);
    EXPECT_TRUE(Event());
    EXPECT_TRUE(d.ReverseSeen);
    EXPECT_FALSE(Event());
    EXPECT_FALSE(redo.LabelsChanged);

    // A folded section is not looked at.
    Blocks::ChartSettingsDataOf(page)->Headers[0]->SetState(false, false);
    d.PositionCombo->selected = 1;
    // The combo now says 1 but the chart keeps 4, because the section is closed.
    EXPECT_FALSE(Event());
    EXPECT_EQ(plot.Format.DataLabelPos, 4);
}

TEST_F(ScatterSettingsTest, OnlyLeavingOrReachingNoneAsksForNewShapesOrFills)
{
    Blocks::ChartSettingsPPGData_ScatterPlot& d = Build();
    OpenSection("Marker");
    OpenSection("Fill");
    struct Case {
        int to;
        bool flag;
    };
    // Circle to Square, to None, back to Triangle.
    for (const Case& c : {Case{2, false}, Case{0, true}, Case{3, true}}) {
        d.MarkerShapeCombos[1]->selected = c.to;
        EXPECT_TRUE(Event()) << c.to;
        EXPECT_EQ(plot.Data[1].Marker.Shape, c.to);
        EXPECT_EQ(redo.MarkersChanged, c.flag) << c.to;
        EXPECT_FALSE(redo.FillsChanged);
    }
    // The same rule for fills, starting from none: 0 to 1 is flagged, 1 to 2 is not, 2 to 0 is.
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, true}}) {
        d.FillTypeCombos[0]->selected = c.to;
        EXPECT_TRUE(Event()) << c.to;
        EXPECT_EQ(plot.Data[0].FillType, c.to);
        EXPECT_EQ(redo.FillsChanged, c.flag) << c.to;
        EXPECT_FALSE(redo.MarkersChanged);
    }
    EXPECT_FALSE(Event());

    // A marker colour (as the colour picker writes it) is seen by its chip
    // first and reaches the legend in the next frame, which saves it.
    plot.Data[0].Marker.Color = 0xAA0000;
    // The first run returns handled while the legend still has the old colour, so only handled is
    // checked here.
    Event();
    EXPECT_TRUE(handled);
    EXPECT_EQ(plot.LegendColors[0], 0x102030);
    EXPECT_TRUE(Event());
    EXPECT_EQ(plot.LegendColors[0], 0xAA0000);
    // The other series had the same colour before, which shows that the legend is updated by
    // series and not by matching colours.
    EXPECT_EQ(plot.LegendColors[1], 0x102030);
    EXPECT_FALSE(Event());
    EXPECT_FALSE(handled);

    // Showing a line asks for lines, once.
    OpenSection("Line");
    plot.Data[1].HasLine = true;
    EXPECT_TRUE(Event());
    EXPECT_TRUE(redo.LinesChanged);
    EXPECT_FALSE(Event());

    // A drawer request not yet taken survives a settings change.
    plot.SetGraphicsChanges({true});
    plot.Modified = false;
    d.MarkerShapeCombos[0]->selected = 2;
    // The hook is called directly, because Event would clear the waiting request before the run.
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_ScatterPlot(page));
    plot.GetGraphicsChanges(redo);
    EXPECT_TRUE(redo.DataChanged);
}

TEST_F(ScatterSettingsTest, TrendlineSwitchesAndIncludeNullsSavingAtOnce)
{
    Blocks::ChartSettingsPPGData_ScatterPlot& d = Build();
    OpenSection("Trendline");
    EquationOptions& eq = plot.Data[0].EQOptions;
    // The location must hold something at the start, or its clearing in the last step could not be
    // seen.
    eq.Loc = {0.3f, 0.4f};
    struct Case {
        bool showEq, showR;
        bool locKept;
    };
    // Equation on, R-squared on, equation off (kept), R-squared off (cleared).
    for (const Case& c : {Case{true, false, true}, Case{true, true, true}, Case{false, true, true},
                          Case{false, false, false}}) {
        eq.ShowEq = c.showEq;
        eq.ShowR = c.showR;
        EXPECT_TRUE(Event()) << c.showEq << c.showR;
        EXPECT_TRUE(redo.EquationChanged);
        EXPECT_EQ(!eq.Loc.empty(), c.locKept) << c.showEq << c.showR;
    }
    eq.ShowTrendline = true;
    EXPECT_TRUE(Event());
    EXPECT_TRUE(redo.TrendlineChanged);
    EXPECT_TRUE(d.ShowTrendlineSeen[0]);
    EXPECT_FALSE(Event());
    EXPECT_FALSE(std::filesystem::exists(plot.ChartFile)) << "other edits only mark the chart";

    // "Include Nulls" writes the chart file in the same frame and refits it;
    // the later series are not looked at in that frame.
    plot.Data[1].EQOptions.UseNulls = true;
    // Series 1 differs in two switches as well, to show that the run ends at series 0.
    plot.Data[1].EQOptions.ShowTrendline = true;
    plot.Data[0].EQOptions.UseNulls = true;
    plot.Modified = false;
    {
        tarvo::test::StdoutCapture quiet;
        EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_ScatterPlot(page));
    }
    // The file is already written in this run, so no later save is asked for.
    EXPECT_FALSE(plot.Modified);
    ChartBase details;
    std::vector<ScatterPlotData> saved;
    ScatterPlotFormat format;
    // Reads the file back into fresh records, so the checks below concern what was written and not
    // what the test's chart holds in memory.
    Blocks::SheetChart().ReadChartFile(plot.ChartFile, details, saved, format);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(saved[0].EQOptions.UseNulls);
    EXPECT_TRUE(saved[0].EQOptions.ShowTrendline);
    EXPECT_TRUE(d.UseNullsSeen[0]);
    // Series 1 keeps its old seen values, so its two switches still count as differences for a
    // later run.
    EXPECT_FALSE(d.UseNullsSeen[1]);
    EXPECT_FALSE(d.ShowTrendlineSeen[1]);
}

} // namespace
} // namespace pages_test
