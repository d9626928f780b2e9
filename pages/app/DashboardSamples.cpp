// The sample contents of new dashboard panes.
#include "pages/app/DashboardSamples.h"

#include <functional>
#include <map>
#include <utility>

#include "app/user_AppDataIO.h"
#include "data/records/ChartBase.h"
#include "charts/views/DAdvanceOptions.h"
#include "data/geo/GeoProjection.h"
#include "charts/records/SheetChart.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetData.h"
#include "pages/server/GetServerDataPage.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "pages/dashboard/TabToDashPage.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/CellParser.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

namespace {

const std::string kSep(1, CellParser::Separator);

// Joins the parts with the cell separator between them: {"a", "b"} gives a, separator, b. The
// separator goes in once out has text, so the first part must not be empty, or the later ones
// would move up a place.
std::string Card(std::initializer_list<const char*> parts)
{
    std::string out;
    for (const char* part : parts)
        out += (out.empty() ? "" : kSep) + std::string(part);
    return out;
}

// The dashboard's tab is selected last, so that the user ends up there and not on a sheet made on
// the way.
void SaveAndShow(CLO_Dashboard& dash, const std::string& sheet)
{
    dash.SaveChart(true);
    if (SheetManager* sheets = SMGR())
        sheets->SelectTabName(sheet, -1);
}

// ---- Cards and widgets ----

void AddCard(const std::string& sheet, int slot, const std::string& text, const std::string& editorType)
{
    // When the dashboard is not open nothing is changed and no editor page opens.
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr(sheet);
    if (!dash)
        return;
    // Begin and End bracket the change as one edit step, which is closed before the editor page
    // opens.
    PaneEditStep step;
    step.Begin(dash);
    dash->SetCardData(slot, text, -1);
    step.End();
    OpenDashPanePPG(editorType);
}

// Fills a WidgetData for the kind, writes it to the dashboard as a byte stream and opens the
// widget editor. The last branch has no test of its own: it serves "Date Range", the one kind left
// of the five that RunAddDataKind sends here.
void AddWidget(const std::string& sheet, const std::string& kind)
{
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr(sheet);
    if (!dash)
        return;
    WidgetData widget;
    if (kind == "Image") {
        widget.Type = "Image Button";
        // Without the application's data object the folder is empty, and the path below becomes
        // relative to the working directory.
        const std::filesystem::path folder = AppCore::ADIO ? AppCore::ADIO->AppFolder : std::filesystem::path();
        const std::string source = (folder / "Data/Company_Logo.png").string();
        std::string imported;
        if (SheetManager* sheets = SMGR())
            imported = std::filesystem::path(sheets->ImportAsset(dash->SheetName, source)).filename().string();
        // The first row keeps both the source path and the bare file name of what ImportAsset
        // returned; with no sheet manager that name is empty.
        widget.Grid = {{"Image", source, imported}, {"None", ""}};
    } else if (kind == "Slider") {
        widget.Type = "Slider";
        widget.Label = "Select Item:";
        widget.Grid = {{"0"}, {"75"}, {"0"}, {"100"}};
    } else if (kind == "Combo") {
        widget.Type = "Combo - Auto Filter";
        widget.Label = "Select Item:";
    } else if (kind == "Text Search") {
        widget.Type = "Text - Search Box";
        widget.Label = "Search:";
    } else {
        widget.Type = "Date & Time Range";
        widget.Grid = {{"2/6/2023 12:00 AM"}, {"=NOW()"}};
    }
    PaneEditStep step;
    step.Begin(dash);
    // The pane's type is set before its data and inside the same step, so that both belong to one
    // edit.
    if (DPaneNode* pane = dash->GetDashPane())
        pane->SetType("Widget");
    dash->SetPaneStream(widget.ToByteStream());
    dash->MarkEdited();
    step.End();
    dash->SaveChart(true);
    OpenDashPanePPG("Widget");
}

// ---- The sample worksheet ----

void AddSpreadsheet(const std::string& sheet)
{
    // Makes a worksheet, lays it out and fills it, then drops it into the dashboard's selected
    // pane. The sheet comes first because the drop refers to it by name; an empty name means none
    // was made, and the pane is left as it is.
    SheetManager* sheets = SMGR();
    if (!sheets)
        return;
    const std::string name = sheets->NewSheet(SheetManager::WorkSheet, 0, {}, "", -1);
    if (WorkSConfig* config = name.empty() ? nullptr : sheets->GetWSheetP(name)) {
        // Columns A to G: margin, label, value, gap, label, value, margin, in line with the cells
        // of SampleSheetBlock.
        config->ColumnWidths = {19, 135, 135, 21, 103, 103, 19};
        // Extends or cuts the list to the sheet's own column count: with 26 columns the 19 after G
        // get 150. A negative count is taken as 0.
        config->ColumnWidths.resize(size_t(std::max<int64_t>(config->NbCols, 0)), 150.0);
        // Row 1 is a margin, row 2 the heading, row 3 a thin gap, rows 4 to 13 the ten lines and
        // row 14 a margin; further rows get 20.
        config->RowHeights = {19, 23, 7, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 19};
        config->RowHeights.resize(size_t(std::max<int64_t>(config->NbRows, 0)), 20.0);
        // Columns count from 0 and rows from 1 here: this is A1 to G14, the block with its
        // margins.
        config->SetArea = {0, 1, 6, 14};
        sheets->SaveProject();
        if (AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(config, true)) {
            // B2 to F13, the 5 columns and 12 rows that SampleSheetBlock returns. Its formulas
            // name cells such as C4 and F13, so moving the rectangle means rewriting them.
            pane->State.WriteTileRect(SampleSheetBlock(), {1, 2, 5, 13}, true);
            // Evaluation comes before saving, so that the formulas have been worked out by the
            // time the sheet is written.
            pane->SyncEvalUpdate();
            pane->SaveToDisk();
        }
    }
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr(sheet);
    if (!dash || name.empty())
        return;
    const int selected = dash->SelectedPane;
    dash->ProcessTabDrop(name, selected, "SpreadSheet");
    DAdvanceOptions_SS options;
    options.Fit = 2;
    options.Zoom = 1.0f;
    options.ShowLines = false;
    options.OuterLines = {0x9D9D9D, 1.0f, 1.0f};
    options.InnerLines = {0xD9D9D9, 1.0f, 1.0f};
    PaneEditStep step;
    step.Begin(dash);
    // Written after the drop, so that the options go to the pane that now holds the sheet.
    dash->SetPaneStream(options.ToByteStream());
    if (DPaneNode* pane = dash->GetDashPane())
        pane->Pad = 0.0f;
    dash->MarkEdited();
    step.End();
    SaveAndShow(*dash, sheet);
}

// ---- Sample charts ----

ChartBase SampleDetails(const std::string& type, const std::string& title)
{
    ChartBase details;
    details.Type = type;
    details.Title = title;
    return details;
}

// Shared by the Scatter, Bubble, Line, Bar and Pie samples. Venn and Word set the same padding
// themselves and do without the border.
void Framed(ChartBase& details)
{
    details.Layout.TPadding = 35.0f;
    details.Layout.HasChartBorder = true;
    details.Layout.ChartBorder.Color = 0xCDCDCD;
}

// Makes a chart sheet from the sample, then drops it into the dashboard's selected pane. D is the
// series record and F the format record of the chart type; details.Type also serves as the type
// given to the drop. If no sheet was made or the dashboard is not open, there is no drop.
template <class D, class F>
void DropChart(const std::string& sheet, const std::string& category, const ChartBase& details,
               const std::vector<D>& series, const F& format)
{
    ChartSConfig* config = SheetChart().MakeChartSheet(category, details, series, format, 0, false);
    const std::string name = config ? config->Name : std::string();
    const std::string type = details.Type;
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr(sheet);
    if (!dash || name.empty() || type.empty())
        return;
    dash->ProcessTabDrop(name, dash->SelectedPane, type);
    SaveAndShow(*dash, sheet);
}

FontOptions LabelFont() { return FontOptions{0, 20.0f, 0, false, false, false, 1.0f}; }

// Turns the button's label into a chart type, which may differ from it: "Scatter" is
// "ScatterPlot", "Word" is "WordCloud". The data are array formulas held as text, "={...}". A kind
// that matches no branch does nothing, which matters because RunAddDataKind sends here whatever it
// does not handle itself.
void AddChart(const std::string& sheet, const std::string& kind)
{
    if (kind == "Scatter" || kind == "Bubble") {
        ChartBase details = SampleDetails(kind == "Scatter" ? "ScatterPlot" : "BubblePlot", kind);
        Framed(details);
        if (kind == "Scatter") {
            ScatterPlotData s;
            s.Name = "Series1";
            // Labels, X and Y are parallel lists of five, matched by place: Label_02 is the point
            // (10, 18).
            s.Labels = R"(={"Label_01","Label_02","Label_03","Label_04", "Label_05"})";
            s.XValues = "={6, 10, 23, 31, 38}";
            s.YValues = "={8, 18, 16, 19, 30}";
            DropChart(sheet, "Canvas", details, std::vector<ScatterPlotData>{s}, ScatterPlotFormat{});
            return;
        }
        // Reached by Bubble alone, since Scatter has returned. ZValues adds a third parallel
        // number: Label_02 is (14, 23) with 18.
        details.Legend.ChipSize = 5.0f;
        BubblePlotData s;
        s.Name = "Series1";
        s.Labels = R"(={"Label_01","Label_02","Label_03","Label_04","Label_05"})";
        s.XValues = "={5,14,29,34,40}";
        s.YValues = "={8,23,23,11,30}";
        s.ZValues = "={7,18,7,11,8}";
        DropChart(sheet, "Canvas", details, std::vector<BubblePlotData>{s}, BubblePlotFormat{});
    } else if (kind == "Line") {
        ChartBase details = SampleDetails("LinePlot", "Line");
        details.ColorTheme = {0xEF1A30, 0x517FFF, 0x0073FF, 0x0196AA};
        Framed(details);
        LinePlotData s;
        s.Name = "Series1";
        s.Values = "={1,2,3,2,3,4}";
        s.Labels = R"(={"Label_01","Label_02","Label_03","Label_04","Label_05","Label_06"})";
        s.Marker = MarkerOptions{0, 10.0f, 1.0f, -1, true};
        s.HasLine = true;
        s.Line = LineOptions{-1, 1.5f, 1.0f};
        s.FillType = 0;
        s.Fill.clear();
        s.DR_Marker = MarkerOptions{0, 10.0f, 1.0f, 1, true};
        DropChart(sheet, "Canvas", details, std::vector<LinePlotData>{s}, LinePlotFormat{});
    } else if (kind == "Bar") {
        ChartBase details = SampleDetails("Bar", "Bar");
        details.ColorTheme = {0x0370C2, 0x013661, 0xA8C3DF, 0xA6A6A6};
        Framed(details);
        BarChartData s;
        s.Name = "Series1";
        s.Values = "={1,3,2.95}";
        s.Labels = R"(={"Label_01","Label_02","Label_03"})";
        DropChart(sheet, "Chart", details, std::vector<BarChartData>{s}, BarChartFormat{});
    } else if (kind == "Pie") {
        ChartBase details = SampleDetails("Pie", "Pie");
        details.ColorTheme = {0x9BDCD7, 0x3AA07D, 0x62DF93, 0x0076BE};
        Framed(details);
        PieChartData s;
        s.Name = "Pie";
        // Plain amounts, not percentages: they add up to 103, so Label_01 takes 11 / 103 of the
        // pie, about 10.7 %.
        s.Values = "={11,25,67}";
        s.Labels = R"(={"Label_01","Label_02","Label_03"})";
        PieChartFormat f;
        f.PrimaryFont = f.SecondaryFont = LabelFont();
        f.LeaderLine = LineOptions{0, 1.0f, 1.0f};
        DropChart(sheet, "Chart", details, std::vector<PieChartData>{s}, f);
    } else if (kind == "Geo") {
        const std::filesystem::path folder = AppCore::ADIO ? AppCore::ADIO->AppFolder : std::filesystem::path();
        DropChart(sheet, "Canvas", SampleDetails("Geo2D", "Geo2D"), std::vector<Geo2DData>{SampleMapData(folder)},
                  Geo2DFormat{});
    } else if (kind == "Venn") {
        ChartBase details = SampleDetails("Venn", "Venn");
        details.ColorTheme = {0xFF6262, 0x6D80EB, 0x4592CC, 0xA5EAB4};
        details.Layout.TPadding = 35.0f;
        VennData s;
        s.Name = "Venn";
        // Two sets, matching the two labels, and an empty third slot. The lists run in parallel
        // over five items, and the fifth is the one place where both have a 1, so it makes the
        // overlap.
        s.Values = {"={1,0,1,0,1}", "={0,1,0,1,1}", ""};
        s.Labels = R"(={"Label_01","Label_02"})";
        VennFormat f;
        f.PrimaryFont = f.SecondaryFont = LabelFont();
        DropChart(sheet, "Canvas", details, std::vector<VennData>{s}, f);
    } else if (kind == "Word") {
        ChartBase details = SampleDetails("WordCloud", "WordCloud");
        details.ColorTheme = {0x2C8FEB, 0x7BAACF, 0xABDCCD, 0x71E784};
        details.Layout.TPadding = 35.0f;
        details.Layout.HasChartFill = true;
        details.Layout.ChartFill.Color = 0x000000;
        WordCloudData s;
        // Adjacent literals join into one formula, so the comma at the end of a piece must stay.
        // Words, Freqs and Sents hold 15 entries each, matched by place: "data analytics" goes
        // with 156 and about -0.2.
        s.Words = R"(={"data analytics","data science","predictive analytics","data management","computer vision",)"
                  R"("cloud computing","natural language","signal processing","integrated circuit","data sets",)"
                  R"("language processing","process automation","neural network","cognitive engines","data analysis"})";
        s.Freqs = "={156,76,63,61,45,44,35,35,27,25,25,23,22,21,21}";
        s.Sents = "={-0.203300641026,0.203300641026,0.139447619048,-0.1557442623,0.461833333333,0.160104545455,"
                  "0.496122857143,-0.074034285714,0.304888888889,0.154352,0.474768,-0.330869565217,0.249613636364,"
                  "0.0663047619,0.382766666667}";
        WordCloudFormat f;
        f.MaxSize = 1000;
        f.PreferHorizontal = 0.95f;
        f.WordDensity = 2.0f;
        DropChart(sheet, "Canvas", details, std::vector<WordCloudData>{s}, f);
    }
}

// The pane a hand-over page works on: the selected one, when the
// dashboard is open.
bool SelectedPaneOf(const std::string& sheet, int& pane)
{
    // On false the caller's pane is left untouched, so the result has to be tested before pane is
    // used.
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr(sheet);
    if (!dash)
        return false;
    pane = dash->SelectedPane;
    return true;
}

} // namespace

