// The guided import pane's stages and steps: how it is opened (or the
// connect page instead), the load, diagnostic and conversion with their
// completions, the upload replies, closing, and the failures that end a step
// in the failed state instead of a running poller.
#include "ImportSheetFixture.h"

#include "core/system/LogManager.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/Block_NFD.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIStatus.h"

#include <stb_image_write.h>

namespace importsheet_test {

namespace {

// The vertices drawn in the colour the pane gives reasons, inside within
// when it is given.
int ReasonVertices(ImDrawData* data, const ImRect* within = nullptr)
{
    int count = 0;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            count += v.col == IM_COL32(0xC0, 0x39, 0x2B, 0xFF) && (!within || within->Contains(v.pos));
    return count;
}

TEST_F(ImportSheetTest, WithoutAServerTheConnectPageOpensWithTheContinuation)
{
    ServerConnect::m_status = ServerConnect::kStatusNone;
    AppCore::ImportSheet::OpenGuidedImport("/data/in.csv", Type::File);
    ASSERT_EQ(continuations, (std::vector<std::string>{"OpenGuidedImport|/data/in.csv|0"}));
    EXPECT_EQ(AppCore::ImportSheet::Find(), nullptr) << "no pane";
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalNone);
}

TEST_F(ImportSheetTest, TheContinuationKeepsAPathHoldingABar)
{
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::string path;
        Type type;
    } cases[] = {
        {"a file", "OpenGuidedImport|/d/in.csv|0", true, "/d/in.csv", Type::File},
        {"a folder", "OpenGuidedImport|/d/photos|1", true, "/d/photos", Type::Folder},
        {"a bar in the path", "OpenGuidedImport|/d/a|b.csv|0", true, "/d/a|b.csv", Type::File},
        {"an empty path", "OpenGuidedImport||1", true, "", Type::Folder},
        {"another command", "OpenProject|/d/in.csv|0", false, "", Type::File},
        {"no type", "OpenGuidedImport|/d/in.csv", false, "", Type::File},
        {"an unknown type", "OpenGuidedImport|/d/in.csv|7", false, "", Type::File},
    };
    for (const Case& c : cases) {
        std::string path;
        Type type = Type::File;
        EXPECT_EQ(AppCore::ImportSheet::ParseContinuation(c.text, path, type), c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(path, c.path) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(AppCore::ImportSheet::MakeContinuation(c.path, c.type), c.text) << c.what << ": round trip";
    }
}

TEST_F(ImportSheetTest, OpeningPlacesTheModalPaneAndKeepsItsStageForTheSamePath)
{
    AppCore::ImportSheet::OpenGuidedImport("", Type::Folder);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalImport);
    EXPECT_EQ(pm->layoutManager.GetCurrentLayout(), "Modal Fullscreen");
    EXPECT_EQ(pane->m_stage, Stage::Ingest) << "an empty path loads nothing";
    EXPECT_EQ(pane->m_importType, Type::Folder);
    EXPECT_EQ(pane->m_loadState, 0);

    const std::string path = WriteCsv("small.csv", NumberedCsv(5));
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    EXPECT_EQ(AppCore::ImportSheet::Find(), pane) << "the open pane is reused";
    EXPECT_EQ(pane->m_stage, Stage::Preview);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    pane->SetStage(Stage::Ingest);
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    EXPECT_EQ(pane->m_stage, Stage::Ingest) << "the same path leaves the stage";

    // Backslashes become forward slashes; a missing path returns to Ingest.
    AppCore::ImportSheet::OpenGuidedImport("C:\\data\\missing.csv", Type::File);
    EXPECT_EQ(pane->m_sourcePath, "C:/data/missing.csv");
    EXPECT_EQ(pane->m_stage, Stage::Ingest);
    // A folder import of a file goes back to Ingest without loading.
    const uint8_t loadState = pane->m_loadState;
    AppCore::ImportSheet::OpenGuidedImport(path + "x", Type::Folder);
    AppCore::ImportSheet::OpenGuidedImport(path, Type::Folder);
    EXPECT_EQ(pane->m_stage, Stage::Ingest);
    EXPECT_EQ(pane->m_loadState, loadState);
}

