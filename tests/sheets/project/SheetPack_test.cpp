// Packing the open project, unpacking it beside itself and opening it again,
// the dialogs' refusals, failed jobs, and moving the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SheetRegistryFixture.h"
#include "core/system/ch_FileSystem.h"
#include "sheets/tiles/ProjectPacking.h"
#include "sheets/tiles/TileCache.h"
#include "support/FileSizeLimit.h"
#include "support/FreeMemoryScope.h"
#include "support/ZeroStreamArchive.h"

using namespace sheets_test;
using Blocks::SheetManager;
namespace fs = std::filesystem;
using tarvo::test::ReadFile;
using tarvo::test::StdoutCapture;
using tarvo::test::WriteFile;

namespace {

struct DialogServices : RecordingServices {
    using RecordingServices::RecordingServices;
    std::string SaveFileDialog(const std::string&, const std::string&, const std::string&) override { return answer; }
    std::string OpenFileDialog(const std::string&, const std::string&) override { return answer; }
    std::string answer;
};

class PackTest : public SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        sheets->SetServices(&dialogs);
        LogManager::Global.Init(root.string(), "Global.txt", 'w');
    }
    void TearDown() override
    {
        LogManager::Global.Close();
        SheetRegistryTest::TearDown();
    }
    // A saved project "Sales" beside the scratch root with a sheet of each kind.
    void MakeSales()
    {
        StdoutCapture quiet;
        const fs::path sales = root / "Sales";
        sheets->SetProjectFolder(sales, "Sales");
        sheets->CreateProjectFolders();
        sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        sheets->GenDataSheet("Frame1", "", "");
        sheets->GenDashboard();
        sheets->NewSheet(SheetManager::WorkSheet, 1, {}, "Right", -1);
        WriteFile(sheets->DataFolder() / "Frame1.cTile", "tile bytes");
        ASSERT_TRUE(sheets->SaveProject());
        // Opened like a saved project: no longer the run's temporary one.
        ASSERT_TRUE(sheets->OpenProject(sales.string(), 0));
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (auto* c : sheets->WorkSheets)
            names.push_back("W " + c->Name + " " + c->Path);
        for (auto* c : sheets->DataSheets)
            names.push_back("D " + c->Name + " " + c->Path);
        for (auto* c : sheets->ChartSheets)
            names.push_back("C " + c->Name + " " + c->Path);
        return names;
    }

    DialogServices dialogs{events};
};

TEST_F(PackTest, RoundTripBesideTheOriginal)
{
    MakeSales();
    const auto before = Names();
    const auto tabs = Saved().TabNames;
    const auto types = Saved().TabTypes;
    const int split = Saved().TabSplitIndex;
    const bool splitScreen = Saved().SplitScreen;
    ASSERT_TRUE(splitScreen);

    const fs::path archive = root / "Sales.tvo";
    Blocks::StartPacking(2);
    ASSERT_TRUE(sheets->PackProject(archive));
    EXPECT_TRUE(hub->PackDone.load());
    EXPECT_EQ(hub->PackProgress.load(), 1.0f);
    EXPECT_EQ(Blocks::PackStatusText(), "Packaging project...");
    EXPECT_NE(LogManager::Project.GetLogString().find("Packed Project: Sales to Sales.tvo"), std::string::npos);

    // Open the tabs elsewhere first so the open must bring them back.
    Saved() = {};
    Blocks::StartUnpacking();
    ASSERT_TRUE(sheets->UnPackProject(archive));
    EXPECT_EQ(Blocks::UnpackFolder(), (root / "Sales_1").string());
    EXPECT_EQ(hub->PackProgress.load(), 1.0f);
    ASSERT_TRUE(sheets->OpenUnpackedProject());
    EXPECT_EQ(sheets->ProjectPath(), root / "Sales_1");
    EXPECT_EQ(sheets->ProjectName(), "Sales_1");
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Saved().TabNames, tabs);
    EXPECT_EQ(Saved().TabTypes, types);
    EXPECT_EQ(Saved().TabSplitIndex, split);
    EXPECT_EQ(Saved().SplitScreen, splitScreen);
    EXPECT_EQ(ReadFile(root / "Sales_1" / "Sheets_Dataframe" / "Frame1.cTile"), "tile bytes");
    EXPECT_TRUE(fs::is_directory(root / "Sales" / "Settings")); // the original stays
    EXPECT_TRUE(Blocks::UnpackFolder().empty());                // opened once only
}

