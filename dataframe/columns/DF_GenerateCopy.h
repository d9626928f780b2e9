// New dataframes made from parts of another: the column description an edit
// builds, the view-row map of the copied view, and the copies of listed rows,
// cell blocks and columns into the files of a destination data sheet.
#pragma once

#include "data/values/ColumnFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Blocks {

class DataSConfig;

// The column description of a dataframe being built or rewritten: four
// parallel lists, entry i describing column i.
struct FradConfig {
    std::vector<std::string> Names;
    std::vector<int32_t> Types;
    std::vector<int32_t> Sizes;
    std::vector<ColumnFormat> Formats;

    explicit FradConfig(uint64_t n = 0) : Names(n), Types(n, 0), Sizes(n, 0), Formats(n) {}
    uint64_t Count() const { return Names.size(); }
};

// Replaces a reader's four column lists with copies of the description's;
// the reader's column count, offsets and files are the caller's to keep in step.
template <class Reader, class Description>
void CopyFradVecs(Reader& reader, Description& config)
{
    reader.ColNames = config.Names;
    reader.ColTypes = config.Types;
    reader.ColSizes = config.Sizes;
    reader.ColFormats = config.Formats;
}

// Entry index of the description becomes a copy of the reader's column.
template <class Description, class Reader>
void CopyFradVecElem(Description& config, Reader& reader, int index, int column)
{
    config.Names[index] = reader.ColNames[column];
    config.Types[index] = reader.ColTypes[column];
    config.Sizes[index] = reader.ColSizes[column];
    config.Formats[index] = reader.ColFormats[column];
}

// View row -> file row of a copied view, through its filter list (entries
// are sort positions when the view was sorted, else file rows) and its sort
// list (file rows in sorted order; read backwards for a descending sort).
struct GenDataframeHelper {
    const unsigned char* FilterList = nullptr;
    const unsigned char* SortList = nullptr;
    uint64_t Count = 0; // entries that reversed access counts from
    // Entries in each list; an entry past a list maps to NoRow.
    uint64_t FilterCount = 0;
    uint64_t SortCount = 0;
    std::function<uint32_t(uint64_t)> MapRow;

    static constexpr uint32_t NoRow = UINT32_MAX;

    GenDataframeHelper(const unsigned char* filterList, const unsigned char* sortList, int sortDirection,
                       int filtered, uint64_t filterBytes, uint64_t sortBytes);
    GenDataframeHelper(const unsigned char* filterList, const unsigned char* sortList, int sortDirection,
                       int filtered, uint64_t count);
    // Sets the entries each list really holds (its bytes / 4), so that no
    // view row reads past a list.
    void Bound(uint64_t filterBytes, uint64_t sortBytes);

private:
    void Choose();
    int m_sortDirection = 0;
    int m_filtered = 0;
};

// Copies into the destination sheet's dataframe files (its name in the
// project's dataframe folder) and then gives its configuration the new
// columns and row count. rows are view rows of the copied view; columns are
// file column numbers of the source; sortDirection (0, 1, -1) and filtered
// (0, 1) say whether the copied view's "_Clipboard.cSort" and
// "_Clipboard.cFilt" in the dataframe temp folder apply. False, with a
// printed line, when anything fails: the destination's configuration and its
// previous files are then unchanged (new files are written aside and renamed
// into place only once complete).
// Destination cell bytes per copy job (262,144,000). Tests lower it to make
// many jobs of a few rows; 0 restores the default.
void DFCopySetJobBudget(uint64_t bytes);

bool DFCopyFromRows(DataSConfig* source, DataSConfig* destination, std::vector<long> rows, int sortDirection,
                    int filtered);
bool DFCopyFromGrid(DataSConfig* source, DataSConfig* destination, std::vector<long> columns, std::vector<long> rows,
                    int sortDirection, int filtered);
bool DFCopyFromCols(DataSConfig* source, DataSConfig* destination, std::vector<long> columns, int sortDirection,
                    int filtered, unsigned long rowCount);

} // namespace Blocks