TEST_F(ImportSheetTest, ASmallFileLoadsAtOnceAndIsDiagnosedConvertedAndShownAgainWithoutConverting)
{
    const std::string path = WriteCsv("small.csv", NumberedCsv(20));
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_loadState, 2) << "CsvLoaded ran inside OpenCsv";
    EXPECT_EQ(pane->m_importData.HeaderRow, 0);
    EXPECT_EQ(pane->m_importData.Flag(0), Blocks::RowHeader);
    EXPECT_EQ(pane->RowCount, 21);
    EXPECT_EQ(pane->ColumnNames, (std::vector<std::string>{"id", "price", "name"}));
    EXPECT_EQ(pane->m_diagnosticState, 1);
    EXPECT_FALSE(pane->m_stageDone[1]);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    EXPECT_TRUE(pane->m_stageDone[1]);
    EXPECT_EQ(pane->m_importData.ColTypes[0], TypeInt);
    EXPECT_EQ(pane->m_comboIndexes[0], pane->GetComboListIndex(TypeInt));
    ASSERT_NE(UILib::UIGetComboBox(pane->m_comboNames[0]), nullptr);
    EXPECT_EQ(UILib::UIGetComboBox(pane->m_comboNames[0])->selected, 1) << "INT is the second choice";

    ASSERT_TRUE(Convert(pane));
    EXPECT_EQ(pane->m_stage, Stage::Review);
    EXPECT_TRUE(pane->m_stageDone[2]);
    EXPECT_EQ(pane->RowCount, 20) << "the header row is not converted";
    EXPECT_EQ(pane->m_dataConfig.Name, "_import");
    std::string cell;
    ASSERT_TRUE(pane->GetCellData(3, 2, cell));
    EXPECT_EQ(cell, "name3") << "the tiles now come from the converted frame";
    const fs::path tile = temp / "_import.cTile";
    ASSERT_TRUE(fs::exists(tile));
    const auto written = fs::last_write_time(tile);

    // Back to Preview and NEXT again: the kept frame, no second conversion.
    pane->SetStage(Stage::Preview);
    EXPECT_EQ(pane->RowCount, 21);
    pane->SetStage(Stage::Review);
    EXPECT_EQ(pane->m_convertState, 2);
    EXPECT_EQ(fs::last_write_time(tile), written);
    EXPECT_EQ(pane->RowCount, 20);
}

TEST_F(ImportSheetTest, SetStageWithTheCurrentStageDoesNothingAndReviewWaitsForTheDiagnostic)
{
    const std::string path = WriteCsv("small.csv", NumberedCsv(5));
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    pane->m_busy = true;
    pane->SetStage(Stage::Preview);
    EXPECT_TRUE(pane->m_busy) << "the current stage: nothing happens";
    pane->SetStage(Stage::Review);
    EXPECT_EQ(pane->m_stage, Stage::Preview) << "no conversion before the diagnostic is done";
    EXPECT_EQ(pane->m_convertState, 0);
    EXPECT_EQ(pane->GetRowLengths(10), 10 * pane->RowHeight);
}

TEST_F(ImportSheetTest, UploadRepliesFinishOrReturnToReview)
{
    const std::string path = WriteCsv("small.csv", NumberedCsv(5));
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));
    struct Case {
        const char* what;
        std::vector<std::string> reply;
        uint8_t uploadState;
        Stage stage;
        bool done;
        std::vector<std::string> live;
    } cases[] = {
        {"cancelled", {"CANCEL", "_import", ""}, 0, Stage::Review, false, {}},
        {"refused", {"FAIL", "_import", "Failed to upload sales: the server refused it (disk full)"}, 0, Stage::Review,
         false, {}},
        {"too short a reply", {"OK"}, 1, Stage::Upload, false, {}},
        {"a target without a table", {"OK", "_import", "conn/db"}, 0, Stage::Review, false, {}},
        {"uploaded", {"OK", "_import", "conn/db/sales"}, 2, Stage::Upload, true, {"conn|db|sales"}},
    };
    for (const Case& c : cases) {
        pane->SetStage(Stage::Review);
        liveTables.clear();
        pane->SetStage(Stage::Upload);
        ASSERT_EQ(uploadConfig, &pane->m_dataConfig) << c.what;
        EXPECT_EQ(uploadFolder, pane->m_importData.Folder);
        EXPECT_EQ(uploadReply.Target, "TUI");
        EXPECT_EQ(uploadReply.Command, "IS_UploadTable");
        EXPECT_TRUE(pane->m_busy) << c.what << ": the page is open";
        // The upload's progress shows while it runs and changes nothing else.
        EXPECT_EQ(pane->ListenForMessage("IS_UploadTable", {"PROGRESS", "_import", "Uploading sales: piece 1 of 2"}), 2);
        EXPECT_EQ(pane->m_uploadProgress, "Uploading sales: piece 1 of 2") << c.what;
        EXPECT_EQ(pane->m_stage, Stage::Upload) << c.what;
        EXPECT_TRUE(pane->m_busy) << c.what;
        EXPECT_EQ(pane->ListenForMessage("IS_UploadTable", c.reply), 2);
        EXPECT_TRUE(pane->m_uploadProgress.empty()) << c.what << ": the answer ends the progress";
        const bool failed = c.reply[0] == "FAIL" || (c.reply[0] == "OK" && c.stage == Stage::Review);
        EXPECT_EQ(pane->m_uploadFailure.empty(), !failed) << c.what << ": " << pane->m_uploadFailure;
        EXPECT_EQ(pane->m_uploadState, c.uploadState) << c.what;
        EXPECT_EQ(pane->m_stage, c.stage) << c.what;
        EXPECT_EQ(pane->m_stageDone[3], c.done) << c.what;
        EXPECT_EQ(liveTables, c.live) << c.what;
        EXPECT_EQ(pane->m_busy, c.reply.size() < 2) << c.what;
    }
    EXPECT_EQ(pane->m_uploadTarget, "conn/db/sales");
    EXPECT_EQ(pane->ListenForMessage("Other", {}), 0);
}

