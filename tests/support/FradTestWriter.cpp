// Test-only writer of stored dataframes (see FradTestWriter.h).
#include "support/FradTestWriter.h"

#include "data/values/ColumnTypes.h"
#include "support/TestEnv.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace tarvo::test {
namespace {

// Copies the value's raw bytes in the machine's own byte order. T is deduced from the argument, so
// the type of the expression passed in decides how many bytes land in the file.
template <typename T>
void Append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// The whole text has to be one number that fits T: an empty cell, "12x", a leading space or plus
// sign, or an overflow throws instead of writing a wrong value.
template <typename T>
T Parse(const std::string& text)
{
    T value{};
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw std::invalid_argument("test table cell is not a number: " + text);
    return value;
}

std::string IndexBytes(const std::vector<uint32_t>& entries)
{
    std::string bytes;
    for (uint32_t entry : entries)
        Append(bytes, entry);
    return bytes;
}

} // namespace

// Lays the table out column after column, each with its cells in row order. The heap offset runs
// on across all text columns, so it must advance exactly as MintBytes appends their text.
std::string FradTestTable::TileBytes() const
{
    std::string bytes;
    uint64_t heap = 0;
    for (const FradTestColumn& column : Columns) {
        switch (ColumnBaseTypeOf(column.Type)) {
        case BaseInt:
            for (const auto& cell : column.Cells)
                Append(bytes, cell ? Parse<int32_t>(*cell) : _null_value_int);
            break;
        case BaseBigInt:
            for (const auto& cell : column.Cells)
                Append(bytes, cell ? Parse<int64_t>(*cell) : _null_value_bigint);
            break;
        case BaseFloat:
            for (const auto& cell : column.Cells)
                Append(bytes, cell ? Parse<float>(*cell) : _null_value_float);
            break;
        case BaseBigFloat:
            for (const auto& cell : column.Cells)
                Append(bytes, cell ? Parse<double>(*cell) : _null_value_bigfloat);
            break;
        case BaseText: {
            // Lengths are gathered apart because a text column stores all its 8-byte offsets
            // first, then all its 2-byte lengths. The Label column of SampleTable gets offsets 0,
            // 5, 5, 6, 16 and lengths 5, 0, 1, 10, 3.
            std::string lengths;
            for (const auto& cell : column.Cells) {
                // A null counts as one byte, the zero byte MintBytes writes for it, while an empty
                // string has length 0 and takes no heap space. Text has to fit a 16-bit length.
                const uint16_t length = cell ? static_cast<uint16_t>(cell->size()) : 1;
                Append(bytes, heap);
                Append(lengths, length);
                heap += length;
            }
            bytes += lengths;
            break;
        }
        default: break;
        }
    }
    return bytes;
}

// Walks columns and cells in the same order as TileBytes; changing one without the other makes the
// stored offsets point at the wrong text.
std::string FradTestTable::MintBytes() const
{
    std::string bytes;
    for (const FradTestColumn& column : Columns)
        if (ColumnBaseTypeOf(column.Type) == BaseText)
            for (const auto& cell : column.Cells)
                bytes += cell ? *cell : std::string(1, '\0');
    // An empty heap file cannot be mapped; writers keep at least one byte.
    return bytes.empty() ? std::string(1, '\0') : bytes;
}

FradSource FradTestTable::Write(const std::filesystem::path& folder, const std::string& name) const
{
    FradSource source;
    source.Name = name;
    source.NbCols = Columns.size();
    source.NbRows = RowCount();
    for (const FradTestColumn& column : Columns) {
        source.ColNames.push_back(column.Name);
        source.ColTypes.push_back(column.Type);
        // A size of 0 or less stands for the default width of the column's type.
        source.ColSizes.push_back(column.Size > 0 ? column.Size : column_types_lookup[column.Type].Width);
        ColumnFormat format;
        format.Code = column.Code;
        source.ColFormat.push_back(format);
    }
    source.SortDir = {SortDir};
    if (FilterOn)
        source.FilterCol = {0};

    WriteFile(folder / (name + ".cTile"), TileBytes());
    WriteFile(folder / (name + ".cMint"), MintBytes());
    WriteViewFiles(folder, name, RowCount(), Sort, FilterOn ? Filter : std::vector<uint32_t>{});
    return source;
}

// An empty sort means natural order and is filled with 0 to rowCount - 1, which is why it is taken
// by value.
void WriteViewFiles(const std::filesystem::path& folder, const std::string& name, uint64_t rowCount,
                    std::vector<uint32_t> sort, const std::vector<uint32_t>& filter)
{
    if (sort.empty())
        for (uint32_t row = 0; row < rowCount; ++row)
            sort.push_back(row);
    WriteFile(folder / (name + ".cSort"), IndexBytes(sort));
    // The single byte written for no filter is shorter than one 4-byte entry, so it cannot pass
    // for row 0.
    WriteFile(folder / (name + ".cFilt"), filter.empty() ? std::string(1, '\0') : IndexBytes(filter));
}

// Cells are text that TileBytes parses by column type; the table sets a null beside an empty
// string and includes the largest 32-bit integer. When counts nanoseconds from the epoch, so
// -1000000000 is one second before it.
FradTestTable SampleTable()
{
    FradTestTable table;
    table.Columns = {
        {"Count", 2, {"7", std::nullopt, "-12", "2147483647", "0"}, ""},
        {"Price", 5, {"2.5", "-0.125", std::nullopt, "1e-7", "1234567.5"}, ""},
        {"Label", 6, {"apple", "", std::nullopt, "kiwi fruit", "fig"}, ""},
        // 2021-03-04 05:06:07.000008, the epoch, null, 1969-12-31 23:59:59, 2000-02-29 12:00:00
        {"When", 20, {"1614834367000008000", "0", std::nullopt, "-1000000000", "951825600000000000"}, ""},
    };
    return table;
}

// Row r holds r and "n" followed by r, so a test can work out any cell from its row number.
FradTestTable CountedNamesTable(int rows)
{
    FradTestTable table;
    table.Columns = {{"Amount", 2, {}, "", 0}, {"Name", 6, {}, "", 0}};
    for (int r = 0; r < rows; ++r) {
        table.Columns[0].Cells.push_back(std::to_string(r));
        table.Columns[1].Cells.push_back("n" + std::to_string(r));
    }
    return table;
}

} // namespace tarvo::test
