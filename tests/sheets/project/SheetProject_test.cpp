// The sheet registry's project: folders and paths, saving "Settings.ptvo"
// (golden, atomic), copying, deleting and renaming sheets with their files
// and every other holder of the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SheetRegistryFixture.h"
#include "core/basics/JsonReader.h"
#include "core/system/ch_FileSystem.h"
#include "data/values/ByteStream.h"

using namespace sheets_test;
using Blocks::SheetManager;
namespace fs = std::filesystem;

namespace {

// The events from the first one starting with `first`, in order, that start
// with any of the given prefixes.
Events Filter(const Events& events, const std::vector<std::string>& prefixes)
{
    // Events form the outer loop, so the result follows the order in which things happened,
    // whatever the order of the prefixes. An empty result means that none of the prefixes
    // occurred.
    Events kept;
    for (const std::string& e : events)
        for (const std::string& p : prefixes)
            if (e.rfind(p, 0) == 0) {
                kept.push_back(e);
                // Leaves the prefix loop after the first match, so an event that fits two prefixes
                // is still kept once.
                break;
            }
    return kept;
}

// Reads the file from disk rather than the registry's memory, so a comparison shows what the last
// successful save wrote and not what a save would write now.
std::string SettingsText(SheetManager* sheets) { return tarvo::test::ReadFile(sheets->SettingsFile()); }

// ---- Folders and paths ----

TEST_F(SheetRegistryTest, ProjectFolderLayout)
{
    // The test body makes no folder and saves nothing, so all five have to exist once the fixture
    // has set up its project.
    for (const char* sub : {"Settings", "Sheets_Work", "Sheets_Dataframe", "Sheets_Chart", "Sheets_Dataframe/temp"})
        EXPECT_TRUE(fs::is_directory(root / "Proj" / sub)) << sub;
    EXPECT_EQ(hub->ProjectTempFolder, root / "Proj" / "Sheets_Dataframe" / "temp");
    EXPECT_EQ(sheets->SettingsFile(), root / "Proj" / "Settings" / "Settings.ptvo");
}

TEST_F(SheetRegistryTest, FullPaths)
{
    const std::string data = (sheets->DataFolder() / "Dataframe2.cTile").string();
    // Pairs of a project-relative path and the full path expected for it. Either slash may follow
    // the folder name. A separator inside the rest is dropped, so "a/b_0_0.tile" becomes
    // "ab_0_0.tile" directly in the work folder. An unlisted folder, an empty name and ".." all
    // give an empty string, which callers have to treat as "no path".
    const std::pair<const char*, std::string> cases[] = {
        {"Sheets_Dataframe/Dataframe2.cTile", data},
        {"Sheets_Dataframe\\Dataframe2.cTile", data},
        {"Sheets_Work/a/b_0_0.tile", (sheets->WorkFolder() / "ab_0_0.tile").string()},
        {"Sheets_Chart/Dash1.cdash", (sheets->ChartFolder() / "Dash1.cdash").string()},
        {"Settings/Settings.ptvo", ""},
        {"Other/x", ""},
        {"", ""},
        {"Sheets_Work/..", ""},
        {"Sheets_Work/", ""},
    };
    for (const auto& [relative, full] : cases)
        EXPECT_EQ(sheets->GetFullPath(relative), full) << relative;
}

// Each folder gets one step further through the checks than the one before: a plain file, a
// "Settings" that is a file, a settings folder without its file, a project lacking a sheet folder,
// and a whole project. Result 1 refuses, 2 asks whether to go on, and 0 accepts.
TEST_F(SheetRegistryTest, ValidateProjectFolders)
{
    const fs::path base = tarvo::test::ScratchDir("validate");
    const fs::path file = tarvo::test::WriteFile(base / "plain.txt", "x");
    const fs::path settingsFile = base / "SettingsIsFile";
    // Makes "Settings" a regular file inside the folder, so a check that only asked whether the
    // name exists would wrongly pass it.
    tarvo::test::WriteFile(settingsFile / "Settings", "x");
    const fs::path emptySettings = base / "EmptySettings";
    fs::create_directories(emptySettings / "Settings");
    const fs::path noCharts = base / "NoCharts";
    // The settings file and two of the sheet folders are there but Sheets_Chart is not, which is
    // what turns a refusal into the question of result 2.
    tarvo::test::WriteFile(noCharts / "Settings" / "Settings.ptvo", "{}");
    fs::create_directories(noCharts / "Sheets_Work");
    fs::create_directories(noCharts / "Sheets_Dataframe");

    struct {
        fs::path folder;
        int result;
        std::string error;
    } cases[] = {
        {file, 1, file.string() + " is not a project directory."},
        {settingsFile, 1, settingsFile.string() + " has an invalid project structure"},
        {emptySettings, 1, emptySettings.string() + " is missing a settings file."},
        {noCharts, 2, "The project folder: " + noCharts.string() +
                          " is missing some directories and may be corrupted. \n\nProceed to open?"},
        {root / "Proj", 0, "unchanged"},
    };
    // Writes the settings file of the fixture's project first. Without that file the last case
    // would end like the EmptySettings one, with result 1.
    sheets->SaveProject();
    for (const auto& c : cases) {
        // A marker text set before each call: the valid project must leave it standing, which
        // shows that success writes no error text.
        hub->ErrorText = "unchanged";
        EXPECT_EQ(sheets->ValidateProject(c.folder.string()), c.result) << c.folder;
        EXPECT_EQ(hub->ErrorText, c.error);
    }

    // ValidateProject only reports. Opening the folder is what repairs it: GetProjectFolders makes
    // the missing Sheets_Chart and returns true.
    sheets->SetProjectFolder(noCharts, "NoCharts");
    EXPECT_TRUE(sheets->GetProjectFolders());
    EXPECT_TRUE(fs::is_directory(noCharts / "Sheets_Chart"));
    sheets->SetProjectFolder(emptySettings, "EmptySettings");
    // A missing settings file is not repaired the way a missing sheet folder is, so the call fails
    // here.
    EXPECT_FALSE(sheets->GetProjectFolders());
}

TEST_F(SheetRegistryTest, SaveNameTakesTheFirstFreePackage)
{
    // Empty files are enough, because a name counts as taken when the file exists, whatever it
    // holds. With 1 and 2 taken, the proposal is 3.
    tarvo::test::WriteFile(root / "Package1.tvo", "");
    tarvo::test::WriteFile(root / "Package2.tvo", "");
    EXPECT_EQ(sheets->GetSaveName(true), (root / "Package3.tvo").string());
}

// The save and pack dialogs of the run's temporary project start in the
// product folder, where the open dialog starts, not among the temporary
// projects and their locks; a project elsewhere proposes its own parent.
TEST_F(SheetRegistryTest, TheSaveDialogsOfATemporaryProjectStartInTheProductFolder)
{
    const fs::path product = tarvo::test::HomeDir() / "Documents" / "Tarvo";
    sheets->MakeBlankProject();
    // Guards the rest of the test: the parent of a blank project is the Temp folder, so a proposal
    // built from the plain parent would land there and not in the product folder.
    ASSERT_EQ(sheets->ProjectPath().parent_path(), product / "Temp");
    tarvo::test::WriteFile(product / "Package1.tvo", "");
    EXPECT_EQ(sheets->GetSaveName(true), (product / "Package2.tvo").string());
    // Cleared so that the dialog request is the first event recorded below.
    events.clear();
    // An empty answer stands for a cancelled dialog, so SaveProjectUI returns false and the
    // project stays where it is.
    services.dialogAnswer.clear();
    EXPECT_FALSE(sheets->SaveProjectUI());
    ASSERT_FALSE(events.empty());
    // The dialog is given the start folder and the proposed name without its ".tvo" ending, while
    // GetSaveName returns the full path with it.
    EXPECT_EQ(events.front(), "SaveFolderDialog " + FSFormattedPath(product) + " Package2");

    sheets->SetProjectFolder(root / "Elsewhere", "Elsewhere");
    // The scratch root holds no package yet, so counting starts again at 1 there; the Package1 in
    // the product folder has no say.
    EXPECT_EQ(sheets->GetSaveName(true), (root / "Package1.tvo").string());
}

TEST_F(SheetRegistryTest, RemoveProjectNeverTheOpenOne)
{
    const fs::path other = root / "Other";
    fs::create_directories(other / "Settings");
    const fs::path file = tarvo::test::WriteFile(root / "file.txt", "x");
    // Three calls that must remove nothing: the open project, a path that is a regular file, and
    // an empty string.
    sheets->RemoveProject((root / "Proj").string());
    sheets->RemoveProject(file.string());
    sheets->RemoveProject("");
    EXPECT_TRUE(fs::exists(root / "Proj" / "Settings"));
    EXPECT_TRUE(fs::exists(file));
    // The same call on a project folder that is not open does delete it, so the checks above do
    // not pass merely because RemoveProject does nothing.
    sheets->RemoveProject(other.string());
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(SheetRegistryTest, LinkingModes)
{
    // The pane writes its calls into the shared event list under its name, which is why the
    // expected events below end in "P" and the mode.
    auto pane = std::make_unique<RecordingPane>(events, 0);
    pane->name = "P";
    // Ownership passes to the pane trees here, so the local pointer is null afterwards and the
    // pane can only be reached through the trees.
    layouts.GetPaneTrees().AddTUIObject("P", std::move(pane));
    // Mode -1 leaves panes alone in both directions; no event at all may appear, not even a save.
    sheets->LinkProject(-1);
    sheets->UnlinkProject(-1);
    EXPECT_TRUE(events.empty());
    sheets->UnlinkProject(1);
    // Unlinking saves the pane to disk before letting it go. In the other order the pane would
    // already have lost its sheet when it came to save.
    EXPECT_EQ(events, (Events{"SaveToDisk P", "Unlink P 1"}));
    events.clear();
    sheets->UnlinkProject(0);
    // Mode 0 does the same two steps as mode 1 and then resets the recalculation graph as well.
    EXPECT_EQ(events, (Events{"SaveToDisk P", "Unlink P 0", "ResetRecalcGraph"}));
    events.clear();
    sheets->LinkProject(0);
    EXPECT_EQ(events, (Events{"Link P 0"}));
}

TEST_F(SheetRegistryTest, DiscardingSavesNothingAndRemovesTheFolder)
{
    auto pane = std::make_unique<RecordingPane>(events, 0);
    pane->name = "P";
    layouts.GetPaneTrees().AddTUIObject("P", std::move(pane));
    sheets->SaveProject();
    sheets->RemoveCurrentProject();
    // The events are not cleared after SaveProject, so the zero covers both calls: neither the
    // save of the project nor its removal may write the pane's contents.
    EXPECT_EQ(std::count(events.begin(), events.end(), "SaveToDisk P"), 0);
    EXPECT_FALSE(fs::exists(root / "Proj"));
    // An empty project folder is the state of having no project open, so later calls cannot go on
    // using the deleted path.
    EXPECT_TRUE(sheets->ProjectFolder().empty());
}

TEST_F(SheetRegistryTest, BlankProjectsNeverShareAFolder)
{
    sheets->MakeBlankProject();
    const fs::path first = sheets->ProjectPath();
    // Called again at once with the first project still on disk, so a name that depended only on a
    // coarse clock would come out the same twice.
    sheets->MakeBlankProject();
    const fs::path second = sheets->ProjectPath();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), tarvo::test::HomeDir() / "Documents" / "Tarvo" / "Temp");
    EXPECT_EQ(first.filename().string().rfind("tvo_", 0), 0u);
    // A blank project has its settings file from the start, without a separate SaveProject.
    EXPECT_TRUE(fs::is_regular_file(second / "Settings" / "Settings.ptvo"));
    EXPECT_NE(LogManager::Project.GetLogString().find("New Project: " + sheets->ProjectName()), std::string::npos);
}

