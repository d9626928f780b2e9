// Tab drags: the insertion bar over a tab row, the split-screen drop zones
// over the sheet area, drops on a shown dashboard, the floating tab, and the
// click that a drag of 10 pixels or less amounts to. Every change goes to the
// sheet registry as a request or a tab command.
#include "interaction/layer/TabManager.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

namespace {

constexpr int kDropZoneColor = 0x80CCB8;

// The half-open test gives a coordinate on a shared border to the zone that starts there, so
// neighbouring zones do not both claim it.
bool InSpan(float v, float from, float to) { return v >= from && v < to; }

} // namespace

// Runs once per frame while a tab is held, and offers the mouse position to the targets in a fixed
// order: a shown dashboard, then the tab rows, then the split zones. The frame in which the button
// is up performs the drop and ends the drag.
void TabManager::DragTabInteraction()
{
    SheetManager* sheets = SMGR();
    if (dragTabIndex < 0 || !sheets)
        return;
    // A dashboard that takes the drag has already drawn the floating tab and, on release, ended
    // the drag, so the steps below must not run a second time.
    if (DragToDashboardSheet())
        return;
    glm::vec2 anchor{0, 0};
    const int set = InTabSet(anchor);
    if (set == -1) {
        if (AppCore::ADIO->SavedSettings.SplitType != 0)
            DrawYTargets();
        else
            DrawXTargets();
    } else {
        // This is the straight distance from the press, not the path travelled: a tab carried far
        // and brought back close still counts as a click. An offset of 6 by 8 pixels gives exactly
        // 10, which is a click too.
        const float moved = glm::length(UILib::GetGlobalMousePos() - dragStartPos);
        if (moved > 10) {
            const int k = DrawDragMark(set, anchor);
            if (!UILib::MouseDown() && k != -1)
                FileCommand(tabSetNames[static_cast<size_t>(set)], std::to_string(k));
        } else if (!UILib::MouseDown()) {
            // A click: the press already selected the tab in its row.
            auto& savedSettings = AppCore::ADIO->SavedSettings;
            // BASE lists the tabs of both rows, so its selection is carried over to A or B. With
            // TabSplitIndex 3, BASE tab 2 becomes A tab 2 and BASE tab 4 becomes B tab 1; with -1
            // there is no split point and the index goes to A.
            if (dragSourceSet == 0) {
                if (savedSettings.TabSplitIndex == -1 || dragTabIndex < savedSettings.TabSplitIndex)
                    savedSettings.TIndexA = dragTabIndex;
                else
                    savedSettings.TIndexB = dragTabIndex - savedSettings.TabSplitIndex;
            } else if (dragSourceSet == 1) {
                // A is the front part of BASE, so the index carries over without an offset.
                savedSettings.TIndex = dragTabIndex;
            }
            // While a formula is typed the pane stays, so the edit can point
            // into the newly shown sheet.
            if (!sheets->Services().CellIsFormula())
                sheets->SelectPane(set == 2 || set == 3 ? 1 : 0);
            sheets->Dispatch();
        }
    }
    // Ending the drag has to come last: ExitTabFocus sets dragTabIndex to -1, and the commands
    // filed above still read it.
    DrawDragTab();
    if (!UILib::MouseDown())
        ExitTabFocus();
}

// A command is four strings: source set, tab index in that set, target set, and either an
// insertion edge or "DRAGPANE". Moving tab 2 of A to the first edge of B files {"A", "2", "B",
// "0"}. Sets 2 and 3 both go out as "B", so the command does not depend on which way the window is
// split.
void TabManager::FileCommand(const std::string& target, const std::string& where)
{
    if (SheetManager* sheets = SMGR())
        sheets->TabModel().tabs.Command(
            {tabSetNames[static_cast<size_t>(dragSourceSet)], std::to_string(dragTabIndex), target, where});
}

