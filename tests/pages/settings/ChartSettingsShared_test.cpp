// The title, legend and chart-area sections of Chart Settings on a bar
// layout held by the test: every kind of row reaches the chart's records and
// asks for the postponed save, switches fold and lock their rows, and charts
// read from old files with short lists are padded before any row binds them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "charts/bar/CLO_Bar.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "charts/records/SheetChart.h"
#include "pages/settings/ChartSectionFixture.h"
#include "pages/settings/ChartSettingsAxis.h"
#include "pages/settings/ChartSettingsBar.h"
#include "pages/settings/ChartSettingsBubble.h"
#include "pages/settings/ChartSettingsPage.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"

namespace pages_test {
namespace {

using SharedHook = bool (*)(Blocks::PropertyPage&);

// Builds the title, legend and chart-area sections on a bar chart owned by the test. The rows are
// bound to the chart's own records, so a test can act through a widget or write the record, and
// then run one section's hook to see whether it reports the change and marks the chart for saving.
class SharedSectionsTest : public ChartSectionTest {
protected:
    void SetUp() override
    {
        ChartSectionTest::SetUp();
        // As a loaded chart whose pane saves at its next quiet frame.
        bar.ChartFile = "unused.chart";
        bar.Initialized = true;
    }
    void TearDown() override
    {
        Clear();
        ChartSectionTest::TearDown();
    }
    // Deletes the form before the data that points to its widgets, and leaves the page ready for
    // another Build. References from an earlier Build are invalid afterwards. With nothing built
    // the loop has nothing to do.
    void Clear()
    {
        page.DeletePPGForm();
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
    }
    // The frame's data on chart, with what options asks, and the three
    // shared sections built as the page builds them.
    Blocks::ChartSettingsPPGData& Build(CLO_Base& chart, bool border = true, bool fill = true, bool alpha = true)
    {
        // A test may build more than once, so the previous form and data go first.
        Clear();
        auto* frame = new Blocks::ChartSettingsPPGData("no such sheet");
        frame->Chart = &chart;
        // Legend and layout point into the chart's own details, not to copies. The chart must
        // therefore outlive the form, or Clear must run before the chart goes away.
        frame->ChartLegend = &chart.Details.Legend;
        frame->ChartLayout = &chart.Details.Layout;
        // These options are set before the hooks below run, since they decide which rows the
        // layout section gets.
        frame->ShowChartBorder = border;
        frame->ShowChartFill = fill;
        frame->ShowBkgdAlpha = alpha;
        // Pushed as the base type, the same type that Clear casts back to before it deletes.
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
        page.MakeNewForm(0);
        Blocks::h_InitChartSettingsPPG_Title(page);
        Blocks::h_InitChartSettingsPPG_Legend(page);
        Blocks::h_InitChartSettingsPPG_Layout(page);
        return *frame;
    }
    Blocks::ChartSettingsPPGData& Frame() { return *Blocks::ChartSettingsDataOf(page); }
    // Matches the whole title, including the trailing space of "Legend ". A missing header is
    // recorded as a failure here, and the caller gets null.
    UILib::UIFormCollapserButton* Header(const std::string& title)
    {
        for (UILib::UIFormCollapserButton* header : Frame().Headers)
            if (header->itemName == title)
                return header;
        ADD_FAILURE() << "no header " << title;
        return nullptr;
    }
    // The first sub-group with this label, or null without a failure, so the caller has to check.
    // The cast skips form items of other types.
    UILib::UIFormLabeledCollapserButton* SubGroup(const std::string& label)
    {
        for (auto& item : page.form->items)
            if (auto* b = dynamic_cast<UILib::UIFormLabeledCollapserButton*>(item))
                if (b->label.text == label)
                    return b;
        return nullptr;
    }
    // One run of hook: what it reported, and whether the chart asked to be saved.
    std::pair<bool, bool> Run(SharedHook hook)
    {
        // Clearing the mark first ties the second value of the pair to this run. It is read from
        // bar, so Run suits only sections built on that chart.
        bar.Modified = false;
        const bool reported = hook(page);
        return {reported, bar.Modified};
    }

