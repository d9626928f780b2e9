// Reading the published dashboard document over its bytes.
#include "dataserver/publish/DashboardDocument.h"

#include "data/records/CoreChartTypes.h"
#include "data/looks/FontMeasure.h"
#include "data/looks/FrameLook.h"
#include "data/looks/PaneLayout.h"
#include "data/records/TextFormatD.h"
#include "data/looks/WidgetRow.h"

#include "core/basics/StringLib.h"

#include "data/values/ByteStream.h"
#include "data/frames/ComboList.h"
#include "dataserver/publish/ModelWriter.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/publish/WidgetFilters.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace DataServer {

namespace {

constexpr int32_t kLive = 3, kCrossLink = 4, kOperation = 5;

std::string DocText(const ByteStream& s, const char* key)
{
    std::string v;
    s.GetString(key, v);
    return v;
}

void ReadDocumentPane(const ByteStream& s, DocumentPane& p)
{
    s.GetString("Name", p.name);
    s.GetString("WidthExp", p.widthExp);
    s.GetString("HeightExp", p.heightExp);
    s.GetString("Split", p.split);
    s.GetString("Type", p.type);
    s.GetString("Sheet", p.sheet);
    s.GetInt32("Color", p.color);
    s.GetInt32("FontColor", p.fontColor);
    s.GetInt32("OutlineColor", p.outlineColor);
    s.GetFloat("OutlineThickness", p.outlineThickness);
    s.GetFloat("Pad", p.pad);
    s.GetInt32("Parent", p.parent);
    s.GetString("Text", p.text);
    s.GetString("Equation", p.equation);
    s.GetString("Text2", p.text2);
    // A picture button's picture: the file name of the asset it shows.
    ByteStream content;
    std::vector<std::vector<std::string>> grid;
    if (!s.GetStream("Stream", content))
        return;
    if (p.type == "SpreadSheet")
        content.GetUInt8("Fit", p.areaFit);
    if (p.type == "DataFrame") {
        content.GetFloat("Zoom", p.frameZoom);
        content.GetBool("ShowRowLabel", p.frameRowLabels);
        content.GetBool("ShowTitle", p.frameShowTitle);
        content.GetString("Title", p.frameTitle);
        p.frameTitle.resize(std::min<size_t>(p.frameTitle.size(), 1024));
        ByteStream font;
        if (content.GetStream("TitleFont", font))
            p.frameTitleFont.FromByteStream(font);
        content.GetFloat("TitleAlignX", p.frameTitleAlignX);
    }
    if (p.type == "Widget") {
        content.GetString("Type", p.widgetType);
        content.GetString("Label", p.widgetLabel);
        content.GetString("Column", p.widgetColumn);
        float padding = p.widgetPadding;
        if (content.GetFloat("Padding", padding) && std::isfinite(padding))
            p.widgetPadding = padding;
        p.widgetColumn.resize(std::min<size_t>(p.widgetColumn.size(), 1024));
    }
    if (!content.GetStringVector2D("Grid", grid))
        return;
    if (!grid.empty() && grid[0].size() >= 2 && grid[0][0] == "Image") {
        const std::string& file = grid[0].size() >= 3 && !grid[0][2].empty() ? grid[0][2] : grid[0][1];
        p.picture = std::filesystem::path(file).filename().string();
        // The button follows its link only to a web address.
        const std::string url = grid.size() > 1 && grid[1].size() > 1 && grid[1][0] == "Link" ? grid[1][1] : "";
        if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
            p.link = url;
    }
    if (p.type == "Widget" && WebDrawsWidget(p.widgetType)) {
        // Bounded: the page is sent every row.
        grid.resize(std::min<size_t>(grid.size(), 1000));
        for (std::vector<std::string>& row : grid)
            for (std::string& cell : row)
                cell.resize(std::min<size_t>(cell.size(), 1024));
        p.widgetGrid = std::move(grid);
    }
}

void ReadDocumentFrame(const ByteStream& s, DocumentFrame& f)
{
    s.GetDouble("RowHeight", f.rowHeight);
    s.GetFloat("FontSize", f.fontSize);
    s.GetDoubleVector("ColumnWidths", f.columnWidths);
    std::vector<ByteStream> formats;
    if (s.GetStreamVector("ColFormat", formats))
        for (const ByteStream& c : formats) {
            f.codes.push_back(DocText(c, "Code"));
            f.displayNames.push_back(DocText(c, "DisplayName"));
        }
    ByteStream tf;
    if (s.GetStream("TF", tf)) {
        DocumentTableFormat& t = f.format;
        tf.GetFloat("HeaderHeight", t.headerHeight);
        tf.GetBool("ApplyFormat", t.applyFormat);
        tf.GetInt32("BkgdColor", t.bkgdColor);
        tf.GetInt32("TxtColor", t.txtColor);
        tf.GetBool("Bold", t.bold);
        tf.GetBool("Italic", t.italic);
        tf.GetBool("Underline", t.underline);
        tf.GetInt32("LMRAlign", t.lmrAlign);
        tf.GetBool("ShowHeadBorder", t.showHeadBorder);
        tf.GetBool("ShowDataframeBorder", t.showDataframeBorder);
        tf.GetInt32("BorderColor", t.borderColor);
        tf.GetFloat("BorderThickness", t.borderThickness);
    }
}

template <class D, class F>
void ReadChartRecords(const ByteStream& entry, std::vector<D>& series, F& format)
{
    std::vector<ByteStream> data;
    entry.GetStreamVector("CData", data);
    series.resize(std::min(data.size(), kMaxChartSeries));
    for (size_t i = 0; i < series.size(); ++i)
        series[i].FromByteStream(data[i]);
    ByteStream f;
    if (entry.GetStream("FData", f))
        format.FromByteStream(f);
}

// The records of a chart entry.
void ReadDocumentChart(const ByteStream& entry, DocumentChart& chart)
{
    entry.GetString("Type", chart.type);
    ByteStream details;
    if (entry.GetStream("Details", details))
        chart.details.FromByteStream(details);
    // Nothing in a document is trusted: a padding that is no number is none,
    // and one past the largest room a chart is laid out in is held there, so
    // that every plot's sides and lengths stay finite and within reach.
    LayoutOptions& layout = chart.details.Layout;
    for (float* padding : {&layout.LPadding, &layout.TPadding, &layout.RPadding, &layout.BPadding})
        *padding = std::isfinite(*padding) ? std::clamp(*padding, -kMaxChartRoom, kMaxChartRoom) : 0.0f;
    if (chart.type == "Bar")
        ReadChartRecords(entry, chart.bars, chart.barFormat);
    else if (chart.type == "Pie")
        ReadChartRecords(entry, chart.pies, chart.pieFormat);
    else if (chart.type == "LinePlot")
        ReadChartRecords(entry, chart.lines, chart.lineFormat);
    else if (chart.type == "ScatterPlot")
        ReadChartRecords(entry, chart.scatters, chart.scatterFormat);
    else if (chart.type == "ScatterPlot3D")
        ReadChartRecords(entry, chart.scatters, chart.scatter3DFormat);
    else if (chart.type == "BubblePlot")
        ReadChartRecords(entry, chart.bubbles, chart.bubbleFormat);
    else if (chart.type == "Venn")
        ReadChartRecords(entry, chart.venns, chart.vennFormat);
    else if (chart.type == "WordCloud")
        ReadChartRecords(entry, chart.words, chart.wordFormat);
    else if (chart.type == "Geo2D")
        ReadChartRecords(entry, chart.maps, chart.mapFormat);
}

// The area's bounds are kept only when they read as an area of cells.
void ReadDocumentArea(const ByteStream& entry, const std::string& sheet, DashboardDocument& document)
{
    document.worksheets.insert(sheet);
    DocumentArea area;
    std::vector<int64_t> bounds;
    entry.GetInt64Vector("SetArea", bounds);
    if (bounds.size() != 4 || bounds[0] < 0 || bounds[1] < 0 || bounds[2] < bounds[0] || bounds[3] < bounds[1])
        return;
    area.col0 = bounds[0];
    area.row0 = bounds[1];
    area.col1 = bounds[2];
    area.row1 = bounds[3];
    entry.GetFloat("FontSize", area.fontSize);
    entry.GetDoubleVector("RowHeights", area.rowHeights);
    entry.GetDoubleVector("ColumnWidths", area.columnWidths);
    entry.GetStringVector("DFList", area.dataSheets);
    document.areas[sheet] = std::move(area);
}

// The parse's kind of a function call.
constexpr int32_t kFormulaCall = 2;

// Whether a formula's text calls WIDGET: the name, in any case, not within
// a longer name and followed by its bracket. A text that only holds the word
// in quotes counts too: it is read as reading the widgets, never as not.
bool CallsWidget(const std::string& text)
{
    static const std::string name = "widget";
    for (size_t at = 0; at + name.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < name.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == name[i])
            ++i;
        if (i < name.size())
            continue;
        const bool startsName = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_' ||
                                             text[at - 1] == '.');
        size_t next = at + name.size();
        while (next < text.size() && text[next] == ' ')
            ++next;
        if (startsName && next < text.size() && text[next] == '(')
            return true;
    }
    return false;
}

