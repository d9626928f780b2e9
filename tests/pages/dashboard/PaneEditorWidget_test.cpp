// The pane editor's UI Widget tab: choosing a kind through the picker, what
// each kind shows and stores in the pane's widget record, the item layers,
// the image button's picture, "Clear", and undo steps.
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "dashboards/panes/WidgetData.h"
#include "data/values/IO_Datetimes.h"
#include "interaction/layer/Block_NFD.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "pages/dashboard/PaneEditorWidget.h"
#include "pages/dashboard/WidgetPickerPage.h"
#include "ui/widgets/UICalendar.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormDate.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace pages_test {
namespace {

namespace fs = std::filesystem;
using Tab = Blocks::DashPanePPGData_Widget;
using Rows = std::vector<std::vector<std::string>>;

// Drives the editor's widget tab on the left pane of the shared dashboard. A test seeds a widget
// record, then clicks, or sets the tab's bound values and flags itself, and draws a frame so that
// the tab takes the change up. Checks mostly read the record back from the pane's stream, because
// the tab works on its own copy and that copy may differ from what was saved. Undo is checked by
// stepping back and reading the pane again.
class PaneEditorWidget : public PaneEditorTest {
protected:
    // The scripted dialog is set through a free function, not held by the fixture, and the picture
    // test's script captures that test's locals by reference. It has to be dropped here so no
    // later test can call it.
    void TearDown() override
    {
        Blocks::SetScriptedFileDialog({});
        PaneEditorTest::TearDown();
    }
    DPaneNode& Left() { return dash->PaneNodes[1]; }
    // Stores a widget record in the left pane, typed "Widget" unless type is
    // empty, and opens the editor's UI Widget tab on it.
    Tab& OpenWidget(const std::string& kind, const Rows& grid = {}, bool typed = true)
    {
        // With typed false the pane stays as the fixture made it, and kind and grid are ignored.
        // Otherwise the record goes straight into the node, past the editor, so seeding adds no
        // undo step to those a test counts.
        if (typed) {
            Left().SetType("Widget");
            WidgetData w;
            w.Type = kind;
            w.Grid = grid;
            w.SheetName = "Dash";
            Left().Stream = w.ToByteStream();
            Left().SyncCard();
        }
        OpenOn(1);
        if (Frame().BuiltTab != 2) {
            Frame().SelectedTab = 2;
            Draw();
        }
        Draw();
        EXPECT_EQ(Frame().BuiltTab, 2);
        // Fetched after the draws, so it belongs to the tab built last. A test that has the tab
        // rebuilt must fetch the data again instead of keeping the old reference.
        return TabData<Tab>();
    }
    // Decodes the pane's stream afresh on each call, so it shows what was saved and not what the
    // tab holds. A pane without a record gives an empty Type.
    WidgetData Stored()
    {
        WidgetData w;
        w.FromByteStream(Left().Stream);
        return w;
    }
    std::vector<std::string> Buttons(Tab& t)
    {
        std::vector<std::string> out;
        // A tab without a button row gives an empty list. The static_cast holds only while the row
        // consists of text buttons.
        for (int i = 0; t.ButtonRow && i < t.ButtonRow->Count(); ++i)
            out.push_back(static_cast<UILib::UIFormTextButton*>(t.ButtonRow->Button(i))->text);
        return out;
    }
    // Sets the flag a click would set and runs the tab's event handler directly, with no mouse and
    // no frame; callers draw afterwards. The index follows the order of Buttons(), so in {"Clear",
    // "Change"} 0 is "Clear". The assertion leaves only this helper, not the calling test.
    void ClickButton(Tab& t, int i)
    {
        ASSERT_LT(i, t.ButtonRow->Count());
        *t.ButtonRow->clickedFlags[size_t(i)] = true;
        Blocks::h_EventsDashPanePPG_Widget(Editor());
    }
    // The first item of the editor's form tree that pred accepts.
    static UILib::UIFormItem* Find(UILib::UIFormItem* item, const std::function<bool(UILib::UIFormItem*)>& pred)
    {
        // The item itself is tried before its children, so an outer match wins over a nested one.
        // Only forms are descended into: what another kind of item wraps is not visited, which is
        // why Around() looks for the wrapper.
        if (pred(item))
            return item;
        if (auto* form = dynamic_cast<UILib::UIForm*>(item))
            for (UILib::UIFormItem* child : form->items)
                if (UILib::UIFormItem* found = Find(child, pred))
                    return found;
        return nullptr;
    }
    // The labelled item around an input.
    UILib::UIFormItem* Around(const UILib::UIFormItem* inner)
    {
        return Find(Editor().form, [&](UILib::UIFormItem* item) {
            auto* labeled = dynamic_cast<UILib::UIFormLabeledItem*>(item);
            return labeled && labeled->item == inner;
        });
    }
    // The button that clicks into flag.
    UILib::UIFormItem* ButtonOf(const bool& flag)
    {
        // Buttons are told apart by the address of the bool they set, so the argument must be the
        // tab's own flag; a copy would match nothing.
        return Find(Editor().form, [&](UILib::UIFormItem* item) {
            auto* button = dynamic_cast<UILib::UIFormButton*>(item);
            return button && button->clicked == &flag;
        });
    }
    // A real click on the strip button of flag k (add, remove, up, down).
    void Strip(Tab& t, size_t k)
    {
        // Looked up on every call, so no button pointer is kept across changes to the form. The
        // extra frame after the click lets the tab act on the flag before the caller reads the
        // result.
        UILib::UIFormItem* button = ButtonOf(t.StripFlags[k]);
        ASSERT_NE(button, nullptr);
        ClickItem(button);
        Draw();
    }
    std::string FixedText(Tab& t, size_t i)
    {
        // A fixed input is either a text or a date input, and each keeps its text behind a
        // pointer. Any other kind yields "?", so a comparison fails with a readable value instead
        // of a null access.
        auto* text = dynamic_cast<UILib::UIFormLabeledTextInput*>(t.FixedInputs[i]);
        if (text)
            return *text->inner.boundText;
        auto* date = dynamic_cast<UILib::UIFormLabeledDateInput*>(t.FixedInputs[i]);
        return date ? *date->inner.boundText : std::string("?");
    }
};

TEST_F(PaneEditorWidget, AFreshPaneBecomesASliderThroughThePicker)
{
    Tab& fresh = OpenWidget("", {}, false);
    // "None" is only what the tab shows for a pane without a type; the stored type stays empty, as
    // checked below.
    EXPECT_EQ(fresh.WDATA.Type, "None");
    EXPECT_EQ(fresh.LabelInput, nullptr);
    EXPECT_TRUE(fresh.FixedInputs.empty());
    EXPECT_EQ(Buttons(fresh), (std::vector<std::string>{"Select"}));
    EXPECT_GE(Editor().size.y, 305.0f);
    EXPECT_EQ(Stored().Type, "") << "opening writes nothing";
    EXPECT_FALSE(Undo().CanUndo());

    // "Select" pins the editor and opens the picker beside it.
    Editor().pinned = false;
    ClickButton(fresh, 0);
    Draw();
    EXPECT_TRUE(Editor().pinned);
    ASSERT_GE(Blocks::GetPpgIndex(Blocks::kDashWidgetsPageName), 0);
    Blocks::PropertyPage& picker = Page(Blocks::kDashWidgetsPageName);
    auto* rows = static_cast<Blocks::DashWidgetsPPGData*>(picker.dataStack.back());
    Blocks::DashWidgetsRowUI* slider = rows->Rows[3];
    ASSERT_EQ(slider->RowLabel.text, "Slider");
    // The row's position is relative to the page, so the page position and offset are added, then
    // half the row's size to hit its centre. The click closes the picker, so picker, rows and
    // slider must not be used after it.
    Click(picker.pos + glm::vec2{0.0f, 20.0f} + slider->pos + slider->dim * 0.5f);
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex(Blocks::kDashWidgetsPageName), 0);

