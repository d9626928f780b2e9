// Map layer loading: the first load of a country-level shapefile (250
// polygon records with a hole each, 200,000 vertices, written with
// shapelib) with its cache write, the same geometry as GeoJSON, the load
// from the ".geo" cache, and the attribute-lookup build with its ".attr"
// write; and one concave polygon of 10,000, 100,000 and 1,000,000 vertices
// (a coastline's worth), as shapefile and as GeoJSON. Printed beside each:
// reading the source file's bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/geo/GeoCacheFile.h"
#include "charts/geo/Geo2DModel.h"
#include "charts/geo/GeoJsonFile.h"
#include "charts/geo/GeoShapeFile.h"

namespace map_bench {

constexpr int kRecords = 250;
constexpr int kRingPoints = 400; // outer ring and hole: 800 vertices a record

struct MapFiles {
    std::filesystem::path folder;
    std::string shp, geojson, geo, attr;

    MapFiles()
    {
        folder = std::filesystem::temp_directory_path() / ("tarvo_map_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        shp = (folder / "countries.shp").string();
        geojson = (folder / "countries.geojson").string();
        geo = (folder / "countries.geo").string();
        attr = (folder / "countries.attr").string();
        SHPHandle out = SHPCreate(shp.c_str(), SHPT_POLYGON);
        DBFHandle table = DBFCreate(shp.c_str());
        DBFAddField(table, "NAME", FTString, 24, 0);
        DBFAddField(table, "ISO", FTString, 8, 0);
        std::string json = R"({"type":"FeatureCollection","features":[)";
        for (int r = 0; r < kRecords; ++r) {
            const double cx = -170.0 + (r % 25) * 13.5;
            const double cy = -60.0 + (r / 25) * 12.0;
            std::vector<double> xs, ys;
            for (int ring = 0; ring < 2; ++ring) {
                const double radius = ring == 0 ? 5.0 : 2.0;
                for (int i = 0; i < kRingPoints; ++i) {
                    // A wavy outline keeps the sweep busy, as coastlines do.
                    const double a = (ring == 0 ? 1 : -1) * 2.0 * M_PI * i / (kRingPoints - 1);
                    const double wave = 1.0 + 0.15 * std::sin(a * 17.0);
                    xs.push_back(cx + radius * wave * std::cos(a));
                    ys.push_back(cy + radius * wave * std::sin(a));
                }
            }
            const int starts[2] = {0, kRingPoints};
            SHPObject* o = SHPCreateObject(SHPT_POLYGON, -1, 2, starts, nullptr, 2 * kRingPoints, xs.data(),
                                           ys.data(), nullptr, nullptr);
            SHPWriteObject(out, -1, o);
            SHPDestroyObject(o);
            DBFWriteStringAttribute(table, r, 0, ("Country " + std::to_string(r)).c_str());
            DBFWriteStringAttribute(table, r, 1, std::to_string(r).c_str());
            json += std::string(r ? "," : "") + R"({"type":"Feature","properties":{"NAME":"Country )" +
                    std::to_string(r) + R"(","ISO":")" + std::to_string(r) +
                    R"("},"geometry":{"type":"Polygon","coordinates":[)";
            for (int ring = 0; ring < 2; ++ring) {
                json += ring ? ",[" : "[";
                for (int i = 0; i < kRingPoints; ++i) {
                    const size_t k = static_cast<size_t>(ring * kRingPoints + i);
                    json += (i ? ",[" : "[") + std::to_string(xs[k]) + "," + std::to_string(ys[k]) + "]";
                }
                json += "]";
            }
            json += "]}}";
        }
        json += "]}";
        SHPClose(out);
        DBFClose(table);
        std::ofstream(geojson, std::ios::binary) << json;
    }
    ~MapFiles() { std::filesystem::remove_all(folder); }
};

MapFiles& Files()
{
    static MapFiles files;
    return files;
}

GeoLoadRequest Request(const std::string& path)
{
    GeoLoadRequest request;
    request.Path = path;
    request.Projection = GeoProjection::FromRecord(1, {});
    request.ChooseFeature = [](const std::vector<std::string>&) { return std::string("NAME"); };
    return request;
}

// Milliseconds to read a file's bytes (the best of five reads): the floor
// any loader stands on.
double ReadMs(const std::string& path)
{
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Loads one layer file the way the map does, failing the benchmark unless
// it gives `shapes` shapes.
void LoadLayer(benchmark::State& state, const std::string& source, bool json, size_t shapes,
               GeoFeatureTable& features, AppCore::Geo2DModel& model, GeoLoadStats& stats)
{
    const bool ok = json ? GeoLoadGeoJsonFile(Request(source), features, model, stats)
                         : GeoLoadShapeFile(Request(source), features, model, stats);
    if (!ok || model.Shapes.size() != shapes)
        state.SkipWithError("the layer did not load");
}

void FirstLoad(benchmark::State& state, bool json)
{
    MapFiles& f = Files();
    const std::string& source = json ? f.geojson : f.shp;
    uint64_t vertices = 0;
    for (auto _ : state) {
        GeoFeatureTable features;
        AppCore::Geo2DModel model;
        GeoLoadStats stats;
        LoadLayer(state, source, json, kRecords, features, model, stats);
        GeoWriteCache(f.geo, model, source, "Map1", 0, features.Keys(), "NAME");
        vertices = stats.Vertices;
    }
    state.counters["read_source_ms"] = ReadMs(source);
    state.counters["output_vertices"] = static_cast<double>(vertices);
}

void BM_MapShapefileFirstLoad(benchmark::State& state) { FirstLoad(state, false); }
void BM_MapGeoJsonFirstLoad(benchmark::State& state) { FirstLoad(state, true); }

void BM_MapCacheLoad(benchmark::State& state)
{
    MapFiles& f = Files();
    {
        GeoFeatureTable features;
        AppCore::Geo2DModel model;
        GeoLoadStats stats;
        GeoLoadShapeFile(Request(f.shp), features, model, stats);
        GeoWriteCache(f.geo, model, f.shp, "Map1", 0, features.Keys(), "NAME");
    }
    for (auto _ : state) {
        GeoCache cache;
        if (!GeoReadCache(f.geo, cache) || cache.Shapes.size() != kRecords)
            state.SkipWithError("the cache did not load");
        benchmark::DoNotOptimize(cache.Shapes.data());
    }
    state.counters["read_cache_file_ms"] = ReadMs(f.geo);
    state.counters["read_shp_ms"] = ReadMs(f.shp);
}

void BM_MapAttrBuild(benchmark::State& state)
{
    MapFiles& f = Files();
    for (auto _ : state) {
        const auto rows = GeoShapeFileAttributes(f.shp, {"<None>", "NAME", "ISO"}, 0);
        std::vector<GeoAttrLookup> lookups(1);
        for (size_t i = 0; i < rows.size(); ++i)
            lookups[0][static_cast<int>(i)] = rows[i];
        GeoWriteAttrFile(f.attr, lookups);
    }
    state.counters["read_shp_ms"] = ReadMs(f.shp);
}

// One outline of `vertices` points cut by fjords reaching in from the east,
// a quarter of the points each: every vertical line crosses them all, which
// makes a sweep that walks its active edges in a list quadratic. Written
// once per size and kept for the run.
struct ConcaveFiles {
    std::string shp, geojson;
};

// The closed outline: strips of land from x -50 to 50, fjords between them
// from the east to x -45; the first point is (50, -60).
void FjordOutline(int vertices, std::vector<double>& xs, std::vector<double>& ys)
{
    xs.reserve(xs.size() + static_cast<size_t>(vertices) + 1);
    ys.reserve(ys.size() + static_cast<size_t>(vertices) + 1);
    const int fjords = vertices / 4;
    const double step = 120.0 / fjords;
    auto put = [&](double x, double y) {
        xs.push_back(x);
        ys.push_back(y);
    };
    for (int i = 0; i < fjords; ++i) {
        const double y = -60.0 + step * i;
        put(50.0, y);
        put(50.0, y + step / 2);
        put(-45.0, y + step / 2);
        if (i + 1 < fjords)
            put(-45.0, y + step);
    }
    put(-50.0, 60.0 - step / 2);
    put(-50.0, -60.0);
    put(xs.front(), ys.front());
}

const ConcaveFiles& Concave(int vertices)
{
    static std::map<int, ConcaveFiles> made;
    if (auto it = made.find(vertices); it != made.end())
        return it->second;
    const std::filesystem::path folder = Files().folder;
    ConcaveFiles f;
    f.shp = (folder / ("coast" + std::to_string(vertices) + ".shp")).string();
    f.geojson = (folder / ("coast" + std::to_string(vertices) + ".geojson")).string();
    std::vector<double> xs, ys;
    FjordOutline(vertices, xs, ys);
    SHPHandle out = SHPCreate(f.shp.c_str(), SHPT_POLYGON);
    DBFHandle table = DBFCreate(f.shp.c_str());
    DBFAddField(table, "NAME", FTString, 24, 0);
    const int start = 0;
    SHPObject* o = SHPCreateObject(SHPT_POLYGON, -1, 1, &start, nullptr, static_cast<int>(xs.size()), xs.data(),
                                   ys.data(), nullptr, nullptr);
    SHPWriteObject(out, -1, o);
    SHPDestroyObject(o);
    DBFWriteStringAttribute(table, 0, 0, "Coast");
    SHPClose(out);
    DBFClose(table);
    std::string json = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"NAME":"Coast"},)"
                       R"("geometry":{"type":"Polygon","coordinates":[[)";
    for (size_t i = 0; i < xs.size(); ++i)
        json += (i ? ",[" : "[") + std::to_string(xs[i]) + "," + std::to_string(ys[i]) + "]";
    json += "]]}}]}";
    std::ofstream(f.geojson, std::ios::binary) << json;
    return made.emplace(vertices, std::move(f)).first->second;
}