    CLO_Bar bar{nullptr, 0};
};

// Presses a slider of a set as a drag on it would: the value and its flag.
void Slide(Blocks::LabeledSliderSet& set, const std::string& label, float value, float& bound)
{
    // Labels and change flags run in parallel, so the index of the label is also the index of its
    // flag.
    for (size_t i = 0; i < set.labels.size(); ++i)
        if (set.labels[i] == label) {
            // Writes the value the slider is bound to and then raises its flag, because a hook run
            // has both to go by: the chart's value and the sign of a drag.
            bound = value;
            *set.changeFlags[i] = true;
            return;
        }
    // Reached only when no label matched. Neither a value nor a flag was changed then.
    ADD_FAILURE() << "no slider " << label;
}

void ReleaseSliders(Blocks::LabeledSliderSet& set)
{
    // Lowers all flags of the set, not just the one that was raised, so the next run sees no drag.
    for (auto& flag : set.changeFlags)
        *flag = false;
}

// Clicks a toggle of a B/I/U row; index 0 bold, 1 italic, 2 underline.
void Toggle(Blocks::BIUButtons& biu, size_t index)
{
    // A click both flips the selected state and raises the clicked flag. The flip stays after the
    // release, so the button and the font style agree.
    biu.buttons[index]->selected = !biu.buttons[index]->selected;
    *biu.buttons[index]->clicked = true;
}

void ReleaseToggles(Blocks::BIUButtons& biu)
{
    // Only the click ends here. The selected state is left alone, as it is the new value.
    for (UILib::UIFormSelTextButton* b : biu.buttons)
        *b->clicked = false;
}

TEST_F(SharedSectionsTest, EachRowKindReachesTheChartAndSavesOnce)
{
    struct Case {
        const char* row;
        SharedHook hook;
        // Works the row as the user would; the second undoes the press.
        std::function<void(Blocks::ChartSettingsPPGData&)> act;
        std::function<void(Blocks::ChartSettingsPPGData&)> release;
        // Tells whether the change is in the chart's records. Rows that flip a switch directly in
        // the chart have nothing to prove here and return true.
        std::function<bool()> reached;
    };
    // References to the live records, so the lambdas below see what the hooks have written by the
    // time they are called.
    ChartBase& c = bar.Details;
    LegendOptions& l = c.Legend;
    LayoutOptions& o = c.Layout;
    auto none = [](Blocks::ChartSettingsPPGData&) {};
    // The rows cover the different ways a change arrives: a switch or colour written into the
    // record, a slider with its flag, and a toggle button that the hook itself must carry over to
    // the font.
    const Case cases[] = {
        {"Show Title", &Blocks::h_EventsChartSettingsPPG_Title,
         [&](Blocks::ChartSettingsPPGData&) { c.ShowTitle = !c.ShowTitle; }, none, [&] { return true; }},
        // The Select Color page writes the bound colour; the chip notices.
        {"title Font Color", &Blocks::h_EventsChartSettingsPPG_Title,
         [&](Blocks::ChartSettingsPPGData&) { c.TitleFont.Color = 0x123456; }, none,
         [&] { return c.TitleFont.Color == 0x123456; }},
        {"title Italic", &Blocks::h_EventsChartSettingsPPG_Title,
         [&](Blocks::ChartSettingsPPGData& d) { Toggle(d.TitleBIU, 1); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseToggles(d.TitleBIU); }, [&] { return c.TitleFont.Italic; }},
        {"title Font Size", &Blocks::h_EventsChartSettingsPPG_Title,
         [&](Blocks::ChartSettingsPPGData& d) { Slide(d.TitleFontChip.sliders, "Font Size", 44.0f, c.TitleFont.Size); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.TitleFontChip.sliders); },
         [&] { return c.TitleFont.Size == 44.0f; }},
        {"Show Legend", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData&) { l.Show = !l.Show; }, none, [&] { return true; }},
        {"legend Border Color", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData&) { l.Border.Color = 0xAA0000; }, none,
         [&] { return l.Border.Color == 0xAA0000; }},
        {"legend Line Alpha", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData& d) { Slide(d.LegendBorderChip.sliders, "Line Alpha", 0.25f, l.Border.Alpha); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.LegendBorderChip.sliders); },
         [&] { return l.Border.Alpha == 0.25f; }},
        {"legend Fill Color", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData&) { l.Fill.Color = 0x00BB00; }, none,
         [&] { return l.Fill.Color == 0x00BB00; }},
        {"legend Font Size", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData& d) { Slide(d.LegendFontChip.sliders, "Font Size", 13.0f, l.Font.Size); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.LegendFontChip.sliders); },
         [&] { return l.Font.Size == 13.0f; }},
        {"legend Underline", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData& d) { Toggle(d.LegendBIU, 2); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseToggles(d.LegendBIU); }, [&] { return l.Font.Underline; }},
        {"legend Chip Size", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData& d) { Slide(d.LegendChipSliders, "Chip Size", 3.0f, l.ChipSize); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.LegendChipSliders); },
         [&] { return l.ChipSize == 3.0f; }},
        {"legend Chip Spacing", &Blocks::h_EventsChartSettingsPPG_Legend,
         [&](Blocks::ChartSettingsPPGData& d) { Slide(d.LegendChipSliders, "Chip Spacing", 40.0f, l.ChipSpacing); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.LegendChipSliders); },
         [&] { return l.ChipSpacing == 40.0f; }},
        {"Chart Border", &Blocks::h_EventsChartSettingsPPG_Layout,
         [&](Blocks::ChartSettingsPPGData&) { o.HasChartBorder = !o.HasChartBorder; }, none,
         [&] { return bar.LayoutChanged; }},
        {"chart Line Size", &Blocks::h_EventsChartSettingsPPG_Layout,
         [&](Blocks::ChartSettingsPPGData& d) { Slide(d.ChartBorderChip.sliders, "Line Size", 4.0f, o.ChartBorder.Size); },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.ChartBorderChip.sliders); },
         [&] { return o.ChartBorder.Size == 4.0f; }},
        {"chart Fill Color", &Blocks::h_EventsChartSettingsPPG_Layout,
         [&](Blocks::ChartSettingsPPGData&) { o.ChartFill.Color = 0x0000CC; }, none,
         [&] { return o.ChartFill.Color == 0x0000CC; }},
        {"Background Alpha", &Blocks::h_EventsChartSettingsPPG_Layout,
         [&](Blocks::ChartSettingsPPGData& d) {
             // The value is bound to the alpha of the background fill, and the label must match
             // the slider's own text exactly.
             Slide(d.BkgdFillChip.sliders, "Background Alpha", 0.5f, o.BkgdFill.Alpha);
         },
         [&](Blocks::ChartSettingsPPGData& d) { ReleaseSliders(d.BkgdFillChip.sliders); },
         [&] { return o.BkgdFill.Alpha == 0.5f; }},
    };
    // All rows share one build, so earlier changes stay in place. Each row must therefore end
    // quiet, or the next one would fail its first check.
    Blocks::ChartSettingsPPGData& d = Build(bar);
    for (const Case& k : cases) {
        // Each row goes through three runs: nothing to report before the change, a report and a
        // save mark after it, and nothing again once the press is released.
        EXPECT_EQ(Run(k.hook), std::make_pair(false, false)) << k.row << ": quiet before";
        k.act(d);
        EXPECT_EQ(Run(k.hook), std::make_pair(true, true)) << k.row;
        EXPECT_TRUE(k.reached()) << k.row;
        k.release(d);
        // The flag is lowered by hand, so the Chart Border row can only find it raised by its own
        // run.
        bar.LayoutChanged = false;
        EXPECT_EQ(Run(k.hook), std::make_pair(false, false)) << k.row << ": one frame only";
    }
}

