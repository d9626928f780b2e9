// The data sheet pane drawn in the headless UI harness: cell texts, the grey
// "NULL" and columns fitted to their content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>

#include <GLFW/glfw3.h>

#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UITextKeys.h"
#include "ui/support/UiHarness.h"

namespace {

namespace fs = std::filesystem;
using tarvo::test::FradTestTable;

// A drawn vertex's colour as 0xRRGGBB.
int VertexColour(const ImDrawVert& v)
{
    // ImGui keeps red in the lowest byte and alpha in the highest, so red and blue swap places and
    // alpha is dropped: a packed 0xFF3D1F7A becomes 0x7A1F3D. A translucent vertex therefore
    // compares equal to an opaque one of the same colour.
    return int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF));
}

// The hub reader is installed as a plain function pointer and cannot capture the fixture, so the
// folder reaches it through this variable. SetUp fills it before installing the reader.
std::string drawSheetFolder;
FradHubFields DrawSheetHub()
{
    FradHubFields f;
    f.DataframeFolder = drawSheetFolder;
    f.MappedFiles = false;
    return f;
}

// Bind writes a table to disk, copies its description into config and hands the pane a pointer to
// it. The tests then draw the pane through the harness and judge the vertices or the pane's own
// fields.
class DataSheetDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawSheetFolder = tarvo::test::ScratchDir("datasheetdraw").string();
        FradSeams::SetHubReader(&DrawSheetHub);
    }
    void TearDown() override
    {
        // The reader and the links are static and outlive the fixture, so both are put back here;
        // otherwise the next test would start with this one's.
        FradSeams::SetHubReader(nullptr);
        AppCore::DataSheet::links = AppCore::StandInDataSheetLinks();
    }
    // A test may bind several times: the table is written again under the same name and config is
    // rebuilt, but the pane stays the same object. State the pane gathered while drawing an
    // earlier table can therefore still be there.
    void Bind(const FradTestTable& table, double rowHeight = 20, std::vector<double> widths = {})
    {
        const FradSource s = table.Write(drawSheetFolder, "Sheet");
        config = Blocks::DataSConfig("Sheet", "");
        config.NbCols = s.NbCols;
        config.NbRows = s.NbRows;
        config.ColNames = s.ColNames;
        config.ColTypes = s.ColTypes;
        config.ColSizes = s.ColSizes;
        config.ColumnWidths = std::move(widths);
        config.RowHeight = rowHeight;
        config.IDEHeight = 0;
        pane.name = "DataSheet0";
        pane.visibleSlot = 0;
        // The pane is smaller than the 800 by 600 window, which leaves room for the pointer to be
        // outside it.
        pane.UpdateDimensions(0, 0, 600, 400);
        // The pane works on this very object: tests change config.TF afterwards and see it in the
        // next frame, and widened columns are written back to config.ColumnWidths.
        pane.ConfigDS(&config);
    }
    // The colours (0xRRGGBB) of every vertex the pane drew in one frame.
    // With cellsOnly, only those inside the cell area.
    std::vector<int> DrawnColours(bool cellsOnly = false)
    {
        // The result has one entry per vertex, not per shape, so a count depends on how a shape is
        // built: a rectangle of two separate triangles adds six.
        std::vector<int> colours;
        ImDrawData* data = harness.Frame({}, [&] { pane.DrawPane(); });
        for (const tarvo::test::UiDrawnCommand& c : tarvo::test::UiHarness::Commands(data))
            for (const ImDrawVert& v : c.vertices)
                if (!cellsOnly || (v.pos.x >= pane.CellRect.Min.x && v.pos.y >= pane.CellRect.Min.y))
                    colours.push_back(VertexColour(v));
        // The frame is closed after its draw data has been walked, so the vertices are read while
        // they still belong to the open frame.
        harness.EndFrame();
        return colours;
    }

    // Members are destroyed in reverse order, so the pane goes first, while the config it points
    // to and the harness it draws in still exist. Keep this order.
    tarvo::test::UiHarness harness{{800, 600}};
    Blocks::DataSConfig config;
    AppCore::DataSheet pane{nullptr};
};

