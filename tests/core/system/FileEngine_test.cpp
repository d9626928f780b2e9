// The file engine on both engines: byte-order marks, empty files, new files,
// resizing, writing and access changes.
#include "core/system/FileEngine.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using AppCore::FileContent;
using AppCore::FileEngine;
using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;
using tarvo::test::WriteFile;

// Runs each test twice, once with the mapped engine (true) and once with the stdio engine (false),
// so both are held to the same visible behaviour.
class BothEngines : public ::testing::TestWithParam<bool> {
protected:
    bool Mapped() const { return GetParam(); }
    // The test parameter is already set when the fixture is constructed, so a member initializer
    // may read it. Each engine works in a folder of its own.
    std::filesystem::path dir = ScratchDir(GetParam() ? "mmfile" : "basicfile");
};

// The generator puts a readable name in place of the parameter index, as in
// FileEngine/BothEngines.EmptyFile/Mapped.
INSTANTIATE_TEST_SUITE_P(FileEngine, BothEngines, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Mapped" : "Stdio"; });

TEST_P(BothEngines, ByteOrderMarksAreSkippedInTextFiles)
{
    // The skipped count is the length of the mark. Both the reported size and the data pointer
    // must start behind it: the ten bytes of the first row give a size of 7 and begin with
    // "hello".
    struct Case { const char* name; std::string bytes; uint64_t skipped; };
    // A UTF-32 little-endian mark starts with the two bytes of the UTF-16 one, so the length
    // decides: FF FE 00 00 skips 4 in a file of six bytes, but only 2 in one of five. Explicit
    // string lengths keep the zero bytes.
    const Case cases[] = {
        {"utf8", std::string("\xEF\xBB\xBFhello!!", 10), 3},
        {"utf8-only-mark", std::string("\xEF\xBB\xBF", 3), 3},
        {"utf16be", std::string("\xFE\xFF\0A", 4), 2},
        {"utf16le-short", std::string("\xFF\xFE\0\0A", 5), 2},   // too short for UTF-32
        {"utf32le", std::string("\xFF\xFE\0\0A\0", 6), 4},
        {"utf32be", std::string("\0\0\xFE\xFF" "AB", 6), 4},
        {"plain", std::string("plain text"), 0},
        {"one-byte", std::string("\xEF"), 0},
    };
    for (const Case& c : cases) {
        auto path = WriteFile(dir / c.name, c.bytes);
        FileEngine file(Mapped());
        ASSERT_TRUE(file.OpenFile(path.string(), "r")) << c.name;
        EXPECT_EQ(file.GetFileSize(), c.bytes.size() - c.skipped) << c.name;
        // A file that holds nothing but its mark has size 0 after skipping, so there is no data to
        // compare.
        if (file.GetFileSize() > 0) {
            EXPECT_EQ(std::memcmp(file.GetData(), c.bytes.data() + c.skipped, file.GetFileSize()), 0) << c.name;
        }
    }
}

TEST_P(BothEngines, BinaryFilesAreReadFromTheirFirstByte)
{
    // A sort index whose first entry happens to look like a UTF-16 mark.
    std::string bytes("\xFE\xFF\x00\x00\x01\x00\x00\x00", 8);
    // Opened as text, this file would lose its first two bytes and every later entry would shift.
    auto path = WriteFile(dir / "index.cSort", bytes);
    FileEngine file(Mapped());
    ASSERT_TRUE(file.OpenFile(path.string(), "r", FileContent::Binary));
    ASSERT_EQ(file.GetFileSize(), 8u);
    EXPECT_EQ(std::memcmp(file.GetData(), bytes.data(), 8), 0);
    ASSERT_TRUE(file.ChangeAccess("w")); // reopening keeps the binary reading
    EXPECT_EQ(file.GetFileSize(), 8u);
    // The cast matters where char is signed, since 0xFE would otherwise compare as a negative
    // number.
    EXPECT_EQ(static_cast<unsigned char>(file.GetData()[0]), 0xFE);
}

TEST_P(BothEngines, EmptyFile)
{
    auto path = WriteFile(dir / "empty.txt", "");
    FileEngine file(Mapped());
    tarvo::test::StdoutCapture out;
    // Both engines open an empty file as an empty view, quietly.
    EXPECT_TRUE(file.OpenFile(path.string(), "r"));
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetFileSize(), 0u);
    // Opened for writing it can grow.
    ASSERT_TRUE(file.OpenFile(path.string(), "w", FileContent::Binary));
    // The same object is reused without clearing it first, and growing must turn the empty view
    // into one that can be written.
    ASSERT_TRUE(file.ResizeFile(3));
    EXPECT_EQ(file.GetFileSize(), 3u);
    ASSERT_NE(file.GetData(), nullptr);
    file.GetData()[2] = 'x';
    // The file is closed before its size on disk is checked, so the result does not depend on an
    // open view.
    file.ClearAll();
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

TEST_P(BothEngines, NewFileOfSizeZeroHasOneByte)
{
    auto path = dir / "new.bin";
    FileEngine file(Mapped());
    // mmap refuses a length of zero, so a mapped file needs at least one byte. The stdio engine
    // must give the same result.
    ASSERT_TRUE(file.NewFile(path.string(), 0));
    EXPECT_EQ(file.GetFileSize(), 1u);
    ASSERT_TRUE(file.FlushView());
    file.ClearAll();
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetFileSize(), 0u);
    EXPECT_EQ(std::filesystem::file_size(path), 1u);
}

