// Memory-mapped and stdio file engines.
#include "core/system/FileEngine.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "core/system/LogManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace AppCore {

namespace {

// Gives a file's bytes as one block of memory through either of two engines. MMFile maps the file,
// so a change in memory is a change of the file; BasicFile reads a range into a heap buffer, which
// FlushView writes back. FileEngine passes each call to the selected engine and then fetches its
// data pointer anew, so a pointer kept from before a call may be stale. A file is opened or
// created first, then viewed, resized or written, and changes need "w" access. File sizes leave
// out a skipped byte-order mark, while view and write offsets count from the file's first byte.
void SayWithErrno(const char* text)
{
    // errno is read here, so the call has to follow the failed one directly, with nothing between
    // that could change it.
    Report::Error(PrintfText("%s: %s", text, std::strerror(errno)));
}

} // namespace

bool IsValidAccessType(const std::string& access)
{
    // The whole string has to match: "rw", "R" and an empty string are refused.
    if (access == "r" || access == "w")
        return true;
    Report::Warning(PrintfText("Requested file access, \"%s\" not valid. Valid options: \"r\", \"w\"", access.c_str()));
    return false;
}

uint64_t ByteOrderMarkLength(const unsigned char* b, uint64_t size)
{
    // An empty view has no data pointer, so null counts as no mark.
    if (!b)
        return 0;
    if (size > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return 3;
    if (size > 1 && b[0] == 0xFE && b[1] == 0xFF)
        return 2;
    // Has to come before the two-byte test below, which the same first two bytes would satisfy.
    // With 6 or more bytes, FF FE 00 00 gives 4; a file of just those 4 bytes falls through and
    // gives 2.
    if (size >= 6 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return 4;
    if (size > 1 && b[0] == 0xFF && b[1] == 0xFE)
        return 2;
    if (size > 3 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return 4;
    return 0;
}

// ---------------------------------------------------------------- MMFile

MMFile::MMFile() { m_pageSize = sysconf(_SC_PAGESIZE); }

MMFile::~MMFile() { ClearAll(); }

MMFile::MMFile(MMFile&& other) noexcept { MoveFrom(other); }

MMFile& MMFile::operator=(MMFile&& other) noexcept
{
    // Without this test a self-assignment would unmap and close the very file it is meant to keep.
    if (this != &other) {
        ClearAll();
        MoveFrom(other);
    }
    return *this;
}

// Takes over descriptor and mapping without releasing what this object holds, so the caller has to
// have cleared it first. The mapping stays at its address, so data pointers taken from the other
// object remain good.
void MMFile::MoveFrom(MMFile& o)
{
    m_data = o.m_data;
    m_fileSize = o.m_fileSize;
    m_viewOffset = o.m_viewOffset;
    m_viewSize = o.m_viewSize;
    m_path = std::move(o.m_path);
    m_access = std::move(o.m_access);
    m_pageSize = o.m_pageSize;
    m_fd = o.m_fd;
    m_stat = o.m_stat;
    m_mapOffset = o.m_mapOffset;
    m_inPageOffset = o.m_inPageOffset;
    m_mappedLength = o.m_mappedLength;
    m_mapping = o.m_mapping;
    m_markLength = o.m_markLength;
    m_content = o.m_content;
    // The source gives up its handles; otherwise its destructor would unmap and close what now
    // belongs to this object.
    o.m_data = nullptr;
    o.m_mapping = nullptr;
    o.m_fd = -1;
    o.m_fileSize = o.m_viewOffset = o.m_viewSize = o.m_mapOffset = o.m_inPageOffset = o.m_mappedLength = 0;
    o.m_markLength = 0;
    o.m_path.clear();
    o.m_access.clear();
}

bool MMFile::OpenFile(const std::string& path, const std::string& access, FileContent content)
{
    // Checked before ClearAll, so a wrong access string leaves the file opened earlier as it was.
    if (!IsValidAccessType(access))
        return false;
    ClearAll();
    m_access = access;
    // Kept so that ChangeAccess can reopen the file with the same treatment of the mark.
    m_content = content;
    // A file opened for writing is never reached through a symbolic link: a
    // project folder from elsewhere could point one anywhere.
    m_fd = ::open(path.c_str(), access == "w" ? O_RDWR | O_NOFOLLOW | O_CLOEXEC : O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        SayWithErrno("MMFile - CreateFile failed with error");
        ClearAll();
        return false;
    }
    m_path = path;
    if (::fstat(m_fd, &m_stat) != 0) {
        SayWithErrno("MMFile - Getting FileStat failed with error");
        ClearAll();
        return false;
    }
    // An empty file (a dataframe without texts, say) opens as an empty view:
    // there is nothing to map, and nothing is wrong with it.
    m_fileSize = static_cast<uint64_t>(m_stat.st_size);
    // The mark length is still 0 here, so the view covers the file from its first byte and the
    // mark can be looked for in it.
    if (!SetView(0, m_fileSize))
        return false;
    if (content == FileContent::Text) {
        m_markLength = ByteOrderMarkLength(reinterpret_cast<unsigned char*>(m_data), m_fileSize);
        // The mapping itself still starts at the mark; just the data pointer and the size move
        // past it. For a 10-byte file with a 3-byte mark, the data starts at byte 3 and the size
        // is 7.
        m_data += m_markLength;
        m_fileSize -= m_markLength;
    }
    return true;
}

bool MMFile::NewFile(const std::string& path, uint64_t size)
{
    ClearAll();
    m_access = "w";
    m_content = FileContent::Binary;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        SayWithErrno("MMFile - CreateFile failed with error");
        ClearAll();
        return false;
    }
    m_path = path;
    // ClearAll left no mapping and a size of 0, so ResizeFile sets the length, reserves the blocks
    // and maps the whole file. At least one byte is asked for, because a size of 0 would lead
    // ResizeFile back here.
    return ResizeFile(size < 1 ? 1 : size);
}

// The mark is added back because views are measured on the whole file; right after OpenFile this
// matches the present view and nothing is remapped.
bool MMFile::SetView() { return SetView(0, m_fileSize + m_markLength); }

// Maps the part of the file that is asked for, cut off at the file's end. mmap takes only
// page-aligned offsets, so the mapping starts at the page boundary at or below offset and the data
// pointer is moved forward by the difference. With 4096-byte pages, offset 5000 and size 100 in a
// 10000-byte file give a mapping from 4096, an in-page offset of 904 and a length of 1004.
bool MMFile::SetView(uint64_t offset, uint64_t size)
{
    if (m_mapping && offset == m_viewOffset && size == m_viewSize)
        return true;
    if (m_fd < 0)
        return false;
    // Runs before the new offsets are stored, since it sets them to 0.
    ClearView();
    uint64_t total = m_fileSize + m_markLength;
    if (offset > total)
        offset = total;
    m_viewOffset = offset;
    m_viewSize = (offset + size > total) ? total - offset : size;
    m_mapOffset = offset - offset % static_cast<uint64_t>(m_pageSize);
    m_inPageOffset = offset - m_mapOffset;
    uint64_t length = m_inPageOffset + m_viewSize;
    // mmap refuses a length of 0, so an empty view succeeds with a null data pointer.
    if (length == 0)
        return true;
    int prot = PROT_READ | (m_access == "w" ? PROT_WRITE : 0);
    void* map = ::mmap(nullptr, length, prot, MAP_SHARED, m_fd, static_cast<off_t>(m_mapOffset));
    if (map == MAP_FAILED) {
        SayWithErrno("MMFile - mmap failed with error");
        m_mapping = nullptr;
        m_mappedLength = 0;
        m_data = nullptr;
        return false;
    }
    m_mapping = map;
    m_mappedLength = length;
    // Only a view from the file's start contains the mark, so only there is it skipped.
    m_data = static_cast<char*>(map) + m_inPageOffset + (offset == 0 ? m_markLength : 0);
    return true;
}

// Sets the file's length first and then fits the mapping to it. An existing view keeps its offset
// and afterwards reaches to the new end of the file, even if it covered less before.
bool MMFile::ResizeFile(uint64_t size)
{
    if (m_access != "w")
        return false;
    if (size == m_fileSize + m_markLength && m_mapping)
        return true;
    // The path is copied because NewFile clears m_path, which its reference parameter would
    // otherwise still point to.
    if (size == 0)
        return NewFile(std::string(m_path), 1);
    const uint64_t before = m_fileSize + m_markLength;
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        SayWithErrno("MMFile - ftruncate failed with error");
        return false;
    }
    // The blocks the mapping will be written into are claimed now: on a full
    // disk a write through the mapping would end the program with SIGBUS,
    // where this fails with the reason. A file system that cannot reserve
    // blocks ahead is written as before.
    if (size > before) {
        const int err = ::posix_fallocate(m_fd, static_cast<off_t>(before), static_cast<off_t>(size - before));
        if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
            // posix_fallocate returns its error and does not set errno, from which SayWithErrno
            // takes the reason.
            errno = err;
            SayWithErrno("MMFile - no room for the file's bytes");
            // Takes the file back to its former length, so a failed growth leaves size and mapping
            // as they were.
            if (::ftruncate(m_fd, static_cast<off_t>(before)) != 0)
                SayWithErrno("MMFile - ftruncate failed with error");
            return false;
        }
    }
    // A resized file is handled as raw bytes from its start.
    m_markLength = 0;
    m_fileSize = size;
    if (!m_mapping)
        return SetView(0, size);
    // A view at offset 5000 with an in-page offset of 904, resized to 10000, gets 5000 bytes of
    // view and 5904 bytes of mapping.
    uint64_t newView = size > m_viewOffset ? size - m_viewOffset : 0;
    uint64_t newLength = m_inPageOffset + newView;
    if (newLength == 0) {
        ClearView();
        return true;
    }
    // The kernel may move the mapping to another address, so the data pointer is worked out again
    // below.
    void* map = ::mremap(m_mapping, m_mappedLength, newLength, MREMAP_MAYMOVE);
    if (map == MAP_FAILED) {
        SayWithErrno("MMFile - mremap failed with error");
        return false;
    }
    m_mapping = map;
    m_mappedLength = newLength;
    m_viewSize = newView;
    m_data = static_cast<char*>(map) + m_inPageOffset;
    return true;
}

