// The tile store's tiles and tile files, connected sheets, saving, the named
// actions that long changes poll, and the follow-ups of removed and renamed
// sheets.
#include "sheets/tiles/TileCache.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/SharedWork.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

constexpr char kCellSeparator = 0x14;
constexpr char kRowSeparator = 0x11;
constexpr std::string_view kTileReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Tile separators are found sixteen bytes at a time (a sheet's tiles hold a
// million cells): the bits of the separators among the 16 bytes at p.
#if defined(__SSE2__)
unsigned TileSeparatorBits(const char* p)
{
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i cells = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(kCellSeparator));
    const __m128i rows = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(kRowSeparator));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(cells, rows)));
}
#endif

bool IsTileSeparator(char c) { return c == kCellSeparator || c == kRowSeparator; }

// Calls found(position) for every separator of [p, end) in order, until it
// returns false.
template <class Found>
void ForEachTileSeparator(const char* p, const char* end, Found&& found)
{
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16)
        for (unsigned bits = TileSeparatorBits(p); bits != 0; bits &= bits - 1)
            if (!found(p + std::countr_zero(bits)))
                return;
#endif
    for (; p != end; ++p)
        if (IsTileSeparator(*p) && !found(p))
            return;
}

// Whether a cell holds a separator byte. Most cells are short: sixteen or
// eight bytes are tested at once, the last block overlapping the one before
// it rather than testing the rest byte by byte.
bool HasTileSeparator(const std::string& cell)
{
    const char* p = cell.data();
    const size_t size = cell.size();
#if defined(__SSE2__)
    if (size >= 16) {
        for (size_t at = 0; at + 16 <= size; at += 16)
            if (TileSeparatorBits(p + at) != 0)
                return true;
        return TileSeparatorBits(p + size - 16) != 0;
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; };
    const auto wordHas = [&](const char* at) {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return hasZeroByte(word ^ (kOnes * kCellSeparator)) || hasZeroByte(word ^ (kOnes * kRowSeparator));
    };
    if (size >= 8) {
        for (size_t at = 0; at + 8 <= size; at += 8)
            if (wordHas(p + at))
                return true;
        return wordHas(p + size - 8);
    }
    for (size_t at = 0; at < size; ++at)
        if (IsTileSeparator(p[at]))
            return true;
    return false;
}

// The leading base-10 integer of a part that STR_IsNum accepts; -1 otherwise
// or when it does not fit.
int64_t TileIndexOf(const std::string& part)
{
    if (!SLib::STR_IsNum(part))
        return -1;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range)
        return -1;
    if (ec != std::errc())
        return 0; // "-.5" and ".5": no integer digits before the point
    (void)end;
    return value;
}

// An entry of the worksheet folder named as a tile file, whatever stands
// there: its type (links followed, a dangling one reads as not found) and,
// for a regular file, its size.
struct TileEntry {
    fs::path File;
    fs::file_status Status;
    uint64_t Size = 0;
};

std::vector<TileEntry> TileEntriesStartingWith(const fs::path& folder, const std::string& prefix)
{
    std::vector<TileEntry> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        const std::string name = file.filename().string();
        if (file.extension() != ".tile" || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code statusError;
        TileEntry entry{file, it->status(statusError), 0};
        if (fs::is_regular_file(entry.Status))
            entry.Size = it->file_size(statusError);
        if (statusError)
            entry.Status = fs::file_status(fs::file_type::not_found);
        found.push_back(std::move(entry));
    }
    return found;
}

// One tile file of a save: where it goes, its bytes, and how far it got.
struct TileFileWrite {
    TileFileWrite(std::string path, std::string text) : Path(std::move(path)), Text(std::move(text)) {}
    std::string Path;
    std::string Text;
    std::string Temporary;
    int Fd = -1;
    bool Saved = false;
    // The system's reason when it was not saved ("No space left on device").
    std::string Error;
};

// Keeps the reason errno gives for the step that failed.
void NoteError(TileFileWrite& file)
{
    if (file.Error.empty())
        file.Error = std::strerror(errno != 0 ? errno : EIO);
}

void DropTemporary(TileFileWrite& file)
{
    if (file.Fd >= 0)
        ::close(file.Fd);
    file.Fd = -1;
    if (!file.Temporary.empty())
        ::unlink(file.Temporary.c_str());
    file.Saved = false;
}

