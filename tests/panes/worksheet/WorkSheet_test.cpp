// The worksheet pane: cell formats as drawn, overflow, merged areas, binding
// to a sheet's configuration, growth by the wheel and its messages.
#include "WorkSheetFixture.h"

#include <cmath>
#include <limits>

#include "formula/parse/Coordinate.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"

using namespace panes_test;
using tarvo::test::StdoutCapture;
using tarvo::test::UiEvent;

namespace {

// Turns 0xRRGGBB into ImGui's packed colour with alpha 255, e.g. 0x228BC5 into (34, 139, 197,
// 255). Since the alpha is part of the value, comparing against it matches opaque vertices only;
// the translucent selection shade has to be looked for separately.
ImU32 WsColour(int rgb) { return IM_COL32((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255); }

// Every draw command with its clip rectangle and the vertices of its triangles.
struct WsClippedCommand {
    ImVec4 clip;
    // Expanded through the index buffer, so a corner shared by two triangles is listed once for
    // each of them.
    std::vector<ImDrawVert> vertices;
};

// Flattens the draw lists into commands that own copies of their vertices, so a test can ask which
// clip rectangle applied to which vertex without handling ImGui's offsets itself.
std::vector<WsClippedCommand> WsClippedCommands(const ImDrawData* data)
{
    std::vector<WsClippedCommand> out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            WsClippedCommand c{cmd.ClipRect, {}};
            // IdxOffset is where the command starts in the list's index buffer, and VtxOffset is
            // added to each index read there. Leaving out either offset would pair the clip with
            // another command's vertices.
            for (unsigned i = 0; i < cmd.ElemCount; ++i)
                c.vertices.push_back(list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]]);
            out.push_back(std::move(c));
        }
    }
    return out;
}

// Vertices drawn in a colour (glyph quads give six per character), and the
// clip rectangles of the commands that drew them.
struct WsColourUse {
    size_t vertices = 0;
    // Starts far to the left so the first match replaces it; it stays there when the colour is not
    // drawn at all, so check the vertex count first.
    float maxX = -1e9f;
    std::vector<ImVec4> clips;
};

// Collects a colour's use over the whole frame, in drawing order. The match is exact, alpha
// included, so tests give their cells odd colours such as 0x010203 that nothing else is likely to
// draw.
WsColourUse WsUseOf(const ImDrawData* data, int rgb)
{
    WsColourUse use;
    for (const WsClippedCommand& c : WsClippedCommands(data)) {
        bool seen = false;
        for (const ImDrawVert& v : c.vertices)
            if (v.col == WsColour(rgb)) {
                ++use.vertices;
                use.maxX = std::max(use.maxX, v.pos.x);
                seen = true;
            }
        // Added once per command however many vertices matched, and not at all for a command
        // without a match, so every clip listed really applied to the colour.
        if (seen)
            use.clips.push_back(c.clip);
    }
    return use;
}

} // namespace

