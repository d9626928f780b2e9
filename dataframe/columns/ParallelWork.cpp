// Parallel loops of the column operations on the thread pool.
#include "dataframe/columns/ParallelWork.h"

#include "core/system/SharedWork.h"
#include "core/system/ch_ThreadPool.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#if defined(__linux__)
#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ColumnWork {

// As many on a worker as on the main thread: a loop a worker shares out gets
// the pool's stand-in thread in the main thread's place.
unsigned ThreadCount()
{
    const unsigned workers = TPOOL ? TPOOL->GetNbThreads() : 0;
    return workers + 1;
}

void WaitChange(const std::atomic<uint32_t>& counter, uint32_t seen)
{
    for (unsigned i = 0; i < 64; ++i) {
        // Acquire order: a thread that sees a change made by a releasing store also sees what was
        // written before that store.
        if (counter.load(std::memory_order_acquire) != seen)
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
#if defined(__linux__)
    // Bounded, so that a wake lost to a fault elsewhere costs a while, not
    // the run: the caller looks at its state again either way.
    const timespec limit{0, 50 * 1000 * 1000};
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&counter), FUTEX_WAIT_PRIVATE, seen, &limit, nullptr, 0);
#else
    // This wait has no time limit: it returns only once the value differs from seen.
    counter.wait(seen);
#endif
}

void Wake(std::atomic<uint32_t>& counter, bool all)
{
#if defined(__linux__)
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&counter), FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr,
              nullptr, 0);
#else
    if (all)
        counter.notify_all();
    else
        counter.notify_one();
#endif
}

void ParallelFor(uint64_t count, const std::function<void(uint64_t)>& task)
{
    const unsigned threads = ThreadCount();
    // The calling thread works too, so only threads - 1 helpers are asked for, which is none
    // without a pool.
    ShareWork(static_cast<size_t>(count), [&task](size_t i) { task(i); }, threads - 1);
}

void RunParts(size_t parts, const std::function<void(size_t)>& part)
{
    // One slot per part, so the threads store their errors without a lock.
    std::vector<std::exception_ptr> errors(parts);
    auto run = [&](size_t i) {
        try {
            part(i);
        } catch (...) {
            // An exception that left a std::thread's function would end the program, so it is kept
            // here until all parts are done.
            errors[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<size_t> leftover;
    // With the room reserved, emplace_back does not reallocate among running threads, and a thread
    // that fails to start shows up as the system_error caught below.
    threads.reserve(parts);
    for (size_t i = 1; i < parts; ++i) {
        try {
            threads.emplace_back(run, i);
        } catch (const std::system_error&) {
            leftover.push_back(i);
        }
    }
    if (parts > 0)
        run(0);
    for (size_t i : leftover)
        run(i);
    // The threads use run, errors and part by reference, so all are joined before anything is
    // rethrown. Of several errors the one of the lowest part is reported, not the earliest in
    // time.
    for (std::thread& t : threads)
        t.join();
    for (std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

void ParallelRanges(uint64_t count, uint64_t minPiece, const std::function<void(uint64_t, uint64_t)>& body)
{
    if (count == 0)
        return;
    minPiece = std::max<uint64_t>(minPiece, 1);
    // At most four pieces per thread: 1000 items with minPiece 250 on 4 threads give min(16, 4) =
    // 4 pieces.
    const uint64_t pieces = std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(ThreadCount()) * 4,
                                                                      (count + minPiece - 1) / minPiece));
    // Inner boundaries are rounded down to a multiple of 64, while the last is count itself: 1000
    // items in 4 pieces are cut at 0, 192, 448, 704 and 1000.
    auto boundary = [&](uint64_t piece) { return piece == pieces ? count : ((piece * count) / pieces) & ~uint64_t(63); };
    ParallelFor(pieces, [&](uint64_t piece) {
        const uint64_t begin = boundary(piece), end = boundary(piece + 1);
        // Rounding can leave pieces empty: 100 items in 4 pieces are cut at 0, 0, 0, 64 and 100,
        // so the first two have nothing to do.
        if (begin < end)
            body(begin, end);
    });
}

void AdviseHugePages(void* data, uint64_t bytes)
{
    if (!data || bytes < kLargeBlock)
        return;
    constexpr uintptr_t kPage = 4096;
    // The start is rounded up and the end down, so the advice covers only whole pages inside the
    // block; madvise demands an aligned start.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    // Only advice: a kernel without huge pages leaves the block as it is.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* AllocateLarge(uint64_t bytes)
{
    if (bytes < kLargeBlock) {
        // malloc(0) may return null, so one byte is asked for and null always means failure.
        void* data = std::malloc(bytes ? bytes : 1);
        if (!data)
            throw std::bad_alloc();
        return data;
    }
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    AdviseHugePages(data, bytes);
    return data;
}

void FreeLarge(void* data, uint64_t bytes)
{
    if (!data)
        return;
    // The size decides between free and munmap, so bytes must be the value given to AllocateLarge,
    // even after ReleaseTail.
    if (bytes < kLargeBlock)
        std::free(data);
    else
        ::munmap(data, bytes);
}

void LetGoLater(std::shared_ptr<void> held)
{
    if (ch_ThreadPool* pool = TPOOL) {
        try {
            (void)pool->PushJob([held] { (void)held; });
        } catch (const std::exception&) {
            // a stopping pool takes no job: dropped here
        }
    }
}

void ReleaseTail(void* data, uint64_t bytes, uint64_t kept)
{
    if (!data || bytes < kLargeBlock || kept >= bytes)
        return;
    constexpr uintptr_t kPage = 4096;
    // Rounded up, so the page holding the last kept byte stays: in a page-aligned block, 5000 kept
    // bytes release from offset 8192 on.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kept + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    // Private anonymous pages read as zeros afterwards, should anything.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

} // namespace ColumnWork
