// The shared mappings of imported files, found again by device, inode, size
// and modification time: a file replaced or changed since it was mapped gets
// a mapping of its own.
#include "import/csv/ImportFileView.h"

#include "core/system/FileEngine.h"

#include <map>
#include <mutex>
#include <tuple>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Blocks {

struct ImportFileView::Mapping {
    void* base = nullptr;
    uint64_t length = 0;
    uint64_t mark = 0; // byte-order mark bytes at the start

    ~Mapping()
    {
        if (base)
            ::munmap(base, length);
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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
            ::close(fd);
            return false;
        }
        mapping->base = base;
        mapping->mark = AppCore::ByteOrderMarkLength(static_cast<const unsigned char*>(base), mapping->length);
    }
    ::close(fd);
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

} // namespace Blocks