// Writes the file's bytes into a new temporary file beside it and starts
// them on their way to the disk.
void WriteTemporary(TileFileWrite& file)
{
    file.Saved = false;
    if (file.Path.empty()) {
        file.Error = "the worksheet has no folder to save its tiles in";
        return;
    }
    if (file.Text.size() > kMaxTileBytes) {
        file.Error = "the tile would hold " + std::to_string(file.Text.size()) + " bytes, more than the " +
                     std::to_string(kMaxTileBytes) + " a tile can hold";
        return;
    }
    file.Temporary = file.Path + ".tmp";
    // Made anew: a leftover or a link planted at the name is removed, never
    // written through.
    if (::unlink(file.Temporary.c_str()) != 0 && errno != ENOENT) {
        NoteError(file);
        file.Temporary.clear();
        return;
    }
    file.Fd = ::open(file.Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.Fd < 0) {
        NoteError(file);
        file.Temporary.clear();
        return;
    }
    file.Saved = true;
    for (size_t written = 0; written < file.Text.size();) {
        const ssize_t n = ::write(file.Fd, file.Text.data() + written, file.Text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            NoteError(file);
            DropTemporary(file);
            return;
        }
        written += static_cast<size_t>(n);
    }
    ::sync_file_range(file.Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Waits until the temporary file is on the disk and closes it.
void FlushTemporary(TileFileWrite& file)
{
    if (!file.Saved)
        return;
    if (::fsync(file.Fd) != 0) {
        NoteError(file);
        DropTemporary(file);
        return;
    }
    const int fd = file.Fd;
    file.Fd = -1;
    if (::close(fd) != 0) {
        NoteError(file);
        DropTemporary(file);
    }
}

// A status strip that says the same words again only after a while, so that
// a failure met on every frame or by every cell of a paste does not hide
// what else it says.
void ShowStatusOnce(const std::string& text)
{
    static std::mutex mutex;
    static std::string lastText;
    static std::chrono::steady_clock::time_point lastTime;
    {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        if (text == lastText && now - lastTime < std::chrono::seconds(30))
            return;
        lastText = text;
        lastTime = now;
    }
    Engine().ShowStatus(text, 0xFF0000);
}

// An edit whose tile cannot be held is not kept: the user is told where.
void SayEditNotStored(const std::string& sheet, const std::string& why)
{
    const std::string text = "An edit of " + sheet + " could not be stored: " + why;
    Report::Error(text);
    ShowStatusOnce(text);
}

// The edits of a tile that could not be written stay in memory for the next
// save; the user is told they are not on the disk yet, and why. The saves
// that follow an edit try again and again: the same words come back to the
// status strip only after a while, so they do not hide what else it says
// (a save that failed because of them).
void ShowUnsavedEdits(const TileFileWrite& file)
{
    std::string sheet;
    int64_t column = 0, row = 0;
    TileCache::SplitTileName(fs::path(file.Path).stem().string(), sheet, column, row);
    ShowStatusOnce("The edits of " + (sheet.empty() ? std::string("a worksheet") : sheet) +
                   " could not be saved: " + file.Error);
}

// Writes each file through a temporary file beside it that is flushed to the
// disk before it is renamed over the old one, so a failed or interrupted save
// leaves either the old file or the new one, whole. The files of one call are
// written on the calling thread and idle workers at once, each started on its
// way to the disk, and then flushed at once: the disk's waits for flushes
// issued together overlap instead of adding up. Saved tells which made it.
void WriteTileFiles(std::vector<TileFileWrite>& files)
{
    ShareWork(files.size(), [&files](size_t i) { WriteTemporary(files[i]); });
    ShareWork(files.size(), [&files](size_t i) { FlushTemporary(files[i]); });
    // Within a save of many files the renames wait for its journal.
    FSSaveJournal* journal = FSSaveJournal::Active();
    std::vector<char> renameNow(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i)
        renameNow[i] = files[i].Saved && !(journal && journal->Stage(files[i].Path));
    // A rename over an old file frees the old file's blocks, which can wait
    // for the file system's journal (on a disk mounted with discard, for each
    // file in turn): the renames run together too, and their waits overlap.
    // Each file is renamed once and names its own path, so their order
    // changes nothing that is left.
    std::vector<char> renamedAt(files.size(), 0);
    ShareWork(files.size(), [&](size_t i) {
        if (!renameNow[i])
            return;
        if (::rename(files[i].Temporary.c_str(), files[i].Path.c_str()) != 0) {
            NoteError(files[i]);
            DropTemporary(files[i]);
            return;
        }
        renamedAt[i] = 1;
    });
    bool renamed = false;
    std::string folder;
    for (size_t i = 0; i < files.size(); ++i)
        if (renamedAt[i]) {
            renamed = true;
            folder = fs::path(files[i].Path).parent_path().string();
        }
    // The renames themselves reach the disk with the folder.
    if (renamed) {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    const TileFileWrite* first = nullptr;
    for (const TileFileWrite& file : files)
        if (!file.Saved) {
            Report::Error(PrintfText("TileCache::SaveTile - Failed to create new file: %s: %s", file.Path.c_str(),
                                     file.Error.c_str()));
            if (journal && !file.Path.empty())
                journal->Fail(file.Path + ": " + file.Error);
            first = first ? first : &file;
        }
    if (first)
        ShowUnsavedEdits(*first);
}

// The file text of a grid with a separator inside some cell, which is written
// as U+FFFD.
std::string TileTextReplacing(const CellGrid& grid, size_t width)
{
    std::string text;
    for (size_t r = 0; r < grid.size(); ++r) {
        if (r > 0)
            text += kRowSeparator;
        for (size_t c = 0; c < grid[r].size(); ++c) {
            if (c > 0)
                text += kCellSeparator;
            std::string clean = grid[r][c];
            ReplaceTileSeparators(clean);
            text += clean;
        }
        if (grid[r].size() < width)
            text.append(width - std::max<size_t>(grid[r].size(), 1), kCellSeparator);
    }
    return text;
}

// Tiles of one save written together at most: their texts are held at once.
constexpr size_t kTilesPerWrite = 64;

} // namespace

void ReplaceTileSeparators(std::string& cell)
{
    // Nearly every cell holds no separator: one scan for both bytes at once
    // leaves it untouched. Otherwise the cell is rebuilt in a single pass.
    if (!HasTileSeparator(cell))
        return;
    const char* from = cell.data();
    const char* end = from + cell.size();
    std::string clean;
    clean.reserve(cell.size() + 2 * kTileReplacement.size());
    ForEachTileSeparator(from, end, [&](const char* at) {
        clean.append(from, at);
        clean.append(kTileReplacement);
        from = at + 1;
        return true;
    });
    clean.append(from, end);
    cell.swap(clean);
}

// ---- SheetTileData ----

SheetTileData::SheetTileData(std::string name, int64_t tileWidth, int64_t tileHeight)
    : Name(std::move(name)), TileHeight(tileHeight), TileWidth(tileWidth)
{
}

TileData* SheetTileData::FindTile(int64_t tileCol, int64_t tileRow)
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const auto it = m_tiles.find({tileCol, tileRow});
    return it == m_tiles.end() ? nullptr : it->second.get();
}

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
    for (int64_t seen = HighestTileCol.load(); tileCol > seen && !HighestTileCol.compare_exchange_weak(seen, tileCol);) {
    }
    for (int64_t seen = HighestTileRow.load(); tileRow > seen && !HighestTileRow.compare_exchange_weak(seen, tileRow);) {
    }
    return registered;
}

