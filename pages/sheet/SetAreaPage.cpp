// The Set Spreadsheet Area page.
#include "pages/sheet/SetAreaPage.h"

#include <algorithm>
#include <cstdio>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Both the check for an open page and the refresh in RestoreSetArea look the page up by this name.
const char* const kSetAreaPageName = "Set Spreadsheet Area";

// The data is the last entry of dataStack, pushed by InitSetAreaPPG and popped by ExitSetAreaPPG.
// An empty stack gives null, which callers have to check.
SetAreaPPGData* AreaData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<SetAreaPPGData*>(page.dataStack.back());
}

// Closes the page and the pages it opened.
void ClosePage(PropertyPage& page)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    for (int child : page.children)
        manager->RemovePPG(child);
    manager->RemovePPG(page.index);
}

} // namespace

// A sheet that cannot be found gives a lone "=", so the result is never empty.
std::string SetAreaText(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    WorkSConfig* config = sheets ? sheets->GetWSheetP(sheet) : nullptr;
    return config ? "=" + config->GetSetAreaA1(true) : std::string("=");
}

// Applies the typed text and records an undo step. The result tells whether the sheet was found,
// not whether its area changed.
bool StoreSetArea(const std::string& sheet, const std::string& area)
{
    SheetManager* sheets = SMGR();
    WorkSConfig* config = sheets ? sheets->GetWSheetP(sheet) : nullptr;
    if (!config)
        return false;
    // Copied before UpdateSetArea changes the list; the copy serves both the comparison and the
    // undo step.
    const std::vector<int64_t> before = config->SetArea;
    config->UpdateSetArea(area);
    const std::vector<int64_t> after = config->SetArea;
    // An area of 1, 2, 5, 8 is logged as "Set Area: { 1, 2, 5, 8 }".
    std::string line = "Set Area: {";
    for (size_t i = 0; i < after.size(); ++i)
        line += (i ? ", " : " ") + std::to_string(after[i]);
    DebugTrace(line + " }");
    sheets->SaveProject();
    // Text that leaves the numbers as they were adds no undo step. The two actions capture the
    // sheet name and the numbers by value and look the sheet up again when run, so they hold no
    // pointer to config.
    if (AppCore::PMPTR && before != after)
        AppCore::PMPTR->undoManager.Fill(
            {[sheet, after] { RestoreSetArea(sheet, after); }, [sheet, before] { RestoreSetArea(sheet, before); }});
    return true;
}

// Sets the numbers directly instead of going through StoreSetArea, so replaying a step does not
// record another one. A sheet that is no longer found is left out without a message.
void RestoreSetArea(const std::string& sheet, const std::vector<int64_t>& area)
{
    SheetManager* sheets = SMGR();
    WorkSConfig* config = sheets ? sheets->GetWSheetP(sheet) : nullptr;
    if (!config)
        return;
    config->SetArea = area;
    sheets->SaveProject();
    PPGManager* manager = PPGM();
    const int open = GetPpgIndex(kSetAreaPageName);
    if (!manager || open < 0)
        return;
    PropertyPage& page = manager->Pages()[size_t(open)];
    // The open page may belong to another sheet, whose text must stay. Setting accepted along with
    // area keeps the restored text from counting as a new edit.
    if (SetAreaPPGData* d = AreaData(page); d && page.subject == sheet) {
        d->area = SetAreaText(sheet);
        d->input.accepted = d->area;
    }
}

void OpenSetAreaPPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kSetAreaPageName) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    // A window 1280 wide puts the page at x 1000, leaving 30 to its right; below a width of 330 it
    // stays at x 50.
    PropertyPage& page = manager->AddPPG(kSetAreaPageName, true, {std::max(50.0f, window.x - 280.0f), 86.0f}, {250.0f, 150.0f});
    page.InitFunction = &InitSetAreaPPG;
    page.DrawFunction = &DrawSetAreaPPG;
    page.UpdateFunction = &UpdateSetAreaPPG;
    page.ExitFunction = &ExitSetAreaPPG;
    SheetManager* sheets = SMGR();
    const std::vector<std::string> selected = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{};
    // InitSetAreaPPG reads the subject to fill the text, so it has to be set before that function
    // runs. With nothing selected it is empty.
    page.subject = selected.empty() ? std::string() : selected.front();
}

void InitSetAreaPPG(PropertyPage& page)
{
    const int codeFont = GetCodeFont("");
    // Owned by the page through dataStack until ExitSetAreaPPG deletes it.
    auto* d = new SetAreaPPGData();
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "15";
    UILib::UIFormText* line = UILib::AddText(*form, "Set area for placing spreadsheet in a dashboard.");
    line->heightText = "40";
    line->WrapWords();
    UILib::AddSpacer(*form, "15");
    if (SheetManager* sheets = SMGR(); sheets && sheets->GetWSheetP(page.subject))
        d->area = SetAreaText(page.subject);
    // The cast is unchecked and relies on MakeInput building a labeled text input here.
    auto* item = static_cast<UILib::UIFormLabeledTextInput*>(d->input.MakeInput(*form, d->area, "Cells: ", ""));
    d->input.accepted = d->area;
    item->heightText = "23";
    item->label.widthText = "36";
    UILib::UIFormTextInput& input = item->inner;
    input.format.fontIndex = codeFont;
    input.focusFormat.fontIndex = codeFont;
    // Focus is handed to the chart input functions, with the cancel flag passed on when it ends.
    input.inputMode = UILib::UIFormTextInput::InputExternal;
    input.EnterFocus = [] { return EnterChartInputFocus_2DLiveSS(); };
    input.ExitFocus = [](bool cancel) { return ExitChartInputFocus(cancel); };
}

void DrawSetAreaPPG(PropertyPage& page, float, float)
{
    SetAreaPPGData* d = AreaData(page);
    if (!d)
        return;
    DrawPageForm(page, "SetAreaPPG");
    bool changed = false;
    // Stores under the current subject, which a rename may have changed since the page opened.
    if (d->input.CheckEvents(page, changed) && changed)
        StoreSetArea(page.subject, d->area);
}

// Returns 1 for the three messages it knows, even when they do not concern this page's sheet, and
// 0 for others.
int UpdateSetAreaPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    SheetManager* sheets = SMGR();
    if (message == "DispatchSheetSelection") {
        const std::vector<std::string> selected = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{};
        // No selection compares as an empty name, so a page opened without a sheet stays until one
        // is selected.
        if ((selected.empty() ? std::string() : selected.front()) != page.subject)
            ClosePage(page);
        return 1;
    }
    if (message == "DeleteSheet") {
        if (!arguments.empty() && arguments[0] == page.subject)
            ClosePage(page);
        return 1;
    }
    if (message == "RenameSheet") {
        // The subject follows the rename first, because the lookup below needs the new name. The
        // text is then rebuilt after any rename, replacing what was typed but not yet accepted.
        if (arguments.size() >= 2 && arguments[0] == page.subject)
            page.subject = arguments[1];
        SetAreaPPGData* d = AreaData(page);
        if (d && sheets && sheets->GetWSheetP(page.subject)) {
            d->area = SetAreaText(page.subject);
            // A rename is no edit of the area: the next focus loss compares
            // against the new text.
            d->input.accepted = d->area;
        }
        return 1;
    }
    return 0;
}

void ExitSetAreaPPG(PropertyPage& page)
{
    // The form goes first, since its input was built on the area text inside the data deleted
    // next.
    page.DeletePPGForm();
    if (SetAreaPPGData* d = AreaData(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
