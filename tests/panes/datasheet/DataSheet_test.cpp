// The data sheet pane over small stored dataframes written by the tests:
// binding, the three row tiles, sizes taken from the dataframe, messages,
// the copy in shown order and the CSV export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/datasheet/DataSheetPanes.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"
#include "ui/text/UITextKeys.h"

namespace {

namespace fs = std::filesystem;
using tarvo::test::FradTestColumn;
using tarvo::test::FradTestTable;

// Writes small tables into a scratch folder, describes them in a DataSConfig and checks what a
// pane bound to it shows. Bind writes the files, copies their description into the configuration
// and calls ConfigDS, which fills the pane's row tiles. Later steps edit the configuration in
// place and then send a message or call ConfigDS again, because the pane does not pick up such an
// edit by itself. The folder is a global so that the free function serving as hub reader can find
// it; SetUp fills it before installing that reader.
std::string dataSheetFolder;
FradHubFields DataSheetTestHub()
{
    FradHubFields f;
    f.DataframeFolder = dataSheetFolder;
    f.MappedFiles = false;
    return f;
}

std::string dataSheetCopied;
// A null text is stored as an empty string, because a std::string cannot be assigned from a null
// pointer.
void DataSheetCaptureCopy(const char* text) { dataSheetCopied = text ? text : ""; }
const char* DataSheetReadCopy() { return dataSheetCopied.c_str(); }

class DataSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataSheetFolder = tarvo::test::ScratchDir("datasheet").string();
        FradSeams::SetHubReader(&DataSheetTestHub);
    }
    void TearDown() override
    {
        // Both seams are global and would outlast the fixture, so they are cleared here even
        // though a single test sets the formatter.
        FradSeams::SetHubReader(nullptr);
        FradSeams::SetCellFormatter(nullptr);
    }

    // Writes the table as sheet `name` and fills the configuration for it.
    void Bind(const FradTestTable& table, const std::string& name = "Sales")
    {
        // Just the fields listed below are overwritten. A ColOrder set before Bind therefore
        // survives it, while a ColFormat entry has to be set afterwards.
        const FradSource s = table.Write(dataSheetFolder, name);
        config.Name = name;
        config.NbCols = s.NbCols;
        config.NbRows = s.NbRows;
        config.ColNames = s.ColNames;
        config.ColTypes = s.ColTypes;
        config.ColSizes = s.ColSizes;
        config.ColFormat = s.ColFormat;
        config.SortDir = s.SortDir;
        config.FilterCol = s.FilterCol;
        pane.name = "DataSheet0";
        pane.ConfigDS(&config);
    }
    // Each cell holds its own row number as text, so a value read back tells which row it came
    // from.
    static FradTestTable Numbers(uint64_t rows)
    {
        FradTestTable t;
        t.Columns = {{"N", TypeInt, {}, "", 0}};
        for (uint64_t r = 0; r < rows; ++r)
            t.Columns[0].Cells.push_back(std::to_string(r));
        return t;
    }
    // The pane's per-frame tile step with the first visible row at row.
    void ShowRow(long row)
    {
        pane.FirstVisibleRow = row;
        pane.UpdateTileCords();
    }
    using Ranges = std::array<std::array<int64_t, 2>, 3>;

    // Declared before the pane, so it is destroyed after it and the pointer given to ConfigDS
    // stays valid for the pane's whole life.
    Blocks::DataSConfig config;
    AppCore::DataSheet pane{nullptr};
};

TEST_F(DataSheetTest, BindingReadsTheDataframeIntoThreeTiles)
{
    Bind(Numbers(30));
    EXPECT_TRUE(pane.Linked);
    EXPECT_EQ(pane.RowCount, 30);
    EXPECT_EQ(pane.ColCount, 1);
    // Each pair is a tile's first row and the row after its last, with the end capped at the row
    // count. Tiles hold 60 rows: nothing lies before row 0, the current tile 0 to 60 is cut to 30,
    // and the next one starts at 60 but also ends at 30, so it is empty.
    EXPECT_EQ(pane.TileRanges, (Ranges{{{-1, -1}, {0, 30}, {60, 30}}}));
    std::string text;
    // Starts at -1 so that the 0 expected below shows the call wrote it.
    int colour = -1;
    EXPECT_TRUE(pane.GetCellData(29, 0, text, colour));
    EXPECT_EQ(text, "29");
    EXPECT_EQ(colour, 0);
    // One step past each edge: the row after the last, the row before the first, the column after
    // the last and the column before the first. The text still holds "29" on entry, so the empty
    // string shows that a failed read clears it.
    for (auto [row, col] : {std::pair{30L, 0L}, {-1L, 0L}, {3L, 1L}, {3L, -1L}}) {
        EXPECT_FALSE(pane.GetCellData(row, col, text, colour)) << row << "," << col;
        EXPECT_EQ(text, "");
    }
    // -1 stands for no colour at all, which differs from 0, the lowest weight a formula can give.
    EXPECT_EQ(pane.GetCellColor(3, 0), -1.0) << "no colour formula";
}

