// Maps on the chart renderer, on this machine's Vulkan device (lavapipe under
// Xvfb): layer uploads and their buffers, the value bindings, and map draws
// read back from an offscreen target.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include "app/c_LayoutManager.h"
#include "charts/geo/Geo2DModel.h"
#include "gpu/device/GpuTestDevice.h"
#include "gpu/draw/MapLayerBuilders.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace AppCore;

namespace {

const std::string kMapShaderRoot = std::string(TARVO_BINARY_DIR) + "/";
constexpr uint32_t kMapSide = 64;
constexpr uint32_t kMapGrey = 0x808080;
const VkImageSubresourceRange kMapColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

// A 64 x 64 offscreen image of the swap chain's format that a map draws into
// as it would into a frame, read back after each draw.
class MapTarget {
public:
    MapTarget(VkPipelineBase& base, VUI_PipelineBase& renderer) : base(base)
    {
        format = base.GetSwapChain().Format;
        color = base.CreateImage(kMapSide, kMapSide, format,
                                 VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                     VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                 VK_SAMPLE_COUNT_1_BIT);
        depth = base.CreateImage(kMapSide, kMapSide, VK_FORMAT_D16_UNORM, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                 VK_SAMPLE_COUNT_1_BIT);
        base.SetImageMemoryBarrier(depth.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                   VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                   VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
        framebuffer = base.CreateFramebuffer({color.View.get(), depth.View.get()}, {kMapSide, kMapSide},
                                             renderer.RenderPass.get());
        pool = base.CreateCommandPool(base.GetGraphicsQueue().Family, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
        commands = std::move(base.AllocateCommandBuffers(pool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1).front());
        fence = base.CreateFence(true);
        readBack = base.CreateBuffer(kMapSide * kMapSide * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    }

    // What the map draws into: the frame's command buffer, fence and framebuffer.
    VUI_Geo2DTarget Target() const
    {
        VUI_Geo2DTarget t;
        t.CommandBuffer = commands.get();
        t.Fence = fence.get();
        t.Framebuffer = framebuffer.get();
        t.ImageView = color.View.get();
        t.Format = format;
        t.FramebufferSize = t.ImageExtent = {kMapSide, kMapSide};
        t.DisplaySize = {float(kMapSide), float(kMapSide)};
        return t;
    }

    // Runs commands on the target's own command buffer and waits.
    template <class F>
    void Run(F record)
    {
        const vk::Device device(base.GetDevice());
        (void)device.waitForFences(vk::Fence(fence.get()), VK_TRUE, UINT64_MAX);
        device.resetFences(vk::Fence(fence.get()));
        vk::CommandBuffer cb(commands.get());
        cb.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        record(cb);
        cb.end();
        const VkCommandBuffer raw = commands.get();
        VkSubmitInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        info.commandBufferCount = 1;
        info.pCommandBuffers = &raw;
        {
            std::unique_lock<std::mutex> lock = base.LockQueues();
            ASSERT_EQ(vk::defaultDispatchLoaderDynamic.vkQueueSubmit(base.GetGraphicsQueue().Queue, 1, &info, fence.get()),
                      VK_SUCCESS);
        }
        (void)device.waitForFences(vk::Fence(fence.get()), VK_TRUE, UINT64_MAX);
    }

    // The whole image in one colour, ready to be drawn over as the UI leaves a frame.
    void Clear(uint32_t rgb)
    {
        Run([&](vk::CommandBuffer cb) {
            base.InsertImageMemoryBarrier(cb, color.Image.get(), kMapColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                          VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                          VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
            const float r = float((rgb >> 16) & 0xFF) / 255.0f, g = float((rgb >> 8) & 0xFF) / 255.0f,
                        b = float(rgb & 0xFF) / 255.0f;
            cb.clearColorImage(color.Image.get(), vk::ImageLayout::eTransferDstOptimal,
                               vk::ClearColorValue(std::array<float, 4>{r, g, b, 1.0f}),
                               vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
            base.InsertImageMemoryBarrier(cb, color.Image.get(), kMapColorRange, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                          VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                          VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                          VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                                          VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        });
    }

    // Copies the image out (and leaves it as a colour attachment).
    void ReadBack()
    {
        Run([&](vk::CommandBuffer cb) {
            base.InsertImageMemoryBarrier(cb, color.Image.get(), kMapColorRange, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                          VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                                          VK_PIPELINE_STAGE_TRANSFER_BIT);
            cb.copyImageToBuffer(color.Image.get(), vk::ImageLayout::eTransferSrcOptimal, readBack.Buffer.get(),
                                 vk::BufferImageCopy(0, 0, 0,
                                                     vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, 0, 0, 1),
                                                     {0, 0, 0}, {kMapSide, kMapSide, 1}));
            base.InsertImageMemoryBarrier(cb, color.Image.get(), kMapColorRange, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                          VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                          VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                          VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                                          VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        });
        pixels.resize(kMapSide * kMapSide * 4);
        void* mapped = vk::Device(base.GetDevice()).mapMemory(readBack.Memory.get(), 0, VK_WHOLE_SIZE);
        std::memcpy(pixels.data(), mapped, pixels.size());
        vk::Device(base.GetDevice()).unmapMemory(readBack.Memory.get());
    }

    // The texel at (x, y) of the last read-back, as 0xRRGGBB.
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = pixels.data() + (y * kMapSide + x) * 4;
        const bool bgra = format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
        const uint32_t r = bgra ? p[2] : p[0], b = bgra ? p[0] : p[2];
        return (r << 16) | (uint32_t(p[1]) << 8) | b;
    }

    // Every texel of the last read-back, row by row, as 0xRRGGBB.
    std::vector<uint32_t> Texels() const
    {
        std::vector<uint32_t> texels;
        for (uint32_t y = 0; y < kMapSide; ++y)
            for (uint32_t x = 0; x < kMapSide; ++x)
                texels.push_back(Pixel(x, y));
        return texels;
    }

    VkPipelineBase& base;
    VkFormat format;
    ch_Image color, depth;
    VkOwner<VkFramebuffer> framebuffer;
    VkOwner<VkCommandPool> pool;
    VkOwner<VkCommandBuffer> commands;
    VkOwner<VkFence> fence;
    ch_Buffer readBack;
    std::vector<uint8_t> pixels;
};

using tarvo::test::MapLayer;
using tarvo::test::MapLines;
using tarvo::test::MapSquare;

Geo2DShapeAttributes Colour(int32_t rgb, float lineSize = 1.0f, bool aa = false)
{
    Geo2DShapeAttributes a;
    a.ShapeColor = rgb;
    a.LineSize = lineSize;
    a.AntiAliasing = aa;
    return a;
}

class MapRendererDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVO_START_GPU(device);
        base = device.base.get();
        context = ImGui::CreateContext();
        unsigned char* atlas = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &w, &h);
        renderer = std::make_unique<VUI_PipelineBase>(*base);
        InitChartRenderer(*renderer, 2, kMapShaderRoot);
        ASSERT_TRUE(renderer->Ready());
        target = std::make_unique<MapTarget>(*base, *renderer);
        target->Clear(kMapGrey);
        savedMethod = VUI_PipelineBase::Geo2DLineRenderingMethod;
    }

    void TearDown() override
    {
        VUI_PipelineBase::Geo2DLineRenderingMethod = savedMethod;
        if (base && base->GetDevice())
            vk::Device(base->GetDevice()).waitIdle();
        target.reset();
        renderer.reset();
        if (context)
            ImGui::DestroyContext(context);
    }

    // Draws a map over the whole target (data units are pixels) and reads it back.
    void Draw(int map, const std::vector<Geo2DShapeAttributes>& shapes, const std::vector<Geo2DCoordAttributes>& coords,
              float t = 0.0f, VUI_Geo2DStyle style = {}, VUI_PipelineBase::ScissorsRect scissors = {0, 0, int32_t(kMapSide), int32_t(kMapSide)})
    {
        renderer->Geo2DDraw(map, glm::mat4(1.0f), scissors, t, shapes, coords, style, target->Target());
        target->ReadBack();
    }

    tarvo::test::GpuTestDevice device;
    VkPipelineBase* base = nullptr;
    ImGuiContext* context = nullptr;
    std::unique_ptr<VUI_PipelineBase> renderer;
    std::unique_ptr<MapTarget> target;
    int32_t savedMethod = 2;
};

TEST_F(MapRendererDevice, UploadsRefuseOutsideIndexesAndHiddenLayersKeepNoBuffers)
{
    const std::vector<Geo2DModel> models = {MapLayer({MapSquare(0, 0, 8, 8, 0)}), MapLayer({MapSquare(0, 0, 4, 4, 0)})};
    renderer->Geo2DInit(1.5f, 7);
    renderer->Geo2DUploadAllShapeLayers(7, models);
    VUI_Geo2DData& map = renderer->Geo2DMap.at(7);
    EXPECT_EQ(map.Scale, 1.5f);
    ASSERT_EQ(map.ShapeLayers.size(), 2u);
    const VkBuffer before = map.ShapeLayers[1].PolygonVertexBuffer.Buffer.get();
    ASSERT_NE(before, VK_NULL_HANDLE);
    for (int index : {-1, 2}) {
        EXPECT_FALSE(renderer->Geo2DUploadShapeLayer(7, index, models[0])) << index;
        EXPECT_FALSE(renderer->Geo2DUploadCoordLayer(7, index, Geo2DCoordSet{{{1, 1, 1, 1}}, true})) << index;
    }
    EXPECT_EQ(map.ShapeLayers.size(), 2u);
    EXPECT_EQ(map.ShapeLayers[1].PolygonVertexBuffer.Buffer.get(), before) << "a refused upload changes nothing";

    // A hidden model, and one without shapes, leave the layer without buffers.
    Geo2DModel hidden = models[1];
    hidden.Visible = false;
    for (const Geo2DModel& model : {hidden, MapLayer({})}) {
        ASSERT_TRUE(renderer->Geo2DUploadShapeLayer(7, 1, models[1]));
        ASSERT_TRUE(renderer->Geo2DUploadShapeLayer(7, 1, model));
        const VUI_Geo2DShapeLayerData& layer = map.ShapeLayers[1];
        EXPECT_FALSE(layer.PolygonVertexBuffer.Buffer || layer.PolygonIndexBuffer.Buffer || layer.LineVertexBuffer.Buffer ||
                     layer.AuxBuffer.Buffer);
        EXPECT_EQ(layer.PolygonIndexCount + layer.LineVertexCount + layer.AuxRowCount + layer.AuxRowLength, 0u);
        EXPECT_FALSE(layer.SingleType);
    }

    // Coordinate layers: points upload; a hidden or empty set releases and answers false.
    renderer->Geo2DUploadAllCoordLayers(7, {Geo2DCoordSet{{{1, 2, 0.5f, 0.5f}, {3, 4, 1, 1}}, true}});
    ASSERT_EQ(map.CoordLayers.size(), 1u);
    EXPECT_EQ(map.CoordLayers[0].PointCount, 2u);
    EXPECT_EQ(map.CoordLayers[0].PointBuffer.Size, 32u);
    EXPECT_FALSE(map.CoordLayers[0].PointStaging.Buffer) << "staging lives only during the upload";
    EXPECT_FALSE(renderer->Geo2DUploadCoordLayer(7, 0, Geo2DCoordSet{{{1, 2, 0.5f, 0.5f}}, false}));
    EXPECT_FALSE(map.CoordLayers[0].PointBuffer.Buffer);
    EXPECT_EQ(map.CoordLayers[0].PointCount, 0u);

    // Dropping: a map without a record is left alone; a dropped map starts empty.
    renderer->Geo2DDropData(12345);
    EXPECT_EQ(renderer->Geo2DMap.count(12345), 0u);
    renderer->Geo2DDropData(7);
    EXPECT_EQ(renderer->Geo2DMap.count(7), 0u);
    renderer->Geo2DInit(1.0f, 7);
    EXPECT_TRUE(renderer->Geo2DMap.at(7).ShapeLayers.empty());
}

TEST_F(MapRendererDevice, BuffersHoldExactlyTheLayerBytesAndInstanceMeshesAreMadeOnce)
{
    Geo2DModel polygons = MapLayer({MapSquare(0, 0, 4, 4, 0), MapSquare(5, 5, 6, 6, 1)});
    polygons.Shapes[1].Verts.pop_back();
    polygons.Shapes[1].Inds = {0, 1, 2};
    polygons.AuxData.assign(3, std::vector<float>(10, 0.5f));
    const Geo2DModel lines = MapLayer({MapLines({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {9, 9, 0}}, {3, 1})});

    struct Case {
        int method;
        uint64_t lineBytes;
        uint32_t lineVertices;
        bool instances;
    };
    const Case cases[] = {{2, 240, 12, false}, {0, 48, 4, false}, {1, 48, 4, true}};
    renderer->Geo2DInit(1.0f, 3);
    for (const Case& c : cases) {
        VUI_PipelineBase::Geo2DLineRenderingMethod = c.method;
        renderer->Geo2DUploadAllShapeLayers(3, {polygons, lines});
        const VUI_Geo2DData& map = renderer->Geo2DMap.at(3);
        const VUI_Geo2DShapeLayerData& mesh = map.ShapeLayers[0];
        EXPECT_EQ(mesh.PolygonVertexBuffer.Size, 7u * 12);
        EXPECT_EQ(mesh.PolygonIndexBuffer.Size, 9u * 4);
        EXPECT_EQ(mesh.PolygonIndexCount, 9u);
        EXPECT_EQ(mesh.AuxBuffer.Size, 120u);
        EXPECT_EQ(mesh.AuxRowLength, 10u);
        EXPECT_EQ(mesh.AuxRowCount, 3u);
        EXPECT_FALSE(mesh.LineVertexBuffer.Buffer);
        const VUI_Geo2DShapeLayerData& line = map.ShapeLayers[1];
        EXPECT_EQ(line.LineVertexBuffer.Size, c.lineBytes) << c.method;
        EXPECT_EQ(line.LineVertexCount, c.lineVertices) << c.method;
        EXPECT_FALSE(line.PolygonVertexBuffer.Buffer || line.PolygonIndexBuffer.Buffer || line.AuxBuffer.Buffer);
        EXPECT_FALSE(line.LineVertexStaging.Buffer || mesh.PolygonVertexStaging.Buffer || mesh.AuxStaging.Buffer);
        EXPECT_EQ(line.FirstType, 0);
        EXPECT_TRUE(line.SingleType);
        EXPECT_EQ(renderer->LineInstance.VertexCount != 0, c.instances) << "made by the first method-1 upload";
    }
    EXPECT_EQ(renderer->LineInstance.VertexCount, 4u);
    EXPECT_EQ(renderer->LineInstance.IndexCount, 6u);
    EXPECT_EQ(renderer->JointInstance.VertexCount, 34u);
    EXPECT_EQ(renderer->JointInstance.IndexCount, 0u);
    EXPECT_EQ(renderer->JointInstance.VertexBuffer.Size, 34u * 8);
    const VkBuffer quad = renderer->LineInstance.VertexBuffer.Buffer.get();
    const VkBuffer fan = renderer->JointInstance.VertexBuffer.Buffer.get();
    renderer->Geo2DUploadAllShapeLayers(3, {lines});
    EXPECT_EQ(renderer->LineInstance.VertexBuffer.Buffer.get(), quad) << "later uploads keep the meshes";
    EXPECT_EQ(renderer->JointInstance.VertexBuffer.Buffer.get(), fan);

    // A layer that was meshes and becomes lines loses its mesh buffers.
    VUI_PipelineBase::Geo2DLineRenderingMethod = 0;
    renderer->Geo2DUploadAllShapeLayers(3, {polygons});
    ASSERT_TRUE(renderer->Geo2DUploadShapeLayer(3, 0, lines));
    const VUI_Geo2DShapeLayerData& layer = renderer->Geo2DMap.at(3).ShapeLayers[0];
    EXPECT_FALSE(layer.PolygonVertexBuffer.Buffer || layer.PolygonIndexBuffer.Buffer || layer.AuxBuffer.Buffer);
    EXPECT_EQ(layer.PolygonIndexCount, 0u);
    EXPECT_EQ(layer.LineVertexCount, 4u);
}

TEST_F(MapRendererDevice, AValueBufferIsUnboundBeforeItIsReleased)
{
    Geo2DModel valued = MapLayer({MapSquare(0, 0, 64, 64, 0)});
    valued.AuxData = {{1.0f}};
    renderer->Geo2DUploadAllShapeLayers(4, {valued});
    renderer->UpdateDescriptorSetGeo2DShapes(4, 0);
    const VkBuffer values = renderer->Geo2DMap.at(4).ShapeLayers[0].AuxBuffer.Buffer.get();
    ASSERT_NE(values, VK_NULL_HANDLE);
    ASSERT_GE(renderer->LayerSlotBuffers.size(), 1u);
    EXPECT_EQ(renderer->LayerSlotBuffers[0], values);

    // A new upload, a hidden layer and a dropped map each point the element
    // at the blank buffer before the old buffer goes.
    renderer->Geo2DUploadShapeLayer(4, 0, valued);
    EXPECT_EQ(renderer->LayerSlotBuffers[0], VK_NULL_HANDLE);
    renderer->UpdateDescriptorSetGeo2DShapes(4, 0);
    EXPECT_NE(renderer->LayerSlotBuffers[0], VK_NULL_HANDLE);
    Geo2DModel hidden = valued;
    hidden.Visible = false;
    renderer->Geo2DUploadShapeLayer(4, 0, hidden);
    EXPECT_EQ(renderer->LayerSlotBuffers[0], VK_NULL_HANDLE);
    renderer->Geo2DUploadShapeLayer(4, 0, valued);
    renderer->UpdateDescriptorSetGeo2DShapes(4, 0);
    renderer->Geo2DDropData(4);
    EXPECT_EQ(renderer->LayerSlotBuffers[0], VK_NULL_HANDLE);

    // A second map drawing its own layer 0 after the first was dropped reads its own values.
    renderer->Geo2DUploadAllShapeLayers(5, {valued});
    VUI_Geo2DStyle style;
    style.ThemeColors[3] = 0x0000FF;
    Draw(5, {Colour(0xFF0000)}, {}, 0.0f, style);
    EXPECT_EQ(target->Pixel(32, 32), 0x0000FFu) << "value 1 is the last theme colour";
}

TEST_F(MapRendererDevice, LayerZeroLiesOnTopAndPointsOverEveryShape)
{
    VUI_PipelineBase::Geo2DLineRenderingMethod = 2;
    renderer->Geo2DUploadAllShapeLayers(1, {MapLayer({MapSquare(0, 0, 32, 64, 0)}), MapLayer({MapSquare(0, 0, 64, 48, 0)})});
    renderer->Geo2DUploadAllCoordLayers(1, {Geo2DCoordSet{{{16, 16, 1, 0}}, true}});
    Geo2DCoordAttributes bubble;
    bubble.Radius = 6.0f;
    bubble.Alpha = 1.0f;
    bubble.BubbleColorPalette = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
    bubble.BubbleRingSize = 0.0f;
    Draw(1, {Colour(0xFF0000), Colour(0x00FF00)}, {bubble});
    EXPECT_EQ(target->Pixel(16, 40), 0xFF0000u) << "layer 0 over layer 1";
    EXPECT_EQ(target->Pixel(48, 24), 0x00FF00u) << "layer 1 alone";
    EXPECT_EQ(target->Pixel(48, 56), kMapGrey) << "the frame under the map stays without anti-aliasing";
    EXPECT_EQ(target->Pixel(16, 16), 0x0000FFu) << "the bubble over both layers";

    // A scissor keeps the draw inside the pane.
    target->Clear(kMapGrey);
    Draw(1, {Colour(0xFF0000), Colour(0x00FF00)}, {bubble}, 0.0f, {}, {40, 0, 24, 64});
    EXPECT_EQ(target->Pixel(16, 40), kMapGrey);
    EXPECT_EQ(target->Pixel(48, 24), 0x00FF00u);
}

// A map of an outline layer and a polygon layer, read back under each line
// method: the outline shows over the polygons when it is layer 0 and lies
// hidden under them when it is layer 1.
TEST_F(MapRendererDevice, ATwoLayerMapKeepsItsLayerOrderUnderEveryLineMethod)
{
    const Geo2DModel outline = MapLayer({MapLines({{4, 40.5f, 0}, {60, 40.5f, 0}}, {2})});
    const Geo2DModel land = MapLayer({MapSquare(0, 0, 64, 48, 0)});
    for (int method : {0, 1, 2}) {
        VUI_PipelineBase::Geo2DLineRenderingMethod = method;
        const std::string what = "method " + std::to_string(method);
        renderer->Geo2DUploadAllShapeLayers(9, {outline, land});
        target->Clear(kMapGrey);
        Draw(9, {Colour(0xFF0000, 3.0f), Colour(0x00FF00)}, {});
        EXPECT_EQ(target->Pixel(30, 40), 0xFF0000u) << what << ": the outline over the land";
        EXPECT_EQ(target->Pixel(30, 20), 0x00FF00u) << what;
        EXPECT_EQ(target->Pixel(30, 56), kMapGrey) << what << ": below both layers";
        EXPECT_EQ(target->Pixel(62, 40), 0x00FF00u) << what << ": past the outline's end";

        renderer->Geo2DUploadAllShapeLayers(9, {land, outline});
        target->Clear(kMapGrey);
        Draw(9, {Colour(0x00FF00), Colour(0xFF0000, 3.0f)}, {});
        EXPECT_EQ(target->Pixel(30, 40), 0x00FF00u) << what << ": the outline under the land";
        EXPECT_EQ(target->Pixel(30, 20), 0x00FF00u) << what;
    }
}

TEST_F(MapRendererDevice, OutlinesDrawUnderEachLineMethodWithoutJoiningTheirPolylines)
{
    // An elbow (8,32)-(32,32)-(32,60), then a separate polyline (48,8)-(60,8),
    // all on texel centres.
    const Geo2DModel lines = MapLayer(
        {MapLines({{8, 32.5f, 0}, {32.5f, 32.5f, 0}, {32.5f, 60, 0}, {48, 8.5f, 0}, {60, 8.5f, 0}}, {3, 2})});
    struct Case {
        int method;
        float size;
        // The texel just outside the elbow's corner, which only a round joint covers.
        bool corner;
    };
    const Case cases[] = {{0, 1.0f, false}, {1, 2.5f, false}, {1, 3.0f, true}, {2, 3.0f, false}};
    for (const Case& c : cases) {
        VUI_PipelineBase::Geo2DLineRenderingMethod = c.method;
        renderer->Geo2DUploadAllShapeLayers(2, {lines});
        target->Clear(kMapGrey);
        Draw(2, {Colour(0xFF0000, c.size)}, {});
        const std::string what = "method " + std::to_string(c.method) + " size " + std::to_string(c.size);
        EXPECT_EQ(target->Pixel(20, 32), 0xFF0000u) << what;
        EXPECT_EQ(target->Pixel(32, 45), 0xFF0000u) << what;
        EXPECT_EQ(target->Pixel(54, 8), 0xFF0000u) << what;
        EXPECT_EQ(target->Pixel(20, 20), kMapGrey) << what;
        // Nothing joins the end of the elbow to the start of the second polyline.
        EXPECT_EQ(target->Pixel(40, 34), kMapGrey) << what;
        EXPECT_EQ(target->Pixel(36, 48), kMapGrey) << what;
        if (c.method == 1)
            EXPECT_EQ(target->Pixel(33, 31) == 0xFF0000u, c.corner) << what;
    }
}

TEST_F(MapRendererDevice, MixedLayersDrawEachShapeWithItsOwnPipeline)
{
    const Geo2DModel mixed = MapLayer({MapSquare(0, 0, 16, 16, 0), MapLines({{24, 40, 0}, {60, 40, 0}}, {2})}, 1);
    for (int method : {0, 1, 2}) {
        VUI_PipelineBase::Geo2DLineRenderingMethod = method;
        renderer->Geo2DUploadAllShapeLayers(6, {mixed});
        ASSERT_FALSE(renderer->Geo2DMap.at(6).ShapeLayers[0].SingleType);
        target->Clear(kMapGrey);
        Draw(6, {Colour(0x00FF00, 3.0f)}, {});
        EXPECT_EQ(target->Pixel(8, 8), 0x00FF00u) << method;
        EXPECT_EQ(target->Pixel(40, 40), 0x00FF00u) << method;
        EXPECT_EQ(target->Pixel(40, 20), kMapGrey) << method;
    }
}

TEST_F(MapRendererDevice, AntiAliasingClearsThePaneToTheBackground)
{
    renderer->Geo2DUploadAllShapeLayers(8, {MapLayer({MapSquare(20, 20, 40, 40, 0)})});
    const VUI_PipelineBase::ScissorsRect pane{8, 8, 48, 48};
    Draw(8, {Colour(0xFF0000, 1.0f, true)}, {}, 0.0f, {}, pane);
    EXPECT_EQ(target->Pixel(30, 30), 0xFF0000u);
    EXPECT_EQ(target->Pixel(10, 10), 0xFFFFFFu) << "white without a background fill";
    EXPECT_EQ(target->Pixel(4, 4), kMapGrey) << "outside the pane nothing is cleared";
    EXPECT_EQ(renderer->MSAAExtent.width, kMapSide);

    VUI_Geo2DStyle style;
    style.HasBkgdFill = true;
    style.BkgdColor = 0x00FF00;
    Draw(8, {Colour(0xFF0000, 1.0f, true)}, {}, 0.0f, style, pane);
    EXPECT_EQ(target->Pixel(10, 10), 0x00FF00u);

    // A map without a record draws an empty, cleared pass.
    target->Clear(kMapGrey);
    Draw(99, {Colour(0xFF0000, 1.0f, true)}, {}, 0.0f, {}, pane);
    EXPECT_EQ(target->Pixel(30, 30), 0xFFFFFFu);
    EXPECT_EQ(renderer->Geo2DMap.count(99), 1u);

    // The first draw without anti-aliasing releases the multisampled images.
    target->Clear(kMapGrey);
    Draw(8, {Colour(0xFF0000)}, {}, 0.0f, {}, pane);
    EXPECT_EQ(target->Pixel(10, 10), kMapGrey);
    EXPECT_EQ(renderer->MSAAExtent.width, 0u);
    EXPECT_FALSE(renderer->MSAAColorImage.Image);
}

// Each anti-aliased pass starts from the background over its whole pane and
// nowhere else, whether the pane is the whole framebuffer or part of it: an
// empty map drawn after a red square leaves no trace of the square.
TEST_F(MapRendererDevice, EachAntiAliasedPassStartsFromTheBackgroundOverItsPane)
{
    renderer->Geo2DUploadAllShapeLayers(8, {MapLayer({MapSquare(20, 20, 40, 40, 0)})});
    struct Case {
        const char* name;
        VUI_PipelineBase::ScissorsRect pane;
    };
    const int32_t side = int32_t(kMapSide);
    const Case cases[] = {
        {"the whole framebuffer", {0, 0, side, side}},
        {"a pane inside it", {8, 8, 48, 48}},
        {"a pane reaching past it", {-8, -8, side + 16, side + 16}},
    };
    for (const Case& c : cases) {
        target->Clear(kMapGrey);
        Draw(8, {Colour(0xFF0000, 1.0f, true)}, {}, 0.0f, {}, c.pane);
        ASSERT_EQ(target->Pixel(30, 30), 0xFF0000u) << c.name;
        Draw(99, {Colour(0xFF0000, 1.0f, true)}, {}, 0.0f, {}, c.pane);
        const uint32_t x0 = uint32_t(std::max(0, c.pane.X)), y0 = uint32_t(std::max(0, c.pane.Y));
        const uint32_t x1 = uint32_t(std::min(side, c.pane.X + c.pane.Width)) - 1;
        const uint32_t y1 = uint32_t(std::min(side, c.pane.Y + c.pane.Height)) - 1;
        for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1},
                                   std::pair{30u, 30u}})
            EXPECT_EQ(target->Pixel(x, y), 0xFFFFFFu) << c.name << " at " << x << "," << y;
        if (x0 > 0)
            EXPECT_EQ(target->Pixel(x0 - 1, y0), kMapGrey) << c.name << ": left of the pane";
        if (y1 + 1 < kMapSide)
            EXPECT_EQ(target->Pixel(x1, y1 + 1), kMapGrey) << c.name << ": below the pane";
    }
}

