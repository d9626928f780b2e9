/*
 * Holds the working steps of the series editor pages: finding or adding a page, building its
 * inputs, running a frame, answering messages and reading the current selection. It keeps no state
 * of its own; the page's data is reached through ChartEditorHooks. Typed text stays in the strings
 * the inputs are bound to until a completed edit, when copy moves it into the series, write saves
 * the file and a message announces it. That order matters, because a page receiving the message
 * reads the file again.
 */
#include "pages/chart/ChartEditorParts.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "pages/chart/SeriesEditorCommon.h"
#include "charts/base/CLO_Base.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIGeometry.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

// Null means there is nothing to set up: either no page manager exists or an open page was raised.
// A new chart has an empty subject, so asking twice for a new chart of the same kind raises the
// first page instead of adding another.
PropertyPage* OpenChartEditorPage(const std::string& name, const std::string& sheetName)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return nullptr;
    for (int index : GetPpgIndexes(name))
        if (manager->Pages()[size_t(index)].subject == sheetName) {
            manager->MovePPGToTop(index);
            return nullptr;
        }
    PropertyPage& page = manager->AddPPG(name, true, {100.0f, 150.0f}, {375.0f, 405.0f});
    page.subject = sheetName;
    page.minSize = {170.0f, 65.0f};
    page.dataStack.clear();
    if (!sheetName.empty())
        page.nameSuffix = ": " + sheetName;
    return &page;
}

void OpenChartEditorPage(const std::string& name, const std::string& sheetName, PropertyPage::PageHook init,
                         PropertyPage::DrawHook draw, PropertyPage::MessageHook update, PropertyPage::PageHook exit)
{
    PropertyPage* page = OpenChartEditorPage(name, sheetName);
    if (!page)
        return;
    // Reached only for a page just added, so a raised page keeps the hooks and data it is working
    // with.
    page->InitFunction = std::move(init);
    page->DrawFunction = std::move(draw);
    page->UpdateFunction = std::move(update);
    page->ExitFunction = std::move(exit);
}

void StyleChartEditorInput(UILib::UIFormLabeledTextInput& item, const std::string& focusName)
{
    item.heightText = "25";
    item.label.widthText = "100";
    item.label.marginRightText = "5";
    UILib::UIFormTextInput& input = item.inner;
    input.inputMode = UILib::UIFormTextInput::InputExternal;
    input.format.fontIndex = GetCodeFont("");
    input.fillWeight = 1.0f;
    input.itemName = focusName;
    // Leaving is handled alike for these inputs, while the EnterFocus hook is left to the caller,
    // because it depends on whether the input takes text or number links.
    input.ExitFocus = &ExitChartInputFocus;
}

void DrawChartEditorForm(PropertyPage& page, const std::string& focusName)
{
    if (!page.form)
        return;
    // Runs before the form is drawn, since its answer decides whether the form is drawn blocked.
    const bool blocked = ChartPPGSyncFocus(page, focusName);
    // The 25 is the height of the buttons and the 18 the gaps of 9 above and below them, as placed
    // by DrawChartEditorButtons. Changing one place without the other would let the form run under
    // the buttons.
    page.form->UpdateDim(page.size.x, page.size.y - kPageTitleHeight - 25.0f - 18.0f);
    page.form->Draw(page.pos.x, page.pos.y + kPageTitleHeight, blocked);
    // The form's focus is read after drawing, so a change made during the draw is passed on in the
    // same frame.
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, focusName);
        else
            focus->ClearFocus(7, focusName);
    }
}

// Takes one change per call and leaves the rest for later calls. If the focus moves from input 1
// to input 3, the first call reports input 1 with lost true, and the next reports input 3 with
// lost false. Both vectors must list the inputs in the same order.
bool TakeInputFocusChange(const std::vector<UILib::UIFormTextInput*>& inputs, std::vector<bool>& seen, bool& lost)
{
    for (size_t j = 0; j < inputs.size() && j < seen.size(); ++j) {
        if (!inputs[j] || inputs[j]->focus == seen[j])
            continue;
        // The remembered state is read before it is overwritten: an input that had the focus and
        // now differs must have lost it.
        lost = seen[j];
        seen[j] = inputs[j]->focus;
        return true;
    }
    return false;
}

void SetValueInputHooks(const std::vector<UILib::UIFormTextInput*>& inputs, size_t first, bool snapshots)
{
    for (size_t j = first; j < inputs.size(); ++j)
        if (inputs[j])
            inputs[j]->EnterFocus = snapshots ? &EnterChartInputFocus_2DNum : &EnterChartInputFocus_1DNum;
}

