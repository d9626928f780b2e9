// The result table of a read statement.
#include "dataserver/store/ResultTable.h"

#include "wire/WebsocketWire.h"

namespace DataServer {

// Turns the column buffers of a finished read into one MiniFrad. BuildTable settles the column
// kinds, describes the layout, sizes the cell and text memory, then has each column copy itself in
// and free its buffers. DescribeTable reads types and sizes as they stand, so Finish has to run
// before it.
void DescribeTable(const ResultRows& rows, MiniFrad& table)
{
    std::vector<std::string> names;
    std::vector<int32_t> types, sizes;
    for (const ResultColumn& column : rows.columns) {
        names.push_back(column.Name());
        types.push_back(column.Type());
        sizes.push_back(column.Size());
    }
    table.Clear();
    table.New("Query");
    table.Set(0, names, types, sizes);
    table.NbRows = rows.rows;
}

bool BuildTable(ResultRows& rows, MiniFrad& result, std::string& error)
{
    rows.Finish();
    DescribeTable(rows, result);
    const uint64_t heap = rows.HeapBytes();
    if (!result.ResizeCTile(uint64_t(rows.rows) * uint64_t(result.RowStride)) ||
        uint64_t(rows.rows) * uint64_t(result.RowStride) != result.cTileSize || !result.ResizeCMint(heap)) {
        result.Clear();
        error = "The result could not be held in memory";
        return false;
    }
    // Every cell is written next: the pages come at once.
    ServerWire::TakePagesAtOnce(result.cTile, result.cTileSize);
    ServerWire::TakePagesAtOnce(result.cMint, result.cMintSize);
    uint64_t at = 0;
    for (size_t c = 0; c < rows.columns.size(); ++c) {
        // Read before WriteCells, which releases the column and its heap size with it. Text
        // columns of 5 and 7 heap bytes start at 0 and 5; a numeric column between them adds 0.
        const uint64_t heapBytes =
            ColumnBaseTypeOf(rows.columns[c].Type()) == BaseText ? rows.columns[c].HeapBytes() : 0;
        rows.columns[c].WriteCells(result, int64_t(c), at);
        at += heapBytes;
    }
    return true;
}

} // namespace DataServer
