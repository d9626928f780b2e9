// The sheet tab bar: draws the one or two rows of tabs below the sheet area
// every frame, turns clicks into selections, multi-selections and the tab
// menu, and runs tab drags (moves within and across rows, split-screen drop
// zones, drops on a shown dashboard). It owns no tab list: it reads the hub's
// tab record and files requests and tab commands with the sheet registry.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "sheets/project/SheetManagerSeams.h"

namespace AppCore {
class TUI_PaneBase;
}

namespace Blocks {

class SheetManager;

// A dashboard shown in a pane, as a tab drag sees it.
class TabDashboardLink {
public:
    virtual ~TabDashboardLink() = default;
    // While on, the dashboard keeps the pane under the mouse selected and
    // takes the dragged sheet once the drag has ended.
    virtual bool& TabDrop() = 0;
    // The dashboard pane under the mouse, -1 for none.
    virtual int SelectedPane() = 0;
    // The chart sheet that holds the dashboard.
    virtual std::string SheetName() = 0;
};

// Evaluation state of a data sheet's node in the data graph.
struct TabEvalState {
    bool Dirty = false;
    int Result = 0;
};

class TabManager : public TabBarLink {
public:
    // The neighbours not built yet. Empty functions: no data-graph node (the
    // icon keeps its plain colour) and no dashboard takes a dropped tab.
    struct Links {
        std::function<std::optional<TabEvalState>(const std::string& sheet)> EvalState;
        std::function<TabDashboardLink*(AppCore::TUI_PaneBase* chartPane)> Dashboard;
    };
    Links links;

    // The frame entry of the overlay pane: W and H of the window.
    void Draw(float width, float height);
    void DrawTabs();
    void DrawTabSet(float x, float y, float w, float h, int set, int alignRight, bool* dragging);
    void DrawTabsInTabSet(float x, float y, float h, const std::vector<std::string>& names, int* selected,
                          const std::vector<int>& types, const std::vector<float>& edges,
                          const std::vector<float>& labelWidths, int set);
    float GetTabSpan(const std::vector<std::string>& names, const std::vector<int>& types, std::vector<float>& edges,
                     std::vector<float>& labelWidths, const int* selected);
    // A tab's label is measured no wider than the window: no tab shows more
    // of its name, and a sheet name of megabytes read from a project costs a
    // frame no more than the window's width of it.
    static float LabelWidth(const std::string& name, int font);
    void DrawCollapser();

    // The multi-selection ("active" tabs), oldest first.
    bool AddActiveTab(int index, int set, bool clearFirst);
    bool RemoveActiveTab(int index, int set);
    bool IsActiveTab(int index, int set) const;
    void ClearActiveTabs() override;
    void UpdateActiveTabBB(int index, int set, const ImRect& hit, const ImRect& label);
    std::string GetActiveTabName() const;
    // The name of the tab the rename field is over while it has the focus,
    // else empty.
    std::string TabUnderRename() const;
    std::vector<std::string> GetActiveTabNames() const;
    std::string GetLastSelTabName() const override { return lastSelTabName; }
    std::vector<std::string>& PendingActiveNames() override { return pendingActiveNames; }
    void SetMenu(int newMenu) override { menu = newMenu; }

    // Tab drags.
    void DragTabInteraction();
    int InTabSet(glm::vec2& anchor);
    int DrawDragMark(int set, glm::vec2 anchor);
    void DrawDragTab();
    void DrawXTargets();
    void DrawYTargets();
    bool DragToDashboardSheet();
    bool DragToDashboard(AppCore::TUI_PaneBase* pane, const ImRect& rect);
    void ExitTabFocus();

    // The icon at the left end of a tab of type > 0 (x, y its top left).
    void DrawTabIcon(float x, float y, int type, const std::string& name);

    static ImRect EmptyRect() { return ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX); }

    std::array<float, 4> tabSetStartX{0, 0, 0, 0};
    ImRect activeTabRect = EmptyRect();
    ImRect activeTabTextRect = EmptyRect();
    std::vector<int> activeTabIndices;
    std::vector<int> activeTabSets;
    int dragTabIndex = -1;
    std::string dragTabName;
    int dragTabType = 0;
    std::vector<std::string> pendingActiveNames;
    float windowWidth = 1, windowHeight = 1;
    float topBarHeight = 61;
    float bottomBarHeight = 52;
    float tabRowY = 1;
    float scrollerHeight = 10;
    std::array<float, 3> scrollFractions{0, 0, 0};
    float splitY = 0;
    float splitX = 0;
    bool collapserOpen = true;
    float tabHeight = 22;
    float dragTabHeight = 23;
    float tabMargin = 12;
    float iconWidth = 12;
    float tabGap = 5;
    bool clickConsumed = false;
    std::array<std::vector<float>, 3> tabEdges;
    std::array<std::string, 4> tabSetNames{"BASE", "A", "B", "B"};
    int dragSourceSet = 0;
    glm::vec2 dragOffset{0, 0};
    glm::vec2 dragStartPos{0, 0};
    int prevSelectedIndex = -1;
    int prevSelectedSet = -1;
    std::string lastSelTabName;

    // The tab area's left inset: the bottom bar's add button sits before it.
    float tabAreaInset = 35;
    // The text typed into the tab rename field while it has the focus (the
    // tab under edit is the active tab); the tab widens with it.
    std::string renameTypedText;
    // The tab menu the registry last asked for (0 File ... 4 Dashboard).
    int menu = 0;

private:
    // The lists of a tab-set number (0 BASE, 1 A, 2 and 3 B) and its selected index.
    const std::vector<std::string>* SetNames(int set) const;
    const std::vector<int>* SetTypes(int set) const;
    int* SetSelection(int set) const;
    // The command row of a tab-set number's edges and scroll position.
    static int RowOf(int set) { return set <= 1 ? set : 2; }
    void FileCommand(const std::string& target, const std::string& where);
    // Window width, sheet area top and height, stacked divider distance,
    // lowest y of the split zones, side-by-side divider x.
    struct DropZoneMeasures {
        float w, top, sheetH, hY, limitY, xs;
    };
    DropZoneMeasures ZoneMeasures() const;
    // Requests the zone's layout and files the pane command on release.
    void DropInZone(const ImRect& highlight, bool on, int layout, const char* target);
    std::string DragFocusName() const { return "DragTab" + std::to_string(dragSourceSet); }

    bool dSlider1 = false, dSlider2 = false;
};

// The installed tab bar, or null.
TabManager* TM();

} // namespace Blocks
