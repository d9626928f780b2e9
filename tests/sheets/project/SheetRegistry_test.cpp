// The sheet registry: construction, name checks and generation, pane names,
// lookups, requests and the dispatch of tabs to panes with recording panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SheetRegistryFixture.h"
#include "sheets/tiles/EngineHost.h"
#include "sheets/tiles/TileCache.h"

using namespace sheets_test;
using Blocks::SheetManager;

namespace {

// Matches the whole event text, unlike Count, which matches a prefix.
bool Has(const Events& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

long Count(const Events& events, const std::string& prefix)
{
    // rfind with start position 0 can only match at the very beginning, which makes it a prefix
    // test: "MakePane" counts "MakePane 0" and "MakePane 3" alike, but no event that merely
    // contains the word.
    return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

TEST_F(SheetRegistryTest, InstalledRegistryServesTheHub)
{
    EXPECT_EQ(Blocks::SMGR(), sheets);
    // The hub holds the registry through two of its base classes. The casts select the matching
    // base part, whose address may differ from that of the whole object.
    EXPECT_EQ(hub->Project, static_cast<AppCore::ProjectLink*>(sheets));
    EXPECT_EQ(hub->SheetHooks, static_cast<AppCore::FrameHooks*>(sheets));
    EXPECT_EQ(hub->Project->ProjectFolder(), (root / "Proj").string());
}

// The installed registry is the engine's host: the pipelines, the formula
// evaluator and the tile store read its sheets and folders and the hub's
// settings as they stand at each read; its end leaves the engine with no
// project.
TEST_F(SheetRegistryTest, InstalledRegistryServesTheEngine)
{
    Blocks::EngineHost& engine = Blocks::Engine();
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(SheetManager::DataSheet, 0, {"", "|Server", ""}, "Sales", -1), "Sales");
        ASSERT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {"", "", ""}, "Grid", -1), "Grid");
    }
    sheets->SyncProjectPaths();
    EXPECT_EQ(engine.DataSheet("Sales"), sheets->GetDSheetP("Sales"));
    // Grid has a tab, but it is a worksheet, so the dataframe lookup gives null. TabType still
    // finds it and answers 0, and keeps -1 for a name without a tab.
    EXPECT_EQ(engine.DataSheet("Grid"), nullptr);
    EXPECT_EQ(engine.DataSheets(), sheets->DataSheets);
    EXPECT_EQ(engine.TabType("Sales"), 1);
    EXPECT_EQ(engine.TabType("Grid"), 0);
    EXPECT_EQ(engine.TabType("Nothing"), -1);
    EXPECT_EQ(engine.DataFolder(), sheets->DataFolder());
    EXPECT_EQ(engine.WorkFolder(), sheets->WorkFolder());
    EXPECT_EQ(engine.ProjectTempFolder(), hub->ProjectTempFolder);
    EXPECT_EQ(engine.FullPath("Sheets_Dataframe/Sales.cTile"), sheets->GetFullPath("Sheets_Dataframe/Sales.cTile"));
    EXPECT_EQ(engine.Tiles(), &sheets->Tiles());
    EXPECT_EQ(Blocks::TCACHE(), &sheets->Tiles());

    // Pairs one change to the hub with a check through the engine. The check runs right after its
    // change, so a host that copied the settings when it was installed would fail here.
    struct Setting {
        const char* name;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    // The rows run in order on the same hub, and their changes stay in place. Two of them check
    // that small values are raised: 0 threads is read as 1, and a row threshold of 5 is read as
    // 100.
    const Setting settings[] = {
        {"threads", [&] { hub->NbThreads = 6; }, [&] { return engine.Threads() == 6; }},
        {"no threads", [&] { hub->NbThreads = 0; }, [&] { return engine.Threads() == 1; }},
        {"row threshold", [&] { hub->RowThreshold = 5; }, [&] { return engine.RowThreshold() == 100; }},
        {"mapped files", [&] { hub->UseMemoryMap = false; }, [&] { return !engine.MappedFiles(); }},
        {"row limit", [&] { hub->UserSettings.ServerDefaultLimit = 250; }, [&] { return engine.ServerRowLimit() == 250; }},
        {"locale", [&] { Saved().Locale = "English - United Kingdom"; },
         [&] { return engine.Locale() == "English - United Kingdom"; }},
        {"tile size", [&] { hub->TileDim = {16, 64}; }, [&] { return engine.TileSize() == std::vector<int>{16, 64}; }},
    };
    for (const Setting& setting : settings) {
        setting.change();
        EXPECT_TRUE(setting.seen()) << setting.name;
    }

    // Requests reach the registry's neighbours.
    events.clear();
    engine.RenameSourceSheet("Grid", "Grid2");
    EXPECT_TRUE(Has(events, "RenameSourceSheet Grid Grid2"));

    // Installing null ends the registry, so nothing may be called through sheets from here on. The
    // folders and settings checked above are no longer served either.
    hub->InstallSheets(nullptr);
    // Engine() is asked again instead of using the reference taken at the top, because that
    // reference belonged to the registry that has just ended.
    EXPECT_EQ(Blocks::Engine().DataSheet("Sales"), nullptr) << "the registry's end uninstalls it";
    EXPECT_EQ(Blocks::TCACHE(), nullptr);
    // Cleared because it would otherwise dangle for the rest of the fixture's life.
    sheets = nullptr;
}