std::string SampleTextCard() { return Card({"Example Text", "H2O000000S48E12.0"}); }
// The third part is a number format, under which the result 3 reads 3.00; the text card has no
// such part.
std::string SampleFormulaCard() { return Card({"=1+2", "H2O000000S48E12.0", "#,##0.00"}); }

// Returns the block by rows: a heading, an empty row and ten lines, five cells wide. It is put
// together as parts, then given display texts and packed by MakeCell. As AddSpreadsheet writes it
// at B2, line k (from 0) lands in sheet row 4 + k.
std::vector<std::vector<std::string>> SampleSheetBlock()
{
    const std::string head = "BCfa0f4cOfffffff";
    const std::string money = "$#,##0";
    // Column B label, C value / formula (stored, as every formula part is,
    // without its "="), E label, F value.
    struct Line {
        const char* label;
        const char* value;
        const char* formula;
        const char* code;
        const char* right;
        const char* rightValue;
    };
    // The values beside the formulas are their results, so changing one number means working out
    // the rest again. F4:F13 adds up to 38980883, the value in C10; C5:C10 gives 332793583 in C11;
    // C12 is 844269832 - 332793583 = 511476249, and C13 is that over C4, about 0.6058.
    const Line lines[] = {
        {"Total Sales", "844269832", "", "$#,##0", "Training", "1861872"},
        {"Labor", "76104262", "", "$#,##0", "Advertising", "2498814"},
        {"Manufacturing", "73326154", "", "$#,##0", "Events", "5110943"},
        {"Raw materials", "82789028", "", "$#,##0", "Social Media", "567305"},
        {"Maintenance", "15598640", "", "$#,##0", "Travel", "6215072"},
        {"Capital Expenses", "45994616", "", "$#,##0", "Call Center", "175443"},
        {"Operating Expenses", "38980883", "SUM(F4:F13)", "$#,##0", "R&D", "16682151"},
        {"Total Expenses", "332793583", "SUM(C5:C10)", "$#,##0", "Shipping", "1357892"},
        {"Profit", "511476249", "C4-C11", "$#,##0", "Office", "1194363"},
        {"Profitability Ratio", "0.605820828381796", "C12/C4", "#0.00%", "Utilities", "3317028"},
    };
    // The last part, the display text, starts empty and is filled in by the loop further down.
    auto cell = [](std::string value, std::string formula, std::string style, std::string code) {
        return CellParser::Parts{std::move(value), std::move(formula), std::move(style), std::move(code), ""};
    };
    std::vector<std::vector<CellParser::Parts>> block;
    // The empty third cell is column D, the gap between the two tables. The cells in C and F have
    // no text but carry the style, so that the heading spans both columns of its table.
    block.push_back({cell(" SUMMARY", "", head, ""), cell("", "", head, ""), {}, cell(" EXPENSES", "", head, ""),
                     cell("", "", head, "")});
    block.push_back({{}, {}, {}, {}, {}});
    for (const Line& l : lines)
        block.push_back({cell(l.label, "", "", ""), cell(l.value, l.formula, "", l.code), {},
                         cell(l.right, "", "", ""), cell(l.rightValue, "", "", money)});
    // The numbers show their formatted text, as a typed cell would.
    FormatCode decoder;
    std::vector<std::vector<std::string>> out;
    for (std::vector<CellParser::Parts>& row : block) {
        std::vector<std::string>& cells = out.emplace_back();
        for (CellParser::Parts& parts : row) {
            // Labels and headings have no format code and are passed over. "844269832" with
            // "$#,##0" becomes "$844,269,832", and the ratio with "#0.00%" becomes "60.58%". If
            // the format cannot be applied, the display part stays empty.
            if (!parts[CellParser::ValuePart].empty() && !parts[CellParser::FormatFormulaPart].empty()) {
                std::string shown;
                if (decoder.ApplyFormat(parts[CellParser::ValuePart], parts[CellParser::FormatFormulaPart], shown))
                    parts[CellParser::DisplayPart] = shown;
            }
            cells.push_back(CellParser::MakeCell(parts));
        }
    }
    return out;
}

