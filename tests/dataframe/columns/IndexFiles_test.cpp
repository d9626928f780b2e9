// Replacing a dataframe index file: a symbolic link planted at the temporary
// name (a project folder from elsewhere) is replaced, never written through;
// the new file holds exactly the entries given, whatever the old one held,
// however many pieces the write takes, with or without a pool of workers.
#include "core/system/ch_ThreadPool.h"
#include "dataframe/columns/ColumnCells.h"
#include "support/TestEnv.h"
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(IndexFiles, ReplacingNeverWritesThroughALinkedTemporaryFile)
{
    const fs::path dir = tarvo::test::ScratchDir("index-links");
    const fs::path outside = tarvo::test::WriteFile(dir / "outside" / "victim", "precious");
    const fs::path index = tarvo::test::WriteFile(dir / "project" / "Sheet.cSort", std::string(8, '\0'));
    fs::create_symlink(outside, index.string() + ".tmp");

    const uint32_t entries[] = {2, 0, 1};
    std::string error;
    ASSERT_TRUE(ColumnCells::ReplaceIndexFile(index.string(), entries, 3, error)) << error;
    EXPECT_EQ(tarvo::test::ReadFile(outside), "precious");
    EXPECT_EQ(fs::file_size(index), sizeof(entries));
    EXPECT_FALSE(fs::exists(fs::symlink_status(index.string() + ".tmp")));
}

TEST(IndexFiles, TheReplacedFileHoldsExactlyTheNewEntries)
{
    const fs::path dir = tarvo::test::ScratchDir("index-sizes");
    const fs::path index = dir / "Sheet.cSort";
    // Without a pool, and with a pool of four workers.
    for (const unsigned workers : {0u, 4u}) {
        SCOPED_TRACE(workers);
        std::unique_ptr<ch_ThreadPool> pool = workers ? std::make_unique<ch_ThreadPool>(workers) : nullptr;
        ch_ThreadPool* const previous = TPOOL;
        SetTPOOL(pool.get());
        // None (one placeholder byte), a few, more than the write's pieces of
        // 4 MB, and more than two of them with a partial last piece, over an
        // old file longer than each.
        for (const uint64_t count : {uint64_t(0), uint64_t(3), uint64_t(5) << 20 | 7, uint64_t(3) << 20 | 5}) {
            SCOPED_TRACE(count);
            tarvo::test::WriteFile(index, std::string(24 << 20, '\xAB'));
            std::vector<uint32_t> entries(count);
            for (uint64_t i = 0; i < count; ++i)
                entries[i] = static_cast<uint32_t>(count - 1 - i) * 2654435761u;
            std::string error;
            ASSERT_TRUE(ColumnCells::ReplaceIndexFile(index.string(), entries.data(), count, error)) << error;
            const std::string bytes = tarvo::test::ReadFile(index);
            ASSERT_EQ(bytes.size(), count ? count * 4 : 1);
            if (count == 0)
                EXPECT_EQ(bytes[0], '\0');
            else
                EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(entries.data()), count * 4));
            EXPECT_FALSE(fs::exists(index.string() + ".tmp"));
        }
        SetTPOOL(previous);
        if (pool)
            pool->JoinThreads();
    }
}

