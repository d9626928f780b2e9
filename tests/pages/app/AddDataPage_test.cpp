// The "Add To Dashboard" page over an open dashboard: the grid follows the
// page width, every kind button shows its picture, a chosen kind fills the
// selected pane with its sample, and the "Add Tab" page puts an existing
// sheet into a pane.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include "data/records/ChartBase.h"
#include "charts/views/DAdvanceOptions.h"
#include "charts/records/SheetChart.h"
#include "dashboards/panes/WidgetData.h"
#include "pages/app/AddDataPage.h"
#include "pages/app/DashboardSamples.h"
#include "pages/frame/FormSearch.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "pages/dashboard/TabToDashPage.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/UIImages.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/support/UiHarness.h"

namespace pages_test {
namespace {

// Drives the page through the harness of the base fixture. A test picks a pane, sets off a kind
// with Choose or ClickBound, and then reads the outcome from dash and sheets. New chart names
// carry a running number, so tests take ChartNames before the action and let MadeSince find the
// addition.
class AddDataPageTest : public PaneEditorTest {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below work on sheets, which this class does not
        // create itself.
        PaneEditorTest::SetUp();
        // The project's chart folder, where new chart sheets write their files.
        sheets->SetProjectFolder(tarvo::test::ScratchDir("adddata"), "AddData");
        sheets->CreateProjectFolders();
    }
    // The page must be open with its AddDataPPGData on top of the data stack. The reference should
    // not be kept beyond a frame that closes the page.
    Blocks::AddDataPPGData& Data() { return *static_cast<Blocks::AddDataPPGData*>(Page("AddData").dataStack.back()); }
    bool Open(const std::string& name) const { return Blocks::GetPpgIndex(name) >= 0; }
    // Opens the page on Dash with the given pane selected, built by a frame.
    void OpenOn(int pane)
    {
        dash->SelectedPane = pane;
        Blocks::OpenAddDataPPG("Dash");
        Draw();
    }
    // Chooses a kind as a click on its button would, in one frame.
    void Choose(const std::string& kind)
    {
        // Opens on the pane that is already selected, so a test sets dash->SelectedPane before it
        // calls Choose.
        OpenOn(dash->SelectedPane);
        Blocks::AddDataPPGData& d = Data();
        // The position found in Kinds also serves as the index into KindGrid->items and Pressed,
        // so the three must keep the same order.
        const auto at = std::find_if(d.Kinds.begin(), d.Kinds.end(),
                                     [&](const Blocks::AddDataKind& k) { return k.KindLabel == kind; });
        ASSERT_NE(at, d.Kinds.end()) << kind;
        const size_t i = size_t(at - d.Kinds.begin());
        // The button would clear the flag when drawn: it writes elsewhere now.
        static bool ignored = false;
        static_cast<UILib::UIFormLabeledImageButton*>(d.KindGrid->items[i])->inner.clicked = &ignored;
        *d.Pressed[i] = true;
        tarvo::test::StdoutCapture quiet;
        Draw();
    }
    template <class D, class F>
    void ReadChart(const std::string& sheet, ChartBase& details, std::vector<D>& series, F& format)
    {
        // D and F must be the series and format types of the chart kind that was written. A failed
        // assertion here leaves only this helper, not the test, so callers check the number of
        // series before they index into it.
        Blocks::ChartSConfig* config = sheets->GetHSheetP(sheet);
        ASSERT_NE(config, nullptr) << sheet;
        Blocks::SheetChart().ReadChartFile(sheets->GetFullPath(config->Path), details, series, format);
    }
    // A real click on the button bound to the flag on the named page.
    void ClickBound(const std::string& pageName, const bool* flag)
    {
        // The chain runs from the page's form down to the button bound to the flag; Centre turns
        // it into the screen point to click.
        std::vector<UILib::UIFormItem*> chain;
        ASSERT_TRUE(ChainToButton(Page(pageName).form, flag, chain)) << pageName;
        tarvo::test::StdoutCapture quiet;
        Click(Centre(Page(pageName), chain));
    }
    // The chart sheet made since the names were taken.
    std::string MadeSince(const std::vector<std::string>& before) const
    {
        // Gives the first unknown name in sheet order, so the earlier list must be fresh if
        // several charts are made in one test. Nothing new gives an empty string.
        for (const std::string& name : ChartNames())
            if (std::find(before.begin(), before.end(), name) == before.end())
                return name;
        return {};
    }
    std::vector<std::string> ChartNames() const
    {
        // The names are copied, so a list taken before an action does not change when sheets are
        // added.
        std::vector<std::string> out;
        for (const Blocks::ChartSConfig* c : sheets->ChartSheets)
            out.push_back(c->Name);
        return out;
    }
    static int Number(const std::string& name, const std::string& stem)
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: "Bar12" with the stem "Bar" gives 12, and with "Line" gives -1. Digits must
        // follow a matching stem, as std::stoi throws without them.
        return name.rfind(stem, 0) == 0 ? std::stoi(name.substr(stem.size())) : -1;
    }
};

