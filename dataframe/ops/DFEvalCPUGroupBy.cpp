// Group-by: one output row per division of the sorted source, the key cells
// first, then counts, sums or averages of other columns.
#include "dataframe/ops/DFEvalCPU.h"

#include "data/values/IO_Datetimes.h"
#include "dataframe/ops/DFEvalCells.h"
#include "dataframe/columns/FloatSum.h"
#include "dataframe/ops/HashOrder.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace DFEvalCells;
using IO_Datetimes::DateTime;

namespace {

// Calls f(g, row) for every row of every division g, the rows of each
// division in their sorted order: in table order through the division map
// when the helper has one (a stable order keeps table order within a
// division), else division by division through the index.
template <class F> void ForEachRow(const DFEvalCPU::GroupByHelper& h, F&& f)
{
    const uint32_t* index = h.GetIndexBuffer();
    if (!index)
        return;
    // With the map {1, 0, 1} the calls are f(1, 0), f(0, 1), f(1, 2), so accumulators of different
    // divisions are updated in turn and f must keep separate state for each g. The index is not
    // read here, which matters because GroupBy asks OrderRows for an index of which only each
    // division's first row is to be used.
    if (h.DivOfRow.size) {
        const auto* division = reinterpret_cast<const uint32_t*>(h.DivOfRow.data);
        const uint64_t rows = h.DivOfRow.size / sizeof(uint32_t);
        for (uint64_t row = 0; row < rows; ++row)
            f(division[row], static_cast<uint32_t>(row));
        return;
    }
    // The closing entry of DivStarts makes g + 1 valid for the last division: {0, 3, 5} gives
    // positions 0 to 2 to division 0 and positions 3 and 4 to division 1.
    for (size_t g = 0; g < h.NbDivs; ++g)
        for (uint32_t t = h.DivStarts[g]; t < h.DivStarts[g + 1]; ++t)
            f(g, index[t]);
}

// DATETIME and BIG INT cells are both int64, so the base type cannot tell them apart and the
// column type has to be asked.
bool IsDatetime(const MiniFrad& t, int column)
{
    return column >= 0 && column < t.NbCols && t.ColTypes[column] == TypeDatetime;
}

} // namespace

// SortHelper is a virtual base, so this initialiser counts only when a GroupByHelper itself is
// built; a class derived from it would have to construct SortHelper on its own.
DFEvalCPU::GroupByHelper::GroupByHelper(MiniFrad* source, const std::vector<int>& keys) : SortHelper(source, keys) {}

DFEvalCPU::GroupByHelper::GroupByHelper(MiniFrad* source, const std::vector<int>& keys,
                                        const std::vector<uint32_t>& firstRows)
    : SortHelper(source, keys, firstRows)
{
}

template <class T> void DFEvalCPU::GroupByHelper::GetCategoryNumber(int column, char* out, const T& null) const
{
    if (!IndexBuffer.size || NbDivs == 0 || !out)
        return;
    const Column c = ColumnOf(*Frad, column);
    // The first row can speak for its whole division because all rows in it have byte-identical
    // key cells. T is taken from the output column, so that column must have the key column's base
    // type; GroupBy ensures this by copying the source types.
    for (size_t g = 0; g < NbDivs; ++g)
        Store<T>(out, g, c.Cells ? Load<T>(c.Cells, GetIndexBuffer()[DivStarts[g]]) : null);
}

