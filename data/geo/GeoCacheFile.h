// The map's side files: one ".geo" cache per shape layer holding its
// finished geometry, and one ".attr" file per map holding the attribute
// texts of every shape. Both are plain byte-stream files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/geo/GeoRegions.h"

// Shape index to the shape's attribute texts, one map per shape layer.
using GeoAttrLookup = std::unordered_map<int, std::vector<std::string>>;

// What a ".geo" file holds, checked: every row count matches the shape
// count, every index lies below its shape's vertex count and every line
// set's lengths add up to its vertices.
struct GeoCache {
    bool HasFile = false;
    std::string File;
    std::vector<AppCore::Geo2DShapeGeometry> Shapes; // vertices carry -1
    std::vector<int32_t> Attrs;
    bool HasALook = false;
    std::vector<std::string> ALook;
    std::string AName;
};

// The cache name of a layer: sheet + "_S" + the index with at least two
// digits + ".geo".
std::string GeoCacheName(const std::string& sheetName, int layer);

// Writes the cache of a model; nothing for a model without shapes. False
// when the file could not be written.
bool GeoWriteCache(const std::string& path, const AppCore::Geo2DModel& model, const std::string& sourcePath,
                   const std::string& sheetName, int layer, const std::vector<std::string>& aLook,
                   const std::string& aName);
// False for a missing file, a file that is no stream, or records that are
// missing, of another type or inconsistent.
bool GeoReadCache(const std::string& path, GeoCache& cache);
// The same checks on a cache's bytes, as a published dashboard keeps them.
bool GeoReadCacheBytes(const std::string& bytes, GeoCache& cache);
// The features a cache may number: one per key of its "ALook", or one per
// shape for a cache whose keys are fewer. A shape numbering a feature past
// that (or below -1, no feature) would make whoever colours the layer
// reserve values for features that do not exist: false then, with the
// first such shape in why. GeoCacheFeatureCount is the count the shapes
// and keys of a cache that passes need (the keys, or past them the largest
// feature numbered plus one).
bool GeoCheckCacheFeatures(const GeoCache& cache, std::string& why);
size_t GeoCacheFeatureCount(const GeoCache& cache);
// A cache's bytes as a dashboard publishes them: they read as a cache
// (GeoReadCacheBytes) and its features check; false with the reason.
bool GeoCheckPublishedCache(const std::string& bytes, std::string& why);
// Edits a cache in place (false when it is not a readable stream; a missing
// file becomes a stream of just these records): with attrs, entry i goes
// into the file's "Attrs" entry i for every i both have, the rest of the file
// untouched; "ALook" and "AName" are added or replaced.
bool GeoUpdateCache(const std::string& path, const std::vector<int32_t>* attrs, const std::vector<std::string>& aLook,
                    const std::string& aName);
// What a cache used as a layer's source tells of its shapes' keys, read
// without its geometry: the count of "Types", "Attrs", "ALook" (not empty)
// and "AName" ("" when missing). False when one of the first three is
// missing or of another type.
struct GeoCacheKeys {
    size_t Shapes = 0;
    std::vector<int32_t> Attrs;
    std::vector<std::string> ALook;
    std::string AName;
};
bool GeoReadCacheKeys(const std::string& path, GeoCacheKeys& keys);

// Writes "LIndex", "GIndex" and "Codes" for every entry of every layer,
// laid out once at their final sizes and filled in place.
bool GeoWriteAttrFile(const std::string& path, const std::vector<GeoAttrLookup>& lookups);
// Fills lookups (already sized to the layer count) from a file whose three
// records agree; entries of other layers are skipped, a later entry wins.
// False, lookups untouched, for a missing or inconsistent file.
bool GeoReadAttrFile(const std::string& path, std::vector<GeoAttrLookup>& lookups);
