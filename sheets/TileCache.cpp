// The tile store's tiles and tile files, connected sheets, saving, the named
// actions that long changes poll, and the follow-ups of removed and renamed
// sheets.
#include "sheets/TileCache.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/user_AppDataIO.h"
#include "core/FileEngine.h"
#include "core/StringLib.h"
#include "core/ch_FileSystem.h"
#include "core/ch_ThreadPool.h"
#include "sheets/SConfig.h"
#include "sheets/SheetManager.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// A tile file is its cells joined by the cell separator within a row and by the row separator
// between rows. There is no escaping, so neither byte may occur inside a stored cell.
constexpr char kCellSeparator = 0x14;
constexpr char kRowSeparator = 0x11;
constexpr std::string_view kTileReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Without an AppDataIO instance the setting falls back to memory mapping.
bool MappedFiles() { return AppCore::ADIO ? AppCore::ADIO->UseMemoryMap : true; }

// The leading base-10 integer of a part that STR_IsNum accepts; -1 otherwise
// or when it does not fit.
int64_t TileIndexOf(const std::string& part)
{
    if (!SLib::STR_IsNum(part))
        return -1;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    // from_chars accepts a minus sign but no plus sign, so "+7" must lose its sign first to give
    // 7.
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range)
        return -1;
    if (ec != std::errc())
        return 0; // "-.5" and ".5": no integer digits before the point
    (void)end;
    // Parsing stops at the first character that is not a digit, so a part such as "3.9" gives 3.
    return value;
}

} // namespace

void ReplaceTileSeparators(std::string& cell)
{
    // Each separator byte grows into three bytes, and the search resumes behind them: "a", 0x11,
    // "b" goes from 3 bytes to 5. The loop ends because the replacement contains neither
    // separator.
    for (size_t at = cell.find_first_of("\x11\x14"); at != std::string::npos;
         at = cell.find_first_of("\x11\x14", at + kTileReplacement.size())) {
        cell.replace(at, 1, kTileReplacement);
    }
}

// ---- SheetTileData ----

SheetTileData::SheetTileData(std::string name, int64_t tileWidth, int64_t tileHeight)
    : Name(std::move(name)), TileHeight(tileHeight), TileWidth(tileWidth)
{
}

// The map lock covers only the lookup. The returned pointer stays usable afterwards because the
// map owns tiles through unique_ptr, but only while the sheet entry lives, so callers keep their
// SheetRef. The cells themselves are guarded by the tile's own mutex.
TileData* SheetTileData::FindTile(int64_t tileCol, int64_t tileRow)
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const auto it = m_tiles.find({tileCol, tileRow});
    return it == m_tiles.end() ? nullptr : it->second.get();
}

// Two threads may load the same tile at once. The first to register wins, the other's copy is
// destroyed, and both get the registered tile back. Callers must therefore go on with the returned
// pointer, not with the one they passed in.
TileData* SheetTileData::AddTile(int64_t tileCol, int64_t tileRow, std::unique_ptr<TileData> tile)
{
    TileData* registered = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        auto& slot = m_tiles[{tileCol, tileRow}];
        if (!slot)
            slot = std::move(tile);
        registered = slot.get();
    }
    // The maximum is only ever raised. A failed exchange reloads the current value into seen, so
    // when this thread brings 5 and another has just stored 7, the loop ends and leaves 7 in
    // place.
    for (int64_t seen = HighestTileCol.load(); tileCol > seen && !HighestTileCol.compare_exchange_weak(seen, tileCol);) {
    }
    for (int64_t seen = HighestTileRow.load(); tileRow > seen && !HighestTileRow.compare_exchange_weak(seen, tileRow);) {
    }
    return registered;
}

std::pair<int64_t, int64_t> SheetTileData::GetDim() const
{
    // Indices start at 0, so a highest tile column of 2 with tiles 100 wide gives 300 columns, and
    // a highest index of -1 gives 0.
    return {(HighestTileCol.load() + 1) * TileWidth, (HighestTileRow.load() + 1) * TileHeight};
}