// A quit that comes before the start's dashboard first wrote its file finds
// the temporary project blank; one sheet more, and it holds the user's work.
TEST_F(SheetRegistryTest, ATemporaryProjectIsBlankBeforeItsDashboardFirstWroteItsFile)
{
    sheets->MakeBlankProject();
    // Marks the open project as the run's temporary one, the state in which the blank check is
    // asked for here.
    sheets->MarkTempProject(true);
    EXPECT_TRUE(sheets->TempProjectIsBlank()) << "before the start made its dashboard";
    Blocks::ChartSConfig* dashboard = sheets->GenDashboard();
    ASSERT_NE(dashboard, nullptr);
    // Makes sure the dashboard exists in the registry but not on disk, since that gap is what the
    // next check is about. The config holds a relative path, hence GetFullPath.
    ASSERT_FALSE(fs::exists(sheets->GetFullPath(dashboard->Path)));
    EXPECT_TRUE(sheets->TempProjectIsBlank());
    // Written straight to disk with no SaveProject after it, so the registry has not noted this
    // state of the file and must not count it as its own.
    tarvo::test::WriteFile(sheets->GetFullPath(dashboard->Path), "{}");
    EXPECT_FALSE(sheets->TempProjectIsBlank()) << "a dashboard file nobody noted may hold an edit";
}

