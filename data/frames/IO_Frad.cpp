// IO_Frad connection: opening a data sheet's dataframe files, the column
// layout, view-to-stored row mapping, column ranges and temporary copies.
#include "data/frames/IO_Frad.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_FileSystem.h"
#include "data/values/ColumnTypes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The delegated values are placeholders that the hub's fields replace at once. The engine is
// switched on each file here because the files were already constructed, and before Connect opens
// one.
IO_Frad::IO_Frad() : IO_Frad(std::string(), true, 20)
{
    FradHubFields hub = FradSeams::HubFields();
    Folder = hub.DataframeFolder;
    FilterListMaxLen = hub.FilterListTextLength;
    for (AppCore::FileEngine* file : {&TileFile, &SortFile, &SortBackupFile, &FilterFile, &MintFile})
        file->SetEngine(hub.MappedFiles);
}

// Opens nothing; Folder only says where Connect will look.
IO_Frad::IO_Frad(const std::string& folder, bool mapped, uint32_t filterListTextLength)
    : TileFile(mapped), SortFile(mapped), SortBackupFile(mapped), FilterFile(mapped), MintFile(mapped),
      Folder(folder), FilterListMaxLen(filterListTextLength)
{
    DefaultDateTimeSpec.Set("");
}

// Checks the name and the presence of the cell file only; the other files are tested when Connect
// opens them. Folder must be set beforehand.
bool IO_Frad::ValidFRAD(const FradSource* source)
{
    if (!source)
        return false;
    // Connect picks FileName by the same rule; the two must agree, or the name checked is not the
    // one opened.
    const std::string& base = source->FradName.empty() ? source->Name : source->FradName;
    // The name comes from the project's settings file: one with a separator,
    // "..", or an absolute path would read (and back up) files outside the
    // dataframe folder.
    if (!FSIsPlainFileName(base)) {
        Report::Warning(PrintfText("IO_Frad::Connect - Config of %s names dataframe files outside its folder", source->Name.c_str()));
        return false;
    }
    // With the error_code overload an unreachable folder reads as a missing file instead of
    // throwing.
    std::error_code ec;
    if (fs::is_regular_file(fs::path(Folder) / (base + ".cTile"), ec))
        return true;
    // The configuration is left as it is: the files may come back (a folder
    // not mounted yet), and the sheet's column layout is not ours to erase.
    if (source->NbRows != 0 || source->NbCols != 0 || !source->ColNames.empty())
        Report::Warning("IO_Frad::Connect - Config input dataframe info is out of sync with input files on disk!");
    return false;
}