void AddSeriesSectionInputs(UILib::UIForm& form, const std::vector<std::string>& options, size_t sectionCount,
                            std::vector<std::string>& texts, std::vector<UILib::UIFormTextInput*>& inputs,
                            const std::string& focusPrefix, uint64_t& counter, bool snapshots)
{
    // The vectors must already have their full size. They are not grown here, because the inputs
    // are bound to the strings inside texts and growing it could move them.
    if (options.empty() || texts.size() < options.size() || inputs.size() < options.size())
        return;
    texts[0] = "Series" + std::to_string(sectionCount);
    for (size_t i = 0; i < options.size(); ++i) {
        UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(form, texts[i], options[i]);
        item->paddingTopText = item->paddingRightText = item->paddingBottomText = "1";
        StyleChartEditorInput(*item, focusPrefix + std::to_string(counter));
        // Every focus name of the page stays distinct; the largest value is never used.
        counter = counter == std::numeric_limits<uint64_t>::max() - 1 ? 0 : counter + 1;
        UILib::UIFormTextInput& input = item->inner;
        if (i == 0)
            input.EnterFocus = &EnterChartInputFocus_Txt;
        else if (i == 1)
            input.EnterFocus = &EnterChartInputFocus_1DTxt;
        // Kept so that later focus checks and hook changes can reach the input without searching
        // the form.
        inputs[i] = &input;
        if (i + 1 < options.size())
            UILib::AddSpacer(form, 9.0f);
    }
    // Must follow the loop, as it works through the pointers stored there. Index 2 is the first
    // row after name and labels.
    SetValueInputHooks(inputs, 2, snapshots);
}

// Pairs texts and fields by position and assigns only where they differ, so the result tells
// whether a rewrite is worthwhile. With three texts and five fields, the last two fields keep
// their values.
bool CopyTextsToFields(const std::vector<std::string>& texts, std::initializer_list<std::string*> fields)
{
    bool changed = false;
    size_t k = 0;
    for (std::string* field : fields) {
        if (k >= texts.size())
            break;
        if (*field != texts[k]) {
            *field = texts[k];
            changed = true;
        }
        ++k;
    }
    return changed;
}

bool CopySnapshotTimeValues(const ChartSnapshotSection& snapshot, ChartBase& chart)
{
    // Without a style choice control, the last known style decides.
    const int style = snapshot.StyleChoice ? snapshot.StyleChoice->selected : snapshot.LastStyle;
    // Style 0 or below gives the chart no time values, but the section's own text is not cleared,
    // so it is used again once a higher style is chosen.
    const std::string wanted = style <= 0 ? std::string() : snapshot.TimeValuesText;
    if (chart.Animation.TimeValues == wanted)
        return false;
    chart.Animation.TimeValues = wanted;
    return true;
}

ChartEditorButton DrawChartEditorButtons(PropertyPage& page)
{
    // Places are measured from the lower right corner. On a page 375 wide, the confirming button
    // spans 296 to 366 and "Cancel" 217 to 287, leaving 9 between them and 9 at the edge.
    const float x = page.pos.x, y = page.pos.y, w = page.size.x, h = page.size.y;
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x + w - 70 - 9, y + h - 25 - 9, 70, 25),
                                    page.subject.empty() ? "Create" : "Done",
                                    {0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2}, 3, 2, page.clickBlocked))
        return ChartEditorButton::Confirm;
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x + w - 140 - 18, y + h - 25 - 9, 70, 25), "Cancel",
                                    {0x228BC5, 0x228BC5, 0xFFFFFF, 0xE9F4FA, 0xB2D7EB}, 3, 2, page.clickBlocked))
        return ChartEditorButton::Cancel;
    return ChartEditorButton::None;
}