// Draws map 8 into its own image, recorded into the target's command buffer
// as into a frame's, and reads the image back as 0xRRGGBB texels.
struct MapImageDraw {
    bool drawn = false;
    VUI_PipelineBase::Geo2DImage image;
    std::vector<uint32_t> texels;
};

MapImageDraw DrawToImage(VkPipelineBase& base, VUI_PipelineBase& renderer, MapTarget& target,
                         const std::vector<Geo2DShapeAttributes>& shapes, const VUI_PipelineBase::ScissorsRect& pane,
                         const glm::mat4& transform = glm::mat4(1.0f))
{
    MapImageDraw out;
    VUI_Geo2DTarget frame = target.Target();
    target.Run([&](vk::CommandBuffer cb) {
        frame.CommandBuffer = cb;
        out.drawn = renderer.Geo2DDrawToImage(8, transform, pane, 0.0f, shapes, {}, {}, frame, out.image);
    });
    const auto cache = renderer.Geo2DImages.find(8);
    if (!out.drawn || cache == renderer.Geo2DImages.end())
        return out;
    const VkImage image = cache->second.Image->Image.get();
    const uint32_t w = out.image.Width, h = out.image.Height;
    const ch_Buffer readBack = base.CreateBuffer(uint64_t(w) * h * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    target.Run([&](vk::CommandBuffer cb) {
        base.InsertImageMemoryBarrier(cb, image, kMapColorRange, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                      VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                                      VK_PIPELINE_STAGE_TRANSFER_BIT);
        cb.copyImageToBuffer(image, vk::ImageLayout::eTransferSrcOptimal, readBack.Buffer.get(),
                             vk::BufferImageCopy(0, 0, 0, vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, 0, 0, 1),
                                                 {0, 0, 0}, {w, h, 1}));
        base.InsertImageMemoryBarrier(cb, image, kMapColorRange, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                      VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_SHADER_READ_BIT,
                                      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    });
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    void* mapped = vk::Device(base.GetDevice()).mapMemory(readBack.Memory.get(), 0, VK_WHOLE_SIZE);
    std::memcpy(bytes.data(), mapped, bytes.size());
    vk::Device(base.GetDevice()).unmapMemory(readBack.Memory.get());
    const bool bgra = target.format == VK_FORMAT_B8G8R8A8_UNORM || target.format == VK_FORMAT_B8G8R8A8_SRGB;
    for (size_t i = 0; i < bytes.size(); i += 4)
        out.texels.push_back((uint32_t(bgra ? bytes[i + 2] : bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) |
                             uint32_t(bgra ? bytes[i] : bytes[i + 2]));
    return out;
}

TEST_F(MapRendererDevice, AMapDrawnIntoItsImageShowsTheDirectDrawAndIsDrawnAgainOnlyWhenItChanges)
{
    int settles = 0;
    renderer->SettleFrame = [&] { ++settles; };
    // A square and a triangle, so that the anti-aliased edges are compared too.
    const Geo2DShapeGeometry triangle = tarvo::test::MapMesh({{30, 14, 1}, {52, 50, 1}, {18, 44, 1}}, {0, 1, 2});
    renderer->Geo2DUploadAllShapeLayers(8, {MapLayer({MapSquare(12, 12, 28, 28, 0), triangle})});
    EXPECT_EQ(settles, 0) << "nothing was recorded unsettled yet";
    const VUI_PipelineBase::ScissorsRect pane{8, 6, 48, 52};
    const std::vector<Geo2DShapeAttributes> red = {Colour(0xFF0000, 1.0f, true)};
    Draw(8, red, {}, 0.0f, {}, pane);
    const std::vector<uint8_t> direct = target->pixels;

    const MapImageDraw first = DrawToImage(*base, *renderer, *target, red, pane);
    ASSERT_TRUE(first.drawn);
    EXPECT_TRUE(first.image.Redrawn);
    EXPECT_EQ(first.image.X, 8);
    EXPECT_EQ(first.image.Y, 6);
    ASSERT_EQ(first.image.Width, 48u);
    ASSERT_EQ(first.image.Height, 52u);
    ASSERT_EQ(first.texels.size(), 48u * 52u);
    target->pixels = direct;
    size_t edges = 0;
    for (uint32_t y = 0; y < 52; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            const uint32_t shown = target->Pixel(8 + x, 6 + y);
            ASSERT_EQ(first.texels[y * 48 + x], shown) << "pixel " << 8 + x << ", " << 6 + y;
            edges += shown != 0xFF0000u && shown != 0xFFFFFFu;
        }
    EXPECT_GT(edges, 10u) << "the edges are blended";

    // The same draw keeps the image and records nothing.
    const uint64_t draws = renderer->Geo2DImageDraws;
    const MapImageDraw kept = DrawToImage(*base, *renderer, *target, red, pane);
    EXPECT_TRUE(kept.drawn);
    EXPECT_FALSE(kept.image.Redrawn);
    EXPECT_EQ(kept.image.Owner->View.get(), first.image.Owner->View.get());
    EXPECT_EQ(renderer->Geo2DImageDraws, draws);
    EXPECT_EQ(kept.texels, first.texels);

    // A change of colour, of the mapping, or of the layer's buffers draws it again.
    const MapImageDraw green = DrawToImage(*base, *renderer, *target, {Colour(0x00FF00, 1.0f, true)}, pane);
    EXPECT_TRUE(green.image.Redrawn);
    EXPECT_EQ(green.texels[(20 - 6) * 48 + (20 - 8)], 0x00FF00u);
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(4.0f / 32.0f, 0.0f, 0.0f));
    EXPECT_TRUE(DrawToImage(*base, *renderer, *target, red, pane, moved).image.Redrawn);
    EXPECT_EQ(settles, 0) << "draws that change no binding wait for nothing";
    renderer->Geo2DUploadShapeLayer(8, 0, MapLayer({MapSquare(36, 36, 50, 50, 0)}));
    EXPECT_EQ(settles, 1) << "the frame is settled before the old buffers go";
    const MapImageDraw uploaded = DrawToImage(*base, *renderer, *target, red, pane);
    EXPECT_TRUE(uploaded.image.Redrawn);
    EXPECT_EQ(uploaded.texels[(20 - 6) * 48 + (20 - 8)], 0xFFFFFFu) << "the old square is gone";
    EXPECT_EQ(uploaded.texels[(44 - 6) * 48 + (44 - 8)], 0xFF0000u);

    // Another pane size makes another image, after settling the frames that
    // may show the old one, even frames that only kept it.
    renderer->SettleRecorded();
    EXPECT_EQ(settles, 2);
    EXPECT_FALSE(DrawToImage(*base, *renderer, *target, red, pane).image.Redrawn);
    const MapImageDraw smaller = DrawToImage(*base, *renderer, *target, red, {8, 6, 40, 40});
    EXPECT_TRUE(smaller.image.Redrawn);
    EXPECT_EQ(smaller.image.Width, 40u);
    EXPECT_EQ(settles, 3);

    // Without anti-aliasing, or outside the framebuffer, the map is drawn as before.
    VUI_PipelineBase::Geo2DImage none;
    VUI_Geo2DTarget frame = target->Target();
    EXPECT_FALSE(renderer->Geo2DDrawToImage(8, glm::mat4(1.0f), pane, 0.0f, {Colour(0xFF0000)}, {}, {}, frame, none));
    EXPECT_FALSE(renderer->Geo2DDrawToImage(8, glm::mat4(1.0f), {70, 70, 10, 10}, 0.0f, red, {}, {}, frame, none));
    renderer->SettleRecorded();
    renderer->Geo2DDropData(8);
    EXPECT_EQ(settles, 5) << "the dropped map's image may still be shown";
    EXPECT_EQ(renderer->Geo2DImages.count(8), 0u);
}

TEST_F(MapRendererDevice, FeatureValuesFollowTheTimeStepAndLayersPastTheBindingUseTheirColour)
{
    // Feature 0 has the value 0 in the first row and 1 in the second.
    Geo2DModel valued = MapLayer({MapSquare(0, 0, 64, 64, 0)});
    valued.AuxData = {{0.0f}, {1.0f}};
    VUI_Geo2DStyle style;
    style.ThemeColors[0] = 0xFF0000;
    style.ThemeColors[3] = 0x0000FF;
    renderer->Geo2DUploadAllShapeLayers(9, {valued});
    Draw(9, {Colour(0x00FF00)}, {}, 0.0f, style);
    EXPECT_EQ(target->Pixel(32, 32), 0xFF0000u) << "t = 0: the first row";
    Draw(9, {Colour(0x00FF00)}, {}, 1.0f, style);
    EXPECT_EQ(target->Pixel(32, 32), 0x0000FFu) << "t = 1: the last row";

    // A feature without an index, and a layer without values, take the layer colour.
    Geo2DModel unkeyed = MapLayer({MapSquare(0, 0, 64, 64, -1)});
    unkeyed.AuxData = {{1.0f}};
    renderer->Geo2DUploadAllShapeLayers(9, {unkeyed});
    Draw(9, {Colour(0x00FF00)}, {}, 0.0f, style);
    EXPECT_EQ(target->Pixel(32, 32), 0x00FF00u);

    // The layer whose index is the binding's element count.
    const uint32_t slots = renderer->LayerBufferSlots;
    ASSERT_GT(slots, 0u);
    std::vector<Geo2DModel> many(slots + 1, MapLayer({}));
    many.back() = MapLayer({MapSquare(0, 0, 64, 64, 0)});
    many.back().AuxData = {{1.0f}};
    renderer->Geo2DUploadAllShapeLayers(9, many);
    std::vector<Geo2DShapeAttributes> colours(slots + 1, Colour(0x00FF00));
    Draw(9, colours, {}, 0.0f, style);
    EXPECT_EQ(target->Pixel(32, 32), 0x00FF00u) << "coloured from the push block alone";
    EXPECT_TRUE(renderer->Geo2DMap.at(9).ShapeLayers.back().AuxBuffer.Buffer) << "uploaded, though not bound";
}

TEST_F(MapRendererDevice, SpritesDrawFromTheirOwnSheetOrTheWhiteImage)
{
    // Sheets are solid images named by their colour.
    renderer->ReadImageFile = [](const std::string& path, std::vector<unsigned char>& rgba, uint32_t& w, uint32_t& h) {
        const bool red = path == "red.png";
        w = h = 2;
        rgba.clear();
        for (int i = 0; i < 4; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(red ? 255 : 0), 0,
                                     static_cast<unsigned char>(red ? 0 : 255), 255});
        return true;
    };
    const Geo2DCoordSet point{{{32, 32, 1, 1}}, true};
    Geo2DCoordAttributes sprite;
    sprite.DrawMode = 1;
    sprite.Radius = 8.0f;
    sprite.Alpha = 1.0f;
    sprite.SpriteColor = 0xFFFFFF;
    sprite.SpriteSheet = 0;
    for (int map : {20, 21}) {
        renderer->Geo2DUploadAllCoordLayers(map, {point});
        renderer->Geo2DReloadMarkers(map, {map == 20 ? "red.png" : "blue.png"});
    }
    const uint64_t read = renderer->MarkerSheetsRead;
    Draw(20, {}, {sprite});
    EXPECT_EQ(target->Pixel(32, 32), 0xFF0000u);
    Draw(21, {}, {sprite});
    EXPECT_EQ(target->Pixel(32, 32), 0x0000FFu) << "each map its own sheet";
    Draw(20, {}, {sprite});
    EXPECT_EQ(target->Pixel(32, 32), 0xFF0000u);
    EXPECT_EQ(renderer->MarkerSheetsRead, read + 2) << "later draws bind the sheets again without reading them";
    EXPECT_EQ(target->Pixel(25, 25), 0xFF0000u) << "the sprite is its radius around the point";
    EXPECT_EQ(target->Pixel(42, 42), kMapGrey);
    // The anchor offset moves the sprite by a fraction of its size.
    sprite.SpriteAnchor = {0.5f, 0.5f};
    target->Clear(kMapGrey);
    Draw(20, {}, {sprite});
    EXPECT_EQ(target->Pixel(25, 25), kMapGrey);
    EXPECT_EQ(target->Pixel(46, 46), 0xFF0000u);
    sprite.SpriteAnchor = {0.0f, 0.0f};

    // No sheet, or one past the map's sheets: the white image in the tint.
    sprite.SpriteColor = 0xFF8000;
    for (int sheet : {-1, 1, 1000}) {
        sprite.SpriteSheet = sheet;
        target->Clear(kMapGrey);
        Draw(20, {}, {sprite});
        EXPECT_EQ(target->Pixel(32, 32), 0xFF8000u) << sheet;
    }

    // Reloading reads the sheets once more; an empty list keeps the images.
    renderer->Geo2DReloadMarkers(20, {"blue.png"});
    sprite.SpriteSheet = 0;
    sprite.SpriteColor = 0xFFFFFF;
    Draw(20, {}, {sprite});
    EXPECT_EQ(target->Pixel(32, 32), 0x0000FFu);
    renderer->Geo2DReloadMarkers(20, {});
    Draw(20, {}, {sprite});
    EXPECT_EQ(target->Pixel(32, 32), 0x0000FFu);
    EXPECT_EQ(renderer->MarkerSheetsRead, read + 3);
}

