/*
 * Gives the series editor pages their common behaviour: it opens or raises a page, reads the grid
 * selection a new chart starts from, draws the form and its two buttons, and answers messages.
 * What differs between pages comes in from the caller as hooks, a focus name or an exitAction to
 * fill. An empty page.subject marks a page that makes a new chart, and a filled one names the
 * sheet being edited. The button code records exitAction first and then closes the page.
 */
#include "pages/chart/SeriesEditorCommon.h"

#include <algorithm>

#include "app/TUI_PaneBase.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "data/values/IO_Tools.h"
#include "interaction/editors/ChartInput.h"
#include "pages/chart/ChartEditorParts.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/grid/SheetStateBase.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/PageData.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"

namespace Blocks {

void OpenSeriesEditorPPG(const std::string& pageName, const std::string& sheetName, const SeriesEditorHooks& hooks)
{
    PPGManager* manager = PPGM();
    std::vector<PropertyPage>* pages = PPGs();
    if (!manager || !pages)
        return;
    // Pages are told apart by name and subject together, so two sheets can be edited side by side,
    // while a second request for the same sheet raises the page it already has.
    for (int i : GetPpgIndexes(pageName))
        if ((*pages)[size_t(i)].subject == sheetName) {
            // Returns straight after the move, so the indexes gathered before it are not used
            // again.
            manager->MovePPGToTop(i);
            return;
        }
    PropertyPage& page = manager->AddPPG(pageName, true, {100.0f, 150.0f}, {375.0f, 405.0f});
    // The init hook receives nothing but the page, so subject is how it learns which sheet to
    // load.
    page.subject = sheetName;
    page.InitFunction = hooks.init;
    page.ExitFunction = hooks.exit;
    page.DrawFunction = hooks.draw;
    page.UpdateFunction = hooks.update;
    page.minSize = {170.0f, 65.0f};
    if (!sheetName.empty())
        page.nameSuffix = ": " + sheetName;
}

std::string SheetRowsLink(const std::string& sheet, long column, long firstRow, long lastRow)
{
    // Columns count from 0 here but from 1 in GetA1ColumnName: column 26 is passed as 27 and gives
    // "AA", so rows 1 to 5 of sheet Data become "=Data!AA1:AA5".
    const std::string letters = IO_Tools::GetA1ColumnName(int64_t(column) + 1);
    return "=" + sheet + "!" + letters + std::to_string(firstRow) + ":" + letters + std::to_string(lastRow);
}

std::string SheetColumnLink(const std::string& sheet, long column)
{
    const std::string letters = IO_Tools::GetA1ColumnName(int64_t(column) + 1);
    return "=" + sheet + "!" + letters + ":" + letters;
}

namespace {

// Without application data the first slot, 0, is used.
int SelectedPaneSlot() { return AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0; }

} // namespace

bool SelectedWorksheetRange(WorksheetSelection& out)
{
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* pane = sheets ? sheets->GetVisibleWorkSheet(SelectedPaneSlot()) : nullptr;
    SheetStateDataWS* state =
        pane && ChartInput::links.worksheetRecord ? ChartInput::links.worksheetRecord(pane) : nullptr;
    // A missing manager, pane, record lookup or state ends here too, as each leaves state null.
    if (!state || state->CellSelections.empty())
        return false;
    // A selection is stored as column, row, column, row, with its corners in any order: {3, 9, 1,
    // 2} gives c0 = 1, c1 = 3, r0 = 2, r1 = 9. Further selected rectangles are ignored.
    const std::array<long, 4>& r = state->CellSelections.front();
    out.sheet = state->SheetName;
    out.c0 = std::min(r[0], r[2]);
    out.c1 = std::max(r[0], r[2]);
    // The worksheet's selection holds rows as numbered on the sheet already.
    out.r0 = std::min(r[1], r[3]);
    out.r1 = std::max(r[1], r[3]);
    // out is already filled when this refuses a negative column or a row below 1, so callers must
    // go by the result.
    return out.c0 >= 0 && out.r0 >= 1;
}

long DataSheetSelection::StoredColumn(long position) const
{
    // Without a configuration there is no column order to look up, and the position is returned
    // unchanged.
    return config ? ChartEditorStoredColumn(*config, position) : position;
}

bool SelectedDataColumns(DataSheetSelection& out)
{
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* pane = sheets ? sheets->GetVisibleDataSheet(SelectedPaneSlot()) : nullptr;
    auto* grid = pane ? dynamic_cast<AppCore::SheetStateBase*>(pane->GetSelf()) : nullptr;
    if (!grid)
        return false;
    out.sheet = pane->GetSheetName();
    out.config = sheets->GetDSheetP(out.sheet);
    // The caller may pass a used object, and old ranges would otherwise stay in front of the new
    // ones.
    out.ranges.clear();
    // Only the two ends of a range are put in order. The ranges keep the order of the selection
    // and may overlap.
    for (const AppCore::SDRange& range : grid->ColSelections)
        out.ranges.push_back({std::min(range[0], range[1]), std::max(range[0], range[1])});
    return out.config && !out.ranges.empty();
}

void DrawSeriesEditorForm(PropertyPage& page, const std::string& focusName)
{
    if (!page.form)
        return;
    // The focus is settled before drawing, because its result decides whether the form takes
    // input.
    const bool blocked = ChartPPGSyncFocus(page, focusName);
    // On a page 405 high the form gets 342 pixels, from 20 to 362 below the page's top. The
    // buttons start at 371.
    page.form->UpdateDim(page.size.x, page.size.y - 63.0f);
    page.form->Draw(page.pos.x, page.pos.y + 20.0f, blocked);
    if (FocusManager* focus = FM()) {
        // Asked after the draw, so the focus entry follows the state the form was left in this
        // frame.
        if (page.form->GetFocus())
            focus->SetFocus(7, focusName);
        else
            focus->ClearFocus(7, focusName);
    }
}

void RunSeriesEditorButtons(PropertyPage& page, int& exitAction)
{
    static const std::vector<int> primary = {0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2};
    static const std::vector<int> secondary = {0x228BC5, 0x228BC5, 0xFFFFFF, 0xE9F4FA, 0xB2D7EB};
    const float x = page.pos.x, y = page.pos.y, w = page.size.x, h = page.size.y;
    const bool blocked = page.clickBlocked;
    const bool create = page.subject.empty();
    // At a width of 375 this button spans 296 to 366 and "Cancel" spans 217 to 287, which leaves 9
    // pixels at the edge and between them.
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x + w - 79, y + h - 34, 70, 25), create ? "Create" : "Done",
                                    primary, 3.0f, 2.0f, blocked)) {
        // A refused field keeps its text and the page stays open under the message.
        if (!ChartPPGExitOK(page))
            return;
        // exitAction refers to the caller's data, so it is set before the close, and both branches
        // leave page and exitAction alone afterwards.
        exitAction = create ? 0 : -1;
        CloseSeriesEditor(page, true);
        return;
    }
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x + w - 158, y + h - 34, 70, 25), "Cancel", secondary, 3.0f,
                                    2.0f, blocked)) {
        exitAction = 1;
        CloseSeriesEditor(page, false);
    }
}