TEST(WorksheetCellLook, FormatLettersAndTheNegativeColour)
{
    struct Case {
        const char* name;
        std::string cell;
        int colour;
        // Whether the reading reached a merge mark. In the last case the malformed colour stops it
        // before M0, so this is false although the text contains a mark.
        bool merged;
    } cases[] = {
        {"positive under a red negative section", Cell("123", "", "#,##0;[Red]-#,##0"), 0x000000, false},
        {"negative under a red negative section", Cell("-5", "", "#,##0;[Red]-#,##0"), 0xFF0000, false},
        {"negative under a blue section", Cell("-5", "", "0;[Blue]-0"), 0x000000, false},
        {"two bracket words are not red", Cell("-5", "", "0;[Red][<0]"), 0x000000, false},
        {"only the second section counts", Cell("-5", "", "0;[Red]-0;[Blue]0"), 0xFF0000, false},
        {"lower-case red", Cell("-1.5", "", "0;[red]-0"), 0xFF0000, false},
        {"text is never negative", Cell("-x", "", "0;[Red]-0"), 0x000000, false},
        {"a text colour", Cell("7", "O00ff00"), 0x00FF00, false},
        {"a merge mark ends the reading", Cell("7", "CffffffM0|2|3O00ff00"), 0x000000, true},
        {"a short colour ends the reading", Cell("7", "O00fM0|1|1"), 0x000000, false},
    };
    for (const Case& c : cases) {
        // The cell string belongs to the case table, so it is still alive while the look is
        // checked below.
        const AppCore::WorksheetCellLook look = AppCore::ReadWorksheetCell(c.cell);
        EXPECT_EQ(look.DrawColour(), c.colour) << c.name;
        EXPECT_EQ(look.merged, c.merged) << c.name;
    }
    // The look points into the cell string, which must outlive it.
    const std::string styledCell = Cell("1234.5", "BIUWH3V0Cff0000", "", "1,234.50");
    const AppCore::WorksheetCellLook styled = AppCore::ReadWorksheetCell(styledCell);
    EXPECT_TRUE(styled.bold && styled.italic && styled.underline && styled.wrap);
    // H3 gives the horizontal fraction 1 and V0 the vertical fraction 0.
    EXPECT_EQ(styled.alignX, 1.0f);
    EXPECT_EQ(styled.alignY, 0.0f);
    EXPECT_TRUE(styled.hasBackground);
    EXPECT_EQ(styled.background, 0xFF0000);
    EXPECT_EQ(styled.Text(), "1,234.50") << "the display text wins over the value";
    // The background reading stops at a merge mark but not at a short colour.
    int background = 0;
    EXPECT_TRUE(AppCore::ReadWorksheetBackground(Cell("", "Cabc"), background));
    // The three digits are taken as one hex number, 0x000ABC, and not doubled to 0xAABBCC.
    EXPECT_EQ(background, 0xABC);
    EXPECT_FALSE(AppCore::ReadWorksheetBackground(Cell("", "M1|0|1Cffffff"), background));
    // A master cell's own merge code is passed over.
    EXPECT_EQ(AppCore::ReadWorksheetCell(Cell("-3", "M0|2|2O123456", "0;[Red]-0"), true).DrawColour(), 0xFF0000);
}

// Binds a fresh pane to each bad or odd configuration and checks both the resulting sizes and the
// line printed about it. The counts and the size arrays have to agree afterwards, whatever the
// configuration held.
TEST_F(WorkSheetTest, ConfigurationCountsAndSizesAreBoundedBeforeUse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int64_t cols, rows;
        std::vector<double> widths;
        // Lower bounds, not exact counts: the checks allow a pane that ends up with more columns
        // or rows than configured.
        long wantCols, wantRows;
        double wantFirstWidth;
        // A part of the line expected on standard output; null means that nothing may be reported
        // as out of range.
        const char* line;
    } cases[] = {
        {"short widths padded", 12, 1000, {80, 90}, 12, 1000, 80, nullptr},
        {"long widths cut", 3, 1000, {80, 90, 100, 110, 120}, 3, 1000, 80, nullptr},
        {"negative count", -5, 1000, {}, 100, 1000, 150, "NbCols -5 is out of range; using 100"},
        {"absurd count", 100, int64_t(1) << 40, {}, 100, 1000, 150, "NbRows 1099511627776 is out of range"},
        {"unusable widths", 4, 1000, {nan, -3, 1e300, 60}, 4, 1000, 150, "3 ColumnWidths out of range"},
    };
    for (const Case& c : cases) {
        config->NbCols = c.cols;
        config->NbRows = c.rows;
        config->ColumnWidths = c.widths;
        StdoutCapture out;
        // The pane of the case before is destroyed first, so the state checked comes from this
        // configuration alone.
        panes.clear();
        panes.push_back(std::make_unique<AppCore::WorkSheet>(pm.get()));
        AppCore::WorkSheet& pane = *panes.back();
        pane.ConfigWS(config);
        const std::string printed = out.Text();
        EXPECT_GE(pane.State.ColCount, c.wantCols) << c.name;
        EXPECT_GE(pane.State.RowCount, c.wantRows) << c.name;
        // Compared with the pane's own count rather than wantCols, as the pane may hold more
        // columns; an array shorter than the count would be indexed past its end.
        EXPECT_EQ(pane.State.ColumnWidths.size(), static_cast<size_t>(pane.State.ColCount)) << c.name;
        EXPECT_EQ(pane.State.RowHeights.size(), static_cast<size_t>(pane.State.RowCount)) << c.name;
        EXPECT_EQ(pane.State.ColumnWidths[0], c.wantFirstWidth) << c.name;
        // Looks at the last configured column. {80, 90} padded to 12 columns gives 150 there, five
        // widths cut to 3 give 100, and in the unusable list the 60 in fourth place survives
        // although the three before it are replaced.
        if (c.wantCols < 40)
            EXPECT_EQ(pane.State.ColumnWidths[static_cast<size_t>(c.wantCols) - 1],
                      c.widths.size() >= static_cast<size_t>(c.wantCols) && std::isfinite(c.widths.back()) &&
                              c.widths.back() > 0 && c.widths.back() < 1e5
                          ? c.widths[static_cast<size_t>(c.wantCols) - 1]
                          : 150.0)
                << c.name;
        if (c.line)
            EXPECT_NE(printed.find(c.line), std::string::npos) << c.name << ": " << printed;
        else
            EXPECT_EQ(printed.find("out of range"), std::string::npos) << c.name << ": " << printed;
    }
}