TEST_F(DataSheetDrawTest, NullCellsAreGrey)
{
    FradTestTable t;
    // std::nullopt is a null cell, unlike an empty string, which is a value.
    t.Columns = {{"N", TypeInt, {std::nullopt, "5"}, "", 0}};
    Bind(t);
    std::vector<int> colours = DrawnColours();
    EXPECT_NE(std::count(colours.begin(), colours.end(), 0xCCCCCC), 0) << "\"NULL\" in grey";

    // The counter-check: without a null the same pane has no vertex of this grey, so the colour
    // found above comes from the null cell and not from the grid or header.
    FradTestTable plain;
    plain.Columns = {{"N", TypeInt, {"4", "5"}, "", 0}};
    Bind(plain);
    colours = DrawnColours();
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xCCCCCC), 0);
}

TEST_F(DataSheetDrawTest, ValuesWiderThanTheirCellWrapInsideIt)
{
    std::string longText;
    for (int i = 0; i < 12; ++i)
        longText += "alpha beta ";
    FradTestTable t;
    t.Columns = {{"T", TypeText, {"short", longText}, "", 0}};
    // A row of 60 pixels leaves room for several lines, so the 132 characters can wrap and still
    // be shown whole.
    Bind(t, 60);
    DrawnColours();
    ASSERT_TRUE(pane.CellText.has_value()) << "the wide value goes through the wrapping map";
    EXPECT_GT(pane.CellText->Map().lineCount, 1) << "wrapped onto several lines";
    EXPECT_EQ(pane.CellText->Map().GetText(), longText) << "the whole value is laid out";
    EXPECT_FALSE(pane.CellText->Cut());
    // Column positions count from the left of the unscrolled cell area, so the scroll is taken off
    // and the area's window position added.
    const float cellLeft = float(pane.ColumnPositions[0] - pane.ScrollX) + pane.CellRect.Min.x;
    EXPECT_FLOAT_EQ(pane.CellText->Map().rect.Min.x, cellLeft + 2) << "two pixels in from the cell's left edge";

    FradTestTable narrow;
    narrow.Columns = {{"T", TypeText, {"short", "tiny"}, "", 0}};
    Bind(narrow, 60);
    // The pane still holds the layout of the long value from the earlier draw. Without the reset
    // the last check would find that one.
    pane.CellText.reset();
    DrawnColours();
    EXPECT_FALSE(pane.CellText.has_value()) << "values that fit are drawn centred without the map";
}

// A text cell of 60 KB (a column holds up to 64 KB a cell): a frame lays out
// only what its cell shows of it, once while it stays, and draws that much.
TEST_F(DataSheetDrawTest, AValueOfKilobytesIsLaidOutAsFarAsItsCellShows)
{
    // Each pass adds 18 characters, so the loop stops at 60012 bytes, and the limit of a tenth
    // checked below is 6001.
    std::string huge;
    while (huge.size() < 60000)
        huge += "the field runs on ";
    FradTestTable t;
    t.Columns = {{"T", TypeText, {"short", huge}, "", 0}};
    Bind(t, 60);
    // The vertex count of the cell area stands in for the amount of text drawn. Header and row
    // labels are left out.
    const size_t first = DrawnColours(true).size();
    ASSERT_TRUE(pane.CellText.has_value());
    EXPECT_TRUE(pane.CellText->Cut());
    const size_t laidOut = pane.CellText->Map().GetText().size();
    EXPECT_GT(laidOut, 0u);
    EXPECT_LT(laidOut, huge.size() / 10);
    EXPECT_EQ(huge.compare(0, laidOut, pane.CellText->Map().GetText()), 0) << "from the value's start";
    // The counter must stand still over a second frame of the same value; the equal vertex count
    // shows that the kept layout is also what gets drawn.
    const size_t layouts = pane.CellText->Layouts();
    EXPECT_EQ(DrawnColours(true).size(), first);
    EXPECT_EQ(pane.CellText->Layouts(), layouts) << "kept while the value stays";
    // A glyph takes four vertices, and 2000 are allowed for the rest of the cell area. As laidOut
    // is at most 6000, the limit cannot exceed 26000, far below what the whole value would need.
    EXPECT_LT(first, laidOut * 4 + 2000) << "no glyph past what is laid out";
}