std::pair<int64_t, int64_t> SheetTileData::GetDim() const
{
    // A cell written near the largest column can raise the index so far that
    // the extent no longer fits: it stays at the largest value.
    const auto extent = [](int64_t highest, int64_t size) {
        int64_t cells = 0;
        if (__builtin_mul_overflow(highest + 1, size, &cells))
            return std::numeric_limits<int64_t>::max();
        return cells;
    };
    return {extent(HighestTileCol.load(), TileWidth), extent(HighestTileRow.load(), TileHeight)};
}

void SheetTileData::AddFileTile(int64_t tileCol, int64_t tileRow)
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_fileTiles.emplace_back(tileCol, tileRow);
}

std::vector<std::pair<int64_t, int64_t>> SheetTileData::ExistingTiles() const
{
    std::vector<std::pair<int64_t, int64_t>> out;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        out.reserve(m_tiles.size() + m_fileTiles.size());
        out = m_fileTiles;
        for (const auto& entry : m_tiles)
            out.push_back(entry.first);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {
// Dense runs cover at most this many tiles, or this many times the tiles
// there are.
constexpr double kDenseTileFloor = 4096.0;
constexpr double kDenseTileFactor = 4.0;
} // namespace

bool SheetTileData::DenseRun(double count) const
{
    if (count <= kDenseTileFloor)
        return true;
    size_t existing = 0;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        existing = m_tiles.size() + m_fileTiles.size();
    }
    return count <= kDenseTileFactor * static_cast<double>(existing);
}

std::vector<int64_t> SheetTileData::TileLinesToVisit(int axis) const
{
    const int64_t highest = axis == 0 ? HighestTileCol.load() : HighestTileRow.load();
    std::vector<int64_t> lines;
    if (highest < 0)
        return lines;
    if (DenseRun(static_cast<double>(highest) + 1.0)) {
        lines.resize(static_cast<size_t>(highest + 1));
        std::iota(lines.begin(), lines.end(), int64_t{0});
        return lines;
    }
    for (const auto& [tileCol, tileRow] : ExistingTiles())
        lines.push_back(axis == 0 ? tileCol : tileRow);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::vector<std::pair<int64_t, int64_t>> SheetTileData::TilesInBlock(int64_t col0, int64_t row0, int64_t col1,
                                                                     int64_t row1) const
{
    std::vector<std::pair<int64_t, int64_t>> tiles;
    col0 = std::max<int64_t>(col0, 0);
    row0 = std::max<int64_t>(row0, 0);
    col1 = std::min(col1, (HighestTileCol.load() + 1) * TileWidth - 1);
    row1 = std::min(row1, (HighestTileRow.load() + 1) * TileHeight - 1);
    if (col1 < col0 || row1 < row0)
        return tiles;
    const int64_t tc0 = col0 / TileWidth, tc1 = col1 / TileWidth;
    const int64_t tr0 = row0 / TileHeight, tr1 = row1 / TileHeight;
    if (DenseRun(static_cast<double>(tc1 - tc0 + 1) * static_cast<double>(tr1 - tr0 + 1))) {
        for (int64_t tileCol = tc0; tileCol <= tc1; ++tileCol)
            for (int64_t tileRow = tr0; tileRow <= tr1; ++tileRow)
                tiles.emplace_back(tileCol, tileRow);
        return tiles;
    }
    for (const auto& [tileCol, tileRow] : ExistingTiles())
        if (tileCol >= tc0 && tileCol <= tc1 && tileRow >= tr0 && tileRow <= tr1)
            tiles.emplace_back(tileCol, tileRow);
    return tiles;
}

void SheetTileData::RefuseFileTile(int64_t tileCol, int64_t tileRow, std::string file, RefusedTile why)
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    m_refused.push_back(Refused{{tileCol, tileRow}, std::move(file), why});
    m_anyRefused = true;
}

bool SheetTileData::IsRefusedTile(int64_t tileCol, int64_t tileRow) const
{
    if (!m_anyRefused.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return std::any_of(m_refused.begin(), m_refused.end(),
                       [&](const Refused& refused) { return refused.Tile == std::pair{tileCol, tileRow}; });
}

std::vector<std::string> SheetTileData::RefusedFiles() const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    std::vector<std::string> files;
    for (const Refused& refused : m_refused)
        files.push_back(refused.File);
    return files;
}