std::string DFEvalCPU::GroupByHelper::GetCategoryString(int column, uint64_t base, char* offsets, char* lengths) const
{
    if (!IndexBuffer.size || NbDivs == 0 || !offsets || !lengths || column < 0 || column >= Frad->NbCols)
        return {};
    const Column c = ColumnOf(*Frad, column);
    std::string texts;
    // Without a text heap, or for a column that is not text, every division still gets a
    // well-formed empty text: offset base, length 0.
    if (!Frad->cMint || Frad->cMintSize == 0 || c.Base != BaseText) {
        for (size_t g = 0; g < NbDivs; ++g) {
            Store<uint64_t>(offsets, g, base);
            Store<uint16_t>(lengths, g, 0);
        }
        return texts;
    }
    const EvalCore::TextCells cells = TextsOf(*Frad, c);
    // Only a starting guess of 20 bytes per text; the string grows when the texts are longer.
    texts.reserve(NbDivs * 20);
    // Offsets are positions in the output's heap, not in the returned string. With base 100 and
    // the texts "ab", "" and "xyz", the offsets are 100, 102, 102 and the lengths 2, 0, 3.
    uint64_t at = base;
    for (size_t g = 0; g < NbDivs; ++g) {
        const unsigned char* bytes;
        uint16_t length;
        cells.Text(GetIndexBuffer()[DivStarts[g]], bytes, length);
        Store<uint64_t>(offsets, g, at);
        Store<uint16_t>(lengths, g, length);
        texts.append(reinterpret_cast<const char*>(bytes), length);
        at += length;
    }
    return texts;
}

void DFEvalCPU::GroupByHelper::WriteCategories(MiniFrad* output, std::vector<int> columns) const
{
    if (!output || KeyCols.empty())
        return;
    if (columns.empty())
        for (int i = 0; i < NbKeyCols; ++i)
            columns.push_back(i);
    // Entry i pairs the source column KeyCols[i] with the output column columns[i]; list entries
    // beyond the number of keys are ignored.
    const size_t count = std::min(static_cast<size_t>(NbKeyCols), columns.size());
    for (size_t i = 0; i < count; ++i) {
        const Column out = ColumnOf(*output, columns[i]);
        if (!out.Cells)
            continue;
        const int key = KeyCols[i];
        switch (out.Base) {
        case BaseInt: GetCategoryNumber<int32_t>(key, out.Cells, _null_value_int); break;
        case BaseBigInt: GetCategoryNumber<int64_t>(key, out.Cells, _null_value_bigint); break;
        case BaseFloat: GetCategoryNumber<float>(key, out.Cells, _null_value_float); break;
        case BaseBigFloat: GetCategoryNumber<double>(key, out.Cells, _null_value_bigfloat); break;
        case BaseText: {
            // The heap size is read anew for each text key because the previous one has grown it:
            // if the first key adds 10 bytes to an empty heap, the second key's texts start at 10.
            const uint64_t base = output->cMintSize;
            const std::string texts = GetCategoryString(key, base, out.Cells, out.Lengths);
            // Offsets and lengths are already written at this point, so when all the key texts are
            // empty nothing remains to be done.
            if (texts.empty())
                break;
            if (!output->ResizeCMint(base + texts.size()))
                throw std::bad_alloc();
            // The heap pointer is read only after the resize, since growing the heap may move it.
            // The offsets stored earlier stay right because they are relative to its start.
            std::memcpy(output->cMint + base, texts.data(), texts.size());
            break;
        }
        default: break;
        }
    }
}

template <class T> void DFEvalCPU::GroupByHelper::GetCount(int column, char* out) const
{
    const Column c = ColumnOf(*Frad, column);
    // Counts are gathered in an aligned array, as the rows may jump between divisions and the
    // output cells may be unaligned. A division holding only nulls ends with 0, not null.
    std::vector<int64_t> counts(NbDivs, 0);
    if constexpr (std::is_same_v<T, std::string>) {
        const EvalCore::TextCells cells = TextsOf(*Frad, c);
        ForEachRow(*this, [&](size_t g, uint32_t row) {
            const unsigned char* bytes;
            uint16_t length;
            cells.Text(row, bytes, length);
            counts[g] += TextHoldsValue(bytes, length);
        });
    } else {
        ForEachRow(*this, [&](size_t g, uint32_t row) { counts[g] += !IsNull(Load<T>(c.Cells, row)); });
    }
    for (size_t g = 0; g < counts.size(); ++g)
        Store<int64_t>(out, g, counts[g]);
}

