// The guided import's preview grid: the three row tiles, the row-label width
// and header geometry, type changes that re-run the diagnostic, column name
// and size edits, the row menu's drop, keep and header row commands, the
// folder listing, the file badges and the frames each stage draws.
#include "ImportSheetFixture.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cfloat>

#include "data/values/ColumnTypes.h"
#include "import/csv/IO_Csv.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIComboBox.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UITextMap.h"
#include "interaction/layer/Block_ZoomManager.h"

namespace importsheet_test {

namespace {

using Range = std::array<long, 2>;

// The colours (0xRRGGBB) of every vertex one frame drew.
std::vector<int> GridColours(ImDrawData* data)
{
    std::vector<int> colours;
    for (const tarvo::test::UiDrawnCommand& c : tarvo::test::UiHarness::Commands(data))
        for (const ImDrawVert& v : c.vertices)
            colours.push_back(int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF)));
    return colours;
}

bool GridDrew(const std::vector<int>& colours, int colour)
{
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

TEST_F(ImportSheetTest, TilesFollowTheFirstVisibleRow)
{
    // 99 data rows and the header: 100 rows.
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("t.csv", NumberedCsv(99)));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_tileRanges[0], (Range{-1, -1}));
    EXPECT_EQ(pane->m_tileRanges[1], (Range{0, 60}));
    EXPECT_EQ(pane->m_tileRanges[2], (Range{60, 100}));
    EXPECT_EQ(pane->LogTiles(), "( -1 ~ -1 )  ( 0 ~ 60 )  ( 60 ~ 100 )");

    // A larger file for the moves.
    AppCore::ImportSheet::OpenGuidedImport(WriteCsv("big.csv", NumberedCsv(2000)), Type::File);
    EXPECT_EQ(pane->m_diagnosticState, 0) << "the old source's diagnostic is forgotten";
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    std::string cell;
    const auto at = [&](long row) {
        pane->FirstVisibleRow = row;
        pane->UpdateTileCords();
    };
    at(10);
    at(50);
    EXPECT_EQ(pane->m_tileRanges[1], (Range{0, 60})) << "inside one tile nothing loads";
    at(59);
    pane->m_tiles[2][0][0] = "marker";
    at(60);
    EXPECT_EQ(pane->m_tileRanges[0], (Range{0, 60}));
    EXPECT_EQ(pane->m_tileRanges[1], (Range{60, 120}));
    EXPECT_EQ(pane->m_tileRanges[2], (Range{120, 180}));
    ASSERT_TRUE(pane->GetCellData(60, 0, cell));
    EXPECT_EQ(cell, "marker") << "slot 2 moved into slot 1 without a reload";
    at(130);
    at(119);
    EXPECT_EQ(pane->m_tileRanges[0], (Range{0, 60}));
    EXPECT_EQ(pane->m_tileRanges[1], (Range{60, 120}));
    EXPECT_EQ(pane->m_tileRanges[2], (Range{120, 180}));
    at(0);
    at(600);
    EXPECT_EQ(pane->m_tileRanges[0], (Range{540, 600}));
    EXPECT_EQ(pane->m_tileRanges[1], (Range{600, 660}));
    EXPECT_EQ(pane->m_tileRanges[2], (Range{660, 720}));
    ASSERT_TRUE(pane->GetCellData(600, 2, cell));
    EXPECT_EQ(cell, "name599");
    EXPECT_FALSE(pane->GetCellData(600, 9, cell)) << "a column beyond the row";
    EXPECT_FALSE(pane->GetCellData(800, 0, cell)) << "a row no tile holds";

    // Plans change only the plan.
    pane->FirstVisibleRow = 670;
    pane->TileForward();
    EXPECT_EQ(pane->m_tileCoords, (std::array<int, 3>{1, 2, -1}));
    EXPECT_EQ(pane->m_tileRanges[1], (Range{600, 660}));
    pane->FirstVisibleRow = 10;
    pane->TileBack();
    EXPECT_EQ(pane->m_tileCoords, (std::array<int, 3>{-1, -1, -1}));
}

