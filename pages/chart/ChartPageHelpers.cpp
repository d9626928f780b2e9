/*
 * Supplies the shared parts of chart pages: measuring a link's size, the animation style and time
 * values section, and the rules for moving focus between a page's form and the application's chart
 * input. The section is built once by MakeSection and then polled through CheckEvents, which
 * compares the combo's choice with the last one seen. ChartPPGSyncFocus settles at the start of a
 * frame whether the form may take input, while the exit and update checks ask a focused field to
 * let go before a page closes or saves. An undone chart is shown by running a page's exit and init
 * hooks again.
 */
#include "pages/chart/ChartPageHelpers.h"

#include <algorithm>
#include <cstdint>

#include "charts/records/ChartEditHistory.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/HelpPage.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormItem.h"
#include "ui/forms/UIFormLabeled.h"
#include "formula/parse/FormulaParser.h"
#include "formula/parse/ParseD.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

const std::vector<std::string> LinkedSeriesSection::Options = {"Name", "Labels", "Values"};

// Adds up the columns of the references and keeps the greatest row count: references of 1 x 10 and
// 2 x 5 (columns x rows) give 3 columns and 10 rows. On false the outputs are left untouched; a
// formula without counted references returns true with both at 0.
bool ChartPPGLinkDim(const std::string& link, long& columns, long& rows)
{
    if (link.empty() || link[0] != '=' || link.rfind("={", 0) == 0)
        return false;
    FormulaParser parser;
    const ParseD parsed = parser.ParseSyntax(link.substr(1));
    columns = 0;
    rows = 0;
    SheetManager* sheets = SMGR();
    for (size_t i = 0; i < parsed.kinds.size(); ++i) {
        // Only references naming their sheet count: a chart link always does.
        const int kind = parsed.kinds[i];
        if (kind <= 34 || !IsReferenceKind(kind) || i >= parsed.ranges.size())
            continue;
        const Coordinate& reference = parsed.ranges[i];
        auto [refColumns, refRows] = reference.GetDimensions();
        if (refColumns == 0 || refRows == 0)
            continue;
        // A negative row count carries no usable length, so for a data sheet the table's own row
        // count replaces it. Elsewhere it stays negative and cannot raise the maximum, which
        // starts at 0.
        if (refRows < 0 && sheets && sheets->GetTabType(reference.sheet) == SheetManager::DataSheet)
            if (DataSConfig* config = sheets->GetDSheetP(reference.sheet))
                refRows = int64_t(config->NbRows);
        columns += long(refColumns);
        rows = std::max(rows, long(refRows));
    }
    return true;
}

void ChartSnapshotSection::MakeSection(UILib::UIForm* form, int styleIndex, const std::string& margin)
{
    const int last = std::max(0, int(StyleNames.size()) - 1);
    // Out-of-range styles are clamped: with three names, -1 becomes 0 and 7 becomes 2.
    const int style = styleIndex < 0 ? 0 : std::min(styleIndex, last);
    UILib::UIFormLabeledComboBox* combo =
        UILib::AddLabeledComboBox(*form, "ChartSnapshotSection", StyleNames, "Animation Style");
    combo->marginLeftText = combo->marginRightText = margin;
    combo->heightText = "25";
    combo->label.widthText = "100";
    combo->label.marginRightText = "5";
    combo->inner.fillWeight = 1.0f;
    combo->inner.box.selected = style;
    // Both pointers lead into the combo inside the form, so the section must be made again when
    // the form is replaced.
    StyleChoice = &combo->inner.box;
    StyleListOpen = &combo->inner.box.open;
    // Matching the initial selection keeps the first CheckEvents from reporting a change nobody
    // made.
    LastStyle = style;
    UILib::AddSpacer(*form, 9.0f);

    StyleItems.clear();
    UILib::UIFormItem* row = TimeInput.MakeInput(*form, TimeValuesText, "Time Values", margin);
    // The cast is unchecked and relies on MakeInput returning a labelled text input.
    auto* labeled = static_cast<UILib::UIFormLabeledTextInput*>(row);
    labeled->heightText = "25";
    labeled->label.widthText = "100";
    UILib::UIFormTextInput& input = labeled->inner;
    input.itemName = "ChartSnapshotSection_TimeValues";
    input.inputMode = UILib::UIFormTextInput::InputExternal;
    input.EnterFocus = &EnterChartSnapshotInputFocus;
    input.ExitFocus = &ExitChartInputFocus;
    input.heightText.clear();
    input.format.fontIndex = GetCodeFont("");
    input.format.fillColour = 0xFFFFFF;
    input.format.fillAlpha = 1.0f;
    input.format.outlineColour = 0xABABAB;
    input.format.outlineWidth = 1.0f;
    input.focusFormat.outlineColour = 0x2BA9E0;
    StyleItems.push_back(row);
    // The spacer collapses together with its row, so hiding the time values leaves no empty gap.
    StyleItems.push_back(UILib::AddSpacer(*form, 9.0f));

    UILib::UIForm* buttons = form->AddForm(3);
    buttons->heightText = "25";
    UILib::UIFormTextButton* help = UILib::AddTextButton(*buttons, HelpClicked, "Help");
    help->marginLeftText = help->marginRightText = margin;
    help->align = {0.0f, 0.0f};
    help->format.fontIndex = BaseFont();
    help->format.textColour = help->hoverFormat.textColour = help->pressedFormat.textColour = 0x0000FF;
    help->format.outlineWidth = 0.0f;
    help->format.fillAlpha = 0.0f;
    ShowStyleRows(style);
}

