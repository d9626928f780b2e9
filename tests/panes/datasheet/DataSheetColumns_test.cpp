// The data sheet's column edits in the headless chrome (hub, focus layer,
// registry and pipeline manager with its undo history): deletion and its
// remaps, undo and redo by exchanging files, unique swap names, a swap that
// fails half-way, retyping, reordering by keys and by dragging a header (with
// the ghost drawn while it runs), the header tool tips, and the column menu.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/panes/chrome/ChromeFixture.h"
#include "DataSheetFixture.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/datasheet/DataSheetPanes.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFonts.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"
#include "ui/support/UiHarness.h"

namespace {

namespace fs = std::filesystem;
using tarvo::test::FradTestTable;

// Set again by each test's SetUp, before Bind, Files or a test body builds a path from it as
// folder + "/Sales" + extension. The sets of files kept by deletions are looked for in its "temp"
// subfolder.
std::string columnsFolder;

// Runs column edits against real files. Bind writes a small table and opens a pane on it, an edit
// is queued on the worker pool, Settle pumps the main-thread side until it has finished, and the
// test then compares the configuration, the pane, the file bytes, the status line and the undo
// history. Drawing tests drive the same pane through the harness instead.
class DataSheetColumnsTest : public panes_test::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        columnsFolder = panes_test::UseDataSheetFolder("datasheetcolumns");
        hub->SavedSettings.SelectedSheet = 0;
    }
    void TearDown() override
    {
        // A job the test queued last may still run on the pane.
        pool->JoinThreads();
        // The pane goes after the workers have been joined and before the base class tears down,
        // because it was built on the pipeline manager the base class provides.
        pane.reset();
        FradSeams::SetHubReader(nullptr);
        ChromeTest::TearDown();
    }
    // Columns A..E of three rows; E holds texts.
    static FradTestTable FiveColumns()
    {
        FradTestTable t;
        // A holds 1, 3, 4 while B, C and D hold 2, 3, 4, so the third row of B reads "4" in the
        // retyping test.
        for (const char* n : {"A", "B", "C", "D"})
            t.Columns.push_back({n, TypeInt, {std::string(n) == "A" ? "1" : "2", "3", "4"}, "", 0});
        // The three texts differ in content and length, so a cell such as "zzz" shows both that E
        // was found and that the right row was read.
        t.Columns.push_back({"E", TypeText, {"x", "yy", "zzz"}, "", 0});
        return t;
    }
    // Starts over with new Sales files, a new configuration and a new pane, so a loop of cases can
    // call it each time. The undo history belongs to the pipeline manager and survives this call;
    // tests that count or check steps clear it themselves.
    void Bind(const FradTestTable& table)
    {
        config = panes_test::DataSheetConfigFor(table.Write(columnsFolder, "Sales"), "Sales");
        // No two widths are equal, so a width tells which column it belongs to after a deletion or
        // a move: 120 is C wherever it ends up. They must be in place before ConfigDS hands the
        // configuration to the pane.
        config.ColumnWidths = {100, 110, 120, 130, 140};
        pane = std::make_unique<AppCore::DataSheet>(pm.get());
        pane->name = "DataSheet0";
        pane->visibleSlot = 0;
        pane->ConfigDS(&config);
    }
    // The main-thread side of the frame loop until the sheet is idle.
    void Settle()
    {
        SettleUntil([] { return true; });
    }
    // The loop also waits for the workers to be free and for what the test
    // expects the job to have done, three turns in a row.
    template <class Done> void SettleUntil(Done done)
    {
        // Any busy or unfinished turn sets the count back to zero: idle, idle, busy, idle, idle,
        // idle stops at the sixth turn. The test's own condition is evaluated only after the idle
        // check holds, so it does not read the configuration while a pool job is writing it.
        int quiet = 0;
        panes_test::PumpDataSheet(*pool, *pane, [&] {
            const bool idle = pane->JobStatus.load() == 0 && pool->GetNbThreadsFree() == pool->GetNbThreads();
            quiet = idle && done() ? quiet + 1 : 0;
            return quiet >= 3;
        });
    }
    std::map<std::string, std::string> Files()
    {
        // A file that does not exist gets no entry, so comparing two of these maps also catches a
        // file that appeared or vanished, not just changed bytes.
        std::map<std::string, std::string> out;
        for (const char* ext : {".cTile", ".cMint", ".cSort", ".cFilt"})
            if (fs::exists(columnsFolder + "/Sales" + ext))
                out[ext] = tarvo::test::ReadFile(columnsFolder + "/Sales" + ext);
        return out;
    }
    std::string Status() { return UILib::UIGetStatusMessage().text; }
    // One frame of the pane in the window, the overlay above it as the
    // overlay pane draws it; the vertices' colours (0xRRGGBB) with their x.
    std::vector<std::pair<int, float>> DrawFrame(const std::vector<tarvo::test::UiEvent>& events = {})
    {
        // The frame started here is left open when the function returns, and the next call closes
        // it. A test that calls harness->Frame itself must therefore call EndFrame first.
        harness->EndFrame();
        return Drawn(harness->Frame(events, [this] {
            layer->PreRenderSetup();
            pane->DrawPane();
            pane->DrawOverlay();
            layer->PostRenderSetup();
        }));
    }
    static std::vector<std::pair<int, float>> Drawn(ImDrawData* data)
    {
        std::vector<std::pair<int, float>> out;
        // ImGui packs red in the lowest byte, so red and blue change places and the alpha is
        // dropped: 0xFFF1EACE becomes 0xCEEAF1. Only x is kept; a test that needs y as well reads
        // the commands itself.
        for (const tarvo::test::UiDrawnCommand& c : tarvo::test::UiHarness::Commands(data))
            for (const ImDrawVert& v : c.vertices)
                out.push_back({int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF)), v.pos.x});
        return out;
    }
    // The smallest and largest x of the vertices drawn in one colour; NaN when none.
    static std::pair<float, float> ColourSpan(const std::vector<std::pair<int, float>>& drawn, int colour)
    {
        // NaN stands for a colour that was not drawn. EXPECT_NEAR fails on NaN, so a missing shape
        // cannot pass a position check, and std::isnan serves the opposite check.
        float lo = NAN, hi = NAN;
        for (const auto& [c, x] : drawn)
            if (c == colour) {
                lo = std::isnan(lo) ? x : std::min(lo, x);
                hi = std::isnan(hi) ? x : std::max(hi, x);
            }
        return {lo, hi};
    }
    // A point in the label of a shown column's header, fraction f across the cell.
    ImVec2 HeaderPoint(long shown, double f)
    {
        // Takes the position on screen, not the stored column, and reads the pane's present
        // layout, so the pane must have been laid out by a frame first. With a fraction of 0.5 a
        // column 110 wide adds 55 pixels to its left edge.
        return {float(pane->CellRect.Min.x + pane->ColumnPositions[size_t(shown)] - pane->ScrollX +
                      f * pane->ColumnWidths[size_t(shown)]),
                pane->SheetRect.Min.y + float(pane->HeaderHeight) / 2};
    }

    // Declared before the pane and so destroyed after it, since the pane works on this object
    // through the address given to ConfigDS. That is also why tests can read the result of an edit
    // here.
    Blocks::DataSConfig config;
    std::unique_ptr<AppCore::DataSheet> pane;
};