// A ragged island seen from far away draws a level of detail: its image
// differs from the full mesh's only in pixels within the level's error
// (kGeo2DDetailPixels) of the coast. Zoomed in, the full mesh draws and the
// images are the same.
TEST_F(MapRendererDevice, ADistantMapDrawsItsLevelOfDetailAndAZoomedInOneItsFullMesh)
{
    std::vector<glm::vec2> coast;
    for (int v = 0; v < 600; ++v) {
        const float a = 6.2831853f * float(v) / 600.0f;
        const float r = 2800.0f * (1.0f + 0.1f * std::sin(7.0f * a));
        coast.emplace_back(3200.0f + r * std::cos(a), 3200.0f + r * std::sin(a));
    }
    GeoLoadStats stats;
    Geo2DModel detailed = MapLayer({GeoBuildMesh({coast}, 0.0f, stats)});
    GeoWiden(detailed.Bounds, detailed.Shapes[0].Bounds);
    GeoBuildDetailLevels(detailed);
    ASSERT_FALSE(detailed.DetailTolerances.empty());
    Geo2DModel full = detailed;
    full.DetailTolerances.clear();
    renderer->Geo2DUploadAllShapeLayers(1, {detailed});
    renderer->Geo2DUploadAllShapeLayers(2, {full});
    const VUI_Geo2DShapeLayerData& layer = renderer->Geo2DMap.at(1).ShapeLayers[0];
    ASSERT_FALSE(layer.DetailLevels.empty());

    auto image = [&](int map, const glm::mat4& transform) {
        target->Clear(kMapGrey);
        renderer->Geo2DDraw(map, transform, {0, 0, int32_t(kMapSide), int32_t(kMapSide)}, 0.0f, {Colour(0xFF0000)}, {},
                            {}, target->Target());
        target->ReadBack();
        return target->Texels();
    };
    auto count = [](const std::vector<uint32_t>& texels, uint32_t rgb) {
        return std::count(texels.begin(), texels.end(), rgb);
    };

    // A hundred data units a pixel: the island is 56 pixels across.
    const float far = 0.01f;
    EXPECT_LT(Geo2DDetailFor(layer.DetailLevels, layer.PolygonIndexCount, far).Count * 3, layer.PolygonIndexCount)
        << "the distant view draws a third of the triangles or fewer";
    const glm::mat4 distant = glm::scale(glm::mat4(1.0f), glm::vec3(far, far, 1.0f));
    const std::vector<uint32_t> simplified = image(1, distant), reference = image(2, distant);
    size_t differing = 0;
    for (size_t i = 0; i < simplified.size(); ++i)
        differing += simplified[i] != reference[i] ? 1 : 0;
    const double coastPixels = 2.0 * 3.14159265 * 28.0 * 1.1;
    EXPECT_GT(count(reference, 0xFF0000), 2000);
    EXPECT_LE(double(differing), coastPixels * kGeo2DDetailPixels) << "only pixels along the coast may differ";
    EXPECT_EQ(count(simplified, 0xFF0000) + count(simplified, kMapGrey), long(simplified.size()));

    // Two texels a data unit, the view on the eastern cape: the full mesh
    // (the finest level's error, about 0.4 data units, would show as more
    // than the error allowed).
    const glm::mat4 near = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(32.0f - 12000.0f, 32.0f - 6400.0f, 0.0f)),
                                      glm::vec3(2.0f, 2.0f, 1.0f));
    const std::vector<uint32_t> close = image(1, near);
    EXPECT_EQ(close, image(2, near));
    EXPECT_GT(count(close, 0xFF0000), 100);
    EXPECT_GT(count(close, kMapGrey), 100) << "the coast crosses the view";
}

