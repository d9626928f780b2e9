// The pop-ups through which the user starts data work: the new-chart and
// get-data menus that drop down from the button bar, and the question before
// deleting data sheet columns. Each draws itself every frame its focus is
// current and gives the focus back when it has acted.
#include <cstdio>
#include <functional>

#include "app/TUI_PaneBase.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/project/SheetManagerSeams.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

// ---- Seams ----

const char* NewChartCategory(NewChartKind kind)
{
    return kind == NewChartKind::Bar || kind == NewChartKind::Pie ? "Chart" : "Canvas";
}

const char* NewChartType(NewChartKind kind)
{
    switch (kind) {
    case NewChartKind::Scatter: return "ScatterPlot";
    case NewChartKind::Line: return "LinePlot";
    case NewChartKind::Bar: return "Bar";
    case NewChartKind::Pie: return "Pie";
    case NewChartKind::Venn: return "Venn";
    case NewChartKind::Map: return "Geo2D";
    case NewChartKind::Bubble: return "BubblePlot";
    case NewChartKind::WordCloud: return "WordCloud";
    }
    return "";
}

void StandInDataPopUpLinks::OpenChartPage(NewChartKind kind, const std::string& sheetName, bool)
{
    Report::Warning(PrintfText("New chart: the %s editor page is not built; no page opens", NewChartType(kind)));
    SheetManager* sheets = SMGR();
    if (!sheets || !sheetName.empty())
        return;
    // What the page does first for an empty name: the new chart sheet of its type.
    const std::string made = sheets->NewSheet(SheetManager::ChartSheet, 0,
                                              {"", NewChartCategory(kind), NewChartType(kind)}, "", -1);
    if (made.empty())
        return;
    if (AppCore::ADIO)
        AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarChart;
    if (!sheets->busy) {
        sheets->requestedTabName = made;
        sheets->Dispatch();
    }
}

void StandInDataPopUpLinks::OpenConnectServerPage(const std::string&, int)
{
    Report::Warning("Get data: the server connection page is not built; no page opens");
}

void StandInDataPopUpLinks::DeleteColumns(AppCore::TUI_PaneBase*, std::vector<long> storedColumns)
{
    Report::Warning(
        PrintfText("Delete columns: no data sheet pane is installed; %zu columns kept", storedColumns.size()));
    // Nothing runs that would end the busy spinner.
    if (FocusManager* focus = FM())
        focus->RevertToPane(35);
}

namespace {

StandInDataPopUpLinks& DataPopUpStandIn()
{
    static StandInDataPopUpLinks links;
    return links;
}

DataPopUpLinks* installedDataPopUps = nullptr;

} // namespace

DataPopUpLinks& DataPopUps() { return installedDataPopUps ? *installedDataPopUps : DataPopUpStandIn(); }
void InstallDataPopUps(DataPopUpLinks* links) { installedDataPopUps = links; }
bool DataPopUpsAreStandIn() { return installedDataPopUps == nullptr; }

// ---- The drop-down menus ----

namespace {

// One menu entry: its picture in the sprite sheet (x, y, width; 60 high) and what a click does.
struct DataMenuEntry {
    float frameX, frameY, frameW;
    std::function<void()> open;
};

// One row of a drop-down, 35 high: the entry's picture at half size and a
// shade under the mouse; true when the left button went down on it.
bool DataMenuRow(float frameY, float frameX, float frameW, glm::vec2 at, float width, int row)
{
    const AppCore::AppDataIO& hub = *AppCore::ADIO;
    const float top = at.y + 35.0f * float(row);
    UILib::UISprite(hub.IconTexture, {at.x, top + 2.5f}, {frameX, frameY, frameW, 60.0f},
                    {hub.IconAtlasSize[0], hub.IconAtlasSize[1]}, 0.5f);
    const ImRect rect(at.x, top, at.x + width, top + 35.0f);
    if (!UILib::VecInBB(UILib::GetGlobalMousePos(), rect))
        return false;
    UILib::UIDrawAlphaBB(rect, 0x000000, 0.1f);
    return UILib::DragStart();
}

// A menu under the button bar's anchor, kept inside the window. A press
// closes it, except the one that opened it (the focus' first frame); a press
// on a row opens the row's choice first.
void DrawDataMenu(int focusId, float width, const std::vector<DataMenuEntry>& entries)
{
    FocusManager* focus = FM();
    if (!focus || !AppCore::ADIO)
        return;
    const AppCore::AppDataIO& hub = *AppCore::ADIO;
    const ImRect box = UILib::FitBoxinBB(
        UILib::GetGlobalBB(hub.PopUpAnchor[0], hub.PopUpAnchor[1], width, 35.0f * float(entries.size())),
        UILib::GetGlobalBB(0, 0, hub.WindowSize[0], hub.WindowSize[1]));
    UILib::UIDropShadow(box, 12, 0.16f, 15, 15, 0x222222, 1, 1);
    UILib::UIDrawBB(box, 0xFFFFFF);
    bool clicked = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DataMenuEntry& menuEntry = entries[i];
        if (DataMenuRow(menuEntry.frameY, menuEntry.frameX, menuEntry.frameW, {box.Min.x, box.Min.y}, width, int(i))) {
            menuEntry.open();
            clicked = true;
        }
    }
    if (UILib::DragStart() && (clicked || focus->GetFocusFrameCount() != 0))
        focus->RevertToPane(focusId);
}

