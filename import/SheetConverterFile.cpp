// The converter's output files: positioned writes, early write-back and one
// durable sync.
#include "import/SheetConverterFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Blocks {

ConvertedFile::~ConvertedFile() { Close(); }

bool ConvertedFile::Create(const std::string& path, uint64_t size)
{
    Close();
    m_path = path;
    m_size = size;
    m_errno = 0;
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

bool ConvertedFile::ReadAt(void* bytes, uint64_t length, uint64_t offset)
{
    if (m_fd < 0)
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

void ConvertedFile::StartWriteback(uint64_t offset, uint64_t length) const
{
#if defined(__linux__)
    if (m_fd >= 0 && length > 0)
        ::sync_file_range(m_fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

bool ConvertedFile::Sync()
{
    if (m_fd < 0)
        return false;
    if (::fdatasync(m_fd) != 0) {
        m_errno = errno;
        return false;
    }
    return true;
}

void ConvertedFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string ConvertedFile::Error() const { return m_errno ? std::strerror(m_errno) : std::string(); }

} // namespace Blocks
