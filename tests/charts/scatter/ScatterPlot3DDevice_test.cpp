// Three-dimensional scatter charts in the chart renderer on this machine's
// Vulkan device (lavapipe under Xvfb): what an upload writes, reuses and
// releases, and the pixels the series and axes draws leave in an offscreen
// target.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include "app/c_LayoutManager.h"
#include "charts/scatter/CDR_ScatterPlot3D.h"
#include "charts/base/ChartDrawTarget.h"
#include "gpu/device/GpuTestDevice.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>

#include <glm/matrix.hpp>

#include <deque>
#include <vector>

using namespace AppCore;
using charts_test::DrawTarget;

namespace {

class ScatterPlot3DDevice : public charts_test::ChartRendererTest {
protected:
    void SetUp() override
    {
        ChartRendererTest::SetUp();
        if (base)
            Start(std::string(TARVO_BINARY_DIR) + "/");
    }

    // Adds a series whose values stay here; counts default to the x values.
    void Add(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z)
    {
        values.push_back(x);
        xs.push_back(values.back().data());
        values.push_back(y);
        ys.push_back(values.back().data());
        values.push_back(z);
        zs.push_back(values.back().data());
        counts.push_back(x.size());
        minY.push_back(0.0);
        maxY.push_back(1.0);
    }
    void Upload(int pane, bool anyLine, bool anyFill, double fillBaseY = 0.0, uint64_t version = 0)
    {
        renderer->ScatterPlot3DUpload(pane, xs, ys, zs, counts, minY, maxY, anyLine, anyFill, fillBaseY, version);
    }
    void Clear()
    {
        xs.clear();
        ys.clear();
        zs.clear();
        counts.clear();
        minY.clear();
        maxY.clear();
    }

