// Checked reading of a dataframe's rows and cells for the CPU column
// operations, and index files replaced through temporary files.
#include "dataframe/columns/ColumnCells.h"

#include "core/system/ch_Tools.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ColumnCells {

namespace {

// Every one of count entries of list is below limit.
bool EntriesBelow(const unsigned char* list, uint64_t count, uint64_t limit)
{
    std::atomic<bool> ok{true};
    ColumnWork::ParallelRanges(count, 1 << 18, [&](uint64_t begin, uint64_t end) {
        for (uint64_t i = begin; i < end; ++i)
            if (VisibleRows::Entry(list, i) >= limit) {
                ok = false;
                return;
            }
    });
    return ok;
}

// Whether the entries name each of the rows exactly once. Every piece of the
// entries marks its rows in a bit set of its own, a row met twice there
// failing at once; the pieces' sets are then joined word by word, a row in
// two of them failing too. The sets together stay within a bound: a huge
// table is checked in fewer pieces, down to one.
bool IsOrderOfRows(const unsigned char* entries, uint64_t rows)
{
    constexpr uint64_t kSetBytes = uint64_t(64) << 20;
    const uint64_t words = (rows + 63) / 64;
    const uint64_t pieces = std::max<uint64_t>(
        1, std::min({uint64_t(ColumnWork::ThreadCount()), rows >> 16, kSetBytes / (words * 8)}));
    std::vector<std::vector<uint64_t>> seen(pieces);
    std::atomic<bool> ok{true};
    ColumnWork::ParallelFor(pieces, [&](uint64_t piece) {
        std::vector<uint64_t>& bits = seen[piece];
        bits.assign(words, 0);
        for (uint64_t p = piece * rows / pieces, end = (piece + 1) * rows / pieces; p < end; ++p) {
            const uint32_t row = VisibleRows::Entry(entries, p);
            const uint64_t bit = uint64_t(1) << (row & 63);
            if (row >= rows || (bits[row >> 6] & bit)) {
                ok = false;
                return;
            }
            bits[row >> 6] |= bit;
        }
    });
    if (!ok || pieces == 1)
        return ok;
    ColumnWork::ParallelRanges(words, 1 << 12, [&](uint64_t begin, uint64_t end) {
        for (uint64_t w = begin; w < end; ++w) {
            uint64_t all = 0;
            for (const std::vector<uint64_t>& bits : seen) {
                if (all & bits[w]) {
                    ok = false;
                    return;
                }
                all |= bits[w];
            }
        }
    });
    return ok;
}

const unsigned char* IndexData(const AppCore::FileEngine& file, uint64_t entries)
{
    const char* data = file.GetData();
    if (!data || file.GetFileSize() / 4 < entries)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(data);
}

} // namespace

const unsigned char* ReadSortOrder(const IO_Frad& frad, std::string& error)
{
    if (frad.SortState == 0 || frad.NbRows == 0)
        return nullptr;
    const unsigned char* sort = IndexData(frad.SortFile, frad.NbRows);
    if (!sort) {
        error = "the sort file is shorter than the table";
        return nullptr;
    }
    if (!IsOrderOfRows(sort, frad.NbRows)) {
        error = "the sort file is not an order of the table's rows";
        return nullptr;
    }
    return sort;
}

bool ReadVisibleRows(const IO_Frad& frad, bool useFilter, VisibleRows& out, std::string& error)
{
    out = VisibleRows{};
    out.Rows = frad.NbRows;
    out.Count = frad.NbRows;
    if (frad.NbRows > UINT32_MAX) {
        error = "the table has too many rows";
        return false;
    }
    if (frad.SortState != 0 && frad.NbRows > 0) {
        out.Sort = IndexData(frad.SortFile, frad.NbRows);
        if (!out.Sort || !EntriesBelow(out.Sort, frad.NbRows, frad.NbRows)) {
            error = "the sort file does not match the table";
            return false;
        }
    }
    if (useFilter && frad.FilterActive) {
        out.Count = frad.NbFilteredRows;
        if (out.Count > 0) {
            out.Filter = IndexData(frad.FilterFile, out.Count);
            if (!out.Filter || !EntriesBelow(out.Filter, out.Count, frad.NbRows)) {
                error = "the filter file does not match the table";
                return false;
            }
        }
    }
    return true;
}