// A picture quad of the kind grid: where it stands in the frame's drawing
// order, its centre on screen and the sheet pixels its UVs cut.
struct AddDataPictureQuad {
    // Index into the frame's command list; a command with a higher index is painted later and so
    // can hide this picture.
    size_t command = 0;
    ImVec2 centre;
    // Left, top, width and height, the same order as in AddDataSpriteRect, so that the two can be
    // compared part by part.
    glm::vec4 pixels;
};

// Whether a triangle of fully opaque vertices covers the point.
bool AddDataOpaqueCover(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, ImVec2 p)
{
    // One vertex that is partly transparent is enough to rule the triangle out, since what lies
    // below could still show through.
    const auto opaque = [](const ImDrawVert& v) { return ((v.col >> IM_COL32_A_SHIFT) & 0xFF) == 0xFF; };
    if (!opaque(a) || !opaque(b) || !opaque(c))
        return false;
    // The sign of this cross product tells on which side of the line from u to v the point q lies.
    const auto side = [](ImVec2 u, ImVec2 v, ImVec2 q) { return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x); };
    const float d1 = side(a.pos, b.pos, p), d2 = side(b.pos, c.pos, p), d3 = side(c.pos, a.pos, p);
    // A point is outside only if the signs are mixed, so both windings work and a point on an edge
    // counts as covered. For the corners (0,0), (4,0), (0,4), the point (1,1) gives 4, 8, 4 and is
    // inside; (5,1) gives 4, -8, 20 and is outside.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

TEST(AddDataGrid, ColumnsFollowThePageWidth)
{
    struct Case {
        float width;
        int rows, columns;
    };
    // Rows times columns is 18 in each case, so no cell stays empty. Width 40 is less than one
    // button but still gets a column, and 3000 stops at one row of 18. Width 300 gets a single
    // column although 300 / 115 is above 2, so the shape is not a plain division.
    for (const Case& c : {Case{890, 3, 6}, Case{300, 18, 1}, Case{40, 18, 1}, Case{3000, 1, 18}, Case{445, 6, 3}}) {
        const Blocks::AddDataGridShape shape = Blocks::AddDataGridShapeFor(c.width, 115, 18);
        EXPECT_EQ(shape.Rows, c.rows) << c.width;
        EXPECT_EQ(shape.Columns, c.columns) << c.width;
    }
    EXPECT_EQ(Blocks::AddDataKinds().size(), 18u);
    // Other tests press Pressed[9] and rely on it being "Bar".
    EXPECT_EQ(Blocks::AddDataKinds()[9].KindLabel, "Bar");
    // The arguments are row then column, while the rectangle starts with x. Both examples fit 15 +
    // 200 * index: row 2, column 5 gives x = 1015 and y = 415.
    EXPECT_EQ(Blocks::AddDataSpriteRect(1, 1), glm::vec4(215, 215, 170, 170));
    EXPECT_EQ(Blocks::AddDataSpriteRect(2, 5), glm::vec4(1015, 415, 170, 170));
}