    EXPECT_EQ(Left().Type, "Widget");
    const WidgetData stored = Stored();
    EXPECT_EQ(stored.Type, "Slider");
    EXPECT_EQ(stored.Label, "Select Item:");
    // Row 0 holds the action as an index, here "0" for "Less Than Slider Value". Rows 1 to 3 are
    // the fixed inputs in order, so FixedValues below is the grid without its first row.
    EXPECT_EQ(stored.Grid, (Rows{{"0"}, {"50"}, {"0"}, {"100"}}));
    Tab& t = TabData<Tab>();
    ASSERT_NE(t.ActionCombo, nullptr);
    EXPECT_EQ((*t.ActionCombo->options)[size_t(t.ActionCombo->box.selected)], "Less Than Slider Value");
    ASSERT_EQ(t.FixedInputs.size(), 3u);
    EXPECT_EQ(t.FixedValues, (std::vector<std::string>{"50", "0", "100"}));
    EXPECT_EQ(Buttons(t), (std::vector<std::string>{"Clear", "Change"}));
    EXPECT_NE(t.LabelInput, nullptr);
    EXPECT_NE(t.ColumnInput, nullptr);
    EXPECT_GE(Editor().size.y, 305.0f);
    ASSERT_TRUE(Undo().CanUndo()) << "choosing a kind is one undo step";
    Undo().Undo();
    EXPECT_EQ(Left().Type, "");
}

