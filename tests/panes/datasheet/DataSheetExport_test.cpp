// The toolbar's CSV export of a data sheet: the save dialog (answered by a
// script) starts in the documents folder, then where the last export went;
// a cancel or a busy sheet writes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "interaction/layer/Block_NFD.h"
#include "panes/chrome/ChromeFixture.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FileSizeLimit.h"
#include "support/Patience.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"

namespace {

namespace fs = std::filesystem;

std::string exportDataFolder;
FradHubFields ExportHub()
{
    FradHubFields f;
    f.DataframeFolder = exportDataFolder;
    f.MappedFiles = false;
    return f;
}

class DataSheetExportTest : public panes_test::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        project = tarvo::test::ScratchDir("export-project");
        sheets->SetProjectFolder(project, "Export");
        sheets->CreateProjectFolders();
        exportDataFolder = sheets->DataFolder().string();
        FradSeams::SetHubReader(&ExportHub);
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Sales", -1), "Sales");
        tarvo::test::FradTestTable table;
        table.Columns = {{"N", TypeInt, {"3", "1", "2"}, "", 0}};
        const FradSource s = table.Write(sheets->DataFolder(), "Sales");
        Blocks::DataSConfig* config = sheets->GetDSheetP("Sales");
        config->NbCols = s.NbCols;
        config->NbRows = s.NbRows;
        config->ColNames = s.ColNames;
        config->ColTypes = s.ColTypes;
        config->ColSizes = s.ColSizes;
        config->ColFormat = s.ColFormat;
        pane = AppCore::DataSheet::GetDataSheetPtr("Sales", true);
        ASSERT_NE(pane, nullptr);
        pane->ProcessReconnect(false);
        Blocks::SetScriptedFileDialog([this](const Blocks::FileDialogRequest& r) -> std::optional<std::string> {
            asked.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        Blocks::SetScriptedFileDialog(nullptr);
        FradSeams::SetHubReader(nullptr);
        ChromeTest::TearDown();
    }
    // Runs the main-thread jobs until the export has ended.
    bool WaitIdle()
    {
        return tarvo::test::PollUntil([this] { return pane->JobStatus.load() == 0; },
                                      [this] { pool->ExecMainQueue(); }, std::chrono::milliseconds(10));
    }

    fs::path project;
    AppCore::DataSheet* pane = nullptr;
    std::vector<Blocks::FileDialogRequest> asked;
    std::optional<std::string> answer;
};

TEST_F(DataSheetExportTest, TheSaveDialogChoosesTheFileAndRemembersItsFolder)
{
    const fs::path out = tarvo::test::ScratchDir("export-out");
    answer = (out / "first").string();
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::ExportToCsv("Sales");
        ASSERT_TRUE(WaitIdle());
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, Blocks::FileDialogKind::SaveFile);
    EXPECT_EQ(asked[0].Filter, "csv");
    EXPECT_EQ(asked[0].Name, "Sales.csv") << "the sheet's name is proposed, not the folder's";
    EXPECT_EQ(fs::path(asked[0].Folder), fs::path(std::getenv("HOME")) / "Documents") << "first in the documents folder";
    EXPECT_EQ(tarvo::test::ReadFile((out / "first.csv").string()), "N\n3\n1\n2\n") << "\".csv\" appended";
    // Dark text on the status strip's green, as the strip's other messages.
    const UILib::UIStatusMessage status = UILib::UIGetStatusMessage();
    EXPECT_EQ(status.text.rfind("Export completed in ", 0), 0u) << status.text;
    EXPECT_EQ(status.textColor, 0x000000);
    EXPECT_EQ(status.backgroundColor, 0x29DDAB);

    const fs::path other = tarvo::test::ScratchDir("export-other");
    answer = (other / "second.csv").string();
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::ExportToCsv("Sales");
        ASSERT_TRUE(WaitIdle());
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(fs::path(asked[1].Folder), out) << "then where the last export went";
    EXPECT_TRUE(fs::exists(other / "second.csv"));

    answer = (other / "third.txt").string();
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::ExportToCsv("Sales");
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_EQ(tarvo::test::ReadFile((other / "third.txt").string()), "N\n3\n1\n2\n") << "another extension is kept";
    EXPECT_FALSE(fs::exists(other / "third.txt.csv"));

    answer = std::nullopt;
    AppCore::DataSheet::ExportToCsv("Sales");
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(pane->JobStatus.load(), 0) << "a cancel starts nothing";
    EXPECT_EQ(fs::path(asked[3].Folder), other);

