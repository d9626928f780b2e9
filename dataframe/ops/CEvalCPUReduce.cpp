// Column statistics on the CPU: count, sum, mean, minimum, maximum and range
// of the visible non-null cells of a numeric column, into the caller's buffer.
//
// Buffer layout (six fields, offsets in bytes):
//   INT, BIGINT (also DATETIME): count int64 @0, sum int64 @8, mean double @16,
//     minimum int64 @24, maximum int64 @32, range int64 @40. An INT column
//     reports in 64 bits, so neither its count nor its sum can wrap.
//   FLOAT: six floats: count @0, sum @4, mean @8, minimum @12, maximum @16,
//     range @20. BIGFLOAT: six doubles at 0, 8, ... 40.
// The count and the sum are added onto what the buffer holds; the rest is
// overwritten. With no counted cell the minimum and maximum keep the type's
// extremes (largest, lowest) and the range is 1 for the integer types and the
// largest finite value for the float types.
#include "dataframe/ops/CEvalCPU.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "data/frames/IO_Frad.h"
#include "dataframe/columns/ColumnCells.h"
#include "dataframe/columns/ParallelWork.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace ColumnCells;

namespace {

template <class T>
bool IsNull(T v)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return v == _null_value_int;
    else if constexpr (std::is_same_v<T, int64_t>)
        return v == _null_value_bigint;
    else
        return v != v; // the null and any other not-a-number
}

template <class Out>
void Store(unsigned char* results, int field, Out value)
{
    std::memcpy(results + field * sizeof(Out), &value, sizeof(Out));
}

template <class Out>
Out Load(const unsigned char* results, int field)
{
    Out value;
    std::memcpy(&value, results + field * sizeof(Out), sizeof(Out));
    return value;
}

template <class Acc>
using Partial = CEvalCPU::StatsPiece<Acc>;

// The pieces of the visible rows, gathered in parallel.
template <class T, class Acc>
std::vector<Partial<Acc>> StatsGatherPieces(const Column& cells, const VisibleRows& rows)
{
    constexpr uint64_t kPiece = CEvalCPU::kStatsPieceRows;
    const uint64_t pieces = (rows.Count + kPiece - 1) / kPiece;
    std::vector<Partial<Acc>> partials(pieces);
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        Partial<Acc> part;
        const uint64_t end = std::min(rows.Count, (piece + 1) * kPiece);
        for (uint64_t i = piece * kPiece; i < end; ++i) {
            const T v = cells.Value<T>(rows.RowAt(i));
            if (IsNull(v))
                continue;
            ++part.Count;
            if constexpr (std::is_integral_v<Acc>)
                part.Sum = static_cast<Acc>(static_cast<uint64_t>(part.Sum) + static_cast<uint64_t>(v)); // wraps
            else
                part.Sum += v;
            part.Min = std::min<Acc>(part.Min, v);
            part.Max = std::max<Acc>(part.Max, v);
        }
        partials[piece] = part;
    });
    return partials;
}

// T: the column's type; Acc: the type the cells are gathered in; Out: the
// type of the fields.
template <class T, class Acc, class Out>
void StatsFinish(const std::vector<Partial<Acc>>& partials, unsigned char* results)
{
    Partial<Acc> all;
    for (const Partial<Acc>& part : partials) {
        all.Count += part.Count;
        if constexpr (std::is_integral_v<Acc>)
            all.Sum = static_cast<Acc>(static_cast<uint64_t>(all.Sum) + static_cast<uint64_t>(part.Sum));
        else
            all.Sum += part.Sum;
        all.Min = std::min(all.Min, part.Min);
        all.Max = std::max(all.Max, part.Max);
    }
    // Starting extremes of the column's own type when nothing was counted.
    Out lo = static_cast<Out>(std::numeric_limits<T>::max());
    Out hi = static_cast<Out>(std::numeric_limits<T>::lowest());
    Out range;
    if (all.Count > 0) {
        lo = static_cast<Out>(all.Min);
        hi = static_cast<Out>(all.Max);
        if constexpr (std::is_integral_v<Out>)
            range = static_cast<Out>(static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo));
        else
            range = static_cast<Out>(std::fabs(static_cast<Acc>(all.Max) - static_cast<Acc>(all.Min)));
    } else {
        range = std::is_integral_v<Out> ? Out(1) : static_cast<Out>(std::numeric_limits<T>::max());
    }
    using Mean = std::conditional_t<std::is_integral_v<Out>, double, Out>;
    if constexpr (std::is_integral_v<Out>) {
        const uint64_t count = static_cast<uint64_t>(Load<Out>(results, 0)) + all.Count;
        const Out sum = static_cast<Out>(static_cast<uint64_t>(Load<Out>(results, 1)) + static_cast<uint64_t>(all.Sum));
        Store(results, 0, static_cast<Out>(count));
        Store(results, 1, sum);
        Store(results, 2, count ? static_cast<Mean>(sum) / static_cast<Mean>(count) : Mean(0));
    } else {
        const Out count = Load<Out>(results, 0) + static_cast<Out>(all.Count);
        const Out sum = Load<Out>(results, 1) + static_cast<Out>(all.Sum);
        Store(results, 0, count);
        Store(results, 1, sum);
        Store(results, 2, count > 0 ? static_cast<Mean>(sum / count) : Mean(0));
    }
    Store(results, 3, lo);
    Store(results, 4, hi);
    Store(results, 5, range);
}

} // namespace

void CEvalCPU::StoreStatistics(int32_t base, const std::vector<StatsPiece<int64_t>>& pieces, unsigned char* results)
{
    if (base == BaseInt)
        StatsFinish<int32_t, int64_t, int64_t>(pieces, results);
    else if (base == BaseBigInt)
        StatsFinish<int64_t, int64_t, int64_t>(pieces, results);
}

void CEvalCPU::StoreStatistics(int32_t base, const std::vector<StatsPiece<double>>& pieces, unsigned char* results)
{
    if (base == BaseFloat)
        StatsFinish<float, double, float>(pieces, results);
    else if (base == BaseBigFloat)
        StatsFinish<double, double, double>(pieces, results);
}

void CEvalCPU::Reduce(IO_Frad& frad, int column, unsigned char* results)
{
    const auto start = Clock::now();
    std::string error;
    Column cells;
    VisibleRows rows;
    if (!OpenColumn(frad, column, cells, error) || !ReadVisibleRows(frad, true, rows, error)) {
        Report::Error(PrintfText("[Error] CEvalCPU::Reduce - %s", error.c_str()));
        return;
    }
    if (results && !ReduceOnDevice(cells, rows, results)) {
        switch (cells.Base) {
        case BaseInt: StoreStatistics(cells.Base, StatsGatherPieces<int32_t, int64_t>(cells, rows), results); break;
        case BaseBigInt: StoreStatistics(cells.Base, StatsGatherPieces<int64_t, int64_t>(cells, rows), results); break;
        case BaseFloat: StoreStatistics(cells.Base, StatsGatherPieces<float, double>(cells, rows), results); break;
        case BaseBigFloat: StoreStatistics(cells.Base, StatsGatherPieces<double, double>(cells, rows), results); break;
        default: break;
        }
    }
    FinishTiming(start, TimingHeader("Reduce").c_str(), column, nullptr, frad.NbRows, OnGpu());
}
