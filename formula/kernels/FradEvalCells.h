// Internal to the FRADEVAL kernels: typed readers over one column's cells,
// the walk over positions (all rows or a row list), and the block-wise split
// of positions over plain threads that keeps results independent of the
// thread count.
#pragma once

#include "formula/kernels/FradEval.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace FRADEVAL::Cells {

template <typename T> constexpr int32_t BaseTypeOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return BaseInt;
    else if constexpr (std::is_same_v<T, int64_t>)
        return BaseBigInt;
    else if constexpr (std::is_same_v<T, float>)
        return BaseFloat;
    else if constexpr (std::is_same_v<T, double>)
        return BaseBigFloat;
    else
        return BaseText;
}

template <typename T> inline bool IsNull(T v)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return v == _null_value_int;
    else if constexpr (std::is_same_v<T, int64_t>)
        return v == _null_value_bigint;
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(v) == _null_value_float_bits;
    else
        return std::bit_cast<uint64_t>(v) == _null_value_bigfloat_bits;
}
inline bool IsNull(std::string_view v) { return v.size() == 1 && v[0] == '\0'; }

inline constexpr char kNullText[1] = {'\0'};

// Opens over a frame's column when the frame exists and the column's base
// type is T's: a mismatch would read cells at the wrong width, past the
// column's end.
template <typename T> struct Reader {
    const char* base = nullptr;

    bool Open(const MiniFrad* frame, int64_t column)
    {
        if (!frame || frame->BaseType(column) != BaseTypeOf<T>())
            return false;
        base = frame->NbRows > 0 ? frame->GetCTilePtr(0, column, 0) : nullptr;
        return frame->NbRows == 0 || base;
    }
    T Get(uint64_t row) const { return MiniFradCell::Load<T>(base + row * sizeof(T)); }
};

template <> struct Reader<std::string> {
    const char* offsets = nullptr;
    const char* lengths = nullptr;
    const char* heap = nullptr;
    uint64_t heapSize = 0;

    bool Open(const MiniFrad* frame, int64_t column)
    {
        if (!frame || frame->BaseType(column) != BaseText)
            return false;
        heap = frame->cMint;
        heapSize = frame->cMint ? frame->cMintSize : 0;
        if (frame->NbRows == 0)
            return true;
        offsets = frame->GetCTilePtr(0, column, 0);
        lengths = frame->GetCTilePtr(0, column, 1);
        return offsets && lengths;
    }
    // A cell whose bytes would lie outside the heap reads as the null text.
    std::string_view Get(uint64_t row) const
    {
        const uint64_t offset = MiniFradCell::Load<uint64_t>(offsets + row * 8);
        const uint16_t length = MiniFradCell::Load<uint16_t>(lengths + row * 2);
        if (offset > heapSize || length > heapSize - offset)
            return {kNullText, 1};
        return {heap + offset, length};
    }
};

// The visited positions: 0..listLength-1 through the row list, else every row.
struct Positions {
    int64_t listLength = 0;
    const uint32_t* rowList = nullptr;

    uint64_t Count(const MiniFrad& frame) const
    {
        return listLength > 0 ? static_cast<uint64_t>(listLength) : static_cast<uint64_t>(std::max<int64_t>(frame.NbRows, 0));
    }
    // f(position, row) for the positions begin..end-1.
    template <class F> void ForEach(uint64_t begin, uint64_t end, F&& f) const
    {
        if (listLength > 0)
            for (uint64_t p = begin; p < end; ++p)
                f(p, static_cast<uint64_t>(rowList[p]));
        else
            for (uint64_t p = begin; p < end; ++p)
                f(p, p);
    }
};

// Positions are cut into fixed blocks; a thread takes a contiguous run of
// blocks and every block keeps its own partial result, so the partials (and
// their combination in block order) are the same for any thread count.
inline constexpr uint64_t kBlockPositions = 4096;

inline uint64_t BlockCount(uint64_t positions) { return (positions + kBlockPositions - 1) / kBlockPositions; }

// Calls block(b, begin, end) for every block of positions 0..n-1. threads 0
// runs them on the calling thread; otherwise the blocks are split with
// GetRanges_T and one std::thread runs each non-empty range. A thread the
// system refuses runs its range on the calling thread instead. Every thread
// is joined before this returns.
template <class Block> void RunBlocks(uint64_t n, int32_t threads, const Block& block)
{
    const uint64_t blocks = BlockCount(n);
    auto run = [&block, n](uint64_t first, uint64_t last) {
        for (uint64_t b = first; b < last; ++b)
            block(b, b * kBlockPositions, std::min(n, (b + 1) * kBlockPositions));
    };
    if (threads == 0 || blocks <= 1) {
        run(0, blocks);
        return;
    }
    const std::vector<uint64_t> ranges = GetRanges_T(blocks, std::max<int32_t>(threads, 1));
    std::vector<std::thread> workers;
    struct JoinAll {
        std::vector<std::thread>& workers;
        ~JoinAll()
        {
            for (std::thread& t : workers)
                if (t.joinable())
                    t.join();
        }
    } joinAll{workers};
    workers.reserve(ranges.size() - 1);
    for (size_t j = 0; j + 1 < ranges.size(); ++j) {
        if (ranges[j] == ranges[j + 1])
            continue;
        try {
            workers.emplace_back(run, ranges[j], ranges[j + 1]);
        } catch (const std::system_error&) {
            run(ranges[j], ranges[j + 1]);
        }
    }
}

// One partial per block, started at start, filled by visit(partial, begin,
// end) and folded in block order with combine(out, partial).
template <class Acc, class Visit, class Combine>
Acc ReduceBlocks(uint64_t n, int32_t threads, const Acc& start, const Visit& visit, const Combine& combine)
{
    std::vector<Acc> partials(BlockCount(n), start);
    RunBlocks(n, threads, [&](uint64_t b, uint64_t begin, uint64_t end) { visit(partials[b], begin, end); });
    Acc out = start;
    for (const Acc& partial : partials)
        combine(out, partial);
    return out;
}

// The common shape of a reducing kernel: cell(partial, value, position) for
// every visited cell. False when the column cannot be read as T.
template <typename T, class Acc, class CellFn, class Combine>
bool Reduce(const MiniFrad* frame, int64_t column, int32_t threads, int64_t listLength, const uint32_t* rowList,
            const Acc& start, Acc& out, const CellFn& cell, const Combine& combine)
{
    Reader<T> reader;
    if (!reader.Open(frame, column))
        return false;
    const Positions positions{listLength, rowList};
    // The partial is accumulated in a local: stores into the partials'
    // vector could alias the cells and would keep the loop from vectorising.
    out = ReduceBlocks(positions.Count(*frame), threads, start,
                       [&](Acc& acc, uint64_t begin, uint64_t end) {
                           Acc local = acc;
                           positions.ForEach(begin, end,
                                             [&](uint64_t p, uint64_t row) { cell(local, reader.Get(row), p); });
                           acc = local;
                       },
                       combine);
    return true;
}

inline int32_t AtLeastOne(int32_t threads) { return std::max<int32_t>(threads, 1); }

} // namespace FRADEVAL::Cells
