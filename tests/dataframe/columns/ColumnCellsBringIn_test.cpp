// Bringing a mapped column's pages in ahead of its reads: after the call
// every page of the range is mapped in the process (the page table says
// so), the bytes are the file's, and a text column brings in its heap only
// where the rows' texts lie one after another.
#include "data/values/ColumnTypes.h"
#include "dataframe/columns/ColumnCells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uint64_t kPage = 4096;

// A file in memory of the given bytes mapped read-only, as the column
// files are. In memory: the kernel maps the neighbours of a page it
// brings in within 64 KB there, where a file on a disk may have it map
// megabytes around.
class MappedFile {
public:
    explicit MappedFile(const std::vector<unsigned char>& bytes)
    {
        const int fd = ::memfd_create("column", 0);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        m_Size = bytes.size();
        void* at = ::mmap(nullptr, m_Size, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        EXPECT_NE(at, MAP_FAILED);
        m_Data = static_cast<const unsigned char*>(at);
        // Nothing of it mapped yet, even were the kernel to map ahead.
        ::madvise(const_cast<unsigned char*>(m_Data), m_Size, MADV_RANDOM);
    }
    ~MappedFile() { ::munmap(const_cast<unsigned char*>(m_Data), m_Size); }
    const unsigned char* Data() const { return m_Data; }

private:
    const unsigned char* m_Data = nullptr;
    uint64_t m_Size = 0;
};

// Whether the page holding p is mapped in this process: its entry in
// /proc/self/pagemap has the present bit (bit 63), which any process may
// read of its own pages.
bool Mapped(const void* p)
{
    const int fd = ::open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0)
        return false;
    uint64_t entry = 0;
    const off_t at = static_cast<off_t>(reinterpret_cast<uintptr_t>(p) / kPage * 8);
    const bool read = ::pread(fd, &entry, 8, at) == 8;
    ::close(fd);
    return read && (entry >> 63) != 0;
}

// Pages of [from, from + bytes) that are mapped.
uint64_t MappedPages(const unsigned char* from, uint64_t bytes)
{
    uint64_t mapped = 0;
    for (uint64_t off = 0; off < bytes; off += kPage)
        mapped += Mapped(from + off);
    return mapped;
}

TEST(ColumnCellsBringIn, MapsEveryPageOfTheRangeAndNoneIsChanged)
{
    if (!Mapped(&kPage) && !Mapped(reinterpret_cast<const void*>(&MappedPages)))
        GTEST_SKIP() << "this system does not show the page table";
    const uint64_t pages = 64;
    std::vector<unsigned char> bytes(pages * kPage);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + 7);
    MappedFile file(bytes);
    const unsigned char* data = file.Data();
    ASSERT_EQ(MappedPages(data, pages * kPage), 0u);
    // A range that starts and ends inside pages: pages 10 .. 20 all.
    ColumnCells::BringIn(data + 10 * kPage + 100, data + 20 * kPage + 5);
    EXPECT_EQ(MappedPages(data + 10 * kPage, 11 * kPage), 11u);
    // An empty or reversed range brings in nothing and reads nothing.
    ColumnCells::BringIn(data + 40 * kPage, data + 40 * kPage);
    ColumnCells::BringIn(data + 41 * kPage, data + 40 * kPage);
    ColumnCells::BringIn(nullptr, data);
    EXPECT_FALSE(Mapped(data + 40 * kPage));
    EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);
    // Memory of the process's own, as the tests' tables are.
    std::vector<unsigned char> own(bytes);
    ColumnCells::BringIn(own.data(), own.data() + own.size());
    EXPECT_EQ(own, bytes);
}

// A text column's offsets, lengths and heap in one file: rows whose texts
// lie one after another in the heap, or texts spread far apart for the
// rows (256 bytes from one row's text to the next's). The checks keep
// 64 KB from what is brought in: the kernel maps the neighbours of a page
// it brings in.
TEST(ColumnCellsBringIn, TextsBringInTheirHeapOnlyWhereTheRowsTextsLieTogether)
{
    if (!Mapped(reinterpret_cast<const void*>(&MappedPages)))
        GTEST_SKIP() << "this system does not show the page table";
    struct Case {
        const char* name;
        uint64_t gap; // heap bytes from one row's text to the next's
        bool sorted;  // the view sorted: nothing brought in
        bool heapBroughtIn;
    };
    const uint64_t rows = 65536, length = 20;
    const uint64_t offsetsAt = 0, lengthsAt = rows * 8, heapAt = rows * 10;
    for (const Case& c : {Case{"texts side by side", length, false, true}, Case{"texts apart", 256, false, false},
                          Case{"a sorted view", length, true, false}}) {
        const uint64_t heapSize = rows * c.gap;
        std::vector<unsigned char> bytes(heapAt + heapSize, 'x');
        for (uint64_t r = 0; r < rows; ++r) {
            const uint64_t offset = r * c.gap;
            const auto n = static_cast<uint16_t>(length);
            std::memcpy(bytes.data() + offsetsAt + r * 8, &offset, 8);
            std::memcpy(bytes.data() + lengthsAt + r * 2, &n, 2);
        }
        MappedFile file(bytes);
        const unsigned char* data = file.Data();
        ColumnCells::Column column;
        column.Base = BaseText;
        column.Rows = rows;
        column.Cells = reinterpret_cast<const char*>(data + offsetsAt);
        column.Lengths = reinterpret_cast<const char*>(data + lengthsAt);
        column.Heap = data + heapAt;
        column.HeapSize = heapSize;
        ColumnCells::VisibleRows visible;
        visible.Count = visible.Rows = rows;
        std::vector<uint32_t> order(rows);
        for (uint32_t r = 0; r < rows; ++r)
            order[r] = static_cast<uint32_t>(rows - 1 - r);
        if (c.sorted)
            visible.Sort = reinterpret_cast<const unsigned char*>(order.data());
        // View positions 16384 .. 49151, as the operations ask for them.
        const uint64_t first = 16384, last = 49152;
        ColumnCells::BringInRows(column, visible, first, last);
        if (c.sorted) {
            EXPECT_EQ(MappedPages(data, bytes.size()), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(MappedPages(data + offsetsAt + first * 8, (last - first) * 8), (last - first) * 8 / kPage) << c.name;
        EXPECT_EQ(MappedPages(data + lengthsAt + first * 2, (last - first) * 2), (last - first) * 2 / kPage) << c.name;
        const uint64_t heapPages = ((last - 1) * c.gap + length) / kPage - first * c.gap / kPage + 1;
        EXPECT_EQ(MappedPages(column.Heap + first * c.gap / kPage * kPage, heapPages * kPage),
                  c.heapBroughtIn ? heapPages : 0u)
            << c.name;
        // The later rows' offsets and texts are left for their own reads:
        // an offset halfway between those brought in and the lengths, more
        // than the kernel's 64 KB of fault-around from both wherever the
        // file lands in the address space (the last row's offset lies in
        // the page before the lengths, which a window around them can reach).
        const uint64_t later = last + (rows - last) / 2;
        EXPECT_FALSE(Mapped(data + offsetsAt + later * 8)) << c.name;
        EXPECT_FALSE(Mapped(column.Heap + (rows - 1) * c.gap)) << c.name;
        EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0) << c.name;
    }
}

} // namespace
