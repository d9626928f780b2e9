// The registry's bindings for data sheets: renaming a sheet rewrites the
// references to it in the code of every data sheet, open or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "panes/chrome/ChromeFixture.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/datasheet/DataSheetPanes.h"
#include "server/ServerRecipeManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/RecipeTestRegistry.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Renames sheets through the sheet manager and reads Link.formula back from disk to see what
// became of the reference in it. SetUp creates the sheets Source and Link and writes Link's code
// by hand, with Source named in its first line. A rename has to reach the file before RenameSheet
// returns, since the tests read it straight afterwards.
class DataSheetRenameTest : public panes_test::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        // The code's calls are read with the recipes the program knows.
        Blocks::ServerRecipeManager::Publish(tarvo::test::MakeTestRecipeRegistry());
        sheets->SetProjectFolder(tarvo::test::ScratchDir("rename-project"), "Rename");
        sheets->CreateProjectFolders();
        // The manager is given the address of a fixture member, so TearDown takes it away again
        // before that member is destroyed.
        sheets->SetPanes(&panes);
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Source", -1), "Source");
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Link", -1), "Link");
        Blocks::DataSConfig* link = sheets->GetDSheetP("Link");
        ASSERT_NE(link, nullptr);
        link->SourcePath = "|Crosslink";
        // The second line names no sheet and has to come through each rename unchanged.
        tarvo::test::WriteFile(sheets->DataFolder() / "Link.formula", "CROSSLINK(\"Source\")\nSORT(A:A)\n");
    }
    void TearDown() override
    {
        sheets->SetPanes(nullptr);
        Blocks::ServerRecipeManager::Publish(std::make_unique<Blocks::ServerRecipeManager>());
        ChromeTest::TearDown();
    }
    std::string LinkCode() const { return tarvo::test::ReadFile(sheets->DataFolder() / "Link.formula"); }

    AppCore::DataSheetPanes panes;
};

TEST_F(DataSheetRenameTest, ASheetWithoutAnOpenPaneFollowsTheRenameOfItsSource)
{
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(sheets->RenameSheet("Source", "Renamed"));
    }
    EXPECT_EQ(LinkCode(), "CROSSLINK(\"Renamed\")\nSORT(A:A)\n");
    // The same again when the sheet's pane is open.
    ASSERT_NE(AppCore::DataSheet::GetDataSheetPtr("Link", true), nullptr);
    {
        tarvo::test::StdoutCapture quiet;
        // This rename starts from the name the first one gave, so it also depends on the code
        // already reading CROSSLINK("Renamed").
        ASSERT_TRUE(sheets->RenameSheet("Renamed", "Final"));
    }
    EXPECT_EQ(LinkCode(), "CROSSLINK(\"Final\")\nSORT(A:A)\n");
}

TEST_F(DataSheetRenameTest, ARenameOfAnotherSheetLeavesTheCodeAsItWas)
{
    // Link's code never mentions Other, so the file has to stay byte for byte as SetUp wrote it.
    ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Other", -1), "Other");
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(sheets->RenameSheet("Other", "Elsewhere"));
    }
    EXPECT_EQ(LinkCode(), "CROSSLINK(\"Source\")\nSORT(A:A)\n");
}

} // namespace
