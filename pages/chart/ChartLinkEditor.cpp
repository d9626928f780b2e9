/*
 * Runs an editor page for a chart's links, from opening through form building and frame drawing to
 * closing. OpenChartLinkPage raises or adds the page and installs the hooks; BuildChartLinkForm
 * binds one input to each text in ChartLinkInputs, which the later calls share. DrawChartLinkPage
 * then handles focus, the form and the two buttons each frame, leaving its result in ExitMode for
 * the exit hook. ChartLinkPageMessage keeps the page in step with sheets being changed, renamed or
 * deleted. The two selection functions turn what is selected on a visible sheet into link texts.
 */
#include "pages/chart/ChartLinkEditor.h"

#include <algorithm>
#include <array>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "data/records/ChartBase.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/ThemeRows.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

constexpr float kLinkPageButtonWidth = 70.0f;
constexpr float kLinkPageButtonHeight = 25.0f;
constexpr float kLinkPageButtonGap = 9.0f;

int LinkEditorPaneSlot() { return AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0; }

// The first input whose focus differs from the previous frame's takes the
// new state; true when that input had the focus and lost it.
bool TakeLinkInputFocusChange(ChartLinkInputs& d)
{
    // The two lists are filled in step by BuildChartLinkForm; taking the shorter length keeps both
    // indexes in range.
    const size_t count = std::min(d.InputItems.size(), d.InputFocus.size());
    for (size_t i = 0; i < count; ++i) {
        const bool now = d.InputItems[i] && d.InputItems[i]->GetFocus();
        // Stopping at the first difference delays later ones without losing them. If focus moves
        // from input 2 to input 0, this call records the gain at 0 and returns false, and the next
        // call finds the loss at 2 and returns true.
        if (now == d.InputFocus[i])
            continue;
        const bool had = d.InputFocus[i];
        d.InputFocus[i] = now;
        return had;
    }
    return false;
}

} // namespace

void OpenChartLinkPage(const std::string& pageName, const std::string& sheet, const ChartLinkPageHooks& hooks)
{
    PPGManager* manager = PPGM();
    std::vector<PropertyPage>* pages = PPGs();
    if (!manager || !pages)
        return;
    for (int i : GetPpgIndexes(pageName)) {
        // A page already closing is passed over, since raising it would leave the user with
        // nothing once it goes. The subject must match too, so editors of different sheets can be
        // open side by side.
        const PropertyPage& open = (*pages)[size_t(i)];
        if (!open.closing && open.subject == sheet) {
            manager->MovePPGToTop(i);
            return;
        }
    }
    PropertyPage& page = manager->AddPPG(pageName, true, {100.0f, 150.0f}, {375.0f, 405.0f});
    // The subject decides the page's whole course: InitChartLinkEditor loads the chart file when
    // it is set and prefills the inputs when it is empty.
    page.subject = sheet;
    page.InitFunction = hooks.init;
    page.DrawFunction = hooks.draw;
    page.UpdateFunction = hooks.update;
    page.ExitFunction = hooks.exit;
    page.minSize = {170.0f, 65.0f};
    if (!sheet.empty())
        page.nameSuffix = ": " + sheet;
}

void BuildChartLinkForm(PropertyPage& page, ChartLinkInputs& d, const std::string& tag, const std::string& header,
                        const std::vector<bool (*)()>& enter)
{
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";
    UILib::UIFormHeader* title = UILib::AddHeader(*form, header);
    title->format.fontIndex = GetGeneralFont("headerS");
    UILib::AddSpacer(*form, 9.0f);
    // All texts must exist before the loop, because each input is bound to its element; resizing
    // the vector later could move the strings away from under the inputs. Texts already loaded or
    // prefilled survive the resize.
    d.SeriesInput.resize(d.InputLabels.size());
    d.InputItems.clear();
    d.InputFocus.clear();
    const int codeFont = GetCodeFont("");
    for (size_t i = 0; i < d.InputLabels.size(); ++i) {
        UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(*form, d.SeriesInput[i], d.InputLabels[i]);
        item->heightText = UILib::UIFormSizeText(25.0f);
        if (i + 1 < d.InputLabels.size())
            item->marginBottomText = UILib::UIFormSizeText(9.0f);
        item->label.widthText = UILib::UIFormSizeText(100.0f);
        item->label.marginRightText = "5";
        item->label.format.fontIndex = BaseFont();
        item->label.align = {0.0f, 0.5f};
        UILib::UIFormTextInput& input = item->inner;
        input.inputMode = UILib::UIFormTextInput::InputExternal;
        input.fillWeight = 1.0f;
        input.format.fontIndex = codeFont;
        input.format.fillColour = 0xFFFFFF;
        input.format.fillAlpha = 1.0f;
        input.format.outlineColour = 0xABABAB;
        input.format.outlineWidth = 1.0f;
        input.focusFormat.outlineColour = 0x2BA9E0;
        // With tag "T", sheet "S1" and label "Values" the name is "T_S1_Values"; a new chart has
        // an empty sheet part, giving "T__Values".
        input.itemName = tag + "_" + page.subject + "_" + d.InputLabels[i];
        // The hook list may be shorter than the labels or hold null entries; such inputs keep the
        // enter hook they were created with.
        if (i < enter.size() && enter[i])
            input.EnterFocus = enter[i];
        input.ExitFocus = &ExitChartInputFocus;
        // These pointers lead into items owned by the form, so they must be collected again
        // whenever the form is rebuilt, as the clears above allow for.
        d.InputItems.push_back(&input);
        d.InputFocus.push_back(false);
    }
}