std::vector<std::pair<std::string, RefusedTile>> SheetTileData::RefusedFileReasons() const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    std::vector<std::pair<std::string, RefusedTile>> files;
    for (const Refused& refused : m_refused)
        files.emplace_back(refused.File, refused.Why);
    return files;
}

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
    const uint64_t mixed = std::rotl(name, 17) ^ std::rotl(static_cast<uint64_t>(key.TileCol), 17) ^
                           static_cast<uint64_t>(key.TileRow);
    return static_cast<size_t>(mixed % 4294967291ULL);
}

// ---- Construction, folder, sheets ----

TileCache::TileCache(std::string folder) : m_folder(std::move(folder)) {}

TileCache::~TileCache()
{
    // An edit asked to be saved is written before the store goes.
    StopSaver();
    // A follow-up still queued when the store goes (a stopped pool never runs
    // it) finds the gate closed; one already running is waited for.
    {
        std::unique_lock<std::mutex> lock(m_followUps->Mutex);
        m_followUps->Closed = true;
        m_followUps->Done.wait(lock, [this] { return m_followUps->Running == 0; });
    }
    Clear();
}

void TileCache::Init(const std::string& folder)
{
    if (folder == m_folder)
        return;
    // A save running writes into the folder it started with.
    std::lock_guard<std::mutex> save(m_saveMutex);
    std::unique_lock<std::shared_mutex> lock(m_sheetLock);
    m_sheets.clear();
    m_folder = folder;
}

void TileCache::Clear()
{
    std::lock_guard<std::mutex> save(m_saveMutex);
    std::unique_lock<std::shared_mutex> lock(m_sheetLock);
    m_sheets.clear();
}

TileCache::SheetRef TileCache::GetSheetData(const std::string& sheet)
{
    std::shared_lock<std::shared_mutex> lock(m_sheetLock);
    const auto it = m_sheets.find(sheet);
    if (it == m_sheets.end())
        return {};
    return SheetRef(std::move(lock), it->second.get());
}

bool TileCache::Connect(const std::string& sheet, int64_t tileWidth, int64_t tileHeight)
{
    // A name with "/" or ".." would put its tile files outside the folder.
    if (!SheetFiles::IsSafeName(sheet) || !WorkSConfig::TileSizeFits(tileWidth, tileHeight)) {
        Report::Warning(PrintfText("TileCache::Connect - Refused sheet \"%s\" with tiles of %lld x %lld", sheet.c_str(), static_cast<long long>(tileWidth), static_cast<long long>(tileHeight)));
        return false;
    }
    std::lock_guard<std::mutex> save(m_saveMutex);
    std::unique_lock<std::shared_mutex> lock(m_sheetLock);
    const auto it = m_sheets.find(sheet);
    if (it != m_sheets.end()) {
        SheetTileData& old = *it->second;
        if (old.TileWidth == tileWidth && old.TileHeight == tileHeight)
            return true;
        // Its unsaved cells go to its files (in the size they were read with)
        // before its tiles are dropped; when that fails they stay in memory.
        if (!SaveSheetTiles(old)) {
            Report::Error(PrintfText("TileCache::Connect - Kept \"%s\" with its old tile size: unsaved tiles could not be "
                        "written", sheet.c_str()));
            return false;
        }
        m_sheets.erase(it);
    }
    auto data = std::make_unique<SheetTileData>(sheet, tileWidth, tileHeight);
    for (const auto& [file, status, size] : TileEntriesStartingWith(m_folder, sheet)) {
        std::string name;
        int64_t tileCol = -1;
        int64_t tileRow = -1;
        SplitTileName(file.stem().string(), name, tileCol, tileRow);
        if (name != sheet || tileCol < 0 || tileRow < 0)
            continue;
        // A tile whose cells all lie past the columns or rows a worksheet
        // has is none of the sheet's: its name alone would declare an extent
        // that every walk over the sheet crosses.
        const bool pastColumns = tileCol > (WorkSConfig::kMaxColumns - 1) / tileWidth;
        if (pastColumns || tileRow > (WorkSConfig::kMaxRows - 1) / tileHeight) {
            Report::Warning(PrintfText("TileCache::Connect - Refused tile file %s: its cells lie past the %lld %s a "
                                       "worksheet has",
                                       file.string().c_str(),
                                       static_cast<long long>(pastColumns ? WorkSConfig::kMaxColumns
                                                                          : WorkSConfig::kMaxRows),
                                       pastColumns ? "columns" : "rows"));
            data->RefuseFileTile(tileCol, tileRow, file.filename().string());
            continue;
        }
        // What stands at a tile's name and cannot be read as one is said
        // where the open says how it went, not once a frame by every read
        // that finds it; its cells are none of the sheet's.
        if (!fs::is_regular_file(status) || size > kMaxTileBytes) {
            const bool isFile = fs::is_regular_file(status);
            const std::string why = isFile ? "it holds " + std::to_string(size) + " bytes, more than the " +
                                                 std::to_string(kMaxTileBytes) + " a tile can hold"
                                    : fs::is_directory(status) ? "it is a folder"
                                                               : "it is no regular file";
            Report::Warning(
                PrintfText("TileCache::Connect - Refused tile file %s: %s", file.string().c_str(), why.c_str()));
            data->RefuseFileTile(tileCol, tileRow, file.filename().string(),
                                 isFile ? RefusedTile::TooLarge : RefusedTile::NotAFile);
            continue;
        }
        data->AddFileTile(tileCol, tileRow);
        if (tileCol > data->HighestTileCol.load())
            data->HighestTileCol = tileCol;
        if (tileRow > data->HighestTileRow.load())
            data->HighestTileRow = tileRow;
    }
    m_sheets[sheet] = std::move(data);
    return true;
}

