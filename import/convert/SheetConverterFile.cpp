// The converter's output files: positioned writes, early write-back on a
// thread of each file's own, writer threads of each file's own when writing
// behind (past the page cache for large files), and one durable sync.
#include "import/convert/SheetConverterFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Blocks {

namespace {
// Buffers a writer may hold before a section waits for it: a few chunks of
// every section, so memory stays bounded when the disk or the page cache
// falls behind the parsing.
constexpr uint64_t kBehindBytes = uint64_t(16) << 20;
// Written buffers kept for the sections to fill again (fresh pages cost a
// fault each); more are given back.
constexpr size_t kKeptSpares = 32;
// Bytes written before their write-back is started: enough for the disk to
// take them in large requests, few enough that the last Sync finds little
// still to start.
constexpr uint64_t kWritebackBytes = uint64_t(8) << 20;
// Writer threads of a file written past the cache: each write waits for the
// disk, so many keep its queue full while the sections parse; and the
// buffers they may hold between them.
constexpr size_t kDirectWriters = 16;
constexpr uint64_t kDirectBehindBytes = uint64_t(128) << 20;
// An aligned buffer that bytes not aligned in memory pass through.
constexpr uint64_t kStagingBytes = uint64_t(1) << 20;

void StartWritebackNow(int fd, uint64_t offset, uint64_t length)
{
#if defined(__linux__)
    if (fd >= 0 && length > 0)
        ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)length;
#endif
}
} // namespace

ConvertedFile::~ConvertedFile() { Close(); }

bool ConvertedFile::Create(const std::string& path, uint64_t size, bool behind, bool direct)
{
    Close();
    m_path = path;
    m_size = size;
    m_errno = 0;
    m_behindFailed = false;
    m_behind = behind;
    m_directBytes = 0;
    // Room for every spare the writer keeps, so giving one back never
    // allocates on the writer thread.
    m_spares.reserve(kKeptSpares);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_errno = errno;
        return false;
    }
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        m_errno = errno;
        Close();
        return false;
    }
    if (direct && behind)
        OpenDirect();
    return true;
}

void ConvertedFile::OpenDirect()
{
#if defined(__linux__) && defined(O_DIRECT)
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0)
        return;
    // Whole pages only: a page written past the cache and through it at
    // once could reach the disk with either's bytes.
    const long page = ::sysconf(_SC_PAGESIZE);
    uint64_t align = page > 0 ? static_cast<uint64_t>(page) : 4096;
#if defined(STATX_DIOALIGN)
    struct statx about{};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &about) == 0 && (about.stx_mask & STATX_DIOALIGN)) {
        if (about.stx_dio_offset_align == 0) {
            ::close(fd);
            return;
        }
        align = std::max<uint64_t>({align, about.stx_dio_offset_align, about.stx_dio_mem_align});
    }
#endif
    if (align > kStagingBytes || kStagingBytes % align != 0) {
        ::close(fd);
        return;
    }
    // The file's blocks taken at once: writes past the cache into blocks
    // the file does not have yet wait for each other. Without them (a file
    // system that cannot, or a disk too full) the writes are slower, and a
    // full disk fails them as it fails any write.
    (void)::fallocate(m_fd, 0, 0, static_cast<off_t>(m_size));
    m_directFd = fd;
    m_align = align;
    m_direct = true;
#endif
}