// The empty row after a file's final line break is a missing cell, not a vote
// against the dates: a short file of dated rows, or the listing of a folder of
// two files, gets a DATETIME column, not an INT column of error rows.
TEST_F(ImportSheetTest, AShortFileOfDatesGetsADatetimeColumn)
{
    struct Case {
        const char* what;
        std::string text;
        int type;
    } cases[] = {
        {"one row", "a,t\n1,2026-12-29 23:43:23\n", TypeDatetime},
        {"two rows with microseconds", "a,t\n1,2026-12-29 23:43:23.426100\n2,2025-01-31 09:05:07.123456\n",
         TypeDatetime},
        {"two rows, no final line break", "a,t\n1,2026-12-29\n2,2025-01-31", TypeDatetime},
        {"a date among texts", "a,t\n1,x\n2,y\n3,2025-01-31\n", TypeText},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = WriteCsv("dates" + std::to_string(n++) + ".csv", c.text);
        AppCore::ImportSheet* pane = OpenDiagnosed(path);
        ASSERT_NE(pane, nullptr) << c.what;
        ASSERT_EQ(pane->m_importData.ColTypes.size(), 2u) << c.what;
        EXPECT_EQ(pane->m_importData.ColTypes[0], TypeInt) << c.what;
        EXPECT_EQ(pane->m_importData.ColTypes[1], c.type) << c.what;
    }
}

// A closed connection answers no upload: the pane must not wait for a reply.
TEST_F(ImportSheetTest, AConnectionClosedDuringTheUploadReturnsToReviewWithTheReason)
{
    const std::string path = WriteCsv("small.csv", NumberedCsv(5));
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));

    // Before an upload the message changes nothing, and no pane claims it.
    EXPECT_EQ(pane->ListenForMessage("ServerDisconnect", {""}), 0);
    EXPECT_EQ(pane->m_stage, Stage::Review);
    EXPECT_TRUE(pane->m_uploadFailure.empty());

    pane->SetStage(Stage::Upload);
    ASSERT_TRUE(pane->m_busy);
    pane->ListenForMessage("IS_UploadTable", {"PROGRESS", "_import", "Uploading sales: piece 4 of 12"});
    EXPECT_EQ(pane->ListenForMessage("ServerDisconnect", {""}), 0) << "the other panes hear it too";
    EXPECT_EQ(pane->m_stage, Stage::Review);
    EXPECT_FALSE(pane->m_busy) << "the banner takes clicks again";
    EXPECT_EQ(pane->m_uploadState, 0);
    EXPECT_FALSE(pane->m_stageDone[3]);
    EXPECT_TRUE(pane->m_uploadProgress.empty());
    EXPECT_EQ(pane->m_uploadFailure, AppCore::ImportSheet::kUploadConnectionLost);
    EXPECT_EQ(pane->m_convertState, 2) << "the conversion is kept for another upload";
    EXPECT_TRUE(pane->m_stageDone[2]);

    // Progress still queued from before the close is not shown.
    pane->ListenForMessage("IS_UploadTable", {"PROGRESS", "_import", "Uploading sales: piece 5 of 12"});
    EXPECT_TRUE(pane->m_uploadProgress.empty());

    // After an upload that finished, a later close leaves the finished pane.
    pane->SetStage(Stage::Upload);
    pane->ListenForMessage("IS_UploadTable", {"OK", "_import", "conn/db/sales"});
    ASSERT_EQ(pane->m_uploadState, 2);
    pane->ListenForMessage("ServerDisconnect", {""});
    EXPECT_EQ(pane->m_stage, Stage::Upload);
    EXPECT_EQ(pane->m_uploadState, 2);
    EXPECT_TRUE(pane->m_stageDone[3]);
}