// Returns a snapshot, so that callers can lock tiles and write files without holding the map lock.
// The pointers are valid for as long as the sheet entry is.
std::vector<std::pair<std::pair<int64_t, int64_t>, TileData*>> SheetTileData::Tiles()
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    std::vector<std::pair<std::pair<int64_t, int64_t>, TileData*>> out;
    out.reserve(m_tiles.size());
    for (auto& [key, tile] : m_tiles)
        out.emplace_back(key, tile.get());
    return out;
}

size_t ModifiedTileHash::operator()(const ModifiedTile& key) const
{
    const uint64_t name = std::hash<std::string>{}(key.Sheet);
    // Rotating the column before mixing in the row keeps mirrored positions apart: (1, 2)
    // contributes 131072 ^ 2 = 131074, while (2, 1) contributes 262144 ^ 1 = 262145.
    const uint64_t mixed = std::rotl(name, 17) ^ std::rotl(static_cast<uint64_t>(key.TileCol), 17) ^
                           static_cast<uint64_t>(key.TileRow);
    return static_cast<size_t>(mixed % 4294967291ULL);
}

// ---- Construction, folder, sheets ----

TileCache::TileCache(std::string folder) : m_folder(std::move(folder)) {}

TileCache::~TileCache()
{
    // A follow-up still queued when the store goes (a stopped pool never runs
    // it) finds the gate closed; one already running is waited for.
    {
        std::unique_lock<std::mutex> lock(m_followUps->Mutex);
        m_followUps->Closed = true;
        m_followUps->Done.wait(lock, [this] { return m_followUps->Running == 0; });
    }
    // The sheets go only after the wait above, since a running follow-up still works on them
    // through this store.
    Clear();
}

// A new folder drops the connected sheets, because their tiles belong to files in the old one.
// Nothing is written here, so unsaved cells must be saved beforehand.
void TileCache::Init(const std::string& folder)
{
    if (folder == m_folder)
        return;
    std::unique_lock<std::shared_mutex> lock(m_sheetLock);
    m_sheets.clear();
    m_folder = folder;
}

// Destroys the tiles without writing them. The exclusive lock waits until every SheetRef has been
// released, so no tile pointer obtained through one is still in use.
void TileCache::Clear()
{
    std::unique_lock<std::shared_mutex> lock(m_sheetLock);
    m_sheets.clear();
}

// The returned reference carries the shared lock, which keeps Connect, RemoveSheet, RenameSheet
// and Clear from destroying the sheet while it is held. A thread holding one must not call those
// methods, as they would wait for its own lock. An unknown sheet gives an empty reference and
// leaves no lock held.
TileCache::SheetRef TileCache::GetSheetData(const std::string& sheet)
{
    std::shared_lock<std::shared_mutex> lock(m_sheetLock);
    const auto it = m_sheets.find(sheet);
    if (it == m_sheets.end())
        return {};
    return SheetRef(std::move(lock), it->second.get());
}