std::vector<std::string> TileCache::RefusedTileFiles(const std::string& sheet)
{
    const SheetRef data = GetSheetData(sheet);
    return data ? data->RefusedFiles() : std::vector<std::string>{};
}

std::vector<std::pair<std::string, RefusedTile>> TileCache::RefusedTileReasons(const std::string& sheet)
{
    const SheetRef data = GetSheetData(sheet);
    return data ? data->RefusedFileReasons() : std::vector<std::pair<std::string, RefusedTile>>{};
}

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

void TileCache::SplitTileName(const std::string& name, std::string& sheet, int64_t& tileCol, int64_t& tileRow)
{
    sheet.clear();
    const size_t last = name.rfind('_');
    if (last == std::string::npos || last == 0)
        return;
    const size_t before = name.rfind('_', last - 1);
    if (before == std::string::npos)
        return;
    sheet = name.substr(0, before);
    tileCol = TileIndexOf(name.substr(before + 1, last - before - 1));
    tileRow = TileIndexOf(name.substr(last + 1));
}

CellGrid TileCache::MakeBlankTile(int64_t tileWidth, int64_t tileHeight)
{
    return CellGrid(static_cast<size_t>(std::max<int64_t>(tileHeight, 0)),
                    std::vector<std::string>(static_cast<size_t>(std::max<int64_t>(tileWidth, 0))));
}

CellGrid TileCache::MakeEmptyRows(int64_t tileHeight) { return CellGrid(static_cast<size_t>(std::max<int64_t>(tileHeight, 0))); }

const std::string& TileData::EmptyCell()
{
    static const std::string empty;
    return empty;
}

void TileData::TrimRows()
{
    for (std::vector<std::string>& line : Cells) {
        size_t end = line.size();
        while (end > 0 && line[end - 1].empty())
            --end;
        line.resize(end);
        if (end * 2 < line.capacity())
            line.shrink_to_fit();
    }
}

CellGrid TileData::Grid(size_t width) const
{
    CellGrid grid = Cells;
    for (std::vector<std::string>& row : grid)
        row.resize(width);
    return grid;
}

std::string TileCache::TilePath(const std::string& sheet, int64_t tileCol, int64_t tileRow) const
{
    if (!SheetFiles::IsSafeName(sheet))
        return {};
    return (fs::path(m_folder) / (MakeTileName(sheet, tileCol, tileRow) + ".tile")).string();
}

namespace {

// The rows of a tile file: cells past the width and rows past the height are
// dropped, and a row ends with its last cell that holds something; padded,
// each row is filled to the width and the grid to the height.
CellGrid ReadRows(const char* bytes, size_t size, int64_t columns, int64_t rows, bool padded)
{
    const size_t width = static_cast<size_t>(std::max<int64_t>(columns, 0));
    const size_t height = static_cast<size_t>(std::max<int64_t>(rows, 0));
    CellGrid grid;
    grid.reserve(height);
    if (height == 0)
        return grid;
    // A row's cells are found first and made once its end is known, each
    // from its bytes in one step, in a row given its size at once: up to
    // its last cell that holds something, or the width when padded. An
    // empty row makes no cell.
    thread_local std::vector<std::string_view> found;
    found.clear();
    bool stopped = false;
    const auto endRow = [&] {
        size_t end = found.size();
        while (end > 0 && found[end - 1].empty())
            --end;
        std::vector<std::string>& row = grid.emplace_back();
        row.reserve(padded ? width : end);
        for (size_t k = 0; k < end; ++k)
            row.emplace_back(found[k]);
        if (padded)
            row.resize(width);
        found.clear();
    };
    const char* cellStart = bytes;
    ForEachTileSeparator(bytes, bytes + size, [&](const char* at) {
        if (found.size() < width)
            found.emplace_back(cellStart, static_cast<size_t>(at - cellStart));
        cellStart = at + 1;
        if (*at != kRowSeparator)
            return true;
        endRow();
        // The rows past the height are dropped.
        stopped = grid.size() == height;
        return !stopped;
    });
    if (!stopped) {
        if (found.size() < width && cellStart <= bytes + size)
            found.emplace_back(cellStart, static_cast<size_t>(bytes + size - cellStart));
        endRow();
    }
    grid.resize(height, padded ? std::vector<std::string>(width) : std::vector<std::string>());
    return grid;
}

} // namespace

CellGrid TileCache::ReadTileText(const char* bytes, size_t size, int64_t columns, int64_t rows)
{
    return ReadRows(bytes, size, columns, rows, true);
}

CellGrid TileCache::ReadTileRows(const char* bytes, size_t size, int64_t columns, int64_t rows)
{
    return ReadRows(bytes, size, columns, rows, false);
}