TEST_F(ImportSheetTest, TheStandInUploadPageCancels)
{
    GuidedImportSeams::SetUploadPage({});
    const std::string path = WriteCsv("small.csv", NumberedCsv(5));
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));
    pane->SetStage(Stage::Upload);
    DeliverMessages(pane);
    EXPECT_EQ(pane->m_stage, Stage::Review);
    EXPECT_FALSE(pane->m_busy);
}

TEST_F(ImportSheetTest, ClosingAfterAConversionDeletesTheImportFiles)
{
    const std::string path = WriteCsv("small.csv", NumberedCsv(5));
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));
    fs::create_directories(temp / "temp");
    tarvo::test::WriteFile(temp / "keep.txt", "x");
    ASSERT_TRUE(fs::exists(temp / "_import.cTile"));
    pane->SetStage(Stage::Finish);
    RunMainJobs();
    EXPECT_EQ(AppCore::ImportSheet::Find(), nullptr);
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalNone);
    for (const fs::directory_entry& e : fs::directory_iterator(temp))
        EXPECT_NE(e.path().filename().string().rfind("_import", 0), 0u) << e.path();
    EXPECT_FALSE(fs::exists(temp / "temp"));
    EXPECT_TRUE(fs::exists(temp / "keep.txt"));
}

// A file that ends with a line break, as most files do, shows its rows and
// no empty one after them; small files are indexed at once, large ones on
// the workers.
TEST_F(ImportSheetTest, TheLineBreakEndingAFileIsNoRowOfThePreview)
{
    for (const long rows : {3L, 30000L}) {
        SCOPED_TRACE(rows);
        const std::string path = WriteCsv("ending" + std::to_string(rows) + ".csv", NumberedCsv(rows) + "\n");
        AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
        AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(RunUntil([&] { return pane->m_loadState == 2 && pane->m_diagnosticState == 2; }));
        EXPECT_EQ(pane->RowCount, rows + 1) << "the header and the rows";
        EXPECT_EQ(pane->m_importData.RowFlags.size, uint64_t(rows + 2)) << "the flags of every counted row are kept";
        ASSERT_TRUE(Convert(pane));
        EXPECT_EQ(pane->RowCount, rows) << "the empty row is not converted either";
    }
}

TEST_F(ImportSheetTest, ALargeFileShowsItsPreviewAndLoadsTheRestOnTheWorkers)
{
    const std::string path = WriteCsv("large.csv", NumberedCsv(30000));
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 1) << "the full load runs as a job";
    EXPECT_GT(pane->RowCount, 0);
    EXPECT_LT(pane->RowCount, 30001) << "the preview's rows";
    std::string cell;
    EXPECT_TRUE(pane->GetCellData(1, 0, cell));
    EXPECT_EQ(cell, "0");
    // Far below the preview while the load merges: blank rows, nothing read.
    pane->FirstVisibleRow = 600;
    pane->UpdateTileCords();
    EXPECT_FALSE(pane->GetCellData(600, 0, cell));
    EXPECT_TRUE(pane->m_tiles[1].empty());
    ASSERT_TRUE(RunUntil([&] { return pane->m_loadState == 2; }));
    EXPECT_EQ(pane->RowCount, 30001);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    pane->FirstVisibleRow = 600;
    pane->m_tileIndex = 0;
    pane->UpdateTileCords();
    ASSERT_TRUE(pane->GetCellData(600, 0, cell));
    EXPECT_EQ(cell, "599");
}

// The user's file is only read: a read-only file loads on the workers, is
// diagnosed and converted, and keeps every byte and its time stamp.
TEST_F(ImportSheetTest, AnImportLeavesTheSourceFileAsItWas)
{
    const std::string text = NumberedCsv(30000);
    const std::string path = WriteCsv("readonly.csv", text);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto stamp = fs::last_write_time(path);
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 2);
    EXPECT_EQ(pane->RowCount, 30001);
    ASSERT_TRUE(Convert(pane));
    EXPECT_EQ(tarvo::test::ReadFile(path), text);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(ImportSheetTest, ANewSourceOrClosingWhileAStepRunsWaitsAndIgnoresLateCompletions)
{
    const std::string large = WriteCsv("large.csv", NumberedCsv(30000));
    const std::string small = WriteCsv("small.csv", NumberedCsv(7));
    AppCore::ImportSheet::OpenGuidedImport(large, Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 1);
    AppCore::ImportSheet::OpenGuidedImport(small, Type::File);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    RunMainJobs();
    EXPECT_EQ(pane->RowCount, 8) << "the large file's late completion found a newer source";
    EXPECT_EQ(pane->m_importData.FilePath, small);

    // Closing while the load runs: the job ends first, its completion finds no pane.
    AppCore::ImportSheet::OpenGuidedImport(large, Type::File);
    ASSERT_EQ(pane->m_loadState, 1);
    AppCore::ImportSheet::CloseGuidedImport();
    RunMainJobs();
    EXPECT_EQ(AppCore::ImportSheet::Find(), nullptr);
}