bool DrawChartLinkPage(PropertyPage& page, ChartLinkInputs& d, const std::string& tag)
{
    if (!page.form)
        return false;
    const float x = page.pos.x, y = page.pos.y, w = page.size.x, h = page.size.y;
    const bool blocked = ChartPPGSyncFocus(page, tag);
    // The button strip takes 25 + 2 * 9 = 43 pixels, which the form gives up along with the
    // title's height.
    page.form->UpdateDim(w, h - kPageTitleHeight - kLinkPageButtonHeight - 2.0f * kLinkPageButtonGap);
    page.form->Draw(x, y + kPageTitleHeight, blocked);
    // The claim follows the form's focus after drawing. ChartPPGSyncFocus looks for this same type
    // 7 and tag on a later frame to tell the page's own focus from another's.
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, tag);
        else
            focus->ClearFocus(7, tag);
    }
    // Sampled after the focus sync and the form's draw, so a loss caused by either is reported in
    // this frame.
    const bool left = TakeLinkInputFocusChange(d);

    const bool existing = !page.subject.empty();
    const float top = y + h - kLinkPageButtonHeight - kLinkPageButtonGap;
    // On a page 375 wide the confirm button starts at 375 - 70 - 9 = 296 and the cancel button at
    // 375 - 2 * 79 = 217, ending 9 pixels before it.
    const ImRect confirm = UILib::GetGlobalBB(x + w - kLinkPageButtonWidth - kLinkPageButtonGap, top,
                                              kLinkPageButtonWidth, kLinkPageButtonHeight);
    // The click is tested first because ChartPPGExitOK takes the focus from the form, which must
    // not happen on frames without a press. For an existing chart the exit mode stays -1, as its
    // edits are saved while the page is open; a new chart gets 0 so that the exit hook makes the
    // sheet.
    if (UILib::UIAddButtonRoundRect(confirm, existing ? "Done" : "Create",
                                    {0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2}, 3.0f, 2.0f,
                                    page.clickBlocked) &&
        ChartPPGExitOK(page)) {
        // A refused field keeps its text and the page stays open under the message.
        d.ExitMode = existing ? -1 : 0;
        CloseChartLinkPage(page);
        if (PPGManager* manager = PPGM())
            manager->RemoveExistingPPGs();
    }
    const ImRect cancel = UILib::GetGlobalBB(x + w - 2.0f * (kLinkPageButtonWidth + kLinkPageButtonGap), top,
                                             kLinkPageButtonWidth, kLinkPageButtonHeight);
    // Cancelling does not ask ChartPPGExitOK, so a field that refuses its text cannot hold the
    // page open.
    if (UILib::UIAddButtonRoundRect(cancel, "Cancel", {0x228BC5, 0x228BC5, 0xFFFFFF, 0xE9F4FA, 0xB2D7EB}, 3.0f, 2.0f,
                                    page.clickBlocked)) {
        d.ExitMode = 1;
        CloseChartLinkPage(page);
    }
    return left;
}