// Stored column numbers close up over the deleted ones, in the display order and in the sort keys
// alike, while widths stay listed by stored column.
TEST_F(DataSheetColumnsTest, DeletingColumnsRemapsOrderWidthsAndSorts)
{
    // In the first case the sort on 4 becomes 2, as two lower columns went, and an empty order
    // becomes an explicit 0, 1, 2. In the second, order 4, 0, 2, 1, 3 loses 2 and turns into 3, 0,
    // 1, 2; the sort key on the deleted column keeps its place as -1, so the keys stay in line
    // with their directions.
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<long> deleted;
        std::vector<int> sortBefore, sortAfter;
        std::vector<int> orderAfter;
        std::vector<double> widthsAfter;
    } cases[] = {
        {"B and D of A..E", {}, {1, 3}, {4}, {2}, {0, 1, 2}, {100, 120, 140}},
        {"C of E, A, C, B, D", {4, 0, 2, 1, 3}, {2}, {2, 0}, {-1, 0}, {3, 0, 1, 2}, {100, 110, 130, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(FiveColumns());
        config.ColOrder = c.order;
        config.SortCol = c.sortBefore;
        config.SortDir.assign(c.sortBefore.size(), 1);
        pane->SyncFromConfig();
        {
            tarvo::test::StdoutCapture quiet;
            pane->DeleteColumns(c.deleted, false);
            Settle();
        }
        EXPECT_EQ(config.ColOrder, c.orderAfter);
        EXPECT_EQ(config.SortCol, c.sortAfter);
        EXPECT_EQ(config.ColumnWidths, c.widthsAfter);
        EXPECT_EQ(config.NbCols, 5 - c.deleted.size());
        EXPECT_EQ(pane->ColCount, long(5 - c.deleted.size())) << "the pane reconnected";
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves what follows open.
        EXPECT_EQ(Status().rfind("Columns deleted in ", 0), 0u) << Status();
        EXPECT_TRUE(pm->undoManager.CanUndo());
        // Otherwise this case's undo step would still be there and CanUndo would hold in the next
        // case even if its deletion had recorded nothing.
        pm->undoManager.Clear();
    }
}

TEST_F(DataSheetColumnsTest, UndoAndRedoOfADeletionExchangeTheFilesByteForByte)
{
    Bind(FiveColumns());
    const auto before = Files();
    const std::vector<std::string> namesBefore = config.ColNames;
    tarvo::test::StdoutCapture quiet;
    pane->DeleteColumns({1, 3}, false);
    Settle();
    const auto after = Files();
    // If the deletion had left the tile file as it was, the comparisons after undo and redo below
    // would pass without proving anything.
    ASSERT_NE(before.at(".cTile"), after.at(".cTile"));
    const std::vector<std::string> namesAfter = config.ColNames;
    EXPECT_EQ(namesAfter, (std::vector<std::string>{"A", "C", "E"}));

    // No Settle follows: the files, the configuration and the pane are expected to be exchanged by
    // the time Undo returns. The cell check then reads E at column 4, and after Redo at column 2,
    // because B and D in front of it are gone again.
    pm->undoManager.Undo();
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(config.ColNames, namesBefore);
    EXPECT_EQ(pane->ColCount, 5);
    EXPECT_EQ(pane->ShownCellText(1, 4), "yy");
    pm->undoManager.Redo();
    EXPECT_EQ(Files(), after);
    EXPECT_EQ(config.ColNames, namesAfter);
    EXPECT_EQ(pane->ShownCellText(2, 2), "zzz");
    for (const auto& entry : fs::directory_iterator(columnsFolder + "/temp"))
        EXPECT_EQ(entry.path().filename().string().find("temp."), std::string::npos)
            << "no temporary name is left: " << entry.path();
}

TEST_F(DataSheetColumnsTest, TwoDeletionsWithinASecondKeepBothUndoSteps)
{
    Bind(FiveColumns());
    const auto first = Files();
    tarvo::test::StdoutCapture quiet;
    // Index 0 is deleted twice: first A, then B, which has moved up into its place. That leaves
    // three columns and two steps, undone below in reverse order, first to the four-column files
    // and then to the original five.
    pane->DeleteColumns({0}, false);
    Settle();
    const auto second = Files();
    pane->DeleteColumns({0}, false);
    Settle();
    ASSERT_EQ(config.NbCols, 3u);
    // Counts the tile files in the temp folder, one for each deletion that can be undone. If both
    // deletions had used one name, the count would be 1 and the older step would have lost its
    // files.
    size_t sets = 0;
    for (const auto& entry : fs::directory_iterator(columnsFolder + "/temp"))
        sets += entry.path().extension() == ".cTile";
    EXPECT_EQ(sets, 2u) << "the second deletion did not overwrite the first's files";
    pm->undoManager.Undo();
    EXPECT_EQ(Files(), second);
    pm->undoManager.Undo();
    EXPECT_EQ(Files(), first);
    EXPECT_EQ(config.NbCols, 5u);

    const std::string name = AppCore::DataSheetSwapName("S", columnsFolder);
    EXPECT_EQ(name.size(), 14u);
    tarvo::test::WriteFile(columnsFolder + "/" + name + ".cTile", "x");
    const std::string next = AppCore::DataSheetSwapName("S", columnsFolder);
    // Two outcomes are accepted: the same 14-character name with "_2" added, or a name whose first
    // 14 characters differ because the second call came up with another one.
    EXPECT_TRUE(next == name + "_2" || next.substr(0, 14) != name) << "a taken name is not reused: " << next;
}

TEST_F(DataSheetColumnsTest, ASwapThatCannotRenameEveryFilePutsTheNamesBack)
{
    Bind(FiveColumns());
    const auto before = Files();
    tarvo::test::StdoutCapture quiet;
    pane->DeleteColumns({2}, false);
    Settle();
    const auto after = Files();
    const fs::path temp = columnsFolder + "/temp";
    // Finds the name under which the deletion kept the earlier files; the swap needs this stem,
    // without folder or extension.
    std::string swap;
    for (const auto& entry : fs::directory_iterator(temp))
        if (entry.path().extension() == ".cTile")
            swap = entry.path().stem().string();
    ASSERT_FALSE(swap.empty());
    // A folder where the sheet's text heap should go: that rename fails.
    const std::string otherMint = tarvo::test::ReadFile((temp / (swap + ".cMint")).string());
    fs::remove(temp / (swap + ".cMint"));
    // The child keeps the folder from being empty, so neither a file renamed onto it nor a plain
    // remove can take it away.
    fs::create_directories(temp / (swap + ".cMint") / "blocker");
    Blocks::DataSConfig layout = config;
    // Called directly rather than through Undo, so that its return value can be checked. The tile
    // file can be renamed but the heap cannot, which means a partly finished exchange has to be
    // reversed.
    EXPECT_FALSE(AppCore::DataSheet::ExecuteFradSwap("Sales", layout, temp.string(), swap));
    EXPECT_EQ(Files(), after) << "every renamed file is back";
    EXPECT_TRUE(fs::exists(temp / (swap + ".cTile")));
    EXPECT_EQ(config.NbCols, 4u) << "the layout is not applied";
    EXPECT_EQ(pane->ColCount, 4);
    EXPECT_FALSE(pm->undoManager.CanUndo()) << "a history that no longer matches the files is dropped";

    // A job status other than zero makes the swap refuse before it touches a file, and the reason
    // goes to standard output, where the capture finds it. The status was set by hand with no job
    // behind it, so it has to be set back by hand too.
    pane->JobStatus = 2;
    EXPECT_FALSE(AppCore::DataSheet::ExecuteFradSwap("Sales", layout, temp.string(), swap));
    EXPECT_NE(quiet.Text().find("Cannot run DataSheet::ExecuteFradSwap because current sheet is busy: Sales"),
              std::string::npos);
    pane->JobStatus = 0;
    (void)before;
    (void)otherMint;
}

TEST_F(DataSheetColumnsTest, RetypingReportsWhatHappened)
{
    Bind(FiveColumns());
    // A pair of empty actions is enough to make CanUndo true. The failed retyping must leave that
    // entry alone and the successful one must remove it.
    pm->undoManager.Fill({[] {}, [] {}});
    tarvo::test::StdoutCapture quiet;
    // The table has five columns, so column 9 does not exist and the job fails with a status
    // message.
    pane->ModifyColumn(9, "X", TypeInt, 4);
    Settle();
    EXPECT_EQ(Status().rfind("Failed to modify column", 0), 0u) << Status();
    EXPECT_TRUE(pm->undoManager.CanUndo());

    pane->ModifyColumn(0, "Amount", TypeInt, 4);
    Settle();
    EXPECT_EQ(config.ColNames[0], "Amount");
    EXPECT_EQ(Status().rfind("Column modified in ", 0), 0u) << Status();
    EXPECT_FALSE(pm->undoManager.CanUndo()) << "retyping clears the history";

    // The integers 2, 3, 4 of B are rewritten as texts, and the third row must still read "4"
    // afterwards.
    pane->ModifyColumn(1, "B", TypeText, 8);
    Settle();
    EXPECT_EQ(config.ColTypes[1], int(TypeText));
    EXPECT_EQ(pane->ShownCellText(2, 1), "4");
    EXPECT_EQ(pane->JobStatus.load(), 0);
}

TEST_F(DataSheetColumnsTest, AltArrowsMoveTheSelectedColumnsWithUndo)
{
    // In GLFW 263 is the left arrow and 262 the right one. C and D are selected as a block: going
    // left they pass B, giving A, C, D, B, E with the block at 1; going right they pass E, giving
    // A, B, E, C, D with the block at 3.
    struct Case {
        int key;
        std::vector<int> order;
        long first;
    } cases[] = {{263, {0, 2, 3, 1, 4}, 1}, {262, {0, 1, 4, 2, 3}, 3}};
    for (const Case& c : cases) {
        Bind(FiveColumns());
        pm->undoManager.Clear();
        pane->RowCount = 3;
        pane->ColSelections = {{2, 3}};
        layer->Focus.SetFocus(2, pane->name);
        // The input state is shared by the whole UI, so the keys written here have to be released
        // again by hand. The hotkey call reads them, and ProcessMoveCols afterwards carries out
        // the move, so the two must run in this order.
        UILib::InputStateData& in = *UILib::UILibIS;
        in.altDown = true;
        in.key = c.key;
        in.keyState = UILib::UIEdgeDown;
        ASSERT_TRUE(pane->UpdateColOrderHotkey());
        in.altDown = false;
        in.key = 0;
        in.keyState = 0;
        pane->ProcessMoveCols();
        EXPECT_EQ(config.ColOrder, c.order);
        EXPECT_EQ(pane->ColSelections, (std::vector<AppCore::SDRange>{{c.first, c.first + 1}}));
        EXPECT_EQ(pane->ColumnNames[size_t(c.first)], "C") << "names follow their columns";
        EXPECT_EQ(pane->ColumnWidths[size_t(c.first)], 120) << "widths follow their columns";
        pm->undoManager.Undo();
        // An empty order and the explicit 0 to 4 both mean the stored order, and undo may leave
        // either.
        EXPECT_TRUE(config.ColOrder.empty() || config.ColOrder == (std::vector<int>{0, 1, 2, 3, 4}));
        pm->undoManager.Redo();
        EXPECT_EQ(config.ColOrder, c.order);
    }
    // A block at the left edge has nowhere to go.
    pane->ColSelections = {{0, 0}};
    pane->CellSelections.clear();
    UILib::UILibIS->altDown = true;
    UILib::UILibIS->key = 263;
    UILib::UILibIS->keyState = UILib::UIEdgeDown;
    const std::vector<int> order = config.ColOrder;
    // Compared with the size afterwards: a move that changes nothing must not add an undo step
    // that would appear to do nothing.
    const size_t steps = pm->undoManager.Size();
    pane->UpdateColOrderHotkey();
    pane->ProcessMoveCols();
    UILib::UILibIS->altDown = false;
    EXPECT_EQ(config.ColOrder, order);
    EXPECT_EQ(pm->undoManager.Size(), steps);
}

// A click on column 0, outside the selected 1 to 2, gives 11 entries and a click inside gives 12.
// With a live source the list has neither "Edit Column Type" nor "Delete Column".
TEST_F(DataSheetColumnsTest, TheColumnMenuOffersWhatTheSheetAllows)
{
    Bind(FiveColumns());
    pane->ColSelections = {{1, 2}};
    EXPECT_EQ(pane->ColumnMenuItems(0).size(), 11u);
    const std::vector<std::string> inside = pane->ColumnMenuItems(2);
    ASSERT_EQ(inside.size(), 12u);
    EXPECT_EQ(inside[2], "Edit Column Type");
    EXPECT_EQ(inside.back(), "Delete Column");
    EXPECT_EQ(pane->HeaderTypeText(4), "TEXT," + std::to_string(config.ColSizes[4]));
    EXPECT_EQ(pane->HeaderTypeText(0), column_types_lookup[TypeInt].TypeName);
    config.SourcePath = "|Server/sales";
    const std::vector<std::string> live = pane->ColumnMenuItems(2);
    EXPECT_EQ(live, (std::vector<std::string>{"Format Table", "Format Column", "Change Display Name", "Summarize Column",
                                              "Sort Ascending", "Sort Descending", "Reset Sort", "Remove Duplicates",
                                              "Reset Filter", "Reset All"}));
}

TEST_F(DataSheetColumnsTest, ChangeDisplayNameEditsTheHeaderLabel)
{
    Bind(FiveColumns());
    // The hub tells the menu command which column was clicked. The command opens the edit by
    // setting EditCol, and EndHeaderEdit closes it with -1, storing the text for true and dropping
    // it for false. The name goes to the column's format, so the stored name that the files use is
    // unaffected.
    hub->HeaderColumn = 2;
    pane->ProcessRClickColumnOptions("Change Display Name");
    EXPECT_EQ(pane->EditCol, 2);
    EXPECT_EQ(pane->HeaderEditText, "C") << "a column without a display name starts from its stored name";
    pane->HeaderEditText = "Cost";
    pane->EndHeaderEdit(true);
    EXPECT_EQ(pane->EditCol, -1);
    EXPECT_EQ(config.ColFormat[2].DisplayName, "Cost");
    EXPECT_EQ(config.ColNames[2], "C") << "the stored name stays";
    pane->ProcessRClickColumnOptions("Change Display Name");
    EXPECT_EQ(pane->HeaderEditText, "Cost");
    pane->HeaderEditText = "ignored";
    pane->EndHeaderEdit(false);
    EXPECT_EQ(config.ColFormat[2].DisplayName, "Cost") << "Escape keeps the old name";
}

// In a pane away from the window's corner, the header's edit box shows the
// name it holds, selected, so typing replaces the name instead of adding
// to it.
TEST_F(DataSheetColumnsTest, TheDisplayNameBoxShowsTheNameSelectedAndTypingReplacesIt)
{
    using tarvo::test::UiEvent;
    Bind(FiveColumns());
    // With the pane 120 pixels from the left and 60 from the top, an edit box placed in pane
    // coordinates instead of window coordinates would miss the rectangle checked below.
    pane->UpdateDimensions(120, 60, kW - 120, kH - 60);
    DrawFrame();
    hub->HeaderColumn = 2;
    pane->ProcessRClickColumnOptions("Change Display Name");
    DrawFrame();
    // The header's label box of column C, in window pixels.
    const ImRect box(HeaderPoint(2, 0.0).x + 23, pane->SheetRect.Min.y, HeaderPoint(2, 1.0).x,
                     pane->SheetRect.Min.y + float(pane->HeaderHeight));
    harness->EndFrame();
    // Counts black vertices inside the label box. DrawFrame would not do here, since it drops the
    // y needed to tell the header from the rows below.
    size_t inBox = 0;
    for (const tarvo::test::UiDrawnCommand& c : tarvo::test::UiHarness::Commands(harness->Frame({}, [this] {
             layer->PreRenderSetup();
             pane->DrawPane();
             pane->DrawOverlay();
             layer->PostRenderSetup();
         })))
        for (const ImDrawVert& v : c.vertices)
            inBox += (v.col & 0xFFFFFF) == 0 && box.Contains(v.pos);
    const UILib::UITextInputState& input = UILib::UILibCTX->textInput;
    EXPECT_EQ(input.inputText, "C");
    // The selection runs from the caret at 0 to its end at 1, the full length of "C".
    EXPECT_EQ(input.inputCaret, 0);
    EXPECT_EQ(input.inputSelEnd, 1) << "the whole name selected";
    EXPECT_GE(inBox, 6u) << "the name's glyph is drawn inside its column's edit box";
    // The four characters come in one frame. The first must replace the selected "C" and the rest
    // must follow it, so an added or lost character would show in the name stored after Enter.
    DrawFrame({UiEvent::Char('c'), UiEvent::Char('o'), UiEvent::Char('s'), UiEvent::Char('t')});
    DrawFrame({UiEvent::KeyDown(GLFW_KEY_ENTER)});
    DrawFrame({UiEvent::KeyUp(GLFW_KEY_ENTER)});
    EXPECT_EQ(pane->EditCol, -1);
    EXPECT_EQ(config.ColFormat[2].DisplayName, "cost");
}

TEST_F(DataSheetColumnsTest, DeletingFromALargeDataframeAsksFirst)
{
    using tarvo::test::UiEvent;
    Bind(FiveColumns());
    struct Case {
        uint64_t rows;
        std::vector<AppCore::SDRange> selected;
        const char* question; // empty: no question
    } cases[] = {
        {1000001, {{0, 2}}, "About to delete 3 columns for a large number of records. This action can't be undone. Proceed?"},
        {1000001, {{1, 1}}, "About to delete 1 column for a large number of records. This action can't be undone. Proceed?"},
    };
    for (const Case& c : cases) {
        // Only the row count in the configuration is raised; the file still has three rows. That
        // is enough to bring up the question without writing a large table.
        config.NbRows = c.rows;
        pane->ColSelections = c.selected;
        pane->ProcessRClickColumnOptions("Delete Column");
        EXPECT_EQ(hub->ErrorTitle, "Delete Column");
        EXPECT_EQ(hub->ErrorText, c.question);
        EXPECT_TRUE(layer->Focus.HasFocus(39, "DF_Delete_Column0")) << "the delete-columns question";
        EXPECT_EQ(int(hub->DataSheetPopUpAnchor[0]), 0) << "of this pane's slot";
        layer->Focus.RevertToPane();
    }
    EXPECT_EQ(config.NbCols, 5u) << "nothing deleted before the answer";

    // The question as the program draws it, answered "Yes" with the mouse.
    harness->EndFrame();
    tarvo::test::UseProgramFonts();
    AppCore::DataSheetPopUps deletion;
    // The pop-ups object is local to this test and is installed by address, so it is uninstalled
    // at the end, before it goes out of scope. The visible tab is likewise cleared while the pane
    // still exists.
    Blocks::InstallDataPopUps(&deletion);
    sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, pane.get());
    pane->ProcessRClickColumnOptions("Delete Column");
    // The dialog is 400 by 145, centred across and with 40 % of the free height above it. The
    // button starts 321 from its left and 34 above its bottom; adding 35 and 12 puts the pointer
    // inside, 356 across and 123 down from the dialog's corner.
    const glm::vec2 yes{0.5f * (kW - 400) + 321 + 35, 0.4f * (kH - 145) + 145 - 34 + 12};
    for (const auto& events :
         {std::vector<UiEvent>{UiEvent::Move(yes.x, yes.y)}, {UiEvent::ButtonDown(0)}, {UiEvent::ButtonUp(0)}}) {
        harness->EndFrame();
        harness->Frame(events, [this] {
            layer->PreRenderSetup();
            Blocks::DrawModalPopUps(kW, kH);
            layer->PostRenderSetup();
        });
    }
    EXPECT_FALSE(layer->Focus.HasFocus(39)) << "the question closed";
    {
        tarvo::test::StdoutCapture quiet;
        // The selection is still column 1 from the last case, so B is the one deleted. Waiting for
        // the focus as well as the count matters, as both are checked right after.
        SettleUntil([&] { return config.NbCols == 4u && !layer->Focus.HasFocus(35); });
    }
    EXPECT_EQ(config.NbCols, 4u) << "the answer deletes the selected column";
    EXPECT_EQ(config.ColNames, (std::vector<std::string>{"A", "C", "D", "E"}));
    EXPECT_FALSE(layer->Focus.HasFocus(35)) << "the job gave the busy focus back";
    EXPECT_FALSE(pm->undoManager.CanUndo()) << "a large deletion cannot be undone";

    config.NbRows = 3;
    pane->ColSelections = {{0, 0}};
    tarvo::test::StdoutCapture quiet;
    pane->ProcessRClickColumnOptions("Delete Column");
    // Checked before the loop below runs, while the job still holds the busy focus. The wait then
    // has to see that focus given back.
    EXPECT_TRUE(layer->Focus.HasFocus(35, "DF_Delete_Column0")) << "a small one starts at once";
    SettleUntil([&] { return config.NbCols == 3u && !layer->Focus.HasFocus(35); });
    EXPECT_EQ(config.NbCols, 3u);
    EXPECT_FALSE(layer->Focus.HasFocus(35)) << "the job gave the busy focus back";
    EXPECT_TRUE(pm->undoManager.CanUndo());
    sheets->ClearVisibleTab(pane.get());
    Blocks::InstallDataPopUps(nullptr);
}