TEST_F(ImportSheetTest, ADiagnosticThatCannotStartEndsInTheFailedState)
{
    const std::string path = WriteCsv("large.csv", NumberedCsv(30000));
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 1);
    // The file goes while the reader still holds it: the diagnostic cannot read it.
    fs::remove(path);
    ASSERT_TRUE(RunUntil([&] { return pane->m_loadState == 2; }));
    EXPECT_EQ(pane->m_diagnosticState, 3);
    EXPECT_FALSE(pane->m_stageDone[1]) << "no NEXT";
    EXPECT_EQ(std::count(pm->pollers.begin(), pm->pollers.end(), "IS_RunDiagnostic"), 0) << "no poller keeps running";
}

TEST_F(ImportSheetTest, AFailedLoadShowsTheUnavailableCardAndEndsItsPoller)
{
    // A regular file the reader refuses: empty.
    const std::string path = WriteCsv("empty.csv", "");
    AppCore::ImportSheet::OpenGuidedImport(path, Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_loadState, 3);
    EXPECT_EQ(pane->m_stage, Stage::Ingest);
    EXPECT_EQ(std::count(pm->pollers.begin(), pm->pollers.end(), "IS_OpenCsv"), 0);

    // A full load that throws ends the same way.
    pane->CsvLoadFailed("disk gone");
    EXPECT_EQ(pane->m_loadState, 3);
    EXPECT_EQ(pane->m_failure, "disk gone");
}

// The screen says the load failed and why, in its own colour, as the status
// strip under the pane does.
TEST_F(ImportSheetTest, AFailedLoadSaysWhyOnTheCard)
{
    const std::string path = WriteCsv("nothing.csv", "");
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 3);
    EXPECT_EQ(pane->m_failure, "The file is empty: " + path);
    EXPECT_EQ(pane->LoadFailedText(), "Load Failed: The file is empty: " + path);
    EXPECT_EQ(UILib::UIGetStatusMessage().text, pane->LoadFailedText());
    const int withReason = ReasonVertices(Frame(pane));
    EXPECT_GE(withReason, 4 * 10) << "the reason's glyphs";
    pane->m_failure.clear();
    const int alone = ReasonVertices(Frame(pane));
    EXPECT_GE(alone, 4 * 10) << "Load Failed";
    EXPECT_LT(alone, withReason) << "without the reason";
    pane->m_loadState = 0;
    EXPECT_EQ(ReasonVertices(Frame(pane)), 0) << "nothing failed";
}

// A last quote that never closes keeps every byte and says so: in the status
// strip (until the diagnostic's own message) and in the project log.
TEST_F(ImportSheetTest, AnUnclosedLastQuoteIsLoadedAndReported)
{
    ASSERT_TRUE(LogManager::Project.Init(home.string(), "Project.txt", 'w'));
    const std::string path = WriteCsv("open.csv", "a,b\n1,\"x\n2,y\n");
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 2);
    EXPECT_EQ(pane->RowCount, 2) << "the header and one long last row";
    EXPECT_NE(LogManager::Project.GetLogString().find("The last quoted field never closes"), std::string::npos)
        << LogManager::Project.GetLogString();
    LogManager::Project.Close();
}

TEST_F(ImportSheetTest, AFolderWalkThatFailsIsAFailedLoad)
{
    const fs::path folder = home / "walk";
    tarvo::test::WriteFile(folder / "a.txt", "a");
    fs::create_symlink("loop", folder / "loop");
    AppCore::ImportSheet::OpenGuidedImport(folder.string(), Type::Folder);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_loadState, 3);
    EXPECT_EQ(pane->m_stage, Stage::Ingest);
    EXPECT_FALSE(pane->m_failure.empty());
    EXPECT_EQ(std::count(pm->pollers.begin(), pm->pollers.end(), "IS_OpenCsv"), 0);
}