std::string TileCache::TileText(const CellGrid& grid, size_t width)
{
    // The size without replacements first, so the text is written into place
    // in one pass; the rare tile with a separator inside a cell is written
    // again cell by cell.
    size_t size = grid.empty() ? 0 : grid.size() - 1;
    for (const auto& row : grid) {
        const size_t cells = std::max(row.size(), width);
        size += cells == 0 ? 0 : cells - 1;
        for (const std::string& cell : row)
            size += cell.size();
    }
    std::string text(size, '\0');
    char* out = text.data();
    for (size_t r = 0; r < grid.size(); ++r) {
        if (r > 0)
            *out++ = kRowSeparator;
        const auto& row = grid[r];
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                *out++ = kCellSeparator;
            const std::string& cell = row[c];
            if (HasTileSeparator(cell))
                return TileTextReplacing(grid, width);
            out = std::copy(cell.begin(), cell.end(), out);
        }
        if (row.size() < width)
            out = std::fill_n(out, width - std::max<size_t>(row.size(), 1), kCellSeparator);
    }
    return text;
}

bool TileCache::SaveTile(const std::string& path, const CellGrid& grid)
{
    std::vector<TileFileWrite> one;
    one.emplace_back(path, TileText(grid));
    WriteTileFiles(one);
    return one.front().Saved;
}

TileData* TileCache::LoadTile(SheetTileData& sheet, int64_t tileCol, int64_t tileRow, bool create, bool forWrite)
{
    if (TileData* tile = sheet.FindTile(tileCol, tileRow))
        return tile;
    if (tileCol < 0 || tileRow < 0)
        return nullptr;
    if (sheet.IsRefusedTile(tileCol, tileRow)) {
        // A write there would be lost with the tile it cannot be stored in.
        if (create && forWrite)
            SayEditNotStored(sheet.Name, MakeTileName(sheet.Name, tileCol, tileRow) + ".tile was left unread when "
                                         "the project opened");
        return nullptr;
    }
    const std::string path = TilePath(sheet.Name, tileCol, tileRow);
    if (!path.empty()) {
        // Non-blocking: a pipe planted at the name must not hang the load.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        std::error_code ec;
        // No file (and no link left dangling at its name): a new tile.
        const bool missing = fd < 0 && errno == ENOENT && !fs::exists(fs::symlink_status(path, ec));
        if (!missing) {
            // Byte for byte: a first cell may start with a byte-order mark.
            std::string bytes;
            struct stat status {};
            // Larger than a tile can be (grown since the sheet was connected):
            // never held whole.
            bool read = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                        static_cast<uint64_t>(status.st_size) <= kMaxTileBytes;
            if (read) {
                bytes.resize(static_cast<size_t>(status.st_size));
                size_t got = 0;
                while (read) {
                    if (got == kMaxTileBytes + 1) {
                        read = false;
                        break;
                    }
                    if (got == bytes.size())
                        bytes.resize(std::min<size_t>(bytes.size() + 4096, kMaxTileBytes + 1)); // the file grew since
                    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        read = false;
                    if (n <= 0)
                        break;
                    got += static_cast<size_t>(n);
                }
                bytes.resize(got);
            }
            if (fd >= 0)
                ::close(fd);
            if (!read) {
                Report::Error("ERROR: TileCache::LoadTile failed to open file. ");
                if (create && forWrite)
                    SayEditNotStored(sheet.Name, fs::path(path).filename().string() + " cannot be read as a tile");
                return nullptr;
            }
            auto tile = std::make_unique<TileData>();
            // A tile whose cells were all empty at 1 x 1 is an empty file.
            tile->Cells = bytes.empty() ? MakeEmptyRows(sheet.TileHeight)
                                        : ReadTileRows(bytes.data(), bytes.size(), sheet.TileWidth, sheet.TileHeight);
            return sheet.AddTile(tileCol, tileRow, std::move(tile));
        }
    }
    if (!create)
        return nullptr;
    auto tile = std::make_unique<TileData>();
    tile->Cells = MakeEmptyRows(sheet.TileHeight);
    return sheet.AddTile(tileCol, tileRow, std::move(tile));
}

std::vector<TileData*> TileCache::LoadTiles(SheetTileData& sheet, const std::vector<std::pair<int64_t, int64_t>>& tiles,
                                            bool create)
{
    std::vector<TileData*> loaded(tiles.size(), nullptr);
    ShareWork(tiles.size(), [&](size_t i) { loaded[i] = LoadTile(sheet, tiles[i].first, tiles[i].second, create); });
    return loaded;
}

// ---- Modified tiles and saving ----

void TileCache::AddToModifiedTiles(const ModifiedTileSet& tiles)
{
    std::lock_guard<std::mutex> lock(m_modifiedMutex);
    m_modified.insert(tiles.begin(), tiles.end());
}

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

