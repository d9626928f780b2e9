// Opening a project folder: refused folders and settings files that keep the
// open project, the tab model clean-up, defaults of read sheets, assets, the
// temporary project, the start-up paths, and the open that reads a project on
// a worker while the window draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "SheetRegistryFixture.h"
#include "core/system/ch_FileSystem.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "data/values/ByteStream.h"
#include "support/TestPool.h"

using namespace sheets_test;
using Blocks::SheetManager;
namespace fs = std::filesystem;
using tarvo::test::ReadFile;
using tarvo::test::WriteFile;

namespace {

// Adds project folders on disk to the registry fixture. Tests build a folder with MakeProject,
// open it with Open, and compare the registry, the hub's error texts and the recorded events with
// what they were before.
class OpenProjectTest : public SheetRegistryTest {
protected:
    // A project folder with all sub-folders and the given settings text.
    fs::path MakeProject(const std::string& name, const std::string& settings)
    {
        // Sheets_Dataframe/temp is not made here; a test that needs it creates it. Calling this
        // again with the same name rewrites the settings but leaves other files in the folder
        // alone.
        const fs::path folder = root / name;
        for (const char* sub : {"Sheets_Work", "Sheets_Dataframe", "Sheets_Chart"})
            fs::create_directories(folder / sub);
        WriteFile(folder / "Settings" / "Settings.ptvo", settings);
        return folder;
    }
    // Opens on the calling thread and returns once the project is installed or refused. Standard
    // output is captured for the length of the call.
    bool Open(const fs::path& folder)
    {
        tarvo::test::StdoutCapture quiet;
        return sheets->OpenProject(folder.string(), 0);
    }
    std::vector<std::string> Names(const auto& list)
    {
        std::vector<std::string> names;
        for (auto* config : list)
            names.push_back(config->Name);
        return names;
    }
};

TEST_F(OpenProjectTest, RefusedFoldersKeepTheOpenProjectAndDeleteNothing)
{
    // The file and its folder are separate conditions: empty settings with settingsFolder set give
    // a Settings folder without a file in it.
    struct Case {
        const char* what;
        std::string settings; // empty: no settings file
        bool settingsFolder;
    };
    // An empty string means "no file", so the empty file is written as a lone newline. The binary
    // case passes its length of 4, because a plain literal would end at the leading zero byte and
    // count as empty.
    const Case cases[] = {
        {"no Settings folder", "", false},
        {"no settings file", "", true},
        {"not JSON", "{\"Settings\": {", true},
        {"empty file", "\n", true},
        {"binary bytes", std::string("\x00\xff\xfe{", 4), true},
    };
    // Gives the open project a sheet, so that a refused open which had already cleared the lists
    // would be noticed.
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Kept", -1);
    const fs::path open = sheets->ProjectPath();
    for (const Case& c : cases) {
        const fs::path folder = root / "Bad";
        // Starts from nothing, or the Settings folder of an earlier case would still be there and
        // change what is refused.
        fs::remove_all(folder);
        fs::create_directories(folder / "Sheets_Work");
        WriteFile(folder / "Sheets_Work" / "data.tile", "keep me");
        if (c.settingsFolder)
            fs::create_directories(folder / "Settings");
        if (!c.settings.empty())
            WriteFile(folder / "Settings" / "Settings.ptvo", c.settings);
        // The events of this one open are checked below, among them that the pop-up was raised
        // exactly once.
        events.clear();
        hub->ErrorTitle.clear();
        EXPECT_FALSE(Open(folder)) << c.what;
        EXPECT_EQ(hub->ErrorTitle, "Project Open Error") << c.what;
        EXPECT_FALSE(hub->ErrorText.empty()) << c.what;
        EXPECT_EQ(sheets->ProjectPath(), open) << c.what;
        EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{"Kept"}) << c.what;
        EXPECT_TRUE(fs::is_directory(open / "Settings")) << c.what;
        EXPECT_EQ(ReadFile(folder / "Sheets_Work" / "data.tile"), "keep me") << c.what;
        EXPECT_TRUE(sheets->IsTempProject()) << c.what;
        // rfind with position 0 tests for a prefix. An Unlink event would mean that the panes were
        // detached before the folder had been found readable.
        for (const std::string& e : events)
            EXPECT_NE(e.rfind("Unlink", 0), 0u) << c.what << ": " << e;
        EXPECT_EQ(std::count(events.begin(), events.end(), "SetFocus 28 PopUp_GenericError"), 1)
            << c.what << ": the reason is shown in the error pop-up";
    }
}