void BringIn(const void* from, const void* to)
{
#ifndef MADV_POPULATE_READ
    constexpr int MADV_POPULATE_READ = 22;
#endif
    constexpr uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<uintptr_t>(from) & ~(kPage - 1);
    const auto end = reinterpret_cast<uintptr_t>(to);
    if (!from || end <= reinterpret_cast<uintptr_t>(from))
        return;
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ) == 0)
        return;
    // An older kernel, or memory it does not populate so: a read of a byte
    // a page faults each in as the reads to come would.
    unsigned char seen = 0;
    for (uintptr_t p = reinterpret_cast<uintptr_t>(from); p < end; p = (p & ~(kPage - 1)) + kPage)
        seen |= *reinterpret_cast<const volatile unsigned char*>(p);
    seen |= *reinterpret_cast<const volatile unsigned char*>(end - 1);
    (void)seen;
}

void ReadAhead(const void* from, const void* to)
{
    constexpr uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<uintptr_t>(from) & ~(kPage - 1);
    const auto end = reinterpret_cast<uintptr_t>(to);
    if (from && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_WILLNEED);
}

namespace {
// The pages of the texts of rows [first, last), ask(from, to) on each
// stretch: the offsets, the lengths, and the heap bytes between the first
// row's text and the last's when the rows' texts lie one after another.
void AskForTexts(const char* offsets, const char* lengths, const unsigned char* heap, uint64_t heapSize,
                 uint64_t first, uint64_t last, void (*ask)(const void*, const void*))
{
    if (!offsets || !lengths || first >= last)
        return;
    ask(offsets + first * 8, offsets + last * 8);
    ask(lengths + first * 2, lengths + last * 2);
    uint64_t from, to;
    uint16_t length;
    std::memcpy(&from, offsets + first * 8, 8);
    std::memcpy(&to, offsets + (last - 1) * 8, 8);
    std::memcpy(&length, lengths + (last - 1) * 2, 2);
    to += length;
    // Texts of 64 bytes a row on average at most: beyond that the stretch
    // holds other rows' texts too.
    if (!heap || from >= to || to > heapSize || to - from > (last - first) * 64)
        return;
    ask(heap + from, heap + to);
}

void AskForTexts(const Column& column, uint64_t first, uint64_t last, void (*ask)(const void*, const void*))
{
    if (column.Base == BaseText)
        AskForTexts(column.Cells, column.Lengths, column.Heap, column.HeapSize, first, std::min(last, column.Rows), ask);
}

void AskForRows(const Column& column, const VisibleRows& rows, uint64_t first, uint64_t last,
                void (*ask)(const void*, const void*))
{
    last = std::min(last, rows.Count);
    if (rows.Sort || first >= last)
        return;
    // A filter's positions ascend: the rows between the first and the last
    // are asked for when the filter keeps a quarter of them at least.
    const uint64_t from = rows.Position(first), to = rows.Position(last - 1) + 1;
    if (to - from <= 4 * (last - first))
        AskForTexts(column, from, to, ask);
}
} // namespace

void BringInTexts(const Column& column, uint64_t first, uint64_t last) { AskForTexts(column, first, last, BringIn); }

void BringInRows(const Column& column, const VisibleRows& rows, uint64_t first, uint64_t last)
{
    AskForRows(column, rows, first, last, BringIn);
}

void ReadRowsAhead(const Column& column, const VisibleRows& rows, uint64_t first, uint64_t last)
{
    AskForRows(column, rows, first, last, ReadAhead);
}

void ReadTextsAhead(const unsigned char* offsets, const unsigned char* lengths, const unsigned char* heap,
                    uint64_t heapSize, uint64_t first, uint64_t last)
{
    AskForTexts(reinterpret_cast<const char*>(offsets), reinterpret_cast<const char*>(lengths), heap, heapSize, first,
                last, ReadAhead);
}

bool OpenColumn(const IO_Frad& frad, int column, Column& out, std::string& error)
{
    out = Column{};
    if (column < 0 || static_cast<uint64_t>(column) >= frad.NbCols || frad.ColTypes.size() <= size_t(column) ||
        frad.ColOffsets.size() <= size_t(column) || frad.ColStrides.size() <= size_t(column)) {
        error = "no such column";
        return false;
    }
    out.Base = ColumnBaseTypeOf(frad.ColTypes[column]);
    out.Rows = frad.NbRows;
    if (!IsNumericBase(out.Base) && out.Base != BaseText)
        return true;
    const char* tile = frad.TileFile.GetData();
    const uint64_t size = frad.TileFile.GetFileSize();
    const int64_t offset = frad.ColOffsets[column];
    const int64_t stride = frad.ColStrides[column];
    const uint64_t width = (out.Base == BaseInt || out.Base == BaseFloat) ? 4 : 8;
    if (offset < 0 || (out.Base != BaseText && stride < int64_t(width))) {
        error = "the column's layout is damaged";
        return false;
    }
    const uint64_t rows = frad.NbRows;
    // Bytes the column spans; computed in a wider type to catch overflow.
    const unsigned __int128 start = (unsigned __int128)rows * uint64_t(offset);
    const unsigned __int128 span = out.Base == BaseText ? (unsigned __int128)rows * 10
                                                        : (unsigned __int128)rows * uint64_t(stride);
    if (rows > 0 && (!tile || start + span > size)) {
        error = "the cell file is shorter than the column";
        return false;
    }
    if (rows == 0)
        return true;
    out.Cells = tile + uint64_t(start);
    if (out.Base == BaseText) {
        out.Lengths = out.Cells + rows * 8;
        out.Heap = reinterpret_cast<const unsigned char*>(frad.MintFile.GetData());
        out.HeapSize = out.Heap ? frad.MintFile.GetFileSize() : 0;
    } else {
        out.Stride = uint64_t(stride);
    }
    return true;
}

