// A published map's model for the web page: its shape layers from the
// caches published beside the dashboard, coloured by their values on the
// theme's ramp, and its coordinate layers, in the map's plane.
#include "dataserver/publish/ChartModelParts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartSeries.h"
#include "data/geo/GeoCacheFile.h"
#include "data/geo/GeoProjection.h"
#include "data/geo/GeoRegions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace DataServer::ChartModel {

namespace {

// A feature's colour on the map's ramp through its theme's first four
// colours, as the program's renderer mixes them. A value that is no number
// (a point whose colour cell is blank) is the start of the ramp.
int32_t RampColour(const std::vector<int>& theme, float value)
{
    const auto at = [&](int i) { return size_t(i) < theme.size() ? theme[size_t(i)] : 0; };
    const float s = (std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f)) * 3.0f;
    const int i = std::min(int(s), 2);
    const float t = s - float(i);
    const int32_t a = at(i), b = at(i + 1);
    const auto channel = [&](int shift) {
        const float ca = float((a >> shift) & 0xFF) / 255.0f, cb = float((b >> shift) & 0xFF) / 255.0f;
        return int32_t(std::lround((ca + (cb - ca) * t) * 255.0f)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// The map's coordinate layers: each point at its latitude and longitude in
// the map's plane, as bubbles of the layer's radius; a layer whose links
// vary colours its points on its palette's ramp and rings them, else all
// are in its marker colour (markers of an image of their own are drawn as
// such bubbles).
void MapCoordsModel(ModelWriter& w, LiveSheets& sheets, const Geo2DData& map, bool& error)
{
    const GeoProjection projection = GeoProjection::FromRecord(map.ProjectionMode, map.ProjectionData);
    const auto read = [&](const std::string& link) {
        return !link.empty() && ChartSeries::TextKind(link) == 2 ? Values(sheets, link, nullptr, error)
                                                                 : std::vector<double>();
    };
    w.BeginArray();
    for (const Geo2DCoordLayerData& layer : map.CoordLayerData) {
        if (!layer.Visible)
            continue;
        bool uniform = true;
        const std::vector<glm::vec4> points =
            GeoCoordPoints(projection, read(layer.Lat), read(layer.Lon), read(layer.Radius), read(layer.Color), uniform);
        const Geo2DChartCoordAttributes& a = layer.Attributes;
        std::vector<int> palette = a.BubbleColorPalette;
        if (uniform)
            palette.assign(4, a.SpriteColor);
        w.BeginObject();
        w.Field("name", layer.Name);
        w.Field("radius", std::max(a.Radius, 0.5f));
        w.Field("alpha", a.Alpha);
        w.ColorField("ring", uniform && a.BubbleRingSize <= 0.01f ? -1 : a.BubbleRingColor);
        w.Field("ringSize", a.BubbleRingSize);
        w.Key("points").BeginArray();
        for (const glm::vec4& p : points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            w.Float(p.x);
            w.Float(p.y);
            w.Color(RampColour(palette, p.w));
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
}

// The text of each time step of a shape layer, in the order of its rows:
// the distinct times of the rows that have a key, a value and a time, as
// the time column shows them (times that are no number last, as one).
std::vector<std::string> MapStepLabels(const std::vector<std::string>& keys, const std::vector<double>& values,
                                       const std::vector<double>& times, const std::vector<std::string>& texts)
{
    if (keys.empty() || values.empty() || times.empty())
        return {};
    const size_t count = std::min({keys.size(), values.size(), times.size()});
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (std::isnan(times[a]) || std::isnan(times[b]))
            return !std::isnan(times[a]) && std::isnan(times[b]);
        return times[a] < times[b];
    });
    std::vector<std::string> labels;
    for (size_t at = 0; at < order.size(); ++at) {
        const double t = times[order[at]], before = at ? times[order[at - 1]] : 0.0;
        if (at && (t == before || (std::isnan(t) && std::isnan(before))))
            continue;
        const size_t q = order[at];
        labels.push_back(q < texts.size() && !texts[q].empty() ? texts[q] : SLib::STR_FromNum(t));
    }
    return labels;
}

// One shape of a map layer: its geometry in the map's plane, its
// feature's key and the colour its value gives it (the layer's colour
// without one), with its value and colour of each time step when there are
// several.
void ShapeModel(ModelWriter& w, const GeoCache& cache, size_t i, const std::vector<std::vector<float>>& rows,
                const std::vector<int>& theme, int32_t layerColor, bool& anyValue)
{
    const AppCore::Geo2DShapeGeometry& shape = cache.Shapes[i];
    const std::vector<float> empty;
    const std::vector<float>& row = rows.empty() ? empty : rows.back();
    const int32_t f = i < cache.Attrs.size() ? cache.Attrs[i] : -1;
    const auto valueAt = [f](const std::vector<float>& r) { return f >= 0 && size_t(f) < r.size() ? r[size_t(f)] : -1.0f; };
    const float v = valueAt(row);
    const bool valued = GeoRegionHasValue(v);
    anyValue = anyValue || valued;
    w.BeginObject();
    w.Field("type", shape.Type);
    w.Field("key", f >= 0 && size_t(f) < cache.ALook.size() ? cache.ALook[size_t(f)] : std::string());
    if (valued)
        w.Field("value", v);
    else
        w.Key("value").Null();
    w.ColorField("color", valued ? RampColour(theme, v) : layerColor);
    if (rows.size() > 1) {
        w.Key("steps").BeginArray();
        for (const std::vector<float>& r : rows) {
            const float sv = valueAt(r);
            const bool has = GeoRegionHasValue(sv);
            anyValue = anyValue || has;
            w.BeginArray();
            if (has)
                w.Float(sv);
            else
                w.Null();
            w.Color(has ? RampColour(theme, sv) : layerColor);
            w.EndArray();
        }
        w.EndArray();
    }
    w.Key("points").BeginArray();
    for (const glm::vec3& p : shape.Verts) {
        w.Float(p.x);
        w.Float(p.y);
    }
    w.EndArray();
    w.Key(shape.Type == 1 ? "triangles" : "strips").BeginArray();
    for (uint32_t k : shape.Type == 1 ? shape.Inds : shape.LineLens)
        w.Int(k);
    w.EndArray();
    w.EndObject();
}

// A shape layer's cache as published beside the dashboard, false with the
// reason in why when it is missing or damaged.
bool LayerCache(LiveSheets& sheets, const std::string& sheet, size_t layer, GeoCache& cache, std::string& why)
{
    std::string name = GeoCacheName(sheet, int(layer));
    name.resize(name.size() - 4);
    std::string bytes;
    if (!sheets.MapCache(name, bytes) || !GeoReadCacheBytes(bytes, cache)) {
        Because(why, "The shapes of layer " + std::to_string(layer + 1) + " were not published with the dashboard");
        return false;
    }
    // The values reserved per feature go by the features the cache numbers.
    std::string damage;
    if (!GeoCheckCacheFeatures(cache, damage)) {
        Because(why, "The shapes of layer " + std::to_string(layer + 1) + " cannot be drawn: " + damage);
        return false;
    }
    return true;
}

// What a map's shape layers have in common as they are written.
struct MapLayersRead {
    std::string why;
    bool error = false, anyValue = false;
    std::vector<std::string> steps;
    size_t vertices = 0;
    size_t layers = 0; // layers written
};

// One shape layer from its published cache, per shape as ShapeModel writes it.
void ShapeLayerModel(ModelWriter& w, LiveSheets& sheets, const std::string& sheet, const ChartBase& d,
                     const Geo2DData& map, size_t layer, MapLayersRead& read)
{
    const Geo2DShapeLayerData& record = map.ShapeLayerData[layer];
    GeoCache cache;
    if (!LayerCache(sheets, sheet, layer, cache, read.why))
        return;
    // The cache's keys number the layer's features.
    GeoFeatureTable features;
    for (size_t k = 0; k < cache.ALook.size(); ++k)
        features.Set(cache.ALook[k], int(k));
    const size_t n = GeoCacheFeatureCount(cache);
    const auto linked = [](const std::string& text) { return !text.empty() && ChartSeries::TextKind(text) == 2; };
    std::vector<std::string> keys, timeTexts;
    std::vector<double> values, times;
    if (linked(record.Locations))
        keys = ChartSeries::SeriesLabels(record.Locations, sheets, -1, &read.error);
    if (linked(record.ColorValues))
        values = Values(sheets, record.ColorValues, nullptr, read.error);
    if (linked(record.TimeValues))
        times = Values(sheets, record.TimeValues, &timeTexts, read.error);
    std::vector<std::vector<float>> rows = GeoRegionValues(features, n, keys, values, times, map.ShapeAttributes.TimeSeriesAccum);
    std::vector<std::string> labels = MapStepLabels(keys, values, times, timeTexts);
    if (labels.size() != rows.size())
        labels.clear();
    // Every time step goes to the page while they stay within bounds;
    // past them only the last, which the program shows until its
    // timeline is moved.
    if (rows.size() > 1 && rows.size() * cache.Shapes.size() > kMaxMapStepValues) {
        rows.erase(rows.begin(), rows.end() - 1);
        labels.clear();
        Because(read.why, "Layer " + std::to_string(layer + 1) + " has more time steps than the web shows: its last is drawn");
    }
    if (rows.size() > read.steps.size() && !labels.empty())
        read.steps = labels;
    w.BeginObject();
    w.ColorField("color", record.ShapeColor);
    w.Field("alpha", record.ShapeAlpha);
    w.Field("lineSize", record.LineSize);
    w.Field("steps", std::max<size_t>(rows.size(), 1));
    w.Key("shapes").BeginArray();
    for (size_t i = 0; i < cache.Shapes.size(); ++i) {
        read.vertices += cache.Shapes[i].Verts.size();
        if (read.vertices > kMaxMapVertices) {
            Because(read.why, "Only the first shapes of the map are drawn");
            break;
        }
        ShapeModel(w, cache, i, rows, d.ColorTheme, record.ShapeColor, read.anyValue);
    }
    w.EndArray();
    w.EndObject();
    ++read.layers;
}

} // namespace

std::string MapPane(const std::string& sheet, const DocumentChart& chart, LiveSheets& sheets)
{
    if (chart.maps.empty())
        return Unavailable(sheet, "The map " + sheet + " has no layers");
    const ChartBase& d = chart.details;
    const Geo2DData& map = chart.maps.front();
    ModelWriter w;
    ChartHead(w, sheet, "map", d, sheets);
    MapLayersRead read;
    w.Key("layers").BeginArray();
    for (size_t layer = 0; layer < map.ShapeLayerData.size(); ++layer)
        if (map.ShapeLayerData[layer].Visible)
            ShapeLayerModel(w, sheets, sheet, d, map, layer, read);
    w.EndArray();
    if (read.layers == 0)
        return Unavailable(sheet, read.why.empty() ? "The map " + sheet + " shows no layer" : read.why);
    if (!sheets.Why().empty())
        Because(read.why, sheets.Why());
    if (read.error)
        Because(read.why, kPastColumns);
    w.Field("steps", read.steps);
    w.Key("coords");
    bool coordsError = false;
    MapCoordsModel(w, sheets, map, coordsError);
    w.Field("why", read.why);
    w.Field("cut", false);
    w.Key("series").BeginArray();
    w.EndArray();
    return w.Text();
}

} // namespace DataServer::ChartModel