// A change of the start's dashboard that leaves no undo step is the user's
// work: a later save notes the files as they are, yet the project is no
// longer blank, so a quit keeps it for the next start.
TEST_F(SheetRegistryTest, AUsersEditWithoutAnUndoStepStaysTheUsersThroughLaterSaves)
{
    sheets->MakeBlankProject();
    sheets->MarkTempProject(true);
    Blocks::ChartSConfig* dashboard = sheets->GenDashboard();
    ASSERT_NE(dashboard, nullptr);
    tarvo::test::WriteFile(sheets->GetFullPath(dashboard->Path), "{}");
    // This save notes the dashboard file as it is now, which makes the written file count as the
    // start's and not as the user's work.
    ASSERT_TRUE(sheets->SaveProject());
    EXPECT_TRUE(sheets->TempProjectIsBlank()) << "the start's dashboard as its save noted it";
    tarvo::test::WriteFile(sheets->GetFullPath(dashboard->Path), "{\"edited\":1}");
    // The note has to outlive the next save. That save notes the edited file as the current state,
    // so comparing files alone would call the project blank again.
    sheets->NoteUsersEdit();
    ASSERT_TRUE(sheets->SaveProject());
    EXPECT_FALSE(sheets->TempProjectIsBlank()) << "noted again by the save, the edit is still the user's";
    // The user's-edit mark belongs to one project: making a new one resets it, or a fresh
    // temporary project would never count as blank.
    sheets->MakeBlankProject();
    sheets->MarkTempProject(true);
    EXPECT_TRUE(sheets->TempProjectIsBlank()) << "a new project starts untouched";
}

// ---- Saving ----

TEST_F(SheetRegistryTest, SettingsFileGolden)
{
    sheets->SaveProject();
    // The version is taken from AppCore, so a new version number does not break the expected text.
    // The order of the keys is part of the comparison.
    const std::string settings = "{\"Settings\":{\"Version\":\"" + AppCore::VersionText() +
                                 "\",\"SelectedSheet\":0,\"SplitScreen\":false,\"SplitType\":0,\"TabSplitIndex\":-1,"
                                 "\"XSplit\":0.5,\"YSplit\":0.5,\"TIndex\":-1,\"TIndexA\":-1,\"TIndexB\":-1,"
                                 "\"RowPPGState\":[1,1,1],\"UniqueIndex\":0,\"Locale\":\"English - United States\"}}";
    EXPECT_EQ(SettingsText(sheets), settings) << "no sheet: only \"Settings\"";

    // The quote in the name makes it invalid. NewSheet reports that with an empty string instead
    // of a name, and adds no tab.
    EXPECT_EQ(sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "C\"x", -1), "");
    EXPECT_EQ(SettingsText(sheets), settings) << "a refused name saves nothing";
}

TEST_F(SheetRegistryTest, SettingsFileGoldenWithSheets)
{
    // An empty name asks for a generated one: the counter goes from 0 to 1 and gives "Sheet1". The
    // chart below brings its own name and leaves the counter alone, hence "UniqueIndex":1 in the
    // file.
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "", -1);
    sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "C", -1);
    // 0.25 has an exact binary form, so the float is written as 0.25 with no stray digits to upset
    // the text comparison.
    Saved().XSplit = 0.25f;
    ASSERT_TRUE(sheets->SaveProject());
    // TabNames and TabTypes run in parallel: "Sheet1" has type 0 and "C" type 3. TIndex is 1, the
    // position of the tab added last. Each sheet kind has its own list, and a kind without sheets,
    // here the data sheets, has no key at all.
    EXPECT_EQ(SettingsText(sheets),
              "{\"Settings\":{\"Version\":\"" + AppCore::VersionText() +
                  "\",\"TabNames\":[\"Sheet1\",\"C\"],\"TabTypes\":[0,3],\"SelectedSheet\":0,\"SplitScreen\":false,"
                  "\"SplitType\":0,\"TabSplitIndex\":-1,\"XSplit\":0.25,\"YSplit\":0.5,\"TIndex\":1,\"TIndexA\":1,"
                  "\"TIndexB\":-1,\"RowPPGState\":[1,1,1],\"UniqueIndex\":1,\"Locale\":\"English - United States\"},"
                  "\"WorkSheets\":[{\"NbCols\":100,\"NbRows\":1000,\"Name\":\"Sheet1\",\"Path\":\"Sheets_Work/"
                  "Sheet1_0_0.tile\",\"ScrollPerc\":0,\"SideScrollPerc\":0,\"IDEHeight\":50,\"TileDim\":[40,200],"
                  "\"SetArea\":[0,1,9,30]}],\"ChartSheets\":[{\"Name\":\"C\",\"Path\":\"Sheets_Chart/C.chart\","
                  "\"SourceName\":\"\",\"SourceType\":-1,\"SourceCell\":[-1,-1],\"Category\":\"Chart\",\"Type\":\"Bar\","
                  "\"LiveSource\":0}]}");
    // Parses the file as well, because matching the expected text does not by itself show that the
    // text is valid JSON.
    JsonReader reader(sheets->SettingsFile().string());
    EXPECT_TRUE(reader.valid);
}

