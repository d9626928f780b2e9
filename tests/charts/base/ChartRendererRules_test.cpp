// What the chart renderer decides without a device: the generated marker
// shapes, descriptor counts from device limits, scissor rectangles, the
// block layouts the shaders read, and a renderer that never started.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>

using AppCore::VUI_PipelineBase;

namespace {

// Checks rules that need no GPU against exact numbers. The tests call the renderer's device-free
// functions with hand-made input, in several places from a table of cases whose label is printed
// on a mismatch. The layout test pins struct sizes and offsets, and the last one runs a renderer
// over a base without a device. The tests share only this side length and the texel lookup below,
// so their order does not matter.
constexpr int kSize = 64;

uint8_t Texel(const std::vector<uint8_t>& block, int image, int row, int column)
{
    // The images lie one after another, each 64 * 64 = 4096 bytes, row by row. Image 2, row 1,
    // column 31 is at 8192 + 64 + 31 = 8287.
    return block[size_t(image) * kSize * kSize + size_t(row) * kSize + size_t(column)];
}

TEST(ChartShapes, DiscIsSmoothAtItsRim)
{
    const std::vector<uint8_t> block = VUI_PipelineBase::MakeShapeTexels();
    // Three images of 4096 one-byte texels. Texel does no range check, so the size is asserted
    // before any lookup.
    ASSERT_EQ(block.size(), 12288u);
    // The disc touches the top edge in columns 26 to 37. The values mirror around the middle
    // between columns 31 and 32, which shows that the disc is centred.
    const uint8_t row0[] = {2, 108, 219, 255, 255, 255, 255, 255, 255, 219, 108, 2};
    for (int c = 26; c <= 37; ++c)
        EXPECT_EQ(Texel(block, 0, 0, c), row0[c - 26]) << "row 0, column " << c;
    EXPECT_EQ(Texel(block, 0, 0, 25), 0);
    EXPECT_EQ(Texel(block, 0, 0, 38), 0);
    EXPECT_EQ(Texel(block, 0, 0, 0), 0);
    EXPECT_EQ(Texel(block, 0, 0, 31), 255);
    EXPECT_EQ(Texel(block, 0, 31, 31), 255);
    EXPECT_EQ(Texel(block, 0, 32, 32), 255);
    EXPECT_EQ(Texel(block, 0, 5, 14), 168);
    const auto disc = block.begin();
    // Of the 4096 texels 3144 are full and 868 empty, which leaves 84 partly covered ones on the
    // rim.
    EXPECT_EQ(std::count(disc, disc + 4096, uint8_t(255)), 3144);
    EXPECT_EQ(std::count(disc, disc + 4096, uint8_t(0)), 868);
}

TEST(ChartShapes, SquareIsSolidAndTriangleStandsOnItsBase)
{
    const std::vector<uint8_t> block = VUI_PipelineBase::MakeShapeTexels();
    // Image 1 begins where the 4096 bytes of the disc end.
    const auto square = block.begin() + 4096;
    EXPECT_EQ(std::count(square, square + 4096, uint8_t(255)), 4096);

    struct Row {
        int row;
        std::vector<std::pair<int, uint8_t>> set; // every non-zero texel of the row
    };
    // The values match covered area. The apex lies between columns 31 and 32 and each side moves
    // out half a texel per row, so row 0 covers a quarter of both columns (255 / 4, cut to 63) and
    // row 1 three quarters (191). In row 2 those columns are full and the next ones get a quarter.
    std::vector<Row> rows = {
        {0, {{31, 63}, {32, 63}}},
        {1, {{31, 191}, {32, 191}}},
        {2, {{30, 63}, {31, 255}, {32, 255}, {33, 63}}},
    };
    // The base row reaches both borders, where the slanted sides still cut off a quarter of the
    // corner texels.
    Row last{63, {{0, 191}, {63, 191}}};
    for (int c = 1; c <= 62; ++c)
        last.set.push_back({c, 255});
    rows.push_back(last);
    for (const Row& r : rows) {
        // Texels not listed are expected to be zero, so a stray one outside the triangle fails
        // too.
        std::vector<uint8_t> expected(kSize, 0);
        for (const auto& [column, value] : r.set)
            expected[column] = value;
        for (int c = 0; c < kSize; ++c)
            EXPECT_EQ(Texel(block, 2, r.row, c), expected[c]) << "triangle row " << r.row << ", column " << c;
    }
}

TEST(ChartDescriptors, CountsFollowTheDeviceLimits)
{
    struct Case {
        const char* what;
        uint32_t samplers, sampledImages, storage;
        uint32_t markers, layers;
    };
    // Markers are the smaller of the two sampler and image limits less 5, capped at 50: 54 gives
    // 49, and 30 sampled images give 25. Layers are the storage limit capped at 100. At a limit of
    // 5 the result is 0 and must not wrap below it.
    const Case cases[] = {
        {"a large device", 4000, 4000, 4000, 50, 100},
        {"room for exactly 50 sheets", 55, 1000, 1000, 50, 100},
        {"the five fixed samplers come first", 54, 1000, 1000, 49, 100},
        {"the Vulkan minimum", 16, 16, 4, 11, 4},
        {"sampled images are the tighter limit", 1000, 30, 200, 25, 100},
        {"no room at all", 5, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VkPhysicalDeviceLimits limits{};
        // The per-stage and per-set limits get the same value, so neither is the tighter one in
        // these cases.
        limits.maxPerStageDescriptorSamplers = limits.maxDescriptorSetSamplers = c.samplers;
        limits.maxPerStageDescriptorSampledImages = limits.maxDescriptorSetSampledImages = c.sampledImages;
        limits.maxPerStageDescriptorStorageBuffers = limits.maxDescriptorSetStorageBuffers = c.storage;
        const auto counts = VUI_PipelineBase::DescriptorCountsFor(limits);
        EXPECT_EQ(counts.MarkerSheets, c.markers) << c.what;
        EXPECT_EQ(counts.LayerBuffers, c.layers) << c.what;
    }
}

TEST(ChartScissors, EachValueIsTruncatedOnItsOwn)
{
    struct Case {
        const char* what;
        ImRect rect;
        glm::vec2 scale;
        int32_t x, y, width, height;
    };
    // In the first case X is 11.8 / 2 = 5.9, cut to 5, and the width is (111 - 11.8) / 2 = 49.6,
    // cut to 49. Subtracting truncated edges would give 55 - 5 = 50. Negative values are cut
    // towards zero, -10.5 to -10, and an inverted rectangle keeps its negative width.
    const Case cases[] = {
        {"scale 2: the width is not taken from the truncated X", {11.8f, 21.0f, 111.0f, 71.9f}, {2, 2}, 5, 10, 49, 25},
        {"scale 1", {10.5f, 20.9f, 110.5f, 70.9f}, {1, 1}, 10, 20, 100, 50},
        {"maximum left of the minimum", {50.0f, 10.0f, 20.0f, 30.0f}, {1, 1}, 50, 10, -30, 20},
        {"left of the window", {-10.5f, -3.0f, 20.0f, 7.0f}, {1, 1}, -10, -3, 30, 10},
    };
    for (const Case& c : cases) {
        VUI_PipelineBase::ScissorsRect s;
        s.Set(c.rect, c.scale);
        EXPECT_EQ(s.X, c.x) << c.what;
        EXPECT_EQ(s.Y, c.y) << c.what;
        EXPECT_EQ(s.Width, c.width) << c.what;
        EXPECT_EQ(s.Height, c.height) << c.what;
    }
}

TEST(ChartPipelines, LineStateAndWidthFollowTheDevicesLines)
{
    constexpr auto strip = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP, list = VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
                   triangles = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, points = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    constexpr auto smooth = VK_LINE_RASTERIZATION_MODE_RECTANGULAR_SMOOTH_EXT,
                   rectangular = VK_LINE_RASTERIZATION_MODE_RECTANGULAR_EXT, none = VK_LINE_RASTERIZATION_MODE_DEFAULT_EXT;
    struct Case {
        const char* what;
        bool rectangularLines, smoothLines;
        VkPrimitiveTopology topology;
        // Whether the pipeline wants the line rasteriser to smooth the edges.
        bool smoothed;
        bool lineState;
        VkLineRasterizationModeEXT mode;
        bool dynamicWidth;
    };
    // Only strips get a line state, and only if the device has one of the two line kinds. The
    // smooth mode is taken when it is wanted and present, then rectangular, then smooth as the
    // last resort. Strips and lists share the dynamic width; without either line kind it stays
    // off.
    const Case cases[] = {
        {"smooth lines: a strip gets the smooth mode", true, true, strip, true, true, smooth, true},
        {"not smoothed (multisampled, or a map without anti-aliasing): a rectangular strip", true, true, strip, false,
         true, rectangular, true},
        {"not smoothed without rectangular lines: smooth, the only wide lines", false, true, strip, false, true, smooth,
         true},
        {"rectangular only", true, false, strip, true, true, rectangular, true},
        {"smooth only", false, true, strip, true, true, smooth, true},
        {"a line list gets the width but no line state", true, true, list, true, false, none, true},
        {"triangles", true, true, triangles, true, false, none, false},
        {"points", false, true, points, true, false, none, false},
        {"neither (Bresenham alone): 1.0 wide", false, false, strip, true, false, none, false},
        {"neither, line list", false, false, list, true, false, none, false},
    };
    for (const Case& c : cases) {
        const auto lines =
            VUI_PipelineBase::LineRasterizationFor(c.rectangularLines, c.smoothLines, c.topology, c.smoothed);
        EXPECT_EQ(lines.LineState, c.lineState) << c.what;
        EXPECT_EQ(lines.Mode, c.mode) << c.what;
        EXPECT_EQ(lines.DynamicWidth, c.dynamicWidth) << c.what;
    }
}

TEST(ChartBlocks, LayoutsMatchWhatTheShadersRead)
{
    using UBO = VUI_PipelineBase::ChartingData_UBO;
    // Shaders read these blocks by byte offset, so a reordered or resized member would hand them
    // wrong values without any compile error.
    EXPECT_EQ(sizeof(UBO), 136u);
    EXPECT_EQ(offsetof(UBO, Transform), 0u);
    EXPECT_EQ(offsetof(UBO, InverseTransform), 64u);
    EXPECT_EQ(offsetof(UBO, ViewportSize), 128u);

    using P2 = VUI_PipelineBase::PushConstants2D;
    EXPECT_EQ(sizeof(P2), 52u);
    EXPECT_EQ(offsetof(P2, ScreenOffset), 8u);
    EXPECT_EQ(offsetof(P2, Color), 16u);
    EXPECT_EQ(offsetof(P2, Size), 32u);
    EXPECT_EQ(offsetof(P2, Shape), 36u);
    EXPECT_EQ(offsetof(P2, FillRange), 40u);
    EXPECT_EQ(offsetof(P2, ClipPosition), 48u);

    using P3 = VUI_PipelineBase::PushConstants3D;
    EXPECT_EQ(sizeof(P3), 24u);
    EXPECT_EQ(offsetof(P3, Size), 16u);
    EXPECT_EQ(offsetof(P3, Shape), 20u);

    using PG = VUI_PipelineBase::PushConstantsGeo2D;
    // Vulkan guarantees at least 128 bytes of push constants, so this largest block of 100 bytes
    // fits on any device.
    EXPECT_EQ(sizeof(PG), 100u);
    EXPECT_EQ(offsetof(PG, Parameters), 16u);
    EXPECT_EQ(offsetof(PG, RowOffset), 88u);
    EXPECT_EQ(offsetof(PG, LayerIndex), 92u);
    EXPECT_EQ(offsetof(PG, HasValues), 96u);
}

TEST(ChartRendererLifetime, WithoutADeviceNothingIsMadeOrReleased)
{
    bool ready = false;
    // The base is constructed but never given a device, which is the state the renderer has to
    // cope with here.
    AppCore::VkPipelineBase base(ready);
    {
        // The inner scope destroys the renderer before the base it was built on.
        VUI_PipelineBase renderer(base);
        EXPECT_EQ(renderer.MarkerTextureSlots, 100u);
        EXPECT_EQ(renderer.MSAAExtent.width, 0u);
        EXPECT_EQ(renderer.MSAAExtent.height, 0u);
        EXPECT_TRUE(renderer.ResidentTextures.empty());
        EXPECT_TRUE(renderer.Pipelines.empty());
        EXPECT_FALSE(renderer.RenderPass);
        EXPECT_FALSE(renderer.UniformBuffer.Buffer);

        const unsigned char white[4] = {255, 255, 255, 255};
        // Both images are valid 1 x 1 RGBA data, so the missing device is what keeps Init from
        // making textures.
        renderer.Init(2, "", {white, 1, 1, 4}, {white, 1, 1, 4});
        EXPECT_FALSE(renderer.Ready()) << "no device: the renderer stays empty";
        EXPECT_TRUE(renderer.ResidentTextures.empty());
        EXPECT_FALSE(renderer.HasPipeline(VUI_PipelineBase::VUI_POINT_2D, false));
        // Still the initial value. Counts taken from device limits are capped at 50, so 100 shows
        // that Init never got that far.
        EXPECT_EQ(renderer.MarkerTextureSlots, 100u);
    } // destroyed without a Vulkan call: the base has no device or dispatcher
}

} // namespace