TEST_F(DataSheetDrawTest, TheTableFormatsBordersFrameTheTableOrItsHeaderRow)
{
    FradTestTable t;
    t.Columns = {{"N", TypeInt, {"4", "5", "6"}, "", 0}, {"M", TypeInt, {"1", "2", "3"}, "", 0}};
    Bind(t);
    // The border is recognised by its colour alone, so this must be one that nothing else in the
    // pane uses.
    constexpr int kBorder = 0x7A1F3D;
    struct Case {
        const char* what;
        bool apply, frame, head;
        bool drawn;
        // Compared only where drawn is true, since without a border there is no lowest point to
        // judge.
        bool belowHeader; // the border reaches below the header row
    } cases[] = {
        {"the whole table framed", true, true, false, true, true},
        {"table and header line", true, true, true, true, true},
        {"only the header row", true, false, true, true, false},
        {"no border asked", true, false, false, false, false},
        {"formatting off", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        // The format is changed in place without another ConfigDS, because the pane reads it
        // through its pointer while drawing.
        config.TF.ApplyFormat = c.apply;
        config.TF.ShowDataframeBorder = c.frame;
        config.TF.ShowHeadBorder = c.head;
        config.TF.BorderColor = kBorder;
        config.TF.BorderThickness = 2;
        // No border vertex lies above the window's top edge, so a value still negative after the
        // loop means that none was found.
        float lowest = -1;
        bool separator = false; // a mark on the boundary of the two columns
        ImDrawData* data = harness.Frame({}, [&] { pane.DrawPane(); });
        // Taken after the pane has drawn, when its layout is up to date. The scroll can be left
        // out because two columns fit the pane.
        const float boundary = pane.CellRect.Min.x + float(pane.ColumnPositions[1]);
        for (const tarvo::test::UiDrawnCommand& cmd : tarvo::test::UiHarness::Commands(data))
            for (const ImDrawVert& v : cmd.vertices)
                if (VertexColour(v) == kBorder) {
                    lowest = std::max(lowest, v.pos.y);
                    // Only vertices are looked at, so a horizontal line crossing the boundary does
                    // not count as a separator unless it has a corner there.
                    separator = separator || std::abs(v.pos.x - boundary) < 2;
                }
        harness.EndFrame();
        EXPECT_EQ(lowest >= 0, c.drawn) << c.what;
        // The two extra pixels allow for the border's thickness, so a line along the header's
        // lower edge still counts as part of the header.
        if (c.drawn)
            EXPECT_EQ(lowest > pane.GridRect.Min.y + float(pane.HeaderHeight) + 2, c.belowHeader) << c.what;
        EXPECT_EQ(separator, c.apply && c.head) << c.what << ": the header border separates the columns";
    }
}

TEST_F(DataSheetDrawTest, AColourFormulaPaintsTheColumnsScaleBehindItsCells)
{
    FradTestTable t;
    t.Columns = {{"N", TypeInt, {"4", "5"}, "", 0}, {"M", TypeInt, {"1", "2"}, "", 0}};
    Bind(t);
    const std::vector<int> theme{0xFF0000, 0xFFFF00, 0x00FF00, 0x0000FF};
    // The expected colour comes from the blender itself, at the weight 1 that the formula "=1"
    // gives every row, so the test does not depend on how the blender mixes.
    const int top = Blocks::ColorThemeBlender(theme, 0.1f).GetColorFromWeight(1.0f);
    std::vector<int> colours = DrawnColours();
    EXPECT_EQ(std::count(colours.begin(), colours.end(), top), 0) << "no formula, no scale";

    // There is one format per column, and the second keeps its defaults. That is why 12 vertices
    // are expected, two cells of six, and not 24.
    config.ColFormat.resize(2);
    config.ColFormat[0].Formula = "=1";
    config.ColFormat[0].Theme = {theme.begin(), theme.end()};
    pane.ConfigDS(&config);
    colours = DrawnColours(true);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), top), 12) << "both cells of column N, two triangles each";

    config.ColFormat[0].Theme.resize(3);
    pane.ConfigDS(&config);
    colours = DrawnColours();
    EXPECT_EQ(std::count(colours.begin(), colours.end(), top), 0) << "a theme of three colours paints nothing";
}

