// Map layers in the chart renderer on the machine's Vulkan device (lavapipe
// without a GPU), with layers made by hand as a map's loaders hand them over:
//   - the upload of a shape layer of 100,000 triangles (50,000 square
//     features) into device memory, against the limit of a memcpy of the same
//     vertex and index bytes;
//   - a 1280 x 800 frame of a 1M-triangle polygon layer under a layer of
//     250,000 outline segments, under line methods 0, 1 and 2, without and
//     with anti-aliasing, against the limit of the same frame of a map
//     without layers (the pass and the frame protocol alone).
#include "bench/support/ChartBenchTarget.h"
#include "gpu/draw/VUI_Geo2D.h"
#include "gpu/draw/VUI_Geo2DRecords.h"
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMapBenchW = 1280, kMapBenchH = 800;
constexpr int kMapBenchId = 7;
constexpr int kMapBenchEmptyId = 8;

// cols x rows square features covering the target, each of two triangles;
// as one mesh shape per feature, or as one mesh of them all.
AppCore::Geo2DModel MapGridLayer(uint32_t cols, uint32_t rows, bool oneShape)
{
    AppCore::Geo2DModel model;
    model.SourceKind = 0;
    model.Visible = true;
    const float w = float(kMapBenchW) / float(cols), h = float(kMapBenchH) / float(rows);
    AppCore::Geo2DShapeGeometry all;
    all.Type = 1;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) {
            AppCore::Geo2DShapeGeometry one;
            AppCore::Geo2DShapeGeometry& g = oneShape ? all : one;
            g.Type = 1;
            const float x0 = float(c) * w, y0 = float(r) * h, feature = float(r * cols + c);
            const uint32_t base = uint32_t(g.Verts.size());
            g.Verts.insert(g.Verts.end(), {{x0, y0, feature}, {x0 + w, y0, feature}, {x0 + w, y0 + h, feature},
                                           {x0, y0 + h, feature}});
            g.Inds.insert(g.Inds.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            if (!oneShape)
                model.Shapes.push_back(std::move(one));
        }
    if (oneShape)
        model.Shapes.push_back(std::move(all));
    return model;
}

// lines polylines across the target, each of segments segments.
AppCore::Geo2DModel MapOutlineLayer(uint32_t lines, uint32_t segments)
{
    AppCore::Geo2DModel model;
    model.Visible = true;
    AppCore::Geo2DShapeGeometry g;
    g.Type = 0;
    for (uint32_t l = 0; l < lines; ++l) {
        const float y = (float(l) + 0.5f) * float(kMapBenchH) / float(lines);
        for (uint32_t s = 0; s <= segments; ++s)
            g.Verts.emplace_back(float(s) * float(kMapBenchW) / float(segments), y + float(s % 2), -1.0f);
        g.LineLens.push_back(segments + 1);
    }
    model.Shapes.push_back(std::move(g));
    return model;
}

class MapBench {
public:
    bool Start()
    {
        if (!target.Start(kMapBenchW, kMapBenchH))
            return false;
        savedMethod = AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod;
        return true;
    }
    AppCore::VUI_Geo2DTarget Target() const
    {
        AppCore::VUI_Geo2DTarget t;
        t.CommandBuffer = target.gpu.frame.CommandBuffer;
        t.Fence = target.gpu.frame.Fence;
        t.Framebuffer = target.framebuffer.get();
        t.ImageView = target.color.View.get();
        t.Format = target.format;
        t.FramebufferSize = t.ImageExtent = target.extent;
        t.DisplaySize = {float(kMapBenchW), float(kMapBenchH)};
        return t;
    }
    void Draw(int map, bool antiAliasing)
    {
        std::vector<AppCore::Geo2DShapeAttributes> shapes(2);
        shapes[0].ShapeColor = 0x88AA44;
        shapes[1].ShapeColor = 0x222222;
        shapes[1].LineSize = 2.0f;
        for (AppCore::Geo2DShapeAttributes& a : shapes)
            a.AntiAliasing = antiAliasing;
        target.gpu.renderer->Geo2DDraw(map, glm::mat4(1.0f), target.scissors, 0.0f, shapes, {}, {}, Target());
    }
    ~MapBench()
    {
        if (target.gpu.renderer) {
            if (target.gpu.device && target.gpu.device->GetDevice())
                vk::Device(target.gpu.device->GetDevice()).waitIdle();
            target.gpu.renderer->Geo2DDropData(kMapBenchId);
            target.gpu.renderer->Geo2DDropData(kMapBenchEmptyId);
        }
        AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod = savedMethod;
    }