// A registry needs the hub whose tab record its tab model keeps.
std::unique_ptr<AppCore::AppDataIO> QuietHub()
{
    // The capture lives until the hub has been constructed, so the constructor's output stays
    // quiet. Having this in a function lets FreshRegistry use it as a member initialiser.
    tarvo::test::StdoutCapture quiet;
    return std::make_unique<AppCore::AppDataIO>("tarvo");
}
// The hub must stay declared above the registry: members are built in this order and destroyed in
// reverse, so the registry never outlives the hub it was given. Unlike the fixture's registry,
// this one is not installed and has no neighbours set.
struct FreshRegistry {
    std::unique_ptr<AppCore::AppDataIO> hub = QuietHub();
    SheetManager registry{*hub};
};

TEST(SheetRegistryConstruction, StartsEmpty)
{
    FreshRegistry made;
    SheetManager& fresh = made.registry;
    for (int slot : {0, 1})
        EXPECT_EQ(fresh.GetVisibleTab(slot), (std::pair<int, AppCore::TUI_PaneBase*>{-1, nullptr}));
    EXPECT_TRUE(fresh.IsTempProject());
    EXPECT_TRUE(fresh.ProjectFolder().empty());
    EXPECT_TRUE(fresh.requestedTabName.empty());
    // The request fields start at -1 because 0 and 1 are both real answers, for the pane as well
    // as for split screen off and on.
    EXPECT_EQ(fresh.requestedPane, -1);
    EXPECT_EQ(fresh.requestedSplit, -1);
    EXPECT_EQ(fresh.requestedSplitType, -1);
    EXPECT_FALSE(fresh.dispatchRequested);
    EXPECT_FALSE(fresh.busy);
    // Both lists are indexed by tab type, so their order matters: type 3 gives the prefix "Chart"
    // for sheet names and "ChartSheet" for pane names. The same numbers are stored in the saved
    // TabTypes, so reordering a list would rename existing kinds.
    EXPECT_EQ(fresh.NamePrefixes(), (std::vector<std::string>{"Sheet", "Dataframe", "Import", "Chart", "Notebook"}));
    EXPECT_EQ(fresh.TypeNames(),
              (std::vector<std::string>{"WorkSheet", "DataSheet", "ImportSheet", "ChartSheet", "NotebookSheet"}));
}

TEST(SheetRegistryConstruction, PaneNamesCountPerTypeFromZero)
{
    FreshRegistry made;
    SheetManager& fresh = made.registry;
    // Each call uses up a number, even if no pane is ever made with the name. The counters are
    // separate, so two chart names do not move the worksheet count.
    EXPECT_EQ(fresh.MakePaneName(3), "ChartSheet0");
    EXPECT_EQ(fresh.MakePaneName(3), "ChartSheet1");
    EXPECT_EQ(fresh.MakePaneName(0), "WorkSheet0");
    EXPECT_EQ(fresh.MakePaneName(4), "NotebookSheet0");
    // Type 7 is past the end of the five type names and gives an empty string instead of reading
    // out of range.
    EXPECT_EQ(fresh.MakePaneName(7), "");
}