TEST_F(WorkSheetTest, RebindingLeavesNothingOfThePreviousSheet)
{
    AppCore::WorkSheet& pane = Bind(config);
    pane.State.CellSelections = {{1, 1, 2, 2}};
    pane.State.ScrollFracY = 0.7;
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1);
    }
    Blocks::WorkSConfig* other = sheets->GetWSheetP("Other");
    // Set before the pane is bound, because ConfigWS takes the scroll position from the
    // configuration. It differs from the 0.7 left in the pane, so a value carried over would show.
    other->ScrollPerc = 0.25;
    {
        StdoutCapture quiet;
        pane.ConfigWS(other);
    }
    EXPECT_EQ(pane.State.SheetName, "Other");
    EXPECT_TRUE(pane.State.CellSelections.empty());
    EXPECT_EQ(pane.State.ScrollFracY, 0.25);
    // Both fractions start equal, so no scroll movement is left over from the sheet shown before.
    EXPECT_EQ(pane.State.PrevScrollFracY, 0.25);
    EXPECT_EQ(pane.GetSheetName(), "Other");
    // Saving writes the view back; a switch back finds its selection again.
    pane.State.ActiveCell = {3, 4};
    pane.State.CellSelections = {{3, 4, 3, 4}};
    {
        StdoutCapture quiet;
        // The save has to come before the switch: binding another sheet drops the pane's
        // selection, and the second switch back can only restore what was written.
        pane.SaveToDisk();
        pane.ConfigWS(config);
        pane.ConfigWS(other);
    }
    EXPECT_EQ(pane.State.ActiveCell, (std::array<long, 2>{3, 4}));
    EXPECT_EQ(pane.State.CellSelections.size(), 1u);
}