struct GraphNode {
    std::string name, op;
    int32_t parent = -1, type = 0;
    std::vector<std::string> args;
};

// The graph's sheets and the operations below each, as the program's graph
// lists them: an operation belongs to the nearest sheet above it.
void ReadDocumentSources(const ByteStream& graph, std::map<std::string, DocumentSource>& sources)
{
    std::vector<ByteStream> streams;
    if (!graph.GetStreamVector("Nodes", streams))
        return;
    std::vector<GraphNode> nodes(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        streams[i].GetString("Name", nodes[i].name);
        streams[i].GetString("Op", nodes[i].op);
        streams[i].GetInt32("Parent", nodes[i].parent);
        streams[i].GetInt32("Type", nodes[i].type);
        streams[i].GetStringVector("Args", nodes[i].args);
    }
    const int32_t count = int32_t(nodes.size());
    for (int32_t i = 0; i < count; ++i) {
        if (nodes[size_t(i)].type != kOperation)
            continue;
        // Up to the owning sheet; a damaged graph's loops end at the count.
        int32_t at = nodes[size_t(i)].parent;
        for (int32_t steps = 0; at >= 0 && at < count && nodes[size_t(at)].type == kOperation && steps < count; ++steps)
            at = nodes[size_t(at)].parent;
        if (at < 0 || at >= count)
            continue;
        const GraphNode& owner = nodes[size_t(at)];
        if (owner.type != kLive && owner.type != kCrossLink)
            continue;
        DocumentSource& source = sources[owner.name];
        source.type = owner.type;
        const GraphNode& op = nodes[size_t(i)];
        if (op.op == "CONNECT") {
            if (!op.args.empty())
                source.alias = op.args[0];
            if (op.args.size() > 1)
                source.group = op.args[1];
        } else if (op.op == "SQL") {
            source.parts.insert(source.parts.end(), op.args.begin(), op.args.end());
        } else {
            source.pipeline = true;
            for (const std::string& argument : op.args)
                source.stepsCallWidget = source.stepsCallWidget || CallsWidget(argument);
        }
    }
    for (const GraphNode& n : nodes)
        if ((n.type == kLive || n.type == kCrossLink) && !sources.count(n.name))
            sources[n.name].type = n.type;
    // The sheet a sheet's rows come from: the nearest sheet above it.
    for (int32_t i = 0; i < count; ++i) {
        const GraphNode& n = nodes[size_t(i)];
        if (n.type != kLive && n.type != kCrossLink)
            continue;
        int32_t at = n.parent;
        for (int32_t steps = 0; at >= 0 && at < count && nodes[size_t(at)].type == kOperation && steps < count; ++steps)
            at = nodes[size_t(at)].parent;
        if (at >= 0 && at < count && (nodes[size_t(at)].type == kLive || nodes[size_t(at)].type == kCrossLink))
            sources[n.name].feed = nodes[size_t(at)].name;
    }
}