// What the folder dialog or a drop can hand over that is no project folder at
// all: refused, and the reason shown, not just kept in the hub.
TEST_F(OpenProjectTest, APathThatIsNoProjectFolderIsRefusedOnScreen)
{
    WriteFile(root / "notes.txt", "x");
    fs::create_directories(root / "Plain");
    const fs::path open = sheets->ProjectPath();
    // A file, a path that does not exist and a folder without project content: three different
    // reasons that must end in the same refusal.
    for (const fs::path& path : {root / "notes.txt", root / "Missing", root / "Plain"}) {
        events.clear();
        hub->ErrorTitle.clear();
        hub->ErrorText.clear();
        EXPECT_FALSE(Open(path)) << path;
        EXPECT_EQ(hub->ErrorTitle, "Project Open Error") << path;
        EXPECT_NE(hub->ErrorText.find(FSFormattedPath(path)), std::string::npos) << hub->ErrorText;
        // The whole list is compared, so the pop-up is the one thing that happened: no pane was
        // saved or detached on the way.
        EXPECT_EQ(events, std::vector<std::string>{"SetFocus 28 PopUp_GenericError"}) << path;
        EXPECT_EQ(sheets->ProjectPath(), open) << path;
    }
}

// Every file and folder under a folder, as relative paths.
std::vector<std::string> Tree(const fs::path& folder)
{
    // Iteration order is unspecified, so the entries are sorted to make two listings comparable.
    // The iterator lists a symbolic link but does not follow it by default, and generic_string
    // writes "/" on every platform.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(OpenProjectTest, AnOversizedSettingsFileIsRefusedBeforeItIsRead)
{
    // These settings are readable, so after the resize it is the size that gets them refused.
    const fs::path folder = MakeProject("Huge", "{\"Settings\": {}}");
    // Sparse: the size is all the refusal may look at.
    fs::resize_file(folder / "Settings" / "Settings.ptvo", SheetManager::kMaxSettingsBytes + 1);
    const fs::path open = sheets->ProjectPath();
    hub->ErrorTitle.clear();
    EXPECT_FALSE(Open(folder));
    EXPECT_EQ(hub->ErrorTitle, "Project Open Error");
    EXPECT_EQ(hub->ErrorText,
              folder.string() + " has a settings file larger than the 64 MiB a project's settings may take.");
    EXPECT_EQ(sheets->ProjectPath(), open);
}

// A tile size no tile can be read with refuses the project (its files hold
// that size, so no other may stand in) and says why; values a pane lays out
// with are brought into their range.
TEST_F(OpenProjectTest, SettingsValuesAreBoundedOnReading)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Kept", -1);
    const fs::path open = sheets->ProjectPath();
    // Zero, negative and huge sizes fail, and so does the product: 2048 x 1024 is refused although
    // 1024 x 1024 opens below. The single value 1048577 is one more than 1024 x 1024.
    const char* const refused[] = {"[2000000000, 1]", "[0, 200]", "[40, -7]", "[1048577]", "[2048, 1024]"};
    for (const char* tiles : refused) {
        // Sheet "A" comes first and has no tile size of its own, so the message has to name the
        // sheet at fault, "W".
        const fs::path folder = MakeProject(
            "Tiles", std::string(R"({"WorkSheets": [{"Name": "A"}, {"Name": "W", "TileDim": )") + tiles + "}]}");
        hub->ErrorTitle.clear();
        EXPECT_FALSE(Open(folder)) << tiles;
        EXPECT_EQ(hub->ErrorTitle, "Project Open Error") << tiles;
        EXPECT_EQ(hub->ErrorText.rfind(folder.string() + " has a worksheet \"W\" with tiles of ", 0), 0u)
            << hub->ErrorText;
        EXPECT_EQ(sheets->ProjectPath(), open) << tiles;
        EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{"Kept"}) << tiles;
        fs::remove_all(folder);
    }
    // Nothing here refuses the project. Scroll and split values are clamped to 0..1, negative
    // counts and widths become 0, and an area that does not have four numbers is replaced by the
    // default.
    ASSERT_TRUE(Open(MakeProject("Fits", R"({
        "Settings": {"XSplit": 3.5, "YSplit": -1},
        "WorkSheets": [{"Name": "W", "TileDim": [1024, 1024], "NbCols": -5, "NbRows": 9223372036854775807,
                        "ScrollPerc": 7, "SideScrollPerc": -2, "IDEHeight": 1e300, "ColumnWidths": [-1, 20],
                        "SetArea": [0, -1, 3]},
                       {"Name": "E", "SetArea": []}]
    })")));
    const Blocks::WorkSConfig& w = *sheets->WorkSheets[0];
    EXPECT_EQ(w.TileDim, (std::vector<int>{1024, 1024}));
    EXPECT_EQ(w.NbCols, 0);
    // At half the largest value, doubling the row count still fits an int64_t.
    EXPECT_EQ(w.NbRows, std::numeric_limits<int64_t>::max() / 2);
    EXPECT_EQ(w.ScrollPerc, 1.0);
    EXPECT_EQ(w.SideScrollPerc, 0.0);
    EXPECT_EQ(w.IDEHeight, 1e6);
    EXPECT_EQ(w.ColumnWidths, (std::vector<double>{0, 20}));
    EXPECT_EQ(w.SetArea, (std::vector<int64_t>{0, 1, 9, 30}));
    // An empty area is a valid saved state and is kept, unlike the area of three numbers above.
    EXPECT_TRUE(sheets->WorkSheets[1]->SetArea.empty());
    EXPECT_EQ(Saved().XSplit, 1.f);
    EXPECT_EQ(Saved().YSplit, 0.f);
}