bool MMFile::WriteToDisk(const void* data, uint64_t offset, uint64_t length)
{
    if (m_access != "w")
        return false;
    // Grows the file when the write runs past its end; a larger file keeps its tail.
    uint64_t end = offset + length;
    // With no mapping, the file is resized to the size it has, which maps it whole without
    // changing its length.
    if (end > m_fileSize + m_markLength || !m_mapping) {
        if (!ResizeFile(end > m_fileSize + m_markLength ? end : m_fileSize + m_markLength))
            return false;
    }
    // Goes by the mapping and not by m_data, which may already stand behind the mark: the in-page
    // offset leads to the view's first byte, and the difference of the offsets to the place to
    // write.
    if (length > 0)
        std::memcpy(static_cast<char*>(m_mapping) + m_inPageOffset + (offset - m_viewOffset), data, length);
    // MS_SYNC waits until the changed pages are written, so each call costs a disk write.
    if (::msync(m_mapping, m_mappedLength, MS_SYNC) != 0) {
        SayWithErrno("Could not flush memory to disk");
        return false;
    }
    return true;
}

bool MMFile::FlushView()
{
    if (m_access != "w")
        return false;
    if (!m_mapping)
        return true;
    if (::msync(m_mapping, m_mappedLength, MS_SYNC) != 0) {
        SayWithErrno("Could not flush memory to disk");
        return false;
    }
    return true;
}