// The formula cells of the recalculation graph, from the parse each keeps.
void ReadFormulaCells(const ByteStream& dag, std::vector<DocumentFormulaCell>& cells)
{
    std::vector<ByteStream> nodes;
    dag.GetStreamVector("DAG", nodes);
    for (const ByteStream& node : nodes) {
        DocumentFormulaCell cell;
        std::vector<std::string> tokens;
        std::vector<int32_t> kinds;
        if (!node.GetString("Sheet", cell.sheet) || !node.GetInt64("Col", cell.col) || !node.GetInt64("Row", cell.row) ||
            cell.col < 0 || cell.row < 0 || !node.GetStringVector("P_Values", tokens))
            continue;
        node.GetInt32Vector("P_Types", kinds);
        for (size_t t = 0; t < tokens.size() && t < kinds.size(); ++t)
            cell.callsWidget = cell.callsWidget || (kinds[t] == kFormulaCall && CallsWidget(tokens[t] + "("));
        node.GetStringVector("P_ParsedRanges", cell.references);
        std::erase(cell.references, std::string());
        cells.push_back(std::move(cell));
    }
}

const std::set<std::string> kChartTypes = {"Line", "Bar", "Pie", "Scatter", "ScatterPlot3D", "Bubble", "Geo2D", "Venn",
                                           "WordCloud"};
// Panes the program's dashboard shows by their sheet's name alone.
const std::set<std::string> kEngineTypes = {"Geo3D", "Quant", "Cohort", "Graph", "Radar", "Histogram", "Terminal",
                                            "TextSearch", "DateSearch", "Search", "NoteBook"};

} // namespace

bool WebDrawsWidget(const std::string& type)
{
    static const std::set<std::string> kinds = {"Slider", "Slider - Integer", "Date Presets", "Combo - Set Filters",
                                                "Combo - Value Ranges", "Combo - Auto Filter",
                                                "Checkbox Combo - Auto Filter", "Combo - Column Switcher",
                                                "Date Range", "Date & Time Range", "Text - Search Box"};
    return kinds.count(type) > 0;
}

bool WidgetGivesValue(const std::string& type)
{
    return type == "Slider" || type == "Slider - Integer" || (IsComboType(type) && type != "Checkbox Combo - Auto Filter");
}

SliderSettings SliderOf(const DocumentPane& pane)
{
    const auto cell = [&](size_t row) -> const std::string* {
        return row < pane.widgetGrid.size() && !pane.widgetGrid[row].empty() ? &pane.widgetGrid[row][0] : nullptr;
    };
    return ReadSliderSettings(cell(1), cell(2), cell(3));
}

void ComboListFields(ModelWriter& w, const ComboList& list, bool cut)
{
    const size_t count = std::min(list.Items.size(), kMaxComboItems);
    cut = cut || count < list.Items.size();
    std::vector<std::string> items(list.Items.begin(), list.Items.begin() + std::ptrdiff_t(count));
    // An auto list's "All" stays the last item when the values are cut.
    if (count < list.Items.size() && !list.Checkboxes && !list.Items.empty() &&
        list.Selected == int32_t(list.Items.size()) - 1)
        items.push_back(list.Items.back());
    w.Field("items", items);
    w.Field("selected", list.Selected >= int32_t(count) ? int32_t(count) : list.Selected);
    w.Key("checks").BeginArray();
    for (size_t i = 0; list.Checkboxes && i < count; ++i)
        w.Int(i < list.Checks.size() && list.Checks[i] ? 1 : 0);
    w.EndArray();
    w.Field("auto", list.AutoList);
    w.Field("checkboxes", list.Checkboxes);
    w.Field("cut", cut);
}

