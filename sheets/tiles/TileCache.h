// The worksheet tile store: every worksheet's cells cut into rectangular tiles,
// each loaded on first use from its ".tile" file in the project's "Sheets_Work"
// folder and written back when changed. The only way to read or write cells.
//
// Lock order: the sheet-map lock, then one tile mutex, then the modified-set
// mutex; the action-map mutex and the format mutex are taken alone (the format
// mutex may be taken inside a tile mutex, never around another lock).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/values/FormatCode.h"
#include "sheets/tiles/FormatDecoder.h"

namespace Blocks {

using CellGrid = std::vector<std::vector<std::string>>;
// (cell string, column, row); it may rewrite the cell in place. It runs under
// the tile mutex and must not call back into the store.
using CellVisitor = std::function<void(std::string& cell, int64_t column, int64_t row)>;
using CellPredicate = std::function<bool(std::string& cell)>;
// An inclusive (first, last) range of column or row indices.
using Span = std::pair<int64_t, int64_t>;

// What the store needs of the formula library and the recalculation graph,
// which lie above this folder. An empty function is the stand-in:
//   CheckFormula        typed entry takes every "=..." text as a formula
//                       unchecked (the formula checker with the cell editor's
//                       sheet-name validation is not installed).
//   SheetLinkDelete/Rename  other sheets' formulas keep naming a removed or
//                       renamed sheet.
//   RemoveFromCoordMap, AddToEval, AddDepToEval
//                       written cells are not queued for recalculation.
//   AdjustCell          inserted and deleted rows and columns move cells but
//                       leave every formula's references as they were.
//   SyncDeleteSheet, SyncRenameSheet, SyncAfterDeleteOrInsert
//                       the recalculation graph is not told of sheet changes.
//   SetupEval, RunEval  cell commands recompute nothing.
struct TileCacheLinks {
    // The formula text without its "=" (or with its leading "-") passes the
    // syntax check and names only sheets that exist.
    std::function<bool(const std::string& formula)> CheckFormula;
    std::function<std::string(const std::string& cell, const std::string& removedSheet)> SheetLinkDelete;
    std::function<std::string(const std::string& cell, const std::string& oldName, const std::string& newName)>
        SheetLinkRename;
    std::function<void(const std::string& sheet, int64_t column, int64_t row)> RemoveFromCoordMap;
    std::function<void(const std::string& sheet, int64_t column, int64_t row)> AddToEval;
    std::function<void(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1)>
        AddDepToEval;
    // The cell string with the references of its formula into `changedSheet`
    // renumbered through oldToNew along the axis (0 columns, 1 rows); those
    // into deleted spans are lost. cellSheet is the sheet the cell lies on.
    // A move calls it on several threads at once (the moved lines are
    // renumbered in parallel): it must keep no state shared between calls.
    std::function<std::string(const std::string& cell, const std::string& changedSheet, int axis,
                              const std::vector<int64_t>& oldToNew, const std::vector<Span>& deleted,
                              const std::string& cellSheet)>
        AdjustCell;
    // A run of the recalculation graph around the cell commands' writes.
    std::function<void(const std::string& sheet, bool live)> SetupEval;
    std::function<void()> RunEval;
    std::function<void(const std::string& sheet)> SyncDeleteSheet;
    std::function<void(const std::string& oldName, const std::string& newName)> SyncRenameSheet;
    std::function<void(const std::string& sheet, int axis, const std::vector<Span>& spans,
                       const std::vector<int64_t>& oldToNew)>
        SyncAfterDeleteOrInsert;
};

// The most bytes a tile file holds. A tile is read whole into memory, and its
// file holds no counts to check a size against: this bounds what a project
// (or an archive of one) can make an open hold, 32 KiB for each of a default
// tile's 8000 cells. A tile whose text would be larger is not written (its
// edits stay in memory and the user is told); a file larger is not read.
constexpr uint64_t kMaxTileBytes = uint64_t{256} << 20;
// The most bytes the tiles of one project archive hold together. Opening a
// project evaluates every worksheet, which holds each of its tiles in
// memory: an archive whose tiles declare more is refused before it is
// unpacked, however little each one holds.
constexpr uint64_t kMaxProjectTileBytes = uint64_t{512} << 20;

// Why a tile file found on connecting was left unread.
enum class RefusedTile {
    PastTheGrid, // its cells all lie past the columns or rows a worksheet has
    NotAFile,    // a folder, a pipe or a dangling link stands at its name
    TooLarge,    // larger than kMaxTileBytes
};

// Replaces the tile file's separators 0x11 and 0x14 inside a cell string by
// U+FFFD: cells hold them never, so a saved tile always reads back whole.
void ReplaceTileSeparators(std::string& cell);

struct TileData {
    std::atomic<bool> Modified{false};
    // Cells[row in tile][column in tile]: always tile height rows, each of at
    // most tile width cells. The cells past a row's end are empty, so an
    // empty row, or the empty end of one, holds no cell at all: a tile of a
    // sheet that fills one column of forty is a fortieth of the full grid.
    // Read a cell through Cell, write one through CellRef.
    CellGrid Cells;
    std::mutex Mutex;