    bench::ChartBenchTarget target;
    int32_t savedMethod = 2;
};

#define MAP_BENCH_START(bench)                                                                                \
    MapBench bench;                                                                                           \
    if (!bench.Start()) {                                                                                     \
        state.SkipWithError("needs an X display, a Vulkan device and the built shaders: run under xvfb-run"); \
        return;                                                                                               \
    }

void BM_MapUploadShapeLayer(benchmark::State& state)
{
    MAP_BENCH_START(b);
    // 250 x 200 features of two triangles: 100,000 triangles.
    const std::vector<AppCore::Geo2DModel> layers = {MapGridLayer(250, 200, false)};
    for (auto _ : state)
        b.target.gpu.renderer->Geo2DUploadAllShapeLayers(kMapBenchId, layers);
    state.counters["triangles"] = 100000;
}
BENCHMARK(BM_MapUploadShapeLayer)->Unit(benchmark::kMillisecond);

void BM_MapUploadLimit_Memcpy(benchmark::State& state)
{
    const AppCore::Geo2DModel layer = MapGridLayer(250, 200, false);
    size_t bytes = 0;
    for (const AppCore::Geo2DShapeGeometry& g : layer.Shapes)
        bytes += g.Verts.size() * sizeof(glm::vec3) + g.Inds.size() * sizeof(uint32_t);
    std::vector<unsigned char> into(bytes);
    for (auto _ : state) {
        unsigned char* out = into.data();
        for (const AppCore::Geo2DShapeGeometry& g : layer.Shapes) {
            std::memcpy(out, g.Verts.data(), g.Verts.size() * sizeof(glm::vec3));
            out += g.Verts.size() * sizeof(glm::vec3);
            std::memcpy(out, g.Inds.data(), g.Inds.size() * sizeof(uint32_t));
            out += g.Inds.size() * sizeof(uint32_t);
        }
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = 100000;
}
BENCHMARK(BM_MapUploadLimit_Memcpy)->Unit(benchmark::kMillisecond);

// Arguments: line method, anti-aliasing.
void BM_MapFrameMillionTriangles(benchmark::State& state)
{
    MAP_BENCH_START(b);
    AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod = int32_t(state.range(0));
    // 1000 x 500 squares: 1M triangles; 250 outlines of 1,000 segments.
    b.target.gpu.renderer->Geo2DUploadAllShapeLayers(
        kMapBenchId, {MapGridLayer(1000, 500, true), MapOutlineLayer(250, 1000)});
    const bool aa = state.range(1) != 0;
    b.Draw(kMapBenchId, aa);
    for (auto _ : state)
        b.Draw(kMapBenchId, aa);
    state.counters["triangles"] = 1000000;
}
BENCHMARK(BM_MapFrameMillionTriangles)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Args({1, 1})->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

void BM_MapFrameLimit_NoLayers(benchmark::State& state)
{
    MAP_BENCH_START(b);
    const bool aa = state.range(0) != 0;
    b.target.gpu.renderer->Geo2DInit(1.0f, kMapBenchEmptyId);
    b.Draw(kMapBenchEmptyId, aa);
    for (auto _ : state)
        b.Draw(kMapBenchEmptyId, aa);
}
BENCHMARK(BM_MapFrameLimit_NoLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
