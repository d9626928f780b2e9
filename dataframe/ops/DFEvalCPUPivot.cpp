// Pivot: rows are the distinct keys of the pivot row columns, and every
// accepted operation gets one column per distinct key of the pivot column
// columns; a cell aggregates the source rows with both keys.
#include "dataframe/ops/DFEvalCPU.h"

#include "data/values/IO_Datetimes.h"
#include "dataframe/ops/DFEvalCells.h"

#include <algorithm>
#include <type_traits>
#include <vector>

using namespace DFEvalCells;
using IO_Datetimes::DateTime;

namespace {

// One accepted entry of Ops. Its output columns are Start to Start + C - 1, one per distinct
// column key, in the order of colHelper's divisions.
struct Block {
    int Value;      // source column
    std::string Op; // AVERAGE, COUNT, SUM or VALUE
    int32_t Type;   // output type of the block's columns
    size_t Start;   // first output column
};

// Clamps at UINT64_MAX instead of wrapping, so a huge product cannot come out small and slip under
// the memory budget.
uint64_t SaturatingMul(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

} // namespace

// Returns false when the memory budget refuses the pivot. Missing or empty input returns true and
// leaves output untouched, and integer sums that overflow also return true, with the details in
// Message.
bool DFEvalCPU::Pivot(MiniFrad* source, MiniFrad* output)
{
    Message.clear();
    if (!source || !source->Initialised || !output || PivotCols.empty() || PivotRows.empty() || Ops.empty())
        return true;

    GroupByHelper rowHelper(source, PivotRows);
    // The order must be built before the divisions, because ComputeDivsMap finds distinct keys by
    // comparing neighbours in the sorted index.
    IndirectSort(source, rowHelper.KeyCols, rowHelper.GetIndexBuffer());
    // Indexed by source row, not by sorted position, so the loops below can scan the source in
    // table order and look up the output row directly.
    const AppCore::CharBuffer rowMap = rowHelper.ComputeDivsMap();
    SortHelper colHelper(source, PivotCols);
    IndirectSort(source, colHelper.KeyCols, colHelper.GetIndexBuffer());
    const AppCore::CharBuffer colMap = colHelper.ComputeDivsMap();
    const uint64_t R = rowHelper.NbDivs;
    const uint64_t C = colHelper.NbDivs;

    std::vector<std::string> names;
    std::vector<int32_t> types, sizes;
    // Every entry of PivotRows yields one output column, even an index outside the table. The
    // first block's Start and the final text pass both count on exactly PivotRows.size() leading
    // columns.
    for (int p : PivotRows) {
        if (p >= 0 && p < source->NbCols) {
            names.push_back(source->ColNames[p]);
            types.push_back(source->ColTypes[p]);
            sizes.push_back(source->ColSizes[p]);
        } else {
            const std::string letters = GetA1ColumnName(static_cast<long>(p) + 1);
            names.push_back(letters + ":" + letters);
            types.push_back(TypeInt);
            sizes.push_back(4);
        }
    }
    std::vector<std::string> columnKeys(C);
    for (uint64_t j = 0; j < C; ++j)
        columnKeys[j] = colHelper.GetDivName(static_cast<int>(j), "_");
    std::vector<Block> blocks;
    bool averages = false;
    // Operations on an unknown column or with an unknown name are skipped and add no output
    // columns.
    for (const auto& [v, op, argument] : Ops) {
        if (v < 0 || v >= source->NbCols || (op != "AVERAGE" && op != "COUNT" && op != "SUM" && op != "VALUE"))
            continue;
        // VALUE copies cells byte for byte, so its output must keep the source type and with it
        // the cell width.
        const int32_t type = op == "VALUE" ? source->ColTypes[v] : AggregateType(op, source->ColTypes[v]);
        // names.size() is read before this block's names are added, which makes it the first
        // column. With 2 row keys and C = 3, the blocks start at 2, 5, 8 and so on.
        blocks.push_back({v, op, type, names.size()});
        averages |= op == "AVERAGE";
        for (uint64_t j = 0; j < C; ++j) {
            names.push_back(argument.empty() ? columnKeys[j] : argument + "_" + columnKeys[j]);
            types.push_back(type);
            sizes.push_back(IsColumnTypeId(type) ? column_types_lookup[type].Width : 0);
        }
    }

    // Distinct keys multiply: refuse a pivot whose cells and working storage
    // would not fit the budget rather than exhaust memory.
    uint64_t rowBytes = 0;
    // Bytes of one output row. A text cell takes 10: an 8-byte offset and a 2-byte length. The
    // text bytes themselves are not counted.
    for (int32_t type : types) {
        const int32_t base = ColumnBaseTypeOf(type);
        rowBytes += base == BaseText ? 10 : (base == BaseNull || base == 0 ? 0 : column_types_lookup[type].Width);
    }
    const uint64_t cells = SaturatingMul(R, C);
    // The extra byte per cell is for mask. With R = 1000, C = 200, one 8-byte key and one 8-byte
    // SUM, rowBytes is 8 + 200 * 8 = 1608 and needed is 1,608,000 + 200,000 = 1,808,000 bytes.
    uint64_t needed = SaturatingAdd(SaturatingMul(R, rowBytes), cells);
    // The 24 bytes are an 8-byte counter and a 16-byte __int128 sum per cell.
    if (averages)
        needed = SaturatingAdd(needed, SaturatingMul(cells, 24));
    // Tested before output->Set, so a refused pivot allocates no output cells and leaves output as
    // it was.
    if (needed > PivotMemoryBudget) {
        Message = "Pivot of " + std::to_string(R) + " rows by " + std::to_string(C) + " column keys needs " +
                  std::to_string(needed >> 20) + " MB, more than the " + std::to_string(PivotMemoryBudget >> 20) +
                  " MB allowed";
        ClearPivot();
        return false;
    }

    // Must come before any ColumnOf on output, which returns pointers into the table's cell
    // storage.
    output->Set(static_cast<int64_t>(R), names, types, sizes);
    rowHelper.WriteCategories(output, {});

    const uint64_t N = static_cast<uint64_t>(std::max<int64_t>(source->NbRows, 0));
    const auto* rowDiv = reinterpret_cast<const uint32_t*>(rowMap.data);
    const auto* colDiv = reinterpret_cast<const uint32_t*>(colMap.data);
    std::vector<unsigned char> mask;
    std::vector<int64_t> counters;
    std::vector<double> sums;
    std::vector<__int128> nanos;
    // Collects the text of all VALUE blocks. Until the final pass, the offsets in their output
    // cells are positions in this string, not in output's heap.
    std::string texts;
    uint64_t overflows = 0;
    std::string overflowColumns;

    for (const Block& b : blocks) {
        // Without rows the maps are empty and there is no cell to fill. Leaving here also keeps C
        // nonzero for the divisions by C below.
        if (R == 0 || C == 0)
            break;
        const Column v = ColumnOf(*source, b.Value);
        const bool numeric = IsNumericType(source->ColTypes[b.Value]) && v.Cells;
        std::vector<Column> outs(C);
        for (uint64_t j = 0; j < C; ++j)
            outs[j] = ColumnOf(*output, static_cast<int64_t>(b.Start + j));
        const int32_t outBase = ColumnBaseTypeOf(b.Type);
        // The type of value sets the width of the cells written, so it has to match the block's
        // type: int64_t for BIG INT, double for BIG FLOAT.
        auto fillBlock = [&](auto value) {
            for (const Column& out : outs)
                for (uint64_t r = 0; r < R; ++r)
                    Store(out.Cells, r, value);
        };

        // The first source row in table order wins and later rows with the same two keys are
        // ignored. A null counts as that first value, so it is not replaced by a later one.
        if (b.Op == "VALUE") {
            mask.assign(cells, 0);
            if (numeric) {
                for (const Column& out : outs)
                    FillNull(out.Cells, outBase, R);
                for (uint64_t k = 0; k < N; ++k) {
                    // Cells are numbered row by row. With C = 3, row 2 and column 1 give 2 * 3 + 1
                    // = 7, and 7 / 3 = 2 and 7 % 3 = 1 lead back.
                    unsigned char& seen = mask[rowDiv[k] * C + colDiv[k]];
                    if (seen)
                        continue;
                    std::memcpy(outs[colDiv[k]].Cells + rowDiv[k] * uint64_t(v.Stride),
                                v.Cells + k * uint64_t(v.Stride), v.Stride);
                    seen = 1;
                }
            } else if (v.Base == BaseText) {
                const EvalCore::TextCells from = TextsOf(*source, v);
                texts.reserve(source->cMintSize);
                // A pair of keys without a source row keeps this empty text.
                for (const Column& out : outs)
                    for (uint64_t r = 0; r < R; ++r) {
                        Store<uint64_t>(out.Cells, r, 0);
                        Store<uint16_t>(out.Lengths, r, 0);
                    }
                for (uint64_t k = 0; k < N; ++k) {
                    unsigned char& seen = mask[rowDiv[k] * C + colDiv[k]];
                    if (seen)
                        continue;
                    const unsigned char* bytes;
                    uint16_t length;
                    from.Text(k, bytes, length);
                    const Column& out = outs[colDiv[k]];
                    // The offset is the size before the append, which is where this text will
                    // start.
                    Store<uint64_t>(out.Cells, rowDiv[k], texts.size());
                    Store<uint16_t>(out.Lengths, rowDiv[k], length);
                    texts.append(reinterpret_cast<const char*>(bytes), length);
                    seen = 1;
                }
            }
            continue;
        }

        if (b.Op == "COUNT") {
            // Counts accumulate in the output cells themselves, so a pair of keys without values
            // shows 0, not null.
            fillBlock(int64_t{0});
            if (numeric) {
                WithCellType(v.Base, [&](auto cell) {
                    using T = decltype(cell);
                    for (uint64_t k = 0; k < N; ++k)
                        if (!IsNull(Load<T>(v.Cells, k))) {
                            char* at = outs[colDiv[k]].Cells;
                            Store<int64_t>(at, rowDiv[k], Load<int64_t>(at, rowDiv[k]) + 1);
                        }
                });
            } else if (v.Base == BaseText) {
                const EvalCore::TextCells from = TextsOf(*source, v);
                for (uint64_t k = 0; k < N; ++k) {
                    const unsigned char* bytes;
                    uint16_t length;
                    from.Text(k, bytes, length);
                    if (TextHoldsValue(bytes, length)) {
                        char* at = outs[colDiv[k]].Cells;
                        Store<int64_t>(at, rowDiv[k], Load<int64_t>(at, rowDiv[k]) + 1);
                    }
                }
            }
            continue;
        }

        const bool datetime = source->ColTypes[b.Value] == TypeDatetime;
        if (b.Op == "SUM") {
            if (outBase == BaseBigInt) {
                // A cell without values sums to 0, whereas AVERAGE leaves it null.
                fillBlock(int64_t{0});
                if (!numeric)
                    continue;
                mask.assign(cells, 0); // cells whose sum overflowed
                WithCellType(v.Base, [&](auto cell) {
                    using T = decltype(cell);
                    // WithCellType compiles this body for float and double too. A BIG INT output
                    // implies an integer source, so leaving those versions empty loses nothing.
                    if constexpr (std::is_integral_v<T>) {
                        for (uint64_t k = 0; k < N; ++k) {
                            const T x = Load<T>(v.Cells, k);
                            if (IsNull(x))
                                continue;
                            char* at = outs[colDiv[k]].Cells;
                            int64_t sum = Load<int64_t>(at, rowDiv[k]);
                            // The flag is sticky, because the wrapped sum can return into range.
                            // INT64_MAX + 1 - 1 ends at INT64_MAX again, but the cell stays marked
                            // and becomes null.
                            mask[rowDiv[k] * C + colDiv[k]] |= __builtin_add_overflow(sum, int64_t(x), &sum);
                            Store<int64_t>(at, rowDiv[k], sum);
                        }
                    }
                });
                uint64_t bad = 0;
                for (uint64_t m = 0; m < cells; ++m)
                    if (mask[m]) {
                        Store<int64_t>(outs[m % C].Cells, m / C, _null_value_bigint);
                        ++bad;
                    }
                if (bad) {
                    overflows += bad;
                    overflowColumns += (overflowColumns.empty() ? "" : ", ") + source->ColNames[b.Value];
                }
                continue;
            }
            fillBlock(0.0);
            if (!numeric)
                continue;
            WithCellType(v.Base, [&](auto cell) {
                using T = decltype(cell);
                for (uint64_t k = 0; k < N; ++k) {
                    const T x = Load<T>(v.Cells, k);
                    if (IsNull(x))
                        continue;
                    double add = static_cast<double>(x);
                    if constexpr (std::is_same_v<T, int64_t>)
                        if (datetime)
                            add = DateTime::Datetime64ToExcel(x);
                    char* at = outs[colDiv[k]].Cells;
                    Store<double>(at, rowDiv[k], Load<double>(at, rowDiv[k]) + add);
                }
            });
            continue;
        }

        // AVERAGE: a cell without a value has no mean, so it is null.
        for (const Column& out : outs)
            FillNull(out.Cells, outBase, R);
        if (!numeric)
            continue;
        counters.assign(cells, 0);
        // Date-times are summed in 128 bits because the total can leave the int64 range while the
        // mean fits: two values of 5e18 add up to 1e19, past the limit of about 9.22e18.
        if (datetime)
            nanos.assign(cells, 0);
        else
            sums.assign(cells, 0.0);
        WithCellType(v.Base, [&](auto cell) {
            using T = decltype(cell);
            for (uint64_t k = 0; k < N; ++k) {
                const T x = Load<T>(v.Cells, k);
                if (IsNull(x))
                    continue;
                const uint64_t m = rowDiv[k] * C + colDiv[k];
                ++counters[m];
                if (datetime)
                    nanos[m] += static_cast<__int128>(x);
                else
                    sums[m] += static_cast<double>(x);
            }
        });
        for (uint64_t m = 0; m < cells; ++m) {
            // Keeps the null written above and avoids dividing by zero.
            if (!counters[m])
                continue;
            if (datetime)
                Store<int64_t>(outs[m % C].Cells, m / C, static_cast<int64_t>(nanos[m] / counters[m]));
            else
                Store<double>(outs[m % C].Cells, m / C, sums[m] / static_cast<double>(counters[m]));
        }
    }

    if (!texts.empty()) {
        // New text goes behind the bytes output's heap already holds, so offsets stored earlier
        // stay valid.
        uint64_t at = output->cMintSize;
        if (!output->ResizeCMint(at + texts.size()))
            throw std::bad_alloc();
        // Texts are laid out again by column and row. With at = 100, "ab" at offset 0 for row 1
        // and "cde" at offset 2 for row 0, row 0 moves to 100 and row 1 to 103. Each collected
        // text belongs to one cell, so the lengths add up to texts.size(). Key columns are passed
        // over because their offsets do not refer to texts.
        for (int64_t c = static_cast<int64_t>(PivotRows.size()); c < output->NbCols; ++c) {
            const Column out = ColumnOf(*output, c);
            if (out.Base != BaseText || !out.Cells)
                continue;
            for (uint64_t r = 0; r < R; ++r) {
                const uint16_t length = Load<uint16_t>(out.Lengths, r);
                if (length)
                    std::memcpy(output->cMint + at, texts.data() + Load<uint64_t>(out.Cells, r), length);
                // Replaces the offset only after the copy above has read the old one.
                Store<uint64_t>(out.Cells, r, at);
                at += length;
            }
        }
    }
    if (overflows)
        Message = OverflowMessage(overflows, overflowColumns);
    ClearPivot();
    return true;
}