    const std::string& Cell(size_t row, size_t column) const
    {
        const std::vector<std::string>& line = Cells[row];
        return column < line.size() ? line[column] : EmptyCell();
    }
    // The cell to write into; a row too short for it is lengthened.
    std::string& CellRef(size_t row, size_t column)
    {
        std::vector<std::string>& line = Cells[row];
        if (column >= line.size())
            line.resize(column + 1);
        return line[column];
    }
    // f(cell) for the cell, and what f returns. A cell past its row's end is
    // given as an empty string of its own: the row grows only for what f
    // leaves in it.
    template <class F> auto Visit(size_t row, size_t column, F&& f)
    {
        std::vector<std::string>& line = Cells[row];
        if (column < line.size())
            return f(line[column]);
        std::string beyond;
        if constexpr (std::is_void_v<decltype(f(beyond))>) {
            f(beyond);
            if (!beyond.empty())
                CellRef(row, column) = std::move(beyond);
        } else {
            auto result = f(beyond);
            if (!beyond.empty())
                CellRef(row, column) = std::move(beyond);
            return result;
        }
    }
    // Every row of width cells, for work that moves cells between rows;
    // TrimRows gives the rows their short form again.
    void WholeRows(size_t width)
    {
        for (std::vector<std::string>& line : Cells)
            if (line.size() < width)
                line.resize(width);
    }
    void TrimRows();
    // The tile as a grid of full rows of width cells.
    CellGrid Grid(size_t width) const;
    static const std::string& EmptyCell();
};

class SheetTileData {
public:
    SheetTileData(std::string name, int64_t tileWidth, int64_t tileHeight);

