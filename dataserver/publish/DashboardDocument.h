// The published dashboard document as the server reads it, without the
// program's windows: the pane tree and its settings, the display settings of
// the data sheets its panes show, which sheets are charts, and where each
// live sheet's rows come from. It gives the web page its model as JSON.
#pragma once

#include "data/looks/SliderText.h"
#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "data/records/CoreChartTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ComboList;

namespace DataServer {

struct DocumentPane {
    std::string name, widthExp, heightExp, split, type, sheet;
    int32_t color = -1, fontColor = -1, outlineColor = -1;
    float outlineThickness = 0.0f, pad = 0.0f;
    int32_t parent = -1;
    std::string text, equation, text2;
    std::string picture; // the asset a picture button shows
    // A widget's settings: its kind, label and the kind's rows of texts;
    // an image button's link (http or https only).
    // The widget's bound column (such as Orders!C:C), "" for none.
    std::string widgetType, widgetLabel, widgetColumn, link;
    std::vector<std::vector<std::string>> widgetGrid;
    float widgetPadding = 0.23f; // of its row, a share of the pane's width
    // How a worksheet area fits its pane: 0 not (natural size, scrolled), 1
    // scaled alike both ways into it and centred, 2 stretched to it.
    uint8_t areaFit = 1;
    // A table pane's options: its zoom, its row numbers and its title over
    // the table (the sheet's name where it has no text of its own).
    float frameZoom = 1.0f;
    bool frameRowLabels = true, frameShowTitle = true;
    std::string frameTitle;
    FontOptions frameTitleFont{0, 16.0f, 0x000000, true, false, false, 1.0f};
    float frameTitleAlignX = 0.0f;
};

// The widget kinds the page draws and sends the value of.
bool WebDrawsWidget(const std::string& widgetType);
// The widget kinds whose value a formula reads, as the program's widgets
// give one: sliders and combos other than the check-box list. A check list,
// a date range or a search box gives none.
bool WidgetGivesValue(const std::string& widgetType);
// The most items of a combo the page is sent.
inline constexpr size_t kMaxComboItems = 1000;

struct DashboardDocument;
// The values a formula reads of the document's widgets before anyone moves
// them, by pane name: a slider's position (whole for an integer slider), a
// combo's starting item, as the program's widgets give them.
std::map<std::string, std::string> WidgetDefaults(const DashboardDocument& document);

struct DocumentTableFormat {
    float headerHeight = 0.0f;
    bool applyFormat = false;
    int32_t bkgdColor = 0xFFFFFF, txtColor = 0;
    bool bold = false, italic = false, underline = false;
    int32_t lmrAlign = 0;
    bool showHeadBorder = false, showDataframeBorder = false;
    int32_t borderColor = 0;
    float borderThickness = 1.0f;
};

// A data sheet a data-frame pane shows.
struct DocumentFrame {
    double rowHeight = 20.0;
    float fontSize = 12.0f;
    std::vector<double> columnWidths;
    std::vector<std::string> codes;        // number format code of each column
    std::vector<std::string> displayNames; // of each column, "" for its own name
    DocumentTableFormat format;
};

// Where a sheet of the data graph takes its rows from.
struct DocumentSource {
    int32_t type = 0;           // 3 live, 4 cross-linked
    std::string alias, group;   // of its connection
    std::vector<std::string> parts; // of its statement
    bool pipeline = false;      // steps after the statement, which need the engine
    bool stepsCallWidget = false; // a step's argument calls WIDGET
    std::string feed{};         // the sheet above it in the graph, whose rows it reads; "" for none
};

// A worksheet cell of the document's recalculation graph with a formula.
struct DocumentFormulaCell {
    std::string sheet;
    int64_t col = 0, row = 0;
    bool callsWidget = false;            // its formula calls WIDGET
    std::vector<std::string> references; // the references it reads, as written ("A1", "Sales!B:B")
};

// A chart the document defines: its details, series and format records
// (the lists of the chart's own type only).
struct DocumentChart {
    std::string type; // "Bar", "Pie", "LinePlot", "ScatterPlot", "ScatterPlot3D", "BubblePlot", "Venn", "WordCloud", "Geo2D"
    ChartBase details;
    std::vector<BarChartData> bars;
    BarChartFormat barFormat;
    std::vector<PieChartData> pies;
    PieChartFormat pieFormat;
    std::vector<LinePlotData> lines;
    LinePlotFormat lineFormat;
    std::vector<ScatterPlotData> scatters; // of a 2-D or 3-D scatter chart
    ScatterPlotFormat scatterFormat;
    ScatterPlot3DFormat scatter3DFormat;
    std::vector<BubblePlotData> bubbles;
    BubblePlotFormat bubbleFormat;
    std::vector<VennData> venns;
    VennFormat vennFormat;
    std::vector<WordCloudData> words;
    WordCloudFormat wordFormat;
    std::vector<Geo2DData> maps;
    Geo2DFormat mapFormat;
};

// A worksheet area a pane shows: its cells, 0-based and inclusive, and the
// sizes of its rows and columns.
struct DocumentArea {
    int64_t col0 = 0, row0 = 0, col1 = -1, row1 = -1;
    float fontSize = 12.0f;
    std::vector<double> rowHeights, columnWidths;
    std::vector<std::string> dataSheets; // the data sheets its formulas read
};

// The most series a chart of the document keeps.
inline constexpr size_t kMaxChartSeries = 64;

struct DashboardDocument {
    std::string tab;
    std::vector<DocumentPane> panes; // root first
    std::vector<int32_t> bkgdColor;
    int32_t bkgdMode = 0;
    bool hasBorder = true;
    int32_t borderColor = 0xCDCDCD;
    float borderSize = 1.0f;
    bool browserFitW = false, browserFitH = false, paneStretch = true;
    std::map<std::string, DocumentFrame> frames;
    std::set<std::string> charts;      // sheets the document defines a chart for
    std::map<std::string, DocumentChart> chartRecords; // of the chart types the web draws
    std::map<std::string, std::vector<std::string>> numFormats; // number format codes of data sheets' columns
    std::set<std::string> worksheets;  // sheets shown as worksheet areas
    std::map<std::string, DocumentArea> areas; // of those sheets
    bool recalculation = false;        // the document holds the areas' recalculation graph
    std::map<std::string, DocumentSource> sources;
    std::vector<DocumentFormulaCell> formulaCells; // of the recalculation graph
    // The panes a move of a widget that gives formulas a value draws again
    // (PanesTheWidgetMoves), worked out once when the document is read.
    std::optional<std::vector<size_t>> widgetMoves;
    // The published version the document was read from (DocumentVersion of
    // its bytes): what a page names in each of its requests, so that all of
    // one page load draw one version.
    std::string version;
};

// A published document's version: the SHA-256 of its bytes, in hex.
std::string DocumentVersion(const std::string& bytes);

// Reads the document's bytes; false with a reason for bytes that are no
// document or panes that do not form a tree. Nothing in the bytes is trusted.
bool ReadDashboardDocument(const std::string& bytes, DashboardDocument& document, std::string& error);

// The statement a live sheet's rows come from, when the web can show them:
// the sheet is live, its connection is this server's alias and the
// dashboard's group, and no pipeline follows. Else "" and why not.
std::string LiveStatement(const DashboardDocument& document, const std::string& sheet, const std::string& alias,
                          const std::string& group, std::string& why);

// A card pane's value line (its middle line) as typed and the number format
// code it is shown through; false for a pane that is no card or whose value
// line is empty.
bool CardValueLine(const DocumentPane& pane, std::string& line, std::string& code);

// The document's sheets a card's formula names ("Sales!B:B", "'My sheet'!A1"),
// the sheets the evaluation has to read for it.
std::vector<std::string> SheetsNamedIn(const DashboardDocument& document, const std::string& formula);

// A slider pane's position and bounds as the program's slider reads its
// settings: the bounds the server holds a sent value to and the page's
// slider moves over.
SliderSettings SliderOf(const DocumentPane& pane);

// The canvas a dashboard without a size of its own has in the window.
inline constexpr double kDefaultCanvasWidth = 1600.0;
inline constexpr double kDefaultCanvasHeight = 900.0;
// The scales a fitted dashboard is drawn at, at least and at most.
inline constexpr double kLeastFitScale = 0.05;
inline constexpr double kMostFitScale = 20.0;

// A combo's list as the page draws it: its items (at most kMaxComboItems,
// "cut" when there were more), the item it starts on, its check marks, and
// whether it lists its column's values.
std::string ComboListJson(const ::ComboList& list, bool cut);
// The same as the fields of an object being written.
void ComboListFields(class ModelWriter& writer, const ::ComboList& list, bool cut);

// The page's model: the panes with how each is shown ("card", "table",
// "picture", "widget", "placeholder", "unavailable", "named" for a pane the
// program shows by its sheet's name, "container") and the settings; a widget carries the value widgets (by pane name) gives it, and
// a combo its list (an auto list the items it shows until its column's are
// read, with "auto" set).
//
// Every pane carries its box, [x, y, w, h] in pixels of the dashboard, as the
// program lays its panes out (PaneLayout), and whether it is a leaf (a pane
// with children is only the room of them). The dashboard's own size
// ("canvas") is the document's, or the browser window's (windowWidth by
// windowHeight, as the page sends it) along a browser fit or where the
// document gives no number. "version" is the document's version.
std::string DashboardJson(const DashboardDocument& document, const std::string& group, const std::string& name,
                          const std::string& alias, const std::set<std::string>& assets,
                          const std::map<std::string, std::string>& widgets = {}, double windowWidth = 0,
                          double windowHeight = 0);

// What the page model says of a pane whatever a request asks: how it is
// shown, why it is not (for "placeholder" and "unavailable") and the
// picture's asset. The same for every request of one published version.
struct ShownPane {
    std::string show, reason, asset;
};
// Each pane's, in the document's order, in time linear in the panes.
std::vector<ShownPane> ShownPanes(const DashboardDocument& document, const std::string& alias,
                                  const std::string& group, const std::set<std::string>& assets);
// The page's model over the panes' shows made before.
std::string DashboardJson(const DashboardDocument& document, const std::string& group, const std::string& name,
                          const std::vector<ShownPane>& shown, const std::map<std::string, std::string>& widgets,
                          double windowWidth, double windowHeight);
// The dashboard's own size (the model's "canvas") for a browser window of
// windowWidth by windowHeight: all the window's size changes of the model.
std::pair<double, double> CanvasSize(const DashboardDocument& document, double windowWidth, double windowHeight);

} // namespace DataServer