// Describes a map of two shape layers, one light grey and one darker, with a single named view.
// The layer files are merely named here, not opened.
Geo2DData SampleMapData(const std::filesystem::path& appFolder)
{
    Geo2DData map;
    map.ProjectionMode = 1;
    map.ProjectionData = {-180.0, 180.0, -85.0, 85.0, 6.0};
    Geo2DShapeLayerData land;
    land.FilePath = (appFolder / "Data/Geo2D/Country_Example_01/Geo2D2_S00.geo").string();
    land.ShapeColor = 0xEBEBEB;
    Geo2DShapeLayerData region;
    region.FilePath = (appFolder / "Data/Geo2D/Country_Example_01/Geo2D2_S01.geo").string();
    region.ShapeColor = 0xA2A2A2;
    map.ShapeLayerData = {land, region};
    map.ViewNames = {"Main"};
    // From 126 to 66 degrees west and 23 to 50 degrees north, turned into Mercator coordinates:
    // the low corner, then the high one. The rectangle goes with the name at the same place in
    // ViewNames, so a further view needs an entry in both.
    map.ViewRects = {{GeoProjection::MercatorX(-126.0), GeoProjection::MercatorY(23.0), GeoProjection::MercatorX(-66.0),
                      GeoProjection::MercatorY(50.0)}};
    map.CoordSyncAttrib = false;
    return map;
}

// The labels tested here must match the page's button labels. "Data" and "Tab" share the variable
// pane, which is declared in the test for "Data" and stays in scope for the rest of the chain;
// SelectedPaneOf fills it before the page opens. When the dashboard is not open, both fall through
// to AddChart, which has no branch for them and does nothing.
void RunAddDataKind(const std::string& dashboardSheet, const std::string& kind)
{
    if (kind == "Text")
        AddCard(dashboardSheet, 0, SampleTextCard(), "Text");
    else if (kind == "Formula")
        AddCard(dashboardSheet, 1, SampleFormulaCard(), "Calc");
    else if (kind == "Image" || kind == "Slider" || kind == "Combo" || kind == "Text Search" || kind == "Date Range")
        AddWidget(dashboardSheet, kind);
    else if (kind == "Spreadsheet")
        AddSpreadsheet(dashboardSheet);
    else if (int pane = -1; kind == "Data" && SelectedPaneOf(dashboardSheet, pane))
        OpenConnectServerPPG(dashboardSheet, pane);
    else if (kind == "Tab" && SelectedPaneOf(dashboardSheet, pane))
        OpenTabToDashPPG(dashboardSheet, pane);
    else
        AddChart(dashboardSheet, kind);
}

} // namespace Blocks
