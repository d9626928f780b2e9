// A small stored dataframe on disk with a connected reader, for the column
// operation tests: write a table, run an operation, read the side files back
// and reconnect as the data sheet does after recording the new state.
#pragma once

#include "data/frames/IO_Frad.h"
#include "dataframe/columns/ColumnCells.h"
#include "support/FileSizeLimit.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>


namespace tarvo::test {

using Cells = std::vector<std::optional<std::string>>;

struct ColumnOpsTable {
    std::filesystem::path folder = ScratchDir("colops");
    std::string name;
    FradSource source;
    IO_Frad reader;

    explicit ColumnOpsTable(const FradTestTable& table, const std::string& sheet = "Sheet1")
        : name(sheet), source(table.Write(folder, sheet)), reader(folder.string(), true, 20)
    {
        reader.Connect(&source);
    }

    std::filesystem::path SortPath() const { return folder / (name + ".cSort"); }
    std::filesystem::path FilterPath() const { return folder / (name + ".cFilt"); }

    static std::vector<uint32_t> Entries(const std::string& bytes)
    {
        std::vector<uint32_t> out(bytes.size() / 4);
        if (!out.empty())
            std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    std::vector<uint32_t> SortEntries() const { return Entries(ReadFile(SortPath())); }
    std::vector<uint32_t> FilterEntries() const { return Entries(ReadFile(FilterPath())); }
    uint64_t FilterFileSize() const { return ReadFile(FilterPath()).size(); }

    // The order and filter files as they are now, and putting them back
    // with the reader reconnected: one written table serves operation after
    // operation, each from the same view.
    struct ViewFiles {
        std::string sort, filter;
    };
    ViewFiles KeepView() const { return {ReadFile(SortPath()), ReadFile(FilterPath())}; }
    void PutBack(const ViewFiles& view)
    {
        WriteFile(SortPath(), view.sort);
        WriteFile(FilterPath(), view.filter);
        reader.Connect(&source);
    }

    // Records a sort direction and whether a filter is on, then reconnects.
    void Record(int32_t sortDir, bool filterOn)
    {
        source.SortDir = {sortDir};
        source.FilterCol.clear();
        if (filterOn)
            source.FilterCol = {0};
        reader.Connect(&source);
    }

    // The file rows of the view, through the reader's own mapping.
    std::vector<int64_t> ViewRows() const
    {
        std::vector<int64_t> out;
        for (int64_t v = 0; v < static_cast<int64_t>(reader.GetNbRows()); ++v) {
            int64_t row = v;
            if (reader.ConvertCoord(row, 0))
                out.push_back(row);
        }
        return out;
    }
};

// A table whose column 0 holds the cells. A column of the NULL base type
// stores no bytes, and a dataframe without any cell bytes cannot be opened,
// so it gets an INT column beside it.
inline FradTestTable OneColumn(int32_t type, Cells cells)
{
    FradTestTable table;
    const size_t rows = cells.size();
    table.Columns = {{"A", type, std::move(cells), ""}};
    if (type == 0 || type == 1)
        table.Columns.push_back({"B", 2, Cells(rows, "1"), ""});
    return table;
}

// No visible row: a dataframe needs rows to be opened, so the view is made
// empty by an active filter with no entry.
inline FradTestTable EmptyView(int32_t type)
{
    FradTestTable table = OneColumn(type, {type == 6 ? "a" : "1"});
    table.FilterOn = true;
    return table;
}

// Rows 0..n-1 in an order and a filter list, recorded as active.
inline FradTestTable WithView(FradTestTable table, std::vector<uint32_t> sort, int32_t dir,
                              std::vector<uint32_t> filter, bool filterOn)
{
    table.Sort = std::move(sort);
    table.SortDir = dir;
    table.Filter = std::move(filter);
    table.FilterOn = filterOn;
    return table;
}

// Work sizes far smaller than the defaults (orderings in pieces of 1 Ki
// rows, placed by top byte from 4 Ki rows, texts sampled 512 at a time from
// 4 Ki rows; text searches in pieces of 512
// rows judged every 256; lists written 64 Ki rows at a time; groupings in
// pieces of 512 rows, keys sampled 512 at a time from 4 Ki rows): a large
// table's steps on a few thousand rows. The benchmarks run the defaults and
// check the same answers.
inline ColumnCells::WorkSizes SmallWorkSizes()
{
    ColumnCells::WorkSizes sizes;
    sizes.Piece = 1 << 10;
    sizes.SpreadRows = 1 << 12;
    sizes.TextSample = 1 << 9;
    sizes.HitStretchWords = 1 << 10;
    sizes.TextPieceRows = 1 << 9;
    sizes.TextStretch = 1 << 8;
    sizes.KeyPieceRows = 1 << 9;
    sizes.KeySample = 1 << 9;
    return sizes;
}

} // namespace tarvo::test