namespace {
// Moves all length bytes between p and the file at offset with pread or
// pwrite, however many calls that takes; 0, or the reason it stopped.
template <class Call>
int MoveWhole(Call call, int fd, char* p, uint64_t length, uint64_t offset)
{
    while (length > 0) {
        const ssize_t n = call(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<uint64_t>(n);
    }
    return 0;
}
} // namespace

bool ConvertedFile::WriteAt(const void* bytes, uint64_t length, uint64_t offset)
{
    if (m_fd < 0)
        return false;
    // Nothing is written past the size the file was created with: a stray
    // range would grow the file silently.
    if (offset > m_size || length > m_size - offset) {
        m_errno = EFBIG;
        return false;
    }
    const int error = Write(static_cast<const char*>(bytes), length, offset, false);
    if (error != 0)
        m_errno = error;
    return error == 0;
}

int ConvertedFile::WriteCached(const char* bytes, uint64_t length, uint64_t offset, bool writeback)
{
    const auto write = [](int fd, char* p, uint64_t n, off_t at) { return ::pwrite(fd, p, n, at); };
    const int error = MoveWhole(write, m_fd, const_cast<char*>(bytes), length, offset);
    if (error == 0 && writeback)
        StartWriteback(offset, length);
    return error;
}

int ConvertedFile::Write(const char* bytes, uint64_t length, uint64_t offset, bool writeback)
{
    if (!m_direct || length == 0)
        return WriteCached(bytes, length, offset, writeback);
    const uint64_t end = offset + length;
    const uint64_t from = std::min((offset + m_align - 1) / m_align * m_align, end);
    const uint64_t to = std::max(end / m_align * m_align, from);
    int error = from > offset ? AddToPage(bytes, from - offset, offset) : 0;
    if (error == 0 && to > from) {
        // A page that another write left part-filled here takes these bytes
        // too, so that its final write leaves them as well.
        {
            std::lock_guard<std::mutex> lock(m_pageMutex);
            for (auto page = m_pages.lower_bound(from); page != m_pages.end() && page->first < to; ++page)
                page->second.Fill(bytes + (page->first - offset), 0, m_align);
        }
        error = WriteDirect(bytes + (from - offset), to - from, from, writeback);
    }
    if (error == 0 && end > to)
        error = AddToPage(bytes + (to - offset), end - to, to);
    return error;
}

void ConvertedFile::Page::Fill(const char* from, uint64_t at, uint64_t length)
{
    std::memcpy(Bytes + at, from, length);
    for (uint64_t i = at; i < at + length;) {
        const uint64_t word = i / 64, bit = i % 64;
        const uint64_t n = std::min<uint64_t>(64 - bit, at + length - i);
        const uint64_t mask = (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << bit;
        Filled += static_cast<uint64_t>(__builtin_popcountll(mask & ~Covered[word]));
        Covered[word] |= mask;
        i += n;
    }
}

int ConvertedFile::AddToPage(const char* bytes, uint64_t length, uint64_t offset)
{
    const uint64_t start = offset / m_align * m_align;
    std::unique_lock<std::mutex> lock(m_pageMutex);
    auto page = m_pages.find(start);
    if (page == m_pages.end()) {
        Page fresh;
        fresh.Bytes = static_cast<char*>(std::aligned_alloc(m_align, m_align));
        if (fresh.Bytes == nullptr) {
            lock.unlock();
            return WriteCached(bytes, length, offset, true);
        }
        fresh.Covered.assign(m_align / 64, 0);
        page = m_pages.emplace(start, std::move(fresh)).first;
    }
    page->second.Fill(bytes, offset - start, length);
    // A whole page, short of the file's end, goes past the cache at once;
    // the file's last, short page waits for the end.
    if (page->second.Filled < m_align || start + m_align > m_size)
        return 0;
    Page whole = std::move(page->second);
    m_pages.erase(page);
    lock.unlock();
    return WriteDirect(whole.Bytes, m_align, start, true);
}

int ConvertedFile::FlushPages()
{
    std::map<uint64_t, Page> pages;
    {
        std::lock_guard<std::mutex> lock(m_pageMutex);
        pages.swap(m_pages);
    }
    // What each part-filled page was given, and nothing else, goes through
    // the cache now that no write past it runs.
    int error = 0;
    for (const auto& entry : pages) {
        const uint64_t start = entry.first;
        const Page& page = entry.second;
        const auto covered = [&page](uint64_t k) { return (page.Covered[k / 64] >> (k % 64)) & 1; };
        for (uint64_t i = 0; i < m_align && error == 0;) {
            if (!covered(i)) {
                ++i;
                continue;
            }
            uint64_t j = i;
            while (j < m_align && covered(j))
                ++j;
            error = WriteCached(page.Bytes + i, j - i, start + i, true);
            i = j;
        }
    }
    return error;
}

int ConvertedFile::WriteDirect(const char* bytes, uint64_t length, uint64_t offset, bool writeback)
{
    const bool aligned = reinterpret_cast<uintptr_t>(bytes) % m_align == 0;
    char* staging = nullptr;
    if (!aligned) {
        std::lock_guard<std::mutex> lock(m_stagingMutex);
        if (!m_staging.empty()) {
            staging = m_staging.back();
            m_staging.pop_back();
        }
    }
    if (!aligned && staging == nullptr)
        staging = static_cast<char*>(std::aligned_alloc(m_align, kStagingBytes));
    int error = 0;
    while (length > 0) {
        // Refused past the cache, or no aligned buffer to be had: the rest
        // goes through it.
        if (!m_direct || (!aligned && staging == nullptr)) {
            error = WriteCached(bytes, length, offset, writeback);
            break;
        }
        const uint64_t n = aligned ? length : std::min(length, kStagingBytes);
        if (!aligned)
            std::memcpy(staging, bytes, n);
        const ssize_t written = ::pwrite(m_directFd, aligned ? bytes : staging, n, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EINVAL) {
            // The file system takes no such write after all.
            m_direct = false;
            continue;
        }
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        // A short write that ends off a page leaves the rest to the cache.
        const uint64_t done = static_cast<uint64_t>(written) / m_align * m_align;
        m_directBytes += done;
        bytes += done;
        offset += done;
        length -= done;
        if (done < static_cast<uint64_t>(written) || done == 0) {
            error = WriteCached(bytes, length, offset, writeback);
            break;
        }
    }
    if (staging) {
        std::lock_guard<std::mutex> lock(m_stagingMutex);
        m_staging.push_back(staging);
    }
    return error;
}

int ConvertedFile::WriteJob(const Job& job)
{
    for (const Piece& piece : job.Pieces) {
        if (piece.From > job.Bytes.size() || piece.Length > job.Bytes.size() - piece.From)
            return EINVAL;
        if (piece.Offset > m_size || piece.Length > m_size - piece.Offset)
            return EFBIG;
        const int error = Write(job.Bytes.data() + piece.From, piece.Length, piece.Offset, true);
        if (error != 0)
            return error;
    }
    return 0;
}

bool ConvertedFile::WriterFailed() const { return m_behindFailed; }

bool ConvertedFile::WriteBehind(std::vector<char>& bytes, const std::vector<Piece>& pieces)
{
    if (m_fd < 0 || WriterFailed())
        return false;
    if (m_behind) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Past the cache each write waits for the disk: several writers
        // keep it busy, each with its share of buffers.
        const size_t writers = m_directFd >= 0 ? kDirectWriters : 1;
        while (m_writers.size() < writers) {
            try {
                m_writers.emplace_back([this] { Writer(); });
            } catch (const std::system_error&) {
                // No thread to be had: the writes are made by those there
                // are, or here.
                if (m_writers.empty())
                    m_behind = false;
                break;
            }
        }
        if (m_behind) {
            const uint64_t share = m_directFd >= 0 ? kDirectBehindBytes : kBehindBytes;
            m_done.wait(lock, [&] { return m_queuedBytes < share || WriterFailed(); });
            if (WriterFailed())
                return false;
            Job job{std::vector<char>(), pieces};
            job.Bytes.swap(bytes);
            const uint64_t taken = job.Bytes.capacity();
            m_jobs.push_back(std::move(job));
            m_queuedBytes += taken;
            if (!m_spares.empty()) {
                bytes.swap(m_spares.back());
                m_spares.pop_back();
            }
            m_work.notify_one();
            return true;
        }
    }
    Job job;
    job.Bytes.swap(bytes);
    job.Pieces = pieces;
    const int error = WriteJob(job);
    bytes.swap(job.Bytes);
    if (error != 0)
        m_errno = error;
    return error == 0;
}

void ConvertedFile::Writer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return !m_jobs.empty() || m_stop; });
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_writing;
        lock.unlock();
        // After a failure the rest is dropped: the run ends with that reason.
        const int error = WriterFailed() ? 0 : WriteJob(job);
        lock.lock();
        if (error != 0 && !WriterFailed()) {
            m_errno = error;
            m_behindFailed = true;
        }
        m_queuedBytes -= job.Bytes.capacity();
        if (m_spares.size() < kKeptSpares)
            m_spares.push_back(std::move(job.Bytes));
        --m_writing;
        m_done.notify_all();
    }
}

