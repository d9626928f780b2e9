// The worksheet pane: one worksheet as a spreadsheet grid with a formula bar
// strip, column headers, row labels, cells with their formats, text overflow
// into empty neighbours, merged areas, the set area and two scrollers.
// Scrolling past the end grows the sheet.
#pragma once

#include "data/looks/WorksheetCellLook.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/TUI_PaneBase.h"
#include "sheets/project/Block_LinkSel.h"
#include "panes/worksheet/WorkSheetUndo.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/state/SheetStateDataWS.h"

namespace Blocks {
class WorkSConfig;
class Coordinate;
} // namespace Blocks

namespace AppCore {

class WorkSheet : public virtual TUI_PaneBase, public Blocks::LinkModeHolder {
public:
    explicit WorkSheet(PipelineManager* pipelineManager);
    ~WorkSheet() override;

    void InitPane(int slot) override;
    void DrawPane() override;
    void ConfigWS(Blocks::WorkSConfig* config) override;
    int ListenForMessage(std::string message, std::vector<std::string> args) override;
    WorkSheet* GetSelf() override { return this; }
    bool& LinkModeFlag() override { return State.LinkMode; }
    void TakeSavedState() override;
    void WriteSaved() override;
    void Unlink(int linkMode) override;
    void Link(int linkMode) override;
    std::string GetSheetName() override;

    void SaveWorksheet();
    void SyncToConfig();
    void SyncFromConfig();
    // Widens the row labels for row numbers of five or more digits.
    void SetSpanData();

    // The frame, in its order (public for the tests that drive one step).
    void DrawSheet();
    void UpdateEvents();
    void GetDimensions();
    // Mouse focus, starting an edit by a click or a typed key, Delete.
    void UpdateFocus();
    // Enter and Tab commit an edit and move on; the arrows move the active cell.
    bool UpdateKeyNavigation();
    // Presses and drags of the selection over the cells and the headers.
    void UpdateSelectionMouse();
    void PressCells(bool shift);
    // Whole selected columns and rows: bands over the cells, header highlights.
    void DrawColRowSelection();
    // Shift with an arrow or page key: the selection grows by the anchor's
    // kind. The edge it moves past, for growing the sheet first.
    bool ExtendSelectionByKey(int direction, int count);
    std::array<long, 2> ExtendingEdge(int direction, long count) const;
    // Makes a cell the active cell and the one selected rectangle.
    void SelectCell(std::array<long, 2> cell);
    // The right-click menus' entries other than "Clear"; false for an entry
    // this pane does not run.
    bool RunMenuItem(const std::string& menu, const std::string& item);
    // Boundary resizes, the corner box, header link drags and right clicks
    // of a press this frame; true when one of them took it.
    bool PressChrome(bool shift);
    // The column (axis 0) or row (axis 1) boundary whose grab box is under a
    // point, axis -1 for none.
    struct GrabBox {
        int axis = -1;
        long index = -1;
    };
    GrabBox GrabBoxUnder(const ImVec2& at) const;
    // What Delete and the menus' "Clear" do: the selected cells' contents go.
    void ClearSelectedCells();
    // Runs a command over the selection as one undo step.
    void RecordCommand(const Blocks::CellCommandSelection& selection, const std::function<void()>& command,
                       Blocks::CellEditOptions options = {});
    void DrawColumnHeaders();
    void DrawRowLabels();
    void DrawCellContent(bool textPass);
    void DrawCornerBox();
    void DrawMergedCells();
    // The selected cell rectangles: outlines, shading that leaves the active
    // cell clear, the handle of a single selection, header highlights.
    void DrawSelection();
    void DrawSetArea();
    void DrawScrollers();
    void DrawIDE_Bar();
    void SliderMove();
    // Scrolls by the wheel amount, growing the sheet past its end.
    void WheelScroll(float wheel, bool shift);
    // Hands the worksheet to the recalculation now unless already done.
    void SyncEvalUpdate();

    // The pane of a worksheet, made and bound when create is set.
    static WorkSheet* GetWorkSheetPtr(Blocks::WorkSConfig* config, bool create);
    static WorkSheet* GetWorkSheetPtr(const std::string& name, bool create);
    // Every worksheet pane that exists, in the registry's worksheet order.
    static std::vector<WorkSheet*> GetLoadedWorkSheets();
    // After an evaluation: every pane redraws; those whose sheet depends on
    // a changed sheet evaluate again. Off the main thread it becomes a
    // main-thread job.
    static void BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed);
    // The sheet zoom factor of the hub's zoom state.
    static double SheetZoom();

    bool Linked = false;
    Blocks::WorkSConfig* Config = nullptr;
    Blocks::SheetStateDataWS State;
    double ScrollerSize = 13.0;
    double BaseHeaderHeight = 26.0;
    double BaseLabelWidth = 35.0;
    std::vector<ImRect> ColDragBoxes;
    std::vector<long> ColDragIndex;
    std::vector<ImRect> RowDragBoxes;
    std::vector<long> RowDragIndex;
    bool Evaluated = false;
    // The header last right-clicked, for the menu command that follows.
    long RightClickedColumn = -1;
    long RightClickedRow = -1;

private:
    // The cell being edited on this sheet, or (-1, -1).
    std::array<long, 2> EditedCell() const;
    void DrawCellText(float x, float y, float w, float h, const WorksheetCellLook& look);
    // Row labels' width and header height of this frame.
    double m_zoom = 1.0;
    long m_spanRowCount = -1;
};

} // namespace AppCore