TEST_F(PaneEditorWidget, ASlidersActionIsStoredAndShownAgain)
{
    Tab& t = OpenWidget("Slider", {{"0"}, {"50"}, {"0"}, {"100"}});
    // The selection is changed without a click; the next frame notices it and stores the index as
    // the text "2", leaving the other rows and the sheet name alone.
    t.ActionCombo->box.selected = 2; // "Equal To Slider Value"
    Draw();
    EXPECT_EQ(Stored().Grid, (Rows{{"2"}, {"50"}, {"0"}, {"100"}}));
    EXPECT_EQ(Stored().SheetName, "Dash");
    EXPECT_TRUE(dash->Modified) << "the dashboard's save was requested";
    ASSERT_TRUE(Undo().CanUndo());
    // Rebuilding fills the tab from the stored record, so the selection found afterwards comes
    // from the pane and not from the old controls.
    Blocks::RebuildDashPanePPG(Editor());
    Draw();
    Tab& again = TabData<Tab>();
    EXPECT_EQ(again.ActionCombo->box.selected, 2);
    EXPECT_EQ(again.ActionIndex, 2);

    // A slider without a grid has no "Action" until saved once, and stores "0".
    Tab& bare = OpenWidget("Slider - Integer", {});
    EXPECT_EQ(bare.ActionCombo, nullptr);
    EXPECT_EQ(bare.FixedValues, (std::vector<std::string>{"50", "0", "100"}));
    // FixedValues[1] belongs to grid row 2, because the action takes row 0: "10" replaces the "0"
    // between "50" and "100". ExitFocusFlag stands in for an input losing the focus, which makes
    // the next frame save.
    bare.FixedValues[1] = "10";
    bare.ExitFocusFlag = true;
    Draw();
    EXPECT_EQ(Stored().Grid, (Rows{{"0"}, {"50"}, {"10"}, {"100"}}));
    // An action that is no number selects the first, one beyond is clamped.
    EXPECT_EQ(OpenWidget("Slider", {{"x"}, {"1"}, {"2"}, {"3"}}).ActionCombo->box.selected, 0);
    EXPECT_EQ(OpenWidget("Slider", {{"7"}, {"1"}, {"2"}, {"3"}}).ActionCombo->box.selected, 2);
}

