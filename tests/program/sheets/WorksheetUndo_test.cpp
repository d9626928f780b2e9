// Every worksheet edit is one undo step: after each undo the two sheets hold
// exactly the cells (values, formulas, formats, merge marks) they held before
// the edit, and after each redo exactly those after it, through the program's
// own recalculation, reference renumbering and history.
#include "program/Composition.h"

#include "app/c_LayoutManager.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/bar/CLO_Bar.h"
#include "charts/records/ChartEditHistory.h"
#include "charts/records/SheetChart.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/worksheet/CellInput.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "sheets/state/CellFormatCommands.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFonts.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/text/UITextKeys.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The byte that splits a stored cell string into its parts. Cell writes it between fields and
// Describe turns it into a visible bar for failure messages.
constexpr char kSep = 0x13;

// Backs the clipboard hooks, so copies and pastes stay inside the test process. The getter hands
// out a pointer into this string, which holds only until the next set; a null text is stored as
// empty.
std::string undoClipboard;
const char* UndoClipboardGet() { return undoClipboard.c_str(); }
void UndoClipboardSet(const char* text) { undoClipboard = text ? text : ""; }

// value, formula, format letters, number format code.
std::string Cell(const std::string& value, const std::string& formula = "", const std::string& format = "",
                 const std::string& code = "")
{
    // The three separators are written even when the fields after them are empty, so a formula
    // keeps its place behind an empty value. Cell("", "A1*10") gives an empty value, the formula,
    // then two empty fields.
    return value + kSep + formula + kSep + format + kSep + code;
}

// Every non-empty cell of both sheets: (sheet, column, row) -> cell string.
using Snapshot = std::map<std::tuple<std::string, int64_t, int64_t>, std::string>;

// Lists one cell per line in the map's order: sheet, then column, then row. Both numbers count
// from 0, so the line for B1 of Sales starts with Sales!1,0=.
std::string Describe(const Snapshot& s)
{
    std::string out;
    for (const auto& [key, cell] : s) {
        std::string shown = cell;
        for (char& c : shown)
            if (c == kSep)
                c = '|';
        out += std::get<0>(key) + "!" + std::to_string(std::get<1>(key)) + "," + std::to_string(std::get<2>(key)) +
               "=" + shown + "\n";
    }
    return out;
}

