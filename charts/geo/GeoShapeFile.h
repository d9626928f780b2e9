// Reading map layers from shapefiles (".shp" with ".shx" and an optional
// ".dbf"): polygons become triangle meshes, polylines line sets, projected
// into the map's plane and tagged with their feature index.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/geo/GeoProjection.h"
#include "charts/geo/Geo2DModel.h"

// What a map loader needs besides the file: the plane, how polygons and
// lines are drawn (0 as the file has them, 1 filled, 2 outlines), the layer's
// shown flag and its choice of feature attribute, made once the source's
// attribute names are known ("" for none).
struct GeoLoadRequest {
    std::string Path;
    GeoProjection Projection;
    int FillMode = 0;
    bool Visible = true;
    std::function<std::string(const std::vector<std::string>& names)> ChooseFeature;
};

// False, model untouched, for an empty path or a file shapelib cannot open;
// false after emptying the model for a point file (stats.PointData set).
// Records that cannot be read or whose parts do not fit their vertices are
// skipped. Feature indexes restart at 0 in features.
bool GeoLoadShapeFile(const GeoLoadRequest& request, GeoFeatureTable& features, AppCore::Geo2DModel& model,
                      GeoLoadStats& stats);

// Per shape the loader would make (same rules, same order), the texts of the
// named ".dbf" columns; empty for a file that is not a line or polygon file
// with a table. "<None>" and unknown names give empty texts.
std::vector<std::vector<std::string>> GeoShapeFileAttributes(const std::string& path,
                                                             const std::vector<std::string>& names, int fillMode);