TEST_F(PaneEditorWidget, DateRangesFallBackAndKeepFormulas)
{
    Tab& range = OpenWidget("Date Range", {{"1/1/2024"}});
    // A range needs two rows. With only one the whole grid gives way to the defaults, so even the
    // valid "1/1/2024" is not kept.
    EXPECT_EQ(range.FixedValues, (std::vector<std::string>{"2/6/2023", "=TODAY()"}));
    EXPECT_EQ(FixedText(range, 1), "=TODAY()");
    auto* end = dynamic_cast<UILib::UIFormLabeledDateInput*>(range.FixedInputs[1]);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->inner.timeFormat, "m/d/yyyy");
    // The formula stays the text; the calendar shows today.
    IO_Datetimes::DateTime today;
    today.Today();
    // Starts on a day far from today, so a calendar left untouched would fail the comparison. Only
    // year, month and day are compared, since the time of day moves on between the two readings.
    UILib::UIDataCalendar cal(2000, 1, 1, 0, 0);
    EXPECT_TRUE(range.WidgetTextToTime("=TODAY()", cal));
    const std::array<int, 3> shown{cal.year, cal.month, cal.day};
    const std::array<int, 3> now{today.year, today.month, today.day};
    EXPECT_EQ(shown, now);
    EXPECT_FALSE(range.WidgetTextToTime("3/4/2024", cal)) << "plain dates are the input's own";
    EXPECT_FALSE(range.WidgetTextToTime("=\"text\"", cal));
    // True means the tab has dealt with the event and the formula stays as the text. False, as for
    // the three events below, lets the input write the picked date over the formula.
    cal.event = UILib::UICalMonthChanged;
    EXPECT_TRUE(range.WidgetTimeToText("=TODAY()", cal)) << "opening the calendar keeps the formula";
    for (int picked : {UILib::UICalDayPicked, UILib::UICalTimeChanged, UILib::UICalOk}) {
        cal.event = picked;
        EXPECT_FALSE(range.WidgetTimeToText("=TODAY()", cal)) << picked;
    }
    range.ExitFocusFlag = true;
    Draw();
    EXPECT_EQ(Stored().Grid, (Rows{{"2/6/2023"}, {"=TODAY()"}})) << "the formula is stored as typed";

    Tab& timed = OpenWidget("Date & Time Range", {});
    EXPECT_EQ(timed.FixedValues, (std::vector<std::string>{"2/6/2023 12:00 AM", "=NOW()"}));
    auto* start = dynamic_cast<UILib::UIFormLabeledDateInput*>(timed.FixedInputs[0]);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->inner.timeFormat, "m/d/yyyy h:MM A");
}

TEST_F(PaneEditorWidget, TypingTheLabelIsStoredAtOnceAsOneStep)
{
    Tab& t = OpenWidget("Text - Search Box", {{"left over"}});
    // The stored row is neither shown as a fixed input nor as an item layer, since this kind has
    // only its label and column to edit.
    EXPECT_TRUE(t.FixedInputs.empty() && t.Items.empty());
    ClickItem(Around(t.LabelInput));
    Type("Find");
    // Checked before the focus leaves: each key is already stored, yet the four letters count as
    // one undo step.
    EXPECT_EQ(Stored().Label, "Find");
    ClickAway();
    Draw();
    ASSERT_TRUE(Undo().CanUndo());
    Undo().Undo();
    EXPECT_EQ(Stored().Label, "");
    EXPECT_FALSE(Undo().CanUndo()) << "the typing was one step";
}

TEST_F(PaneEditorWidget, AutoFilterKindsAndUnknownKindsSaveAnEmptyGrid)
{
    for (const std::string kind : {"Combo - Auto Filter", "Checkbox Combo - Auto Filter", "Text - Search Box", "Gauge"}) {
        Tab& t = OpenWidget(kind, {{"a"}, {"b"}});
        EXPECT_NE(t.LabelInput, nullptr) << kind;
        // Forces a save with no edit made. The two seeded rows are dropped by it, while the kind's
        // name is kept even when the tab has no inputs for it.
        t.ExitFocusFlag = true;
        Draw();
        EXPECT_EQ(Stored().Grid, Rows{}) << kind;
        EXPECT_EQ(Stored().Type, kind);
    }
}

