// GeoJSON features read with simdjson, and their loading into a map layer.
#include "charts/geo/GeoJsonFile.h"
#include "core/basics/Report.h"
#include "core/system/LogManager.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// A position's first two numbers; false when it has fewer or they are no numbers.
bool ReadPosition(element e, glm::dvec2& out)
{
    array a;
    // simdjson's get returns an error code that is nonzero on failure, so a true condition is the
    // failing case here and in the other readers below.
    if (e.get_array().get(a))
        return false;
    double v[2];
    size_t n = 0;
    for (element x : a) {
        // Stops before a third element is looked at, so an altitude is ignored whatever it holds:
        // [10, 50, "x"] reads as 10, 50.
        if (n == 2)
            break;
        if (x.get_double().get(v[n]))
            return false;
        ++n;
    }
    if (n < 2)
        return false;
    out = {v[0], v[1]};
    return true;
}

// Appends to out and stops at the first bad position, leaving the earlier ones in place. That does
// no harm because the geometry being filled is thrown away as a whole when any reader fails.
bool ReadSequence(element e, std::vector<glm::dvec2>& out)
{
    array a;
    if (e.get_array().get(a))
        return false;
    for (element p : a) {
        glm::dvec2 pos;
        if (!ReadPosition(p, pos))
            return false;
        out.push_back(pos);
    }
    return true;
}

// Appends the sequences of an array of sequences.
bool ReadSequences(element e, std::vector<std::vector<glm::dvec2>>& out)
{
    array a;
    if (e.get_array().get(a))
        return false;
    // Each inner array gets its own new sequence, also when it is empty, so the sequence count
    // equals the line or ring count.
    for (element s : a)
        if (!ReadSequence(s, out.emplace_back()))
            return false;
    return true;
}

// False for a geometry whose coordinates do not have its type's shape.
bool ReadCoordinates(const std::string& type, element c, GeoJsonGeometry& g)
{
    if (type == "Point") {
        glm::dvec2 pos;
        if (!ReadPosition(c, pos))
            return false;
        g.Sequences.push_back({pos});
        return true;
    }
    if (type == "MultiPoint" || type == "LineString")
        return ReadSequence(c, g.Sequences.emplace_back());
    if (type == "MultiLineString" || type == "Polygon")
        return ReadSequences(c, g.Sequences);
    if (type == "MultiPolygon") {
        array polygons;
        if (c.get_array().get(polygons))
            return false;
        // The rings of all polygons go into one flat list: polygons with 2 and 1 rings give 3
        // sequences, with no mark of where a polygon ends.
        for (element polygon : polygons)
            if (!ReadSequences(polygon, g.Sequences))
                return false;
        return true;
    }
    return true; // other types are kept without coordinates and skipped later
}

std::string JsonNumberText(double value)
{
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// The feature is added before anything in it is checked, so one without properties or a usable
// geometry still counts: it keeps the file from being empty, and it takes part in the test for
// common properties.
void ReadFeature(object feature, GeoJsonFile& file)
{
    GeoJsonFeature& f = file.Features.emplace_back();
    object properties;
    if (!feature["properties"].get_object().get(properties)) {
        for (auto [key, value] : properties) {
            std::string text;
            std::string_view s;
            double d = 0.0;
            // Only strings and numbers become text. Booleans, nulls, arrays and objects are
            // skipped before the name is recorded, as if the feature did not have the property.
            if (!value.get_string().get(s))
                text = std::string(s);
            else if (value.is_number() && !value.get_double().get(d))
                text = JsonNumberText(d);
            else
                continue;
            std::string name(key);
            // The linear search keeps the names in order of first appearance, which the unordered
            // map of a feature cannot do.
            if (std::find(file.PropertyNames.begin(), file.PropertyNames.end(), name) == file.PropertyNames.end())
                file.PropertyNames.push_back(name);
            // A key repeated within one feature keeps its last text.
            f.Properties[name] = std::move(text);
        }
    }
    object geometry;
    if (feature["geometry"].get_object().get(geometry))
        return;
    std::string_view type;
    if (geometry["type"].get_string().get(type))
        return;
    GeoJsonGeometry g;
    g.Type = std::string(type);
    element coordinates;
    // Only these types must have coordinates. Another type, such as GeometryCollection, is stored
    // with its name alone, and ReadCoordinates does not touch the unset element for it.
    const bool known = g.Type == "Point" || g.Type == "MultiPoint" || GeoJsonFile::IsShapeType(g.Type);
    if (known && geometry["coordinates"].get(coordinates))
        return;
    if (!ReadCoordinates(g.Type, coordinates, g))
        return; // a position that is not two numbers drops the geometry
    // Reached only with complete coordinates. A geometry that failed halfway was local to this
    // call and is gone, while its feature and properties stay in the file.
    f.Geometries.push_back(std::move(g));
}

} // namespace

