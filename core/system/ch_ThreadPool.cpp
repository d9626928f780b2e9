// Worker, ordered and main-thread queues of the application's thread pool.
#include "core/system/ch_ThreadPool.h"

#include <cstdio>
#include <malloc.h>
#include <sstream>

#include "core/system/LogManager.h"
#include "core/system/UsableCpus.h"

namespace {
std::atomic<ch_ThreadPool*> g_applicationPool{nullptr};
// The pool a scope set on this thread; null for the application's.
thread_local ch_ThreadPool* t_scopedPool = nullptr;
// While a pool's thread runs a job: the application's pool as it was when
// the job began. A job reads TPOOL, checks it and calls into it; the
// application's pool can be taken away meanwhile (a closing program or a
// test's pool clears it before joining the pool's threads), and the job
// would call through the pointer it has just found set.
thread_local ch_ThreadPool* t_jobPool = nullptr;
thread_local bool t_inJob = false;

// Runs one job of a pool's thread with TPOOL held for its whole run.
template <class Job> void RunHoldingThePool(Job& job)
{
    const bool wasInJob = t_inJob;
    ch_ThreadPool* const wasPool = t_jobPool;
    t_jobPool = g_applicationPool.load(std::memory_order_acquire);
    t_inJob = true;
    struct Restore {
        bool inJob;
        ch_ThreadPool* pool;
        ~Restore()
        {
            t_inJob = inJob;
            t_jobPool = pool;
        }
    } restore{wasInJob, wasPool};
    job();
}
} // namespace

ch_ThreadPool* CurrentTPOOL()
{
    if (ch_ThreadPool* scoped = t_scopedPool)
        return scoped;
    if (t_inJob)
        return t_jobPool;
    return g_applicationPool.load(std::memory_order_acquire);
}

void SetTPOOL(ch_ThreadPool* pool) { g_applicationPool.store(pool, std::memory_order_release); }

ScopedTPOOL::ScopedTPOOL(ch_ThreadPool* pool) : m_previous(t_scopedPool) { t_scopedPool = pool; }

ScopedTPOOL::~ScopedTPOOL() { t_scopedPool = m_previous; }

namespace {
// Static initialisation runs on the thread that starts the process.
// The pool whose worker this thread is.
thread_local const ch_ThreadPool* t_workerOf = nullptr;

const std::thread::id kProcessMainThread = std::this_thread::get_id();
} // namespace

bool OnMainThread() { return std::this_thread::get_id() == kProcessMainThread; }

unsigned char ch_ThreadPool::ClampWorkerCount(unsigned requested, unsigned hardware)
{
    unsigned count = requested;
    // A host reporting 0 hardware threads gives no limit.
    if (hardware > 0 && hardware - 1 < count)
        count = hardware - 1;
    if (count > 255)
        count = 255;
    // With no worker, PushJob futures would never be served.
    if (count == 0)
        count = 1;
    return static_cast<unsigned char>(count);
}

ch_ThreadPool::ch_ThreadPool(unsigned char requested) : ch_ThreadPool(requested, ThreadScope()) {}

ch_ThreadPool::ch_ThreadPool(unsigned char requested, ThreadScope scope) : m_scope(std::move(scope))
{
    unsigned char count = ClampWorkerCount(requested, UsableCpus());
    m_nbThreads = count;
    m_idle = count;
    for (unsigned i = 0; i < count; ++i) {
        m_workers.emplace_back([this] {
            t_workerOf = this;
            Serve([this] { ServeLoop(m_workMutex, m_workCond, m_workQueue); });
        });
        DebugTrace("Created Thread " + std::to_string(i));
    }
    m_orderedThread = std::thread([this] { Serve([this] { ServeLoop(m_orderedMutex, m_orderedCond, m_orderedQueue); }); });
    DebugTrace("Created Ordered Thread");
}

void ch_ThreadPool::Serve(const std::function<void()>& serve)
{
    if (!m_scope) {
        serve();
        return;
    }
    ScopedTPOOL pool(this);
    m_scope(serve);
}

ch_ThreadPool::~ch_ThreadPool() { JoinThreads(); }

void ch_ThreadPool::ServeLoop(std::mutex& mutex, std::condition_variable& cond, std::queue<Job>& queue)
{
    while (!m_stop.load()) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait(lock, [&] { return m_stop.load() || !queue.empty(); });
            // Jobs still queued when the pool stops are not run.
            if (m_stop.load())
                return;
            job = std::move(queue.front());
            queue.pop();
        }
        {
            std::lock_guard<std::mutex> lock(m_idleMutex);
            --m_idle;
        }
        RunHoldingThePool(job);
        {
            std::lock_guard<std::mutex> lock(m_idleMutex);
            ++m_idle;
        }
    }
}

