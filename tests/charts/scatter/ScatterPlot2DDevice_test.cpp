// Two-dimensional scatter charts in the chart renderer on this machine's
// Vulkan device (lavapipe under Xvfb): which buffers an upload rebuilds,
// reuses and releases, and the pixels a draw leaves in an offscreen target.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include "app/c_LayoutManager.h"
#include "charts/base/ChartDrawTarget.h"
#include "gpu/device/GpuTestDevice.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

using namespace AppCore;
using charts_test::DrawTarget;

namespace {

class ScatterPlot2DDevice : public charts_test::ChartRendererTest {
protected:
    void SetUp() override
    {
        ChartRendererTest::SetUp();
        if (base)
            Start(std::string(TARVO_BINARY_DIR) + "/");
    }

    // A series of points with the given style; the values stay in xs and ys.
    VUI_Series2DData Series(const std::vector<double>& xs, const std::vector<double>& ys)
    {
        values.push_back(xs);
        values.push_back(ys);
        VUI_Series2DData s;
        s.XValues = &values[values.size() - 2];
        s.YValues = &values.back();
        s.ClippedLength = static_cast<uint32_t>(xs.size());
        s.TrendLine.assign(2, glm::vec2(0.0f));
        return s;
    }

    std::deque<std::vector<double>> values;
};

// An offscreen target for the chart's draws, all of it inside the scissors.
struct Offscreen {
    Offscreen(VkPipelineBase& base, VUI_PipelineBase& renderer)
        : target(base, renderer),
          framebuffer(base.CreateFramebuffer({target.color.View.get(), target.depth.View.get()},
                                             {DrawTarget::kSide, DrawTarget::kSide}, renderer.RenderPass.get()))
    {
        where.CommandBuffer = target.commands.get();
        where.Fence = target.fence.get();
        where.Framebuffer = framebuffer.get();
        where.Extent = {DrawTarget::kSide, DrawTarget::kSide};
        where.DisplaySize = {float(DrawTarget::kSide), float(DrawTarget::kSide)};
        all.Width = all.Height = DrawTarget::kSide;
    }
    DrawTarget target;
    VkOwner<VkFramebuffer> framebuffer;
    VUI_Plot2DTarget where;
    VUI_PipelineBase::ScissorsRect all;
};

// Data (x, y) lands at window (x + shift, 32 - y).
glm::mat4 FlippedUp(float shift)
{
    glm::mat4 transform(1.0f);
    transform[1][1] = -1.0f;
    transform[3][0] = shift;
    transform[3][1] = 32.0f;
    return transform;
}

VUI_Plot2DData AllChanged()
{
    VUI_Plot2DData plot;
    plot.VertexChanged = true;
    plot.AnimationLength = 3;
    return plot;
}

TEST_F(ScatterPlot2DDevice, UploadsRebuildOnlyWhatTheirFlagsSelect)
{
    VUI_Plot2DStyle style;
    style.Series.resize(2);
    style.Series[0].HasLine = true;
    style.Series[0].FillType = 2;
    style.Series[1].HasLine = true;
    renderer->ScatterPlot2DInit(style, 1.0f, 7);

    std::vector<VUI_Series2DData> series = {Series({0, 1, 2}, {5, 6, 7}), Series({4}, {4})};
    series[0].TrendLine = {{0, 0}, {2, 2}};
    series[1].LabelVerts.assign(48, 0.5f);
    series[1].PrimaryGlyphCounts = {2};
    series[1].SecondaryGlyphCounts = {0};
    series[1].PrimaryGlyphTotal = 2;
    series[0].EquationVerts.assign(28 * 4, 1.0f);
    // The frame: the last 24 vertices span (10, 20) to (30, 40).
    for (int v = 4; v < 28; ++v) {
        series[0].EquationVerts[v * 4] = v % 2 ? 10.0f : 30.0f;
        series[0].EquationVerts[v * 4 + 1] = v % 3 ? 20.0f : 40.0f;
    }
    renderer->ScatterPlot2DUpload(7, AllChanged(), series);
    VUI_ChartScatterPlot2DData& r = renderer->ScatterPlot2DMap.at(7);
    EXPECT_EQ(r.VertexCounts, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(r.VertexOffsets, (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(r.VertexBuffer.Buffer.Size, 32u);
    EXPECT_EQ(r.WidelineBuffer.Buffer.Size, 2u * 6 * 16) << "the one-point series adds no quad";
    EXPECT_EQ(r.WidelineOffsets, (std::vector<uint32_t>{0, 12}));
    EXPECT_EQ(r.FillBuffer.Buffer.Size, 2u * 6 * 8);
    EXPECT_EQ(r.TrendLineBuffer.Buffer.Size, 96u);
    EXPECT_EQ(r.HasTrendLine, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.LabelOffsets, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(r.EquationVertexCounts, (std::vector<uint32_t>{28, 0}));
    EXPECT_EQ(r.EquationBounds[0], glm::vec4(10, 20, 30, 40));
    EXPECT_EQ(r.BuffersMade, 6u);
    // The points as float pairs, read back from the mapped memory.
    const float* points = static_cast<const float*>(r.VertexBuffer.Mapped);
    EXPECT_EQ(std::vector<float>(points, points + 8), (std::vector<float>{0, 5, 1, 6, 2, 7, 4, 4}));
    // A segment's quad: end points with side vectors of both signs.
    const float* quad = static_cast<const float*>(r.WidelineBuffer.Mapped);
    EXPECT_EQ(std::vector<float>(quad, quad + 12), (std::vector<float>{0, 5, 1, -1, 1, 6, 1, -1, 1, 6, -1, 1}));

    // Labels only: one new label buffer, everything else as it was.
    const VkBuffer points0 = r.VertexBuffer.Buffer.Buffer.get();
    series[1].LabelVerts.assign(96, 0.5f);
    series[1].PrimaryGlyphCounts = {4};
    series[1].PrimaryGlyphTotal = 4;
    VUI_Plot2DData labels;
    labels.LabelsChanged = true;
    renderer->ScatterPlot2DUpload(7, labels, series);
    EXPECT_EQ(r.BuffersMade, 7u);
    EXPECT_EQ(r.VertexBuffer.Buffer.Buffer.get(), points0);
    EXPECT_EQ(r.PrimaryGlyphTotals, (std::vector<uint32_t>{0, 4}));

    // Without flags nothing is rebuilt; the counts still follow.
    series[0].ClippedLength = 1;
    renderer->ScatterPlot2DUpload(7, VUI_Plot2DData(), series);
    EXPECT_EQ(r.BuffersMade, 7u);
    EXPECT_EQ(r.ClippedLengths, (std::vector<uint32_t>{1, 1}));

    // Shrinking keeps the larger buffer; growing replaces it.
    series = {Series({0, 1}, {1, 2})};
    renderer->ScatterPlot2DUpload(7, AllChanged(), series);
    EXPECT_EQ(r.VertexBuffer.Buffer.Buffer.get(), points0);
    EXPECT_EQ(r.VertexBuffer.Buffer.Size, 32u);
    EXPECT_EQ(r.LabelBuffer.Mapped, nullptr) << "no labels: the slot is released";
    series = {Series({0, 1, 2, 3, 4}, {1, 2, 3, 4, 5})};
    renderer->ScatterPlot2DUpload(7, AllChanged(), series);
    EXPECT_EQ(r.VertexBuffer.Buffer.Size, 40u);

    // A NaN trend line counts; (0, 0) to (0, 0) does not.
    series[0].TrendLine = {{0, 0}, {NAN, 0}};
    renderer->ScatterPlot2DUpload(7, AllChanged(), series);
    EXPECT_EQ(r.HasTrendLine, (std::vector<bool>{true}));

    // Every lined series with one point: no zero-byte wide-line buffer.
    series = {Series({1}, {1})};
    renderer->ScatterPlot2DUpload(7, AllChanged(), series);
    EXPECT_EQ(r.WidelineBuffer.Buffer.Buffer.get(), VK_NULL_HANDLE);
    EXPECT_EQ(r.WidelineOffsets, (std::vector<uint32_t>{0}));

    // No series at all: every slot released and every list empty.
    renderer->ScatterPlot2DUpload(7, AllChanged(), {});
    for (const VUI_MappedBuffer* slot : {&r.VertexBuffer, &r.LabelBuffer, &r.WidelineBuffer, &r.FillBuffer,
                                         &r.TrendLineBuffer, &r.EquationTextBuffer}) {
        EXPECT_EQ(slot->Buffer.Buffer.get(), VK_NULL_HANDLE);
        EXPECT_EQ(slot->Mapped, nullptr);
    }
    EXPECT_TRUE(r.VertexCounts.empty() && r.VertexOffsets.empty() && r.EquationBounds.empty());

    // More clipped lengths than series grow the list with zeros first.
    std::vector<VUI_Series2DData> lengths(3);
    lengths[2].ClippedLength = 5;
    renderer->ScatterPlot2DUpdateClippedLengths(7, lengths);
    EXPECT_EQ(r.ClippedLengths, (std::vector<uint32_t>{0, 0, 5}));

    renderer->DestroyScatterPlot2DData(99);
    EXPECT_EQ(renderer->ScatterPlot2DMap.count(7), 1u);
    renderer->DestroyScatterPlot2DData(7);
    EXPECT_EQ(renderer->ScatterPlot2DMap.count(7), 0u);
}

TEST_F(ScatterPlot2DDevice, DrawsFillsLinesAndMarkersWhereTheTransformPlacesThem)
{
    ASSERT_TRUE(renderer->Ready());
    Offscreen out(*base, *renderer);
    DrawTarget& target = out.target;
    const VUI_Plot2DTarget& where = out.where;
    const VUI_PipelineBase::ScissorsRect& all = out.all;
    const glm::mat4 transform = FlippedUp(0.0f);

    // A pane without a record: an empty pass leaves the target as it was.
    target.Clear();
    renderer->ScatterPlot2DDraw(3, transform, all, 1.0f, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0x0000FFu);

    VUI_Plot2DStyle style;
    style.Series.resize(2);
    style.Series[0].MarkerShape = 2; // a square
    style.Series[0].MarkerSize = 8;
    style.Series[0].MarkerColor = 0xFF0000;
    style.Series[0].HasLine = true;
    style.Series[0].LineColor = 0x00FF00;
    style.Series[0].LineSize = 2;
    style.Series[1].FillType = 1;
    style.Series[1].FillColor = 0xFFFF00;
    renderer->ScatterPlot2DInit(style, 1.0f, 3);
    VUI_Plot2DData plot = AllChanged();
    plot.FillBaseY = 22.0; // window y 10
    std::vector<VUI_Series2DData> series = {Series({16, 16}, {16, 16}), Series({20, 28}, {28, 28})};
    series[0] = Series({4, 16, 28}, {4, 16, 4});
    renderer->ScatterPlot2DUpload(3, plot, series);
    renderer->ScatterPlot2DUpdateClippedLengths(3, series);
    target.Clear();
    renderer->ScatterPlot2DDraw(3, transform, all, 1.0f, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0xFF0000u) << "the marker at (16, 16)";
    EXPECT_EQ(target.Pixel(10, 22), 0x00FF00u) << "on the line from (4, 28) to (16, 16)";
    EXPECT_EQ(target.Pixel(24, 7), 0xFFFF00u) << "inside the fill from y 4 down to 10";
    EXPECT_EQ(target.Pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(target.Pixel(24, 12), 0x0000FFu) << "below the fill's base";

    // An empty scissor or a transform without inverse draws nothing at all.
    target.Clear();
    VUI_PipelineBase::ScissorsRect none;
    renderer->ScatterPlot2DDraw(3, transform, none, 1.0f, where);
    renderer->ScatterPlot2DDraw(3, glm::mat4(0.0f), all, 1.0f, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0x0000FFu);

    // A clipped length of 0 draws nothing of the series.
    series[0].ClippedLength = 0;
    renderer->ScatterPlot2DUpdateClippedLengths(3, series);
    target.Clear();
    renderer->ScatterPlot2DDraw(3, transform, all, 1.0f, where);
    target.CopyOut();
    EXPECT_EQ(target.Pixel(16, 16), 0x0000FFu);
    EXPECT_EQ(target.Pixel(24, 7), 0xFFFF00u);
}

// A series of far more points than the plot has marker cells draws one
// marker a cell (a cell half a marker wide): the count the driver rasterises
// is bounded by the plot's size, and what it shows follows the reveal and
// the view.
TEST_F(ScatterPlot2DDevice, ADenseSeriesDrawsAMarkerAPlotCell)
{
    ASSERT_TRUE(renderer->Ready());
    Offscreen out(*base, *renderer);
    VUI_Plot2DStyle style;
    style.Series.resize(1);
    style.Series[0].MarkerShape = 2; // a square
    style.Series[0].MarkerSize = 4;
    style.Series[0].MarkerColor = 0xFF0000;
    renderer->ScatterPlot2DInit(style, 1.0f, 5);
    // 20,000 points over the left half, 100 of them far off the plot, and a
    // last one alone at data (28, 16).
    std::vector<double> xs, ys;
    for (int k = 0; k < 20000; ++k) {
        xs.push_back(k < 100 ? 500.0 + k : (k * 7919 % 1500) / 100.0);
        ys.push_back(k < 100 ? 16.0 : (k * 104729 % 3200) / 100.0);
    }
    xs.back() = 28;
    ys.back() = 16;
    std::vector<VUI_Series2DData> series = {Series(xs, ys)};
    renderer->ScatterPlot2DUpload(5, AllChanged(), series);
    const VUI_ChartScatterPlot2DData& r = renderer->ScatterPlot2DMap.at(5);
    // The 32-pixel plot, widened by half a marker on each side, in cells of
    // two pixels.
    const uint64_t cells = (36 / 2 + 1) * (36 / 2 + 1);
    struct Step {
        const char* what;
        uint32_t shown;
        float shift;
        uint32_t lonePixel; // where the last point is drawn, or 0 for none
    };
    const Step steps[] = {{"the reveal's first points", 5000, 0, 0},
                          {"every point: the last one shows too", 20000, 0, 28},
                          {"panned eight pixels left", 20000, -8, 20},
                          {"back, and the reveal begun again", 3000, 0, 0}};
    for (const Step& step : steps) {
        series[0].ClippedLength = step.shown;
        renderer->ScatterPlot2DUpdateClippedLengths(5, series);
        out.target.Clear();
        renderer->ScatterPlot2DDraw(5, FlippedUp(step.shift), out.all, 1.0f, out.where);
        out.target.CopyOut();
        EXPECT_LE(r.MarkersDrawn, cells) << step.what;
        EXPECT_GT(r.MarkersDrawn, 40u) << step.what;
        // Inside the crowd every pixel is covered, as with every point drawn.
        const float left = step.shift;
        for (uint32_t x = uint32_t(std::max(2.0f, left + 2)); x < uint32_t(left + 14); ++x)
            for (uint32_t y = 2; y < 30; ++y)
                ASSERT_EQ(out.target.Pixel(x, y), 0xFF0000u) << step.what << " at " << x << ", " << y;
        if (step.lonePixel)
            EXPECT_EQ(out.target.Pixel(step.lonePixel, 16), 0xFF0000u) << step.what;
        else
            EXPECT_EQ(out.target.Pixel(28, 16), 0x0000FFu) << step.what;
    }
    // A series within the cells draws every point.
    series = {Series({4, 16, 28}, {4, 16, 4})};
    renderer->ScatterPlot2DUpload(5, AllChanged(), series);
    renderer->ScatterPlot2DUpdateClippedLengths(5, series);
    renderer->ScatterPlot2DDraw(5, FlippedUp(0), out.all, 1.0f, out.where);
    EXPECT_EQ(r.MarkersDrawn, 3u);
}

// Frames as the drawer makes them, an upload with the flags of what changed
// and a draw: what does not change is not written again, and the uniform
// block the renderer keeps follows every transform it was given.
TEST_F(ScatterPlot2DDevice, AFrameWithoutAChangeUploadsNothing)
{
    ASSERT_TRUE(renderer->Ready());
    Offscreen out(*base, *renderer);
    VUI_Plot2DStyle style;
    style.Series.resize(1);
    style.Series[0].MarkerShape = 2; // a square
    style.Series[0].MarkerSize = 8;
    style.Series[0].MarkerColor = 0xFF0000;
    renderer->ScatterPlot2DInit(style, 1.0f, 4);

    struct Frame {
        const char* what;
        double x;    // the one point's x; its y is 16, window row 16
        float shift; // the pan, in pixels to the right
        uint64_t uploads;
    };
    const Frame frames[] = {{"the first frame writes the points and the block", 8, 0, 2},
                            {"the same frame again writes nothing", 8, 0, 0},
                            {"and again", 8, 0, 0},
                            {"a pan writes the block alone", 8, 12, 1},
                            {"panned back, the block is written again", 8, 0, 1},
                            {"moved points write the points alone", 24, 0, 1}};
    std::vector<VUI_Series2DData> series;
    double shownX = -1;
    for (const Frame& frame : frames) {
        const uint64_t before = renderer->Uploads;
        VUI_Plot2DData plot;
        plot.AnimationLength = 1;
        plot.VertexChanged = frame.x != shownX;
        if (plot.VertexChanged)
            series = {Series({frame.x}, {16})};
        renderer->ScatterPlot2DUpload(4, plot, series);
        renderer->ScatterPlot2DUpdateClippedLengths(4, series);
        out.target.Clear();
        renderer->ScatterPlot2DDraw(4, FlippedUp(frame.shift), out.all, 1.0f, out.where);
        out.target.CopyOut();
        EXPECT_EQ(renderer->Uploads - before, frame.uploads) << frame.what;
        const uint32_t at = static_cast<uint32_t>(frame.x + frame.shift);
        EXPECT_EQ(out.target.Pixel(at, 16), 0xFF0000u) << frame.what;
        EXPECT_EQ(out.target.Pixel(at >= 16 ? at - 12 : at + 12, 16), 0x0000FFu) << frame.what;
        shownX = frame.x;
    }
    EXPECT_GT(renderer->UploadedBytes, 0u);
}

} // namespace
