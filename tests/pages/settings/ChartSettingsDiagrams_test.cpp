// The Venn and word-cloud sections of Chart Settings over real chart
// layouts: what each edit writes into the chart's records, that a frame
// applies one data-label change, that a closed section looks at nothing, the
// padding of short format lists, and the note for a chart in no pane.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/settings/ChartSectionFixture.h"
#include "charts/venn/CLO_Venn.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "pages/settings/ChartSettingsDiagrams.h"
#include "sheets/tiles/SConfig.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

// Drives the Venn and word-cloud sections frame by frame, each call of an events function standing
// for one frame. The fixture stacks two entries on the page: the shared data that names the chart
// and holds the headers, and above it the section that init pushes. Tests then change either the
// chart's own record or a control's state, run a frame, and check three things together: the
// reported result, the stored value and the layout's Modified flag. Headers have to be opened
// before an edit counts, and flags that a control would raise for one frame are lowered by hand.
class DiagramSectionTest : public ChartSectionTest {
protected:
    // A chart in a pane that saves itself at its next quiet frame.
    template <class Layout>
    void Loaded(Layout& layout)
    {
        layout.ChartFile = "diagram.chart";
        layout.Initialized = true;
        layout.PaneID = 0;
    }
    // The page's shared data (over chart, null: shown in no pane) and the section.
    template <class Section>
    Section& Build(CLO_Base* chart, void (*init)(Blocks::PropertyPage&))
    {
        NewForm();
        auto* shared = new Blocks::ChartSettingsPPGData("");
        shared->Chart = chart;
        // The stack holds void pointers, so the pointer is converted to the common base before it
        // is pushed. Every reader casts back to that same base, and the two casts have to match
        // for the address to stay right.
        page.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(shared));
        init(page);
        // One entry for the shared data plus one pushed by init, so back() below is the section.
        // EXPECT is used because a fatal ASSERT only compiles in a function returning void.
        EXPECT_EQ(page.dataStack.size(), 2u);
        return *static_cast<Section*>(static_cast<Blocks::ChartSettingsPPGData_Base*>(page.dataStack.back()));
    }
    std::vector<UILib::UIFormCollapserButton*>& Headers() { return Blocks::ChartSettingsDataOf(page)->Headers; }
    void SetAll(bool open)
    {
        for (UILib::UIFormCollapserButton* h : Headers())
            h->SetState(open, false);
    }
    void OpenAll() { SetAll(true); }
    void TearDown() override
    {
        // Clearing the stack after the deletes matters because this also runs in the middle of a
        // test, which then builds a new section on the same page.
        for (void* entry : page.dataStack)
            delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
        page.dataStack.clear();
        ChartSectionTest::TearDown();
    }
    Blocks::ChartSConfig config = [] {
        Blocks::ChartSConfig c;
        c.Name = "Diagram";
        return c;
    }();
};

