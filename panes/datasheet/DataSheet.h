// The data sheet pane: one stored dataframe of any length shown as a table.
// Rows are read lazily through the sheet's reader in three tiles of 60 rows
// around the first visible row; the grid state (selection, keys, sizing,
// copy) is the data-sheet selection record it derives from.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/frames/IO_Frad.h"
#include "interaction/editors/DataframeEditors.h"
#include "interaction/grid/SheetStateBase.h"
#include "media/MediaCodes.h"
#include "ui/text/UIShownText.h"
#include "ui/text/UITextMap.h"

namespace Blocks {
class DataSConfig;
}
namespace DASHEVAL {
class DashEval;
}
namespace UILib {
struct InputStateData;
}

namespace AppCore {

// What the pane needs of neighbours that are not built yet or lie above
// panes/. Until they are installed the stand-ins (StandInDataSheetLinks)
// answer: a live sheet has no asset folder and no asset is downloaded, the
// image viewer page does not open.
struct DataSheetLinks {
    // The folder a live sheet's downloaded assets of one stored column are kept in; "" for none.
    std::function<std::string(const std::string& sheet, long column)> liveAssetFolder;
    // Asks the server for a live sheet's asset of a stored column (kind 'I'
    // an image cell, 'A' any other file). done gets the bytes on the thread
    // that receives them, and must hand anything but the save to the main thread.
    std::function<void(const std::string& sheet, long column, const std::string& path, char kind,
                       std::function<void(const unsigned char* data, unsigned long size)> done)>
        requestAsset;
    // Opens the image viewer page on an image cell's file.
    std::function<void(const std::string& path)> openImageViewer;
    // Told the export's outcome on the main thread, after the pane has shown
    // and logged it: ok, the path written and the error text. Optional.
    std::function<void(bool ok, const std::string& path, const std::string& error)> exportDone;
    // The property pages the column menu opens, on the main thread: the table
    // format page at a window point, the edit-column and column-settings
    // pages of a stored column, and the summary page with its six texts
    // (count, sum, mean, minimum, maximum, range).
    std::function<void(const std::string& sheet, float x, float y)> openTableFormat;
    std::function<void(const std::string& sheet, int column)> openEditColumn;
    std::function<void(const std::string& sheet, int column)> openColumnSettings;
    std::function<void(const std::string& sheet, int column, const std::array<std::string, 6>& texts)> showSummary;
};
DataSheetLinks StandInDataSheetLinks();

// One text of the empty-sheet card: offset from the card's top, box height, text, title or body.
struct DataSheetCardLine {
    float top = 0;
    float height = 0;
    std::string text;
    bool title = false;
};

class DataSheet : public SheetStateBase {
public:
    using TileCell = std::pair<std::string, int>;
    using TextTile = std::vector<std::vector<TileCell>>;
    using ColorTile = std::vector<std::vector<double>>;

    explicit DataSheet(PipelineManager* pipeline);
    ~DataSheet() override;
    // A column job or the export still uses the pane.
    bool HasRunningJob() override { return JobStatus.load() != 0; }

    static DataSheetLinks links;

    // ---- Pane slots ----
    void InitPane(int slot) override;
    // A hidden pane is neither active nor the current one any more.
    void ExitPane() override;
    void DrawPane() override;
    // The ghost of the columns being dragged to a new place, above all panes.
    void DrawOverlay() override;
    void ConfigDS(Blocks::DataSConfig* config) override;
    int ListenForMessage(std::string message, std::vector<std::string> args) override;
    void UpdateDimensions(float x, float y, float width, float height) override;
    DataSheet* GetSelf() override { return this; }
    void TakeSavedState() override;
    void WriteSaved() override;
    void Unlink(int mode) override;
    void Link(int mode) override;
    std::string GetSheetName() override;
    double GetRowHeights(long) override { return RowHeight; }
    double GetRowLengths(long n) override { return double(n) * RowHeight; }