TEST_F(AddDataPageTest, TheGridReflowsAndASecondOpenOnlyRaisesThePage)
{
    OpenOn(1);
    Blocks::PropertyPage& page = Page("AddData");
    EXPECT_EQ(page.title, "Add To Dashboard: Dash");
    EXPECT_EQ(page.size.x, 890.0f);
    EXPECT_EQ(page.pos.x, 50.0f) << "a window narrower than 990 opens the page at 50";
    EXPECT_EQ(Data().KindGrid->columns, 6);
    EXPECT_EQ(Data().KindGrid->rows, 3);
    EXPECT_EQ(Data().ButtonSize, glm::vec2(115, 125));
    // A request for another dashboard while the page is open must neither add a second page nor
    // move the first one away from "Dash".
    Blocks::OpenAddDataPPG("Dash2");
    Draw();
    EXPECT_EQ(Data().DashboardSheet, "Dash");
    EXPECT_EQ(std::count_if(pages().begin(), pages().end(), [](auto& p) { return p.name == "AddData"; }), 1);
    // One frame after the width changes is enough for the grid to take its new shape.
    Page("AddData").size.x = 300;
    Draw();
    EXPECT_EQ(Data().KindGrid->columns, 1);
    EXPECT_EQ(Data().KindGrid->rows, 18);
}

TEST_F(AddDataPageTest, SheetMessagesCloseOrRenameThePage)
{
    OpenOn(1);
    Blocks::PropertyPage& page = Page("AddData");
    // The message carries the old name and then the new one. A rename of some other sheet must
    // leave the title alone.
    EXPECT_EQ(Blocks::UpdateAddDataPPG(page, "RenameSheet", {"Other", "X"}), 0);
    EXPECT_EQ(page.title, "Add To Dashboard: Dash");
    EXPECT_EQ(Blocks::UpdateAddDataPPG(page, "RenameSheet", {"Dash", "Board"}), 0);
    EXPECT_EQ(page.title, "Add To Dashboard: Board");
    EXPECT_EQ(Data().DashboardSheet, "Board");
    // The page now answers to "Board", so selecting that sheet keeps it open, while selecting
    // "Sheet1" closes it. Both calls return 1, so the return value does not tell the two apart;
    // the page list after the next frame does.
    EXPECT_EQ(Blocks::UpdateAddDataPPG(page, "DispatchSheetSelection", {"Board"}), 1);
    Draw();
    EXPECT_TRUE(Open("AddData"));
    // The page is looked up again instead of using the earlier reference, because a frame can
    // remove pages.
    EXPECT_EQ(Blocks::UpdateAddDataPPG(Page("AddData"), "DispatchSheetSelection", {"Sheet1"}), 1);
    Draw();
    EXPECT_FALSE(Open("AddData"));
}

