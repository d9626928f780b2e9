// The dashboard's layout editor: the drawer of a dashboard chart sheet. It
// changes the pane tree of its dashboard layout: splitting a leaf pane into
// one of the preset arrangements, removing a pane, moving and clearing pane
// content, and following a resize drag of a divider or of the outer frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/base/CDR_Base.h"
#include "ui/context/ColorThemes.h"
#include "dashboards/panes/DPaneNode.h"
#include "interaction/layer/TabManager.h"

namespace Blocks {
class ChartSConfig;
}
class CLO_Base;
class CLO_Dashboard;

// What the layout editor needs of the pages built above it. Until the pane
// editor is installed, the pane menu offers no "Settings" and a double click
// on a pane only selects it.
struct DashboardEditorLinks {
    // Opens the pane editor on the dashboard's selected pane; the pane's type
    // chooses the tab shown first.
    std::function<void(const std::string& paneType)> openPaneEditor;
    // Opens a page by its name ("AddData" with the dashboard's sheet,
    // "ChartSettings", "DashLayout", "DashExplore", "InspectGraph"); false
    // when the program has no such page. Until a page exists its menu entry
    // is left out.
    std::function<bool(const std::string& page, const std::string& argument)> openPage;
    std::function<bool(const std::string& page)> hasPage;
};

class CDR_Dashboard : public CDR_Base {
public:
    static DashboardEditorLinks links;

    // Number of split presets: 0 to 2 stack panes, 4 to 6 put them side by
    // side, 3 is a two by two grid and 7 a three by three grid.
    static constexpr int kSplitPresets = 8;

    CDR_Dashboard(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                  float& height);

    CLO_Dashboard* Dashboard() const { return Dash; }

    // The pane command picked on the hovered pane's icons during one frame;
    // every field is -1 at the start of a frame.
    struct ModifyCmd {
        enum ModifyType : int32_t { SplitCmd = 0, DeleteCmd = 1, AddDataCmd = 2, GoToCmd = 3, ClearCmd = 4 };
        int32_t IconPane = -1;
        int32_t HoverType = -1;
        int32_t Command = -1;
        int32_t Preset = -1;
    };
    ModifyCmd Cmd;
    // The icon panel with the split presets was drawn this frame.
    bool IconPanelShown = false;
    // A moving dashed outline was drawn this frame; PollOn is what the
    // continuous redraw was last asked to be.
    bool Animating = false;
    bool PollOn = false;
    // The outlines march while the pointer moves and for a moment after it
    // comes to rest, then stand still: a pointer resting over a pane asks
    // for no frames.
    static constexpr double kMarchAfterRestSeconds = 1.0;
    glm::vec2 LastMouse{-1.0f, -1.0f};
    std::chrono::system_clock::time_point LastMouseMove{};
    // The editor takes the mouse this frame: the drawer's mouse-valid flag,
    // cleared while the pointer is on the selected pane's card.
    bool MouseActive = true;

    // Size of the icon panel; a smaller hovered pane shows no icons.
    static constexpr float kIconPanelW = 147.25f;
    static constexpr float kIconPanelH = 52.25f;
    // A pane must be larger than this to carry the remove and clear icons.
    static constexpr float kCornerIconsW = 206.625f;
    static constexpr float kCornerIconsH = 64.125f;
    // Pane-type icons: DashIcons.png, 610 x 582, 111 x 105 cells in rows of five.
    static constexpr float kTypeIconSheetW = 610.0f;
    static constexpr float kTypeIconSheetH = 582.0f;
    static std::vector<float> TypeIconFrame(int code);