TEST_P(BothEngines, NewFilesAreNotExecutable)
{
    auto path = dir / "perm.bin";
    // The umask belongs to the whole process. Fixing it at 022 makes the expected mode independent
    // of the user's shell: 0666 without 022 is 0644.
    mode_t old = umask(022);
    FileEngine file(Mapped());
    ASSERT_TRUE(file.NewFile(path.string(), 4));
    file.ClearAll();
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mode also carries the file type, which the mask 0777 removes before the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0644u); // 0666 less the mask
}

TEST_P(BothEngines, WriteToDiskWritesAndNeverCutsALargerFile)
{
    auto path = dir / "write.bin";
    FileEngine file(Mapped());
    ASSERT_TRUE(file.NewFile(path.string(), 10));
    // The arguments are the data, the offset in the file and the byte count. The result is read
    // back while the engine still has the file open, so a write must be visible without closing.
    ASSERT_TRUE(file.WriteToDisk("0123456789", 0, 10));
    EXPECT_EQ(ReadFile(path), "0123456789");
    ASSERT_TRUE(file.WriteToDisk("abcd", 0, 4));
    EXPECT_EQ(ReadFile(path), "abcd456789");
    EXPECT_EQ(file.GetFileSize(), 10u);
    // The file has to reach offset plus count, 12 + 2 = 14 bytes. The content of the gap at bytes
    // 10 and 11 is not checked.
    ASSERT_TRUE(file.WriteToDisk("XY", 12, 2)); // past the end grows the file
    EXPECT_EQ(file.GetFileSize(), 14u);
    EXPECT_EQ(std::filesystem::file_size(path), 14u);
}

TEST_P(BothEngines, ChangesNeedWriteAccess)
{
    auto path = WriteFile(dir / "ro.txt", "read only");
    FileEngine file(Mapped());
    ASSERT_TRUE(file.OpenFile(path.string(), "r"));
    EXPECT_FALSE(file.ResizeFile(20));
    EXPECT_FALSE(file.WriteToDisk("x", 0, 1));
    EXPECT_FALSE(file.FlushView());
    // Asking for the access the file already has counts as success; it does not grant writing.
    EXPECT_TRUE(file.ChangeAccess("r"));
    ASSERT_TRUE(file.ChangeAccess("w"));
    // Shrinking from nine bytes to four keeps the beginning, and the view must show it at once.
    ASSERT_TRUE(file.ResizeFile(4));
    EXPECT_EQ(file.GetFileSize(), 4u);
    EXPECT_EQ(std::memcmp(file.GetData(), "read", 4), 0);
    ASSERT_TRUE(file.FlushView());
    EXPECT_EQ(ReadFile(path), "read");
    // As with new files, a requested size of 0 becomes one byte.
    ASSERT_TRUE(file.ResizeFile(0));
    EXPECT_EQ(file.GetFileSize(), 1u);
    file.ClearAll();
    EXPECT_EQ(std::filesystem::file_size(path), 1u);
}

TEST_P(BothEngines, GrowingThroughTheViewReachesTheFile)
{
    auto path = dir / "grow.bin";
    FileEngine file(Mapped());
    ASSERT_TRUE(file.NewFile(path.string(), 4));
    std::memcpy(file.GetData(), "abcd", 4);
    ASSERT_TRUE(file.ResizeFile(8));
    // The pointer is fetched again after the resize instead of being kept, because a grown view
    // may lie at another address.
    std::memcpy(file.GetData() + 4, "efgh", 4);
    ASSERT_TRUE(file.FlushView());
    file.ClearAll();
    EXPECT_EQ(ReadFile(path), "abcdefgh");
}

