// The calling thread and idle pool workers taking items of one loop in turn.
#include "core/system/SharedWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "core/system/ch_ThreadPool.h"

namespace {

// Shared with the helper jobs, which may start after the loop has returned.
struct SharedLoop {
    std::atomic<size_t> Next{0};
    size_t Count = 0;
    const std::function<void(size_t)>* Work = nullptr;
    std::mutex Mutex;
    std::condition_variable Done;
    int Running = 0;
    bool Closed = false;
    std::exception_ptr Error;

    void Drain()
    {
        for (size_t i = Next.fetch_add(1); i < Count; i = Next.fetch_add(1)) {
            try {
                (*Work)(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(Mutex);
                if (!Error)
                    Error = std::current_exception();
            }
        }
    }
};

} // namespace

void ShareWork(size_t count, const std::function<void(size_t)>& work, size_t maxHelpers)
{
    if (count == 0)
        return;
    auto loop = std::make_shared<SharedLoop>();
    loop->Count = count;
    loop->Work = &work;
    ch_ThreadPool* pool = TPOOL;
    const size_t wanted = pool ? std::min({count - 1, maxHelpers, static_cast<size_t>(pool->GetNbThreads())}) : 0;
    // On a worker the caller is one of the workers, so the pool's stand-in
    // thread takes the place the main thread has in a loop started there.
    const bool onWorker = pool && pool->OnWorker();
    const size_t fromWorkers = onWorker ? std::min(wanted, static_cast<size_t>(pool->GetNbThreads() - 1)) : wanted;
    auto helper = [loop] {
        {
            std::lock_guard<std::mutex> lock(loop->Mutex);
            if (loop->Closed)
                return;
            ++loop->Running;
        }
        loop->Drain();
        std::lock_guard<std::mutex> lock(loop->Mutex);
        --loop->Running;
        loop->Done.notify_all();
    };
    try {
        for (size_t h = 0; h < fromWorkers; ++h)
            (void)pool->PushJob(helper);
        if (fromWorkers < wanted)
            pool->PushStandInJob(helper);
    } catch (const std::exception&) {
        // a stopping pool takes no job: the calling thread does the rest
    }
    loop->Drain();
    std::unique_lock<std::mutex> lock(loop->Mutex);
    loop->Closed = true;
    loop->Done.wait(lock, [&] { return loop->Running == 0; });
    if (loop->Error)
        std::rethrow_exception(loop->Error);
}
