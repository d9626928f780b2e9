// MiniFrad and data sheets: mapping a sheet's dataframe files with the column
// list of its configuration, writing the columns back, the derived column
// layout, and independent copies.
#include "data/frames/MiniFrad.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// Ties a table to a pair of dataframe files and derives where each column lies in them. Both
// public loads end in LoadFiles, which opens the two files, takes the column list from the
// configuration, has SyncMetadata compute strides and offsets, and checks the result before the
// table counts as initialised. The cell and text pointers then refer to the open files' data,
// whereas GenerateCopy fills areas belonging to the new table.
void MiniFrad::Load(const DataSheetColumns* config, const std::string& folder, bool readOnly)
{
    LoadFiles(config, folder, readOnly, nullptr);
}

void MiniFrad::LoadColumns(const DataSheetColumns* config, const std::string& folder, std::span<const int> columns)
{
    // Loading by column is read-only; the list's address marks this mode for LoadFiles, so an
    // empty list still differs from a full load.
    LoadFiles(config, folder, true, &columns);
}

void MiniFrad::LoadFiles(const DataSheetColumns* config, const std::string& folder, bool readOnly,
                         const std::span<const int>* textColumns)
{
    // An earlier table is dropped first, so even a load that then fails leaves none of its content
    // behind.
    if (Initialised)
        Clear();
    if (!config)
        return;
    std::error_code ec;
    if (!fs::exists(fs::path(folder), ec))
        return;
    const std::string base = config->FradName.empty() ? config->Name : config->FradName;
    // A name from a settings file must not lead out of the dataframe folder.
    if (!FSIsPlainFileName(base)) {
        Report::Warning(PrintfText("MiniFrad::Load - %s names dataframe files outside its folder", config->Name.c_str()));
        return;
    }
    const std::string tilePath = (fs::path(folder) / (base + ".cTile")).string();
    const std::string mintPath = (fs::path(folder) / (base + ".cMint")).string();
    Folder = folder;
    ReadOnly = readOnly;
    cTileFile.SetEngine(true);
    cMintFile.SetEngine(true);
    const std::string access = readOnly ? "r" : "w";
    if (!cTileFile.OpenFile(tilePath, access, AppCore::FileContent::Binary) ||
        !cMintFile.OpenFile(mintPath, access, AppCore::FileContent::Binary))
        return;
    cTile = cTileFile.GetData();
    cTileSize = cTileFile.GetFileSize();
    cMint = cMintFile.GetData();
    cMintSize = cMintFile.GetFileSize();
    Name = config->Name;
    NbCols = config->NbCols;
    NbRows = config->NbRows;
    ColNames = config->ColNames;
    ColTypes = config->ColTypes;
    ColSizes = config->ColSizes;
    ColFormat = config->ColFormat;
    // The configuration file is outside input too: its column list must hold
    // valid type ids before the layout is derived from it.
    bool sane = NbCols >= 0 && NbRows >= 0 && static_cast<uint64_t>(NbCols) <= ColTypes.size();
    // The loop condition tests sane first, so ColTypes is not indexed when the counts above
    // already failed.
    for (int64_t c = 0; sane && c < NbCols; ++c)
        sane = IsColumnTypeId(ColTypes[c]);
    if (!sane) {
        Clear();
        return;
    }
    // The layout must be derived before CheckLayout, which runs while Initialised is still false.
    SyncMetadata();
    if (!CheckLayout(true, textColumns)) {
        Clear();
        return;
    }
    if (textColumns) {
        // Marks the text columns absent from the caller's list. With text columns 0, 1 and 2 and a
        // list of 0 and 2, only column 1 is marked.
        UncheckedTexts.assign(static_cast<size_t>(NbCols), false);
        for (int64_t c = 0; c < NbCols; ++c)
            UncheckedTexts[c] = BaseType(c) == BaseText &&
                                std::find(textColumns->begin(), textColumns->end(), c) == textColumns->end();
    }
    Initialised = true;
    StorageMode = StorageFiles;
}

// Rebuilds what follows from ColTypes, so it must run again whenever the column list changes.
// Offsets are per row: widths 4, 8 and 4 give offsets 0, 4 and 12 and a row stride of 16. Columns
// are stored whole, so with 100 rows the third starts at byte 100 * 12 = 1200.
void MiniFrad::SyncMetadata()
{
    RowStride = 0;
    const auto n = static_cast<size_t>(std::max<int64_t>(NbCols, 0));
    ColSizes.resize(n, 0);
    ColStride.resize(n, 0);
    ColOffsets.resize(n, 0);
    ColFormat.resize(n);
    ColDateTimeSpecs.resize(n);
    for (size_t c = 0; c < n; ++c) {
        const int32_t type = c < ColTypes.size() ? ColTypes[c] : TypeDrop;
        const int32_t width = IsColumnTypeId(type) ? column_types_lookup[type].Width : 0;
        const bool text = ColumnBaseTypeOf(type) == BaseText;
        ColOffsets[c] = static_cast<int32_t>(RowStride);
        ColStride[c] = text ? TextStride[0] + TextStride[1] : width;
        // A text column has no fixed width, so its configured size is kept; for other types the
        // type's width replaces it.
        if (!text)
            ColSizes[c] = width;
        RowStride += ColStride[c];
        if (type == TypeDatetime)
            ColDateTimeSpecs[c].Set(ColFormat[c].Code);
    }
}

MiniFrad MiniFrad::GenerateCopy(const std::string& name, const std::string& folder) const
{
    MiniFrad copy;
    copy.New(name, folder);
    copy.NbCols = NbCols;
    copy.NbRows = NbRows;
    copy.ColNames = ColNames;
    copy.ColTypes = ColTypes;
    copy.ColSizes = ColSizes;
    copy.ColStride = ColStride;
    copy.ColOffsets = ColOffsets;
    copy.ColFormat = ColFormat;
    copy.RowStride = RowStride;
    copy.ColDateTimeSpecs = ColDateTimeSpecs;
    // The resize calls set the copy's own area pointers and sizes, so they come before the copying
    // below.
    copy.ResizeCTile(cTileSize);
    copy.ResizeCMint(cMintSize);
    // Never write past what the new areas could be given.
    MemCpy(copy.cTile, cTile, std::min(cTileSize, copy.cTileSize));
    MemCpy(copy.cMint, cMint, std::min(cMintSize, copy.cMintSize));
    return copy;
}
