// The shared mappings of imported files, found again by device, inode, size
// and modification time: a file replaced or changed since it was mapped gets
// a mapping of its own.
#include "import/csv/ImportFileView.h"

#include "core/system/FileEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Blocks {

namespace {

// The mappings the SIGBUS handler may mend, in slots it reads without a
// lock: a slot's range is set before its pages are read and cleared before
// they are unmapped. A mapping that finds no free slot stays unguarded.
struct GuardSlot {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> cut{false};
};
std::array<GuardSlot, 64> guardSlots;
std::mutex guardSlotsLock;
struct sigaction previousBusAction {};

extern "C" void OnBusError(int signal, siginfo_t* info, void* context)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guardSlots) {
        const uintptr_t begin = slot.begin.load(), end = slot.end.load();
        if (begin == 0 || at < begin || at >= end)
            continue;
        // The file ends before this page: from here to the end of the
        // mapping reads as zeros, and the touch that faulted is made again.
        const uintptr_t pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        const uintptr_t page = at & ~(pageSize - 1);
        slot.cut.store(true);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED)
            return;
        break;
    }
    // Not a mapped import's page: what the process did before.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    // Blocked while this runs, the signal raised again ends the process as
    // soon as the handler returns.
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

void InstallBusGuard()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = &OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

} // namespace

struct ImportFileView::Mapping {
    void* base = nullptr;
    uint64_t length = 0;
    uint64_t mark = 0; // byte-order mark bytes at the start
    int fd = -1;       // kept open for the hints on its cached pages
    GuardSlot* guard = nullptr;

    void Guard()
    {
        InstallBusGuard();
        std::lock_guard<std::mutex> lock(guardSlotsLock);
        for (GuardSlot& slot : guardSlots) {
            if (slot.begin.load() != 0)
                continue;
            slot.cut.store(false);
            slot.end.store(reinterpret_cast<uintptr_t>(base) + length);
            slot.begin.store(reinterpret_cast<uintptr_t>(base));
            guard = &slot;
            return;
        }
    }

    bool Cut() const { return guard && guard->cut.load(); }

    ~Mapping()
    {
        if (guard) {
            std::lock_guard<std::mutex> lock(guardSlotsLock);
            guard->begin.store(0);
            guard->end.store(0);
        }
        if (base)
            ::munmap(base, length);
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

using ImportFileKey = std::tuple<uint64_t, uint64_t, uint64_t, int64_t, int64_t>;

std::mutex& ImportFileViewMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<ImportFileKey, std::weak_ptr<const ImportFileView::Mapping>>& ImportFileViews()
{
    static std::map<ImportFileKey, std::weak_ptr<const ImportFileView::Mapping>> views;
    return views;
}

} // namespace

bool ImportFileView::Open(const std::string& path)
{
    Close();
    m_error.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        m_error = stated ? "not a regular file" : std::strerror(errno);
        ::close(fd);
        return false;
    }
    const ImportFileKey key{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                            static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                            static_cast<int64_t>(st.st_mtim.tv_nsec)};
    std::lock_guard<std::mutex> lock(ImportFileViewMutex());
    auto& views = ImportFileViews();
    for (auto it = views.begin(); it != views.end();)
        it = it->second.expired() ? views.erase(it) : std::next(it);
    auto found = views.find(key);
    if (found != views.end()) {
        m_map = found->second.lock();
        if (m_map) {
            ::close(fd);
            m_path = path;
            return true;
        }
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->length = static_cast<uint64_t>(st.st_size);
    if (mapping->length > 0) {
        void* base = ::mmap(nullptr, mapping->length, PROT_READ, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) {
            m_error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        mapping->base = base;
        mapping->Guard();
        mapping->mark = AppCore::ByteOrderMarkLength(static_cast<const unsigned char*>(base), mapping->length);
        mapping->fd = fd;
    } else {
        ::close(fd);
    }
    views[key] = mapping;
    m_map = std::move(mapping);
    m_path = path;
    return true;
}

void ImportFileView::Close()
{
    m_map.reset();
    m_path.clear();
}

const unsigned char* ImportFileView::Data() const
{
    return m_map && m_map->base ? static_cast<const unsigned char*>(m_map->base) + m_map->mark : nullptr;
}

uint64_t ImportFileView::Size() const { return m_map ? m_map->length - m_map->mark : 0; }

bool ImportFileView::Cut() const { return m_map && m_map->Cut(); }

void ImportFileView::ReadOnce(uint64_t from, uint64_t to) const
{
    if (!m_map || m_map->fd < 0)
        return;
    // Whole pages of the file only: the pages at either end may hold bytes
    // another read still wants.
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    to = std::min(to, Size());
    const uint64_t begin = (m_map->mark + from + page - 1) / page * page;
    const uint64_t end = (m_map->mark + to) / page * page;
    if (end > begin)
        ::posix_fadvise(m_map->fd, static_cast<off_t>(begin), static_cast<off_t>(end - begin), POSIX_FADV_DONTNEED);
}

} // namespace Blocks