TEST_F(SharedSectionsTest, SwitchesLockTheirSlidersAndFoldTheirRows)
{
    // One switch is off and one on before the build, so the first lock state is checked both ways,
    // without a click.
    bar.Details.Legend.HasBorder = false;
    bar.Details.Layout.HasChartFill = true;
    Blocks::ChartSettingsPPGData& d = Build(bar);
    EXPECT_TRUE(*d.LegendBorderChip.sliders.lock) << "built unticked";
    EXPECT_FALSE(*d.ChartFillChip.sliders.lock) << "built ticked";

    struct Case {
        const char* row;
        // A reference to the chart's own switch. Flipping it through a const Case still changes
        // the chart, since const does not reach through a reference member.
        bool& flag;
        Blocks::ChipWithSliders& chip;
        SharedHook hook;
    };
    const Case cases[] = {
        {"Border", bar.Details.Legend.HasBorder, d.LegendBorderChip, &Blocks::h_EventsChartSettingsPPG_Legend},
        {"Fill", bar.Details.Legend.HasFill, d.LegendFillChip, &Blocks::h_EventsChartSettingsPPG_Legend},
        {"Chart Border", bar.Details.Layout.HasChartBorder, d.ChartBorderChip, &Blocks::h_EventsChartSettingsPPG_Layout},
        {"Chart Fill", bar.Details.Layout.HasChartFill, d.ChartFillChip, &Blocks::h_EventsChartSettingsPPG_Layout},
        {"Background Fill", bar.Details.Layout.HasBkgdFill, d.BkgdFillChip, &Blocks::h_EventsChartSettingsPPG_Layout},
    };
    for (const Case& k : cases) {
        // Two flips test both directions and bring the switch back to its first value.
        for (int flip = 0; flip < 2; ++flip) {
            k.flag = !k.flag;
            EXPECT_EQ(Run(k.hook), std::make_pair(true, true)) << k.row;
            // The lock is the opposite of the switch. The legend border starts off, so the first
            // flip turns it on and unlocks the slider, and the second locks it again.
            EXPECT_EQ(*k.chip.sliders.lock, !k.flag) << k.row;
        }
    }

    // Unticked, the border's rows fold; ticked again they show their values.
    UILib::UIFormCollapserButton* legend = Header("Legend ");
    // The section is opened first, so that the folding seen below comes from the check box and not
    // from a closed header.
    legend->SetState(true, false);
    UILib::UIFormItem* borderSlider = d.LegendBorderChip.sliders.sliders[0];
    for (auto& item : page.form->items)
        if (auto* box = dynamic_cast<UILib::UIFormLabeledCollapserCheckBox*>(item))
            if (box->label.text == "Border")
                box->inner.SetState(false, false);
    EXPECT_TRUE(borderSlider->collapse);
    EXPECT_TRUE(d.LegendBorderChip.chip.item->collapse);

    // Closing the header hides an open sub-group's rows; opening shows them.
    UILib::UIFormLabeledCollapserButton* fonts = SubGroup("Font Options");
    ASSERT_NE(fonts, nullptr);
    EXPECT_TRUE(d.LegendFontChip.chip.item->collapse) << "sub-groups start closed";
    // Opening the sub-group inside an open section shows its rows at once.
    fonts->inner.SetState(true, false);
    EXPECT_FALSE(d.LegendFontChip.chip.item->collapse);
    legend->SetState(false, false);
    EXPECT_TRUE(d.LegendFontChip.chip.item->collapse);
    EXPECT_TRUE(d.LegendFontChip.sliders.sliders[0]->collapse);
    // The sub-group was never closed itself, so opening the header again brings its rows back
    // without another click on it.
    legend->SetState(true, false);
    EXPECT_FALSE(d.LegendFontChip.chip.item->collapse);
    EXPECT_FALSE(d.LegendFontChip.sliders.sliders[0]->collapse);
    // Opening the header must not unfold everything: each row also depends on the switch above it.
    EXPECT_TRUE(borderSlider->collapse) << "still under its unticked switch";

    // The axis section's switches nest the same way: a ticked switch's rows
    // show again when the section opens again.
    AxisOptions axis;
    // This section is built straight into the form, without a chart, so only its folding is tested
    // here.
    Blocks::AxisSectionData section;
    UILib::UIFormCollapserButton* axisHeader = section.MakeSection(page.form, "Axis", axis, "15");
    EXPECT_TRUE(section.LineChip.chip.item->collapse);
    // The second round starts from a section that has been opened and closed once, which is where
    // a lost inner state would show.
    for (int round = 0; round < 2; ++round) {
        axisHeader->SetState(true, false);
        EXPECT_FALSE(section.LineChip.chip.item->collapse) << "round " << round;
        // The title's rows follow their own switch: open the section with ShowTitle off and they
        // stay hidden, with it on they appear.
        EXPECT_EQ(section.AxisTitleChip.chip.item->collapse, !axis.ShowTitle) << "round " << round;
        axisHeader->SetState(false, false);
        EXPECT_TRUE(section.LineChip.chip.item->collapse) << "round " << round;
    }
}

