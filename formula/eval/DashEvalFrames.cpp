// Data sheets bound to a formula (column order, sorted and filtered rows) and
// the cache of whole-column results.
#include "formula/eval/DashEval.h"

#include <bit>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "sheets/tiles/DataSConfig.h"

namespace DASHEVAL {

namespace {

// The whole file as 32-bit entries; false when it cannot be read.
bool ReadRowFile(const std::string& path, std::vector<uint32_t>& out)
{
    // Opening at the end lets tellg report the size before anything is read; the seek back to 0
    // must come before the read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    // Integer division drops a trailing partial entry, so a file of 10 bytes yields 2 entries.
    out.resize(static_cast<size_t>(size) / 4);
    file.seekg(0);
    // An empty file counts as read, which lets the caller tell a filter that passes no row from a
    // file that could not be opened.
    return out.empty() || static_cast<bool>(file.read(reinterpret_cast<char*>(out.data()), out.size() * 4));
}

} // namespace

DashEval::EvalFrad::EvalFrad(Blocks::DataSConfig* config, const std::string& folder)
{
    if (!config)
        return;
    frame.Load(config, folder, true);
    // Whatever a failed load left behind is dropped here, before the counts and types below are
    // taken from the frame.
    if (!frame.Initialised)
        frame = MiniFrad();
    columnCount = frame.NbCols;
    visibleRows = frame.NbRows;
    // Maps a displayed column to its stored one: with ColOrder {2, 0, 1}, displayed column 0 is
    // stored column 2. An empty list means stored order.
    columnMap.assign(config->ColOrder.begin(), config->ColOrder.end());
    if (columnMap.empty()) {
        columnTypes = frame.ColTypes;
    } else {
        // Types are indexed by displayed position. The order list may be shorter than the frame or
        // name a column it lacks, and such positions keep TypeNull.
        columnTypes.assign(static_cast<size_t>(frame.NbCols), TypeNull);
        for (int64_t i = 0; i < frame.NbCols && i < static_cast<int64_t>(columnMap.size()); ++i) {
            const int32_t stored = columnMap[i];
            if (stored >= 0 && stored < static_cast<int32_t>(frame.ColTypes.size()))
                columnTypes[i] = frame.ColTypes[stored];
        }
    }
    liveSource = config->IsAnyLive();

    // Only the last sort direction counts: 0 means unsorted, 1 reads the order forwards and any
    // other value reads it backwards.
    const int sortDir = config->SortDir.empty() ? 0 : config->SortDir.back();
    const std::string base = (std::filesystem::path(folder) / config->Name).string();
    std::vector<uint32_t> sort, filter;
    std::vector<uint32_t> rows;
    if (!config->FilterCol.empty()) {
        if (!ReadRowFile(base + ".cFilt", filter))
            return;
        if (sortDir == 0) {
            rows = filter;
        } else {
            if (!ReadRowFile(base + ".cSort", sort))
                return;
            const size_t n = filter.size();
            rows.resize(n);
            for (size_t k = 0; k < n; ++k) {
                // With a sort active, the filter holds positions in the sorted order, not row
                // numbers. With sort {3, 1, 0, 2} and filter {0, 2}, direction 1 gives rows {3, 0}
                // and a reversed direction gives {0, 3}.
                const uint32_t position = filter[sortDir == 1 ? k : n - 1 - k];
                // A position past the sort list is taken as a row number itself, and still has to
                // pass the range check below.
                rows[k] = position < sort.size() ? sort[position] : position;
            }
        }
    } else if (sortDir != 0) {
        if (!ReadRowFile(base + ".cSort", sort))
            return;
        rows.resize(sort.size());
        for (size_t k = 0; k < sort.size(); ++k)
            rows[k] = sort[sortDir == 1 ? k : sort.size() - 1 - k];
    } else {
        // With neither filter nor sort, rowMap stays empty and visibleRows keeps the full row
        // count.
        return;
    }
    // Bytes read from disk: a stored row outside the frame would be read out
    // of bounds by every kernel, so such files are refused whole.
    for (uint32_t row : rows)
        if (static_cast<int64_t>(row) >= frame.NbRows)
            return;
    // Set only after the range check, so a refused file leaves the earlier count in place.
    visibleRows = static_cast<int64_t>(rows.size());
    // A filter that passes no row leaves a table without rows: an empty row
    // list means "every row" to the kernels and lookups, which would read the
    // rows the user hid.
    if (rows.empty())
        frame.NbRows = 0;
    // One unsigned 32-bit entry per visible row, the layout MapRow reads back.
    rowMap = AppCore::CharBuffer(rows.size(), 4);
    if (!rows.empty())
        std::memcpy(rowMap.data, rows.data(), rows.size() * 4);
}

DashEval::EvalFrad::EvalFrad(MiniFrad memoryFrame, bool live) : frame(std::move(memoryFrame)), liveSource(live)
{
    // The parameter has been moved from by now, so the counts and types must come from the member
    // frame. columnMap stays empty, which makes MapCol return its argument.
    columnCount = frame.NbCols;
    visibleRows = frame.NbRows;
    columnTypes = frame.ColTypes;
}

int64_t DashEval::EvalFrad::MapCol(int64_t column) const
{
    // A column outside the map, negative ones included, comes back unchanged, so callers still
    // have to check the result against the frame. With {2, 0, 1}, column 1 gives 0 and column 5
    // gives 5.
    return column >= 0 && column < static_cast<int64_t>(columnMap.size()) ? columnMap[column] : column;
}

int64_t DashEval::EvalFrad::MapRow(int64_t row) const
{
    // Rows outside the visible range also come back unchanged, and this test keeps the copy below
    // inside rowMap.
    if (row < 0 || row >= RowCount())
        return row;
    uint32_t stored;
    std::memcpy(&stored, rowMap.data + row * 4, 4);
    return stored;
}

// ---- Cached results ----

void DashEval::CalcResult::Assign(int newKind, const void* bytes, uint64_t length)
{
    // The kind decides how GetResult reads the bytes, so both are always replaced together. The
    // value is resized to exactly the new length.
    kind = newKind;
    value.Resize(length);
    if (length)
        std::memcpy(value.data, bytes, length);
}

DashEval::CalcResult::CalcResult(int code)
{
    // Errors take 4 bytes, which keeps them under the 8-byte minimum that the numeric readers
    // demand.
    const int32_t stored = code;
    Assign(KindError, &stored, 4);
}

// Copying 8 bytes relies on long being 64 bits wide, as do the other long accessors.
DashEval::CalcResult::CalcResult(long number) { Assign(KindLong, &number, 8); }
DashEval::CalcResult::CalcResult(double number) { Assign(KindDouble, &number, 8); }
DashEval::CalcResult::CalcResult(const std::string& text) { Assign(KindText, text.data(), text.size()); }
DashEval::CalcResult::CalcResult(const CalcResult& other) { Assign(other.kind, other.value.data, other.value.size); }

DashEval::CalcResult& DashEval::CalcResult::operator=(const CalcResult& other)
{
    // Without this test, self-assignment would resize the buffer and then copy it onto itself,
    // which memcpy does not allow.
    if (this != &other)
        Assign(other.kind, other.value.data, other.value.size);
    return *this;
}

bool DashEval::CalcResult::GetResult(long& out) const
{
    // Text and errors are refused and out stays untouched. Where AddResult has stored several
    // values, only the first is read.
    if (value.size < 8 || (kind != KindLong && kind != KindDouble))
        return false;
    if (kind == KindLong) {
        std::memcpy(&out, value.data, 8);
    } else {
        double d;
        std::memcpy(&d, value.data, 8);
        out = ToInt(d, false);
    }
    return true;
}

bool DashEval::CalcResult::GetResult(double& out) const
{
    if (value.size < 8 || (kind != KindLong && kind != KindDouble))
        return false;
    if (kind == KindDouble) {
        std::memcpy(&out, value.data, 8);
    } else {
        long l;
        std::memcpy(&l, value.data, 8);
        // Beyond 2^53 the nearest double is returned: 9007199254740993 becomes 9007199254740992.
        out = static_cast<double>(l);
    }
    return true;
}

bool DashEval::CalcResult::GetResult(std::string& out) const
{
    if (kind == KindText) {
        // Empty text reads as no result, so a cached empty string looks like a miss to the caller.
        if (value.size == 0)
            return false;
        out.assign(value.data, value.size);
        return true;
    }
    if (value.size < 8)
        return false;
    if (kind == KindLong) {
        long l;
        std::memcpy(&l, value.data, 8);
        out = std::to_string(l);
        return true;
    }
    if (kind == KindDouble) {
        double d;
        std::memcpy(&d, value.data, 8);
        out = SLib::STR_FromNum(d, 15);
        SLib::STR_TrimDecimalZeros(out);
        return true;
    }
    return false;
}

void DashEval::CalcResult::SetError(int code) { *this = CalcResult(code); }
void DashEval::CalcResult::SetResult(long number) { Assign(KindLong, &number, 8); }
void DashEval::CalcResult::SetResult(double number) { Assign(KindDouble, &number, 8); }

void DashEval::CalcResult::AddResult(long number)
{
    // Appends to the value without touching kind, so the kind must already match. The data pointer
    // is used only after Resize, which may move the buffer.
    const uint64_t at = value.size;
    value.Resize(at + 8);
    std::memcpy(value.data + at, &number, 8);
}

void DashEval::CalcResult::AddResult(double number)
{
    const uint64_t at = value.size;
    value.Resize(at + 8);
    std::memcpy(value.data + at, &number, 8);
}

size_t DashEval::CalcKeyHash::operator()(const CalcKey& key) const
{
    const uint64_t name = std::rotl(static_cast<uint64_t>(std::hash<std::string>{}(key.dataframe)), 17);
    return static_cast<size_t>((static_cast<uint64_t>(key.column) ^ name) % 4294967291ull);
}

DashEval::CalcResult* DashEval::GetCalcResult(const std::string& function, const std::string& dataframe, long column)
{
    // Indexing creates the entry when it is missing, so the pointer is never null. It must not be
    // kept past a RemoveFromCalcMap for the same dataframe.
    return &calcMap[function][CalcKey{dataframe, column}];
}

namespace {
template <typename Map, typename T>
bool LookUp(const Map& calcMap, const std::string& function, const std::string& dataframe, long column, T& out)
{
    // Uses find instead of indexing, so a miss adds nothing to the cache. False covers an unknown
    // function, an unknown key and a value that cannot be read as T.
    auto group = calcMap.find(function);
    if (group == calcMap.end())
        return false;
    auto entry = group->second.find(DashEval::CalcKey{dataframe, column});
    return entry != group->second.end() && entry->second.GetResult(out);
}
} // namespace

bool DashEval::GetCalcResult(const std::string& function, const std::string& dataframe, long column,
                             long& out) const
{
    return LookUp(calcMap, function, dataframe, column, out);
}

bool DashEval::GetCalcResult(const std::string& function, const std::string& dataframe, long column,
                             double& out) const
{
    return LookUp(calcMap, function, dataframe, column, out);
}

bool DashEval::GetCalcResult(const std::string& function, const std::string& dataframe, long column,
                             std::string& out) const
{
    return LookUp(calcMap, function, dataframe, column, out);
}

void DashEval::AddCalcResult(const std::string& function, const std::string& dataframe, long column, long value)
{
    // An existing entry for the same function, dataframe and column is overwritten.
    calcMap[function][CalcKey{dataframe, column}] = CalcResult(value);
}

void DashEval::AddCalcResult(const std::string& function, const std::string& dataframe, long column, double value)
{
    calcMap[function][CalcKey{dataframe, column}] = CalcResult(value);
}

void DashEval::AddCalcResult(const std::string& function, const std::string& dataframe, long column,
                             const std::string& value)
{
    calcMap[function][CalcKey{dataframe, column}] = CalcResult(value);
}

void DashEval::RemoveFromCalcMap(const std::string& dataframe)
{
    if (dataframe.empty())
        return;
    for (auto group = calcMap.begin(); group != calcMap.end();) {
        std::erase_if(group->second, [&](const auto& entry) { return entry.first.dataframe == dataframe; });
        // Groups left empty are removed too. erase returns the next valid iterator, whereas
        // stepping on from an erased one would be undefined.
        group = group->second.empty() ? calcMap.erase(group) : std::next(group);
    }
}

} // namespace DASHEVAL
