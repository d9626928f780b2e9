// The tile store's background saver: a request returns with the write still
// to come, requests made while it writes coalesce into one more save, a
// write that fails keeps its tile for the next save, a flush (and the store's
// end) leaves every edit on disk, and any mix of edits, requests, flushes and
// sheet saves ends with the files equal to the cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <future>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/TileCache.h"
#include "support/HeldTileSaver.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::TileCache;
using tarvo::test::HeldTileSaver;
using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;
using tarvo::test::StdoutCapture;

namespace {

std::string TileFile(const std::string& cell)
{
    // A 2 x 2 tile whose first cell alone is set.
    return cell + std::string("\x14\x11\x14", 3);
}

TEST(TileSaverTest, ARequestReturnsWithTheWriteStillToComeAndLaterRequestsCoalesce)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    HeldTileSaver gate(cache);

    cache.SetCell("S", 0, 0, std::string(1 << 20, 'a'));
    cache.RequestSave();
    ASSERT_TRUE(gate.WaitEntered(1));
    // The request returned while the saver has not written anything.
    EXPECT_TRUE(cache.SaverBusy());
    EXPECT_FALSE(fs::exists(folder / "S_0_0.tile"));
    EXPECT_TRUE(cache.HasModifiedTiles());

    // Edits and requests while it is held: one more save writes the last.
    cache.SetCell("S", 0, 0, "second");
    cache.RequestSave();
    cache.SetCell("S", 0, 0, "third");
    cache.RequestSave();
    gate.Release();
    cache.WaitForSaver();
    EXPECT_FALSE(cache.SaverBusy());
    EXPECT_EQ(gate.Entered(), 2) << "the requests made during a save coalesce into one more";
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), TileFile("third"));
    EXPECT_FALSE(cache.HasModifiedTiles());
}

TEST(TileSaverTest, AFailedBackgroundWriteKeepsTheTileForTheNextSave)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    cache.SetCell("S", 0, 0, "old");
    ASSERT_TRUE(cache.FlushTiles());
    cache.SetCell("S", 0, 0, "new");
    fs::create_directory(folder / "S_0_0.tile.tmp");
    {
        StdoutCapture quiet;
        cache.RequestSave();
        cache.WaitForSaver();
    }
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), TileFile("old"));
    EXPECT_TRUE(cache.HasModifiedTiles());
    EXPECT_TRUE(cache.GetSheetData("S")->FindTile(0, 0)->Modified);
    {
        // Still failing: the flush says so.
        StdoutCapture quiet;
        EXPECT_FALSE(cache.FlushTiles());
    }
    fs::remove(folder / "S_0_0.tile.tmp");
    EXPECT_TRUE(cache.FlushTiles());
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), TileFile("new"));
}

TEST(TileSaverTest, TheStoresEndWritesTheSaveStillAskedFor)
{
    const fs::path folder = ScratchDir("tiles");
    // The first save is held until a second is asked for; the store then
    // ends with that one still to run.
    std::promise<void> entered;
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    bool first = true;
    {
        TileCache cache(folder.string());
        ASSERT_TRUE(cache.Connect("S", 2, 2));
        cache.SetBeforeBackgroundSave([&entered, &first, opened] {
            if (!std::exchange(first, false))
                return;
            entered.set_value();
            opened.wait();
        });
        cache.SetCell("S", 0, 0, "first");
        cache.RequestSave();
        entered.get_future().wait();
        cache.SetCell("S", 0, 0, "last");
        cache.RequestSave();
        open.set_value();
    }
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), TileFile("last"));
}

// Random edits on three sheets of small tiles, between requests to the saver,
// flushes and sheet saves: after each flush, and at the end, what a fresh
// store reads from the files is what the cells hold.
TEST(TileSaverTest, EditsInterleavedWithSavesAlwaysEndOnDisk)
{
    ch_ThreadPool pool(3);
    for (const bool withPool : {false, true}) {
        SetTPOOL(withPool ? &pool : nullptr);
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (withPool ? " with pool" : ""));
            const fs::path folder = ScratchDir("tiles");
            const std::vector<std::string> sheets{"A", "B", "C"};
            std::map<std::tuple<std::string, int64_t, int64_t>, std::string> cells;
            std::mt19937 random(seed);
            auto check = [&] {
                TileCache fresh(folder.string());
                for (const std::string& sheet : sheets)
                    ASSERT_TRUE(fresh.Connect(sheet, 2, 3));
                for (const auto& [key, text] : cells)
                    ASSERT_EQ(fresh.GetCell(std::get<0>(key), std::get<1>(key), std::get<2>(key)), text)
                        << std::get<0>(key) << " " << std::get<1>(key) << "," << std::get<2>(key);
            };
            {
                TileCache cache(folder.string());
                for (const std::string& sheet : sheets)
                    ASSERT_TRUE(cache.Connect(sheet, 2, 3));
                for (int step = 0; step < 300; ++step) {
                    const unsigned what = random() % 10;
                    if (what < 6) {
                        const std::string& sheet = sheets[random() % sheets.size()];
                        const int64_t column = random() % 7;
                        const int64_t row = random() % 9;
                        // Now and then a long cell, so saves overlap edits.
                        const std::string text = random() % 8 == 0
                                                     ? std::string(20000 + random() % 20000, 'x')
                                                     : "v" + std::to_string(step);
                        cache.SetCell(sheet, column, row, text);
                        cells[{sheet, column, row}] = text;
                    } else if (what < 8) {
                        cache.RequestSave();
                    } else if (what == 8) {
                        ASSERT_TRUE(cache.FlushTiles());
                        check();
                    } else {
                        ASSERT_TRUE(cache.SaveSheet(sheets[random() % sheets.size()]));
                    }
                }
                cache.RequestSave();
                ASSERT_TRUE(cache.FlushTiles());
                check();
                // A last edit only asked for is written by the store's end.
                cache.SetCell("A", 0, 0, "at the end");
                cells[{"A", 0, 0}] = "at the end";
                cache.RequestSave();
            }
            check();
        }
    }
    SetTPOOL(nullptr);
}

} // namespace