TEST_F(WorkSheetTest, CellsDrawWithTheirColoursOverflowAndMergedAreas)
{
    // Tile rows count from 0 while the pane's cell coordinates count rows from 1: (0, 4) here is
    // A5, which is {0, 5} further down. Columns count from 0 in both.
    tiles->SetCell("Sheet1", 0, 4, Cell("overflowing text of a cell", "O010203"));
    tiles->SetCell("Sheet1", 0, 6, Cell("-5", "", "#,##0;[Red]-#,##0"));
    tiles->SetCell("Sheet1", 0, 7, Cell("-4", "O0a0b0c", "#,##0;[Red][<0]"));
    tiles->SetCell("Sheet1", 2, 0, Cell("", "Cffe000"));
    // B2:C3 merged: the master's text once, its colour from the master.
    tiles->SetCell("Sheet1", 1, 1, Cell("AB", "O123456M0|2|2"));
    // A covered cell's mark holds its column and row offset from the master, so C2 is M1|1|0 and
    // B3 below is M1|0|1.
    tiles->SetCell("Sheet1", 2, 1, Cell("", "M1|1|0"));
    tiles->SetCell("Sheet1", 1, 2, Cell("", "M1|0|1"));
    tiles->SetCell("Sheet1", 2, 2, Cell("", "M1|1|1"));
    AppCore::WorkSheet& pane = Bind(config);
    // The test never fills the merge list itself; the entry is there because binding read the
    // marks from the tiles.
    ASSERT_EQ(pane.State.Merges.size(), 1u);
    ImDrawData* data = Draw(pane);

    const WsColourUse merged = WsUseOf(data, 0x123456);
    // Two characters at six vertices each make 12; drawing the text again for a covered cell would
    // raise the count.
    EXPECT_EQ(merged.vertices, 12u) << "two glyphs drawn once";
    EXPECT_GT(WsUseOf(data, 0xFF0000).vertices, 0u) << "-5 is red";
    EXPECT_EQ(WsUseOf(data, 0x0A0B0C).vertices, 12u) << "[Red][<0] keeps its own colour";
    EXPECT_GT(WsUseOf(data, 0xFFE000).vertices, 0u) << "a background fill";

    // With B5 empty the text runs past its cell, cut only by the grid.
    const ImRect a5 = Blocks::WS_ImRectFromCord({0, 5}, pane.State);
    WsColourUse overflow = WsUseOf(data, 0x010203);
    ASSERT_GT(overflow.vertices, 0u);
    EXPECT_GT(overflow.maxX, a5.Max.x);
    // The z of a clip rectangle is its right edge. The vertex count asserted above ensures that
    // there is at least one clip to look at.
    for (const ImVec4& clip : overflow.clips)
        EXPECT_FLOAT_EQ(clip.z, pane.State.CellRect.Max.x);
    // A value in B5 cuts it at A5's right edge.
    tiles->SetCell("Sheet1", 1, 4, Cell("x"));
    // The value went straight into the tiles, past the pane, so the pane has to be told to read
    // them again before it draws.
    pane.State.TilesDirty = true;
    data = Draw(pane);
    overflow = WsUseOf(data, 0x010203);
    // Without a clip the loop below would pass without checking anything.
    ASSERT_FALSE(overflow.clips.empty());
    for (const ImVec4& clip : overflow.clips)
        EXPECT_FLOAT_EQ(clip.z, a5.Max.x);
}

TEST_F(WorkSheetTest, TheWheelAtTheBottomAddsRowsPerWholeNotch)
{
    // Close enough to 10000 that the ten rows of one two-notch event bring the count to five
    // digits.
    config->NbRows = 9990;
    AppCore::WorkSheet& pane = Bind(config);
    const float rightOfLabels = 400, middle = 300;
    // The pointer has to be over the pane before the wheel event, and the extra frame lets the
    // pane settle with it there.
    Draw(pane, {UiEvent::Move(rightOfLabels, middle)});
    Draw(pane);
    // The fractions set below only mean a place in the sheet if there is something to scroll.
    ASSERT_GT(pane.State.MaxScrollY, 0);
    EXPECT_EQ(pane.BaseLabelWidth, 35.0);
    // A wheel event over the pane at the bottom grows the sheet; five-digit
    // row numbers then widen the labels.
    long rows = pane.State.RowCount;
    pane.State.ScrollFracY = 0.98;
    Draw(pane, {UiEvent::Scroll(-2)});
    EXPECT_GE(pane.State.RowCount, rows + 10);
    EXPECT_EQ(pane.State.RowHeights.size(), static_cast<size_t>(pane.State.RowCount));
    Draw(pane);
    EXPECT_EQ(pane.BaseLabelWidth, 42.0);
    EXPECT_FLOAT_EQ(hub->RowLabelWidths[0], float(pane.State.RowLabelWidth))
        << "the wider labels are published for the pane's slot";
    EXPECT_FLOAT_EQ(hub->RowLabelWidths[1], 35.0f) << "the other slot is left alone";
    // One more than the rows, as n rows have n + 1 edges; the last entry is the bottom of the last
    // row.
    EXPECT_EQ(pane.State.RowPositions.size(), static_cast<size_t>(pane.State.RowCount) + 1)
        << "positions follow the count";

    struct Case {
        double fraction;
        float wheel;
        long added;
    } cases[] = {{0.98, -2, 10}, {0.98, -1.9f, 5}, {0.99, -0.5f, 0}, {0.5, -3, 0}, {0.98, 2, 0}};
    // Five rows are added per whole notch, the rest being dropped: -2 gives 10, -1.9 gives 5 and
    // -0.5 gives none. Halfway down the sheet, or with the wheel turned the other way, nothing is
    // added.
    for (const Case& c : cases) {
        rows = pane.State.RowCount;
        // Cleared because an earlier case leaves "y" behind, which would hide whether this call
        // set it. The row count is read anew for the same reason: it grows from case to case.
        pane.State.ScrollToEnd.clear();
        pane.State.ScrollFracY = c.fraction;
        pane.WheelScroll(c.wheel, false);
        EXPECT_EQ(pane.State.RowCount, rows + c.added) << c.fraction << " " << c.wheel;
        EXPECT_EQ(pane.State.ScrollToEnd, c.added ? "y" : "") << c.fraction << " " << c.wheel;
    }
    // Shift at the right end adds five columns per event.
    const long cols = pane.State.ColCount;
    pane.State.ScrollFracX = 0.98;
    pane.WheelScroll(-1, true);
    EXPECT_EQ(pane.State.ColCount, cols + 5);
    EXPECT_EQ(pane.State.ScrollToEnd, "x");
}

