// The pane editor's frame: the page, its tab bar and the switching of the
// tab sections, and its answers to dashboard and sheet messages.
#include "pages/dashboard/PaneEditorPage.h"

#include <algorithm>
#include <utility>

#include "charts/base/CLO_Base.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "pages/dashboard/PaneEditorLayout.h"
#include "pages/dashboard/PaneEditorWidget.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// This name is both given to AddPPG and looked up with GetPpgIndex, which is how OpenDashPanePPG
// finds a page that is already open instead of adding a second one.
const char* const kDashPanePageName = "Edit Dashboard Pane";

namespace {

const char* const kDashPaneFocus = "DashPanePPG";

// The frame's data sits at the front of the stack and the tab's data is pushed behind it, so this
// keeps working while a tab is built. Null before the first init and after the exit.
DashPanePPGData* PaneFrameData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<DashPanePPGData*>(page.dataStack.front());
}

// Slot 0 is read as the sheet name everywhere in the page. Without a sheet manager two empty
// strings come back, which later give an empty subject and the "No Dashboard Selected" note.
std::vector<std::string> EditorSubjectSheet()
{
    SheetManager* sheets = SMGR();
    return sheets ? sheets->GetSelectedPane() : std::vector<std::string>{"", ""};
}

void CloseDashPanePage(PropertyPage& page)
{
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
    CloseSubPages(page);
}

// False also when there is no sheet manager or the sheet has no config, so callers need no checks
// of their own.
bool IsDashboardConfig(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    ChartSConfig* config = sheets ? sheets->GetHSheetP(sheet) : nullptr;
    return config && config->IsDashboard();
}

} // namespace

// ---- Undo steps ----

void PaneEditStep::Begin(CLO_Dashboard* dash)
{
    // A null dashboard leaves the step closed, and the matching End then does nothing.
    if (Open || !dash)
        return;
    Dash = dash;
    // The whole pane list is copied, not just the selected pane, so one step also covers edits
    // that touch several panes.
    Before = dash->PaneNodes;
    Open = true;
}

void PaneEditStep::End()
{
    if (!Open)
        return;
    // The step is closed and emptied before the record call, so an End reached from within that
    // call would return at the check above.
    Open = false;
    std::vector<DPaneNode> before = std::move(Before);
    Before.clear();
    // Both states are handed over as they are; no comparison is made here.
    if (Dash)
        CDR_Dashboard::RecordPanesEdit(Dash->SheetName, std::move(before), Dash->PaneNodes);
}

// ---- Tabs ----

const std::array<DashPaneTab, 4>& DashPaneTabs()
{
    // The row order is the tab index used by SetFuncs, DashPaneFirstTab and page.subjectIndex, so
    // moving a row means changing those too. The widths add up to 72 + 45 + 82 + 70 = 269, which
    // fits the 290 wide row made in InitDashPanePPG.
    static const std::array<DashPaneTab, 4> tabs{{
        {"General", "72"},
        {"Text", "45"},
        {"UI Widget", "82"},
        {"Layout", "70"},
    }};
    return tabs;
}

int DashPaneFirstTab(const std::string& paneType)
{
    if (paneType == "Calc" || paneType == "Text")
        return 1;
    if (paneType == "Widget")
        return 2;
    return 0;
}

// Both fields are set together at the end, so IsDashboard being true means Dashboard was found. An
// early return leaves false and null, which InitDashPanePPG turns into a note.
DashPanePPGData::DashPanePPGData(const std::string& sheet)
{
    if (!IsDashboardConfig(sheet))
        return;
    CLO_Dashboard* dash = nullptr;
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(sheet, false);
    // The layout held by the open chart sheet is preferred. The cast gives null for a layout of
    // another kind, and the lookup by name is then the fallback.
    if (pane && pane->Layout)
        dash = dynamic_cast<CLO_Dashboard*>(pane->Layout->GetSelf());
    if (!dash)
        dash = CLO_Dashboard::GetPtr(sheet);
    IsDashboard = dash != nullptr;
    Dashboard = dash;
}