TEST(SheetRegistryConstruction, AssetSourcesUseForwardSlashes)
{
    // The doubled backslashes are single ones in the actual path. Only the source path is
    // rewritten; the asset name is already a bare file name.
    const SheetManager::AssetDetails asset("C:\\pics\\a\\b.png", "b.png");
    EXPECT_EQ(asset.SourceFile, "C:/pics/a/b.png");
    EXPECT_EQ(asset.AssetFile, "b.png");
}

struct NameCase {
    const char* label;
    std::string name;
    bool valid;
    std::string error; // expected ErrorText when refused
};

TEST_F(SheetRegistryTest, NameCheck)
{
    // The names are written straight into the saved record, because that is what the clash check
    // compares against.
    Saved().TabNames = {"Sheet1", "Data"};
    // The trailing space belongs to the message, so trimming it would break the comparison. A name
    // with a space in it is refused with this same text.
    const std::string invalidChars =
        "Name contains one or more of the following invalid characters: < > : \" / \\ | ? * [ ] ";
    // The rows also fix the order of the checks: 31 letters plus "*" break two rules, and the
    // length message wins. Length is counted in bytes, so 16 plain letters and 8 two-byte letters
    // make 16 + 8 * 2 = 32 and are refused, although they are only 24 characters. The 0x13 row
    // joins "b" separately because "\x13b" in one literal would be read as a single longer hex
    // escape.
    const NameCase cases[] = {
        {"31 bytes", std::string(31, 'x'), true, ""},
        {"32 bytes", std::string(32, 'x'), false, "Name cannot exceed 31 characters."},
        {"32 bytes with a forbidden character", std::string(31, 'x') + "*", false, "Name cannot exceed 31 characters."},
        {"16 letters and 8 two-byte letters are 32 bytes", std::string(16, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false,
         "Name cannot exceed 31 characters."},
        {"space", "My Sheet", false, invalidChars},
        {"slash", "a/b", false, invalidChars},
        {"backslash", "a\\b", false, invalidChars},
        {"bracket", "a[1]", false, invalidChars},
        {"letters digits hyphens", "Q3-Sales-2024", true, ""},
        {"exact clash", "Sheet1", false, "The name \"Sheet1\" is already being used."},
        {"case clash names the stored tab", "sheet1", false,
         "Names are case insensitive. The name \"Sheet1\" is already being used."},
        {"dot-dot", "..", false, "Name cannot be \".\" or \"..\"."},
        {"dot", ".", false, "Name cannot be \".\" or \"..\"."},
        {"dots inside are fine", "a..b", true, ""},
        {"byte 0x13", std::string("a\x13") + "b", false, "Name cannot contain control characters."},
        {"tab byte", "a\tb", false, "Name cannot contain control characters."},
        {"DEL byte", "a\x7F", false, "Name cannot contain control characters."},
        {"empty", "", false, "Name cannot be empty."},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The marker is set again for every row, so an accepted name must leave ErrorText alone
        // and a refused one cannot pass on the text of an earlier row.
        hub->ErrorText = "unchanged";
        EXPECT_EQ(sheets->SheetNameIsValid(c.name), c.valid);
        EXPECT_EQ(hub->ErrorText, c.valid ? "unchanged" : c.error);
    }
}

TEST_F(SheetRegistryTest, OnlyTabsCountAsTaken)
{
    // The configuration is added without a tab. The name stays free, since the check looks at the
    // tab names and not at the configuration lists.
    sheets->WorkSheets.push_back(new Blocks::WorkSConfig("Ghost", "Sheets_Work/Ghost_0_0.tile"));
    EXPECT_TRUE(sheets->SheetNameIsValid("Ghost"));
}

TEST_F(SheetRegistryTest, GeneratedNamesShareOneCounter)
{
    // One counter serves all kinds of sheet: the dashboard takes 1, the worksheet 2 and the
    // dataframe 3, instead of each kind starting at 1.
    ASSERT_NE(sheets->GenDashboard(), nullptr);
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"Dash1"}));
    EXPECT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "", -1), "Sheet2");
    EXPECT_EQ(sheets->NewSheet(SheetManager::DataSheet, 0, {}, "", -1), "Dataframe3");
    // UniqueIndex holds the last number used, not the next one: with 41 stored, the next name gets
    // 42.
    Saved().UniqueIndex = 41;
    EXPECT_EQ(sheets->GenSheetName(3), "Chart42");
}