const unsigned char* NoCaseWeights() { return AppCore::Tools::ascii_map_no_case; }
const unsigned char* WithCaseWeights() { return AppCore::Tools::ascii_map_with_case; }

namespace {

// Index files are written in pieces, each handed to the disk once it is
// copied, so the flush at the end waits only for what the disk has not yet
// taken.
constexpr uint64_t kIndexPiece = uint64_t(4) << 20;
// Bytes given to one write. The kernel keeps a write's bytes in blocks of
// memory up to the write's size; a write of 2 MB or more takes whole free
// 2 MB blocks, which a virtual machine may have handed back to its host, and
// the host then faults each page in again: 40 MB so written took 100-190 ms
// on such a machine, where writes of 1 MB, kept in smaller blocks reused
// warm, took 20-24 ms.
constexpr uint64_t kWriteBytes = uint64_t(1) << 20;

// A descriptor closed when the last holder lets go of it.
class HeldFile {
public:
    explicit HeldFile(int fd) : m_Fd(fd) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { ::close(m_Fd); }

private:
    int m_Fd;
};

// Closes fd on a pool worker when there is one, else here.
void CloseLater(int fd) { ColumnWork::LetGoLater(std::make_shared<HeldFile>(fd)); }

} // namespace

// Flushes a file's bytes as asked, on a thread of its own, until stopped. An
// ask while a flush is under way is met by the next one; asks that came
// before a flush began are met by it.
class EarlyFlush {
public:
    explicit EarlyFlush(int fd) : m_Fd(fd), m_Thread([this] { Run(); }) {}
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;
    ~EarlyFlush() { Stop(); }

    void Ask()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Asked = true;
        }
        m_Wake.notify_one();
    }
    // Waits for the flush under way, skips one only asked, and returns the
    // errno of the first that failed (0: none).
    int Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_one();
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Failure;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_Asked || m_Stop; });
            if (m_Stop)
                return;
            m_Asked = false;
            lock.unlock();
            const int failure = ::fdatasync(m_Fd) == 0 ? 0 : errno;
            lock.lock();
            if (m_Failure == 0)
                m_Failure = failure;
        }
    }

    const int m_Fd;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Asked = false;
    bool m_Stop = false;
    int m_Failure = 0;
    std::thread m_Thread; // last: started once the rest is made
};

IndexTempWriter::IndexTempWriter() = default;

IndexTempWriter::~IndexTempWriter()
{
    if (m_Fd >= 0) {
        StopFlushes();
        ::close(m_Fd);
        Drop();
    }
}

void IndexTempWriter::StopFlushes()
{
    if (!m_Early)
        return;
    const int failure = m_Early->Stop();
    m_Early.reset();
    if (m_Failure == 0)
        m_Failure = failure;
}

void IndexTempWriter::Drop()
{
    m_Fd = -1;
    DropIndexTemp(m_Path);
}

bool IndexTempWriter::Open(const std::string& path, std::string& error)
{
    if (m_Fd >= 0) {
        StopFlushes();
        ::close(m_Fd);
        Drop();
    }
    m_NoEarly = false;
    m_Path = path;
    m_Written = m_Handed = 0;
    m_Failure = 0;
    if (path.empty()) {
        error = "no file to replace";
        return false;
    }
    // Made anew: a symbolic link planted at the temporary name is removed,
    // never written through.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    m_Fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_Fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool IndexTempWriter::Put(const char* bytes, uint64_t count)
{
    if (m_Fd < 0 && m_Failure == 0)
        m_Failure = EBADF;
    for (uint64_t done = 0; m_Failure == 0 && done < count;) {
        const ssize_t n = ::write(m_Fd, bytes + done, std::min<uint64_t>(count - done, kWriteBytes));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_Failure = n < 0 ? errno : EIO;
            break;
        }
        done += uint64_t(n);
        m_Written += uint64_t(n);
        // Only a start of the write-back, a piece at a time: the flush at
        // the end still waits for all.
        if (m_Written - m_Handed >= kIndexPiece)
            StartWriteBack();
    }
    return m_Failure == 0;
}