void DashPanePPGData::SetFuncs(int index)
{
    // Equal indexes mean that the shown tab is the built one; DrawDashPanePPG rebuilds the page as
    // soon as a click makes them differ.
    SelectedTab = BuiltTab = index;
    switch (index) {
    case 0:
        InitFunc = &h_InitDashPanePPG_General;
        EventFunc = &h_EventsDashPanePPG_General;
        ExitFunc = &h_ExitDashPanePPG_General;
        UpdateFunc = &h_UpdateDashPanePPG_General;
        return;
    case 1:
        InitFunc = &h_InitDashPanePPG_Text;
        EventFunc = &h_EventsDashPanePPG_Text;
        ExitFunc = &h_ExitDashPanePPG_Text;
        UpdateFunc = &h_UpdateDashPanePPG_Text;
        return;
    // Index 3 is the tab labelled "Layout"; its handlers carry the name Advance.
    case 3:
        InitFunc = &h_InitDashPanePPG_Advance;
        EventFunc = &h_EventsDashPanePPG_Advance;
        ExitFunc = &h_ExitDashPanePPG_Advance;
        UpdateFunc = &h_UpdateDashPanePPG_Advance;
        return;
    case 2:
        InitFunc = &h_InitDashPanePPG_Widget;
        EventFunc = &h_EventsDashPanePPG_Widget;
        ExitFunc = &h_ExitDashPanePPG_Widget;
        UpdateFunc = &h_UpdateDashPanePPG_Widget;
        return;
    default:
        // The hooks are called without a check, and calling an empty std::function throws, so an
        // unknown index gets real functions that do nothing.
        InitFunc = [](PropertyPage&) {};
        break;
    }
    EventFunc = [](PropertyPage&) {};
    ExitFunc = [](PropertyPage&) {};
    UpdateFunc = [](PropertyPage&, const std::string&, const std::vector<std::string>&) { return 0; };
}

// ---- The page ----

void OpenDashPanePPG(const std::string& paneType)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    const int tab = DashPaneFirstTab(paneType);
    const int open = GetPpgIndex(kDashPanePageName);
    if (open < 0) {
        const glm::vec2 window = PageWindowSize();
        // The page opens 5 from the window's right edge but never left of 50: a 1280 wide window
        // gives 1280 - 340 - 5 = 935, a 380 wide one gives 35 and so 50.
        PropertyPage& page = manager->AddPPG(kDashPanePageName, false,
                                             {std::max(50.0f, window.x - kDashPanePageWidth - 5.0f), 61.0f},
                                             {kDashPanePageWidth, kDashPanePageHeight});
        page.InitFunction = &InitDashPanePPG;
        page.ExitFunction = &ExitDashPanePPG;
        page.DrawFunction = &DrawDashPanePPG;
        page.UpdateFunction = &UpdateDashPanePPG;
        page.dataStack.clear();
        page.subjectIndex = tab;
        page.stringValues = EditorSubjectSheet();
        return;
    }
    InteractionLayer* layer = Interaction();
    if (!layer || open >= static_cast<int>(layer->Pages.size()))
        return;
    PropertyPage& page = layer->Pages[size_t(open)];
    // The subject must be in place before the rebuild, since the init hook reads the tab and the
    // sheet from it.
    page.subjectIndex = tab;
    page.stringValues = EditorSubjectSheet();
    // This suffix stays only when no pane can be shown; otherwise the init hook replaces it with
    // the sheet and pane names.
    page.nameSuffix = ": " + (page.stringValues.empty() ? std::string() : page.stringValues[0]);
    RebuildDashPanePPG(page);
}

void RebuildDashPanePPG(PropertyPage& page)
{
    // A page not drawn yet builds itself on its first frame, from the
    // subject it has by then; building it now would build it twice.
    if (page.drawCount == 0)
        return;
    // Child pages go first, while the tab data they were opened from still exists; the exit hook
    // deletes that data.
    CloseSubPages(page);
    ExitDashPanePPG(page);
    InitDashPanePPG(page);
}