bool ConvertedFile::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return (m_jobs.empty() && m_writing == 0) || m_writers.empty(); });
    if (WriterFailed())
        return false;
    lock.unlock();
    const int error = FlushPages();
    if (error != 0)
        m_errno = error;
    return error == 0;
}

bool ConvertedFile::ReadAt(void* bytes, uint64_t length, uint64_t offset)
{
    if (m_fd < 0)
        return false;
    if (!Drain())
        return false;
    if (offset > m_size || length > m_size - offset) {
        m_errno = EINVAL;
        return false;
    }
    const auto read = [](int fd, char* p, uint64_t n, off_t at) { return ::pread(fd, p, n, at); };
    const int error = MoveWhole(read, m_fd, static_cast<char*>(bytes), length, offset);
    if (error != 0)
        m_errno = error;
    return error == 0;
}

void ConvertedFile::StartWriteback(uint64_t offset, uint64_t length)
{
    if (m_fd < 0 || length == 0)
        return;
    std::unique_lock<std::mutex> lock(m_flushMutex);
    m_unflushedFrom = std::min(m_unflushedFrom, offset);
    m_unflushedTo = std::max(m_unflushedTo, offset + length);
    m_unflushedBytes += length;
    if (m_unflushedBytes < kWritebackBytes)
        return;
    if (!m_flushInline && !m_flusher.joinable()) {
        try {
            m_flusher = std::thread([this] { Flusher(); });
        } catch (const std::system_error&) {
            m_flushInline = true;
        }
    }
    if (!m_flushInline) {
        m_flushWork.notify_one();
        return;
    }
    const auto [from, to] = TakeUnflushed();
    lock.unlock();
    StartWritebackNow(m_fd, from, to - from);
}