TEST_F(SheetRegistryTest, GenerationSkipsNamesAlreadyTaken)
{
    ASSERT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "sheet2", -1), "sheet2");
    // Setting the counter back to 1 makes 2 the next number. "Sheet2" clashes with the existing
    // "sheet2" because case is ignored, so generation moves on to 3.
    Saved().UniqueIndex = 1;
    EXPECT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "", -1), "Sheet3");
    // A dashboard never takes a name a user gave another sheet.
    ASSERT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "Dash4", -1), "Dash4");
    // Sheet3 was the last generated name, so the dashboard would be Dash4. That name is taken by a
    // worksheet, and the next free one is Dash5.
    ASSERT_NE(sheets->GenDashboard(), nullptr);
    EXPECT_EQ(Saved().TabNames.back(), "Dash5");
}

TEST_F(SheetRegistryTest, CallerNamesAreCheckedToo)
{
    const std::vector<std::string> refused = {"..", "a/b", std::string("x\x13"), "", std::string(40, 'a')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        if (name.empty())
            continue; // an empty name asks for a generated one
        // A refused name comes back as an empty string. The checks after the loop make sure that
        // it left neither a tab nor a configuration behind.
        EXPECT_EQ(sheets->NewSheet(SheetManager::WorkSheet, 0, {}, name, -1), "");
    }
    EXPECT_TRUE(Saved().TabNames.empty());
    EXPECT_TRUE(sheets->WorkSheets.empty());
    // GenDataSheet applies the name check as well but reports a refusal with null. Sheet names
    // become part of file paths such as "Sheets_Dataframe/D.cTile", so a slash in a name would
    // change the folder.
    EXPECT_EQ(sheets->GenDataSheet("../escape", "", ""), nullptr);
}

TEST_F(SheetRegistryTest, NewSheetRecordsPathsAndConfigurations)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {"ignored"}, "W", -1);
    // For a dataframe the second entry becomes the source path and the third the source name. The
    // surplus fourth entry does no harm, and the one-entry list below leaves the source path empty
    // instead of reading past its end.
    sheets->NewSheet(SheetManager::DataSheet, 0, {"x", "C:\\in.csv", "in", "extra"}, "D", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {"only"}, "D2", -1);
    sheets->NewSheet(SheetManager::ChartSheet, 0, {"", "Canvas", "Venn"}, "C", -1);
    sheets->NewSheet(SheetManager::ImportSheet, 0, {}, "I", -1);
    EXPECT_EQ(sheets->GetWSheetP("W")->Path, "Sheets_Work/W_0_0.tile");
    const Blocks::DataSConfig* data = sheets->GetDSheetP("D");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Path, "Sheets_Dataframe/D.cTile");
    // The source path keeps its backslashes, unlike the source of an AssetDetails.
    EXPECT_EQ(data->SourcePath, "C:\\in.csv");
    EXPECT_EQ(data->SourceName, "in");
    EXPECT_FLOAT_EQ(data->IDEHeight, 60.0f);
    EXPECT_EQ(data->TF, Blocks::TableFormat{});
    EXPECT_TRUE(sheets->GetDSheetP("D2")->SourcePath.empty());
    const Blocks::ChartSConfig* chart = sheets->GetHSheetP("C");
    EXPECT_EQ(chart->Path, "Sheets_Chart/C.chart");
    EXPECT_EQ(chart->SourceCell, (std::vector<int64_t>{-1, -1}));
    EXPECT_EQ(chart->SourceType, -1);
    EXPECT_EQ(sheets->GetTabType("I"), 2);
    EXPECT_EQ(sheets->GetTabType("missing"), -1);
    // Names and types are parallel lists in order of creation: D2 is at index 2 in the first, and
    // index 2 of the second holds its type 1. Any change to one list has to be made to the other
    // at the same position.
    EXPECT_EQ(Saved().TabNames, (std::vector<std::string>{"W", "D", "D2", "C", "I"}));
    EXPECT_EQ(Saved().TabTypes, (std::vector<int>{0, 1, 1, 3, 2}));
    EXPECT_EQ(sheets->GetAllDatasheets(), (std::vector<std::string>{"D", "D2"}));
}

