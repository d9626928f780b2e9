// Making a published chart's series over the live sheets' rows for the web page.
#include "dataserver/publish/WebCharts.h"

#include "dataserver/publish/WebChartsParts.h"
#include "data/records/ChartScales.h"
#include "data/looks/PaneLayout.h"
#include "data/looks/PlotLayout.h"
#include "data/looks/VennPlacement.h"
#include "data/looks/WordCloudPlacement.h"
#include "data/looks/WorksheetCellLook.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace DataServer {

using namespace ChartModel;

namespace {

void SeriesModel(ModelWriter& w, const WebSeries& s)
{
    w.BeginObject();
    w.Field("name", s.name);
    w.ColorField("color", s.color);
    w.Key("colors").Colors(s.colors);
    w.Field("labels", s.labels);
    w.Field("x", s.x);
    w.Field("y", s.y);
    w.Field("z", s.z);
    w.Field("texts", s.texts);
    w.Field("xTexts", s.xTexts);
    w.Field("zTexts", s.zTexts);
    w.Field("tips", s.tips);
    w.Field("marker", s.marker);
    w.Field("markerSize", s.markerSize);
    w.Field("lineSize", s.lineSize);
    w.Field("line", s.line);
    w.Field("filled", s.filled);
    w.Field("alpha", s.alpha);
    w.Key("fill").Colors(s.fill);
    w.Key("fills").BeginArray();
    for (const std::vector<int32_t>& f : s.fills)
        w.Colors(f);
    w.EndArray();
    w.Field("dataLabels", s.dataLabels);
    if (!s.segments.empty())
        w.Field("segments", s.segments);
    if (!s.envelope.empty())
        w.Field("envelope", s.envelope);
    if (s.trend.size() == 2 && std::isfinite(s.trend[0]) && std::isfinite(s.trend[1]))
        Object(w, "trend", [&] {
            w.Field("c", s.trend);
            w.ColorField("color", s.trendLine.Color);
            w.Field("size", s.trendLine.Size);
            w.Field("alpha", s.trendLine.Alpha);
        });
    else
        w.Key("trend").Null();
    w.EndObject();
}

void LegendModel(ModelWriter& w, const LegendOptions& legend)
{
    Object(w, "legend", [&] {
        w.Field("show", legend.Show);
        FontModel(w, "font", legend.Font);
        w.Field("x", legend.Pos.size() > 0 ? legend.Pos[0] : 0.0f);
        w.Field("y", legend.Pos.size() > 1 ? legend.Pos[1] : 0.0f);
        w.ColorField("fill", legend.HasFill && legend.Fill.Alpha > 0 ? legend.Fill.Color : -1);
        w.Field("fillAlpha", legend.Fill.Alpha);
        w.ColorField("border", legend.HasBorder && legend.Border.Size > 0 ? legend.Border.Color : -1);
        w.Field("borderSize", legend.Border.Size);
        w.Field("chipSize", legend.ChipSize);
        w.Field("chipSpacing", legend.ChipSpacing);
    });
}

// The chart kinds the page draws: the chart's type, the page's name for the
// kind, how its series and fields are read (none for the map, which is
// written apart) and whether it is laid out for the room the page draws it
// in (a word cloud, a pie and its labels, the plot of a chart with axes).
struct WebChartKind {
    const char* type;
    const char* kind;
    void (*read)(LiveSheets&, const DocumentChart&, ChartRead&);
    bool takesRoom;
};

constexpr WebChartKind kWebChartKinds[] = {
    {"Bar", "bar", BarChart, true},
    {"LinePlot", "line", LineChart, true},
    {"Pie", "pie", PieChart, true},
    {"ScatterPlot", "scatter", ScatterChart, true},
    {"ScatterPlot3D", "scatter3d", Scatter3DChart, false},
    {"BubblePlot", "bubble", BubbleChart, true},
    {"Venn", "venn", VennChart, false},
    {"WordCloud", "wordcloud", WordCloudChart, true},
    {"Geo2D", "map", nullptr, false},
};

// What the page says of the points a chart's bounds left out: its sheets'
// cut rows, then its own.
std::string CutText(const LiveSheets& sheets, const ChartRead& read)
{
    std::string cut = sheets.CutNote();
    if (!read.cut.empty())
        cut += (cut.empty() ? "" : " ") + read.cut;
    return cut;
}

// The note the page shows under a chart, as it words it from the model:
// the cut, then why a sheet could not be read; "" for none.
std::string PageNote(const LiveSheets& sheets, const ChartRead& read)
{
    std::string why = sheets.Why();
    if (read.error)
        Because(why, kPastColumns);
    const std::string cut = CutText(sheets, read);
    return cut.empty() ? why : cut + (why.empty() ? "" : " " + why);
}

// The height of the band the page's note takes at the bottom of a room
// width pixels wide: its text in the page's note face (9 points, its
// normal line height) wrapped at spaces between its sides' padding of 8
// pixels, and 2 pixels above and below; 0 for no note.
float PageNoteBand(const std::string& note, float width)
{
    if (note.empty())
        return 0.0f;
    const FontMeasure& font = FontMeasure::Default();
    constexpr float kNoteEm = 12.0f, kProbe = 100.0f;
    const float em = font.EmSize(kProbe);
    if (!(em > 0.0f))
        return 0.0f;
    const float size = kProbe * kNoteEm / em;
    // A pixel short of the line's room, so that the browser's own rounding
    // never wraps a line this count keeps whole.
    const float room = std::max(1.0f, width - 16.0f - 1.0f);
    const auto advance = [&](const std::string& text) {
        float w = 0.0f;
        for (unsigned char c : text)
            w += font.Advance(c < 0x80 ? c : unsigned('M'), size);
        return w;
    };
    const float space = advance(" ");
    int lines = 1;
    float line = 0.0f;
    std::istringstream words(note);
    for (std::string word; words >> word;) {
        const float w = advance(word);
        if (line > 0.0f && line + space + w > room) {
            ++lines;
            line = w;
        } else {
            line += (line > 0.0f ? space : 0.0f) + w;
        }
    }
    return std::ceil(float(lines) * size + 4.0f);
}

const WebChartKind* FindWebChartKind(const std::string& type)
{
    for (const WebChartKind& k : kWebChartKinds)
        if (type == k.type)
            return &k;
    return nullptr;
}

} // namespace