// Returns the tab set whose band holds the mouse, or -1. The anchor, the origin for that set's
// edges and its insertion bar, is written only on a hit.
int TabManager::InTabSet(glm::vec2& anchor)
{
    const auto& savedSettings = AppCore::ADIO->SavedSettings;
    const float w = windowWidth, h = windowHeight;
    const glm::vec2 mouse = UILib::GetLocalMousePos();
    auto inBand = [&](float x, float y, float bw, float bh) {
        return mouse.x >= x && mouse.x < x + bw && mouse.y >= y && mouse.y < y + bh;
    };
    int found = -1;
    // Highest set first: the last band that holds the mouse wins.
    for (int set = 3; set >= 0; --set) {
        bool considered = false, inside = false;
        // The bottom rows share this anchor, but their bands reach higher than the bar: at a
        // window height of 800 the band runs from 688 to 800 and the bar starts at 748.
        glm::vec2 at{tabSetStartX[static_cast<size_t>(set)], h - 52};
        if (set == 0) {
            considered = !savedSettings.SplitScreen;
            inside = inBand(0, h - 112, w, 112);
        } else if (set == 1) {
            considered = savedSettings.SplitScreen;
            // Side by side, A's band stops where B's begins: with a width of 1000 and XSplit 0.4,
            // A has 0 to 400 and B the rest. Stacked, A has the bottom to itself because B's row
            // lies at splitY.
            inside = inBand(0, h - 112, savedSettings.SplitType == 0 ? w * savedSettings.XSplit : w, 112);
        } else if (set == 2) {
            considered = savedSettings.SplitScreen && savedSettings.SplitType == 0;
            inside = inBand(w * savedSettings.XSplit, h - 112, w * (1 - savedSettings.XSplit), 112);
        } else {
            // The hidden second row of the stacked split takes no drop.
            considered = savedSettings.SplitScreen && savedSettings.SplitType != 0 && collapserOpen;
            const float start = tabSetStartX[3];
            // The band extends two drag-tab heights above and below splitY, 46 pixels each way at
            // the default height, and begins 100 pixels left of the first tab, but not left of the
            // window.
            inside = inBand(std::max(0.0f, start - 100), splitY - 2 * dragTabHeight, w - start + 100,
                            4 * dragTabHeight);
            at = {start, splitY - 4};
        }
        // Sets 1 and 3 can overlap when splitY comes near the bottom; A then wins, being tested
        // later.
        if (considered && inside) {
            found = set;
            anchor = at;
        }
    }
    return found;
}

// Marks the tab edge nearest to the mouse and returns its index, which becomes the insertion
// position in the command. Edges are offsets from anchor.x: with anchor 100, edges 0, 80 and 200
// and the mouse at 250, the distances are 150, 70 and 50, giving 2.
int TabManager::DrawDragMark(int set, glm::vec2 anchor)
{
    const std::vector<float>& edges = tabEdges[static_cast<size_t>(RowOf(set))];
    // Without measured edges there is no position to name; the caller files no command on -1 but
    // still ends the drag.
    if (edges.empty())
        return -1;
    const float mouseX = UILib::GetLocalMousePos().x;
    float best = 100000;
    int k = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        // The strict comparison leaves a tie with the lower index.
        const float d = std::fabs(anchor.x + edges[i] - mouseX);
        if (d < best) {
            best = d;
            k = static_cast<int>(i);
        }
    }
    UILib::UIDrawBB(UILib::GetGlobalBB(anchor.x + edges[static_cast<size_t>(k)] - 5, anchor.y, 5, dragTabHeight + 2),
                    0x258BC5);
    return k;
}

void TabManager::DrawDragTab()
{
    const float label = LabelWidth(dragTabName, 10);
    // 12 pixels of margin on each side of the label, plus 12 for an icon: a 50 pixel label with an
    // icon gives 86.
    const float w = 24 + label + (dragTabType > 0 ? 12 : 0);
    const glm::vec2 at = UILib::GetLocalMousePos() + dragOffset;
    float x = at.x;
    UILib::UIAddRoundCornerRect(x, at.y, w, dragTabHeight, 0xFFFFFF, true, 1.0f, 4.0f, "1100");
    UILib::UIAddRoundCornerRect(x, at.y, w, dragTabHeight, 0xB8B8B9, false, 1.0f, 4.0f, "1100");
    if (dragTabType > 0) {
        DrawTabIcon(x, at.y, dragTabType, dragTabName);
        x += 12;
    }
    UILib::UIAddTextWithFont(x + 12, at.y, label + 1, dragTabHeight, dragTabName, 0x000000, 10, {0.5f, 0.5f});
}