TEST_F(SheetRegistryTest, FailedSaveKeepsThePreviousOne)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "First", -1);
    // NewSheet saves by itself, so the file already names the sheet without a call to SaveProject.
    const std::string good = SettingsText(sheets);
    ASSERT_NE(good.find("First"), std::string::npos);

    // The write beside the file cannot start: nothing replaces the good save.
    fs::create_directories(sheets->SettingsFile().string() + ".tmp");
    {
        tarvo::test::StdoutCapture out;
        // The save inside NewSheet already fails here, and the explicit one then reports the
        // failure by returning false. "Second" may exist in memory, but it must not reach the
        // file.
        sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Second", -1);
        EXPECT_FALSE(sheets->SaveProject());
        EXPECT_NE(out.Text().find("[ERROR] SaveProject - Unable to write"), std::string::npos);
    }
    EXPECT_EQ(SettingsText(sheets), good);
    JsonReader reader(sheets->SettingsFile().string());
    EXPECT_TRUE(reader.valid);
    // Removes the blocking folder again, so that it is not left behind at the temporary name.
    fs::remove(sheets->SettingsFile().string() + ".tmp");
}

TEST_F(SheetRegistryTest, SaveInterruptedMidWriteLeavesTheLastSaveReadable)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "First", -1);
    const std::string good = SettingsText(sheets);
    // A crash during the next save leaves half a document beside the file.
    tarvo::test::WriteFile(sheets->SettingsFile().string() + ".tmp", good.substr(0, good.size() / 2));
    // Opens the settings file itself; the half document beside it must have no influence on
    // loading.
    JsonReader reader(sheets->SettingsFile().string());
    ASSERT_TRUE(reader.valid);
    std::vector<std::string> tabs;
    simdjson::dom::element settings;
    ASSERT_TRUE(reader.find("Settings", settings));
    // The tab names are inside the "Settings" object, so the reader is moved there first; from the
    // root the key would not be found.
    reader.current = settings;
    reader.make_pair("TabNames", tabs);
    EXPECT_EQ(tabs, (std::vector<std::string>{"First"}));
    // The next save replaces the stray half file and the settings file whole.
    ASSERT_TRUE(sheets->SaveProject());
    EXPECT_FALSE(fs::exists(sheets->SettingsFile().string() + ".tmp"));
    // Nothing changed in the registry since the first save, so the new file must match it byte for
    // byte.
    EXPECT_EQ(SettingsText(sheets), good);
}

TEST_F(SheetRegistryTest, AssetListHoldsSheetsWithAssets)
{
    const fs::path assets = sheets->SettingsFolder() / "assets.bstr";
    sheets->SaveProject();
    // With no assets the save makes no list file, so a missing file is the normal form of an empty
    // list.
    EXPECT_FALSE(fs::exists(assets));
    sheets->Assets["A"] = {SheetManager::AssetDetails("C:\\p\\a.png", "a.png"), SheetManager::AssetDetails("/q/b.png", "b.png")};
    sheets->Assets["B"] = {SheetManager::AssetDetails("/r/c.obj", "c.obj")};
    // A sheet whose asset list is empty gets no record. Three entries go in and two records come
    // out.
    sheets->Assets["Empty"] = {};
    ASSERT_TRUE(sheets->SaveProject());
    const std::string bytes = tarvo::test::ReadFile(assets);
    ByteStream stream;
    ASSERT_TRUE(stream.LoadStream(bytes.data(), bytes.size()));
    EXPECT_EQ(stream.GetRecordCount(), 2u);
    ByteStream::Rows<std::string> rows;
    ASSERT_TRUE(stream.GetStringVector2D("A", rows));
    // The record is stored by column: the first row has all full paths, the second all file names,
    // with matching positions. Backslashes in paths become forward slashes, so "C:\\p\\a.png" is
    // saved as "C:/p/a.png".
    EXPECT_EQ(rows, (ByteStream::Rows<std::string>{{"C:/p/a.png", "/q/b.png"}, {"a.png", "b.png"}}));
    sheets->Assets.clear();
    sheets->SaveProject();
    // Once the last asset is gone the save deletes the old file; leaving it would bring removed
    // assets back on the next load.
    EXPECT_FALSE(fs::exists(assets));
}

// ---- Copies ----

