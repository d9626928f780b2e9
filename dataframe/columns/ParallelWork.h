// Bulk work of the column operations spread over the thread pool: a loop over
// numbered tasks in which the calling thread takes part, parallel sorts, and
// the memory of their per-row buffers.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ColumnWork {

// Threads a parallel loop may use: the pool's workers and the caller.
unsigned ThreadCount();

// Runs task(0) .. task(count - 1), each exactly once, on the calling thread
// and on pool workers, and returns when all have ended. The caller works too,
// so the loop finishes even when every worker is busy (or there is no pool);
// a worker that starts after the end finds nothing left and touches nothing
// of the caller's. The first exception of a task is rethrown here after the
// others have ended.
void ParallelFor(uint64_t count, const std::function<void(uint64_t)>& task);

// Runs part(0) .. part(parts - 1) at once, each on a thread of its own
// started for the call (part 0 on the caller's), for work that must run with
// a chosen number of threads whatever the pool holds. A thread that cannot be
// started leaves its part to the caller. The first exception of a part is
// rethrown here after all have ended.
void RunParts(size_t parts, const std::function<void(size_t)>& part);

// Runs body(begin, end) over [0, count) in consecutive pieces of at least
// minPiece items, a few pieces per thread. Inner piece boundaries are
// multiples of 64, so pieces may set bits of one packed bit vector.
void ParallelRanges(uint64_t count, uint64_t minPiece, const std::function<void(uint64_t, uint64_t)>& body);

// Sleeps until the counter no longer holds seen (at once when it does not),
// or a while has passed: a thread with nothing to do waits for the event it
// waits for on the counter, with no processor time spent meanwhile. A few
// pauses first, on this processor only: the event is often that close.
// Unlike std::atomic's wait, it never hands the processor to another
// process in between (sched_yield), which on a busy machine costs the
// waiting thread that process's turn. Every change of the counter that
// others wait for is followed by Wake.
void WaitChange(const std::atomic<uint32_t>& counter, uint32_t seen);
// Wakes one thread (all: every thread) that WaitChange put to sleep on the
// counter.
void Wake(std::atomic<uint32_t>& counter, bool all);

// Rows of the longest run a scan of the rows hands a thread at once.
constexpr uint64_t kLongestRunRows = uint64_t(1) << 20;

// Runs of consecutive items of [0, count) taken in turn by the threads of
// a loop, in ascending order: each run a share of the items left (a
// quarter of a thread's share, at most maxRun items, at least one). A
// thread reads on through the memory for long stretches, as one thread
// alone does, instead of jumping past the other threads' items at each of
// its own, while the last runs, of single items, let the threads end within
// an item of each other.
// A thread takes the items of its runs by
//   for (uint64_t i = 0, end = 0; i < end || runs.Next(i, end); ++i)
// or, so that a thread that loses its processor holds up only the item it
// is on, one item at a time by Take: the items of a run not begun yet are
// taken by an idle thread once no run is left to hand out.
class ItemRuns {
public:
    ItemRuns(uint64_t count, uint64_t threads, uint64_t maxRun)
        : m_Count(count), m_Share(std::max<uint64_t>(1, threads) * 4), m_MaxRun(std::max<uint64_t>(1, maxRun)),
          m_Threads(std::max<uint64_t>(1, threads)), m_Runs(std::make_unique<Run[]>(m_Threads))
    {
    }
    // The next run, items [first, last); false once none is left.
    bool Next(uint64_t& first, uint64_t& last)
    {
        uint64_t taken = m_Next.load(std::memory_order_relaxed);
        for (;;) {
            if (taken >= m_Count)
                return false;
            const uint64_t run = std::clamp<uint64_t>((m_Count - taken) / m_Share, 1, m_MaxRun);
            if (m_Next.compare_exchange_weak(taken, taken + run, std::memory_order_relaxed)) {
                first = taken;
                last = taken + run;
                return true;
            }
        }
    }
    // The next item of thread (below the threads given) and the end of the
    // run it belongs to as it stands (other threads may take its later
    // items): from the thread's own run, else from a new one, else from the
    // back half of the run of another thread with the most items left.
    // False once every item is taken. Items go up within a run; a run taken
    // from another thread may lie below the thread's earlier items. At most
    // 2^32 - 1 items.
    bool Take(uint64_t thread, uint64_t& item, uint64_t& runEnd)
    {
        std::atomic<uint64_t>& mine = m_Runs[thread].Left;
        uint64_t left = mine.load(std::memory_order_relaxed);
        while (First(left) < Last(left))
            if (mine.compare_exchange_weak(left, Pack(First(left) + 1, Last(left)), std::memory_order_relaxed)) {
                item = First(left);
                runEnd = Last(left);
                return true;
            }
        uint64_t first, last;
        if (Next(first, last)) {
            mine.store(Pack(first + 1, last), std::memory_order_relaxed);
            item = first;
            runEnd = last;
            return true;
        }
        for (;;) {
            uint64_t most = 0, victim = 0, seen = 0;
            for (uint64_t t = 0; t < m_Threads; ++t) {
                const uint64_t other = m_Runs[t].Left.load(std::memory_order_relaxed);
                if (t != thread && First(other) < Last(other) && Last(other) - First(other) > most) {
                    most = Last(other) - First(other);
                    victim = t;
                    seen = other;
                }
            }
            if (most == 0)
                return false;
            // The back half, the single item left included.
            const uint64_t split = Last(seen) - (most + 1) / 2;
            if (!m_Runs[victim].Left.compare_exchange_strong(seen, Pack(First(seen), split), std::memory_order_relaxed))
                continue;
            mine.store(Pack(split + 1, Last(seen)), std::memory_order_relaxed);
            item = split;
            runEnd = Last(seen);
            return true;
        }
    }

private:
    // A thread's run: the first item not taken in the high half, the end in
    // the low, changed as one.
    struct alignas(64) Run {
        std::atomic<uint64_t> Left{0};
    };
    static uint64_t Pack(uint64_t first, uint64_t last) { return (first << 32) | last; }
    static uint64_t First(uint64_t run) { return run >> 32; }
    static uint64_t Last(uint64_t run) { return run & 0xFFFFFFFFu; }

