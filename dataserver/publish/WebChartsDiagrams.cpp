// The models of published Venn diagrams and word clouds for the web page.
#include "dataserver/publish/WebChartsParts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/colours/ThemeColours.h"
#include "data/looks/VennPlacement.h"
#include "data/looks/WordCloudPlacement.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>
#include <utility>

namespace DataServer::ChartModel {

namespace {

// The most words a word cloud on the web draws.
constexpr size_t kMaxCloudWords = 2000;

// The plot a cloud is placed on: the slot maps' canvas at half size.
constexpr float kCloudPlotWidth = 1000.0f;

constexpr float kCloudPlotHeight = 512.0f;

// One series of the diagram's regions, named after the sets they lie in.
WebSeries VennSeries(LiveSheets& sheets, const ChartBase& details, const std::vector<VennData>& records,
                     std::vector<std::string>& setNames, bool& error)
{
    VennData sets = records.empty() ? VennData() : records.front();
    sets.Values.resize(3);
    const int named = int(std::count_if(sets.Values.begin(), sets.Values.end(), [](const std::string& v) { return !v.empty(); }));
    setNames = ChartSeries::SeriesLabels(sets.Labels, sheets, named, &error);
    std::vector<std::vector<double>> columns;
    for (const std::string& link : sets.Values)
        columns.push_back(Values(sheets, link, nullptr, error));
    WebSeries s;
    const std::vector<int32_t> regions = ChartSeries::VennRegions(columns[0], columns[1], columns[2]);
    s.y.assign(regions.begin(), regions.end());
    const size_t count = regions.size() == 7 ? 3 : 2;
    setNames.resize(count);
    s.colors = ThemeSteps(details, count);
    for (size_t i = 0; i < count; ++i)
        if (setNames[i].empty())
            setNames[i] = "Set " + std::to_string(i + 1);
    const auto both = [&](size_t i, size_t j) { return setNames[i] + " \u2229 " + setNames[j]; };
    if (count == 2)
        s.labels = {setNames[0], setNames[1], both(0, 1)};
    else
        s.labels = {setNames[0], setNames[1], setNames[2], both(0, 1), both(1, 2), both(0, 2),
                    both(0, 1) + " \u2229 " + setNames[2]};
    for (double v : s.y)
        s.texts.push_back(SLib::STR_FromNum(v));
    return s;
}

// The diagram as the program draws it: the regions in the places the
// chart's rotation gives them, the circles and, in the diagram's units, the
// place of each set label and region number (a point and shares of the
// text's size); sets are the names of the circles in their places.
void VennModel(ModelWriter& w, const VennFormat& f, const WebSeries& regions, const std::vector<std::string>& names)
{
    std::vector<int32_t> values;
    for (double v : regions.y)
        values.push_back(int32_t(v));
    int rotation = f.RotateIndex;
    bool flipLone = false;
    const std::vector<int32_t> order = VennRegionOrder(values, rotation, flipLone);
    const auto at = [](const auto& list, int32_t i) {
        return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : typename std::decay_t<decltype(list)>::value_type();
    };
    std::vector<int32_t> counts;
    std::vector<std::string> placed;
    for (int32_t i : order)
        counts.push_back(at(values, i));
    for (size_t i = 0; i < names.size(); ++i)
        placed.push_back(at(names, at(order, int32_t(i))));
    const VennTolerances tolerances;
    const VennCircles circles = counts.size() == 7
                                    ? VennThreeCircles(counts, f.RadiusScale, f.FlipVenn3, flipLone, tolerances)
                                    : VennTwoCircles(counts, f.RadiusScale, tolerances);
    const auto part = [&](int kind, int circle) {
        return kind == 1 ? at(placed, circle) : kind == 2 ? std::to_string(VennSetTotal(counts, circle)) : std::string();
    };
    const int primary = f.LabelTypes.size() > 0 ? f.LabelTypes[0] : 0;
    const int secondary = f.LabelTypes.size() > 1 ? f.LabelTypes[1] : 0;
    w.Field("sets", placed);
    w.Field("alpha", f.FillAlpha);
    w.Key("circles").BeginArray();
    for (size_t i = 0; i < circles.radii.size() && i < circles.centres.size(); ++i) {
        w.BeginObject();
        w.Field("x", circles.centres[i].x);
        w.Field("y", circles.centres[i].y);
        w.Field("r", circles.radii[i]);
        w.EndObject();
    }
    w.EndArray();
    w.Key("texts").BeginArray();
    for (const VennText& t : VennTexts(circles, counts, f.LabelShift, f.FlipVenn3, tolerances.epsilon)) {
        w.BeginObject();
        w.Field("circle", t.circle);
        w.Field("position", t.position);
        if (t.circle >= 0)
            w.Field("lines", ChartSeries::DataLabelLines(part(primary, t.circle), f.PrimarySep,
                                                         {part(secondary, t.circle), std::string()}, f.SecondarySep,
                                                         f.Reverse));
        else
            w.Field("lines", std::vector<std::string>{std::to_string(at(counts, t.position))});
        w.Field("at", std::vector<double>{t.at.x, t.at.y});
        w.Field("shares", std::vector<double>{t.shares.x, t.shares.y});
        w.EndObject();
    }
    w.EndArray();
    FontModel(w, "primaryFont", f.PrimaryFont);
    FontModel(w, "secondaryFont", f.SecondaryFont);
}

// A cloud's words with their frequencies and sentiments, the words the
// cloud places; freqs and sents get the extents of every row's frequency
// and sentiment, as the program's colours read them.
WebSeries CloudSeries(LiveSheets& sheets, const std::vector<WordCloudData>& records, const WordCloudFormat& format,
                      bool& error, std::pair<double, double>& freqs, std::pair<double, double>& sents)
{
    const WordCloudData w = records.empty() ? WordCloudData() : records.front();
    WebSeries s;
    s.labels = ChartSeries::SeriesLabels(w.Words, sheets, -1, &error);
    s.y = Values(sheets, w.Freqs, nullptr, error);
    // A word without a frequency counts 1, as on the desktop.
    if (s.y.size() < s.labels.size())
        s.y.resize(s.labels.size(), 1.0);
    s.z = Values(sheets, w.Sents, nullptr, error);
    freqs = Extent({&s.y});
    sents = Extent({&s.z});
    const size_t most = std::min<size_t>(kMaxCloudWords, size_t(std::max(format.MaxSize, 0)));
    s.labels.resize(std::min(s.labels.size(), most));
    s.y.resize(s.labels.size());
    if (s.z.size() > s.labels.size())
        s.z.resize(s.labels.size());
    return s;
}

const WordCloudGlyphRects& ServerGlyphRects()
{
    static const WordCloudGlyphRects* const rects = [] {
        auto* r = new WordCloudGlyphRects();
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        // Beside the server in a build folder (or one above, for its tests), or
        // where the program's package puts its resources.
        for (const std::filesystem::path& dir :
             {exe / "Data" / "WordCloud", exe.parent_path() / "Data" / "WordCloud",
              exe.parent_path() / "share" / "tarvo" / "Data" / "WordCloud"})
            if (r->Load(dir.string()))
                break;
        return r;
    }();
    return *rects;
}

} // namespace

} // namespace DataServer::ChartModel