TEST_F(SheetRegistryTest, DashboardInPaneOneSplitsTheScreen)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "A", -1);
    // The third entry decides the file type: "Dashboard" gives a .cdash path, while "Venn" in the
    // test above gives .chart. The second argument puts the tab into pane 1, which switches split
    // screen on as part of creating the sheet.
    sheets->NewSheet(SheetManager::ChartSheet, 1, {"", "Canvas", "Dashboard"}, "Board", -1);
    EXPECT_TRUE(Saved().SplitScreen);
    EXPECT_EQ(Tabs().SetNames(1), (std::vector<std::string>{"Board"}));
    EXPECT_EQ(sheets->GetHSheetP("Board")->Path, "Sheets_Chart/Board.cdash");
    // The index counts within the pane's own set, so Board is 0 there although it is the second
    // tab overall.
    EXPECT_EQ(sheets->GetTabPaneAndIndex("Board"), (std::pair<int, int>{1, 0}));
    EXPECT_EQ(sheets->requestedSplit, 1);
    EXPECT_EQ(sheets->requestedPane, 1);
}

TEST_F(SheetRegistryTest, SheetsWithColumnTypes)
{
    sheets->NewSheet(SheetManager::DataSheet, 0, {}, "A", -1);
    sheets->NewSheet(SheetManager::DataSheet, 0, {}, "B", -1);
    sheets->GetDSheetP("A")->ColTypes = {2, 6, 20};
    sheets->GetDSheetP("B")->ColTypes = {6};
    // An empty list of wanted types matches no sheet, not every sheet.
    EXPECT_EQ(sheets->GetSheetsWithType({}), std::vector<std::string>{});
    EXPECT_EQ(sheets->GetSheetsWithType({6}), (std::vector<std::string>{"A", "B"}));
    // A sheet must have all the wanted types, which rules out B because it lacks 20. Repeating 6
    // does not ask for a second such column: A has one and still matches.
    EXPECT_EQ(sheets->GetSheetsWithType({6, 20, 6}), (std::vector<std::string>{"A"}));
    EXPECT_EQ(sheets->GetSheetsWithType({4}), std::vector<std::string>{});
}

