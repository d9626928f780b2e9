// Writes the two map caches of the sample map a new dashboard "Geo" pane
// shows (resources/Data/Geo2D/Country_Example_01/Geo2D2_S00.geo and
// _S01.geo): a few regions, and under them a simplified outline of the
// country they lie in, projected onto the map plane and tessellated as the
// map loaders do.
// Usage: tarvo_samplemap_gen <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/geo/GeoCacheFile.h"
#include "charts/geo/Geo2DModel.h"
#include "data/geo/GeoProjection.h"

namespace {

using Ring = std::vector<std::pair<double, double>>; // longitude, latitude

std::vector<glm::vec2> Projected(const Ring& ring)
{
    std::vector<glm::vec2> out;
    for (const auto& [lon, lat] : ring)
        out.emplace_back(float(GeoProjection::MercatorX(lon)), float(GeoProjection::MercatorY(lat)));
    return out;
}

bool WriteLayer(const std::filesystem::path& file, const std::vector<Ring>& shapes, const std::vector<std::string>& keys)
{
    AppCore::Geo2DModel model;
    GeoLoadStats stats;
    for (const Ring& ring : shapes)
        model.Shapes.push_back(GeoBuildMesh({Projected(ring)}, -1.0f, stats));
    return GeoWriteCache(file.string(), model, file.filename().string(), "Geo2D2", 0, keys, "NAME");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Ring country = {{-124.7, 48.4}, {-123.0, 46.2}, {-124.2, 42.0}, {-120.6, 34.5}, {-117.1, 32.5},
                          {-111.0, 31.3}, {-106.5, 31.8}, {-103.0, 29.0}, {-97.4, 26.0},  {-97.2, 28.0},
                          {-93.8, 29.7},  {-89.6, 29.0},  {-85.0, 29.7},  {-82.7, 27.5},  {-80.4, 25.2},
                          {-80.0, 26.8},  {-81.4, 30.7},  {-75.5, 35.2},  {-76.0, 37.0},  {-74.0, 40.5},
                          {-70.0, 41.7},  {-70.7, 43.0},  {-67.0, 44.8},  {-69.2, 47.4},  {-71.5, 45.0},
                          {-76.8, 43.6},  {-79.0, 43.3},  {-82.5, 41.7},  {-83.5, 46.1},  {-89.0, 48.0},
                          {-95.2, 49.0},  {-123.3, 49.0}};
    const std::vector<Ring> regions = {
        {{-114.0, 37.0}, {-109.0, 37.0}, {-109.0, 41.0}, {-111.0, 41.0}, {-111.0, 42.0}, {-114.0, 42.0}},
        {{-102.0, 37.0}, {-94.6, 37.0}, {-94.6, 40.0}, {-102.0, 40.0}},
        {{-91.5, 40.4}, {-87.5, 41.7}, {-87.5, 37.5}, {-89.2, 37.0}, {-91.4, 38.5}},
        {{-80.5, 39.7}, {-75.0, 39.7}, {-74.7, 41.4}, {-80.5, 42.0}}};
    // Layer 0 is drawn on top: the regions go first, so that the country
    // under them does not cover them.
    const bool ok = WriteLayer(folder / "Geo2D2_S00.geo", regions, {"West", "Plains", "Midwest", "East"}) &&
                    WriteLayer(folder / "Geo2D2_S01.geo", {country}, {"Country"});
    if (!ok)
        std::fprintf(stderr, "could not write the caches into %s\n", folder.string().c_str());
    return ok ? 0 : 1;
}