    const uint64_t m_Count, m_Share, m_MaxRun, m_Threads;
    std::atomic<uint64_t> m_Next{0};
    std::unique_ptr<Run[]> m_Runs;
};

// Asks the kernel to back a fresh block with 2 MB pages before it is first
// touched. A block of tens of megabytes otherwise costs one page fault per
// 4 KB, which on some machines (virtual ones above all) takes longer than
// the work done in it. Blocks under kLargeBlock are left alone.
constexpr uint64_t kLargeBlock = uint64_t(8) << 20;
void AdviseHugePages(void* data, uint64_t bytes);

// Memory of large blocks mapped on their own and advised as above; smaller
// ones from the heap. For the per-row buffers of the column operations,
// whose elements are not zeroed when made (see LargeAllocator::construct).
void* AllocateLarge(uint64_t bytes);
void FreeLarge(void* data, uint64_t bytes);

// Drops held on a pool worker when there is one, else here: the caller
// does not wait for what its last hold frees (a buffer of tens of megabytes
// unmapped, a file's last name let go). A pool that stops before running
// the job drops it as it drops the job.
void LetGoLater(std::shared_ptr<void> held);

// Gives the pages of a block from AllocateLarge past its first kept bytes
// back to the system, the block staying whole: a buffer shrunk in place
// holds only the memory of what it keeps, and is freed as before. Blocks
// under kLargeBlock are left alone.
void ReleaseTail(void* data, uint64_t bytes, uint64_t kept);

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* data, size_t n) noexcept { FreeLarge(data, n * sizeof(T)); }
    // Elements made without a value are left as the memory has them: a
    // buffer of records is not zeroed on the calling thread, so its pages
    // are first touched by the parallel work that fills it. Every user
    // writes each element before it reads it.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept
    {
        return true;
    }
};
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// A list of 32-bit view positions or rows, one per visible row at most:
// sizing it leaves the entries unset, so the parallel work that fills it is
// the first to touch its pages.
using Entries = LargeVector<uint32_t>;

// Turns counts[piece * buckets + b], the records of each piece in each
// bucket, into where the piece writes its first record of that bucket:
// buckets in order, pieces in order within a bucket, so a scatter keeps the
// pieces' order. Returns the first position of every bucket, then the total.
inline std::vector<uint64_t> PlaceByBucket(std::vector<uint64_t>& counts, uint64_t pieces, uint64_t buckets)
{
    std::vector<uint64_t> bucketStart(buckets + 1, 0);
    uint64_t total = 0;
    for (uint64_t b = 0; b < buckets; ++b) {
        bucketStart[b] = total;
        for (uint64_t piece = 0; piece < pieces; ++piece) {
            const uint64_t c = counts[piece * buckets + b];
            counts[piece * buckets + b] = total;
            total += c;
        }
    }
    bucketStart[buckets] = total;
    return bucketStart;
}