// Shapes outside the view are left out of the draw, but one the view's edge
// crosses is drawn, whichever way the map is panned.
TEST_F(MapRendererDevice, AShapePartlyInsideTheViewIsDrawn)
{
    renderer->Geo2DUploadAllShapeLayers(
        1, {MapLayer({MapSquare(8, 8, 24, 24, 0), MapSquare(48, 8, 80, 24, 0), MapSquare(100, 8, 120, 24, 0)})});
    const VUI_Geo2DShapeLayerData& layer = renderer->Geo2DMap.at(1).ShapeLayers[0];
    ASSERT_EQ(layer.ShapeBoxes.size(), 3u);
    struct Case {
        const char* name;
        float pan;
        std::vector<std::pair<uint32_t, uint32_t>> red, grey;
    };
    const Case cases[] = {
        {"the second square crosses the right edge", 0.0f, {{16, 16}, {56, 16}, {63, 16}}, {{40, 16}, {16, 40}}},
        {"panned: the first gone, the second crossing the left edge, the third the right", -50.0f,
         {{0, 16}, {29, 16}, {55, 16}, {63, 16}}, {{35, 16}, {45, 16}}},
        {"panned less: the first crossing the left edge", -16.0f, {{0, 16}, {5, 16}, {40, 16}, {63, 16}},
         {{16, 16}, {63, 40}}},
    };
    for (const Case& c : cases) {
        target->Clear(kMapGrey);
        renderer->Geo2DDraw(1, glm::translate(glm::mat4(1.0f), glm::vec3(c.pan, 0.0f, 0.0f)),
                            {0, 0, int32_t(kMapSide), int32_t(kMapSide)}, 0.0f, {Colour(0xFF0000)}, {}, {},
                            target->Target());
        target->ReadBack();
        for (const auto& [x, y] : c.red)
            EXPECT_EQ(target->Pixel(x, y), 0xFF0000u) << c.name << " at " << x << "," << y;
        for (const auto& [x, y] : c.grey)
            EXPECT_EQ(target->Pixel(x, y), kMapGrey) << c.name << " at " << x << "," << y;
    }
}