// A save cut short after its journal was whole is finished when the project
// opens next; one cut short before is undone. Saving leaves no journal.
TEST_F(OpenProjectTest, AnInterruptedSaveIsFinishedOrUndoneOnOpening)
{
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole journal" : "torn journal");
        // The settings say "Old" and the staged file beside them says "New", so the sheet name
        // read after opening tells which of the two was used.
        const fs::path folder = MakeProject("Cut", R"({"WorkSheets": [{"Name": "Old"}]})");
        WriteFile(folder / "Settings" / "Settings.ptvo.tmp", R"({"WorkSheets": [{"Name": "New"}]})");
        // The entry gives the length of the path and the path: "Settings/Settings.ptvo" has 22
        // characters. The closing line marks the journal as whole.
        const std::string journal = "Tarvo save journal 1\n22 Settings/Settings.ptvo\nend 1\n";
        // The first line takes 21 characters with its newline, so a cut at 30 ends inside the
        // entry, after "22 Settin". Neither a full path nor the closing line is left.
        WriteFile(folder / "Settings" / "Save.journal", whole ? journal : journal.substr(0, 30));
        ASSERT_TRUE(Open(folder));
        EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{whole ? "New" : "Old"});
        EXPECT_FALSE(fs::exists(folder / "Settings" / "Save.journal"));
        // A journal that names no entry leaves the staged file to the next save.
        EXPECT_EQ(fs::exists(folder / "Settings" / "Settings.ptvo.tmp"), !whole);

        // The torn case still has its staged file at this point; the save has to clear it away
        // together with its own journal.
        ASSERT_TRUE(sheets->SaveProject());
        EXPECT_FALSE(fs::exists(folder / "Settings" / "Save.journal"));
        EXPECT_FALSE(fs::exists(folder / "Settings" / "Settings.ptvo.tmp"));
        // Reading the project back shows that the save kept the state the first open had settled
        // on.
        ASSERT_TRUE(Open(folder));
        EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{whole ? "New" : "Old"});
        fs::remove_all(folder);
    }
}

TEST_F(OpenProjectTest, FoldersThatLinkOutsideTheProjectAreRefused)
{
    const char* const linked[] = {"Settings", "Sheets_Work", "Sheets_Dataframe", "Sheets_Chart",
                                  "Sheets_Dataframe/temp"};
    const fs::path open = sheets->ProjectPath();
    for (const char* sub : linked) {
        const fs::path folder = MakeProject("Linked", "{}");
        // MakeProject leaves this folder out, and the last case needs it as something to replace
        // by a link.
        fs::create_directories(folder / "Sheets_Dataframe" / "temp");
        const fs::path outside = root / "outside";
        // The folder moved out in the previous case is still here and would block the rename
        // below.
        fs::remove_all(outside);
        fs::create_directories(outside);
        // The real folder is moved out and linked back, so everything can still be read through
        // the link. The project is refused for the link itself and not for missing content.
        fs::rename(folder / sub, outside / "target");
        fs::create_symlink(outside / "target", folder / sub);
        // Taken after the move, so what is compared later is the effect of the open alone.
        const std::vector<std::string> before = Tree(outside);

        hub->ErrorTitle.clear();
        EXPECT_FALSE(Open(folder)) << sub;
        EXPECT_EQ(hub->ErrorTitle, "Project Open Error") << sub;
        EXPECT_NE(hub->ErrorText.find("\"" + std::string(sub) + "\" is a symbolic link"), std::string::npos)
            << hub->ErrorText;
        EXPECT_EQ(sheets->ProjectPath(), open) << sub;
        EXPECT_EQ(Tree(outside), before) << sub << ": nothing was made outside the project";
        // Removes the link and not what it points to.
        fs::remove_all(folder);
    }
}