    // The tile in memory, or null. Safe beside concurrent AddTile calls.
    TileData* FindTile(int64_t tileCol, int64_t tileRow);
    // Registers the tile unless another thread registered one first; returns
    // the tile that is registered. Raises the highest tile indices.
    TileData* AddTile(int64_t tileCol, int64_t tileRow, std::unique_ptr<TileData> tile);
    // (columns, rows) of the sheet's extent; (0, 0) without tiles.
    std::pair<int64_t, int64_t> GetDim() const;
    // Every tile in memory with its indices, in no particular order.
    std::vector<std::pair<std::pair<int64_t, int64_t>, TileData*>> Tiles();
    // Records a tile file found when the sheet was connected.
    void AddFileTile(int64_t tileCol, int64_t tileRow);
    // The indices of every tile in memory or with a file found on connecting,
    // each once, in column then row order: a sheet's highest indices may lie
    // far beyond the few tiles it has, so whole-sheet scans visit these.
    std::vector<std::pair<int64_t, int64_t>> ExistingTiles() const;
    // Whether a run over lines or the whole sheet may visit every tile index
    // up to the highest ones (count of them, saturated): only while they are
    // few beside the tiles that exist. One far tile name declares an extent
    // of billions of tiles that would never end; the run then visits the
    // tiles that exist, which hold all there is.
    bool DenseRun(double count) const;
    // The tile rows (axis 1) or columns (axis 0) a run over whole columns
    // (rows) visits: every one up to the highest when DenseRun, else those
    // of the tiles that exist, ascending.
    std::vector<int64_t> TileLinesToVisit(int axis) const;
    // The tiles a walk over the cells of the block (col0..col1, row0..row1)
    // visits, in column then row order, within the sheet's highest indices:
    // every one of the block while DenseRun, else those that exist.
    std::vector<std::pair<int64_t, int64_t>> TilesInBlock(int64_t col0, int64_t row0, int64_t col1,
                                                          int64_t row1) const;
    // A tile file found on connecting that no tile of the sheet can be read
    // from (its cells all lie past the columns or rows a worksheet has, or it
    // is no regular file or larger than a tile can be): it is none of the
    // sheet's, is never read and never written over. why says which.
    void RefuseFileTile(int64_t tileCol, int64_t tileRow, std::string file, RefusedTile why = RefusedTile::PastTheGrid);
    bool IsRefusedTile(int64_t tileCol, int64_t tileRow) const;
    // The file names of the refused tile files.
    std::vector<std::string> RefusedFiles() const;
    // The refused tile files with why each was refused.
    std::vector<std::pair<std::string, RefusedTile>> RefusedFileReasons() const;

    std::string Name;
    const int64_t TileHeight;
    const int64_t TileWidth;
    // Largest tile indices registered or found on disk; -1 when none. Raised
    // by loads under the shared sheet-map lock, so read without the map mutex.
    std::atomic<int64_t> HighestTileCol{-1};
    std::atomic<int64_t> HighestTileRow{-1};

private:
    struct KeyHash {
        size_t operator()(const std::pair<int64_t, int64_t>& key) const
        {
            return static_cast<size_t>((static_cast<uint64_t>(key.first) << 32) ^ static_cast<uint64_t>(key.second));
        }
    };
    // Loads of one sheet run on several threads under the shared sheet-map
    // lock; this mutex orders their insertions and lookups.
    mutable std::mutex m_mapMutex;
    std::unordered_map<std::pair<int64_t, int64_t>, std::unique_ptr<TileData>, KeyHash> m_tiles;
    std::vector<std::pair<int64_t, int64_t>> m_fileTiles;
    struct Refused {
        std::pair<int64_t, int64_t> Tile;
        std::string File;
        RefusedTile Why;
    };
    std::vector<Refused> m_refused;
    std::atomic<bool> m_anyRefused{false};
};

// One result the recalculation writes back: the value and display texts of
// SetCellValue for the cell (Column, Row). The views must outlive the write.
struct CellValueWrite {
    int64_t Column = 0;
    int64_t Row = 0;
    std::string_view Value;
    std::string_view Display;
};

// A tile waiting to be saved: (sheet name, tile column, tile row).
struct ModifiedTile {
    std::string Sheet;
    int64_t TileCol = 0;
    int64_t TileRow = 0;
    bool operator==(const ModifiedTile&) const = default;
};

struct ModifiedTileHash {
    size_t operator()(const ModifiedTile& key) const;
};

using ModifiedTileSet = std::unordered_set<ModifiedTile, ModifiedTileHash>;

class TileCache {
public:
    // A connected sheet with the shared sheet-map lock held until it is dropped.
    class SheetRef {
    public:
        SheetRef() = default;
        SheetRef(std::shared_lock<std::shared_mutex> lock, SheetTileData* sheet)
            : m_lock(std::move(lock)), m_sheet(sheet) {}
        explicit operator bool() const { return m_sheet != nullptr; }
        SheetTileData* operator->() const { return m_sheet; }
        SheetTileData& operator*() const { return *m_sheet; }
        SheetTileData* get() const { return m_sheet; }

