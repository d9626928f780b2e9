// Format commands: the format-part rewrites, the selection and whole-sheet
// paths over a real tile store, the ordering of whole-sheet jobs and the
// "Format" message.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "sheets/state/CellFormatCommands.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

using Blocks::CellCommandSelection;
using Blocks::CellGrid;
using Blocks::FormatJobKind;
using Blocks::TileCache;

namespace {

// The commands are run as table rows on a bare format part, without a store. Flags and alignments
// lose their old token and get the new one in front, so "H2V0" with V2 becomes "V2H2". A colour is
// appended if absent and otherwise changed where it stands, so the tokens behind it keep their
// place.
TEST(FormatPartRewrites, TokensChangeAsEachCommandSays)
{
    struct Case {
        const char* name;
        std::string in;
        // Edits the part in place and returns whether the part may be formatted at all, not
        // whether its text changed. The second pass below relies on that by expecting true with no
        // change.
        std::function<bool(std::string&)> rewrite;
        std::string out;
    } cases[] = {
        {"bold on an empty part", "", [](std::string& p) { return Blocks::RewriteStyleFlag(p, 'B', true); }, "B"},
        {"bold on keeps other tokens behind it", "IH2C00ff00",
         [](std::string& p) { return Blocks::RewriteStyleFlag(p, 'B', true); }, "BIH2C00ff00"},
        {"bold off drops every B", "IBUB", [](std::string& p) { return Blocks::RewriteStyleFlag(p, 'B', false); },
         "IU"},
        {"bold on over an old B moves it to the front", "IBU",
         [](std::string& p) { return Blocks::RewriteStyleFlag(p, 'B', true); }, "BIU"},
        {"H3 over H1 and B", "H1B", [](std::string& p) { return Blocks::RewriteAlignment(p, 'H', "3"); }, "H3B"},
        {"H3 over B alone", "B", [](std::string& p) { return Blocks::RewriteAlignment(p, 'H', "3"); }, "H3B"},
        {"V keeps H", "H2V0", [](std::string& p) { return Blocks::RewriteAlignment(p, 'V', "2"); }, "V2H2"},
        {"a letter at the end loses nothing past it", "BH",
         [](std::string& p) { return Blocks::RewriteAlignment(p, 'H', "1"); }, "H1B"},
        {"a colour appended", "BI", [](std::string& p) { return Blocks::RewriteColour(p, 'C', "a1b2c3"); },
         "BIC" "a1b2c3"},
        {"a colour on an empty part", "", [](std::string& p) { return Blocks::RewriteColour(p, 'O', "000000"); },
         "O000000"},
        {"a colour replaced in place", "BC112233IO445566",
         [](std::string& p) { return Blocks::RewriteColour(p, 'C', "abcdef"); }, "BCabcdefIO445566"},
        {"a short colour value replaced without reading past the end", "BC12",
         [](std::string& p) { return Blocks::RewriteColour(p, 'C', "abcdef"); }, "BCabcdef"},
        {"a head mark survives alignments in front of it", "H1M0|2|3B",
         [](std::string& p) { return Blocks::RewriteAlignment(p, 'H', "2"); }, "H2M0|2|3B"},
        {"a head mark survives bold", "M0|2|3B", [](std::string& p) { return Blocks::RewriteStyleFlag(p, 'B', false); },
         "M0|2|3"},
    };
    // Each row runs twice because a cell can be reached more than once by one command, through
    // overlapping ranges or through the band and the job of a whole sheet. A rewrite that stacked
    // tokens would turn "H2" into "H2H2".
    for (const Case& c : cases) {
        std::string once = c.in;
        ASSERT_TRUE(c.rewrite(once)) << c.name;
        EXPECT_EQ(once, c.out) << c.name;
        std::string twice = once;
        ASSERT_TRUE(c.rewrite(twice)) << c.name;
        EXPECT_EQ(twice, once) << c.name << ": a second pass changes nothing";
    }
}

// An M1 mark makes a part untouchable for all three rewrites: they return false and leave the
// string as it was, whereas the M0 head marks in the table above accept every change.
TEST(FormatPartRewrites, CoveredCellsAreLeftAlone)
{
    // The mark is tried at the start, behind a style flag and behind an alignment, since a check
    // of the first characters alone would miss the last two.
    for (const std::string covered : {"M1|1|0", "BM1|0|2", "H2M1|3|3"}) {
        std::string part = covered;
        EXPECT_FALSE(Blocks::RewriteStyleFlag(part, 'B', true)) << covered;
        EXPECT_FALSE(Blocks::RewriteAlignment(part, 'H', "3")) << covered;
        EXPECT_FALSE(Blocks::RewriteColour(part, 'C', "ffffff")) << covered;
        EXPECT_EQ(part, covered);
    }
}

// Sheet "S" in tiles of 4 x 4; the active cell A1; no pool unless a test
// starts one.
struct FormatFixture : ::testing::Test {
    // Declared before the cache because members are initialised in order and the cache's
    // constructor needs this path.
    std::filesystem::path folder = tarvo::test::ScratchDir("formats");
    TileCache cache{folder.string()};