bool TileCache::SaveTiles()
{
    std::lock_guard<std::mutex> save(m_saveMutex);
    ModifiedTileSet pending;
    {
        std::lock_guard<std::mutex> lock(m_modifiedMutex);
        pending.swap(m_modified);
    }
    bool allSaved = true;
    std::vector<ModifiedTile> keys;
    std::vector<TileFileWrite> files;
    // Its cells exist only in memory: kept for the next save.
    auto keep = [this](const ModifiedTile& key) {
        if (const SheetRef sheet = GetSheetData(key.Sheet))
            if (TileData* tile = sheet->FindTile(key.TileCol, key.TileRow)) {
                std::lock_guard<std::mutex> tileLock(tile->Mutex);
                SetTileIsModified(*sheet, key.TileCol, key.TileRow, *tile);
            }
    };
    auto write = [&] {
        WriteTileFiles(files);
        std::vector<ModifiedTile> staged;
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].Saved) {
                staged.push_back(keys[i]);
                continue;
            }
            allSaved = false;
            keep(keys[i]);
        }
        // A save of many files that replaces nothing leaves these unsaved too.
        if (FSSaveJournal* journal = FSSaveJournal::Active(); journal && !staged.empty())
            journal->OnRollback([keep, staged] {
                for (const ModifiedTile& key : staged)
                    keep(key);
            });
        keys.clear();
        files.clear();
    };
    // The texts of a batch are made on the calling thread and idle workers at once.
    std::vector<ModifiedTile> batch;
    std::vector<std::string> texts;
    std::vector<char> taken;
    auto take = [&] {
        texts.assign(batch.size(), std::string());
        taken.assign(batch.size(), 0);
        ShareWork(batch.size(), [&](size_t i) {
            const ModifiedTile& key = batch[i];
            const SheetRef sheet = GetSheetData(key.Sheet);
            if (!sheet)
                return;
            TileData* tile = sheet->FindTile(key.TileCol, key.TileRow);
            if (!tile)
                return;
            std::lock_guard<std::mutex> tileLock(tile->Mutex);
            if (!tile->Modified)
                return;
            // Cleared with the text taken: a write after this marks it again.
            tile->Modified = false;
            texts[i] = TileText(tile->Cells, static_cast<size_t>(sheet->TileWidth));
            taken[i] = 1;
        });
        for (size_t i = 0; i < batch.size(); ++i) {
            if (!taken[i])
                continue;
            keys.push_back(batch[i]);
            files.emplace_back(TilePath(batch[i].Sheet, batch[i].TileCol, batch[i].TileRow), std::move(texts[i]));
        }
        batch.clear();
        write();
    };
    for (const ModifiedTile& key : pending) {
        batch.push_back(key);
        if (batch.size() == kTilesPerWrite)
            take();
    }
    take();
    return allSaved;
}

bool TileCache::SaveSheetTiles(SheetTileData& sheet)
{
    bool allSaved = true;
    std::vector<std::pair<std::pair<int64_t, int64_t>, TileData*>> tiles;
    std::vector<TileFileWrite> files;
    auto write = [&] {
        WriteTileFiles(files);
        for (size_t i = 0; i < files.size(); ++i) {
            const auto& [key, tile] = tiles[i];
            const ModifiedTile triple{sheet.Name, key.first, key.second};
            if (files[i].Saved) {
                std::lock_guard<std::mutex> lock(m_modifiedMutex);
                if (!tile->Modified)
                    m_modified.erase(triple);
                continue;
            }
            allSaved = false;
            std::lock_guard<std::mutex> tileLock(tile->Mutex);
            SetTileIsModified(sheet, key.first, key.second, *tile);
        }
        tiles.clear();
        files.clear();
    };
    const auto all = sheet.Tiles();
    std::vector<std::string> texts;
    std::vector<char> taken;
    for (size_t first = 0; first < all.size(); first += kTilesPerWrite) {
        const size_t count = std::min(kTilesPerWrite, all.size() - first);
        texts.assign(count, std::string());
        taken.assign(count, 0);
        ShareWork(count, [&](size_t i) {
            TileData& tile = *all[first + i].second;
            std::lock_guard<std::mutex> tileLock(tile.Mutex);
            if (!tile.Modified)
                return;
            tile.Modified = false;
            texts[i] = TileText(tile.Cells, static_cast<size_t>(sheet.TileWidth));
            taken[i] = 1;
        });
        for (size_t i = 0; i < count; ++i) {
            if (!taken[i])
                continue;
            const auto& entry = all[first + i];
            tiles.push_back(entry);
            files.emplace_back(TilePath(sheet.Name, entry.first.first, entry.first.second), std::move(texts[i]));
        }
        write();
    }
    return allSaved;
}

void TileCache::RequestSave()
{
    {
        std::lock_guard<std::mutex> lock(m_saverMutex);
        if (!m_saverStop) {
            m_saveAsked = true;
            if (!m_saver.joinable()) {
                try {
                    m_saver = std::thread([this] { SaverLoop(); });
                } catch (const std::system_error&) {
                    // No thread to be had: the save is written here rather than lost.
                    m_saveAsked = false;
                }
            }
            if (m_saveAsked) {
                m_saverWake.notify_one();
                return;
            }
        }
    }
    SaveTiles();
}

void TileCache::SaverLoop()
{
    std::unique_lock<std::mutex> lock(m_saverMutex);
    for (;;) {
        m_saverWake.wait(lock, [this] { return m_saveAsked || m_saverStop; });
        if (!m_saveAsked)
            break;
        m_saveAsked = false;
        m_saveRunning = true;
        const std::function<void()> hook = m_beforeBackgroundSave;
        lock.unlock();
        if (hook)
            hook();
        try {
            // A failed tile stays modified; the next save (or the flush of a
            // save, a close or a quit) tries it again and reports it.
            if (!SaveTiles())
                Report::Warning("TileCache - Some tiles could not be written; they stay unsaved");
        } catch (const std::exception& error) {
            Report::Error(PrintfText("TileCache - The background save failed: %s", error.what()));
        }
        lock.lock();
        m_saveRunning = false;
        if (!m_saveAsked)
            m_saverIdle.notify_all();
    }
}

