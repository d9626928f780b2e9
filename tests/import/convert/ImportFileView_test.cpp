// The files of an import: the shared view of an imported file (readers of
// one file share its mapping, a file replaced or changed since gets its own,
// and the view reads like the file engine: mark left out, empty files empty,
// no folders) and the converter's output file.
#include "import/csv/ImportFileView.h"
#include "import/convert/SheetConverterFile.h"

#include "support/TestEnv.h"
#include "tests/import/convert/ConvertFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using Blocks::ImportFileView;

std::string ViewText(const ImportFileView& view)
{
    return std::string(reinterpret_cast<const char*>(view.Data()), view.Size());
}

TEST(ImportFileView, ReadersOfOneFileShareItsMappingUntilTheLastCloses)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    const auto path = tarvo::test::WriteFile(folder / "a.csv", "a,b\n1,2\n").string();
    ImportFileView reader, diagnostic;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_TRUE(diagnostic.Open(path));
    EXPECT_EQ(reader.Data(), diagnostic.Data());
    EXPECT_EQ(ViewText(diagnostic), "a,b\n1,2\n");
    EXPECT_EQ(diagnostic.Path(), path);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(ViewText(diagnostic), "a,b\n1,2\n"); // still mapped for the other reader
    diagnostic.Close();
    EXPECT_EQ(diagnostic.Data(), nullptr);
    EXPECT_EQ(diagnostic.Size(), 0u);
}

TEST(ImportFileView, AReplacedOrResizedFileIsMappedAfresh)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    const auto path = folder / "a.csv";
    tarvo::test::WriteFile(path, "old,text\n");
    ImportFileView first;
    ASSERT_TRUE(first.Open(path.string()));
    // A new file under the same name, as an editor saves it.
    tarvo::test::WriteFile(folder / "b.csv", "new,longer,text\n");
    std::filesystem::rename(folder / "b.csv", path);
    ImportFileView second;
    ASSERT_TRUE(second.Open(path.string()));
    EXPECT_NE(first.Data(), second.Data());
    EXPECT_EQ(ViewText(second), "new,longer,text\n");
    EXPECT_EQ(ViewText(first), "old,text\n");
}

TEST(ImportFileView, ReadsLikeTheFileEngine)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    ImportFileView view;
    ASSERT_TRUE(view.Open(tarvo::test::WriteFile(folder / "bom.csv", "\xEF\xBB\xBFx,y\n").string()));
    EXPECT_EQ(ViewText(view), "x,y\n");
    ASSERT_TRUE(view.Open(tarvo::test::WriteFile(folder / "empty.csv", "").string()));
    EXPECT_TRUE(view.IsOpen());
    EXPECT_EQ(view.Size(), 0u);
    EXPECT_EQ(view.Data(), nullptr);
    EXPECT_FALSE(view.Open(folder.string()));
    EXPECT_FALSE(view.Open((folder / "missing.csv").string()));
    EXPECT_FALSE(view.IsOpen());
}

// Another program shortens the file while it is mapped: the pages past its
// new end read as zeros instead of ending the process with SIGBUS, the bytes
// still in the file read as they are, and the view says it was cut.
TEST(ImportFileView, AFileShortenedWhileMappedReadsAsZerosAndSaysSo)
{
    const auto folder = tarvo::test::ScratchDir("fileview");
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::string text(3 * page + 100, 'x');
    text.replace(0, 4, "a,b\n");
    const auto path = tarvo::test::WriteFile(folder / "cut.csv", text).string();
    const auto other = tarvo::test::WriteFile(folder / "kept.csv", "k,v\n1,2\n").string();
    ImportFileView view, untouched;
    ASSERT_TRUE(view.Open(path));
    ASSERT_TRUE(untouched.Open(other));
    ASSERT_EQ(view.Size(), text.size());
    EXPECT_FALSE(view.Cut());
    std::filesystem::resize_file(path, 10);
    const volatile unsigned char* data = view.Data();
    EXPECT_EQ(data[2 * page + 5], 0); // past the new end: SIGBUS without the guard
    EXPECT_EQ(data[3 * page + 99], 0);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(data[9], 'x');
    EXPECT_TRUE(view.Cut());
    EXPECT_FALSE(untouched.Cut());
    EXPECT_EQ(ViewText(untouched), "k,v\n1,2\n");
    // Opened again, the shortened file is a view of its own, whole.
    ImportFileView again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.Size(), 10u);
    EXPECT_FALSE(again.Cut());
    EXPECT_EQ(ViewText(again), text.substr(0, 10));
}