TEST_F(DataSheetTest, TilesAreRefilledOnlyWhenTheFirstRowEntersAnotherTile)
{
    Bind(Numbers(6000));
    ShowRow(10);
    // The buffer's address serves as the tile's identity: it stays the same while the tile is kept
    // or moved and needs no counting of reads.
    const void* current = pane.TileText[1].data();
    ShowRow(50);
    EXPECT_EQ(pane.TileText[1].data(), current) << "inside the current tile nothing is read";

    // Row 59 is the last of the current tile and row 60 the first of the next. In the plan each
    // slot names the old slot it takes over, with -1 for one that is read: slot 0 takes old 1,
    // slot 1 takes old 2, and slot 2 is read.
    ShowRow(59);
    ShowRow(60);
    EXPECT_EQ(pane.TilePlan, (std::array<int32_t, 3>{1, 2, -1})) << "forward";
    EXPECT_EQ(pane.TileRanges, (Ranges{{{0, 60}, {60, 120}, {120, 180}}}));
    EXPECT_EQ(pane.TileText[0].data(), current) << "the old current tile moved, not copied";

    // Row 130 makes 120 to 180 the current tile and row 100 steps back to 60 to 120. Old slots 0
    // and 1 move up by one and slot 0 is read.
    ShowRow(130);
    ShowRow(100);
    EXPECT_EQ(pane.TilePlan, (std::array<int32_t, 3>{-1, 0, 1})) << "backward";
    EXPECT_EQ(pane.TileRanges, (Ranges{{{0, 60}, {60, 120}, {120, 180}}}));

    ShowRow(0);
    // Row 5000 lies in the tile that starts at 83 x 60 = 4980, so the neighbours start at 4920 and
    // 5040. None of the tiles held around row 0 can be reused.
    ShowRow(5000);
    EXPECT_EQ(pane.TilePlan, (std::array<int32_t, 3>{-1, -1, -1})) << "a jump reads all";
    EXPECT_EQ(pane.TileRanges, (Ranges{{{4920, 4980}, {4980, 5040}, {5040, 5100}}}));
    // The first row of the first tile, the row jumped to and the last row of the third tile.
    for (long row : {4920L, 5000L, 5099L}) {
        std::string text;
        int colour = 0;
        ASSERT_TRUE(pane.GetCellData(row, 0, text, colour)) << row;
        EXPECT_EQ(text, std::to_string(row));
    }
}

TEST_F(DataSheetTest, SizesFollowTheDataframe)
{
    struct Case {
        uint64_t rows;
        double labelWidth;
    } cases[] = {{999, 35}, {9999, 35}, {12345, 42}, {123456, 49}};
    // Three and four digits share the width 35, and each further digit adds 7: five digits give 42
    // and six give 49.
    for (const Case& c : cases) {
        AppCore::DataSheet p(nullptr);
        FradTestTable t = Numbers(c.rows);
        const FradSource s = t.Write(dataSheetFolder, "Rows");
        Blocks::DataSConfig cfg("Rows", "");
        cfg.NbCols = s.NbCols;
        cfg.NbRows = s.NbRows;
        cfg.ColNames = s.ColNames;
        cfg.ColTypes = s.ColTypes;
        cfg.ColSizes = s.ColSizes;
        p.ConfigDS(&cfg);
        EXPECT_DOUBLE_EQ(p.RowLabelWidth, c.labelWidth) << c.rows;
        EXPECT_DOUBLE_EQ(p.RowHeight, 20.0);
    }

    // A single column of type 7 raises the row height of the whole sheet from 20 to 60, although
    // the other column holds numbers.
    FradTestTable media;
    media.Columns = {{"Photo", 7, {"a.png", "b.png"}, "", 0}, {"N", TypeInt, {"1", "2"}, "", 0}};
    Bind(media);
    EXPECT_DOUBLE_EQ(pane.RowHeight, 60.0) << "image rows are 60 high";
    // Bind sets no widths, so binding fills in 150 for each of the two columns and writes them
    // back into the configuration.
    EXPECT_EQ(config.ColumnWidths, (std::vector<double>{150.0, 150.0})) << "missing widths are padded";
}