    // ---- Binding ----
    void SyncFromConfig();
    void SyncToConfig();
    void ProcessReconnect(bool announce);
    // The sheet's whole table changed (a run, a server's reply, a column
    // job): what reads it is brought up to date now, shown or not. The
    // worksheet cells reading it are computed again at once (with the cells
    // that read those), and the worksheet, chart and dashboard panes are
    // told what changed. Main thread.
    static void AnnounceTableChange(const std::string& sheet);
    // Lets go of the stored table's files before they are deleted; the
    // reconnect that follows opens the new ones.
    void CloseTable();
    void SetSpanData();

    // ---- Row tiles ----
    void InitTiles();
    void UpdateTileCords();
    void LoadTile();
    void TileForward();
    void TileBack();
    bool InsideTile(int slot) const;
    // The colour-formula weights of one tile slot, per stored column and row.
    void LoadTileColor(int slot);
    bool GetCellData(int64_t row, int64_t column, std::string& text, int& colour) const;
    double GetCellColor(int64_t row, int64_t column) const;
    // Applies the configuration's column formats: a changed number or date
    // code reloads the tiles' texts; formula, theme or name changes keep them.
    void SyncColumnFormat();
    // The shown text of a cell at a shown row and stored column, read through
    // the reader (sort and filter applied), for the copy and the export.
    std::string ShownCellText(uint64_t row, uint64_t column);

    // The texts of the card a sheet without columns shows, for the tab bar's sheet names.
    static std::vector<DataSheetCardLine> EmptySheetCard(const std::vector<std::string>& tabNames);
    // The card of a live sheet without a table: its bar has Run, not Recipes.
    static std::vector<DataSheetCardLine> EmptyLiveSheetCard();
    // The card this sheet shows while it has no columns.
    std::vector<DataSheetCardLine> EmptyCard() const;

    // A live sheet's table requested from the data server: while the reply
    // is awaited its card says it is loading; a refused request, an
    // unreadable reply or a lost connection make it say that it failed and
    // why. Main thread; keyed by sheet name, forgotten once the table came.
    // A load the connection cut (it closed before the table came, or there
    // was none to ask on) is asked again at the next sign-in: the table
    // may well be there, as after an upload that the server's stop ended.
    struct LiveLoad {
        enum class State { Waiting, Failed };
        State state = State::Waiting;
        std::string reason;
        bool askAgain = false; // at the next sign-in
    };
    static void LiveLoadWaiting(const std::string& sheet);
    static void LiveLoadFailed(const std::string& sheet, const std::string& reason, bool askAgain = false);
    static void LiveLoadDone(const std::string& sheet);
    // Every waiting sheet fails with the reason (the connection went), to be
    // asked again.
    static void LiveLoadsFail(const std::string& reason);
    // The sheets whose failed load is to be asked again, in name order.
    static std::vector<std::string> LiveLoadsToAskAgain();
    static const LiveLoad* LiveLoadOf(const std::string& sheet);
    // The card of a sheet whose table is awaited or failed.
    static std::vector<DataSheetCardLine> LiveLoadCard(const LiveLoad& load);

    // ---- Focus and events ----
    // Who gets the keyboard and the mouse among the code bar, the table and
    // the output bar, and the pane's keys (Escape, copy, hot keys, arrows)
    // and wheel.
    void UpdateFocus();
    void UpdateEvents();
    // Ctrl+C or Ctrl+X copies the selection in the shown order; Ctrl+V is
    // swallowed (a data sheet is not edited in place). True when the key was taken.
    bool UpdateClipboard();
    // No button, wheel or key moved this frame: the moment to save an edited code.
    static bool InputIsIdle(const UILib::InputStateData& input);

    // ---- Layout ----
    void SyncDimensions();
    void UpdateViewDim();
    double FitColumnToContent(int64_t column);
    // The column width, in unzoomed pixels, that shows a text of the given
    // drawn width on one line.
    double WidthForText(float widest) const;
    // The stored column behind a shown position.
    long StoredColumn(long shown) const;