// Registers a sheet and finds its extent from the tile file names alone; the cells are read later,
// by LoadTile. Connecting again with the same tile size keeps the tiles in memory. A different
// size writes unsaved tiles first, then starts over with an empty entry.
bool TileCache::Connect(const std::string& sheet, int64_t tileWidth, int64_t tileHeight)
{
    // A name with "/" or ".." would put its tile files outside the folder.
    if (!SheetFiles::IsSafeName(sheet) || tileWidth <= 0 || tileHeight <= 0) {
        std::printf("TileCache::Connect - Refused sheet \"%s\" with tiles of %lld x %lld\n", sheet.c_str(),
                    static_cast<long long>(tileWidth), static_cast<long long>(tileHeight));
        return false;
    }
    std::unique_lock<std::shared_mutex> lock(m_sheetLock);
    const auto it = m_sheets.find(sheet);
    if (it != m_sheets.end()) {
        SheetTileData& old = *it->second;
        if (old.TileWidth == tileWidth && old.TileHeight == tileHeight)
            return true;
        // Its unsaved cells go to its files (in the size they were read with)
        // before its tiles are dropped; when that fails they stay in memory.
        if (!SaveSheetTiles(old)) {
            std::printf("TileCache::Connect - Kept \"%s\" with its old tile size: unsaved tiles could not be "
                        "written\n",
                        sheet.c_str());
            return false;
        }
        m_sheets.erase(it);
    }
    auto data = std::make_unique<SheetTileData>(sheet, tileWidth, tileHeight);
    // The prefix search is too wide on its own. For the sheet "A" it also finds "A_1_0_0.tile",
    // which splits into the sheet "A_1" and the tile (0, 0) and is skipped by the name comparison
    // below.
    for (const fs::path& file : FSListFilesStartingWith(m_folder, sheet)) {
        if (file.extension() != ".tile")
            continue;
        std::string name;
        // SplitTileName leaves the indices alone when a name has too few underscores, so they need
        // a starting value.
        int64_t tileCol = -1;
        int64_t tileRow = -1;
        SplitTileName(file.stem().string(), name, tileCol, tileRow);
        if (name != sheet)
            continue;
        if (tileCol > data->HighestTileCol.load())
            data->HighestTileCol = tileCol;
        if (tileRow > data->HighestTileRow.load())
            data->HighestTileRow = tileRow;
    }
    // The entry is published only once its extent is known, so nobody sees a half-scanned sheet.
    m_sheets[sheet] = std::move(data);
    return true;
}

// The tile size in cells as width and height, or -1 for both when the sheet is not connected.
// GetSheetDim and GetTileDim signal that case the same way.
std::pair<int64_t, int64_t> TileCache::GetSheetSizes(const std::string& sheet)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return {-1, -1};
    return {data->TileWidth, data->TileHeight};
}

std::pair<int64_t, int64_t> TileCache::GetSheetDim(const std::string& sheet)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return {-1, -1};
    return data->GetDim();
}

// Counts tiles where GetSheetDim counts cells. Gaps are included: a single tile at (4, 0) gives 5
// tile columns.
std::pair<int64_t, int64_t> TileCache::GetTileDim(const std::string& sheet)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return {-1, -1};
    return {data->HighestTileCol.load() + 1, data->HighestTileRow.load() + 1};
}

// ---- Tile names and files ----

std::string TileCache::MakeTileName(const std::string& sheet, int64_t tileCol, int64_t tileRow)
{
    return sheet + "_" + std::to_string(tileCol) + "_" + std::to_string(tileRow);
}

// Splits from the right, so underscores in the sheet name survive: "Q1_Sales_2_5" gives
// "Q1_Sales", 2 and 5. A name that does not fit leaves sheet empty and the indices unchanged.
void TileCache::SplitTileName(const std::string& name, std::string& sheet, int64_t& tileCol, int64_t& tileRow)
{
    sheet.clear();
    const size_t last = name.rfind('_');
    // An underscore at position 0 has nothing before it, and last - 1 would wrap around to a
    // search of the whole name.
    if (last == std::string::npos || last == 0)
        return;
    const size_t before = name.rfind('_', last - 1);
    if (before == std::string::npos)
        return;
    sheet = name.substr(0, before);
    tileCol = TileIndexOf(name.substr(before + 1, last - before - 1));
    tileRow = TileIndexOf(name.substr(last + 1));
}

// Grids are stored row by row, as grid[row][column]. Negative sizes count as 0, since the cast to
// size_t would turn them into huge ones.
CellGrid TileCache::MakeBlankTile(int64_t tileWidth, int64_t tileHeight)
{
    return CellGrid(static_cast<size_t>(std::max<int64_t>(tileHeight, 0)),
                    std::vector<std::string>(static_cast<size_t>(std::max<int64_t>(tileWidth, 0))));
}