TEST_F(AddDataPageTest, AClickOnBarMakesTheSampleChartInTheEmptyPane)
{
    OpenOn(2);
    // Taken before the click, to show that the chart goes into the existing pane and exactly one
    // chart sheet is added.
    const size_t panes = dash->PaneNodes.size();
    const std::vector<std::string> before = ChartNames();
    ClickBound("AddData", Data().Pressed[9]); // "Bar"
    EXPECT_FALSE(Open("AddData"));
    ASSERT_EQ(ChartNames().size(), before.size() + 1);
    const std::string made = MadeSince(before);
    // The number in the new name must equal the saved running index as it stands after the chart
    // is made.
    EXPECT_EQ(Number(made, "Bar"), int(hub->SavedSettings.UniqueIndex));
    EXPECT_EQ(sheets->GetHSheetP(made)->Category, "Chart");
    ChartBase details;
    std::vector<BarChartData> series;
    BarChartFormat format;
    // Reads the sample back from the chart's file, so the checks below cover what was written and
    // not just what is in memory.
    ReadChart(made, details, series, format);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Values, "={1,3,2.95}");
    EXPECT_EQ(series[0].Labels, R"(={"Label_01","Label_02","Label_03"})");
    EXPECT_EQ(details.ColorTheme, (std::vector<int>{0x0370C2, 0x013661, 0xA8C3DF, 0xA6A6A6}));
    EXPECT_TRUE(details.Layout.HasChartBorder);
    EXPECT_EQ(details.Layout.TPadding, 35.0f);
    EXPECT_EQ(dash->PaneNodes.size(), panes) << "no pane is added";
    EXPECT_EQ(dash->PaneNodes[2].Type, "Bar");
    EXPECT_EQ(dash->PaneNodes[2].Sheet, made);
    EXPECT_TRUE(std::filesystem::exists(dash->ChartFile)) << "saved at once";
}