    // ---- Media cells ----
    // Where a live sheet's asset is kept: folder followed by the server's
    // path, a leading "/" read as one more folder level. "" (refused) for an
    // empty path, a ".." part, or a path that leaves folder through a link.
    static std::string LiveAssetLocalPath(const std::string& folder, const std::string& path);
    // A stored absolute path that does not exist, read beside the sheet's source file.
    std::string ResolveStoredPath(const std::string& path) const;
    // One visible cell of an IMAGE (7), 3DOBJECT (10) or FILE (11) column at a
    // shown column and row: its thumbnail or icon, its tip and its double click.
    void DrawMediaCell(const ImRect& cell, const std::string& code, int32_t type, long col, long row);
    void DrawImageCell(const ImRect& cell, const std::string& code, long col, long row);
    void Draw3DObjCell(const ImRect& cell, const std::string& code, long col, long row);
    int DrawFileCell(const ImRect& cell, const std::string& code, long col, long row);
    // Opens an image cell's file in the image viewer: a live sheet's from its
    // asset folder or, not there yet, from the server.
    void OpenMedia(const std::string& path, long col);
    // A live sheet's asset: opened at once when already downloaded, else
    // requested; the download is saved in the asset folder and opened by a
    // main-thread job. With image, the image viewer opens it, else the desktop.
    void OpenLiveAsset(const std::string& path, long col, char kind, bool image);
    // One sprite fitted into the cell; the source image instead when the
    // sprite would be shown at more than twice its size. Returns 1.
    int DrawImageThumb(const ImRect& cell, int sheet, float left, float top, float right, float bottom, float sheetW,
                       float sheetH, const std::string& source);
    void Draw3DIcon(const ImRect& cell);
    // The file icon with a badge of the extension, coloured by its kind.
    static int FileBadgeColour(const std::string& upperExtension);
    // After the cells: the media cursor's mouse focus while a media cell with a file is hovered.
    void FinishMediaCells();
    // At the frame's end: a tip this pane set and no element set again is cleared.
    void FinishTips();

    // ---- Code and output bars ----
    // The pane of a data sheet; with create, made and bound when the sheet
    // exists without one.
    static DataSheet* GetDataSheetPtr(const std::string& sheetName, bool create);
    void LoadDFE();
    // False when the code file could not be written: the code stays marked
    // as modified so the edit is not lost.
    bool SaveDFE();
    bool SaveOutput();
    // Runs the sheet's code. While the data graph evaluates (a re-read after
    // an upload, another node's run) the Run waits for it, and the status
    // line says so; it is carried out once the graph is free.
    void ExecuteScript();
    // A Run waits for the data graph.
    bool RunWaiting = false;
    // True, with the reason on the status bar, while the editor refused the
    // sheet's step file: nothing may run or replace the code then.
    bool CodeRefused() const;
    bool IsModified() const { return DFEditors.CodeModified; }
    // The bars' messages; -1 for a message that is not theirs.
    int ListenForBarMessage(const std::string& message, const std::vector<std::string>& args);
    void DrawBars();
    // The outline around the part of the pane that has the keyboard (code
    // bar, output bar or table), while this is the current pane; the part
    // outlined last is kept in SubPaneRect.
    void DrawSubPane();
    ImRect SubPaneRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The bar borders: a drag on the code bar's lower or the output bar's
    // upper edge resizes that bar.
    void IDE_BarDim();
    void Cout_BarDim();

    // ---- Export ----
    // The toolbar's export of a sheet: asks for the file in the save dialog
    // (starting where the last export went) and starts the export; silent
    // when the data graph evaluates, the sheet is busy or the user cancels.
    static void ExportToCsv(const std::string& sheetName);
    // Writes the whole table (sort and filter applied, shown column order) to
    // a CSV file on a worker; ".csv" is appended to a path without extension.
    bool ExportToPath(std::string path);