void IndexTempWriter::StartWriteBack()
{
    if (m_Fd < 0 || m_Failure != 0 || m_Written == m_Handed)
        return;
    ::sync_file_range(m_Fd, static_cast<off_t>(m_Handed), static_cast<off_t>(m_Written - m_Handed),
                      SYNC_FILE_RANGE_WRITE);
    m_Handed = m_Written;
    if (!m_Early && !m_NoEarly) {
        try {
            m_Early = std::make_unique<EarlyFlush>(m_Fd);
        } catch (const std::system_error&) {
            m_NoEarly = true; // the flush at the end does it all
        }
    }
    if (m_Early)
        m_Early->Ask();
}

bool IndexTempWriter::Finish(std::string& error)
{
    // The order and filter files are the dataframe's own: the data sheet
    // reopened after a crash shows its rows through them, so the new file is
    // on the disk before it takes the old one's name.
    static const char placeholder = 0;
    if (m_Failure == 0 && m_Written == 0)
        Put(&placeholder, 1);
    const std::string temporary = m_Path + ".tmp";
    StopFlushes();
    if (m_Failure == 0 && ::fsync(m_Fd) != 0)
        m_Failure = errno;
    if (m_Fd >= 0 && ::close(m_Fd) != 0 && m_Failure == 0)
        m_Failure = errno;
    m_Fd = -1;
    if (m_Failure == 0)
        return true;
    error = "cannot write " + temporary + ": " + std::strerror(m_Failure);
    Drop();
    return false;
}

bool WriteIndexTemp(const std::string& path, const uint32_t* entries, uint64_t count, std::string& error)
{
    // The entries as they lie, in one stretch, from this thread alone: the
    // writes to one file take turns at its one lock, so more threads only
    // spin there.
    IndexTempWriter writer;
    if (!writer.Open(path, error))
        return false;
    writer.Put(entries, count); // a failure is reported by Finish
    return writer.Finish(error);
}

bool WriteIndexTemp(const std::string& path, const EntryPieces& pieces, std::string& error)
{
    IndexTempWriter writer;
    if (!writer.Open(path, error))
        return false;
    // Each piece is written while the next is made, on another thread when
    // one is free.
    std::vector<uint32_t> ready, next;
    try {
        bool more = pieces(ready);
        bool writing = true; // false once a write failed: Finish tells why
        while (more && writing) {
            bool nextMore = false;
            ColumnWork::ParallelFor(2, [&](uint64_t task) {
                if (task == 0)
                    nextMore = pieces(next);
                else
                    writing = writer.Put(ready.data(), ready.size());
            });
            more = nextMore;
            ready.swap(next);
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory to write " + path + ".tmp";
        return false; // the writer removes the file
    }
    return writer.Finish(error);
}

bool CommitIndexTemp(const std::string& path, std::string& error)
{
    // The file replaced is held across the rename and let go on a worker:
    // its last name going would otherwise free its pages and its blocks
    // inside the rename, milliseconds for millions of entries, on the thread
    // waiting for the new order. Held by a path descriptor, which opens
    // nothing: whatever was planted at the name (a pipe, a device) is only
    // pinned, never opened.
    const int previous = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    std::error_code ec;
    fs::rename(path + ".tmp", path, ec);
    if (previous >= 0)
        CloseLater(previous);
    if (!ec)
        return true;
    error = "cannot replace " + path + ": " + ec.message();
    DropIndexTemp(path);
    return false;
}

void DropIndexTemp(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    fs::remove(path + ".tmp", ec);
}

bool CommitEngineFile(AppCore::FileEngine& engine, std::string& error)
{
    const std::string path = engine.GetPath();
    engine.ClearAll();
    return CommitIndexTemp(path, error);
}

bool ReplaceEngineFile(AppCore::FileEngine& engine, const uint32_t* entries, uint64_t count, std::string& error)
{
    return WriteIndexTemp(engine.GetPath(), entries, count, error) && CommitEngineFile(engine, error);
}

bool ReplaceEngineFile(AppCore::FileEngine& engine, const EntryPieces& pieces, std::string& error)
{
    return WriteIndexTemp(engine.GetPath(), pieces, error) && CommitEngineFile(engine, error);
}

bool ReplaceIndexFile(const std::string& path, const uint32_t* entries, uint64_t count, std::string& error)
{
    return WriteIndexTemp(path, entries, count, error) && CommitIndexTemp(path, error);
}

} // namespace ColumnCells