std::string ComboListJson(const ComboList& list, bool cut)
{
    ModelWriter w;
    ComboListFields(w, list, cut);
    return w.Text();
}

std::map<std::string, std::string> WidgetDefaults(const DashboardDocument& document)
{
    std::map<std::string, std::string> out;
    for (const DocumentPane& p : document.panes) {
        if (p.type != "Widget" || !WebDrawsWidget(p.widgetType) || !WidgetGivesValue(p.widgetType))
            continue;
        if (p.widgetType == "Slider" || p.widgetType == "Slider - Integer") {
            out[p.name] = SliderFormulaText(SliderOf(p).position, p.widgetType == "Slider - Integer");
            continue;
        }
        // A drawn combo gives its selected item; an auto list starts on "All"
        // whatever its column holds.
        std::vector<std::vector<std::string>> grid = p.widgetGrid;
        const ComboList list = MakeComboList(p.widgetType, p.widgetColumn, grid, nullptr);
        if (list.Selected >= 0 && size_t(list.Selected) < list.Items.size())
            out[p.name] = list.Items[size_t(list.Selected)];
    }
    return out;
}

std::string DocumentVersion(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Never expected to fail; a version of its length and hash still tells
    // two versions apart.
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr))
        return std::to_string(bytes.size()) + "-" + std::to_string(std::hash<std::string>()(bytes));
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

bool ReadDashboardDocument(const std::string& bytes, DashboardDocument& document, std::string& error)
{
    document = DashboardDocument();
    document.version = DocumentVersion(bytes);
    ByteStream root(true);
    if (bytes.empty() || !root.LoadStream(bytes.data(), bytes.size())) {
        error = "The dashboard does not read";
        return false;
    }
    root.GetString("Tab", document.tab);
    ByteStream data;
    if (!root.GetStream("Data", data)) {
        error = "The dashboard holds no layout";
        return false;
    }
    std::vector<ByteStream> panes;
    data.GetStreamVector("Panes", panes);
    if (panes.empty()) {
        error = "The dashboard holds no layout";
        return false;
    }
    document.panes.resize(panes.size());
    for (size_t i = 0; i < panes.size(); ++i) {
        ReadDocumentPane(panes[i], document.panes[i]);
        const int32_t parent = document.panes[i].parent;
        if (i == 0 ? parent != -1 : parent < 0 || size_t(parent) >= i) {
            error = "The dashboard's panes do not form a tree";
            document.panes.clear();
            return false;
        }
    }
    data.GetInt32Vector("BkgdColor", document.bkgdColor);
    data.GetInt32("BkgdMode", document.bkgdMode);
    data.GetBool("HasBorder", document.hasBorder);
    data.GetInt32("BorderColor", document.borderColor);
    data.GetFloat("BorderSize", document.borderSize);
    data.GetBool("BrowserFitW", document.browserFitW);
    data.GetBool("BrowserFitH", document.browserFitH);
    data.GetBool("PaneStretch", document.paneStretch);

    ByteStream sheets;
    if (root.GetStream("Sheets", sheets)) {
        for (uint64_t i = 0; i < sheets.GetRecordCount(); ++i) {
            const std::string key(sheets.GetRecordKey(i));
            ByteStream entry;
            if (!sheets.GetStream(key, entry))
                continue;
            if (entry.GetRecord("SetArea"))
                ReadDocumentArea(entry, key, document);
            else if (entry.GetRecord("TF") || entry.GetRecord("ColFormat"))
                ReadDocumentFrame(entry, document.frames[key]);
            else if (entry.GetStringVector("NumFormat", document.numFormats[key]))
                continue;
            else {
                document.numFormats.erase(key);
                document.charts.insert(key);
                ReadDocumentChart(entry, document.chartRecords[key]);
            }
        }
    }
    document.recalculation = root.GetRecord("DAG") != nullptr;
    if (ByteStream dag; root.GetStream("DAG", dag))
        ReadFormulaCells(dag, document.formulaCells);
    ByteStream graph;
    if (root.GetStream("Graph", graph))
        ReadDocumentSources(graph, document.sources);
    document.widgetMoves = MovedByWidgets(document);
    return true;
}

std::string LiveStatement(const DashboardDocument& document, const std::string& sheet, const std::string& alias,
                          const std::string& group, std::string& why)
{
    const auto it = document.sources.find(sheet);
    if (it == document.sources.end()) {
        why = "The rows of " + sheet + " are not on the server";
        return {};
    }
    const DocumentSource& s = it->second;
    if (s.type != kLive || s.pipeline) {
        // The server's evaluator works a pipeline's rows out; this is asked
        // only where no evaluator is installed.
        why = "The rows of " + sheet + " are worked out by its pipeline, and this server evaluates no pipelines";
        return {};
    }
    if (s.alias != alias || s.group != group) {
        why = "The rows of " + sheet + " come from another database";
        return {};
    }
    std::string statement;
    for (const std::string& part : s.parts)
        statement += (statement.empty() ? "" : " ") + part;
    if (statement.empty())
        why = sheet + " has no statement";
    return statement;
}