TEST_F(OpenProjectTest, ReadsSheetsAndReplacesTheOldLists)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Old", -1);
    // In this raw string "\\" is JSON for one backslash, and paths are read back with "/". The
    // three worksheets cover a tile size that is partly given, empty and absent: [30] becomes {30,
    // 200}, the others {40, 200}.
    const fs::path folder = MakeProject("Sales", R"({
        "Settings": {"TabNames": ["W", "D", "C"], "TabTypes": [0, 1, 3], "UniqueIndex": 7, "Version": "0.1"},
        "WorkSheets": [{"Name": "W", "Path": "Sheets_Work\\W", "TileDim": [30]},
                       {"Name": "W2", "TileDim": []}, {"Name": "W3"}],
        "DataSheets": [{"Name": "D", "NbCols": 0}],
        "ChartSheets": [{"Name": "C", "Path": "Sheets_Chart\\C.chart"}, {"Name": "C2", "SourceCell": [4, 5]}]
    })");
    ASSERT_TRUE(Open(folder));
    EXPECT_EQ(sheets->ProjectPath(), folder);
    EXPECT_EQ(sheets->ProjectName(), "Sales");
    EXPECT_FALSE(sheets->IsTempProject());
    EXPECT_EQ(Names(sheets->WorkSheets), (std::vector<std::string>{"W", "W2", "W3"}));
    EXPECT_EQ(Names(sheets->DataSheets), std::vector<std::string>{"D"});
    EXPECT_EQ(Names(sheets->ChartSheets), (std::vector<std::string>{"C", "C2"}));
    EXPECT_EQ(sheets->WorkSheets[0]->Path, "Sheets_Work/W");
    EXPECT_EQ(sheets->WorkSheets[0]->TileDim, (std::vector<int>{30, 200}));
    EXPECT_EQ(sheets->WorkSheets[1]->TileDim, (std::vector<int>{40, 200}));
    EXPECT_EQ(sheets->WorkSheets[2]->TileDim, (std::vector<int>{40, 200}));
    EXPECT_EQ(sheets->ChartSheets[0]->Path, "Sheets_Chart/C.chart");
    EXPECT_EQ(sheets->ChartSheets[0]->SourceCell, (std::vector<int64_t>{-1, -1}));
    EXPECT_EQ(sheets->ChartSheets[1]->SourceCell, (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(Saved().UniqueIndex, 7);
    // The version in the file is not kept: after the open, the settings carry another one that is
    // not empty.
    EXPECT_NE(Saved().Version, "0.1");
    EXPECT_FALSE(Saved().Version.empty());
    // TabNames and TabTypes are parallel lists in the file; the registry joins them into a map
    // from name to type.
    EXPECT_EQ(sheets->TabTypes, (std::map<std::string, int>{{"W", 0}, {"D", 1}, {"C", 3}}));
    // The open leaves a request behind, and the sheet selection is dispatched in a later step.
    EXPECT_TRUE(sheets->dispatchRequested);

    // A project without worksheets opens without any.
    ASSERT_TRUE(Open(MakeProject("Empty", R"({"Settings": {}})")));
    EXPECT_TRUE(sheets->WorkSheets.empty());
    EXPECT_TRUE(sheets->ChartSheets.empty());
}

// The open on a worker: until its main-thread step installs the project the
// open one stays the registry's, sheet selections wait and no second open
// starts; a project refused by the worker leaves the open one in place.
TEST_F(OpenProjectTest, AnOpenOnAWorkerInstallsTheProjectWholeOrKeepsTheOpenOne)
{
    struct Case {
        const char* what;
        std::string settings;
        bool opens;
    };
    const Case cases[] = {
        {"readable settings", R"({"Settings": {"TabNames": ["W", "D"], "TabTypes": [0, 1]},
            "WorkSheets": [{"Name": "W"}], "DataSheets": [{"Name": "D", "NbCols": 0}]})", true},
        {"settings that are not JSON", "{\"Settings\": {", false},
        {"a worksheet with tiles no sheet may have", R"({"WorkSheets": [{"Name": "W", "TileDim": [0, 5]}]})", false},
    };
    // The worker and the main-thread queue used below both belong to this pool, so it has to exist
    // before the first open starts.
    tarvo::test::PoolScope pool(2);
    for (const Case& c : cases) {
        // Every case begins with a named project of its own on disk, whatever the case before it
        // left open.
        sheets->SetProjectFolder(root / "Proj", "Proj");
        sheets->CreateProjectFolders();
        // The position in the array makes sheet and folder names unique to the case, so nothing
        // left by an earlier case can satisfy a check.
        const std::string old = "Old" + std::to_string(&c - cases);
        ASSERT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, old, -1), old);
        const fs::path folder = MakeProject(std::string("Sales") + std::to_string(&c - cases), c.settings);
        events.clear();
        // Runs one step with standard output captured and passes its result on; capture ends with
        // the step, so messages of the checks still appear.
        const auto quietly = [](auto&& step) {
            tarvo::test::StdoutCapture quiet;
            return step();
        };
        ASSERT_TRUE(quietly([&] { return sheets->StartOpenProject(folder.string(), 0); })) << c.what;
        EXPECT_TRUE(sheets->OpenInProgress()) << c.what;
        EXPECT_EQ(sheets->OpeningFolder(), folder.string()) << c.what << ": the pop-up names the folder";
        EXPECT_NE(std::find(events.begin(), events.end(), "SetFocus 31 PopUp_UnPackProject"), events.end()) << c.what;
        // Only the main-thread steps change the registry.
        EXPECT_EQ(sheets->ProjectPath(), root / "Proj") << c.what;
        EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{old}) << c.what;
        // Set by hand, because a dispatch without a pending request would prove nothing. The
        // request must remain set for after the open.
        sheets->dispatchRequested = true;
        sheets->DispatchSheetSelection();
        EXPECT_TRUE(sheets->dispatchRequested) << c.what << ": the selection waits for the open";
        // Both ways of opening are refused while one is running, for a folder that does exist, and
        // the error text gives the reason.
        EXPECT_FALSE(quietly([&] { return sheets->StartOpenProject((root / "Proj").string(), 0); })) << c.what;
        EXPECT_FALSE(quietly([&] { return sheets->OpenProject((root / "Proj").string(), 0); })) << c.what;
        EXPECT_NE(hub->ErrorText.find("is still opening"), std::string::npos) << c.what;
        // The project is installed by a step in the main-thread queue, and this is the first place
        // that runs the queue. The checks above therefore see the old project however fast the
        // worker is.
        ASSERT_TRUE(quietly([&] {
            return tarvo::test::PollUntil([&] { return !sheets->OpenInProgress(); }, [] { TPOOL->ExecMainQueue(); });
        })) << c.what;
        EXPECT_TRUE(hub->PackDone.load()) << c.what << ": the pop-up closes";
        EXPECT_EQ(sheets->OpeningFolder(), "") << c.what;
        if (c.opens) {
            EXPECT_EQ(sheets->ProjectPath(), folder) << c.what;
            EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{"W"}) << c.what;
            EXPECT_EQ(Names(sheets->DataSheets), std::vector<std::string>{"D"}) << c.what;
            EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"W", "D"})) << c.what;
        } else {
            EXPECT_EQ(sheets->ProjectPath(), root / "Proj") << c.what;
            EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{old}) << c.what;
            EXPECT_NE(std::find(events.begin(), events.end(), "SetFocus 28 PopUp_GenericError"), events.end())
                << c.what;
            EXPECT_NE(hub->ErrorText.find(folder.filename().string()), std::string::npos) << hub->ErrorText;
        }
        // Each case starts from the project it opened, or kept.
        for (Blocks::WorkSConfig* config : sheets->WorkSheets)
            delete config;
        sheets->WorkSheets.clear();
    }
}

