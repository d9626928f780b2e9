// Row orders of a table by key columns (radix sorts of numeric columns,
// stable case-blind text sort), divisions of a sorted order into runs of
// equal keys, and the SORT and DEDUP table operations.
#include "dataframe/ops/DFEvalCPU.h"

#include "dataframe/ops/DFEvalCells.h"
#include "dataframe/ops/HashOrder.h"
#include "dataframe/columns/ParallelWork.h"
#include "dataframe/columns/RadixSort.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace DFEvalCells;

// ---- SortHelper ----

DFEvalCPU::SortHelper::SortHelper(MiniFrad* table, const std::vector<int>& columns) : Frad(table)
{
    if (!table)
        return;
    KeyCols = columns;
    NbKeyCols = static_cast<int>(KeyCols.size());
    const int64_t rows = std::max<int64_t>(table->NbRows, 0);
    // One 32-bit row number per table row. With 0 rows the buffer stays empty and GetIndexBuffer
    // returns null, which callers test for.
    IndexBuffer.Resize(static_cast<uint64_t>(rows) * sizeof(uint32_t));
    ColumnWork::AdviseHugePages(IndexBuffer.data, IndexBuffer.size);
    // Table order until sorted, so a key list with nothing to sort by (which
    // leaves the index alone) still reads a whole permutation.
    uint32_t* index = GetIndexBuffer();
    ColumnWork::ParallelRanges(static_cast<uint64_t>(rows), 1 << 16, [index](uint64_t begin, uint64_t end) {
        for (uint64_t i = begin; i < end; ++i)
            index[i] = static_cast<uint32_t>(i);
    });
}

// Takes one row per group that is already known, so each entry is a division of its own and
// nothing is sorted or compared. firstRows {4, 0, 7} gives DivStarts {0, 1, 2, 3} and NbDivs 3; an
// empty list gives DivStarts {0} and NbDivs 0.
DFEvalCPU::SortHelper::SortHelper(MiniFrad* table, const std::vector<int>& columns,
                                  const std::vector<uint32_t>& firstRows)
    : Frad(table), KeyCols(columns), NbKeyCols(static_cast<int>(columns.size()))
{
    IndexBuffer.Resize(firstRows.size() * sizeof(uint32_t));
    if (!firstRows.empty())
        std::memcpy(IndexBuffer.data, firstRows.data(), IndexBuffer.size);
    DivStarts.resize(firstRows.size() + 1);
    for (uint32_t g = 0; g < DivStarts.size(); ++g)
        DivStarts[g] = g;
    NbDivs = firstRows.size();
}

bool DFEvalCPU::SortHelper::HasCol(int column) const
{
    return std::find(KeyCols.begin(), KeyCols.end(), column) != KeyCols.end();
}

uint32_t* DFEvalCPU::SortHelper::GetIndexBuffer()
{
    return IndexBuffer.size ? reinterpret_cast<uint32_t*>(IndexBuffer.data) : nullptr;
}

const uint32_t* DFEvalCPU::SortHelper::GetIndexBuffer() const
{
    return IndexBuffer.size ? reinterpret_cast<const uint32_t*>(IndexBuffer.data) : nullptr;
}

// Also reverses rows with equal keys among themselves. DivStarts is not adjusted, so divisions
// computed earlier no longer describe the index.
void DFEvalCPU::SortHelper::ReverseIndexBuffer()
{
    if (NbRows() >= 2)
        std::reverse(GetIndexBuffer(), GetIndexBuffer() + NbRows());
}

void DFEvalCPU::SortHelper::ComputeDivs()
{
    if (IndexBuffer.size)
        Divide(nullptr);
}

// Fills DivStarts and NbDivs like ComputeDivs and also returns the division number of each table
// row. The index must already bring equal keys together.
AppCore::CharBuffer DFEvalCPU::SortHelper::ComputeDivsMap()
{
    if (!IndexBuffer.size)
        return {};
    AppCore::CharBuffer map(IndexBuffer.size);
    ColumnWork::AdviseHugePages(map.data, map.size);
    Divide(reinterpret_cast<uint32_t*>(map.data));
    return map;
}