void InitDashPanePPG(PropertyPage& page)
{
    const std::string sheet = page.stringValues.empty() ? std::string() : page.stringValues[0];
    auto* d = new DashPanePPGData(sheet);
    // The page owns this object from here on, and ExitDashPanePPG deletes it, so each init needs
    // its exit before the next one.
    page.dataStack.insert(page.dataStack.begin(), d);
    UILib::UIForm* form = page.MakeNewForm(0);
    DPaneNode* pane = d->Dashboard ? d->Dashboard->GetDashPane() : nullptr;
    // SetFuncs is not reached in this case: both tab indexes stay -1 and the hooks do nothing, so
    // drawing the note does not trigger a rebuild in every frame.
    if (!d->IsDashboard || !pane) {
        UILib::AddSpacer(*form, "20");
        UILib::UIFormHeader* header =
            UILib::AddHeader(*form, d->IsDashboard ? "No Pane Selected" : "No Dashboard Selected");
        header->widthText = "100%";
        header->format.fontIndex = BaseFontB();
        header->align = {0.5f, 0.5f};
        page.size.y = 80.0f;
        return;
    }
    page.nameSuffix = ": " + d->Dashboard->SheetName + ", " + pane->Name;
    page.size.y = kDashPanePageHeight;
    // This comes before the button row, which is made from SelectedTab, and before the InitFunc
    // call below. A stored index outside the table is pulled in, so 7 becomes 3.
    d->SetFuncs(std::clamp(page.subjectIndex, 0, 3));

    UILib::UIForm* bar = form->AddForm(1);
    bar->bgColour = 0xB7B7B7;
    UILib::UIFormSelButtonRow* tabs = UILib::AddSelButtonRow(*bar, d->SelectedTab);
    tabs->widthText = "290";
    tabs->heightText = "20";
    tabs->marginTopText = "4";
    tabs->marginBottomText = "0";
    for (const DashPaneTab& tab : DashPaneTabs()) {
        StyleTabButton(*tabs->AddSelTextButton(tab.Label), tab.Width);
    }
    UILib::AddSpacer(*bar, "")->fillWeight = 1.0f;
    // The tab is built last because its init takes the frame's data from the stack and adds its
    // items below the tab bar.
    d->InitFunc(page);
}

void DrawDashPanePPG(PropertyPage& page, float, float)
{
    DashPanePPGData* d = PaneFrameData(page);
    if (!d || !page.form)
        return;
    DrawPageForm(page, kDashPaneFocus);
    if (d->SelectedTab != d->BuiltTab) {
        // Another tab was clicked: it is built in this frame, and the old
        // tab's events do not run.
        page.subjectIndex = d->SelectedTab;
        RebuildDashPanePPG(page);
        return;
    }
    d->EventFunc(page);
}

int UpdateDashPanePPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    DashPanePPGData* d = PaneFrameData(page);
    const std::string subject = page.stringValues.empty() ? std::string() : page.stringValues[0];
    if (message == "DispatchSheetSelection") {
        // Ignored while a formula is typed, because a click on a sheet then picks a reference, and
        // ignored when the page already shows that sheet.
        if ((d && d->EquationFocus) || args.empty() || args[0] == subject)
            return 1;
        if (args.size() >= 2 && args[1] == "Chart" && IsDashboardConfig(args[0])) {
            page.stringValues = {args[0], args[1]};
            RebuildDashPanePPG(page);
        } else {
            CloseDashPanePage(page);
        }
        return 1;
    }
    if (message == "UpdateDashPane") {
        if (!d || !d->IsDashboard)
            return 1;
        if (DPaneNode* pane = d->Dashboard ? d->Dashboard->GetDashPane() : nullptr) {
            const std::string& type = pane->Type;
            if (type == "Calc" || type == "Text")
                page.subjectIndex = 1;
            else if (type == "Widget")
                page.subjectIndex = 2;
            else if (!type.empty() && !pane->Sheet.empty())
                page.subjectIndex = 3;
            else if (page.subjectIndex == 1 || page.subjectIndex == 2)
                page.subjectIndex = 0;
        }
        RebuildDashPanePPG(page);
        return 1;
    }
    if (message == "DeselectDashPane") {
        RebuildDashPanePPG(page);
        return 1;
    }
    // Only the loss of the page's own sheet closes it. The deletion of another sheet goes on to
    // the tab, whose formula may refer to it.
    if (message == "DeleteSheet" && !args.empty() && args[0] == subject) {
        CloseDashPanePage(page);
        return 1;
    }
    if (!d)
        return 0;
    // Copied: a tab's answer may rebuild the page and replace the frame data.
    const DashPanePPGData::TabMessageHook update = d->UpdateFunc;
    return update(page, message, args);
}

void ExitDashPanePPG(PropertyPage& page)
{
    DashPanePPGData* d = PaneFrameData(page);
    // Taking the focus away runs the focused input's leave hook, so what was
    // typed last reaches the pane before the tab goes.
    if (page.form && page.form->GetFocus())
        page.form->SetFocus(false, 1, false);
    if (d) {
        // The tab's exit runs before the frame data is deleted, because the "Text" tab still
        // clears EquationFocus in it. The form goes last, after its focus hooks have run on live
        // data.
        const DashPanePPGData::TabHook exit = d->ExitFunc;
        exit(page);
        delete d;
        page.dataStack.erase(page.dataStack.begin());
    }
    page.DeletePPGForm();
}

} // namespace Blocks
