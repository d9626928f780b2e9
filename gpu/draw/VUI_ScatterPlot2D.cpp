// Two-dimensional scatter charts in the chart renderer: the per-chart record,
// the upload into six persistently mapped vertex buffers, and the draw of
// fills, lines, markers with their labels, trend lines and equation texts.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/mat4x4.hpp>

namespace AppCore {

namespace {

// Keeps one record per pane id in ScatterPlot2DMap, packs chart series into vertex buffers, and
// turns them into Vulkan draw calls. ScatterPlot2DInit must run before ScatterPlot2DUpload,
// because the upload reads the stored style to decide which series get line and fill geometry. The
// upload leaves behind counts and first-vertex offsets, and ScatterPlot2DDraw trusts them to find
// each series in the shared buffers. Between uploads, ScatterPlot2DUpdateClippedLengths alone can
// change how many points are shown. Markers of dense series are thinned during the draw, since the
// choice of points depends on the view.
auto& Vk2D() { return vk::defaultDispatchLoaderDynamic; }

// Anything but VK_SUCCESS throws, including Vulkan's positive status codes, so use it only for
// calls where a status such as a timeout is not a normal outcome.
void CheckScatterCall(VkResult result, const char* call)
{
    if (result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), call);
}

glm::vec4 Rgba(int32_t color, float alpha)
{
    return {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f, alpha};
}

// The six vertices (end, side) of one segment's quad: zero width until the
// line shader pushes each end sideways.
float* WriteSegment(float* out, glm::vec2 p0, glm::vec2 p1)
{
    // The side vector is the segment turned by a right angle and keeps the segment's length. For
    // p0 (0, 0) and p1 (2, 0), d is (2, 0) and s is (0, -2). Two equal points give a zero side
    // vector.
    const glm::vec2 d = p1 - p0;
    const glm::vec2 s(d.y, -d.x);
    // Two triangles, p0 p1 p1 and p0 p1 p0, where the signs tell the two sides of the line apart.
    // The order of ends and signs must stay in step. Each call writes 24 floats, which the buffer
    // sizes of the line and trend stages count on.
    const glm::vec2 ends[6] = {p0, p1, p1, p0, p1, p0};
    const float signs[6] = {1, 1, -1, 1, -1, -1};
    for (int v = 0; v < 6; ++v) {
        *out++ = ends[v].x;
        *out++ = ends[v].y;
        *out++ = s.x * signs[v];
        *out++ = s.y * signs[v];
    }
    return out;
}

// Whether series i of the record draws its thinned markers (a series of
// more points than the plot has marker cells), which it builds for this view
// or, when only more points are shown, extends. The points come from the
// record's vertex buffer; size is the marker's width in pixels.
bool ThinMarkers(VkPipelineBase& manager, VUI_ChartScatterPlot2DData& r, size_t i, int paneId,
                 const glm::mat4& transform, const VkRect2D& area, glm::vec2 pixelsPerUnit, float size, uint32_t shown)
{
    // Growing the list can move its elements, so a reference into r.Thinned taken before this call
    // must not be used after it.
    if (r.Thinned.size() <= i)
        r.Thinned.resize(i + 1);
    VUI_ThinnedMarkers& t = r.Thinned[i];
    const float width = std::max(size, 1.0f);
    const int32_t place[4] = {area.offset.x, area.offset.y, static_cast<int32_t>(area.extent.width),
                              static_cast<int32_t>(area.extent.height)};
    // The kept markers hold only for the same transform, area, pixel ratio and marker width. A
    // smaller shown count also forces a rebuild, because markers already kept from later points
    // cannot be taken out again; a larger one just continues from Looked.
    const bool same = t.Valid && t.Cells && t.Transform == transform && std::equal(place, place + 4, t.Area) &&
                      t.PixelsPerUnit == pixelsPerUnit && t.Size == width && shown >= t.Looked;
    if (!same) {
        // A marker centred within half its width of the area shows in it.
        const float reach = width / 2;
        // The grid is wider than the area by half a marker on each side. An area 100 pixels wide
        // from x 10 with markers 8 wide gives a grid from 6 to 114.
        const ImRect grid(float(place[0]) - reach, float(place[1]) - reach, float(place[0] + place[2]) + reach,
                          float(place[1] + place[3]) + reach);
        const uint32_t total = r.VertexCounts[i];
        // The test uses the series' full length, not the number shown, so a series does not switch
        // between thinned and plain drawing while it is being revealed. With no more points than
        // cells, thinning would save nothing, and the caller draws from the vertex buffer instead.
        if (total <= MarkerCells::CountFor(grid, width) || !r.VertexBuffer.Mapped) {
            t.Cells.reset();
            t.Valid = false;
            t.Buffer.Release();
            return false;
        }
        t.Cells.emplace(grid, width);
        t.Valid = true;
        t.Transform = transform;
        std::copy(place, place + 4, t.Area);
        t.PixelsPerUnit = pixelsPerUnit;
        t.Size = width;
        // Looked and Kept restart together with the new cells, so the loop below goes through the
        // series from its first point and overwrites the buffer from its start.
        t.Looked = 0;
        t.Kept = 0;
        // Each kept marker takes a cell of its own.
        const uint64_t most = std::min<uint64_t>(total, t.Cells->Count());
        // Eight bytes hold the x and y floats of one marker. The buffer is sized for the largest
        // possible result at once, so points revealed later can be appended without making a new
        // buffer and losing those already written.
        ProvideScatterBuffer(manager, t.Buffer, most * 8, "VUI Markers (Panel %d)", paneId, r.BuffersMade);
    }
    if (shown > t.Looked) {
        const float* in = static_cast<const float*>(r.VertexBuffer.Mapped) + 2 * size_t(r.VertexOffsets[i]);
        float* out = static_cast<float*>(t.Buffer.Mapped);
        // Points are taken in series order, so when several fall in one cell the earliest keeps
        // it. That makes a reveal in steps end with the same markers as one pass over all the
        // points.
        for (uint32_t j = t.Looked; j < shown; ++j) {
            const float x = in[2 * size_t(j)], y = in[2 * size_t(j) + 1];
            // The transform gives UI units, and the ratio turns them into the pixels the grid is
            // laid out in. At 2 pixels per unit, a point at UI x 30 is looked up at pixel 60.
            const glm::vec4 w = transform * glm::vec4(x, y, 0.0f, 1.0f);
            const glm::vec2 at(w.x * pixelsPerUnit.x, w.y * pixelsPerUnit.y);
            // A point off the grid (or not a number) shows nowhere in the area.
            if (!t.Cells->Covers(at) || !t.Cells->Take(at))
                continue;
            // The data coordinates are stored, not the pixel position, so the thinned buffer is
            // drawn with the same pipeline and transform as the full vertex buffer.
            out[2 * size_t(t.Kept)] = x;
            out[2 * size_t(t.Kept) + 1] = y;
            ++t.Kept;
        }
        t.Looked = shown;
        FlushScatterBuffer(manager, t.Buffer);
    }
    return true;
}

} // namespace