// An empty result means the name was refused. SaveTile reports that as a failure, and LoadTile
// treats the tile as having no file.
std::string TileCache::TilePath(const std::string& sheet, int64_t tileCol, int64_t tileRow) const
{
    if (!SheetFiles::IsSafeName(sheet))
        return {};
    return (fs::path(m_folder) / (MakeTileName(sheet, tileCol, tileRow) + ".tile")).string();
}

// Gives exactly rows x columns cells, whatever the text holds: short rows are padded, surplus
// cells and rows dropped. For 2 x 2, the cells a, b, c in the first row and d in the second become
// {a, b} and {d, ""}.
CellGrid TileCache::ReadTileText(const char* bytes, size_t size, int64_t columns, int64_t rows)
{
    CellGrid grid;
    grid.reserve(static_cast<size_t>(rows));
    std::vector<std::string> row;
    row.reserve(static_cast<size_t>(columns));
    const char* cellStart = bytes;
    const char* end = bytes + size;
    auto endRow = [&] {
        row.resize(static_cast<size_t>(columns));
        if (static_cast<int64_t>(grid.size()) < rows)
            grid.push_back(std::move(row));
        // The row has been moved from, so it is replaced by a fresh one before it is filled again.
        row = {};
        row.reserve(static_cast<size_t>(columns));
    };
    for (const char* p = bytes; p != end; ++p) {
        if (*p != kCellSeparator && *p != kRowSeparator)
            continue;
        // Cells past the tile width are dropped at the row's end; not storing
        // them here keeps a hostile row from growing without bound.
        if (static_cast<int64_t>(row.size()) < columns)
            row.emplace_back(cellStart, p);
        cellStart = p + 1;
        if (*p == kRowSeparator) {
            endRow();
            if (static_cast<int64_t>(grid.size()) >= rows)
                break;
        }
    }
    // The last row has no separator behind it, so the text left after the loop still has to be
    // stored as its final cell.
    if (static_cast<int64_t>(grid.size()) < rows) {
        if (static_cast<int64_t>(row.size()) < columns)
            row.emplace_back(cellStart, end);
        endRow();
    }
    // A file with fewer rows than the tile is filled up with blank ones, because the visitors
    // index cells by tile size without checking.
    while (static_cast<int64_t>(grid.size()) < rows)
        grid.emplace_back(static_cast<size_t>(columns));
    return grid;
}

// The counterpart of ReadTileText. Separators stand only between cells and rows, so {a, b}, {c, d}
// becomes 7 bytes. Separator bytes inside a cell are replaced on a copy; the cell in memory keeps
// them, and reading the file back yields the replacement character.
std::string TileCache::TileText(const CellGrid& grid)
{
    std::string text;
    text.reserve(8000);
    for (size_t r = 0; r < grid.size(); ++r) {
        if (r > 0)
            text += kRowSeparator;
        const auto& row = grid[r];
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += kCellSeparator;
            const std::string& cell = row[c];
            if (cell.find_first_of("\x11\x14") == std::string::npos) {
                text += cell;
                continue;
            }
            std::string clean = cell;
            ReplaceTileSeparators(clean);
            text += clean;
        }
    }
    return text;
}

bool TileCache::SaveTile(const std::string& path, const CellGrid& grid)
{
    std::string error;
    if (!path.empty() && FSWriteFileAtomically(path, TileText(grid), error))
        return true;
    std::printf("TileCache::SaveTile - Failed to create new file: %s\n", path.c_str());
    return false;
}

