// Stable least-significant-digit radix sorts of the dataframe table
// operations: index sorts that order row numbers by 32-bit or 64-bit keys left
// where they are (a table's column), and in-place sorts of value arrays.
#pragma once

#include "core/system/ch_Tools.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace EvalCore {

// Radix keys: the transformed key, compared as an unsigned number, orders the
// values ascending. Floats order as: NaNs with the sign bit, -inf, negatives,
// -0, +0, positives, +inf, NaNs without the sign bit. The column store's nulls
// (the smallest integers, floats with every bit set) all become key 0.
inline uint32_t RadixKey(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
inline uint64_t RadixKey(int64_t v) { return static_cast<uint64_t>(v) ^ 0x8000000000000000ull; }
inline uint32_t RadixKey(float v)
{
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : bits ^ 0x80000000u;
}
inline uint64_t RadixKey(double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    return (bits & 0x8000000000000000ull) ? ~bits : bits ^ 0x8000000000000000ull;
}

// Index sorts by keys that stay in place. keys holds n values and is only
// read (its address need not be aligned: the column store packs cells);
// index holds n row positions. With init the index is first set to
// 0 .. n - 1; otherwise it must already be a permutation of 0 .. n - 1, and
// rows with equal keys keep their order in it. threads of 2 or more spread
// every pass over that many threads of the sort's own. An object may be
// reused for sorts of any size: its buffers only grow.
class RadixSort32 {
public:
    size_t NbKeys = 0;
    // The passes' two record arrays (a key and its entry in 64 bits each).
    AppCore::CharBuffer Scratch;
    AppCore::CharBuffer Histograms; // 256 counters per thread

    explicit RadixSort32(size_t n);

    void SortINT(const int32_t* keys, size_t n, uint32_t* index, bool init, size_t threads = 1);
    void SortFLT(const float* keys, size_t n, uint32_t* index, bool init, size_t threads = 1);

private:
    template <class T> void Sort(const T* keys, size_t n, uint32_t* index, bool init, size_t threads);
};

// As RadixSort32 with 64-bit keys and 16-bit digits (still four passes).
class RadixSort64 {
public:
    size_t NbKeys = 0;
    AppCore::CharBuffer Scratch;
    AppCore::CharBuffer Histograms; // 65536 counters per thread and pass

    explicit RadixSort64(size_t n);

    void SortINT(const int64_t* keys, size_t n, uint32_t* index, bool init, size_t threads = 1);
    void SortFLT(const double* keys, size_t n, uint32_t* index, bool init, size_t threads = 1);

private:
    template <class T> void Sort(const T* keys, size_t n, uint32_t* index, bool init, size_t threads);
};

// Sorts the values themselves, ascending by their radix keys, stably.
void RadixSort(int32_t* values, size_t n);
void RadixSort(float* values, size_t n);
void RadixSort(int64_t* values, size_t n);
void RadixSort(double* values, size_t n);

} // namespace EvalCore