// A live sheet's bar has Run and no Recipes: its empty card says so.
TEST_F(DataSheetDrawTest, ALiveSheetWithoutATableSendsTheUserToRun)
{
    FradTestTable none;
    Bind(none);
    // The path is set after Bind, so the config has to be handed over again before IsLive reflects
    // it.
    config.SourcePath = "|Server";
    pane.ConfigDS(&config);
    ASSERT_TRUE(pane.IsLive);
    const std::vector<AppCore::DataSheetCardLine> card = pane.EmptyCard();
    // This has to stop the test on failure, because the lines are indexed next.
    ASSERT_EQ(card.size(), 2u);
    EXPECT_EQ(card[0].text, "Empty Table");
    EXPECT_EQ(card[1].text, "Click \"Run\" Above To Query The Data Server");
    for (const AppCore::DataSheetCardLine& line : card)
        EXPECT_EQ(line.text.find("Recipes"), std::string::npos);
}

TEST_F(DataSheetDrawTest, ASheetWithoutColumnsShowsTheEmptySheetCard)
{
    using Lines = std::vector<std::string>;
    // Joins each line's height, cut to whole pixels, with its text, so one comparison covers
    // wording, order and position.
    const auto texts = [](const std::vector<std::string>& tabs) {
        Lines out;
        for (const AppCore::DataSheetCardLine& l : AppCore::DataSheet::EmptySheetCard(tabs))
            out.push_back(std::to_string(int(l.top)) + " " + l.text);
        return out;
    };
    const Lines three{"35 Empty Dataframe", "80 Click \"Recipes\" Above To Get Started",
                      "115 Why Use A Dataframe?  Quick Data Science Recipes"};
    // The hint about Sheet1 appears when there are exactly two tabs and one of them is Sheet1. The
    // fourth line also moves the others up: 20, 60 and 90 instead of 35, 80 and 115.
    EXPECT_EQ(texts({"Dataframe1", "Sheet1"}),
              (Lines{"20 Empty Dataframe", "60 Click \"Recipes\" Above To Get Started",
                     "90 Why Use A Dataframe?  Quick Data Science Recipes",
                     "120 Want a Spreadsheet?  Click \"Sheet1\" Below"}))
        << "a new project: this sheet and Sheet1";
    EXPECT_EQ(texts({"Sheet1", "Dataframe1", "Chart1"}), three) << "three sheets";
    EXPECT_EQ(texts({"Sheet2", "Dataframe1"}), three) << "two sheets without Sheet1";
    EXPECT_EQ(texts({}), three);

    FradTestTable none;
    Bind(none);
    ASSERT_EQ(pane.ColCount, 0);
    EXPECT_EQ(pane.EmptyCard()[1].text, "Click \"Recipes\" Above To Get Started");
    const std::vector<int> colours = DrawnColours();
    EXPECT_NE(std::count(colours.begin(), colours.end(), 0xE7E7E7), 0) << "the grid pattern";
    EXPECT_NE(std::count(colours.begin(), colours.end(), 0xCCCCCC), 0) << "the card's outline";
    EXPECT_NE(std::count(colours.begin(), colours.end(), 0xB3B3B3), 0) << "the title";
}