// Looks in memory, then for a file, and last makes a blank tile if create is set. Null means a
// negative index, a file that could not be opened, or no tile without create. The caller must hold
// the sheet through a SheetRef and lock the tile's mutex before touching its cells.
TileData* TileCache::LoadTile(SheetTileData& sheet, int64_t tileCol, int64_t tileRow, bool create)
{
    if (TileData* tile = sheet.FindTile(tileCol, tileRow))
        return tile;
    if (tileCol < 0 || tileRow < 0)
        return nullptr;
    const std::string path = TilePath(sheet.Name, tileCol, tileRow);
    std::error_code ec;
    // symlink_status does not follow links, so a link with a missing target still counts as an
    // existing file and is not taken for a blank tile.
    if (!path.empty() && fs::exists(fs::symlink_status(path, ec))) {
        auto tile = std::make_unique<TileData>();
        // A tile whose cells were all empty at 1 x 1 is an empty file; the
        // mapped engine refuses those, but it is a blank tile all the same.
        if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) {
            tile->Cells = MakeBlankTile(sheet.TileWidth, sheet.TileHeight);
        } else {
            // Byte for byte: a first cell may start with a byte-order mark.
            AppCore::FileEngine file(MappedFiles());
            if (!file.OpenFile(path, "r", AppCore::FileContent::Binary)) {
                std::printf("ERROR: TileCache::LoadTile failed to open file. \n");
                // Registering a blank tile here would hide the file's cells, and a later change
                // would save the blanks over them.
                return nullptr;
            }
            tile->Cells = ReadTileText(file.GetData(), file.GetFileSize(), sheet.TileWidth, sheet.TileHeight);
        }
        return sheet.AddTile(tileCol, tileRow, std::move(tile));
    }
    if (!create)
        return nullptr;
    auto tile = std::make_unique<TileData>();
    // The new tile is not marked as modified, so merely looking at an empty area creates no file.
    tile->Cells = MakeBlankTile(sheet.TileWidth, sheet.TileHeight);
    return sheet.AddTile(tileCol, tileRow, std::move(tile));
}

// ---- Modified tiles and saving ----

void TileCache::AddToModifiedTiles(const ModifiedTileSet& tiles)
{
    std::lock_guard<std::mutex> lock(m_modifiedMutex);
    m_modified.insert(tiles.begin(), tiles.end());
}

// The caller holds the tile's mutex, which guards the flag. Locks are taken in the order sheet,
// tile, modified set; taking a tile's mutex while holding the modified set's could deadlock with
// this method.
void TileCache::SetTileIsModified(SheetTileData& sheet, int64_t tileCol, int64_t tileRow, TileData& tile)
{
    std::lock_guard<std::mutex> lock(m_modifiedMutex);
    tile.Modified = true;
    m_modified.insert(ModifiedTile{sheet.Name, tileCol, tileRow});
}

bool TileCache::HasModifiedTiles()
{
    std::lock_guard<std::mutex> lock(m_modifiedMutex);
    return !m_modified.empty();
}

// Writes what the modified set lists and returns false if any write failed. Keys whose sheet is no
// longer connected, or whose tile is not in memory, are dropped without counting as failures.
bool TileCache::SaveTiles()
{
    ModifiedTileSet pending;
    {
        std::lock_guard<std::mutex> lock(m_modifiedMutex);
        // Swapping the set out keeps its mutex free during the file writes. Tiles changed
        // meanwhile go into the new set and wait for the next save.
        pending.swap(m_modified);
    }
    bool allSaved = true;
    for (const ModifiedTile& key : pending) {
        const SheetRef sheet = GetSheetData(key.Sheet);
        if (!sheet)
            continue;
        TileData* tile = sheet->FindTile(key.TileCol, key.TileRow);
        if (!tile)
            continue;
        // The lock is held from the flag check through the write, so no change can fall between
        // writing the cells and clearing the flag.
        std::lock_guard<std::mutex> tileLock(tile->Mutex);
        // SaveSheetTiles may already have written this tile after the set was swapped out.
        if (!tile->Modified)
            continue;
        if (SaveTile(TilePath(key.Sheet, key.TileCol, key.TileRow), tile->Cells)) {
            tile->Modified = false;
            continue;
        }
        // Its cells exist only in memory: keep it for the next save.
        allSaved = false;
        std::lock_guard<std::mutex> lock(m_modifiedMutex);
        m_modified.insert(key);
    }
    return allSaved;
}