TEST_F(ImportSheetTest, RowLabelsWidenWithTheRowCountAndTheHeaderHoldsTheTypeBand)
{
    struct Case {
        long rows;
        double width;
    } cases[] = {{9998, 35}, {9999, 42}, {99999, 49}};
    AppCore::ImportSheet* pane = nullptr;
    for (const Case& c : cases) {
        // The header row counts: 9999, 10000 and 100000 rows in all.
        pane = OpenDiagnosed(WriteCsv("w" + std::to_string(c.rows) + ".csv", NumberedCsv(c.rows)));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->RowCount, c.rows + 1);
        EXPECT_DOUBLE_EQ(pane->RowLabelWidth, c.width) << c.rows + 1 << " rows";
    }
    EXPECT_DOUBLE_EQ(pane->HeaderHeight, 78) << "name line and type band";
    EXPECT_DOUBLE_EQ(pane->RowHeight, 20);
    pane->SyncDimensions();
    const float top = pane->m_headerRect.Min.y;
    EXPECT_FLOAT_EQ(pane->m_typeComboRect.Min.y, top + 26);
    EXPECT_FLOAT_EQ(pane->m_typeComboRect.Max.y, top + 78);
    pane->HeaderHeight = 100;
    pane->SyncHeaderBB();
    EXPECT_FLOAT_EQ(pane->m_typeComboRect.Min.y, top + 100 - 52);
    pane->HeaderHeight = 52;
    pane->SyncHeaderBB();
    EXPECT_FLOAT_EQ(pane->m_typeComboRect.Min.y, top + 52) << "below the header, hidden";
}

TEST_F(ImportSheetTest, ATypeChangeReRunsTheDiagnostic)
{
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("t.csv", NumberedCsv(30)));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));
    pane->SetStage(Stage::Preview);
    const int chosen = pane->m_importData.ColTypes[1] == TypeFloat ? TypeBigFloat : TypeFloat;
    {
        tarvo::test::DebugTraceCapture traces;
        pane->ChangeColumnType(1, chosen);
        EXPECT_NE(traces.Text().find("CHANGE COLUMN, ANY BUSY: F\n"), std::string::npos) << traces.Text();
    }
    EXPECT_EQ(pane->m_diagnosticState, 1);
    EXPECT_FALSE(pane->m_stageDone[1]) << "NEXT is hidden";
    EXPECT_EQ(pane->m_convertState, 0) << "the conversion is forgotten";
    EXPECT_FALSE(fs::exists(temp / "_import.cTile"));
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    EXPECT_TRUE(pane->m_stageDone[1]);
    EXPECT_EQ(pane->m_importData.ColTypes[1], chosen);
    EXPECT_EQ(pane->m_comboIndexes[1], pane->GetComboListIndex(chosen));
    // The same types again: the diagnostic is up to date and still reports back.
    pane->ChangeColumnType(1, chosen);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    // A type outside the choices shows the first one, DROP.
    EXPECT_EQ(pane->GetComboListIndex(TypeNull), 0);
    EXPECT_EQ(pane->GetComboListIndex(20), 6);
}

