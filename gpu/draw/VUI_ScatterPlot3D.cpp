// Three-dimensional scatter charts in the chart renderer: the per-pane
// record, the upload of points, line quads and fills into persistently
// mapped vertex buffers, and the draws of the series and of the axis lines.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cmath>

#include <glm/mat4x4.hpp>

namespace AppCore {

namespace {

// Vulkan entry points are reached through vulkan.hpp's global dynamic dispatcher, which has to be
// initialised before a draw here calls through it.
auto& Vk3D() { return vk::defaultDispatchLoaderDynamic; }

// Unpacks red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. The top byte is
// ignored, since opacity comes in separately: 0xFF8000 with alpha 0.5 gives about (1, 0.5, 0,
// 0.5).
glm::vec4 Rgba3D(int32_t color, float alpha)
{
    return {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f, alpha};
}

// Marker size and line width of every 3-D chart, in pixels.
constexpr float kScatter3DMarkerSize = 6.0f;
// Used both as the pixel size pushed to the line-quad pipeline and as the rasteriser width asked
// for when the axes are drawn, so a change here moves both.
constexpr float kScatter3DLineWidth = 10.0f;

// A transform places something only when every entry is finite and some
// point gets a w other than 0. A perspective whose near plane lies at the eye
// has no inverse and still draws.
bool DrawableTransform(const glm::mat4& m)
{
    bool anyW = false;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
        // glm stores columns first, so m[c][3] walks the bottom row, the one that yields w. If all
        // four entries are 0, w is 0 for every point and nothing can be placed.
        anyW = anyW || m[c][3] != 0.0f;
    }
    return anyW;
}

} // namespace

// Creates the pane's record on first use and otherwise replaces only scale and style. Buffers,
// counts and version stay, so restyling a pane does not by itself cause its points to be written
// again.
void VUI_PipelineBase::ScatterPlot3DInit(const VUI_Plot2DStyle& style, float scale, int paneId)
{
    ChartScatterPlot3DData& record = ScatterPlot3DMap[paneId];
    record.Scale = scale;
    record.Style = style;
}