TEST_F(OpenProjectTest, RemovedTabsMoveTheIndexes)
{
    // TIndex counts over all tabs, while TIndexA and TIndexB count within their own set. The split
    // is the index of set B's first tab, or -1 without a split.
    struct Case {
        const char* what;
        std::string tabs; // TabNames/TabTypes and indexes as JSON members
        std::vector<std::string> names;
        int split, tIndex, tIndexA, tIndexB;
    };
    // In the second case "N" leaves from index 1. The split goes from 2 to 1 and TIndex from 3 to
    // 2, and TIndexA, which pointed at "N", falls back to 0. TIndexB stays 1, since "X" is still
    // second in its set. In the third case the removed tab opens set B, so the split stays 1 while
    // TIndexB drops to 0.
    const Case cases[] = {
        {"import tab without split", R"("TabNames":["W","I","C"],"TabTypes":[0,2,3],"TIndex":2,"TabSplitIndex":-1)",
         {"W", "C"}, -1, 1, -1, -1},
        {"notebook tab in set A",
         R"("TabNames":["W","N","C","X"],"TabTypes":[0,4,3,0],"TabSplitIndex":2,"TIndex":3,"TIndexA":1,"TIndexB":1)",
         {"W", "C", "X"}, 1, 2, 0, 1},
        {"import tab first of set B keeps the split",
         R"("TabNames":["W","I","C"],"TabTypes":[0,2,3],"TabSplitIndex":1,"TIndex":2,"TIndexA":0,"TIndexB":1)",
         {"W", "C"}, 1, 1, 0, 0},
        {"sheet name leaving its folder",
         R"("TabNames":["W","../x","C"],"TabTypes":[0,0,3],"TabSplitIndex":-1,"TIndex":2)", {"W", "C"}, -1, 1, -1, -1},
    };
    for (const Case& c : cases) {
        // The folder is the same in every case, so from the second one on, the project being
        // opened is the one already open and its settings file has to be read again.
        const fs::path folder = MakeProject("Tabs", "{\"Settings\": {" + c.tabs + "}}");
        ASSERT_TRUE(Open(folder)) << c.what;
        EXPECT_EQ(Saved().TabNames, c.names) << c.what;
        EXPECT_EQ(Saved().TabTypes.size(), c.names.size()) << c.what;
        EXPECT_EQ(Saved().TabSplitIndex, c.split) << c.what;
        EXPECT_EQ(Saved().TIndex, c.tIndex) << c.what;
        EXPECT_EQ(Saved().TIndexA, c.tIndexA) << c.what;
        EXPECT_EQ(Saved().TIndexB, c.tIndexB) << c.what;
        // The map from name to type has to lose the removed tabs too, or it would disagree with
        // the saved lists.
        EXPECT_EQ(sheets->TabTypes.size(), c.names.size()) << c.what;
    }
}