// Each kind button shows its own picture from the sprite sheet, and nothing
// opaque (the button's white fill above all) is drawn over it afterwards.
TEST_F(AddDataPageTest, EveryKindButtonShowsItsPictureAboveTheButtonFill)
{
    hub->AppFolder = TARVO_BINARY_DIR; // the program's folder, where its Data folder is copied
    // As in the window: the font atlas and the icon image come first.
    harness->Context()->imageIndexBase = 2;
    OpenOn(2);
    // ImGui's draw data lasts only until the next frame starts, so no further frame may be drawn
    // before the commands are read from it.
    const ImDrawData* data = Draw();
    const std::vector<std::string>& images = harness->Context()->frameImages;
    // Only the file name is compared, as the folder in front of it depends on where the program
    // runs.
    const auto sheet = std::find_if(images.begin(), images.end(), [](const std::string& path) {
        return std::filesystem::path(path).filename() == "Sprites_AddData.png";
    });
    ASSERT_NE(sheet, images.end()) << "the page asks for its sprite sheet";
    int width = 0, height = 0;
    ASSERT_TRUE(UILib::GetImageSize(*sheet, width, height)) << *sheet;
    // The conversion of UVs to pixels below uses these same two numbers, so a sprite sheet of
    // another size needs a change in both places.
    EXPECT_EQ(width, 2000);
    EXPECT_EQ(height, 1200);
    // Image numbers in draw commands start at the base: the first image of the frame has number 2,
    // the next 3.
    const int sheetIndex = harness->Context()->imageIndexBase + int(sheet - images.begin());

    const std::vector<tarvo::test::UiDrawnCommand> commands = tarvo::test::UiHarness::Commands(data);
    std::vector<AddDataPictureQuad> quads;
    for (size_t k = 0; k < commands.size(); ++k) {
        if (commands[k].imageIndex != sheetIndex)
            continue;
        const std::vector<ImDrawVert>& v = commands[k].vertices;
        // Each picture is two triangles, so six vertices in a row belong to one quad.
        for (size_t q = 0; q + 6 <= v.size(); q += 6) {
            // Taking the smallest and largest corner makes the result independent of the order of
            // the vertices.
            ImVec2 lo = v[q].pos, hi = v[q].pos, uvLo = v[q].uv, uvHi = v[q].uv;
            for (size_t i = q; i < q + 6; ++i) {
                lo = ImVec2(std::min(lo.x, v[i].pos.x), std::min(lo.y, v[i].pos.y));
                hi = ImVec2(std::max(hi.x, v[i].pos.x), std::max(hi.y, v[i].pos.y));
                uvLo = ImVec2(std::min(uvLo.x, v[i].uv.x), std::min(uvLo.y, v[i].uv.y));
                uvHi = ImVec2(std::max(uvHi.x, v[i].uv.x), std::max(uvHi.y, v[i].uv.y));
            }
            // UVs are fractions of the sheet: a left edge of 0.1075 becomes 0.1075 * 2000 = 215
            // pixels, and a UV width of 0.085 becomes 170.
            quads.push_back({k, ImVec2((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f),
                             glm::vec4(uvLo.x * 2000.0f, uvLo.y * 1200.0f, (uvHi.x - uvLo.x) * 2000.0f,
                                       (uvHi.y - uvLo.y) * 1200.0f)});
        }
    }
    const std::vector<Blocks::AddDataKind>& kinds = Blocks::AddDataKinds();
    // Quads are matched to kinds by drawing order alone, so the counts must agree before the same
    // index is used for both.
    ASSERT_EQ(quads.size(), kinds.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        const glm::vec4 expected = Blocks::AddDataSpriteRect(kinds[i].SpriteRow, kinds[i].SpriteCol);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(quads[i].pixels[c], expected[c], 0.01f) << kinds[i].KindLabel << " coordinate " << c;
        size_t covers = 0;
        // Starts after the picture's own command, since only later ones are drawn on top.
        // Triangles are tested against the picture's centre, not its whole area.
        for (size_t k = quads[i].command + 1; k < commands.size(); ++k) {
            const std::vector<ImDrawVert>& v = commands[k].vertices;
            for (size_t t = 0; t + 3 <= v.size(); t += 3)
                covers += AddDataOpaqueCover(v[t], v[t + 1], v[t + 2], quads[i].centre) ? 1 : 0;
        }
        EXPECT_EQ(covers, 0u) << kinds[i].KindLabel << ": painted over after its picture";
    }
}

TEST_F(AddDataPageTest, ChartKindsShareTheRunningNumberAndWriteTheirSamples)
{
    dash->SelectedPane = 1;
    std::vector<std::string> names = ChartNames();
    Choose("Line");
    const std::string line = MadeSince(names);
    // The list is renewed after the line chart, or MadeSince would return that chart again instead
    // of the scatter chart.
    names = ChartNames();
    Choose("Scatter");
    const std::string scatter = MadeSince(names);
    EXPECT_EQ(Number(scatter, "Scatter"), Number(line, "Line") + 1);
    // The scatter chart takes over the pane, but the line chart's sheet stays in the project and
    // is still read below.
    EXPECT_EQ(dash->PaneNodes[1].Type, "Scatter");
    EXPECT_EQ(dash->PaneNodes[1].Sheet, scatter);
    ChartBase details;
    std::vector<LinePlotData> lines;
    LinePlotFormat lineFormat;
    ReadChart(line, details, lines, lineFormat);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Values, "={1,2,3,2,3,4}");
    EXPECT_EQ(lines[0].Line.Size, 1.5f);
    EXPECT_EQ(lines[0].DR_Marker.Color, 1);

    names = ChartNames();
    // The label on the button is "Geo", while the pane type it leads to is "Geo2D".
    Choose("Geo");
    ChartBase mapDetails;
    std::vector<Geo2DData> maps;
    Geo2DFormat mapFormat;
    ReadChart(MadeSince(names), mapDetails, maps, mapFormat);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_EQ(maps[0].ViewNames, std::vector<std::string>{"Main"});
    ASSERT_EQ(maps[0].ViewRects.size(), 1u);
    const std::vector<double>& view = maps[0].ViewRects[0];
    // The checks that follow index four values, so a shorter view must end the test here.
    ASSERT_EQ(view.size(), 4u);
    EXPECT_NEAR(view[0], 15000.0, 1e-6);
    EXPECT_NEAR(view[1], 31567.729, 1e-3);
    EXPECT_NEAR(view[2], 31666.666667, 1e-5);
    EXPECT_NEAR(view[3], 41085.522, 1e-3);
    ASSERT_EQ(maps[0].ShapeLayerData.size(), 2u);
    EXPECT_NE(maps[0].ShapeLayerData[0].ShapeColor, maps[0].ShapeLayerData[1].ShapeColor);
    EXPECT_NE(maps[0].ShapeLayerData[1].FilePath.find("Geo2D2_S01.geo"), std::string::npos);
    EXPECT_EQ(dash->PaneNodes[1].Type, "Geo2D");
}