template <class T, class A> uint64_t DFEvalCPU::GroupByHelper::GetSum(int column, char* out) const
{
    const Column c = ColumnOf(*Frad, column);
    const bool serial = IsDatetime(*Frad, column);
    // Accumulators start at zero, so the sum of a division without any value is 0, whereas
    // GetAverage gives null for it.
    std::vector<A> sums(NbDivs, A{});
    std::vector<char> overflow(std::is_integral_v<A> ? NbDivs : 0, 0);
    ForEachRow(*this, [&](size_t g, uint32_t row) {
        const T v = Load<T>(c.Cells, row);
        if (IsNull(v))
            return;
        if constexpr (std::is_integral_v<A>) {
            // The builtin stores the wrapped sum even when it overflows, and later additions may
            // succeed again. The flag is therefore only ever or-ed: after 9223372036854775807 + 1
            // a further + 5 does not overflow, but the division stays marked.
            overflow[g] |= __builtin_add_overflow(sums[g], static_cast<A>(v), &sums[g]);
        } else if constexpr (std::is_same_v<T, int64_t>) {
            // Dates are added as Excel serial days in a double, the unit the header promises for
            // DATETIME means as well.
            sums[g] += serial ? DateTime::Datetime64ToExcel(v) : static_cast<double>(v);
        } else {
            sums[g] += static_cast<A>(v);
        }
    });
    uint64_t overflows = 0;
    for (size_t g = 0; g < sums.size(); ++g) {
        if constexpr (std::is_integral_v<A>) {
            if (overflow[g]) {
                // The wrapped value is meaningless, so the null takes its place before the cell is
                // stored.
                sums[g] = _null_value_bigint;
                ++overflows;
            }
        }
        Store<A>(out, g, sums[g]);
    }
    return overflows;
}

// 4-byte floats add up exactly, rounded once (FloatSum.h), as the hashed
// grouping adds them: the two ways give the same sums. With the division map
// every division has its exact sum at once (the map exists only for the few
// divisions hashing finds); without it the divisions come one by one.
template <> uint64_t DFEvalCPU::GroupByHelper::GetSum<float, double>(int column, char* out) const
{
    using EvalCore::FloatSum;
    const Column c = ColumnOf(*Frad, column);
    const uint32_t* index = GetIndexBuffer();
    if (!index)
        return 0;
    // Both ways below share this step, so nulls are skipped alike in each. Words holds one
    // division's running sum in kWords 128-bit integers and must start at zero.
    auto add = [&](__int128* words, uint32_t row) {
        const float v = Load<float>(c.Cells, row);
        if (!IsNull(v))
            FloatSum::Add(words, v);
    };
    if (DivOfRow.size) {
        // Rows arrive in table order here, so all accumulators must exist together; division g
        // owns the kWords elements starting at g * kWords.
        std::vector<__int128> sums(NbDivs * FloatSum::kWords, 0);
        ForEachRow(*this, [&](size_t g, uint32_t row) { add(sums.data() + g * FloatSum::kWords, row); });
        for (size_t g = 0; g < NbDivs; ++g)
            Store<double>(out, g, FloatSum::Value(sums.data() + g * FloatSum::kWords));
        return 0;
    }
    for (size_t g = 0; g < NbDivs; ++g) {
        // Each division is finished before the next begins, so a single zeroed accumulator is
        // enough however many divisions there are.
        __int128 words[FloatSum::kWords] = {};
        for (uint32_t t = DivStarts[g]; t < DivStarts[g + 1]; ++t)
            add(words, index[t]);
        Store<double>(out, g, FloatSum::Value(words));
    }
    return 0;
}