// Walks the sorted index once and starts a new division wherever a row's key differs from the one
// before it. With index {2, 0, 1}, where rows 0 and 1 share a key, DivStarts becomes {0, 1, 3},
// NbDivs 2 and map {1, 1, 0}. Needs at least one row, as index[0] is read unconditionally; both
// callers check for an empty buffer.
void DFEvalCPU::SortHelper::Divide(uint32_t* map)
{
    const uint32_t* index = GetIndexBuffer();
    const uint64_t rows = NbRows();
    DivStarts.assign(1, 0);
    if (map)
        map[index[0]] = 0;
    if (rows == 1) {
        DivStarts.push_back(1);
        NbDivs = 1;
        return;
    }
    DivStarts.reserve(rows + 1);
    std::vector<Column> keys;
    // Key columns without cells, such as an index out of range, are left out. If none remain, all
    // rows compare equal and form one division.
    for (int k : KeyCols) {
        const Column c = ColumnOf(*Frad, k);
        if (c.Cells)
            keys.push_back(c);
    }
    // Supplies just the heap and its size; the offsets and lengths are set for each text key in
    // the comparison.
    const EvalCore::TextCells heap = TextsOf(*Frad, Column{});
    // Cells of 4 and 8 bytes compare as one load each, not a library call.
    auto sameCells = [](const char* x, const char* y, int32_t stride) {
        if (stride == 4)
            return Load<uint32_t>(x, 0) == Load<uint32_t>(y, 0);
        if (stride == 8)
            return Load<uint64_t>(x, 0) == Load<uint64_t>(y, 0);
        return std::memcmp(x, y, static_cast<size_t>(stride)) == 0;
    };
    // Compares stored bytes, not values. A float null is a NaN pattern, which would differ from
    // itself under ==, but by its bits nulls fall into one division. Texts that differ in case are
    // different keys here, although the sort ignores case.
    auto same = [&](uint32_t a, uint32_t b) {
        for (const Column& c : keys) {
            if (c.Base != BaseText) {
                if (!sameCells(c.Cells + uint64_t(a) * c.Stride, c.Cells + uint64_t(b) * c.Stride, c.Stride))
                    return false;
                continue;
            }
            EvalCore::TextCells texts = heap;
            texts.Offsets = reinterpret_cast<const unsigned char*>(c.Cells);
            texts.Lengths = reinterpret_cast<const unsigned char*>(c.Lengths);
            const unsigned char *ta, *tb;
            uint16_t la, lb;
            texts.Text(a, ta, la);
            texts.Text(b, tb, lb);
            if (la != lb || (la && std::memcmp(ta, tb, la) != 0))
                return false;
        }
        return true;
    };
    uint32_t division = 0;
    for (uint64_t t = 1; t < rows; ++t) {
        if (!same(index[t - 1], index[t])) {
            DivStarts.push_back(static_cast<uint32_t>(t));
            ++division;
        }
        if (map)
            map[index[t]] = division;
    }
    // The closing entry lets division g be read as positions DivStarts[g] up to, but not
    // including, DivStarts[g + 1], for the last division too.
    DivStarts.push_back(static_cast<uint32_t>(rows));
    NbDivs = DivStarts.size() - 1;
}

// Builds the name from the division's first row, which stands for the others because their keys
// are equal. A division out of range gives an empty string.
std::string DFEvalCPU::SortHelper::GetDivName(int division, std::string separator) const
{
    if (division < 0 || static_cast<size_t>(division) >= NbDivs || !IndexBuffer.size)
        return {};
    const uint32_t row = GetIndexBuffer()[DivStarts[division]];
    std::string name;
    bool first = true;
    for (int k : KeyCols) {
        if (k < 0 || k >= Frad->NbCols)
            continue;
        std::string cell;
        if (!Frad->ToString(k, row, cell))
            cell.clear();
        // Tests a flag rather than an empty name, so an empty first cell still gets its separator:
        // cells "" and "x" with "_" give "_x".
        if (!first)
            name += separator;
        name += cell;
        first = false;
    }
    return name;
}

// ---- Sorting ----

template <class T>
void DFEvalCPU::ComputeSort(MiniFrad* table, int column, uint32_t* index, bool init, int)
{
    // Handles text columns and leaves the index unchanged for any other kind.
    const Column c = ColumnOf(*table, column);
    if (!c.Cells || c.Base != BaseText)
        return;
    EvalCore::TextStableSort(TextsOf(*table, c), static_cast<uint64_t>(table->NbRows), index, init,
                             EvalCore::ascii_map_no_case, static_cast<unsigned>(std::max(NbThreads, 1)));
}
// The template's body is in this source file, so the instance has to be emitted here for other
// source files to link to it.
template void DFEvalCPU::ComputeSort<unsigned char>(MiniFrad*, int, uint32_t*, bool, int);