TEST_F(DataSheetDrawTest, ColumnsFitTheirWidestTextForTheRowHeight)
{
    harness.Frame();
    const std::string wide(40, 'W');
    const float width = UILib::UIGetTextDim(wide, 0).x;
    // Makes sure that the last case really exceeds the limit; with a narrower font it would pass
    // without testing the cap.
    ASSERT_GT(UILib::UIGetTextDim(std::string(400, 'W'), 0).x, 1000.0f);
    harness.EndFrame();
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> cells;
        double rowHeight;
        // The fit is the text's width plus 20 pixels, capped at 1000. A text 480 wide gives 500 at
        // row height 20, but 260 at row height 40, where half the width is enough. Rows under 17
        // pixels get 1000 whatever the text, and empty cells get 30.
        double fitted;
    } cases[] = {
        {"at row height 20", {"a", wide}, 20, std::min(1000.0, width + 20.0)},
        {"at row height 40", {wide}, 40, std::min(1000.0, width / 2 + 20.0)},
        {"below 17 pixels", {wide}, 12, 1000},
        {"all empty", {"", ""}, 20, 30},
        {"a text wider than 1000 pixels", {std::string(400, 'W')}, 20, 1000},
    };
    for (const Case& c : cases) {
        FradTestTable t;
        t.Columns = {{"T", TypeText, c.cells, "", 0}};
        Bind(t, c.rowHeight);
        harness.Frame();
        EXPECT_NEAR(pane.FitColumnToContent(0), c.fitted, 0.01) << c.what;
        // The table has one column, so index 5 does not exist and yields the default width of 150
        // instead of failing.
        EXPECT_DOUBLE_EQ(pane.FitColumnToContent(5), 150) << "a column outside the dataframe";
        harness.EndFrame();
    }
}

// A date-time shows with its fraction on one line: a column still at the
// default width is widened to it; a width the user chose stays.
TEST_F(DataSheetDrawTest, ADateTimeColumnIsWideEnoughForItsText)
{
    FradTestTable t;
    // The values are nanoseconds since 1970 in UTC: 1767571200 seconds is midnight on 5 January
    // 2026, the text expected below.
    t.Columns = {{"When", TypeDatetime, {"1767571200000000000", "1770381000000000000"}, "", 0},
                 {"Name", TypeText, {"alpha", "beta"}, "", 0},
                 {"Then", TypeDatetime, {"1767571200000000000", "1770381000000000000"}, "", 0}};
    // A width of exactly 150 counts as not chosen, so the first column may grow, while the 120 of
    // the third is kept although it holds the same dates.
    Bind(t, 20, {150.0, 150.0, 120.0});
    // The pane is not drawn in this test, so the widening checked below has to come from binding
    // the table, not from a draw.
    harness.Frame();
    std::string text;
    int colour = 0;
    pane.Frad.GetFormattedCell(0, 0, text, colour);
    EXPECT_EQ(text, "2026-01-05 00:00:00.000000");
    const double needed = pane.WidthForText(UILib::UIGetTextDim(text, 0).x);
    harness.EndFrame();
    ASSERT_GT(needed, 150.0) << "the default width is too narrow for the text";
    EXPECT_GE(config.ColumnWidths[0], needed);
    // The pane's widths carry the zoom and the config's do not, hence the factor; the small
    // allowance is for rounding.
    EXPECT_GE(pane.ColumnWidths[0], needed * pane.ZoomScale - 0.01);
    EXPECT_EQ(config.ColumnWidths[1], 150.0) << "a text column keeps the default";
    EXPECT_EQ(config.ColumnWidths[2], 120.0) << "a width the user set stays";
}

} // namespace