TEST_F(PaneEditorWidget, ClearLeavesThePaneWithoutAType)
{
    Tab& t = OpenWidget("Combo - Set Filters", {{"Item A"}});
    ClickButton(t, 0); // "Clear"
    Draw();
    EXPECT_EQ(Left().Type, "");
    // Clearing rebuilds the tab, so its data is fetched again and t is not used from here on.
    Tab& none = TabData<Tab>();
    EXPECT_EQ(none.WDATA.Type, "None");
    EXPECT_EQ(Buttons(none), (std::vector<std::string>{"Select"}));
    EXPECT_TRUE(none.Items.empty());
}

TEST_F(PaneEditorWidget, ItemLayersAreAddedRemovedMovedAndStoredInOrder)
{
    Tab& t = OpenWidget("Combo - Set Filters", {{"Item A"}, {"Item B"}, {"Item C"}});
    ASSERT_EQ(t.Items.size(), 3u);
    EXPECT_EQ(t.FocusedLayer, 2) << "the last layer built is focused";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.ItemInputLabel(i, 0), std::to_string(i + 1));
        EXPECT_EQ(t.Items[i]->Values, (std::vector<std::string>{std::string("Item ") + char('A' + i)}));
    }
    // The focused layer has its own background, so a change of focus must recolour both the layer
    // that loses it and the one that gains it.
    EXPECT_EQ(t.Items[2]->LayerForm->bgColour, 0xEAEFF3);
    EXPECT_EQ(t.Items[0]->LayerForm->bgColour, 0xF8FAFB);

    // A click into the first layer focuses it; add inserts after it.
    ClickItem(t.Items[0]->Inputs[0]);
    EXPECT_EQ(t.FocusedLayer, 0);
    EXPECT_EQ(t.Items[0]->LayerForm->bgColour, 0xEAEFF3);
    EXPECT_EQ(t.Items[2]->LayerForm->bgColour, 0xF8FAFB);
    // Leaving the text input does not move the layer focus. Layer 0 is still the one the strip
    // acts on, so the new blank layer lands at index 1.
    ClickAway();
    Strip(t, 0);
    ASSERT_EQ(t.Items.size(), 4u);
    EXPECT_EQ(t.FocusedLayer, 1);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(t.ItemInputLabel(i, 0), std::to_string(i + 1)) << "renumbered";
    EXPECT_EQ(Stored().Grid, (Rows{{"Item A"}, {""}, {"Item B"}, {"Item C"}}));

    // Move the new one down, then up past the top (nothing moves).
    Strip(t, 3);
    EXPECT_EQ(Stored().Grid, (Rows{{"Item A"}, {"Item B"}, {""}, {"Item C"}}));
    // The focus follows the moved layer from index 1 to 2, so pressing a strip button again acts
    // on the same item.
    EXPECT_EQ(t.FocusedLayer, 2);
    ClickItem(t.Items[0]->Inputs[0]);
    ClickAway();
    EXPECT_EQ(t.FocusedLayer, 0);
    Strip(t, 2);
    EXPECT_EQ(Stored().Grid, (Rows{{"Item A"}, {"Item B"}, {""}, {"Item C"}}));

    // Remove the focused second layer: the first is focused.
    ClickItem(t.Items[1]->Inputs[0]);
    ClickAway();
    Strip(t, 1);
    EXPECT_EQ(Stored().Grid, (Rows{{"Item A"}, {""}, {"Item C"}}));
    EXPECT_EQ(t.FocusedLayer, 0);
    // From {"Item A", "", "Item C"} two removes leave one layer; the third removes that one too
    // and puts a blank layer in its place.
    for (int k = 0; k < 3; ++k)
        Strip(t, 1);
    ASSERT_EQ(t.Items.size(), 1u) << "removing the only layer leaves a fresh one";
    EXPECT_EQ(Stored().Grid, (Rows{{""}}));

    // Each strip action was one undo step.
    int steps = 0;
    // Undoes down to the seeded record: one add, one move and 1 + 3 removes make 6. Clicking into
    // layers to focus them must not add steps.
    while (Undo().CanUndo()) {
        Undo().Undo();
        ++steps;
    }
    EXPECT_EQ(steps, 6) << "add, down, four removes; the move past the top changed nothing";
    EXPECT_EQ(Stored().Grid, (Rows{{"Item A"}, {"Item B"}, {"Item C"}}));
}