void CloseChartEditorPage(PropertyPage& page)
{
    // Sub-pages go first, while the page they belong to is still registered.
    CloseSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

void SendChartEditorMessage(const std::string& message, std::vector<std::string> arguments)
{
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("TUI", message, std::move(arguments));
}

// Tells the page's own sheet from one its links merely refer to. In the second case only the bound
// texts are rewritten here; they reach the series with the next copy.
int ChartEditorSheetMessage(PropertyPage& page, const std::string& message, const std::vector<std::string>& arguments,
                            std::string& sheetName, const ChartEditorTexts& texts)
{
    if (message == "DeleteSheet" && !arguments.empty()) {
        if (arguments[0] == page.subject)
            CloseChartEditorPage(page);
        else
            texts([&](std::string& text) { CLO_Base::ApplyDeleteSheetRef(text, arguments[0]); });
    } else if (message == "RenameSheet" && arguments.size() >= 2) {
        // Name and subject change together, because later file writes and the match on
        // "UpdateChart" both go by the subject.
        if (arguments[0] == page.subject) {
            sheetName = arguments[1];
            page.subject = sheetName;
        } else {
            texts([&](std::string& text) { CLO_Base::ApplyRenameSheetRef(text, arguments[0], arguments[1]); });
        }
    }
    return 1;
}

// Draws the form, takes at most one kind of event, then handles the buttons. A change is saved
// only for an existing chart; a new one stays in the sections until the exit hook makes its sheet.
void DrawChartEditor(PropertyPage& page, const ChartEditorHooks& hooks)
{
    if (!page.form || !hooks.chart || !hooks.snapshot)
        return;
    DrawChartEditorForm(page, hooks.focusName);
    ChartSnapshotSection& snapshot = *hooks.snapshot;
    bool changed = false;
    bool lost = false;
    // Asked once and its answer reused, since the branches below must agree on whether the
    // snapshot section had an event this frame.
    const bool snapshotEvent = snapshot.CheckEvents(page);
    const int style = snapshot.StyleChoice ? snapshot.StyleChoice->selected : 0;
    if (snapshotEvent && (snapshot.StyleChanged || snapshot.TimeValuesChanged)) {
        // The value inputs take two-dimensional links for snapshots, so their hooks must follow
        // the style.
        if (snapshot.StyleChanged)
            hooks.setValueHooks(style != 0);
        hooks.chart->Animation.HasTimeSeries = style > 0;
        changed = true;
    } else if (!snapshotEvent && hooks.trackSeries(lost)) {
        // Gaining the focus only starts an edit; losing it completes one and counts as a change.
        changed = lost;
    } else if (!snapshotEvent && hooks.titleInput && hooks.titleInput->focus != *hooks.titleFocus) {
        // The title input writes straight into the chart's title, so no copy is needed. The
        // message goes out when the focus leaves and the title differs from the one last sent, so
        // merely clicking through the field sends nothing.
        if (*hooks.titleFocus && hooks.chart->Title != *hooks.lastTitle) {
            *hooks.lastTitle = hooks.chart->Title;
            SendChartEditorMessage("UpdateTitle", {hooks.focusName, page.subject, hooks.chart->Title});
        }
        *hooks.titleFocus = hooks.titleInput->focus;
    } else {
        hooks.listEvents(page, changed);
    }

    // Read before the buttons are handled, because both the exit mode and the final save depend on
    // it.
    const bool isNew = page.subject.empty();
    const ChartEditorButton pressed = DrawChartEditorButtons(page);
    if (pressed == ChartEditorButton::Confirm) {
        // A field that refuses its text keeps it and the focus, and the page
        // stays open under the message: nothing typed is lost.
        if (!ChartPPGExitOK(page))
            return;
        *hooks.exitMode = isNew ? 0 : -1;
        // The press that ends a field's edit is the one that closes the page:
        // what the field took is written now, or it would be lost with the page.
        if (!isNew && hooks.copy()) {
            // The file is written before the message goes out, or receivers would read the old
            // contents.
            hooks.write();
            SendChartEditorMessage("UpdateChart", {hooks.focusName, page.subject});
        }
        CloseChartEditorPage(page);
        if (PPGManager* manager = PPGM())
            manager->RemoveExistingPPGs();
        return;
    }
    // Nothing is copied or written here. The exit mode of 1 lets the exit hook tell a cancelled
    // page from a finished one.
    if (pressed == ChartEditorButton::Cancel) {
        *hooks.exitMode = 1;
        CloseChartEditorPage(page);
        return;
    }
    // copy stands last because it changes the chart. If an earlier test fails, the texts stay
    // uncopied and still differ, so a later edit picks them up.
    if (changed && !isNew && ChartPPGUpdateOK(page) && hooks.copy()) {
        hooks.write();
        SendChartEditorMessage("UpdateChart", {hooks.focusName, page.subject});
    }
}

int UpdateChartEditor(PropertyPage& page, const std::string& message, const std::vector<std::string>& arguments,
                      const ChartEditorHooks& hooks)
{
    // The first argument of an "UpdateChart" names its sender, so a page ignores the message it
    // has just sent itself and does not reread its own file.
    if (arguments.empty() || arguments[0] == hooks.focusName)
        return 0;
    if (message == "Close") {
        CloseSubPages(page);
        return 1;
    }
    if (message == "UpdateChart") {
        // Another chart's update counts as handled but leaves this page's data alone.
        if (arguments.size() < 2 || arguments[1] != page.subject)
            return 1;
        // When this takes the message, the normal reread is skipped.
        if (ChartPPGShowUndoneChart(page, message, arguments))
            return 2;
        hooks.reread();
        return 2;
    }
    if (message == "DeleteSheet" || message == "RenameSheet")
        return ChartEditorSheetMessage(page, message, arguments, *hooks.sheetName, hooks.texts);
    return 0;
}

UILib::UIFormTextInput* AddChartEditorTitle(UILib::UIForm& form, std::string& title, const std::string& focusName)
{
    // The index of the last item puts the title just before it. This relies on the section list
    // being last at this moment, so the call must come after the list is made and before the
    // animation style section is added.
    UILib::UIForm* titleForm = UILib::InsertForm(form, int(form.items.size()) - 1, 0);
    titleForm->paddingRightText = titleForm->paddingTopText = "1";
    UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(*titleForm, title, "Chart Title");
    StyleChartEditorInput(*item, focusName);
    item->inner.EnterFocus = &EnterChartInputFocus_Txt;
    item->inner.format.outlineColour = 0xABABAB;
    item->inner.format.fillColour = 0xFFFFFF;
    item->inner.focusFormat.outlineColour = 0x2BA9E0;
    UILib::AddSpacer(*titleForm, 9.0f);
    return &item->inner;
}

std::string ChartEditorFilePath(const std::string& sheetName)
{
    SheetManager* sheets = SMGR();
    ChartSConfig* config = sheets && !sheetName.empty() ? sheets->GetHSheetP(sheetName) : nullptr;
    // A config is found only through an existing sheet manager, so testing config covers both
    // pointers.
    return config ? sheets->GetFullPath(config->Path) : std::string();
}

ChartEditorSelection CurrentChartEditorSelection()
{
    ChartEditorSelection selection;
    SheetManager* sheets = SMGR();
    if (!sheets || !AppCore::ADIO)
        return selection;
    const AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    // Slot 1 needs both a split screen and the second sheet selected; a leftover selection of 1
    // without a split still gives slot 0.
    const int slot = saved.SplitScreen && saved.SelectedSheet == 1 ? 1 : 0;
    // The worksheet is tried first. One that is shown without a selection ends the search with
    // kind None instead of falling through to a data sheet.
    if (AppCore::TUI_PaneBase* shown = sheets->GetVisibleWorkSheet(slot)) {
        auto* work = dynamic_cast<AppCore::WorkSheet*>(shown->GetSelf());
        if (!work || work->State.CellSelections.empty())
            return selection;
        // Works on a copy, so putting the corners in order does not alter the sheet's own
        // selection. A selection made from {5, 9} back to {2, 3} comes out as {2, 3, 5, 9}.
        std::array<long, 4> rect = work->State.CellSelections.front();
        if (rect[0] > rect[2])
            std::swap(rect[0], rect[2]);
        if (rect[1] > rect[3])
            std::swap(rect[1], rect[3]);
        selection.kind = ChartEditorSelection::Cells;
        selection.sheet = work->State.SheetName;
        selection.rect = rect;
    } else if (AppCore::TUI_PaneBase* shown = sheets->GetVisibleDataSheet(slot)) {
        auto* data = dynamic_cast<AppCore::DataSheet*>(shown->GetSelf());
        if (!data || !data->Config || data->ColSelections.empty())
            return selection;
        selection.kind = ChartEditorSelection::Columns;
        selection.sheet = data->Config->Name;
        // The pointer is borrowed from the shown data sheet, so the selection should be used at
        // once and not stored.
        selection.config = data->Config;
        for (std::array<long, 2> range : data->ColSelections)
            selection.columnRanges.push_back({std::min(range[0], range[1]), std::max(range[0], range[1])});
    }
    return selection;
}

std::string ChartEditorColumnLink(const std::string& sheet, long column, long firstRow, long lastRow)
{
    // Rows count from 1, which leaves 0 and below free to mean the whole column; lastRow is then
    // ignored.
    return firstRow <= 0 ? SheetColumnLink(sheet, column) : SheetRowsLink(sheet, column, firstRow, lastRow);
}

long ChartEditorStoredColumn(const DataSConfig& config, long shown)
{
    // With a column order of {2, 0, 1}, shown position 0 gives stored column 2. A position outside
    // the order, such as 3, comes back unchanged.
    if (!config.ColOrder.empty() && shown >= 0 && size_t(shown) < config.ColOrder.size())
        return long(config.ColOrder[size_t(shown)]);
    return shown;
}

} // namespace Blocks