TEST_F(SheetRegistryTest, TabPositionSearchesBaseUnlessSplit)
{
    // A saved record with S3 in set B, read back without split screen first.
    Saved().TabNames = {"S1", "S2", "S3"};
    Saved().TabTypes = {0, 0, 0};
    // The split index is where the second set begins: S1 and S2 at 0 and 1 form the first set, and
    // S3 at 2 starts the second.
    Saved().TabSplitIndex = 2;
    Saved().TIndex = 0;
    Saved().TIndexA = 0;
    Saved().TIndexB = 0;
    // The record was filled in directly, so the tab model has to read it again before lookups can
    // see these tabs.
    Tabs().LoadfromBASE();
    // Without split screen the position refers to the whole list, so S3 is at 2 in pane 0. Once
    // split screen is on, the same tab is at 2 - 2 = 0 in pane 1.
    EXPECT_EQ(sheets->GetTabPaneAndIndex("S3"), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(sheets->GetTabPaneAndIndex("nope"), (std::pair<int, int>{-1, -1}));
    Tabs().SetSplitScreen(true);
    EXPECT_EQ(sheets->GetTabPaneAndIndex("S3"), (std::pair<int, int>{1, 0}));
    EXPECT_EQ(sheets->GetTabPaneAndIndex("S2"), (std::pair<int, int>{0, 1}));
}

// ---- Requests ----

TEST_F(SheetRegistryTest, Requests)
{
    sheets->SelectTabName("X", 1);
    EXPECT_EQ(sheets->requestedSplit, 1) << "pane 1 also asks for split screen";
    EXPECT_EQ(sheets->requestedPane, 1);
    EXPECT_TRUE(sheets->dispatchRequested);

    // Each case gets its own registry on the same hub: it starts without pending requests but
    // still reads the shared saved record.
    SheetManager other(*hub);
    other.SetSplitScreen(false, -1);
    other.SelectPane(1);
    EXPECT_EQ(other.requestedPane, -1) << "pane 1 while split screen is being switched off";
    other.SelectPane(0);
    EXPECT_EQ(other.requestedPane, -1) << "pane 0 is already selected";

    SheetManager pending(*hub);
    pending.SelectTabName("Y", 0);
    Saved().SelectedSheet = 1;
    pending.SelectPane(1);
    EXPECT_EQ(pending.requestedPane, 0) << "a pane request is already pending";

    SheetManager busy(*hub);
    // While busy, requests are dropped and not queued: the tab name stays empty and the split
    // request stays -1, so they do not take effect later.
    busy.busy = true;
    busy.SelectTabName("Z", 0);
    busy.SetSplitScreen(true, 1);
    EXPECT_TRUE(busy.requestedTabName.empty());
    EXPECT_EQ(busy.requestedSplit, -1);
    EXPECT_FALSE(busy.dispatchRequested);
    busy.Dispatch();
    EXPECT_TRUE(busy.dispatchRequested) << "Dispatch is honoured even while busy";
}

// ---- Dispatch ----

TEST_F(SheetRegistryTest, DispatchShowsTheSelectedTab)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "", -1);
    ASSERT_NE(sheets->GenDashboard(), nullptr); // Dash2, selected
    events.clear();
    // One frame carries out everything the two creations asked for. The dashboard was made last,
    // so it is the tab that ends up in the slot.
    Frame();
    EXPECT_EQ(Slot("SheetA"), "ChartSheet0");
    EXPECT_EQ(Slot("SheetB"), "BLANK");
    auto [type, pane] = sheets->GetVisibleTab(0);
    EXPECT_EQ(type, 3);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->name, "ChartSheet0");
    EXPECT_EQ(sheets->GetVisibleTabName(0), "Dash2");
    EXPECT_EQ(sheets->GetVisibleChartSheet(0), pane);
    EXPECT_EQ(sheets->GetVisibleDataSheet(0), nullptr);
    // Slot numbers outside 0 and 1 are answered with null, and by GetVisibleTab with the empty
    // pair, so callers need not check the range first.
    EXPECT_EQ(sheets->GetVisibleDataSheet(2), nullptr);
    EXPECT_EQ(sheets->GetVisibleDataSheet(-1), nullptr);
    EXPECT_EQ(sheets->GetVisibleTab(-1), (std::pair<int, AppCore::TUI_PaneBase*>{-1, nullptr}));
    EXPECT_TRUE(sheets->IsSheetVisible("Dash2"));
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarDashboard);
    EXPECT_EQ(Tabs().menu, 4);
    EXPECT_TRUE(Has(events, "Message PPG DispatchSheetSelection Dash2 Chart"));
    EXPECT_TRUE(Has(events, "ConfigHS ChartSheet0 Dash2"));
    // The frame uses up the request and drops the busy mark; if busy stayed set, later tab
    // requests would be ignored.
    EXPECT_FALSE(sheets->dispatchRequested);
    EXPECT_FALSE(sheets->busy);

    // The same sheet again: the pane is reused and not bound again.
    events.clear();
    sheets->SelectTabName("Dash2", -1);
    Frame();
    EXPECT_EQ(Count(events, "MakePane"), 0);
    EXPECT_EQ(Count(events, "ConfigHS"), 0);
    // Even a pane that is reused for the same sheet leaves its slot and enters it again, so
    // ExitPane and InitPane must bear being called repeatedly on one pane.
    EXPECT_TRUE(Has(events, "ExitPane ChartSheet0"));
    EXPECT_TRUE(Has(events, "InitPane ChartSheet0 0"));
    EXPECT_EQ(Slot("SheetA"), "ChartSheet0");

    // Back to the worksheet: a second pane, the first one leaves the slot.
    sheets->SelectTabName("Sheet1", -1);
    Frame();
    EXPECT_EQ(Slot("SheetA"), "WorkSheet0");
    EXPECT_EQ(sheets->GetVisibleTabName(0), "Sheet1");
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarSpreadsheet);
    // The hidden dashboard keeps its pane, so its pane name can still be looked up while the
    // worksheet is shown.
    EXPECT_EQ(sheets->GetPaneName("Dash2"), "ChartSheet0");
}