    private:
        std::shared_lock<std::shared_mutex> m_lock;
        SheetTileData* m_sheet = nullptr;
    };

    explicit TileCache(std::string folder = {});
    ~TileCache();
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    // ---- Tiles and tile files ----
    SheetRef GetSheetData(const std::string& sheet);
    static std::string MakeTileName(const std::string& sheet, int64_t tileCol, int64_t tileRow);
    // Inverse of MakeTileName. Fewer than two "_": sheet "", numbers untouched;
    // a number part that is not a number, or does not fit, gives -1.
    static void SplitTileName(const std::string& name, std::string& sheet, int64_t& tileCol, int64_t& tileRow);
    static CellGrid MakeBlankTile(int64_t tileWidth, int64_t tileHeight);
    // The blank tile as a tile in memory holds it: tileHeight rows of no cells.
    static CellGrid MakeEmptyRows(int64_t tileHeight);
    // The tile from memory, else from its file, else blank when create is set;
    // null when its file cannot be read or (create unset) there is none. For
    // a write (forWrite) with create, a tile that cannot be read is said as
    // the edit it would lose; a read (the shown tiles, a copied block) is
    // given null for it in silence.
    TileData* LoadTile(SheetTileData& sheet, int64_t tileCol, int64_t tileRow, bool create, bool forWrite = true);
    // LoadTile for each (tile column, tile row), read and split on the calling
    // thread and idle workers at once: for work that needs a whole sheet.
    std::vector<TileData*> LoadTiles(SheetTileData& sheet, const std::vector<std::pair<int64_t, int64_t>>& tiles,
                                     bool create);
    // How many tile lines (axis 1 rows, 0 columns) a copy of the listed whole
    // columns (rows) spans, given the lines TileLinesToVisit gives; -1 when
    // nothing can be copied.
    int64_t CopiedTileLines(SheetTileData& sheet, int axis, const std::vector<int64_t>& lines,
                            const std::vector<int64_t>& indexes);
    // Writes the grid through a temporary file renamed over the old one.
    static bool SaveTile(const std::string& path, const CellGrid& grid);
    // The file text of a grid; 0x11 and 0x14 inside a cell (the file's own
    // separators) are written as U+FFFD so they cannot split the tile. A row
    // shorter than width is written as if filled with empty cells, so a tile
    // in memory gives the file its full grid gives.
    static std::string TileText(const CellGrid& grid, size_t width = 0);
    // Reads file bytes as a grid of exactly rows x columns cells.
    static CellGrid ReadTileText(const char* bytes, size_t size, int64_t columns, int64_t rows);
    // The same as a tile in memory holds it: each row without its empty end.
    static CellGrid ReadTileRows(const char* bytes, size_t size, int64_t columns, int64_t rows);
    // The tile's file, or "" when the sheet name could leave the folder.
    std::string TilePath(const std::string& sheet, int64_t tileCol, int64_t tileRow) const;

