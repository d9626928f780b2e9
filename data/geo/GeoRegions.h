// A map's regions below the window: the geometry of its shape layers, the
// table that numbers a layer's feature keys, and the values that colour each
// feature from the rows its links read. The program's renderer and the data
// server's web page both draw from these.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace AppCore {

// One record or feature: a line set (Type 0) or a triangle mesh (Type 1).
// Vertices carry x and y in data units and the feature index (-1 none) as z.
struct Geo2DShapeGeometry {
    uint32_t Type = 0;
    std::vector<glm::vec3> Verts;
    // Mesh only: three vertex indexes per triangle.
    std::vector<uint32_t> Inds;
    // Line set only: the vertex count of each strip, in order.
    std::vector<uint32_t> LineLens;
    // Mesh: the triangles of the outline simplified for distant views,
    // one list over Verts per entry of the model's DetailTolerances; an empty
    // list (or none at all) draws the full mesh at that level.
    std::vector<std::vector<uint32_t>> DetailInds;
    // Line set only: per entry of the model's DetailTolerances, the strips
    // simplified for distant views, their kept vertices (indexes into Verts,
    // in order) in DetailInds and the count of them of each strip here.
    std::vector<std::vector<uint32_t>> DetailLineLens;
    // min x, min y, max x, max y of the projected input points.
    float Bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Geo2DModel {
    // 0 shapefile (every shape has the first one's type), 1 GeoJSON, 2 any
    // other source (a map cache); the last two may mix meshes and line sets.
    int32_t SourceKind = 0;
    std::vector<Geo2DShapeGeometry> Shapes;
    // One row per time step, one value per feature index; rows as long as the first.
    std::vector<std::vector<float>> AuxData;
    bool Visible = false;
    float Bounds[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The largest distance, in data units, by which each level of detail of
    // the meshes may leave their outlines; increasing. Derived from Shapes
    // (GeoBuildDetailLevels) before an upload; DetailKey names the geometry
    // they were built from.
    std::vector<float> DetailTolerances;
    uint64_t DetailKey = 0;
};

} // namespace AppCore

// Dense feature indexes of one layer's feature keys, in the order the keys
// are first met; keys that read as unsigned numbers are also found by value,
// so 7 finds 007.
struct GeoFeatureTable {
    std::unordered_map<std::string, int> FeatureIDMap;
    std::unordered_map<uint32_t, int> FeatureCodeMap;

    // Only the digits 0 to 9, at least one, value below 2^32.
    static bool ReadsAsCode(const std::string& key, uint32_t& code);
    // -1 for an empty or unknown key.
    int Get(const std::string& key) const;
    // The key's index, added when new; -1 for an empty key.
    int Insert(const std::string& key);
    void Set(const std::string& key, int index);
    void Clear();
    // Entry k is the key of index k.
    std::vector<std::string> Keys() const;
};

// Widens a box (min x, min y, max x, max y) by a point or another box.
void GeoWiden(float bounds[4], float x, float y);
void GeoWiden(float bounds[4], const float other[4]);

// One row of values per time step, one per feature of n, each scaled to 0 to
// 1 between the row's smallest and largest value; a feature without a value
// is -1 (or the null marker in a time row). Without keys or values every
// feature gets its own place on the ramp (i / n). With times, rows follow
// the times in order, equal times sharing one row, and accumulate adds each
// row to the one before.
std::vector<std::vector<float>> GeoRegionValues(const GeoFeatureTable& features, size_t n,
                                                const std::vector<std::string>& keys,
                                                const std::vector<double>& values,
                                                const std::vector<double>& times, bool accumulate);
struct GeoProjection;
// The points of a coordinate layer: each latitude and longitude projected,
// with its size and colour values scaled to 0.1 to 1 over their range (1
// without a link or with one value), larger points first; uniform when
// neither link varies.
std::vector<glm::vec4> GeoCoordPoints(const GeoProjection& projection, const std::vector<double>& lat,
                                      const std::vector<double>& lon, std::vector<double> radius,
                                      std::vector<double> colour, bool& uniform);
// A value of a row that colours its feature: 0 to 1 (neither negative nor the null marker).
bool GeoRegionHasValue(float value);