// A layer of outlines draws only the polylines whose boxes meet the view,
// widened by half the line: one past the edge whose width reaches in is
// drawn, one far outside is not, under every line method.
TEST_F(MapRendererDevice, OutlinesOutOfViewAreLeftOutAndOnesReachingInAreDrawn)
{
    const Geo2DModel lines = MapLayer({MapLines({{8, 16.5f, 0}, {40, 16.5f, 0}}, {2}),
                                       MapLines({{50, 30.5f, 0}, {120, 30.5f, 0}}, {2}),
                                       MapLines({{80, 50.5f, 0}, {100, 50.5f, 0}, {100, 90, 0}}, {3}),
                                       MapLines({{66, 36, 0}, {66, 44, 0}}, {2})});
    for (int method : {0, 1, 2}) {
        VUI_PipelineBase::Geo2DLineRenderingMethod = method;
        renderer->Geo2DUploadAllShapeLayers(3, {lines});
        const VUI_Geo2DShapeLayerData& layer = renderer->Geo2DMap.at(3).ShapeLayers[0];
        ASSERT_EQ(layer.ShapeBoxes.size(), 4u) << method;
        target->Clear(kMapGrey);
        const uint64_t before = renderer->Geo2DVerticesDrawn;
        Draw(3, {Colour(0xFF0000, 8.0f)}, {});
        const uint64_t drawn = renderer->Geo2DVerticesDrawn - before;
        const std::string what = "method " + std::to_string(method);
        EXPECT_EQ(target->Pixel(24, 16), 0xFF0000u) << what << ": inside";
        EXPECT_EQ(target->Pixel(60, 30), 0xFF0000u) << what << ": crossing the right edge";
        EXPECT_EQ(target->Pixel(24, 40), kMapGrey) << what;
        if (method != 0)
            EXPECT_EQ(target->Pixel(63, 40), 0xFF0000u) << what << ": a line outside whose width reaches in";
        // Strips: 4 + 2 of the 9 points; rectangles: 3 of the 5 segments.
        if (method != 1)
            EXPECT_EQ(drawn, method == 0 ? 6u : 18u) << what << ": the polyline far outside is left out";
    }
    // Instanced segments, thin enough for no joints: the first two polylines
    // in one run (the hidden segment joining them included) and the fourth's.
    VUI_PipelineBase::Geo2DLineRenderingMethod = 1;
    renderer->Geo2DUploadAllShapeLayers(3, {lines});
    const uint64_t before = renderer->Geo2DVerticesDrawn;
    Draw(3, {Colour(0xFF0000, 2.0f)}, {});
    EXPECT_EQ(renderer->Geo2DVerticesDrawn - before, uint64_t(renderer->LineInstance.IndexCount) * 4u);
}