// Loads of one polygon's file, beside reading the file's bytes.
void LoadPolygonFile(benchmark::State& state, const std::string& source, bool json)
{
    uint64_t triangles = 0;
    for (auto _ : state) {
        GeoFeatureTable features;
        AppCore::Geo2DModel model;
        GeoLoadStats stats;
        LoadLayer(state, source, json, 1, features, model, stats);
        triangles = stats.Triangles;
    }
    state.counters["read_source_ms"] = ReadMs(source);
    state.counters["triangles"] = static_cast<double>(triangles);
}

void ConcaveLoad(benchmark::State& state, bool json)
{
    const ConcaveFiles& f = Concave(static_cast<int>(state.range(0)));
    LoadPolygonFile(state, json ? f.geojson : f.shp, json);
}

// The fjorded outline of `vertices` points and extra rings (x, y lists)
// as one shapefile record, written once per name and size.
const std::string& CoastWithRings(const std::string& name, int vertices,
                                  const std::function<void(double step, std::vector<double>& xs,
                                                           std::vector<double>& ys, std::vector<int>& starts)>& rings)
{
    static std::map<std::string, std::string> made;
    const std::string key = name + std::to_string(vertices);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    const std::string path = (std::filesystem::path(Files().folder) / (key + ".shp")).string();
    std::vector<double> xs, ys;
    std::vector<int> starts{0};
    FjordOutline(vertices, xs, ys);
    rings(120.0 / (vertices / 4), xs, ys, starts);
    SHPHandle out = SHPCreate(path.c_str(), SHPT_POLYGON);
    SHPObject* o = SHPCreateObject(SHPT_POLYGON, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                   static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
    SHPWriteObject(out, -1, o);
    SHPDestroyObject(o);
    SHPClose(out);
    return made.emplace(key, path).first->second;
}

// The fjorded outline with a small triangular lake in every strip of land,
// touching the coast at the strip's south-east corner (as lakes and enclaves
// of real coastlines meet their outer ring at a shared point).
const std::string& TouchingConcave(int vertices)
{
    return CoastWithRings("lakes", vertices, [vertices](double step, auto& xs, auto& ys, auto& starts) {
        for (int i = 0; i < vertices / 4; ++i) {
            const double y = -60.0 + step * i;
            starts.push_back(static_cast<int>(xs.size()));
            xs.insert(xs.end(), {50.0, 30.0, 30.0, 50.0});
            ys.insert(ys.end(), {y, y + step * 0.1, y + step * 0.2, y});
        }
    });
}

// The fjorded outline with four squares straddling its west coast, each
// crossing it twice (rings drawn over a coastline by hand).
const std::string& CrossingConcave(int vertices)
{
    return CoastWithRings("straddling", vertices, [](double, auto& xs, auto& ys, auto& starts) {
        for (const double y : {-40.3, -10.3, 20.3, 50.3}) {
            starts.push_back(static_cast<int>(xs.size()));
            xs.insert(xs.end(), {-52.0, -48.0, -48.0, -52.0, -52.0});
            ys.insert(ys.end(), {y, y, y + 2.0, y + 2.0, y});
        }
    });
}

// The fjorded outline with a ring zigzagging across its west coast 5,000
// times and back outside it (a river's braids drawn over a coastline).
const std::string& ZigzagCrossingConcave(int vertices)
{
    return CoastWithRings("zigzag", vertices, [](double, auto& xs, auto& ys, auto& starts) {
        const int crossings = 5000;
        starts.push_back(static_cast<int>(xs.size()));
        for (int i = 0; i <= crossings; ++i) {
            xs.push_back(i % 2 ? -48.0 : -52.0);
            ys.push_back(-55.0 + 110.0 * i / crossings);
        }
        xs.insert(xs.end(), {-53.0, -53.0, xs[static_cast<size_t>(starts.back())]});
        ys.insert(ys.end(), {55.0, -55.0, ys[static_cast<size_t>(starts.back())]});
    });
}

// Loading the coast with its touching lakes.
void BM_MapTouchingShapefileLoad(benchmark::State& state)
{
    LoadPolygonFile(state, TouchingConcave(static_cast<int>(state.range(0))), false);
}

// Loading the coast with eight crossings, and with 5,000: one search finds
// every crossing, and the edges are cut there before the sweep.
void BM_MapCrossingShapefileLoad(benchmark::State& state)
{
    LoadPolygonFile(state, CrossingConcave(static_cast<int>(state.range(0))), false);
}

void BM_MapManyCrossingsShapefileLoad(benchmark::State& state)
{
    LoadPolygonFile(state, ZigzagCrossingConcave(static_cast<int>(state.range(0))), false);
}

// The levels of detail the map builds before its first draw of the layer.
void BM_MapConcaveDetailLevels(benchmark::State& state)
{
    const ConcaveFiles& f = Concave(static_cast<int>(state.range(0)));
    GeoFeatureTable features;
    AppCore::Geo2DModel loaded;
    GeoLoadStats stats;
    LoadLayer(state, f.shp, false, 1, features, loaded, stats);
    size_t levels = 0;
    for (auto _ : state) {
        AppCore::Geo2DModel model = loaded;
        GeoBuildDetailLevels(model);
        levels = model.DetailTolerances.size();
    }
    state.counters["levels"] = static_cast<double>(levels);
    state.counters["read_source_ms"] = ReadMs(f.shp);
}

void BM_MapConcaveShapefileLoad(benchmark::State& state) { ConcaveLoad(state, false); }
void BM_MapConcaveGeoJsonLoad(benchmark::State& state) { ConcaveLoad(state, true); }

} // namespace map_bench

BENCHMARK(map_bench::BM_MapShapefileFirstLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapGeoJsonFirstLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapCacheLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapAttrBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapConcaveShapefileLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapConcaveGeoJsonLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapTouchingShapefileLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapCrossingShapefileLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapManyCrossingsShapefileLoad)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(map_bench::BM_MapConcaveDetailLevels)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
