// A committed cell and its undo only ask the tile store's saver for their
// write: the commit returns with the write still to come, and once the saver
// is flushed the sheet's files hold what the cells hold.
#include "WorkSheetFixture.h"

#include <filesystem>
#include <string>

#include "app/c_UndoManager.h"
#include "support/HeldTileSaver.h"

using namespace panes_test;

namespace {

TEST_F(CellInputTest, ACommitAndItsUndoReturnBeforeTheirTilesAreWritten)
{
    const std::filesystem::path file = std::filesystem::path(tiles->Folder()) / "Sheet1_0_0.tile";
    auto onDisk = [&] {
        Blocks::TileCache fresh(tiles->Folder());
        tarvo::test::StdoutCapture quiet;
        EXPECT_TRUE(fresh.Connect("Sheet1", 40, 200));
        return fresh.GetCell("Sheet1", 0, 0);
    };
    pane->State.ActiveCell = {0, 1};
    {
        tarvo::test::HeldTileSaver held(*tiles);
        ASSERT_TRUE(Commit(std::string(1 << 20, 'x')));
        ASSERT_TRUE(held.WaitEntered());
        EXPECT_TRUE(tiles->SaverBusy()) << "the commit returned with its write asked for";
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), std::string(1 << 20, 'x'));
        held.Release();
        ASSERT_TRUE(tiles->FlushTiles());
        EXPECT_EQ(onDisk(), tiles->GetCell("Sheet1", 0, 0));
    }
    {
        tarvo::test::HeldTileSaver held(*tiles);
        pm->undoManager.Undo();
        ASSERT_TRUE(held.WaitEntered());
        EXPECT_EQ(tiles->GetCell("Sheet1", 0, 0), "");
        EXPECT_EQ(onDisk(), std::string(1 << 20, 'x')) << "the undo's write waits for the saver";
        held.Release();
        ASSERT_TRUE(tiles->FlushTiles());
        EXPECT_EQ(onDisk(), "");
    }
}

} // namespace