void ProvideScatterBuffer(VkPipelineBase& manager, VUI_MappedBuffer& slot, uint64_t bytes, const char* name, int paneId,
                          uint32_t& made)
{
    // Vulkan does not allow a buffer of size zero. Releasing the slot also clears the handle,
    // which the draw tests before using the buffer.
    if (bytes == 0) {
        slot.Release();
        return;
    }
    // A reused buffer keeps its old contents and its mapping, so the caller has to rewrite every
    // range it will draw from.
    if (slot.Buffer.Buffer && slot.Buffer.Size >= bytes)
        return;
    slot.Release();
    slot.Buffer = manager.CreateBuffer(bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    const uint64_t atom = std::max<uint64_t>(manager.GetPhysicalDeviceLimits().nonCoherentAtomSize, 1);
    // Flushing with VK_WHOLE_SIZE needs a mapping that ends on a multiple of the atom size or at
    // the end of the memory. With an atom of 64, 100 bytes are mapped as 128. The cap at the
    // buffer's memory requirement below keeps the rounded range inside the allocation.
    const uint64_t mapped = (bytes + atom - 1) / atom * atom;
    VkMemoryRequirements needs{};
    Vk2D().vkGetBufferMemoryRequirements(manager.GetDevice(), slot.Buffer.Buffer.get(), &needs);
    CheckScatterCall(Vk2D().vkMapMemory(manager.GetDevice(), slot.Buffer.Memory.get(), 0,
                                        std::min(mapped, needs.size), 0, &slot.Mapped),
                     "vk::Device::mapMemory");
    char label[50];
    std::snprintf(label, sizeof label, name, paneId);
    (void)label;
    // Reached only when a buffer was really made and mapped; reuse and release return earlier, and
    // a failed map throws.
    ++made;
}

void FlushScatterBuffer(VkPipelineBase& manager, const VUI_MappedBuffer& slot)
{
    // A released slot has no memory, so there is nothing to flush.
    if (!slot.Buffer.Memory)
        return;
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = slot.Buffer.Memory.get();
    range.offset = 0;
    // Flushing the whole mapping avoids having to round the written size to the device's atom
    // size.
    range.size = VK_WHOLE_SIZE;
    CheckScatterCall(Vk2D().vkFlushMappedMemoryRanges(manager.GetDevice(), 1, &range),
                     "vk::Device::flushMappedMemoryRanges");
}

// Flushes like FlushScatterBuffer and also reports the upload. The size reported is the buffer's,
// so a reused buffer counts in full even when less was written. The thinned markers are flushed
// directly and do not pass through here.
void VUI_PipelineBase::FlushChartBuffer(const VUI_MappedBuffer& slot)
{
    if (!slot.Buffer.Memory)
        return;
    FlushScatterBuffer(Manager, slot);
    CountUpload(slot.Buffer.Size);
}

// Creates the record on first use and otherwise replaces only scale and style; buffers and offsets
// stay. Switching on a series' line or fill therefore also needs an upload with the matching
// change flag, or the draw would look for quads that were not built.
void VUI_PipelineBase::ScatterPlot2DInit(const VUI_Plot2DStyle& style, float scale, int paneId)
{
    ChartScatterPlot2DData& record = ScatterPlot2DMap[paneId];
    record.Scale = scale;
    record.Style = style;
}

// Moves a reveal forward without touching any buffer. A clipped length must not exceed the series'
// uploaded point count, since the draw uses it directly as a vertex count.
void VUI_PipelineBase::ScatterPlot2DUpdateClippedLengths(int paneId, const std::vector<Series2DData>& series)
{
    ChartScatterPlot2DData& record = ScatterPlot2DMap[paneId];
    if (record.ClippedLengths.size() < series.size())
        record.ClippedLengths.resize(series.size(), 0);
    for (size_t i = 0; i < series.size(); ++i)
        record.ClippedLengths[i] = series[i].ClippedLength;
}

// The record owns its buffers, so the device must have finished with them before this is called.
// An unknown pane id changes nothing.
void VUI_PipelineBase::DestroyScatterPlot2DData(int paneId) { ScatterPlot2DMap.erase(paneId); }

void VUI_PipelineBase::ScatterPlot2DUpload(int paneId, const Plot2DData& plot, const std::vector<Series2DData>& series)
{
    ChartScatterPlot2DData& r = ScatterPlot2DMap[paneId];
    const size_t n = series.size();
    r.VertexCounts.resize(n);
    r.ClippedLengths.resize(n);
    r.MinY.resize(n);
    r.MaxY.resize(n);
    r.HasTrendLine.resize(n);
    bool anyLine = false, anyFill = false, anyTrend = false, anyEquation = false;
    uint64_t total = 0;
    // A series beyond the end of the style list gets the default style, which has no marker, line
    // or fill.
    auto styleOf = [&r](size_t i) {
        return i < r.Style.Series.size() ? r.Style.Series[i] : VUI_Series2DStyle{};
    };
    // This pass runs on every upload, whatever the flags, since the stages below need the counts
    // and the any-flags even when the points themselves did not change.
    for (size_t i = 0; i < n; ++i) {
        const Series2DData& s = series[i];
        r.VertexCounts[i] = s.XValues ? static_cast<uint32_t>(s.XValues->size()) : 0u;
        r.ClippedLengths[i] = s.ClippedLength;
        r.MinY[i] = s.MinY;
        r.MaxY[i] = s.MaxY;
        bool trend = false;
        // Written as a negated equality so that a NaN coordinate counts as a trend line; only ends
        // lying exactly at zero mean there is none.
        for (size_t e = 0; e < 2 && e < s.TrendLine.size(); ++e)
            trend |= !(s.TrendLine[e].x == 0.0f) || !(s.TrendLine[e].y == 0.0f);
        r.HasTrendLine[i] = trend;
        const VUI_Series2DStyle style = styleOf(i);
        anyLine |= style.HasLine;
        anyFill |= style.FillType != 0;
        anyTrend |= trend;
        anyEquation |= !s.EquationVerts.empty();
        total += r.VertexCounts[i];
    }
    r.AnimationLength = plot.AnimationLength;
    // New points force every other stage to rebuild too, because the line and fill quads are made
    // from them and the offsets depend on the number of series.
    const bool all = plot.VertexChanged;

    if (all) {
        r.VertexOffsets.assign(n, 0);
        uint32_t running = 0;
        for (size_t i = 0; i < n; ++i) {
            // Offsets count vertices, not bytes, as vkCmdDraw expects. Counts of 3, 0 and 5 give
            // offsets 0, 3 and 3.
            r.VertexOffsets[i] = running;
            running += r.VertexCounts[i];
        }
        ProvideScatterBuffer(Manager, r.VertexBuffer, total * 8, "VUI Vertex (Panel %d)", paneId, r.BuffersMade);
        // New points: the thinned markers are made again from them.
        for (VUI_ThinnedMarkers& thin : r.Thinned)
            thin.Valid = false;
        if (total > 0) {
            float* out = static_cast<float*>(r.VertexBuffer.Mapped);
            for (size_t i = 0; i < n; ++i) {
                const std::vector<double>& x = *series[i].XValues;
                const std::vector<double>& y = *series[i].YValues;
                const size_t k = std::min<size_t>(r.VertexCounts[i], y.size());
                for (size_t j = 0; j < k; ++j) {
                    *out++ = static_cast<float>(x[j]);
                    *out++ = static_cast<float>(y[j]);
                }
                // A y list shorter than x (the layout keeps them equal) leaves no stale points.
                for (size_t j = k; j < r.VertexCounts[i]; ++j) {
                    *out++ = static_cast<float>(x[j]);
                    *out++ = NAN;
                }
            }
            FlushChartBuffer(r.VertexBuffer);
        }
    }

    if (all || plot.LabelsChanged) {
        // The tables are cleared before the size is known, so a chart that lost its labels reads
        // zero glyphs in the draw instead of counts from an earlier upload.
        r.PrimaryGlyphCounts.assign(n, {});
        r.SecondaryGlyphCounts.assign(n, {});
        r.PrimaryGlyphTotals.assign(n, 0);
        r.SecondaryGlyphTotals.assign(n, 0);
        r.LabelOffsets.assign(n, 0);
        uint64_t bytes = 0;
        for (const Series2DData& s : series)
            bytes += s.LabelVerts.size() * sizeof(float);
        ProvideScatterBuffer(Manager, r.LabelBuffer, bytes, "VUI Label (Panel %d)", paneId, r.BuffersMade);
        if (bytes > 0) {
            char* out = static_cast<char*>(r.LabelBuffer.Mapped);
            uint32_t glyphs = 0;
            for (size_t i = 0; i < n; ++i) {
                const Series2DData& s = series[i];
                if (!s.LabelVerts.empty()) {
                    std::memcpy(out, s.LabelVerts.data(), s.LabelVerts.size() * sizeof(float));
                    out += s.LabelVerts.size() * sizeof(float);
                }
                r.PrimaryGlyphCounts[i] = s.PrimaryGlyphCounts;
                r.SecondaryGlyphCounts[i] = s.SecondaryGlyphCounts;
                r.PrimaryGlyphTotals[i] = s.PrimaryGlyphTotal;
                r.SecondaryGlyphTotals[i] = s.SecondaryGlyphTotal;
                // Label offsets count glyphs, and the draw multiplies them by six to get vertices.
                // If the first series has 4 primary and 2 secondary glyphs, the second starts at
                // glyph 6, which is vertex 36.
                r.LabelOffsets[i] = glyphs;
                glyphs += s.PrimaryGlyphTotal + s.SecondaryGlyphTotal;
            }
            FlushChartBuffer(r.LabelBuffer);
        }
    }

    // Line quads and fills: one quad per segment of each series that has one.
    auto segmentStage = [&](bool any, bool wanted, bool (*has)(const VUI_Series2DStyle&), uint32_t floatsPerSegment,
                            VUI_MappedBuffer& slot, std::vector<uint32_t>& offsets, const char* name, bool fill) {
        // An unwanted stage must return before the release below, so that geometry which did not
        // change survives the upload.
        if (!wanted)
            return;
        if (!any) {
            slot.Release();
            return;
        }
        // A series of k points has k - 1 segments. Empty series are left out first, since the
        // unsigned subtraction would wrap around at zero. A single point adds no bytes.
        uint64_t bytes = 0;
        for (size_t i = 0; i < n; ++i)
            if (has(styleOf(i)) && r.VertexCounts[i] > 0)
                bytes += uint64_t(r.VertexCounts[i] - 1) * floatsPerSegment * sizeof(float);
        offsets.assign(n, 0);
        ProvideScatterBuffer(Manager, slot, bytes, name, paneId, r.BuffersMade);
        if (bytes == 0)
            return;
        float* base = static_cast<float*>(slot.Mapped);
        float* out = base;
        const float b = static_cast<float>(plot.FillBaseY);
        for (size_t i = 0; i < n; ++i) {
            if (!has(styleOf(i)) || r.VertexCounts[i] == 0)
                continue;
            // Dividing by the floats per vertex turns a float position into a first vertex: 4
            // floats for lines (24 / 6) and 2 for fills (12 / 6). After a filled series of 3
            // points, 24 floats are written and the next one starts at vertex 12.
            offsets[i] = static_cast<uint32_t>((out - base) / (floatsPerSegment / 6));
            const std::vector<double>& x = *series[i].XValues;
            const std::vector<double>& y = *series[i].YValues;
            for (uint32_t k = 0; k + 1 < r.VertexCounts[i]; ++k) {
                const glm::vec2 p0(static_cast<float>(x[k]), static_cast<float>(y[k]));
                const glm::vec2 p1(static_cast<float>(x[k + 1]), static_cast<float>(y[k + 1]));
                if (!fill) {
                    out = WriteSegment(out, p0, p1);
                    continue;
                }
                // Two triangles cover the area between the base line and the segment: base left,
                // base right, p1, and then base left, p1, p0.
                const float tri[12] = {p0.x, b, p1.x, b, p1.x, p1.y, p0.x, b, p1.x, p1.y, p0.x, p0.y};
                std::memcpy(out, tri, sizeof tri);
                out += 12;
            }
        }
        FlushChartBuffer(slot);
    };
    segmentStage(anyLine, all || plot.WidelinesChanged, [](const VUI_Series2DStyle& s) { return s.HasLine; }, 24,
                 r.WidelineBuffer, r.WidelineOffsets, "VUI Wideline (Panel %d)", false);
    segmentStage(anyFill, all || plot.FillChanged, [](const VUI_Series2DStyle& s) { return s.FillType != 0; }, 12,
                 r.FillBuffer, r.FillOffsets, "VUI Fill (Panel %d)", true);

    if (all || plot.TrendLinesChanged) {
        if (!anyTrend) {
            r.TrendLineBuffer.Release();
        } else {
            uint64_t lines = 0;
            for (size_t i = 0; i < n; ++i)
                lines += r.HasTrendLine[i] ? 1 : 0;
            r.TrendLineOffsets.assign(n, 0);
            // One line takes 96 bytes: six vertices of four floats. The buffer holds only the
            // series that have a line, packed without gaps.
            ProvideScatterBuffer(Manager, r.TrendLineBuffer, lines * 96, "VUI TrendLine (Panel %d)", paneId, r.BuffersMade);
            float* out = static_cast<float*>(r.TrendLineBuffer.Mapped);
            uint32_t written = 0;
            for (size_t i = 0; i < n; ++i) {
                if (!r.HasTrendLine[i])
                    continue;
                // With lines on the first and third series only, their offsets are 0 and 6. The
                // entry between them stays 0 and is not read, because the draw checks HasTrendLine
                // first.
                r.TrendLineOffsets[i] = 6 * written++;
                out = WriteSegment(out, series[i].TrendLine[0], series[i].TrendLine[1]);
            }
            FlushChartBuffer(r.TrendLineBuffer);
        }
    }

    if (all || plot.EquationsChanged) {
        // Zeroed before the branch, so that an equation which was removed is skipped by the draw.
        r.EquationVertexCounts.assign(n, 0);
        r.EquationBounds.assign(n, glm::vec4(0.0f));
        if (!anyEquation) {
            r.EquationTextBuffer.Release();
        } else {
            uint64_t bytes = 0;
            for (const Series2DData& s : series)
                bytes += s.EquationVerts.size() * sizeof(float);
            r.EquationTextOffsets.assign(n, 0);
            ProvideScatterBuffer(Manager, r.EquationTextBuffer, bytes, "VUI EquationText (Panel %d)", paneId,
                          r.BuffersMade);
            float* base = static_cast<float*>(r.EquationTextBuffer.Mapped);
            uint32_t vertices = 0;
            for (size_t i = 0; i < n; ++i) {
                const std::vector<float>& verts = series[i].EquationVerts;
                if (verts.empty())
                    continue;
                std::memcpy(base + size_t(vertices) * 4, verts.data(), verts.size() * sizeof(float));
                r.EquationTextOffsets[i] = vertices;
                r.EquationVertexCounts[i] = static_cast<uint32_t>(verts.size() / 4);
                vertices += r.EquationVertexCounts[i];
            }
            FlushChartBuffer(r.EquationTextBuffer);
            for (size_t i = 0; i < n; ++i) {
                const uint32_t count = r.EquationVertexCounts[i];
                // Without a complete frame there are no bounds to measure, and the draw skips such
                // a text with the same limit.
                if (count < 24)
                    continue;
                // Starts inverted, so the first vertex sets all four sides. The result is min x,
                // min y, max x, max y in data space, which lets the draw test the mouse under any
                // pan or zoom without reading the vertices again.
                glm::vec4 box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
                const float* v = base + size_t(r.EquationTextOffsets[i] + count - 24) * 4;
                for (int k = 0; k < 24; ++k, v += 4) {
                    box.x = std::min(box.x, v[0]);
                    box.y = std::min(box.y, v[1]);
                    box.z = std::max(box.z, v[0]);
                    box.w = std::max(box.w, v[1]);
                }
                r.EquationBounds[i] = box;
            }
        }
    }
}

void VUI_PipelineBase::ScatterPlot2DDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors,
                                         float progress, const VUI_Plot2DTarget& target)
{
    ChartScatterPlot2DData& r = ScatterPlot2DMap[paneId];
    // A pane without area, or a transform without inverse (zero size or
    // zoom), draws nothing: no infinite matrix reaches the uniform block.
    const float det = glm::determinant(transform);
    if (scissors.Width <= 0 || scissors.Height <= 0 || !(std::isfinite(det) && det != 0.0f) ||
        target.CommandBuffer == VK_NULL_HANDLE || !RenderPass)
        return;
    ++Draws;
    ChartingData_UBO ubo;
    ubo.Transform = transform;
    ubo.InverseTransform = glm::inverse(transform);
    ubo.ViewportSize = {1600.0f, 1200.0f};
    UpdateUniformBuffer(ubo);

    const VkCommandBuffer cb = target.CommandBuffer;
    // The pane's flushed UI may still be running in this command buffer.
    if (target.Fence != VK_NULL_HANDLE)
        WaitForFence(target.Fence);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckScatterCall(Vk2D().vkBeginCommandBuffer(cb, &begin), "vk::CommandBuffer::begin");
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = RenderPass.get();
    pass.framebuffer = target.Framebuffer;
    pass.renderArea = {{0, 0}, target.Extent};
    Vk2D().vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkDescriptorSet set = DescriptorSet.Sets.empty() ? VK_NULL_HANDLE : DescriptorSet.Sets[0].get();
    const VkPipelineLayout layout = PipelineLayout2D.get();
    if (set)
        Vk2D().vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
    const VkViewport viewport{0, 0, float(target.Extent.width), float(target.Extent.height), 0, 1};
    Vk2D().vkCmdSetViewport(cb, 0, 1, &viewport);
    const VkRect2D scissor{{scissors.X, scissors.Y},
                           {static_cast<uint32_t>(scissors.Width), static_cast<uint32_t>(scissors.Height)}};
    Vk2D().vkCmdSetScissor(cb, 0, 1, &scissor);

    PushConstants2D push;
    // Maps UI units to Vulkan's clip range together with the offset below. On a display 800 wide,
    // x 0 becomes -1, x 400 becomes 0 and x 800 becomes 1.
    push.ScreenScale = {2.0f / target.DisplaySize.x, 2.0f / target.DisplaySize.y};
    push.ScreenOffset = {-1.0f, -1.0f};
    // Sends the whole block each time. Fields keep their values from one draw to the next, so each
    // draw must set the ones it depends on before calling this.
    auto pushNow = [&] {
        Vk2D().vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, &push);
    };
    auto bind = [&](VUI_PIPELINE_TYPE type, const VUI_MappedBuffer& buffer) {
        Vk2D().vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, Pipelines[type].get());
        const VkBuffer vb = buffer.Buffer.Buffer.get();
        const VkDeviceSize offset = 0;
        Vk2D().vkCmdBindVertexBuffers(cb, 0, 1, &vb, &offset);
    };
    const float zoom = target.DisplayZoom != 0.0f ? target.DisplayZoom : 1.0f;
    // The transform gives UI units; the scissor and the marker sizes are pixels.
    const glm::vec2 pixelsPerUnit(target.DisplaySize.x > 0 ? float(target.Extent.width) / target.DisplaySize.x : 1.0f,
                                  target.DisplaySize.y > 0 ? float(target.Extent.height) / target.DisplaySize.y : 1.0f);
    r.MarkersDrawn = 0;
    // At progress 1 the reveal is complete, and the draw uses the clipped lengths alone.
    const bool clipping = Manager.SupportsShaderClipping() && progress != 1.0f;
    bool highlighted = false;
    // When this is false the loop draws no series, but the render pass is still ended and the
    // frame still handed to FinishDraw.
    const bool ready = Ready();

    for (size_t i = 0; ready && i < r.VertexCounts.size(); ++i) {
        uint32_t shown = i < r.ClippedLengths.size() ? r.ClippedLengths[i] : 0;
        // A series with no point shown yet also hides its trend line and equation.
        if (shown == 0)
            continue;
        const VUI_Series2DStyle style =
            i < r.Style.Series.size() ? r.Style.Series[i] : VUI_Series2DStyle{};
        uint32_t n = shown;
        push.ClipPosition = -1.0f;
        if (clipping) {
            // One more point is included so that the segment now being revealed is drawn. With
            // AnimationLength 11 and progress 0.25 the position is 10 * 0.25 = 2.5. If 3 points
            // are shown, n becomes 4, and the last quad runs from point 2 to point 3 with the clip
            // position halfway along it.
            n = std::min(n + 1, r.VertexCounts[i]);
            push.ClipPosition = std::min(float(r.AnimationLength - 1) * progress, float(r.VertexCounts[i] - 1));
        }
        // At least two points are needed for a segment. The vertex count 6 * n - 6 matches the
        // quads written by the upload: 4 points give 18 vertices.
        if (style.FillType != 0 && r.FillBuffer.Buffer.Buffer && n > 1) {
            bind(VUI_FILL_RECT_2D, r.FillBuffer);
            push.Color = Rgba(style.FillColor, style.FillAlpha);
            // Only fill type 2 passes the series' y range; other types push zeros, which also
            // clears the range left by a previous series.
            push.FillRange = style.FillType == 2 ? glm::vec2(float(r.MinY[i]), float(r.MaxY[i])) : glm::vec2(0.0f);
            pushNow();
            Vk2D().vkCmdDraw(cb, 6 * n - 6, 1, r.FillOffsets[i], 0);
        }
        if (style.HasLine && r.WidelineBuffer.Buffer.Buffer && n > 1) {
            bind(VUI_LINE_RECT_2D, r.WidelineBuffer);
            push.Color = Rgba(style.LineColor, style.LineAlpha);
            push.Size = style.LineSize * r.Scale / zoom;
            pushNow();
            Vk2D().vkCmdDraw(cb, 6 * n - 6, 1, r.WidelineOffsets[i], 0);
        }
        const bool labels = i < r.PrimaryGlyphTotals.size() &&
                            r.PrimaryGlyphTotals[i] + r.SecondaryGlyphTotals[i] != 0 && r.LabelBuffer.Buffer.Buffer;
        const bool marker = style.MarkerShape != 0 && r.VertexBuffer.Buffer.Buffer;
        // Kept as a step of its own because drawing a label changes the shared colour, so it must
        // be sent again before the next marker. Shape 0 means no marker, hence the shift by one.
        auto pushMarker = [&] {
            push.Color = Rgba(style.MarkerColor, style.MarkerAlpha);
            push.Size = style.MarkerSize * r.Scale / zoom;
            push.Shape = style.MarkerShape - 1;
            pushNow();
        };
        if (marker && !labels) {
            // A dense series draws a marker a plot cell: the driver rasterises
            // what the plot can show, not every row.
            const float size = std::max(style.MarkerSize * r.Scale / zoom, 1.0f);
            if (ThinMarkers(Manager, r, i, paneId, transform, scissor, pixelsPerUnit, size, shown)) {
                const VUI_ThinnedMarkers& thin = r.Thinned[i];
                bind(VUI_POINT_2D, thin.Buffer);
                pushMarker();
                if (thin.Kept > 0)
                    Vk2D().vkCmdDraw(cb, thin.Kept, 1, 0, 0);
                r.MarkersDrawn += thin.Kept;
            } else {
                bind(VUI_POINT_2D, r.VertexBuffer);
                pushMarker();
                Vk2D().vkCmdDraw(cb, shown, 1, r.VertexOffsets[i], 0);
                r.MarkersDrawn += shown;
            }
        } else if (labels) {
            // Walks the label buffer in vertices. The loop must start at the series' first point
            // and advance past each text, since there is no offset per point. From vertex 36, a
            // point with 3 primary and 2 secondary glyphs draws 36 to 53 and 54 to 65, and the
            // next point starts at 66.
            uint32_t cursor = 6 * r.LabelOffsets[i];
            const std::vector<uint32_t>& primary = r.PrimaryGlyphCounts[i];
            const std::vector<uint32_t>& secondary = r.SecondaryGlyphCounts[i];
            if (!marker)
                bind(VUI_LABEL_2D, r.LabelBuffer);
            if (marker)
                r.MarkersDrawn += shown;
            for (uint32_t j = 0; j < shown; ++j) {
                if (marker) {
                    // Marker and label alternate point by point, so a later point's marker lies
                    // over earlier labels, not under them. This costs two pipeline changes a
                    // point, and thinning is not used here.
                    bind(VUI_POINT_2D, r.VertexBuffer);
                    pushMarker();
                    Vk2D().vkCmdDraw(cb, 1, 1, r.VertexOffsets[i] + j, 0);
                    bind(VUI_LABEL_2D, r.LabelBuffer);
                }
                // A point beyond the end of the count list has no text and leaves the cursor where
                // it is.
                const uint32_t p = j < primary.size() ? primary[j] : 0;
                const uint32_t q = j < secondary.size() ? secondary[j] : 0;
                if (p != 0) {
                    push.Color = Rgba(r.Style.PrimaryColor, 1.0f);
                    pushNow();
                    Vk2D().vkCmdDraw(cb, 6 * p, 1, cursor, 0);
                    cursor += 6 * p;
                }
                if (q != 0) {
                    push.Color = Rgba(r.Style.SecondaryColor, 1.0f);
                    pushNow();
                    Vk2D().vkCmdDraw(cb, 6 * q, 1, cursor, 0);
                    cursor += 6 * q;
                }
            }
        }
        if (r.HasTrendLine[i] && r.TrendLineBuffer.Buffer.Buffer) {
            bind(VUI_LINE_RECT_2D, r.TrendLineBuffer);
            push.Color = Rgba(style.TrendColor, style.TrendAlpha);
            push.Size = style.TrendSize * r.Scale / zoom;
            pushNow();
            Vk2D().vkCmdDraw(cb, 6, 1, r.TrendLineOffsets[i], 0);
        }
        const uint32_t m = i < r.EquationVertexCounts.size() ? r.EquationVertexCounts[i] : 0;
        if (m >= 24 && r.EquationTextBuffer.Buffer.Buffer) {
            bind(VUI_LABEL_2D, r.EquationTextBuffer);
            push.Color = Rgba(style.EquationColor, style.EquationAlpha);
            pushNow();
            // The last 24 vertices are held back here, so the frame appears only under the mouse.
            // A text of 84 vertices draws 60 now and the frame from vertex 60 of its range.
            if (m > 24)
                Vk2D().vkCmdDraw(cb, m - 24, 1, r.EquationTextOffsets[i], 0);
            const glm::vec4 b = r.EquationBounds[i];
            // Only the scale and translation of the transform are used, so this box test holds for
            // a transform without rotation or shear.
            const float x0 = b.x * transform[0][0] + transform[3][0], x1 = b.z * transform[0][0] + transform[3][0];
            // Window y grows downwards, so with a negative y scale the largest data y is the top
            // edge. Scale -2 and translation 100 turn the data range 10 to 20 into a top of 60 and
            // a bottom of 80.
            const float yTop = b.w * transform[1][1] + transform[3][1], yBottom = b.y * transform[1][1] + transform[3][1];
            // The flag lasts for the whole draw, so where equations overlap only the first series
            // under the mouse shows its frame.
            if (!highlighted && x0 <= target.Mouse.x && target.Mouse.x <= x1 && yTop <= target.Mouse.y &&
                target.Mouse.y <= yBottom) {
                highlighted = true;
                push.Color = {43 / 255.0f, 169 / 255.0f, 224 / 255.0f, 1.0f};
                pushNow();
                Vk2D().vkCmdDraw(cb, 24, 1, r.EquationTextOffsets[i] + m - 24, 0);
            }
        }
    }
    Vk2D().vkCmdEndRenderPass(cb);
    // The command buffer is still recording at this point; FinishDraw receives it along with the
    // fence and semaphore of the target.
    VUI_FrameData frame;
    frame.CommandBuffer = cb;
    frame.Fence = target.Fence;
    frame.Signal = target.Signal;
    FinishDraw(frame);
}

} // namespace AppCore