TEST_F(SheetRegistryTest, SheetWithoutConfigurationShowsBlankAndUsesAPaneNumber)
{
    // The tab is written straight into the record and has no worksheet configuration behind it.
    // Since NewSheet was not called, the dispatch has to be requested by hand below.
    Saved().TabNames = {"Lost"};
    Saved().TabTypes = {0};
    Saved().TIndex = 0;
    sheets->Dispatch();
    Frame();
    EXPECT_EQ(Slot("SheetA"), "BLANK");
    // The failed attempt had already used up WorkSheet0, so the next name is WorkSheet1. Numbers
    // are not given back.
    EXPECT_EQ(sheets->MakePaneName(0), "WorkSheet1");
}

TEST_F(SheetRegistryTest, PaneNameClashPrintsAnAssert)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    // Takes the name that the first worksheet pane is going to get, so adding the real pane fails.
    layouts.GetPaneTrees().AddTUIObject("WorkSheet0", std::make_unique<AppCore::TUI_PaneBase>());
    // This test reads the captured output, so it calls PostRenderSetup directly; Frame has a
    // capture of its own that would swallow the message.
    tarvo::test::StdoutCapture out;
    sheets->PostRenderSetup();
    EXPECT_NE(out.Text().find("Assert: PaneTreeManager map already has object with name WorkSheet0"), std::string::npos);
    EXPECT_EQ(Slot("SheetA"), "BLANK");
}

TEST_F(SheetRegistryTest, SplitDispatchFillsBothSlots)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    sheets->NewSheet(SheetManager::DataSheet, 1, {}, "D", -1);
    Saved().TIndexA = 0;
    Frame();
    EXPECT_TRUE(Saved().SplitScreen);
    EXPECT_EQ(Saved().SelectedSheet, 1);
    EXPECT_EQ(Slot("SheetA"), "WorkSheet0");
    EXPECT_EQ(Slot("SheetB"), "DataSheet0");
    // TIndex counts over all tabs, while TIndexA and TIndexB count within their sets. Here W is
    // the whole first set, so the split is at 1, and D at 0 in the second set gives 1 + 0 = 1.
    EXPECT_EQ(Saved().TIndex, Saved().TabSplitIndex + Saved().TIndexB);
    // The second entry is the name prefix of the sheet's type, "Dataframe", and not the type name
    // "DataSheet".
    EXPECT_EQ(sheets->GetSelectedPane(), (std::vector<std::string>{"D", "Dataframe"}));
    sheets->SetFocusToSelectedPane();
    EXPECT_TRUE(Has(events, "SetFocus 2 DataSheetB"));

    // A pane removed from the registry leaves its slot.
    AppCore::TUI_PaneBase* dataPane = sheets->GetVisibleTab(1).second;
    ASSERT_NE(dataPane, nullptr);
    // The trees own the pane, so dataPane must not be used after this call. The exit event carries
    // the pane's name, which shows that ExitPane still ran on the live object.
    layouts.GetPaneTrees().RemoveTUI("DataSheet0");
    EXPECT_EQ(sheets->GetVisibleTab(1), (std::pair<int, AppCore::TUI_PaneBase*>{-1, nullptr}));
    EXPECT_TRUE(Has(events, "ExitPane DataSheet0"));
}

TEST_F(SheetRegistryTest, ClearVisibleTabOfAnUnshownPaneDoesNothing)
{
    // This pane lives on the stack and was never put into a slot. Clearing it must leave it alone,
    // so no ExitPane may be recorded.
    RecordingPane stray(events, 0);
    stray.name = "stray";
    sheets->ClearVisibleTab(&stray);
    EXPECT_FALSE(Has(events, "ExitPane stray"));
}