// The strip's four icons are drawn at half size, so each 52-pixel picture
// fits its 28-pixel button instead of spilling out of it.
TEST_F(PaneEditorWidget, StripIconsFitTheirButtons)
{
    Tab& t = OpenWidget("Combo - Set Filters", {{"Item A"}});
    for (size_t k = 0; k < 4; ++k) {
        auto* button = dynamic_cast<UILib::UIFormImageButton*>(ButtonOf(t.StripFlags[k]));
        ASSERT_NE(button, nullptr) << k;
        EXPECT_EQ(button->image.scale, 0.5f) << k;
        // The box is the button's size placed at the origin. Only widths and heights are compared,
        // so where the picture sits inside the button is not checked.
        const ImRect box(0, 0, button->dim.x, button->dim.y);
        const ImRect drawn = button->image.GetImageRect(box);
        EXPECT_LE(drawn.GetWidth(), box.GetWidth()) << k;
        EXPECT_LE(drawn.GetHeight(), box.GetHeight()) << k;
    }
}

TEST_F(PaneEditorWidget, LayersOfEachListKindShowTheirInputs)
{
    // A short row shows the missing inputs empty and is never read past.
    Tab& ranges = OpenWidget("Combo - Value Ranges", {{"Low"}, {"High", "1", "9", "extra"}});
    ASSERT_EQ(ranges.Items.size(), 2u);
    EXPECT_EQ(ranges.Items[0]->Values, (std::vector<std::string>{"Low", "", ""}));
    EXPECT_EQ(ranges.Items[1]->Values, (std::vector<std::string>{"High", "1", "9", "extra"}));
    EXPECT_EQ(ranges.ItemInputLabel(0, 2), "Max");
    // Saving writes what the layers hold, so {"Low"} comes back padded to three values. The fourth
    // value "extra" has no input but must survive the save.
    ranges.ExitFocusFlag = true;
    Draw();
    EXPECT_EQ(Stored().Grid, (Rows{{"Low", "", ""}, {"High", "1", "9", "extra"}}));

    Tab& presets = OpenWidget("Date Presets", {{"Last Month", "=EDATE(TODAY(),-1)", "=TODAY()"}});
    ASSERT_EQ(presets.Items.size(), 1u);
    EXPECT_EQ(presets.Items[0]->Kinds, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(presets.Items[0]->Values[1], "=EDATE(TODAY(),-1)");
    EXPECT_EQ(presets.ItemInputLabel(0, 1), "Start");

    Tab& switcher = OpenWidget("Combo - Column Switcher", {{"Item A", ""}});
    EXPECT_NE(switcher.LabelInput, nullptr);
    EXPECT_EQ(switcher.ColumnInput, nullptr) << "the switcher names its columns per item";
    auto* column = dynamic_cast<UILib::UIFormLabeledTextInput*>(switcher.Items[0]->Inputs[1]);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->inner.inputMode, UILib::UIFormTextInput::InputExternal);
}