bool MMFile::ChangeAccess(const std::string& access)
{
    if (access == m_access)
        return true;
    // OpenFile clears m_path before it opens, so it needs a copy.
    std::string path = m_path;
    return OpenFile(path, access, m_content);
}

void MMFile::ClearView()
{
    // The whole pages, as the kernel unmaps them anyway: a sanitizer that
    // forgets what threads did in the pages unmapped forgets it only for
    // whole pages, and the next mapping placed there by another thread would
    // seem to race with this one.
    if (m_mapping) {
        // Rounds up to whole pages: with 4096-byte pages, a length of 1004 becomes 4096, and 4096
        // stays 4096.
        const uint64_t page = static_cast<uint64_t>(m_pageSize);
        ::munmap(m_mapping, (m_mappedLength + page - 1) / page * page);
    }
    m_mapping = nullptr;
    m_data = nullptr;
    m_mappedLength = m_viewOffset = m_viewSize = m_mapOffset = m_inPageOffset = 0;
}

void MMFile::ClearAll()
{
    // The size and the path outlive ClearView, which drops just the mapping; they go here together
    // with the descriptor.
    ClearView();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fileSize = 0;
    m_markLength = 0;
    m_stat = {};
    m_path.clear();
    m_access.clear();
}

// ---------------------------------------------------------------- BasicFile

