// The focus types of the whole window and their fixed weights: who may take
// the keyboard and the mouse, and which types keep the window redrawing.
#pragma once

#include <array>

namespace Blocks {

// Every number a caller passes to the focus manager. Numbers missing here
// (6, 19, 20, 45, 46, 55, 56, 68, 69, 72, 73) have no row and never win focus.
enum FocusTypes : int {
    FocusNone = 0,
    FocusWorkSheet = 1,       // also a worksheet selection before its drag starts
    FocusDataSheet = 2,
    FocusImportPane = 3,
    FocusChartSheet = 4,
    FocusPPG = 5,             // "PPG" + page index; also the mouse focus over a page
    FocusPPGForm = 7,         // a page's form holds the keyboard: the page's focus name
    FocusWSFormulaEditor = 8, // "WS_FormulaEditor"
    FocusDFFormulaBar = 9,    // "DF_Formula_..."
    FocusDFOutputBar = 10,    // "DF_Output"
    FocusInput11 = 11,
    FocusWSCellInput = 12,    // "WS_CellInput"
    FocusInput13 = 13,
    FocusChartLabelEdit = 14,
    FocusServerTableCell = 15,
    FocusDFHeaderName = 16,
    FocusDashInput = 17,
    FocusImportColumnName = 18,
    FocusContextMenu = 21,    // the menu's name
    FocusFormulaError = 22,   // "PopUp_FormulaError"
    FocusNewChart = 23,       // "Popup_NewChart"
    FocusGetData = 24,        // "Popup_Get_Dashboard_Data"
    FocusDFFilter = 25,       // "DF_Popup_Filter"
    Focus3DLoading = 26,
    FocusChartInputError = 27, // "PopUp_ChartInputError"
    FocusGenericError = 28,   // "PopUp_GenericError" and others
    FocusPacking = 29,        // "PopUp_PackingProject"
    FocusProceedWarning = 30,
    FocusUnpacking = 31,      // "PopUp_UnPackProject"
    FocusSavePathError = 32,  // "SaveProjectUI_Error"
    FocusUnused33 = 33,
    FocusUnused34 = 34,
    FocusDFColumnBusy = 35,   // "DF_Delete_Column...", "DF_Edit_Column"
    FocusProgress = 36,       // "PDA_..."
    FocusUnused37 = 37,
    FocusUnused38 = 38,
    FocusDFDeleteColumns = 39, // "DF_Delete_Column"
    FocusUnused40 = 40,
    FocusUnused41 = 41,
    FocusUnused42 = 42,
    FocusUnused43 = 43,
    FocusUnused44 = 44,
    FocusColorPicker = 47,    // "ColorPicker"
    FocusCursorMove = 48,
    FocusCursorResizeEW = 49,
    FocusCursorResizeNS = 50,
    FocusCursorResizeNWSE = 51,
    FocusCursorResizeNESW = 52,
    FocusCursorCornerSelect = 53, // "CornerSelect"
    FocusCursorColumnMove = 54,
    FocusDragHSV = 57,
    FocusDragMove = 58,       // "DragTab", "PPG"
    FocusDragResizeEW = 59,
    FocusDragResizeNS = 60,
    FocusDragResizeNWSE = 61,
    FocusDragResizeNESW = 62,
    FocusDragSelection = 63,
    FocusDragLinkSelection = 64,
    FocusDragScroller = 65,
    FocusDragCornerSelection = 66, // "CornerSelectionDrag"
    FocusDragColumnMove = 67, // "ColumnMoveDrag"
    FocusFilterSearch = 70,
    FocusTabRename = 71,      // "TabRename"
    FocusHoverScroller = 74,
    FocusHoverHeaderButton = 75,
    FocusUnused76 = 76,
    FocusHoverDashPane = 77,
    FocusEscape = 900,        // "FM ESCAPE": Escape was pressed this frame
    FocusExit = 1000,         // "Exit"
    FocusCrashRecovery = 1001, // "CrashUI"
};

// One row of the weight table.
struct FocusTypeRow {
    int type;
    int weight;
    int polls; // 1: the window keeps redrawing while the type holds the keyboard
    int pane;  // 1: remembered as the last pane when left
};

constexpr int kFocusTypeCount = 70;

// The table, in its own order (not sorted by type).
const std::array<FocusTypeRow, kFocusTypeCount>& FocusTypeTable();

// The fixed ranges the focus queries test.
inline bool IsInputFocusType(int type) { return (type >= 7 && type <= 18) || type == 70 || type == 71; }
inline bool IsCursorFocusType(int type) { return type >= 47 && type <= 54; }
inline bool IsDragFocusType(int type) { return type >= 57 && type <= 67; }

} // namespace Blocks