    // ---- Column jobs (run on a pool worker; see DataSheetJobs.cpp) ----
    void SortFradColumn(int column, int direction);
    void FilterFradColumn(std::vector<std::string> arguments);
    void RemoveDuplicates(int column);
    // A data node's Remove Duplicates: the DEDUP step of the stored column
    // goes at the end of the node's code and the node runs, so every later
    // Run repeats it (the view's own dedup would be gone with the next Run,
    // which writes the node's table anew).
    void AddDedupStep(int column);
    // The node's code replaced by `code` (as the editor's own, without an
    // undo step of the editor) and the node run with it.
    void RunWithCode(const std::string& code);
    void FilterUndoSort();
    void ReduceFradColumn(int column);
    void UpdateFilterUIList(int column);
    // Main thread: queue the jobs above, or reset the view at once.
    void ProcessSortColumn(int direction);
    void ProcessFilterColumn(const std::vector<std::string>& arguments);
    void ResetFradSort();
    void ResetFradFilter();
    void ResetAll();
    // True, after the busy line, when a job or an export runs on this sheet.
    bool RefuseWhileBusy(const char* operation) const;
    // The busy test and the busy status of a job, as one step under JobMutex.
    bool TryStartJob(const char* operation);
    // Main thread, at a job's end: the sheet is idle and a reconnect that
    // waited for the job is made.
    void JobIdle();

    // ---- Column edits, reordering and the column menu (DataSheetColumns*.cpp) ----
    void ModifyColumn(int32_t column, std::string newName, int32_t newType, int32_t newSize);
    void DeleteColumns(std::vector<long> columns, bool clearUndo);
    void DeleteColumnsPostSync(int result, bool clearUndo, std::vector<long> remap, std::string swapName);
    // Exchanges the sheet's dataframe files with those under folder/baseName
    // and applies the layout's column description; false, with the names put
    // back, when a rename fails or the sheet is busy.
    static bool ExecuteFradSwap(std::string sheetName, Blocks::DataSConfig layout, std::string folder,
                                std::string baseName);
    bool UpdateColOrderHotkey();
    void ProcessMoveCols();
    static void ExecuteReorderCol(std::string sheetName, std::vector<int32_t> order, std::vector<SDRange> columnRanges,
                                  SDCell activeCell);
    void ProcessRClickColumnOptions(const std::string& item);
    // The column menu's items for a right click on the header of a shown column.
    std::vector<std::string> ColumnMenuItems(long shown) const;
    // Starts the deletion of the selected columns (asks first above 1,000,000 rows).
    void StartDeleteColumns();
    // Opens the filter pop-up of a stored column under its header's letter
    // box and starts the job that builds its value list.
    void OpenFilterPopUp(long column, const ImRect& letterBox);
    // The shown column whose header a press would start moving: selected,
    // under a pointer that has rested there for more than 0.25 s; -1 none.
    long MoveReadyColumn() const;
    // The pointer is over a header's letter box (the filter button).
    bool OverLetterBox() const;
    // The header's type text of a stored column: the type's name, and for a
    // text column "," and its size ("TEXT,256").
    std::string HeaderTypeText(long column) const;
    // The header's tool tip of a stored column: its stored name and, in
    // parentheses, its type ("Name (TEXT),256").
    std::string HeaderTipText(long column) const;
    // Where the ghost of the moved columns starts left of the pointer, so
    // the pointer keeps the point of the header it grabbed.
    float MoveGhostGrabOffset(float ghostWidth) const;
    // The rename editor over a header: started by the column menu, ended by
    // Enter or a press elsewhere (the display name is kept) or Escape.
    void StartHeaderEdit(long column);
    void DrawHeaderEditor(const ImRect& box);
    void EndHeaderEdit(bool commit);