static void Identity(uint32_t* index, int64_t rows)
{
    for (int64_t i = 0; i < rows; ++i)
        index[i] = static_cast<uint32_t>(i);
}

// Returns true if the index now holds an order by this column. On false the index was not touched,
// so the caller must keep init as it was. With init true the incoming index content is ignored;
// with init false the existing order is refined.
bool DFEvalCPU::SortColumn(MiniFrad* table, int column, uint32_t* index, bool init, EvalCore::RadixSort32& sort32,
                           EvalCore::RadixSort64& sort64)
{
    const Column c = ColumnOf(*table, column);
    if (!c.Cells)
        return false;
    const size_t rows = static_cast<size_t>(table->NbRows);
    if (c.Base == BaseText) {
        if (!table->Initialised)
            return false;
        ComputeSort<unsigned char>(table, column, index, init, 0);
        return true;
    }
    if (c.Base < BaseInt || c.Base > BaseBigFloat)
        return false;
    // The lock lives until the function returns and so covers the whole sort.
    auto [computeType, lock] = ComputeType(rows, NbThreads);
    const size_t threads = static_cast<size_t>(std::max(NbThreads, 1));
    ColumnGpuSorter* gpu = computeType != 0 ? RV.get() : nullptr;
    WithCellType(c.Base, [&](auto cell) {
        using T = decltype(cell);
        const T* keys = reinterpret_cast<const T*>(c.Cells);
        // A GPU sort that cannot run or fails (it logs why) leaves the index
        // as it was, and the CPU sort runs instead.
        if (gpu && gpu->Sort(keys, rows, index, init) && gpu->WaitToFinish())
            return;
        if constexpr (std::is_same_v<T, int32_t>) {
            sort32.SortINT(keys, rows, index, init, threads);
        } else if constexpr (std::is_same_v<T, float>) {
            sort32.SortFLT(keys, rows, index, init, threads);
        } else if constexpr (std::is_same_v<T, int64_t>) {
            sort64.SortINT(keys, rows, index, init, threads);
        } else {
            sort64.SortFLT(keys, rows, index, init, threads);
        }
    });
    return true;
}

// A column that cannot be sorted gives table order, so with valid arguments the index always ends
// up a full permutation.
void DFEvalCPU::IndirectSort(MiniFrad* table, int column, uint32_t* index)
{
    if (!table || !index || table->NbRows < 1)
        return;
    EvalCore::RadixSort32 sort32(0);
    EvalCore::RadixSort64 sort64(0);
    if (!SortColumn(table, column, index, true, sort32, sort64))
        Identity(index, table->NbRows);
}

void DFEvalCPU::IndirectSort(MiniFrad* table, const std::vector<int>& columns, uint32_t* index)
{
    if (!table || table->NbRows < 1 || table->NbCols < 1 || columns.empty() || !index)
        return;
    EvalCore::RadixSort32 sort32(0);
    EvalCore::RadixSort64 sort64(0);
    bool init = true;
    // Sorts by the last key first and relies on stable sorts to keep that order among ties of the
    // earlier keys. For rows (2,1), (1,2), (1,1), the second key gives 0, 2, 1 and then the first
    // key gives 2, 1, 0.
    for (auto k = columns.rbegin(); k != columns.rend(); ++k)
        if (SortColumn(table, *k, index, init, sort32, sort64))
            init = false;
    if (init)
        Identity(index, table->NbRows);
}

// Collects the keys for HashOrder and tells whether it may be used. On false the caller has to
// sort, and the contents of keys are not meant for use.
bool DFEvalCPU::HashKeys(MiniFrad* table, const std::vector<int>& keyCols, std::vector<EvalCore::KeyColumn>& keys)
{
    // The key columns the sorts and the divisions both read; a column of a
    // kind that has no sort but has cell bytes leaves it to them.
    keys.clear();
    bool hashable = table && table->Initialised && table->NbCols >= 1 && !keyCols.empty();
    for (int k : keyCols) {
        const Column c = ColumnOf(*table, k);
        // Such columns cannot separate rows: Divide also skips columns without cells, and with a
        // stride of 0 it compares zero bytes.
        if (!c.Cells || (c.Base != BaseText && c.Stride == 0))
            continue;
        EvalCore::KeyColumn key;
        key.Base = c.Base;
        if (c.Base == BaseText)
            key.Texts = TextsOf(*table, c);
        else if (c.Base >= BaseInt && c.Base <= BaseBigFloat)
            key.Cells = reinterpret_cast<const unsigned char*>(c.Cells);
        else
            hashable = false;
        keys.push_back(key);
    }
    if (hashable) {
        // Hashing runs on the CPU, so it is declined when ComputeType picks another device and the
        // sort can go there. The lock ends with this block, before SortColumn asks for its own.
        auto [computeType, lock] = ComputeType(static_cast<size_t>(std::max<int64_t>(table->NbRows, 0)), NbThreads);
        hashable = computeType == 0;
    }
    return hashable;
}