// An anti-aliased outline is drawn by the multisampled pass: a line along
// texel centres fills its texels with its colour, under every line method,
// and the pane around it is the cleared background.
TEST_F(MapRendererDevice, AnAntiAliasedOutlineFillsTheTexelsItCovers)
{
    const Geo2DModel lines = MapLayer({MapLines({{8, 32.5f, 0}, {56, 32.5f, 0}}, {2})});
    for (int method : {0, 1, 2}) {
        VUI_PipelineBase::Geo2DLineRenderingMethod = method;
        renderer->Geo2DUploadAllShapeLayers(4, {lines});
        target->Clear(kMapGrey);
        Draw(4, {Colour(0xFF0000, 1.0f, true)}, {});
        const std::string what = "method " + std::to_string(method);
        EXPECT_EQ(target->Pixel(20, 32), 0xFF0000u) << what;
        EXPECT_EQ(target->Pixel(40, 32), 0xFF0000u) << what;
        EXPECT_EQ(target->Pixel(20, 20), 0xFFFFFFu) << what << ": the background";
        EXPECT_EQ(target->Pixel(20, 34), 0xFFFFFFu) << what;
    }
}

} // namespace

namespace {

// The distance from (px, py) to the segment a b, and whether its foot lies
// strictly between the ends (by more than margin).
float SegmentReach(glm::vec2 p, glm::vec2 a, glm::vec2 b, float margin, bool& alongInside)
{
    const glm::vec2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float along = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length;
    alongInside = along > margin && along < length - margin;
    const float t = std::clamp(along / length, 0.0f, 1.0f);
    const glm::vec2 foot = a + t * d;
    return std::sqrt((p.x - foot.x) * (p.x - foot.x) + (p.y - foot.y) * (p.y - foot.y));
}

} // namespace