bool GeoJsonFile::IsShapeType(const std::string& type)
{
    return type == "LineString" || type == "MultiLineString" || type == "Polygon" || type == "MultiPolygon";
}

// Clears the old contents first, so a failed read leaves no features of an earlier file behind.
// The size is asked of the file system before loading, which keeps a huge file out of memory; a
// file of exactly MaxBytes still passes.
bool GeoJsonFile::Read(const std::string& path)
{
    Features.clear();
    PropertyNames.clear();
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        Report::Error("cannot open " + path);
        Error = "cannot open " + path;
        return false;
    }
    if (size > MaxBytes) {
        Error = "file too large: " + path;
        return false;
    }
    simdjson::padded_string bytes;
    if (simdjson::padded_string::load(path).get(bytes)) {
        Report::Error("cannot open " + path);
        Error = "cannot open " + path;
        return false;
    }
    return Parse(bytes.data(), bytes.size());
}

bool GeoJsonFile::Parse(const char* bytes, size_t length)
{
    Features.clear();
    PropertyNames.clear();
    Error.clear();
    // The elements and string views below point into memory this parser owns, so it has to outlive
    // the walk. What is kept in Features is copied into std::string and vectors before it goes.
    simdjson::dom::parser parser;
    element root;
    if (const auto code = parser.parse(bytes, length).get(root)) {
        Error = simdjson::error_message(code);
        return false;
    }
    object rootObject;
    // Valid JSON without the expected members is a success with no features: a root of [] returns
    // true here, and it is GeoLoadGeoJsonFile that turns the empty list down.
    if (root.get_object().get(rootObject))
        return true;
    std::string_view type;
    // The comparison runs only after type has been read. A root that is not a single Feature is
    // judged by its "features" array alone; its own type name is not checked.
    if (!rootObject["type"].get_string().get(type) && type == "Feature") {
        ReadFeature(rootObject, *this);
        return true;
    }
    array features;
    if (rootObject["features"].get_array().get(features))
        return true;
    DebugTrace("features: " + std::to_string(features.size()));
    for (element feature : features) {
        object f;
        // Entries that are not objects are passed over without failing the file.
        if (!feature.get_object().get(f))
            ReadFeature(f, *this);
    }
    return true;
}

namespace {

// The attribute names of a file: properties every feature has.
std::vector<std::string> CommonProperties(const GeoJsonFile& file)
{
    std::vector<std::string> names;
    for (const std::string& name : file.PropertyNames) {
        // One feature lacking the property is enough to withhold the name, and a null value counts
        // as lacking, because ReadFeature stores no text for it.
        const bool everywhere = std::all_of(file.Features.begin(), file.Features.end(),
                                            [&](const GeoJsonFeature& f) { return f.Properties.count(name) > 0; });
        if (everywhere)
            names.push_back(name);
    }
    return names;
}

std::string PropertyText(const GeoJsonFeature& f, const std::string& name)
{
    const auto it = f.Properties.find(name);
    return it == f.Properties.end() ? std::string() : it->second;
}

// -1 when the loader makes no shape of the geometry, else the shape's Type.
int ShapeKind(const GeoJsonGeometry& g, int fillMode)
{
    if (!GeoJsonFile::IsShapeType(g.Type))
        return -1;
    const bool polygon = g.Type == "Polygon" || g.Type == "MultiPolygon";
    // Polygons are filled for mode 0 and 1 and outlined for 2; lines are filled only for 1 and
    // stay lines for 0 and 2.
    if (polygon ? fillMode != 2 : fillMode == 1)
        return 1;
    // Positions are counted over all sequences together, so a MultiLineString of two lines with
    // one point each has 2 and passes. A mesh has been decided above and needs no minimum.
    size_t total = 0;
    for (const auto& sequence : g.Sequences)
        total += sequence.size();
    return total < 2 ? -1 : 0;
}

std::vector<std::vector<glm::vec2>> Projected(const GeoJsonGeometry& g, const GeoProjection& projection)
{
    std::vector<std::vector<glm::vec2>> out(g.Sequences.size());
    for (size_t i = 0; i < g.Sequences.size(); ++i) {
        out[i].reserve(g.Sequences[i].size());
        for (const glm::dvec2& p : g.Sequences[i])
            out[i].push_back(projection.Project(p.x, p.y));
    }
    return out;
}

} // namespace