std::pair<uint64_t, uint64_t> ConvertedFile::TakeUnflushed()
{
    const std::pair<uint64_t, uint64_t> range{m_unflushedFrom, m_unflushedTo};
    m_unflushedFrom = UINT64_MAX;
    m_unflushedTo = 0;
    m_unflushedBytes = 0;
    return range;
}

void ConvertedFile::Flusher()
{
    std::unique_lock<std::mutex> lock(m_flushMutex);
    for (;;) {
        m_flushWork.wait(lock, [&] { return m_unflushedBytes >= kWritebackBytes || m_flushStop; });
        if (m_flushStop)
            return;
        const auto [from, to] = TakeUnflushed();
        lock.unlock();
        StartWritebackNow(m_fd, from, to - from);
        lock.lock();
    }
}

namespace {
// Tells a file's threads of one kind to end, once they have done what they
// were given, and waits for them.
void EndThreads(std::thread* threads, size_t count, std::mutex& mutex, std::condition_variable& wake, bool& stop)
{
    if (count == 0 || !threads[0].joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    for (size_t i = 0; i < count; ++i)
        threads[i].join();
    std::lock_guard<std::mutex> lock(mutex);
    stop = false;
}
} // namespace

bool ConvertedFile::Sync()
{
    if (m_fd < 0)
        return false;
    if (!Drain())
        return false;
    if (::fdatasync(m_fd) != 0) {
        m_errno = errno;
        return false;
    }
    return true;
}

void ConvertedFile::Close()
{
    EndThreads(m_writers.data(), m_writers.size(), m_mutex, m_work, m_stop);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writers.clear();
        m_jobs.clear();
        m_queuedBytes = 0;
    }
    m_spares.clear();
    EndThreads(&m_flusher, 1, m_flushMutex, m_flushWork, m_flushStop);
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        m_flushInline = false;
        TakeUnflushed();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_directFd >= 0)
        ::close(m_directFd);
    m_directFd = -1;
    m_direct = false;
    {
        std::lock_guard<std::mutex> pages(m_pageMutex);
        m_pages.clear();
    }
    std::lock_guard<std::mutex> lock(m_stagingMutex);
    for (char* staging : m_staging)
        std::free(staging);
    m_staging.clear();
}

std::string ConvertedFile::Error() const { return m_errno ? std::strerror(m_errno) : std::string(); }

} // namespace Blocks