TEST_F(WorkSheetTest, UpdateTilesIsAnsweredOnlyByThePaneOfTheNamedSheet)
{
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1);
    }
    AppCore::WorkSheet& first = Bind(config);
    AppCore::WorkSheet& second = Bind(sheets->GetWSheetP("Other"));
    second.visibleSlot = 1;
    // Cleared after both are bound, so a flag found set below comes from the message.
    first.State.TilesDirty = second.State.TilesDirty = false;
    // A pane answers 0 to a message it leaves alone and 2 to one it takes.
    EXPECT_EQ(first.ListenForMessage("UpdateTiles", {"Other"}), 0);
    EXPECT_EQ(second.ListenForMessage("UpdateTiles", {"Other"}), 2);
    EXPECT_TRUE(second.State.TilesDirty);
    EXPECT_FALSE(first.State.TilesDirty);
    // Unbound, a pane answers nothing.
    {
        StdoutCapture quiet;
        second.Unlink(0);
    }
    EXPECT_EQ(second.ListenForMessage("UpdateTiles", {"Other"}), 0);
    EXPECT_EQ(second.GetSheetName(), "");
}

TEST_F(WorkSheetTest, MergeMessagesRewriteTheCellsAndTheMergeList)
{
    AppCore::WorkSheet& pane = Bind(config);
    pane.isActive = true;
    // B2 in tile coordinates, the top-left cell of the selection below and so the master of the
    // merge.
    tiles->SetCell("Sheet1", 1, 1, Cell("kept"));
    pane.State.CellSelections = {{1, 2, 2, 3}};
    pane.State.ActiveCell = {2, 3};
    EXPECT_EQ(pane.ListenForMessage("SS_Merge", {}), 2);
    ASSERT_EQ(pane.State.Merges.size(), 1u);
    // Column, row from 0, width and height. The selection {1, 2, 2, 3} holds two corners with rows
    // from 1, so its row 2 becomes 1 and its far corner becomes the size 2 by 2.
    EXPECT_EQ(pane.State.Merges[0], (std::array<long, 4>{1, 1, 2, 2}));
    EXPECT_EQ(pane.State.ActiveCell, (std::array<long, 2>{1, 2})) << "the active cell moves to the master";
    EXPECT_TRUE(pane.State.TilesDirty);
    EXPECT_EQ(pane.ListenForMessage("SS_Unmerge", {}), 2);
    EXPECT_TRUE(pane.State.Merges.empty());
    // The other half of a split screen selected, the pane leaves such
    // messages to the selected one; hidden behind another sheet's tab, the
    // pane that drew itself active last answers nothing either.
    hub->SavedSettings.SelectedSheet = 1;
    EXPECT_EQ(pane.ListenForMessage("SS_Merge", {}), 0);
    hub->SavedSettings.SelectedSheet = 0;
    // Set again just before leaving, so that the refusals below are the work of ExitPane and not
    // of a flag that was already false.
    pane.isActive = true;
    pane.ExitPane();
    EXPECT_EQ(pane.ListenForMessage("SS_Merge", {}), 0);
    EXPECT_EQ(pane.ListenForMessage("WS_RClickRowOptions", {"Insert"}), 0);
    EXPECT_EQ(pane.State.Merges.size(), 0u);
}