    // ---- Fields ----
    bool Linked = false;
    IO_Frad Frad;
    Blocks::DataSConfig* Config = nullptr;
    std::mutex JobMutex;
    std::atomic<int32_t> JobStatus{0};
    std::chrono::system_clock::time_point JobStart = std::chrono::system_clock::now();
    // Column moves: shown positions being moved, the insertion position after
    // they are taken out (-1 none) and the header drag.
    std::vector<long> MoveCols;
    long MoveTarget = -1;
    bool MoveDrag = false;
    long MoveGrabCol = -1;
    double MoveGrabX = 0;
    float MoveGrabFrac = 0;
    int MoveHighlightColor = -1;
    std::string HeaderEditText;
    bool HeaderEditStarted = false;
    // Where and since when the pointer rests (within 2 pixels).
    ImVec2 MouseStillAt{-1, -1};
    std::chrono::system_clock::time_point MouseStillSince = std::chrono::system_clock::now();
    int32_t TileRows = 60;
    int64_t CurTile = 0, PrevTile = 0, TileRowOffset = 0;
    std::array<TextTile, 3> TileText;
    std::array<ColorTile, 3> TileColor;
    std::array<std::array<int64_t, 2>, 3> TileRanges{{{-1, -1}, {-1, -1}, {-1, -1}}};
    std::array<int32_t, 3> TilePlan{-1, -1, -1};
    // The pane's copy of the reader's column types and formats.
    std::vector<int32_t> SpanTypes;
    std::vector<ColumnFormat> SpanFormats;
    // The evaluator of the colour formulas (see ColorEval).
    std::shared_ptr<DASHEVAL::DashEval> Eval;
    float IDEHeight = 0, COutHeight = 0;
    ImRect GridRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool OverCloseBox = false;
    int32_t EditCol = -1;
    int32_t FitCol = -1;
    std::vector<ImRect> ColDragBoxes, RowDragBoxes;
    std::vector<long> ColDragCols, RowDragRows;
    std::chrono::system_clock::time_point LastSave = std::chrono::system_clock::now();
    double BaseExtraHeight = 200, BaseExtraWidth = 200;
    bool IsLive = false;
    std::string AssetName;
    bool IsCurrentPane = false;
    bool LayoutDirty = true;
    // Reconnects that arrived while an export read the dataframe.
    bool ReconnectPending = false;
    bool MediaHover = false;
    // A cell value wider than its cell is wrapped in this layout, one cell at
    // a time and only as far as the cell shows it; CellFormat holds the cell
    // font and its colour.
    UILib::UITextFormat CellFormat;
    std::optional<UILib::UIShownText> CellText;
    // A tip was set by this pane this frame, and the id of the last one.
    bool TipShown = false;
    std::string TipId;
    Blocks::ImageCodeData HoverImage;
    Blocks::FileCodeData HoverFile;
    Blocks::DataframeEditors DFEditors{*this};

protected:
    bool SD_DataframeCopySource(std::vector<long>& columnOrder, std::vector<int>& sortFilter) override;

private:
    void GetColumnDim();
    void GetRowDim();
    void DrawSheet();
    void DrawEmptySheet();
    void DrawBorders();
    void DrawBackground();
    void DrawColumnHeaders();
    void DrawRowLabels();
    void DrawContent();
    void DrawCellText(const ImRect& cell, const std::string& text, int colour);
    void DrawSelectionLayer();
    void DrawScrollers();
    std::string SlotName(const char* word) const { return word + std::to_string(visibleSlot); }
    bool MediaCellHovered(const ImRect& cell) const;
    // The tip of a hovered media cell ("Blank cell" when empty); true when hovered.
    bool MediaCellTip(const ImRect& cell, const std::string& code, bool hasPath, long col, long row);
    // Uses up this frame's double click, so that one double click opens one thing.
    static bool TakeDoubleClick();
    DASHEVAL::DashEval& ColorEval();
};

// A stable byte radix sort of filter entries (rows below rows): as many
// passes as (rows - 1) has bytes.
void DataSheetRadixSortEntries(uint32_t* entries, uint64_t n, uint64_t rows);
// The summary page's six texts from a column statistics buffer of that base
// type; "n/a" for columns without statistics.
std::array<std::string, 6> DataSheetSummaryTexts(const unsigned char* values, int32_t base);

// The status line in the program's colours (black text on background),
// timed when seconds > 0 (then back to "Ready"); nothing without a UI.
void DataSheetStatus(const std::string& text, int background, double seconds = 0);

// The name a deletion's undo files get in folder: sheet, "_", the local time
// as "%y%m%d%H%M%S", and "_2", "_3"... when that name is taken.
std::string DataSheetSwapName(const std::string& sheet, const std::string& folder);
// Adds or removes a pane from the list undo and redo look sheets up in.
void DataSheetRegister(DataSheet* pane, bool add);
// The pane of a sheet name in that list; null when none shows the sheet.
DataSheet* DataSheetPaneOf(const std::string& sheet);

// The data sheet panes the registry knows, in sheet order.
std::vector<DataSheet*> GetLoadedDataSheets();
// Lets the editors find the data sheet panes by name and by visible slot.
void InstallDataSheetEditorLinks();

} // namespace AppCore
