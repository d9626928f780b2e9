// The in-memory geometry of a map's layers, the feature table that numbers a
// layer's feature keys, and the builders both map loaders share.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "data/geo/GeoRegions.h"
#include "gpu/draw/VUI_Geo2DRecords.h"

// What a load counted, for its report.
struct GeoLoadStats {
    uint64_t Vertices = 0;
    uint64_t Lines = 0;
    uint64_t LineParts = 0;
    uint64_t Triangles = 0;
    uint64_t MaxTessBytes = 0;
    // Point geometries were met (and left out).
    bool PointData = false;
    // Positions left out because their place in the plane is no finite
    // number (a coordinate too big for the plane, or not a number).
    uint64_t Dropped = 0;
    // The shapefile's shape type; -1 for a GeoJSON file.
    int FileType = -1;
    // Source extent in degrees: min x, min y, max x, max y.
    double SourceMin[2] = {DBL_MAX, DBL_MAX};
    double SourceMax[2] = {-DBL_MAX, -DBL_MAX};
};

// Resets a model for a fresh load of the given kind with room for count shapes.
void GeoResetModel(AppCore::Geo2DModel& model, int sourceKind, size_t count, bool visible);
// A triangle mesh of contours of projected points, every vertex tagged with
// feature; a tessellation the tessellator refuses gives no triangles. Points
// that are not finite are left out (counted in stats.Dropped).
AppCore::Geo2DShapeGeometry GeoBuildMesh(const std::vector<std::vector<glm::vec2>>& contours, float feature,
                                         GeoLoadStats& stats);
// A line set of strips of projected points, every vertex tagged with feature.
// Points that are not finite are left out, and strips left without points.
AppCore::Geo2DShapeGeometry GeoBuildLines(const std::vector<std::vector<glm::vec2>>& strips, float feature,
                                          GeoLoadStats& stats);
// Levels of detail of a layer whose shapes are all meshes: each mesh's
// outlines simplified to within the level's tolerance and triangulated
// again, over the mesh's own vertices. Points two shapes share are kept, so
// neighbouring features still meet. A layer whose shapes are all line sets
// gets each strip simplified within the level's tolerance (its ends kept).
// Other layers get no levels. Does nothing when the geometry is the one the
// levels were built from.
void GeoBuildDetailLevels(AppCore::Geo2DModel& model);
// Names the geometry levels of detail are built from (shape types, x and y
// of the vertices, triangles), not the feature indexes the vertices carry.
uint64_t GeoGeometryKey(const AppCore::Geo2DModel& model);
// One mesh's triangles with its outlines simplified to within tolerance,
// keeping the vertices whose positions are in kept (x and y bits, see
// GeoPositionKey); empty when the outline is not a set of simple loops, the
// triangulation needs points of its own, or nothing would be saved.
std::vector<uint32_t> GeoSimplifyMesh(const AppCore::Geo2DShapeGeometry& shape, float tolerance,
                                      const std::unordered_set<uint64_t>& kept);
uint64_t GeoPositionKey(float x, float y);
// Numbers of the load reports with thousands separators.
std::string GeoGroupDigits(double value, int decimals);