void ChartSnapshotSection::ShowStyleRows(int style)
{
    // A style without an entry in HideTimeValues keeps its rows shown.
    const bool hide = style >= 0 && size_t(style) < HideTimeValues.size() && HideTimeValues[size_t(style)];
    for (UILib::UIFormItem* item : StyleItems)
        item->SetCollapse(hide);
}

bool ChartSnapshotSection::CheckEvents(PropertyPage& page)
{
    StyleChanged = false;
    TimeValuesChanged = false;
    const int selected = StyleChoice ? StyleChoice->selected : 0;
    // Help is answered before the style comparison; LastStyle is untouched, so a style change in
    // the same frame is still found at the next call.
    if (HelpClicked) {
        HelpClicked = false;
        OpenHelpPPG(HelpTopic());
        return true;
    }
    if (selected == LastStyle)
        return TimeInput.CheckEvents(page, TimeValuesChanged);
    ShowStyleRows(selected);
    // Collapsing rows alters the form's layout, so the form is asked to update.
    if (page.form)
        page.form->RequestUpdate();
    StyleChanged = true;
    LastStyle = selected;
    return true;
}

int ChartSnapshotSection::GetOptionIndex(const std::string& name) const
{
    for (size_t i = 0; i < StyleNames.size(); ++i)
        if (StyleNames[i] == name)
            return int(i);
    return -1;
}

std::string ChartSnapshotSection::GetCurrentOption() const
{
    const int selected = StyleChoice ? StyleChoice->selected : 0;
    return selected >= 0 && size_t(selected) < StyleNames.size() ? StyleNames[size_t(selected)] : std::string();
}

std::string ChartSnapshotSection::HelpTopic() const
{
    const int selected = StyleChoice ? StyleChoice->selected : 0;
    return selected == 0 ? "Chart Reveal" : "Chart Snapshots";
}

bool EnterChartSnapshotInputFocus() { return EnterChartInputFocus_1DTxt(); }

namespace {

// The focus type the application's chart input holds while it edits a field.
constexpr int kChartInputFocus = 27;

// The constant result lets ChartPPGSyncFocus drop the focus and report the page as blocked in one
// return.
bool DropFormFocus(PropertyPage& page)
{
    page.form->SetFocus(false, 1, true);
    return true;
}

// Takes the focus from the form (running the focused field's exit hook);
// whether the field let go. A field that refuses keeps the form's focus and
// its text as typed; giving the focus "back" would cancel its edit.
bool FormLetsGo(PropertyPage& page)
{
    // The field is fetched before the focus is taken, because afterwards the form may no longer
    // name it.
    UILib::UIFormItem* field = page.form->GetFocusedItem();
    page.form->SetFocus(false, 1, false);
    return !(field && field->GetFocus());
}

} // namespace

// Returns whether the form must ignore input this frame. Without form focus there is nothing to
// settle and the page's own click state decides.
bool ChartPPGSyncFocus(PropertyPage& page, const std::string& focusName)
{
    FocusManager* focus = FM();
    PPGManager* manager = PPGM();
    if (!page.form || !page.form->GetFocus() || !focus || !manager)
        return page.clickBlocked;
    if (focus->HasFocus(kChartInputFocus)) {
        // While the chart input is editing, the form stays blocked; if another page will be on top
        // next frame, both the form's and the chart input's focus are given up.
        if (!manager->IsTopNextFrame(page.index)) {
            DropFormFocus(page);
            focus->ClearFocus(kChartInputFocus);
        }
        return true;
    }
    if (!manager->IsTop(page.index))
        return DropFormFocus(page);
    if (focus->AnyClickOK(10)) {
        // The form keeps its focus when no input holds one, or when the holder is this page's own
        // claim under focusName.
        if (!focus->HasInputFocus() || focus->HasFocus(7, focusName))
            return page.clickBlocked;
        if (UILib::DragStart() && focus->PPGClickOK(page.index, 10))
            return page.clickBlocked;
        return DropFormFocus(page);
    }
    // A drag in progress blocks the form but leaves its focus in place, so the field is still
    // focused when the drag ends.
    if (focus->HasDragFocus())
        return true;
    return DropFormFocus(page);
}

bool ChartPPGExitOK(PropertyPage& page)
{
    if (!page.form || !page.form->GetFocus())
        return true;
    return FormLetsGo(page);
}

// Differs from ChartPPGExitOK in serving a page that stays open: once the field has let go,
// RevertFocus is called on the form.
bool ChartPPGUpdateOK(PropertyPage& page)
{
    if (!page.form || !page.form->GetFocus())
        return true;
    if (!FormLetsGo(page))
        return false;
    page.form->RevertFocus();
    return true;
}

bool ChartPPGShowUndoneChart(PropertyPage& page, const std::string& message, const std::vector<std::string>& args)
{
    // The size test must precede the reads of args[0] and args[1]. Pages for new charts never
    // match, having no subject.
    if (message != "UpdateChart" || args.size() < 2 || args[0] != kChartUndoSender || page.subject.empty() ||
        args[1] != page.subject)
        return false;
    // A page closing in this frame still acts on its button as it closes.
    if (!page.closing && page.ExitFunction && page.InitFunction) {
        // Exit must come before init, or the data just built would be the data deleted. For a link
        // editor whose ExitMode is still -1, the exit hook neither creates a sheet nor sends a
        // message.
        page.ExitFunction(page);
        page.InitFunction(page);
    }
    return true;
}

} // namespace Blocks
