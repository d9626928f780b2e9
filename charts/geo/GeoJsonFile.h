// Reading map layers from GeoJSON: the features of a file with their
// properties and geometries, and the loader that turns them into a layer.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/geo/GeoShapeFile.h"

struct GeoJsonGeometry {
    std::string Type;
    // Point: one sequence of one position; MultiPoint and LineString: one
    // sequence; MultiLineString and Polygon: one per line or ring;
    // MultiPolygon: the rings of all its polygons in order.
    std::vector<std::vector<glm::dvec2>> Sequences;
};

struct GeoJsonFeature {
    // Strings as they stand, numbers with six decimals (42 is "42.000000").
    std::unordered_map<std::string, std::string> Properties;
    std::vector<GeoJsonGeometry> Geometries;
};

struct GeoJsonFile {
    std::vector<GeoJsonFeature> Features;
    // Every property name once, in the order the file first uses it.
    std::vector<std::string> PropertyNames;
    std::string Error;

    // Files larger than this are refused before they are read.
    static constexpr uint64_t MaxBytes = uint64_t(1) << 30;

    // Reads a Feature or a FeatureCollection; any other root holds no
    // feature. A geometry with a position that is not two numbers is dropped.
    // False, with Error set, for a file that cannot be read or parsed.
    bool Read(const std::string& path);
    bool Parse(const char* bytes, size_t length);

    // A geometry the loaders make a shape of.
    static bool IsShapeType(const std::string& type);
};

// True when the file parsed and held a feature (also when every geometry was
// skipped); false, model untouched, for an empty path, a file that does not
// parse and a file without features. The attribute names offered are the
// properties every feature has, in the order of first appearance.
bool GeoLoadGeoJsonFile(const GeoLoadRequest& request, GeoFeatureTable& features, AppCore::Geo2DModel& model,
                        GeoLoadStats& stats);

// Per shape the loader makes (same rules, same order), the texts of the
// named properties; empty for a file that does not parse.
std::vector<std::vector<std::string>> GeoJsonFileAttributes(const std::string& path,
                                                            const std::vector<std::string>& names, int fillMode);