TEST_F(SheetRegistryTest, DuplicatePlacesAndNamesTheCopy)
{
    for (const char* name : {"Sheet1", "Q3_Sales", "Sheet2", "2024"})
        sheets->NewSheet(SheetManager::WorkSheet, 0, {}, name, -1);
    // Sets the shared name counter, so the next copies are numbered 57, 58 and 59 whatever the
    // sheets above used.
    Saved().UniqueIndex = 56;
    tarvo::test::WriteFile(sheets->WorkFolder() / "Sheet2_0_0.tile", "cells");
    sheets->GetWSheetP("Sheet2")->NbCols = 7;

    // The trailing digits of "Sheet2" give way to the next counter value, which makes "Sheet57".
    // The copy goes right after its source, ahead of "2024", and takes both the file and the
    // configuration along.
    sheets->DuplicateSheets({"Sheet2"});
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Sheet1", "Q3_Sales", "Sheet2", "Sheet57", "2024"}));
    EXPECT_EQ(tarvo::test::ReadFile(sheets->WorkFolder() / "Sheet57_0_0.tile"), "cells");
    EXPECT_EQ(sheets->GetWSheetP("Sheet57")->NbCols, 7);
    // The copied configuration must point to its own file. Had the path been copied as it was,
    // both sheets would write to Sheet2's tile.
    EXPECT_EQ(sheets->GetWSheetP("Sheet57")->Path, "Sheets_Work/Sheet57_0_0.tile");

    // Only digits at the end are replaced, so "Q3_Sales" keeps its 3 and becomes "Q3_Sales58".
    // "2024" has nothing left without its digits and falls back to "Sheet59". Both copies go
    // behind the rightmost source, not each behind its own.
    sheets->DuplicateSheets({"Q3_Sales", "2024", "missing"});
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Sheet1", "Q3_Sales", "Sheet2", "Sheet57", "2024",
                                                          "Q3_Sales58", "Sheet59"}));
    // The selection has one entry for each requested name, in the same order; the unknown sheet
    // leaves an empty string there.
    EXPECT_EQ(Tabs().selected, (std::vector<std::string>{"Q3_Sales58", "Sheet59", ""}));
    EXPECT_EQ(sheets->requestedTabName, "Sheet59") << "the last copy made asked for its tab";
    EXPECT_EQ(sheets->DuplicateSheet("missing", true), "");
}

TEST_F(SheetRegistryTest, DuplicateSkipsATakenName)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sales1", -1);
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sales8", -1);
    Saved().UniqueIndex = 7;
    // The counter moves to 8 first, but "Sales8" exists, so it moves on to 9 rather than return a
    // clashing name.
    EXPECT_EQ(sheets->DuplicateSheet("Sales1", true), "Sales9");
}

TEST_F(SheetRegistryTest, DuplicatedChartReadsTheDuplicatedData)
{
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Join/a", "a"}, "D", -1);
    sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "C", -1);
    events.clear();
    // Copying both in one call is what ties the copies together. The counter gives D1 and C2; each
    // copy is then told to replace the other's source name with its copy, so chart C2 reads D1 and
    // not D.
    sheets->DuplicateSheets({"D", "C"});
    const Events refs = Filter(events, {"SyncRenameSheetRefs", "GraphRebuild"});
    // The graph is rebuilt once, after both copies have had their references changed; an earlier
    // rebuild would still see the old names.
    EXPECT_EQ(refs, (Events{"SyncRenameSheetRefs data D1 C C2", "SyncRenameSheetRefs chart C2 D D1", "GraphRebuild"}));

    events.clear();
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    sheets->DuplicateSheets({"W"});
    EXPECT_TRUE(Filter(events, {"GraphRebuild"}).empty()) << "worksheets never rebuild the graph";
}

// ---- Deleting and renaming ----

TEST_F(SheetRegistryTest, DeleteCascadeOrder)
{
    sheets->NewSheet(SheetManager::DataSheet, 0, {}, "D", -1);
    sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "C", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {}, "Reader", -1);
    // Gives the sheet to be deleted two dependants: a chart that uses it by name and cell, and a
    // data sheet that also mentions it in its source path.
    sheets->GetHSheetP("C")->SourceName = "D";
    sheets->GetHSheetP("C")->SourceType = 1;
    sheets->GetHSheetP("C")->SourceCell = {3, 4};
    sheets->GetDSheetP("Reader")->SourceName = "D";
    sheets->GetDSheetP("Reader")->SourcePath = "|Join/D";
    sheets->SelectTabName("C", -1);
    // Panes come into being when a frame is drawn, so each selection needs its own Frame before
    // the pane can be looked up below.
    Frame();
    sheets->SelectTabName("D", -1);
    Frame();
    AppCore::TUI_PaneBase* chartPane = layouts.GetPaneTrees().GetTUI("ChartSheet0");
    ASSERT_NE(chartPane, nullptr);
    // Tells the recording services which panes have a sheet loaded, so that the deletion finds the
    // chart pane as a user of D.
    panes.loadedCharts = {chartPane};
    panes.loadedData = {layouts.GetPaneTrees().GetTUI("DataSheet0")};
    tarvo::test::WriteFile(sheets->DataFolder() / "D.cTile", "cells");
    sheets->Assets["D"] = {SheetManager::AssetDetails("/a.png", "a.png")};
    // Drops the events of the set-up, since the deletion is compared with a complete list and not
    // a filtered one.
    events.clear();

    {
        tarvo::test::DebugTraceCapture out;
        sheets->DeleteSheet("D", false);
        EXPECT_EQ(out.Text().rfind("Got to SheetManager::DeleteSheets for: D\n", 0), 0u);
    }
    // The order matters. Panes let go before the data is removed, and the caches, graph and undo
    // steps lose D before the surviving chart pane is linked again. The graph is saved after that,
    // and the PPG and TUI messages come last, when D is already gone everywhere.
    EXPECT_EQ(events, (Events{
                          "Unlink DataSheet0 0",
                          "Unlink ChartSheet0 1",
                          "RemoveFromCalcMap DataSheet0 D",
                          "SyncDeleteSheetRefs C D",
                          "ExitPane DataSheet0",
                          "TileCacheRemoveSheet D",
                          "GraphRemoveSheet D",
                          "UndoClear",
                          "Link ChartSheet0 1",
                          "GraphSave",
                          "Message PPG DeleteSheet D 1",
                          "Message TUI DeleteSheet D 1",
                      }));
    EXPECT_EQ(sheets->GetDSheetP("D"), nullptr);
    EXPECT_FALSE(fs::exists(sheets->DataFolder() / "D.cTile"));
    // A dependant loses its reference but stays. Name, type and cell of the source go back to
    // their unset values, "", -1 and {-1, -1}, so no half reference remains.
    EXPECT_EQ(sheets->GetHSheetP("C")->SourceName, "");
    EXPECT_EQ(sheets->GetHSheetP("C")->SourceType, -1);
    EXPECT_EQ(sheets->GetHSheetP("C")->SourceCell, (std::vector<int64_t>{-1, -1}));
    EXPECT_EQ(sheets->GetDSheetP("Reader")->SourceName, "");
    // Only the source name is cleared; the source path keeps its text, even though it mentions D.
    EXPECT_EQ(sheets->GetDSheetP("Reader")->SourcePath, "|Join/D");
    EXPECT_EQ(sheets->GetTabType("D"), -1);
    EXPECT_EQ(sheets->GetPaneName("D"), "");
    EXPECT_EQ(layouts.GetPaneTrees().GetTUI("DataSheet0"), nullptr);
    EXPECT_EQ(sheets->Assets.count("D"), 0u);
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"C", "Reader"}));
    EXPECT_EQ(SettingsText(sheets).find("\"Name\":\"D\""), std::string::npos) << "saved after the deletion";
    EXPECT_TRUE(sheets->dispatchRequested);
}