bool WebDrawsChart(const std::string& type) { return FindWebChartKind(type) != nullptr; }

bool ChartTakesRoom(const std::string& type)
{
    const WebChartKind* k = FindWebChartKind(type);
    return k && k->takesRoom;
}

std::string ChartPaneJson(const DashboardDocument& document, const std::string& sheet, LiveSheets& sheets,
                          ChartRoom room)
{
    const auto found = document.chartRecords.find(sheet);
    if (found == document.chartRecords.end())
        return Unavailable(sheet, "The chart " + sheet + " is not part of the published dashboard");
    const DocumentChart& chart = found->second;
    sheets.StartChart();
    const WebChartKind* kind = FindWebChartKind(chart.type);
    if (!kind)
        return Unavailable(sheet, "Charts of this kind (" + chart.type + ") are not drawn on the web");
    if (!kind->read)
        return MapPane(sheet, chart, sheets);
    // The chart is laid out in the part of the room its pane gives its
    // content, as in the window's pane; the page draws it there. A chart
    // the page says something of (a bound's cut, a sheet it could not
    // read) is laid out above the band the page's note takes at the
    // bottom of the room, so that the page draws it for the room it asked
    // for and need not ask again once the note is shown.
    ChartRead read;
    const bool roomy = room.width > 0.0f && room.height > 0.0f;
    const float roomW = std::min(room.width, kMaxChartRoom), roomH = std::min(room.height, kMaxChartRoom);
    PaneLayout::Box content;
    float band = 0.0f;
    const auto layOut = [&](float below) {
        const LayoutOptions& layout = chart.details.Layout;
        content = PaneLayout::InnerRoom({0.0f, 0.0f, roomW, roomH - below}, room.pad, room.stretch, layout.Width,
                                        layout.Height);
        return ChartRoom{content.w, content.h};
    };
    if (roomy) {
        layOut(0.0f);
        read.layRoom = [&](const ChartRead& r) {
            band = PageNoteBand(PageNote(sheets, r), roomW);
            if (!(band > 0.0f && band < roomH / 2.0f))
                band = 0.0f;
            return layOut(band);
        };
    }
    kind->read(sheets, chart, read);
    // A diagram's regions count 0 without rows: a count must be positive.
    const bool counts = chart.type == "Venn";
    const bool anyValue = std::any_of(read.series.begin(), read.series.end(), [&](const WebSeries& s) {
        return std::any_of(s.y.begin(), s.y.end(), [&](double v) { return !std::isnan(v) && (!counts || v > 0); });
    });
    if (!anyValue && !sheets.Why().empty())
        return Unavailable(sheet, sheets.Why());
    std::string why = sheets.Why();
    if (read.error)
        Because(why, kPastColumns);
    ModelWriter w;
    ChartHead(w, sheet, kind->kind, chart.details, sheets);
    LegendModel(w, chart.details.Legend);
    if (roomy) {
        FloatsField(w, "content", {content.x, content.y, content.w, content.h});
    }
    if (read.fields)
        read.fields(w);
    if (read.plot.made) {
        const PlotBox& p = read.plot;
        Object(w, "plot", [&] {
            FloatsField(w, "room", {p.width, p.height});
            w.Field("left", p.left);
            w.Field("top", p.top);
            w.Field("right", p.right);
            w.Field("bottom", p.bottom);
            FloatsField(w, "labelGaps", {p.bottomGap, p.leftGap});
            FloatsField(w, "labelAngles", {p.bottomAngle, p.leftAngle});
            w.Key("labelPlaces").BeginArray();
            for (const LabelPlace& place : {p.bottomPlace, p.leftPlace}) {
                w.BeginArray();
                w.Float(place.along);
                w.Float(place.ofWidth);
                w.EndArray();
            }
            w.EndArray();
            w.Field("labelColumn", p.leftColumn);
            w.Key("labelStarts").BeginArray();
            for (const auto& [text, start] : p.bottomStarts) {
                w.BeginArray();
                w.String(text);
                w.Float(start);
                w.EndArray();
            }
            w.EndArray();
            TitlePosField(w, chart.details);
        });
    }
    const std::string cut = CutText(sheets, read);
    w.Field("cut", !cut.empty());
    w.Field("cutNote", cut);
    w.Field("why", why);
    if (band > 0.0f)
        w.Field("noteBand", band);
    w.Key("series").BeginArray();
    for (const WebSeries& s : read.series)
        SeriesModel(w, s);
    w.EndArray();
    return w.Text();
}