    void SetUp() override
    {
        ASSERT_TRUE(cache.Connect("S", 4, 4));
        // The active format is global and outlives a test. Bold and italic toggle from it, so a
        // value left by an earlier test would reverse what the next command does.
        Blocks::ActiveTFormat() = Blocks::TFormat{};
    }
    // Columns count from 0 but rows from 1, and the first corner is also the active cell. Rect(0,
    // 1, 1, 2) is therefore A1:B2, which the store holds at columns 0 to 1 and rows 0 to 1.
    CellCommandSelection Rect(int64_t c0, int64_t r0, int64_t c1, int64_t r1)
    {
        CellCommandSelection selection;
        selection.sheet = "S";
        selection.activeColumn = c0;
        selection.activeRow = r0;
        selection.rects.push_back({c0, r0, c1, r1});
        return selection;
    }
    // Takes the store's coordinates, with both column and row from 0, so the cell selected by
    // Rect(0, 1, 0, 1) is read back as Format(0, 0).
    std::string Format(int64_t c, int64_t r)
    {
        return Blocks::CellParser::ParseCell(cache.GetCell("S", c, r).c_str())[Blocks::CellParser::FormatPart];
    }
    // A whole sheet of 30 x 30 cells seen through A1:C3, its band reaching
    // column 22 and row 22 at most.
    CellCommandSelection WholeSheet()
    {
        CellCommandSelection all;
        all.sheet = "S";
        all.activeColumn = 0;
        // Row 1 is the first row; a 0 here would mean that there is no active cell, and the
        // commands would do nothing.
        all.activeRow = 1;
        all.wholeSheet = true;
        // The band goes 20 cells past the last one in view: 2 + 20 = 22, which makes 23 columns by
        // 23 rows counted from 0.
        all.lastColumnInView = 2;
        all.lastRowInView = 2;
        // Some tests fill 40 x 40 cells and still expect every one of them to be rewritten, so
        // these counts must not limit the background job.
        all.columnCount = 30;
        all.rowCount = 30;
        return all;
    }
};

// The new state is found once, by flipping the active style, and then applied to the whole
// selection. Cells are not toggled one by one, so a mixed selection ends up uniform.
TEST_F(FormatFixture, BoldFollowsTheActiveCellOverTheSelection)
{
    // The format is the third part, behind two \x13 separators. The literals are split after \x13
    // where a hex digit such as A or B follows, because the compiler would otherwise read that
    // digit as part of the escape.
    cache.SetCells("S", 0, 0, CellGrid{{"1\x13\x13I", "x"}, {"", "y\x13" "A1\x13" "H1"}}, false);
    int written = 0;
    CellCommandSelection selection = Rect(0, 1, 1, 2);
    // Counts the callback: four cells are rewritten below, yet it must run once for the command.
    selection.writeActiveFormat = [&] { ++written; };
    Blocks::SetFormatCode('B', selection, &cache);
    EXPECT_TRUE(Blocks::ActiveTFormat().Bold);
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(selection.reloadTiles);
    EXPECT_EQ(cache.GetCell("S", 0, 0), "1\x13\x13" "BI");
    // A cell without separators gains both of them, so that the flag lands in the format part and
    // not in the value.
    EXPECT_EQ(cache.GetCell("S", 1, 0), "x\x13\x13" "B");
    EXPECT_EQ(cache.GetCell("S", 0, 1), "\x13\x13" "B");
    EXPECT_EQ(cache.GetCell("S", 1, 1), "y\x13" "A1\x13" "BH1");
    EXPECT_EQ(cache.GetCell("S", 2, 0), ""); // outside the selection

    Blocks::SetFormatCode('B', selection, &cache);
    EXPECT_FALSE(Blocks::ActiveTFormat().Bold);
    EXPECT_EQ(cache.GetCell("S", 0, 0), "1\x13\x13" "I");
    EXPECT_EQ(cache.GetCell("S", 1, 1), "y\x13" "A1\x13" "H1");
}

TEST_F(FormatFixture, StyleStateFollowsEachCommand)
{
    CellCommandSelection selection = Rect(0, 1, 0, 1);
    // The digits run differently for the two letters: H uses 1 to 3 and V uses 0 to 2. H2 is
    // therefore the middle, 0.5, while V2 is the far end, 1.0.
    Blocks::SetFormatDigitCode('H', "2", selection, &cache);
    Blocks::SetFormatDigitCode('V', "2", selection, &cache);
    // The modes 1 and 2 used here both rewrite a plain selection; the split between band and job
    // matters for a whole sheet.
    Blocks::SetCellColor('C', selection, "Cell Color", 0x12AB34, 1, &cache);
    Blocks::SetCellColor('O', selection, "Text Color", 0xFF0000, 2, &cache);
    const Blocks::TFormat& style = Blocks::ActiveTFormat();
    EXPECT_FLOAT_EQ(style.AlignH, 0.5f);
    EXPECT_FLOAT_EQ(style.AlignV, 1.0f);
    EXPECT_EQ(style.CellColour, 0x12AB34u);
    EXPECT_EQ(style.CellColourText, "12ab34");
    EXPECT_EQ(style.TextColour, 0xFF0000u);
    EXPECT_EQ(style.TextColourText, "ff0000");
    // The order shows the sequence of commands: V2 was put in front of H2, then the colours were
    // appended as lower-case hex.
    EXPECT_EQ(Format(0, 0), "V2H2C12ab34Off0000");
    // An unknown pair changes no state but still rewrites the cells.
    Blocks::SetFormatDigitCode('H', "7", selection, &cache);
    EXPECT_FLOAT_EQ(style.AlignH, 0.5f);
    EXPECT_EQ(Format(0, 0), "H7V2C12ab34Off0000");
}

// B2, read as Format(1, 1), is named four times here, by both rectangles and both column ranges,
// and must still carry a single colour token.
TEST_F(FormatFixture, OverlappingRectanglesAndLinesEndAsAfterOneRewrite)
{
    cache.SetCells("S", 0, 0, CellGrid{{"a\x13\x13" "C000000", "b"}, {"c", "d"}}, false);
    CellCommandSelection selection = Rect(0, 1, 1, 2);
    selection.rects.push_back({1, 1, 1, 3});
    selection.columnRanges = {{1, 1}, {0, 1}};
    // Row ranges count from 0, unlike the rows of the rectangles: {0, 0} is the first row, checked
    // through Format(3, 0).
    selection.rowRanges = {{0, 0}};
    Blocks::SetCellColor('C', selection, "Cell Color", 0xABCDEF, 2, &cache);
    EXPECT_EQ(Format(0, 0), "Cabcdef");
    EXPECT_EQ(Format(1, 1), "Cabcdef");
    EXPECT_EQ(Format(1, 2), "Cabcdef");
    EXPECT_EQ(Format(0, 3), "Cabcdef"); // the column ranges
    EXPECT_EQ(Format(3, 0), "Cabcdef"); // the row range
    EXPECT_EQ(Format(2, 1), "");
}

TEST_F(FormatFixture, CoveredCellsKeepTheirStringButTakeANumberFormat)
{
    const std::string covered = "\x13\x13" "M1|1|0";
    cache.SetCells("S", 0, 0, CellGrid{{"1234.5\x13\x13" "M0|2|1", covered}}, false);
    CellCommandSelection selection = Rect(0, 1, 1, 1);
    Blocks::SetFormatCode('B', selection, &cache);
    Blocks::SetFormatDigitCode('H', "3", selection, &cache);
    Blocks::SetCellColor('O', selection, "Text Color", 0x00FF00, 2, &cache);
    EXPECT_EQ(cache.GetCell("S", 1, 0), covered);
    // The head takes everything: B goes in front, then H3 in front of that, and the colour goes to
    // the end, with the mark M0|2|1 whole in between.
    EXPECT_EQ(Format(0, 0), "H3BM0|2|1O00ff00");

    // A number format is stored in a part of its own, so the covered mark does not block it, and
    // the format part of both cells stays as it is.
    Blocks::ApplyFormatFormula("0.00", selection, &cache);
    using Blocks::CellParser;
    const CellParser::Parts head = CellParser::ParseCell(cache.GetCell("S", 0, 0).c_str());
    EXPECT_EQ(head[CellParser::FormatFormulaPart], "0.00");
    EXPECT_EQ(head[CellParser::DisplayPart], "1234.50");
    const CellParser::Parts tail = CellParser::ParseCell(cache.GetCell("S", 1, 0).c_str());
    EXPECT_EQ(tail[CellParser::FormatPart], "M1|1|0");
    EXPECT_EQ(tail[CellParser::FormatFormulaPart], "0.00");
    EXPECT_EQ(tail[CellParser::DisplayPart], ""); // no value to format
}

TEST_F(FormatFixture, NothingHappensWithoutAnActiveCellOrCode)
{
    cache.SetCells("S", 0, 0, CellGrid{{"7"}}, false);
    CellCommandSelection noColumn = Rect(0, 1, 0, 1);
    // Columns start at 0, so "no active column" has to be -1, while for rows, which start at 1, it
    // is 0.
    noColumn.activeColumn = -1;
    CellCommandSelection noRow = Rect(0, 1, 0, 1);
    noRow.activeRow = 0;
    // The loop goes over pointers so that the commands work on the selections themselves and a
    // reload flag set by any of them would be seen.
    for (CellCommandSelection* selection : {&noColumn, &noRow}) {
        Blocks::SetFormatCode('B', *selection, &cache);
        Blocks::SetFormatDigitCode('H', "1", *selection, &cache);
        Blocks::SetCellColor('C', *selection, "Cell Color", 0xFFFFFF, 2, &cache);
        Blocks::ApplyFormatFormula("0.0", *selection, &cache);
        Blocks::ProcessFormatMessage("Format", {"F0"}, *selection, &cache);
        EXPECT_FALSE(selection->reloadTiles);
    }
    CellCommandSelection active = Rect(0, 1, 0, 1);
    // Here the active cell is valid, so it is the empty format text alone that stops the command.
    Blocks::ApplyFormatFormula("", active, &cache);
    // The raw text is compared, not just the format part, because a rewrite that changed nothing
    // visible could still have added separators.
    EXPECT_EQ(cache.GetCell("S", 0, 0), "7");
    EXPECT_FALSE(Blocks::ActiveTFormat().Bold);
    EXPECT_TRUE(Blocks::ActiveTFormat().CellColourText.empty());
}

TEST_F(FormatFixture, FormatMessagesMapToTheirCommands)
{
    // Colour messages carry a decimal value and then the mode. 255 gives 0000ff, and "
    // +16711680x" gives ff0000 (255 * 65536) despite the blanks, the sign and the trailing letter.
    // A missing value counts as 0 and is still written. Names are case-sensitive, and unknown or
    // absent ones leave the cell empty.
    struct Case {
        std::vector<std::string> arguments;
        std::string format; // of A1 afterwards, from an empty cell
    } cases[] = {
        {{"F0"}, "B"},
        {{"F0", "extra"}, "B"},
        {{"F1"}, "I"},
        {{"F2"}, "U"},
        {{"F5"}, "V0"},
        {{"F6"}, "V1"},
        {{"F7"}, "V2"},
        {{"F8"}, "W"},
        {{"F9"}, "H1"},
        {{"F10"}, "H2"},
        {{"F11"}, "H3"},
        {{"Cell Color", "255", "2"}, "C0000ff"},
        {{"Text Color", "  +16711680x", "2"}, "Off0000"},
        {{"Cell Color"}, "C000000"},
        {{"F3"}, ""},
        {{"F4"}, ""},
        {{"F12"}, ""},
        {{"F16"}, ""},
        {{"f0"}, ""},
        {{""}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // Both the cell and the style start afresh for each row. Otherwise the second "F0" row
        // would toggle bold off again and find no B.
        cache.SetCell("S", 0, 0, "");
        Blocks::ActiveTFormat() = Blocks::TFormat{};
        CellCommandSelection selection = Rect(0, 1, 0, 1);
        Blocks::ProcessFormatMessage("Format", c.arguments, selection, &cache);
        // The label is chosen with a test for emptiness because arguments[0] on the row without
        // arguments would be undefined behaviour.
        EXPECT_EQ(Format(0, 0), c.format) << (c.arguments.empty() ? "no argument" : c.arguments[0]);
    }
}

// A worksheet pane's record: its rectangles (in drag order), column ranges
// and active cell select the cells; the reload flag is set.
TEST_F(FormatFixture, APanesRecordSelectsTheCells)
{
    cache.SetCells("S", 0, 0, CellGrid{{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}}, false);
    Blocks::SheetStateDataWS state("Work", "S", 0);
    state.Store = &cache;
    // Column 1 from 0 and row 2 from 1: this is B2, the cell "f", read back below as Format(1, 1).
    state.ActiveCell = {1, 2};
    // Dragged from C3 up to B2, so both ends come in descending order. Put in order, they are
    // columns 1 to 2 and rows 2 to 3, which gives f, g, j and k.
    state.CellSelections = {{2, 3, 1, 2}};
    // The fourth column adds d, h and l.
    state.ColSelections = {{3, 3}};
    Blocks::TStringToTFormat(state); // what selecting the active cell loads
    Blocks::ProcessFormatMessage("Format", {"F9"}, state);
    EXPECT_TRUE(state.TilesDirty);
    // Collected row by row, which fixes the order of the expected list. Only the start of the
    // format is compared, because the active cell has colour tokens behind its H1.
    std::vector<std::string> aligned;
    for (int64_t r = 0; r < 3; ++r)
        for (int64_t c = 0; c < 4; ++c)
            if (Format(c, r).rfind("H1", 0) == 0)
                aligned.push_back(cache.GetCellValue("S", c, r));
    EXPECT_EQ(aligned, (std::vector<std::string>{"d", "f", "g", "h", "j", "k", "l"}));
    // The active cell's text was rebuilt from its style, colours included.
    EXPECT_EQ(Format(1, 1), "H1O000000CFFFFFF");
    EXPECT_EQ(Blocks::ActiveCellDirty(), 1);

    // Without an active cell the record is left as it was.
    Blocks::SheetStateDataWS idle("Work", "S", 0);
    idle.Store = &cache;
    idle.CellSelections = {{0, 1, 0, 1}};
    Blocks::ProcessFormatMessage("Format", {"F0"}, idle);
    EXPECT_FALSE(idle.TilesDirty);
    // A1 lay outside the first selection as well, so an empty format here shows that neither
    // message reached it.
    EXPECT_EQ(Format(0, 0), "");
}

// A pool for the whole-sheet jobs, its messages read back.
struct FormatJobFixture : FormatFixture {
    // A member of the derived fixture is destroyed before those of its base, so the pool goes
    // before the cache its jobs write to.
    ch_ThreadPool pool{3};
    void SetUp() override
    {
        FormatFixture::SetUp();
        SetTPOOL(&pool);
    }
    void TearDown() override
    {
        // The global pointer is cleared while the pool still exists, so later tests do not reach a
        // destroyed pool through it.
        SetTPOOL(nullptr);
        FormatFixture::TearDown();
    }
    // Waits for `count` "UpdateTiles" messages naming the sheet; true when
    // they came within the time allowed.
    bool WaitForUpdates(int count, const std::string& sheet = "S")
    {
        const auto until = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
        int seen = 0;
        while (seen < count && std::chrono::steady_clock::now() < until) {
            if (pool.GetMsgCount() == 0) {
                std::this_thread::yield();
                continue;
            }
            // Every message is taken off the queue, and those that do not match are dropped. A
            // later wait therefore counts only messages that have not been consumed yet.
            const AppCore::AppMessage message = pool.GetNextMsg();
            if (message.Target == "TUI" && message.Command == "UpdateTiles" &&
                message.Args == std::vector<std::string>{sheet})
                ++seen;
        }
        // The loop stops at the wanted number, so true means that at least that many came; further
        // ones stay in the queue.
        return seen == count;
    }
    // A sheet of rows x columns cells holding their row number.
    void Fill(int64_t columns, int64_t rows)
    {
        // The outer index is the row and the inner one the column, the reverse of the (column,
        // row) order used by GetCell.
        CellGrid grid(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns)));
        for (int64_t r = 0; r < rows; ++r)
            for (auto& cell : grid[static_cast<size_t>(r)])
                cell = std::to_string(r);
        cache.SetCells("S", 0, 0, grid, false);
    }
    int64_t CountFormat(int64_t columns, int64_t rows, const std::string& format)
    {
        // Compares the whole format part, so a cell with an extra or doubled token is not counted.
        int64_t n = 0;
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < columns; ++c)
                n += Format(c, r) == format;
        return n;
    }
};