// Tries the hash order first and falls back to sorting and comparing neighbours. Either way the
// helper's index is filled and, if asked for, DivStarts, NbDivs and the map from row to division.
// Without a table or index it returns with nothing changed.
void DFEvalCPU::OrderRows(SortHelper& helper, bool divide, AppCore::CharBuffer* divisionOf, bool firstsOnly)
{
    MiniFrad* table = helper.Frad;
    uint32_t* index = helper.GetIndexBuffer();
    if (!table || !index)
        return;
    const uint64_t rows = helper.NbRows();
    std::vector<EvalCore::KeyColumn> keys;
    const bool hashable = HashKeys(table, helper.KeyCols, keys);
    // The map holds division numbers, so asking for it implies dividing.
    divide = divide || divisionOf;
    if (divisionOf) {
        *divisionOf = AppCore::CharBuffer(rows * sizeof(uint32_t));
        ColumnWork::AdviseHugePages(divisionOf->data, divisionOf->size);
    }
    uint32_t* map = divisionOf ? reinterpret_cast<uint32_t*>(divisionOf->data) : nullptr;
    if (hashable && EvalCore::HashOrder(keys, rows, static_cast<unsigned>(std::max(NbThreads, 1)), index,
                                        divide ? &helper.DivStarts : nullptr, map, firstsOnly)) {
        if (divide)
            helper.NbDivs = helper.DivStarts.size() - 1;
        return;
    }
    // Rebuilds the index from scratch, so whatever a declined hash order left in it does not
    // matter. firstsOnly has no effect here, as a full order includes the first rows.
    IndirectSort(table, helper.KeyCols, index);
    if (divisionOf)
        *divisionOf = helper.ComputeDivsMap();
    else if (divide)
        helper.ComputeDivs();
}

// Descending order is the ascending one reversed, so rows with equal keys come out in reverse as
// well.
void DFEvalCPU::Sort(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output, bool ascending)
{
    Message.clear();
    if (!source || !source->Initialised || !output)
        return;
    SortHelper helper(source, columns);
    OrderRows(helper, false);
    if (!ascending)
        helper.ReverseIndexBuffer();
    // A table of 0 rows has no order to build, and keeps its columns.
    if (!helper.GetIndexBuffer() && source->NbRows > 0)
        return;
    // Copied before Clear so that the new table can be given the same name and folder.
    const std::string name = output->Name;
    const std::string folder = output->Folder;
    output->Clear();
    *output = source->GenerateFromRows<unsigned int>(helper.GetIndexBuffer(), static_cast<int64_t>(helper.NbRows()),
                                                     name, folder);
}

// Keeps one row per distinct key, the one at the start of its division, and writes them in
// division order. With index {2, 0, 1} and DivStarts {0, 1, 3}, rows 2 and 0 remain.
void DFEvalCPU::Dedup(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output)
{
    Message.clear();
    if (!source || !source->Initialised || !output)
        return;
    SortHelper helper(source, columns);
    // The last argument asks for first rows only, which is enough because the index is read below
    // just at the division starts.
    OrderRows(helper, true, nullptr, true);
    if (!helper.GetIndexBuffer() && source->NbRows > 0)
        return;
    std::vector<uint32_t> firsts(helper.NbDivs);
    for (size_t g = 0; g < helper.NbDivs; ++g)
        firsts[g] = helper.GetIndexBuffer()[helper.DivStarts[g]];
    const std::string name = output->Name;
    const std::string folder = output->Folder;
    output->Clear();
    *output = source->GenerateFromRows<unsigned int>(firsts.data(), static_cast<int64_t>(firsts.size()), name,
                                                     folder);
}