// Called on each frame the mouse is in the zone: it only highlights until the release frame, then
// requests the layout and sends the dragged tab to the target pane. Layout 0 is side by side and 1
// is stacked; with the split off, the target is "BASE".
void TabManager::DropInZone(const ImRect& highlight, bool on, int layout, const char* target)
{
    UILib::UIDrawAlphaBB(highlight, kDropZoneColor, 0.15f);
    if (!UILib::MouseRelease())
        return;
    if (SheetManager* sheets = SMGR())
        sheets->SetSplitScreen(on, layout);
    FileCommand(target, "DRAGPANE");
}

TabManager::DropZoneMeasures TabManager::ZoneMeasures() const
{
    const auto& savedSettings = AppCore::ADIO->SavedSettings;
    DropZoneMeasures z;
    z.w = windowWidth;
    z.top = topBarHeight;
    z.sheetH = windowHeight - 113;
    // A height measured from the top of the sheet area, not a y coordinate; callers add top to it.
    z.hY = z.sheetH * savedSettings.YSplit;
    // The zones end some way above the tab rows so that a drop there is a move.
    const float f = savedSettings.YSplit <= 0.75f ? 0.85f : savedSettings.YSplit + (1 - savedSettings.YSplit) / 2;
    // The limit stays below the divider even when that is low, so the lower zone keeps some
    // height. A YSplit of 0.5 gives the factor 0.85, and 0.9 gives 0.95, halfway between divider
    // and bottom.
    z.limitY = z.top + z.sheetH * f;
    z.xs = splitX;
    return z;
}

// Zones for the side-by-side setting. The outer strips switch to a stacked split, the areas inside
// them pick a left or right pane, and the band around the divider removes the split.
void TabManager::DrawXTargets()
{
    const auto& savedSettings = AppCore::ADIO->SavedSettings;
    const auto [w, top, sheetH, hY, limitY, xs] = ZoneMeasures();
    // A quarter of the narrower pane. With w 1000 and xs 400, m is 100 and xr 850, so the borders
    // fall at 100, 300, 500 and 850.
    const float m = 0.25f * std::min(xs, w - xs);
    const float xr = xs + 0.75f * (w - xs);
    const glm::vec2 p = UILib::GetLocalMousePos();
    if (p.y > limitY)
        return;
    auto bb = [](float x, float y, float bw, float bh) { return UILib::GetGlobalBB(x, y, bw, bh); };
    const bool upper = InSpan(p.y, top, top + hY), lower = InSpan(p.y, top + hY, limitY);
    const bool full = InSpan(p.y, top, limitY);
    if (InSpan(p.x, 0, xs / 4) && upper)
        DropInZone(bb(0, top, w, hY), true, 1, "B");
    else if (InSpan(p.x, 0, xs / 4) && lower)
        DropInZone(bb(0, top + hY, w, sheetH - hY), true, 1, "A");
    else if (InSpan(p.x, xs / 4, xs - m) && full)
        DropInZone(bb(0, top, xs, sheetH), true, 0, "A");
    else if (InSpan(p.x, xs - m, xs + m) && full)
        DropInZone(bb(0, top, w, sheetH), false, savedSettings.SplitType, "BASE");
    else if (InSpan(p.x, xs + m, xr) && full)
        DropInZone(bb(xs, top, w - xs, sheetH), true, 0, "B");
    else if (InSpan(p.x, xr, w) && upper)
        DropInZone(bb(0, top, w, hY), true, 1, "B");
    else if (InSpan(p.x, xr, w) && lower)
        DropInZone(bb(0, top + hY, w, sheetH - hY), true, 1, "A");
}

// The stacked counterpart of DrawXTargets: only the strip at the top leads to a side-by-side
// split. With top 61, sheetH 700 and YSplit 0.5, the borders lie at 148.5, 323.5 and 498.5, and
// the zones end at 656.
void TabManager::DrawYTargets()
{
    const auto& savedSettings = AppCore::ADIO->SavedSettings;
    const auto [w, top, sheetH, hY, limitY, xs] = ZoneMeasures();
    const float m = 0.25f * std::min(hY, sheetH - hY);
    const glm::vec2 p = UILib::GetLocalMousePos();
    if (p.y > limitY)
        return;
    auto bb = [](float x, float y, float bw, float bh) { return UILib::GetGlobalBB(x, y, bw, bh); };
    const bool wide = InSpan(p.x, 0, w);
    if (InSpan(p.x, 0, xs) && InSpan(p.y, top, top + hY / 4))
        DropInZone(bb(0, top, xs, sheetH), true, 0, "A");
    else if (InSpan(p.x, xs, w) && InSpan(p.y, top, top + hY / 4))
        DropInZone(bb(xs, top, w - xs, sheetH), true, 0, "B");
    else if (wide && InSpan(p.y, top + hY / 4, top + hY - m))
        DropInZone(bb(0, top, w, hY), true, 1, "B");
    else if (wide && InSpan(p.y, top + hY - m, top + hY + m))
        DropInZone(bb(0, top, w, sheetH), false, savedSettings.SplitType, "BASE");
    else if (wide && InSpan(p.y, top + hY + m, limitY))
        DropInZone(bb(0, top + hY, w, sheetH - hY), true, 1, "A");
}