TEST_F(ImportSheetTest, HeaderEditsRenameAndResizeColumns)
{
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("t.csv", NumberedCsv(10)));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->HeaderText(0), "A - id");
    pane->ColumnNames[1] = "B";
    EXPECT_EQ(pane->HeaderText(1), "B");
    pane->ColumnNames[1] = "";
    EXPECT_EQ(pane->HeaderText(1), "B");

    ASSERT_TRUE(Convert(pane));
    pane->SetStage(Stage::Preview);
    pane->m_previewView = true;
    const ImRect box(10, 10, 100, 30);
    pane->OpenHeaderEditor(2, 1, box);
    pane->m_headerEditor.Set("Label");
    pane->CloseHeaderEditor(true);
    EXPECT_EQ(pane->m_importData.ColNames[2], "Label");
    EXPECT_EQ(pane->ColumnNames[2], "Label");
    EXPECT_EQ(pane->m_convertState, 2) << "a rename keeps the conversion";
    EXPECT_EQ(pane->m_dataConfig.ColNames[2], "Label");
    EXPECT_EQ(pane->m_frad.ColNames[2], "Label");
    EXPECT_EQ(pane->m_converter.m_colNames[2], "Label");

    pane->OpenHeaderEditor(0, 1, box);
    pane->m_headerEditor.Set("dropped");
    pane->CloseHeaderEditor(false);
    EXPECT_EQ(pane->ColumnNames[0], "id") << "Escape";
    EXPECT_EQ(pane->m_editColumn, -1);

    struct Case {
        const char* text;
        int32_t size;
        uint8_t convertState;
    } sizes[] = {{"6x4", 0, 2}, {"-", 0, 2}, {"", 0, 2}, {"99999999999", 0, 2}, {"64", 64, 0}, {"64", 64, 0}};
    const int32_t before = pane->m_importData.ColSizes[2];
    for (const Case& c : sizes) {
        pane->OpenHeaderEditor(2, 2, box);
        pane->m_headerEditor.Set(c.text);
        pane->CloseHeaderEditor(true);
        EXPECT_EQ(pane->m_importData.ColSizes[2], c.size ? c.size : before) << c.text;
        EXPECT_EQ(pane->m_convertState, c.convertState) << c.text;
    }
    int32_t parsed = 0;
    EXPECT_TRUE(AppCore::ImportSheet::ParseSize("-12", parsed));
    EXPECT_EQ(parsed, -12);
    EXPECT_FALSE(AppCore::ImportSheet::ParseSize("+12", parsed));
}

// The open header editor answers keys only while it holds the keyboard:
// without it Enter commits nothing and Escape cancels nothing, and the editor
// stays open until it has the keyboard again.
TEST_F(ImportSheetTest, AHeaderEditorWithoutTheKeyboardTakesNoKeys)
{
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("keys.csv", NumberedCsv(4)));
    ASSERT_NE(pane, nullptr);
    pane->m_previewView = true;
    Frame(pane);
    Frame(pane);
    const std::string before = pane->ColumnNames[1];
    const auto press = [&](int key) {
        Frame(pane, {tarvo::test::UiEvent::KeyDown(key)});
        Frame(pane, {tarvo::test::UiEvent::KeyUp(key)});
    };
    pane->OpenHeaderEditor(1, 1, ImRect(10, 10, 100, 30));
    pane->m_headerEditor.Set("Renamed");
    pane->m_headerEditor.SetFocus(false);
    for (const int key : {GLFW_KEY_ENTER, GLFW_KEY_ESCAPE, GLFW_KEY_TAB}) {
        press(key);
        EXPECT_EQ(pane->m_editColumn, 1) << key;
        EXPECT_EQ(pane->ColumnNames[1], before) << key;
    }
    pane->m_headerEditor.SetFocus(true);
    press(GLFW_KEY_ENTER);
    EXPECT_EQ(pane->m_editColumn, -1) << "with the keyboard back, Enter commits";
    EXPECT_EQ(pane->ColumnNames[1], "Renamed");
}

// A name wider than its column breaks onto further lines where the header
// is tall enough for them; in a header one line high it stays on one line.
TEST_F(ImportSheetTest, HeaderNamesTakeSeveralLinesInATallHeader)
{
    const std::string name = "a_rather_long_column_name_for_a_narrow_column";
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("n.csv", "word," + name + "\nx,1\ny,2\n"));
    ASSERT_NE(pane, nullptr);
    struct Case {
        bool converted;
        double header;
        bool severalLines;
    } cases[] = {{false, 78, true}, {false, 52, false}, {false, 160, true}, {true, 26, false}, {true, 104, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.converted) + " " + std::to_string(c.header));
        if (c.converted)
            ASSERT_TRUE(Convert(pane));
        Frame(pane);
        // The map holds the last column drawn: the long name's.
        pane->ColumnWidths[1] = 90;
        pane->SD_UpdateColumnLengths();
        pane->HeaderHeight = c.header;
        pane->DimsDirty = true;
        Frame(pane);
        Frame(pane);
        EXPECT_EQ(pane->m_previewView, !c.converted);
        ASSERT_GT(pane->m_headerTextMap.lines.size(), 0u);
        EXPECT_EQ(pane->m_headerTextMap.lineCount > 1, c.severalLines);
        EXPECT_LE(pane->m_headerTextMap.lines[0].width, c.severalLines ? 90.0f : 1e9f);
        EXPECT_NE(pane->m_headerTextMap.GetText().find(name.substr(0, 20)), std::string::npos);
    }
}