namespace DataServer {

WordCloudPlacement PlaceCloudWords(const std::vector<std::string>& words, const WordCloudFormat& format, float width,
                                   float height, const WordCloudGlyphRects& rects)
{
    WordCloudPlacement placement;
    placement.PlotWidth = width;
    placement.PlotHeight = height;
    placement.Rects = rects;
    WordCloudInput input;
    input.words = words;
    input.maxSize = format.MaxSize;
    input.wordDensity = format.WordDensity;
    input.preferHorizontal = format.PreferHorizontal;
    // The program's layout weights the steeper of the size curves 0.1.
    input.dampen = 0.1f;
    placement.ResetSlots();
    placement.PlaceWords(input);
    return placement;
}

} // namespace DataServer

namespace DataServer::ChartModel {

namespace {

void CloudModel(ModelWriter& w, const WebSeries& s, const ChartBase& d, const WordCloudFormat& f, ChartRoom room)
{
    const bool roomy = room.width > 0.0f && room.height > 0.0f;
    const LayoutOptions& layout = d.Layout;
    // In a room, the cloud takes its chart area, as in the window's pane:
    // the room inside the layout's paddings (at least a pixel each way).
    const float roomW = std::min(room.width, kMaxChartRoom), roomH = std::min(room.height, kMaxChartRoom);
    const float width = roomy ? std::max(1.0f, roomW - layout.LPadding - layout.RPadding) : kCloudPlotWidth;
    const float height = roomy ? std::max(1.0f, roomH - layout.TPadding - layout.BPadding) : kCloudPlotHeight;
    const WordCloudPlacement placed = PlaceCloudWords(s.labels, f, width, height, ServerGlyphRects());
    const FontMeasure& font = FontMeasure::Default();
    if (roomy) {
        FloatsField(w, "room", {roomW, roomH});
        FloatsField(w, "at", {layout.LPadding, layout.TPadding});
    }
    TitlePosField(w, d);
    // A cloud without a fill has none.
    w.Key("theme").BeginArray();
    for (int c : d.ColorTheme)
        w.Color(c);
    w.EndArray();
    if (layout.HasChartFill && layout.ChartFill.Alpha > 0)
        w.ColorField("chartFill", layout.ChartFill.Color);
    w.Field("chartFillAlpha", layout.ChartFill.Alpha);
    w.Field("font", "Open Sans");
    w.Field("plot", std::vector<double>{width, height});
    w.Key("placed").BeginArray();
    for (size_t i = 0; i < placed.PlacedWords.size(); ++i) {
        const WordCloudPlacement::WordMap& word = placed.PlacedWords[i];
        const float ascent = font.Ascent(word.FontSize);
        // The pen's start on the baseline: across the line for a word read upwards.
        const float x = word.Vertical ? placed.PlacedX[i] + word.OffsetY + ascent : placed.PlacedX[i] + word.OffsetX;
        const float y =
            word.Vertical ? placed.PlacedY[i] + word.InkWidth - word.OffsetX : placed.PlacedY[i] + word.OffsetY + ascent;
        w.BeginObject();
        w.Field("rank", word.WordIndex);
        w.Field("x", x);
        w.Field("y", y);
        w.Field("em", font.EmSize(word.FontSize));
        w.Field("up", word.Vertical);
        w.EndObject();
    }
    w.EndArray();
}

} // namespace

void VennChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    std::vector<std::string> names;
    read.series.push_back(VennSeries(sheets, chart.details, chart.venns, names, read.error));
    const WebSeries regions = read.series.back();
    const VennFormat f = chart.vennFormat;
    read.fields = [=](ModelWriter& w) { VennModel(w, f, regions, names); };
}

