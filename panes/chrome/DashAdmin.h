// The user-table pane: the data server's USER table (its user accounts) as a
// grid that an administrator edits within the signed-in user's rights. Edited
// cells, added rows and rows flagged for deletion stay in the pane, each one
// step of the pane's own undo history, until "APPLY" sends them all in one
// "MUT" request; closing the pane drops them. The grid state (geometry,
// scrolling, selection, drags) is the data-sheet record's.
//
// Rights: the first access byte of the signed-in user. 0x01 opens the pane,
// 0x02 adds rows and edits added rows, 0x04 edits loaded rows, 0x08 flags
// rows for deletion; 2 or more shows "APPLY".
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/c_UndoManager.h"
#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "interaction/grid/SheetStateBase.h"
#include "ui/text/UITextMap.h"

namespace AppCore {

class DashAdmin : public SheetStateBase {
public:
    // (column, row) of a pending cell text.
    struct CellKey {
        int64_t column = 0, row = 0;
        bool operator==(const CellKey& other) const { return column == other.column && row == other.row; }
    };
    struct CellKeyHash {
        size_t operator()(const CellKey& key) const;
    };

    static constexpr const char* kPaneName = "DashAdmin";
    // The password column and the columns that are never edited.
    static constexpr int64_t kPasswordColumn = 5;
    static constexpr const char* kPasswordMask = "*******";

    explicit DashAdmin(PipelineManager* pipeline);
    ~DashAdmin() override;
    DashAdmin(const DashAdmin&) = delete;
    DashAdmin& operator=(const DashAdmin&) = delete;

    // An upload is in flight: no edit, row addition, deletion or second upload starts.
    static bool LockEdit;
    static const std::string TStampFormat;

    // ---- Opening, closing, uploading (main thread; the handlers run on the
    // network thread and only post their work) ----
    static void OpenEditTable();
    static void OpenEditTableSuccessFunc(ByteStream& reply, std::shared_ptr<void> data);
    static void OpenEditTableFailureFunc(std::string detail, std::shared_ptr<void> data);
    static void CloseEditTable();
    static void ApplyEditTable();
    static void ApplyEditTableSuccessFunc(ByteStream& reply, std::shared_ptr<void> data);
    static void ApplyEditTableFailureFunc(std::string detail, std::shared_ptr<void> data);
    // The registered pane, or null.
    static DashAdmin* Find();
    // The signed-in user's first access byte (0 without a server) and id (-1).
    static int TableRights();
    static int64_t UserId();

    // ---- Model ----
    void LoadData(ByteStream* reply);
    bool IsLoaded() const { return Loaded; }
    int64_t LoadedRowCount() const { return Loaded ? UserTable.NbRows : 0; }
    bool GetCell(int64_t column, int64_t row, std::string& text);
    bool PwdIsNull(int64_t row);
    int64_t GetID(int64_t row);
    // The pending text of a cell (an entry of ModifiedCells, or an added row's string).
    bool PendingText(int64_t column, int64_t row, std::string& text) const;
    void SyncColumns();
    void SyncRows();
    bool UpdateUndoManager();
    int ListenForMessage(std::string message, std::vector<std::string> args) override;
    DashAdmin* GetSelf() override { return this; }

    // ---- Edits (each a step of UndoHistory) ----
    void ProcessAddRow();
    void ProcessDropRow();
    void ExecCellChange(int64_t column, int64_t row, std::string text);
    void ExecAddRows(std::vector<int64_t> rows, std::vector<std::vector<std::string>> texts);
    void ExecDropRows(std::vector<int64_t> rows);
    // The body of "MUT": "Add", "Del", "ModC", "ModR", "ModV".
    ByteStream BuildUploadBody();

    // ---- View ----
    void DrawPane() override;
    void DrawUI();
    void UpdateDimensions(float x, float y, float width, float height) override;
    double GetRowHeights(long row) override;
    double GetRowLengths(long row) override;
    void UpdateZoom();
    // Rebuilds ColumnPositions/HeaderHeight and RowPositions/RowLabelWidth.
    void RebuildColumnGeometry();
    void RebuildRowGeometry();
    void SyncDimensions();
    void UpdateViewDim();
    void UpdateFocus();
    void UpdateEvents();
    void DrawModBkgd();
    void DrawModOutline();
    // The three change sets: filled under the cells, or outlined over them.
    void DrawModSets(bool outline);
    void DrawColumnHeaders();
    void DrawRowLabels();
    void DrawCornerBox();
    void DrawCells();
    void DrawSelection();
    void DrawScrollers();
    // The text a cell shows: for the password column "NULL" (when the viewer
    // may see that it is empty) or the mask.
    bool ShownText(int64_t column, int64_t row, std::string& text);

    // ---- Selection ----
    // Moves the active cell by the navigation key of this frame; with
    // startEdit the new cell is asked for an edit.
    bool NavigateByKey(bool startEdit);
    // Tab-separated rows of the rectangle's cell texts, no final newline.
    std::string CopyRectText(SDRect rect, bool withHeaders);
    // Copies the selection when it is exactly one cell rectangle.
    bool CopySelection();
    void SelectAll();

    // ---- Cell editing ----
    bool MayEdit(int64_t column, int64_t row) const;
    bool IsEditing() const { return EditText.focused; }
    void EnterCellEdit();
    void ProcessCellExit(bool commit);
    // Runs when the active cell changed: drops an edit, loads the new text.
    void LoadEditText();
    // The keys and presses that end an edit; true when the step ends there.
    bool UpdateEditKeys();

    // ---- Members ----
    MiniFrad UserTable;
    bool Loaded = false;
    std::array<unsigned char, 256> PwdKey{};
    uint64_t PwdNonce = 0;
    std::vector<std::vector<std::string>> AddedRows;
    std::unordered_set<int64_t> DeletedRows;
    std::unordered_map<CellKey, std::string, CellKeyHash> ModifiedCells;
    UndoManager UndoHistory;

    ImRect CellsRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    int GridLineColor = 0xC0C0C0;
    int GridFadeColor = 0xEBEBEB;
    bool ScrollHover = false;
    int PaneFocusType = -1;

    UILib::UITextMap EditText;
    bool EditRequested = false;
    std::string CellText;
    // The active cell whose text EditText holds.
    SDCell EditCell{-1, -1};

private:
    UILib::UITextFormat EditFormat() const;
    bool ViewerSeesEmptyPassword(int64_t row) const;
    void RowBand(int64_t row, ImRect& band) const;
};

} // namespace AppCore