TEST_P(BothEngines, PartialViews)
{
    std::string bytes(10000, 'x');
    bytes.replace(5000, 5, "hello");
    auto path = WriteFile(dir / "view.bin", bytes);
    FileEngine file(Mapped());
    ASSERT_TRUE(file.OpenFile(path.string(), "r", FileContent::Binary));
    // mmap takes only offsets that are multiples of the page size. With pages of 4096 bytes, 5000
    // lies 904 bytes into the second page, yet GetData must point exactly at the requested byte.
    ASSERT_TRUE(file.SetView(5000, 5));
    EXPECT_EQ(std::string(file.GetData(), 5), "hello");
    // Only two bytes remain from 9998 to the end at 10000, so no more than two may be read here.
    ASSERT_TRUE(file.SetView(9998, 100)); // shortened at the end of the file
    EXPECT_EQ(std::string(file.GetData(), 2), "xx");
    file.ClearView();
    EXPECT_EQ(file.GetData(), nullptr);
    // Clearing the view keeps the file open, and a call without arguments shows the whole file
    // again, so index 5000 counts from its start.
    ASSERT_TRUE(file.SetView());
    EXPECT_EQ(file.GetData()[5000], 'h');
}

TEST_P(BothEngines, InvalidAccessAndMissingFiles)
{
    auto path = WriteFile(dir / "a.txt", "abc");
    FileEngine file(Mapped());
    // Access must be exactly "r" or "w": combinations, the empty string and capitals are refused
    // even though the file exists.
    for (const char* access : {"rw", "x", "", "R"}) {
        tarvo::test::StdoutCapture out;
        EXPECT_FALSE(file.OpenFile(path.string(), access));
        EXPECT_EQ(out.Text(), std::string("Requested file access, \"") + access +
                                  "\" not valid. Valid options: \"r\", \"w\"\n");
    }
    tarvo::test::StdoutCapture out;
    EXPECT_FALSE(file.OpenFile((dir / "missing").string(), "r"));
    EXPECT_EQ(file.GetData(), nullptr);
}

// A full disk: a new file larger than the room left is refused with the
// reason. It used to be made sparse and mapped, and the first write into a
// page the disk had no room for ended the program with SIGBUS.
TEST(FileEngine, ANewFileLargerThanTheRoomLeftIsRefused)
{
    const std::filesystem::path folder = ScratchDir("engine-full");
    // Mounting normally needs root rights, so the test is skipped where they are absent.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    FileEngine big(true);
    // 4 MiB are requested on a disk of 256 KiB. The 64 KiB file created afterwards shows that the
    // refused one does not keep the room occupied.
    EXPECT_FALSE(big.NewFile((folder / "big").string(), 4u << 20));
    big.ClearAll();
    FileEngine fits(true);
    ASSERT_TRUE(fits.NewFile((folder / "fits").string(), 64u << 10));
    std::memset(fits.GetData(), 7, 64u << 10); // every page has its block
    // The mapping has to be gone before the unmount below, since a mapped file keeps its file
    // system busy.
    fits.ClearAll();
    EXPECT_EQ(std::filesystem::file_size(folder / "fits"), 64u << 10);
    ::umount(folder.c_str());
}

TEST(FileEngine, MoveTakesTheOpenFile)
{
    auto path = WriteFile(ScratchDir("move") / "m.txt", "moved");
    FileEngine a(true);
    ASSERT_TRUE(a.OpenFile(path.string(), "r"));
    FileEngine b(std::move(a));
    EXPECT_EQ(a.GetData(), nullptr);
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_EQ(std::string(b.GetData(), b.GetFileSize()), "moved");
    FileEngine c(false);
    // The target was built for the stdio engine but receives an open mapped file, so the
    // assignment must bring along whatever reading it needs.
    c = std::move(b);
    EXPECT_EQ(std::string(c.GetData(), c.GetFileSize()), "moved");
}

// A symbolic link at the name of a file opened for writing is never followed:
// a project folder from elsewhere could point it at any file of the user.
TEST_P(BothEngines, WritesNeverFollowASymbolicLink)
{
    const std::filesystem::path outside = WriteFile(dir / "outside" / "victim.txt", "precious");
    const std::filesystem::path link = dir / "project" / "link.bin";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(outside, link);

    FileEngine created(Mapped());
    // Had the link been followed, the 16 bytes requested here would have changed the eight-byte
    // target, which is compared afterwards.
    EXPECT_FALSE(created.NewFile(link.string(), 16));
    FileEngine opened(Mapped());
    EXPECT_FALSE(opened.OpenFile(link.string(), "w", FileContent::Binary));
    EXPECT_EQ(ReadFile(outside), "precious");

    // Reading through a link is not a write and still works.
    FileEngine read(Mapped());
    ASSERT_TRUE(read.OpenFile(link.string(), "r", FileContent::Binary));
    EXPECT_EQ(std::string(read.GetData(), read.GetFileSize()), "precious");
}