TEST_F(DiagramSectionTest, VennFontEditsKeepTheSecondaryFontEqualAndAreSaved)
{
    CLO_Venn venn(&config, 0);
    Loaded(venn);
    auto& d = Build<Blocks::ChartSettingsPPGData_Venn>(&venn, &Blocks::h_InitChartSettingsPPG_Venn);
    EXPECT_EQ(Headers().size(), 2u);
    OpenAll();
    VennFormat& format = venn.Format;
    // The section works on the chart's own record, not a copy. That is why the cases below can
    // write into format and have the section find the edit.
    ASSERT_EQ(d.Format, &format);
    // This order gives the flag indices used below: changeFlags[0] is the size and changeFlags[1]
    // the alignment.
    ASSERT_EQ(d.FontChip.sliders.sliders.size(), 3u) << "size, alignment, shift";
    ASSERT_EQ(d.FontStyle.buttons.size(), 3u);
    // The cases reach the section in three ways. Size and alignment store the value and raise a
    // slider flag. Colour raises no flag, so the section has to notice the changed value itself.
    // Bold touches only the button, and the section must write PrimaryFont.Bold. Each reset lowers
    // the flag, or the next case would pass on the old one.
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<void()> reset;
    } cases[] = {
        {"size",
         [&] {
             format.PrimaryFont.Size = 42.0f;
             *d.FontChip.sliders.changeFlags[0] = true;
         },
         [&] { *d.FontChip.sliders.changeFlags[0] = false; }},
        {"colour", [&] { format.PrimaryFont.Color = 0x123456; }, [] {}},
        {"bold",
         [&] {
             d.FontStyle.buttons[0]->selected = true;
             *d.FontStyle.buttons[0]->clicked = true;
         },
         [&] { *d.FontStyle.buttons[0]->clicked = false; }},
        {"alignment",
         [&] {
             format.FontAlignment[0] = 0.1f;
             *d.FontChip.sliders.changeFlags[1] = true;
         },
         [&] { *d.FontChip.sliders.changeFlags[1] = false; }},
    };
    for (const Case& c : cases) {
        venn.Modified = false;
        c.edit();
        EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page)) << c.what;
        // Whole records are compared, so a copy of just the edited field would not do. The
        // alignment case alters neither font; there the Modified check carries the proof.
        EXPECT_EQ(format.SecondaryFont, format.PrimaryFont) << c.what;
        EXPECT_TRUE(venn.Modified) << c.what;
        c.reset();
    }
    EXPECT_EQ(format.PrimaryFont.Size, 42.0f);
    EXPECT_EQ(format.PrimaryFont.Color, 0x123456);
    EXPECT_TRUE(format.PrimaryFont.Bold);
    EXPECT_EQ(format.FontAlignment[1], 0.6f) << "the vertical alignment is not shown";
    // With all flags lowered and the new colour already taken in, a further frame must stay quiet,
    // or the chart would be marked for saving on every frame.
    venn.Modified = false;
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_Venn(page)) << "no edit";
    EXPECT_FALSE(venn.Modified);
}

TEST_F(DiagramSectionTest, VennAppliesOneLabelChangePerFrameAndRotatesOncePerClick)
{
    CLO_Venn venn(&config, 0);
    Loaded(venn);
    venn.RegionValues.assign(7, 1); // three sets, every region filled
    auto& d = Build<Blocks::ChartSettingsPPGData_Venn>(&venn, &Blocks::h_InitChartSettingsPPG_Venn);
    VennFormat& format = venn.Format;

    EXPECT_TRUE(*d.DataLabelOpen) << "the labels start open";
    EXPECT_FALSE(*d.ShapeOpen) << "the shape starts closed";
    // Closed sections look at nothing.
    SetAll(false);
    // This choice stays in the combo while the section is closed and is applied in the first frame
    // after opening, which is where the 2 in {2, 0} comes from.
    d.PrimaryTextCombo->selected = 2;
    d.RotateClicked = true;
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_Venn(page));
    EXPECT_EQ(format.LabelTypes[0], 1);
    EXPECT_EQ(format.RotateIndex, 0);
    EXPECT_FALSE(venn.Modified);
    // Lowered before opening, since a click still standing would rotate the diagram in the first
    // open frame.
    d.RotateClicked = false;

    OpenAll();
    // Three edits are now waiting and each takes a frame of its own: the primary kind left from
    // above gives {2, 0}, this one gives {2, 1}, and the reverse switch is reported third.
    d.SecondaryTextCombo->selected = 1;
    format.Reverse = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page));
    EXPECT_EQ(format.LabelTypes, (std::vector<int>{2, 0})) << "one change per frame";
    EXPECT_TRUE(venn.Modified);
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page));
    EXPECT_EQ(format.LabelTypes, (std::vector<int>{2, 1}));
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page)) << "then the reverse switch";
    d.PrimarySepCombo->selected = 4;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page));
    EXPECT_EQ(format.PrimarySep, 4);

    // Each click adds one and wraps after three positions: 0 to 1, 1 to 2, 2 back to 0.
    for (int expected : {1, 2, 0}) {
        venn.Modified = false;
        d.RotateClicked = true;
        EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page));
        d.RotateClicked = false; // the button's flag lasts one frame
        EXPECT_EQ(format.RotateIndex, expected);
        EXPECT_TRUE(venn.Modified);
    }
    venn.Modified = false;
    format.FlipVenn3 = true;
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_Venn(page));
    EXPECT_TRUE(venn.Modified);
    venn.Modified = false;
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_Venn(page)) << "ticked once, flagged once";
    EXPECT_FALSE(venn.Modified);
}

