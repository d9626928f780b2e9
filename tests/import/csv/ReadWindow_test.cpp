// Reading an imported file through a window: the pages read are given back to
// the system once the read is past them, the bytes read are the file's, and
// memory that is not a file's mapping (a text imported from memory) is never
// given back, whatever its size.
#include "CsvFixtures.h"
#include "import/csv/CsvScan.h"
#include "import/csv/ImportFileView.h"
#include "import/csv/IO_Csv.h"
#include "import/csv/SheetDiagnostic.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace {

using CsvText::ReadWindow;

// Whether the page holding address is in this process's page table.
bool Mapped(const void* address)
{
    const int fd = ::open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0)
        return false;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    uint64_t entry = 0;
    const off_t at = static_cast<off_t>(reinterpret_cast<uint64_t>(address) / page * sizeof entry);
    const bool read = ::pread(fd, &entry, sizeof entry, at) == static_cast<ssize_t>(sizeof entry);
    ::close(fd);
    return read && (entry >> 63) != 0;
}

std::string Pattern(uint64_t bytes)
{
    std::string text(bytes, '\0');
    for (uint64_t i = 0; i < bytes; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return text;
}

uint64_t Sum(const std::string& text)
{
    uint64_t sum = 0;
    for (unsigned char c : text)
        sum += c;
    return sum;
}

TEST(ReadWindow, AMappedFileIsGivenBackBehindTheReadAndReadsWhole)
{
    constexpr uint64_t kBytes = 6 * ReadWindow::kWindow + 12345;
    const std::string text = Pattern(kBytes);
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("window") / "big.csv", text);
    Blocks::ImportFileView view;
    ASSERT_TRUE(view.Open(path.string()));
    ASSERT_EQ(view.Size(), kBytes);
    const uint8_t* data = view.Data();

    uint64_t sum = 0;
    bool behindGone = false, hereMapped = false;
    {
        // Read a page at a time, as a scan does: each page reached, then
        // every byte of it added.
        ReadWindow window(data, 0, kBytes, true);
        for (uint64_t p = 0; p < kBytes; p += 4096) {
            window.Reach(p);
            for (uint64_t q = p, end = std::min<uint64_t>(p + 4096, kBytes); q < end; ++q)
                sum += data[q];
            if (p == 4 * ReadWindow::kWindow) {
                behindGone = !Mapped(data + ReadWindow::kWindow);
                hereMapped = Mapped(data + p);
            }
        }
        EXPECT_FALSE(Mapped(data)) << "the first window is still held at the end of the read";
    }
    EXPECT_EQ(sum, Sum(text));
    EXPECT_TRUE(behindGone) << "a page three windows behind the read was still held";
    EXPECT_TRUE(hereMapped);
    EXPECT_FALSE(Mapped(data + kBytes - 4096 * 2)) << "the end of the read was kept";
    // A page given back reads its bytes again from the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 100, 64), text.substr(100, 64));
}

TEST(ReadWindow, MemoryThatIsNoFilesMappingIsNeverGivenBack)
{
    const std::string text = Pattern(3 * ReadWindow::kWindow);
    std::string copy = text;
    {
        ReadWindow window(reinterpret_cast<const uint8_t*>(copy.data()), 0, copy.size(), false);
        for (uint64_t p = 0; p < copy.size(); p += 4096)
            window.Reach(p);
    }
    EXPECT_TRUE(Mapped(copy.data() + ReadWindow::kWindow));
    EXPECT_TRUE(copy == text) << "the bytes of a buffer were lost";
}

// A text of many pages indexed and diagnosed from memory stays whole,
// and reads as the same text from a file does.
TEST(ReadWindow, ATextImportedFromMemoryStaysWholeAndMatchesTheFile)
{
    tarvo::test::PoolScope pool(4);
    const std::string text = csvtest::MixedCsv(2u << 20, "\n", 11);
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("window") / "mixed.csv", text);
    struct Import {
        IO_Csv csv;
        Blocks::SheetImportData record{"Guided Import"};
        Blocks::SheetDiagnostic diagnostic;
    };
    const auto run = [](Import& in, std::string* buffer, const std::string& file) {
        in.csv.UseDelimiter(',');
        in.csv.m_sectionCount = 5;
        ASSERT_TRUE(buffer ? in.csv.Load1_Preview(buffer->data(), buffer->size()) : in.csv.Load1_Preview(file));
        in.csv.Load2_Full();
        csvtest::FillRecord(in.record, in.csv, true);
        if (!buffer)
            in.record.FilePath = file;
        std::promise<void> done;
        in.diagnostic.Callback = [&done] { done.set_value(); };
        const int started =
            buffer ? in.diagnostic.RunDiagnostic(in.record, in.csv.m_lineStarts.data(), in.csv.m_newlineType,
                                                 in.csv.m_delimiter, in.csv.m_quote,
                                                 reinterpret_cast<unsigned char*>(buffer->data()), buffer->size())
                   : in.diagnostic.RunDiagnostic(in.record, in.csv.m_lineStarts.data(), in.csv.m_newlineType,
                                                 in.csv.m_delimiter, in.csv.m_quote);
        ASSERT_NE(started, 0);
        done.get_future().wait();
        if (started == 2)
            in.diagnostic.Job.get();
    };
    std::string buffer = text;
    Import fromMemory, fromFile;
    run(fromMemory, &buffer, {});
    run(fromFile, nullptr, path.string());
    EXPECT_TRUE(buffer == text) << "the imported text lost bytes";
    EXPECT_GT(fromMemory.csv.m_nbRows, 10000u);
    EXPECT_TRUE(fromMemory.csv.m_lineStarts == fromFile.csv.m_lineStarts);
    EXPECT_EQ(fromMemory.diagnostic.Tracking.TypeCounts, fromFile.diagnostic.Tracking.TypeCounts);
    EXPECT_EQ(fromMemory.diagnostic.Tracking.MaxWidths, fromFile.diagnostic.Tracking.MaxWidths);
    EXPECT_EQ(fromMemory.diagnostic.ErrorCounts, fromFile.diagnostic.ErrorCounts);
}

} // namespace
