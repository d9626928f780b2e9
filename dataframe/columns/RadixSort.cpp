// Four-pass radix sorts: 8-bit digits for 32-bit keys, 16-bit digits for
// 64-bit keys. A pass whose digit is the same for every key would not move
// anything and is skipped.
#include "dataframe/columns/RadixSort.h"

#include "dataframe/columns/ParallelWork.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace EvalCore {
namespace {

using ColumnWork::RunParts;

// The RadixKey overload for T picks the unsigned type: 32 bits for int32_t and float, 64 bits for
// int64_t and double.
template <class T> using Key = decltype(RadixKey(T{}));
// Four passes of this many bits cover the key exactly: 4 * 8 = 32 or 4 * 16 = 64. Changing the
// width or Passes alone would leave key bits unsorted or shift past the key.
template <class T> constexpr unsigned DigitBits = sizeof(T) == 4 ? 8 : 16;
template <class T> constexpr size_t Buckets = size_t(1) << DigitBits<T>;
constexpr unsigned Passes = 4;

// Copies the bytes out because the column may be unaligned, where a load through a T pointer would
// be undefined.
template <class T> inline Key<T> KeyAt(const unsigned char* keys, size_t i)
{
    T v;
    std::memcpy(&v, keys + i * sizeof(T), sizeof(T));
    return RadixKey(v);
}

// Pass 0 takes the lowest digit. For the int32_t value 5 the key is 0x80000005, so passes 0 to 3
// give 5, 0, 0 and 128.
template <class T> inline uint32_t DigitOf(Key<T> key, unsigned pass)
{
    return static_cast<uint32_t>((key >> (pass * DigitBits<T>)) & (Buckets<T> - 1));
}

// The counters of all four passes come from one sequential read of the keys:
// a pass's histogram does not depend on the order the entries are in.
template <class T>
void SortOnCaller(const unsigned char* keys, size_t n, uint32_t* index, uint32_t* scratch, uint32_t* counters)
{
    constexpr size_t B = Buckets<T>;
    // The buffer is reused between sorts and may still hold an earlier sort's counters.
    std::memset(counters, 0, Passes * B * sizeof(uint32_t));
    for (size_t i = 0; i < n; ++i) {
        const Key<T> key = KeyAt<T>(keys, i);
        for (unsigned p = 0; p < Passes; ++p)
            ++counters[p * B + DigitOf<T>(key, p)];
    }
    uint32_t* src = index;
    uint32_t* dst = scratch;
    for (unsigned p = 0; p < Passes; ++p) {
        uint32_t* next = counters + p * B;
        // If all keys share this digit, any entry's bucket holds n, so looking at the first one is
        // enough. This needs at least one entry; IndexSort returns earlier for n below 2.
        if (next[DigitOf<T>(KeyAt<T>(keys, src[0]), p)] == n)
            continue;
        // Turns counts into each bucket's first output slot: counts 2, 0, 3 become 0, 2, 2.
        uint32_t sum = 0;
        for (size_t d = 0; d < B; ++d) {
            const uint32_t c = next[d];
            next[d] = sum;
            sum += c;
        }
        // Reading front to back and advancing the slot after each write keeps entries with equal
        // digits in order. Later passes rely on that to preserve the order made by lower digits.
        for (size_t i = 0; i < n; ++i) {
            const uint32_t e = src[i];
            dst[next[DigitOf<T>(KeyAt<T>(keys, e), p)]++] = e;
        }
        std::swap(src, dst);
    }
    // An odd number of passes that moved entries leaves the result in scratch.
    if (src != index)
        std::memcpy(index, src, n * sizeof(uint32_t));
}

// Each thread counts and scatters its own consecutive range of the source;
// the ranges' counters combined in thread order keep the sort stable.
template <class T>
void SortOnThreads(const unsigned char* keys, size_t n, uint32_t* index, uint32_t* scratch, uint32_t* counters,
                   size_t threads)
{
    constexpr size_t B = Buckets<T>;
    const std::vector<uint64_t> bounds = AppCore::Tools::SplitRange(0, n, static_cast<uint32_t>(threads));
    uint32_t* src = index;
    uint32_t* dst = scratch;
    for (unsigned p = 0; p < Passes; ++p) {
        // Counted anew in each pass, unlike in SortOnCaller: a scatter changes which entries lie
        // in a thread's range, so its earlier counts no longer apply.
        RunParts(threads, [&](size_t t) {
            uint32_t* count = counters + t * B;
            std::memset(count, 0, B * sizeof(uint32_t));
            for (uint64_t i = bounds[t]; i < bounds[t + 1]; ++i)
                ++count[DigitOf<T>(KeyAt<T>(keys, src[i]), p)];
        });
        uint32_t sum = 0;
        bool single = false;
        // Slots are given out by digit first, then by thread. With two threads counting 2 and 1
        // for digit 0, and 0 and 3 for digit 1, thread 0 starts at 0 and 3, thread 1 at 2 and 3.
        for (size_t d = 0; d < B; ++d) {
            const uint32_t before = sum;
            for (size_t t = 0; t < threads; ++t) {
                const uint32_t c = counters[t * B + d];
                counters[t * B + d] = sum;
                sum += c;
            }
            single = single || sum - before == n;
        }
        // The counters already hold slots by now, which does no harm because the next pass clears
        // them before counting.
        if (single)
            continue;
        // Uses the same bounds as the count, so each thread fills exactly the slots reserved for
        // it and no two threads write the same element. All parts must be finished before the swap
        // below, since they use src and dst by reference.
        RunParts(threads, [&](size_t t) {
            uint32_t* next = counters + t * B;
            for (uint64_t i = bounds[t]; i < bounds[t + 1]; ++i) {
                const uint32_t e = src[i];
                dst[next[DigitOf<T>(KeyAt<T>(keys, e), p)]++] = e;
            }
        });
        std::swap(src, dst);
    }
    if (src != index)
        std::memcpy(index, src, n * sizeof(uint32_t));
}

// 32-bit keys travel with their entries as one 64-bit record (key high,
// entry low), so the passes read sequentially instead of gathering keys
// from the column at random; the entries are written back at the end.
template <class T>
void SortRecords(const unsigned char* keys, size_t n, uint32_t* index, uint64_t* records, uint32_t* counters,
                 size_t threads)
{
    constexpr size_t B = Buckets<T>;
    const std::vector<uint64_t> bounds = AppCore::Tools::SplitRange(0, n, static_cast<uint32_t>(threads));
    // The buffer holds 2 * n records; its halves take turns as source and destination.
    uint64_t* src = records;
    uint64_t* dst = records + n;
    RunParts(threads, [&](size_t t) {
        for (uint64_t i = bounds[t]; i < bounds[t + 1]; ++i)
            src[i] = (uint64_t(KeyAt<T>(keys, index[i])) << 32) | index[i];
    });
    for (unsigned p = 0; p < Passes; ++p) {
        // Shifts of 32, 40, 48 and 56 reach only the key half. The entry in the low half never
        // affects the order, so ties stay as they were in index.
        const unsigned shift = 32 + p * DigitBits<T>;
        RunParts(threads, [&](size_t t) {
            uint32_t* count = counters + t * B;
            std::memset(count, 0, B * sizeof(uint32_t));
            for (uint64_t i = bounds[t]; i < bounds[t + 1]; ++i)
                ++count[(src[i] >> shift) & (B - 1)];
        });
        uint32_t sum = 0;
        bool single = false;
        for (size_t d = 0; d < B; ++d) {
            const uint32_t before = sum;
            for (size_t t = 0; t < threads; ++t) {
                const uint32_t c = counters[t * B + d];
                counters[t * B + d] = sum;
                sum += c;
            }
            single = single || sum - before == n;
        }
        if (single)
            continue;
        RunParts(threads, [&](size_t t) {
            uint32_t* next = counters + t * B;
            for (uint64_t i = bounds[t]; i < bounds[t + 1]; ++i)
                dst[next[(src[i] >> shift) & (B - 1)]++] = src[i];
        });
        std::swap(src, dst);
    }
    // Reads whichever half the last pass filled, so no separate copy back is needed; the cast
    // drops the key and keeps the entry.
    RunParts(threads, [&](size_t t) {
        for (uint64_t i = bounds[t]; i < bounds[t + 1]; ++i)
            index[i] = static_cast<uint32_t>(src[i]);
    });
}

// Entries, counters and slots are uint32_t, so n must fit in 32 bits.
template <class T>
void IndexSort(const T* keys, size_t n, uint32_t* index, bool init, size_t threads, AppCore::CharBuffer& scratch,
               AppCore::CharBuffer& histograms)
{
    // Comes before the early return so that a single row still gets its index 0.
    if (init)
        for (size_t i = 0; i < n; ++i)
            index[i] = static_cast<uint32_t>(i);
    if (n < 2)
        return;
    // Zero threads would leave no room for counters and no range to sort.
    threads = std::max<size_t>(threads, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(keys);
    // A 64-bit key and its entry do not fit in one 64-bit record, so wider keys take the index
    // path below, which looks keys up through the entries.
    if constexpr (sizeof(T) == 4) {
        scratch.Grow(2 * n * sizeof(uint64_t));
        histograms.Grow(threads * Buckets<T> * sizeof(uint32_t));
        SortRecords<T>(bytes, n, index, reinterpret_cast<uint64_t*>(scratch.data),
                       reinterpret_cast<uint32_t*>(histograms.data), threads);
        return;
    }
    scratch.Grow(n * sizeof(uint32_t));
    // SortOnCaller needs one histogram per pass, SortOnThreads one per thread. With 16-bit digits,
    // one thread takes 4 * 65536 * 4 bytes = 1 MiB and eight take 2 MiB.
    histograms.Grow(std::max<size_t>(threads, Passes) * Buckets<T> * sizeof(uint32_t));
    // The pointers are taken only after both Grow calls, as growing may move a buffer.
    auto* spare = reinterpret_cast<uint32_t*>(scratch.data);
    auto* counters = reinterpret_cast<uint32_t*>(histograms.data);
    if (threads < 2)
        SortOnCaller<T>(bytes, n, index, spare, counters);
    else
        SortOnThreads<T>(bytes, n, index, spare, counters, threads);
}

// Same scheme as SortOnCaller, but the values themselves move, so the key is recomputed from each
// value and no index is needed. Buffers are local to the call.
template <class T> void ValueSort(T* values, size_t n)
{
    if (n < 2)
        return;
    constexpr size_t B = Buckets<T>;
    std::vector<T> spare(n);
    std::vector<uint32_t> counters(Passes * B, 0);
    for (size_t i = 0; i < n; ++i)
        for (unsigned p = 0; p < Passes; ++p)
            ++counters[p * B + DigitOf<T>(RadixKey(values[i]), p)];
    T* src = values;
    T* dst = spare.data();
    for (unsigned p = 0; p < Passes; ++p) {
        uint32_t* next = counters.data() + p * B;
        if (next[DigitOf<T>(RadixKey(src[0]), p)] == n)
            continue;
        uint32_t sum = 0;
        for (size_t d = 0; d < B; ++d) {
            const uint32_t c = next[d];
            next[d] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i)
            dst[next[DigitOf<T>(RadixKey(src[i]), p)]++] = src[i];
        std::swap(src, dst);
    }
    // The result must end in the caller's array, whichever buffer the last pass wrote.
    if (src != values)
        std::memcpy(values, src, n * sizeof(T));
}

} // namespace

RadixSort32::RadixSort32(size_t n) : NbKeys(n), Scratch(n, sizeof(uint32_t)) {}

// An empty sort leaves NbKeys and the index untouched. Both buffers belong to the object, so one
// object must not run two sorts at once.
template <class T> void RadixSort32::Sort(const T* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    if (n == 0)
        return;
    NbKeys = n;
    IndexSort(keys, n, index, init, threads, Scratch, Histograms);
}

// Flipping the sign bit puts negatives first: -1 becomes 0x7FFFFFFF, just below 0 at 0x80000000.
void RadixSort32::SortINT(const int32_t* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    Sort(keys, n, index, init, threads);
}

// Negative floats have all bits inverted, since a larger magnitude must sort lower: -2 becomes
// 0x3FFFFFFF, -1 becomes 0x407FFFFF and 1 becomes 0xBF800000.
void RadixSort32::SortFLT(const float* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    Sort(keys, n, index, init, threads);
}

RadixSort64::RadixSort64(size_t n) : NbKeys(n), Scratch(n, sizeof(uint32_t)) {}

// Unlike the 32-bit sort, one thread and several threads take different routines in IndexSort
// here; both are stable and give the same order.
template <class T> void RadixSort64::Sort(const T* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    if (n == 0)
        return;
    NbKeys = n;
    IndexSort(keys, n, index, init, threads, Scratch, Histograms);
}

void RadixSort64::SortINT(const int64_t* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    Sort(keys, n, index, init, threads);
}

void RadixSort64::SortFLT(const double* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    Sort(keys, n, index, init, threads);
}

void RadixSort(int32_t* values, size_t n) { ValueSort(values, n); }
void RadixSort(float* values, size_t n) { ValueSort(values, n); }
void RadixSort(int64_t* values, size_t n) { ValueSort(values, n); }
void RadixSort(double* values, size_t n) { ValueSort(values, n); }

} // namespace EvalCore