// A map drawn without anti-aliasing draws its outlines at their width with
// hard edges: every texel whose centre the line's rectangle covers well is
// the line's colour, every one clear of it the pane's, and none is a blend
// of the two, whatever the line's slope and width.
TEST_F(MapRendererDevice, AnOutlineWithoutAntiAliasingCoversItsWidthWithHardEdges)
{
    struct Case {
        const char* name;
        glm::vec2 from, to;
        float width;
    };
    const Case cases[] = {
        {"level, one wide", {6.0f, 20.5f}, {58.0f, 20.5f}, 1.0f},
        {"level, three wide", {6.0f, 30.5f}, {58.0f, 30.5f}, 3.0f},
        {"shallow, one wide", {4.0f, 10.0f}, {60.0f, 31.0f}, 1.0f},
        {"steep, three wide", {20.0f, 4.0f}, {41.0f, 60.0f}, 3.0f},
        {"diagonal, five wide", {6.0f, 6.0f}, {58.0f, 58.0f}, 5.0f},
    };
    const float maxWidth = renderer->Manager.GetVulkanParameters().WideLines ? 5.0f : 1.0f;
    VUI_PipelineBase::Geo2DLineRenderingMethod = 0;
    for (const Case& c : cases) {
        if (c.width > maxWidth)
            continue;
        renderer->Geo2DUploadAllShapeLayers(5, {MapLayer({MapLines({{c.from, 0.0f}, {c.to, 0.0f}}, {2})})});
        target->Clear(kMapGrey);
        Draw(5, {Colour(0xFF0000, c.width)}, {});
        int covered = 0;
        for (uint32_t y = 0; y < kMapSide; ++y)
            for (uint32_t x = 0; x < kMapSide; ++x) {
                const uint32_t texel = target->Pixel(x, y);
                const std::string at = std::string(c.name) + " at " + std::to_string(x) + "," + std::to_string(y);
                ASSERT_TRUE(texel == 0xFF0000u || texel == kMapGrey) << at << ": a blended texel " << std::hex << texel;
                bool alongInside = false;
                const float reach = SegmentReach({float(x) + 0.5f, float(y) + 0.5f}, c.from, c.to, 0.5f, alongInside);
                if (alongInside && reach < 0.5f * c.width - 0.25f) {
                    EXPECT_EQ(texel, 0xFF0000u) << at << ": inside the line";
                    ++covered;
                } else if (reach > 0.5f * c.width + 0.75f) {
                    EXPECT_EQ(texel, kMapGrey) << at << ": clear of the line";
                }
            }
        EXPECT_GT(covered, 12) << c.name;
    }
}