// A bus error that is no mapped import's page still ends the process.
TEST(ImportFileViewDeathTest, ABusErrorElsewhereStillEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folder = tarvo::test::ScratchDir("fileview");
    const auto path = tarvo::test::WriteFile(folder / "a.csv", "a,b\n1,2\n").string();
    EXPECT_DEATH(
        {
            ImportFileView view;
            if (view.Open(path))
                std::raise(SIGBUS);
        },
        "");
}

} // namespace

namespace {

// The converter's output file: created at its size, written at positions,
// never past its end, synced.
TEST(ConvertedFile, WritesWithinItsSizeOnlyAndSyncs)
{
    const auto folder = tarvo::test::ScratchDir("convertedfile");
    const std::string path = (folder / "out.partial").string();
    Blocks::ConvertedFile file;
    ASSERT_TRUE(file.Create(path, 8)) << file.Error();
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    EXPECT_TRUE(file.WriteAt("ab", 2, 6));
    EXPECT_TRUE(file.WriteAt("xy", 2, 0));
    EXPECT_FALSE(file.WriteAt("abc", 3, 6)); // would grow the file
    EXPECT_FALSE(file.Error().empty());
    EXPECT_FALSE(file.WriteAt("a", 1, 9));
    file.StartWriteback(0, 8);
    EXPECT_TRUE(file.Sync());
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Sync());
    EXPECT_EQ(tarvo::test::ReadFile(path), std::string("xy\0\0\0\0ab", 8));
    Blocks::ConvertedFile nowhere;
    EXPECT_FALSE(nowhere.Create((folder / "missing" / "out").string(), 1));
    EXPECT_FALSE(nowhere.Error().empty());
}

// Buffers handed over from several threads at once, each to several places
// in the file, written by the file's writer (behind) or at once: the file
// holds every piece, a read after them sees them, and each call gives back
// a buffer to fill again.
TEST(ConvertedFile, BuffersHandedOverAreAllWrittenInTheirPlaces)
{
    const auto folder = tarvo::test::ScratchDir("convertedbehind");
    constexpr uint64_t kThreads = 4, kBuffers = 40, kPiece = 3000;
    // Each buffer holds two pieces, written to two halves of the file.
    constexpr uint64_t kHalf = kThreads * kBuffers * kPiece;
    const auto byteAt = [](uint64_t at) { return static_cast<char>('a' + (at * 7 + at / 4099) % 26); };
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "behind" : "at once");
        const std::string path = (folder / (behind ? "behind.partial" : "direct.partial")).string();
        Blocks::ConvertedFile file;
        ASSERT_TRUE(file.Create(path, 2 * kHalf, behind)) << file.Error();
        std::vector<std::thread> threads;
        std::vector<int> refused(kThreads, 0);
        for (uint64_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::vector<char> bytes;
                for (uint64_t b = 0; b < kBuffers; ++b) {
                    const uint64_t at = (t * kBuffers + b) * kPiece;
                    bytes.resize(2 * kPiece);
                    for (uint64_t i = 0; i < kPiece; ++i) {
                        bytes[i] = byteAt(at + i);
                        bytes[kPiece + i] = byteAt(kHalf + at + i);
                    }
                    refused[t] += !file.WriteBehind(bytes, {{0, kPiece, at}, {kPiece, kPiece, kHalf + at}});
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(refused, std::vector<int>(kThreads, 0));
        char back[kPiece];
        ASSERT_TRUE(file.ReadAt(back, kPiece, kHalf + 5 * kPiece));
        EXPECT_EQ(back[17], byteAt(kHalf + 5 * kPiece + 17));
        EXPECT_TRUE(file.Sync()) << file.Error();
        file.Close();
        const std::string written = tarvo::test::ReadFile(path);
        ASSERT_EQ(written.size(), 2 * kHalf);
        uint64_t wrong = 0;
        for (uint64_t at = 0; at < written.size(); ++at)
            wrong += written[at] != byteAt(at);
        EXPECT_EQ(wrong, 0u);
    }
}