// A file written stretch by stretch as its entries come is byte for byte
// the file written at once; a write failing part-way (the file may grow no
// further, as on a full disk) or a writer let go unfinished leaves the old
// file whole and no temporary file, the failure reported with its reason.
TEST(IndexFiles, AFileWrittenStretchByStretchIsWholeOrNotWrittenAtAll)
{
    const fs::path dir = tarvo::test::ScratchDir("index-stretches");
    const fs::path index = dir / "Sheet.cSort";
    const fs::path at_once = dir / "Sheet.cFilt";
    const std::string old(3000, '\x5A');
    struct Case {
        const char* name;
        uint64_t limit;   // bytes a file may grow to; 0: no limit
        bool finished;    // Finish is called
        const char* fails; // the reason reported; null: written
    };
    const Case cases[] = {
        {"written", 0, true, nullptr},
        {"a limit inside the first stretch", 100, true, "File too large"},
        {"a limit after some stretches", 40000, true, "File too large"},
        {"let go unfinished", 0, false, nullptr},
    };
    // Stretches of odd sizes, one empty, over several writes of the file.
    std::vector<uint32_t> entries(70001);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<uint32_t>(i * 2654435761u);
    const uint64_t stretches[] = {1, 0, 4093, 30000, 7, 35900};
    std::string error;
    ASSERT_TRUE(ColumnCells::ReplaceIndexFile(at_once.string(), entries.data(), entries.size(), error)) << error;
    const std::string expected = tarvo::test::ReadFile(at_once);
    // Each case also with every stretch handed to the disk as it is put,
    // which flushes the file on the writer's own thread while more comes.
    for (const Case& c : cases)
        for (const bool handed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (handed ? ", each stretch handed" : ""));
            tarvo::test::WriteFile(index, old);
            bool put = true, finished = false;
            error.clear();
            {
                std::optional<tarvo::test::FileSizeLimit> limit;
                if (c.limit)
                    limit.emplace(c.limit);
                ColumnCells::IndexTempWriter writer;
                ASSERT_TRUE(writer.Open(index.string(), error)) << error;
                uint64_t at = 0;
                for (const uint64_t n : stretches) {
                    put = writer.Put(entries.data() + at, n) && put;
                    if (handed)
                        writer.StartWriteBack();
                    at += n;
                }
                ASSERT_EQ(at, entries.size());
                if (c.finished)
                    finished = writer.Finish(error);
            }
            if (c.fails) {
                EXPECT_FALSE(put);
                EXPECT_FALSE(finished);
                EXPECT_NE(error.find("cannot write " + index.string() + ".tmp: " + c.fails), std::string::npos) << error;
                EXPECT_FALSE(fs::exists(index.string() + ".tmp"));
            } else if (c.finished) {
                ASSERT_TRUE(put && finished) << error;
                ASSERT_TRUE(ColumnCells::CommitIndexTemp(index.string(), error)) << error;
                EXPECT_TRUE(tarvo::test::ReadFile(index) == expected);
                continue;
            }
            EXPECT_EQ(tarvo::test::ReadFile(index), old);
            EXPECT_FALSE(fs::exists(index.string() + ".tmp"));
        }
}

namespace {

size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

// The file replaced is let go after the rename, on a worker when there is a
// pool: once the pool has stopped no descriptor of it is left open, and the
// folder holds the new file alone, whether there was an old file, none, or a
// pipe planted at the name (replaced without waiting for a writer to it).
TEST(IndexFiles, TheReplacedFileIsLetGoWithNothingLeftOpen)
{
    const fs::path dir = tarvo::test::ScratchDir("index-release");
    const fs::path index = dir / "Sheet.cFilt";
    enum class Old { None, File, Pipe };
    struct Case {
        unsigned workers;
        Old old;
    };
    for (const Case c : {Case{0, Old::File}, Case{0, Old::None}, Case{0, Old::Pipe}, Case{2, Old::File},
                         Case{2, Old::None}, Case{2, Old::Pipe}}) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, old " << int(c.old));
        fs::remove(index);
        if (c.old == Old::File)
            tarvo::test::WriteFile(index, std::string(12 << 20, '\x5A'));
        if (c.old == Old::Pipe)
            ASSERT_EQ(::mkfifo(index.c_str(), 0644), 0);
        const size_t before = OpenDescriptors();
        {
            std::unique_ptr<ch_ThreadPool> pool = c.workers ? std::make_unique<ch_ThreadPool>(c.workers) : nullptr;
            ch_ThreadPool* const previous = TPOOL;
            SetTPOOL(pool.get());
            const std::vector<uint32_t> entries = {9, 7, 5, 3};
            std::string error;
            ASSERT_TRUE(ColumnCells::ReplaceIndexFile(index.string(), entries.data(), entries.size(), error)) << error;
            SetTPOOL(previous);
            if (pool)
                pool->JoinThreads();
            EXPECT_EQ(tarvo::test::ReadFile(index),
                      std::string(reinterpret_cast<const char*>(entries.data()), entries.size() * 4));
        }
        EXPECT_EQ(OpenDescriptors(), before);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"Sheet.cFilt"});
    }
}
