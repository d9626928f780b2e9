// The dashboard explorer page.
#include "pages/dashboard/DashExplorePage.h"

#include <algorithm>
#include <cstdio>

#include "app/c_PipelineManager.h"
#include "core/system/LogManager.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// Lists a dashboard's panes as indented rows and turns clicks on them into changes of the
// dashboard itself. Selection, expansion and the listing live in the dashboard, while the page
// data holds only the widgets and click flags, one per listing entry and in the same order.
// Opening sets the subject sheet, Init builds the rows from it, and each draw shows the form
// before it reads the flags. Structural changes go through a full rebuild, which replaces the page
// data, so a pointer to that data must be fetched again afterwards.
const char* const kDashExplorePageName = "Explorer";

namespace {

uint64_t gExploreBuilds = 0;

constexpr int kLeafSelected = 0xD2E7FF;
constexpr int kParentSelected = 0xEBEBEB;

// The open dashboard of a sheet whose chart type is "Dashboard", or null.
CLO_Dashboard* DashboardOfSheet(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    const ChartSConfig* config = sheets ? sheets->GetHSheetP(sheet) : nullptr;
    if (!config || config->Type != "Dashboard")
        return nullptr;
    return CLO_Dashboard::GetPtr(sheet);
}

// A selected pane without children gets the blue highlight, one with children the grey.
int SelectedRowColour(const DPaneNode& pane) { return pane.Children.empty() ? kLeafSelected : kParentSelected; }

// Builds the list anew: Exit, then Init, with the sub-pages closed.
void RebuildExplorer(PropertyPage& page)
{
    CloseSubPages(page);
    // Exit frees the form and the page data, so row and data pointers the caller still holds are
    // dangling from here on.
    ExitDashExplorePPG(page);
    InitDashExplorePPG(page);
}

// Recolours the existing rows instead of rebuilding, so the page data stays valid for the caller.
// The row number indexes both the listing and RowForms.
void SelectRow(DashExplorePPGData& d, size_t row)
{
    CLO_Dashboard& dash = *d.DashboardLayout;
    const int pane = dash.ExplorerList[row].PaneIndex;
    // A click on the row already selected ends here, without recolouring or a message.
    if (pane == dash.SelectedPane)
        return;
    dash.SelectedPane = pane;
    for (size_t i = 0; i < dash.ExplorerList.size(); ++i) {
        dash.ExplorerList[i].Selected = i == row;
        d.RowForms[i]->bgColour =
            i == row ? SelectedRowColour(dash.PaneNodes[size_t(pane)]) : 0xFFFFFF;
    }
    // Sent last, so a receiver that reads the dashboard finds the new selection.
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", "UpdateDashPane", {d.SheetName});
}

} // namespace

uint64_t DashExploreBuilds() { return gExploreBuilds; }

void BuildDashExploreRows(UILib::UIForm& form, DashExplorePPGData& data, CLO_Dashboard& dash)
{
    DashExplorePPGData* d = &data;
    ++gExploreBuilds;
    // Refreshes the listing first, because the row count and the sizes of all per-row arrays are
    // taken from it.
    dash.UpdateExplorer();
    UILib::UIForm* list = form.AddForm(0);
    const size_t rows = dash.ExplorerList.size();
    // Plain bool arrays, since the buttons are handed single elements by reference, which a vector
    // of bool cannot give. They start out false and keep their size until the page data is
    // replaced.
    d->NameClicks = std::make_unique<bool[]>(rows);
    d->ToggleClicks = std::make_unique<bool[]>(rows);
    d->RowForms.reserve(rows);
    d->ToggleShapes.reserve(rows);
    d->NameButtons.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        const CLO_Dashboard::ExpNode& entry = dash.ExplorerList[i];
        const DPaneNode& pane = dash.PaneNodes[size_t(entry.PaneIndex)];
        UILib::UIForm* row = list->AddForm(1);
        row->heightText = "22";
        if (entry.Selected)
            row->bgColour = SelectedRowColour(pane);
        d->RowForms.push_back(row);
        // The indent grows by 16 per tree level: level 0 gives "0", level 2 gives "32".
        UILib::AddSpacer(*row, std::to_string(16 * pane.Level));
        const bool parent = !pane.Children.empty();
        // A small circle marks a pane without children; a parent shows a triangle, pointing down
        // when expanded and right when collapsed.
        const int shape = !parent ? UILib::UIFormCenteredShape::Circle
                                  : pane.Expanded ? UILib::UIFormCenteredShape::TriangleDown
                                                  : UILib::UIFormCenteredShape::TriangleRight;
        d->ToggleShapes.push_back(
            UILib::AddCenteredShape(*row, d->ToggleClicks[i], shape, parent ? 0.55f : 0.25f, "18", "22"));
        UILib::UIFormTextButton* name = UILib::AddTextButton(*row, d->NameClicks[i], pane.Name);
        name->fillWeight = 1.0f;
        name->format.outlineWidth = 0.0f;
        name->align = {0.0f, 0.5f};
        d->NameButtons.push_back(name);
    }
}

void OpenDashExplorePPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kDashExplorePageName) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    // A 1280 by 800 window gives position 1075, 330, which leaves 5 and 50 beyond the page's size.
    // Windows narrower than 255 or lower than 520 fall back to 50 on that axis.
    PropertyPage& page = manager->AddPPG(kDashExplorePageName, false,
                                         {std::max(50.0f, window.x - 205.0f), std::max(50.0f, window.y - 470.0f)},
                                         {200.0f, 420.0f});
    page.InitFunction = &InitDashExplorePPG;
    page.ExitFunction = &ExitDashExplorePPG;
    page.DrawFunction = &DrawDashExplorePPG;
    page.UpdateFunction = &UpdateDashExplorePPG;
    if (SheetManager* sheets = SMGR()) {
        const std::vector<std::string> selected = sheets->GetSelectedPane();
        page.subject = selected.empty() ? std::string() : selected.front();
    }
    page.nameSuffix = ": " + page.subject;
}

void InitDashExplorePPG(PropertyPage& page)
{
    auto* d = new DashExplorePPGData;
    // Pushed even when there is no dashboard, so Draw and Exit find their data either way. Exit
    // deletes it.
    page.dataStack.push_back(d);
    if (CLO_Dashboard* dash = DashboardOfSheet(page.subject)) {
        d->SheetName = page.subject;
        d->HasDashboard = true;
        d->DashboardLayout = dash;
    }
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "3";
    if (!d->HasDashboard) {
        UILib::AddSpacer(*form, 9.0f);
        UILib::UIFormHeader* header = UILib::AddHeader(*form, "No Dashboard Selected");
        header->widthText = "100%";
        header->format.fontIndex = BaseFontB();
        header->align = {0.5f, 0.5f};
        return;
    }
    BuildDashExploreRows(*form, *d, *d->DashboardLayout);
}

void DrawDashExplorePPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<DashExplorePPGData>(page);
    if (d && d->RebuildWanted) {
        RebuildExplorer(page);
        // The rebuild freed the old data, so d is fetched again before use.
        d = TopPageData<DashExplorePPGData>(page);
    }
    if (!d || !page.form || d->RowForms.size() > kDashExploreMaxRows)
        return;
    DrawPageForm(page, "DashExplorePPG");
    if (UILib::DoubleClicked() && !page.clickBlocked) {
        // Clears the shared flag so that the same double click is not handled again elsewhere.
        // This happens even when no pane is selected, and the row clicks below are then still
        // checked.
        UILib::UILibIS->doubleClicked = false;
        CLO_Dashboard* dash = d->DashboardLayout;
        if (d->HasDashboard && dash && dash->SelectedPane != -1) {
            const DPaneNode* pane = dash->GetDashPane();
            OpenDashPanePPG(pane ? pane->Type : std::string());
            return;
        }
    }
    if (!d->HasDashboard)
        return;
    for (size_t i = 0; i < d->RowForms.size(); ++i) {
        if (d->ToggleClicks[i]) {
            DPaneNode& pane = d->DashboardLayout->PaneNodes[size_t(d->DashboardLayout->ExplorerList[i].PaneIndex)];
            // The flag belongs to the dashboard's pane, so it outlives the rebuild that discards
            // this row.
            pane.Expanded = !pane.Expanded;
            DebugTrace("TRI-CLICK, i: " + std::to_string(i));
            RebuildExplorer(page);
            // The loop must end here, since d and its click flags no longer exist.
            return;
        }
        if (d->NameClicks[i]) {
            SelectRow(*d, i);
            return;
        }
    }
}

int UpdateDashExplorePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    auto* d = TopPageData<DashExplorePPGData>(page);
    if (message == "DispatchSheetSelection") {
        if (arguments.empty() || arguments[0] == page.subject)
            return 1;
        // The arguments are the sheet name and its type. Another sheet that is not a chart, or
        // comes without a type, closes the page; a chart that is not a dashboard keeps it open
        // with the "No Dashboard Selected" header.
        if (arguments.size() < 2 || arguments[1] != "Chart") {
            CloseSubPages(page);
            if (PPGManager* manager = PPGM())
                manager->RemovePPG(page.index);
            return 1;
        }
        page.subject = arguments[0];
        page.nameSuffix = ": " + page.subject;
        RebuildExplorer(page);
        return 1;
    }
    if (message == "UpdateDashPane") {
        if (arguments.empty())
            return 1;
        if (arguments[0] == page.subject && d)
            d->RebuildWanted = true;
        return 0;
    }
    return 0;
}

void ExitDashExplorePPG(PropertyPage& page) { DeleteFormAndData<DashExplorePPGData>(page); }

} // namespace Blocks