    // ---- Sheets, saving, actions ----
    void Init(const std::string& folder);
    void Clear();
    // Makes the sheet known with its tile size; reads only file names. A sheet
    // connected with another size first saves its unsaved tiles; false (the
    // old connection kept) when that fails or the name or size is unusable.
    bool Connect(const std::string& sheet, int64_t tileWidth, int64_t tileHeight);
    // The tile files of the connected sheet that Connect refused, by file
    // name; empty when it took every one (or the sheet is not connected).
    std::vector<std::string> RefusedTileFiles(const std::string& sheet);
    // The same with why each was refused.
    std::vector<std::pair<std::string, RefusedTile>> RefusedTileReasons(const std::string& sheet);
    std::pair<int64_t, int64_t> GetSheetSizes(const std::string& sheet);
    std::pair<int64_t, int64_t> GetSheetDim(const std::string& sheet);
    std::pair<int64_t, int64_t> GetTileDim(const std::string& sheet);
    void AddToModifiedTiles(const ModifiedTileSet& tiles);
    void SetTileIsModified(SheetTileData& sheet, int64_t tileCol, int64_t tileRow, TileData& tile);
    // False when a tile could not be written; it stays modified and recorded,
    // so the next save tries again.
    bool SaveTiles();
    // Hands the save of the modified tiles to the store's one background
    // saver and returns at once, for callers that must not wait for a disk.
    // Asked again while a save runs, it runs once more after it; a tile it
    // cannot write stays modified for the next save.
    void RequestSave();
    // Waits for the saver's running and asked-for save, then saves what is
    // still modified on this thread (joining its save journal); the result
    // is SaveTiles'. For whatever needs the files on disk.
    bool FlushTiles();
    // Waits until the saver has nothing asked for or running, saving nothing
    // itself.
    void WaitForSaver();
    // A save asked of the saver has not ended yet.
    bool SaverBusy();
    // Run by the saver at the start of each of its saves (tests hold it there).
    void SetBeforeBackgroundSave(std::function<void()> hook);
    // Some tile waits to be saved.
    bool HasModifiedTiles();
    bool SaveSheet(const std::string& sheet);
    void UpdateTile(const std::string& sheet, int64_t tileCol, int64_t tileRow, const CellGrid& grid);
    void GetOrLoadTile(const std::string& sheet, int64_t tileCol, int64_t tileRow, CellGrid& out);
    void GetOrLoadTiles(const std::string& sheet, const std::vector<std::pair<int64_t, int64_t>>& tiles,
                        std::vector<CellGrid>& out);
    // Drops a sheet (unsaved cells included) and rewrites the other sheets'
    // references to it on the pool's ordered thread, where the links run
    // beside whatever the other threads do.
    void RemoveSheet(const std::string& sheet);
    // Moves a sheet and its pending saves to the new name; the other sheets'
    // references follow on the ordered thread.
    void RenameSheet(const std::string& oldName, const std::string& newName);
    // Blocks until the follow-ups of removals, renamings, insertions and
    // deletions queued so far ended.
    void WaitForFollowUps();

    // ---- Inserting and deleting rows and columns ----
    // Every cell of the sheet moves to its new place with its own formulas
    // renumbered; new rows and columns take the format parts of the one
    // before them. The other sheets' references and the recalculation graph
    // follow on the ordered thread. False, with nothing moved, when a tile of
    // the sheet cannot be read.
    bool InsertColumns(const std::string& sheet, std::vector<Span> spans);
    bool InsertRows(const std::string& sheet, std::vector<Span> spans);
    // Whole columns (rows) taken from the clipboard: `cells` holds rowCount x
    // colCount cells row by row, `from` the sheet column (row) each clipboard
    // column (row) was copied from, and `move` gives a cell's text with its
    // relative references moved by (rows, columns), as a paste moves them.
    struct ClipLines {
        int64_t rowCount = 0;
        int64_t colCount = 0;
        std::vector<std::string> cells;
        std::vector<int64_t> from;
        std::function<std::string(const std::string& cell, int64_t rows, int64_t columns)> move;
    };
    // Inserts the clipboard's colCount columns (rowCount rows) before the
    // first index of each span, whatever the span's width. The new lines hold
    // the copied cells with their references moved from where they were
    // copied, and nothing past the copied rows (columns): no neighbour's
    // format. The new formulas join the recalculation after the follow-up.
    bool InsertColumnsWithClip(const std::string& sheet, std::vector<Span> spans, const ClipLines& clip);
    bool InsertRowsWithClip(const std::string& sheet, std::vector<Span> spans, const ClipLines& clip);
    bool DeleteColumns(const std::string& sheet, std::vector<Span> spans);
    bool DeleteRows(const std::string& sheet, std::vector<Span> spans);
    // Index maps of an insertion: new-to-old holds each new index's old one,
    // -(k + 1) for the k-th index of an inserted block; old-to-new each old
    // index's new one. Sorts the spans (stable, by first).
    static void GetInsertMaps(std::vector<int64_t>& newToOld, std::vector<int64_t>& oldToNew, int64_t extent,
                              std::vector<Span>& spans, int64_t& inserted);
    // The same with blockSize new indices per span (none when it is 0).
    static void GetInsertClipMaps(std::vector<int64_t>& newToOld, std::vector<int64_t>& oldToNew, int64_t extent,
                                  std::vector<Span>& spans, int64_t blockSize, int64_t& inserted);
    // Index maps of a deletion: both the extent long, -1 for deleted old
    // indices and for the freed new ones at the end.
    static void GetDeleteMaps(std::vector<int64_t>& newToOld, std::vector<int64_t>& oldToNew, int64_t extent,
                              std::vector<Span>& spans, int64_t& deleted);
    // The ordered follow-up: the other sheets' references, then the graph.
    void UpdateAfterDeleteOrInsert(const std::string& sheet, int axis, const std::vector<Span>& spans,
                                   const std::vector<int64_t>& oldToNew);

