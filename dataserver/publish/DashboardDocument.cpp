// Reading the published dashboard document over its bytes.
#include "dataserver/publish/DashboardDocument.h"

#include "data/looks/PaneLayout.h"

#include "core/basics/StringLib.h"

#include "data/values/ByteStream.h"
#include "data/frames/ComboList.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/publish/WidgetFilters.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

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
    if (p.type == "Widget") {
        content.GetString("Type", p.widgetType);
        content.GetString("Label", p.widgetLabel);
        content.GetString("Column", p.widgetColumn);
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

void ReadDocumentFrame(const ByteStream& entry, DocumentFrame& frame)
{
    entry.GetDouble("RowHeight", frame.rowHeight);
    entry.GetFloat("FontSize", frame.fontSize);
    entry.GetDoubleVector("ColumnWidths", frame.columnWidths);
    std::vector<ByteStream> formats;
    if (entry.GetStreamVector("ColFormat", formats))
        for (const ByteStream& column : formats) {
            frame.codes.push_back(DocText(column, "Code"));
            frame.displayNames.push_back(DocText(column, "DisplayName"));
        }
    ByteStream tf;
    if (entry.GetStream("TF", tf)) {
        DocumentTableFormat& tableFormat = frame.format;
        tf.GetFloat("HeaderHeight", tableFormat.headerHeight);
        tf.GetBool("ApplyFormat", tableFormat.applyFormat);
        tf.GetInt32("BkgdColor", tableFormat.bkgdColor);
        tf.GetInt32("TxtColor", tableFormat.txtColor);
        tf.GetBool("Bold", tableFormat.bold);
        tf.GetBool("Italic", tableFormat.italic);
        tf.GetBool("Underline", tableFormat.underline);
        tf.GetInt32("LMRAlign", tableFormat.lmrAlign);
        tf.GetBool("ShowHeadBorder", tableFormat.showHeadBorder);
        tf.GetBool("ShowDataframeBorder", tableFormat.showDataframeBorder);
        tf.GetInt32("BorderColor", tableFormat.borderColor);
        tf.GetFloat("BorderThickness", tableFormat.borderThickness);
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

// The records of a chart entry. The legacy axis bounds of the details are
// kept between reads in one place, so reads take turns.
void ReadDocumentChart(const ByteStream& entry, DocumentChart& chart)
{
    static std::mutex detailsLock;
    entry.GetString("Type", chart.type);
    ByteStream details;
    if (entry.GetStream("Details", details)) {
        std::lock_guard<std::mutex> lock(detailsLock);
        chart.details.FromByteStream(details);
    }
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
        }
    }
    for (const GraphNode& n : nodes)
        if ((n.type == kLive || n.type == kCrossLink) && !sources.count(n.name))
            sources[n.name].type = n.type;
}

std::string JsonNumber(double v)
{
    if (!(v == v) || v > 1e15 || v < -1e15)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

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

std::string ComboListJson(const ComboList& list, bool cut)
{
    const size_t count = std::min(list.Items.size(), kMaxComboItems);
    cut = cut || count < list.Items.size();
    std::string items, checks;
    for (size_t i = 0; i < count; ++i) {
        items += (i ? "," : "") + JsonString(list.Items[i]);
        if (list.Checkboxes)
            checks += std::string(i ? "," : "") + (i < list.Checks.size() && list.Checks[i] ? "1" : "0");
    }
    // An auto list's "All" stays the last item when the values are cut.
    if (count < list.Items.size() && !list.Checkboxes && !list.Items.empty() &&
        list.Selected == int32_t(list.Items.size()) - 1)
        items += "," + JsonString(list.Items.back());
    const int32_t selected = list.Selected >= int32_t(count) ? int32_t(count) : list.Selected;
    return "{\"items\":[" + items + "],\"selected\":" + std::to_string(selected) + ",\"checks\":[" + checks +
           "],\"auto\":" + JsonBool(list.AutoList) + ",\"checkboxes\":" + JsonBool(list.Checkboxes) +
           ",\"cut\":" + JsonBool(cut) + "}";
}

std::map<std::string, std::string> WidgetDefaults(const DashboardDocument& document)
{
    std::map<std::string, std::string> out;
    for (const DocumentPane& pane : document.panes) {
        if (pane.type != "Widget" || !WebDrawsWidget(pane.widgetType) || !WidgetGivesValue(pane.widgetType))
            continue;
        if (pane.widgetType == "Slider" || pane.widgetType == "Slider - Integer") {
            const std::string position =
                pane.widgetGrid.size() > 1 && !pane.widgetGrid[1].empty() ? pane.widgetGrid[1][0] : std::string();
            const double value = SLib::STR_IsNum(position) ? double(std::strtof(position.c_str(), nullptr)) : 50.0;
            out[pane.name] = pane.widgetType == "Slider - Integer" ? SLib::STR_FromNum(long(std::trunc(value)))
                                                             : SLib::STR_FromNum(value);
            continue;
        }
        // A drawn combo gives its selected item; an auto list starts on "All"
        // whatever its column holds.
        std::vector<std::vector<std::string>> grid = pane.widgetGrid;
        const ComboList list = MakeComboList(pane.widgetType, pane.widgetColumn, grid, nullptr);
        if (list.Selected >= 0 && size_t(list.Selected) < list.Items.size())
            out[pane.name] = list.Items[size_t(list.Selected)];
    }
    return out;
}

std::string JsonColor(int32_t c)
{
    if (c < 0)
        return "null";
    char text[16];
    std::snprintf(text, sizeof text, "\"#%06x\"", unsigned(c) & 0xFFFFFFu);
    return text;
}

std::string JsonValue(double v)
{
    if (!std::isfinite(v))
        return "null";
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string("null");
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break; // never closes a script element
        default:
            if (c < 0x20 || c == 0x7F) {
                char e[8];
                std::snprintf(e, sizeof e, "\\u%04x", c);
                out += e;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

bool ReadDashboardDocument(const std::string& bytes, DashboardDocument& document, std::string& error)
{
    document = DashboardDocument();
    ByteStream root(true);
    if (bytes.empty() || !root.LoadStream(bytes.data(), bytes.size())) {
        error = "The stored dashboard does not read";
        return false;
    }
    root.GetString("Tab", document.tab);
    ByteStream data;
    if (!root.GetStream("Data", data)) {
        error = "The stored dashboard holds no layout";
        return false;
    }
    std::vector<ByteStream> panes;
    data.GetStreamVector("Panes", panes);
    document.panes.resize(panes.size());
    for (size_t i = 0; i < panes.size(); ++i) {
        ReadDocumentPane(panes[i], document.panes[i]);
        const int32_t parent = document.panes[i].parent;
        if (i == 0 ? parent != -1 : parent < 0 || size_t(parent) >= i) {
            error = "The stored dashboard's panes do not form a tree";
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
    ByteStream graph;
    if (root.GetStream("Graph", graph))
        ReadDocumentSources(graph, document.sources);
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
    const DocumentSource& source = it->second;
    if (source.type != kLive || source.pipeline) {
        // The server's evaluator works a pipeline's rows out; this is asked
        // only where no evaluator is installed.
        why = "The rows of " + sheet + " are worked out by its pipeline, and this server evaluates no pipelines";
        return {};
    }
    if (source.alias != alias || source.group != group) {
        why = "The rows of " + sheet + " come from another database";
        return {};
    }
    std::string statement;
    for (const std::string& part : source.parts)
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

std::string DashboardJson(const DashboardDocument& document, const std::string& group, const std::string& name,
                          const std::string& alias, const std::set<std::string>& assets,
                          const std::map<std::string, std::string>& widgets, double windowWidth, double windowHeight)
{
    // The panes placed as the program places them, over the dashboard's size.
    std::vector<PaneLayout::Pane> laid;
    laid.reserve(document.panes.size());
    for (const DocumentPane& pane : document.panes)
        laid.push_back({pane.widthExp, pane.heightExp, pane.split, pane.parent, {}, 0, 0, 0, 0, -1, 0});
    double width = 0, height = 0;
    if (!laid.empty()) {
        const auto side = [](const std::string& text, bool fit, double window) {
            const bool number = SLib::STR_IsNum(text) && text.find('%') == std::string::npos;
            const double own = number ? std::strtod(text.c_str(), nullptr) : 0;
            const double chosen = fit || own <= 0 ? window : own;
            return chosen > 0 && std::isfinite(chosen) ? std::min(chosen, 1.0e6) : 1000.0;
        };
        width = side(document.panes[0].widthExp, document.browserFitW, windowWidth);
        height = side(document.panes[0].heightExp, document.browserFitH, windowHeight);
        laid[0].w = width;
        laid[0].h = height;
        PaneLayout::LinkChildren(laid);
        std::vector<PaneLayout::Segment> borders;
        PaneLayout::LayOut(laid, 0, 1, borders);
    }
    std::string out = "{\"group\":" + JsonString(group) + ",\"name\":" + JsonString(name);
    out += ",\"canvas\":[" + JsonValue(width) + "," + JsonValue(height) + "]";
    out += ",\"background\":" + JsonColor(document.bkgdColor.empty() ? 0xFFFFFF : document.bkgdColor[0]);
    out += ",\"hasBorder\":" + JsonBool(document.hasBorder) + ",\"borderColor\":" + JsonColor(document.borderColor) +
           ",\"borderSize\":" + JsonNumber(document.borderSize);
    out += ",\"fitWidth\":" + JsonBool(document.browserFitW) + ",\"fitHeight\":" + JsonBool(document.browserFitH);
    out += ",\"panes\":[";
    for (size_t i = 0; i < document.panes.size(); ++i) {
        const DocumentPane& pane = document.panes[i];
        std::string show = "container", reason, asset;
        bool hasChildren = false;
        for (size_t j = i + 1; j < document.panes.size(); ++j)
            hasChildren = hasChildren || document.panes[j].parent == int32_t(i);
        if (hasChildren || (pane.type.empty() && pane.sheet.empty())) {
            show = "container";
        } else if (pane.type == "Text" || pane.type == "Calc") {
            show = "card";
        } else if (pane.type == "DataFrame") {
            if (!document.frames.count(pane.sheet)) {
                show = "unavailable";
                reason = "The sheet " + pane.sheet + " is not part of the published dashboard";
            } else if (document.sources.count(pane.sheet) && document.sources.at(pane.sheet).pipeline) {
                show = "table"; // its rows are the evaluation's
            } else if (LiveStatement(document, pane.sheet, alias, group, reason).empty()) {
                show = "placeholder";
            } else {
                show = "table";
            }
        } else if (pane.type == "SpreadSheet" && document.areas.count(pane.sheet)) {
            show = "area";
        } else if (kChartTypes.count(pane.type) || pane.type == "SpreadSheet") {
            const bool defined = pane.type == "SpreadSheet" ? document.worksheets.count(pane.sheet) > 0 : document.charts.count(pane.sheet) > 0;
            const auto records = document.chartRecords.find(pane.sheet);
            if (defined && records != document.chartRecords.end() && WebDrawsChart(records->second.type)) {
                show = "chart";
            } else if (!defined) {
                show = "unavailable";
                reason = "Not available on the web";
            } else if (pane.type == "SpreadSheet") {
                show = "placeholder";
                reason = "The area the worksheet " + pane.sheet + " shows does not read";
            } else {
                const std::string type = records != document.chartRecords.end() ? records->second.type : std::string();
                show = "placeholder";
                reason = type.empty() ? "The published dashboard holds no records of the chart " + pane.sheet
                                      : "Charts of this kind (" + type + ") are not drawn on the web";
            }
        } else if (pane.type == "Widget") {
            show = "placeholder";
            reason = !pane.picture.empty() ? "The picture " + pane.picture + " is not on the server"
                                        : "Widgets of this kind (" + pane.widgetType + ") are not drawn on the web";
        } else if (kEngineTypes.count(pane.type)) {
            // The program's dashboard draws no preview of these panes: it
            // names their sheet.
            show = "named";
        } else {
            show = "unavailable";
            reason = "Not available on the web";
        }
        if (pane.type == "Widget" && !pane.picture.empty() && assets.count(pane.picture)) {
            show = "picture";
            asset = pane.picture;
            reason.clear();
        } else if (pane.type == "Widget" && WebDrawsWidget(pane.widgetType)) {
            show = "widget";
            reason.clear();
        }
        if (i)
            out += ",";
        out += "{\"index\":" + std::to_string(i) + ",\"name\":" + JsonString(pane.name) +
               ",\"split\":" + JsonString(pane.split) + ",\"type\":" + JsonString(pane.type) +
               ",\"sheet\":" + JsonString(pane.sheet) +
               ",\"color\":" + JsonColor(pane.color) + ",\"fontColor\":" + JsonColor(pane.fontColor) +
               ",\"outlineColor\":" + JsonColor(pane.outlineColor) + ",\"outlineThickness\":" + JsonNumber(pane.outlineThickness) +
               ",\"text\":" + JsonString(pane.text) + ",\"equation\":" + JsonString(pane.equation) +
               ",\"text2\":" + JsonString(pane.text2) + ",\"show\":" + JsonString(show) +
               ",\"reason\":" + JsonString(reason) + ",\"asset\":" + JsonString(asset) +
               ",\"link\":" + JsonString(show == "picture" ? pane.link : std::string());
        if (show == "area")
            out += ",\"fit\":" + std::to_string(pane.areaFit <= 2 ? pane.areaFit : 0);
        const PaneLayout::Pane& box = laid[i];
        out += ",\"box\":[" + JsonValue(box.x) + "," + JsonValue(box.y) + "," + JsonValue(box.w) + "," +
               JsonValue(box.h) + "],\"leaf\":" + JsonBool(box.children.empty());
        if (show == "widget") {
            out += ",\"widget\":{\"kind\":" + JsonString(pane.widgetType) + ",\"label\":" + JsonString(pane.widgetLabel) +
                   ",\"grid\":[";
            for (size_t r = 0; r < pane.widgetGrid.size(); ++r) {
                out += r ? ",[" : "[";
                for (size_t c = 0; c < pane.widgetGrid[r].size(); ++c)
                    out += (c ? "," : "") + JsonString(pane.widgetGrid[r][c]);
                out += "]";
            }
            const auto value = widgets.find(pane.name);
            out += "],\"value\":" + (value == widgets.end() ? std::string("null") : JsonString(value->second));
            if (IsComboType(pane.widgetType)) {
                std::vector<std::vector<std::string>> grid = pane.widgetGrid;
                const ComboList list = MakeComboList(pane.widgetType, pane.widgetColumn, grid, nullptr);
                out += ",\"combo\":" + ComboListJson(list, false);
            }
            if (pane.widgetType == "Date Range" || pane.widgetType == "Date & Time Range") {
                // The two ends as the program shows them, empty ones as today
                // (or now), in the form the browser's date fields take.
                const bool withTime = pane.widgetType == "Date & Time Range";
                std::string ends;
                for (size_t r = 0; r < 2; ++r) {
                    const bool given = r < pane.widgetGrid.size() && !pane.widgetGrid[r].empty() && !pane.widgetGrid[r][0].empty();
                    ends += (r ? "," : "") +
                            JsonString(DateFieldText(given ? pane.widgetGrid[r][0] : withTime ? "=NOW()" : "=TODAY()", withTime));
                }
                out += ",\"dates\":[" + ends + "]";
            }
            out += "}";
        }
        if (show == "table") {
            const DocumentFrame& frame = document.frames.at(pane.sheet);
            const DocumentTableFormat& tableFormat = frame.format;
            out += ",\"frame\":{\"rowHeight\":" + JsonNumber(frame.rowHeight) + ",\"fontSize\":" + JsonNumber(frame.fontSize) +
                   ",\"widths\":[";
            for (size_t c = 0; c < frame.columnWidths.size(); ++c)
                out += (c ? "," : "") + JsonNumber(frame.columnWidths[c]);
            out += "],\"displayNames\":[";
            for (size_t c = 0; c < frame.displayNames.size(); ++c)
                out += (c ? "," : "") + JsonString(frame.displayNames[c]);
            out += "],\"format\":{\"apply\":" + JsonBool(tableFormat.applyFormat) + ",\"headerHeight\":" + JsonNumber(tableFormat.headerHeight) +
                   ",\"background\":" + JsonColor(tableFormat.bkgdColor) + ",\"color\":" + JsonColor(tableFormat.txtColor) +
                   ",\"bold\":" + JsonBool(tableFormat.bold) + ",\"italic\":" + JsonBool(tableFormat.italic) +
                   ",\"underline\":" + JsonBool(tableFormat.underline) + ",\"align\":" + std::to_string(tableFormat.lmrAlign) +
                   ",\"headBorder\":" + JsonBool(tableFormat.showHeadBorder) + ",\"tableBorder\":" + JsonBool(tableFormat.showDataframeBorder) +
                   ",\"borderColor\":" + JsonColor(tableFormat.borderColor) + ",\"borderThickness\":" + JsonNumber(tableFormat.borderThickness) +
                   "}}";
        }
        out += "}";
    }
    out += "]}";
    return out;
}

} // namespace DataServer