bool GeoLoadGeoJsonFile(const GeoLoadRequest& request, GeoFeatureTable& features, AppCore::Geo2DModel& model,
                        GeoLoadStats& stats)
{
    if (request.Path.empty())
        return false;
    GeoJsonFile file;
    if (!file.Read(request.Path)) {
        Report::Error("Error loading GeoJSON file: " + request.Path);
        return false;
    }
    if (file.Features.empty())
        return false;
    // The extent covers points as well, although they give no shape, and is taken from the
    // coordinates as read, before projection.
    for (const GeoJsonFeature& f : file.Features)
        for (const GeoJsonGeometry& g : f.Geometries)
            for (const auto& sequence : g.Sequences)
                for (const glm::dvec2& p : sequence) {
                    stats.SourceMin[0] = std::min(stats.SourceMin[0], p.x);
                    stats.SourceMin[1] = std::min(stats.SourceMin[1], p.y);
                    stats.SourceMax[0] = std::max(stats.SourceMax[0], p.x);
                    stats.SourceMax[1] = std::max(stats.SourceMax[1], p.y);
                }
    // The choice has to wait until the file is parsed, since only then are the names known. The
    // model is still untouched at this point.
    const std::string chosen = request.ChooseFeature ? request.ChooseFeature(CommonProperties(file)) : std::string();

    GeoResetModel(model, 1, file.Features.size(), request.Visible);
    features.Clear();
    for (const GeoJsonFeature& f : file.Features) {
        // Without a chosen attribute every vertex carries -1. With one, the key is inserted before
        // the geometries are looked at, so a feature that yields no shape still enters the table.
        // The index travels as a float, which holds whole numbers exactly up to 16777216.
        const float feature = static_cast<float>(chosen.empty() ? -1 : features.Insert(PropertyText(f, chosen)));
        for (const GeoJsonGeometry& g : f.Geometries) {
            if (g.Type == "Point" || g.Type == "MultiPoint") {
                stats.PointData = true;
                continue;
            }
            const int kind = ShapeKind(g, request.FillMode);
            if (kind < 0)
                continue;
            AppCore::Geo2DShapeGeometry shape = kind == 1
                                                    ? GeoBuildMesh(Projected(g, request.Projection), feature, stats)
                                                    : GeoBuildLines(Projected(g, request.Projection), feature, stats);
            GeoWiden(model.Bounds, shape.Bounds);
            model.Shapes.push_back(std::move(shape));
        }
    }
    return true;
}

// Shares ShapeKind with the loader so that row n belongs to shape n. This holds only when fillMode
// is the one used for the load: a LineString with a single position is a shape in mode 1 and is
// skipped in modes 0 and 2.
std::vector<std::vector<std::string>> GeoJsonFileAttributes(const std::string& path,
                                                            const std::vector<std::string>& names, int fillMode)
{
    std::vector<std::vector<std::string>> rows;
    GeoJsonFile file;
    if (!file.Read(path))
        return rows;
    for (const GeoJsonFeature& f : file.Features)
        for (const GeoJsonGeometry& g : f.Geometries) {
            if (ShapeKind(g, fillMode) < 0)
                continue;
            std::vector<std::string>& row = rows.emplace_back();
            for (const std::string& name : names)
                row.push_back(PropertyText(f, name));
        }
    return rows;
}