TEST_F(FormatJobFixture, WholeSheetBoldRewritesTheBandAtOnceAndTheRestOnAWorker)
{
    // Larger than the band on purpose: of the 1600 cells, 23 * 23 = 529 lie in it, and the other
    // 1071 depend on the job.
    Fill(40, 40);
    CellCommandSelection all = WholeSheet();
    Blocks::SetFormatCode('B', all, &cache);
    // The count has to wait for the message, since the worker may still be rewriting cells until
    // then.
    ASSERT_TRUE(WaitForUpdates(1));
    EXPECT_EQ(CountFormat(40, 40, "B"), 40 * 40);
    EXPECT_FALSE(all.reloadTiles); // the message tells the pane
}

TEST_F(FormatJobFixture, ColourModesSplitBandAndJob)
{
    Fill(40, 40);
    // Mode 1 (a drag): the band only, no job.
    CellCommandSelection all = WholeSheet();
    Blocks::SetCellColor('C', all, "Cell Color", 0x010203, 1, &cache);
    // These four cells mark the edge of the band: index 22 is the last one inside, in both
    // directions, and 23 the first one outside.
    EXPECT_EQ(Format(21, 21), "C010203");
    EXPECT_EQ(Format(22, 22), "C010203");
    EXPECT_EQ(Format(23, 0), "");
    EXPECT_EQ(Format(0, 23), "");
    EXPECT_EQ(pool.GetMsgCount(), 0);
    EXPECT_EQ(CountFormat(40, 40, "C010203"), 23 * 23);

    // Mode 3 (the drag ended): the job only; the band is left to it.
    Blocks::SetCellColor('C', all, "Cell Color", 0x0a0b0c, 3, &cache);
    ASSERT_TRUE(WaitForUpdates(1));
    EXPECT_EQ(CountFormat(40, 40, "C0a0b0c"), 40 * 40);

    // Mode 2: both; above 3: nothing on a whole sheet.
    Blocks::SetCellColor('O', all, "Text Color", 0xffffff, 2, &cache);
    ASSERT_TRUE(WaitForUpdates(1));
    EXPECT_EQ(CountFormat(40, 40, "C0a0b0cOffffff"), 40 * 40);
    // Nothing is started, so there is no message to wait for and the cells can be checked at once;
    // the earlier ffffff must still be there.
    Blocks::SetCellColor('O', all, "Text Color", 0x000000, 4, &cache);
    EXPECT_EQ(CountFormat(40, 40, "C0a0b0cOffffff"), 40 * 40);
}

