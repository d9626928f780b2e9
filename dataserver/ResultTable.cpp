// The result table of a read statement.
#include "dataserver/ResultTable.h"

#include "wire/WebsocketWire.h"

namespace DataServer {

// Lays the collected columns out as one table: names, types and sizes first, then the memory, then
// the cells. Leading nulls are finished before all that, because they can still change a column's
// type and heap size: an undeclared column holding nothing but nulls becomes text.
bool BuildTable(std::vector<ResultColumn>& columns, int64_t rows, MiniFrad& result, std::string& error)
{
    std::vector<std::string> names;
    std::vector<int32_t> types, sizes;
    for (ResultColumn& column : columns)
        column.FinishLeadingNulls();
    for (const ResultColumn& column : columns) {
        names.push_back(column.Name());
        types.push_back(column.Type());
        sizes.push_back(column.Size());
    }
    result.Clear();
    result.New("Query");
    result.Set(rows, names, types, sizes);
    uint64_t heap = 0;
    for (const ResultColumn& column : columns)
        heap += ColumnBaseTypeOf(column.Type()) == BaseText ? column.HeapBytes() : 0;
    if (uint64_t(rows) * uint64_t(result.RowStride) != result.cTileSize || !result.ResizeCMint(heap)) {
        error = "The result could not be held in memory";
        return false;
    }
    // Every cell is written next: the pages come at once.
    ServerWire::TakePagesAtOnce(result.cTile, result.cTileSize);
    ServerWire::TakePagesAtOnce(result.cMint, result.cMintSize);
    // The texts of all columns share one heap, each column's after the one before: with 30 and 50
    // bytes, the second starts at 30.
    uint64_t at = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const uint64_t heapBytes = ColumnBaseTypeOf(columns[c].Type()) == BaseText ? columns[c].HeapBytes() : 0;
        columns[c].WriteCells(result, int64_t(c), at);
        at += heapBytes;
    }
    return true;
}

} // namespace DataServer