TEST_F(WorkSheetTest, FaceCommandsKeepTheActiveCellsNumberFormatAndValue)
{
    AppCore::WorkSheet& pane = Bind(config);
    // Reads the stored cell back from the tiles, with rows from 0, so the checks see what was
    // written and not the texts of the formula bar.
    const auto partsOf = [&](int64_t c, int64_t r) {
        return Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", c, r).c_str());
    };
    struct Case {
        const char* name;
        std::vector<std::string> command;
    };
    const Case cases[] = {{"bold", {"F0"}},        {"italic", {"F1"}},     {"underline", {"F2"}},
                          {"wrap", {"F8"}},        {"centre", {"F10"}},    {"top", {"F5"}},
                          {"cell colour", {"Cell Color", "255", "3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from plain cells, since the one before left its face and number format
        // in them.
        tiles->SetCell("Sheet1", 0, 0, Cell("45"));
        tiles->SetCell("Sheet1", 1, 0, Cell("6"));
        pane.State.CellSelections = {{0, 1, 1, 1}};
        pane.State.ActiveCell = {0, 1};
        Blocks::TStringToTFormat(pane.State); // what selecting A1 loads
        // The Format Cells page's OK gives A1:B1 a currency format ...
        EXPECT_EQ(pane.ListenForMessage("SS_ApplyFormatFormula", {"$#,##0"}), 2);
        ASSERT_EQ(partsOf(0, 0)[Blocks::CellParser::FormatFormulaPart], "$#,##0");
        EXPECT_EQ(Blocks::ActiveFormatFormula(), "$#,##0")
            << "the formula bar's texts follow the new format";
        // ... and a formula elsewhere changes A1's value behind the formula bar.
        tiles->SetCell("Sheet1", 0, 0, Cell("46", "", "$#,##0", "$46"));
        // The face command changes the face and nothing else of the active cell.
        EXPECT_EQ(pane.ListenForMessage("Format", c.command), 2);
        const auto a1 = partsOf(0, 0);
        EXPECT_EQ(a1[Blocks::CellParser::FormatFormulaPart], "$#,##0");
        // The value loaded at selection was 45. Getting 46 shows that the command starts from the
        // stored cell; rebuilding it from the loaded texts would undo the change made behind them.
        EXPECT_EQ(a1[Blocks::CellParser::ValuePart], "46");
        EXPECT_EQ(a1[Blocks::CellParser::DisplayPart], "$46");
        EXPECT_EQ(partsOf(1, 0)[Blocks::CellParser::FormatFormulaPart], "$#,##0");
    }
}

TEST_F(WorkSheetTest, FormatMessagesStyleTheSelectionAndRewriteTheActiveCell)
{
    AppCore::WorkSheet& pane = Bind(config);
    pane.isActive = true;
    tiles->SetCell("Sheet1", 0, 0, Cell("5", "I"));
    tiles->SetCell("Sheet1", 1, 0, Cell("6"));
    pane.State.CellSelections = {{0, 1, 1, 1}};
    pane.State.ActiveCell = {0, 1};
    Blocks::TStringToTFormat(pane.State); // what selecting A1 loads
    // Cleared so that the check after the command shows that the command itself marks the tiles
    // for reading.
    pane.State.TilesDirty = false;
    const auto formatOf = [&](int64_t c, int64_t r) {
        return Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", c, r).c_str())[Blocks::CellParser::FormatPart];
    };

    EXPECT_EQ(pane.ListenForMessage("Format", {"F0"}), 2);
    EXPECT_TRUE(Blocks::ActiveTFormat().Bold);
    EXPECT_EQ(Blocks::ActiveFormat().substr(0, 2), "BI") << "the active cell's own text is rebuilt";
    EXPECT_NE(formatOf(0, 0).find('B'), std::string::npos);
    EXPECT_NE(formatOf(0, 0).find('I'), std::string::npos) << "the italic of the active cell stays";
    // B1 is exactly "B": it gets the new face but not the italic of the active cell, so the
    // command is applied to each cell's own format.
    EXPECT_EQ(formatOf(1, 0), "B");
    EXPECT_EQ(Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", 0, 0).c_str())[0], "5");
    EXPECT_TRUE(pane.State.TilesDirty);

    EXPECT_EQ(pane.ListenForMessage("SS_ApplyFormatFormula", {"0.00"}), 2);
    // Part 4 is the display text: the value 6 under "0.00" shows as 6.00.
    EXPECT_EQ(Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", 1, 0).c_str())[4], "6.00");

    // Without an active cell the message is still taken, and changes nothing.
    pane.State.ActiveCell = {-1, 0};
    const std::string before = tiles->GetCell("Sheet1", 1, 0);
    EXPECT_EQ(pane.ListenForMessage("Format", {"F1"}), 2);
    EXPECT_EQ(tiles->GetCell("Sheet1", 1, 0), before);
    // The pane of a split screen's other half leaves it to the selected one.
    hub->SavedSettings.SelectedSheet = 1;
    EXPECT_EQ(pane.ListenForMessage("Format", {"F0"}), 0);
    EXPECT_EQ(pane.ListenForMessage("SS_ApplyFormatFormula", {"0"}), 0);
}

TEST_F(WorkSheetTest, SelectionsAreOutlinedAndShadedAroundTheActiveCell)
{
    AppCore::WorkSheet& pane = Bind(config);
    pane.SelectCell({1, 2});
    ImDrawData* data = Draw(pane);
    // One selected cell: the blue outline and the handle on its corner.
    const ImRect cell = Blocks::WS_ImRectFromCord({1, 2}, pane.State);
    // Looks for an opaque blue vertex three pixels right of and below the cell's bottom-right
    // corner, which is where a corner of the handle lies.
    const auto handleAt = [&](ImDrawData* d) {
        for (const WsClippedCommand& c : WsClippedCommands(d))
            for (const ImDrawVert& v : c.vertices)
                if (v.col == WsColour(0x228BC5) && std::abs(v.pos.x - (cell.Max.x + 3)) < 0.01f &&
                    std::abs(v.pos.y - (cell.Max.y + 3)) < 0.01f)
                    return true;
        return false;
    };
    EXPECT_TRUE(handleAt(data));
    EXPECT_EQ(WsUseOf(data, 0xA5A4A4).vertices, 0u);

    // A 3 x 3 block with the active cell in its centre: shaded around it only.
    pane.State.CellSelections = {{0, 1, 2, 3}};
    // Sets the active cell alone; the block put into CellSelections just before stays selected.
    Blocks::WS_SetActiveCell({1, 2}, pane.State);
    data = Draw(pane);
    const ImRect centre = Blocks::WS_GetActiveCellImRect(pane.State);
    // Black at alpha 41, which is 0.16 of 255 rounded. WsUseOf cannot find it, as it looks for
    // opaque colours, hence the loop of its own.
    const ImU32 shade = IM_COL32(0, 0, 0, 41);
    size_t shaded = 0, insideCentre = 0;
    for (const WsClippedCommand& c : WsClippedCommands(data))
        for (const ImDrawVert& v : c.vertices) {
            // Passes over vertices with another alpha or with any red, green or blue in them.
            if ((v.col & IM_COL32_A_MASK) != (shade & IM_COL32_A_MASK) || (v.col & ~IM_COL32_A_MASK) != 0)
                continue;
            ++shaded;
            // Half a pixel is taken off each side, because the shading around the active cell may
            // share its edges and those vertices are not inside it.
            if (v.pos.x > centre.Min.x + 0.5f && v.pos.x < centre.Max.x - 0.5f && v.pos.y > centre.Min.y + 0.5f &&
                v.pos.y < centre.Max.y - 0.5f)
                ++insideCentre;
        }
    EXPECT_GT(shaded, 0u);
    EXPECT_EQ(insideCentre, 0u) << "the active cell stays clear";
    // Two selected rectangles are outlined grey.
    pane.State.CellSelections.push_back({4, 4, 5, 5});
    data = Draw(pane);
    EXPECT_GT(WsUseOf(data, 0xA5A4A4).vertices, 0u);
}