int UpdateSeriesEditor(PropertyPage& page, const std::string& message, const std::vector<std::string>& args,
                       const SeriesEditorMessages& hooks)
{
    // args[0] is the sender for "UpdateChart" but the sheet's name for "DeleteSheet" and
    // "RenameSheet". Having checked that it exists, the branches below test only for a second
    // argument.
    if (args.empty() || args[0] == hooks.sender)
        return 0;
    if (message == "Close") {
        CloseSubPages(page);
        return 1;
    }
    if (message == "UpdateChart") {
        if (args.size() < 2)
            return hooks.shortAnswer;
        // The chart of another sheet is answered 1 and nothing is reread.
        if (args[1] != page.subject)
            return 1;
        // When the undone chart has been shown this way the reread is skipped, but the answer is
        // the same 2.
        if (ChartPPGShowUndoneChart(page, message, args))
            return 2;
        hooks.reread();
        return 2;
    }
    if (message == "DeleteSheet") {
        if (args[0] == page.subject)
            CloseSeriesEditor(page, false);
        else
            hooks.eachText([&](std::string& text) { CLO_Base::ApplyDeleteSheetRef(text, args[0]); });
        return 1;
    }
    if (message == "RenameSheet") {
        // args[0] is the old name and args[1] the new one.
        if (args.size() < 2)
            return hooks.shortAnswer;
        if (args[0] == page.subject)
            hooks.renamed(args[1]);
        else
            hooks.eachText([&](std::string& text) { CLO_Base::ApplyRenameSheetRef(text, args[0], args[1]); });
        return 1;
    }
    return 0;
}

// Without a manager nothing is closed, the sub-pages included.
void CloseSeriesEditor(PropertyPage& page, bool everyPage)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    manager->RemovePPG(page.index);
    CloseSubPages(page);
    if (everyPage)
        manager->RemoveExistingPPGs();
}

// Reports one change per call, lowest index first, and leaves lost untouched when it returns -1.
// If the focus moves from input 0 to input 2, the first call returns 0 with lost true and the next
// returns 2 with lost false; a move from 2 to 0 reports the gain first.
int SeriesInputFocusChange(const std::vector<UILib::UIFormTextInput*>& inputs, std::vector<bool>& hadFocus,
                           bool& lost)
{
    const size_t n = std::min(inputs.size(), hadFocus.size());
    for (size_t g = 0; g < n; ++g) {
        // A null slot is passed over and its bit stays as it was.
        if (!inputs[g])
            continue;
        const bool now = inputs[g]->GetFocus();
        if (now == hadFocus[g])
            continue;
        hadFocus[g] = now;
        lost = !now;
        return int(g);
    }
    return -1;
}

void SendSeriesEditorMessage(const std::string& message, const std::vector<std::string>& args)
{
    // Without a pipeline manager the message is dropped and the caller is not told.
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("TUI", message, args);
}

} // namespace Blocks
