// The line and pie sections of Chart Settings over real layouts: what they
// build, which edits they apply and save, and the legend colour of a line
// series following the marker colour edited last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/line/CLO_LinePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "pages/settings/ChartSectionFixture.h"
#include "pages/settings/ChartSettingsLinePie.h"
#include "pages/settings/ChartSettingsPage.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

class LinePieSectionTest : public ChartSectionTest {
protected:
    // The page's shared data pointing at layout, then the section built.
    template <class Data>
    Data& Build(CLO_Base& layout, void (*init)(Blocks::PropertyPage&))
    {
        NewForm();
        layout.ChartFile = "unused.chart";
        layout.Initialized = true;
        auto* shared = new Blocks::ChartSettingsPPGData("");
        shared->Chart = &layout;
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(shared));
        init(page);
        return *dynamic_cast<Data*>(static_cast<Blocks::ChartSettingsPPGData_Base*>(page.dataStack.back()));
    }
    Blocks::ChartSettingsPPGData& Shared()
    {
        return *static_cast<Blocks::ChartSettingsPPGData*>(
            static_cast<Blocks::ChartSettingsPPGData_Base*>(page.dataStack.front()));
    }
    std::vector<std::string> HeaderTitles()
    {
        std::vector<std::string> titles;
        for (const UILib::UIFormCollapserButton* h : Shared().Headers)
            titles.push_back(h->itemName);
        return titles;
    }
    void Open(const std::string& title, bool open = true)
    {
        for (UILib::UIFormCollapserButton* h : Shared().Headers)
            if (h->itemName == title)
                h->SetState(open, false);
    }
    // One frame of the section's events; whether it reported and whether it saved.
    template <class Events>
    std::pair<bool, bool> Run(CLO_Base& layout, Events events)
    {
        layout.Modified = false;
        const bool reported = events(page);
        return {reported, layout.Modified};
    }
    void TearDown() override
    {
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        ChartSectionTest::TearDown();
    }
};

TEST(LinePieSectionKinds, TheLineAndPieRowsCarryTheirSections)
{
    const Blocks::ChartSettingsKind* line = Blocks::FindChartSettingsKind("Canvas", "LinePlot");
    const Blocks::ChartSettingsKind* pie = Blocks::FindChartSettingsKind("Chart", "Pie");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(line->init, &Blocks::h_InitChartSettingsPPG_LinePlot);
    EXPECT_EQ(line->events, &Blocks::h_EventsChartSettingsPPG_LinePlot);
    EXPECT_EQ(pie->init, &Blocks::h_InitChartSettingsPPG_Pie);
    EXPECT_EQ(pie->events, &Blocks::h_EventsChartSettingsPPG_Pie);
}

TEST_F(LinePieSectionTest, TheLineSectionBuildsItsTenHeadersAndNamesUnnamedSeries)
{
    CLO_LinePlot line(nullptr, 0);
    line.Data.resize(2);
    line.Series.resize(2);
    line.Series[0].Name = "Alpha";
    line.Format.LabelTypes = {2};
    line.Format.ChartPadX.clear();
    auto& d = Build<Blocks::ChartSettingsPPGData_LinePlot>(line, &Blocks::h_InitChartSettingsPPG_LinePlot);
    ASSERT_EQ(d.LineLayout, &line);
    EXPECT_EQ(HeaderTitles(), (std::vector<std::string>{"Data Label", "End Label", "Marker", "End Marker", "Line",
                                                        "Fill", "X Axis", "Y Axis", "X Grid", "Y Grid"}));
    EXPECT_EQ(line.Format.LabelTypes, (std::vector<int>{2, 0})) << "padded to two label kinds";
    EXPECT_EQ(line.Format.ChartPadX.size(), 2u);
    EXPECT_EQ(line.Data[0].Fill.size(), 2u) << "the fill rows bind to a list that keeps its place";
    EXPECT_TRUE(*d.DataLabelOpen);
    EXPECT_FALSE(*d.MarkerOpen);
    int alpha = 0, unnamed = 0;
    for (const UILib::UIFormItem* item : page.form->items)
        if (item->kind == UILib::UIFormKindHeader) {
            const std::string& text = static_cast<const UILib::UIFormHeader*>(item)->text;
            alpha += text == "Alpha";
            unnamed += text == "Series2";
        }
    EXPECT_EQ(alpha, 4) << "in the marker, end-marker, line and fill sections";
    EXPECT_EQ(unnamed, 4);
    EXPECT_EQ(Run(line, Blocks::h_EventsChartSettingsPPG_LinePlot), std::make_pair(false, false)) << "nothing edited";
}