template <class T> void DFEvalCPU::GroupByHelper::GetAverage(int column, char* out) const
{
    const Column c = ColumnOf(*Frad, column);
    const bool serial = IsDatetime(*Frad, column);
    std::vector<double> sums(NbDivs, 0.0);
    std::vector<int64_t> counts(NbDivs, 0);
    ForEachRow(*this, [&](size_t g, uint32_t row) {
        const T v = Load<T>(c.Cells, row);
        if (IsNull(v))
            return;
        if constexpr (std::is_same_v<T, int64_t>)
            sums[g] += serial ? DateTime::Datetime64ToExcel(v) : static_cast<double>(v);
        else
            sums[g] += static_cast<double>(v);
        ++counts[g];
    });
    // The count guards the division by zero. Cells 2, null and 4 give a sum of 6 and a count of 2,
    // hence 3; a division of nulls alone gets the null.
    for (size_t g = 0; g < sums.size(); ++g)
        Store<double>(out, g, counts[g] ? sums[g] / static_cast<double>(counts[g]) : _null_value_bigfloat);
}

template void DFEvalCPU::GroupByHelper::GetCategoryNumber<int32_t>(int, char*, const int32_t&) const;
template void DFEvalCPU::GroupByHelper::GetCategoryNumber<int64_t>(int, char*, const int64_t&) const;
template void DFEvalCPU::GroupByHelper::GetCategoryNumber<float>(int, char*, const float&) const;
template void DFEvalCPU::GroupByHelper::GetCategoryNumber<double>(int, char*, const double&) const;
template void DFEvalCPU::GroupByHelper::GetCount<int32_t>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetCount<int64_t>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetCount<float>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetCount<double>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetCount<std::string>(int, char*) const;
// These are the type pairs GroupBy uses, with int64 to double serving DATETIME sums. The float to
// double pair needs no line because its full specialisation above is already a definition.
template uint64_t DFEvalCPU::GroupByHelper::GetSum<int32_t, int64_t>(int, char*) const;
template uint64_t DFEvalCPU::GroupByHelper::GetSum<int64_t, int64_t>(int, char*) const;
template uint64_t DFEvalCPU::GroupByHelper::GetSum<double, double>(int, char*) const;
template uint64_t DFEvalCPU::GroupByHelper::GetSum<int64_t, double>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetAverage<int32_t>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetAverage<int64_t>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetAverage<float>(int, char*) const;
template void DFEvalCPU::GroupByHelper::GetAverage<double>(int, char*) const;

// ---- The operations ----


void DFEvalCPU::GroupByCount(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output)
{
    GroupBy(source, columns, output, Aggregate::Count);
}

void DFEvalCPU::GroupBySum(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output)
{
    GroupBy(source, columns, output, Aggregate::Sum);
}

void DFEvalCPU::GroupByAverage(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output)
{
    GroupBy(source, columns, output, Aggregate::Average);
}

void DFEvalCPU::GroupByOps(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output)
{
    // The aggregates come from the Ops list, which has to be filled before this call and is
    // emptied once the output is written.
    GroupBy(source, columns, output, Aggregate::Ops);
}

