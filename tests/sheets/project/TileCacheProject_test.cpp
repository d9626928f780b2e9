// The tile store inside the sheet registry: a project's worksheet cells are
// saved into its "Sheets_Work" folder and shown again when the project is
// opened by a fresh registry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "SheetRegistryFixture.h"
#include "sheets/tiles/TileCache.h"
#include "support/HeldTileSaver.h"

using namespace sheets_test;
using Blocks::CellGrid;
using Blocks::SheetManager;
namespace fs = std::filesystem;

namespace {

TEST_F(SheetRegistryTest, SavedAndReopenedProjectShowsTheSameCells)
{
    tarvo::test::StdoutCapture quiet;
    ASSERT_EQ(Blocks::TCACHE(), &sheets->Tiles());
    const fs::path project = sheets->ProjectPath();
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sales", -1);
    Blocks::TileCache& tiles = sheets->Tiles();
    EXPECT_EQ(tiles.Folder(), (project / "Sheets_Work").string());
    ASSERT_TRUE(tiles.Connect("Sales", 40, 200));
    const CellGrid cells{{"Region", "Q1", "Q2"}, {"North", "12", "=B2*2"}, {"South", "", "\x13" "B3+1"}};
    tiles.SetCells("Sales", 39, 199, cells, false);
    tiles.SetCellsValue("Sales", 0, 0, CellGrid{{"12%"}}, false);
    const CellGrid before = tiles.GetCells("Sales", 0, 0, 41, 201);
    ASSERT_TRUE(tiles.SaveTiles());
    ASSERT_TRUE(sheets->SaveProject());

    // A new process: a fresh hub and registry on another project, then the saved one opened.
    hub.reset();
    hub = std::make_unique<AppCore::AppDataIO>("tarvo");
    sheets = &SheetManager::Install(*hub);
    sheets->SetLayouts(&layouts);
    sheets->SetPanes(&panes);
    sheets->SetServices(&services);
    sheets->SetProjectFolder(root / "Other", "Other");
    sheets->CreateProjectFolders();
    EXPECT_EQ(Blocks::TCACHE()->GetCell("Sales", 0, 0), "#REF!");
    ASSERT_TRUE(sheets->OpenProject(project.string(), 0));
    Blocks::TileCache& reopened = sheets->Tiles();
    EXPECT_EQ(reopened.GetSheetDim("Sales"), std::make_pair(int64_t{80}, int64_t{400}));
    EXPECT_EQ(reopened.GetCells("Sales", 0, 0, 41, 201), before);
    EXPECT_EQ(reopened.GetCell("Sales", 41, 200), "=B2*2");
}

// A commit only asks the store's saver for its write; the project's save
// (and so its pack, which saves first) waits for that write and finds the
// commit's text in the tile's file the moment it returns.
TEST_F(SheetRegistryTest, AProjectSaveFindsTheTextOfACommitStillBeingSaved)
{
    tarvo::test::StdoutCapture quiet;
    const fs::path project = sheets->ProjectPath();
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sales", -1);
    Blocks::TileCache& tiles = sheets->Tiles();
    ASSERT_TRUE(tiles.Connect("Sales", 2, 2));
    // The saver is held for longer than the save takes: a save that does
    // not wait for it finds no file.
    tarvo::test::HeldTileSaver held(tiles, std::chrono::seconds(3));
    tiles.SetCell("Sales", 1, 1, "committed");
    tiles.RequestSave();
    ASSERT_TRUE(held.WaitEntered());
    std::string why;
    const bool saved = sheets->SaveProjectToDisk(&why);
    const fs::path file = project / "Sheets_Work" / "Sales_0_0.tile";
    const std::string text = fs::exists(file) ? tarvo::test::ReadFile(file) : std::string();
    held.Release();
    EXPECT_TRUE(saved) << why;
    EXPECT_EQ(text, std::string("\x14\x11\x14" "committed", 12));
    EXPECT_FALSE(tiles.HasModifiedTiles());
}

} // namespace