TEST_F(DiagramSectionTest, ShortListsArePaddedAndAChartInNoPaneGetsANote)
{
    CLO_Venn venn(&config, 0);
    Loaded(venn);
    // The two combos show entries 0 and 1 of this list, so init has to lengthen it. The stored 2
    // is kept and the missing entry becomes 0.
    venn.Format.LabelTypes = {2};
    venn.Format.FontAlignment.clear();
    auto& padded = Build<Blocks::ChartSettingsPPGData_Venn>(&venn, &Blocks::h_InitChartSettingsPPG_Venn);
    EXPECT_EQ(venn.Format.LabelTypes, (std::vector<int>{2, 0}));
    EXPECT_EQ(venn.Format.FontAlignment.size(), 1u);
    EXPECT_EQ(padded.PrimaryTextCombo->selected, 2);
    EXPECT_EQ(padded.SecondaryTextCombo->selected, 0);

    struct Case {
        const char* kind;
        void (*init)(Blocks::PropertyPage&);
        bool (*events)(Blocks::PropertyPage&);
        size_t headers;
    } cases[] = {
        {"Venn", &Blocks::h_InitChartSettingsPPG_Venn, &Blocks::h_EventsChartSettingsPPG_Venn, 2},
        {"WordCloud", &Blocks::h_InitChartSettingsPPG_WordCloud, &Blocks::h_EventsChartSettingsPPG_WordCloud, 1},
    };
    for (const Case& c : cases) {
        // The fixture is restarted by hand so that each kind gets an empty stack and a new form.
        // The framework's own TearDown pairs with the last SetUp. From here on the reference
        // padded is dangling.
        TearDown();
        SetUp();
        Build<Blocks::ChartSettingsPPGData_Base>(nullptr, c.init);
        EXPECT_EQ(Headers().size(), c.headers) << c.kind;
        OpenAll();
        size_t notes = 0;
        for (UILib::UIFormItem* item : page.form->items)
            if (auto* text = dynamic_cast<UILib::UIFormText*>(item); text && text->text.find("no pane") != std::string::npos)
                ++notes;
        // Each header carries its own note, so two are expected for Venn and one for the word
        // cloud.
        EXPECT_EQ(notes, c.headers) << c.kind;
        EXPECT_FALSE(c.events(page)) << c.kind;
    }
}

TEST_F(DiagramSectionTest, WordCloudBackgroundSwitchesTheFillOnAndSlidersPlaceWordsAnew)
{
    CLO_WordCloud cloud(&config, 0);
    Loaded(cloud);
    cloud.Details.Layout.HasChartFill = false;
    auto& d = Build<Blocks::ChartSettingsPPGData_WordCloud>(&cloud, &Blocks::h_InitChartSettingsPPG_WordCloud);
    ASSERT_EQ(d.WordSliders.sliders.size(), 2u);
    // Cleared after init, so that a later true can only come from the events function.
    cloud.NeedsLayout = false;

    EXPECT_TRUE(*d.WordCloudOpen) << "starts open";
    SetAll(false);
    // The new colour is not lost while the section is closed: the first open frame finds it and
    // turns the fill on.
    cloud.Details.Layout.ChartFill.Color = 0x334455;
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_WordCloud(page)) << "closed: nothing is looked at";
    EXPECT_FALSE(cloud.Details.Layout.HasChartFill);

    OpenAll();
    EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_WordCloud(page));
    EXPECT_TRUE(cloud.Details.Layout.HasChartFill);
    EXPECT_TRUE(cloud.Modified);
    EXPECT_FALSE(cloud.NeedsLayout) << "a colour places no word anew";

    // Neither slider's value is altered here; the raised flag alone must ask for a new layout.
    for (size_t slider : {0u, 1u}) {
        cloud.Modified = false;
        *d.WordSliders.changeFlags[slider] = true;
        EXPECT_TRUE(Blocks::h_EventsChartSettingsPPG_WordCloud(page)) << slider;
        *d.WordSliders.changeFlags[slider] = false;
        EXPECT_TRUE(cloud.NeedsLayout) << slider;
        EXPECT_TRUE(cloud.Modified) << slider;
        cloud.NeedsLayout = false;
    }
    // The slider holds the stored value itself.
    EXPECT_EQ(d.WordSliders.sliders[0]->slider.value, &cloud.Format.PreferHorizontal);
    EXPECT_FALSE(Blocks::h_EventsChartSettingsPPG_WordCloud(page));
}

} // namespace
} // namespace pages_test