TEST_F(AddDataPageTest, TwoFlagsInOneFrameActOnTheEarlierKind)
{
    OpenOn(1);
    Blocks::AddDataPPGData& d = Data();
    static bool ignored = false;
    // Both flags are set before a single frame is drawn, which Choose cannot do because it draws
    // after each kind. The lower index, 4, is expected to win and the other flag to have no
    // effect.
    for (size_t i : {size_t(4), size_t(9)}) { // "Formula", then "Bar"
        static_cast<UILib::UIFormLabeledImageButton*>(d.KindGrid->items[i])->inner.clicked = &ignored;
        *d.Pressed[i] = true;
    }
    const size_t charts = sheets->ChartSheets.size();
    Draw();
    EXPECT_EQ(sheets->ChartSheets.size(), charts) << "no bar chart";
    EXPECT_EQ(dash->PaneNodes[1].Equation, Blocks::SampleFormulaCard());
    EXPECT_EQ(dash->PaneNodes[1].Type, "Calc");
    EXPECT_TRUE(Open(Blocks::kDashPanePageName)) << "the pane editor opens on the card";
}

TEST_F(AddDataPageTest, SpreadsheetWritesTheSampleSheetAndItsPaneOptions)
{
    dash->SelectedPane = 2;
    Choose("Spreadsheet");
    ASSERT_EQ(dash->PaneNodes[2].Type, "SpreadSheet");
    const std::string name = dash->PaneNodes[2].Sheet;
    // The sample is a worksheet, so it is looked up with GetWSheetP and not with GetHSheetP as the
    // charts are.
    Blocks::WorkSConfig* config = sheets->GetWSheetP(name);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->ColumnWidths.at(0), 19.0);
    EXPECT_EQ(config->ColumnWidths.at(7), 150.0);
    EXPECT_EQ(config->SetArea, (std::vector<int64_t>{0, 1, 6, 14}));
    // The sample block at B2:F13 (this fixture's sheets have stand-in panes,
    // so the block is read as written).
    const std::vector<std::vector<std::string>> block = Blocks::SampleSheetBlock();
    // B2:F13 is 12 rows by 5 columns, so block[r][c] stands for row r + 2 and the column c places
    // after B: block[2][1] is C4 and block[8][4] is F10.
    ASSERT_EQ(block.size(), 12u);
    ASSERT_EQ(block[2].size(), 5u);
    // In the cells checked here, part 0 holds the entered value, part 1 the formula, part 2 the
    // format text and part 4 the text as displayed.
    const auto part = [](const std::string& cell, int k) { return Blocks::CellParser::ParseCellPart(cell.c_str(), k); };
    EXPECT_EQ(part(block[2][1], 0), "844269832");
    EXPECT_EQ(part(block[2][1], 4), "$844,269,832") << "C4";
    EXPECT_EQ(part(block[11][1], 1), "C12/C4");
    EXPECT_EQ(part(block[11][1], 4), "60.58%") << "C13";
    EXPECT_EQ(part(block[0][0], 0), " SUMMARY");
    EXPECT_EQ(part(block[0][0], 2), "BCfa0f4cOfffffff");
    EXPECT_EQ(part(block[8][4], 4), "$16,682,151") << "F10";
    DAdvanceOptions_SS options;
    // The pane keeps its options as a byte stream, so they are unpacked before they can be
    // checked.
    options.FromByteStream(dash->PaneNodes[2].Stream);
    EXPECT_EQ(options.Fit, 2);
    EXPECT_FALSE(options.ShowLines);
    EXPECT_EQ(dash->PaneNodes[2].Pad, 0.0f);
}