// Each word in the scale by its frequency against the middle of the
// frequencies; with sentiments a word is coloured by its sentiment:
// positive ones between the theme's third and fourth colours, negative ones
// between its second and first; a word without one takes the middle of the
// sentiments.
void WordCloudChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    const ChartBase& d = chart.details;
    std::pair<double, double> freqs, sents;
    read.series.push_back(CloudSeries(sheets, chart.words, chart.wordFormat, read.error, freqs, sents));
    WebSeries& s = read.series.back();
    const auto [low, high] = freqs;
    if (!s.z.empty()) {
        const auto [sLow, sHigh] = sents;
        if (s.z.size() < s.labels.size())
            s.z.resize(s.labels.size(), sLow <= sHigh ? (sLow + sHigh) / 2 : 0.0);
        const auto at = [&](size_t i) {
            const std::vector<int>& t = d.ColorTheme.empty() ? Blocks::DefaultChartColorTheme : d.ColorTheme;
            return t[std::min(i, t.size() - 1)];
        };
        std::vector<int> positive = {at(2), at(2), at(3), at(3)}, negative = {at(1), at(1), at(0), at(0)};
        Blocks::AutoBlendColorTheme(positive);
        Blocks::AutoBlendColorTheme(negative);
        const Blocks::ThemeScale up = Blocks::PrepareThemeScale(positive), down = Blocks::PrepareThemeScale(negative);
        for (size_t i = 0; i < s.labels.size(); ++i) {
            const double v = s.z[i];
            s.colors.push_back(v > 0 ? ScaleColour(up, 0.1f, v) : ScaleColour(down, 0.1f, -v));
        }
    } else {
        const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(d.ColorTheme);
        for (double f : s.y)
            s.colors.push_back(ScaleColour(scale, 0.1f, low <= high ? f / ((low + high) * 0.5) : 0.0));
    }
    const WebSeries words = s;
    const WordCloudFormat f = chart.wordFormat;
    const ChartRoom room = read.Room();
    read.fields = [words, d, f, room](ModelWriter& w) { CloudModel(w, words, d, f, room); };
}

} // namespace DataServer::ChartModel