    std::deque<std::vector<double>> values;
    std::vector<const double*> xs, ys, zs;
    std::vector<uint64_t> counts;
    std::vector<double> minY, maxY;
};

TEST_F(ScatterPlot3DDevice, UploadsWritePointsQuadsAndFillsAndReleaseThePointsWithoutSeries)
{
    Add({0, 1, 2}, {5, 6, 7}, {1, 3, 3});
    Add({4}, {4}, {4});
    Upload(2, true, true, -1.0);
    VUI_ChartScatterPlot3DData& r = renderer->ScatterPlot3DMap.at(2);
    EXPECT_EQ(r.VertexCounts, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(r.VertexBuffer.Buffer.Size, 4u * 12);
    EXPECT_EQ(r.WidelineBuffer.Buffer.Size, 2u * 144) << "the one-point series adds no quad";
    EXPECT_EQ(r.FillBuffer.Buffer.Size, 2u * 72);
    const float* points = static_cast<const float*>(r.VertexBuffer.Mapped);
    EXPECT_EQ(std::vector<float>(points, points + 12), (std::vector<float>{0, 5, 1, 1, 6, 3, 2, 7, 3, 4, 4, 4}));
    // The first quad: ends with the side (dy, -dx) and the z step, negated
    // on the far side.
    const float* quad = static_cast<const float*>(r.WidelineBuffer.Mapped);
    EXPECT_EQ(std::vector<float>(quad, quad + 18),
              (std::vector<float>{0, 5, 1, 1, -1, 2, 1, 6, 3, 1, -1, 2, 1, 6, 3, -1, 1, -2}));
    const float* fill = static_cast<const float*>(r.FillBuffer.Mapped);
    EXPECT_EQ(std::vector<float>(fill, fill + 18),
              (std::vector<float>{0, 5, 0, 0, -1, 0, 1, -1, 0, 0, 5, 0, 1, -1, 0, 1, 6, 0}));

    // Counts shorter than the values: only that many points. Without lines
    // or fills their buffers stay as they were.
    const VkBuffer lines = r.WidelineBuffer.Buffer.Buffer.get();
    counts = {2, 0};
    Upload(2, false, false);
    EXPECT_EQ(r.VertexCounts, (std::vector<uint32_t>{2, 0}));
    EXPECT_EQ(std::vector<float>(points, points + 6), (std::vector<float>{0, 5, 1, 1, 6, 3}));
    EXPECT_EQ(r.WidelineBuffer.Buffer.Buffer.get(), lines);

    // The axes have a buffer of their own: the points stay as they are,
    // and the same axes again write nothing.
    const std::vector<glm::vec3> axes = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    renderer->ScatterPlotAxesAsLinesUpload(2, axes);
    EXPECT_EQ(r.AxisPointCount, 4u);
    ASSERT_NE(r.AxisBuffer.Mapped, nullptr);
    float* axisFloats = static_cast<float*>(r.AxisBuffer.Mapped);
    EXPECT_EQ(std::vector<float>(axisFloats, axisFloats + 6), (std::vector<float>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(std::vector<float>(points, points + 6), (std::vector<float>{0, 5, 1, 1, 6, 3}));
    axisFloats[3] = 9.0f; // a mark only a new write takes away
    renderer->ScatterPlotAxesAsLinesUpload(2, axes);
    EXPECT_EQ(axisFloats[3], 9.0f) << "the same axes are on the GPU already";
    renderer->ScatterPlotAxesAsLinesUpload(2, {{0, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(r.AxisPointCount, 2u);
    EXPECT_EQ(axisFloats[3], 2.0f);

    // Named points: the same version with the same counts and options
    // writes nothing; a new version, other counts or other options write.
    struct Step {
        const char* what;
        uint64_t version;
        std::vector<uint64_t> counts;
        bool anyLine;
        bool writes;
    };
    const Step steps[] = {{"a first version", 5, {2, 0}, false, true},
                          {"the same again", 5, {2, 0}, false, false},
                          {"a new version", 6, {2, 0}, false, true},
                          {"other counts", 6, {3, 1}, false, true},
                          {"lines asked for", 6, {3, 1}, true, true},
                          {"unchanged", 6, {3, 1}, true, false},
                          {"no version", 0, {3, 1}, true, true}};
    for (const Step& step : steps) {
        counts = step.counts;
        float* mapped = static_cast<float*>(r.VertexBuffer.Mapped);
        ASSERT_NE(mapped, nullptr) << step.what;
        mapped[0] = -7.0f;
        Upload(2, step.anyLine, false, 0.0, step.version);
        mapped = static_cast<float*>(r.VertexBuffer.Mapped);
        EXPECT_EQ(mapped[0], step.writes ? 0.0f : -7.0f) << step.what;
        EXPECT_EQ(r.VertexCounts, std::vector<uint32_t>(step.counts.begin(), step.counts.end())) << step.what;
    }

    // No series: the point slot is released; the axes keep theirs.
    Clear();
    Upload(2, false, false);
    EXPECT_TRUE(r.VertexCounts.empty());
    EXPECT_EQ(r.VertexBuffer.Buffer.Buffer.get(), VK_NULL_HANDLE);
    EXPECT_EQ(r.VertexBuffer.Mapped, nullptr);
    EXPECT_EQ(r.AxisPointCount, 2u);
}

TEST_F(ScatterPlot3DDevice, DrawsMarkersLineQuadsFillsAndAxesWhereTheTransformPlacesThem)
{
    ASSERT_TRUE(renderer->Ready());
    DrawTarget target(*base, *renderer);
    const VkOwner<VkFramebuffer> framebuffer =
        base->CreateFramebuffer({target.color.View.get(), target.depth.View.get()},
                                {DrawTarget::kSide, DrawTarget::kSide}, renderer->RenderPass.get());
    VUI_Plot2DTarget where;
    where.CommandBuffer = target.commands.get();
    where.Fence = target.fence.get();
    where.Framebuffer = framebuffer.get();
    where.Extent = {DrawTarget::kSide, DrawTarget::kSide};
    VUI_PipelineBase::ScissorsRect all;
    all.Width = all.Height = DrawTarget::kSide;
    const VkRect2D viewport{{0, 0}, {DrawTarget::kSide, DrawTarget::kSide}};
    // Clip space from data: (x, y) lands on pixel (x, y), z at depth z + 0.5.
    glm::mat4 transform(1.0f);
    transform[0][0] = transform[1][1] = 1.0f / 16.0f;
    transform[3][0] = transform[3][1] = -1.0f;
    transform[3][2] = 0.5f;

    // A pane without a record: an empty pass.
    target.Clear();
    renderer->ScatterPlot3DDraw(5, transform, all, viewport, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0x0000FFu);

    VUI_Plot2DStyle style;
    style.Series.resize(3);
    style.Series[0].MarkerShape = 2; // a square
    style.Series[0].MarkerColor = 0xFF0000;
    style.Series[0].FillColor = 0xFF00FF; // the axes' colour
    style.Series[1].HasLine = true;
    style.Series[1].LineColor = 0x00FF00;
    style.Series[2].FillType = 1;
    style.Series[2].FillColor = 0xFFFF00;
    renderer->ScatterPlot3DInit(style, 1.0f, 5);
    // One point, one marker; a line of two points as a 10-pixel quad; a fill
    // from y 26 down to 30.
    Add({16.5}, {16.5}, {0});
    Add({2, 12}, {6.5, 6.5}, {0, 0.2});
    Add({20, 30}, {26, 26}, {0, 0});
    Upload(5, true, true, 30.0);
    target.Clear();
    renderer->ScatterPlot3DDraw(5, transform, all, viewport, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0xFF0000u) << "the marker at (16.5, 16.5)";
    EXPECT_EQ(target.Pixel(21, 16), 0x0000FFu) << "six pixels wide: not at 21";
    EXPECT_EQ(target.Pixel(7, 6), 0x00FF00u) << "on the line";
    EXPECT_EQ(target.Pixel(7, 3), 0x00FF00u) << "the quad is 10 pixels wide";
    EXPECT_EQ(target.Pixel(7, 13), 0x0000FFu) << "and no wider";
    EXPECT_EQ(target.Pixel(25, 28), 0xFFFF00u) << "inside the fill";
    EXPECT_EQ(target.Pixel(25, 24), 0x0000FFu) << "above the fill";

    // The axes: a line list in the first series' fill colour.
    renderer->ScatterPlotAxesAsLinesUpload(5, {{2, 21.5, 0}, {30, 21.5, 0}});
    target.Clear();
    renderer->ScatterPlotAxesAsLinesDraw(5, transform, all, viewport, where);
    target.CopyOut();
    // Ten pixels wide where the device has wide lines, one where it has not.
    EXPECT_EQ(target.Pixel(16, 21), 0xFF00FFu);
    EXPECT_EQ(target.Pixel(16, 14), 0x0000FFu) << "the axes draw leaves the marker out";

    // An empty scissor, or a transform that gives every point w = 0, draws
    // nothing.
    Upload(5, true, true, 30.0);
    target.Clear();
    VUI_PipelineBase::ScissorsRect none;
    renderer->ScatterPlot3DDraw(5, transform, none, viewport, where);
    renderer->ScatterPlot3DDraw(5, glm::mat4(0.0f), all, viewport, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0x0000FFu);
}

// The drawer's own perspective (its near plane at the eye, so it has no
// inverse) through a whole pass: the box centre in the middle of the target,
// the x maximum to the right and the z maximum above it.
TEST_F(ScatterPlot3DDevice, TheDrawersPerspectivePlacesTheBoxCentreInTheMiddle)
{
    ASSERT_TRUE(renderer->Ready());
    DrawTarget target(*base, *renderer);
    const VkOwner<VkFramebuffer> framebuffer =
        base->CreateFramebuffer({target.color.View.get(), target.depth.View.get()},
                                {DrawTarget::kSide, DrawTarget::kSide}, renderer->RenderPass.get());
    VUI_Plot2DTarget where;
    where.CommandBuffer = target.commands.get();
    where.Fence = target.fence.get();
    where.Framebuffer = framebuffer.get();
    where.Extent = {DrawTarget::kSide, DrawTarget::kSide};
    VUI_PipelineBase::ScissorsRect all;
    all.Width = all.Height = DrawTarget::kSide;
    const VkRect2D viewport{{0, 0}, {DrawTarget::kSide, DrawTarget::kSide}};
    const double box[6] = {0, 2, 0, 1, 0, 1};
    const glm::mat4 transform = CDR_ScatterPlot3D::BoxTransform(box, {0, -1, 0}, {0, 0, 1}, 1.0f);
    ASSERT_EQ(glm::determinant(transform), 0.0f);

    VUI_Plot2DStyle style;
    style.Series.resize(1);
    style.Series[0].MarkerShape = 2;
    style.Series[0].MarkerColor = 0xFF0000;
    renderer->ScatterPlot3DInit(style, 1.0f, 6);
    Add({1, 2, 1}, {0.5, 0.5, 0.5}, {0.5, 0.5, 1});
    Upload(6, false, false);
    target.Clear();
    renderer->ScatterPlot3DDraw(6, transform, all, viewport, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0xFF0000u) << "the centre";
    EXPECT_EQ(target.Pixel(25, 16), 0xFF0000u) << "x maximum: 4.264 / 7 of the half width to the right";
    EXPECT_EQ(target.Pixel(16, 9), 0xFF0000u) << "z maximum: up by 5.671 / 14 of the half height";
    EXPECT_EQ(target.Pixel(16, 23), 0x0000FFu);
    EXPECT_EQ(target.Pixel(7, 16), 0x0000FFu);
}

} // namespace