// Runs in stages under the lock: drop the old connection, check the configuration, lay out the
// columns, open the files, then count the filtered rows. It returns nothing, so callers learn of a
// failure from the zero column count.
void IO_Frad::Connect(const FradSource* source)
{
    // This return comes before Disconnect, so a null source or one without columns leaves an
    // existing connection as it was.
    if (!source || source->NbCols == 0)
        return;
    // The mutex is not recursive. Disconnect takes no lock and may be called from here, whereas
    // Clear locks for itself and would deadlock.
    std::lock_guard<std::mutex> lock(TileMutex);
    // Every early return below leaves the reader unconnected, never a mix of
    // the previous connection and this one.
    Disconnect();
    SheetName = source->Name;
    FileName = source->FradName.empty() ? source->Name : source->FradName;
    if (!ValidFRAD(source)) {
        Disconnect();
        return;
    }
    const uint64_t cols = source->NbCols;
    // The assigns below copy exactly cols entries from each list and would run past the end of a
    // shorter one. Names and formats may be short, as they are resized instead.
    if (source->ColTypes.size() < cols || source->ColSizes.size() < cols) {
        Report::Warning(PrintfText("IO_Frad::Connect - Config of %s lists fewer column types or sizes than its %llu columns", SheetName.c_str(), static_cast<unsigned long long>(cols)));
        Disconnect();
        return;
    }
    NbRows = source->NbRows;
    NbCols = cols;
    ColNames = source->ColNames;
    ColNames.resize(cols);
    ColTypes.assign(source->ColTypes.begin(), source->ColTypes.begin() + cols);
    ColSizes.assign(source->ColSizes.begin(), source->ColSizes.begin() + cols);
    // Right for fixed-width columns; the loop below replaces the stride of text columns.
    ColStrides = ColSizes;
    ColFormats = source->ColFormat;
    SortState = source->SortDir.empty() ? 0 : source->SortDir.back();
    FilterActive = source->FilterCol.empty() ? 0 : 1;

    const fs::path folder(Folder);
    const std::string tilePath = (folder / (FileName + ".cTile")).string();
    const std::string sortPath = (folder / (FileName + ".cSort")).string();
    const fs::path tempFolder = folder / "temp";
    const std::string backupPath = (tempFolder / (FileName + ".cSort")).string();
    const std::string filterPath = (folder / (FileName + ".cFilt")).string();
    const std::string mintPath = (folder / (FileName + ".cMint")).string();

    ColOffsets.assign(cols, 0);
    ColFormats.resize(cols);
    ColDateTimeSpecs.assign(cols, IO_Datetimes::DateTimeSpec{});
    RowStride = 0;
    HasMediaCol = false;
    for (uint64_t c = 0; c < cols; ++c) {
        // A cell narrower than its type would make every read of the column
        // run into the next cell or past the file.
        const int32_t base = ColumnBaseTypeOf(ColTypes[c]);
        const bool fixed = base == BaseInt || base == BaseBigInt || base == BaseFloat || base == BaseBigFloat;
        if (ColSizes[c] < 0 || (fixed && ColSizes[c] != column_types_lookup[ColTypes[c]].Width)) {
            Report::Error(PrintfText("IO_Frad::Connect - Config of %s gives column %llu a size of %d, which its type cannot have", SheetName.c_str(), static_cast<unsigned long long>(c), ColSizes[c]));
            Disconnect();
            return;
        }
        if (IsColumnTypeId(ColTypes[c]) && column_types_lookup[ColTypes[c]].IsMedia)
            HasMediaCol = true;
        // The offset is taken before the stride is added, so it is the width of all columns to the
        // left: strides 4, 8 and 4 give offsets 0, 4 and 12 and a RowStride of 16. GetFradRange
        // multiplies it by the row count to find where the column starts.
        ColOffsets[c] = static_cast<int32_t>(RowStride);
        // A text cell holds only an offset and a length; the characters are in the mint file.
        // ColSizes keeps the configured size, so file positions must be worked out from
        // ColStrides.
        if (ColumnBaseTypeOf(ColTypes[c]) == BaseText)
            ColStrides[c] = TextOffsetWidth + TextLengthWidth;
        RowStride += ColStrides[c];
        ColDateTimeSpecs[c].Set(ColFormats[c].Code);
    }

    // Reports and disconnects on failure, so a caller only has to return. The || chains below stop
    // at the first failure and open nothing more on a reader already reset.
    auto open = [this](AppCore::FileEngine& file, const std::string& path) {
        if (file.OpenFile(path, "r", AppCore::FileContent::Binary))
            return true;
        Report::Error(PrintfText("IO_Frad failed to open file: %s", path.c_str()));
        Disconnect();
        return false;
    };
    if (!open(TileFile, tilePath) || !open(SortFile, sortPath))
        return;
    // The row count sizes whole-column copies: it must be one the cell file
    // (or, for columns without cells, the sort index) can hold.
    const uint64_t rowsHeld = RowStride > 0 ? TileFile.GetFileSize() / static_cast<uint64_t>(RowStride)
                                            : SortFile.GetFileSize() / 4;
    // With a RowStride of 16, a cell file of 1600 bytes holds 100 rows, and a configuration
    // counting 101 is refused.
    if (NbRows > rowsHeld) {
        Report::Warning(PrintfText("IO_Frad::Connect - Config of %s counts %llu rows, more than its files hold", SheetName.c_str(), static_cast<unsigned long long>(NbRows)));
        Disconnect();
        return;
    }
    std::error_code ec;
    // A backup that already exists is kept; a new one is made only when there is none.
    if (!fs::exists(backupPath, ec)) {
        if (!fs::is_directory(tempFolder, ec))
            fs::create_directory(tempFolder, ec);
        if (!SortBackupFile.NewFile(backupPath, SortFile.GetFileSize())) {
            Report::Error(PrintfText("IO_Frad - Failed to create backup sort file: %s", backupPath.c_str()));
            Disconnect();
            return;
        }
        // Releases the newly made file, because the same engine opens it again for reading below.
        SortBackupFile.ClearAll();
    }
    if (!open(SortBackupFile, backupPath) || !open(FilterFile, filterPath) || !open(MintFile, mintPath))
        return;
    // The filter file has one 4-byte entry per row that passed, so 40 bytes mean 10 rows.
    NbFilteredRows = FilterActive ? FilterFile.GetFileSize() / 4 : 0;
}