// Goes by the tiles' own flags, not by the modified set, so it also finds changes a running
// visitor has marked but not yet handed over. It takes the sheet by reference and leaves the sheet
// lock alone, because Connect calls it while holding that lock exclusively.
bool TileCache::SaveSheetTiles(SheetTileData& sheet)
{
    bool allSaved = true;
    for (auto& [key, tile] : sheet.Tiles()) {
        std::lock_guard<std::mutex> tileLock(tile->Mutex);
        if (!tile->Modified)
            continue;
        const ModifiedTile triple{sheet.Name, key.first, key.second};
        const bool saved = SaveTile(TilePath(sheet.Name, key.first, key.second), tile->Cells);
        std::lock_guard<std::mutex> lock(m_modifiedMutex);
        // Flag and set are updated together under both locks. On failure the key is inserted
        // again, as a SaveTiles running at the same time may have swapped it out.
        if (saved) {
            tile->Modified = false;
            m_modified.erase(triple);
        } else {
            allSaved = false;
            m_modified.insert(triple);
        }
    }
    return allSaved;
}

bool TileCache::SaveSheet(const std::string& sheet)
{
    const SheetRef data = GetSheetData(sheet);
    // A sheet that is not connected has nothing to save, which counts as success.
    return !data || SaveSheetTiles(*data);
}

// ---- Whole tiles ----

void TileCache::UpdateTile(const std::string& sheet, int64_t tileCol, int64_t tileRow, const CellGrid& grid)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data || tileCol < 0 || tileRow < 0)
        return;
    // The grid becomes the tile's cells in the tile's shape, whatever was passed.
    CellGrid cells = grid;
    // Resizing pads a small grid with blank cells and cuts a large one, since the visitors rely on
    // the full tile shape.
    cells.resize(static_cast<size_t>(data->TileHeight));
    for (auto& row : cells) {
        row.resize(static_cast<size_t>(data->TileWidth));
        for (auto& cell : row)
            ReplaceTileSeparators(cell);
    }
    TileData* tile = LoadTile(*data, tileCol, tileRow, true);
    // A tile whose file cannot be opened is replaced all the same, because the new grid supplies
    // every cell.
    if (!tile) {
        auto fresh = std::make_unique<TileData>();
        // This is a copy, not a move: AddTile may return a tile another thread registered first,
        // and the cells are then still needed for it below.
        fresh->Cells = cells;
        tile = data->AddTile(tileCol, tileRow, std::move(fresh));
    }
    std::lock_guard<std::mutex> tileLock(tile->Mutex);
    tile->Cells = std::move(cells);
    SetTileIsModified(*data, tileCol, tileRow, *tile);
}

void TileCache::GetOrLoadTile(const std::string& sheet, int64_t tileCol, int64_t tileRow, CellGrid& out)
{
    // For an unknown sheet out keeps its old content; a tile that cannot be loaded is shown as
    // blank without being registered.
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    TileData* tile = LoadTile(*data, tileCol, tileRow, true);
    if (!tile) {
        out = MakeBlankTile(data->TileWidth, data->TileHeight);
        return;
    }
    std::lock_guard<std::mutex> tileLock(tile->Mutex);
    out = tile->Cells;
}

void TileCache::GetOrLoadTiles(const std::string& sheet, const std::vector<std::pair<int64_t, int64_t>>& tiles,
                               std::vector<CellGrid>& out)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    out.clear();
    out.reserve(tiles.size());
    // Each request adds exactly one grid, so out[i] belongs to tiles[i] even when a tile could not
    // be loaded.
    for (const auto& [tileCol, tileRow] : tiles) {
        TileData* tile = LoadTile(*data, tileCol, tileRow, true);
        if (!tile) {
            out.push_back(MakeBlankTile(data->TileWidth, data->TileHeight));
            continue;
        }
        std::lock_guard<std::mutex> tileLock(tile->Mutex);
        out.push_back(tile->Cells);
    }
}