namespace {

// One cell as the page draws it: its text and, where it has them, its look.
void AreaCellModel(ModelWriter& w, const EvaluatedCell* cell)
{
    w.BeginObject();
    if (!cell) {
        w.Field("t", "");
        w.EndObject();
        return;
    }
    // The look is read from the cell string's parts as the worksheet draws them.
    const char sep = 0x13;
    const std::string joined = cell->value + sep + sep + cell->format + sep + cell->code + sep + cell->display;
    const AppCore::WorksheetCellLook look = AppCore::ReadWorksheetCell(joined, true);
    w.Field("t", std::string(look.Text()));
    if (look.bold)
        w.Field("b", true);
    if (look.italic)
        w.Field("i", true);
    if (look.underline)
        w.Field("u", true);
    if (look.hasBackground)
        w.ColorField("bg", look.background);
    const int colour = look.DrawColour();
    if (colour != 0)
        w.ColorField("fg", colour);
    // Where the cell's own alignment puts it, left without one, numbers
    // too, as the program's spreadsheet view of a dashboard draws them.
    w.Field("h", double(look.alignX));
    w.EndObject();
}

} // namespace

std::string AreaPaneJson(const DashboardDocument& document, const std::string& sheet, const EvaluatedDocument& evaluated)
{
    const auto area = document.areas.find(sheet);
    if (area == document.areas.end())
        return Unavailable(sheet, "The worksheet area " + sheet + " is not part of the published dashboard");
    const DocumentArea& a = area->second;
    const int64_t columns = a.col1 - a.col0 + 1, rows = a.row1 - a.row0 + 1;
    if (columns <= 0 || rows <= 0 || columns > kMaxAreaCells / rows)
        return Unavailable(sheet, "The worksheet area " + sheet + " is larger than the web shows");
    const auto cells = evaluated.worksheets.find(sheet);
    ModelWriter w;
    w.Field("sheet", sheet);
    w.Field("show", "area");
    w.Key("fontSize").Number(a.fontSize);
    std::vector<double> widths, heights;
    for (int64_t c = 0; c < columns; ++c)
        widths.push_back(size_t(c) < a.columnWidths.size() ? a.columnWidths[size_t(c)] : 100.0);
    for (int64_t r = 0; r < rows; ++r)
        heights.push_back(size_t(r) < a.rowHeights.size() ? a.rowHeights[size_t(r)] : 20.0);
    w.Field("widths", widths);
    w.Field("heights", heights);
    w.Key("cells").BeginArray();
    for (int64_t r = 0; r < rows; ++r) {
        w.BeginArray();
        for (int64_t c = 0; c < columns; ++c)
            AreaCellModel(w, cells == evaluated.worksheets.end() ? nullptr : cells->second.Find(a.col0 + c, a.row0 + r));
        w.EndArray();
    }
    w.EndArray();
    std::string why;
    for (const std::string& data : a.dataSheets) {
        const auto failed = evaluated.failed.find(data);
        if (failed != evaluated.failed.end())
            Because(why, failed->second);
    }
    w.Field("why", why);
    return w.Text();
}

} // namespace DataServer
