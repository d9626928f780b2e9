// The pane editor's UI Widget tab: building it for the pane's widget kind,
// its item layers, its frame step and page messages, and the storage of
// the widget record in the pane.
#include "pages/dashboard/PaneEditorWidget.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DAdvanceOptions.h"
#include "data/values/IO_Datetimes.h"
#include "formula/eval/DashEval.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "pages/frame/PageData.h"
#include "pages/dashboard/WidgetPickerPage.h"
#include "pages/dashboard/WidgetSettings.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UICalendar.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"

namespace Blocks {

namespace {

// Lower bound for the page height that h_InitDashPanePPG_Widget sets; a tab whose content needs
// more grows past it.
constexpr float kWidgetTabMinHeight = 305.0f;
const char* const kWidgetActionCombo = "DashPanePPG_WidgetCombo";
const char* const kImageFilter = "jpg,jpeg,png,hdr";

// Reads the tab's record from the top of the page's data stack, so it fits while the record pushed
// by h_InitDashPanePPG_Widget is the top entry. The callers below test the result for null before
// use.
DashPanePPGData_Widget* WidgetTabData(PropertyPage& page) { return TopPageData<DashPanePPGData_Widget>(page); }

bool IsDateKind(int kind) { return kind == WidgetInputDate || kind == WidgetInputDateTime; }
const char* DateFormatOf(int kind) { return kind == WidgetInputDate ? "m/d/yyyy" : "m/d/yyyy h:MM A"; }

// The tab's field style: the label above in bold, a 24-high field.
void WidgetFieldAbove(UILib::UIFormLabeledItem& item)
{
    item.placement = UILib::UIFormLabeledItem::LabelAbove;
    item.label.format.fontIndex = BaseFontB();
    item.label.marginBottomText = "5";
    item.label.marginRightText = "0";
}

// The inner input of a labelled text input, or null.
UILib::UIFormTextInput* WidgetTextInputOf(UILib::UIFormItem* item)
{
    // A labelled date input fails the cast and gives null, as does a null item, so callers can
    // pass an input of whatever kind and test the result.
    auto* labeled = dynamic_cast<UILib::UIFormLabeledTextInput*>(item);
    return labeled ? &labeled->inner : nullptr;
}

void WidgetFocusLook(UILib::UIFormItem::BoxFormat& focus)
{
    focus.outlineColour = 0x4CA7F6;
    focus.outlineWidth = 1.5f;
}

void StyleWidgetButton(UILib::UIFormTextButton& b, bool inWidgetPane)
{
    b.widthText = "70";
    b.heightText = "25";
    b.format.fontIndex = BaseFont();
    b.format.outlineWidth = 0.0f;
    b.format.fillColour = 0xE3E6E8;
    b.format.fillAlpha = 1.0f;
    b.hoverFormat.fillColour = 0xC4C9CC;
    b.pressedFormat.fillColour = 0xB4B9BC;
    b.cornerRadius = 4.0f;
    b.corners = "1111";
    // The gap is needed where the row holds two buttons, Clear and Change; a lone Select button
    // goes without it.
    if (inWidgetPane)
        b.marginRightText = "10";
}

} // namespace

// ---- Item kinds ----

bool WidgetItemSpecOf(const std::string& kind, WidgetItemSpec& spec)
{
    // Fills the label width, the default values, the labels and the input kinds by row. Date
    // Presets, for example, puts Text on one row and Start and End side by side on a second. Empty
    // labels, as for Set Filters, make the items show their number instead. For a kind without an
    // item list the result is false and spec stays as it was, so SaveWidgetGrid also uses the call
    // as a plain test of the kind.
    if (kind == "Date Presets")
        spec = {"28", {"", "", ""}, {"Text", "Start", "End"}, {{WidgetInputText}, {WidgetInputDate, WidgetInputDate}}};
    else if (kind == "Combo - Set Filters")
        spec = {"20", {""}, {}, {{WidgetInputText}}};
    else if (kind == "Combo - Value Ranges")
        spec = {"25", {"", "", ""}, {"Text", "Min", "Max"}, {{WidgetInputText}, {WidgetInputText, WidgetInputText}}};
    else if (kind == "Combo - Column Switcher")
        spec = {"46", {"", ""}, {"Text", "Column"}, {{WidgetInputText}, {WidgetInputLink}}};
    else
        return false;
    return true;
}

// ---- The tab's data ----

DashPanePPGData_Widget::DashPanePPGData_Widget(CLO_Dashboard* dash, DashPanePPGData* frame)
    : Dashboard(dash), FrameData(frame)
{
    // Without a dashboard or a stored stream the record keeps its defaults.
    if (ByteStream* stream = dash ? dash->GetPaneStream() : nullptr)
        WDATA.FromByteStream(*stream);
    // An empty type is turned into "None" here, so that building the tab can test for that one
    // word.
    if (WDATA.Type.empty())
        WDATA.Type = "None";
}

// Builds one labelled input for a value and wires it to the hooks of this object. The hooks
// capture this, so the record has to outlive the form's use of them. The value is passed by
// reference and has to stay at its address as long as the input exists; callers therefore size
// their vectors before the first call.
UILib::UIFormItem* DashPanePPGData_Widget::AddKindInput(UILib::UIForm& form, std::string& value,
                                                        const std::string& label, int kind,
                                                        const std::string& labelWidth, const std::string& height)
{
    UILib::UIFormLabeledItem* item = nullptr;
    if (IsDateKind(kind)) {
        UILib::UIFormLabeledDateInput* date =
            UILib::AddLabeledDateInput(form, value, label, kind == WidgetInputDateTime);
        UILib::UIFormDateInput& in = date->inner;
        in.format.fontIndex = GetCodeFont("");
        WidgetFocusLook(in.focusFormat);
        in.TextToTimeFunc = [this](const std::string& t, UILib::UIDataCalendar& c) { return WidgetTextToTime(t, c); };
        in.TimeToTextFunc = [this](const std::string& t, UILib::UIDataCalendar& c) { return WidgetTimeToText(t, c); };
        in.UpdateTimeFormat(DateFormatOf(kind));
        // Runs after the hooks and the format are set, because the stored value may be a formula
        // such as =TODAY(), which needs WidgetTextToTime to become a date.
        in.TextToTimeData();
        in.fillWeight = 1.0f;
        item = date;
    } else {
        UILib::UIFormLabeledTextInput* text = UILib::AddLabeledTextInput(form, value, label);
        UILib::UIFormTextInput& in = text->inner;
        in.format.fontIndex = GetCodeFont("");
        WidgetFocusLook(in.focusFormat);
        in.ValidateKey = [this](unsigned& key) { return WValidateKeyAll(key); };
        // Link inputs are edited through the chart input, not by the field itself, so they take
        // other focus hooks. The exit hook is handed the field's address because it has to write
        // the finished text into that field's bound string.
        if (kind >= WidgetInputLink) {
            in.inputMode = UILib::UIFormTextInput::InputExternal;
            in.EnterFocus = [this] { return EnterLinkSelFocus(); };
            in.ExitFocus = [this, input = &in](bool cancel) { return ExitLinkSelFocus(cancel, input); };
        } else {
            in.ExitFocus = [this](bool cancel) { return WExitFocus(cancel); };
        }
        in.fillWeight = 1.0f;
        item = text;
    }
    item->placement = UILib::UIFormLabeledItem::LabelLeft;
    item->label.widthText = labelWidth;
    item->label.marginRightText = "5";
    item->label.align = {0.0f, 0.5f};
    item->heightText = height;
    return item;
}

// The label field stands alone on the form, or shares a row with the column field when withColumn
// is set. Without a column ColumnInput is not assigned here, which is why later code tests it
// before use.
void DashPanePPGData_Widget::AddLabelAndColumn(UILib::UIForm* form, bool withColumn)
{
    if (!form)
        return;
    UILib::UIForm* host = form;
    if (withColumn) {
        host = form->AddForm(1);
        host->clipBorder = false;
    }
    auto addField = [&](std::string& value, const std::string& label) {
        UILib::UIFormLabeledTextInput* field = UILib::AddLabeledTextInput(*host, value, label);
        WidgetFieldAbove(*field);
        field->paddingLeftText = field->paddingRightText = field->paddingBottomText = "1";
        field->fillWeight = 1.0f;
        StylePaneInput(field->inner);
        WidgetFocusLook(field->inner.focusFormat);
        field->inner.ValidateKey = [this](unsigned& key) { return WValidateKeyAll(key); };
        return &field->inner;
    };
    LabelInput = addField(WDATA.Label, "Label:");
    LabelInput->ExitFocus = [this](bool cancel) { return WExitFocus(cancel); };
    if (!withColumn)
        return;
    UILib::AddSpacer(*host, "6%");
    ColumnInput = addField(WDATA.Column, "Column:");
    // The column is edited through the chart input, as the link inputs of AddKindInput are, so its
    // typed text is later read from there and not from the field.
    ColumnInput->inputMode = UILib::UIFormTextInput::InputExternal;
    ColumnInput->EnterFocus = [this] { return EnterLinkSelFocus(); };
    ColumnInput->ExitFocus = [this](bool cancel) { return ExitLinkSelFocus(cancel, ColumnInput); };
}

void DashPanePPGData_Widget::AddFixedHeader(UILib::UIForm* form, const std::string& text)
{
    if (!form)
        return;
    UILib::UIFormHeader* header = UILib::AddHeader(*form, text);
    header->format.fontIndex = BaseFontB();
    header->heightText = "25";
}

void DashPanePPGData_Widget::AddFixedCombo(UILib::UIForm* form, const std::string& label, int index)
{
    // An empty list has to leave before the clamp, whose upper bound would be -1 and so lie below
    // its lower bound.
    if (!form || ActionOptions.empty())
        return;
    // A stored index may not fit the list: with three options, 7 becomes 2 and -1 becomes 0.
    index = std::clamp(index, 0, static_cast<int>(ActionOptions.size()) - 1);
    UILib::UIFormLabeledComboBox* combo = UILib::AddLabeledComboBox(*form, kWidgetActionCombo, ActionOptions, label);
    combo->placement = UILib::UIFormLabeledItem::LabelLeft;
    combo->label.widthText = "50";
    combo->label.marginRightText = "5";
    combo->label.align = {0.0f, 0.5f};
    combo->heightText = "23";
    combo->inner.fillWeight = 1.0f;
    combo->inner.box.selected = index;
    ActionCombo = &combo->inner;
    // Starts equal to the combo's selection, so the first pass of h_EventsDashPanePPG_Widget sees
    // no change and saves nothing.
    ActionIndex = index;
    UILib::AddSpacer(*form, "10");
}

void DashPanePPGData_Widget::AddFixedInputs(UILib::UIForm* form, const std::vector<std::string>& values,
                                            const std::vector<std::string>& labels, const std::vector<int>& kinds)
{
    if (!form)
        return;
    // The inputs work on these copies, not on the caller's vector, and SaveWidgetGrid later reads
    // the same copies. All three vectors get their final size before the loop, since resizing
    // FixedValues afterwards would move the strings the inputs refer to.
    FixedValues = values;
    FixedKinds = kinds;
    // Values without a given kind are treated as text; surplus kinds are cut off, so the three
    // vectors keep one length.
    FixedKinds.resize(values.size(), WidgetInputText);
    FixedInputs.assign(values.size(), nullptr);
    for (size_t i = 0; i < FixedValues.size(); ++i) {
        const std::string label = i < labels.size() ? labels[i] : std::string();
        FixedInputs[i] = AddKindInput(*form, FixedValues[i], label, std::min(FixedKinds[i], int(WidgetInputDateTime)),
                                      "50", "23");
        UILib::AddSpacer(*form, "10");
    }
    UILib::AddSpacer(*form, "30");
}

void DashPanePPGData_Widget::AddFileInput(UILib::UIForm* form, const std::string& path)
{
    if (!form)
        return;
    UILib::UIForm* row = form->AddForm(1);
    row->clipBorder = false;
    // A copy of the path, separate from the grid cell it came from: SaveWidgetGrid detects a new
    // file by comparing the two, which would fail if the input edited the cell itself.
    FilePath = path;
    UILib::UIFormLabeledTextInput* file = UILib::AddLabeledTextInput(*row, FilePath, "File:");
    WidgetFieldAbove(*file);
    file->paddingLeftText = file->paddingRightText = file->paddingBottomText = "1";
    file->fillWeight = 1.0f;
    StylePaneInput(file->inner);
    WidgetFocusLook(file->inner.focusFormat);
    file->inner.ValidateKey = [this](unsigned& key) { return WValidateKeyAll(key); };
    file->inner.ExitFocus = [this](bool cancel) { return WExitFocus(cancel); };
    FileInput = &file->inner;
    UILib::UIForm* side = row->AddForm(0);
    side->paddingBottomText = "1";
    side->widthText = "60";
    // The stretching spacer takes up the free height and pushes the button down to the level of
    // the field beside it.
    UILib::AddSpacer(*side, "")->fillWeight = 1.0f;
    UILib::UIFormTextButton* select = UILib::AddTextButton(*side, SelectFileClicked, "Select");
    select->widthText = "55";
    select->heightText = "24";
    select->marginLeftText = "5";
    select->cornerRadius = 3.0f;
    select->corners = "1111";
    select->format.outlineWidth = 1.0f;
    select->format.outlineColour = 0xABABAB;
    select->format.fillColour = 0xFFFFFF;
    select->format.fillAlpha = 1.0f;
    select->format.textColour = 0x616161;
    select->format.fontIndex = BaseFont();
    select->hoverFormat.fillColour = 0xE9F4FA;
    select->pressedFormat.fillColour = 0xB2D7EB;
}

// ---- Item layers ----

void DashPanePPGData_Widget::SetLayerFocused(UILib::UIForm* layer)
{
    if (!layer)
        return;
    layer->borderColour = 0xCFDCE5;
    layer->bgColour = 0xEAEFF3;
}

void DashPanePPGData_Widget::ClearLayerFocused(UILib::UIForm* layer)
{
    if (!layer)
        return;
    layer->borderColour = 0xE9F0F4;
    layer->bgColour = 0xF8FAFB;
}

void DashPanePPGData_Widget::SetLayerOver(UILib::UIForm* layer, bool focused)
{
    if (layer)
        layer->borderColour = focused ? 0xBBC6CD : 0xD7DBDD;
}

// Restores the border that belongs to the layer's focus state. The two colours are the ones
// SetLayerFocused and ClearLayerFocused use, so a change there has to be made here too. Hovering
// changes the border alone, not the background.
void DashPanePPGData_Widget::ClearLayerOver(UILib::UIForm* layer, bool focused)
{
    if (layer)
        layer->borderColour = focused ? 0xCFDCE5 : 0xE9F0F4;
}

// Builds the title row with its four icon buttons, then the form that holds the item layers, then
// one layer for each stored row. The buttons do nothing themselves beyond raising StripFlags,
// which ItemFrameStep reads.
void DashPanePPGData_Widget::AddWidgetItems(UILib::UIForm* form, const std::string& header)
{
    if (!form)
        return;
    UILib::UIForm* top = form->AddForm(1);
    top->heightText = "30";
    UILib::UIFormHeader* title = UILib::AddHeader(*top, header);
    title->format.fontIndex = BaseFontB();
    title->align = {0.0f, 1.0f};
    UILib::AddSpacer(*top, "")->fillWeight = 1.0f;
    // Four 28-pixel icon buttons set 27 pixels apart, so that they overlap
    // by one pixel and read as one segmented control.
    UILib::UIForm* strip = top->AddForm(1);
    // The last button starts at 81 and is 28 wide, which gives 109.
    strip->widthText = "109";
    strip->posYText = "0";
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // Without the shared data object there is no texture index to use, so -1 and a fixed atlas
    // size stand in.
    const int sheet = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    struct Icon {
        float left;
        size_t flag;
        const char* offset;
        const char* corners;
    };
    // The second number is the index into StripFlags: 0 adds an item, 1 removes one, 2 moves it up
    // and 3 moves it down. The buttons therefore stand in the reverse order of their flags, with
    // add at the right end.
    const Icon icons[4] = {{216, 3, "", "1010"}, {161, 2, "27", ""}, {105, 1, "54", ""}, {53, 0, "81", "0101"}};
    for (const Icon& icon : icons) {
        UILib::UIFormImageButton* b =
            UILib::AddImageButton(*strip, StripFlags[icon.flag], sheet, atlas, {icon.left, 525, 52, 52});
        b->widthText = b->heightText = "28";
        // Half of the 52-pixel icon is 26, which fits in the 28-pixel button.
        b->image.scale = 0.5f;
        b->posXText = icon.offset;
        b->format.outlineColour = 0xCFCFCF;
        b->format.outlineWidth = 1.0f;
        b->hoverFormat.fillColour = 0x000000;
        b->hoverFormat.fillAlpha = 0.1f;
        b->pressedFormat.fillColour = 0x000000;
        b->pressedFormat.fillAlpha = 0.25f;
        b->imageOnTop = 0;
        // The two outer buttons are rounded; the inner ones have an empty string here and keep
        // square sides where they touch.
        if (*icon.corners) {
            b->cornerRadius = 3.0f;
            b->corners = icon.corners;
        }
    }
    UILib::AddSpacer(*form, "5");
    // This form holds item layers and nothing else, so that position i in it is the layer of
    // Items[i]. Adding, removing and swapping rely on that match; a header or spacer put in here
    // would shift the positions.
    ItemsForm = form->AddForm(0);
    for (const std::vector<std::string>& row : WDATA.Grid)
        AddWItemLayer(row);
    UILib::AddSpacer(*form, "30");
}

// Inserts a layer right after the focused one, or at the end if no valid layer has the focus, and
// gives it the focus. Because each new layer becomes the focused one, loading the grid row by row
// keeps the rows in order.
void DashPanePPGData_Widget::AddWItemLayer(const std::vector<std::string>& values)
{
    if (!ItemsForm)
        return;
    const int f = FocusedLayer;
    const int n = static_cast<int>(Items.size());
    // With three items and the focus on 0 the new item goes to 1; with the focus at -1 it goes to
    // 3.
    const int at = f < 0 || f >= n ? n : f + 1;
    auto made = std::make_unique<WidgetItem>();
    WidgetItem& item = *made;
    // The item lives on the heap, so the reference above and the strings its inputs are bound to
    // stay valid when Items grows or is reordered.
    Items.insert(Items.begin() + at, std::move(made));
    UILib::UIForm* layer = UILib::InsertForm(*ItemsForm, at, 0);
    layer->scrollable = false;
    layer->marginBottomText = "6";
    layer->paddingLeftText = layer->paddingRightText = "9";
    layer->paddingTopText = layer->paddingBottomText = "3";
    layer->borderWidth = 2.0f;
    layer->bgAlpha = 1.0f;
    ClearLayerFocused(layer);
    item.LayerForm = layer;

    size_t inputs = 0;
    for (const std::vector<int>& row : ItemKinds)
        inputs += row.size();
    // An empty row stands for a new item, which gets the defaults of the widget kind. A row longer
    // than the inputs keeps its surplus values, and they are saved again with the rest.
    item.Values = values.empty() ? ItemDefaults : values;
    // A row shorter than the item's inputs shows the missing ones empty; the
    // values are sized once, before the inputs bind to them.
    if (item.Values.size() < inputs)
        item.Values.resize(inputs);
    // The new item is already in Items, so the first one gets "1". After an insertion in the
    // middle this number is not the position, and RemakeLabels puts it right.
    const std::string number = std::to_string(Items.size());
    size_t i = 0;
    for (size_t r = 0; r < ItemKinds.size(); ++r) {
        const std::vector<int>& row = ItemKinds[r];
        if (row.empty())
            continue;
        UILib::UIForm* host = layer;
        // Several inputs of one row go side by side into a form of their own; a single input sits
        // directly in the layer.
        if (row.size() > 1) {
            host = layer->AddForm(1);
            host->fillWeight = 1.0f;
        }
        for (size_t k = 0; k < row.size(); ++k, ++i) {
            // The counter i runs on across the rows, so labels and values are matched by overall
            // position. In Date Presets, Start is 1 and End is 2.
            const std::string label = i < ItemLabels.size() ? ItemLabels[i] : number;
            UILib::UIFormItem* input = AddKindInput(*host, item.Values[i], label, row[k], ItemLabelWidth, "25");
            input->fillWeight = 1.0f;
            input->paddingRightText = input->paddingTopText = input->paddingBottomText = "1";
            item.Inputs.push_back(input);
            item.Kinds.push_back(row[k]);
            if (k + 1 < row.size())
                UILib::AddSpacer(*host, "6%");
        }
        if (r + 1 < ItemKinds.size())
            UILib::AddSpacer(*layer, "2");
    }
    // The new layer went in behind f, so the layer that had the focus is still at that index.
    if (f >= 0 && f < n)
        ClearLayerFocused(Items[size_t(f)]->LayerForm);
    SetLayerFocused(layer);
    FocusedLayer = at;
    ItemsForm->RequestUpdate();
}

// Removes the focused layer and passes the focus to the one before it. The list does not stay
// empty: after the last item is gone, a fresh one with the default values takes its place.
void DashPanePPGData_Widget::RemoveWItemLayer()
{
    if (!ItemsForm || FocusedLayer < 0 || FocusedLayer >= static_cast<int>(Items.size()))
        return;
    const int at = FocusedLayer;
    // The inputs of this layer are about to go. If FocusSeen kept pointing at one of them, the
    // next pass of h_EventsDashPanePPG_Widget would take it for an input the user had just left.
    if (FocusSeen)
        for (UILib::UIFormItem* input : Items[size_t(at)]->Inputs)
            if (input == FocusSeen)
                FocusSeen = nullptr;
    ItemsForm->RemoveItem(at);
    Items.erase(Items.begin() + at);
    // Layers behind the removed one move up by one, so a hover index of 3 becomes 2 when layer 1
    // is removed.
    if (HoveredLayer == at)
        HoveredLayer = -1;
    else if (HoveredLayer > at)
        --HoveredLayer;
    // Removing layer 2 focuses layer 1. Removing layer 0 gives -1, which is raised to 0, the layer
    // that moved up into its place.
    FocusedLayer = at - 1;
    if (!Items.empty()) {
        FocusedLayer = std::max(FocusedLayer, 0);
        SetLayerFocused(Items[size_t(FocusedLayer)]->LayerForm);
    } else {
        // With no layer left the index has to be reset first, so that AddWItemLayer places the new
        // item at the start.
        FocusedLayer = -1;
        AddWItemLayer({});
    }
    ItemsForm->RequestUpdate();
}

// Exchanges two layers in the form and in Items together. A move up from the first layer or down
// from the last gives a target out of range and leaves everything as it is, so the caller need not
// check.
void DashPanePPGData_Widget::ReorderWItemLayer(int from, int to)
{
    const int n = static_cast<int>(Items.size());
    if (!ItemsForm || from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    std::vector<UILib::UIFormItem*>& forms = ItemsForm->items;
    // The form's list is swapped directly, so the index kept in both children has to be set by
    // hand, as do the form's stored focus positions below. Otherwise the keyboard focus would stay
    // with the position and not follow the moved layer.
    std::swap(forms[size_t(from)], forms[size_t(to)]);
    forms[size_t(from)]->index = from;
    forms[size_t(to)]->index = to;
    for (int32_t* stored : {&ItemsForm->focusIndex, &ItemsForm->prevFocusIndex}) {
        if (*stored == from)
            *stored = to;
        else if (*stored == to)
            *stored = from;
    }
    std::swap(Items[size_t(from)], Items[size_t(to)]);
    // The hover index follows its layer, whichever of the two it was.
    if (HoveredLayer == from)
        HoveredLayer = to;
    else if (HoveredLayer == to)
        HoveredLayer = from;
    if (FocusedLayer >= 0 && FocusedLayer < n)
        ClearLayerFocused(Items[size_t(FocusedLayer)]->LayerForm);
    SetLayerFocused(Items[size_t(to)]->LayerForm);
    FocusedLayer = to;
    ItemsForm->RequestUpdate();
}

// Numbers the items again by position after the list has changed. It leaves kinds with fixed
// labels alone, and it sets the first input of each item, since that is the one that shows the
// number.
void DashPanePPGData_Widget::RemakeLabels()
{
    if (!ItemLabels.empty())
        return;
    for (size_t p = 0; p < Items.size(); ++p)
        if (!Items[p]->Inputs.empty())
            if (auto* labeled = dynamic_cast<UILib::UIFormLabeledItem*>(Items[p]->Inputs[0]))
                labeled->label.text = std::to_string(p + 1);
}

std::string DashPanePPGData_Widget::ItemInputLabel(size_t item, size_t input) const
{
    if (item >= Items.size() || input >= Items[item]->Inputs.size())
        return std::string();
    auto* labeled = dynamic_cast<UILib::UIFormLabeledItem*>(Items[item]->Inputs[input]);
    return labeled ? labeled->label.text : std::string();
}

// Moves the focus and hover marks to the layers in use and then carries out a pressed strip
// button. The marks come first so that the button acts on the layer that has the focus now. The
// result is true when a button was handled.
bool DashPanePPGData_Widget::ItemFrameStep(PropertyPage& page)
{
    for (size_t j = 0; j < Items.size(); ++j) {
        UILib::UIForm* layer = Items[j]->LayerForm;
        const int index = static_cast<int>(j);
        // A layer gets the focus when an input in it has it, or when a mouse drag starts over the
        // layer, which lets a press on its background select it.
        if ((layer->GetFocus() || (layer->hovered && UILib::DragStart())) && index != FocusedLayer) {
            if (FocusedLayer >= 0 && FocusedLayer < static_cast<int>(Items.size()))
                ClearLayerFocused(Items[size_t(FocusedLayer)]->LayerForm);
            SetLayerFocused(layer);
            FocusedLayer = index;
        }
        // The mark changes when another layer is hovered; leaving the list altogether keeps it on
        // the last one.
        if (layer->hovered && index != HoveredLayer) {
            if (HoveredLayer >= 0 && HoveredLayer < static_cast<int>(Items.size()))
                ClearLayerOver(Items[size_t(HoveredLayer)]->LayerForm, HoveredLayer == FocusedLayer);
            SetLayerOver(layer, index == FocusedLayer);
            HoveredLayer = index;
        }
    }
    // The flags are copied and cleared before anything is done, so one press acts once. If several
    // are set, the first in the order below wins and the others are dropped.
    const std::array<bool, 4> flags = StripFlags;
    StripFlags = {false, false, false, false};
    if (flags[0])
        AddWItemLayer({});
    else if (flags[1])
        RemoveWItemLayer();
    else if (flags[2])
        ReorderWItemLayer(FocusedLayer, FocusedLayer - 1);
    else if (flags[3])
        ReorderWItemLayer(FocusedLayer, FocusedLayer + 1);
    else
        return false;
    // The labels are redone and the grid is saved even if a move had no valid target; SaveWidget
    // then finds equal bytes and stores nothing. Ending the step makes each list change an undo
    // step of its own.
    RemakeLabels();
    SaveWidgetGrid();
    Step.End();
    if (page.form)
        page.form->RequestUpdate();
    return true;
}

// ---- Storage ----

std::vector<std::string> DashPanePPGData_Widget::GetGridInputs() const { return WidgetGridFirsts(WDATA); }

void DashPanePPGData_Widget::SaveWidget()
{
    DPaneNode* pane = Dashboard ? Dashboard->GetDashPane() : nullptr;
    if (!pane)
        return;
    // The record is compared in its stored form, so calls without a real change neither mark the
    // dashboard as edited nor open an undo step. That lets the events code call this freely.
    ByteStream stream = WDATA.ToByteStream();
    if (SameStreamBytes(pane->Stream, stream))
        return;
    // Has to come before the stream is replaced, so that the step covers the change. It is left
    // open on purpose for the caller to end, which lets several saves during one edit share it.
    Step.Begin(Dashboard);
    Dashboard->SetPaneStream(std::move(stream));
    Dashboard->MarkEdited();
    Dashboard->SaveChart(false);
}

// Gathers the values of the tab's inputs into WDATA.Grid in the layout of the widget kind and then
// stores the record through SaveWidget. The layouts have to match what h_InitDashPanePPG_Widget
// reads back.
void DashPanePPGData_Widget::SaveWidgetGrid()
{
    const std::string& kind = WDATA.Type;
    if (kind.empty() || kind == "None")
        return;
    // Taken over before the branches, because the image branch imports its file under this sheet
    // name.
    if (Dashboard && !Dashboard->SheetName.empty())
        WDATA.SheetName = Dashboard->SheetName;
    std::vector<std::vector<std::string>>& grid = WDATA.Grid;
    if (kind == "Slider" || kind == "Slider - Integer") {
        grid.clear();
        // The first row is the action's index and the rest hold one value each: action 1 with
        // default 50, min 0 and max 100 gives the rows "1", "50", "0", "100".
        grid.push_back({std::to_string(ActionCombo ? std::max(ActionCombo->box.selected, 0) : 0)});
        for (const std::string& value : FixedValues)
            grid.push_back({value});
    } else if (kind == "Date Range" || kind == "Date & Time Range") {
        grid.clear();
        for (const std::string& value : FixedValues)
            grid.push_back({value});
    } else if (WidgetItemSpec spec; WidgetItemSpecOf(kind, spec)) {
        grid.clear();
        for (const std::unique_ptr<WidgetItem>& item : Items)
            grid.push_back(item->Values);
    } else if (kind == "Image Button") {
        // Row 0 holds the word Image, the path and the name of the imported file; row 1 holds the
        // action's name and its URL. The sizes are set first because the cells below are accessed
        // by index.
        grid.resize(2);
        grid[0].resize(3);
        grid[1].resize(2);
        grid[0][0] = "Image";
        // The slashes are unified before the comparison, so that C:\pics\a.png and C:/pics/a.png
        // count as the same path and do not cause a second import.
        std::replace(FilePath.begin(), FilePath.end(), '\\', '/');
        if (FilePath != grid[0][1]) {
            grid[0][1] = FilePath;
            std::string copied;
            // An empty path imports nothing, and neither does a missing sheet manager; copied then
            // stays empty.
            if (SheetManager* sheets = SMGR(); sheets && !FilePath.empty())
                copied = sheets->ImportAsset(WDATA.SheetName, FilePath);
            grid[0][2] = PathFileName(copied);
        }
        // Starting from None means that a missing combo or an invalid selection drops the old
        // action. The URL is stored for Link alone, but FixedValues keeps its text, so switching
        // back to Link in the same tab brings it back.
        grid[1] = {"None", ""};
        const int chosen = ActionCombo ? ActionCombo->box.selected : -1;
        if (chosen >= 0 && chosen < static_cast<int>(ActionOptions.size())) {
            grid[1][0] = ActionOptions[size_t(chosen)];
            const bool link = grid[1][0] == "Link";
            if (link && !FixedValues.empty())
                grid[1][1] = FixedValues[0];
            // Shows the URL input for Link and hides it for other actions, so the form follows the
            // combo without a rebuild.
            if (!FixedInputs.empty() && FixedInputs[0])
                FixedInputs[0]->SetCollapse(!link);
        }
    } else {
        grid.clear();
    }
    SaveWidget();
}

// ---- Hooks ----

bool DashPanePPGData_Widget::WValidateKeyAll(unsigned int& key)
{
    // Lets every key through and just records that one was typed; the text is read and saved later
    // by h_EventsDashPanePPG_Widget.
    if (key != 0)
        KeyTyped = true;
    return true;
}

bool DashPanePPGData_Widget::WExitFocus(bool)
{
    // Leaving an input raises a flag instead of saving at once. The events pass does the saving,
    // or h_ExitDashPanePPG_Widget if the tab closes first.
    ExitFocusFlag = true;
    return true;
}

bool DashPanePPGData_Widget::EnterLinkSelFocus()
{
    const bool entered = EnterChartInputFocus_1DLiveAny();
    // The frame is told about the equation focus once the chart input has really been entered;
    // ExitLinkSelFocus takes it back.
    if (entered && FrameData)
        FrameData->EquationFocus = true;
    return entered;
}

// Ends a link edit and writes its text into the field's bound string. A refused exit changes
// nothing here and keeps the focus state; a cancelled one leaves the bound string alone but still
// counts as leaving.
bool DashPanePPGData_Widget::ExitLinkSelFocus(bool cancel, UILib::UIFormTextInput* input)
{
    ChartInput* chart = CHI();
    // Copied before the exit, since the edit text may no longer be there afterwards. If it still
    // is, the later text is preferred below.
    const std::string typed = chart && chart->EditText ? *chart->EditText : std::string();
    const bool hadText = chart && chart->EditText;
    if (!ExitChartInputFocus(cancel))
        return false;
    if (!cancel && hadText && input && input->boundText)
        *input->boundText = chart && chart->EditText ? *chart->EditText : typed;
    if (FrameData)
        FrameData->EquationFocus = false;
    ExitFocusFlag = true;
    return true;
}

bool DashPanePPGData_Widget::WidgetTextToTime(const std::string& text, UILib::UIDataCalendar& calendar)
{
    // Handles formulas alone, marked by a leading equals sign; for other text the result is false
    // and the calendar is untouched.
    if (text.empty() || text[0] != '=')
        return false;
    DASHEVAL::DashEval evaluator;
    evaluator.InitEval(text.substr(1));
    std::string result;
    const bool ok = evaluator.Eval(result);
    // The kind and the number are copied out of the evaluator before PostEval is called on it.
    const int32_t kind = evaluator.resultKind;
    const double serial =
        kind == DASHEVAL::KindLong ? static_cast<double>(evaluator.resultLong) : evaluator.resultDouble;
    evaluator.PostEval();
    // A failed formula, a result that is not a number and a number outside the date range are all
    // turned down, leaving the calendar as it was.
    if (!ok || (kind != DASHEVAL::KindLong && kind != DASHEVAL::KindDouble) ||
        !IO_Datetimes::DateTime::IsDateSerial(serial))
        return false;
    IO_Datetimes::DateTime time;
    time.FromExcelTime(serial);
    // The serial 44963 stands for 2/6/2023. A fraction, as =NOW() gives, is used as the time of
    // day where the input shows one and is otherwise dropped to midnight.
    if (calendar.showTime)
        calendar.SetDate(time.year, time.month, time.day, time.hour, time.minute, time.second);
    else
        calendar.SetDate(time.year, time.month, time.day, 0, 0, 0);
    return true;
}

bool DashPanePPGData_Widget::WidgetTimeToText(const std::string& text, UILib::UIDataCalendar& calendar)
{
    if (text.empty() || text[0] != '=')
        return false;
    // For a formula the result is true, with the text left as it is, unless the user picked a day,
    // changed the time or pressed OK. Those events give false, so that a chosen date can replace
    // the formula.
    const int changed = calendar.event;
    return changed != UILib::UICalDayPicked && changed != UILib::UICalTimeChanged && changed != UILib::UICalOk;
}

UILib::UIFormItem* DashPanePPGData_Widget::FocusedInput() const
{
    // Looks through the label, column and file inputs, then the fixed inputs, then the item
    // inputs. The events code compares the result between passes to notice that an input was left.
    for (UILib::UIFormTextInput* in : {LabelInput, ColumnInput, FileInput})
        if (in && in->GetFocus())
            return in;
    for (UILib::UIFormItem* in : FixedInputs)
        if (in && in->GetFocus())
            return in;
    for (const std::unique_ptr<WidgetItem>& item : Items)
        for (UILib::UIFormItem* in : item->Inputs)
            if (in->GetFocus())
                return in;
    return nullptr;
}

// ---- The tab ----

void h_InitDashPanePPG_Widget(PropertyPage& page)
{
    // The top of the stack is taken as the pane editor's own record, so that has to be pushed
    // before this runs. With an empty stack the tab is built without a dashboard.
    auto* frame = page.dataStack.empty() ? nullptr : static_cast<DashPanePPGData*>(page.dataStack.back());
    auto* d = new DashPanePPGData_Widget(frame ? frame->Dashboard : nullptr, frame);
    // Pushed before the form is tested, so that h_ExitDashPanePPG_Widget finds a record to delete
    // even when there is no form. The stack holds a plain pointer, and the exit function frees it.
    page.dataStack.push_back(d);
    if (!page.form)
        return;
    page.form->paddingBottomText = "10";
    UILib::UIForm& tab = *page.form->AddForm(0);
    tab.paddingLeftText = tab.paddingRightText = "15";
    UILib::AddSpacer(tab, "10");

    WidgetData& w = d->WDATA;
    UILib::UIFormLabeledTextInput* kindField = UILib::AddLabeledTextInput(tab, w.Type, "UI Widget:");
    WidgetFieldAbove(*kindField);
    StylePaneInput(kindField->inner);
    // The kind is shown but cannot be typed; it changes through the buttons at the bottom.
    kindField->inner.locked = true;
    kindField->inner.itemName = "DashPaneWidgetType";
    UILib::AddSpacer(tab, "10");

    const std::string kind = w.Type;
    if (kind != "None") {
        // An image button has neither label nor column here. A column switcher gets the label
        // alone, because each of its items names a column of its own.
        if (kind != "Image Button")
            d->AddLabelAndColumn(&tab, kind != "Combo - Column Switcher");
        WidgetItemSpec spec;
        if (kind == "Slider" || kind == "Slider - Integer") {
            UILib::AddSpacer(tab, "15");
            d->AddFixedHeader(&tab, "Filter:");
            std::vector<std::string> list = d->GetGridInputs();
            if (!list.empty()) {
                d->ActionOptions = SliderActionNames();
                // Stored values "1", "50", "0", "100" select action 1. That entry is then removed,
                // so that the list lines up with the labels Default, Min and Max.
                d->AddFixedCombo(&tab, "Action", LeadingInteger(list[0]));
                list.erase(list.begin());
            }
            // A list with fewer than three values is replaced as a whole, not filled up.
            if (list.size() <= 2)
                list = {"50", "0", "100"};
            d->AddFixedInputs(&tab, list, {"Default", "Min", "Max"}, {0, 0, 0});
        } else if (kind == "Date Range" || kind == "Date & Time Range") {
            const bool withTime = kind == "Date & Time Range";
            UILib::AddSpacer(tab, "15");
            d->AddFixedHeader(&tab, "Filter:");
            std::vector<std::string> list = d->GetGridInputs();
            if (list.size() <= 1)
                list = withTime ? std::vector<std::string>{"2/6/2023 12:00 AM", "=NOW()"}
                                : std::vector<std::string>{"2/6/2023", "=TODAY()"};
            // Both ends use the same input kind, which also decides the date format and whether
            // the calendar shows a time.
            const int k = withTime ? WidgetInputDateTime : WidgetInputDate;
            d->AddFixedInputs(&tab, list, {"Start", "End"}, {k, k});
        } else if (WidgetItemSpecOf(kind, spec)) {
            UILib::AddSpacer(tab, "20");
            // These four have to be set before AddWidgetItems, which builds the layers from them.
            d->ItemLabelWidth = spec.LabelWidth;
            d->ItemDefaults = spec.Defaults;
            d->ItemLabels = spec.Labels;
            d->ItemKinds = spec.Kinds;
            d->AddWidgetItems(&tab, "Items:");
        } else if (kind == "Image Button") {
            auto& grid = w.Grid;
            if (grid.size() < 2)
                grid.resize(2);
            // Noted before the row is resized, because afterwards a row that had no stored file
            // name can't be told from one with an empty name. For such a row the name is looked up
            // from its path.
            const bool shortRow = grid[0].size() < 3;
            if (grid[0].size() < 3)
                grid[0].resize(3);
            if (grid[1].size() < 2)
                grid[1].resize(2);
            if (shortRow)
                if (SheetManager* sheets = SMGR())
                    grid[0][2] = PathFileName(sheets->FindAsset(w.SheetName, grid[0][1]));
            d->AddFileInput(&tab, grid[0][1]);
            UILib::AddSpacer(tab, "10");
            d->ActionOptions = ImageActionNames();
            // The image action is stored by name, unlike the slider's index, so the list can be
            // reordered without changing saved panes. An unknown name selects the first entry.
            const auto at = std::find(d->ActionOptions.begin(), d->ActionOptions.end(), grid[1][0]);
            const int selected = at == d->ActionOptions.end() ? 0 : static_cast<int>(at - d->ActionOptions.begin());
            UILib::UIFormLabeledComboBox* combo =
                UILib::AddLabeledComboBox(tab, kWidgetActionCombo, d->ActionOptions, "Action");
            WidgetFieldAbove(*combo);
            combo->inner.heightText = "24";
            combo->inner.box.selected = selected;
            d->ActionCombo = &combo->inner;
            d->ActionIndex = selected;
            UILib::AddSpacer(tab, "10");
            d->AddFixedInputs(&tab, {grid[1][1]}, {"URL"}, {0});
            // The index is valid because one value was just passed to AddFixedInputs. The URL
            // starts hidden unless the action is Link, as SaveWidgetGrid keeps it later.
            if (auto* url = dynamic_cast<UILib::UIFormLabeledTextInput*>(d->FixedInputs[0])) {
                url->inner.format.fontIndex = BaseFont();
                url->SetCollapse(d->ActionOptions[size_t(selected)] != "Link");
            }
        } else {
            UILib::AddSpacer(tab, "15");
        }
        UILib::UIFormText* padding = UILib::AddText(tab, "Padding");
        padding->format.fontIndex = BaseFontB();
        UILib::AddSpacer(tab, "5");
        // The slider works on the record's Padding directly, so a change needs SaveWidget alone
        // and no gathering of the grid.
        UILib::AddLabeledSlider(tab, w.Padding, d->PaddingLocked, d->PaddingChanged, {0.0f, 1.0f});
        UILib::AddSpacer(tab, "30");
    }

    const bool widgetPane = d->Dashboard && d->Dashboard->GetDashPaneType() == "Widget";
    UILib::AddSpacer(*page.form, "")->fillWeight = 1.0f;
    UILib::UIForm* bottom = page.form->AddForm(1);
    bottom->clipBorder = false;
    UILib::AddSpacer(*bottom, "")->fillWeight = 1.0f;
    d->ButtonRow = UILib::AddButtonRow(*bottom);
    d->ButtonRow->marginBottomText = "10";
    d->ButtonRow->marginRightText = "15";
    d->ButtonRow->widthText = widgetPane ? "150" : "70";
    d->ButtonRow->heightText = "25";
    // The order matters: h_EventsDashPanePPG_Widget takes index 1 as Change and index 0 of two as
    // Clear, while a single button opens the picker.
    const std::vector<std::string> labels = widgetPane ? std::vector<std::string>{"Clear", "Change"}
                                                       : std::vector<std::string>{"Select"};
    for (const std::string& label : labels)
        StyleWidgetButton(*d->ButtonRow->AddTextButton(label), widgetPane);

    // A content height of 250 gives 270 and is raised to 305; one of 400 gives 420.
    page.size.y = std::max(kWidgetTabMinHeight, page.form->GetAutoDim().y + 20.0f);
}

// Turns the flags raised by the hooks and controls into saves. Steps 2 to 7 share done, so one of
// them acts per pass; flags that were not reached stay set and are handled in a later one.
void h_EventsDashPanePPG_Widget(PropertyPage& page)
{
    DashPanePPGData_Widget* d = WidgetTabData(page);
    if (!d)
        return;
    UILib::UIFormItem* focused = d->FocusedInput();
    if (d->FocusSeen && d->FocusSeen != focused)
        d->ExitFocusFlag = true; // a date input has no leave hook of its own
    d->FocusSeen = focused;

    // 1. The buttons.
    if (UILib::UIFormButtonRow* row = d->ButtonRow) {
        int clicked = -1;
        for (int i = 0; i < row->Count() && clicked < 0; ++i)
            if (*row->clickedFlags[size_t(i)])
                clicked = i;
        if (clicked >= 0) {
            // Select and Change both open the widget picker, whose choice comes back through the
            // SelectDashWidget message.
            if (row->Count() == 1 || clicked == 1) {
                page.pinned = true;
                OpenDashWidgetsPPG();
                return;
            }
            CLO_Dashboard* dash = d->Dashboard;
            if (dash && dash->GetDashPane()) {
                // Closes an edit that may still be open, so that clearing the pane is an undo step
                // of its own.
                d->Step.End();
                d->Step.Begin(dash);
                d->WDATA = WidgetData();
                dash->SetPaneStream(d->WDATA.ToByteStream());
                dash->ClearType();
                dash->MarkEdited();
                dash->SaveChart(false);
                d->Step.End();
            }
            // Rebuilding replaces the tab's contents, so the function returns without touching the
            // record again.
            RebuildDashPanePPG(page);
            return;
        }
    }
    bool done = false;
    // 2. The padding.
    if (d->PaddingChanged) {
        d->SaveWidget();
        done = true;
    }
    // 3. The action.
    if (!done && d->ActionCombo && d->ActionCombo->box.selected != d->ActionIndex) {
        // Saves before ActionIndex is updated; without that update the same change would be seen
        // again in the next pass.
        d->SaveWidgetGrid();
        d->ActionIndex = d->ActionCombo->box.selected;
        done = true;
    }
    // 4. The item editor.
    if (!done && !d->Items.empty() && d->ItemFrameStep(page))
        done = true;
    // 5. Typed keys.
    if (!done && d->KeyTyped) {
        // Text inputs are saved while typing. Their live text is read from the field's map, and
        // for the column from the chart input, since the bound strings may not hold it yet.
        d->KeyTyped = false;
        done = true;
        if (d->LabelInput && d->LabelInput->GetFocus()) {
            d->WDATA.Label = d->LabelInput->map.GetText();
            d->SaveWidget();
        } else if (d->ColumnInput && d->ColumnInput->GetFocus()) {
            ChartInput* chart = CHI();
            if (chart && chart->EditText)
                d->WDATA.Column = *chart->EditText;
            d->SaveWidget();
        } else if (d->FileInput && d->FileInput->GetFocus()) {
            // The path is taken over when the input is left.
        } else {
            auto typedInto = [&](std::vector<UILib::UIFormItem*>& inputs, const std::vector<int>& kinds,
                                 std::vector<std::string>& values) {
                for (size_t i = 0; i < inputs.size() && i < kinds.size() && i < values.size(); ++i)
                    if (kinds[i] == WidgetInputText && inputs[i] && inputs[i]->GetFocus())
                        if (UILib::UIFormTextInput* in = WidgetTextInputOf(inputs[i])) {
                            values[i] = in->map.GetText();
                            d->SaveWidgetGrid();
                            return;
                        }
            };
            // Looking in the focused layer is enough, because ItemFrameStep has already moved
            // FocusedLayer to the layer with the input focus earlier in this pass.
            if (!d->Items.empty()) {
                if (d->FocusedLayer >= 0 && d->FocusedLayer < static_cast<int>(d->Items.size())) {
                    auto& item = *d->Items[size_t(d->FocusedLayer)];
                    typedInto(item.Inputs, item.Kinds, item.Values);
                }
            } else {
                typedInto(d->FixedInputs, d->FixedKinds, d->FixedValues);
            }
        }
    }
    // 6. The image file.
    if (!done && d->SelectFileClicked) {
        d->SelectFileClicked = false;
        done = true;
        std::string start = d->FilePath;
        const std::string chosen = DrawOpenFileDialog(kImageFilter, start);
        if (!chosen.empty()) {
            // Has to come before SaveWidgetGrid, as that is where the chosen file gets imported.
            if (SheetManager* sheets = SMGR())
                sheets->AllowAssetSource(chosen);
            // Changing FilePath but not the grid cell is what makes SaveWidgetGrid see a new file.
            // A cancelled dialog returns an empty name and keeps the old path.
            d->FilePath = chosen;
            d->SaveWidgetGrid();
        }
    }
    // 7. An input was left.
    if (!done && d->ExitFocusFlag) {
        // Gathers all inputs again, which covers the kinds that typing does not save. If an
        // earlier step acted, the flag waits for the next pass.
        d->ExitFocusFlag = false;
        d->SaveWidgetGrid();
    }
    // An edit stays one undo step while an input is being edited or the mouse is held.
    if (!UILib::AnyMouseDown() && !d->FocusedInput())
        d->Step.End();
}

int h_UpdateDashPanePPG_Widget(PropertyPage& page, const std::string& message, const std::vector<std::string>& args)
{
    DashPanePPGData_Widget* d = WidgetTabData(page);
    if (!d)
        return 0;
    // Gives the pane the chosen widget kind. The type and the new record are set between Begin and
    // End, so one undo takes both back. Without a name in args nothing changes.
    if (message == "SelectDashWidget") {
        if (args.empty())
            return 1;
        CLO_Dashboard* dash = d->Dashboard;
        if (dash && dash->GetDashPane()) {
            d->Step.End();
            StartWidgetKind(d->WDATA, args[0]);
            d->Step.Begin(dash);
            dash->SetDashPaneType("Widget");
            dash->SetPaneStream(d->WDATA.ToByteStream());
            dash->MarkEdited();
            dash->SaveChart(false);
            d->Step.End();
        }
        RebuildDashPanePPG(page);
        return 2;
    }
    if (message == "PackingDone") {
        RebuildDashPanePPG(page);
        return 1;
    }
    // Keeps references in the open inputs in line with a deleted sheet. This edits the tab's data
    // without saving; the values are stored with the next save. A renamed sheet is handled the
    // same way below.
    if (message == "DeleteSheet" && !args.empty()) {
        CLO_Base::ApplyDeleteSheetRef(d->WDATA.Column, args[0]);
        for (std::string& value : d->FixedValues)
            CLO_Base::ApplyDeleteSheetRef(value, args[0]);
        return 1;
    }
    if (message == "RenameSheet" && args.size() >= 2) {
        CLO_Base::ApplyRenameSheetRef(d->WDATA.Column, args[0], args[1]);
        for (std::string& value : d->FixedValues)
            CLO_Base::ApplyRenameSheetRef(value, args[0], args[1]);
        return 1;
    }
    return 0;
}

void h_ExitDashPanePPG_Widget(PropertyPage& page)
{
    DashPanePPGData_Widget* d = WidgetTabData(page);
    if (!d)
        return;
    // An input left just before the tab closes may not have had its events pass, so its values are
    // saved here.
    if (d->ExitFocusFlag)
        d->SaveWidgetGrid();
    // The step is ended while the record still exists, and the stack entry is removed right after
    // the delete so that no dangling pointer stays on top.
    d->Step.End();
    delete d;
    page.dataStack.pop_back();
}

} // namespace Blocks