    std::atomic<bool>* AddAction(const std::string& name);
    void AbortAction(const std::string& name);
    void RemoveAction(const std::string& name, std::atomic<bool>* flag);

    // ---- Cells ----
    std::string GetCell(const std::string& sheet, int64_t column, int64_t row);
    std::string GetCellValue(const std::string& sheet, int64_t column, int64_t row);
    // Points into the tile: valid until the cell is next written or its
    // sheet dropped. Read at once.
    const char* GetCellChars(const std::string& sheet, int64_t column, int64_t row);
    // Directions: 0 column + 1, 1 column - 1, 2 row + 1, 3 row - 1.
    std::pair<int64_t, int64_t> FindCell(const std::string& sheet, int64_t column, int64_t row, int direction,
                                         const CellPredicate& predicate);
    void SetCell(const std::string& sheet, int64_t column, int64_t row, const std::string& cell);
    // The recalculation's write-back: keeps formula, style and format code.
    void SetCellValue(const std::string& sheet, int64_t column, int64_t row, const std::string& value,
                      const std::string& display);
    // SetCellValue for many cells of one sheet, as a run writes its results:
    // the sheet is looked up once, and each tile is locked and marked for
    // saving once per stretch of writes that fall into it.
    void SetCellValues(const std::string& sheet, const std::vector<CellValueWrite>& writes);
    CellGrid GetColumns(const std::string& sheet, const std::vector<int64_t>& columns);
    CellGrid GetRows(const std::string& sheet, const std::vector<int64_t>& rows);
    CellGrid GetCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1);
    void SetCells(const std::string& sheet, int64_t col0, int64_t row0, const CellGrid& grid, bool queue);
    // At an A1 cell position such as "B3"; anything else writes nothing.
    void SetCells(const std::string& sheet, const std::string& a1, const CellGrid& grid, bool queue);
    // (column, row, columns spanned, rows spanned) of every merged block.
    std::vector<std::array<int64_t, 4>> GetMergeList(const std::string& sheet);
    // visit(cell, column, row) for every non-empty cell of the rectangle, which
    // may reach past the sheet's end; reads only tiles that exist and makes none.
    // It runs under the tile mutex and must not call back into the store.
    void ReadCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                   const std::function<void(const std::string& cell, int64_t column, int64_t row)>& visit);
    // ReadCells with the tiles read on the calling thread and idle workers at
    // once, for a walk over a whole sheet: visit runs on several threads
    // together (for one tile on one thread, in row then column order) and
    // must guard whatever it shares.
    void ReadCellsTogether(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                           const std::function<void(const std::string& cell, int64_t column, int64_t row)>& visit);
    // Names of the connected sheets but skipSheet ("" none), in the sheet map's order.
    std::vector<std::string> ConnectedSheets(const std::string& skipSheet);

    // ---- Bulk modification, as named actions that AbortAction stops ----
    void ModifyCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                     const CellVisitor& visitor, const std::string& action);
    void ModifyColumns(const std::string& sheet, const std::vector<int64_t>& columns, const CellVisitor& visitor,
                       const std::string& action);
    void ModifyRows(const std::string& sheet, const std::vector<int64_t>& rows, const CellVisitor& visitor,
                    const std::string& action);
    void ModifyAllTiles(const std::string& sheet, int64_t startTileCol, int64_t startTileRow,
                        const CellVisitor& visitor, const std::string& action);
    // Every cell of the tiles that exist (in memory or as files), for a
    // visitor that changes only cells holding something, such as formula
    // references: a sheet whose highest tile lies far out costs only its tiles.
    void ModifyExistingTiles(const std::string& sheet, const CellVisitor& visitor);

    // Writes texts as a user types them: formulas, typed values with their
    // format code, or text; styles and existing format codes stay.
    void SetCellsValue(const std::string& sheet, int64_t col0, int64_t row0, const CellGrid& texts, bool queue);

    const std::string& Folder() const { return m_folder; }
    // Filled by the formula library and the recalculation graph at start-up.
    TileCacheLinks Links;

    // Output arguments of the format application that nothing reads.
    int32_t FormatColour = 0;
    bool FormatColourSet = false;
    bool FormatApplied = false;