void CloseChartLinkPage(PropertyPage& page)
{
    CloseSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

int ChartLinkPageMessage(PropertyPage& page, ChartLinkInputs& d, const std::string& tag, const std::string& message,
                         const std::vector<std::string>& args, const std::function<void()>& reload)
{
    // The first argument changes meaning by message: for "UpdateChart" it is the sender's tag, as
    // SendChartLinkUpdate fills it, while for "DeleteSheet" and "RenameSheet" it is the sheet
    // concerned.
    if (args.empty() || args[0] == tag)
        return 0;
    if (message == "Close") {
        CloseSubPages(page);
        return 1;
    }
    if (message == "UpdateChart") {
        // A new-chart page has no file to read again, so the empty subject is ruled out even if
        // the message names an empty sheet.
        if (args.size() < 2 || args[1] != page.subject || page.subject.empty())
            return 1;
        reload();
        return 2;
    }
    if (message == "DeleteSheet") {
        if (args[0] == page.subject)
            CloseChartLinkPage(page);
        else
            for (std::string& text : d.SeriesInput)
                CLO_Base::ApplyDeleteSheetRef(text, args[0]);
        return 1;
    }
    if (message == "RenameSheet") {
        if (args.size() < 2)
            return 1;
        // Following the new name keeps later messages, saves and the duplicate check in
        // OpenChartLinkPage aimed at the right sheet.
        if (!page.subject.empty() && args[0] == page.subject)
            page.subject = args[1];
        else
            for (std::string& text : d.SeriesInput)
                CLO_Base::ApplyRenameSheetRef(text, args[0], args[1]);
        return 1;
    }
    return 0;
}

void ChartLinkTheme(const ChartBase& details, const std::string& tag)
{
    SetCurrentTheme(details.ColorTheme, details.ColorHighlights, details.ColorSmooth, tag);
}

void SendChartLinkUpdate(const std::string& tag, const std::string& sheet)
{
    // The tag goes first so that the sending editor recognises its own message in
    // ChartLinkPageMessage and does not reload.
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("TUI", "UpdateChart", {tag, sheet});
}

std::string ChartLinkFilePath(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    ChartSConfig* config = sheets ? sheets->GetHSheetP(sheet) : nullptr;
    return config ? sheets->GetFullPath(config->Path) : std::string();
}

std::vector<std::string> WorksheetSelectionLinks(size_t maxColumns)
{
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* pane = sheets ? sheets->GetVisibleWorkSheet(LinkEditorPaneSlot()) : nullptr;
    auto* worksheet = dynamic_cast<AppCore::WorkSheet*>(pane);
    if (!worksheet || worksheet->State.CellSelections.empty())
        return {};
    const std::array<long, 4>& r = worksheet->State.CellSelections.front();
    // The stored corners may come in either order, so the columns (0 and 2) and rows (1 and 3) are
    // sorted before use. Corners {2, 40, 1, 2} give columns 1 to 2 and rows 2 to 40.
    const long c0 = std::min(r[0], r[2]), c1 = std::max(r[0], r[2]);
    const long r0 = std::min(r[1], r[3]), r1 = std::max(r[1], r[3]);
    if (c0 < 0 || r0 < 0 || size_t(c1 - c0 + 1) > maxColumns)
        return {};
    const std::string sheet = worksheet->GetSheetName();
    std::vector<std::string> links;
    for (long c = c0; c <= c1; ++c) {
        // Columns count from 0 but their letters from 1, while rows are written as stored: columns
        // 1 to 2 and rows 2 to 40 give "=Sheet!B2:B40" and "=Sheet!C2:C40".
        const std::string letters = IO_Tools::GetA1ColumnName(int64_t(c) + 1);
        links.push_back("=" + sheet + "!" + letters + std::to_string(r0) + ":" + letters + std::to_string(r1));
    }
    return links;
}

bool WalkDataSheetSelection(const std::function<DataSheetWalkStep(const DataSheetPick&)>& visit)
{
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* pane = sheets ? sheets->GetVisibleDataSheet(LinkEditorPaneSlot()) : nullptr;
    auto* data = dynamic_cast<AppCore::DataSheet*>(pane);
    if (!data || !data->Config)
        return false;
    const DataSConfig& config = *data->Config;
    const std::string sheet = data->GetSheetName();
    for (const AppCore::SDRange& range : data->ColSelections) {
        // Ranges may run backwards or start below zero; sorting and clamping make the walk begin
        // at a real position.
        const long first = std::max(0L, std::min(range[0], range[1]));
        const long last = std::max(range[0], range[1]);
        for (long p = first; p <= last; ++p) {
            DataSheetPick pick;
            pick.position = p;
            // Shown order can differ from stored order. With ColOrder {2, 0, 1}, position 0 takes
            // its type and name from stored column 2, yet its link still says "A:A". Positions
            // beyond ColOrder stand for themselves.
            pick.stored = p < long(config.ColOrder.size()) ? config.ColOrder[size_t(p)] : p;
            if (pick.stored < 0 || size_t(pick.stored) >= config.ColTypes.size())
                continue; // a position past the table's columns
            const int type = config.ColTypes[size_t(pick.stored)];
            // The id check must come first, since it guards the table lookup.
            pick.numeric = IsColumnTypeId(type) && column_types_lookup[type].IsNumeric;
            if (size_t(pick.stored) < config.ColNames.size())
                pick.name = config.ColNames[size_t(pick.stored)];
            const std::string letters = IO_Tools::GetA1ColumnName(int64_t(p) + 1);
            pick.link = "=" + sheet + "!" + letters + ":" + letters;
            const DataSheetWalkStep step = visit(pick);
            // Stopping early still counts as success; false is kept for a missing data sheet, and
            // an empty selection returns true without a visit.
            if (step == WalkStop)
                return true;
            if (step == WalkNextRange)
                break;
        }
    }
    return true;
}

} // namespace Blocks