BasicFile::~BasicFile() { ClearAll(); }

BasicFile::BasicFile(BasicFile&& other) noexcept { MoveFrom(other); }

BasicFile& BasicFile::operator=(BasicFile&& other) noexcept
{
    if (this != &other) {
        ClearAll();
        MoveFrom(other);
    }
    return *this;
}

// Hands over stream and buffer as they are, so the caller has to have released its own first. The
// source is left empty, and its destructor neither frees nor closes anything.
void BasicFile::MoveFrom(BasicFile& o)
{
    m_buffer = o.m_buffer;
    m_markLength = o.m_markLength;
    m_fileSize = o.m_fileSize;
    m_viewOffset = o.m_viewOffset;
    m_viewSize = o.m_viewSize;
    m_path = std::move(o.m_path);
    m_access = std::move(o.m_access);
    m_file = o.m_file;
    m_content = o.m_content;
    o.m_buffer = nullptr;
    o.m_file = nullptr;
    o.m_markLength = o.m_fileSize = o.m_viewOffset = o.m_viewSize = 0;
    o.m_path.clear();
    o.m_access.clear();
}

void BasicFile::CloseStream()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    // The path goes with the stream, which is why callers that reopen the same file copy it
    // beforehand.
    m_path.clear();
}

namespace {

// A stream for writing that does not follow a symbolic link at path.
FILE* OpenStream(const std::string& path, int flags, const char* mode)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, mode);
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; after a failure it
    // has to be closed here.
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

bool BasicFile::OpenFile(const std::string& path, const std::string& access, FileContent content)
{
    if (!IsValidAccessType(access))
        return false;
    CloseStream();
    ClearView();
    m_fileSize = 0;
    m_access = access;
    m_content = content;
    m_file = access == "r" ? std::fopen(path.c_str(), "rb") : OpenStream(path, O_RDWR, "rb+");
    if (!m_file) {
        Report::Error(PrintfText("BasicFile - Error opening file %s with error no: %d", path.c_str(), errno));
        m_access.clear();
        return false;
    }
    m_path = path;
    // The size is taken from the position at the file's end; a failed ftell gives -1, which counts
    // as 0.
    std::fseek(m_file, 0, SEEK_END);
    long end = std::ftell(m_file);
    m_fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
    // An empty file is open without a buffer, and GetData gives null.
    if (m_fileSize == 0)
        return true;
    if (!SetView(0, m_fileSize))
        return false;
    if (content == FileContent::Text) {
        m_markLength = ByteOrderMarkLength(reinterpret_cast<unsigned char*>(m_buffer), m_fileSize);
        // The buffer keeps the mark, and GetData steps over it, so a flush writes the mark back in
        // its place.
        m_fileSize -= m_markLength;
    }
    return true;
}