// Workers may start two jobs in either order: the command given last wins.
TEST_F(FormatJobFixture, JobsStartedOutOfOrderLeaveTheLastCommandsResult)
{
    Fill(12, 12);
    // Tickets record the order of the commands. The jobs are then run directly on this thread in
    // the opposite order, which makes the race repeatable.
    const uint64_t on = Blocks::TakeFormatJobTicket(FormatJobKind::Flag);
    const uint64_t off = Blocks::TakeFormatJobTicket(FormatJobKind::Flag);
    Blocks::SetAllCellsFormatCode("S", 'B', false, 0, 0, &cache, off);
    // Carries the older ticket, so it must not write. If tickets were ignored, this last run would
    // leave B in all 144 cells.
    Blocks::SetAllCellsFormatCode("S", 'B', true, 0, 0, &cache, on);
    EXPECT_TRUE(WaitForUpdates(2)); // both still tell the pane
    EXPECT_EQ(CountFormat(12, 12, ""), 12 * 12);

    // Same key: both run, harmlessly.
    const uint64_t first = Blocks::TakeFormatJobTicket(FormatJobKind::Alignment);
    const uint64_t second = Blocks::TakeFormatJobTicket(FormatJobKind::Alignment);
    Blocks::SetAllCellsFormatDigitCode("S", 'H', "2", 0, 0, &cache, second);
    Blocks::SetAllCellsFormatDigitCode("S", 'H', "2", 0, 0, &cache, first);
    // Two runs of the same alignment leave one H2 in each cell, so the order of the tickets makes
    // no difference to the result.
    EXPECT_EQ(CountFormat(12, 12, "H2"), 12 * 12);
}