TEST_F(SharedSectionsTest, WithoutBorderFillAndAlphaAPickedBackgroundIsOpaque)
{
    // A value other than 1, so that an alpha that was kept can be told from one that was set to
    // opaque.
    bar.Details.Layout.BkgdFill.Alpha = 0.3f;
    // The order matters: the first round leaves the alpha at 0.3, so the second starts from a
    // translucent background and must raise it to 1.
    for (const bool alpha : {true, false}) {
        // One flag drives all three options, so the second build has neither border nor fill rows
        // for the chart, and no alpha slider.
        Blocks::ChartSettingsPPGData& d = Build(bar, alpha, alpha, alpha);
        std::vector<std::string> labels;
        // Collects the labelled check boxes in form order. The legend's two come first because its
        // section is built before the layout.
        for (auto& item : page.form->items)
            if (auto* box = dynamic_cast<UILib::UIFormLabeledCollapserCheckBox*>(item))
                labels.push_back(box->label.text);
        EXPECT_EQ(labels, alpha ? (std::vector<std::string>{"Border", "Fill", "Chart Border", "Chart Fill",
                                                            "Background Fill"})
                                : (std::vector<std::string>{"Border", "Fill", "Background Fill"}));
        // The slider is missing altogether in the second round, so the user could not raise the
        // alpha there.
        EXPECT_EQ(d.BkgdFillChip.sliders.labels.size(), alpha ? 1u : 0u);
        // Each round picks a colour unlike the one before, otherwise the chip would see no change
        // and the hook would stay quiet.
        bar.Details.Layout.BkgdFill.Color = alpha ? 0x101010 : 0x202020;
        EXPECT_EQ(Run(&Blocks::h_EventsChartSettingsPPG_Layout), std::make_pair(true, true));
        EXPECT_FLOAT_EQ(bar.Details.Layout.BkgdFill.Alpha, alpha ? 0.3f : 1.0f);
    }
}