    // ---- The editor frame ----
    // The grey window behind the canvas, then the dashboard.
    void DrawPane() override;
    // Background, pane fills and cards, border lines, selection and hover
    // outlines, the status of a file that was not read, and a running drag.
    void DrawDashboard();
    // One frame of a resize drag of a divider: follows the mouse while the
    // left button is down and ends with its release.
    void DrawDragging();
    // The live preview of a leaf pane's sheet in the pane's rectangle, or
    // the sheet's name when it has none.
    void DrawPreview(int pane, const ImRect& r);
    // After a preview that split the frame to draw on the GPU: ends the
    // window it left current and begins the named clear window over the
    // editor, focused when the editor's window had the focus.
    void ContinueAfterGpuPreview(const std::string& window, bool focus);
    // A pane's rectangle on screen.
    ImRect PaneRect(int pane) const;
    // The split, add or go-to and the corner icons of the hovered pane;
    // hovering one records it in Cmd, a left press its command.
    void DrawIcons(int pane, const ImRect& rect, const glm::vec2& centre, float scale);
    // Carries out the command the icons recorded this frame.
    void RunPaneCommand();
    // Clears what a pane shows; the tree is not laid out again.
    void ClearPaneContent(int pane);
    // The outer frame's corner and edge handles and the borders between
    // sibling panes: a hovered one is outlined, a press starts a resize drag.
    void BorderOutlines();
    // Starts a drag of the outer frame by handle 0..7 (top, bottom, left,
    // right edge; top-left, top-right, bottom-right, bottom-left corner).
    void StartFrameDrag(int handle);
    // One frame of an outer-frame drag to the screen point mouse.
    void DragFrameTo(const glm::vec2& mouse);
    // The type of a pane with its icon, centred, in the drop-target view.
    void DrawPaneLabel(int pane, const ImRect& rect);
    // Chequers the part of each split pane its children leave uncovered.
    void DrawSpaceWarnings();

    // ---- Canvas ----
    // Follows a change of the canvas size made elsewhere.
    void UpdateLayout() override;
    // Store one canvas dimension (content units) and resize the content box.
    void UpdateWidth(float width);
    void UpdateHeight(float height);
    // Fits the whole canvas, with a margin, into the pane.
    void FrameContentBB() override;
    // Ctrl+L opens the dashboard layout page; F frames the canvas exactly.
    bool KeyEvent(int key) override;
    // Puts a WIDGET reference to the selected pane on the clipboard.
    void CopyEvent() override;

    // ---- Pane editing ----
    // The base, "_" and the dashboard's next pane number, which advances.
    std::string NewPaneName(const std::string& base);
    // Resets the pane's content; Split too unless keepSplit. Indices outside
    // the pane list change nothing.
    void ClearPaneAttributes(int pane, bool keepSplit);
    // Copies the content of one pane into another (the card is shared).
    void CopyPaneAttributes(const int& from, const int& to, bool keepSplit);
    // Splits a leaf pane by a preset; its content moves to the first new leaf.
    // A pane with children or a preset outside 0..7 changes nothing.
    void SplitPane(int pane, int preset);
    // Removes the pane with its subtree; the root is never removed. A pair's
    // parent takes the place of the pair; among more siblings the percentage
    // siblings share the freed length.
    void DeletePane(int pane);
    // One step of the rebuild after a removal: pane i and, depth first, its
    // children not on the removal list.
    void DeleteCrawl(int pane, const std::vector<int>& removed, std::vector<int>& indexMap,
                     std::vector<DPaneNode>& rebuilt);

    // ---- Sheet tabs dropped on a pane ----
    // What a dropped sheet gets: taken with a pane type, a warning that asks
    // first (a chart fed from the server), a refusal with a status text, or
    // nothing (no such sheet, another kind of sheet).
    struct TabDropVerdict {
        enum Kind { Nothing, Take, Ask, Refuse };
        Kind Action = Nothing;
        std::string Type;
        std::string Report;
    };
    // Kind as the tab bar has it: 0 worksheet, 1 data sheet, 3 chart sheet.
    static TabDropVerdict CheckTabDrop(const std::string& name, int kind);
    // Drops the tab bar's dragged sheet on the pane under the mouse.
    void ProcessTabDrop();
    void ProcessTabDrop(const std::string& name, int kind);
    // The tab bar's view of the editor while a tab is dragged over it.
    Blocks::TabDashboardLink* TabLink() { return &DropLink; }
    static constexpr int32_t kDropTargetColor = 0x0071BC;