TEST_F(SheetRegistryTest, EmptyDispatchSendsNoMessage)
{
    sheets->Dispatch();
    Frame();
    EXPECT_EQ(Count(events, "Message"), 0);
    EXPECT_EQ(Slot("SheetA"), "BLANK");
    // With no tabs, both entries are empty strings and the type is -1, so callers can tell this
    // from type 0, a worksheet.
    EXPECT_EQ(sheets->GetSelectedPane(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(sheets->GetSelectedPaneType(), -1);
}

TEST_F(SheetRegistryTest, CellEditIsCommittedUnlessAFormula)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    services.cellFocused = true;
    services.cellFormula = true;
    // The cell has focus but holds a formula, so switching tabs must leave the edit open.
    Frame();
    EXPECT_FALSE(Has(events, "ProcessCellExit"));
    services.cellFormula = false;
    // The frame above used up the request made by NewSheet, so a new one is needed before the
    // second frame will dispatch again.
    sheets->Dispatch();
    Frame();
    EXPECT_TRUE(Has(events, "ProcessCellExit"));
}

TEST_F(SheetRegistryTest, ModalStateHoldsRequestsAndF4)
{
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    // While a modal is open, F4 does nothing and the tab request waits: it stays pending instead
    // of being dropped or carried out behind the modal.
    hub->ModalLayout = AppCore::AppDataIO::ModalImport;
    services.f4 = true;
    sheets->PreRenderSetup();
    sheets->PostRenderSetup();
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_TRUE(sheets->dispatchRequested);
    hub->ModalLayout = AppCore::AppDataIO::ModalNone;
    tarvo::test::StdoutCapture quiet;
    // f4 is still set from above, so this single call toggles split screen. It also clears the
    // pending request without a PostRenderSetup, because the toggle lays out the tabs itself.
    sheets->PreRenderSetup();
    EXPECT_TRUE(Saved().SplitScreen) << "F4 toggles split screen";
    EXPECT_FALSE(sheets->dispatchRequested);
}

// F4 raises no request, but the workspace follows it in the same frame: the
// slot that appears holds the blank pane (or the other set's sheet), never
// nothing, and going back to one pane takes the second slot away again.
TEST_F(SheetRegistryTest, F4LaysOutBothSlotsAtOnce)
{
    // The layout manager gets the split state through this callback. It reads the saved record at
    // each call, so the layout follows a toggle; values copied once here would go stale. It is set
    // before InitLayouts so that the first layout can use it.
    layouts.hubValues = [this] {
        AppCore::LayoutHubValues values;
        values.splitScreen = Saved().SplitScreen;
        values.splitType = Saved().SplitType;
        return values;
    };
    layouts.InitLayouts();
    sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "W", -1);
    Frame();
    ASSERT_EQ(layouts.GetCurrentLayout(), "WorkSpace");
    ASSERT_EQ(Slot("SheetA"), "WorkSheet0");

    // One key press lasting one frame: the flag is cleared afterwards so that a later
    // PreRenderSetup does not toggle back. PostRenderSetup is left out on purpose, since the slots
    // must be right from the toggle alone.
    const auto pressF4 = [&] {
        services.f4 = true;
        tarvo::test::StdoutCapture quiet;
        sheets->PreRenderSetup();
        services.f4 = false;
    };
    pressF4();
    EXPECT_TRUE(Saved().SplitScreen);
    EXPECT_EQ(layouts.GetCurrentLayout(), "WorkSpace X Split");
    EXPECT_EQ(Slot("SheetA"), "WorkSheet0");
    EXPECT_EQ(Slot("SheetB"), "BLANK");
    EXPECT_EQ(sheets->GetVisibleTabName(0), "W");
    // The toggle leaves no request behind, so the next frame does not dispatch the same tabs a
    // second time.
    EXPECT_FALSE(sheets->dispatchRequested);

    // A sheet in the second set comes back into view with the split.
    sheets->NewSheet(SheetManager::DataSheet, 1, {}, "D", -1);
    Frame();
    ASSERT_EQ(Slot("SheetB"), "DataSheet0");
    // Turning the split off hides D but keeps its tab in the second set, which is what the next
    // press relies on.
    pressF4();
    EXPECT_FALSE(Saved().SplitScreen);
    EXPECT_EQ(layouts.GetCurrentLayout(), "WorkSpace");
    pressF4();
    EXPECT_EQ(layouts.GetCurrentLayout(), "WorkSpace X Split");
    EXPECT_EQ(Slot("SheetA"), "WorkSheet0");
    // The name is DataSheet0 and not DataSheet1, so the pane was kept while hidden and no new one
    // was made.
    EXPECT_EQ(Slot("SheetB"), "DataSheet0");
}

} // namespace