// Writes all series of a pane back to back, so the draw can address each one by a running offset
// instead of a buffer of its own. Points are narrowed from double to float on the way.
void VUI_PipelineBase::ScatterPlot3DUpload(int paneId, const std::vector<const double*>& xs,
                                           const std::vector<const double*>& ys, const std::vector<const double*>& zs,
                                           const std::vector<uint64_t>& counts, const std::vector<double>& minY,
                                           const std::vector<double>& maxY, bool anyLine, bool anyFill,
                                           double fillBaseY, uint64_t version)
{
    ChartScatterPlot3DData& r = ScatterPlot3DMap[paneId];
    // The four lists may differ in length; only the series present in all of them are taken, which
    // keeps every index below in range.
    const size_t n = std::min({xs.size(), ys.size(), zs.size(), counts.size()});
    std::vector<uint32_t> shown(n, 0);
    uint64_t total = 0, segments = 0;
    for (size_t i = 0; i < n; ++i) {
        // A series without values has no points, whatever its count says.
        shown[i] = xs[i] && ys[i] && zs[i] ? static_cast<uint32_t>(counts[i]) : 0u;
        total += shown[i];
        // A series of k points has k - 1 segments. The test keeps an empty series from wrapping
        // the unsigned subtraction: counts {3, 0, 1} give 4 points and 2 segments.
        segments += shown[i] > 1 ? shown[i] - 1 : 0;
    }
    // Point values are not compared, so a caller that changes them in place must pass a new
    // version, or 0 to force the write. Fill base and flags are part of the test because the line
    // and fill buffers are built from them.
    if (version != 0 && version == r.PointsVersion && shown == r.VertexCounts && minY == r.MinY &&
        maxY == r.MaxY && anyLine == r.AnyLine && anyFill == r.AnyFill && fillBaseY == r.FillBaseY)
        return;
    // The counts have to be in the record before the writes below, which loop over r.VertexCounts.
    // After the swap, shown holds the previous upload's counts.
    r.VertexCounts.swap(shown);
    r.MinY = minY;
    r.MaxY = maxY;
    r.PointsVersion = version;
    r.AnyLine = anyLine;
    r.AnyFill = anyFill;
    r.FillBaseY = fillBaseY;

    // Sized from the same counts the write loop uses: 4 points take 4 * 3 * 4 = 48 bytes.
    ProvideScatterBuffer(Manager, r.VertexBuffer, total * kScatter3DPointFloats * sizeof(float),
                         "VUI Vertex3D (Panel %d)", paneId, r.BuffersMade);
    if (total > 0) {
        float* out = static_cast<float*>(r.VertexBuffer.Mapped);
        for (size_t i = 0; i < n; ++i)
            for (uint32_t k = 0; k < r.VertexCounts[i]; ++k) {
                *out++ = static_cast<float>(xs[i][k]);
                *out++ = static_cast<float>(ys[i][k]);
                *out++ = static_cast<float>(zs[i][k]);
            }
        // Flushing follows the last write, so that the values written through the mapping are
        // covered by it.
        FlushChartBuffer(r.VertexBuffer);
    }

    // Visits neighbouring point pairs within a series and never joins the end of one series to the
    // start of the next. Writing the bound as k + 1 < count avoids a subtraction that would wrap
    // at 0.
    auto eachSegment = [&](auto&& write) {
        for (size_t i = 0; i < n; ++i)
            for (uint32_t k = 0; k + 1 < r.VertexCounts[i]; ++k)
                write(glm::vec3(float(xs[i][k]), float(ys[i][k]), float(zs[i][k])),
                      glm::vec3(float(xs[i][k + 1]), float(ys[i][k + 1]), float(zs[i][k + 1])));
    };
    // The draw looks at a series' HasLine and at whether this buffer exists, not at AnyLine, so
    // the flag has to cover every series that will be drawn with a line. Two segments need 2 * 6 *
    // 6 * 4 = 288 bytes.
    if (anyLine) {
        ProvideScatterBuffer(Manager, r.WidelineBuffer, segments * 6 * kScatter3DLineFloats * sizeof(float),
                             "VUI Wideline3D (Panel %d)", paneId, r.BuffersMade);
        if (segments > 0) {
            float* out = static_cast<float*>(r.WidelineBuffer.Mapped);
            eachSegment([&out](glm::vec3 p0, glm::vec3 p1) {
                const glm::vec3 d = p1 - p0;
                // The x and y parts are the segment turned by a right angle and not normalised.
                // From (0,0,0) to (3,4,0), d is (3,4,0) and side is (4,-3,0), as long as the
                // segment itself.
                const glm::vec3 side(d.y, -d.x, d.z);
                // Two triangles form the quad: p0+, p1+, p1- and p0+, p1-, p0-, where the sign
                // says which side of the segment the vertex belongs to. The two arrays are read in
                // step, so reorder them together.
                const glm::vec3 ends[6] = {p0, p1, p1, p0, p1, p0};
                const float signs[6] = {1, 1, -1, 1, -1, -1};
                for (int v = 0; v < 6; ++v) {
                    *out++ = ends[v].x;
                    *out++ = ends[v].y;
                    *out++ = ends[v].z;
                    *out++ = side.x * signs[v];
                    *out++ = side.y * signs[v];
                    *out++ = side.z * signs[v];
                }
            });
            FlushChartBuffer(r.WidelineBuffer);
        }
    }
    if (anyFill) {
        ProvideScatterBuffer(Manager, r.FillBuffer, segments * 6 * kScatter3DFillFloats * sizeof(float),
                             "VUI Fill3D (Panel %d)", paneId, r.BuffersMade);
        if (segments > 0) {
            float* out = static_cast<float*>(r.FillBuffer.Mapped);
            const float b = static_cast<float>(fillBaseY);
            eachSegment([&out, b](glm::vec3 p0, glm::vec3 p1) {
                // Two triangles span the area between the segment and the base value, flattened to
                // z = 0. For (1,5) to (2,7) over base 0 they are (1,5),(1,0),(2,0) and
                // (1,5),(2,0),(2,7).
                const float tri[18] = {p0.x, p0.y, 0, p0.x, b, 0, p1.x, b, 0, p0.x, p0.y, 0, p1.x, b, 0, p1.x, p1.y, 0};
                std::copy(tri, tri + 18, out);
                out += 18;
            });
            FlushChartBuffer(r.FillBuffer);
        }
    }
}