    pane->JobStatus = 4;
    AppCore::DataSheet::ExportToCsv("Sales");
    EXPECT_EQ(asked.size(), 4u) << "a busy sheet asks for no file";
    pane->JobStatus = 0;
    AppCore::DataSheet::ExportToCsv("Nowhere");
    EXPECT_EQ(asked.size(), 4u) << "nor does a sheet that does not exist";
}

// The folder an export remembers is its program's: the next program in the
// same process asks in the documents folder again.
TEST_F(DataSheetExportTest, TheNextProgramAsksInTheDocumentsFolderAgain)
{
    answer = (tarvo::test::ScratchDir("export-kept") / "kept").string();
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::ExportToCsv("Sales");
        ASSERT_TRUE(WaitIdle());
    }
    ASSERT_EQ(asked.size(), 1u);
    // Its hub, sheets and panes made anew, as a new program makes them.
    TearDown();
    asked.clear();
    SetUp();
    answer = std::nullopt;
    AppCore::DataSheet::ExportToCsv("Sales");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(fs::path(asked[0].Folder), fs::path(std::getenv("HOME")) / "Documents");
}

// A failed export says so on the status strip, which cuts a long line at
// its end, and whole with the system's reason in the error pop-up, as a
// failed pack does: a file that cannot be made, and a disk that fills.
TEST_F(DataSheetExportTest, AFailedExportIsReportedOnTheStripAndWholeInTheErrorPopUp)
{
    const fs::path missing = tarvo::test::ScratchDir("export-missing") / "no-such-folder" / "out";
    const fs::path full = tarvo::test::ScratchDir("export-full-disk") / "out";
    struct Case {
        const char* what;
        fs::path target;
        uint64_t fileLimit; // 0: none
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no folder", missing, 0,
         "Export failed: cannot create " + missing.string() + ".csv: " + std::strerror(ENOENT)},
        {"disk full", full, 2, "Export failed: cannot write " + full.string() + ".csv: " + std::strerror(EFBIG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub->ErrorTitle.clear();
        hub->ErrorText.clear();
        answer = c.target.string();
        {
            tarvo::test::StdoutCapture quiet;
            std::optional<tarvo::test::FileSizeLimit> limit;
            if (c.fileLimit)
                limit.emplace(c.fileLimit);
            AppCore::DataSheet::ExportToCsv("Sales");
            ASSERT_TRUE(WaitIdle());
        }
        const UILib::UIStatusMessage status = UILib::UIGetStatusMessage();
        EXPECT_EQ(status.text, c.reason);
        EXPECT_EQ(status.backgroundColor, 0xE0605A);
        EXPECT_EQ(hub->ErrorTitle, "Export CSV");
        EXPECT_EQ(hub->ErrorText, c.reason);
        ASSERT_NE(Blocks::FM(), nullptr);
        EXPECT_TRUE(Blocks::FM()->HasFocus(28, "PopUp_GenericError")) << "the error pop-up is up";
        EXPECT_FALSE(fs::exists(c.target.string() + ".csv"));
        EXPECT_EQ(pane->JobStatus.load(), 0) << "the sheet is free for the next export";
        if (Blocks::FocusManager* focus = Blocks::FM())
            focus->RevertFocus();
    }
}

// Deleting the sheet while its export runs: the export still ends and
// reports, and its pane lives until then (a freed pane would be written to
// by the export's end on the main thread).
TEST_F(DataSheetExportTest, ASheetDeletedDuringItsExportKeepsItsPaneUntilTheExportEnds)
{
    const fs::path out = tarvo::test::ScratchDir("export-deleted");
    answer = (out / "gone").string();
    int reports = 0;
    AppCore::DataSheet::links.exportDone = [&](bool, const std::string&, const std::string&) { ++reports; };
    AppCore::PaneTreeManager& trees = pm->layoutManager.GetPaneTrees();
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::DataSheet::ExportToCsv("Sales");
        ASSERT_TRUE(pane->HasRunningJob());
        sheets->DeleteSheet("Sales", false);
        EXPECT_EQ(AppCore::DataSheet::GetDataSheetPtr("Sales", false), nullptr);
        EXPECT_EQ(trees.RetiredCount(), 1u) << "the export's end has not run yet";
        tarvo::test::PollUntil([&] { return trees.RetiredCount() == 0; },
                               [&] {
                                   pool->ExecMainQueue();
                                   trees.ReleaseRetired();
                               },
                               std::chrono::milliseconds(10));
    }
    AppCore::DataSheet::links = AppCore::StandInDataSheetLinks();
    EXPECT_EQ(trees.RetiredCount(), 0u) << "the pane goes once its export has ended";
    EXPECT_EQ(reports, 1);
}

} // namespace