bool BasicFile::NewFile(const std::string& path, uint64_t size)
{
    CloseStream();
    ClearView();
    m_access = "w";
    m_content = FileContent::Binary;
    m_file = OpenStream(path, O_RDWR | O_CREAT | O_TRUNC, "wb+");
    if (!m_file) {
        Report::Error(PrintfText("BasicFile - Error creating new file %s", path.c_str()));
        return false;
    }
    m_path = path;
    m_viewOffset = 0;
    m_fileSize = m_viewSize = size < 1 ? 1 : size;
    // The new content exists as zero bytes in memory; the file on disk stays empty until FlushView
    // writes them.
    m_buffer = static_cast<char*>(std::calloc(m_viewSize, 1));
    return m_buffer != nullptr;
}

bool BasicFile::SetView() { return SetView(0, m_fileSize + m_markLength); }

bool BasicFile::SetView(uint64_t offset, uint64_t size)
{
    if (m_buffer && offset == m_viewOffset && size == m_viewSize)
        return true;
    if (!m_file)
        return false;
    // Frees the old buffer without writing it, so FlushView has to come first if its changes are
    // to be kept.
    ClearView();
    uint64_t total = m_fileSize + m_markLength;
    if (offset > total)
        offset = total;
    m_viewOffset = offset;
    m_viewSize = (offset + size > total) ? total - offset : size;
    if (m_viewSize == 0)
        return true;
    m_buffer = static_cast<char*>(std::malloc(m_viewSize));
    if (!m_buffer) {
        m_viewSize = 0;
        return false;
    }
    std::fseek(m_file, static_cast<long>(offset), SEEK_SET);
    size_t got = std::fread(m_buffer, 1, m_viewSize, m_file);
    // A partly filled buffer is never handed out: a short read drops the view and fails.
    if (got < m_viewSize) {
        Report::Error(PrintfText("BasicFile - Error reading file, read size: %u", static_cast<unsigned>(got)));
        ClearView();
        return false;
    }
    return true;
}

bool BasicFile::ResizeFile(uint64_t size)
{
    if (m_access != "w")
        return false;
    if (size == m_fileSize + m_markLength)
        return true;
    // A resize to 0 leaves a 1-byte file on disk, as on the mapped engine.
    if (size == 0)
        return NewFile(std::string(m_path), 1) && FlushView();
    std::string path = m_path;
    if (m_file)
        std::fclose(m_file);
    m_file = OpenStream(path, O_RDWR | O_CREAT | O_TRUNC, "wb+");
    if (!m_file) {
        Report::Error(PrintfText("BasicFile - Error creating new file %s", path.c_str()));
        ClearView();
        m_path.clear();
        return false;
    }
    m_path = path;
    // Keep the whole old content (mark included) at the front of the new view.
    char* grown = static_cast<char*>(std::realloc(m_buffer, size));
    if (!grown)
        return false;
    // For a 10-byte view, a new size of 16 keeps 10 bytes and clears 6, while a new size of 4
    // keeps 4 and clears none.
    uint64_t kept = m_viewSize < size ? m_viewSize : size;
    if (size > kept)
        std::memset(grown + kept, 0, size - kept);
    m_buffer = grown;
    m_markLength = 0;
    m_fileSize = size;
    m_viewOffset = 0;
    m_viewSize = size;
    // Opening with O_TRUNC emptied the file, so the whole buffer is written back.
    FlushView();
    return true;
}

bool BasicFile::WriteToDisk(const void* data, uint64_t offset, uint64_t length)
{
    if (m_access != "w" || !m_file)
        return false;
    // The position is set before each write also because a stream open for both needs a seek
    // between reading and writing.
    std::fseek(m_file, static_cast<long>(offset), SEEK_SET);
    size_t written = length ? std::fwrite(data, 1, length, m_file) : 0;
    if (written == length) {
        std::fflush(m_file);
        // The stored size leaves out the mark: with a 3-byte mark and a stored size of 10, writing
        // 20 bytes at offset 0 makes it 17.
        if (offset + length > m_fileSize + m_markLength)
            m_fileSize = offset + length - m_markLength;
        return true;
    }
    Report::Error(PrintfText("BasicFile - Error writing file, characters written: %f", static_cast<double>(written)));
    CloseStream();
    ClearView();
    return false;
}