// ---- Removed and renamed sheets ----

void TileCache::RemoveSheet(const std::string& sheet)
{
    {
        // The lock ends with this block. Without a thread pool the follow-up runs inside
        // QueueFollowUp and takes the sheet lock itself, which would deadlock if it were still
        // held here.
        std::unique_lock<std::shared_mutex> lock(m_sheetLock);
        m_sheets.erase(sheet);
    }
    QueueFollowUp("removal", [this, sheet] {
        if (Links.SheetLinkDelete)
            RewriteSheets(sheet, [link = Links.SheetLinkDelete, &sheet](const std::string& cell) {
                return link(cell, sheet);
            });
        if (Links.SyncDeleteSheet)
            Links.SyncDeleteSheet(sheet);
    });
}

void TileCache::RenameSheet(const std::string& oldName, const std::string& newName)
{
    if (oldName == newName)
        return;
    if (!SheetFiles::IsSafeName(newName)) {
        std::printf("TileCache::RenameSheet - Refused the new name \"%s\"\n", newName.c_str());
        return;
    }
    {
        std::unique_lock<std::shared_mutex> lock(m_sheetLock);
        const auto it = m_sheets.find(oldName);
        if (it != m_sheets.end()) {
            std::unique_ptr<SheetTileData> data = std::move(it->second);
            m_sheets.erase(it);
            // Tile paths and modified keys are built from the name inside the data, so it has to
            // change along with the map key.
            data->Name = newName;
            m_sheets[newName] = std::move(data);
        }
    }
    // SaveTiles finds sheets by the name in the key, so entries under the old name would be
    // dropped as unknown. They are collected first and added afterwards, because inserting while
    // iterating could invalidate the iterator.
    ModifiedTileSet moved;
    {
        std::lock_guard<std::mutex> lock(m_modifiedMutex);
        for (auto it = m_modified.begin(); it != m_modified.end();) {
            if (it->Sheet != oldName) {
                ++it;
                continue;
            }
            moved.insert(ModifiedTile{newName, it->TileCol, it->TileRow});
            it = m_modified.erase(it);
        }
    }
    AddToModifiedTiles(moved);
    QueueFollowUp("renaming", [this, oldName, newName] {
        if (Links.SyncRenameSheet)
            Links.SyncRenameSheet(oldName, newName);
        // The renamed sheet's own references that name it follow too.
        if (Links.SheetLinkRename)
            RewriteSheets("", [link = Links.SheetLinkRename, &oldName, &newName](const std::string& cell) {
                return link(cell, oldName, newName);
            });
    });
}

// Copies the names so that the lock is gone before the sheets are rewritten; ModifyAllTiles takes
// it again for each one. An empty skipSheet skips nothing.
std::vector<std::string> TileCache::ConnectedSheets(const std::string& skipSheet)
{
    std::vector<std::string> names;
    std::shared_lock<std::shared_mutex> lock(m_sheetLock);
    for (const auto& [name, data] : m_sheets)
        if (skipSheet.empty() || name != skipSheet)
            names.push_back(name);
    return names;
}

void TileCache::RewriteSheets(const std::string& skipSheet,
                              const std::function<std::string(const std::string&)>& rewrite)
{
    for (const std::string& name : ConnectedSheets(skipSheet)) {
        // ModifyAllTiles creates its start tile if there is none, so a sheet without tiles would
        // gain a blank one marked as modified.
        if (GetTileDim(name).first <= 0)
            continue;
        // The empty action name gives the run a private flag, so AbortAction cannot leave the
        // references half rewritten.
        ModifyAllTiles(name, 0, 0, [&rewrite](std::string& cell, int64_t, int64_t) { cell = rewrite(cell); }, "");
    }
}