TEST_F(PaneEditorWidget, AnImageButtonsPictureIsCopiedOnceAndStoredWithSlashes)
{
    const fs::path picture = tarvo::test::ScratchDir("widgetpicture") / "logo.png";
    {
        std::ofstream out(picture, std::ios::binary);
        // The bytes are no valid image on purpose: choosing and copying the file must not depend
        // on its content.
        out << "not really a png";
    }
    int asked = 0;
    Blocks::SetScriptedFileDialog([&](const Blocks::FileDialogRequest&) -> std::optional<std::string> {
        ++asked;
        return picture.string();
    });
    Tab& t = OpenWidget("Image Button", {{"Image", "", ""}, {"None", ""}});
    EXPECT_EQ(t.LabelInput, nullptr);
    EXPECT_EQ(t.ColumnInput, nullptr);
    ASSERT_EQ(t.FixedInputs.size(), 1u);
    EXPECT_TRUE(t.FixedInputs[0]->collapse) << "the URL shows only for Link";
    ClickItem(ButtonOf(t.SelectFileClicked));
    Draw();
    EXPECT_EQ(asked, 1);
    const WidgetData first = Stored();
    ASSERT_EQ(first.Grid.size(), 2u);
    // Row 0 keeps the full source path and, after it, the name of the copy in the sheet's asset
    // folder. Row 1 holds the action and its URL.
    EXPECT_EQ(first.Grid[0][1], picture.string());
    EXPECT_EQ(first.Grid[0][2], "logo.png");
    fs::path assets;
    ASSERT_TRUE(sheets->GetAssetFolder("Dash", assets));
    ASSERT_TRUE(fs::exists(assets / "logo.png"));
    // The copy is deleted so that a second copy would show as the file reappearing. The stored
    // name stays even though the file is gone.
    fs::remove(assets / "logo.png");
    t.ExitFocusFlag = true; // saved again with the same path: not copied again
    Draw();
    EXPECT_FALSE(fs::exists(assets / "logo.png"));
    EXPECT_EQ(Stored().Grid[0][2], "logo.png");

    // Link shows the URL and stores it.
    t.ActionCombo->box.selected = 1;
    // Both changes are made before one frame, so the save set off by the new action must also pick
    // up the URL.
    t.FixedValues[0] = "https://example.com";
    Draw();
    EXPECT_EQ(Stored().Grid[1], (std::vector<std::string>{"Link", "https://example.com"}));
    EXPECT_FALSE(t.FixedInputs[0]->collapse);

    // A path typed with backslashes is stored with slashes; nothing can be copied.
    t.FilePath = "C:\\pictures\\sun.png";
    t.ExitFocusFlag = true;
    Draw();
    // The third value is empty again: "logo.png" belonged to the earlier path and must not stay
    // beside the new one.
    EXPECT_EQ(Stored().Grid[0], (std::vector<std::string>{"Image", "C:/pictures/sun.png", ""}));
}

TEST_F(PaneEditorWidget, SheetMessagesChangeOnlyTheTabsCopy)
{
    Tab& t = OpenWidget("Date Range", {{"=Sheet1!A1"}, {"=TODAY()"}});
    // Set in the tab's copy only, without a save, so the messages below have a column reference to
    // rewrite that the pane's record does not hold.
    t.WDATA.Column = "=Sheet1!C:C";
    const WidgetData before = Stored();
    // The result is 1 when the message is handled and 0 for an unknown one. A rename has to reach
    // both the column and the fixed inputs' texts.
    EXPECT_EQ(Blocks::h_UpdateDashPanePPG_Widget(Editor(), "RenameSheet", {"Sheet1", "Data"}), 1);
    EXPECT_EQ(t.WDATA.Column, "=Data!C:C");
    EXPECT_EQ(t.FixedValues[0], "=Data!A1");
    EXPECT_EQ(Blocks::h_UpdateDashPanePPG_Widget(Editor(), "DeleteSheet", {"Data"}), 1);
    EXPECT_NE(t.WDATA.Column.find("#REF!"), std::string::npos);
    EXPECT_EQ(Stored().Grid, before.Grid) << "nothing is saved";
    EXPECT_EQ(Blocks::h_UpdateDashPanePPG_Widget(Editor(), "SomethingElse", {}), 0);
}

} // namespace
} // namespace pages_test