// Two ways of counting rows meet here. Select, and the helpers that take a cell or block through
// it, count rows from 1, while the tiles, the snapshots and Lines count from 0; columns count from
// 0 everywhere. A3 is therefore Type(0, 3, ...) but GetCellValue(sheet, 0, 2), and deleting row 3
// is Lines(1, false, 2, 2).
class WorksheetUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::test::frames::StartNew(program);
        ASSERT_NE(Blocks::SMGR(), nullptr);
        sheet = tarvo::test::frames::NewConnectedWorksheet("Sales");
        other = tarvo::test::frames::NewConnectedWorksheet("Costs");
        ASSERT_EQ(sheet, "Sales");
        ASSERT_EQ(other, "Costs");
        tiles = &Blocks::SMGR()->Tiles();
        // The window's pipelines without the window: the history and the panes.
        pipelines = std::make_unique<AppCore::PipelineManager>("Tarvo", program.Hub());
        // The factory is set before InitLayouts, and the sheet manager gets the layouts only once
        // they are set up. The pointer passed to SetLayouts is borrowed from the pipelines, which
        // is why TearDown takes it back.
        pipelines->layoutManager.paneFactory = &AppCore::MakeChromePane;
        pipelines->layoutManager.InitLayouts();
        Blocks::SMGR()->SetLayouts(&pipelines->layoutManager);
        AppCore::InstallPaneLinks();
        {
            tarvo::test::StdoutCapture quiet;
            pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, true);
        }
        ASSERT_NE(pane, nullptr);
        // Shown in the selected slot: the pane commands are for.
        pane->InitPane(0);
        AppCore::ADIO->SavedSettings.SelectedSheet = 0;
        // The clipboard is emptied because the string is a global that outlives a single test.
        // Without this a paste could bring in cells that an earlier test in the same process had
        // copied.
        undoClipboard.clear();
        UILib::UISetClipboardHooks(&UndoClipboardGet, &UndoClipboardSet);
        Fill();
        // Drops whatever the setup recorded, so that no test can undo its way back past the filled
        // sheets.
        pipelines->undoManager.Clear();
    }
    void TearDown() override
    {
        // Also runs when an assertion in SetUp failed, hence the check on the sheet manager. The
        // layouts belong to the pipelines, so the manager must let go of them before the pipelines
        // are destroyed.
        UILib::UISetClipboardHooks(nullptr, nullptr);
        if (Blocks::SMGR())
            Blocks::SMGR()->SetLayouts(nullptr);
        pipelines.reset();
    }

    // Values, same-sheet and cross-sheet formulas, formats, a number format
    // and a merged block.
    void Fill()
    {
        // Values to trace by: A1 to A5 hold 1 to 5, so B1 is 10, B2 is 15, B3 is 3 + 10 = 13, C4
        // is 2 and B5 is 1. On Costs, A1 is 2 + 15 = 17 and B1 is 15. The expected numbers in the
        // last test follow from these.
        DASHEVAL::DashEvalLoop& graph = DASHEVAL::DashEvalLoop::ELoop();
        graph.SetupEval(sheet, true);
        tiles->SetCells(sheet, 0, 0,
                        Blocks::CellGrid{{Cell("1", "", "B"), Cell("", "A1*10"), "x"},
                                         {"2", Cell("", "SUM(A1:A5)"), Cell("red", "", "C00ff00")},
                                         {"3", Cell("", "A3+B1"), ""},
                                         {Cell("4", "", "", "0.00"), "", Cell("", "$A$1*2")},
                                         {"5", Cell("", "A5-A4"), "tail"}},
                        true);
        // The merged block D7:E8. The first cell carries the text and the block's size of 2 by 2;
        // each of the other three carries its column and row distance from that first cell, so E8
        // has 1 and 1.
        tiles->SetCell(sheet, 3, 6, Cell("block", "", "M0|2|2"));
        tiles->SetCell(sheet, 4, 6, Cell("", "", "M1|1|0"));
        tiles->SetCell(sheet, 3, 7, Cell("", "", "M1|0|1"));
        tiles->SetCell(sheet, 4, 7, Cell("", "", "M1|1|1"));
        graph.RunEval();
        // Costs is filled after the formulas of Sales have run, since both of its formulas read
        // cells of Sales.
        graph.SetupEval(other, true);
        tiles->SetCells(other, 0, 0, Blocks::CellGrid{{Cell("", "Sales!A2+Sales!B2"), Cell("", "SUM(Sales!A1:A5)")}},
                        true);
        graph.RunEval();
        Refresh();
    }
    void Refresh()
    {
        // Fill writes the merge marks straight to the tiles and not through a pane command, so the
        // pane's own list is rebuilt here from what is stored. ExpectMergesShown later relies on
        // the two lists starting out equal.
        pane->State.Merges.clear();
        for (const auto& m : tiles->GetMergeList(sheet))
            pane->State.Merges.push_back({long(m[0]), long(m[1]), long(m[2]), long(m[3])});
    }

    Snapshot Take()
    {
        // Formatting and follow-up work may still be running when an edit returns. Reading before
        // both waits could catch a half-finished sheet, and the comparison would then depend on
        // timing.
        Blocks::WaitForFormatJobs();
        tiles->WaitForFollowUps();
        Snapshot out;
        for (const std::string& name : {sheet, other})
            tiles->ReadCells(name, 0, 0, 1000, 10000, [&](const std::string& cell, int64_t c, int64_t r) {
                out.emplace(std::make_tuple(name, c, r), cell);
            });
        // A chart's file counts as one more cell.
        if (!chartFile.empty()) {
            // Read in binary so that the contents are compared byte for byte. The key uses a sheet
            // name of its own, which keeps the entry apart from the cells of Sales and Costs.
            std::ifstream in(chartFile, std::ios::binary);
            out.emplace(std::make_tuple(std::string("chart file"), int64_t(0), int64_t(0)),
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        return out;
    }
    // Also what the pane shows of merges must follow the cells.
    void ExpectMergesShown(const std::string& where)
    {
        // Compared as vectors, so the order of the merges counts as well as their corners.
        std::vector<std::array<long, 4>> stored;
        for (const auto& m : tiles->GetMergeList(sheet))
            stored.push_back({long(m[0]), long(m[1]), long(m[2]), long(m[3])});
        EXPECT_EQ(pane->State.Merges, stored) << where;
    }

    // ---- Edits as the pane runs them ----
    Blocks::SheetStateDataWS& State() { return pane->State; }
    void Select(long c0, long r0, long c1, long r1) // rows from 1
    {
        // The old selection is reset first, because Lines leaves whole rows or columns selected
        // and the next command should act on this one block only.
        Blocks::WS_ResetSel(State());
        Blocks::WS_SetActiveCell({c0, r0}, State());
        State().CellSelections = {{c0, r0, c1, r1}};
        State().SelKind = 0;
    }
    void Type(long c, long r, const std::string& cell)
    {
        // No keys are sent: the text goes to the input function that records an undo step. The
        // text may be a plain value or a full string from Cell, which is how formulas are entered.
        Select(c, r, c, r);
        Blocks::UndoableInputValueOrFormula(sheet, {c, r}, cell, true);
    }
    void DeleteKey(long c0, long r0, long c1, long r1)
    {
        Select(c0, r0, c1, r1);
        pane->ClearSelectedCells();
    }
    // A cut is a step of its own; a copy records nothing.
    void Copy(long c0, long r0, long c1, long r1, bool cut)
    {
        tarvo::test::StdoutCapture quiet;
        Select(c0, r0, c1, r1);
        Blocks::WS_CopySelection(State(), cut);
    }
    void Paste(long c, long r, int mode = 0)
    {
        // As the cases below use it, mode 0 pastes everything, 1 the values only and 2 the formats
        // only. What is pasted comes from the last Copy, whether that was a copy or a cut.
        tarvo::test::StdoutCapture quiet;
        Select(c, r, c, r);
        Blocks::WS_PasteSelection(State(), mode);
    }
    void Lines(int axis, bool insert, long first, long last)
    {
        tarvo::test::StdoutCapture quiet;
        // The menu command works on selected rows or columns, so the range is put into the
        // matching list after the reset. Axis 0 means columns and any other value rows; both ends
        // are included.
        Blocks::WS_ResetSel(State());
        (axis == 0 ? State().ColSelections : State().RowSelections) = {{first, last}};
        pane->RunMenuItem(axis == 0 ? "WS_RClickColumnOptions" : "WS_RClickRowOptions", insert ? "Insert" : "Delete");
    }
    void Message(const std::string& message, const std::vector<std::string>& args)
    {
        // Acts on whatever is selected at the time. Command selects a block first; calling Message
        // again afterwards keeps that block, as the colour drag does.
        tarvo::test::StdoutCapture quiet;
        pane->ListenForMessage(message, args);
    }
    void Command(long c0, long r0, long c1, long r1, const std::string& message, std::vector<std::string> args = {})
    {
        Select(c0, r0, c1, r1);
        Message(message, args);
    }
    void FillDown(long c0, long r0, long c1, long r1, long toRow)
    {
        Select(c0, r0, c1, r1);
        // The second block is the source stretched down to toRow, source rows included.
        // FillDown(0, 4, 1, 5, 9) takes A4:B5 and gives A4:B9 as the target.
        Blocks::WS_FillFromCorner(State(), {c0, r0, c1, r1}, {c0, r0, c1, toRow});
    }

    // Runs the edits, then undoes them all and redoes them all, comparing the
    // whole of both sheets with the snapshot of each step.
    // An edit that sets joinedPrevious joined the step before it.
    void CheckSequence(const std::string& name, const std::vector<std::pair<std::string, std::function<void()>>>& edits)
    {
        // There is one more state than there are steps: states[k] is the sheets before step k and
        // states[k + 1] after it. Undo of step k must reach the first, redo the second.
        std::vector<Snapshot> states{Take()};
        std::vector<std::string> steps;
        // Steps are counted from the size at entry. Callers clear the history beforehand, so that
        // nothing is waiting to be redone when the first edit is recorded.
        const size_t start = pipelines->undoManager.Size();
        for (const auto& [what, edit] : edits) {
            joinedPrevious = false;
            edit();
            // A joined edit added no history entry, so its result replaces the last state instead
            // of adding one. With a cut and a joined paste, undo is then compared with the sheets
            // before the cut and redo with those after the paste.
            if (joinedPrevious && !steps.empty()) {
                states.back() = Take();
                steps.back() += " + " + what;
            } else {
                states.push_back(Take());
                steps.push_back(what);
            }
            EXPECT_EQ(pipelines->undoManager.Size(), start + steps.size())
                << name << ": \"" << what << "\" is one step";
        }
        // Starts with the last step, since the history can only be taken back in reverse. The
        // unsigned index is tested before it is lowered, so the loop ends after step 0 and does
        // nothing when there are no steps.
        for (size_t k = steps.size(); k-- > 0;) {
            pipelines->undoManager.Undo();
            const Snapshot now = Take();
            EXPECT_EQ(now, states[k]) << name << ": undo of \"" << steps[k] << "\"\nexpected:\n"
                                      << Describe(states[k]) << "got:\n" << Describe(now);
            ExpectMergesShown(name + ": undo of " + steps[k]);
        }
        for (size_t k = 0; k < steps.size(); ++k) {
            pipelines->undoManager.Redo();
            const Snapshot now = Take();
            EXPECT_EQ(now, states[k + 1]) << name << ": redo of \"" << steps[k] << "\"\nexpected:\n"
                                          << Describe(states[k + 1]) << "got:\n" << Describe(now);
            ExpectMergesShown(name + ": redo of " + steps[k]);
        }
    }

    bool joinedPrevious = false;

    Tarvo::Program program;
    std::unique_ptr<AppCore::PipelineManager> pipelines;
    AppCore::WorkSheet* pane = nullptr;
    Blocks::TileCache* tiles = nullptr;
    std::string sheet, other;
    std::string chartFile;
};

// All cases share one fixture and start from the cells of Fill, so each has to leave the sheets as
// it found them.
TEST_F(WorksheetUndo, EachEditIsUndoneAndRedoneExactly)
{
    using Edits = std::vector<std::pair<std::string, std::function<void()>>>;
    struct Case {
        const char* name;
        Edits edits;
    };
    // Edits within a case build on each other, so positions shift. In the row case the merged
    // block starts at rows 6 and 7 counted from 0; one row deleted and two inserted above it move
    // it to 7 and 8. The last deletion, of rows 5 to 7, therefore takes the block's upper row and
    // not its lower one.
    const std::vector<Case> cases{
        {"typing over values, formulas and formats",
         {{"A1 = 7", [&] { Type(0, 1, "7"); }},
          {"B3 formula", [&] { Type(1, 3, Cell("", "A1*A2")); }},
          {"C2 emptied", [&] { Type(2, 2, ""); }}}},
        {"the Delete key after typing (a typed entry elsewhere survives its undo)",
         {{"A1 = 9", [&] { Type(0, 1, "9"); }},
          {"Delete on A2:C3", [&] { DeleteKey(0, 2, 2, 3); }},
          {"Delete on the merged block", [&] { DeleteKey(3, 7, 4, 8); }}}},
        {"cut and paste as one step, and copies of formulas",
         {{"cut A1:B2 and its paste at E1",
           [&] {
               // Cut and paste sit in one edit because the paste joins the cut's history entry.
               // Listed as two plain edits, the second would add no entry and the step count would
               // fail. The case with a typed edit in between shows the other side: there the paste
               // gets an entry of its own.
               Copy(0, 1, 1, 2, true);
               Paste(4, 1);
           }},
          {"its paste again at B2 (a step of its own)", [&] { Paste(1, 2); }},
          {"copy of B5 pasted at F3",
           [&] {
               Copy(1, 5, 1, 5, false);
               Paste(5, 3);
           }},
          {"values only of A3:B4 at G10",
           [&] {
               Copy(0, 3, 1, 4, false);
               Paste(6, 10, 1);
           }},
          {"formats only of A4 (a number format) at C5",
           [&] {
               Copy(0, 4, 0, 4, false);
               Paste(2, 5, 2);
           }}}},
        {"a cut pasted over a formula, as one step",
         {{"cut A4 (a number format) and its paste over B3 (A3+B1)",
           [&] {
               Copy(0, 4, 0, 4, true);
               Paste(1, 3);
           }},
          {"A1 = 6 (B1 and the moved value's readers recalculate)", [&] { Type(0, 1, "6"); }}}},
        {"a cut, a typed edit, then the paste: three steps",
         {{"cut A2:A3", [&] { Copy(0, 2, 0, 3, true); }},
          {"C1 = 12", [&] { Type(2, 1, "12"); }},
          {"the cut's paste at A7", [&] { Paste(0, 7); }}}},
        {"fill down",
         {{"fill A4:B5 down to row 9", [&] { FillDown(0, 4, 1, 5, 9); }}}},
        {"rows inserted and deleted, with typing around them",
         {{"A3 = 30", [&] { Type(0, 3, "30"); }},
          {"delete row 3", [&] { Lines(1, false, 2, 2); }},
          {"A1 = 100", [&] { Type(0, 1, "100"); }},
          {"insert rows 2-3", [&] { Lines(1, true, 1, 2); }},
          {"delete rows 6-8 (the merged block)", [&] { Lines(1, false, 5, 7); }}}},
        {"columns inserted and deleted",
         {{"insert column B", [&] { Lines(0, true, 1, 1); }},
          {"delete columns A-B", [&] { Lines(0, false, 0, 1); }},
          {"B2 = 5", [&] { Type(1, 2, "5"); }},
          {"delete column A", [&] { Lines(0, false, 0, 0); }}}},
        {"formats, number formats, merges and clears",
         {{"bold A1:B2", [&] { Command(0, 1, 1, 2, "Format", {"F0"}); }},
          {"centre C1:C3", [&] { Command(2, 1, 2, 3, "Format", {"F10"}); }},
          {"number format of A1:A5", [&] { Command(0, 1, 0, 5, "SS_ApplyFormatFormula", {"0.0"}); }},
          {"a cell colour dragged over three colours on B2:C4",
           [&] {
               // Three messages on one selection must leave a single history entry, and its undo
               // must bring back the formats from before the first colour, not the colour before
               // the last. The last message differs from the others in its third argument, 3
               // instead of 1.
               Command(1, 2, 2, 4, "Format", {"Cell Color", "255", "1"});
               Message("Format", {"Cell Color", "65280", "1"});
               Message("Format", {"Cell Color", "16711680", "3"});
           }},
          {"merge A1:B2", [&] { Command(0, 1, 1, 2, "SS_Merge"); }},
          {"unmerge D7:E8", [&] { Command(3, 7, 4, 8, "SS_Unmerge"); }},
          {"clear format of A1:C5", [&] { Command(0, 1, 2, 5, "WS_RClickSpreadsheet", {"Clear Format"}); }},
          {"clear of B1:B5", [&] { Command(1, 1, 1, 5, "WS_RClickSpreadsheet", {"Clear"}); }}}},
        {"a whole-sheet format, then typing",
         {{"all bold",
           [&] {
               Select(0, 1, 0, 1);
               // Set after Select, which resets the selection, and switched off again after the
               // message so that the typing that follows is not taken for an edit of the whole
               // sheet.
               State().AllSelected = true;
               Message("Format", {"F0"});
               State().AllSelected = false;
           }},
          {"A2 = 8", [&] { Type(0, 2, "8"); }}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckSequence(c.name, c.edits);
        // Back to the start for the next case.
        while (pipelines->undoManager.CanUndo())
            pipelines->undoManager.Undo();
        // Undoing everything still leaves steps that could be redone. Clearing them lets the next
        // case count its steps from an empty history.
        pipelines->undoManager.Clear();
    }
}

TEST_F(WorksheetUndo, ChartEditsBetweenCellEditsAreStepsOfTheirOwn)
{
    BarChartData series;
    series.Name = "Count";
    series.Values = "=Sales!A1:A5";
    Blocks::ChartSConfig* config = Blocks::SheetChart().MakeChartSheet(
        "Chart", ChartBase("Bar", "Widths"), std::vector<BarChartData>{series}, BarChartFormat(), -1, false);
    ASSERT_NE(config, nullptr);
    // The sheet's name is read back from the config rather than assumed to be the one asked for;
    // the later update finds the chart by it.
    const std::string chartSheet = config->Name;
    // The layout of a pane showing the chart.
    CLO_Bar bar(config, 0);
    bar.PaneName = "Pane_0";
    // The axis labels are measured in the program's fonts.
    tarvo::test::UseProgramFonts();
    {
        tarvo::test::StdoutCapture quiet;
        bar.Init();
    }
    ASSERT_TRUE(bar.Initialized);
    // From here on Take includes the chart's file, so undoing a cell edit must leave the file
    // alone and undoing a chart edit must leave the cells alone. It has to be set before
    // CheckSequence takes its first snapshot.
    chartFile = bar.ChartFile;
    pipelines->undoManager.Clear();

    const auto quietly = [](const std::function<void()>& what) {
        tarvo::test::StdoutCapture quiet;
        what();
    };
    using Edits = std::vector<std::pair<std::string, std::function<void()>>>;
    CheckSequence("chart edits among cell edits",
                  Edits{{"A1 = 7", [&] { Type(0, 1, "7"); }},
                        {"the title typed on the chart",
                         [&] {
                             // Used only for its lifetime: it stays alive to the end of the
                             // lambda, so the save happens while the user edit is open.
                             const Blocks::ChartUserEdit edit;
                             bar.TitleText = "Q3 sales";
                             quietly([&] { bar.SaveChart(true); });
                         }},
                        {"B3 formula", [&] { Type(1, 3, Cell("", "A1*A2")); }},
                        {"the editor page saves a second series and the pane saves its layout again",
                         [&] {
                             const Blocks::ChartUserEdit edit;
                             BarChartData second = series;
                             second.Name = "Double";
                             second.Values = "=Sales!B1:B5";
                             // The chart is saved through the sheet and then again by the layout,
                             // yet both must end up in one history step. FullUpdate comes between
                             // them so that the layout has taken in the second series before it
                             // saves.
                             quietly([&] {
                                 Blocks::SheetChart().UpdateChartSheet(chartSheet, "Chart", bar.Details,
                                                                       std::vector<BarChartData>{series, second},
                                                                       bar.Format, false);
                                 bar.FullUpdate();
                                 bar.SaveChart(true);
                             });
                         }},
                        {"a bar width dragged, saved at the next quiet frame",
                         [&] {
                             {
                                 // This object ends with the inner block, before the real save.
                                 // The two SaveChart(false) calls only leave the chart marked as
                                 // modified, and the later SaveChart(true) must still record the
                                 // drag as one step, from the width before 0.35 to 0.5.
                                 const Blocks::ChartUserEdit edit;
                                 bar.Format.BarSize = 0.35f;
                                 bar.SaveChart(false);
                                 bar.Format.BarSize = 0.5f;
                                 bar.SaveChart(false);
                             }
                             EXPECT_TRUE(bar.Modified);
                             quietly([&] { bar.SaveChart(true); });
                         }},
                        {"C2 emptied", [&] { Type(2, 2, ""); }}});
}

TEST_F(WorksheetUndo, TwentyRandomEditsAreUndoneToTheStartAndRedoneToTheEnd)
{
    // A fixed seed repeats the same edits on each run with a given standard library, so a failure
    // can be replayed. The text built for each edit names its cells and kind.
    std::mt19937 random(83);
    const auto pick = [&](long low, long high) { return std::uniform_int_distribution<long>(low, high)(random); };
    std::vector<std::pair<std::string, std::function<void()>>> edits;
    for (int i = 0; i < 20; ++i) {
        const long c = pick(0, 4), r = pick(1, 8), c1 = c + pick(0, 2), r1 = r + pick(0, 2);
        const long kind = pick(0, 10);
        const std::string at = std::to_string(i) + ": (" + std::to_string(c) + "," + std::to_string(r) + ")-(" +
                               std::to_string(c1) + "," + std::to_string(r1) + ") kind " + std::to_string(kind);
        std::function<void()> edit;
        switch (kind) {
        // The edits run only later, inside CheckSequence, so the numbers are captured by value;
        // references to these loop variables would be dangling by then. For c = 2 and r = 3 this
        // types 23 into C3.
        case 0: edit = [=, this] { Type(c, r, std::to_string(c * 10 + r)); }; break;
        case 1: edit = [=, this] { Type(c, r, Cell("", "A1+B2")); }; break;
        case 2: edit = [=, this] { DeleteKey(c, r, c1, r1); }; break;
        case 3: edit = [=, this] { Copy(c, r, c1, r1, true); }; break;
        case 4: edit = [=, this] { Paste(c1, r1 + 1); }; break;
        case 5: edit = [=, this] { Lines(1, true, r - 1, r); }; break;
        case 6: edit = [=, this] { Lines(1, false, r - 1, r - 1); }; break;
        // The column's parity chooses the command: even columns insert and odd ones delete. The
        // merge case below does the same, with odd columns merging and even ones unmerging.
        case 7: edit = [=, this] { Lines(0, c % 2 == 0, c, c); }; break;
        case 8: edit = [=, this] { Command(c, r, c1, r1, "Format", {"F1"}); }; break;
        case 9: edit = [=, this] { Command(c, r, c1, r1, c % 2 ? "SS_Merge" : "SS_Unmerge"); }; break;
        default: edit = [=, this] { FillDown(c, r, c, r, r1 + 1); }; break;
        }
        // CheckSequence wants each entry to be a step or to say that it joined one. If the history
        // grew, the edit was a step. If it did not, but a paste changed the cells, the paste
        // joined the cut before it. Otherwise nothing happened and the marker is typed. Only a
        // paste needs the snapshot from before.
        edits.emplace_back(at, [this, edit, kind] {
            const size_t before = pipelines->undoManager.Size();
            const Snapshot was = kind == 4 ? Take() : Snapshot{};
            edit();
            if (pipelines->undoManager.Size() != before)
                return;
            // A paste right after a cut joins the cut's step.
            if (kind == 4 && Take() != was) {
                joinedPrevious = true;
                return;
            }
            // An edit that changed nothing records nothing: a typed marker
            // stands in for it, so every entry stays one step.
            Type(7, 20, std::to_string(before));
        });
    }
    CheckSequence("random", edits);
}

TEST_F(WorksheetUndo, FormulasReadTheirCellsAgainAfterARowDeletionIsUndone)
{
    Lines(1, false, 2, 2); // row 3 goes; SUM(A1:A5) shrinks, A3+B1 is lost
    pipelines->undoManager.Undo();
    // The sum over all five rows again: 1 + 2 + 3 + 4 + 5.
    EXPECT_EQ(tiles->GetCellValue(sheet, 1, 1), "15");
    // The restored formulas are in the graph again: a change of A3 reaches them.
    Type(0, 3, "30");
    // With A3 at 30 the sum is 1 + 2 + 30 + 4 + 5 = 42, and B3 is 30 + 10 = 40. The cell on Costs
    // must follow too, which shows that the link between the sheets also survived the undo.
    EXPECT_EQ(tiles->GetCellValue(sheet, 1, 1), "42");
    EXPECT_EQ(tiles->GetCellValue(sheet, 1, 2), "40");
    EXPECT_EQ(tiles->GetCellValue(other, 1, 0), "42");
    // The formula bar reads the cell that now sits under the active cell.
    Select(0, 3, 0, 3);
    EXPECT_EQ(Blocks::ActiveValue(), "30");
    Lines(1, false, 2, 2);
    // Deleting row 3 moves A4 up under the unchanged active cell. The bar shows its plain value 4,
    // without the 0.00 number format.
    EXPECT_EQ(Blocks::ActiveValue(), "4");
}

} // namespace