TEST_F(AddDataPageTest, WidgetsCardsAndHandOversFillOnlyTheSelectedPane)
{
    dash->SelectedPane = 1;
    Choose("Slider");
    EXPECT_EQ(dash->PaneNodes[1].Type, "Widget");
    WidgetData widget;
    widget.FromByteStream(dash->PaneNodes[1].Stream);
    EXPECT_EQ(widget.Type, "Slider");
    EXPECT_EQ(widget.Grid, (std::vector<std::vector<std::string>>{{"0"}, {"75"}, {"0"}, {"100"}}));
    // The slider left the pane editor open; it is closed here so that the next steps start without
    // it.
    Page(Blocks::kDashPanePageName).closing = true;
    ppgm().RemovePPG(Blocks::GetPpgIndex(Blocks::kDashPanePageName));
    Draw();

    dash->SelectedPane = 2;
    // Remembered because "Data" and "Tab" only open another page and must leave the pane as it
    // was.
    const std::string type = dash->PaneNodes[2].Type;
    for (const char* kind : {"Data", "Tab"}) {
        Choose(kind);
        EXPECT_EQ(dash->PaneNodes[2].Type, type) << kind;
        EXPECT_TRUE(dash->PaneNodes[2].Sheet.empty()) << kind;
        // Each page is written as name, bar, title, so searching for "Connect|" finds a page name
        // that ends there. The full list also serves as the failure message.
        std::string names;
        for (const Blocks::PropertyPage& p : pages())
            names += p.name + "|" + p.title + " ";
        // Without a server connection "Data" asks for one first.
        const std::string opened = std::string(kind) == "Data" ? "Connect|" : Blocks::kTabToDashPageName;
        EXPECT_NE(names.find(opened), std::string::npos) << names;
    }
    // The pane that was selected is handed on to the "Add Tab" page as its subject.
    EXPECT_EQ(Page(Blocks::kTabToDashPageName).subjectIndex, 2);

    // A dashboard that is no longer open gets nothing.
    std::unique_ptr<CLO_Dashboard> gone = std::move(other);
    // Destroys the second dashboard before the page is opened for "Dash2", so the name no longer
    // leads to an open dashboard.
    gone.reset();
    Blocks::OpenAddDataPPG("Dash2");
    Draw();
    const size_t charts = sheets->ChartSheets.size();
    // The two calls together must add one chart sheet: the text card has no pane to go to, while
    // the pie chart's sheet is made even without its dashboard.
    Blocks::RunAddDataKind("Dash2", "Text");
    Blocks::RunAddDataKind("Dash2", "Pie");
    EXPECT_EQ(sheets->ChartSheets.size(), charts + 1) << "the chart sheet is made and stays";
}

// ---- Add Tab ----

class AddTabPageTest : public AddDataPageTest {
protected:
    void SetUp() override
    {
        AddDataPageTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        // "b" is made before "A", so a list that shows "A" first must be sorted by name and not by
        // creation.
        for (const char* name : {"b", "A"}) {
            // NewSheet returns the name it gave, so equality shows that the wanted name was not
            // altered.
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, name, -1), name);
        }
        // The "Bar" given here is the chart type that a pane showing "Chart1" is later expected to
        // take.
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Chart1", -1),
                  "Chart1");
        Draw();
    }
    Blocks::TabToDashPPGData& Tab() { return *static_cast<Blocks::TabToDashPPGData*>(Page("Add Tab").dataStack.back()); }
    std::vector<std::string> ListTexts()
    {
        std::vector<std::string> out;
        // The list is found by its position in the form, so this index must follow when items are
        // added to the page before it.
        auto* list = static_cast<UILib::UIForm*>(Page("Add Tab").form->items[7]);
        for (UILib::UIFormItem* item : list->items) {
            // Sheet buttons give their bare text and group headings get a "# " in front, which
            // lets one comparison check both grouping and order. Other items are left out.
            if (auto* b = dynamic_cast<UILib::UIFormTextButton*>(item))
                out.push_back(b->text);
            else if (auto* t = dynamic_cast<UILib::UIFormText*>(item))
                out.push_back("# " + t->text);
        }
        return out;
    }
    void PressOK() { ClickBound("Add Tab", &Tab().OkClicked); }
};