// Keeps a copy of the axis points so that an unchanged set costs only a comparison. This is
// separate from the series upload and its version.
void VUI_PipelineBase::ScatterPlotAxesAsLinesUpload(int paneId, const std::vector<glm::vec3>& points)
{
    ChartScatterPlot3DData& r = ScatterPlot3DMap[paneId];
    if (points == r.AxisPoints && (points.empty() || r.AxisBuffer.Buffer.Buffer))
        return;
    r.AxisPoints = points;
    // The count stays 0 until the new points are written. An empty list therefore stops the axes
    // from drawing, while the buffer is kept for a later list.
    r.AxisPointCount = 0;
    if (points.empty())
        return;
    // A buffer that is already large enough is written again in place: 6 points need 72 bytes, so
    // one made for 8 points (96 bytes) serves. AxisPointCount, not the buffer size, limits what is
    // drawn.
    if (!(r.AxisBuffer.Buffer.Buffer && r.AxisBuffer.Buffer.Size >= points.size() * 3 * sizeof(float)))
        ProvideScatterBuffer(Manager, r.AxisBuffer, points.size() * 3 * sizeof(float), "VUI Axes3D (Panel %d)",
                             paneId, r.BuffersMade);
    float* out = static_cast<float*>(r.AxisBuffer.Mapped);
    for (const glm::vec3& p : points) {
        *out++ = p.x;
        *out++ = p.y;
        *out++ = p.z;
    }
    FlushChartBuffer(r.AxisBuffer);
    r.AxisPointCount = static_cast<uint32_t>(points.size());
}