TEST_F(DataSheetTest, AColumnOrderIsUsedOnlyWhenItIsAPermutation)
{
    FradTestTable t;
    t.Columns = {{"A", TypeInt, {"1"}, "", 0}, {"B", TypeInt, {"2"}, "", 0}, {"C", TypeInt, {"3"}, "", 0}};
    // Entry i is the stored column shown at position i: position 0 shows stored column 2 (C), then
    // come 0 (A) and 1 (B).
    config.ColOrder = {2, 0, 1};
    Bind(t);
    EXPECT_EQ(pane.ColumnNames, (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(pane.StoredColumn(0), 2);

    // A repeated column, too few entries, an index past the last column and a negative index. Each
    // has to be refused as a whole, with the order cleared in the configuration and the columns
    // shown as stored.
    for (std::vector<int> bad : {std::vector<int>{0, 0, 1}, {0, 1}, {0, 1, 5}, {-1, 0, 1}}) {
        AppCore::DataSheet p(nullptr);
        config.ColOrder = bad;
        tarvo::test::StdoutCapture out;
        p.ConfigDS(&config);
        EXPECT_NE(out.Text().find("not a permutation"), std::string::npos);
        EXPECT_TRUE(config.ColOrder.empty());
        EXPECT_EQ(p.ColumnNames, (std::vector<std::string>{"A", "B", "C"}));
    }
}

TEST_F(DataSheetTest, MessagesReachOnlyTheirSheet)
{
    Bind(Numbers(5));
    // A reconnect meant for another sheet is still answered with 1, so the row count has to show
    // that nothing was read again.
    EXPECT_EQ(pane.ListenForMessage("DF_Reconnect", {"Other"}), 1);
    EXPECT_EQ(pane.RowCount, 5);
    // Writing the files does not touch the configuration, so the new row count is set by hand. The
    // pane goes on showing 5 rows until the message arrives.
    Numbers(8).Write(dataSheetFolder, "Sales");
    config.NbRows = 8;
    pane.ScrollFracY = 0.5;
    EXPECT_EQ(pane.ListenForMessage("DF_Reconnect", {"Sales", "ScrollToZero"}), 1);
    EXPECT_EQ(pane.RowCount, 8) << "reconnected";
    EXPECT_EQ(pane.ScrollFracY, 0.0);
    EXPECT_EQ(pane.ListenForMessage("DF_Unknown", {}), 0);
    // Unlink(1) keeps the configuration, so Link(1) can bind again. Unlink(0) drops the pointer,
    // and Link(1) then has nothing to bind to.
    pane.Unlink(1);
    EXPECT_EQ(pane.ListenForMessage("DF_Reconnect", {"Sales"}), 0) << "unlinked panes answer 0";
    pane.Link(1);
    EXPECT_TRUE(pane.Linked);
    pane.Unlink(0);
    EXPECT_EQ(pane.Config, nullptr);
    pane.Link(1);
    EXPECT_FALSE(pane.Linked) << "without a configuration only ConfigDS binds again";
}

// Marks every cell it renders with the code it was given.
void DataSheetMarkingFormatter(const std::string& value, const std::string& code, std::string& out, int&, bool&, bool& applied)
{
    out = code + ":" + value;
    // An empty code reports the format as not applied, so a column without a code is left out of
    // the marking.
    applied = !code.empty();
}

TEST_F(DataSheetTest, ANewNumberFormatReloadsTheShownTexts)
{
    // Installed before Bind, because binding already loads the texts of the first tiles.
    FradSeams::SetCellFormatter(&DataSheetMarkingFormatter);
    FradTestTable t;
    t.Columns = {{"Amount", TypeBigFloat, {"1234.5", "2"}, "", 0}};
    Bind(t);
    std::string text;
    int colour = 0;
    pane.GetCellData(0, 0, text, colour);
    const std::string before = text;
    EXPECT_EQ(pane.ListenForMessage("DF_ColumnFormat", {"Other"}), 0);
    // The configuration changes first and the message follows. The text must stay as it was until
    // a message naming this sheet comes in.
    config.ColFormat[0].Code = "#,##0.00";
    EXPECT_EQ(pane.ListenForMessage("DF_ColumnFormat", {"Other"}), 0);
    pane.GetCellData(0, 0, text, colour);
    EXPECT_EQ(text, before) << "another sheet's format message changes nothing";
    EXPECT_EQ(pane.ListenForMessage("DF_ColumnFormat", {"Sales"}), 0) << "every pane sees it";
    pane.GetCellData(0, 0, text, colour);
    // Just the start of the text is compared, so further decimals after 1234.5 would not matter.
    EXPECT_EQ(text.rfind("#,##0.00:1234.5", 0), 0u) << text;
    // Two formats now stand against one column. The message is passed over, and the code "0" set
    // below never reaches the shown text.
    config.ColFormat.push_back({});
    config.ColFormat[0].Code = "0";
    pane.ListenForMessage("DF_ColumnFormat", {"Sales"});
    pane.GetCellData(0, 0, text, colour);
    EXPECT_EQ(text.rfind("#,##0.00:", 0), 0u) << "formats of another length are ignored";
}

// The registry the colour formulas read: the bound sheet is the one data sheet.
class DataSheetColorEnvironment : public DASHEVAL::EvalEnvironment {
public:
    explicit DataSheetColorEnvironment(Blocks::DataSConfig& sheet) : sheet(sheet) {}
    Blocks::DataSConfig* DataSheet(const std::string& name) override { return name == sheet.Name ? &sheet : nullptr; }
    int TabType(const std::string& name) override { return name == sheet.Name ? 1 : -1; }
    std::string DataFolder() override { return dataSheetFolder; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }

private:
    // A reference to the fixture's configuration, so formulas see edits a test makes to it without
    // installing the environment again.
    Blocks::DataSConfig& sheet;
};

class DataSheetColorTest : public DataSheetTest {
protected:
    void SetUp() override
    {
        DataSheetTest::SetUp();
        DASHEVAL::InstallEvalEnvironment(&environment);
    }
    void TearDown() override
    {
        // The evaluator holds the address of a fixture member, so it is withdrawn before the base
        // fixture is taken down.
        DASHEVAL::InstallEvalEnvironment(nullptr);
        DataSheetTest::TearDown();
    }
    // Column A coloured by formula; column B holds r, negative on every third row.
    void BindColoured(const std::string& formula, uint64_t rows = 150)
    {
        FradTestTable t;
        t.Columns = {{"A", TypeInt, {}, "", 0}, {"B", TypeInt, {}, "", 0}};
        for (uint64_t r = 0; r < rows; ++r) {
            t.Columns[0].Cells.push_back(std::to_string(r));
            // The extra -1 keeps row 0 below zero: the column runs -1, 1, 2, -4, 4, 5, -7 and so
            // on.
            t.Columns[1].Cells.push_back(std::to_string(r % 3 == 0 ? -long(r) - 1 : long(r)));
        }
        Bind(t);
        // Bind has just replaced ColFormat with the table's own, so the formula goes in afterwards
        // and a second ConfigDS makes the pane take it up.
        config.ColFormat[0].Formula = formula;
        config.ColFormat[0].Theme = {0xFF0000, 0xFFFF00, 0x00FF00, 0x0000FF};
        pane.ConfigDS(&config);
    }
    static double Positive(long row) { return row % 3 == 0 ? 0.0 : (row > 0 ? 1.0 : 0.0); }

    DataSheetColorEnvironment environment{config};
};

TEST_F(DataSheetColorTest, ARelativeReferenceColoursEachRowByItsOwnRow)
{
    // The row number written in a relative reference does not matter: row 0 reads its own B (-1)
    // and gets 0, row 1 reads 1 and gets 1, row 3 reads -4 and gets 0. Rows 59 to 61 lie on both
    // sides of a tile boundary.
    BindColoured("=B2>0");
    for (long row : {0L, 1L, 2L, 3L, 59L, 60L, 61L, 119L})
        EXPECT_EQ(pane.GetCellColor(row, 0), Positive(row)) << "row " << row;
    EXPECT_EQ(pane.GetCellColor(5, 1), -1.0) << "column B has no formula";

    // A forward move carries the weights with their tile; the new tile is computed.
    ShowRow(60);
    for (long row : {0L, 59L, 60L, 119L, 120L, 121L, 149L})
        EXPECT_EQ(pane.GetCellColor(row, 0), Positive(row)) << "row " << row;
    EXPECT_EQ(pane.GetCellColor(150, 0), -1.0) << "past the last row";
}

TEST_F(DataSheetColorTest, AFixedRowGivesOneValueForTheWholeColumn)
{
    // The $ before the row fixes it, with or without one before the column. Rows 0, 3 and 6 tell
    // the difference, since their own B is negative and would give 0.
    for (const char* formula : {"=$B$2>0", "=B$2>0"}) {
        BindColoured(formula);
        for (long row : {0L, 3L, 6L, 61L, 100L})
            EXPECT_EQ(pane.GetCellColor(row, 0), 1.0) << formula << " row " << row << ": every row reads B2 (1)";
    }
    // B1 holds -1. Rows 2 and 61 have a positive B of their own and would give 1 if the row were
    // not fixed.
    BindColoured("=$B$1>0");
    for (long row : {0L, 2L, 61L})
        EXPECT_EQ(pane.GetCellColor(row, 0), 0.0) << "every row reads B1 (-1), row " << row;
}

TEST_F(DataSheetColorTest, ResultsBecomeWeightsBetweenZeroAndOne)
{
    // Numbers are clamped: 1.7 and 2 become 1, -3 becomes 0, and 0.25 passes through. A text or an
    // error gives -1, the same as having no formula.
    struct Case {
        const char* formula;
        double weight;
    } cases[] = {{"=1.7", 1.0}, {"=-3", 0.0}, {"=0.25", 0.25}, {"=2", 1.0}, {"=\"x\"", -1.0}, {"=1/0", -1.0}};
    for (const Case& c : cases) {
        BindColoured(c.formula, 5);
        EXPECT_EQ(pane.GetCellColor(2, 0), c.weight) << c.formula;
    }
}

TEST_F(DataSheetColorTest, AFormulaChangeRecomputesColoursWithoutReadingRows)
{
    BindColoured("=B2>0");
    const void* texts = pane.TileText[1].data();
    // Turning the comparison round swaps the weights: row 3 holds -4 and now gives 1, row 4 holds
    // 4 and gives 0. The unchanged buffer address shows that the rows were not read again.
    config.ColFormat[0].Formula = "=B2<0";
    EXPECT_EQ(pane.ListenForMessage("DF_ColumnFormat", {"Sales"}), 0);
    EXPECT_EQ(pane.TileText[1].data(), texts) << "the texts stay";
    EXPECT_EQ(pane.GetCellColor(3, 0), 1.0);
    EXPECT_EQ(pane.GetCellColor(4, 0), 0.0);
    config.ColFormat[0].Formula.clear();
    pane.ListenForMessage("DF_ColumnFormat", {"Sales"});
    EXPECT_EQ(pane.GetCellColor(3, 0), -1.0) << "no formula, no colour";
}

// The registry calls this on every loaded data sheet when it deletes or
// renames a sheet: the colour evaluator forgets that dataframe's results.
TEST_F(DataSheetColorTest, ADeletedOrRenamedSheetsResultsLeaveTheColourCache)
{
    BindColoured("=B2>0");
    (void)pane.GetCellColor(0, 0);
    ASSERT_NE(pane.Eval, nullptr);
    // The two entries share function and column and differ in sheet name and value, so the removal
    // has to go by the name.
    pane.Eval->AddCalcResult("SUM", "Gone", 0, 3L);
    pane.Eval->AddCalcResult("SUM", "Kept", 0, 4L);
    AppCore::DataSheetPanes panes;
    panes.RemoveFromCalcMap(&pane, "Gone");
    long value = 0;
    EXPECT_FALSE(pane.Eval->GetCalcResult("SUM", "Gone", 0, value));
    ASSERT_TRUE(pane.Eval->GetCalcResult("SUM", "Kept", 0, value));
    EXPECT_EQ(value, 4);
    // A pane of another type and a null pane both have to be passed over quietly.
    AppCore::TUI_PaneBase notASheet;
    panes.RemoveFromCalcMap(&notASheet, "Kept");
    panes.RemoveFromCalcMap(nullptr, "Kept");
    EXPECT_TRUE(pane.Eval->GetCalcResult("SUM", "Kept", 0, value));
}

TEST_F(DataSheetColorTest, ColoursStayWithTheirStoredColumnWhenColumnsAreReordered)
{
    config.ColOrder = {1, 0};
    // Row 3 tells the two columns apart: stored A holds 3 there and would give 1, stored B holds
    // -4 and gives 0.
    BindColoured("=A2>0");
    // Shown column A is stored B: the formula of stored column A reads the
    // shown column A, that is stored B.
    for (long row : {0L, 1L, 3L, 4L})
        EXPECT_EQ(pane.GetCellColor(row, 0), Positive(row)) << row;
    EXPECT_EQ(pane.GetCellColor(1, 1), -1.0);
}

TEST_F(DataSheetTest, CopyAndExportFollowTheShownOrder)
{
    FradTestTable t;
    t.Columns = {{"V", TypeInt, {"30", "10", "50", "20", "40"}, "", 0},
                 {"T", TypeText, {"c", "a", "e", "b", "d"}, "", 0}};
    // Sort lists the stored rows by rising V: 10, 20, 30, 40, 50. The filter holds positions in
    // that list, not stored rows: 1 to 4 leave out position 0, the value 10. The direction -1 then
    // reads the rest backwards, giving 50, 40, 30, 20.
    t.Sort = {1, 3, 0, 4, 2};
    t.SortDir = -1;
    t.FilterOn = true;
    t.Filter = {1, 2, 3, 4};
    Bind(t);
    ASSERT_EQ(pane.RowCount, 4);
    UILib::UISetClipboardHooks(&DataSheetReadCopy, &DataSheetCaptureCopy);
    // Columns 0 to 1 and rows 0 to 3 in shown positions, which is all that the filter leaves. The
    // copied text begins with a line of column names.
    pane.CellSelections = {{0, 0, 1, 3}};
    pane.AllSelected = true;
    {
        tarvo::test::StdoutCapture quiet;
        EXPECT_TRUE(pane.SD_CopySelection([this](uint64_t r, uint64_t c) { return pane.ShownCellText(r, c); }));
    }
    UILib::UISetClipboardHooks(nullptr, nullptr);
    EXPECT_EQ(dataSheetCopied, "V\tT\n50\te\n40\td\n30\tc\n20\tb") << "sorted descending, filtered";

    const fs::path target = fs::path(dataSheetFolder) / "out";
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(pane.ExportToPath(target.string()));
    }
    EXPECT_EQ(pane.JobStatus.load(), 0) << "the export ended";
    const std::string csv = tarvo::test::ReadFile(target.string() + ".csv");
    EXPECT_NE(csv.find("50"), std::string::npos) << "\".csv\" was appended";
    EXPECT_LT(csv.find("50"), csv.find("20")) << csv;

    // Set by hand so that the pane counts as busy without an export really running. It has to go
    // back to 0 below, or the next export would be refused too.
    pane.JobStatus = 4;
    EXPECT_FALSE(pane.ExportToPath(target.string())) << "one export at a time";
    pane.ProcessReconnect(true);
    EXPECT_TRUE(pane.ReconnectPending) << "a reconnect waits for the running export";
    pane.JobStatus = 0;
    pane.ReconnectPending = false;

    bool reported = true;
    std::string why;
    AppCore::DataSheet::links.exportDone = [&](bool ok, const std::string&, const std::string& error) {
        reported = ok;
        why = error;
    };
    pane.Unlink(1);
    // The call still returns true for an unlinked sheet; the failure arrives through exportDone.
    // The flag starts as true, so a false shows that the handler ran.
    ASSERT_TRUE(pane.ExportToPath(target.string() + "2.txt"));
    AppCore::DataSheet::links = AppCore::StandInDataSheetLinks();
    EXPECT_FALSE(reported) << "an export of an unlinked sheet reports a failure";
    EXPECT_NE(why.find("closed"), std::string::npos);
    EXPECT_EQ(pane.JobStatus.load(), 0) << "and the sheet is idle again";
    EXPECT_FALSE(fs::exists(target.string() + "2.txt"));
}

} // namespace