void TileCache::StopSaver()
{
    {
        std::lock_guard<std::mutex> lock(m_saverMutex);
        m_saverStop = true;
    }
    m_saverWake.notify_one();
    // The saver ends after the save still asked for.
    if (m_saver.joinable())
        m_saver.join();
}

void TileCache::WaitForSaver()
{
    std::unique_lock<std::mutex> lock(m_saverMutex);
    m_saverIdle.wait(lock, [this] { return !m_saveAsked && !m_saveRunning; });
}

bool TileCache::FlushTiles()
{
    WaitForSaver();
    return SaveTiles();
}

bool TileCache::SaverBusy()
{
    std::lock_guard<std::mutex> lock(m_saverMutex);
    return m_saveAsked || m_saveRunning;
}

void TileCache::SetBeforeBackgroundSave(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_saverMutex);
    m_beforeBackgroundSave = std::move(hook);
}

bool TileCache::SaveSheet(const std::string& sheet)
{
    std::lock_guard<std::mutex> save(m_saveMutex);
    const SheetRef data = GetSheetData(sheet);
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
    cells.resize(static_cast<size_t>(data->TileHeight));
    for (auto& row : cells) {
        row.resize(static_cast<size_t>(data->TileWidth));
        for (auto& cell : row)
            ReplaceTileSeparators(cell);
    }
    TileData* tile = LoadTile(*data, tileCol, tileRow, true);
    if (!tile) {
        auto fresh = std::make_unique<TileData>();
        fresh->Cells = cells;
        tile = data->AddTile(tileCol, tileRow, std::move(fresh));
    }
    std::lock_guard<std::mutex> tileLock(tile->Mutex);
    tile->Cells = std::move(cells);
    SetTileIsModified(*data, tileCol, tileRow, *tile);
}

void TileCache::GetOrLoadTile(const std::string& sheet, int64_t tileCol, int64_t tileRow, CellGrid& out)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    // A read: a tile that cannot be read shows blank, with no word of an edit.
    TileData* tile = LoadTile(*data, tileCol, tileRow, true, false);
    if (!tile) {
        out = MakeBlankTile(data->TileWidth, data->TileHeight);
        return;
    }
    std::lock_guard<std::mutex> tileLock(tile->Mutex);
    out = tile->Grid(static_cast<size_t>(data->TileWidth));
}

void TileCache::GetOrLoadTiles(const std::string& sheet, const std::vector<std::pair<int64_t, int64_t>>& tiles,
                               std::vector<CellGrid>& out)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    out.clear();
    out.reserve(tiles.size());
    for (const auto& [tileCol, tileRow] : tiles) {
        TileData* tile = LoadTile(*data, tileCol, tileRow, true, false);
        if (!tile) {
            out.push_back(MakeBlankTile(data->TileWidth, data->TileHeight));
            continue;
        }
        std::lock_guard<std::mutex> tileLock(tile->Mutex);
        out.push_back(tile->Grid(static_cast<size_t>(data->TileWidth)));
    }
}

// ---- Removed and renamed sheets ----

void TileCache::RemoveSheet(const std::string& sheet)
{
    {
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
        Report::Warning(PrintfText("TileCache::RenameSheet - Refused the new name \"%s\"", newName.c_str()));
        return;
    }
    {
        std::unique_lock<std::shared_mutex> lock(m_sheetLock);
        const auto it = m_sheets.find(oldName);
        if (it != m_sheets.end()) {
            std::unique_ptr<SheetTileData> data = std::move(it->second);
            m_sheets.erase(it);
            data->Name = newName;
            m_sheets[newName] = std::move(data);
        }
    }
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
        // The renamed sheet's own references that name it follow too: left
        // on the old name they would name a sheet that no longer exists and
        // read #REF! (kept so on purpose;
        // TileSheetTest.RenameMovesPendingSavesAndRewritesOtherSheets).
        if (Links.SheetLinkRename)
            RewriteSheets("", [link = Links.SheetLinkRename, &oldName, &newName](const std::string& cell) {
                return link(cell, oldName, newName);
            });
    });
}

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
        if (GetTileDim(name).first <= 0)
            continue;
        ModifyExistingTiles(name, [&rewrite](std::string& cell, int64_t, int64_t) { cell = rewrite(cell); });
    }
}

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
            Report::Error(PrintfText("TileCache - The follow-up of a sheet %s failed: %s", what, error.what()));
        }
    };
    if (!TPOOL) {
        followUp();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_followUps->Mutex);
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
        Report::Warning(PrintfText("TileCache - %s", error.what()));
    }
}

void TileCache::WaitForFollowUps()
{
    std::unique_lock<std::mutex> lock(m_followUps->Mutex);
    m_followUps->Done.wait(lock, [this] { return m_followUps->Queued == 0 && m_followUps->Running == 0; });
}

// ---- Named actions ----

std::atomic<bool>* TileCache::AddAction(const std::string& name)
{
    if (name.empty())
        return new std::atomic<bool>(true);
    std::lock_guard<std::mutex> lock(m_actionMutex);
    auto& flag = m_actions[name];
    if (!flag)
        flag = std::make_unique<ActionFlag>();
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

TileCache* TCACHE() { return Engine().Tiles(); }

} // namespace Blocks