TEST_F(SheetRegistryTest, SavesNeverWriteThroughLinkedTemporaryFiles)
{
    // A project folder received from elsewhere with links planted at the
    // names the save writes before renaming.
    const fs::path outside = tarvo::test::ScratchDir("outside");
    const fs::path settingsVictim = tarvo::test::WriteFile(outside / "settings-victim", "precious");
    const fs::path assetsVictim = tarvo::test::WriteFile(outside / "assets-victim", "precious");
    // Opening a temporary name for writing would follow the link and overwrite the file outside
    // the project. The save has to put a file of its own at that name instead.
    fs::create_symlink(settingsVictim, sheets->SettingsFile().string() + ".tmp");
    fs::create_symlink(assetsVictim, sheets->SettingsFolder() / "assets.bstr.tmp");

    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "First", -1);
    // Without an asset the save would write no asset list, and the second link would never be put
    // to the test.
    sheets->Assets["First"] = {SheetManager::AssetDetails("/x/a.png", "a.png")};
    ASSERT_TRUE(sheets->SaveProject());
    EXPECT_EQ(tarvo::test::ReadFile(settingsVictim), "precious");
    EXPECT_EQ(tarvo::test::ReadFile(assetsVictim), "precious");
    // The outside files being intact is not enough: the settings and the asset list must also have
    // been saved in the project.
    EXPECT_NE(SettingsText(sheets).find("First"), std::string::npos);
    const std::string bytes = tarvo::test::ReadFile(sheets->SettingsFolder() / "assets.bstr");
    ByteStream assets;
    ASSERT_TRUE(assets.LoadStream(bytes.data(), bytes.size()));
    ByteStream::Rows<std::string> rows;
    EXPECT_TRUE(assets.GetStringVector2D("First", rows));
}

TEST_F(SheetRegistryTest, DeleteSeveralSavesOnce)
{
    for (const char* name : {"A", "B", "C", "Keep"})
        sheets->NewSheet(SheetManager::WorkSheet, 0, {}, name, -1);
    // Each NewSheet saves too, so the events so far have to go before GraphSave can be counted.
    events.clear();
    tarvo::test::StdoutCapture quiet;
    sheets->DeleteSheets({"A", "B", "C"});
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Keep"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "GraphSave"), 1) << "one save, after the last deletion";
    // As the last event, the save sees all three deletions. The undo steps, by contrast, are
    // cleared once for each sheet, three times in all.
    EXPECT_EQ(events.back(), "GraphSave");
    EXPECT_EQ(SettingsText(sheets).find("\"A\""), std::string::npos);
    EXPECT_EQ(std::count(events.begin(), events.end(), "UndoClear"), 3);
}

TEST_F(SheetRegistryTest, RenameEverywhere)
{
    sheets->NewSheet(SheetManager::DataSheet, 0, {}, "Sales", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "/in.csv", "in"}, "Reader", -1);
    sheets->GetDSheetP("Reader")->SourceName = "Sales";
    Frame(); // makes Reader's pane
    tarvo::test::WriteFile(sheets->DataFolder() / "Sales.cTile", "cells");
    sheets->Assets["Sales"] = {SheetManager::AssetDetails("/a.png", "a.png")};
    // An entry under the new name although no sheet is called that. It must be replaced by the
    // entry of "Sales", not merged with it or left in place.
    sheets->Assets["Q1"] = {SheetManager::AssetDetails("/old.png", "old.png")};
    events.clear();
    {
        tarvo::test::StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        ASSERT_TRUE(sheets->RenameSheet("Sales", "Q1"));
        EXPECT_NE(traces.Text().find("SheetManager::RenameSheet from Sales to Q1\n"), std::string::npos) << traces.Text();
        // A rename that succeeds prints nothing to standard output; its one line goes to the debug
        // trace.
        EXPECT_EQ(out.Text(), "");
    }
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Q1", "Reader"}));
    EXPECT_EQ(sheets->GetDSheetP("Q1")->FradName, "Q1");
    EXPECT_TRUE(fs::exists(sheets->DataFolder() / "Q1.cTile"));
    // The reader follows the new name through its source name, while its path to an outside file
    // stays untouched.
    EXPECT_EQ(sheets->GetDSheetP("Reader")->SourceName, "Q1");
    EXPECT_EQ(sheets->GetDSheetP("Reader")->SourcePath, "/in.csv");
    EXPECT_EQ(sheets->GetTabType("Q1"), 1);
    EXPECT_EQ(sheets->GetTabType("Sales"), -1);
    // The pane of a sheet that was not renamed keeps its name, which shows that the pane table was
    // not mixed up by the change.
    EXPECT_EQ(sheets->GetPaneName("Reader"), "DataSheet0");
    ASSERT_EQ(sheets->Assets.count("Q1"), 1u);
    EXPECT_EQ(sheets->Assets["Q1"][0].AssetFile, "a.png");
    EXPECT_EQ(sheets->Assets.count("Sales"), 0u);
    // The graph and the tile cache take over the new name before the messages go out, so whoever
    // receives one already finds the sheet as Q1.
    EXPECT_EQ(Filter(events, {"GraphRenameSheet", "TileCacheRenameSheet", "UndoClear", "Message"}),
              (Events{"GraphRenameSheet Sales Q1", "TileCacheRenameSheet Sales Q1", "UndoClear",
                      "Message PPG RenameSheet Sales Q1 1", "Message TUI RenameSheet Sales Q1 1"}));
    EXPECT_NE(SettingsText(sheets).find("\"Name\":\"Q1\""), std::string::npos);
}