TEST_F(ImportSheetTest, RowOptionsDropKeepAndChooseTheHeaderRow)
{
    // Row 4 (0-based) has too many fields.
    std::string text = NumberedCsv(9);
    text.insert(text.find("3,3.5,name3") + 11, ",extra");
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("rows.csv", text));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->m_importData.Flag(4) & Blocks::RowTooManyFields);
    EXPECT_EQ(pane->RowTint(4), 0xFFF1CE);
    EXPECT_EQ(pane->RowStripColour(4), 0xFFBA08);
    EXPECT_EQ(pane->RowTint(0), 0xCCE9E6);
    EXPECT_EQ(pane->RowTip(0), "Header row");

    // Rows 3 to 7 selected; the menu of row 5 and of an unselected dropped row.
    pane->RowSelections = {{3, 7}};
    EXPECT_EQ(pane->RowMenuEntries(5), (std::vector<std::string>{"Set as header row", "Drop rows", "Keep rows"}));
    pane->m_rclickRow = 5;
    EXPECT_EQ(pane->ListenForMessage("IS_RClickRowOptions", {"Drop rows"}), 2);
    for (long r = 3; r <= 7; ++r)
        EXPECT_TRUE(pane->m_importData.Flag(uint64_t(r)) & Blocks::RowDropped) << r;
    EXPECT_EQ(pane->RowTint(3), 0xEFEFEF);
    EXPECT_EQ(pane->RowStripColour(3), 0xB0B0B0);
    EXPECT_EQ(pane->RowTint(4), 0xF8E4E0);
    EXPECT_EQ(pane->RowStripColour(4), 0xD51F26);
    EXPECT_EQ(pane->RowTip(4), "Dropping this row\nWarning: Too many columns");
    EXPECT_TRUE(pane->m_diagnostic.NeedsUpdate);
    pane->RowSelections.clear();
    EXPECT_EQ(pane->RowMenuEntries(5), (std::vector<std::string>{"Set as header row", "Keep row"}));
    pane->RowSelections = {{3, 7}};
    pane->ProcessRClickRowOptions("Keep rows");
    EXPECT_EQ(pane->RowTint(3), 0);
    EXPECT_EQ(pane->RowTint(4), 0xFFF1CE) << "a kept row keeps its warning";
    pane->RowSelections.clear();

    // Row 2 becomes the header row; row 0 gets its normal tint back.
    pane->m_rclickRow = 2;
    pane->ProcessRClickRowOptions("Set as header row");
    EXPECT_EQ(pane->m_importData.HeaderRow, 2);
    EXPECT_EQ(pane->ColumnNames, (std::vector<std::string>{"1", "1.5", "name1", ""})) << "padded to four columns";
    EXPECT_EQ(pane->RowTint(0), 0);
    EXPECT_EQ(pane->RowTint(2), 0xCCE9E6);
    EXPECT_EQ(pane->RowStripColour(2), 0x009E88);

    // Dropping the header row: letters again, no header row.
    pane->ProcessRClickRowOptions("Drop row");
    EXPECT_EQ(pane->m_importData.HeaderRow, -1);
    EXPECT_EQ(pane->ColumnNames, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(pane->m_importData.Flag(2), Blocks::RowDropped);

    // A dropped row made the header row is no longer dropped; counts unchanged.
    const auto skipped = [&] {
        uint64_t n = 0;
        for (uint64_t s : pane->m_diagnostic.ThreadPlan.SkipCounts)
            n += s;
        return n;
    };
    const uint64_t before = skipped();
    pane->ProcessRClickRowOptions("Set as header row");
    EXPECT_EQ(pane->m_importData.Flag(2), Blocks::RowHeader);
    EXPECT_EQ(skipped(), before);
    pane->ProcessRClickRowOptions("Unset header row");
    EXPECT_EQ(pane->m_importData.HeaderRow, -1);
    EXPECT_EQ(skipped(), before - 1);

    // Before the diagnostic is done the commands do nothing.
    pane->m_diagnosticState = 1;
    pane->DropRows({1});
    EXPECT_EQ(pane->m_importData.Flag(1), 0);
}