TEST_F(OpenProjectTest, SheetsNamedOutsideTheirFolderAreSkipped)
{
    const fs::path folder = MakeProject("Crafted", R"({"Settings": {},
        "WorkSheets": [{"Name": "../../escape"}, {"Name": "Fine"}],
        "DataSheets": [{"Name": "a/b"}, {"Name": ".."}],
        "ChartSheets": [{"Name": "..\\up"}]})");
    ASSERT_TRUE(Open(folder));
    EXPECT_EQ(Names(sheets->WorkSheets), std::vector<std::string>{"Fine"});
    EXPECT_TRUE(sheets->DataSheets.empty());
    EXPECT_TRUE(sheets->ChartSheets.empty());
}

TEST_F(OpenProjectTest, AssetListIsReadBack)
{
    const fs::path folder = MakeProject("Assets", R"({"Settings": {}})");
    ByteStream stream;
    // The first row lists source files and the second the asset names, paired by position. Three
    // sources and two names give two pairs, and z.png is dropped for want of a partner.
    stream.AddStringVector2D("Dash1", {{"/a/x.png", "/a/y.png", "/a/z.png"}, {"x.png", "y.png"}});
    // An entry of another type and one with a single row cannot be paired; both are skipped
    // without failing the open.
    stream.AddStringVector("NotRows", {"q"});
    stream.AddStringVector2D("OneRow", {{"/a/x.png"}});
    ASSERT_TRUE(stream.Save((folder / "Settings" / "assets.bstr").string()));
    // Belongs to the project open before and must not survive into the next one.
    sheets->Assets["Stale"] = {SheetManager::AssetDetails("/s", "s.png")};
    ASSERT_TRUE(Open(folder));
    ASSERT_EQ(sheets->Assets.size(), 1u);
    const auto& list = sheets->Assets.at("Dash1");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].SourceFile, "/a/x.png");
    EXPECT_EQ(list[0].AssetFile, "x.png");
    EXPECT_EQ(list[1].SourceFile, "/a/y.png");
    EXPECT_EQ(list[1].AssetFile, "y.png");
}

TEST_F(OpenProjectTest, OpeningFromTheTemporaryProjectDeletesItOnce)
{
    const fs::path temporary = sheets->ProjectPath();
    const fs::path first = MakeProject("First", R"({"Settings": {}})");
    const fs::path second = MakeProject("Second", R"({"Settings": {}})");
    // Leaving the temporary project removes its folder from disk, since nobody chose to keep it.
    ASSERT_TRUE(Open(first));
    EXPECT_FALSE(fs::exists(temporary));
    // The project being left is now a real one, so its folder has to stay. A temporary mark that
    // outlived the first open would delete it here.
    ASSERT_TRUE(Open(second));
    EXPECT_TRUE(fs::is_directory(first / "Settings"));
    EXPECT_EQ(sheets->ProjectPath(), second);
}

// The run-status file says whether the open project was ever saved by the
// user: a crash's recovery reopens a temporary project as one, so that Save
// asks where to put it instead of writing it into the temporary folder.
TEST_F(OpenProjectTest, TheRunStatusSaysWhetherTheOpenProjectWasEverSaved)
{
    // Writes the status file and reads it back, checking folder and status on the way, and returns
    // the unsaved flag. The variables start with values that differ from the expected ones, so a
    // read that does nothing is noticed.
    const auto statusSays = [&] {
        hub->WriteStatFile(1);
        std::string folder;
        int32_t status = 0;
        bool unsaved = false;
        hub->ReadStatFile(folder, status, unsaved);
        EXPECT_EQ(folder, sheets->ProjectFolder());
        EXPECT_EQ(status, 1);
        return unsaved;
    };
    ASSERT_TRUE(sheets->IsTempProject());
    EXPECT_TRUE(statusSays()) << "the temporary project";
    ASSERT_TRUE(Open(MakeProject("Saved", R"({"Settings": {}})")));
    EXPECT_FALSE(statusSays()) << "a project opened from its folder";
    // Changes the mark alone: the folder stays "Saved", so the flag cannot come from where the
    // project lies.
    sheets->MarkTempProject(true);
    EXPECT_TRUE(statusSays()) << "a recovered temporary project";
}

TEST_F(OpenProjectTest, MissingSheetFoldersAreMadeWithAWarning)
{
    const fs::path folder = root / "Partial";
    // Written without MakeProject, which would create the very folders that have to be missing.
    WriteFile(folder / "Settings" / "Settings.ptvo", R"({"Settings": {}})");
    ASSERT_TRUE(Open(folder));
    // The text is a warning here: the open has succeeded and the folders are made.
    EXPECT_NE(hub->ErrorText.find("missing some directories"), std::string::npos);
    for (const char* sub : {"Sheets_Work", "Sheets_Dataframe", "Sheets_Chart"})
        EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
}