private:
    struct ActionFlag {
        std::atomic<bool> Running{true};
        int Users = 0;
    };
    // Formats a value under the format mutex.
    std::string ApplyFormat(const std::string& value, const std::string& code);
    // The write of SetCellValue into a cell string, under its tile's mutex.
    // False when the cell already held what the write gives it: a value
    // computed again equal flags no tile to be written.
    bool WriteCellValue(std::string& cell, std::string_view value, std::string_view display);
    // Writes every modified tile of a sheet held under either lock.
    bool SaveSheetTiles(SheetTileData& sheet);
    // ModifyColumns (columns true) and ModifyRows: every cell of the lines,
    // a tile row (of columns) or tile column (of rows) at a time.
    void ModifyLines(const std::string& sheet, const std::vector<int64_t>& lines, bool columns,
                     const CellVisitor& visitor, const std::string& action);
    // Per tile of the rectangle in traversal order, the loaded tile (null when
    // it cannot be loaded) and its covered grid span.
    // Tiles that do not exist are made blank; one that cannot be read is
    // given as null, and said as a lost edit only for a write (forWrite).
    template <class Visit>
    void ForEachRectTile(SheetTileData& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1, bool forWrite,
                         Visit&& visit);
    // The non-empty cells of one tile inside the rectangle, under its mutex;
    // a tile that does not exist is skipped.
    void ReadTileCells(SheetTileData& data, int64_t tileCol, int64_t tileRow, int64_t col0, int64_t row0,
                       int64_t col1, int64_t row1,
                       const std::function<void(const std::string& cell, int64_t column, int64_t row)>& visit);
    void QueueWritten(const std::string& sheet, const std::vector<std::pair<int64_t, int64_t>>& cells);
    // Writes the rectangle's cells tile by tile, for a grid whose first cell
    // is (col0, row0). Per tile, prepare(tileCol, tileRow, gc0, gc1, gr0, gr1)
    // runs before the tile is locked; under the lock write(cell, gridRow,
    // gridCol), column by column, gives a cell its new text or returns false
    // to leave it. Written cells lose their separators and, with queue, are
    // queued for evaluation; the rectangle's dependants follow.
    template <class Prepare, class Write>
    void WriteRectCells(const std::string& sheet, SheetTileData& data, int64_t col0, int64_t row0, int64_t col1,
                        int64_t row1, bool queue, Prepare&& prepare, Write&& write);
    // Rewrites every connected sheet but skipSheet ("" none) cell by cell.
    void RewriteSheets(const std::string& skipSheet, const std::function<std::string(const std::string&)>& rewrite);
    // Runs work on the ordered thread after what was queued before; a failure
    // is printed with what it followed, never dropped.
    void QueueFollowUp(const char* what, std::function<void()> work);
    bool ShiftSheet(const std::string& sheet, int axis, std::vector<Span> spans, bool insert,
                    const ClipLines* clip = nullptr);
    // After ShiftSheet: every merged block of `before` (column, row, columns,
    // rows, as GetMergeList gives them) is marked again where its lines went.
    // A block grows over the lines inserted inside it and shrinks by its
    // deleted lines; inserted lines beside it get no marks of its own.
    void RemarkMergesAfterShift(const std::string& sheet, int axis,
                                const std::vector<std::array<int64_t, 4>>& before,
                                const std::vector<int64_t>& oldToNew, const std::vector<int64_t>& newToOld);

    std::unordered_map<std::string, std::unique_ptr<SheetTileData>> m_sheets;
    mutable std::shared_mutex m_sheetLock;
    ModifiedTileSet m_modified;
    std::mutex m_modifiedMutex;
    std::string m_folder;
    std::unordered_map<std::string, std::unique_ptr<ActionFlag>> m_actions;
    std::mutex m_actionMutex;

    // The shared interpreters keep scratch state per call.
    FormatCode m_formatCode;
    FormatDecoder m_decoder;
    std::mutex m_formatMutex;

    // Follow-ups of removals and renamings; shared with their queued jobs,
    // which may outlive the store on a stopped pool.
    struct FollowUpGate {
        std::mutex Mutex;
        std::condition_variable Done;
        int Queued = 0;
        int Running = 0;
        bool Closed = false;
    };
    std::shared_ptr<FollowUpGate> m_followUps = std::make_shared<FollowUpGate>();

    void SaverLoop();
    void StopSaver();
    // Held for every write of tile files, so two saves never write one tile
    // out of the order its texts were taken in; taken before m_sheetLock.
    std::mutex m_saveMutex;
    std::mutex m_saverMutex;
    std::condition_variable m_saverWake;
    std::condition_variable m_saverIdle;
    bool m_saveAsked = false;
    bool m_saveRunning = false;
    bool m_saverStop = false;
    std::function<void()> m_beforeBackgroundSave;
    std::thread m_saver;
};