TEST_F(ImportSheetTest, TheFolderListingQuotesWhatWouldSplitAField)
{
    const fs::path folder = home / "listing";
    tarvo::test::WriteFile(folder / "report.final.PDF", "12345");
    tarvo::test::WriteFile(folder / "README", "r");
    tarvo::test::WriteFile(folder / ".hidden", "");
    tarvo::test::WriteFile(folder / "a\"b,c.t\"x", "q");
    tarvo::test::WriteFile(folder / "line\nbreak.csv", "n");
    fs::create_directories(folder / "empty");
    const std::string listing = AppCore::ImportSheet::ListFolder(folder.string());
    ASSERT_EQ(listing.rfind("index,folder,name,_File,size,last_modified,ext\n", 0), 0u);

    IO_Csv reader;
    ASSERT_TRUE(reader.Load1_Preview(listing.data(), listing.size()));
    // The header, five files and the empty row after the last line feed.
    ASSERT_EQ(reader.m_nbRows, 7u) << listing;
    std::map<std::string, std::vector<std::string>> byName;
    for (uint64_t r = 1; r + 1 < reader.m_nbRows; ++r) {
        std::vector<std::string> row = reader.GetRow(r, false);
        ASSERT_EQ(row.size(), 7u) << "row " << r << " reads back as seven fields";
        EXPECT_EQ(row[0], std::to_string(r - 1));
        byName[row[2]] = row;
    }
    const std::string base = folder.string();
    ASSERT_TRUE(byName.count("report.final"));
    EXPECT_EQ(byName["report.final"][1], base);
    EXPECT_EQ(byName["report.final"][3], base + "/report.final.PDF");
    EXPECT_EQ(byName["report.final"][4], "5");
    EXPECT_EQ(byName["report.final"][6], "PDF");
    EXPECT_EQ(byName["report.final"][5].size(), 26u) << "yyyy-mm-dd HH:mm:ss.uss";
    ASSERT_TRUE(byName.count("README"));
    EXPECT_EQ(byName["README"][6], "");
    const size_t readme = listing.find("\"README\",\"" + base + "/README\",1,");
    ASSERT_NE(readme, std::string::npos) << listing;
    EXPECT_EQ(listing.substr(listing.find('\n', readme) - 1, 2), ",\n") << "an empty ext ends the line";
    EXPECT_TRUE(byName.count(".hidden")) << "a leading dot keeps the whole name";
    ASSERT_TRUE(byName.count("a\"b,c")) << "a quote and a comma stay in the name";
    EXPECT_EQ(byName["a\"b,c"][6], "t\"x");
    EXPECT_TRUE(byName.count("line\nbreak"));
    EXPECT_THROW(AppCore::ImportSheet::ListFolder((home / "missing_listing").string()), fs::filesystem_error);
}

TEST_F(ImportSheetTest, AnEmptyFolderListsTheHeaderAlone)
{
    const fs::path folder = home / "empty_listing";
    fs::create_directories(folder);
    EXPECT_EQ(AppCore::ImportSheet::ListFolder(folder.string()), "index,folder,name,_File,size,last_modified,ext\n");
}

