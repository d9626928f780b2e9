// Mouse selection, deselection and copy of the data-sheet selection record.
#include "interaction/grid/SheetStateFixture.h"

#include <random>
#include <set>

#include "app/user_AppDataIO.h"
#include "support/TestEnv.h"
#include "ui/text/UITextKeys.h"

namespace sheetstate_test {

namespace {

// Text exchanged by the two clipboard hooks below. They are plain functions with no context
// argument, so it lives at namespace scope. SetUp fills it with "before", which tells a copy that
// wrote nothing from one that wrote an empty text.
std::string sheetCopyText;
void SheetCopyCapture(const char* text) { sheetCopyText = text ? text : ""; }
const char* SheetCopyRead() { return sheetCopyText.c_str(); }

// Corners may come in either order: {3, 3, 1, 2} counts (2 + 1) * (1 + 1) = 6. Shared cells of
// overlapping rectangles count twice, so the sum is the number of selected cells just when the
// rectangles are disjoint.
long SheetCellCount(const Rects& rects)
{
    long n = 0;
    for (const SDRect& r : rects)
        n += (std::abs(r[2] - r[0]) + 1) * (std::abs(r[3] - r[1]) + 1);
    return n;
}

} // namespace

class SheetMouseTest : public SheetStateTest {
protected:
    // A press at a cell (row -1: the column header; column -1: the row label),
    // a drag to another and the release, as the pane calls them.
    void Drag(GridPane& g, int kind, SDCell from, SDCell to, int mods = kNone)
    {
        // CellCentre would index ColumnPositions with a column of -1, so header and label presses
        // are placed at index 0; kind picks the handler, not the position. The target stays
        // unclamped so that a test can release beyond the grid.
        Mouse(g, g.CellCentre(std::max(from[0], 0L), std::max(from[1], 0L)), true, mods);
        if (mods & kShift)
            kind == 0 ? g.SD_ShiftClickSel() : kind == 1 ? g.SD_ShiftClickCol() : g.SD_ShiftClickRow();
        else
            kind == 0 ? g.SD_StartSelDrag() : kind == 1 ? g.SD_StartColDrag() : g.SD_StartRowDrag();
        // The update with the button held moves the range to the target; the one with it released,
        // at the same place, ends the drag.
        for (bool down : {true, false}) {
            Mouse(g, g.CellCentre(to[0], to[1]), down, mods);
            kind == 0 ? g.SD_UpdateSelDrag() : kind == 1 ? g.SD_UpdateColDrag() : g.SD_UpdateRowDrag();
        }
    }
};

TEST_F(SheetMouseTest, CtrlDragsOnColumnsAndRowsCutRanges)
{
    GridPane g;
    g.Layout(10, 20, 1200, 600);
    g.ColSelections = {{2, 5}};
    g.SelKind = 1;
    Drag(g, 1, {3, -1}, {3, 0}, kCtrl);
    EXPECT_EQ(g.ColSelections, (Ranges{{2, 2}, {4, 5}}));

    // Sweeps over the selected rows 5..8: covering them leaves nothing, running past the end to 9
    // leaves row 5, and going backwards from 6 to 4 cuts 4..6 and leaves 7..8.
    struct Case {
        long from, to;
        Ranges left;
    } rows[] = {{5, 8, {}}, {6, 9, {{5, 5}}}, {6, 4, {{7, 8}}}};
    for (const Case& c : rows) {
        g.SD_ResetSel();
        g.RowSelections = {{5, 8}};
        Drag(g, 2, {0, c.from}, {0, c.to}, kCtrl);
        EXPECT_EQ(g.RowSelections, c.left) << c.from << " to " << c.to;
        EXPECT_EQ(g.DragMode, -1);
        EXPECT_TRUE(g.CutOutRows.empty());
    }

    g.SD_ResetSel();
    Drag(g, 2, {0, 3}, {0, 3});
    Mouse(g, g.CellCentre(0, 4), true, kCtrl);
    g.SD_StartRowDrag();
    Mouse(g, g.CellCentre(0, 7), true, kCtrl);
    g.SD_UpdateRowDrag();
    EXPECT_EQ(g.DragSubMode, 1) << "a Ctrl-press outside the selection adds";
    EXPECT_EQ(g.RowSelections, (Ranges{{3, 3}, {4, 7}}));

    // The button was never released, so the drag that began at row 4 is still running: its range
    // flips from 4..7 to 0..4 and stays ordered.
    Mouse(g, ImVec2(120, 10), true);
    g.SD_UpdateRowDrag();
    EXPECT_EQ(g.RowSelections.back(), (SDRange{0, 4})) << "pulled above the first row stops at row 0";
}

TEST_F(SheetMouseTest, ADeselectingColumnDragMarksTheSweptColumnsUntilRelease)
{
    GridPane g;
    g.Layout(10, 20, 1200, 600);
    g.ColSelections = {{2, 6}};
    g.SelKind = 1;
    Mouse(g, g.CellCentre(3, 0), true, kCtrl);
    g.SD_StartColDrag();
    Mouse(g, g.CellCentre(4, 0), true, kCtrl);
    g.SD_UpdateColDrag();
    EXPECT_EQ(g.DragSubMode, 2);
    EXPECT_EQ(g.CutOutCols.size(), 2u);
    EXPECT_TRUE(g.CutOutCols.count(3) && g.CutOutCols.count(4) && !g.CutOutCols.count(5));
    EXPECT_TRUE(fm().HasFocus(63, "ColumnSelectionDrag"));
    Mouse(g, g.CellCentre(4, 0), false);
    g.SD_UpdateColDrag();
    EXPECT_EQ(g.ColSelections, (Ranges{{2, 2}, {5, 6}}));
    EXPECT_FALSE(fm().HasFocus(63));
}

TEST_F(SheetMouseTest, CtrlDragsInsideRectanglesCutThemIntoRectangles)
{
    GridPane g;
    g.Layout(10, 20, 1200, 600);
    g.CellSelections = {{0, 0, 4, 4}};
    g.SD_SetActiveCell({0, 0});
    // The cut takes 4 of 25 cells, leaving 4 + 2 + 10 + 5 = 21. The comparison is order-sensitive:
    // full-width strips are found first, the pieces beside the hole next, and the list is then
    // reversed.
    Drag(g, 0, {1, 1}, {2, 2}, kCtrl);
    EXPECT_EQ(g.CellSelections, (Rects{{3, 1, 4, 2}, {0, 1, 0, 2}, {0, 3, 4, 4}, {0, 0, 4, 0}}));
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 0}));

    // The two rectangles share 4 cells, so they cover 16 + 16 - 4 = 28, and the cut removes one. A
    // count of 27 proves that the pieces no longer overlap. The active cell is expected at the top
    // left of the last rectangle, here {0, 1}.
    g.CellSelections = {{0, 0, 3, 3}, {2, 2, 5, 5}};
    g.SD_SetActiveCell({0, 0});
    Drag(g, 0, {1, 0}, {1, 0}, kCtrl);
    EXPECT_EQ(g.CellSelections, (Rects{{4, 2, 5, 3}, {2, 4, 5, 5}, {2, 0, 3, 0}, {0, 0, 0, 0}, {0, 1, 3, 3}}));
    EXPECT_EQ(SheetCellCount(g.CellSelections), 27);
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 1}));
}