namespace {

// The clipboard hooks are plain functions, so the text they share lives here. The pointer the
// paste hook returns holds only until the string next changes.
std::string dataSheetEventClipboard;
void DataSheetEventCopy(const char* text) { dataSheetEventClipboard = text ? text : ""; }
const char* DataSheetEventPaste() { return dataSheetEventClipboard.c_str(); }

// The pane with the real focus layer: presses, keys and Ctrl+C go through
// its own frame as a user's would.
class DataSheetEventsTest : public DataSheetDrawTest {
protected:
    void SetUp() override
    {
        DataSheetDrawTest::SetUp();
        // getenv returns null for an unset variable, and a std::string cannot be built from null.
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const fs::path home = tarvo::test::ScratchDir("home");
        fs::create_directories(home / "Documents");
        // HOME is redirected before the hub is created, so anything the hub derives from it lands
        // in the scratch folder.
        setenv("HOME", home.c_str(), 1);
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        Blocks::InteractionLayer::Install(*hub, nullptr);
        UILib::UISetClipboardHooks(&DataSheetEventPaste, &DataSheetEventCopy);
    }
    void TearDown() override
    {
        UILib::UISetClipboardHooks(nullptr, nullptr);
        // The hub is released while HOME still points to the scratch folder; the user's value
        // comes back after that.
        hub.reset();
        setenv("HOME", savedHome.c_str(), 1);
        DataSheetDrawTest::TearDown();
    }
    // One call is one frame: the events go in and the pane draws once. Tests give a move, a press
    // and a release a frame each, so the pane sees them as separate steps.
    void Frame(const std::vector<tarvo::test::UiEvent>& events)
    {
        harness.Frame(events, [&] { pane.DrawPane(); });
        harness.EndFrame();
    }
    // Window position of a cell's centre.
    tarvo::test::UiEvent At(long col, long row)
    {
        return tarvo::test::UiEvent::Move(pane.CellRect.Min.x + pane.ColumnPositions[size_t(col)] + 20,
                                          pane.CellRect.Min.y + pane.RowHeight * double(row) + 10);
    }

    std::string savedHome;
    std::unique_ptr<AppCore::AppDataIO> hub;
};

TEST_F(DataSheetEventsTest, APressKeysAndCtrlCCopyWhatTheUserSelected)
{
    using tarvo::test::UiEvent;
    FradTestTable t;
    t.Columns = {{"A", TypeInt, {"1", "2", "3", "4"}, "", 0}, {"B", TypeText, {"w", "x", "y", "z"}, "", 0}};
    Bind(t);
    // An empty frame first, so that the pane has laid out the columns At reads.
    Frame({});
    Frame({At(1, 1)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    EXPECT_EQ(pane.ActiveCell, (AppCore::SDCell{1, 1}));
    EXPECT_TRUE(Blocks::FM()->HasFocus(2, "DataSheet0")) << "the press gave the sheet the keyboard";
    // One key transition per frame, as the window delivers them.
    for (UiEvent e : {UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT), UiEvent::KeyDown(GLFW_KEY_DOWN),
                      UiEvent::KeyUp(GLFW_KEY_DOWN), UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)})
        Frame({e});
    // Column 1, rows 1 to 2, both ends included: Shift+Down keeps the pressed cell as the anchor
    // and extends by one row.
    EXPECT_EQ(pane.CellSelections, (std::vector<AppCore::SDRect>{{1, 1, 1, 2}}));
    {
        // Holds back what copying prints; the block ends the capture before the checks run.
        tarvo::test::StdoutCapture quiet;
        for (UiEvent e : {UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(GLFW_KEY_C),
                          UiEvent::KeyUp(GLFW_KEY_C), UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)})
            Frame({e});
    }
    EXPECT_EQ(dataSheetEventClipboard, "x\ny");
    // The hub's own field gets a fixed tag, while the copied text goes through the clipboard hook.
    EXPECT_EQ(hub->ClipboardText, "DataframeSD");
}

