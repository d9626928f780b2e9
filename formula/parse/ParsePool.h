// Storage for the texts and references of the graph's parses: a graph of a
// million formulas holds two short lists per formula, and taking each from
// the heap on its own would cost two allocations per formula. The pool
// carves them out of large blocks and keeps each freed list for the next
// list of its size.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace DASHEVAL {

// Asks the system to back the whole 2 MB pages inside a block not yet
// written with huge pages: a graph of a million formulas writes a gigabyte
// of fresh memory on its first evaluation, and taking it 4 kB at a time
// costs a quarter of that evaluation in page faults. Nothing where the
// system has no such pages.
void AdviseHugePages(void* block, size_t bytes);

// Items served in the order given, each by serve, on a thread of its own
// started with the first item; the thread ends with the server, having
// served every item given.
template <class Item> class OrderedServer {
public:
    explicit OrderedServer(std::function<void(Item&)> serve) : m_serve(std::move(serve)) {}
    OrderedServer(const OrderedServer&) = delete;
    OrderedServer& operator=(const OrderedServer&) = delete;
    ~OrderedServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    void Give(Item item)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(item));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Serve(); });
        }
        m_wake.notify_one();
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_items.empty(); });
            if (m_items.empty())
                return;
            Item item = std::move(m_items.front());
            m_items.pop_front();
            lock.unlock();
            m_serve(item);
            lock.lock();
        }
    }

    std::function<void(Item&)> m_serve;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_items;
    std::thread m_thread;
    bool m_stop = false;
};

// A block about to be written, its pages backed ahead on a thread of its
// own: the system's zeroing of fresh pages then runs beside the writer
// instead of inside each of its first writes. Nothing is written into the
// block, so the writer may write it meanwhile; it never waits for the backing
// (on a busy machine the helper may lag, and the writer then faults the pages
// it reaches first itself). Every block asked stays allocated until Wait
// returned.
class PagesAhead {
public:
    PagesAhead() = default;
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    ~PagesAhead() { Wait(); }
    // Backs the block's pages on the helper thread, after the blocks asked
    // before; returns at once.
    void Start(void* block, size_t bytes);
    // Returns once every block asked is backed (at once when none is).
    void Wait();

    struct State;

private:
    std::vector<std::shared_ptr<State>> m_asked; // not yet known backed
};

// Blocks from this size up are worth the advice: a set of a million
// readers' index is 16 MB.
constexpr size_t kHugePagesFrom = size_t(4) << 20;

class ParsePool {
public:
    ParsePool() = default;
    ~ParsePool();
    ParsePool(const ParsePool&) = delete;
    ParsePool& operator=(const ParsePool&) = delete;

    void* Allocate(size_t bytes);
    void Release(void* block, size_t bytes);
    // Blocks taken from the heap and held; they go back when the last list
    // held from them is released.
    size_t BlockCount() const;

private:
    static constexpr size_t kGrain = 16;
    // Lists larger than this come from the heap each.
    static constexpr size_t kMostPooled = 1024;
    static constexpr size_t kClasses = kMostPooled / kGrain;
    static constexpr size_t kFirstBlock = size_t(16) << 10;
    static constexpr size_t kLargestBlock = size_t(4) << 20;
    void TrimLocked();
    // The nodes of a graph let go may be freed on another thread while the
    // graph goes on; the lock is almost never contended, so it spins.
    class Lock {
    public:
        explicit Lock(std::atomic<bool>& held);
        ~Lock() { m_held.store(false, std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::atomic<bool>& m_held;
    };
    struct Free {
        Free* next;
    };
    mutable std::atomic<bool> m_held{false};
    Free* m_free[kClasses] = {};
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    size_t m_blockSize = kFirstBlock;
    size_t m_live = 0; // pooled lists handed out and not yet released
};

// An allocator for the graph's lists: from the pool it was given, or from
// the heap when given none. The pool goes along when a list is moved or
// swapped, so a list lent to the evaluator and handed back stays the pool's.
template <class T> class ParsePoolAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ParsePoolAllocator() noexcept = default;
    explicit ParsePoolAllocator(ParsePool* pool) noexcept : m_pool(pool) {}
    template <class U> ParsePoolAllocator(const ParsePoolAllocator<U>& other) noexcept : m_pool(other.Pool()) {}

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        static_assert(alignof(T) <= 16, "the pool hands out 16-byte aligned blocks");
        return static_cast<T*>(m_pool ? m_pool->Allocate(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (m_pool)
            m_pool->Release(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    ParsePool* Pool() const noexcept { return m_pool; }
    template <class U> bool operator==(const ParsePoolAllocator<U>& other) const noexcept
    {
        return m_pool == other.Pool();
    }
    template <class U> bool operator!=(const ParsePoolAllocator<U>& other) const noexcept
    {
        return m_pool != other.Pool();
    }

private:
    ParsePool* m_pool = nullptr;
};

using TokenList = std::vector<std::string, ParsePoolAllocator<std::string>>;

} // namespace DASHEVAL