TEST_F(DataSheetColumnsTest, DraggingAHeaderMovesTheSelectedColumnsWithAGhost)
{
    using tarvo::test::UiEvent;
    // The half of the target cell decides the side: on D's right half B lands after D, on its left
    // half between C and D. Letting go at 55 % of B's own cell leaves the order empty and records
    // no undo step.
    struct Case {
        const char* name;
        long dropColumn;
        double dropFraction; // across the drop column's cell
        std::vector<int> order;
        size_t undoSteps;
    } cases[] = {
        {"B dropped on the right half of D", 3, 0.75, {0, 2, 3, 1, 4}, 1},
        {"B dropped on the left half of D", 3, 0.25, {0, 2, 1, 3, 4}, 1},
        {"B released where it was grabbed", 1, 0.55, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(FiveColumns());
        pane->UpdateDimensions(0, 0, kW, kH);
        pm->undoManager.Clear();
        DrawFrame();
        pane->ColSelections = {{1, 1}};
        pane->SelKind = 1;
        const ImVec2 grab = HeaderPoint(1, 0.5);
        DrawFrame({UiEvent::Move(grab.x, grab.y)});
        DrawFrame({UiEvent::WaitMs(300)});
        std::vector<std::pair<int, float>> drawn = DrawFrame({UiEvent::ButtonDown()});
        ASSERT_TRUE(pane->MoveDrag) << "a press on a selected header after a rest starts the move";
        EXPECT_EQ(pane->MoveCols, (std::vector<long>{1}));
        EXPECT_NEAR(pane->MoveGrabFrac, 0.5, 0.01);

        // While the drag runs, the ghost follows the pointer, keeping the grip point.
        const ImVec2 drop = HeaderPoint(c.dropColumn, c.dropFraction);
        drawn = DrawFrame({UiEvent::Move(drop.x, drop.y)});
        // The ghost is 150 pixels wide although B itself is 110. Gripped in the middle, it reaches
        // 75 pixels to either side of the pointer.
        const auto [left, right] = ColourSpan(drawn, 0xCEEAF1);
        EXPECT_NEAR(left, drop.x - 0.5f * 150, 1.0f) << "the ghost's left edge";
        EXPECT_NEAR(right, drop.x + 0.5f * 150, 1.0f);
        EXPECT_FALSE(std::isnan(ColourSpan(drawn, 0x839BA3).first)) << "the ghost's letter box";

        DrawFrame({UiEvent::ButtonUp()});
        EXPECT_FALSE(pane->MoveDrag);
        EXPECT_EQ(config.ColOrder, c.order);
        EXPECT_EQ(pm->undoManager.Size(), c.undoSteps);
        drawn = DrawFrame();
        EXPECT_TRUE(std::isnan(ColourSpan(drawn, 0xCEEAF1).first)) << "no ghost once the drag ended";
    }
}

TEST_F(DataSheetColumnsTest, TheGhostStartsWhereThePointerKeepsItsGrip)
{
    Bind(FiveColumns());
    // The offset is the grabbed column's place among the moved ones plus the fraction, times the
    // ghost width. For the first case that is (1 + 0.4) * 150 = 210, so with the pointer at 600
    // the ghost runs from 390 to 840. At zoom 2 the width is 300 and the last case gives 570, from
    // 30 to 630.
    struct Case {
        const char* name;
        std::vector<long> moved;
        long grabbed;
        float fraction, zoom;
        float offset; // in ghost widths
    } cases[] = {
        {"three columns grabbed in the middle one at 40 %", {1, 2, 3}, 2, 0.4f, 1.0f, 1.4f},
        {"the first of two at its left edge", {0, 1}, 0, 0.0f, 1.0f, 0.0f},
        {"the last of two at 90 %, zoomed twice", {3, 4}, 4, 0.9f, 2.0f, 1.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drag is set up by hand and only the overlay is drawn, so vertices in the ghost's
        // colour cannot come from the table.
        pane->MoveCols = c.moved;
        pane->MoveGrabCol = c.grabbed;
        pane->MoveGrabFrac = c.fraction;
        pane->ZoomScale = c.zoom;
        pane->MoveDrag = true;
        const float w = 150 * c.zoom;
        EXPECT_NEAR(pane->MoveGhostGrabOffset(w), c.offset * w, 0.01);
        pane->MousePos = {600, 300};
        harness->EndFrame();
        const auto [left, right] = ColourSpan(Drawn(harness->Frame({}, [this] { pane->DrawOverlay(); })), 0xCEEAF1);
        EXPECT_NEAR(left, 600 - c.offset * w, 0.5);
        EXPECT_NEAR(right, left + float(c.moved.size()) * w, 0.5);
    }
    pane->MoveDrag = false;
    harness->EndFrame();
    ImDrawData* data = harness->Frame({}, [this] { pane->DrawOverlay(); });
    EXPECT_TRUE(tarvo::test::UiHarness::Commands(data).empty()) << "nothing is drawn without a drag";
}

TEST_F(DataSheetColumnsTest, AHeaderTipNamesTheStoredColumnAndItsType)
{
    Bind(FiveColumns());
    config.ColFormat[2].DisplayName = "Cost";
    pane->SyncFromConfig();
    pane->SyncColumnFormat();
    pane->UpdateDimensions(0, 0, kW, kH);
    DrawFrame();
    // The tip's id and text use the stored column, whatever its place on screen: with order 4, 0,
    // 1, 2, 3 the first header shown gives "SalesCol4". The display name "Cost" must not appear,
    // since the tip is there to tell the stored name.
    struct Case {
        const char* name;
        std::vector<int> order;
        long shown;
        const char* id;
        std::string text;
    } cases[] = {
        {"a renamed column shows its stored name", {}, 2, "SalesCol2", "C (" + std::string(column_types_lookup[TypeInt].TypeName) + ")"},
        {"a text column gives its size after the type", {}, 4, "SalesCol4",
         "E (TEXT)," + std::to_string(config.ColSizes[4])},
        {"a reordered header tells of its stored column", {4, 0, 1, 2, 3}, 0, "SalesCol4",
         "E (TEXT)," + std::to_string(config.ColSizes[4])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.ColOrder = c.order;
        pane->SyncFromConfig();
        // Takes the pointer off the label of the previous case first, so the tip checked next
        // comes from a new hover.
        DrawFrame({tarvo::test::UiEvent::Move(0, 0)});
        const ImVec2 at = HeaderPoint(c.shown, 0.6);
        DrawFrame({tarvo::test::UiEvent::Move(at.x, at.y)});
        EXPECT_EQ(layer->Tips.tipId, c.id);
        EXPECT_EQ(layer->Tips.text, c.text);
        EXPECT_NEAR(layer->Tips.position.y, pane->SheetRect.Min.y + float(pane->HeaderHeight) + 5 - 1, 1.5)
            << "under the label";
    }
    // Over the letter box (the filter button) there is no column tip.
    layer->Tips.Clear();
    // Five pixels from the cell's left edge is still inside the letter box, whereas the 60 % used
    // above falls on the label. The tips were cleared beforehand, so an id found here could only
    // come from this move.
    const ImVec2 letter = HeaderPoint(1, 0.0);
    DrawFrame({tarvo::test::UiEvent::Move(letter.x + 5, letter.y)});
    EXPECT_TRUE(layer->Tips.tipId.empty()) << layer->Tips.tipId;
}

} // namespace
