// Feature numbering and the mesh and line builders of the map loaders.
#include "charts/geo/Geo2DModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "ui/draw/UIPrimitives.h"

// Turns lists of projected points into the drawable shapes of a map layer. A loader resets the
// model once, then calls the mesh or the line builder for a geometry and appends the shape it gets
// back. Both builders leave out points that are not finite, grow the shape's box from the points
// that remain, store the feature number as the third component of every vertex and add to the
// GeoLoadStats passed in, so one stats object has to serve a whole load. GeoGroupDigits stands
// apart and only formats numbers as text.
void GeoResetModel(AppCore::Geo2DModel& model, int sourceKind, size_t count, bool visible)
{
    model.SourceKind = sourceKind;
    model.Shapes.clear();
    model.Shapes.reserve(count);
    model.Bounds[0] = model.Bounds[1] = FLT_MAX;
    model.Bounds[2] = model.Bounds[3] = -FLT_MAX;
    model.Visible = visible;
}

namespace {
// Puts each minimum above its maximum, so that the first point taken in by a min/max widening sets
// all four values.
void EmptyBox(float bounds[4])
{
    bounds[0] = bounds[1] = FLT_MAX;
    bounds[2] = bounds[3] = -FLT_MAX;
}

bool Finite(const glm::vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The point lists without their points that are not finite (and, for strips,
// without the lists that leaves empty), or null when every point is finite:
// an infinite point would stretch the layer's box, and the map's view with
// it, over the whole plane.
std::unique_ptr<std::vector<std::vector<glm::vec2>>> FinitePoints(const std::vector<std::vector<glm::vec2>>& lists,
                                                                  bool dropEmptied, GeoLoadStats& stats)
{
    const bool allFinite = std::all_of(lists.begin(), lists.end(), [](const std::vector<glm::vec2>& list) {
        return std::all_of(list.begin(), list.end(), Finite);
    });
    // Null tells the caller to read its own lists, which saves copying them.
    if (allFinite)
        return nullptr;
    auto kept = std::make_unique<std::vector<std::vector<glm::vec2>>>();
    for (const auto& list : lists) {
        std::vector<glm::vec2> points;
        points.reserve(list.size());
        std::copy_if(list.begin(), list.end(), std::back_inserter(points), Finite);
        stats.Dropped += list.size() - points.size();
        // A list that loses its last point here goes only when dropEmptied is set; a list that
        // came in empty is kept either way.
        if (!points.empty() || !dropEmptied || list.empty())
            kept->push_back(std::move(points));
    }
    return kept;
}
} // namespace

AppCore::Geo2DShapeGeometry GeoBuildMesh(const std::vector<std::vector<glm::vec2>>& given, float feature,
                                         GeoLoadStats& stats)
{
    const auto finite = FinitePoints(given, false, stats);
    const std::vector<std::vector<glm::vec2>>& contours = finite ? *finite : given;
    AppCore::Geo2DShapeGeometry shape;
    shape.Type = 1;
    EmptyBox(shape.Bounds);
    // The box is taken from the contours, not from the triangles, so a shape the tessellator
    // refuses still has its extent.
    for (const auto& contour : contours)
        for (const glm::vec2& p : contour)
            GeoWiden(shape.Bounds, p.x, p.y);
    UILib::TessellatedMesh mesh;
    try {
        mesh = UILib::UITessellate(contours);
    } catch (const std::runtime_error&) {
        // Contours the tessellator refuses leave a shape without triangles.
        mesh = UILib::TessellatedMesh();
    }
    shape.Verts.reserve(mesh.Vertices.size());
    for (const glm::dvec3& v : mesh.Vertices)
        shape.Verts.emplace_back(static_cast<float>(v.x), static_cast<float>(v.y), feature);
    shape.Inds = std::move(mesh.Indices);
    stats.Vertices += shape.Verts.size();
    stats.Triangles += shape.Inds.size() / 3;
    // Keeps the largest single tessellation, not a sum.
    stats.MaxTessBytes = std::max(stats.MaxTessBytes, mesh.WorkBytes);
    return shape;
}

AppCore::Geo2DShapeGeometry GeoBuildLines(const std::vector<std::vector<glm::vec2>>& given, float feature,
                                          GeoLoadStats& stats)
{
    const auto finite = FinitePoints(given, true, stats);
    const std::vector<std::vector<glm::vec2>>& strips = finite ? *finite : given;
    AppCore::Geo2DShapeGeometry shape;
    shape.Type = 0;
    EmptyBox(shape.Bounds);
    size_t total = 0;
    for (const auto& strip : strips)
        total += strip.size();
    shape.Verts.reserve(total);
    shape.LineLens.reserve(strips.size());
    for (const auto& strip : strips) {
        // Verts is one flat run, and LineLens is what cuts it back into strips: strips of 3 and 2
        // points give 5 vertices and the lengths 3, 2.
        shape.LineLens.push_back(static_cast<uint32_t>(strip.size()));
        for (const glm::vec2& p : strip) {
            shape.Verts.emplace_back(p.x, p.y, feature);
            GeoWiden(shape.Bounds, p.x, p.y);
        }
    }
    stats.Vertices += total;
    stats.LineParts += strips.size();
    stats.Lines += 1;
    return shape;
}

std::string GeoGroupDigits(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::to_string(value);
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed,
                                   decimals);
    // 64 characters are too few for a value such as 1e70 with its 71 digits; the number then comes
    // back ungrouped.
    if (ec != std::errc())
        return std::to_string(value);
    const std::string digits(buffer, end);
    const size_t dot = digits.find('.');
    const std::string whole = digits.substr(0, dot);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before
        // index 1 (6 left) and index 4 (3 left), giving 1,234,567.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ',';
        out += whole[i];
    }
    if (dot != std::string::npos)
        out += digits.substr(dot);
    // The digits were made from the absolute value, since a minus counted as a digit would turn
    // -123456 into -,123,456.
    return value < 0 ? "-" + out : out;
}
