// What an import leaves in the system's file cache: the file it read let go
// behind its last read, and the stored files written through the cache or
// past it by the rule of their sizes and the free memory.
#include "ConvertFixtures.h"

#include "support/TestPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kGB = uint64_t(1) << 30;

// The pages of the file at path the system's cache holds, and all its pages:
// mincore over a mapping of its own, which brings none of them in.
struct Residency {
    uint64_t resident = 0;
    uint64_t pages = 0;
};

Residency ResidentPages(const std::filesystem::path& path)
{
    Residency r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return r;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            std::vector<unsigned char> in((size + page - 1) / page);
            if (::mincore(map, size, in.data()) == 0) {
                r.pages = in.size();
                for (unsigned char v : in)
                    r.resident += v & 1;
            }
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return r;
}

// Writes text to path, on the disk and clean in the cache (a page still to
// be written back is one the cache may not let go), then reads it through
// so that the cache holds it as a file the user has opened before does:
// in the pieces its writing left (large folios, on a file system that
// keeps them), or, readFresh, in those a read from the disk makes.
void WriteCleanAndCached(const std::filesystem::path& path, const std::string& text, bool readFresh)
{
    tarvo::test::WriteFile(path, text);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    if (readFresh)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> block(1 << 20);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// The rule deciding whether a stored file goes past the cache, over the
// file's size, whether sections write it, the free memory and the bytes
// the run's earlier files put through the cache.
TEST(ImportCache, TheRuleWritesThroughTheCacheWhileTheRunsFilesFitThreeQuartersOfFreeMemory)
{
    struct Case {
        const char* name;
        uint64_t size;
        bool sections;
        uint64_t directFrom;
        uint64_t freeMemory;
        uint64_t cachedBefore;
        bool past;
        uint64_t cachedAfter;
    };
    const uint64_t unknown = UINT64_MAX;
    const Case cases[] = {
        {"a small file, no memory free", kGB - 1, true, 0, 0, 0, false, kGB - 1},
        {"a small file beside others", 4096, true, 0, unknown, 5 * kGB, false, 5 * kGB + 4096},
        {"a gigabyte within three quarters", kGB, true, 0, 2 * kGB, 0, false, kGB},
        {"a gigabyte past three quarters", kGB, true, 0, kGB, 0, true, 0},
        {"the run's files just fit", 2 * kGB, true, 0, 4 * kGB, kGB, false, 3 * kGB},
        {"the run's files a byte over", 2 * kGB, true, 0, 4 * kGB, kGB + 1, true, kGB + 1},
        {"earlier files alone over", 2 * kGB, true, 0, 4 * kGB, 4 * kGB, true, 4 * kGB},
        {"free memory not known", 8 * kGB, true, 0, unknown, 0, true, 0},
        {"one section writes it", 100 * kGB, false, 0, 0, 0, false, 0},
        {"one section beside a set size", 100 * kGB, false, 4096, 0, 0, false, 0},
        {"a set size, reached", 4096, true, 4096, 100 * kGB, 0, true, 0},
        {"a set size, not reached", 4095, true, 4096, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t cached = c.cachedBefore;
        EXPECT_EQ(Blocks::SheetConverter::PastTheCache(c.size, c.sections, c.directFrom, kGB, c.freeMemory, cached),
                  c.past);
        EXPECT_EQ(cached, c.cachedAfter);
    }
    // A run's cell file and then its text file, the second weighed with the
    // first: 6 GB and 3 GB fit 12 GB free, not 11 GB.
    for (const uint64_t free : {12 * kGB, 11 * kGB}) {
        SCOPED_TRACE(free / kGB);
        uint64_t cached = 0;
        EXPECT_FALSE(Blocks::SheetConverter::PastTheCache(6 * kGB, true, 0, kGB, free, cached));
        EXPECT_EQ(Blocks::SheetConverter::PastTheCache(3 * kGB, true, 0, kGB, free, cached), free == 11 * kGB);
    }
}

// The CSV's last read lets the cache go of the pages behind the reader, in
// one section and in several, the file cached as written and as read from
// the disk: the file is not read again, and the stored table takes its
// place in memory. A page at a section's edge, or a large folio of the
// cache across two sections, goes too.
TEST(ImportCache, TheFileReadLeavesTheCacheBehindTheReader)
{
    tarvo::test::PoolScope pool(4);
    const std::string text = csvtest::MixedCsv(4 << 20, "\n", 11);
    for (const bool readFresh : {false, true})
        for (const int sections : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << sections << " sections, " << (readFresh ? "read" : "written"));
            const std::filesystem::path folder = tarvo::test::ScratchDir("importcache");
            const std::filesystem::path csv = folder / "in.csv";
            WriteCleanAndCached(csv, text, readFresh);
            const Residency before = ResidentPages(csv);
            ASSERT_GT(before.pages, 1000u);
            if (before.resident * 10 < before.pages * 9)
                GTEST_SKIP() << "the system let the file go before the import: " << before.resident << " of "
                             << before.pages << " pages held";
            auto f = convtest::ImportPath(csv.string(), folder, true, false, sections);
            ASSERT_EQ(f->result, 1) << f->converter.LastError;
            ASSERT_TRUE(f->converter.Completed()) << f->converter.LastError;
            const Residency after = ResidentPages(csv);
            // The file's last page, of a part of the file's bytes, is never
            // let go; the kernel may hold one or two more for a moment.
            EXPECT_LE(after.resident, 3u) << after.resident << " of " << after.pages << " pages held";
        }
}

// A stored file the rule writes through the cache is in it once the import
// ends; one it writes past the cache is not (where the folder's file system
// takes such writes). The size the free memory decides for is set low here,
// and the free memory given.
TEST(ImportCache, TheStoredFilesAreInTheCacheAsTheRuleDecides)
{
    const std::string text = csvtest::MixedCsv(4 << 20, "\n", 5);
    auto typed = convtest::ImportFile(text, true, true);
    ASSERT_EQ(typed->result, 1) << typed->converter.LastError;
    const Blocks::SheetImportData& record = typed->record;
    const std::vector<uint64_t> dropped = convtest::DroppedLines(record);
    struct Case {
        const char* name;
        uint64_t freeBytes;
        bool past;
    };
    const Case cases[] = {{"much memory free", uint64_t(1) << 50, false}, {"little memory free", 1 << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        convtest::Options options{.sections = 4, .header = true, .dropped = dropped, .dates = record.ColDatetimeSpecs};
        options.largeFrom = 1 << 16;
        options.freeBytes = c.freeBytes;
        auto run = convtest::Convert(text, record.ColTypes, record.ColSizes, options);
        ASSERT_EQ(run->result, 1) << run->converter.LastError;
        ASSERT_TRUE(run->converter.Completed()) << run->converter.LastError;
        const std::filesystem::path tile = run->folder / "t.cTile";
        const Residency held = ResidentPages(tile);
        ASSERT_GT(held.pages, 64u);
        if (!c.past) {
            EXPECT_EQ(run->converter.m_tileFile.DirectBytes(), 0u);
            EXPECT_GE(held.resident * 10, held.pages * 9) << held.resident << " of " << held.pages << " pages held";
        } else if (convtest::TakesDirectWrites(run->folder)) {
            EXPECT_GT(run->converter.m_tileFile.DirectBytes(), 0u);
            EXPECT_LE(held.resident * 2, held.pages) << held.resident << " of " << held.pages << " pages held";
        }
    }
}

} // namespace