// Records one complete pass and returns after its submission has finished. It reads the counts
// left by ScatterPlot3DUpload and the style left by ScatterPlot3DInit, so both belong before it.
void VUI_PipelineBase::ScatterPlot3DDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors,
                                         const VkRect2D& viewport, const VUI_Plot2DTarget& target)
{
    ChartScatterPlot3DData& r = ScatterPlot3DMap[paneId];
    // These tests come before the pass begins, so a rejected call records and submits nothing.
    // They also guarantee the positive scissor size that BeginScatter3DPass casts to unsigned.
    if (scissors.Width <= 0 || scissors.Height <= 0 || !DrawableTransform(transform) ||
        target.CommandBuffer == VK_NULL_HANDLE || !RenderPass)
        return;
    const VkCommandBuffer cb = BeginScatter3DPass(transform, scissors, viewport, target);
    const VkDescriptorSet set = DescriptorSet.Sets.empty() ? VK_NULL_HANDLE : DescriptorSet.Sets[0].get();
    PushConstants3D push;
    // The fill pipeline takes the 2-D push block, whose colour lies at 16.
    auto draw = [&](VUI_PIPELINE_TYPE type, const VUI_MappedBuffer& buffer, uint32_t count, uint32_t first) {
        const bool fill = type == VUI_FILL_RECT_3D;
        const VkPipelineLayout layout = fill ? PipelineLayout2D.get() : PipelineLayout3D.get();
        Vk3D().vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, Pipelines[type].get());
        // The set is bound again for each draw because the 2-D and 3-D layouts have different push
        // constant ranges. Vulkan treats such layouts as incompatible, so a set bound through one
        // does not hold for the other.
        if (set)
            Vk3D().vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
        const VkBuffer vb = buffer.Buffer.Buffer.get();
        const VkDeviceSize offset = 0;
        Vk3D().vkCmdBindVertexBuffers(cb, 0, 1, &vb, &offset);
        if (fill) {
            // Only the colour is carried over; the other members of the 2-D block keep their
            // defaults.
            PushConstants2D flat;
            flat.Color = push.Color;
            Vk3D().vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof flat, &flat);
        } else {
            Vk3D().vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, &push);
        }
        Vk3D().vkCmdDraw(cb, count, 1, first, 0);
    };
    // Both offsets count vertices. With counts {3, 2}, the second series starts at point 3 and at
    // line or fill vertex 12.
    uint32_t pointOffset = 0, segmentOffset = 0;
    // If a pipeline is missing the loop does not run, yet the pass is still ended and submitted,
    // so the target's fence goes through its usual cycle.
    for (size_t i = 0; Ready() && i < r.VertexCounts.size(); ++i) {
        const uint32_t n = r.VertexCounts[i];
        const VUI_Series2DStyle style = i < r.Style.Series.size() ? r.Style.Series[i] : VUI_Series2DStyle{};
        push = PushConstants3D();
        // Fill, line and markers of a series are recorded in that order, and series by series. A
        // segment needs two points, which also keeps 6 * n - 6 from wrapping; 4 points give 18
        // vertices.
        if (style.FillType != 0 && n >= 2 && r.FillBuffer.Buffer.Buffer) {
            push.Color = Rgba3D(style.FillColor, style.FillAlpha);
            draw(VUI_FILL_RECT_3D, r.FillBuffer, 6 * n - 6, segmentOffset);
        }
        // Lines are quads on every device: no wide-line feature is needed.
        if (style.HasLine && n >= 2 && r.WidelineBuffer.Buffer.Buffer) {
            push.Color = Rgba3D(style.LineColor, style.LineAlpha);
            push.Size = kScatter3DLineWidth;
            draw(VUI_LINE_RECT_3D, r.WidelineBuffer, 6 * n - 6, segmentOffset);
        }
        if (style.MarkerShape != 0 && n >= 1 && r.VertexBuffer.Buffer.Buffer) {
            push.Color = Rgba3D(style.MarkerColor, style.MarkerAlpha);
            push.Size = kScatter3DMarkerSize;
            // Shape 0 in the style means no marker, so the shader's numbering starts one lower:
            // style shape 1 is pushed as 0.
            push.Shape = style.MarkerShape - 1;
            draw(VUI_POINT_3D, r.VertexBuffer, n, pointOffset);
        }
        // The offsets advance even for a series that drew nothing, because the upload wrote its
        // points and segments regardless of its style.
        pointOffset += n;
        segmentOffset += n >= 1 ? 6 * (n - 1) : 0;
    }
    EndScatter3DPass(cb, target);
}

// Draws the axes in a pass and submission of their own, with the uniforms set again from this
// call's transform. Points are taken in pairs, and a single one draws nothing.
void VUI_PipelineBase::ScatterPlotAxesAsLinesDraw(int paneId, const glm::mat4& transform,
                                                  const ScissorsRect& scissors, const VkRect2D& viewport,
                                                  const VUI_Plot2DTarget& target)
{
    ChartScatterPlot3DData& r = ScatterPlot3DMap[paneId];
    if (scissors.Width <= 0 || scissors.Height <= 0 || !DrawableTransform(transform) ||
        target.CommandBuffer == VK_NULL_HANDLE || !RenderPass)
        return;
    const VkCommandBuffer cb = BeginScatter3DPass(transform, scissors, viewport, target);
    if (Ready() && r.AxisPointCount >= 2 && r.AxisBuffer.Buffer.Buffer) {
        PushConstants3D push;
        // The axes take the first series' fill colour, black without one.
        VUI_Series2DStyle style;
        style.FillColor = 0;
        if (!r.Style.Series.empty())
            style = r.Style.Series.front();
        push.Color = Rgba3D(style.FillColor, style.FillAlpha);
        push.Size = kScatter3DLineWidth;
        Vk3D().vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, Pipelines[VUI_LINE_LIST_3D].get());
        const VulkanParameters& params = Manager.GetVulkanParameters();
        // The width may be set only if the pipeline was built with it as dynamic state.
        // CreateGraphicsPipeline asks the same function with the same topology, and the smoothing
        // argument does not affect DynamicWidth, so the two agree.
        if (LineRasterizationFor(params.RectangularLines, params.SmoothLines, VK_PRIMITIVE_TOPOLOGY_LINE_LIST)
                .DynamicWidth) {
            const float* range = Manager.GetPhysicalDeviceLimits().lineWidthRange;
            // Without the wide-line feature Vulkan accepts only width 1. A device range of 1 to 8
            // also falls back to 1, since 10 lies outside it.
            const bool wide = params.WideLines && range[0] <= kScatter3DLineWidth && kScatter3DLineWidth <= range[1];
            Vk3D().vkCmdSetLineWidth(cb, wide ? kScatter3DLineWidth : 1.0f);
        }
        const VkBuffer vb = r.AxisBuffer.Buffer.Buffer.get();
        const VkDeviceSize offset = 0;
        Vk3D().vkCmdBindVertexBuffers(cb, 0, 1, &vb, &offset);
        Vk3D().vkCmdPushConstants(cb, PipelineLayout3D.get(), VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, &push);
        Vk3D().vkCmdDraw(cb, r.AxisPointCount, 1, 0, 0);
    }
    EndScatter3DPass(cb, target);
}