// The output's columns are laid out first, then the rows are grouped, by hashing if possible and
// by divisions otherwise, and finally the keys and aggregates are written. Source cells are still
// read after output->Set, so the two tables must be distinct.
void DFEvalCPU::GroupBy(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output, Aggregate kind)
{
    Message.clear();
    if (!source || !source->Initialised || !output)
        return;
    // Five parallel lists describe the output: entry j of each belongs to output column j. Keys
    // have an empty operation name.
    std::vector<std::string> names;
    std::vector<int32_t> types, sizes;
    std::vector<int> sourceCols;
    std::vector<std::string> opNames;
    auto add = [&](const std::string& name, int32_t type, int32_t size, int col, const std::string& op) {
        names.push_back(name);
        types.push_back(type);
        sizes.push_back(size);
        sourceCols.push_back(col);
        opNames.push_back(op);
    };
    for (int k : columns) {
        if (k >= 0 && k < source->NbCols) {
            add(source->ColNames[k], source->ColTypes[k], source->ColSizes[k], k, "");
        } else {
            // A key outside the table still gets its column, an INT one that WriteCategories fills
            // with nulls. It is named like an A1 range: k = 5 asks for the name of column 6 and
            // gives "F:F".
            const std::string letters = GetA1ColumnName(static_cast<long>(k) + 1);
            add(letters + ":" + letters, TypeInt, 4, k, "");
        }
    }
    const size_t keyCount = names.size();
    if (kind == Aggregate::Ops) {
        for (const auto& [col, op, argument] : Ops) {
            // Requests with an unknown operation or column are dropped without a message and get
            // no output column. Unlike the branch below, a key column may be aggregated here.
            if (col < 0 || col >= source->NbCols || (op != "AVERAGE" && op != "COUNT" && op != "SUM"))
                continue;
            add(argument.empty() ? source->ColNames[col] + "_" + op : argument, AggregateType(op, source->ColTypes[col]),
                8, col, op);
        }
    } else {
        const std::string op = kind == Aggregate::Count ? "COUNT" : kind == Aggregate::Sum ? "SUM" : "AVERAGE";
        for (int c = 0; c < source->NbCols; ++c) {
            if (std::find(columns.begin(), columns.end(), c) != columns.end())
                continue;
            // Counting works on any column, so only sums and averages leave out the non-numeric
            // ones.
            if (kind != Aggregate::Count && !IsNumericType(source->ColTypes[c]))
                continue;
            add(source->ColNames[c], AggregateType(op, source->ColTypes[c]), 8, c, op);
        }
    }

    // Counts, sums and means of numbers are added up while the keys are
    // hashed, with no memory per row; sums and means of texts (nulls) and
    // keys that hashing does not suit read the rows by division.
    std::vector<EvalCore::KeyColumn> keys;
    std::vector<EvalCore::KeyAggregate> aggregates;
    bool fusable = HashKeys(source, columns, keys);
    // One aggregate that cannot be hashed sends all of them to the division path, so the loop
    // stops there. Otherwise aggregates[i] belongs to output column keyCount + i, and the fused
    // results are read back by that offset.
    for (size_t j = keyCount; fusable && j < names.size(); ++j) {
        const int s = sourceCols[j];
        const Column c = ColumnOf(*source, s);
        EvalCore::KeyAggregate a;
        a.Base = c.Base;
        a.Cells = reinterpret_cast<const unsigned char*>(c.Cells);
        if (opNames[j] == "COUNT") {
            a.What = EvalCore::KeyAggregate::Kind::Count;
            if (c.Base == BaseText)
                a.Texts = TextsOf(*source, c);
        } else if (c.Base >= BaseInt && c.Base <= BaseBigFloat && c.Cells) {
            a.What = opNames[j] == "SUM" ? EvalCore::KeyAggregate::Kind::Sum : EvalCore::KeyAggregate::Kind::Mean;
            a.Serial = IsDatetime(*source, s);
        } else {
            fusable = false;
        }
        aggregates.push_back(a);
    }
    std::vector<uint32_t> firstRows;
    std::vector<std::vector<int64_t>> fused;
    std::vector<uint64_t> fusedOverflows;
    // HashGroups runs only if every key and aggregate qualified, and it can still decline; the
    // sorting path then does the whole job.
    fusable = fusable && EvalCore::HashGroups(keys, aggregates, static_cast<uint64_t>(std::max<int64_t>(source->NbRows, 0)),
                                              static_cast<unsigned>(std::max(NbThreads, 1)), firstRows, fused,
                                              fusedOverflows);
    // After hashing, the helper gets just the first row of each division, enough to write the
    // keys, as the aggregates are already in fused. Otherwise it starts without divisions and
    // OrderRows finds them.
    std::unique_ptr<GroupByHelper> made = fusable ? std::make_unique<GroupByHelper>(source, columns, firstRows)
                                                  : std::make_unique<GroupByHelper>(source, columns);
    GroupByHelper& helper = *made;
    if (!fusable)
        OrderRows(helper, true, &helper.DivOfRow, true);

    const auto rows = static_cast<int64_t>(helper.NbDivs);
    // The row count is known only now, and the output needs its columns before the keys can be
    // written into them.
    output->Set(rows, names, types, sizes);
    helper.WriteCategories(output, {});

    uint64_t overflows = 0;
    std::string overflowColumns;
    for (size_t j = keyCount; j < names.size(); ++j) {
        const Column out = ColumnOf(*output, static_cast<int64_t>(j));
        if (!out.Cells)
            continue;
        const int s = sourceCols[j];
        const std::string& op = opNames[j];
        const int32_t base = source->BaseType(s);
        bool written = false;
        if (fusable) {
            const std::vector<int64_t>& cells = fused[j - keyCount];
            // The mean Excel serial day, back to whole milliseconds.
            const bool days = op == "AVERAGE" && IsDatetime(*source, s);
            for (int64_t g = 0; g < rows; ++g) {
                const int64_t cell = cells[static_cast<size_t>(g)];
                // The fused cells are 64-bit patterns, integers or doubles depending on the
                // aggregate. They are copied unchanged, so a mean of 2.5 lands in its output
                // column as the bits of 2.5; only DATETIME means are decoded and turned into
                // dates.
                const double mean = std::bit_cast<double>(cell);
                Store<int64_t>(out.Cells, static_cast<uint64_t>(g),
                               !days ? cell : IsNull(mean) ? _null_value_bigint : DateTime::ExcelToDatetime64(mean));
            }
            if (fusedOverflows[j - keyCount]) {
                overflows += fusedOverflows[j - keyCount];
                overflowColumns += (overflowColumns.empty() ? "" : ", ") + source->ColNames[s];
            }
            written = true;
        } else if (op == "COUNT") {
            // The lambda's argument serves only to pass the cell type; text columns are counted
            // separately just below.
            written = WithCellType(base, [&](auto cell) { helper.GetCount<decltype(cell)>(s, out.Cells); });
            if (base == BaseText) {
                helper.GetCount<std::string>(s, out.Cells);
                written = true;
            }
        } else if (op == "SUM") {
            uint64_t bad = 0;
            written = true;
            switch (base) {
            case BaseInt: bad = helper.GetSum<int32_t, int64_t>(s, out.Cells); break;
            case BaseBigInt:
                bad = IsDatetime(*source, s) ? helper.GetSum<int64_t, double>(s, out.Cells)
                                             : helper.GetSum<int64_t, int64_t>(s, out.Cells);
                break;
            case BaseFloat: helper.GetSum<float, double>(s, out.Cells); break;
            case BaseBigFloat: helper.GetSum<double, double>(s, out.Cells); break;
            default: written = false; break;
            }
            if (bad) {
                overflows += bad;
                overflowColumns += (overflowColumns.empty() ? "" : ", ") + source->ColNames[s];
            }
        } else if (IsDatetime(*source, s)) {
            // The mean Excel serial day, back to whole milliseconds.
            AppCore::CharBuffer means(static_cast<uint64_t>(rows) * sizeof(double));
            // The means go to a buffer of doubles first because the output cells hold int64 dates.
            // Serial days 45000 and 45001 average to 45000.5, noon of the first day.
            helper.GetAverage<int64_t>(s, means.data);
            for (int64_t g = 0; g < rows; ++g) {
                const double mean = Load<double>(means.data, g);
                // The null is tested before the conversion, since the BIG FLOAT null is not a day
                // number and has to become the BIG INT null.
                Store<int64_t>(out.Cells, g, IsNull(mean) ? _null_value_bigint : DateTime::ExcelToDatetime64(mean));
            }
            written = true;
        } else {
            written = WithCellType(base, [&](auto cell) { helper.GetAverage<decltype(cell)>(s, out.Cells); });
        }
        // Texts have no sum or mean, and the DROP and NULL kinds hold no
        // values at all: their aggregate cells are null rather than left as
        // whatever the new storage held.
        if (!written)
            FillNull(out.Cells, out.Base, static_cast<uint64_t>(rows));
    }
    // An overflow does not stop the operation: the output is complete, with nulls in the affected
    // cells, and Message tells how many divisions and which columns.
    if (overflows)
        Message = OverflowMessage(overflows, overflowColumns);
    // The requests are used up, so the next GroupByOps starts from an empty list. The early return
    // at the top leaves them in place.
    if (kind == Aggregate::Ops)
        ClearOps();
}