// Also drops the filter list and the search, which Disconnect leaves alone, so those survive a
// reconnect through Connect. Folder is kept, and the reader can be connected again.
void IO_Frad::Clear()
{
    std::lock_guard<std::mutex> lock(TileMutex);
    Disconnect();
    FilterList.reset();
    FilterListCount = 0;
    FilterUICanDraw = false;
    FilterListChecks.clear();
    FilterListColumn = 0;
    SearchTerms.clear();
    SearchColumn = 0;
}

// Takes no lock: the caller must hold TileMutex, as Connect and Clear do. The zeroed counts make
// ConvertCoord and GetFradRange turn down every request until the next Connect. A new
// per-connection field must be reset here too.
void IO_Frad::Disconnect()
{
    HasMediaCol = false;
    for (AppCore::FileEngine* file : {&TileFile, &SortFile, &SortBackupFile, &FilterFile, &MintFile})
        file->ClearAll();
    SheetName.clear();
    FileName.clear();
    NbCols = NbRows = NbFilteredRows = 0;
    ColNames.clear();
    ColTypes.clear();
    ColSizes.clear();
    ColStrides.clear();
    ColOffsets.clear();
    ColFormats.clear();
    ColDateTimeSpecs.clear();
    RowStride = 0;
    SortState = 0;
    FilterActive = 0;
}

// The number of rows in the view, which is the limit for view rows; NbRows remains the stored
// count that file positions depend on.
uint64_t IO_Frad::GetNbRows() const { return FilterActive ? NbFilteredRows : NbRows; }

// Reads one 32-bit entry of a sort or filter file. On failure out keeps its value.
bool IO_Frad::IndexEntry(const AppCore::FileEngine& file, uint64_t index, uint64_t& out) const
{
    const char* data = file.GetData();
    // Dividing the size, rather than multiplying the index, cannot overflow, and it ignores a
    // partial entry at the end of the file.
    if (!data || index >= file.GetFileSize() / 4)
        return false;
    uint32_t entry = 0;
    // Copied bytewise, since the buffer is plain characters with no promise of alignment.
    std::memcpy(&entry, data + index * 4, 4);
    out = entry;
    return true;
}

// Follows one route through the index files. The Stored route does no range check, so the position
// must have been checked by the caller.
bool IO_Frad::PositionToStored(Walk walk, uint64_t position, uint64_t& row) const
{
    switch (walk) {
    case Walk::Stored:
        row = position;
        return true;
    case Walk::Sort:
        return IndexEntry(SortFile, position, row);
    case Walk::Filter:
        return IndexEntry(FilterFile, position, row);
    case Walk::SortFilter: {
        // While a sort is on, filter entries are positions in the sort index, not stored rows, so
        // two lookups are needed: filter entry 1 holding 5 and sort entry 5 holding 42 put
        // position 1 at stored row 42.
        uint64_t sortPosition = 0;
        return IndexEntry(FilterFile, position, sortPosition) && IndexEntry(SortFile, sortPosition, row);
    }
    }
    return false;
}

// Chooses the route from the filter and sort state. There is no separate descending index: the
// ascending one is read from its end.
bool IO_Frad::ViewToStored(uint64_t viewRow, uint64_t& row) const
{
    if (FilterActive == 0) {
        if (SortState == 1)
            return PositionToStored(Walk::Sort, viewRow, row);
        // In a sheet of 10 rows, view row 0 reads sort position 9. The comparison comes first
        // because the unsigned subtraction would wrap for a row beyond the end.
        if (SortState == -1)
            return viewRow < NbRows && PositionToStored(Walk::Sort, NbRows - 1 - viewRow, row);
    } else if (FilterActive == 1) {
        if (SortState == 0)
            return PositionToStored(Walk::Filter, viewRow, row);
        if (SortState == 1)
            return PositionToStored(Walk::SortFilter, viewRow, row);
        // Counted back from the filtered total: with 3 rows passing, view row 0 is filter position
        // 2.
        if (SortState == -1)
            return viewRow < NbFilteredRows && PositionToStored(Walk::SortFilter, NbFilteredRows - 1 - viewRow, row);
    }
    row = viewRow;
    return true;
}

// Turns a view row into a stored row in place. On false, row is unchanged. Converting a row twice
// gives a wrong cell whenever a sort or filter is on.
bool IO_Frad::ConvertCoord(int64_t& row, int64_t col) const
{
    // The signs are tested first, as a negative value cast to unsigned would become a huge one.
    if (row < 0 || col < 0 || static_cast<uint64_t>(col) >= NbCols || static_cast<uint64_t>(row) >= GetNbRows())
        return false;
    uint64_t stored = 0;
    if (!ViewToStored(static_cast<uint64_t>(row), stored))
        return false;
    row = static_cast<int64_t>(stored);
    return true;
}