TEST_F(ImportSheetTest, FileBadgesTakeTheirColourAndFitTheCell)
{
    struct Case {
        const char* label;
        int colour;
    } cases[] = {{"pdf", 0xF11921}, {"JPEG", 0x565656}, {"mov", 0x0051CD}, {"gltf", 0x000000},
                 {"Xlsx", 0x019E5C}, {"/data/noext", 0x565656}, {"dwg", 0x0E7875}, {"docx", 0x0974B4}};
    for (const Case& c : cases)
        EXPECT_EQ(AppCore::ImportSheet::BadgeColour(c.label), c.colour) << c.label;

    harness->Frame();
    AppCore::ImportSheet pane(nullptr);
    const AppCore::ImportSheet::FileIconLayout large = pane.LayoutFileIcon(ImRect(0, 0, 150, 100), "PDF");
    EXPECT_FLOAT_EQ(large.scale, 0.5f);
    const AppCore::ImportSheet::FileIconLayout small = pane.LayoutFileIcon(ImRect(0, 0, 60, 40), "PDF");
    EXPECT_FLOAT_EQ(small.scale, 0.5f * std::min(50 / 73.53f, 30 / 77.0f));
    const AppCore::ImportSheet::FileIconLayout wide =
        pane.LayoutFileIcon(ImRect(0, 0, 80, 100), "AVERYLONGEXTENSIONNAME");
    EXPECT_NEAR(wide.badge.GetWidth(), 70, 0.01) << "cell width - 10";
    EXPECT_NEAR(wide.badge.GetCenter().x, 40, 0.01);
    EXPECT_LT(wide.textScale, large.textScale);
    harness->EndFrame();
}

TEST_F(ImportSheetTest, EveryStageDrawsItsScreen)
{
    AppCore::ImportSheet::OpenGuidedImport("", Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    pane->UpdateDimensions(0, 0, kW, kH);
    std::vector<int> colours = GridColours(Frame(pane));
    EXPECT_TRUE(GridDrew(colours, 0x6D6D6D)) << "the title box";
    EXPECT_TRUE(GridDrew(colours, 0x118BF4)) << "the current chevron and the Browse button";

    // A dropped folder is ignored by a file import, and consumed.
    Frame(pane, {tarvo::test::UiEvent::Drop(home.string())});
    Frame(pane);
    EXPECT_EQ(pane->m_stage, Stage::Ingest);
    // A dropped file is taken.
    const std::string path = WriteCsv("d.csv", NumberedCsv(12));
    Frame(pane, {tarvo::test::UiEvent::Drop(path)});
    Frame(pane);
    EXPECT_EQ(pane->m_stage, Stage::Preview);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    colours = GridColours(Frame(pane));
    EXPECT_TRUE(GridDrew(colours, 0xCCE9E6)) << "the header row's tint";
    EXPECT_TRUE(GridDrew(colours, 0x009E88)) << "the header row's strip";
    ASSERT_EQ(pane->m_typeCombos.size(), 3u);
    EXPECT_NE(UILib::UIGetComboBox(pane->m_comboNames[2]), nullptr);

    ASSERT_TRUE(Convert(pane));
    colours = GridColours(Frame(pane));
    EXPECT_TRUE(GridDrew(colours, 0x939393)) << "the converted header's letter badge";
    EXPECT_FALSE(GridDrew(colours, 0xCCE9E6)) << "no row tints in the converted view";

    pane->SetStage(Stage::Upload);
    ASSERT_TRUE(pane->m_busy);
    pane->ListenForMessage("IS_UploadTable", {"OK", "_import", "c/d/t"});
    colours = GridColours(Frame(pane));
    EXPECT_TRUE(GridDrew(colours, 0x118BF4)) << "the Finish button";

    // A failed conversion shows the unavailable card.
    pane->SetStage(Stage::Review);
    pane->m_convertState = 3;
    colours = GridColours(Frame(pane));
    EXPECT_TRUE(GridDrew(colours, 0xCCCCCC)) << "the card's outline";
    pane->m_convertState = 0;
}

// A failed conversion names the file it could not write and the system's
// reason after it: the card grows until the reason's last line is drawn.
TEST_F(ImportSheetTest, AFailedConversionsReasonIsDrawnToItsEnd)
{
    AppCore::ImportSheet* pane = OpenDiagnosed(WriteCsv("r.csv", NumberedCsv(3)));
    ASSERT_NE(pane, nullptr);
    const std::string folder = "/home/user/Documents/Tarvo/Projects/a project with a long name/Sheets_Dataframe";
    for (const std::string& reason :
         {std::string("Conversion failed: Failed to write ") + folder + "/r.cTile.partial: No space left on device",
          "Conversion failed: Failed to write " + folder + "/" + std::string(300, 'x') + ".cMint: File too large",
          std::string("Load Failed: the file is empty")}) {
        SCOPED_TRACE(reason);
        pane->SetStage(Stage::Review);
        pane->m_convertState = 3;
        pane->m_failure = reason;
        Frame(pane);
        ImDrawData* data = Frame(pane);
        float lowest = -FLT_MAX;
        size_t drawn = 0;
        for (const tarvo::test::UiDrawnCommand& c : tarvo::test::UiHarness::Commands(data))
            for (const ImDrawVert& v : c.vertices)
                if (int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF)) ==
                    AppCore::kImportReasonColour) {
                    lowest = std::max(lowest, v.pos.y);
                    drawn += 1;
                }
        ASSERT_GT(drawn, 0u);
        const int body = AppCore::ImportSheet::SafeFont(Blocks::GetFontInd(0, 0, 3));
        const float height = UILib::UIGetWrappedTextHeight(reason, body, 1.0f, 492, UILib::UITextWrapWord);
        const float line = UILib::UIGetFontHeight(body, 1.0f);
        EXPECT_GE(pane->m_reasonRect.GetHeight(), height);
        EXPECT_GT(lowest, pane->m_reasonRect.Min.y + height - line) << "the reason's last line is drawn";
        // A glyph's box reaches a pixel below its line.
        EXPECT_LE(lowest, pane->m_reasonRect.Min.y + height + 2);
    }
    pane->m_convertState = 0;
    pane->m_failure.clear();
}