TEST_F(LinePieSectionTest, LineEditsAreAppliedAndSaved)
{
    CLO_LinePlot line(nullptr, 0);
    line.Data.resize(2);
    line.Series.resize(2);
    line.LegendColors = {0x010101, 0x020202};
    line.Format.PrimaryFont.Bold = true;
    auto& d = Build<Blocks::ChartSettingsPPGData_LinePlot>(line, &Blocks::h_InitChartSettingsPPG_LinePlot);
    const auto events = &Blocks::h_EventsChartSettingsPPG_LinePlot;

    // The data labels' one font: the whole primary record goes to the secondary.
    line.Format.PrimaryFont.Color = 0x336699;
    EXPECT_EQ(Run(line, events), std::make_pair(true, true));
    EXPECT_EQ(line.Format.SecondaryFont.Color, 0x336699);
    EXPECT_TRUE(line.Format.SecondaryFont.Bold);
    EXPECT_EQ(line.Format.SecondaryFont.Size, line.Format.PrimaryFont.Size);

    // A marker shape picked in the second series' combo.
    Open("Marker");
    d.MarkerShapeCombos[1]->selected = 3;
    EXPECT_EQ(Run(line, events).second, true);
    EXPECT_EQ(line.Data[1].Marker.Shape, 3);
    EXPECT_EQ(Run(line, events), std::make_pair(false, false)) << "taken once";

    // Marker and end marker of a series in two colours: the chip reports the
    // new colour in one frame, the legend takes it in the next. The legend
    // follows the one edited last and then stays, with no save every frame.
    Open("End Marker");
    line.Data[0].Marker.Color = 0x111111;
    EXPECT_EQ(Run(line, events), std::make_pair(true, true)) << "the chip shows the colour";
    EXPECT_EQ(line.LegendColors[0], 0x010101);
    EXPECT_EQ(Run(line, events).second, true);
    EXPECT_EQ(line.LegendColors[0], 0x111111);
    line.Data[0].DR_Marker.Color = 0x222222;
    Run(line, events);
    EXPECT_EQ(Run(line, events).second, true);
    EXPECT_EQ(line.LegendColors[0], 0x222222);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Run(line, events).second, false) << frame;
    EXPECT_EQ(line.LegendColors[0], 0x222222);
    line.Data[0].Marker.Color = 0x333333;
    Run(line, events);
    Run(line, events);
    EXPECT_EQ(line.LegendColors[0], 0x333333);
    EXPECT_EQ(Run(line, events).second, false);

    // "Show Line" unticked, a fill type picked.
    Open("Line");
    line.Data[1].HasLine = false;
    EXPECT_EQ(Run(line, events).second, true);
    Open("Fill");
    d.FillTypeCombos[0]->selected = 2;
    EXPECT_EQ(Run(line, events).second, true);
    EXPECT_EQ(line.Data[0].FillType, 2);

    // The chart lost a series since the page was built: nothing reads past it.
    line.Data.resize(1);
    line.Data[0].Marker.Color = 0x444444;
    Run(line, events);
    EXPECT_EQ(Run(line, events).second, true);
    EXPECT_EQ(line.LegendColors[0], 0x444444);
}

TEST_F(LinePieSectionTest, PieSelectionsApplyOneAFrameAndHighlightSpreadEditsItsOwnGap)
{
    CLO_Pie pie(nullptr, 0);
    pie.Details.Gaps = {0.1f};
    pie.Details.ColorHighlights = {0xFF0000};
    auto& d = Build<Blocks::ChartSettingsPPGData_Pie>(pie, &Blocks::h_InitChartSettingsPPG_Pie);
    ASSERT_EQ(d.PieLayout, &pie);
    EXPECT_EQ(HeaderTitles(), (std::vector<std::string>{"Shape ", "Highlight", "Text ", "Font ", "Line "}));
    ASSERT_EQ(pie.Details.Gaps.size(), 3u) << "one spread per highlight slot after the overall one";
    ASSERT_EQ(pie.Details.ColorHighlights.size(), 2u);
    const auto events = &Blocks::h_EventsChartSettingsPPG_Pie;
    EXPECT_EQ(Run(pie, events), std::make_pair(false, false));

    // Two picks in one frame: the label kind now, the separator next frame.
    *d.PrimarySel = 2;
    *d.SecondSepSel = 5;
    EXPECT_EQ(Run(pie, events).second, true);
    EXPECT_EQ(pie.Format.LabelTypes[0], 2);
    EXPECT_EQ(pie.Format.SecondarySep, 1);
    EXPECT_EQ(Run(pie, events).second, true);
    EXPECT_EQ(pie.Format.SecondarySep, 5);
    EXPECT_EQ(Run(pie, events).second, false);

    // The first highlight slot's "Spread" is bound to gap 1, never gap 0.
    const std::vector<UILib::UIFormLabeledSlider*>& spread = d.Highlights[0]->sliders.sliders;
    ASSERT_EQ(spread.size(), 2u);
    EXPECT_EQ(d.Highlights[0]->sliders.labels, (std::vector<std::string>{"Slice", "Spread"}));
    EXPECT_EQ(spread[1]->slider.value, &pie.Details.Gaps[1]);
    EXPECT_EQ(d.Highlights[1]->sliders.sliders[1]->slider.value, &pie.Details.Gaps[2]);
    EXPECT_EQ(d.ShapeSliders.sliders.back()->slider.value, &pie.Details.Gaps[0]);
    EXPECT_EQ(d.Highlights[0]->label, "Highlight 1");

    // "Show Line" alone saves, even with the line section closed but the text one open.
    pie.Format.ShowLine = !pie.Format.ShowLine;
    EXPECT_EQ(Run(pie, events), std::make_pair(true, true));
    // With "Text " and "Line " closed the leader line is not looked at.
    Open("Text ", false);
    pie.Format.ShowLine = !pie.Format.ShowLine;
    EXPECT_EQ(Run(pie, events).second, false);
}

} // namespace
} // namespace pages_test