    // ---- Pane context menu ----
    // The entries of the menu for a pane: ">Pane Options", a "Go to" entry
    // for a pane showing a sheet, "Clear" for a typed pane, "Delete" when
    // there is more than the root, the two splits and, once the pane editor
    // is installed, "Settings".
    std::vector<std::string> ContextMenuEntries(int pane) const;
    // The text CopyEvent puts on the clipboard; empty without a selection.
    std::string WidgetReference() const;
    // The page entries of the menu without a page to open.
    static std::vector<std::string> MissingMenuPages();
    // Carries out a chosen entry for RightClickPane, then forgets the pane.
    void ProcessDashContextClick(std::string entry);
    int32_t RightClickPane = -1;
    // The menu is up and RightClickPane waits for its choice.
    bool MenuOpen = false;
    glm::vec2 RightClickPos{0.0f, 0.0f};

    // ---- Resize drag ----
    // Starts a drag of the divider before child position child of parent;
    // lo and hi are the screen bounds along the axis the divider moves on.
    void StartDividerDrag(int parent, int child, float lo, float hi, float parentSpan);
    // Moves the dragged divider to screen coordinate mouse (clamped to the
    // drag's bounds), rewrites the sizes of the two panes beside it and lays
    // the tree out. Returns the clamped coordinate.
    float DragDividerTo(float mouse);

    // The colours the editor draws with.
    static constexpr int32_t kWindowColor = 0xECECEC;
    static constexpr int32_t kSelectionColor = 0x4CA7F6;
    static constexpr int32_t kDragColor = 0x009DE2;

    // Resize drag state, set when a drag starts.
    bool Dragging = false;
    // Size unit of the editing aids in screen pixels: a leaf is hovered
    // inside its rectangle shrunk by half of it.
    float HandleSize = 5.0f;
    int32_t HighlightColor = 0x4CA7F6;
    int32_t DragParent = -1;
    int32_t DragChild = 0;
    std::string DragAxis;
    int32_t DragHandle = 0;
    float DragRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 DragOrigin{0.0f, 0.0f};
    float DragSpan = 0.0f;
    float DragParentSpan = 0.0f;

    // How many refreshes ran: every edit ends with one.
    int RefreshCount = 0;

    // Puts back the panes of the open dashboard of a sheet, as an undo or
    // redo of a pane edit does; false when no such dashboard is open.
    static bool RestorePanes(const std::string& sheet, const std::vector<DPaneNode>& panes);
    // Records an edit of a dashboard's panes made outside the layout editor
    // (by the pane pages) as one undo step; nothing when the panes are the same.
    static void RecordPanesEdit(const std::string& sheet, std::vector<DPaneNode> before,
                                std::vector<DPaneNode> after);

private:
    bool ValidPane(int pane) const;
    // A right press on a pane opens its menu on the release, unless the
    // mouse moved on (a pan).
    void TrackContextMenu(const glm::vec2& mouse, bool active);
    // One square icon: hover and press recorded with kind and preset.
    ImRect IconStep(int pane, const glm::vec2& at, float side, int kind, int preset);
    // The drop-target view while a sheet tab is dragged over the dashboard.
    void DrawDropTargets(const glm::vec2& mouse, const ImRect& window);
    void FollowPoll();
    // After every edit: the pages are told and the chart is flagged changed.
    void Refresh();
    // An edit of the pane tree is one undo step: the panes before it are
    // kept when it starts and the pair is recorded when it ends.
    void BeginPaneEdit();
    void RecordPaneEdit();

    class TabDropLink : public Blocks::TabDashboardLink {
    public:
        explicit TabDropLink(CDR_Dashboard& editor) : Editor(editor) {}
        bool& TabDrop() override;
        int SelectedPane() override;
        std::string SheetName() override;

    private:
        CDR_Dashboard& Editor;
    };

    CLO_Dashboard* Dash = nullptr;
    // Paints the background in the advanced gradient mode.
    Blocks::ColorThemeBlender BkgdBlender{{}, 0.0f};
    TabDropLink DropLink{*this};
    std::vector<DPaneNode> PanesBeforeEdit;
    bool PaneEditOpen = false;
};
