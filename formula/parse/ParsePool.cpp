#include "formula/parse/ParsePool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace DASHEVAL {

namespace {

#if defined(__linux__)
// The advice for the whole pages of align bytes inside the block; false
// when the system has no such advice or none fits.
void AdviseInside(void* block, size_t bytes, uintptr_t align, int advice)
{
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + align - 1) & ~(align - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(align - 1);
    if (to > from)
        (void)madvise(reinterpret_cast<void*>(from), to - from, advice);
}
#endif

} // namespace

void AdviseHugePages(void* block, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advice only: memory the system will not back so stays as it was.
    AdviseInside(block, bytes, uintptr_t(2) << 20, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

struct PagesAhead::State {
    std::mutex mutex;
    std::condition_variable done;
    bool backed = false;
};

namespace {

struct Asked {
    void* block;
    size_t bytes;
    std::shared_ptr<PagesAhead::State> state;
};

void Back(Asked& asked)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only faults the pages in: the contents stay what they are. A system
    // without the request backs them at the first writes.
    AdviseInside(asked.block, asked.bytes, 4096, MADV_POPULATE_WRITE);
#endif
    {
        std::lock_guard<std::mutex> lock(asked.state->mutex);
        asked.state->backed = true;
    }
    asked.state->done.notify_all();
}

// The one thread that backs blocks ahead, in the order asked.
OrderedServer<Asked>& Backer()
{
    static OrderedServer<Asked> backer(Back);
    return backer;
}

} // namespace

void PagesAhead::Start(void* block, size_t bytes)
{
    // The blocks are backed in the order asked: those ended go first.
    size_t ended = 0;
    while (ended < m_asked.size()) {
        std::lock_guard<std::mutex> lock(m_asked[ended]->mutex);
        if (!m_asked[ended]->backed)
            break;
        ++ended;
    }
    m_asked.erase(m_asked.begin(), m_asked.begin() + static_cast<std::ptrdiff_t>(ended));
    m_asked.push_back(std::make_shared<State>());
    Backer().Give(Asked{block, bytes, m_asked.back()});
}

void PagesAhead::Wait()
{
    for (const std::shared_ptr<State>& state : m_asked) {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->done.wait(lock, [&] { return state->backed; });
    }
    m_asked.clear();
}

ParsePool::Lock::Lock(std::atomic<bool>& held) : m_held(held)
{
    while (m_held.exchange(true, std::memory_order_acquire))
        while (m_held.load(std::memory_order_relaxed))
            std::this_thread::yield();
}

ParsePool::~ParsePool()
{
    // A list outliving its pool would free into released blocks.
    assert(m_live == 0 && "every list of the pool is gone before it");
}

void* ParsePool::Allocate(size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes > kMostPooled)
        return ::operator new(bytes);
    const size_t rounded = (bytes + kGrain - 1) / kGrain * kGrain;
    const size_t cls = rounded / kGrain - 1;
    Lock lock(m_held);
    if (Free* block = m_free[cls]) {
        m_free[cls] = block->next;
        ++m_live;
        return block;
    }
    if (static_cast<size_t>(m_end - m_next) < rounded) {
        // The rest of the block is too short for this list: it is left.
        m_blocks.push_back(std::unique_ptr<std::byte[]>(new std::byte[m_blockSize]));
        AdviseHugePages(m_blocks.back().get(), m_blockSize);
        m_next = m_blocks.back().get();
        m_end = m_next + m_blockSize;
        m_blockSize = std::min(m_blockSize * 2, kLargestBlock);
    }
    void* block = m_next;
    m_next += rounded;
    ++m_live;
    return block;
}

void ParsePool::Release(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes == 0)
        bytes = 1;
    if (bytes > kMostPooled) {
        ::operator delete(block);
        return;
    }
    const size_t cls = (bytes + kGrain - 1) / kGrain - 1;
    Lock lock(m_held);
    Free* freed = static_cast<Free*>(block);
    freed->next = m_free[cls];
    m_free[cls] = freed;
    // The last list gone (a graph let go whole): the blocks go back.
    if (--m_live == 0)
        TrimLocked();
}

void ParsePool::TrimLocked()
{
    std::fill(std::begin(m_free), std::end(m_free), nullptr);
    m_blocks.clear();
    m_next = m_end = nullptr;
    m_blockSize = kFirstBlock;
}

size_t ParsePool::BlockCount() const
{
    Lock lock(m_held);
    return m_blocks.size();
}

} // namespace DASHEVAL