TEST_F(SheetMouseTest, CuttingAwayEverySelectedCellKeepsTheActiveCell)
{
    GridPane g;
    g.Layout(10, 20, 1200, 600);
    g.CellSelections = {{2, 2, 3, 3}};
    g.SD_SetActiveCell({2, 2});
    Mouse(g, g.CellCentre(1, 1), true, kCtrl);
    g.SD_StartSelDrag();
    EXPECT_EQ(g.DragSubMode, 1) << "the press lies outside the selection";
    // A Ctrl-press outside the selection starts an adding drag, so the mode is switched by hand
    // between the press and the first update. The sweep from {1, 1} to {4, 4} then encloses the
    // whole selection.
    g.DragSubMode = 2;
    Mouse(g, g.CellCentre(4, 4), true, kCtrl);
    g.SD_UpdateSelDrag();
    Mouse(g, g.CellCentre(4, 4), false, kCtrl);
    g.SD_UpdateSelDrag();
    EXPECT_TRUE(g.CellSelections.empty());
    EXPECT_EQ(g.ActiveCell, (SDCell{1, 1})) << "the cell of the press stays active";
}

// The cut-out as a cell-by-cell crawl over a set of covered cells: the
// reference the rectangle form must match.
Rects ReferenceCutOut(const Rects& selections)
{
    using Cell = std::pair<long, long>;
    // Starts as the cut itself and grows by each piece handed out, so a cell shared by two
    // selections goes to the earlier one and appears once in the result.
    std::set<Cell> covered;
    SDRect cut = selections.back();
    AppCore::SheetStateBase::SD_OrderRect(cut);
    for (long c = cut[0]; c <= cut[2]; ++c)
        for (long r = cut[1]; r <= cut[3]; ++r)
            covered.insert({c, r});
    // Widens from (sc, sr) to the right until a covered cell or column mc, then grows down while
    // the whole next row of that width is free, and marks the block covered. Unless any is set, a
    // run that falls short of mc is refused with {-1, -1} and marks nothing.
    auto crawl = [&](long sc, long sr, long mc, long mr, bool any) -> std::array<long, 2> {
        long ec = sc;
        while (ec + 1 <= mc && !covered.count({ec + 1, sr}))
            ++ec;
        if (!any && ec != mc)
            return {-1, -1};
        long er = sr;
        for (;;) {
            if (er + 1 > mr)
                break;
            bool free = true;
            for (long c = sc; c <= ec; ++c)
                free = free && !covered.count({c, er + 1});
            if (!free)
                break;
            ++er;
        }
        for (long c = sc; c <= ec; ++c)
            for (long r = sr; r <= er; ++r)
                covered.insert({c, r});
        return {ec, er};
    };
    Rects out;
    for (size_t n = 0; n + 1 < selections.size(); ++n) {
        SDRect s = selections[n];
        AppCore::SheetStateBase::SD_OrderRect(s);
        // First pass, for strips reaching from the left edge to the right. With {0, 0, 4, 4} cut
        // by {1, 1, 2, 2}, row 0 gives {0, 0, 4, 0}, rows 1 and 2 are refused, and row 3 gives {0,
        // 3, 4, 4}.
        for (long i = s[1]; i <= s[3]; ++i)
            if (!covered.count({s[0], i})) {
                const auto e = crawl(s[0], i, s[2], s[3], false);
                if (e[0] != -1 || e[1] != -1)
                    out.push_back({s[0], i, e[0], e[1]});
            }
        // Second pass, for what the strips left over, at whatever width is free: in the same
        // example {0, 1, 0, 2} and then {3, 1, 4, 2}.
        for (long j = s[1]; j <= s[3]; ++j)
            for (long k = s[0]; k <= s[2]; ++k)
                if (!covered.count({k, j})) {
                    const auto e = crawl(k, j, s[2], s[3], true);
                    out.push_back({k, j, e[0], e[1]});
                }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

TEST_F(SheetMouseTest, TheRectangleCutOutMatchesTheCellByCellCrawl)
{
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(67);
    std::uniform_int_distribution<long> at(0, 11), count(1, 4);
    GridPane g;
    g.Layout(12, 12);
    for (int round = 0; round < 300; ++round) {
        Rects sel;
        const long n = count(rng);
        // Runs to n inclusive, giving two to five rectangles: the last is the cut, so at least one
        // remains to be cut. Corners are drawn independently and often come out reversed.
        for (long i = 0; i <= n; ++i)
            sel.push_back({at(rng), at(rng), at(rng), at(rng)});
        g.CellSelections = sel;
        g.SD_DeselectDragRect();
        ASSERT_EQ(g.CellSelections, ReferenceCutOut(sel)) << "round " << round;
    }
}

TEST_F(SheetMouseTest, PressesShiftClicksAndDragsFollowTheirRules)
{
    GridPane g;
    g.Layout(6, 8, 1200, 600);
    Drag(g, 0, {1, 1}, {9, 9});
    EXPECT_EQ(g.CellSelections, (Rects{{1, 1, 5, 7}})) << "released beyond the grid ends on its edge";
    EXPECT_EQ(g.DragMode, -1);
    EXPECT_FALSE(fm().HasFocus(63));

    Mouse(g, g.CellCentre(1, 1), true);
    g.SD_StartSelDrag();
    EXPECT_EQ(g.DragMode, -1) << "pressing the active cell starts nothing";
    EXPECT_EQ(g.CellSelections, (Rects{{1, 1, 5, 7}}));

    Drag(g, 0, {4, 2}, {1, 0});
    EXPECT_EQ(g.CellSelections, (Rects{{1, 0, 4, 2}})) << "normalised on release";
    EXPECT_EQ(g.ActiveCell, (SDCell{4, 2}));

    // The column press leaves {2, 0} active, and the Shift-press spans from there to {4, 5}.
    Drag(g, 1, {2, -1}, {2, 0});
    Drag(g, 0, {4, 5}, {4, 5}, kShift);
    EXPECT_TRUE(g.ColSelections.empty());
    EXPECT_EQ(g.CellSelections, (Rects{{2, 0, 4, 5}})) << "a Shift-press replaces the column range";
    EXPECT_EQ(g.ActiveCell, (SDCell{2, 0}));

    GridPane fresh;
    fresh.Layout(6, 8, 1200, 600);
    Drag(fresh, 2, {0, 3}, {0, 5}, kShift);
    EXPECT_EQ(fresh.RowSelections, (Ranges{{3, 5}})) << "without an active cell Shift presses plainly";
    EXPECT_EQ(fresh.ActiveCell, (SDCell{0, 3}));

    // An open cell edit whose commit is refused must veto the press before anything is reset. The
    // links are shared by all panes; TearDown puts them back.
    AppCore::SheetStateBase::links.cellIsFocused = [] { return true; };
    AppCore::SheetStateBase::links.processCellExit = [](bool) { return false; };
    Drag(fresh, 0, {2, 2}, {3, 3});
    EXPECT_EQ(fresh.RowSelections, (Ranges{{3, 5}})) << "a refused edit commit keeps the selection";
    EXPECT_TRUE(fresh.CellSelections.empty());
}

TEST_F(SheetMouseTest, RangeHelpers)
{
    // A range may be covered by several others together: 0..4 and 5..9 hold 3..7, but with 6..9
    // the value 5 is missing. Reversed ranges count as well.
    struct InCase {
        SDRange range;
        Ranges ranges;
        bool in;
    } ins[] = {{{3, 7}, {{0, 4}, {5, 9}}, true},
               {{3, 7}, {{0, 4}, {6, 9}}, false},
               {{-1, 2}, {{0, 4}}, false},
               {{1, 1}, {}, false},
               {{2, 3}, {{9, 0}}, true}};
    for (const InCase& c : ins)
        EXPECT_EQ(AppCore::SD_RangeInRanges(c.range, c.ranges), c.in) << c.range[0] << ".." << c.range[1];

    // Ranges merge when they share a value, so 1..2 and 3..4 stay apart although they touch. A
    // lone range is returned as it came, even reversed.
    struct MergeCase {
        Ranges in, out;
    } merges[] = {{{{5, 1}, {2, 3}, {4, 4}, {8, 9}}, {{1, 5}, {8, 9}}}, {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}}, {{{7, 2}}, {{7, 2}}}};
    for (MergeCase& c : merges) {
        AppCore::SheetStateBase::SD_RemoveOverlaps(c.in);
        EXPECT_EQ(c.in, c.out);
    }
    EXPECT_TRUE(AppCore::SD_HasOverlap({3, 3, 0, 0}, {3, 3, 5, 5}));
    EXPECT_FALSE(AppCore::SD_HasOverlap({0, 0, 2, 2}, {3, 0, 4, 2}));
}

// ---- Copy ----

class SheetCopyTest : public SheetMouseTest {
protected:
    void SetUp() override
    {
        SheetMouseTest::SetUp();
        sheetCopyText = "before";
        UILib::UISetClipboardHooks(&SheetCopyRead, &SheetCopyCapture);
    }
    void TearDown() override
    {
        UILib::UISetClipboardHooks(nullptr, nullptr);
        SheetMouseTest::TearDown();
    }
    // Copies and returns the printed lines, then the traced ones after "debug: ".
    std::string Copy(GridPane& g, bool expected = true)
    {
        std::string traced;
        tarvo::test::StdoutCapture printed;
        bool ok = false;
        {
            tarvo::test::DebugTraceCapture traces;
            ok = g.SD_CopySelection(cellText);
            traced = traces.Text();
        }
        std::string out = printed.Text();
        // Printed text comes first and traced lines after it, whatever order they were issued in;
        // the prefix shows a test which way a line went.
        for (size_t at = 0; at < traced.size();) {
            const size_t end = traced.find('\n', at);
            out += "debug: " + traced.substr(at, end + 1 - at);
            at = end + 1;
        }
        EXPECT_EQ(ok, expected) << out;
        return out;
    }
    GridPane Sheet(long cols, long rows)
    {
        GridPane g;
        g.Layout(cols, rows);
        g.SheetName = "Sales";
        g.visibleSlot = 0;
        for (long c = 0; c < cols; ++c)
            g.ColumnNames.push_back("C" + std::to_string(c));
        return g;
    }
    // Null when the hub holds no clipboard or one of another type. The hub keeps ownership, so
    // tests fetch the pointer anew after each copy.
    const AppCore::ClipboardDS* Record() const { return dynamic_cast<AppCore::ClipboardDS*>(hub->Clipboard.get()); }

    // "r<row>c<column>", empty for columns of `emptyFrom` onwards.
    long emptyFrom = 1000;
    // Takes the row before the column, the reverse of SDCell. Capturing this lets a test change
    // emptyFrom between copies.
    AppCore::SDCellText cellText = [this](uint64_t r, uint64_t c) {
        return long(c) >= emptyFrom ? std::string() : "r" + std::to_string(r) + "c" + std::to_string(c);
    };
};

TEST_F(SheetCopyTest, EachShapeCopiesItsText)
{
    GridPane g = Sheet(6, 6);
    g.CellSelections = {{1, 2, 3, 4}};
    EXPECT_EQ(Copy(g), "debug: COPY SINGLE RECT\n");
    EXPECT_EQ(sheetCopyText, "r2c1\tr2c2\tr2c3\nr3c1\tr3c2\tr3c3\nr4c1\tr4c2\tr4c3");
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(hub->ClipboardText, "DataframeSD");
    EXPECT_EQ(Record()->CopyMode, 0);
    EXPECT_EQ(Record()->CopyIndexes, (std::vector<long>{2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(Record()->CopySortFilter, (std::vector<int>{3, 4}));
    EXPECT_EQ(Record()->CopySheetName, "Sales");

    g = Sheet(6, 3);
    g.ColSelections = {{5, 5}, {2, 2}};
    EXPECT_EQ(Copy(g), "debug: COPY COLUMNS\n");
    EXPECT_EQ(sheetCopyText, "C2\tC5\nr0c2\tr0c5\nr1c2\tr1c5\nr2c2\tr2c5");
    EXPECT_EQ(Record()->CopyRowCount, 3);

    // Shown column 2 now reads stored column 3, and shown column 5 reads stored column 0.
    g.columnOrder = {5, 4, 3, 2, 1, 0};
    EXPECT_EQ(Copy(g), "debug: COPY COLUMNS\n");
    EXPECT_EQ(sheetCopyText, "C2\tC5\nr0c3\tr0c0\nr1c3\tr1c0\nr2c3\tr2c0")
        << "headers by shown position, cells from the stored columns behind them";
    g.CellSelections = {{1, 0, 2, 0}};
    g.ColSelections.clear();
    EXPECT_EQ(Copy(g), "debug: COPY SINGLE RECT\n");
    EXPECT_EQ(sheetCopyText, "r0c4\tr0c3") << "rectangles read the stored columns too";
    g.columnOrder.clear();

    GridPane rows = Sheet(4, 10);
    rows.RowSelections = {{7, 7}, {3, 3}};
    emptyFrom = 2;
    EXPECT_EQ(Copy(rows), "debug: COPY ROWS\n");
    EXPECT_EQ(sheetCopyText, "r3c0\tr3c1\nr7c0\tr7c1") << "empty cells at the end leave no tabs";
    EXPECT_EQ(Record()->CopyIndexes, (std::vector<long>{3, 7}));
    emptyFrom = 1000;

    GridPane grid = Sheet(6, 6);
    // Four blocks, listed out of order, form a two-by-two grid. The text sorts them and closes the
    // gaps at row 2 and column 2.
    grid.CellSelections = {{3, 3, 4, 4}, {0, 0, 1, 1}, {3, 0, 4, 1}, {0, 3, 1, 4}};
    EXPECT_EQ(Copy(grid), "debug: COPY MULTI RECTS\n");
    EXPECT_EQ(sheetCopyText, "r0c0\tr0c1\tr0c3\tr0c4\nr1c0\tr1c1\tr1c3\tr1c4\n"
                             "r3c0\tr3c1\tr3c3\tr3c4\nr4c0\tr4c1\tr4c3\tr4c4");

    grid.SD_ResetSel();
    grid.CellSelections = {{0, 0, 5, 5}};
    grid.AllSelected = true;
    EXPECT_EQ(Copy(grid), "debug: COPY ALL\n");
    EXPECT_EQ(sheetCopyText.substr(0, 22), "C0\tC1\tC2\tC3\tC4\tC5\nr0c0");
}

TEST_F(SheetCopyTest, ShapesThatCannotBeCopiedAreRefusedWithTheirLine)
{
    // The rectangles fail for one reason each: column 4 lies outside columns 1..2; row 6 sticks
    // out of rows 0..5; cell {2, 2} is shared; three cells leave one corner of a two-by-two grid
    // empty; the fourth cell sits in column 3 instead of 2. An empty selection fails without a
    // line.
    struct Case {
        const char* line;
        Rects rects;
        Ranges cols, rows;
    } cases[] = {
        {"EXIT MULTI COL & ROW\n", {}, {{1, 1}}, {{1, 1}}},
        {"EXIT COLUMN\n", {{4, 0, 4, 0}}, {{1, 2}}, {}},
        {"EXIT ROW\n", {{0, 0, 0, 6}}, {}, {{0, 5}}},
        {"EXIT OVERLAPPING\n", {{0, 0, 2, 2}, {2, 2, 3, 3}}, {}, {}},
        {"EXIT MISMATCH SIZE FOR FILLING REMAINING GRID\n", {{0, 0, 0, 0}, {2, 0, 2, 0}, {0, 2, 0, 2}}, {}, {}},
        {"EXIT ROW NOT FILLED\n", {{0, 0, 0, 0}, {2, 0, 2, 0}, {0, 2, 0, 2}, {3, 2, 3, 2}}, {}, {}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases) {
        GridPane g = Sheet(6, 8);
        g.CellSelections = c.rects;
        g.ColSelections = c.cols;
        g.RowSelections = c.rows;
        sheetCopyText = "before";
        hub->ClipboardText.clear();
        EXPECT_EQ(Copy(g, false), c.line);
        EXPECT_EQ(sheetCopyText, "before") << c.line;
        EXPECT_EQ(hub->ClipboardText, "") << c.line;
    }

    GridPane inside = Sheet(6, 3);
    inside.ColSelections = {{1, 2}};
    inside.CellSelections = {{2, 0, 1, 2}};
    EXPECT_EQ(Copy(inside), "debug: COPY COLUMNS\n") << "a rectangle inside the columns is ignored";

    // Copy still expects true here: the call succeeds without touching the clipboard.
    GridPane gone = Sheet(6, 3);
    gone.hasSource = false;
    gone.ColSelections = {{1, 1}};
    sheetCopyText = "before";
    Copy(gone);
    EXPECT_EQ(sheetCopyText, "before") << "no data sheet behind it: nothing happens";
}

TEST_F(SheetCopyTest, CopiesStopAtTheRowLimitWithAWarning)
{
    GridPane g = Sheet(2, 20000);
    // 12,345 rows are selected and 10,000 copied, joined by 9,999 newlines with none at the end.
    // The record keeps the full row count but just the indexes of the copied rows.
    g.RowSelections = {{0, 12344}};
    Copy(g);
    EXPECT_EQ(std::count(sheetCopyText.begin(), sheetCopyText.end(), '\n'), 9999);
    EXPECT_EQ(sheetCopyText.substr(sheetCopyText.size() - 16), "\nr9999c0\tr9999c1");
    EXPECT_EQ(hub->ErrorTitle, "Truncation Warning!");
    EXPECT_EQ(hub->ErrorText, "Tarvo only copies a maximum of 10,000 rows to the system clipboard."
                              "To export all data, click Project > Export.");
    EXPECT_TRUE(fm().HasFocus(28, "SD_CopyRows0"));
    EXPECT_EQ(Record()->CopyRowCount, 12345);
    EXPECT_EQ(Record()->CopyIndexes.size(), 10000u);

    // Title and focus left by the first copy would hide whether the second one warns.
    hub->ErrorTitle.clear();
    fm().ClearFocus();
    g.RowSelections = {{0, 9999}};
    Copy(g);
    EXPECT_EQ(std::count(sheetCopyText.begin(), sheetCopyText.end(), '\n'), 9999);
    EXPECT_EQ(hub->ErrorTitle, "") << "exactly the limit: no warning";

    GridPane cols = Sheet(1, 12345);
    cols.ColSelections = {{0, 0}};
    Copy(cols);
    EXPECT_EQ(std::count(sheetCopyText.begin(), sheetCopyText.end(), '\n'), 10000) << "header and 10,000 rows";
    EXPECT_TRUE(fm().HasFocus(28, "SD_CopyColumns0"));
}

} // namespace sheetstate_test