bool BasicFile::FlushView()
{
    if (m_access != "w" || !m_file)
        return false;
    if (!m_buffer || m_viewSize == 0)
        return true;
    std::fseek(m_file, static_cast<long>(m_viewOffset), SEEK_SET);
    // The view is written as a single item, so the result is 1 for all of it and 0 for anything
    // less.
    size_t items = std::fwrite(m_buffer, m_viewSize, 1, m_file);
    if (items != 1) {
        Report::Error(PrintfText("BasicFile - Error writing file, characters written: %f", static_cast<double>(items)));
        DebugTrace("    outSize: " + std::to_string(items) + ", ViewSize: " + std::to_string(m_viewSize));
        if (std::feof(m_file))
            Report::Warning("    Hit EOF condition.");
        else
            SayWithErrno("    error:");
        CloseStream();
        ClearView();
        return false;
    }
    // Hands the stream's buffered bytes to the system; unlike msync in MMFile, it does not wait
    // for the disk.
    std::fflush(m_file);
    return true;
}

bool BasicFile::ChangeAccess(const std::string& access)
{
    if (access == m_access)
        return true;
    std::string path = m_path;
    return OpenFile(path, access, m_content);
}

void BasicFile::ClearView()
{
    std::free(m_buffer);
    m_buffer = nullptr;
    m_viewOffset = m_viewSize = m_markLength = 0;
}

void BasicFile::ClearAll()
{
    ClearView();
    CloseStream();
    m_fileSize = 0;
    m_access.clear();
}

// ---------------------------------------------------------------- FileEngine

FileEngine::FileEngine(FileEngine&& other) noexcept
    : m_data(other.m_data), m_mapped(other.m_mapped), m_basic(std::move(other.m_basic)), m_mm(std::move(other.m_mm))
{
    other.m_data = nullptr;
}

FileEngine& FileEngine::operator=(FileEngine&& other) noexcept
{
    if (this != &other) {
        // Has to run before m_mapped changes, as it clears the engine selected until now; the
        // other one releases its file in its own move assignment.
        ClearAll();
        m_mapped = other.m_mapped;
        m_basic = std::move(other.m_basic);
        m_mm = std::move(other.m_mm);
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

// Both engines offer the same methods, so one generic lambda serves either. The data pointer is
// fetched again after a failure too, since a failed call may have dropped the view.
template <class Op>
bool FileEngine::Forward(Op op)
{
    bool ok = m_mapped ? op(m_mm) : op(m_basic);
    Refresh();
    return ok;
}

bool FileEngine::OpenFile(const std::string& path, const std::string& access, FileContent content)
{
    return Forward([&](auto& e) { return e.OpenFile(path, access, content); });
}
bool FileEngine::NewFile(const std::string& path, uint64_t size)
{
    return Forward([&](auto& e) { return e.NewFile(path, size); });
}
bool FileEngine::SetView()
{
    return Forward([&](auto& e) { return e.SetView(); });
}
bool FileEngine::SetView(uint64_t offset, uint64_t size)
{
    return Forward([&](auto& e) { return e.SetView(offset, size); });
}
bool FileEngine::ResizeFile(uint64_t size)
{
    return Forward([&](auto& e) { return e.ResizeFile(size); });
}
bool FileEngine::WriteToDisk(const void* data, uint64_t offset, uint64_t length)
{
    return Forward([&](auto& e) { return e.WriteToDisk(data, offset, length); });
}
bool FileEngine::FlushView()
{
    return Forward([&](auto& e) { return e.FlushView(); });
}
bool FileEngine::ChangeAccess(const std::string& access)
{
    return Forward([&](auto& e) { return e.ChangeAccess(access); });
}
void FileEngine::ClearView()
{
    // The engine's method returns nothing, so the lambda supplies the bool that Forward expects.
    Forward([&](auto& e) { e.ClearView(); return true; });
}
void FileEngine::ClearAll()
{
    Forward([&](auto& e) { e.ClearAll(); return true; });
}

} // namespace AppCore