bool TabManager::DragToDashboardSheet()
{
    SheetManager* sheets = SMGR();
    if (!sheets || !links.Dashboard)
        return false;
    const int slots = AppCore::ADIO->SavedSettings.SplitScreen ? 2 : 1;
    for (int slot = 0; slot < slots; ++slot) {
        if (sheets->GetVisibleTab(slot).first != SheetManager::ChartSheet)
            continue;
        const ChartSConfig* chart = sheets->GetHSheetP(sheets->GetVisibleTabName(slot));
        AppCore::TUI_PaneBase* pane = sheets->GetVisibleChartSheet(slot);
        if (!chart || chart->Type != "Dashboard" || !pane)
            continue;
        const ImRect rect(pane->posX, pane->posY, pane->posX + pane->sizeX, pane->posY + pane->sizeY);
        // The pane under the mouse decides alone: if its dashboard refuses the tab, the false
        // result sends the drag on to the rows and split zones.
        if (UILib::GetOverState(rect))
            return DragToDashboard(pane, rect);
    }
    return false;
}

// True means the dashboard has this frame of the drag and the caller must do nothing more with it.
bool TabManager::DragToDashboard(AppCore::TUI_PaneBase* pane, const ImRect& rect)
{
    SheetManager* sheets = SMGR();
    TabDashboardLink* dashboard = links.Dashboard ? links.Dashboard(pane) : nullptr;
    if (!sheets || !dashboard)
        return false;
    bool& tabDrop = dashboard->TabDrop();
    // Set before SelectedPane is read, because the dashboard follows the mouse only while this is
    // on. It is left on after a drop so that the dashboard can still take the sheet.
    tabDrop = true;
    // A dashboard cannot hold a dashboard.
    const ChartSConfig* dragged = dragTabType == SheetManager::ChartSheet ? sheets->GetHSheetP(dragTabName) : nullptr;
    if (dragged && dragged->Type == "Dashboard") {
        tabDrop = false;
        return false;
    }
    if (dashboard->SelectedPane() == -1)
        return false;
    UILib::UIDrawBBOutline(rect, 0x0071BC, 3.0f);
    DrawDragTab();
    if (UILib::MouseDown())
        return true;
    // The press selected the dragged tab; the dashboard's own sheet stays shown.
    if (int* selection = prevSelectedSet >= 0 ? SetSelection(prevSelectedSet) : nullptr)
        *selection = prevSelectedIndex;
    // The saved selection is used once; clearing it keeps a later drop from restoring an outdated
    // tab.
    prevSelectedIndex = -1;
    prevSelectedSet = -1;
    ExitTabFocus();
    sheets->SelectTabName(dashboard->SheetName(), -1);
    return true;
}

// Ends a drag or click. A formula being typed gets the focus back through its pane; any other cell
// edit is completed first, then the drag's focus is cleared.
void TabManager::ExitTabFocus()
{
    // Only the index is reset, which stops DragTabInteraction. DragFocusName below still needs
    // dragSourceSet to name the focus to release.
    dragTabIndex = -1;
    FocusManager* focus = FM();
    SheetManager* sheets = SMGR();
    if (sheets && sheets->Services().CellIsFormula()) {
        if (focus)
            focus->RevertToPane(58, DragFocusName());
    } else {
        if (sheets && sheets->Services().CellIsFocused())
            sheets->Services().ProcessCellExit();
        if (focus)
            focus->ClearFocus(58, DragFocusName());
    }
    ClearActiveTabs();
}

} // namespace Blocks
