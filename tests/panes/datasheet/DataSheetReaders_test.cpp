// A data node whose table was replaced (a node's run, a live sheet read
// again after an upload) is followed by everything that reads it, whether a
// pane shows it or not: the worksheet cells over it are computed again at
// once in the store, with the cells that read those, and no worksheet pane
// has to be drawn (or to exist) for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/values/ColumnTypes.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/chrome/ChromeFixture.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

class DataSheetReadersTest : public panes_test::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        sheets->Init();
        for (const char* sheet : {"Sheet1", "Sheet2"})
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, sheet, -1), sheet);
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Sales", -1), "Sales");
        fs::create_directories(sheets->DataFolder());
        tiles = Blocks::TCACHE();
        ASSERT_NE(tiles, nullptr);
        for (const char* sheet : {"Sheet1", "Sheet2"})
            ASSERT_TRUE(tiles->Connect(sheet, 40, 200));
    }
    void TearDown() override
    {
        DASHEVAL::DashEvalLoop::ELoop().ResetAll();
        ChromeTest::TearDown();
    }
    // The data sheet's table replaced by one of these amounts, as a run
    // leaves it: new files and the record describing them.
    void StoreAmounts(const std::vector<std::string>& amounts)
    {
        tarvo::test::FradTestTable table;
        table.Columns = {{"Amount", TypeInt, {}, "", 0}};
        table.Columns[0].Cells.assign(amounts.begin(), amounts.end());
        Blocks::DataSConfig* config = sheets->GetDSheetP("Sales");
        ASSERT_NE(config, nullptr);
        tarvo::test::DescribeStoredTable(*config, table.Write(sheets->DataFolder(), "Sales"));
    }
    void Put(const std::string& sheet, int64_t column, int64_t row, const std::string& formula)
    {
        tiles->SetCell(sheet, column, row, std::string(1, '\x13') + formula);
    }
    std::string Value(const std::string& sheet, int64_t column, int64_t row)
    {
        return Blocks::CellParser::ParseCell(tiles->GetCell(sheet, column, row).c_str())[Blocks::CellParser::ValuePart];
    }
    Blocks::TileCache* tiles = nullptr;
};

TEST_F(DataSheetReadersTest, AReplacedTableIsReadAgainByTheWorksheetCellsOverItWithoutAPane)
{
    StoreAmounts({"1", "2"});
    // Sheet1 sums the data sheet; Sheet2 reads Sheet1; a cell of Sheet2
    // reads neither.
    Put("Sheet1", 0, 0, "SUM(Sales!A:A)");
    Put("Sheet2", 0, 0, "Sheet1!A1*2");
    Put("Sheet2", 1, 0, "5+5");
    DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
    {
        tarvo::test::StdoutCapture quiet;
        loop.EvalSheet("Sheet1", true);
        loop.EvalSheet("Sheet2", true);
    }
    ASSERT_EQ(Value("Sheet1", 0, 0), "3");
    ASSERT_EQ(Value("Sheet2", 0, 0), "6");
    ASSERT_EQ(Value("Sheet2", 1, 0), "10");
    ASSERT_TRUE(AppCore::WorkSheet::GetLoadedWorkSheets().empty()) << "no worksheet pane is made or drawn";

    StoreAmounts({"100", "200", "300"});
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::AnnounceTableChange("Sales");
    }
    EXPECT_EQ(Value("Sheet1", 0, 0), "600") << "the sum over the new rows, in the store";
    EXPECT_EQ(Value("Sheet2", 0, 0), "1200") << "and the cell reading that cell";
    std::vector<std::string> written;
    for (const Blocks::Coordinate& cell : loop.changedCells)
        written.push_back(cell.sheet + "!" + std::to_string(cell.col0) + ":" + std::to_string(cell.row0));
    EXPECT_EQ(written, (std::vector<std::string>{"Sheet1!0:0", "Sheet2!0:0"}))
        << "only the readers of the table are computed again";
    EXPECT_TRUE(AppCore::WorkSheet::GetLoadedWorkSheets().empty());

    // A sheet nothing reads: nothing to compute, nothing written.
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::AnnounceTableChange("Nobody");
    }
    EXPECT_TRUE(loop.changedCells.empty());
    EXPECT_EQ(Value("Sheet1", 0, 0), "600");
}

} // namespace