// A folder on a file system that takes no writes past the page cache.
struct RefusingFolder {
    std::filesystem::path folder = tarvo::test::ScratchDir("convertedramfs");
    bool mounted = ::mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) == 0;
    ~RefusingFolder()
    {
        if (mounted)
            ::umount(folder.c_str());
    }
};

// Writes past the page cache: pieces at every kind of place (whole pages
// from an aligned buffer, ends off a page, neighbours sharing a page from
// different threads, a few whole pages, longer than one aligned buffer,
// the file's unaligned end), handed over from several threads, leave the
// bytes that writes through the cache leave, read back before the sync and
// after it; they did go past the cache where the file system takes that,
// and where it refuses they all go through the cache.
TEST(ConvertedFile, WritesPastTheCacheLeaveTheBytesOfWritesThroughIt)
{
    const auto folder = tarvo::test::ScratchDir("converteddirect");
    const RefusingFolder refusing;
    constexpr uint64_t kSize = (uint64_t(3) << 20) + 123;
    const auto byteAt = [](uint64_t at) { return static_cast<char>('A' + (at * 13 + at / 4093) % 57); };
    struct Cut {
        const char* name;
        uint64_t offset;
        uint64_t length;
        uint64_t shift; // the piece's place in its buffer: off a page unless 0
    };
    // Cut so that they cover the file and each case meets its neighbours.
    const std::vector<Cut> cuts = {
        {"whole pages, aligned buffer", 0, uint64_t(1) << 20, 0},
        {"ends off a page", uint64_t(1) << 20, 300001, 3},
        {"shares its first page", (uint64_t(1) << 20) + 300001, 4095, 1},
        {"a few whole pages", (uint64_t(1) << 20) + 304096, 65536 + 4096, 5},
        {"longer than a buffer", (uint64_t(1) << 20) + 373728, 1500000, 7},
        {"the file's end", (uint64_t(1) << 20) + 1873728, kSize - ((uint64_t(1) << 20) + 1873728), 2},
    };
    uint64_t covered = 0;
    for (const Cut& cut : cuts) {
        ASSERT_EQ(cut.offset, covered) << cut.name;
        covered += cut.length;
    }
    ASSERT_EQ(covered, kSize);
    struct Mode {
        const char* name;
        std::filesystem::path folder;
        bool direct;
        bool takesDirect; // the file system lets writes past the cache
    };
    const Mode modes[] = {
        {"through the cache", folder, false, false},
        {"past the cache", folder, true, convtest::TakesDirectWrites(folder)},
        {"refused past the cache", refusing.folder, true, false},
    };
    if (refusing.mounted)
        EXPECT_FALSE(convtest::TakesDirectWrites(refusing.folder));
    std::vector<std::string> written;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        if (mode.folder == refusing.folder && !refusing.mounted)
            continue; // no such file system can be mounted here
        const std::string path = (mode.folder / "out.partial").string();
        Blocks::ConvertedFile file;
        ASSERT_TRUE(file.Create(path, kSize, true, mode.direct)) << file.Error();
        std::vector<std::thread> threads;
        std::vector<int> refused(cuts.size(), 0);
        for (size_t k = 0; k < cuts.size(); ++k)
            threads.emplace_back([&, k] {
                const Cut& cut = cuts[k];
                std::vector<char> bytes(cut.shift + cut.length);
                for (uint64_t i = 0; i < cut.length; ++i)
                    bytes[cut.shift + i] = byteAt(cut.offset + i);
                refused[k] = !file.WriteBehind(bytes, {{cut.shift, cut.length, cut.offset}});
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(refused, std::vector<int>(cuts.size(), 0));
        // Across the first two cases' meeting, and the whole file.
        std::string back(kSize, '\0');
        ASSERT_TRUE(file.ReadAt(back.data(), kSize, 0)) << file.Error();
        uint64_t wrong = 0;
        for (uint64_t at = 0; at < kSize; ++at)
            wrong += back[at] != byteAt(at);
        EXPECT_EQ(wrong, 0u);
        EXPECT_TRUE(file.Sync()) << file.Error();
        if (mode.takesDirect)
            EXPECT_GE(file.DirectBytes(), uint64_t(2) << 20);
        else
            EXPECT_EQ(file.DirectBytes(), 0u);
        file.Close();
        written.push_back(tarvo::test::ReadFile(path));
        ASSERT_EQ(written.back().size(), kSize);
        EXPECT_EQ(written.back(), back);
    }
    for (const std::string& other : written)
        EXPECT_TRUE(other == written[0]);
}

// Written past the cache at once from a section's own thread (the placing
// of held text) as well as behind: the positioned writes land as cached
// ones do, a page written again keeps the later bytes, and a write past
// the end still fails, with the reason.
TEST(ConvertedFile, PositionedWritesPastTheCacheLandInTheirPlaces)
{
    const auto folder = tarvo::test::ScratchDir("converteddirectat");
    constexpr uint64_t kSize = uint64_t(1) << 20;
    const std::string path = (folder / "at.partial").string();
    Blocks::ConvertedFile file;
    ASSERT_TRUE(file.Create(path, kSize, true, true)) << file.Error();
    std::string expected(kSize, '\0');
    struct Write {
        uint64_t offset;
        uint64_t length;
        char fill;
    } writes[] = {
        // Part of a page, then that page whole again: the later bytes stay.
        {100, 100, 'x'},
        {0, 8192, 'y'},
        {4096, 262144, 'a'},
        {300000, 70001, 'b'},
        {kSize - 5000, 5000, 'c'},
        {10, 20, 'd'},
    };
    for (const Write& w : writes) {
        const std::string bytes(w.length + 1, w.fill);
        EXPECT_TRUE(file.WriteAt(bytes.data() + 1, w.length, w.offset)) << file.Error();
        expected.replace(w.offset, w.length, w.length, w.fill);
    }
    EXPECT_FALSE(file.WriteAt(expected.data(), 8192, kSize - 4096));
    EXPECT_NE(file.Error().find("too large"), std::string::npos) << file.Error();
    EXPECT_TRUE(file.Sync()) << file.Error();
    if (convtest::TakesDirectWrites(folder))
        EXPECT_GT(file.DirectBytes(), 0u);
    file.Close();
    EXPECT_TRUE(tarvo::test::ReadFile(path) == expected);
}

// A piece that would grow the file fails its buffer; behind, every later
// hand-over and the sync fail too, with the reason, and nothing after it is
// written; at once, only that call fails.
TEST(ConvertedFile, AFailedWriteBehindFailsTheFileUntilItIsCreatedAgain)
{
    const auto folder = tarvo::test::ScratchDir("convertedfail");
    const std::string path = (folder / "out.partial").string();
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "behind" : "at once");
        Blocks::ConvertedFile file;
        ASSERT_TRUE(file.Create(path, 16, behind));
        std::vector<char> bytes(8, 'x');
        ASSERT_TRUE(file.WriteBehind(bytes, {{0, 8, 0}}));
        bytes.assign(8, 'y');
        const bool past = file.WriteBehind(bytes, {{0, 8, 12}});
        EXPECT_EQ(file.Drain(), !behind);
        bytes.assign(8, 'z');
        EXPECT_EQ(file.WriteBehind(bytes, {{0, 8, 8}}), !behind);
        if (behind) {
            EXPECT_TRUE(past); // taken; its failure shows on the next calls
            EXPECT_FALSE(file.Sync());
            EXPECT_NE(file.Error().find("too large"), std::string::npos) << file.Error();
        } else {
            EXPECT_FALSE(past);
            EXPECT_TRUE(file.Sync());
        }
        file.Close();
        EXPECT_EQ(tarvo::test::ReadFile(path), std::string("xxxxxxxx") + (behind ? std::string(8, '\0') : "zzzzzzzz"));
        ASSERT_TRUE(file.Create(path, 4, behind));
        bytes.assign(4, 'w');
        EXPECT_TRUE(file.WriteBehind(bytes, {{0, 4, 0}}));
        EXPECT_TRUE(file.Sync()) << file.Error();
        file.Close();
        EXPECT_EQ(tarvo::test::ReadFile(path), "wwww");
    }
}

} // namespace