// A job let in but overtaken before its action was registered (where
// aborting it by name cannot reach it) rewrites nothing.
TEST_F(FormatJobFixture, AJobOvertakenBeforeItRegisteredStandsStill)
{
    const uint64_t early = Blocks::TakeFormatJobTicket(FormatJobKind::Colour);
    const uint64_t late = Blocks::TakeFormatJobTicket(FormatJobKind::Colour);
    EXPECT_TRUE(Blocks::AdmitFormatJob(FormatJobKind::Colour, early, "SC111111", &cache));
    // Taking the later ticket is not enough to overtake this job; that happens when the later one
    // is admitted, as the next two checks show.
    EXPECT_FALSE(Blocks::FormatJobSuperseded(FormatJobKind::Colour, early));
    EXPECT_TRUE(Blocks::AdmitFormatJob(FormatJobKind::Colour, late, "SC222222", &cache));
    EXPECT_TRUE(Blocks::FormatJobSuperseded(FormatJobKind::Colour, early));
    EXPECT_FALSE(Blocks::FormatJobSuperseded(FormatJobKind::Colour, late));
    // The early job's turn is over: a run with its ticket changes nothing.
    Fill(8, 8);
    // The colour job itself checks its ticket, so the cells stay unformatted although this ticket
    // was admitted earlier.
    Blocks::SetAllCellsColor("S", 'C', 0x111111, 0, 0, &cache, early);
    EXPECT_EQ(CountFormat(8, 8, ""), 64);
    // The latest ticket is still good after its own admission above, so being admitted once does
    // not use it up.
    Blocks::SetAllCellsColor("S", 'C', 0x222222, 0, 0, &cache, late);
    EXPECT_EQ(CountFormat(8, 8, "C222222"), 64);
    EXPECT_TRUE(WaitForUpdates(2));
}