// Gives 0 for a column out of range, which lets GetMintFileRange use it as its range check as
// well.
int32_t IO_Frad::BaseTypeOf(uint64_t col) const { return col < NbCols ? ColumnBaseTypeOf(ColTypes[col]) : 0; }

// The column's bytes in the cell file, end excluded. Cells are stored column after column, so 100
// rows with offset 4 and stride 8 span 400 to 1200. It covers the stored rows, whatever the
// filter.
std::pair<uint64_t, uint64_t> IO_Frad::GetFradRange(uint64_t col) const
{
    if (col >= NbCols)
        return {0, 0};
    const uint64_t offset = static_cast<uint64_t>(static_cast<int64_t>(ColOffsets[col]));
    const uint64_t stride = static_cast<uint64_t>(static_cast<int64_t>(ColStrides[col]));
    return {NbRows * offset, NbRows * (offset + stride)};
}

// Reads only the first and last stored cells, which relies on a column's texts lying in row order
// in the mint file.
std::pair<uint64_t, uint64_t> IO_Frad::GetMintFileRange(uint64_t col) const
{
    if (BaseTypeOf(col) != BaseText || NbRows == 0)
        return {0, 0};
    const char* bytes = nullptr;
    uint16_t length = 0;
    uint64_t first = 0;
    uint64_t last = 0;
    TextCell head = ReadTextCell(0, col, bytes, length, first);
    // This must be the second read: it overwrites length, and the end of the range needs the last
    // text's length. Offsets 1000 and 1480 with a last length of 20 give 1000 to 1500.
    TextCell tail = ReadTextCell(NbRows - 1, col, bytes, length, last);
    // An empty text at either end still has a meaningful offset.
    if (head == TextCell::Outside || tail == TextCell::Outside || first == UnreadableOffset ||
        last == UnreadableOffset)
        return {0, 0};
    return {first, last + length};
}

// A start of 0 can also mean that there is no range; GetMintFileRange tells the two apart by its
// end.
uint64_t IO_Frad::GetMintFileStart(uint64_t col) const
{
    return GetMintFileRange(col).first;
}

bool IO_Frad::HasTextCol() const
{
    for (int32_t type : ColTypes)
        if (ColumnBaseTypeOf(type) == BaseText)
            return true;
    return false;
}

// Copies the file as it is on disk, without applying sort or filter. An unknown letter does
// nothing.
void IO_Frad::CopyFileToTemp(const std::string& name, char letter) const
{
    const AppCore::FileEngine* source = nullptr;
    const char* extension = nullptr;
    switch (letter) {
    case 'i': source = &TileFile; extension = ".cTile"; break;
    case 'm': source = &MintFile; extension = ".cMint"; break;
    case 's': source = &SortFile; extension = ".cSort"; break;
    case 'f': source = &FilterFile; extension = ".cFilt"; break;
    default: return;
    }
    // Read at each call, so the copy goes to the project open now, not the one open when the
    // reader was made.
    const FradHubFields hub = FradSeams::HubFields();
    const std::string target = (fs::path(hub.ProjectTempFolder) / (name + extension)).string();
    if (!source->GetData()) {
        Report::Warning(PrintfText("IO_Frad - No open file to copy to: %s", target.c_str()));
        return;
    }
    AppCore::FileEngine copy(hub.MappedFiles);
    // An empty temporary folder would leave a relative path and put the copy in the working
    // directory.
    if (hub.ProjectTempFolder.empty() || !copy.NewFile(target, source->GetFileSize())) {
        Report::Error(PrintfText("IO_Frad - Failed to create temp file: %s", target.c_str()));
        return;
    }
    if (!copy.WriteToDisk(source->GetData(), 0, source->GetFileSize()))
        Report::Error(PrintfText("IO_Frad - Failed to write temp file: %s", target.c_str()));
    copy.ClearAll();
}

// Prefers the open pane's reader over a new one. The caller deletes the result only when owned is
// true; for a null source owned is not written.
IO_Frad* GetFradPointer(const FradSource* source, bool& owned)
{
    if (!source)
        return nullptr;
    IO_Frad* pane = FradSeams::FindPaneReader(source->Name);
    // The name is compared again because a disconnected reader has an empty SheetName and must not
    // be handed out as this sheet's.
    if (pane && pane->SheetName == source->Name) {
        owned = false;
        return pane;
    }
    IO_Frad* reader = new IO_Frad();
    // The new reader is returned even if connecting failed, so a non-null result does not mean
    // there is data; its column count is then zero.
    reader->Connect(source);
    owned = true;
    return reader;
}
