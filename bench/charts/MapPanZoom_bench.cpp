// A country-level map layer (200,000 vertices in 2,000 polygons) loaded to
// the chart renderer once and then drawn by the map drawer's frame path
// (transform, upload of what changed, draw) into a 1280 x 800 target on the
// machine's Vulkan device (lavapipe without a GPU), panned and zoomed every
// frame. The target is 16 ms a frame, with no upload in any pan or zoom
// frame (the "uploads" counter must stay 0). The first argument is
// anti-aliasing (1, the map's default, or 0), the second the layer's kind:
// 1 filled polygons (triangle meshes, as a shapefile's polygons load), 0 their
// outlines alone (line sets). The limits measured in the same run are the
// same frame path over a map with nothing to draw (the frame protocol
// alone) and over the same map at a view that never moves (the bare draw).
// Each prints the vertices and draw calls a frame hands the rasteriser and
// the CPU the whole process spends on a frame (lavapipe's threads included),
// which swings far less than the wall clock on a loaded machine.
#include "bench/support/BareFrame.h"
#include "bench/support/ChartFrameDevice.h"
#include "app/c_LayoutManager.h"
#include "charts/geo/CDR_Geo2D.h"
#include "charts/geo/CLO_Geo2D.h"
#include "charts/geo/Geo2DModel.h"
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::ChartFrameDevice;
constexpr uint32_t kPanZoomW = 1280, kPanZoomH = 800;
// The frames of one cycle of the pan and zoom.
constexpr int64_t kPanZoomCycle = 120;

// The build folder holding "Shaders": the benchmark's own folder or one above it.
std::string MapBenchRoot()
{
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path())
        if (std::filesystem::exists(dir / "Shaders" / "VUI"))
            return dir.string() + "/";
    return "./";
}

// shapes polygons of sides vertices each, on a grid over the Mercator plane,
// each with its own feature index: a triangle fan (mesh) or its outline.
AppCore::Geo2DModel CountryLayer(int shapes, int sides, bool mesh)
{
    AppCore::Geo2DModel model;
    GeoResetModel(model, 0, static_cast<size_t>(shapes), true);
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(shapes) * 1.6)));
    const float cell = 100000.0f / float(columns);
    for (int s = 0; s < shapes; ++s) {
        AppCore::Geo2DShapeGeometry& shape = model.Shapes.emplace_back();
        shape.Type = mesh ? 1 : 0;
        const float cx = (float(s % columns) + 0.5f) * cell, cy = (float(s / columns) + 0.5f) * cell;
        shape.Bounds[0] = shape.Bounds[1] = FLT_MAX;
        shape.Bounds[2] = shape.Bounds[3] = -FLT_MAX;
        for (int v = 0; v < sides; ++v) {
            // A ragged coast: the radius wobbles around the polygon.
            const float a = 6.2831853f * float(v) / float(sides);
            const float r = cell * (0.35f + 0.08f * std::sin(7.0f * a + float(s)));
            const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            shape.Verts.emplace_back(x, y, float(s));
            GeoWiden(shape.Bounds, x, y);
        }
        if (mesh)
            for (int v = 1; v + 1 < sides; ++v)
                shape.Inds.insert(shape.Inds.end(), {0u, uint32_t(v), uint32_t(v + 1)});
        shape.LineLens = {uint32_t(sides)};
        GeoWiden(model.Bounds, shape.Bounds);
    }
    model.AuxData = {std::vector<float>(static_cast<size_t>(shapes), 0.5f)};
    return model;
}