// Runs work on the pool's ordered thread, or at once on the caller's thread when there is no pool.
// The gate counts jobs as queued and as running: the destructor waits for the running ones only,
// WaitForFollowUps for both.
void TileCache::QueueFollowUp(const char* what, std::function<void()> work)
{
    // The sheets are rewritten one after another on the ordered thread: a
    // follow-up that waited there for worker jobs could wait forever when the
    // pool stops with those jobs still queued, and the pool's join with it.
    auto followUp = [gate = m_followUps, what, work = std::move(work)] {
        {
            std::lock_guard<std::mutex> lock(gate->Mutex);
            if (gate->Closed)
                return;
            ++gate->Running;
        }
        // Leaving through a destructor lowers the count even when work throws; otherwise the
        // store's destructor would wait forever.
        struct Leave {
            FollowUpGate& gate;
            ~Leave()
            {
                std::lock_guard<std::mutex> lock(gate.Mutex);
                --gate.Running;
                gate.Done.notify_all();
            }
        } leave{*gate};
        try {
            work();
        } catch (const std::exception& error) {
            std::printf("TileCache - The follow-up of a sheet %s failed: %s\n", what, error.what());
        }
    };
    if (!TPOOL) {
        followUp();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_followUps->Mutex);
        // Counted before the push, so that WaitForFollowUps cannot see zero while the job is
        // already on its way.
        ++m_followUps->Queued;
    }
    try {
        (void)TPOOL->PushOrderedJob([followUp = std::move(followUp), gate = m_followUps] {
            followUp();
            std::lock_guard<std::mutex> lock(gate->Mutex);
            --gate->Queued;
            gate->Done.notify_all();
        });
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> lock(m_followUps->Mutex);
        --m_followUps->Queued;
        std::printf("TileCache - %s\n", error.what());
    }
}

// Must not be called from inside a follow-up, which would wait for its own running count to fall
// to 0.
void TileCache::WaitForFollowUps()
{
    std::unique_lock<std::mutex> lock(m_followUps->Mutex);
    m_followUps->Done.wait(lock, [this] { return m_followUps->Queued == 0 && m_followUps->Running == 0; });
}

// ---- Named actions ----

std::atomic<bool>* TileCache::AddAction(const std::string& name)
{
    // An unnamed run gets a flag of its own that no other run shares; RemoveAction deletes it.
    if (name.empty())
        return new std::atomic<bool>(true);
    std::lock_guard<std::mutex> lock(m_actionMutex);
    auto& flag = m_actions[name];
    if (!flag)
        flag = std::make_unique<ActionFlag>();
    // Runs with the same name share one flag, so one AbortAction stops them all. The flag is held
    // by unique_ptr, so its address stays the same when the map grows.
    ++flag->Users;
    return &flag->Running;
}

void TileCache::AbortAction(const std::string& name)
{
    if (name.empty())
        return;
    std::lock_guard<std::mutex> lock(m_actionMutex);
    const auto it = m_actions.find(name);
    if (it != m_actions.end())
        it->second->Running = false;
}

// Must be called once for each AddAction, with the same name. An empty name means that flag is
// owned by the caller and is deleted here; a named flag belongs to the map, and only its user
// count goes down.
void TileCache::RemoveAction(const std::string& name, std::atomic<bool>* flag)
{
    if (name.empty()) {
        delete flag;
        return;
    }
    std::lock_guard<std::mutex> lock(m_actionMutex);
    const auto it = m_actions.find(name);
    // The flag lives until the last run of that name has ended.
    if (it != m_actions.end() && --it->second->Users <= 0)
        m_actions.erase(it);
}

// Null while there is no sheet manager, so callers have to check.
TileCache* TCACHE()
{
    SheetManager* sheets = SMGR();
    return sheets ? &sheets->Tiles() : nullptr;
}

} // namespace Blocks
