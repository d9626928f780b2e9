// The process-wide executor: worker jobs, one ordered thread, main-thread jobs
// and the application message queue. Reached through TPOOL.
#pragma once

#include "core/basics/AppMessage.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

class ch_ThreadPool {
public:
    // Runs a thread's whole serving loop (serve) inside what the thread
    // should carry: a pool of an evaluation that runs beside others gives its
    // threads that evaluation's engine state this way.
    using ThreadScope = std::function<void(const std::function<void()>& serve)>;

    explicit ch_ThreadPool(unsigned char requested);
    // A pool whose every thread (workers, ordered, stand-in) serves inside
    // scope, and to whose threads TPOOL is this pool.
    ch_ThreadPool(unsigned char requested, ThreadScope scope);
    ~ch_ThreadPool();
    ch_ThreadPool(const ch_ThreadPool&) = delete;
    ch_ThreadPool& operator=(const ch_ThreadPool&) = delete;

    template <class F, class... Args>
    auto PushJob(F&& f, Args&&... args) -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>>
    {
        return PushTo(m_workMutex, m_workCond, m_workQueue, "PushJob on stopped ThreadPool",
                      std::forward<F>(f), std::forward<Args>(args)...);
    }

    template <class F, class... Args>
    auto PushOrderedJob(F&& f, Args&&... args) -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>>
    {
        return PushTo(m_orderedMutex, m_orderedCond, m_orderedQueue, "PushOrderedJob on stopped ThreadPool",
                      std::forward<F>(f), std::forward<Args>(args)...);
    }

    // Queues a job for ExecMainQueue; its result or exception reaches nobody.
    template <class F, class... Args>
    void PushMainJob(F&& f, Args&&... args)
    {
        auto [job, future] = MakeJob(std::forward<F>(f), std::forward<Args>(args)...);
        (void)future;
        std::lock_guard<std::mutex> lock(m_mainMutex);
        // A job that a running main-thread job queues follows it in the same
        // pass; one from another thread waits for the next pass.
        if (m_mainRunning && std::this_thread::get_id() == m_mainRunner)
            m_mainFollowUps.push(std::move(job));
        else
            m_mainQueue.push(std::move(job));
    }

    // Main thread only: runs the main-thread jobs queued before it started,
    // and the ones those jobs queue in turn. Jobs other threads queue while it
    // runs wait for the next call, so a thread that queues without pause
    // (a flooding server) cannot hold a frame.
    void ExecMainQueue();

    void AddMsg(AppCore::AppMessage message);
    int GetMsgCount();
    AppCore::AppMessage GetNextMsg();

    unsigned char GetNbThreads() const { return m_nbThreads.load(); }
    // A snapshot of the idle worker slots, never below zero.
    unsigned char GetNbThreadsFree() const
    {
        int idle = m_idle.load();
        return static_cast<unsigned char>(idle < 0 ? 0 : idle);
    }

    // True on one of this pool's workers (not its ordered thread).
    bool OnWorker() const;
    // Runs a helper of a loop that a worker shares out, on a thread kept for
    // that: a loop started on the main thread has the main thread and every
    // worker, one started on a worker would have a thread fewer. Started at
    // the first call; a stopping pool throws as PushJob does.
    void PushStandInJob(std::function<void()> job);

    void JoinThreads();
    void DetachThreads();
    void AddThreads(unsigned char n);

    static std::string GetCurrentThreadID();

    // The worker count a request gives on a host with the given hardware
    // thread count: never above hardware - 1, never 0.
    static unsigned char ClampWorkerCount(unsigned requested, unsigned hardware);

private:
    using Job = std::function<void()>;

    template <class F, class... Args>
    static auto MakeJob(F&& f, Args&&... args)
    {
        using R = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
        auto task = std::make_shared<std::packaged_task<R()>>(
            [fn = std::forward<F>(f), ... a = std::forward<Args>(args)]() mutable -> R {
                return std::invoke(fn, a...);
            });
        std::future<R> future = task->get_future();
        Job job = [task]() { (*task)(); };
        return std::make_pair(std::move(job), std::move(future));
    }

