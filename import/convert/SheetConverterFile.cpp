// The converter's output files: positioned writes, early write-back on a
// thread of each file's own, a writer thread per file when writing behind,
// and one durable sync.
#include "import/convert/SheetConverterFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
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

bool ConvertedFile::Create(const std::string& path, uint64_t size, bool behind)
{
    Close();
    m_path = path;
    m_size = size;
    m_errno = 0;
    m_behindFailed = false;
    m_behind = behind;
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
    return true;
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
    const auto write = [](int fd, char* p, uint64_t n, off_t at) { return ::pwrite(fd, p, n, at); };
    const int error = MoveWhole(write, m_fd, const_cast<char*>(static_cast<const char*>(bytes)), length, offset);
    if (error != 0)
        m_errno = error;
    return error == 0;
}

int ConvertedFile::WriteJob(const Job& job)
{
    for (const Piece& piece : job.Pieces) {
        if (piece.From > job.Bytes.size() || piece.Length > job.Bytes.size() - piece.From)
            return EINVAL;
        if (!WriteAt(job.Bytes.data() + piece.From, piece.Length, piece.Offset))
            return m_errno != 0 ? m_errno.load() : EIO;
        StartWriteback(piece.Offset, piece.Length);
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
        if (!m_writer.joinable()) {
            try {
                m_writer = std::thread([this] { Writer(); });
            } catch (const std::system_error&) {
                // No thread to be had: the writes are made here.
                m_behind = false;
            }
        }
        if (m_behind) {
            m_done.wait(lock, [&] { return m_queuedBytes < kBehindBytes || WriterFailed(); });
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
        m_writing = true;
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
        m_writing = false;
        m_done.notify_all();
    }
}

bool ConvertedFile::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return (m_jobs.empty() && !m_writing) || !m_writer.joinable(); });
    return !WriterFailed();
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
// Tells one of a file's threads to end, once it has done what it was
// given, and waits for it.
void EndThread(std::thread& thread, std::mutex& mutex, std::condition_variable& wake, bool& stop)
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    thread.join();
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
    EndThread(m_writer, m_mutex, m_work, m_stop);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
        m_queuedBytes = 0;
    }
    m_spares.clear();
    EndThread(m_flusher, m_flushMutex, m_flushWork, m_flushStop);
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        m_flushInline = false;
        TakeUnflushed();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string ConvertedFile::Error() const { return m_errno ? std::strerror(m_errno) : std::string(); }

} // namespace Blocks