TEST_F(AddTabPageTest, ListsTheSheetsByGroupAndAddsTheChosenOne)
{
    Blocks::OpenTabToDashPPG("Dash", 1);
    Draw();
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"# Dataframes", "A", "b", "# Spreadsheets", "Sheet1",
                                                     "# Charts", "Chart1"}));
    EXPECT_EQ(Tab().SelectedIndex, 0);
    EXPECT_EQ(Tab().SheetButtons[0]->format.fillColour, 0xD2E7FF);
    // A real click on Sheet1 selects it.
    std::vector<UILib::UIFormItem*> chain;
    // SheetButtons counts sheets only, without the headings: A is 0, b is 1, Sheet1 is 2 and
    // Chart1 is 3.
    ASSERT_TRUE(ChainTo(Page("Add Tab").form, Tab().SheetButtons[2], chain));
    Click(Centre(Page("Add Tab"), chain));
    EXPECT_EQ(Tab().SelectedIndex, 2);
    EXPECT_EQ(Tab().SheetButtons[0]->format.fillColour, 0xFFFFFF);
    EXPECT_EQ(Tab().SheetButtons[2]->format.fillColour, 0xD2E7FF);
    PressOK();
    EXPECT_FALSE(Open("Add Tab"));
    EXPECT_EQ(dash->PaneNodes[1].Type, "SpreadSheet");
    EXPECT_EQ(dash->PaneNodes[1].Sheet, "Sheet1");

    // The same sheet chosen for the other pane moves there.
    Blocks::OpenTabToDashPPG("Dash", 2);
    Draw();
    Tab().SelectedIndex = 2;
    PressOK();
    EXPECT_EQ(dash->PaneNodes[2].Sheet, "Sheet1");
    // Adding the sheet to pane 2 has emptied pane 1, so a sheet is not shown in both.
    EXPECT_EQ(dash->PaneNodes[1].Type, "");

    // Chart1 gives the pane its chart type; the double click the two
    // presses on "OK" made does not add anything to the new page.
    Blocks::OpenTabToDashPPG("Dash", 1);
    Draw();
    ASSERT_TRUE(Open("Add Tab"));
    Tab().SelectedIndex = 3;
    PressOK();
    EXPECT_EQ(dash->PaneNodes[1].Type, "Bar");
    EXPECT_EQ(dash->PaneNodes[1].Sheet, "Chart1");
}

TEST_F(AddTabPageTest, AnAddWithoutEffectClosesWithoutSavingAndRenamesClose)
{
    // The file is removed first, so that finding it afterwards could only mean the page had saved.
    std::filesystem::remove(dash->ChartFile);
    // Neither index names a pane of this dashboard; "OK" must still close the page.
    for (int pane : {-1, 7}) {
        Blocks::OpenTabToDashPPG("Dash", pane);
        Draw();
        PressOK();
        EXPECT_FALSE(Open("Add Tab")) << pane;
    }
    EXPECT_FALSE(std::filesystem::exists(dash->ChartFile)) << "nothing changed, nothing saved";

    Blocks::OpenTabToDashPPG("Dash", 1);
    Draw();
    // Any rename closes this page, even of a sheet it does not list, unlike the "Add To Dashboard"
    // page, which stays open. The closing shows after the next frame.
    EXPECT_EQ(Blocks::UpdateTabToDashPPG(Page("Add Tab"), "RenameSheet", {"x", "y"}), 0);
    Draw();
    EXPECT_FALSE(Open("Add Tab"));
}

} // namespace
} // namespace pages_test