// Sorts data by less, which must be a strict total order (no two records
// equal), so the result does not depend on how the work was split: records
// carry their entry as the last key. Large inputs are cut into buckets by
// sampled splitters, scattered and sorted bucket by bucket on all threads.
template <class T, class Alloc, class Less>
void ParallelSort(std::vector<T, Alloc>& data, Less less)
{
    const uint64_t n = data.size();
    const unsigned threads = ThreadCount();
    if (n < (1u << 16) || threads < 2) {
        std::sort(data.begin(), data.end(), less);
        return;
    }
    // Splitters from an evenly spread sample; the strict total order keeps
    // runs of equal values spread over several buckets.
    const uint64_t buckets = std::min<uint64_t>(uint64_t(threads) * 8, 1024);
    const uint64_t oversample = 32;
    const uint64_t sampleCount = buckets * oversample;
    std::vector<T> sample;
    sample.reserve(sampleCount);
    for (uint64_t i = 0; i < sampleCount; ++i)
        sample.push_back(data[(i * n) / sampleCount + (i * 7919) % std::max<uint64_t>(1, n / sampleCount)]);
    std::sort(sample.begin(), sample.end(), less);
    std::vector<T> splitters;
    splitters.reserve(buckets - 1);
    for (uint64_t b = 1; b < buckets; ++b)
        splitters.push_back(sample[b * oversample]);

    // Bucket of every record, counted per piece.
    const uint64_t pieces = uint64_t(threads) * 4;
    LargeVector<uint16_t> bucketOf(n);
    std::vector<uint64_t> counts(pieces * buckets, 0);
    auto pieceBegin = [&](uint64_t piece) { return (piece * n) / pieces; };
    ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* count = counts.data() + piece * buckets;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i) {
            const auto b = static_cast<uint16_t>(
                std::upper_bound(splitters.begin(), splitters.end(), data[i], less) - splitters.begin());
            bucketOf[i] = b;
            ++count[b];
        }
    });
    const std::vector<uint64_t> bucketStart = PlaceByBucket(counts, pieces, buckets);
    std::vector<T, Alloc> out(n);
    ParallelFor(pieces, [&](uint64_t piece) {
        uint64_t* next = counts.data() + piece * buckets;
        for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
            out[next[bucketOf[i]]++] = data[i];
    });
    LargeVector<uint16_t>().swap(bucketOf);
    // Largest buckets first, so one big bucket does not start last.
    std::vector<uint64_t> order(buckets);
    for (uint64_t b = 0; b < buckets; ++b)
        order[b] = b;
    std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) {
        return bucketStart[a + 1] - bucketStart[a] > bucketStart[b + 1] - bucketStart[b];
    });
    ParallelFor(buckets, [&](uint64_t k) {
        const uint64_t b = order[k];
        std::sort(out.begin() + static_cast<int64_t>(bucketStart[b]),
                  out.begin() + static_cast<int64_t>(bucketStart[b + 1]), less);
    });
    data.swap(out);
}

// Sorts records by an unsigned key of keyBytes bytes, keeping the order of
// records with equal keys: a least-significant-digit radix sort, one byte per
// pass, each pass counted and scattered by all threads over consecutive
// pieces, a few per thread taken in turn, so a thread slowed by other work
// leaves its later pieces to the others. A pass whose byte is the same in
// every record is skipped.
template <class T, class Alloc, class Key>
void RadixSort(std::vector<T, Alloc>& data, unsigned keyBytes, Key key)
{
    const uint64_t n = data.size();
    if (n < 2)
        return;
    const uint64_t pieces = std::min<uint64_t>(uint64_t(ThreadCount()) * 4, std::max<uint64_t>(1, n >> 15));
    auto pieceBegin = [&](uint64_t piece) { return (piece * n) / pieces; };
    std::vector<T, Alloc> other(n);
    std::vector<uint64_t> counts(pieces * 256);
    for (unsigned byte = 0; byte < keyBytes; ++byte) {
        const unsigned shift = byte * 8;
        std::fill(counts.begin(), counts.end(), 0);
        ParallelFor(pieces, [&](uint64_t piece) {
            uint64_t* count = counts.data() + piece * 256;
            for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
                ++count[(key(data[i]) >> shift) & 0xFF];
        });
        uint64_t running = 0;
        bool single = false;
        for (unsigned digit = 0; digit < 256; ++digit) {
            uint64_t total = 0;
            for (uint64_t piece = 0; piece < pieces; ++piece) {
                const uint64_t c = counts[piece * 256 + digit];
                counts[piece * 256 + digit] = running + total;
                total += c;
            }
            single = single || total == n;
            running += total;
        }
        if (single)
            continue;
        ParallelFor(pieces, [&](uint64_t piece) {
            uint64_t* next = counts.data() + piece * 256;
            for (uint64_t i = pieceBegin(piece), end = pieceBegin(piece + 1); i < end; ++i)
                other[next[(key(data[i]) >> shift) & 0xFF]++] = data[i];
        });
        data.swap(other);
    }
}

} // namespace ColumnWork