namespace {

// A country layer as the pan and zoom benchmark draws it, at the pixel
// scale it is seen at (a hundred data units a texel): 3 x 3 ragged
// countries of 100 points about 15 texels across, as meshes or as their
// closed outlines, and an islet far out of view that makes the layer as
// wide as the benchmark's (so that its levels' errors are the benchmark's
// in texels). coastTexels gets the length of the countries' coasts in texels.
Geo2DModel RaggedCountries(bool mesh, double& coastTexels)
{
    std::vector<Geo2DShapeGeometry> shapes;
    coastTexels = 0.0;
    const float cell = 2133.0f;
    for (int s = 0; s < 9; ++s) {
        const float cx = (float(s % 3) + 0.5f) * cell, cy = (float(s / 3) + 0.5f) * cell;
        std::vector<glm::vec2> coast;
        for (int v = 0; v < 100; ++v) {
            const float a = 6.2831853f * float(v) / 100.0f;
            const float r = cell * (0.35f + 0.08f * std::sin(7.0f * a + float(s)));
            coast.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        for (size_t v = 0; v < coast.size(); ++v) {
            const glm::vec2 d = coast[(v + 1) % coast.size()] - coast[v];
            coastTexels += std::sqrt(d.x * d.x + d.y * d.y) / 100.0;
        }
        if (mesh) {
            GeoLoadStats stats;
            shapes.push_back(GeoBuildMesh({coast}, float(s), stats));
        } else {
            std::vector<glm::vec3> points;
            for (const glm::vec2& p : coast)
                points.emplace_back(p, float(s));
            points.emplace_back(coast.front(), float(s));
            shapes.push_back(MapLines(points, {uint32_t(points.size())}));
        }
    }
    const float far = 160000.0f;
    if (mesh)
        shapes.push_back(MapSquare(far, 3000.0f, far + 200.0f, 3200.0f, 9.0f));
    else
        shapes.push_back(MapLines({{far, 3000.0f, 9.0f}, {far + 200.0f, 3000.0f, 9.0f}}, {2}));
    Geo2DModel model = MapLayer(std::move(shapes));
    for (const Geo2DShapeGeometry& shape : model.Shapes)
        for (const glm::vec3& p : shape.Verts)
            GeoWiden(model.Bounds, p.x, p.y);
    return model;
}

// The country layer filled or outlined, with or without anti-aliasing, seen
// from as far as the benchmark sees it (a hundred data units a texel).
struct CountryCase {
    const char* name;
    bool mesh, antiAliasing;
};
const CountryCase kCountryCases[] = {
    {"filled", true, false},
    {"filled, anti-aliased", true, true},
    {"outlines", false, false},
    {"outlines, anti-aliased", false, true},
};
const glm::mat4 kCountryView = glm::scale(glm::mat4(1.0f), glm::vec3(0.01f, 0.01f, 1.0f));

// Map 1 drawn over the whole grey target, its layer red of the given alpha,
// as the case draws it; every texel read back.
std::vector<uint32_t> CountryPicture(VUI_PipelineBase& renderer, MapTarget& target, const CountryCase& c, float alpha)
{
    Geo2DShapeAttributes a = Colour(0xFF0000, 1.0f, c.antiAliasing);
    a.ShapeAlpha = alpha;
    target.Clear(kMapGrey);
    renderer.Geo2DDraw(1, kCountryView, {0, 0, int32_t(kMapSide), int32_t(kMapSide)}, 0.0f, {a}, {}, {}, target.Target());
    target.ReadBack();
    return target.Texels();
}

} // namespace

// The level of detail a distant country layer draws changes only what lies
// within the level's error of its coasts: the area that changes colour,
// summed over the texels (a half-covered texel counts half), stays within
// the coasts' length times that error (twice for an outline, whose two
// edges both move), with and without anti-aliasing, while the level hands
// the rasteriser a fraction of the full layer's vertices.
TEST_F(MapRendererDevice, ACountryLayersLevelOfDetailChangesOnlyTheAreaWithinItsErrorOfTheCoasts)
{
    VUI_PipelineBase::Geo2DLineRenderingMethod = 0;
    for (const CountryCase& c : kCountryCases) {
        double coast = 0.0;
        Geo2DModel detailed = RaggedCountries(c.mesh, coast);
        Geo2DModel full = detailed;
        GeoBuildDetailLevels(detailed);
        ASSERT_FALSE(detailed.DetailTolerances.empty()) << c.name;
        renderer->Geo2DUploadAllShapeLayers(1, {detailed});
        renderer->Geo2DUploadAllShapeLayers(2, {full});
        // The background's green, which the red countries take away.
        const float ground = c.antiAliasing ? 255.0f : float((kMapGrey >> 8) & 0xFF);
        auto coverage = [&](int map, uint64_t& vertices) {
            target->Clear(kMapGrey);
            const uint64_t before = renderer->Geo2DVerticesDrawn;
            renderer->Geo2DDraw(map, kCountryView, {0, 0, int32_t(kMapSide), int32_t(kMapSide)}, 0.0f,
                                {Colour(0xFF0000, 1.0f, c.antiAliasing)}, {}, {}, target->Target());
            vertices = renderer->Geo2DVerticesDrawn - before;
            target->ReadBack();
            std::vector<float> covered;
            for (uint32_t y = 0; y < kMapSide; ++y)
                for (uint32_t x = 0; x < kMapSide; ++x)
                    covered.push_back(1.0f - float((target->Pixel(x, y) >> 8) & 0xFF) / ground);
            return covered;
        };
        uint64_t simplifiedVertices = 0, fullVertices = 0;
        const std::vector<float> simplified = coverage(1, simplifiedVertices), reference = coverage(2, fullVertices);
        double changed = 0.0, drawn = 0.0;
        for (size_t i = 0; i < simplified.size(); ++i) {
            changed += std::abs(simplified[i] - reference[i]);
            drawn += reference[i];
        }
        const double bound = (c.mesh ? 1.0 : 2.0) * coast * kGeo2DDetailPixels;
        EXPECT_GT(drawn, c.mesh ? 1000.0 : 0.5 * coast) << c.name << ": the countries are drawn";
        EXPECT_LE(changed, bound) << c.name << ": the level changes only texels along the coasts";
        EXPECT_LT(simplifiedVertices * 2, fullVertices) << c.name << ": the level draws under half the vertices";
    }
}

// A layer of alpha 1 is drawn by the pipelines without blending: its
// picture, the anti-aliased edges of its coasts included, is the one the
// blending pipelines draw for an alpha a hair under 1, filled or outlined,
// with or without anti-aliasing; a layer of alpha one half still blends
// with what lies under it (halfway, where no two of its primitives meet).
TEST_F(MapRendererDevice, AnOpaqueLayerDrawsItsPictureWithoutBlendingAndATranslucentOneStillBlends)
{
    VUI_PipelineBase::Geo2DLineRenderingMethod = 0;
    for (const CountryCase& c : kCountryCases) {
        double coast = 0.0;
        renderer->Geo2DUploadAllShapeLayers(1, {RaggedCountries(c.mesh, coast)});
        auto picture = [&](float alpha) { return CountryPicture(*renderer, *target, c, alpha); };
        const std::vector<uint32_t> opaque = picture(1.0f), blended = picture(std::nextafter(1.0f, 0.0f)),
                                    half = picture(0.5f);
        const uint32_t ground = c.antiAliasing ? 0xFFFFFFu : kMapGrey;
        auto green = [](uint32_t rgb) { return int((rgb >> 8) & 0xFF); };
        size_t differing = 0, partial = 0;
        double covered = 0.0;
        for (size_t i = 0; i < opaque.size(); ++i) {
            differing += opaque[i] != blended[i];
            covered += 1.0 - double(green(opaque[i])) / green(ground);
            partial += green(opaque[i]) != 0 && opaque[i] != ground;
            const std::string at = std::string(c.name) + " at " + std::to_string(i % kMapSide) + "," +
                                   std::to_string(i / kMapSide);
            if (c.mesh) {
                // Half the red takes away half the green the layer takes away.
                EXPECT_NEAR(green(half[i]), 0.5 * (green(ground) + green(opaque[i])), 2.0) << at;
            } else if (opaque[i] == ground) {
                EXPECT_EQ(half[i], ground) << at;
            } else {
                // Segments meeting at a point both blend over it: less red, but red.
                EXPECT_GT(green(half[i]), green(opaque[i])) << at;
                EXPECT_LT(green(half[i]), green(ground)) << at;
            }
        }
        EXPECT_EQ(differing, 0u) << c.name << ": the opaque picture is the blended one";
        EXPECT_GT(covered, c.mesh ? 1000.0 : 0.5 * coast) << c.name << ": the countries are drawn";
        if (c.antiAliasing)
            EXPECT_GT(partial, 50u) << c.name << ": edges the samples cover in part are compared too";
    }

    // Which pipelines a map's own image was drawn by: the twins without
    // blending exactly for the opaque layer.
    const VUI_PipelineBase::ScissorsRect whole{0, 0, int32_t(kMapSide), int32_t(kMapSide)};
    double coast = 0.0;
    renderer->Geo2DUploadAllShapeLayers(8, {RaggedCountries(true, coast)});
    for (const float alpha : {1.0f, 0.5f}) {
        Geo2DShapeAttributes a = Colour(0xFF0000, 1.0f, true);
        a.ShapeAlpha = alpha;
        ASSERT_TRUE(DrawToImage(*base, *renderer, *target, {a}, whole, kCountryView).drawn);
        size_t binds = 0, twins = 0;
        for (const VUI_PipelineBase::Geo2DCommand& command : renderer->Geo2DImages.at(8).Commands.Commands)
            if (command.Op == VUI_PipelineBase::Geo2DCommand::BindPipeline) {
                ++binds;
                twins += command.B == 1;
            }
        EXPECT_GT(binds, 0u) << alpha;
        EXPECT_EQ(twins, alpha == 1.0f ? binds : 0u) << alpha;
    }
}

// The twins without blending are made by the first draw of an opaque layer
// that binds them, once each, and only for the sample count it draws with:
// Init makes none, a translucent layer none. The picture of that first draw
// is the one every later draw gives and the one blending gives.
TEST_F(MapRendererDevice, AnOpaqueLayersTwinsAreMadeByItsFirstDrawAndKept)
{
    using Twins = std::vector<VkPipeline>;
    auto handles = [](const std::vector<VkOwner<VkPipeline>>& set) {
        Twins out;
        for (const VkOwner<VkPipeline>& p : set)
            out.push_back(p.get());
        return out;
    };
    auto made = [](const Twins& set) {
        return uint32_t(std::count_if(set.begin(), set.end(), [](VkPipeline p) { return p != VK_NULL_HANDLE; }));
    };
    ASSERT_EQ(renderer->OpaqueShapePipelines.size(), VUI_PipelineBase::OpaqueShapeTypeCount);
    ASSERT_EQ(renderer->OpaqueShapePipelinesMSAA.size(), VUI_PipelineBase::OpaqueShapeTypeCount);
    EXPECT_EQ(made(handles(renderer->OpaqueShapePipelines)) + made(handles(renderer->OpaqueShapePipelinesMSAA)), 0u);
    EXPECT_EQ(renderer->PipelinesMade, VUI_PipelineBase::PipelineCount + VUI_PipelineBase::MSAAPipelineCount);

    VUI_PipelineBase::Geo2DLineRenderingMethod = 0;
    for (const CountryCase& c : kCountryCases) {
        double coast = 0.0;
        renderer->Geo2DUploadAllShapeLayers(1, {RaggedCountries(c.mesh, coast)});
        auto picture = [&](float alpha) { return CountryPicture(*renderer, *target, c, alpha); };
        const Twins single = handles(renderer->OpaqueShapePipelines), msaa = handles(renderer->OpaqueShapePipelinesMSAA);
        const uint32_t before = renderer->PipelinesMade;
        const std::vector<uint32_t> blended = picture(std::nextafter(1.0f, 0.0f));
        EXPECT_EQ(renderer->PipelinesMade, before) << c.name << ": a translucent layer makes no twin";

        const std::vector<uint32_t> first = picture(1.0f);
        const Twins singleAfter = handles(renderer->OpaqueShapePipelines);
        const Twins msaaAfter = handles(renderer->OpaqueShapePipelinesMSAA);
        const Twins& drawn = c.antiAliasing ? msaaAfter : singleAfter;
        const Twins& drawnBefore = c.antiAliasing ? msaa : single;
        EXPECT_EQ(c.antiAliasing ? singleAfter : msaaAfter, c.antiAliasing ? single : msaa)
            << c.name << ": the other sample count's twins are left as they were";
        for (size_t k = 0; k < drawn.size(); ++k)
            if (drawnBefore[k] != VK_NULL_HANDLE)
                EXPECT_EQ(drawn[k], drawnBefore[k]) << c.name << ": a twin made before is kept, " << k;
        EXPECT_EQ(renderer->PipelinesMade - before, made(drawn) - made(drawnBefore))
            << c.name << ": each twin the draw needed made once";
        EXPECT_EQ(first, blended) << c.name << ": the first draw through the twins draws the blended picture";

        const std::vector<uint32_t> again = picture(1.0f);
        EXPECT_EQ(renderer->PipelinesMade, before + made(drawn) - made(drawnBefore)) << c.name << ": nothing made again";
        EXPECT_EQ(handles(c.antiAliasing ? renderer->OpaqueShapePipelinesMSAA : renderer->OpaqueShapePipelines), drawn)
            << c.name;
        EXPECT_EQ(again, first) << c.name << ": later draws give the first draw's picture";
    }
    // Filled countries bind the polygon twin and outlines drawn as strips
    // the line twin, at each sample count.
    constexpr uint32_t polygon = 0, line = VUI_PipelineBase::VUI_GEO2D_LINE - VUI_PipelineBase::FirstMSAAType;
    for (const auto* set : {&renderer->OpaqueShapePipelines, &renderer->OpaqueShapePipelinesMSAA}) {
        EXPECT_TRUE((*set)[polygon]);
        EXPECT_TRUE((*set)[line]);
    }
    EXPECT_FALSE(renderer->OpaqueShapePipelines[VUI_PipelineBase::VUI_GEO2D_LINE_INST - VUI_PipelineBase::FirstMSAAType])
        << "instanced lines are not drawn by strips";

    // A new table drops the twins with the pipelines they were made beside.
    renderer->CreateGraphicsPipelines();
    EXPECT_EQ(made(handles(renderer->OpaqueShapePipelines)) + made(handles(renderer->OpaqueShapePipelinesMSAA)), 0u);
    EXPECT_TRUE(renderer->Ready());
}

// An outline coloured by its feature's value keeps that colour up to the
// end of each polyline, whose last point carries the end mark in place of
// the feature, with and without anti-aliasing.
TEST_F(MapRendererDevice, AValuedOutlineKeepsItsFeaturesColourToItsLastPoint)
{
    Geo2DModel valued = MapLayer({MapLines({{8, 32.5f, 0}, {56, 32.5f, 0}}, {2}),
                                  MapLines({{8, 16.5f, 1}, {32, 16.5f, 1}, {56, 16.5f, 1}}, {3})});
    valued.AuxData = {{1.0f, 1.0f}};
    VUI_Geo2DStyle style;
    style.ThemeColors[3] = 0x0000FF;
    VUI_PipelineBase::Geo2DLineRenderingMethod = 0;
    renderer->Geo2DUploadAllShapeLayers(6, {valued});
    for (const bool aa : {false, true}) {
        target->Clear(kMapGrey);
        Draw(6, {Colour(0x00FF00, 1.0f, aa)}, {}, 0.0f, style);
        for (const uint32_t x : {10u, 30u, 53u})
            for (const uint32_t y : {16u, 32u})
                EXPECT_EQ(target->Pixel(x, y), 0x0000FFu) << (aa ? "anti-aliased" : "hard") << " at " << x << "," << y;
    }
}