void ch_ThreadPool::ExecMainQueue()
{
    std::queue<Job> pass;
    {
        std::lock_guard<std::mutex> lock(m_mainMutex);
        // A job of this pass that runs the queue itself runs nothing more.
        if (m_mainRunning)
            return;
        pass.swap(m_mainQueue);
        m_mainRunning = true;
        m_mainRunner = std::this_thread::get_id();
    }
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(m_mainMutex);
            while (!m_mainFollowUps.empty()) {
                pass.push(std::move(m_mainFollowUps.front()));
                m_mainFollowUps.pop();
            }
            if (pass.empty()) {
                m_mainRunning = false;
                return;
            }
        }
        job = std::move(pass.front());
        pass.pop();
        // The packaged task stores a thrown exception; nobody reads it.
        job();
    }
}

void ch_ThreadPool::AddMsg(AppCore::AppMessage message)
{
    std::lock_guard<std::mutex> lock(m_msgMutex);
    m_msgQueue.push(std::move(message));
}

int ch_ThreadPool::GetMsgCount()
{
    std::lock_guard<std::mutex> lock(m_msgMutex);
    return static_cast<int>(m_msgQueue.size());
}

AppCore::AppMessage ch_ThreadPool::GetNextMsg()
{
    std::lock_guard<std::mutex> lock(m_msgMutex);
    if (m_msgQueue.empty())
        return {};
    AppCore::AppMessage msg = std::move(m_msgQueue.front());
    m_msgQueue.pop();
    return msg;
}

bool ch_ThreadPool::OnWorker() const { return t_workerOf == this; }

void ch_ThreadPool::PushStandInJob(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_standInMutex);
        if (m_stop.load())
            throw std::runtime_error("PushStandInJob on stopped ThreadPool");
        m_standInQueue.push(std::move(job));
        if (!m_standInThread.joinable())
            m_standInThread = std::thread([this] {
                Serve([this] {
                    for (;;) {
                        Job next;
                        {
                            std::unique_lock<std::mutex> lock(m_standInMutex);
                            m_standInCond.wait(lock, [&] { return m_stop.load() || !m_standInQueue.empty(); });
                            if (m_stop.load())
                                return;
                            next = std::move(m_standInQueue.front());
                            m_standInQueue.pop();
                        }
                        RunHoldingThePool(next);
                    }
                });
            });
    }
    m_standInCond.notify_one();
}

void ch_ThreadPool::JoinThreads()
{
    {
        std::scoped_lock lock(m_workMutex, m_orderedMutex, m_standInMutex);
        m_stop = true;
    }
    m_workCond.notify_all();
    m_orderedCond.notify_all();
    m_standInCond.notify_all();
    if (m_standInThread.joinable())
        m_standInThread.join();
    for (size_t i = 0; i < m_workers.size(); ++i) {
        if (m_workers[i].joinable()) {
            m_workers[i].join();
            DebugTrace("Joined Thread " + std::to_string(i));
        }
    }
    if (m_orderedThread.joinable()) {
        m_orderedThread.join();
        DebugTrace("Joined OrderedThread");
    }
}

void ch_ThreadPool::DetachThreads()
{
    for (size_t i = 0; i < m_workers.size(); ++i) {
        if (m_workers[i].joinable()) {
            m_workers[i].detach();
            DebugTrace("Detached Thread " + std::to_string(i));
        }
    }
}

void ch_ThreadPool::AddThreads(unsigned char n)
{
    for (unsigned i = 0; i < n; ++i) {
        m_workers.emplace_back([this] {
            t_workerOf = this;
            Serve([this] { ServeLoop(m_workMutex, m_workCond, m_workQueue); });
        });
        DebugTrace("Created Thread " + std::to_string(i));
        std::lock_guard<std::mutex> lock(m_idleMutex);
        m_nbThreads = static_cast<unsigned char>(m_nbThreads.load() + 1);
        ++m_idle;
    }
}

std::string ch_ThreadPool::GetCurrentThreadID()
{
    std::ostringstream ss;
    ss << std::this_thread::get_id();
    return ss.str();
}

void ShareTheMainHeap() { mallopt(M_ARENA_MAX, 1); }

void MapLargeBlocksApart() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }
