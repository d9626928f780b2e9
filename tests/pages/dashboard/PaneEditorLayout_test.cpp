// The pane editor's Layout tab: what each control writes into the pane, one
// undo step per edit, the saved file, and values that are refused.
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "dashboards/panes/DAdvanceOptions.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "pages/dashboard/PaneEditorLayout.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"

namespace pages_test {
namespace {

using Layout = Blocks::DashPanePPGData_Advance;

// Works on pane 1, "Left". Edits are mostly made by setting the tab's control values and drawing,
// so that the tab notices the difference. What was stored is then read back from the pane itself,
// so a check cannot pass on the control's value alone.
class PaneEditorLayout : public PaneEditorTest {
protected:
    // Types the left pane and opens the editor's Layout tab on it.
    Layout& OpenLayout(const std::string& type, int color = -1, const std::function<void(DPaneNode&)>& prepare = {})
    {
        // Index 0 is the root, so the two halves that the fixture adds are panes 1 and 2.
        DPaneNode& pane = dash->PaneNodes[1];
        pane.Type = type;
        pane.Sheet = type.empty() ? "" : "Sheet1";
        // A negative colour means that the pane has no background. Zero is a real colour, black,
        // and counts as a background that is on.
        pane.Color = color;
        // The refusal and undo tests compare against this exact padding.
        pane.Pad = 0.05f;
        // Runs after the defaults, so a test can override them, and before the editor opens, so
        // that the tab is built from the prepared pane.
        if (prepare)
            prepare(pane);
        OpenOn(1);
        // The first frame chose a tab from the pane's type. Asking for tab 3 here makes the next
        // draw replace that one with Layout.
        Frame().SelectedTab = 3;
        Draw(); // builds the tab
        Draw(); // lays it out
        EXPECT_EQ(Frame().BuiltTab, 3);
        return TabData<Layout>();
    }
    DPaneNode& Left() { return dash->PaneNodes[1]; }
    // Decodes the options anew from the pane's stream on each call, so the result shows what the
    // editor has written and not the copy that its controls work on. StoredDF does the same for
    // data frame options.
    DAdvanceOptions_SS StoredSS()
    {
        DAdvanceOptions_SS o;
        o.FromByteStream(Left().Stream);
        return o;
    }
    DAdvanceOptions_DF StoredDF()
    {
        DAdvanceOptions_DF o;
        o.FromByteStream(Left().Stream);
        return o;
    }
    // The pane's own fields and its options stream, to compare states.
    struct State {
        // The padding is compared exactly, since undo has to bring back the same value and not a
        // close one. A NaN in it would make the states unequal, so a NaN that slipped through
        // would be noticed.
        float pad;
        int color;
        int cross;
        std::vector<unsigned char> stream;
        bool operator==(const State& o) const
        {
            return pad == o.pad && color == o.color && cross == o.cross && stream == o.stream;
        }
    };
    // Takes a copy of the bytes, so a state kept from before an edit does not change along with
    // the pane. The buffer gets its full size first because GetStream fills memory that the caller
    // provides.
    State Now()
    {
        DPaneNode& p = Left();
        std::vector<unsigned char> bytes(p.Stream.GetStreamSize());
        p.Stream.GetStream(bytes.data());
        return {p.Pad, p.Color, p.CrossLinking, bytes};
    }
};

TEST(PaneEditorLayoutRules, TitleSizesAndAlignmentsPickTheirControls)
{
    // A size without an entry of its own shows a neighbour: 15 gives index 8, the same as 16.
    // Values beyond either end both land on index 0.
    EXPECT_EQ(Blocks::PaneTitleSizeIndex(15.0f), 8); // "16"
    EXPECT_EQ(Blocks::PaneTitleSizeIndex(16.0f), 8);
    EXPECT_EQ(Blocks::PaneTitleSizeIndex(2.0f), 0);
    EXPECT_EQ(Blocks::PaneTitleSizeIndex(100.0f), 0) << "larger than every size stays on \"6\"";
    // The three buttons stand for 0, 0.5 and 1, and a value in between goes to one of them: 0.3
    // shows as the centre and 0.95 as the right.
    EXPECT_EQ(Blocks::PaneTitleAlignIndex(0.0f), 0);
    EXPECT_EQ(Blocks::PaneTitleAlignIndex(0.3f), 1);
    EXPECT_EQ(Blocks::PaneTitleAlignIndex(0.95f), 2);
}

TEST_F(PaneEditorLayout, OpeningShowsThePaneAndWritesNothing)
{
    struct Case {
        std::string type;
        int color;
        bool cross;
        bool hasOptions;
    };
    // The first three types show neither the cross filtering box nor an options section, and the
    // last three show both. The colours cover none (-1), black (0) and an ordinary one.
    const Case cases[] = {{"Calc", -1, false, false},       {"Text", 0, false, false},
                          {"Widget", -1, false, false},     {"SpreadSheet", 0x336699, true, true},
                          {"DataFrame", -1, true, true},    {"Geo2D", -1, true, true}};
    for (const Case& c : cases) {
        Layout& d = OpenLayout(c.type, c.color);
        const State before = Now();
        EXPECT_EQ(d.PaneType, c.type);
        EXPECT_EQ(d.CrossShown, c.cross) << c.type;
        EXPECT_TRUE(d.PadShown && d.BkgdShown) << c.type;
        EXPECT_EQ(d.BkgdOn, c.color >= 0) << c.type;
        // A pane without a background still gives the colour control a value, white, which is also
        // what switching the background on later writes.
        EXPECT_EQ(d.FillColor, c.color >= 0 ? c.color : 0xFFFFFF) << c.type;
        EXPECT_EQ(d.Spreadsheet || d.Dataframe || d.Geo, c.hasOptions) << c.type;
        EXPECT_GE(Editor().size.y, 305.0f) << c.type;
        // The tab looks for changed values on each draw, so idle frames would reveal a control
        // whose starting value differs from what the tab believes is stored.
        for (int k = 0; k < 3; ++k)
            Draw();
        EXPECT_TRUE(Now() == before) << c.type << ": opening writes nothing";
        EXPECT_FALSE(Undo().CanUndo()) << c.type;
        Editor(); // the page stays open for the next case
    }
}

TEST_F(PaneEditorLayout, EachSpreadsheetEditIsStoredSavedAndOneUndoStep)
{
    Layout& d = OpenLayout("SpreadSheet", -1, [](DPaneNode& p) { p.CrossLinking = 1; });
    Blocks::SpreadsheetAO& ss = *d.Spreadsheet;
    // No options were put on this pane, so the fit of 1 comes from the defaults.
    EXPECT_EQ(ss.FitSeen, 1);
    EXPECT_TRUE(ss.FitItems[0].front()->collapse) << "the zoom rows hide unless the fit is None";

    // One row of the edit table: apply changes a control's value, and check looks at the pane
    // after a single draw.
    struct Edit {
        std::string what;
        std::function<void(Layout&)> apply;
        std::function<void()> check;
    };
    // The order matters, because each edit has to differ from the state before it. The background
    // goes on as white, then turns 0x112233, and goes off last. The checks hold ss by reference,
    // so the tab must keep the same data object throughout and not be rebuilt by an edit.
    const std::vector<Edit> edits{
        {"padding", [](Layout& l) { l.Pad = 0.2f; }, [&] { EXPECT_FLOAT_EQ(Left().Pad, 0.2f); }},
        {"cross filtering off", [](Layout& l) { l.Cross = false; }, [&] { EXPECT_EQ(Left().CrossLinking, 0); }},
        {"background on", [](Layout& l) { l.BkgdOn = true; }, [&] { EXPECT_EQ(Left().Color, 0xFFFFFF); }},
        {"fill colour", [](Layout& l) { l.FillColor = 0x112233; }, [&] { EXPECT_EQ(Left().Color, 0x112233); }},
        {"fit None",
         [](Layout& l) { l.Spreadsheet->FitCombo->box.selected = 0; },
         [&] {
             EXPECT_EQ(StoredSS().Fit, 0);
             EXPECT_FALSE(ss.FitItems[0].front()->collapse);
         }},
        {"zoom", [](Layout& l) { l.Spreadsheet->Options.Zoom = 2.5f; }, [&] { EXPECT_FLOAT_EQ(StoredSS().Zoom, 2.5f); }},
        {"show lines off",
         [](Layout& l) { l.Spreadsheet->Options.ShowLines = false; },
         [&] {
             EXPECT_FALSE(StoredSS().ShowLines);
             // Hiding the lines locks their sliders but resets nothing. The two edits that follow
             // change the line options while the lines are hidden, and those values are still
             // stored.
             EXPECT_TRUE(*ss.OuterBorder.sliders.lock && *ss.InnerLines.sliders.lock);
             EXPECT_FLOAT_EQ(StoredSS().OuterLines.Size, 1.0f) << "the lines stay as they were";
         }},
        {"outer line size",
         [](Layout& l) { l.Spreadsheet->Options.OuterLines.Size = 3.0f; },
         [&] { EXPECT_FLOAT_EQ(StoredSS().OuterLines.Size, 3.0f); }},
        {"inner line colour",
         [](Layout& l) { l.Spreadsheet->Options.InnerLines.Color = 0x00FF00; },
         [&] { EXPECT_EQ(StoredSS().InnerLines.Color, 0x00FF00); }},
        {"background off", [](Layout& l) { l.BkgdOn = false; }, [&] { EXPECT_EQ(Left().Color, -1); }},
    };
    // Holds one state more than there are edits: states[i] is the pane before edit i and states[i
    // + 1] the pane after it. The undo and redo loops below index it that way.
    std::vector<State> states{Now()};
    for (const Edit& e : edits) {
        e.apply(TabData<Layout>());
        Draw();
        SCOPED_TRACE(e.what);
        e.check();
        EXPECT_FALSE(Now() == states.back()) << "written at once";
        states.push_back(Now());
    }

    // Saved: the dashboard, shown in a pane, is flagged, and its chart sheet
    // writes it on a quiet frame; a fresh layout reads the last state back.
    EXPECT_TRUE(dash->Modified);
    dash->SaveChart(true);
    // A second dashboard object on the same sheet shares no panes with dash. Its file name has to
    // be set before Init, which reads the panes from that file.
    CLO_Dashboard fresh(sheets->GetHSheetP("Dash"), -1);
    fresh.ChartFile = dash->ChartFile;
    fresh.Init();
    // The root and its two halves. This has to hold before pane 1 is indexed.
    ASSERT_EQ(fresh.PaneNodes.size(), 3u);
    const DPaneNode& read = fresh.PaneNodes[1];
    EXPECT_FLOAT_EQ(read.Pad, 0.2f);
    EXPECT_EQ(read.Color, -1);
    EXPECT_EQ(read.CrossLinking, 0);
    DAdvanceOptions_SS readSS;
    readSS.FromByteStream(read.Stream);
    EXPECT_EQ(readSS.Fit, 0);
    EXPECT_FLOAT_EQ(readSS.Zoom, 2.5f);
    EXPECT_FALSE(readSS.ShowLines);
    EXPECT_FLOAT_EQ(readSS.OuterLines.Size, 3.0f);
    EXPECT_EQ(readSS.InnerLines.Color, 0x00FF00);

    // One step per edit, back to the opened pane and forward again.
    for (size_t i = edits.size(); i-- > 0;) {
        // The loop condition lowers i before the body runs, so with ten edits the unsigned index
        // goes from 9 down to 0 and stops without wrapping. Undoing edit 9 must give states[9],
        // the pane before that edit.
        ASSERT_TRUE(Undo().CanUndo()) << edits[i].what;
        Undo().Undo();
        EXPECT_TRUE(Now() == states[i]) << "undo of " << edits[i].what;
    }
    EXPECT_FALSE(Undo().CanUndo());
    for (size_t i = 0; i < edits.size(); ++i) {
        Undo().Redo();
        EXPECT_TRUE(Now() == states[i + 1]) << "redo of " << edits[i].what;
    }
}

TEST_F(PaneEditorLayout, ClicksAndADragOnThePageAreOneStepEach)
{
    Layout& d = OpenLayout("SpreadSheet");
    // Found by walking the last item of the page's form, which is the tab's column of controls.
    UILib::UIFormItem* crossBox = nullptr;
    std::vector<UILib::UIFormItem*> chain;
    // The first check box of the column is "Enable Cross Filtering"; its box
    // stands first.
    for (UILib::UIFormItem* item : static_cast<UILib::UIForm*>(Editor().form->items.back())->items)
        if (auto* box = dynamic_cast<UILib::UIFormLabeledCheckBox*>(item)) {
            crossBox = box;
            break;
        }
    ASSERT_NE(crossBox, nullptr);
    ASSERT_TRUE(ChainTo(Editor().form, crossBox, chain));
    const glm::vec2 boxRow = Centre(Editor(), chain);
    // ChainTo appends to the vector it is given. Without clearing it, the slider's path would
    // follow the check box's path, and Centre would be handed both.
    chain.clear();
    // Aims at the box and not at its label: 8 pixels in from the row's left edge. A row 300 wide
    // centred at x = 170 is clicked at 170 - 150 + 8 = 28.
    Click({boxRow.x - crossBox->dim.x / 2.0f + 8.0f, boxRow.y});
    EXPECT_FALSE(d.Cross);
    EXPECT_EQ(Left().CrossLinking, 0);

    ASSERT_TRUE(ChainTo(Editor().form, d.PadSlider.Slider, chain));
    const glm::vec2 mid = Centre(Editor(), chain);
    // Starts 4 pixels inside the slider's left end. The drag then moves to the middle in steps of
    // 8 pixels, passing through many values that must share one undo step.
    const float left = mid.x - d.PadSlider.Slider->dim.x / 2.0f + 4.0f;
    Drag({left, mid.y}, Steps({left, mid.y}, {mid.x, mid.y}, 8.0f));
    Draw();
    const float dragged = Left().Pad;
    EXPECT_GT(dragged, 0.1f) << "the drag moved the padding";

    // A press on the slider's value opens the Edit Slider page and writes nothing.
    const State dragState = Now();
    // The value is drawn at the slider's right end, so the press lands 6 pixels inside that edge.
    const glm::vec2 valueAt{mid.x + d.PadSlider.Slider->dim.x / 2.0f - 6.0f, mid.y};
    Click(valueAt);
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Edit Slider"), 0);
    EXPECT_TRUE(Now() == dragState);

    // Steps come back in reverse order: the drag goes first, with cross filtering still off, and
    // the second undo switches that on again.
    Undo().Undo();
    EXPECT_FLOAT_EQ(Left().Pad, 0.05f) << "the whole drag is one step";
    EXPECT_EQ(Left().CrossLinking, 0);
    Undo().Undo();
    EXPECT_EQ(Left().CrossLinking, 1);
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(PaneEditorLayout, ValuesNoPaneCanHoldAreRefusedAndTheOldOnesKept)
{
    Layout& d = OpenLayout("SpreadSheet");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        std::string what;
        std::function<void(Layout&)> apply;
        std::function<bool(Layout&)> kept;
    };
    // Each entry pairs a value outside the allowed range with a test that the control went back to
    // the old one. A NaN left in the control would fail that test too, as it equals nothing.
    const std::vector<Bad> bads{
        {"negative padding", [](Layout& l) { l.Pad = -0.5f; }, [](Layout& l) { return l.Pad == 0.05f; }},
        {"padding not a number", [nan](Layout& l) { l.Pad = nan; }, [](Layout& l) { return l.Pad == 0.05f; }},
        {"zero zoom", [](Layout& l) { l.Spreadsheet->Options.Zoom = 0.0f; },
         [](Layout& l) { return l.Spreadsheet->Options.Zoom == 1.0f; }},
        {"negative line size",
         [](Layout& l) { l.Spreadsheet->Options.OuterLines.Size = -2.0f; },
         [](Layout& l) { return l.Spreadsheet->Options.OuterLines.Size == 1.0f; }},
        {"alpha above one",
         [](Layout& l) { l.Spreadsheet->Options.InnerLines.Alpha = 4.0f; },
         [](Layout& l) { return l.Spreadsheet->Options.InnerLines.Alpha == 1.0f; }},
    };
    const State opened = Now();
    for (const Bad& b : bads) {
        b.apply(d);
        Draw();
        // The first draw puts the old value back. The second gives that restored value a frame in
        // which it could be mistaken for a new edit.
        Draw();
        EXPECT_TRUE(b.kept(d)) << b.what << ": the control shows the old value";
        EXPECT_TRUE(Now() == opened) << b.what;
        EXPECT_FALSE(Undo().CanUndo()) << b.what;
    }
    // A good value after a refused one is written as usual.
    d.Spreadsheet->Options.Zoom = 0.5f;
    Draw();
    EXPECT_FLOAT_EQ(StoredSS().Zoom, 0.5f);
    // The options are written as one record, so this write would also carry the earlier line size
    // of -2 if it had merely been skipped and left in the control.
    EXPECT_FLOAT_EQ(StoredSS().OuterLines.Size, 1.0f);
}

TEST_F(PaneEditorLayout, AStoredFitOutsideTheChoicesShowsNone)
{
    DAdvanceOptions_SS odd;
    // Lies outside the entries of the fit list, so the combo cannot select it and falls back to
    // entry 0.
    odd.Fit = 7;
    Layout& d = OpenLayout("SpreadSheet", -1, [&](DPaneNode& p) { p.Stream = odd.ToByteStream(); });
    EXPECT_EQ(d.Spreadsheet->FitCombo->box.selected, 0);
    EXPECT_FALSE(d.Spreadsheet->FitItems[0].front()->collapse) << "None shows the zoom rows";
    Draw();
    EXPECT_EQ(StoredSS().Fit, 7) << "opening writes nothing";
    // An edit of an unrelated control is enough: the write takes the options from the controls as
    // a whole, and so replaces the stored 7 by the 0 on display.
    d.Pad = 0.1f;
    Draw();
    EXPECT_EQ(StoredSS().Fit, 0) << "the next write stores what is shown";
}

TEST_F(PaneEditorLayout, DataFrameTitleAndDisplayOptions)
{
    DAdvanceOptions_DF stored;
    // Neither 15 nor 0.3 matches a control's choice exactly, so the tab has to show a near one
    // without storing it.
    stored.TitleFont.Size = 15.0f;
    stored.TitleAlignX = 0.3f;
    stored.Title = "Old";
    Layout& d = OpenLayout("DataFrame", -1, [&](DPaneNode& p) { p.Stream = stored.ToByteStream(); });
    Blocks::DataframeAO& df = *d.Dataframe;
    ASSERT_NE(df.SizeCombo, nullptr);
    EXPECT_EQ((*df.SizeCombo->options)[size_t(df.SizeCombo->box.selected)], "16");
    EXPECT_EQ(df.AlignButtons.selected, 1);
    EXPECT_EQ(df.TitleText, "Old");
    EXPECT_TRUE(df.StyleButtons.buttons[0]->selected) << "bold by default";
    Draw();
    EXPECT_FLOAT_EQ(StoredDF().TitleFont.Size, 15.0f) << "the size stays until one is chosen";

    // Typing changes nothing until the input is left; then one write.
    auto* input = static_cast<UILib::UIFormLabeledTextInput*>(df.TitleInput.input);
    std::vector<UILib::UIFormItem*> chain;
    ASSERT_TRUE(ChainTo(Editor().form, input, chain));
    const glm::vec2 at = Centre(Editor(), chain);
    // Half the height down from the centre and 8 pixels back up. An item 50 high centred at y =
    // 100 is clicked at 100 + 25 - 8 = 117.
    Click({at.x, at.y + input->dim.y / 2.0f - 8.0f}); // the input stands under its label
    ASSERT_TRUE(input->inner.focus);
    // "Old" has three letters, so the last press meets an empty input and must do no harm.
    for (int k = 0; k < 4; ++k)
        Key(GLFW_KEY_BACKSPACE);
    Type("Sales");
    EXPECT_EQ(StoredDF().Title, "Old");
    ClickAway();
    EXPECT_EQ(StoredDF().Title, "Sales");

    // Bold and the left alignment by real clicks on their buttons; the
    // centre one, already selected, writes nothing.
    ClickItem(df.AlignButtons.buttons[1]);
    EXPECT_FLOAT_EQ(StoredDF().TitleAlignX, 0.3f);
    // The title was bold, so this click turns bold off.
    ClickItem(df.StyleButtons.buttons[0]);
    EXPECT_FALSE(StoredDF().TitleFont.Bold);
    EXPECT_FLOAT_EQ(StoredDF().TitleAlignX, 0.5f) << "the re-selected centre goes in with the next write";
    ClickItem(df.AlignButtons.buttons[0]);
    EXPECT_FLOAT_EQ(StoredDF().TitleAlignX, 0.0f);

    struct Edit {
        std::string what;
        std::function<void(Blocks::DataframeAO&)> apply;
        std::function<void(const DAdvanceOptions_DF&)> check;
    };
    // These edits set the control values directly. The size is chosen by its index in the list,
    // and entry 10 must be stored as the size 20, not as 10.
    const std::vector<Edit> edits{
        {"size 20", [](Blocks::DataframeAO& a) { a.SizeCombo->box.selected = 10; },
         [](const DAdvanceOptions_DF& o) { EXPECT_FLOAT_EQ(o.TitleFont.Size, 20.0f); }},
        {"zoom", [](Blocks::DataframeAO& a) { a.Options.Zoom = 3.0f; },
         [](const DAdvanceOptions_DF& o) { EXPECT_FLOAT_EQ(o.Zoom, 3.0f); }},
        {"title colour", [](Blocks::DataframeAO& a) { a.TitleColor = 0xAA0000; },
         [](const DAdvanceOptions_DF& o) { EXPECT_EQ(o.TitleFont.Color, 0xAA0000); }},
        {"hide title", [](Blocks::DataframeAO& a) { a.Options.ShowTitle = false; },
         [](const DAdvanceOptions_DF& o) { EXPECT_FALSE(o.ShowTitle); }},
        {"row labels off", [](Blocks::DataframeAO& a) { a.Options.ShowRowLabel = false; },
         [](const DAdvanceOptions_DF& o) { EXPECT_FALSE(o.ShowRowLabel); }},
        {"CSV download on", [](Blocks::DataframeAO& a) { a.Options.AllowCSVDownload = true; },
         [](const DAdvanceOptions_DF& o) { EXPECT_TRUE(o.AllowCSVDownload); }},
        {"events on", [](Blocks::DataframeAO& a) { a.Options.Events = true; },
         [](const DAdvanceOptions_DF& o) { EXPECT_TRUE(o.Events); }},
    };
    for (const Edit& e : edits) {
        e.apply(*TabData<Layout>().Dataframe);
        Draw();
        SCOPED_TRACE(e.what);
        e.check(StoredDF());
    }

    // Title, bold, alignment, seven edits: ten steps back to the opened pane.
    for (int k = 0; k < 10; ++k) {
        ASSERT_TRUE(Undo().CanUndo()) << k;
        Undo().Undo();
    }
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_EQ(StoredDF().Title, "Old");
    // Undo brings back the pane's own record, so the size is the stored 15 again and not the 16
    // that the combo showed for it.
    EXPECT_FLOAT_EQ(StoredDF().TitleFont.Size, 15.0f);
    Undo().Redo();
    EXPECT_EQ(StoredDF().Title, "Sales");
}

TEST_F(PaneEditorLayout, MapEventFlagsAreStoredAndAnEmptyRecordWritesNoFlags)
{
    Layout& d = OpenLayout("Geo2D");
    ASSERT_TRUE(d.Geo);
    // Has to follow the order of Flags(), as does the array of members below, because one index is
    // used for all three.
    const char* names[4] = {"EventCC", "EventCD", "EventCS", "EventDF"};
    // Flags set in earlier rounds stay on, so each round adds one flag and one undo step.
    for (size_t i = 0; i < 4; ++i) {
        *TabData<Layout>().Geo->Flags()[i] = true;
        Draw();
        DAdvanceOptions_Geo2D o;
        o.FromByteStream(Left().Stream);
        EXPECT_TRUE(*(std::array<bool*, 4>{&o.EventCC, &o.EventCD, &o.EventCS, &o.EventDF})[i]) << names[i];
    }
    for (int k = 0; k < 4; ++k)
        Undo().Undo();
    // The pane was opened with no options record. Undo has to return to that empty stream, not to
    // a record whose flags are all off.
    EXPECT_EQ(Left().Stream.GetRecordCount(), 0u);
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(PaneEditorLayout, CardPanesWriteOnlyTheirOwnFields)
{
    // 3 is neither on nor off for cross filtering, and a card pane has no box that would show it.
    Layout& d = OpenLayout("Calc", -1, [](DPaneNode& p) { p.CrossLinking = 3; });
    EXPECT_FALSE(d.CrossShown);
    d.Pad = 0.3f;
    Draw();
    EXPECT_FLOAT_EQ(Left().Pad, 0.3f);
    // The padding edit writes the cross filtering field along with it, even though its control is
    // hidden.
    EXPECT_EQ(Left().CrossLinking, 0) << "a stored value other than 0 and 1 becomes 0";
    EXPECT_EQ(Left().Stream.GetRecordCount(), 0u) << "no options stream for a card";
    EXPECT_EQ(Left().Type, "Calc");
}

} // namespace
} // namespace pages_test