// The process's tile store (the sheet registry's), or null before one exists.
TileCache* TCACHE();

// Tile columns ascending, within each tile rows ascending; visit(tile or null,
// tile column, tile row, first and last grid column, first and last grid
// row) returns false to stop. Positions below 0 lie outside every sheet.
template <class Visit>
void TileCache::ForEachRectTile(SheetTileData& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                                bool forWrite, Visit&& visit)
{
    col0 = std::max<int64_t>(col0, 0);
    row0 = std::max<int64_t>(row0, 0);
    if (col1 < col0 || row1 < row0)
        return;
    const int64_t width = sheet.TileWidth;
    const int64_t height = sheet.TileHeight;
    for (int64_t tileCol = col0 / width; tileCol <= col1 / width; ++tileCol) {
        const int64_t gc0 = tileCol == col0 / width ? col0 % width : 0;
        const int64_t gc1 = tileCol == col1 / width ? col1 % width : width - 1;
        for (int64_t tileRow = row0 / height; tileRow <= row1 / height; ++tileRow) {
            const int64_t gr0 = tileRow == row0 / height ? row0 % height : 0;
            const int64_t gr1 = tileRow == row1 / height ? row1 % height : height - 1;
            TileData* tile = LoadTile(sheet, tileCol, tileRow, true, forWrite);
            if (!visit(tile, tileCol, tileRow, gc0, gc1, gr0, gr1))
                return;
        }
    }
}

} // namespace Blocks