void OpenNewChart(NewChartKind kind, bool horizontal = false)
{
    DataPopUps().OpenChartPage(kind, "", horizontal);
}

void OpenImport(int importType)
{
    if (SheetManager* sheets = SMGR())
        sheets->Services().OpenGuidedImport("", importType);
}

} // namespace

void DrawNewChartPopUp()
{
    std::vector<DataMenuEntry> entries{
        {483.938f, 300, 261.738f, [] { OpenNewChart(NewChartKind::Scatter); }},
        {736, 300, 223.908f, [] { OpenNewChart(NewChartKind::Line); }},
        {947.222f, 300, 215.977f, [] { OpenNewChart(NewChartKind::Bar, false); }},
        {336.28f, 154, 236.615f, [] { OpenNewChart(NewChartKind::Bar, true); }},
        {1154.84f, 300, 211.396f, [] { OpenNewChart(NewChartKind::Pie); }},
        {19.075f, 902, 234.295f, [] { OpenNewChart(NewChartKind::Venn); }},
        {1564.168f, 300, 203.783f, [] { OpenNewChart(NewChartKind::Map); }},
        {16.789f, 825, 258.681f, [] { OpenNewChart(NewChartKind::Bubble); }},
        {1079.094f, 981, 255.983f, [] { OpenNewChart(NewChartKind::WordCloud); }},
    };
    // Maps are drawn by the Vulkan renderer only.
    if (PopUpData().renderBackEnd != 0)
        entries.erase(entries.begin() + 6);
    DrawDataMenu(23, 164, entries);
}

void DrawGetDataPopUp()
{
    DrawDataMenu(24, 178,
                 {
                     {610.084f, 902, 256.769f, [] { DataPopUps().OpenConnectServerPage("", -1); }},
                     {819.906f, 981, 252.962f, [] { OpenImport(0); }},
                     {1156.849f, 902, 340.51f, [] { OpenImport(1); }},
                 });
}

// ---- The delete-columns question ----

void DrawDFDeleteColumn(float width, float height)
{
    FocusManager* focus = FM();
    if (!focus || !AppCore::ADIO)
        return;
    const AppCore::AppDataIO& hub = *AppCore::ADIO;
    const glm::vec2 at = DrawPopUpMessageBox(width, height, 145, hub.ErrorTitle, hub.ErrorText);
    const float top = at.y + 145 - 34;
    if (PopUpButton(at.x + 242, top, 70, 25, "No", kSecondaryButton)) {
        focus->RevertToPane(39);
        return;
    }
    if (!PopUpButton(at.x + 321, top, 70, 25, "Yes", kPrimaryButton))
        return;
    focus->RevertToPane(39);
    SheetManager* sheets = SMGR();
    const int slot = int(hub.DataSheetPopUpAnchor[0]);
    AppCore::TUI_PaneBase* pane = sheets ? sheets->GetVisibleDataSheet(slot) : nullptr;
    auto* grid = pane ? dynamic_cast<AppCore::SheetStateBase*>(pane->GetSelf()) : nullptr;
    // The sheet may have gone while the question was up: nothing to delete.
    if (!grid)
        return;
    focus->SetFocus(35, "DF_Delete_Column" + std::to_string(slot));
    // Selected by shown position; the job deletes stored columns.
    std::vector<long> columns = grid->SD_GetSelCols(true);
    if (const DataSConfig* config = sheets->GetDSheetP(pane->GetSheetName()); config && !config->ColOrder.empty())
        for (long& column : columns)
            if (column >= 0 && size_t(column) < config->ColOrder.size())
                column = config->ColOrder[size_t(column)];
    DataPopUps().DeleteColumns(pane, std::move(columns));
}

} // namespace Blocks