    template <class F, class... Args>
    auto PushTo(std::mutex& mutex, std::condition_variable& cond, std::queue<Job>& queue,
                const char* stoppedMessage, F&& f, Args&&... args)
    {
        auto [job, future] = MakeJob(std::forward<F>(f), std::forward<Args>(args)...);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (m_stop.load())
                throw std::runtime_error(stoppedMessage);
            queue.push(std::move(job));
        }
        cond.notify_one();
        return std::move(future);
    }

    void ServeLoop(std::mutex& mutex, std::condition_variable& cond, std::queue<Job>& queue);
    void StartWorker();
    // Runs serve on the calling thread, inside the pool's scope when it has one.
    void Serve(const std::function<void()>& serve);

    ThreadScope m_scope;

    std::atomic<unsigned char> m_nbThreads{0};
    std::atomic<int> m_idle{0};
    std::mutex m_idleMutex;
    std::vector<std::thread> m_workers;

    std::queue<Job> m_workQueue;
    std::condition_variable m_workCond;
    std::mutex m_workMutex;
    std::atomic<bool> m_stop{false};

    std::queue<AppCore::AppMessage> m_msgQueue;
    std::mutex m_msgMutex;

    std::queue<Job> m_orderedQueue;
    std::condition_variable m_orderedCond;
    std::mutex m_orderedMutex;
    std::thread m_orderedThread;

    std::queue<Job> m_standInQueue;
    std::condition_variable m_standInCond;
    std::mutex m_standInMutex;
    std::thread m_standInThread;

    std::queue<Job> m_mainQueue;
    // Jobs queued by the jobs of the pass under way, and who runs it.
    std::queue<Job> m_mainFollowUps;
    bool m_mainRunning = false;
    std::thread::id m_mainRunner;
    std::mutex m_mainMutex;
};

// Hands the newest of a stream of values to the main thread: while one waits
// for its pass a newer value takes its place, so however fast values come at
// most one job is queued at a time and the handler sees the latest. Any
// thread may post; the handler runs on the main thread, also after this
// object is gone.
template <class T>
class CoalescedMainJob {
public:
    CoalescedMainJob(ch_ThreadPool& pool, std::function<void(T&)> handler)
        : m_pool(pool), m_state(std::make_shared<State>())
    {
        m_state->handler = std::move(handler);
    }

    void Post(T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            const bool queued = m_state->latest.has_value();
            m_state->latest = std::move(value);
            if (queued)
                return;
        }
        m_pool.PushMainJob([state = m_state] {
            std::optional<T> latest;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                latest.swap(state->latest);
            }
            if (latest)
                state->handler(*latest);
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<T> latest;
        std::function<void(T&)> handler;
    };
    ch_ThreadPool& m_pool;
    std::shared_ptr<State> m_state;
};

// The pool of the calling thread: the one a ScopedTPOOL set on it (an
// evaluation that runs beside others has a pool of its own, and so do its
// pool's threads), else the application's; null until SetTPOOL.
ch_ThreadPool* CurrentTPOOL();
#define TPOOL (::CurrentTPOOL())
// Sets the application's pool, the one of every thread without a scope.
void SetTPOOL(ch_ThreadPool* pool);

// Has every thread of the process allocate from the heap the main thread
// uses rather than from a heap of its own. A worker's own heap grows a page
// at a time, each growth a call into the kernel that the other threads'
// page faults wait on: the open's evaluation of a million formulas on a
// worker took three times what it takes on the main thread. Heaps of their
// own also keep memory the other threads cannot use. The threads' caches of
// small blocks keep most allocations off the shared heap's lock. Called once
// at start-up, before any other thread starts.
void ShareTheMainHeap();

// Blocks of a megabyte and more are mapped apart and go back to the kernel
// when freed. glibc otherwise raises its threshold to the largest such block
// freed so far (up to 32 MiB), after which blocks of that size come from the
// heap and stay with the process once freed: the font atlas's building, a
// chart's point lists or a reply's buffers held for good after their use.
// Called once at start-up with ShareTheMainHeap.
void MapLargeBlocksApart();

// Makes pool the calling thread's TPOOL until it ends (null: the
// application's again), then puts the one before back.
class ScopedTPOOL {
public:
    explicit ScopedTPOOL(ch_ThreadPool* pool);
    ~ScopedTPOOL();
    ScopedTPOOL(const ScopedTPOOL&) = delete;
    ScopedTPOOL& operator=(const ScopedTPOOL&) = delete;

private:
    ch_ThreadPool* m_previous;
};

// True on the thread that started the process, the one that runs the frame
// loop and ExecMainQueue; work reaching panes from elsewhere goes through
// PushMainJob.
bool OnMainThread();