// A rename lets the pane of a worksheet, data sheet or chart sheet go of its
// sheet while the sheet's files are renamed, and links it again; an import or
// notebook pane keeps its link, and each pane is known by the new name.
TEST_F(SheetRegistryTest, RenameRelinksOnlyThePanesOfSheetsWhoseFilesAreRenamed)
{
    const struct {
        SheetManager::ESheetType type;
        std::vector<std::string> config;
        bool relinked;
    } cases[] = {
        {SheetManager::WorkSheet, {}, true},
        {SheetManager::DataSheet, {}, true},
        {SheetManager::ChartSheet, {"", "Chart", "Bar"}, true},
        {SheetManager::ImportSheet, {}, false},
        {SheetManager::NotebookSheet, {}, false},
    };
    for (const auto& c : cases) {
        // The name is built from the number of the type, so every case has a sheet of its own:
        // type 3, the chart, becomes "S3" and later "S3x".
        const std::string name = "S" + std::to_string(c.type);
        SCOPED_TRACE(name);
        const bool ownConfig = c.type != SheetManager::ImportSheet && c.type != SheetManager::NotebookSheet;
        // An import or notebook sheet is known to the registry by its tab and
        // pane only: here a pane of its own kind, shown like the others.
        ASSERT_EQ(sheets->NewSheet(ownConfig ? c.type : SheetManager::WorkSheet, 0, c.config, name, -1), name);
        Frame();
        const std::string pane = sheets->GetPaneName(name);
        ASSERT_FALSE(pane.empty());
        // Replaces the registered type after the pane exists, so the rename treats the worksheet
        // made above as an import or notebook sheet. For the other three kinds the value stays the
        // same.
        sheets->TabTypes[name] = c.type;
        events.clear();
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(sheets->RenameSheet(name, name + "x"));
        // The blank after the pane name keeps a pane such as "DataSheet1" from also matching
        // "DataSheet10". Prefixes are compared from the start of the event, so "Link" does not
        // match inside "Unlink".
        const Events links = Filter(events, {"Unlink " + pane + " ", "Link " + pane + " "});
        const Events expected = c.relinked ? Events{"Unlink " + pane + " 1", "Link " + pane + " 1"} : Events{};
        EXPECT_EQ(links, expected);
        EXPECT_EQ(sheets->GetPaneName(name + "x"), pane);
        EXPECT_EQ(sheets->GetTabType(name + "x"), c.type);
    }
}

TEST_F(SheetRegistryTest, RenameToItselfOrABadNameDoesNothing)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sales", -1);
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Other", -1);
    events.clear();
    // Renaming to the same name counts as success but does no work, while the two names below are
    // refused: one contains a path, the other differs from "Other" only by case.
    EXPECT_TRUE(sheets->RenameSheet("Sales", "Sales"));
    EXPECT_FALSE(sheets->RenameSheet("Sales", "../x"));
    EXPECT_FALSE(sheets->RenameSheet("Sales", "other"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Sales", "Other"}));
    tarvo::test::StdoutCapture quiet;
    // The clash check ignores case, so the sheet's own entry has to be left out of it. The file
    // path then takes the new spelling as well.
    EXPECT_TRUE(sheets->RenameSheet("Sales", "SALES")) << "a change of case is no clash with itself";
    EXPECT_EQ(sheets->GetWSheetP("SALES")->Path, "Sheets_Work/SALES_0_0.tile");
}

TEST_F(SheetRegistryTest, RenameInBaseAndSetA)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "A", -1);
    // The second argument puts B in another set than A, so the base list has both names but set 0
    // has only A. A rename has to change the name in both lists.
    sheets->NewSheet(SheetManager::WorkSheet, 1, {}, "B", -1);
    tarvo::test::StdoutCapture quiet;
    sheets->RenameSheet("A", "A2");
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"A2", "B"}));
    EXPECT_EQ(Tabs().SetNames(0), (std::vector<std::string>{"A2"}));
}

TEST_F(SheetRegistryTest, RenameFailingOnTheAssetFolderChangesNothing)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Sales", -1);
    // The sheet's asset folder cannot move onto a non-empty folder.
    tarvo::test::WriteFile(sheets->WorkFolder() / "Sales" / "a.png", "a");
    // The file in the target folder is what makes the move fail.
    tarvo::test::WriteFile(sheets->WorkFolder() / "Q1" / "b.png", "b");
    EXPECT_FALSE(sheets->RenameSheet("Sales", "Q1"));
    // The failure must leave tab name and configuration under the old name, or the registry would
    // point to files that were never moved.
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Sales"}));
    EXPECT_NE(sheets->GetWSheetP("Sales"), nullptr);
    EXPECT_NE(hub->ErrorText.find("Unable to rename the sheet's files"), std::string::npos);
}

} // namespace