TEST_F(ImportSheetTest, AThumbnailOnePixelHighStillCoversAPixelRowOfItsCell)
{
    // A 150 x 1 thumbnail on a 152 x 3 sheet, in cells of two heights: the
    // margin round the picture must never take its only row away.
    AppCore::ImportSheet pane(nullptr);
    for (const ImRect cell : {ImRect(0, 100, 150, 130), ImRect(20, 200, 320, 260)}) {
        ImDrawData* data = harness->Frame({}, [&] {
            pane.DrawImageThumb(cell, 0, 0, 0, 150.0f / 152, 1.0f / 3, 152, 3, "");
        });
        const std::vector<std::string> images = UILib::UILibCTX->frameImages;
        const auto sheet = std::find_if(images.begin(), images.end(), [](const std::string& path) {
            const std::string name = "_import_0s.png";
            return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
        });
        ASSERT_NE(sheet, images.end());
        const int index = UILib::UILibCTX->imageIndexBase + static_cast<int>(sheet - images.begin());
        const std::vector<tarvo::test::UiDrawnCommand> quads = tarvo::test::UiHarness::CommandsWithImage(data, index);
        harness->EndFrame();
        ASSERT_EQ(quads.size(), 1u);
        ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const ImDrawVert& v : quads[0].vertices)
            box.Add(v.pos);
        EXPECT_GE(box.GetHeight(), 1.0f - 1e-4f) << cell.Min.y;
        EXPECT_NEAR(box.GetCenter().y, cell.GetCenter().y, 1e-3f);
        EXPECT_NEAR(box.GetWidth(), cell.GetWidth() - 3, 1e-3f);
    }
}

} // namespace

} // namespace importsheet_test