TEST_F(ImportSheetTest, AFolderImportListsItsFilesAndConvertsThePathsAsFiles)
{
    const fs::path folder = home / "docs";
    tarvo::test::WriteFile(folder / "report.final.PDF", "pdf");
    tarvo::test::WriteFile(folder / "sub" / "README", "readme");
    AppCore::ImportSheet* pane = OpenDiagnosed(folder.string(), Type::Folder);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 2);
    EXPECT_EQ(pane->RowCount, 3) << "the header and two files: the end of the last line is no row";
    EXPECT_EQ(pane->m_importData.NbRows, 4u) << "the row after the last line feed is still counted";
    EXPECT_EQ(pane->ColumnNames[3], "_File");
    EXPECT_EQ(pane->m_importData.ColTypes[3], 11) << "the path column is a FILE column";
    ASSERT_TRUE(Convert(pane));
    EXPECT_EQ(pane->RowCount, 2);
}

TEST_F(ImportSheetTest, TheIngestButtonAsksForASourceAndACancelChangesNothing)
{
    AppCore::ImportSheet::OpenGuidedImport("", Type::File);
    AppCore::ImportSheet* pane = AppCore::ImportSheet::Find();
    ASSERT_NE(pane, nullptr);
    pane->UpdateDimensions(0, 0, kW, kH);
    const std::string path = WriteCsv("chosen.csv", NumberedCsv(3));
    std::vector<Blocks::FileDialogRequest> asked;
    std::optional<std::string> answer;
    Blocks::SetScriptedFileDialog([&](const Blocks::FileDialogRequest& request) {
        asked.push_back(request);
        return answer;
    });
    // The button is centred in the third row of the 165-pixel block.
    const float x = pane->SheetRect.GetWidth() / 2, y = (pane->SheetRect.GetHeight() - 165) / 2 + 137.5f;
    const auto click = [&] {
        Frame(pane, {tarvo::test::UiEvent::Move(x, y)});
        Frame(pane, {tarvo::test::UiEvent::ButtonDown()});
        Frame(pane, {tarvo::test::UiEvent::ButtonUp()});
    };
    click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, Blocks::FileDialogKind::OpenFile);
    EXPECT_EQ(asked[0].Filter, "csv,tsv,txt");
    EXPECT_EQ(pane->m_stage, Stage::Ingest) << "cancelled";
    answer = path;
    click();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(pane->m_stage, Stage::Preview);
    EXPECT_EQ(pane->m_sourcePath, path);
    // The next dialog starts at the file chosen last, a folder import's too.
    pane->SetStage(Stage::Ingest);
    pane->m_importType = Type::Folder;
    answer = std::nullopt;
    click();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].Kind, Blocks::FileDialogKind::PickFolder);
    EXPECT_NE(asked[2].Folder.find("data"), std::string::npos) << asked[2].Folder;
    Blocks::SetScriptedFileDialog({});
}

TEST_F(ImportSheetTest, AFolderListingTakesAChosenTypeWithoutReReadingTheFolder)
{
    const fs::path folder = home / "typed";
    tarvo::test::WriteFile(folder / "a.txt", "a");
    tarvo::test::WriteFile(folder / "b.txt", "bb");
    AppCore::ImportSheet* pane = OpenDiagnosed(folder.string(), Type::Folder);
    ASSERT_NE(pane, nullptr);
    pane->ChangeColumnType(4, TypeText);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; })) << "the listing's update reports back";
    EXPECT_EQ(pane->m_importData.ColTypes[4], TypeText);
    EXPECT_TRUE(pane->m_stageDone[1]);
}