// A renderer with every pipeline, a colour and depth target, and a map
// layout with its drawer over a 1280 x 800 pane.
class PanZoomBench {
public:
    bool Start(int shapes, int sides, bool mesh)
    {
        if (!gpu.Start())
            return false;
        // Outlines drawn as the program draws them on this device: the
        // automatic line method it picks at start-up.
        AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod =
            AppCore::VUI_PipelineBase::ChooseLineRenderingMethod(-1, gpu.device->GPUCOMAvail());
        context = ImGui::CreateContext();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        AppCore::InitChartRenderer(*gpu.renderer, 2, MapBenchRoot());
        if (!gpu.renderer->Ready())
            return false;
        AppCore::VkPipelineBase& base = *gpu.device;
        format = base.GetSwapChain().Format;
        color = base.CreateImage(kPanZoomW, kPanZoomH, format, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2,
                                 VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
        depth = base.CreateImage(kPanZoomW, kPanZoomH, VK_FORMAT_D16_UNORM, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, 2,
                                 VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
        base.SetImageMemoryBarrier(color.Image.get(), {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                   VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                   VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        base.SetImageMemoryBarrier(depth.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                   VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                   VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
        framebuffer = base.CreateFramebuffer({color.View.get(), depth.View.get()}, {kPanZoomW, kPanZoomH},
                                             gpu.renderer->RenderPass.get());

        layout = std::make_unique<CLO_Geo2D>(nullptr, 0);
        Geo2DData& record = layout->GeoData.emplace_back();
        record.ShapeLayerData.resize(1);
        layout->Models.push_back(CountryLayer(shapes, sides, mesh));
        const float* b = layout->Models[0].Bounds;
        layout->GlobalMin = {b[0], b[1], 0.0};
        layout->GlobalMax = {b[2], b[3], 0.0};
        layout->SyncShapeAttributes();
        layout->SetAllShapesDirty();
        drawer = std::make_unique<CDR_Geo2D>(nullptr, layout.get(), 0, x, y, w_, h_);
        drawer->ChartArea = ImRect(0, 0, float(kPanZoomW), float(kPanZoomH));
        drawer->ContentBB = drawer->ChartArea;

        target.CommandBuffer = gpu.frame.CommandBuffer;
        target.Fence = gpu.frame.Fence;
        target.Framebuffer = framebuffer.get();
        target.ImageView = color.View.get();
        target.Format = format;
        target.FramebufferSize = target.ImageExtent = {kPanZoomW, kPanZoomH};
        target.DisplaySize = {float(kPanZoomW), float(kPanZoomH)};
        scissors.Width = kPanZoomW;
        scissors.Height = kPanZoomH;
        // The one load: every layer goes up in the first frame.
        Frame(0);
        return gpu.renderer->Geo2DMap.count(layout->MapID) > 0;
    }

    // One drawer frame at pan and zoom step i; counts frames that uploaded.
    void Frame(int64_t i)
    {
        const float phase = float(i % kPanZoomCycle) / float(kPanZoomCycle) * 6.2831853f;
        drawer->Origin = {40.0f * std::sin(phase), 25.0f * std::cos(phase)};
        drawer->Zoom = 1.0f + 0.5f * (0.5f + 0.5f * std::sin(phase * 2.0f));
        gpu.renderer->Geo2DInit(drawer->Zoom, layout->MapID);
        const glm::mat4 transform = drawer->ComputeChartTransform();
        if (layout->IsDataDirty())
            ++uploads;
        drawer->UpdateGpuData(*gpu.renderer);
        gpu.renderer->Geo2DDraw(layout->MapID, transform, scissors, 1.0f, layout->ShapeAttrs, layout->CoordAttrs,
                                style, target);
    }

    ~PanZoomBench()
    {
        if (gpu.device && gpu.device->GetDevice())
            vk::Device(gpu.device->GetDevice()).waitIdle();
        if (gpu.renderer && layout)
            gpu.renderer->Geo2DDropData(layout->MapID);
        drawer.reset();
        layout.reset();
        framebuffer.reset();
        depth = {};
        color = {};
        if (context)
            ImGui::DestroyContext(context);
    }

    ChartFrameDevice gpu;
    ImGuiContext* context = nullptr;
    VkFormat format = VK_FORMAT_UNDEFINED;
    AppCore::ch_Image color, depth;
    AppCore::VkOwner<VkFramebuffer> framebuffer;
    float x = 0.0f, y = 0.0f, w_ = float(kPanZoomW), h_ = float(kPanZoomH);
    std::unique_ptr<CLO_Geo2D> layout;
    std::unique_ptr<CDR_Geo2D> drawer;
    AppCore::VUI_Geo2DTarget target;
    AppCore::VUI_Geo2DStyle style;
    AppCore::VUI_PipelineBase::ScissorsRect scissors;
    int64_t uploads = 0;
};

void RunMapFrames(benchmark::State& state, int shapes, int sides, bool hidden, bool still = false)
{
    PanZoomBench b;
    if (!b.Start(shapes, sides, state.range(1) != 0)) {
        state.SkipWithError("needs an X display, a Vulkan device and the built shaders: run under xvfb-run");
        return;
    }
    // Anti-aliased (the map's default, a 4x multisampled pass) or not.
    b.layout->GeoData.front().ShapeAttributes.AntiAliasing = state.range(0) != 0;
    b.layout->SyncShapeAttributes();
    if (hidden) {
        // The same frames with nothing to draw: the layer is hidden.
        b.layout->Models[0].Visible = false;
        b.layout->SetAllShapesDirty();
        b.Frame(0);
    }
    const VkBuffer uploaded = b.gpu.renderer->Geo2DMap.at(b.layout->MapID).ShapeLayers.empty()
                                  ? VK_NULL_HANDLE
                                  : b.gpu.renderer->Geo2DMap.at(b.layout->MapID).ShapeLayers[0].PolygonVertexBuffer.Buffer.get();
    // The vertices a frame hands the rasteriser on average over views spread
    // evenly across one cycle of pans and zooms: unlike the timed frames'
    // figure, it does not depend on how many frames the run takes.
    constexpr int64_t kCycleSamples = 24;
    const uint64_t cycleBefore = b.gpu.renderer->Geo2DVerticesDrawn;
    for (int64_t f = 0; f < kCycleSamples; ++f)
        b.Frame(still ? 0 : f * (kPanZoomCycle / kCycleSamples));
    state.counters["cycle_vertices"] =
        double(b.gpu.renderer->Geo2DVerticesDrawn - cycleBefore) / double(kCycleSamples);
    b.uploads = 0;
    const uint64_t verticesBefore = b.gpu.renderer->Geo2DVerticesDrawn;
    const uint64_t drawCallsBefore = b.gpu.renderer->Geo2DDrawCalls;
    int64_t i = 1;
    const double cpuStart = bench::ProcessCpuMs();
    for (auto _ : state)
        b.Frame(still ? 0 : i++);
    // The whole process's CPU a frame takes, the rasteriser's threads
    // included: steadier than the wall clock on a loaded machine.
    state.counters["cpu_ms"] =
        (bench::ProcessCpuMs() - cpuStart) / double(std::max<int64_t>(state.iterations(), 1));
    // What a frame hands the rasteriser: on lavapipe its setup of each
    // primitive is most of the frame.
    state.counters["drawn_vertices"] = double(b.gpu.renderer->Geo2DVerticesDrawn - verticesBefore) /
                                       double(std::max<int64_t>(state.iterations(), 1));
    state.counters["draw_calls"] = double(b.gpu.renderer->Geo2DDrawCalls - drawCallsBefore) /
                                   double(std::max<int64_t>(state.iterations(), 1));
    vk::Device(b.gpu.device->GetDevice()).waitIdle();
    const auto& layers = b.gpu.renderer->Geo2DMap.at(b.layout->MapID).ShapeLayers;
    const VkBuffer after = layers.empty() ? VK_NULL_HANDLE : layers[0].PolygonVertexBuffer.Buffer.get();
    if (after != uploaded)
        ++b.uploads;
    // The levels of detail the layer went up with (meshes or strips),
    // and the bytes its meshes or strips take on the device, the levels included.
    if (!layers.empty()) {
        state.counters["levels"] = double(layers[0].DetailLevels.size() + layers[0].LineDetailLevels.size());
        state.counters["geometry_MB"] = double(layers[0].PolygonIndexBuffer.Size + layers[0].PolygonVertexBuffer.Size +
                                               layers[0].LineVertexBuffer.Size + layers[0].LineIndexBuffer.Size) /
                                        1e6;
    }
    // What building those levels costs the worker, once, beside copying the
    // layer it builds them for (in the panned and zoomed runs alone).
    if (!hidden && !still) {
        const AppCore::Geo2DModel& source = b.layout->Models[0];
        const auto wallMs = [] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
        double start = wallMs();
        AppCore::Geo2DModel copy = source;
        state.counters["layer_copy_ms"] = wallMs() - start;
        copy.DetailKey = 0;
        start = wallMs();
        GeoBuildDetailLevels(copy);
        state.counters["level_build_ms"] = wallMs() - start;
    }
    state.counters["vertices"] = double(shapes) * sides;
    state.counters["uploads"] = double(b.uploads);
    state.counters["target_ms"] = 16.0;
    state.counters["line_method"] = AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod;
}

void BM_MapPanZoomFrame(benchmark::State& state) { RunMapFrames(state, 2000, 100, false); }
BENCHMARK(BM_MapPanZoomFrame)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MapPanZoomLimit_EmptyPass(benchmark::State& state) { RunMapFrames(state, 2000, 100, true); }
BENCHMARK(BM_MapPanZoomLimit_EmptyPass)->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare draw: the same layer drawn by the same pipelines every frame at
// one view that never moves, so the frame's figure less this one is what
// panning and zooming themselves cost.
void BM_MapPanZoomLimit_StillView(benchmark::State& state) { RunMapFrames(state, 2000, 100, false, true); }
BENCHMARK(BM_MapPanZoomLimit_StillView)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