// Save proposes the archive a project was opened from, however it came
// (the command line, a drop, the open dialog), and no other project's.
TEST_F(PackTest, SaveProposesTheArchiveTheProjectWasOpenedFrom)
{
    MakeSales();
    const fs::path archive = root / "K.tvo";
    Blocks::StartPacking(2);
    ASSERT_TRUE(sheets->PackProject(archive));
    sheets->StartUnpackJob(archive); // the job runs inline without a pool
    ASSERT_EQ(Blocks::UnpackFolder(), (root / "K").string());
    ASSERT_TRUE(sheets->OpenUnpackedProject());
    ASSERT_EQ(sheets->ProjectPath(), root / "K");
    EXPECT_EQ(sheets->GetSaveName(true), archive.string());

    ASSERT_TRUE(sheets->OpenProject((root / "Sales").string(), 0));
    EXPECT_EQ(fs::path(sheets->GetSaveName(true)).filename().string().rfind("Package", 0), 0u)
        << sheets->GetSaveName(true);
}

// A project opened from an archive is saved into that archive: its folder
// is only where it is worked on. A save into the folder alone leaves the
// close asking; packing it back needs no dialog. Once the archive holds the
// folder whole and the project is let go, the folder goes, so the next open
// of the archive unpacks under the same name and shows the edit.
TEST_F(PackTest, AProjectOpenedFromAnArchiveIsSavedIntoItAndItsFolderGoesOnceTheArchiveHoldsIt)
{
    MakeSales();
    const fs::path archive = root / "K.tvo";
    const fs::path folder = root / "K";
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->PackProject(archive));
        sheets->StartUnpackJob(archive); // the job runs inline without a pool
        ASSERT_TRUE(sheets->OpenUnpackedProject());
    }
    ASSERT_EQ(sheets->ProjectPath(), folder);
    EXPECT_FALSE(sheets->IsTempProject());
    EXPECT_TRUE(sheets->SavedCopyIsArchive());
    EXPECT_TRUE(sheets->SavedAndUnchanged()) << "just unpacked";

    WriteFile(sheets->WorkFolder() / "Sheet1_0_0.tile", "typed");
    EXPECT_FALSE(sheets->SavedAndUnchanged()) << "a typed cell";
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->SaveProjectToDisk());
    }
    EXPECT_FALSE(sheets->SavedAndUnchanged()) << "saved into the folder, which the next open does not read";
    EXPECT_FALSE(sheets->RemoveFolderHeldByArchive()) << "the folder holds what the archive lacks";
    EXPECT_TRUE(fs::is_directory(folder));

    dialogs.answer.clear(); // a dialog would cancel the save
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->PackIntoOwnArchive());
    }
    ASSERT_TRUE(sheets->LastPackSucceeded.load());
    EXPECT_TRUE(sheets->SavedAndUnchanged()) << "packed back, nothing since";
    {
        StdoutCapture quiet;
        sheets->UnlinkProject(0);
        EXPECT_TRUE(sheets->RemoveFolderHeldByArchive());
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_NE(ReadFile(root / "Global.txt").find("Removed " + folder.string()), std::string::npos);

    {
        StdoutCapture quiet;
        sheets->StartUnpackJob(archive);
    }
    EXPECT_EQ(Blocks::UnpackFolder(), folder.string()) << "the same name again, not K_1";
    EXPECT_EQ(ReadFile(folder / "Sheets_Work" / "Sheet1_0_0.tile"), "typed");
    // Opened and closed with nothing changed, no pack is needed for it to go.
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->OpenUnpackedProject());
        sheets->UnlinkProject(0);
        EXPECT_TRUE(sheets->RemoveFolderHeldByArchive());
    }
    EXPECT_FALSE(fs::exists(folder));
}

// Opening another project lets go of one unpacked from an archive: its
// folder goes as at a close when the archive holds it whole, and stays
// when it holds an edit the archive lacks.
TEST_F(PackTest, OpeningAnotherProjectRemovesAnUnpackedFolderItsArchiveHolds)
{
    MakeSales();
    const fs::path archive = root / "K.tvo";
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->PackProject(archive));
    }
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unchanged");
        {
            StdoutCapture quiet;
            sheets->StartUnpackJob(archive);
            ASSERT_TRUE(sheets->OpenUnpackedProject());
        }
        const fs::path folder = sheets->ProjectPath();
        ASSERT_EQ(folder, root / "K");
        if (edited)
            WriteFile(sheets->WorkFolder() / "Sheet1_0_0.tile", "typed");
        {
            StdoutCapture quiet;
            ASSERT_TRUE(sheets->OpenProject((root / "Sales").string(), 0)); // the job runs inline without a pool
        }
        EXPECT_EQ(fs::exists(folder), edited);
        fs::remove_all(folder);
    }
}