TEST_F(ImportSheetTest, PicturesThatGiveNoThumbnailAreNamedInTheBannerTheStatusStripAndTheProjectLog)
{
    ASSERT_TRUE(LogManager::Project.Init(home.string(), "Project.txt", 'w'));
    // Beside the table: one picture that shows, one of a kind that gives no
    // thumbnail, and a name with no file.
    const std::string path = WriteCsv("pics.csv", "name,pic\na,good.png\nb,old.bmp\nc,gone.png\n");
    const std::vector<unsigned char> pixels(20 * 10 * 4, 200);
    ASSERT_TRUE(stbi_write_png((home / "data" / "good.png").string().c_str(), 20, 10, 4, pixels.data(), 0));
    tarvo::test::WriteFile(home / "data" / "old.bmp", "BM");
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    constexpr int kImageType = 7;
    pane->ChangeColumnType(1, kImageType);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    ASSERT_EQ(pane->m_importData.ColTypes[1], kImageType);
    ASSERT_TRUE(Convert(pane));
    RunMainJobs();
    const std::string message = "2 media files have no thumbnail: 1 not found, 1 not a supported image kind. "
                                "First: old.bmp (row 2, not a supported image kind), ...";
    // The status strip lies under the pane: the banner beside UPLOAD says it too.
    EXPECT_EQ(pane->m_mediaNotice, message);
    Frame(pane);
    ImDrawData* drawn = Frame(pane);
    EXPECT_GE(ReasonVertices(drawn, &pane->m_uploadFailureRect), 4 * 40) << "the notice's glyphs";
    EXPECT_EQ(ReasonVertices(drawn), ReasonVertices(drawn, &pane->m_uploadFailureRect)) << "all inside the banner";
    EXPECT_EQ(UILib::UIGetStatusMessage().text, message);
    EXPECT_NE(LogManager::Project.GetLogString().find(message), std::string::npos)
        << LogManager::Project.GetLogString();
    LogManager::Project.Close();
    // A failed upload's reason takes the banner's place.
    pane->m_uploadFailure = "The upload failed";
    Frame(pane);
    EXPECT_LT(ReasonVertices(Frame(pane), &pane->m_uploadFailureRect), 4 * 20);
    pane->m_uploadFailure.clear();

    // A table whose pictures all show leaves the conversion's own message.
    AppCore::ImportSheet::CloseGuidedImport();
    RunMainJobs();
    pane = OpenDiagnosed(WriteCsv("good.csv", "name,pic\na,good.png\n"));
    ASSERT_NE(pane, nullptr);
    pane->ChangeColumnType(1, kImageType);
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    ASSERT_TRUE(Convert(pane));
    RunMainJobs();
    EXPECT_EQ(UILib::UIGetStatusMessage().text.rfind("Converted ", 0), 0u) << UILib::UIGetStatusMessage().text;
    EXPECT_EQ(pane->m_mediaNotice, "");
    EXPECT_EQ(ReasonVertices(Frame(pane)), 0);
}


// Rows that cannot be read whole (a quote that never closes, too few fields)
// are still uploaded with what could be read: before the upload, on Review
// and on Upload, the banner, the status strip and the project log say how
// many and on which lines, and going back to Preview and dropping one of
// them changes the count.
TEST_F(ImportSheetTest, RowsThatCannotBeReadWholeAreToldBeforeTheUpload)
{
    ASSERT_TRUE(LogManager::Project.Init(home.string(), "Project.txt", 'w'));
    const std::string path = WriteCsv("ragged.csv", "a,b,c\n1,2\n3,4,5,6\n\"unterminated,7,8\n");
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));
    RunMainJobs();
    const std::string told = "2 rows could not be read whole and will be uploaded with empty or cut cells (2 too few "
                             "columns, 1 type mismatch): lines 2, 4. Go back to Preview to see or drop them.";
    EXPECT_EQ(pane->m_unreadNotice, told);
    EXPECT_EQ(pane->RowCount, 3) << "no row is left out of the upload";
    std::string cell;
    ASSERT_TRUE(pane->GetCellData(1, 3, cell));
    EXPECT_EQ(cell, "6") << "a row that reads whole keeps its cells";
    Frame(pane);
    EXPECT_GE(ReasonVertices(Frame(pane), &pane->m_uploadFailureRect), 4 * 40) << "the notice beside UPLOAD";
    EXPECT_EQ(UILib::UIGetStatusMessage().text, told);
    EXPECT_NE(LogManager::Project.GetLogString().find(told), std::string::npos) << LogManager::Project.GetLogString();

    // The upload page is open: the notice stays until progress takes its place.
    pane->SetStage(Stage::Upload);
    Frame(pane);
    EXPECT_GE(ReasonVertices(Frame(pane), &pane->m_uploadFailureRect), 4 * 40) << "the notice on Upload";
    EXPECT_EQ(pane->ListenForMessage("IS_UploadTable", {"CANCEL", "_import", ""}), 2);
    ASSERT_EQ(pane->m_stage, Stage::Review);
    const std::string log = LogManager::Project.GetLogString();
    EXPECT_EQ(log.find(told), log.rfind(told)) << "Review again shows it without logging it twice\n" << log;
    LogManager::Project.Close();

    // Back to Preview: the user drops the row of line 2 and reviews again.
    pane->SetStage(Stage::Preview);
    pane->DropRows({1});
    ASSERT_TRUE(RunUntil([&] { return pane->m_diagnosticState == 2; }));
    ASSERT_TRUE(Convert(pane));
    RunMainJobs();
    EXPECT_EQ(pane->m_unreadNotice, "1 row could not be read whole and will be uploaded with empty or cut cells (1 "
                                    "too few columns, 1 type mismatch): line 4. Go back to Preview to see or drop "
                                    "them.");
    EXPECT_EQ(pane->RowCount, 2);

    // A file whose rows all read says nothing of the kind.
    AppCore::ImportSheet::CloseGuidedImport();
    RunMainJobs();
    pane = OpenDiagnosed(WriteCsv("whole.csv", NumberedCsv(5)));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Convert(pane));
    RunMainJobs();
    EXPECT_EQ(pane->m_unreadNotice, "");
    EXPECT_EQ(ReasonVertices(Frame(pane)), 0);
}