namespace {

// One answer to the save dialog and what should come of it. An empty title means no error is
// shown, and an empty focus means the last event has nothing to match.
struct SaveAsCase {
    const char* label;
    std::string answer; // relative to the scratch root; "-" cancels
    bool saved;
    std::string title;
    std::string focus;
};

TEST_F(SheetRegistryTest, SaveAsDialogRefusals)
{
    fs::create_directories(root / "Plain");
    fs::create_directories(root / "Other" / "Settings");
    tarvo::test::WriteFile(root / "Other" / "Settings" / "Settings.ptvo", "{}");
    // The order of the cases matters: a successful save elsewhere moves the project, so the one
    // that does so comes last. "Proj2" begins with the same letters as "Proj" but is a folder
    // beside it, so comparing the paths as plain text would wrongly take it for one inside the
    // project.
    const SaveAsCase cases[] = {
        {"cancel", "-", false, "", ""},
        {"own folder saves in place", "Proj", true, "", ""},
        {"inside the project", "Proj/Sub", false, "Save Path Error!", "SetFocus 32 SaveProjectUI_Error"},
        {"inside another project", "Other/New", false, "Save Path Error!", "SetFocus 32 SaveProjectUI_Error"},
        {"existing folder asks first", "Plain", false, "Overwrite Warning", "SetFocus 30 SaveProjectUI_Overwrite"},
        {"a sibling starting like the project", "Proj2", true, "", ""},
    };
    for (const SaveAsCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The title stays set until someone clears it, so without this a refusal would seem to
        // carry over into the next case.
        hub->ErrorTitle.clear();
        events.clear();
        services.dialogAnswer = c.answer == "-" ? "" : (root / c.answer).string();
        tarvo::test::StdoutCapture quiet;
        EXPECT_EQ(sheets->SaveProjectUI(), c.saved);
        EXPECT_EQ(hub->ErrorTitle, c.title);
        // The dialog comes first in each case, also in those refused later, and proposes the same
        // name because no package file appears in the scratch root.
        EXPECT_EQ(events.front(), "SaveFolderDialog " + root.string() + " Package1");
        // Compares two truths: the last event equals the expected focus exactly when a focus is
        // expected. Cases without one still have a last event, which simply must not be that.
        EXPECT_EQ(events.back() == c.focus, !c.focus.empty()) << events.back();
    }
    // The error text, unlike the title, is not cleared between cases, so the text of an earlier
    // refusal can still be read after the loop.
    EXPECT_NE(hub->ErrorText.find("The folder \""), std::string::npos);
    // The last answer moved the run's temporary project to the sibling folder.
    EXPECT_EQ(sheets->ProjectPath(), root / "Proj2");
    EXPECT_TRUE(fs::is_regular_file(root / "Proj2" / "Settings" / "Settings.ptvo"));
}

} // namespace

namespace {

TEST_F(SheetRegistryTest, SavedConfigurationsReadBack)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Server/a", "a"}, "D", -1);
    sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "B", -1);
    // References into the registry, so the changes below go straight into the configurations that
    // SaveProject writes, and can later be compared with what was read.
    Blocks::WorkSConfig& work = *sheets->GetWSheetP("W");
    work.ColumnWidths = {80, 90.5};
    work.RowHeights = {21};
    work.ScrollPerc = 0.125;
    work.SetArea = {1, 2, 3, 4};
    Blocks::DataSConfig& data = *sheets->GetDSheetP("D");
    // Sets two columns before naming them, so the column count and the list of names agree when
    // saved.
    data.Resize(2);
    data.ColNames = {"x", "y"};
    Blocks::ChartSConfig& chart = *sheets->GetHSheetP("B");
    chart.SourceName = "D";
    chart.SourceCell = {4, 5};
    chart.LiveSource = 1;
    ASSERT_TRUE(sheets->SaveProject());

    JsonReader reader(sheets->SettingsFile().string());
    ASSERT_TRUE(reader.valid);
    std::vector<Blocks::WorkSConfig> works;
    std::vector<Blocks::DataSConfig> datas;
    std::vector<Blocks::ChartSConfig> charts;
    // The sheet lists stand at the root of the document beside "Settings", so the reader needs no
    // move before reading them.
    ASSERT_TRUE(reader.make_pair("WorkSheets", works));
    ASSERT_TRUE(reader.make_pair("DataSheets", datas));
    ASSERT_TRUE(reader.make_pair("ChartSheets", charts));
    ASSERT_EQ(works.size(), 1u);
    EXPECT_EQ(works[0].Name, "W");
    EXPECT_EQ(works[0].ColumnWidths, work.ColumnWidths);
    EXPECT_EQ(works[0].RowHeights, work.RowHeights);
    // Exact equality is fine for this number, since 0.125 is a power of two and loses nothing in
    // text form.
    EXPECT_EQ(works[0].ScrollPerc, 0.125);
    // Never set in this test: the default tile size has to come back from the file just as the
    // changed fields do.
    EXPECT_EQ(works[0].TileDim, (std::vector<int>{40, 200}));
    EXPECT_EQ(works[0].SetArea, (std::vector<int64_t>{1, 2, 3, 4}));
    ASSERT_EQ(datas.size(), 1u);
    EXPECT_EQ(datas[0].ColNames, data.ColNames);
    EXPECT_EQ(datas[0].SourcePath, "|Server/a");
    ASSERT_EQ(charts.size(), 1u);
    // The ending follows the chart's type: a dashboard is kept as ".cdash", whereas the bar chart
    // of the golden test above is a ".chart".
    EXPECT_EQ(charts[0].Path, "Sheets_Chart/B.cdash");
    EXPECT_EQ(charts[0].SourceName, "D");
    EXPECT_EQ(charts[0].SourceCell, (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(charts[0].LiveSource, 1);
    EXPECT_EQ(charts[0].Type, "Dashboard");
}

} // namespace
