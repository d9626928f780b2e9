// libFuzzer target for the files a map reads: the first byte picks the
// reader (0 shapefile, 1 GeoJSON, 2 layer cache, 3 attribute lookups).
// For a shapefile the next four bytes give the lengths of the ".shp" and
// ".shx" parts (16 bits each, little-endian) and the rest is the ".dbf".
// Whatever loads must hold together: indexes below their vertex counts,
// line lengths adding up to their vertices.
// Fuzz sources: charts/geo/Geo2DModel.cpp data/geo/GeoProjection.cpp charts/geo/GeoShapeFile.cpp charts/geo/GeoJsonFile.cpp data/geo/GeoCacheFile.cpp ui gpu data core
#include "data/geo/GeoCacheFile.h"
#include "charts/geo/GeoJsonFile.h"
#include "charts/geo/GeoShapeFile.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Empty until the first input sets it, then kept for the whole run, so each input reuses the same
// file names in it.
std::filesystem::path g_folder;

// Aborts instead of using assert, so a broken rule still stops the run when NDEBUG is defined.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Checks one shape on its own, whether it came from a loader or from the layer cache. Indexes must
// come in whole triples, and an empty shape passes.
void CheckShape(const AppCore::Geo2DShapeGeometry& s)
{
    Require(s.Inds.size() % 3 == 0);
    for (uint32_t i : s.Inds)
        Require(i < s.Verts.size());
    // Summed in 64 bits, so that large 32-bit lengths cannot wrap round to the vertex count.
    uint64_t sum = 0;
    for (uint32_t n : s.LineLens)
        sum += n;
    // Lengths 3 and 4 need exactly 7 vertices here; for other types the sum is not compared.
    if (s.Type == 0)
        Require(sum == s.Verts.size());
}

// Runs one loader through the signature both share. The loader's result is ignored on purpose of
// the checks: whatever shapes it left in the model must hold, even after it reports failure.
void CheckLoad(bool (*load)(const GeoLoadRequest&, GeoFeatureTable&, AppCore::Geo2DModel&, GeoLoadStats&),
               const std::filesystem::path& path, int fillMode)
{
    GeoLoadRequest request;
    request.Path = path.string();
    request.FillMode = fillMode;
    // Ties the projection to the fill mode, so the three passes use records 1, 2 and 3.
    request.Projection = GeoProjection::FromRecord(fillMode + 1, {});
    request.ChooseFeature = [](const std::vector<std::string>& names) {
        return names.empty() ? std::string() : names.front();
    };
    GeoFeatureTable features;
    AppCore::Geo2DModel model;
    GeoLoadStats stats;
    load(request, features, model, stats);
    for (const auto& s : model.Shapes) {
        CheckShape(s);
        // A vertex's z must lie from -1 up to, but not including, the feature count: with 3
        // features, 2 passes and 3 aborts. With no features only negative values from -1 pass.
        for (const glm::vec3& v : s.Verts)
            Require(v.z >= -1.0f && v.z < static_cast<float>(features.FeatureIDMap.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, unsigned long size)
{
    if (g_folder.empty()) {
        // The process id keeps fuzzers running side by side out of each other's files.
        g_folder = std::filesystem::temp_directory_path() / ("tarvo_fuzz_map_" + std::to_string(::getpid()));
        fuzzsupport::RemoveAtExit(g_folder);
    }
    if (size < 1)
        return 0;
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    switch (bytes[0] % 4) {
    case 0: {
        if (data.size() < 4)
            return 0;
        const auto* b = reinterpret_cast<const unsigned char*>(data.data());
        // Low byte first: bytes 0x10 0x01 give 16 + 256 = 272.
        size_t shp = static_cast<size_t>(b[0] | (b[1] << 8));
        size_t shx = static_cast<size_t>(b[2] | (b[3] << 8));
        std::string_view rest = data.substr(4);
        // Clamped in this order so that the subtraction below cannot wrap. With 10 bytes left,
        // lengths 8 and 5 become 8 and 2, and the last part is empty.
        shp = std::min(shp, rest.size());
        shx = std::min(shx, rest.size() - shp);
        fuzzsupport::WriteBytes(g_folder / "layer.shp", rest.substr(0, shp));
        fuzzsupport::WriteBytes(g_folder / "layer.shx", rest.substr(shp, shx));
        fuzzsupport::WriteBytes(g_folder / "layer.dbf", rest.substr(shp + shx));
        for (int fill = 0; fill < 3; ++fill)
            CheckLoad(&GeoLoadShapeFile, g_folder / "layer.shp", fill);
        (void)GeoShapeFileAttributes((g_folder / "layer.shp").string(), {"<None>", "NAME"}, 0);
        break;
    }
    case 1:
        fuzzsupport::WriteBytes(g_folder / "layer.geojson", data);
        for (int fill = 0; fill < 3; ++fill)
            CheckLoad(&GeoLoadGeoJsonFile, g_folder / "layer.geojson", fill);
        break;
    case 2: {
        fuzzsupport::WriteBytes(g_folder / "layer.geo", data);
        GeoCache cache;
        if (GeoReadCache((g_folder / "layer.geo").string(), cache)) {
            // Attributes run parallel to shapes, one entry each; this is asked only of a cache the
            // reader accepted.
            Require(cache.Attrs.size() == cache.Shapes.size());
            for (const auto& s : cache.Shapes)
                CheckShape(s);
        }
        break;
    }
    default: {
        fuzzsupport::WriteBytes(g_folder / "map.attr", data);
        std::vector<GeoAttrLookup> lookups(3);
        GeoReadAttrFile((g_folder / "map.attr").string(), lookups);
        // Whatever the file holds, the reader must keep the number of lookups it was handed.
        Require(lookups.size() == 3);
        break;
    }
    }
    return 0;
}