TEST_F(DataSheetEventsTest, EscapeWaitsForARunningJobAndPasteIsSwallowed)
{
    using tarvo::test::UiEvent;
    FradTestTable t;
    t.Columns = {{"A", TypeInt, {"1", "2", "3"}, "", 0}};
    Bind(t);
    Frame({});
    Frame({At(0, 1)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    ASSERT_EQ(pane.ActiveCell, (AppCore::SDCell{0, 1}));
    const std::vector<AppCore::SDRect> selected = pane.CellSelections;
    ASSERT_FALSE(selected.empty());
    // The focus layer turns an Escape into this focus for one frame.
    pane.JobStatus = 1;
    Blocks::FM()->SetFocus(Blocks::FocusEscape, "FM ESCAPE");
    Frame({});
    EXPECT_EQ(pane.CellSelections, selected) << "a running column job keeps the selection";
    // The escape focus set above is still in place, so the next frame acts on the same Escape now
    // that no job holds it back.
    pane.JobStatus = 0;
    Frame({});
    EXPECT_TRUE(pane.CellSelections.empty()) << "once idle, Escape clears it";
    Blocks::FM()->ClearFocus();
    ASSERT_TRUE(Blocks::FM()->SetFocus(2, "DataSheet0"));

    dataSheetEventClipboard = "pasted";
    // Escape emptied the selection, so it is put back. It covers the cell in row 1, whose value is
    // the "2" expected from the copying keys.
    pane.CellSelections = selected;
    struct Key {
        int key;
        bool ctrl;
        bool taken;
        const char* clipboard;
    } keys[] = {
        {GLFW_KEY_V, true, true, "pasted"}, // swallowed: a data sheet is not edited in place
        {GLFW_KEY_C, true, true, "2"},      {GLFW_KEY_X, true, true, "2"}, // Ctrl+X only copies
        {GLFW_KEY_B, true, false, "pasted"}, {GLFW_KEY_C, false, false, "pasted"},
    };
    for (const Key& k : keys) {
        // Refilled for each key, so that a "2" left by an earlier copy cannot pass for the result
        // of a later one.
        dataSheetEventClipboard = "pasted";
        bool taken = false;
        tarvo::test::StdoutCapture quiet;
        // The key as the input layer reports it in the frame it goes down.
        harness.Frame({}, [&] {
            // The key state is set and cleared inside one frame, around a single UpdateClipboard
            // call. The pane is not drawn here, so nothing else handles the key, and the next
            // round starts without it.
            UILib::UILibIS->ctrlDown = k.ctrl;
            UILib::UILibIS->key = k.key;
            UILib::UILibIS->keyState = UILib::UIEdgeDown;
            taken = pane.UpdateClipboard();
            UILib::UILibIS->ctrlDown = false;
            UILib::UILibIS->key = 0;
            UILib::UILibIS->keyState = UILib::UIEdgeNone;
        });
        harness.EndFrame();
        EXPECT_EQ(taken, k.taken) << k.key;
        EXPECT_EQ(dataSheetEventClipboard, k.clipboard) << k.key;
    }
    EXPECT_EQ(pane.RowCount, 3) << "nothing was pasted into the table";
}

TEST_F(DataSheetEventsTest, TheWheelScrollsTheTableUnderThePointer)
{
    using tarvo::test::UiEvent;
    FradTestTable t;
    std::vector<std::optional<std::string>> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(std::to_string(i));
    t.Columns = {{"A", TypeInt, many, "", 0}};
    for (int c = 0; c < 8; ++c)
        t.Columns.push_back({"W" + std::to_string(c), TypeInt, many, "", 0});
    // 200 rows of 20 pixels come to 4000, and nine columns are wider than the 600 pixel pane, so
    // both scroll bars are needed.
    Bind(t);
    Frame({});
    ASSERT_TRUE(pane.HasVScroll && pane.HasHScroll);
    Frame({UiEvent::Move(300, 200)});
    Frame({UiEvent::Scroll(-1)});
    // The scroll is checked one frame after the wheel event; further down, the frame that releases
    // Shift serves the same purpose.
    Frame({});
    EXPECT_NEAR(pane.ScrollY, 60, 0.5) << "one wheel unit is three rows";
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
    Frame({UiEvent::Scroll(-1)});
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    EXPECT_NEAR(pane.ScrollX, 450, 0.5) << "with Shift, 450 pixels sideways";
    EXPECT_NEAR(pane.ScrollY, 60, 0.5);
    // Over another window part the wheel is not the table's.
    Frame({UiEvent::Move(700, 500)});
    Frame({UiEvent::Scroll(-1)});
    Frame({});
    EXPECT_NEAR(pane.ScrollY, 60, 0.5);
}

TEST_F(DataSheetEventsTest, TheOutlineFollowsThePartOfThePaneWithTheKeyboard)
{
    using tarvo::test::UiEvent;
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "a sheet without columns" : "a table");
        FradTestTable t;
        if (!empty)
            t.Columns = {{"A", TypeInt, {"1", "2"}, "", 0}};
        Bind(t);
        // The bars' heights are set on the pane after Bind, so the layout must be marked dirty for
        // the next frame to use them. With 80 above and 60 below, the table spans 80 to 340.
        pane.IDEHeight = 80;
        pane.COutHeight = 60;
        pane.LayoutDirty = true;
        // The first round ends with the keyboard in the code bar; clearing it makes the second
        // start without any focus.
        Blocks::FM()->ClearFocus();
        // The y range of the outline colour along the pane's left edge (the
        // selection's own marks lie right of the row labels).
        const auto outline = [&](const std::vector<UiEvent>& events) {
            // The range starts inside out. If no vertex matches, top stays above bottom, which is
            // how the last check recognises a missing outline.
            float top = 1e9f, bottom = -1e9f;
            ImDrawData* data = harness.Frame(events, [&] { pane.DrawPane(); });
            for (const tarvo::test::UiDrawnCommand& c : tarvo::test::UiHarness::Commands(data))
                for (const ImDrawVert& v : c.vertices)
                    if (v.pos.x < 2 &&
                        VertexColour(v) == 0x228BC5)
                        top = std::min(top, v.pos.y), bottom = std::max(bottom, v.pos.y);
            harness.EndFrame();
            return std::make_pair(top, bottom);
        };
        outline({UiEvent::Move(300, 250)});
        outline({UiEvent::ButtonDown()});
        outline({UiEvent::ButtonUp()});
        EXPECT_TRUE(Blocks::FM()->HasFocus(2, "DataSheet0")) << "a press between the bars gives the table the keys";
        // One more frame without events, so the outline is measured after the press has moved the
        // focus.
        auto [top, bottom] = outline({});
        EXPECT_NEAR(top, 80, 1.5f);
        EXPECT_NEAR(bottom, 400 - 60, 1.5f);
        outline({UiEvent::Move(300, 30)});
        outline({UiEvent::ButtonDown()});
        outline({UiEvent::ButtonUp()});
        EXPECT_TRUE(Blocks::FM()->HasFocus(9, "DF_Formula_0"));
        std::tie(top, bottom) = outline({});
        EXPECT_NEAR(top, 0, 1.5f);
        EXPECT_NEAR(bottom, 80, 1.5f) << "the code bar is outlined";
        // The focus is left as it is and only the slot changes, so the outline has to depend on
        // both. Bind sets the slot back to 0 for the next round.
        pane.visibleSlot = 1;
        std::tie(top, bottom) = outline({});
        EXPECT_GT(top, bottom) << "a pane that is not the current one has no outline";
    }
}

} // namespace