// Leaves the command buffer recording inside an open render pass with viewport and scissor set;
// every call has to be matched by EndScatter3DPass.
VkCommandBuffer VUI_PipelineBase::BeginScatter3DPass(const glm::mat4& transform, const ScissorsRect& scissors,
                                                     const VkRect2D& viewport, const VUI_Plot2DTarget& target)
{
    ChartingData_UBO ubo;
    ubo.Transform = transform;
    const float det = glm::determinant(transform);
    // A singular transform is still drawn, so the inverse is replaced by a zero matrix instead of
    // the infinities or NaNs a division by a zero determinant would give.
    ubo.InverseTransform = std::isfinite(det) && det != 0.0f ? glm::inverse(transform) : glm::mat4(0.0f);
    ubo.ViewportSize = {float(viewport.extent.width), float(viewport.extent.height)};
    ++Draws;
    // The uniforms are written before recording starts, because the copy goes to the queue
    // separately and must not become part of this pass.
    UpdateUniformBuffer(ubo);
    const VkCommandBuffer cb = target.CommandBuffer;
    // A command buffer may not be recorded again while an earlier submission of it is pending.
    if (target.Fence != VK_NULL_HANDLE)
        WaitForFence(target.Fence);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (const VkResult result = Vk3D().vkBeginCommandBuffer(cb, &begin); result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), "vk::CommandBuffer::begin");
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = RenderPass.get();
    pass.framebuffer = target.Framebuffer;
    pass.renderArea = {{0, 0}, target.Extent};
    Vk3D().vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkDescriptorSet set = DescriptorSet.Sets.empty() ? VK_NULL_HANDLE : DescriptorSet.Sets[0].get();
    if (set)
        Vk3D().vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, PipelineLayout3D.get(), 0, 1, &set, 0,
                                       nullptr);
    // The viewport places the chart and the scissor clips it. They come from separate arguments,
    // so a partly hidden chart keeps its scale.
    const VkViewport area{float(viewport.offset.x), float(viewport.offset.y), float(viewport.extent.width),
                          float(viewport.extent.height), 0, 1};
    Vk3D().vkCmdSetViewport(cb, 0, 1, &area);
    const VkRect2D scissor{{scissors.X, scissors.Y},
                           {static_cast<uint32_t>(scissors.Width), static_cast<uint32_t>(scissors.Height)}};
    Vk3D().vkCmdSetScissor(cb, 0, 1, &scissor);
    return cb;
}

// Closes the pass and hands over to FinishDraw, which blocks until the GPU is done. The mapped
// buffers can be rewritten after that.
void VUI_PipelineBase::EndScatter3DPass(VkCommandBuffer cb, const VUI_Plot2DTarget& target)
{
    Vk3D().vkCmdEndRenderPass(cb);
    VUI_FrameData frame;
    frame.CommandBuffer = cb;
    frame.Fence = target.Fence;
    frame.Signal = target.Signal;
    FinishDraw(frame);
}

} // namespace AppCore