bool CardValueLine(const DocumentPane& pane, std::string& line, std::string& code)
{
    line.clear();
    code.clear();
    if (pane.type != "Text" && pane.type != "Calc")
        return false;
    const std::vector<std::string> parts = SLib::STR_SplitByDelimiter(pane.equation, '\x13');
    if (parts.empty() || parts[0].empty())
        return false;
    line = parts[0];
    if (parts.size() >= 3)
        code = parts[2];
    return true;
}

std::vector<std::string> SheetsNamedIn(const DashboardDocument& document, const std::string& formula)
{
    std::set<std::string> names;
    for (const auto& [sheet, source] : document.sources)
        names.insert(sheet);
    for (const auto& [sheet, frame] : document.frames)
        names.insert(sheet);
    std::vector<std::string> out;
    for (const std::string& sheet : names) {
        for (const std::string& reference : {sheet + "!", "'" + sheet + "'!"}) {
            size_t at = formula.find(reference);
            // The name stands alone: not the end of a longer name.
            while (at != std::string::npos && at > 0 && reference[0] != '\'' &&
                   (std::isalnum(static_cast<unsigned char>(formula[at - 1])) || formula[at - 1] == '_'))
                at = formula.find(reference, at + 1);
            if (at != std::string::npos) {
                out.push_back(sheet);
                break;
            }
        }
    }
    return out;
}