// A source wider than the import keeps (a table of a few rows and
// thousands of columns): its first columns are imported, each with its type
// box, the rows keep their first cells, and the banner, the status strip and
// the project log say what is kept and what is left out, up to the upload.
TEST_F(ImportSheetTest, ASourceWiderThanTheImportKeepsItsFirstColumnsAndSaysSo)
{
    ASSERT_TRUE(LogManager::Project.Init(home.string(), "Project.txt", 'w'));
    const uint64_t limit = AppCore::ImportSheet::kColumnLimit, wide = limit + 3;
    std::string text;
    for (uint64_t c = 0; c < wide; ++c)
        text += (c ? ",c" : "c") + std::to_string(c);
    for (int r = 1; r <= 2; ++r) {
        text += "\n";
        for (uint64_t c = 0; c < wide; ++c)
            text += (c ? "," : "") + std::to_string(r * 100000 + int(c));
    }
    const std::string path = WriteCsv("wide.csv", text + "\n");
    AppCore::ImportSheet* pane = OpenDiagnosed(path);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_loadState, 2);
    ASSERT_EQ(pane->m_diagnosticState, 2);
    EXPECT_EQ(uint64_t(pane->ColCount), limit);
    EXPECT_EQ(pane->m_importData.NbCols, limit);
    ASSERT_EQ(pane->m_importData.ColNames.size(), limit);
    EXPECT_EQ(pane->m_importData.ColNames.back(), "c" + std::to_string(limit - 1));
    EXPECT_EQ(pane->m_typeCombos.size(), limit) << "one type box a kept column";
    EXPECT_EQ(UILib::UILibCTX->comboBoxes.size(), limit);
    ASSERT_FALSE(pane->m_tiles[1].empty());
    for (const auto& row : pane->m_tiles[1])
        EXPECT_EQ(row.size(), limit) << "a row is read up to the last kept column";
    std::string cell;
    ASSERT_TRUE(pane->GetCellData(2, long(limit) - 1, cell));
    EXPECT_EQ(cell, std::to_string(200000 + limit - 1));

    const std::string told = "The file has 16387 columns: the import keeps the first 16384 (A to XFD) and leaves out "
                             "the other 3.";
    EXPECT_EQ(pane->m_columnsNotice, told);
    const auto& history = UILib::UIGetStatusMessageHistory();
    EXPECT_NE(std::find(history.begin(), history.end(), told), history.end()) << "the status strip said it";
    EXPECT_NE(LogManager::Project.GetLogString().find(told), std::string::npos) << LogManager::Project.GetLogString();
    Frame(pane);
    EXPECT_GE(ReasonVertices(Frame(pane), &pane->m_uploadFailureRect), 4 * 40) << "the notice on Preview";

    // Converted: the frame holds the kept columns, and Review says what was
    // left out beside the rows that had more fields than it keeps.
    ASSERT_TRUE(Convert(pane));
    RunMainJobs();
    EXPECT_EQ(pane->m_frad.NbCols, limit);
    ASSERT_TRUE(pane->GetCellData(1, long(limit) - 1, cell));
    EXPECT_EQ(cell, std::to_string(200000 + limit - 1));
    EXPECT_EQ(pane->ReviewNotices().rfind(told, 0), 0u) << pane->ReviewNotices();
    EXPECT_NE(pane->ReviewNotices().find("2 too many columns"), std::string::npos) << pane->ReviewNotices();
    Frame(pane);
    EXPECT_GE(ReasonVertices(Frame(pane), &pane->m_uploadFailureRect), 4 * 40) << "the notice on Review";
    LogManager::Project.Close();

    // A source of exactly as many columns as the import keeps is kept whole.
    AppCore::ImportSheet::CloseGuidedImport();
    RunMainJobs();
    std::string full;
    for (uint64_t c = 0; c < limit; ++c)
        full += (c ? "," : "") + std::to_string(c);
    pane = OpenDiagnosed(WriteCsv("full.csv", full + "\n" + full + "\n"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(uint64_t(pane->ColCount), limit);
    EXPECT_EQ(pane->m_columnsNotice, "");
    EXPECT_EQ(pane->ReviewNotices(), "");
}

} // namespace

} // namespace importsheet_test