TEST_F(OpenProjectTest, PanesAreUnlinkedAndLinkedAroundTheOpen)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Shown", -1);
    // A frame has to be drawn before there are panes to detach; the next line makes sure of it.
    Frame();
    ASSERT_FALSE(sheets->PaneNames.empty());
    // Drops the events of the first frame, so that the front of the list is the first thing the
    // open does.
    events.clear();
    ASSERT_TRUE(Open(MakeProject("Next", R"({"Settings": {"TabNames": ["A"], "TabTypes": [0]},
        "WorkSheets": [{"Name": "A"}]})")));
    // The names of the old panes are gone, and no frame has been drawn since that could have added
    // new ones.
    EXPECT_TRUE(sheets->PaneNames.empty());
    ASSERT_FALSE(events.empty());
    // The old panes write their sheets and detach before anything is read.
    EXPECT_EQ(events.front().rfind("SaveToDisk", 0), 0u) << events.front();
    EXPECT_NE(std::find_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("Unlink ", 0) == 0; }),
              events.end());
    EXPECT_EQ(Tabs().SetNames(0), std::vector<std::string>{"A"});
}

// ---- Start-up paths ----

// The open evaluates each worksheet: values computed equal to the saved
// ones write no tile, one that differs is saved, and the progress bar moves
// inside the sheet's evaluation.
TEST_F(OpenProjectTest, AnEvaluationThatComputesTheSavedValuesWritesNoTile)
{
    // A cell with a formula is stored as value, separator and formula in one string.
    const std::string s(1, Blocks::CellParser::Separator);
    // Stands in for the formula evaluation: it reports three steps of progress, notes the bar
    // after each and then writes the values of the current case into the tile cache.
    struct Evaluating : RecordingServices {
        using RecordingServices::RecordingServices;
        Blocks::SheetManager* sheets = nullptr;
        AppCore::AppDataIO* hub = nullptr;
        std::vector<Blocks::CellValueWrite> writes;
        std::vector<float> bar;
        bool EvaluateSheet(const std::string& sheet, const std::function<void(double)>& progress) override
        {
            for (const double done : {0.25, 0.5, 1.0}) {
                progress(done);
                bar.push_back(hub->PackProgress.load());
            }
            sheets->Tiles().SetCellValues(sheet, writes);
            return true;
        }
    } evaluating{events};
    evaluating.sheets = sheets;
    evaluating.hub = hub.get();
    // The registry keeps using this local object until the services are reset at the end of the
    // test.
    sheets->SetServices(&evaluating);
    tarvo::test::PoolScope pool(2);
    struct Case {
        const char* name;
        std::vector<Blocks::CellValueWrite> writes;
        bool written;
    };
    // The cells hold 2+3 and A1+2, so 5 and 7 are what is saved already. Writing 8 to the second
    // cell is the one real change.
    const Case cases[] = {
        {"equal values", {{0, 0, "5", ""}, {0, 1, "7", ""}}, false},
        {"one value changed", {{0, 0, "5", ""}, {0, 1, "8", ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = MakeProject(std::string("Valued ") + c.name, R"({
            "Settings": {"TabNames": ["W"], "TabTypes": [0]},
            "WorkSheets": [{"Name": "W", "TileDim": [30]}]
        })");
        {
            // Uses the tile size the settings give, 30 rows and the default 200 columns. The cache
            // lives in its own block, so it is gone before the project opens the same files.
            Blocks::TileCache saved{(folder / "Sheets_Work").string()};
            ASSERT_TRUE(saved.Connect("W", 30, 200));
            saved.SetCell("W", 0, 0, "5" + s + "2+3");
            saved.SetCell("W", 0, 1, "7" + s + "A1+2");
            ASSERT_TRUE(saved.SaveTiles());
        }
        // Keeps the bytes of every tile file for comparison after the open.
        std::vector<std::pair<fs::path, std::string>> before;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "Sheets_Work"))
            if (entry.is_regular_file())
                before.emplace_back(entry.path(), ReadFile(entry.path()));
        ASSERT_FALSE(before.empty());
        // Stamped in the past, a rewrite of the same bytes shows too.
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& [path, text] : before)
            fs::last_write_time(path, past);

        evaluating.writes = c.writes;
        evaluating.bar.clear();
        {
            tarvo::test::StdoutCapture quiet;
            ASSERT_TRUE(sheets->StartOpenProject(folder.string(), 0));
            ASSERT_TRUE(tarvo::test::PollUntil([&] { return !sheets->OpenInProgress(); },
                                               [] { TPOOL->ExecMainQueue(); }));
        }
        ASSERT_EQ(sheets->ProjectPath(), folder);
        // Evaluation fills the last nine tenths of the bar: a quarter done shows as 0.1 + 0.9 *
        // 0.25 = 0.325, and a finished sheet as 1.
        EXPECT_EQ(evaluating.bar, (std::vector<float>{0.1f + 0.9f * 0.25f, 0.1f + 0.9f * 0.5f, 1.0f}));
        // Holds in both cases: the changed value was saved during the open and does not wait for
        // the next save.
        EXPECT_FALSE(sheets->Tiles().HasModifiedTiles());
        bool written = false;
        for (const auto& [path, text] : before)
            written = written || fs::last_write_time(path) != past || ReadFile(path) != text;
        EXPECT_EQ(written, c.written);
        // The evaluation replaces the value in front of the separator, and the formula behind it
        // has to stay: the second case ends as "8" with "A1+2".
        EXPECT_EQ(sheets->Tiles().GetCell("W", 0, 1), std::string(c.writes[1].Value) + s + "A1+2");
        for (Blocks::WorkSConfig* config : sheets->WorkSheets)
            delete config;
        sheets->WorkSheets.clear();
    }
    sheets->SetServices(nullptr);
}