// The folder stays whenever it may hold something its archive does not, or
// is no folder this run made: each way of that, from the same unpacked
// project, leaves the folder after the project is let go.
TEST_F(PackTest, AWorkingFolderStaysWhenItsArchiveMayLackAnyOfIt)
{
    MakeSales();
    const fs::path archive = root / "K.tvo";
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->PackProject(archive));
    }
    const fs::path big = fs::path("Sheets_Work") / "Big_0_0.tile";
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> change;
    };
    const Case cases[] = {
        {"a typed cell", [](const fs::path& f) { WriteFile(f / "Sheets_Work" / "Sheet1_0_0.tile", "typed"); }},
        {"a file of the user's put there", [](const fs::path& f) { WriteFile(f / "notes.txt", "mine"); }},
        {"the archive replaced by another program", [&](const fs::path&) {
             WriteFile(root / "other.tvo", ReadFile(archive));
             fs::rename(root / "other.tvo", archive);
         }},
        {"the archive gone", [&](const fs::path&) { fs::rename(archive, root / "away.tvo"); }},
        {"a pack back refused", [&](const fs::path& f) {
             WriteFile(f / big, "");
             fs::resize_file(f / big, Blocks::kMaxProjectTileBytes + 1);
             StdoutCapture quiet;
             ASSERT_TRUE(sheets->PackIntoOwnArchive());
             ASSERT_FALSE(sheets->LastPackSucceeded.load());
             fs::remove(f / big);
         }},
        {"the folder opened as a folder", [&](const fs::path& f) {
             StdoutCapture quiet;
             ASSERT_TRUE(sheets->OpenProject(f.string(), 0));
             EXPECT_FALSE(sheets->SavedCopyIsArchive());
             EXPECT_FALSE(sheets->PackIntoOwnArchive()) << "its saves go into the folder";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            StdoutCapture quiet;
            sheets->StartUnpackJob(archive);
            ASSERT_TRUE(sheets->OpenUnpackedProject());
        }
        const fs::path folder = sheets->ProjectPath();
        ASSERT_TRUE(sheets->SavedCopyIsArchive());
        c.change(folder);
        {
            StdoutCapture quiet;
            sheets->UnlinkProject(0);
            EXPECT_FALSE(sheets->RemoveFolderHeldByArchive());
        }
        EXPECT_TRUE(fs::is_regular_file(folder / "Settings" / "Settings.ptvo"));
        if (fs::exists(root / "away.tvo"))
            fs::rename(root / "away.tvo", archive);
        {
            StdoutCapture quiet;
            ASSERT_TRUE(sheets->OpenProject((root / "Sales").string(), 0)) << "the next case starts from Sales";
        }
        fs::remove_all(folder);
    }
    // The saved project itself, packed into an archive: its folder is the user's.
    {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->PackProject(archive));
        EXPECT_FALSE(sheets->SavedCopyIsArchive());
        sheets->UnlinkProject(0);
        EXPECT_FALSE(sheets->RemoveFolderHeldByArchive());
    }
    EXPECT_TRUE(fs::is_directory(root / "Sales" / "Settings"));
}

// The run's temporary project in the temporary folder, packed whole into an
// archive: a clean close takes it away with its lock file; edited since, or
// never packed, it stays.
TEST_F(PackTest, TheTemporaryProjectGoesAtACleanCloseOnceAnArchiveHoldsIt)
{
    for (const bool editedSince : {false, true}) {
        SCOPED_TRACE(editedSince ? "edited after the pack" : "packed, nothing since");
        {
            StdoutCapture quiet;
            sheets->MakeBlankProject();
            sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        }
        const fs::path folder = sheets->ProjectPath();
        ASSERT_TRUE(sheets->IsTempProject());
        ASSERT_EQ(folder.filename().string().rfind("tvo_", 0), 0u);
        ASSERT_TRUE(fs::exists(Blocks::TempProjectLock::LockPath(folder)));
        EXPECT_FALSE(sheets->RemoveFolderHeldByArchive()) << "never packed";
        dialogs.answer = (root / "New.tvo").string();
        {
            StdoutCapture quiet;
            ASSERT_TRUE(sheets->PackProjectUI());
        }
        ASSERT_TRUE(sheets->LastPackSucceeded.load());
        if (editedSince)
            WriteFile(sheets->WorkFolder() / "Sheet1_0_0.tile", "typed");
        {
            StdoutCapture quiet;
            sheets->UnlinkProject(0);
            EXPECT_EQ(sheets->RemoveFolderHeldByArchive(), !editedSince);
        }
        EXPECT_EQ(fs::exists(folder), editedSince);
        EXPECT_EQ(fs::exists(Blocks::TempProjectLock::LockPath(folder)), editedSince);
        if (editedSince)
            fs::remove_all(folder);
    }
}