TEST_F(SharedSectionsTest, ASectionNotBuiltDoesNothing)
{
    // The frame's data is set up as in Build, but no init hook is run, so the form stays empty.
    Clear();
    auto* frame = new Blocks::ChartSettingsPPGData("no such sheet");
    frame->Chart = &bar;
    frame->ChartLegend = &bar.Details.Legend;
    frame->ChartLayout = &bar.Details.Layout;
    page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
    page.MakeNewForm(0);
    // These edits give the hooks something to find in the chart, yet without rows each must return
    // without a report or a save mark.
    bar.Details.ShowTitle = !bar.Details.ShowTitle;
    bar.Details.Layout.HasBkgdFill = true;
    for (SharedHook hook : {&Blocks::h_EventsChartSettingsPPG_Title, &Blocks::h_EventsChartSettingsPPG_Legend,
                            &Blocks::h_EventsChartSettingsPPG_Layout})
        EXPECT_EQ(Run(hook), std::make_pair(false, false));
}

// An old chart file whose lists are shorter than the rows use: every section
// of the page is built, opened and run, and no row reads past a list's end.
TEST_F(SharedSectionsTest, AnOldFileWithShortListsIsPaddedBeforeBinding)
{
    // The lists are empty or hold a single value where the rows use more: one gap of 0.3, one
    // colour and no alpha for the series, one label type. The same text is read below as a bar
    // chart and as a bubble chart.
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("oldcharts") / "old.chart",
                                             R"({"Details":{"Gaps":[0.3],"UseHighlights":[],"ColorHighlights":[],)"
                                             R"("HighlightSlices":[0.2],"Legend":{"Show":true,"Pos":[]}},)"
                                             R"("Data":[{"Name":"A","Colors":[255],"Alphas":[]}],)"
                                             R"("Format":{"ChartPadX":[],"LabelTypes":[2],"FontAlignment":[]}})");
    // Builds the shared sections and then the chart's own, unfolds them all and runs each hook for
    // three frames. The hooks are auto parameters, so one lambda serves both chart kinds.
    auto everySection = [&](CLO_Base& chart, auto init, auto events) {
        Build(chart);
        init(page);
        // Folded rows could hide a bad index, so the headers are opened first and then the
        // sub-groups inside them.
        for (UILib::UIFormCollapserButton* header : Frame().Headers)
            header->SetState(true, false);
        for (auto& item : page.form->items)
            if (auto* group = dynamic_cast<UILib::UIFormLabeledCollapserButton*>(item))
                group->inner.SetState(true, false);
        // Several frames are run, so rows are also visited after the first pass has settled its
        // seen values.
        for (int frame = 0; frame < 3; ++frame) {
            events(page);
            Blocks::h_EventsChartSettingsPPG_Title(page);
            Blocks::h_EventsChartSettingsPPG_Legend(page);
            Blocks::h_EventsChartSettingsPPG_Layout(page);
        }
    };

    Blocks::SheetChart().ReadChartFile<BarChartData, BarChartFormat>(path.string(), bar.Details, bar.Data,
                                                                      bar.Format);
    everySection(bar, &Blocks::h_InitChartSettingsPPG_Bar, &Blocks::h_EventsChartSettingsPPG_Bar);
    EXPECT_GE(bar.Details.Gaps.size(), 2u);
    // Padding adds entries behind the first one and must not replace the whole list with defaults.
    EXPECT_FLOAT_EQ(bar.Details.Gaps[0], 0.3f) << "what the file holds is kept";
    EXPECT_GE(bar.Details.UseHighlights.size(), 2u);
    EXPECT_GE(bar.Details.ColorHighlights.size(), 2u);
    ASSERT_GE(bar.Details.HighlightSlices.size(), 2u);
    EXPECT_FLOAT_EQ(bar.Details.HighlightSlices[0], 0.2f);
    ASSERT_EQ(bar.Data.size(), 1u);
    // Colours grow from one entry to four and alphas from none to four, so both can be used with
    // the same index.
    EXPECT_EQ(bar.Data[0].Colors.size(), 4u);
    EXPECT_EQ(bar.Data[0].Alphas.size(), 4u);
    EXPECT_GE(bar.Format.ChartPadX.size(), 2u);

    // A chart local to this test. It takes the place of bar on the page when everySection calls
    // Build, which clears the bar's form first.
    CLO_BubblePlot plot{nullptr, 0};
    plot.ChartFile = "unused.chart";
    plot.Initialized = true;
    Blocks::SheetChart().ReadChartFile<BubblePlotData, BubblePlotFormat>(path.string(), plot.Details, plot.Data,
                                                                          plot.Format);
    everySection(plot, &Blocks::h_InitChartSettingsPPG_BubblePlot,
                 &Blocks::h_EventsChartSettingsPPG_BubblePlot);
    // One label type was read and at least three are needed. The size is asserted before the first
    // entry is looked at.
    ASSERT_GE(plot.Format.LabelTypes.size(), 3u);
    EXPECT_EQ(plot.Format.LabelTypes[0], 2) << "what the file holds is kept";
    EXPECT_GE(plot.Format.FontAlignment.size(), 2u);
    // The page's data still points to plot, which is destroyed when this body ends and before
    // TearDown runs, so the form and data must go now.
    Clear();
}

} // namespace
} // namespace pages_test