// A running job is stopped by the next command's job of another key; the
// sheet ends as the last command says.
TEST_F(FormatJobFixture, ALargeJobIsSupersededByTheNextCommand)
{
    // 100,000 cells make it likely that the first job is still running when the second command
    // comes, but the expected result is the same if it has already finished.
    Fill(100, 1000);
    CellCommandSelection all = WholeSheet();
    Blocks::SetFormatCode('I', all, &cache); // on
    Blocks::SetFormatCode('I', all, &cache); // off
    // The job that was stopped reports too, so two messages are due. Waiting for both makes sure
    // neither job is still writing when the cells are counted.
    ASSERT_TRUE(WaitForUpdates(2));
    EXPECT_EQ(CountFormat(100, 1000, ""), 100 * 1000);
}

TEST_F(FormatJobFixture, AJobForAnUnknownSheetStillTellsThePane)
{
    // No sheet of this name was ever connected. The message must still come and carry that name,
    // and the sheet that does exist must stay untouched.
    Blocks::SetAllCellsFormatFormula("Gone", "0.0", 0, 0, &cache);
    EXPECT_TRUE(WaitForUpdates(1, "Gone"));
    EXPECT_EQ(cache.GetCell("S", 0, 0), "");
}

TEST_F(FormatFixture, AStoppedPoolLeavesTheBandRewritten)
{
    // Column 3, row 3 lies inside the band, so the calling thread rewrites it without help from a
    // worker.
    cache.SetCell("S", 3, 3, "5");
    {
        ch_ThreadPool pool(1);
        // The workers are gone before the command is given, so whatever changes in the cell can
        // only come from the part done at once.
        pool.JoinThreads();
        SetTPOOL(&pool);
        CellCommandSelection all = WholeSheet();
        Blocks::ApplyFormatFormula("0.0", all, &cache);
        // Must come before the closing brace, where the local pool is destroyed and the global
        // pointer would be left dangling.
        SetTPOOL(nullptr);
    }
    using Blocks::CellParser;
    const CellParser::Parts parts = CellParser::ParseCell(cache.GetCell("S", 3, 3).c_str());
    EXPECT_EQ(parts[CellParser::FormatFormulaPart], "0.0");
    // The displayed text is recomputed together with the format: 5 under "0.0" reads 5.0.
    EXPECT_EQ(parts[CellParser::DisplayPart], "5.0");
}

} // namespace