// The window's title names the run's temporary project as it is saved,
// whichever way saved it, and as opening what was saved names it again; a
// save that fails leaves it unsaved.
TEST_F(PackTest, TheWindowTitleFollowsTheNameTheProjectIsSavedBy)
{
    struct Case {
        const char* way;
        std::function<bool()> save;
        const char* saved; // the title's name once saved, "" while unsaved
        fs::path reopen;   // what opens the saved copy again
    };
    const Case cases[] = {
        {"File Save packs it", [&] {
             dialogs.answer = (root / "Day.tvo").string();
             return sheets->PackProjectUI();
         }, "Day", root / "Day.tvo"},
        {"the close question's Save", [&] {
             dialogs.answer = (root / "Week.tvo").string();
             return sheets->PackIntoOwnArchive() || sheets->PackProjectUI();
         }, "Week", root / "Week.tvo"},
        {"Save Project As", [&] {
             dialogs.dialogAnswer = (root / "Ledger").string();
             return sheets->SaveProjectUI();
         }, "Ledger", root / "Ledger"},
        {"a pack that fails", [&] { return sheets->PackProject(root / "missing" / "Lost.tvo"); }, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        {
            StdoutCapture quiet;
            sheets->MakeBlankProject();
            sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        }
        ASSERT_TRUE(sheets->IsTempProject());
        const std::string unsaved = "Tarvo - " + sheets->ProjectName() + " (unsaved project)";
        EXPECT_EQ(sheets->WindowTitle(), unsaved);
        bool saved = false;
        {
            StdoutCapture quiet;
            saved = c.save();
        }
        const std::string expected = *c.saved ? std::string("Tarvo - ") + c.saved : unsaved;
        EXPECT_EQ(saved, *c.saved != '\0');
        EXPECT_EQ(sheets->WindowTitle(), expected);
        if (saved)
            EXPECT_EQ(sheets->ShownWindowTitle(), expected) << "the window is told";
        if (c.reopen.empty())
            continue;
        // A pack that fails later leaves the name the last one gave.
        {
            StdoutCapture quiet;
            EXPECT_FALSE(sheets->PackProject(root / "missing" / "Lost.tvo"));
        }
        EXPECT_EQ(sheets->WindowTitle(), expected);
        {
            StdoutCapture quiet;
            if (c.reopen.extension() == ".tvo") {
                sheets->StartUnpackJob(c.reopen); // the job runs inline without a pool
                ASSERT_TRUE(sheets->OpenUnpackedProject());
            } else {
                ASSERT_TRUE(sheets->OpenProject(c.reopen.string(), 0));
            }
        }
        EXPECT_EQ(sheets->WindowTitle(), expected) << "as the saved copy opens";
        EXPECT_EQ(sheets->ShownWindowTitle(), expected);
    }
}

TEST_F(PackTest, PackingTotalCountsSheetsAndPanes)
{
    MakeSales();
    // 2 worksheets, 1 data sheet, 1 dashboard and the panes the layouts hold.
    Frame();
    const size_t panes = layouts.GetPaneTrees().GetAllTUIVector().size();
    dialogs.answer = (root / "Out.tvo").string();
    ASSERT_TRUE(sheets->PackProjectUI());
    EXPECT_EQ(hub->PackTotal.load(), 2 + panes + 4 + 5);
    EXPECT_TRUE(fs::is_regular_file(root / "Out.tvo"));
    EXPECT_EQ(sheets->GetSaveName(true), (root / "Out.tvo").string());
    EXPECT_NE(std::find(events.begin(), events.end(), "SetFocus 29 PopUp_PackingProject"), events.end());
}

TEST_F(PackTest, DialogAnswersThatStartNothing)
{
    MakeSales();
    const std::string answers[] = {"", (root / "Out.TVO").string(), (root / "Out.zip").string(),
                                   (root / "missing" / "Out.tvo").string()};
    for (const std::string& answer : answers) {
        dialogs.answer = answer;
        events.clear();
        EXPECT_FALSE(sheets->PackProjectUI()) << answer;
        EXPECT_FALSE(sheets->UnpackProjectUI()) << answer;
        EXPECT_TRUE(events.empty()) << answer;
    }
    EXPECT_FALSE(fs::exists(root / "Out.TVO"));
}

TEST_F(PackTest, FailedJobsSaySoAndOpenNothing)
{
    MakeSales();
    StdoutCapture quiet;
    Blocks::StartPacking(3);
    EXPECT_FALSE(sheets->PackProject(root / "missing" / "Out.tvo"));
    EXPECT_TRUE(hub->PackDone.load());
    EXPECT_EQ(Blocks::PackStatusText(), "Failed to pack project: Sales to Out.tvo: No such file or directory");
    EXPECT_LT(hub->PackProgress.load(), 1.0f);

    const fs::path broken = WriteFile(root / "Broken.tvo", "PK not really an archive");
    Blocks::SetUnpackFolder((root / "Sales").string());
    dialogs.answer = broken.string();
    ASSERT_TRUE(sheets->UnpackProjectUI()); // the job runs inline without a pool
    EXPECT_TRUE(hub->PackDone.load());
    EXPECT_TRUE(Blocks::UnpackFolder().empty());
    EXPECT_EQ(Blocks::PackStatusText(), "Failed to unpack project: Broken.tvo: damaged archive (Not a zip archive)");
    EXPECT_FALSE(fs::exists(root / "Broken")) << "no half-made folder is left";
    EXPECT_NE(std::find(events.begin(), events.end(), "SetFocus 28 PopUp_GenericError"), events.end())
        << "the open's error pop-up says it";
    EXPECT_FALSE(sheets->OpenUnpackedProject());
    EXPECT_EQ(sheets->ProjectPath(), root / "Sales");
}

// A tile entry is bounded by what a tile can hold: a bomb of zeros with
// honest sizes one byte past it is refused by name as a damaged archive with
// nothing written beside it, while the same zeros in a dataframe entry, which
// has no bound of its own, unpack.
TEST_F(PackTest, ATileEntryLargerThanATileCanBeIsADamagedArchive)
{
    struct Case {
        const char* archive;
        std::string entry;
        bool unpacked;
        std::string status;
    };
    const std::string bytes = std::to_string(Blocks::kMaxTileBytes + 1);
    const Case cases[] = {
        {"Bomb.tvo", "Sheets_Work/Sheet1_0_0.tile", false,
         "Failed to unpack project: Bomb.tvo: damaged archive (the entry Sheets_Work/Sheet1_0_0.tile declares " +
             bytes + " bytes, more than the " + std::to_string(Blocks::kMaxTileBytes) + " it can hold)"},
        {"Frame.tvo", "Sheets_Dataframe/D.cTile", true, "Frame.tvo"},
    };
    for (const Case& c : cases) {
        const fs::path archive = root / c.archive;
        ASSERT_TRUE(tarvo::test::WriteZeroStreamArchive(archive.string(), c.entry, Blocks::kMaxTileBytes + 1));
        ASSERT_LT(fs::file_size(archive), 1u << 20) << "a bomb, not its bytes";
        bool unpacked = false;
        {
            StdoutCapture quiet;
            unpacked = sheets->UnPackProject(archive);
        }
        EXPECT_EQ(unpacked, c.unpacked) << c.archive;
        EXPECT_EQ(Blocks::PackStatusText(), c.status);
        const fs::path beside = root / fs::path(c.archive).stem();
        if (c.unpacked) {
            EXPECT_EQ(fs::file_size(beside / c.entry), Blocks::kMaxTileBytes + 1);
            fs::remove_all(beside);
        } else {
            EXPECT_FALSE(fs::exists(beside)) << "nothing is written beside the archive";
        }
    }
}

// The tiles of an archive together, each within what a tile can hold: the
// open evaluates every worksheet and so holds every tile, so four tiles of
// 255 MiB of zeros (a few megabytes on the disk) or sixteen are refused by name
// before a byte is unpacked, as are tiles that fit that bound but not the
// memory that is free; the same small tiles open while memory allows.
TEST_F(PackTest, AnArchiveIsBoundedByWhatItsTilesHoldTogether)
{
    MakeSales();
    const fs::path sales = sheets->ProjectPath();
    const fs::path packed = root / "Packed.tvo";
    ASSERT_TRUE(sheets->PackProject(packed));
    const auto tiles = [](int count) {
        std::vector<std::string> names;
        for (int k = 0; k < count; ++k)
            names.push_back("Sheets_Work/Big_" + std::to_string(k % 4) + "_" + std::to_string(k / 4) + ".tile");
        return names;
    };
    constexpr uint64_t kMiB = 1 << 20;
    const std::string most = std::to_string(Blocks::kMaxProjectTileBytes);
    struct Case {
        const char* archive;
        int tiles;
        uint64_t eachBytes;
        uint64_t freeMemory; // 0: the machine's own
        std::string status;
    };
    const Case cases[] = {
        {"Four.tvo", 4, 255 * kMiB, 0,
         "Failed to unpack project: Four.tvo: The archive's tiles declare " + std::to_string(4 * 255 * kMiB) +
             " bytes together, more than the " + most + " a project's tiles can hold"},
        {"Sixteen.tvo", 16, 255 * kMiB, 0,
         "Failed to unpack project: Sixteen.tvo: The archive's tiles declare " + std::to_string(16 * 255 * kMiB) +
             " bytes together, more than the " + most + " a project's tiles can hold"},
        {"Tight.tvo", 2, 3 * kMiB, 4 * kMiB,
         "Failed to unpack project: Tight.tvo: Not enough memory to open the archive's tiles: needs 6 MB, 4 MB free"},
        {"Roomy.tvo", 2, 3 * kMiB, 0, "Roomy.tvo"},
    };
    for (const Case& c : cases) {
        const fs::path archive = root / c.archive;
        fs::copy_file(packed, archive, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(tarvo::test::AddZeroStreamEntries(archive.string(), tiles(c.tiles), c.eachBytes, false, 1))
            << c.archive;
        ASSERT_LT(fs::file_size(archive), 32u << 20) << c.archive << ": a bomb, not its bytes";
        bool unpacked = false;
        {
            StdoutCapture quiet;
            std::optional<tarvo::test::FreeMemoryScope> memory;
            if (c.freeMemory != 0)
                memory.emplace(c.freeMemory);
            unpacked = sheets->UnPackProject(archive);
        }
        const fs::path beside = root / archive.stem();
        const bool refused = c.status.rfind("Failed", 0) == 0;
        EXPECT_EQ(unpacked, !refused) << c.archive;
        EXPECT_EQ(Blocks::PackStatusText(), c.status);
        if (refused) {
            EXPECT_FALSE(fs::exists(beside)) << c.archive << ": nothing is written beside the archive";
            EXPECT_EQ(sheets->ProjectPath(), sales) << c.archive << ": the open project stays";
        } else {
            EXPECT_EQ(fs::file_size(beside / "Sheets_Work" / "Big_1_0.tile"), c.eachBytes) << c.archive;
            fs::remove_all(beside);
        }
    }
}

// Closing a project asks nothing once it was saved whole and nothing changed
// since: the run's temporary project packed into its archive, a saved one
// saved into its folder. An edit on the disk or in memory, a vanished
// archive, or no save yet puts the question back, and saving again takes it
// away. The look at what a save would write now replaces no file and leaves
// none of its own.
// The pack writes no archive its open would refuse: a project whose tiles
// hold more together than an archive's tiles may declare (sparse files here,
// nothing on the disk) is not packed, says why with the open's bound, and
// leaves its folder and the archive an earlier save wrote as they were; once
// its tiles fit again it packs. The temporary project (which a quit's Save
// packs) and a saved one alike.
TEST_F(PackTest, AProjectWhoseTilesPassTheArchiveBoundIsNotPacked)
{
    constexpr uint64_t kEach = uint64_t{300} << 20;
    struct Kind {
        const char* what;
        bool temporary;
    };
    const Kind kinds[] = {{"the temporary project", true}, {"a saved project", false}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        if (!kind.temporary)
            MakeSales();
        ASSERT_EQ(sheets->IsTempProject(), kind.temporary);
        const fs::path earlier = root / "Earlier.tvo";
        const fs::path fresh = root / "Fresh.tvo";
        {
            StdoutCapture quiet;
            ASSERT_TRUE(sheets->PackProject(earlier));
        }
        const std::string earlierBytes = ReadFile(earlier);
        const fs::path folder = sheets->ProjectPath();
        const fs::path big[] = {sheets->WorkFolder() / "Big_0_0.tile", sheets->WorkFolder() / "Big_1_0.tile"};
        for (const fs::path& tile : big) {
            WriteFile(tile, "");
            fs::resize_file(tile, kEach);
        }
        const std::string name = sheets->ProjectName();
        for (const fs::path& target : {earlier, fresh}) {
            dialogs.answer = target.string();
            {
                StdoutCapture quiet;
                ASSERT_TRUE(sheets->PackProjectUI()); // the job runs inline without a pool
            }
            EXPECT_TRUE(hub->PackDone.load());
            EXPECT_FALSE(sheets->LastPackSucceeded.load()) << target;
            EXPECT_EQ(Blocks::PackStatusText(),
                      "Failed to pack project: " + name + " to " + target.filename().string() +
                          ": The project's tiles hold " + std::to_string(2 * kEach) +
                          " bytes together, more than the " + std::to_string(Blocks::kMaxProjectTileBytes) +
                          " a project's tiles can hold; save it as a project folder instead (Save Project As)");
        }
        EXPECT_EQ(ReadFile(earlier), earlierBytes) << "the earlier archive is untouched";
        EXPECT_FALSE(fs::exists(fresh)) << "no archive is begun";
        EXPECT_EQ(sheets->ProjectPath(), folder);
        EXPECT_EQ(sheets->IsTempProject(), kind.temporary);
        for (const fs::path& tile : big)
            EXPECT_EQ(fs::file_size(tile), kEach) << "the working folder stays whole";
        // The temporary folder is the only copy, so a close still asks; a
        // saved project's folder was saved in place before the refusal.
        EXPECT_EQ(sheets->SavedAndUnchanged(), !kind.temporary);

        fs::remove(big[1]);
        fs::resize_file(big[0], 1 << 20);
        {
            StdoutCapture quiet;
            ASSERT_TRUE(sheets->PackProject(fresh));
        }
        EXPECT_TRUE(sheets->LastPackSucceeded.load());
        EXPECT_TRUE(fs::is_regular_file(fresh));
        fs::remove(big[0]);
        fs::remove(fresh);
        fs::remove(earlier);
    }
}

TEST_F(PackTest, AProjectSavedAndUnchangedSinceNeedsNoQuestion)
{
    dialogs.answer = (root / "Out.tvo").string();
    const auto pack = [&] {
        bool started = false;
        {
            StdoutCapture quiet;
            started = sheets->PackProjectUI();
        }
        ASSERT_TRUE(started);
        ASSERT_TRUE(sheets->LastPackSucceeded.load());
    };
    const auto saveInPlace = [&] {
        StdoutCapture quiet;
        ASSERT_TRUE(sheets->SaveProjectToDisk());
    };
    struct Kind {
        const char* what;
        bool temporary;
        std::function<void()> save;
    };
    const Kind kinds[] = {
        {"the temporary project", true, pack},
        {"a saved project", false, saveInPlace},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        if (!kind.temporary)
            MakeSales();
        ASSERT_EQ(sheets->IsTempProject(), kind.temporary);
        // The saved project has its Sheet1 already.
        ASSERT_FALSE(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, kind.temporary ? "Sheet1" : "Added", -1).empty());
        EXPECT_FALSE(sheets->SavedAndUnchanged()) << "not saved since the sheet was added";
        kind.save();
        EXPECT_TRUE(sheets->SavedAndUnchanged()) << "saved, nothing since";
        EXPECT_TRUE(sheets->SavedAndUnchanged()) << "asking again finds the same";

        std::vector<std::pair<const char*, std::function<void()>>> changes = {
            // The worksheet's store writes a typed cell's tile at once.
            {"a typed cell", [&] { WriteFile(sheets->WorkFolder() / "Sheet1_0_0.tile", "typed"); }},
            {"the cell typed again", [&] { WriteFile(sheets->WorkFolder() / "Sheet1_0_0.tile", "TYPED"); }},
            {"a new sheet, in memory only", [&] {
                 const std::string name = std::string("New") + std::to_string(sheets->WorkSheets.size());
                 sheets->NewSheet(SheetManager::WorkSheet, 0, {}, name, -1);
             }},
        };
        if (kind.temporary)
            changes.emplace_back("the archive removed", [&] { fs::remove(root / "Out.tvo"); });
        for (const auto& [what, change] : changes) {
            change();
            const std::string settings = ReadFile(sheets->SettingsFile());
            EXPECT_FALSE(sheets->SavedAndUnchanged()) << what;
            EXPECT_EQ(ReadFile(sheets->SettingsFile()), settings) << what << ": nothing was replaced";
            EXPECT_FALSE(fs::exists(sheets->SettingsFile().string() + ".tmp")) << what;
            kind.save();
            EXPECT_TRUE(sheets->SavedAndUnchanged()) << what << ", saved again";
        }
    }
}

TEST_F(PackTest, AProjectOpenedFromItsFolderAndUnchangedNeedsNoQuestion)
{
    // Saved in an earlier run: this run only opens it, in either way.
    MakeSales();
    const fs::path sales = sheets->ProjectPath();
    const fs::path other = root / "Other";
    {
        StdoutCapture quiet;
        sheets->SetProjectFolder(other, "Other");
        sheets->CreateProjectFolders();
        ASSERT_TRUE(sheets->SaveProject());
    }
    struct Way {
        const char* what;
        std::function<bool(const fs::path&)> open;
    };
    const Way ways[] = {
        {"opened at once", [&](const fs::path& folder) { return sheets->OpenProject(folder.string(), 0); }},
        {"opened behind the pop-up", [&](const fs::path& folder) {
             return sheets->StartOpenProject(folder.string(), 0) && !sheets->OpenInProgress();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        {
            StdoutCapture quiet;
            ASSERT_TRUE(way.open(other));
            ASSERT_TRUE(way.open(sales));
        }
        ASSERT_EQ(sheets->ProjectPath(), sales);
        EXPECT_TRUE(sheets->SavedAndUnchanged()) << "nothing changed since it was opened";
        WriteFile(sheets->WorkFolder() / "Sheet1_0_0.tile", "typed");
        EXPECT_FALSE(sheets->SavedAndUnchanged()) << "a typed cell";
        fs::remove(sheets->WorkFolder() / "Sheet1_0_0.tile");
    }
}

TEST_F(PackTest, DroppedArchiveIsUnpackedBehindItsPopUp)
{
    MakeSales();
    const fs::path archive = root / "Sales.tvo";
    ASSERT_TRUE(sheets->PackProject(archive));
    events.clear();
    sheets->ImportFromPath(archive.string());
    EXPECT_NE(std::find(events.begin(), events.end(), "SetFocus 31 PopUp_UnPackProject"), events.end());
    EXPECT_EQ(Blocks::UnpackFolder(), (root / "Sales_1").string());
    ASSERT_TRUE(sheets->OpenUnpackedProject());
    EXPECT_EQ(sheets->ProjectPath(), root / "Sales_1");
}

TEST_F(PackTest, MovingCopiesASavedProjectAndMovesTheTemporaryOne)
{
    struct Case {
        const char* what;
        bool temporary;
        bool largeFiles;
        bool oldStays;
    };
    const Case cases[] = {
        {"temporary project is moved", true, false, false}, // first: the run starts in one
        {"saved project is copied", false, false, true},
        {"large-file mode moves", false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path from = root / ("From" + std::to_string(n));
        const fs::path to = root / ("To" + std::to_string(n++));
        {
            StdoutCapture quiet;
            if (c.temporary) {
                sheets->MakeBlankProject();
            } else {
                sheets->SetProjectFolder(from, from.filename().string());
                sheets->CreateProjectFolders();
                ASSERT_TRUE(sheets->SaveProject());
                ASSERT_TRUE(sheets->OpenProject(from.string(), 0)); // no longer temporary
            }
        }
        const fs::path old = sheets->ProjectPath();
        sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "S" + std::to_string(n), -1);
        hub->LargeFileSaveMode = c.largeFiles;
        bool moved = false;
        {
            StdoutCapture quiet;
            moved = sheets->MoveProject(to.string());
        }
        EXPECT_TRUE(moved) << c.what;
        EXPECT_EQ(sheets->ProjectPath(), to) << c.what;
        EXPECT_FALSE(sheets->IsTempProject()) << c.what;
        EXPECT_EQ(fs::exists(old), c.oldStays) << c.what;
        ASSERT_FALSE(sheets->WorkSheets.empty()) << c.what; // the sheet made before moving is saved along
        EXPECT_EQ(sheets->WorkSheets.back()->Name, "S" + std::to_string(n)) << c.what;
        EXPECT_TRUE(fs::is_regular_file(to / "Settings" / "Settings.ptvo")) << c.what;
    }
    hub->LargeFileSaveMode = false;
}

TEST_F(PackTest, MovingToAnUnusableFolderOnlySaves)
{
    MakeSales();
    const fs::path file = WriteFile(root / "plain.txt", "x");
    const std::string targets[] = {"", (root / "Sales").string(), file.string(), (root / "no" / "where").string()};
    for (const std::string& target : targets) {
        StdoutCapture quiet;
        EXPECT_FALSE(sheets->MoveProject(target)) << target;
        EXPECT_EQ(sheets->ProjectPath(), root / "Sales") << target;
    }
    EXPECT_EQ(ReadFile(file), "x");
}

// A copy of the project that the disk has no room for: the move fails, the
// half-made copy is taken away, and the project stays open where it was.
TEST_F(PackTest, AMoveOnAFullDiskLeavesNoHalfCopy)
{
    MakeSales();
    const fs::path target = root / "Copy";
    bool moved = true;
    {
        StdoutCapture quiet;
        const tarvo::test::FileSizeLimit full(16);
        moved = sheets->MoveProject(target.string());
    }
    EXPECT_FALSE(moved);
    EXPECT_FALSE(fs::exists(target)) << "no half-made copy is left";
    EXPECT_EQ(sheets->ProjectPath(), root / "Sales");
    EXPECT_TRUE(fs::is_regular_file(root / "Sales" / "Settings" / "Settings.ptvo"));
}

} // namespace
