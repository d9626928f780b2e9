// Parallel loops of the column operations on the thread pool.
#include "dataframe/ParallelWork.h"

#include "core/ch_ThreadPool.h"

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/mman.h>

namespace ColumnWork {

// Runs column work in parallel in two ways and manages the large blocks it works on. ParallelFor
// and ParallelRanges hand out task numbers from a shared counter to pool workers and the caller,
// while RunParts starts threads of its own, one per part beyond the first. Both return only once
// the work has ended and then rethrow one caught exception. The count here includes the calling
// thread, so it is 1 without a pool.
unsigned ThreadCount()
{
    const unsigned workers = TPOOL ? TPOOL->GetNbThreads() : 0;
    return workers + 1;
}

namespace {

// Shared by the caller and the helpers; helpers hold it, so one that starts
// after the loop has ended still has a valid counter to look at.
struct LoopState {
    std::atomic<uint64_t> next{0};
    uint64_t count = 0;
    // Points at the caller's function, which may be gone once the loop ends; a late helper gets a
    // number past count and never follows it.
    const std::function<void(uint64_t)>* task = nullptr;
    std::mutex mutex;
    std::condition_variable cond;
    uint64_t done = 0;
    std::exception_ptr error;
};

void RunTasks(LoopState& state)
{
    for (;;) {
        const uint64_t i = state.next.fetch_add(1);
        if (i >= state.count)
            return;
        std::exception_ptr error;
        try {
            (*state.task)(i);
        } catch (...) {
            error = std::current_exception();
        }
        // A failed task still counts as done, or the caller would wait forever; the other tasks
        // run on and the first error recorded is kept.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (error && !state.error)
            state.error = error;
        if (++state.done == state.count)
            state.cond.notify_all();
    }
}

} // namespace

void ParallelFor(uint64_t count, const std::function<void(uint64_t)>& task)
{
    if (count == 0)
        return;
    const unsigned threads = ThreadCount();
    if (count == 1 || threads < 2) {
        for (uint64_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    auto state = std::make_shared<LoopState>();
    state->count = count;
    state->task = &task;
    const uint64_t helpers = std::min<uint64_t>(threads - 1, count - 1);
    for (uint64_t h = 0; h < helpers; ++h) {
        try {
            TPOOL->PushJob([state] { RunTasks(*state); });
        } catch (const std::exception&) {
            break; // a stopped pool: the caller does the rest
        }
    }
    // The caller takes tasks too, so the loop finishes even if no helper ever starts; the wait is
    // only for tasks helpers have already claimed.
    RunTasks(*state);
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cond.wait(lock, [&] { return state->done == state->count; });
    if (state->error)
        std::rethrow_exception(state->error);
}

void RunParts(size_t parts, const std::function<void(size_t)>& part)
{
    // One slot per part, so threads record errors without a lock; the lowest-numbered failed part
    // is the one rethrown.
    std::vector<std::exception_ptr> errors(parts);
    auto run = [&](size_t i) {
        try {
            part(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<size_t> leftover;
    threads.reserve(parts);
    for (size_t i = 1; i < parts; ++i) {
        try {
            threads.emplace_back(run, i);
        } catch (const std::system_error&) {
            // A part whose thread could not start runs on the caller after part 0.
            leftover.push_back(i);
        }
    }
    if (parts > 0)
        run(0);
    for (size_t i : leftover)
        run(i);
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
    const uint64_t pieces = std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(ThreadCount()) * 4,
                                                                      (count + minPiece - 1) / minPiece));
    // Inner boundaries round down to multiples of 64: 1000 rows in 10 pieces split at 64, 192, 256
    // and so on, the last piece ending at 1000. Small pieces can come out empty and are skipped.
    auto boundary = [&](uint64_t piece) { return piece == pieces ? count : ((piece * count) / pieces) & ~uint64_t(63); };
    ParallelFor(pieces, [&](uint64_t piece) {
        const uint64_t begin = boundary(piece), end = boundary(piece + 1);
        if (begin < end)
            body(begin, end);
    });
}

void AdviseHugePages(void* data, uint64_t bytes)
{
    if (!data || bytes < kLargeBlock)
        return;
    constexpr uintptr_t kPage = 4096;
    // Rounds inward to whole pages, so the advice never touches memory outside the block.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    // Only advice: a kernel without huge pages leaves the block as it is.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Large blocks come zeroed from mmap, small ones uninitialized from malloc. Failure throws, and
// zero bytes still yields a pointer to free.
void* AllocateLarge(uint64_t bytes)
{
    if (bytes < kLargeBlock) {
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

// Needs the byte count given to AllocateLarge, since the size alone decides between free and
// munmap.
void FreeLarge(void* data, uint64_t bytes)
{
    if (!data)
        return;
    if (bytes < kLargeBlock)
        std::free(data);
    else
        ::munmap(data, bytes);
}

} // namespace ColumnWork