TEST_F(OpenProjectTest, PathsFromOutsideReachTheirHandler)
{
    // Records the file name and type of each import instead of showing a dialog.
    struct Recorder : RecordingServices {
        using RecordingServices::RecordingServices;
        void OpenGuidedImport(const std::string& path, int type) override
        {
            events.push_back("Import " + fs::path(path).filename().string() + " " + std::to_string(type));
        }
    } recorder{events};
    sheets->SetServices(&recorder);
    const fs::path project = MakeProject("Dropped", R"({"Settings": {}})");
    WriteFile(root / "x.csv", "a,b\n");
    WriteFile(root / "y.CSV", "a,b\n");
    WriteFile(root / "z.Tsv", "a\tb\n");
    WriteFile(root / "n.txt", "text");
    WriteFile(root / "j.json", "{}");
    struct Case {
        fs::path path;
        std::string event; // empty: nothing happens
    };
    // The extension is matched without regard to case. A .json file and a path that does not exist
    // are passed over without an event.
    const Case cases[] = {
        {root / "x.csv", "Import x.csv 0"},
        {root / "y.CSV", "Import y.CSV 0"},
        {root / "z.Tsv", "Import z.Tsv 0"},
        {root / "n.txt", "Import n.txt 0"},
        {root / "j.json", ""},
        {root / "missing.csv", ""},
    };
    for (const Case& c : cases) {
        events.clear();
        sheets->ImportFromPath(c.path.string());
        EXPECT_EQ(events, c.event.empty() ? Events{} : Events{c.event}) << c.path;
    }
    // A folder is opened as a project and not imported. It comes last because it replaces the open
    // project.
    sheets->ImportFromPath(project.string());
    EXPECT_EQ(sheets->ProjectPath(), project);
    // The recorder ends with this test, so the registry must not keep pointing to it.
    sheets->SetServices(nullptr);
}

TEST_F(OpenProjectTest, StartUpImportsTheGivenFileIntoABlankProject)
{
    // Both start-up calls write to the same event list, which makes their order visible.
    struct Recorder : RecordingServices {
        using RecordingServices::RecordingServices;
        void OpenGuidedImport(const std::string& path, int) override { events.push_back("Import " + path); }
        void ServerRecipeBootUp(const std::string& folder) override { events.push_back("Recipes " + folder); }
    } recorder{events};
    sheets->SetServices(&recorder);
    const fs::path csv = WriteFile(root / "x.csv", "a,b\n");
    // Init reads both values, so they have to be set before it runs.
    hub->NewProject = true;
    hub->StartupPath = csv.string();
    {
        tarvo::test::StdoutCapture quiet;
        sheets->Init();
    }
    EXPECT_TRUE(sheets->IsTempProject());
    EXPECT_EQ(sheets->ProjectPath().parent_path(), tarvo::test::HomeDir() / "Documents" / "Tarvo" / "Temp");
    // A blank project is not quite empty: it starts with one dashboard sheet, and the selection of
    // it is already requested.
    ASSERT_EQ(sheets->ChartSheets.size(), 1u);
    EXPECT_EQ(sheets->ChartSheets[0]->Name, "Dash1");
    EXPECT_TRUE(sheets->dispatchRequested);
    // The import of the given file comes before the recipes are started.
    const Events expected{"Import " + csv.string(), "Recipes " + (hub->AppFolder / "ServerRecipes").string()};
    // Start-up records other events as well; only these two kinds are compared.
    Events seen;
    for (const std::string& e : events)
        if (e.rfind("Import", 0) == 0 || e.rfind("Recipes", 0) == 0)
            seen.push_back(e);
    EXPECT_EQ(seen, expected);
    sheets->SetServices(nullptr);
    // Init has created a project folder below the home folder, which is removed again here.
    sheets->RemoveCurrentProject();
}

} // namespace