namespace {

// How the page shows pane i: "container", "card", "table", "area",
// "chart", "widget", "picture", "named", "placeholder" or "unavailable",
// with the reason for the last two and the picture's asset.
std::string PaneShow(const DashboardDocument& d, size_t i, bool hasChildren, const std::string& alias,
                     const std::string& group, const std::set<std::string>& assets, std::string& reason,
                     std::string& asset)
{
    const DocumentPane& p = d.panes[i];
    if (p.type == "Widget" && !p.picture.empty() && assets.count(p.picture)) {
        asset = p.picture;
        return "picture";
    }
    if (p.type == "Widget" && WebDrawsWidget(p.widgetType))
        return "widget";
    if (hasChildren || (p.type.empty() && p.sheet.empty()))
        return "container";
    if (p.type == "Text" || p.type == "Calc")
        return "card";
    if (p.type == "DataFrame") {
        if (!d.frames.count(p.sheet)) {
            reason = "The sheet " + p.sheet + " is not part of the published dashboard";
            return "unavailable";
        }
        if (d.sources.count(p.sheet) && d.sources.at(p.sheet).pipeline)
            return "table"; // its rows are the evaluation's
        return LiveStatement(d, p.sheet, alias, group, reason).empty() ? "placeholder" : "table";
    }
    if (p.type == "SpreadSheet" && d.areas.count(p.sheet))
        return "area";
    if (kChartTypes.count(p.type) || p.type == "SpreadSheet") {
        const bool defined = p.type == "SpreadSheet" ? d.worksheets.count(p.sheet) > 0 : d.charts.count(p.sheet) > 0;
        const auto records = d.chartRecords.find(p.sheet);
        if (defined && records != d.chartRecords.end() && WebDrawsChart(records->second.type))
            return "chart";
        if (!defined) {
            reason = "Not available on the web";
            return "unavailable";
        }
        if (p.type == "SpreadSheet") {
            reason = "The area the worksheet " + p.sheet + " shows does not read";
            return "placeholder";
        }
        const std::string type = records != d.chartRecords.end() ? records->second.type : std::string();
        reason = type.empty() ? "The published dashboard holds no records of the chart " + p.sheet
                              : "Charts of this kind (" + type + ") are not drawn on the web";
        return "placeholder";
    }
    if (p.type == "Widget") {
        reason = !p.picture.empty() ? "The picture " + p.picture + " is not on the server"
                                    : "Widgets of this kind (" + p.widgetType + ") are not drawn on the web";
        return "placeholder";
    }
    // The program's dashboard draws no preview of these panes: it names
    // their sheet.
    if (kEngineTypes.count(p.type))
        return "named";
    reason = "Not available on the web";
    return "unavailable";
}

// A widget as the page draws it: its kind, label and grid, the value the
// session gives it, a combo's list, and a date range's two ends as the
// program shows them, empty ones as today (or now), in the form the
// browser's date fields take. The panes its value moves, which the page
// marks the moment a value leaves and draws again together once it is kept.
void WidgetModel(ModelWriter& w, const DocumentPane& p, const PaneLayout::Pane& box,
                 const std::map<std::string, std::string>& widgets, const std::vector<size_t>& moves)
{
    w.Key("widget").BeginObject();
    w.Field("kind", p.widgetType);
    w.Field("label", p.widgetLabel);
    w.Key("grid").BeginArray();
    for (const std::vector<std::string>& row : p.widgetGrid)
        w.Texts(row);
    w.EndArray();
    const auto value = widgets.find(p.name);
    if (value == widgets.end())
        w.Key("value").Null();
    else
        w.Field("value", value->second);
    // A slider's bounds as the server holds a sent value to them.
    if (p.widgetType == "Slider" || p.widgetType == "Slider - Integer") {
        const SliderSettings slider = SliderOf(p);
        w.Field("least", double(slider.least));
        w.Field("greatest", double(slider.greatest));
    }
    if (IsComboType(p.widgetType)) {
        std::vector<std::vector<std::string>> grid = p.widgetGrid;
        const ComboList list = MakeComboList(p.widgetType, p.widgetColumn, grid, nullptr);
        w.Key("combo").BeginObject();
        ComboListFields(w, list, false);
        w.EndObject();
    }
    if (p.widgetType == "Date Range" || p.widgetType == "Date & Time Range") {
        const bool withTime = p.widgetType == "Date & Time Range";
        std::vector<std::string> ends, shown;
        for (size_t r = 0; r < 2; ++r) {
            const bool given = r < p.widgetGrid.size() && !p.widgetGrid[r].empty() && !p.widgetGrid[r][0].empty();
            const std::string end = given ? p.widgetGrid[r][0] : withTime ? "=NOW()" : "=TODAY()";
            ends.push_back(DateFieldText(end, withTime));
            shown.push_back(DateShownText(end, withTime));
        }
        w.Field("dates", ends);
        // What the fields show, as the program writes the ends: the
        // session's when it gave the widget a value.
        w.Field("shown", value == widgets.end() ? shown : DateRangeTexts(p.widgetType, value->second));
    }
    // Where the label and the control stand in the pane, as the window's
    // widget lays them out at the dashboard's own scale.
    const WidgetRow row = WidgetRowIn(float(box.w), float(box.h), p.widgetPadding, 1.0f);
    w.Key("row").BeginObject();
    w.Field("padX", row.padX);
    w.Field("rowTop", row.top);
    w.Field("rowHeight", row.height);
    w.Field("gap", row.gap);
    w.Field("fontSize", row.fontEm);
    w.EndObject();
    // A search box's text and its magnifier as the window's box places them.
    if (p.widgetType == "Text - Search Box") {
        const SearchBoxParts parts = SearchBoxIn(1.0f);
        w.Key("search").BeginObject();
        w.Field("textInset", parts.textInset);
        w.Field("iconBox", parts.iconBox);
        w.Field("iconLeft", parts.iconLeft);
        w.Field("iconTop", parts.iconTop);
        w.Field("iconSize", parts.iconSize);
        w.EndObject();
    }
    w.Key("moves").BeginArray();
    for (size_t i : moves)
        w.Int(i);
    w.EndArray();
    w.EndObject();
}

// A card's lines as the page draws them, each in its style as the
// program's card reads it: its text, its font (size points make as many
// pixels of line height, an em of the program's face's share of 4/3 of
// that) and its colours, the text in the pane's font colour where the line
// keeps the default black. Every line stands where the first line's
// alignment puts it, the first line's gap apart, even when the first has no
// text; a line without text is not drawn.
void CardModel(ModelWriter& w, const DocumentPane& p)
{
    const std::string* sources[3] = {&p.text, &p.equation, &p.text2};
    std::vector<std::string> texts(3);
    std::vector<TextFormatD> styles(3);
    for (size_t k = 0; k < 3; ++k) {
        const std::vector<std::string> parts = SLib::STR_SplitByDelimiter(*sources[k], '\x13');
        if (parts.empty())
            continue;
        texts[k] = parts[0];
        if (parts.size() >= 2)
            styles[k].ReadStyle(parts[1]);
    }
    const TextFormatD& first = styles[0];
    w.Key("card").BeginObject();
    w.Field("align", first.AlignX > 0.8f ? "right" : first.AlignX >= 0.2f ? "center" : "left");
    w.Key("lines").BeginArray();
    int shown = 0;
    for (size_t k = 0; k < 3; ++k) {
        if (texts[k].empty())
            continue;
        const TextFormatD& f = styles[k];
        w.BeginObject();
        w.Field("line", k);
        w.Field("text", texts[k]);
        w.Field("fontSize", f.Size * 4.0f / 3.0f * kProgramFontEmPerLine);
        w.Field("lineHeight", f.Size);
        w.Field("bold", f.Bold);
        w.Field("italic", f.Italic);
        w.Field("underline", f.Underline);
        w.ColorField("color", p.fontColor >= 0 && f.TextColor == 0 ? p.fontColor : f.TextColor);
        w.ColorField("background", f.Color == 0xFFFFFF ? -1 : f.Color);
        w.Field("gap", shown++ > 0 ? first.Spacing : 0.0f);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// A table pane's frame: its rows' height, its font, its columns' widths, its
// title and its look (the columns' shown names come with its rows), in the
// dashboard's pixels as the window's preview of the pane lays them out at
// the pane's zoom.
void FrameModel(ModelWriter& w, const DocumentFrame& f, const DocumentPane& p)
{
    const DocumentTableFormat& t = f.format;
    const float zoom = FrameLook::Zoom(p.frameZoom);
    const float scale = FrameLook::Scale(zoom);
    const FontMeasure& font = FontMeasure::Default();
    w.Key("frame").BeginObject();
    w.Key("scale").Measure(scale);
    // The published sheet's columns are not known here: a sheet of images
    // keeps its stored row height.
    w.Key("rowHeight").Measure(FrameLook::RowHeight(f.rowHeight, false, scale));
    w.Key("headerHeight").Measure(FrameLook::HeaderHeight(t.headerHeight, scale));
    w.Key("fontSize").Measure(font.EmSize(FrameLook::CellFontSize(zoom)));
    w.Field("rowLabels", p.frameRowLabels);
    w.Key("widths").BeginArray();
    for (const double width : FrameLook::ColumnWidths(f.columnWidths, f.columnWidths.size(), scale))
        w.Measure(width);
    w.EndArray();
    if (p.frameShowTitle) {
        const FontOptions& title = p.frameTitleFont;
        const float size = FrameLook::FontSize(title.Size, zoom);
        w.Key("title").BeginObject();
        w.Field("text", p.frameTitle.empty() ? p.sheet : p.frameTitle);
        w.Key("height").Measure(FrameLook::TitleHeight(size));
        w.Key("fontSize").Measure(font.EmSize(size));
        w.Field("bold", title.Bold);
        w.Field("italic", title.Italic);
        w.ColorField("color", title.Color);
        w.Key("align").Measure(std::clamp(std::isfinite(p.frameTitleAlignX) ? p.frameTitleAlignX : 0.0f, 0.0f, 1.0f));
        w.EndObject();
    }
    w.Key("format").BeginObject();
    w.Field("apply", t.applyFormat);
    w.ColorField("background", t.bkgdColor);
    w.ColorField("color", t.txtColor);
    w.Field("bold", t.bold);
    w.Field("italic", t.italic);
    w.Field("underline", t.underline);
    w.Field("align", t.lmrAlign);
    w.Field("headBorder", t.showHeadBorder);
    w.Field("tableBorder", t.showDataframeBorder);
    w.ColorField("borderColor", t.borderColor);
    w.Key("borderThickness").Measure(t.borderThickness);
    w.EndObject();
    w.EndObject();
}

// Where a table's or a worksheet area's view stands in its pane's box, as
// the window lays the view out in its pane: inside the pane's padding and,
// when the dashboard's contents do not stretch, in the shape of the view's
// own size, which for these views is a chart layout's first size. The box
// is taken inside the border the page draws around each pane.
void ContentModel(ModelWriter& w, const DashboardDocument& d, const DocumentPane& p, const PaneLayout::Pane& box)
{
    const double edge = d.hasBorder && d.borderSize > 0 ? 2.0 * d.borderSize : 0.0;
    const auto inside = [&](double side) { return float(std::max(0.0, side - edge)); };
    const LayoutOptions view;
    const PaneLayout::Box room =
        PaneLayout::InnerRoom({0.0f, 0.0f, inside(box.w), inside(box.h)}, p.pad, d.paneStretch, view.Width, view.Height);
    w.Key("content").BeginArray();
    for (const float v : {room.x, room.y, room.w, room.h})
        w.Float(v);
    w.EndArray();
}

// The panes placed as the program places them, over the dashboard's size
// (width by height, set here).
std::vector<PaneLayout::Pane> LaidPanes(const DashboardDocument& d, double windowWidth, double windowHeight,
                                        double& width, double& height)
{
    std::vector<PaneLayout::Pane> laid;
    laid.reserve(d.panes.size());
    for (const DocumentPane& p : d.panes)
        laid.push_back({p.widthExp, p.heightExp, p.split, p.parent, {}, 0, 0, 0, 0, -1, 0});
    width = height = 0;
    if (laid.empty())
        return laid;
    const std::pair<double, double> canvas = CanvasSize(d, windowWidth, windowHeight);
    width = canvas.first;
    height = canvas.second;
    laid[0].w = width;
    laid[0].h = height;
    PaneLayout::LinkChildren(laid);
    std::vector<PaneLayout::Segment> borders;
    PaneLayout::LayOut(laid, 0, 1, borders);
    return laid;
}

// How much a dashboard fitted to the browser's window is drawn larger (or
// smaller) than its own size, as the window's dashboard is zoomed to fit
// its pane: the fitted sides' shares of the dashboard's own (the window's
// default canvas for a side without a size of its own), the smaller of
// the two when both sides fit; 1 for a dashboard that does not fit.
double FitScale(const DashboardDocument& d, double width, double height)
{
    if (d.panes.empty() || (!d.browserFitW && !d.browserFitH))
        return 1.0;
    const auto own = [](const std::string& text, double fallback) {
        const bool number = SLib::STR_IsNum(text) && text.find('%') == std::string::npos;
        const double v = number ? std::strtod(text.c_str(), nullptr) : 0;
        return v > 0 && std::isfinite(v) ? v : fallback;
    };
    const double byWidth = width / own(d.panes[0].widthExp, kDefaultCanvasWidth);
    const double byHeight = height / own(d.panes[0].heightExp, kDefaultCanvasHeight);
    const double scale = d.browserFitW && d.browserFitH ? std::min(byWidth, byHeight) : d.browserFitW ? byWidth : byHeight;
    return scale > 0 && std::isfinite(scale) ? std::clamp(scale, kLeastFitScale, kMostFitScale) : 1.0;
}

} // namespace

std::pair<double, double> CanvasSize(const DashboardDocument& d, double windowWidth, double windowHeight)
{
    if (d.panes.empty())
        return {0.0, 0.0};
    const auto side = [](const std::string& text, bool fit, double window) {
        const bool number = SLib::STR_IsNum(text) && text.find('%') == std::string::npos;
        const double own = number ? std::strtod(text.c_str(), nullptr) : 0;
        const double chosen = fit || own <= 0 ? window : own;
        return chosen > 0 && std::isfinite(chosen) ? std::min(chosen, 1.0e6) : 1000.0;
    };
    return {side(d.panes[0].widthExp, d.browserFitW, windowWidth), side(d.panes[0].heightExp, d.browserFitH, windowHeight)};
}

std::vector<ShownPane> ShownPanes(const DashboardDocument& d, const std::string& alias, const std::string& group,
                                  const std::set<std::string>& assets)
{
    // Which panes hold others, in one pass: a pane's parent comes before it.
    std::vector<bool> parents(d.panes.size(), false);
    for (const DocumentPane& p : d.panes)
        if (p.parent >= 0 && size_t(p.parent) < parents.size())
            parents[size_t(p.parent)] = true;
    std::vector<ShownPane> shown(d.panes.size());
    for (size_t i = 0; i < d.panes.size(); ++i)
        shown[i].show = PaneShow(d, i, parents[i], alias, group, assets, shown[i].reason, shown[i].asset);
    return shown;
}

std::string DashboardJson(const DashboardDocument& d, const std::string& group, const std::string& name,
                          const std::string& alias, const std::set<std::string>& assets,
                          const std::map<std::string, std::string>& widgets, double windowWidth, double windowHeight)
{
    return DashboardJson(d, group, name, ShownPanes(d, alias, group, assets), widgets, windowWidth, windowHeight);
}

std::string DashboardJson(const DashboardDocument& d, const std::string& group, const std::string& name,
                          const std::vector<ShownPane>& shown, const std::map<std::string, std::string>& widgets,
                          double windowWidth, double windowHeight)
{
    double width = 0, height = 0;
    std::vector<PaneLayout::Pane> laid = LaidPanes(d, windowWidth, windowHeight, width, height);
    const double scale = FitScale(d, width, height);
    // A fitted dashboard is laid out in its own units over the window (its
    // panes of a fixed size as large against the rest as in the window's
    // dashboard) and drawn at the scale.
    if (scale != 1.0) {
        laid = LaidPanes(d, windowWidth / scale, windowHeight / scale, width, height);
        width *= scale;
        height *= scale;
    }
    ModelWriter w;
    w.Field("group", group);
    w.Field("name", name);
    w.Field("version", d.version);
    w.Field("canvas", std::vector<double>{width, height});
    w.ColorField("background", d.bkgdColor.empty() ? 0xFFFFFF : d.bkgdColor[0]);
    w.Field("hasBorder", d.hasBorder);
    w.ColorField("borderColor", d.borderColor);
    w.Key("borderSize").Measure(d.borderSize);
    w.Field("fitWidth", d.browserFitW);
    w.Field("fitHeight", d.browserFitH);
    // Each pane's contents are laid out in the dashboard's own units (a
    // box divided by the scale) and drawn at this scale, as the window
    // draws its dashboard zoomed.
    w.Field("scale", scale);
    w.Key("panes").BeginArray();
    for (size_t i = 0; i < d.panes.size() && i < shown.size(); ++i) {
        const DocumentPane& p = d.panes[i];
        const std::string& show = shown[i].show;
        w.BeginObject();
        w.Field("index", i);
        w.Field("name", p.name);
        w.Field("split", p.split);
        w.Field("type", p.type);
        w.Field("sheet", p.sheet);
        w.ColorField("color", p.color);
        w.ColorField("fontColor", p.fontColor);
        w.ColorField("outlineColor", p.outlineColor);
        w.Key("outlineThickness").Measure(p.outlineThickness);
        w.Field("show", show);
        w.Field("reason", shown[i].reason);
        w.Field("asset", shown[i].asset);
        w.Field("link", show == "picture" ? p.link : std::string());
        if (show == "area")
            w.Field("fit", p.areaFit <= 2 ? p.areaFit : 0);
        // Its box on the page; the room its contents are laid out in is
        // that box in the dashboard's own units.
        const PaneLayout::Pane& box = laid[i];
        w.Field("box", std::vector<double>{box.x * scale, box.y * scale, box.w * scale, box.h * scale});
        w.Field("leaf", box.children.empty());
        if (show == "widget")
            WidgetModel(w, p, box, widgets, PanesTheWidgetMoves(d, p));
        if (show == "card")
            CardModel(w, p);
        if (show == "table")
            FrameModel(w, d.frames.at(p.sheet), p);
        if (show == "table" || show == "area")
            ContentModel(w, d, p, box);
        w.EndObject();
    }
    w.EndArray();
    return w.Text();
}

} // namespace DataServer
