// Maps on the chart renderer: shape and coordinate layers uploaded through
// staging buffers into device-local memory, the per-feature values and
// marker sheets bound in the shared descriptor set, and the map draw.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace AppCore {

// The vectors of these types are copied to the GPU as raw bytes, so they must be tightly packed: a
// vec3 of 12 bytes plus a vec2 of 8 makes 20.
static_assert(sizeof(VUI_Geo2DLineRectVertex) == 20);
static_assert(sizeof(glm::vec3) == 12);

namespace {

auto& VkGeo() { return vk::defaultDispatchLoaderDynamic; }

// Turns a raw result code into the exception vulkan.hpp would throw for it, with the call's name
// as the message. Anything but VK_SUCCESS throws, including the positive status codes.
void CheckGeo(VkResult result, const char* call)
{
    if (result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), call);
}

constexpr VkMemoryPropertyFlags kHostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags kDeviceLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;

void ReleaseStaging(ch_StagingBuffer& staging)
{
    // Freeing mapped memory also unmaps it, so the pointer is cleared first and no separate unmap
    // call is needed.
    staging.Mapped = nullptr;
    staging.Buffer.reset();
    staging.Memory.reset();
    staging.Size = 0;
}

// Makes the staging buffer (mapped) and its device buffer for bytes unless
// the staging buffer already holds that many.
void MakeGeoPair(const VkPipelineBase& device, ch_StagingBuffer& staging, ch_Buffer& buffer, uint64_t bytes,
              VkBufferUsageFlags usage)
{
    // The test looks at the staging buffer alone, so a staging buffer that is kept means its
    // device buffer is kept too. After CopyAndRelease the staging buffer is empty, and the next
    // upload makes both anew.
    if (staging.Buffer && staging.Size >= bytes)
        return;
    ReleaseStaging(staging);
    ch_Buffer made = device.CreateBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                         kHostVisible);
    staging.Buffer = std::move(made.Buffer);
    staging.Memory = std::move(made.Memory);
    staging.Size = bytes;
    // The mapping lasts until the memory is freed in ReleaseStaging, so FillStaging can write
    // through Mapped without mapping again.
    CheckGeo(VkGeo().vkMapMemory(device.GetDevice(), staging.Memory.get(), 0, VK_WHOLE_SIZE, 0, &staging.Mapped),
             "vk::Device::mapMemory");
    // Moving the new buffer in destroys the old device buffer at once. Callers that replace a
    // buffer must therefore have waited for the frames that draw from it; the upload methods do so
    // through SettleRecorded.
    buffer = device.CreateBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT | usage, kDeviceLocal);
    buffer.Size = bytes;
}

// Copies into a mapped staging buffer and makes the bytes visible to the device.
void FillStaging(const VkPipelineBase& device, ch_StagingBuffer& staging, const void* data, uint64_t bytes)
{
    // The staging buffer must be mapped and hold at least this many bytes; MakeGeoPair is called
    // first for that reason.
    std::memcpy(staging.Mapped, data, bytes);
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = staging.Memory.get();
    // The memory was asked for as host-visible, not as coherent, so the write has to be flushed.
    // Flushing the whole mapping avoids rounding the range to the device's non-coherent atom size.
    range.size = VK_WHOLE_SIZE;
    CheckGeo(VkGeo().vkFlushMappedMemoryRanges(device.GetDevice(), 1, &range), "vk::Device::flushMappedMemoryRanges");
}

// Copies every staged pair to the device, waits, and releases the staging buffers.
void CopyAndRelease(const VkPipelineBase& device, std::vector<ch_StagingBuffer*>& staging, std::vector<ch_Buffer*>& buffers)
{
    // The two lists run in parallel: staging[i] is copied into buffers[i]. The staging buffers are
    // released right after the copy call, which therefore has to be finished when it returns.
    if (staging.empty())
        return;
    device.CopyStagingBufferToDevice(device.GetGraphicsQueue(), staging, buffers);
    for (ch_StagingBuffer* s : staging)
        ReleaseStaging(*s);
}

void PushColor(float* at, glm::vec3 color)
{
    at[0] = color.r;
    at[1] = color.g;
    at[2] = color.b;
}

} // namespace

// ---- Without a device ------------------------------------------------------------

glm::vec3 Geo2DUnpackColor(int32_t color)
{
    // The colour is packed as 0xRRGGBB and the top byte is ignored: 0xFF8000 gives 1.0, about
    // 0.502, and 0.0. The unsigned cast keeps a negative value from being shifted with its sign.
    const uint32_t c = static_cast<uint32_t>(color);
    return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
}

// Picks the row that lies at the fraction t and returns the index of its first value. With 4 rows
// of 10 values, t = 0.5 gives row 2 and offset 20, while t = 1 would give row 4 and is held at row
// 3, offset 30.
int32_t Geo2DRowOffset(uint32_t rowCount, uint32_t rowLength, float t)
{
    if (rowCount == 0)
        return 0;
    const float rows = float(rowCount) * t;
    // A t outside 0 to 1 (or not a number) stays on the first or last row.
    uint32_t r = 0;
    // Both comparisons fail for a NaN, which leaves r at 0. Testing before the cast matters,
    // because converting a float outside the range of uint32_t is undefined.
    if (rows >= float(rowCount))
        r = rowCount - 1;
    else if (rows > 0.0f)
        r = static_cast<uint32_t>(rows);
    return static_cast<int32_t>(r * rowLength);
}

std::vector<glm::vec2> Geo2DLineInstanceCorners()
{
    // A quad one unit long in x and one unit wide in y, centred on the x axis. The corners go
    // around its outline in the order that the index list relies on.
    return {{0.0f, -0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}, {0.0f, 0.5f}};
}

std::vector<uint32_t> Geo2DLineInstanceIndices()
{
    // Two triangles that share the diagonal from corner 0 to corner 2.
    return {0, 1, 2, 2, 3, 0};
}

// The centre, then a rim of radius 0.5 in steps of pi / 16. The starting rim point and the 32 from
// the loop make 34 vertices in all; k = 8 gives (0, 0.5), and k = 32 comes back to the start,
// which closes the disc when drawn as a triangle fan.
std::vector<glm::vec2> Geo2DJointInstanceFan()
{
    std::vector<glm::vec2> fan{{0.0f, 0.0f}, {0.5f, 0.0f}};
    for (int k = 1; k <= 32; ++k) {
        const double a = k * std::numbers::pi / 16.0;
        fan.emplace_back(float(std::cos(a)) * 0.5f, float(std::sin(a)) * 0.5f);
    }
    return fan;
}

namespace {

// Type 1 marks a mesh and type 0 a line set. An empty model also yields true, so callers have to
// rule that case out themselves.
bool OnlyMeshes(const Geo2DModel& model)
{
    return std::all_of(model.Shapes.begin(), model.Shapes.end(),
                       [](const Geo2DShapeGeometry& shape) { return shape.Type == 1; });
}

// The box of a shape's vertices: min x, min y, max x, max y.
glm::vec4 ShapeBox(const Geo2DShapeGeometry& shape)
{
    // The box starts inside out. A shape without vertices keeps it that way, and Geo2DVisibleRuns
    // then rejects the shape, since its minimum lies beyond any ordinary view.
    glm::vec4 box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const glm::vec3& v : shape.Verts)
        box = {std::min(box.x, v.x), std::min(box.y, v.y), std::max(box.z, v.x), std::max(box.w, v.y)};
    return box;
}

// Each shape's box and where its full mesh starts, for a layer of meshes alone.
void AddShapeBoxes(const Geo2DModel& model, VUI_Geo2DLayerGeometry& g)
{
    if (model.Shapes.empty() || !OnlyMeshes(model))
        return;
    // Entry 0 of ShapeStarts describes the full meshes; AppendDetailLevels adds one entry per
    // level behind it. Each list has one more element than there are shapes, so that a shape's
    // count is the difference of two neighbours: meshes of 6, 0 and 9 indices give 0, 6, 6, 15.
    std::vector<uint32_t>& starts = g.ShapeStarts.emplace_back();
    uint32_t at = 0;
    for (const Geo2DShapeGeometry& shape : model.Shapes) {
        g.ShapeBoxes.push_back(ShapeBox(shape));
        starts.push_back(at);
        at += static_cast<uint32_t>(shape.Inds.size());
    }
    starts.push_back(at);
}

// Each level of detail of a layer of meshes alone, rebased like the full
// meshes; a shape without that level (or whose list reaches past its
// vertices) gives its full mesh.
// One segment of a wide line: two triangles, each corner with the
// segment's normal (negated on the far side).
void AppendSegmentRect(std::vector<VUI_Geo2DLineRectVertex>& rects, const glm::vec3& p0, const glm::vec3& p1)
{
    // The normal is the segment turned by a right angle and keeps the segment's length: from (0,
    // 0) to (4, 0) it is (0, -4). Two equal points give a zero normal.
    const glm::vec2 normal(p1.y - p0.y, -(p1.x - p0.x));
    rects.push_back({p0, normal});
    rects.push_back({p1, normal});
    rects.push_back({p1, -normal});
    rects.push_back({p0, normal});
    rects.push_back({p1, -normal});
    rects.push_back({p0, -normal});
}

// Appends indices and no vertices, because the levels reuse the vertices of the full meshes. It
// has to run after AddShapeBoxes, whose starts it tests for, and after the full index count was
// recorded, since the levels go into the same index list.
void AppendDetailLevels(const Geo2DModel& model, VUI_Geo2DLayerGeometry& g)
{
    const size_t levels = model.DetailTolerances.size();
    if (levels == 0 || g.ShapeStarts.empty() || !OnlyMeshes(model))
        return;
    for (size_t k = 0; k < levels; ++k) {
        VUI_Geo2DDetailLevel level;
        level.Tolerance = model.DetailTolerances[k];
        level.First = static_cast<uint32_t>(g.PolygonIndices.size());
        std::vector<uint32_t>& starts = g.ShapeStarts.emplace_back();
        uint32_t base = 0;
        for (const Geo2DShapeGeometry& shape : model.Shapes) {
            // The full mesh is the default, and the level's list replaces it once each of its
            // indices was found to lie inside the shape's vertices. An index past them would read
            // another shape's vertices after rebasing.
            const std::vector<uint32_t>* inds = &shape.Inds;
            if (k < shape.DetailInds.size() && !shape.DetailInds[k].empty()) {
                const std::vector<uint32_t>& detail = shape.DetailInds[k];
                const size_t n = shape.Verts.size();
                if (std::all_of(detail.begin(), detail.end(), [n](uint32_t i) { return i < n; }))
                    inds = &detail;
            }
            starts.push_back(static_cast<uint32_t>(g.PolygonIndices.size()));
            for (uint32_t index : *inds)
                g.PolygonIndices.push_back(index + base);
            // The base grows by the full vertex count whichever list was used, because the shape's
            // vertices were uploaded whole.
            base += static_cast<uint32_t>(shape.Verts.size());
        }
        starts.push_back(static_cast<uint32_t>(g.PolygonIndices.size()));
        level.Count = static_cast<uint32_t>(g.PolygonIndices.size()) - level.First;
        g.DetailLevels.push_back(level);
    }
}

// The strips of each level of a layer of line sets, marked as the full
// ones are; a layer with a shape whose level does not fit its vertices gets
// no levels.
void AppendLineDetailLevels(const Geo2DModel& model, bool rects, VUI_Geo2DLayerGeometry& g)
{
    // All shapes are checked before anything is appended, so a layer either gets all its levels or
    // none, and g is never left with half a level.
    const size_t levels = model.DetailTolerances.size();
    if (levels == 0 || model.Shapes.empty())
        return;
    for (const Geo2DShapeGeometry& shape : model.Shapes) {
        if (shape.Type != 0 || shape.DetailInds.size() != levels || shape.DetailLineLens.size() != levels)
            return;
        for (size_t k = 0; k < levels; ++k) {
            uint64_t total = 0;
            for (uint32_t length : shape.DetailLineLens[k])
                total += length;
            // The strip lengths have to add up to the number of kept indices: lengths 3 and 2 need
            // exactly 5. The sum is 64 bits wide so that large lengths cannot wrap around to a
            // matching total.
            if (total != shape.DetailInds[k].size() ||
                !std::all_of(shape.DetailInds[k].begin(), shape.DetailInds[k].end(),
                             [&](uint32_t i) { return i < shape.Verts.size(); }))
                return;
        }
    }
    const bool boxed = !g.ShapeStarts.empty();
    for (size_t k = 0; k < levels; ++k) {
        VUI_Geo2DDetailLevel level;
        level.Tolerance = model.DetailTolerances[k];
        // Counts line vertices in the unit of the chosen method: triangle corners for rectangles,
        // points otherwise. A level's First and Count are therefore ranges in the line vertex
        // buffer, behind the full lines.
        auto count = [&] { return static_cast<uint32_t>(rects ? g.LineRects.size() : g.LinePoints.size()); };
        level.First = count();
        if (boxed)
            g.ShapeStarts.emplace_back();
        for (const Geo2DShapeGeometry& shape : model.Shapes) {
            if (boxed)
                g.ShapeStarts.back().push_back(count());
            size_t at = 0;
            for (uint32_t length : shape.DetailLineLens[k]) {
                if (length == 0)
                    continue;
                const std::vector<uint32_t>& kept = shape.DetailInds[k];
                if (rects) {
                    // A strip of m points gives m - 1 rectangles, so a single point gives none.
                    for (size_t i = at; i + 1 < at + length; ++i)
                        AppendSegmentRect(g.LineRects, shape.Verts[kept[i]], shape.Verts[kept[i + 1]]);
                } else {
                    const size_t first = g.LinePoints.size();
                    for (size_t i = at; i < at + length; ++i)
                        g.LinePoints.push_back(shape.Verts[kept[i]]);
                    // The first point is raised by 0.5 and the last one is set to -2.0, in this
                    // order, so that a strip of a single point ends up with the end mark.
                    // AppendStripIndices looks for that mark.
                    g.LinePoints[first].z += 0.5f;
                    g.LinePoints.back().z = -2.0f;
                }
                at += length;
            }
        }
        level.Count = count() - level.First;
        if (boxed)
            g.ShapeStarts.back().push_back(count());
        g.LineDetailLevels.push_back(level);
    }
}

// The strips of g's line points as indices, breaking after every point
// marked as a polyline's last (the mark the line shader hides a segment
// by), so each range of points draws the segments it drew as one strip; the
// point ranges of the full strips, the levels and the shapes' starts are
// carried over to index ranges.
void AppendStripIndices(VUI_Geo2DLayerGeometry& g)
{
    // The table built here turns a position among the points into a position among the indices.
    // Strips of 3 and 2 points give the indices 0 1 2 R 3 4 R, where R is the restart value, and
    // the table 0, 1, 2, 4, 5, 7. It has to run after the levels were appended, because their
    // ranges are translated as well.
    const size_t n = g.LinePoints.size();
    // Where each point's index lies: its position plus the breaks before it.
    std::vector<uint32_t> at(n + 1);
    g.StripIndices.reserve(n + n / 8);
    for (size_t i = 0; i < n; ++i) {
        at[i] = static_cast<uint32_t>(g.StripIndices.size());
        g.StripIndices.push_back(static_cast<uint32_t>(i));
        if (g.LinePoints[i].z < -1.5f)
            g.StripIndices.push_back(kGeo2DStripRestart);
    }
    // The extra entry gives the end of a range that reaches the last point, as the last level's or
    // last shape's does.
    at[n] = static_cast<uint32_t>(g.StripIndices.size());
    g.FullStripIndices = at[g.FullLineVertices];
    // The count is the distance between two translated ends, so it includes the restarts. In the
    // five-point example, points 3 and 4 become First 4 and Count 3.
    for (const VUI_Geo2DDetailLevel& level : g.LineDetailLevels)
        g.StripLevels.push_back({level.Tolerance, at[level.First], at[level.First + level.Count] - at[level.First]});
    for (const std::vector<uint32_t>& starts : g.ShapeStarts) {
        std::vector<uint32_t>& strips = g.StripStarts.emplace_back();
        for (uint32_t start : starts)
            strips.push_back(at[start]);
    }
}

} // namespace

// Chooses the coarsest level whose error on screen stays within kGeo2DDetailPixels. The result is
// 0 for full detail and k + 1 for levels[k], which matches the order of ShapeStarts. If tolerances
// up to 5 are allowed, levels of 1, 4 and 16 yield 2. The levels need not be sorted, and among
// equal tolerances the later one wins.
size_t Geo2DDetailIndex(const std::vector<VUI_Geo2DDetailLevel>& levels, float pixelsPerUnit)
{
    size_t chosen = 0;
    float tolerance = 0.0f;
    for (size_t k = 0; k < levels.size(); ++k)
        if (levels[k].Tolerance * pixelsPerUnit <= kGeo2DDetailPixels && levels[k].Tolerance >= tolerance) {
            chosen = k + 1;
            tolerance = levels[k].Tolerance;
        }
    return chosen;
}

VUI_Geo2DDetailLevel Geo2DDetailFor(const std::vector<VUI_Geo2DDetailLevel>& levels, uint32_t fullCount,
                                    float pixelsPerUnit)
{
    const size_t k = Geo2DDetailIndex(levels, pixelsPerUnit);
    // Full detail has no entry of its own, so a range from 0 over fullCount stands in for it. The
    // levels lie behind that range in the same buffer.
    return k == 0 ? VUI_Geo2DDetailLevel{0.0f, 0, fullCount} : levels[k - 1];
}

// Collects the ranges of the shapes whose boxes touch the view, and joins neighbours to save draw
// calls. With the starts 0, 6, 6, 15 and all shapes in view, the empty one is skipped and the
// others join into one run of 15. The runs vector is cleared but keeps its storage for the next
// frame.
void Geo2DVisibleRuns(const std::vector<glm::vec4>& boxes, const std::vector<uint32_t>& starts, const glm::vec4& view,
                      std::vector<VUI_Geo2DIndexRun>& runs)
{
    runs.clear();
    // A list of another length belongs to other shapes; nothing is drawn from it.
    if (starts.size() != boxes.size() + 1)
        return;
    for (size_t s = 0; s < boxes.size(); ++s) {
        const glm::vec4& b = boxes[s];
        if (b.x > view.z || b.z < view.x || b.y > view.w || b.w < view.y || starts[s + 1] <= starts[s])
            continue;
        if (!runs.empty() && runs.back().First + runs.back().Count == starts[s])
            runs.back().Count += starts[s + 1] - starts[s];
        else
            runs.push_back({starts[s], starts[s + 1] - starts[s]});
    }
}

// Lays out a layer in plain vectors without touching the device. The order matters: full geometry
// first, then its counts, then the shape boxes and detail levels behind it, and last the strip
// indices, which translate all the line ranges made before. Method 2 produces rectangles, method 0
// points with strip indices, and other methods points alone.
VUI_Geo2DLayerGeometry Geo2DBuildLayerGeometry(const Geo2DModel& model, int32_t lineMethod)
{
    VUI_Geo2DLayerGeometry g;
    const bool rects = lineMethod == 2;
    uint32_t base = 0;
    // A layer of line sets alone draws only the shapes in view, as one of meshes does.
    const bool lineSets = !model.Shapes.empty() && std::all_of(model.Shapes.begin(), model.Shapes.end(),
                                                               [](const Geo2DShapeGeometry& shape) { return shape.Type == 0; });
    if (lineSets)
        g.ShapeStarts.emplace_back();
    auto lineCount = [&] { return static_cast<uint32_t>(rects ? g.LineRects.size() : g.LinePoints.size()); };
    for (const Geo2DShapeGeometry& shape : model.Shapes) {
        if (lineSets) {
            g.ShapeBoxes.push_back(ShapeBox(shape));
            // Recorded before the shape's lines are appended, so it is the position of the shape's
            // first line vertex. The closing entry follows after the loop.
            g.ShapeStarts.front().push_back(lineCount());
        }
        if (shape.Type == 1) {
            g.PolygonVertices.insert(g.PolygonVertices.end(), shape.Verts.begin(), shape.Verts.end());
            // The shapes share one vertex list, so their indices move up by the vertices before
            // them: index 2 of a mesh that follows 100 vertices becomes 102.
            for (uint32_t index : shape.Inds)
                g.PolygonIndices.push_back(index + base);
            base += static_cast<uint32_t>(shape.Verts.size());
            continue;
        }
        // A line set: the strips follow one another; lengths that pass the
        // vertices stop at them.
        size_t at = 0;
        const size_t n = shape.Verts.size();
        if (!rects) {
            const size_t first = g.LinePoints.size();
            // All points are appended, including those that no strip length covers, so the point
            // count of a shape equals its vertex count. The bounds further down rely on that.
            g.LinePoints.insert(g.LinePoints.end(), shape.Verts.begin(), shape.Verts.end());
            for (uint32_t length : shape.LineLens) {
                if (length == 0 || at >= n)
                    continue;
                // With 5 vertices and lengths 3 and 4, the second strip would end at 7; it is cut
                // to end at point 4. The end mark then still falls on a point of this shape.
                const size_t last = std::min(n, at + length) - 1;
                g.LinePoints[first + at].z += 0.5f;
                g.LinePoints[first + last].z = -2.0f;
                at = last + 1;
            }
            continue;
        }
        for (uint32_t length : shape.LineLens) {
            const size_t end = std::min(n, at + size_t(length));
            for (size_t i = at; i + 1 < end; ++i)
                AppendSegmentRect(g.LineRects, shape.Verts[i], shape.Verts[i + 1]);
            at = end;
        }
    }

    if (lineSets)
        g.ShapeStarts.back().push_back(lineCount());
    // These counts must be taken before the levels are appended, as the full geometry is what lies
    // in front of them.
    g.FullIndexCount = static_cast<uint32_t>(g.PolygonIndices.size());
    g.FullLineVertices = lineCount();
    AddShapeBoxes(model, g);
    AppendDetailLevels(model, g);
    AppendLineDetailLevels(model, rects, g);
    // Only method 0 draws indexed strips; without them StripIndices stays empty and the upload
    // makes no index buffer for the lines.
    if (lineSets && lineMethod == 0)
        AppendStripIndices(g);

    if (model.SourceKind == 1 || model.SourceKind == 2) {
        // Meshes and line sets are counted separately because their ranges refer to different
        // buffers: indices for a mesh, line vertices for a line set.
        uint32_t indexAt = 0, lineAt = 0;
        const uint32_t firstType = model.Shapes.empty() ? 0 : model.Shapes.front().Type;
        for (const Geo2DShapeGeometry& shape : model.Shapes) {
            VUI_Geo2DPrimitiveBounds p;
            p.Type = static_cast<int32_t>(shape.Type);
            if (shape.Type == 1) {
                p.First = indexAt;
                p.Count = static_cast<uint32_t>(shape.Inds.size());
                indexAt += p.Count;
            } else {
                p.First = lineAt;
                if (rects) {
                    size_t at = 0;
                    for (uint32_t length : shape.LineLens) {
                        const size_t end = std::min(shape.Verts.size(), at + size_t(length));
                        // Has to repeat the arithmetic that built the rectangles, or the later
                        // ranges would shift. A strip of 4 points covers 3 segments and so 18
                        // vertices; strips of 0 or 1 point add nothing.
                        if (end > at + 1)
                            p.Count += static_cast<uint32_t>(6 * (end - at - 1));
                        at = end;
                    }
                } else {
                    p.Count = static_cast<uint32_t>(shape.Verts.size());
                }
                lineAt += p.Count;
            }
            // One shape of another type is enough for the layer to be drawn primitive by
            // primitive, in the order of its shapes.
            if (shape.Type != firstType)
                g.SingleType = false;
            g.Primitives.push_back(p);
        }
    }
    return g;
}

VUI_PipelineBase::PushConstantsGeo2D VUI_PipelineBase::Geo2DShapePush(glm::vec2 displaySize, const VUI_Geo2DStyle& chart,
                                                                      const Geo2DShapeAttributes& attributes, float zoom,
                                                                      int32_t rowOffset, int32_t layerIndex,
                                                                      bool hasValues)
{
    PushConstantsGeo2D push;
    // Maps display coordinates to clip space, from 0 to the display size onto -1 to 1. At a width
    // of 800 the scale is 0.0025, and x = 400 lands on 0. The display size must not be zero.
    push.ScreenScale = {2.0f / displaySize.x, 2.0f / displaySize.y};
    push.ScreenOffset = {-1.0f, -1.0f};
    // The four theme colours fill the slots 0 to 11, three floats each. The shape's own colour
    // follows in 12 to 14, its alpha in 15 and the zoomed line size in 16.
    for (int i = 0; i < 4; ++i)
        PushColor(push.Parameters + 3 * i, Geo2DUnpackColor(chart.ThemeColors[i]));
    PushColor(push.Parameters + 12, Geo2DUnpackColor(attributes.ShapeColor));
    push.Parameters[15] = attributes.ShapeAlpha;
    push.Parameters[16] = attributes.LineSize * zoom;
    push.RowOffset = rowOffset;
    push.LayerIndex = layerIndex;
    push.HasValues = hasValues ? 1 : 0;
    return push;
}

VUI_PipelineBase::PushConstantsGeo2D VUI_PipelineBase::Geo2DCoordPush(glm::vec2 displaySize,
                                                                      const Geo2DCoordAttributes& attributes)
{
    PushConstantsGeo2D push;
    push.ScreenScale = {2.0f / displaySize.x, 2.0f / displaySize.y};
    push.ScreenOffset = {-1.0f, -1.0f};
    // The two kinds of marker lay out the same block differently. Colour at 12, alpha at 15 and
    // radius at 16 are common to both; the slots from 0 on hold either the palette or the sprite's
    // rectangle, anchor and sheet.
    if (attributes.DrawMode == 0) {
        for (size_t i = 0; i < 4; ++i)
            PushColor(push.Parameters + 3 * i,
                 Geo2DUnpackColor(i < attributes.BubbleColorPalette.size() ? attributes.BubbleColorPalette[i] : 0));
        PushColor(push.Parameters + 12, Geo2DUnpackColor(attributes.BubbleRingColor));
        push.Parameters[15] = attributes.Alpha;
        push.Parameters[16] = attributes.Radius;
        push.Parameters[17] = attributes.BubbleRingSize;
    } else {
        push.Parameters[0] = attributes.SpriteRect.x;
        push.Parameters[1] = attributes.SpriteRect.y;
        push.Parameters[2] = attributes.SpriteRect.z;
        push.Parameters[3] = attributes.SpriteRect.w;
        push.Parameters[4] = attributes.SpriteAnchor.x;
        push.Parameters[5] = attributes.SpriteAnchor.y;
        push.Parameters[6] = float(attributes.SpriteSheet);
        PushColor(push.Parameters + 12, Geo2DUnpackColor(attributes.SpriteColor));
        push.Parameters[15] = attributes.Alpha;
        push.Parameters[16] = attributes.Radius;
    }
    return push;
}

// ---- Instance meshes -------------------------------------------------------------

void VUI_InstanceData::Create(const VkPipelineBase& device, const std::vector<glm::vec2>& vertices,
                              const std::vector<uint32_t>& indices)
{
    // Only makes and fills the staging buffers; the caller has to add them, with their device
    // buffers, to the lists for CopyAndRelease. Nothing happens without vertices, and a mesh
    // without indices leaves its index buffers empty.
    if (vertices.empty())
        return;
    const uint64_t vertexBytes = vertices.size() * sizeof(glm::vec2);
    MakeGeoPair(device, VertexStaging, VertexBuffer, vertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    FillStaging(device, VertexStaging, vertices.data(), vertexBytes);
    VertexCount = static_cast<uint32_t>(vertices.size());
    if (indices.empty())
        return;
    const uint64_t indexBytes = indices.size() * sizeof(uint32_t);
    MakeGeoPair(device, IndexStaging, IndexBuffer, indexBytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    FillStaging(device, IndexStaging, indices.data(), indexBytes);
    IndexCount = static_cast<uint32_t>(indices.size());
}

void VUI_InstanceData::Reset()
{
    ReleaseStaging(VertexStaging);
    ReleaseStaging(IndexStaging);
    VertexBuffer.Reset();
    IndexBuffer.Reset();
}

// ---- Records ---------------------------------------------------------------------

void VUI_PipelineBase::Geo2DInit(float scale, int paneId)
{
    // Indexing the map creates the pane's record if it has none yet.
    Geo2DMap[paneId].Scale = scale;
}

namespace {

void ReleaseShapeLayer(VUI_Geo2DShapeLayerData& layer)
{
    // Assigning a fresh record releases the old buffers through their owners and resets the counts
    // and lists with them. No frame may still be using the buffers at this point.
    layer = VUI_Geo2DShapeLayerData();
}

} // namespace

// Replaces one layer in a fixed order: wait for frames in flight, detach its values from the
// descriptor set, build the geometry, stage the pieces, then copy them all at once. A hidden or
// empty model empties the layer and counts as success; false means that the index is out of range.
bool VUI_PipelineBase::Geo2DUploadShapeLayer(int paneId, int layerIndex, const Geo2DModel& model)
{
    Geo2DData& data = Geo2DMap[paneId];
    if (layerIndex < 0 || static_cast<size_t>(layerIndex) >= data.ShapeLayers.size())
        return false;
    // Frames not yet done may still draw the layer's buffers.
    SettleRecorded();
    // Geo2DDrawToImage compares this number with the one its kept image was drawn at, so changed
    // data forces a redraw even if the draw commands come out the same.
    ++data.Generation;
    Geo2DShapeLayerData& layer = data.ShapeLayers[static_cast<size_t>(layerIndex)];
    // No shader may read the layer's values once they are gone.
    auto unbindValues = [&] {
        // The elements of binding 3 are shared by all panes, so the search is by buffer handle and
        // not by layer index. Clearing the remembered handle is needed as well: Vulkan may give
        // the same handle to a later buffer, and UpdateDescriptorSetGeo2DShapes would then take
        // the element for up to date.
        const VkBuffer old = layer.AuxBuffer.Buffer.get();
        for (size_t slot = 0; old != VK_NULL_HANDLE && slot < LayerSlotBuffers.size(); ++slot)
            if (LayerSlotBuffers[slot] == old) {
                DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3, static_cast<uint32_t>(slot),
                                     VkDescriptorBufferInfo{BlankBuffer.Buffer.get(), 0, VK_WHOLE_SIZE});
                LayerSlotBuffers[slot] = VK_NULL_HANDLE;
            }
    };
    unbindValues();
    if (!model.Visible || model.Shapes.empty()) {
        ReleaseShapeLayer(layer);
        return true;
    }

    const int32_t method = Geo2DLineRenderingMethod;
    layer.Kind = model.SourceKind;
    if (model.SourceKind == 0)
        layer.FirstType = static_cast<int32_t>(model.Shapes.front().Type);
    const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, method);
    std::vector<ch_StagingBuffer*> staging;
    std::vector<ch_Buffer*> buffers;
    // Stages one piece of the layer and notes the pair for the common copy. A piece of zero bytes
    // releases what the layer held from an earlier upload, so a layer that loses its lines does
    // not go on drawing the old ones.
    auto stage = [&](ch_StagingBuffer& s, ch_Buffer& b, const void* bytes, uint64_t count, VkBufferUsageFlags usage) {
        if (count == 0) {
            ReleaseStaging(s);
            b.Reset();
            return;
        }
        MakeGeoPair(Manager, s, b, count, usage);
        FillStaging(Manager, s, bytes, count);
        CountUpload(count);
        staging.push_back(&s);
        buffers.push_back(&b);
    };

    stage(layer.PolygonVertexStaging, layer.PolygonVertexBuffer, g.PolygonVertices.data(),
          g.PolygonVertices.size() * sizeof(glm::vec3), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    stage(layer.PolygonIndexStaging, layer.PolygonIndexBuffer, g.PolygonIndices.data(),
          g.PolygonIndices.size() * sizeof(uint32_t), VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    // The index buffer also holds the detail levels, so the count kept here is that of the full
    // meshes alone.
    layer.PolygonIndexCount = g.FullIndexCount;
    layer.DetailLevels = g.DetailLevels;
    layer.ShapeBoxes = g.ShapeBoxes;
    layer.ShapeStarts = g.ShapeStarts;
    // The geometry holds either points or rectangles, depending on the method, and both go into
    // the same buffer. The drawing code must therefore read it with the method it was built for.
    const void* lineBytes = g.LinePoints.empty() ? static_cast<const void*>(g.LineRects.data()) : g.LinePoints.data();
    stage(layer.LineVertexStaging, layer.LineVertexBuffer, lineBytes, g.LineBytes(), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    layer.LineVertexCount = g.LineVertexCount();
    layer.LineDetailLevels = g.LineDetailLevels;
    stage(layer.LineIndexStaging, layer.LineIndexBuffer, g.StripIndices.data(), g.StripIndices.size() * sizeof(uint32_t),
          VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    layer.StripIndexCount = g.FullStripIndices;
    layer.StripLevels = g.StripLevels;
    layer.StripStarts = g.StripStarts;

    // The instanced meshes every method-1 layer shares, made once.
    if (method == 1 && g.LineBytes() != 0) {
        // Create leaves the copying to its caller, so the new buffers join this layer's lists and
        // reach the device in the same copy. Later layers find the counts set and skip this.
        if (LineInstance.VertexCount == 0 && LineInstance.IndexCount == 0) {
            LineInstance.Create(Manager, Geo2DLineInstanceCorners(), Geo2DLineInstanceIndices());
            staging.insert(staging.end(), {&LineInstance.VertexStaging, &LineInstance.IndexStaging});
            buffers.insert(buffers.end(), {&LineInstance.VertexBuffer, &LineInstance.IndexBuffer});
        }
        if (JointInstance.VertexCount == 0 && JointInstance.IndexCount == 0) {
            JointInstance.Create(Manager, Geo2DJointInstanceFan(), {});
            staging.push_back(&JointInstance.VertexStaging);
            buffers.push_back(&JointInstance.VertexBuffer);
        }
    }

    layer.SingleType = g.SingleType;
    if (model.SourceKind == 1 || model.SourceKind == 2)
        layer.Primitives = g.Primitives;

    std::vector<float> values;
    // Rows shorter than the first would shift every later row: they are
    // padded with zeros, longer ones cut, so row r starts at r x length.
    const size_t rowLength = model.AuxData.empty() ? 0 : model.AuxData.front().size();
    // The first row sets the length. Rows of 3, 2 and 4 values give 9 floats, and row 2 starts at
    // index 6, which is what Geo2DRowOffset computes.
    if (rowLength != 0) {
        values.clear();
        for (const std::vector<float>& row : model.AuxData) {
            const size_t n = std::min(row.size(), rowLength);
            values.insert(values.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n));
            values.resize(values.size() + (rowLength - n), 0.0f);
        }
    }
    const bool hasValues = rowLength != 0 && !values.empty();
    // Without values the count is 0, so an old buffer is released. Its descriptor element was
    // already pointed at the blank buffer above.
    stage(layer.AuxStaging, layer.AuxBuffer, values.data(), hasValues ? values.size() * sizeof(float) : 0,
          VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    layer.AuxRowLength = hasValues ? static_cast<uint32_t>(rowLength) : 0;
    layer.AuxRowCount = hasValues ? static_cast<uint32_t>(model.AuxData.size()) : 0;

    // The lists hold pointers into the layer and the instance meshes, so neither may move between
    // staging and this call.
    CopyAndRelease(Manager, staging, buffers);
    return true;
}

void VUI_PipelineBase::Geo2DUploadAllShapeLayers(int paneId, const std::vector<Geo2DModel>& models)
{
    Geo2DData& data = Geo2DMap[paneId];
    SettleRecorded();
    ++data.Generation;
    // Each old layer is emptied through the upload with a model that has no shapes. That detaches
    // its values from the descriptor set before the records, and with them the buffers, are
    // destroyed.
    for (size_t i = 0; i < data.ShapeLayers.size(); ++i)
        Geo2DUploadShapeLayer(paneId, static_cast<int>(i), Geo2DModel());
    data.ShapeLayers.clear();
    data.ShapeLayers.resize(models.size());
    for (size_t i = 0; i < models.size(); ++i)
        Geo2DUploadShapeLayer(paneId, static_cast<int>(i), models[i]);
}

// Points are read as a vertex buffer and never enter the descriptor set, so there is nothing to
// detach here. Unlike the shape upload, a hidden or empty set returns false after the layer has
// been emptied.
bool VUI_PipelineBase::Geo2DUploadCoordLayer(int paneId, int layerIndex, const Geo2DCoordSet& set)
{
    Geo2DData& data = Geo2DMap[paneId];
    if (layerIndex < 0 || static_cast<size_t>(layerIndex) >= data.CoordLayers.size())
        return false;
    SettleRecorded();
    ++data.Generation;
    Geo2DCoordLayerData& layer = data.CoordLayers[static_cast<size_t>(layerIndex)];
    if (!set.Visible || set.Points.empty()) {
        layer = Geo2DCoordLayerData();
        return false;
    }
    const uint64_t bytes = set.Points.size() * sizeof(glm::vec4);
    MakeGeoPair(Manager, layer.PointStaging, layer.PointBuffer, bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    FillStaging(Manager, layer.PointStaging, set.Points.data(), bytes);
    CountUpload(bytes);
    layer.PointCount = static_cast<uint32_t>(set.Points.size());
    std::vector<ch_StagingBuffer*> staging{&layer.PointStaging};
    std::vector<ch_Buffer*> buffers{&layer.PointBuffer};
    CopyAndRelease(Manager, staging, buffers);
    return true;
}

void VUI_PipelineBase::Geo2DUploadAllCoordLayers(int paneId, const std::vector<Geo2DCoordSet>& sets)
{
    Geo2DData& data = Geo2DMap[paneId];
    SettleRecorded();
    ++data.Generation;
    // Clearing first gives each layer a fresh record; the loop then fills them by index. The wait
    // above must come before it, because clearing destroys the point buffers.
    data.CoordLayers.clear();
    data.CoordLayers.resize(sets.size());
    for (size_t i = 0; i < sets.size(); ++i)
        Geo2DUploadCoordLayer(paneId, static_cast<int>(i), sets[i]);
}

void VUI_PipelineBase::Geo2DReloadMarkers(int paneId, const std::vector<std::string>& sheetPaths)
{
    Geo2DData& data = Geo2DMap[paneId];
    // Nothing is loaded here. The old sheets stay in place until UpdateDescriptorSetGeo2DCoords
    // runs for the next draw, finds the flag cleared and reads the new paths.
    ++data.Generation;
    data.MarkersUploaded = false;
    data.MarkerSheets = sheetPaths;
}

// Points element layerIndex of binding 3 at the layer's values. Panes share the elements, so two
// maps that both have values in layer 0 take turns, and each change of owner writes the element
// again.
void VUI_PipelineBase::UpdateDescriptorSetGeo2DShapes(int paneId, unsigned layerIndex)
{
    Geo2DData& data = Geo2DMap[paneId];
    if (layerIndex >= data.ShapeLayers.size() || layerIndex >= LayerBufferSlots || DescriptorSet.Sets.empty())
        return;
    const ch_Buffer& values = data.ShapeLayers[layerIndex].AuxBuffer;
    if (!values.Buffer)
        return;
    LayerSlotBuffers.resize(LayerBufferSlots, VK_NULL_HANDLE);
    // Comparing handles is enough because an upload clears the entry before its buffer goes away.
    // Returning early also saves the wait below, which is needed whenever a set that frames may
    // still read is written.
    if (LayerSlotBuffers[layerIndex] == values.Buffer.get())
        return;
    SettleRecorded();
    DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3, layerIndex,
                         VkDescriptorBufferInfo{values.Buffer.get(), 0, VK_WHOLE_SIZE});
    LayerSlotBuffers[layerIndex] = values.Buffer.get();
}

void VUI_PipelineBase::UpdateDescriptorSetGeo2DCoords(int paneId, const std::vector<Geo2DCoordAttributes>&)
{
    Geo2DData& data = Geo2DMap[paneId];
    // Sheets are read once per Geo2DReloadMarkers. The frames in flight are settled before the old
    // images are destroyed, and the new generation makes a kept image redraw.
    if (!data.MarkersUploaded && !data.MarkerSheets.empty()) {
        SettleRecorded();
        ++data.Generation;
        // New sheets may get the handles of those they replace: binding 4 is written again.
        MarkerSlotViews.clear();
        data.MarkerImages.clear();
        data.MarkerImages.resize(data.MarkerSheets.size());
        static const unsigned char kWhite[4] = {255, 255, 255, 255};
        for (size_t i = 0; i < data.MarkerSheets.size(); ++i) {
            std::vector<unsigned char> rgba;
            uint32_t w = 0, h = 0;
            // A missing reader, a failed read, an empty image or too few bytes for w x h at 4
            // bytes a pixel all end in a single white pixel. Each sheet keeps its index that way,
            // so sprites still refer to the right one.
            const bool read = ReadImageFile && ReadImageFile(data.MarkerSheets[i], rgba, w, h) && w > 0 && h > 0 &&
                              rgba.size() >= size_t(w) * h * 4;
            ++MarkerSheetsRead;
            const unsigned char* pixels = read ? rgba.data() : kWhite;
            if (!read)
                w = h = 1;
            ch_Image& image = data.MarkerImages[i];
            image = Manager.CreateImage(w, h, VK_FORMAT_R8G8B8A8_UNORM,
                                        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, kDeviceLocal,
                                        VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
            image.Sampler =
                Manager.CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_FALSE);
            Manager.CopyDataToImage(uint64_t(w) * h * 4, pixels, image.Image.get(), w, h,
                                    {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                    VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                    VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
            CountUpload(uint64_t(w) * h * 4);
        }
    }
    data.MarkersUploaded = true;
    if (MarkerTextureSlots == 0 || DescriptorSet.Sets.empty())
        return;
    // Every element is written: this map's sheets, then the white image, so
    // a sprite whose sheet this map lacks never reads another map's sheet
    // or one already released.
    constexpr VkImageLayout readOnly = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    std::vector<VkDescriptorImageInfo> images(MarkerTextureSlots,
                                              {BlankTexture.Sampler.get(), BlankTexture.View.get(), readOnly});
    // Sheets beyond the number of elements are left out, and elements beyond the sheets keep the
    // white image.
    for (size_t i = 0; i < data.MarkerImages.size() && i < images.size(); ++i)
        if (data.MarkerImages[i].View)
            images[i] = {data.MarkerImages[i].Sampler.get(), data.MarkerImages[i].View.get(), readOnly};
    // Lists of different lengths compare unequal, so the list cleared after a reload always leads
    // to a write. If the views match, the set is left alone and no wait is needed.
    if (std::equal(images.begin(), images.end(), MarkerSlotViews.begin(), MarkerSlotViews.end(),
                   [](const VkDescriptorImageInfo& i, VkImageView written) { return i.imageView == written; }))
        return;
    SettleRecorded();
    DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4, 0, images);
    MarkerSlotViews.resize(images.size());
    std::transform(images.begin(), images.end(), MarkerSlotViews.begin(),
                   [](const VkDescriptorImageInfo& i) { return i.imageView; });
}

// Removes a pane's map together with its kept image. The descriptor set is shared and outlives the
// map, so its references to the values and sheets are replaced before the record is erased.
void VUI_PipelineBase::Geo2DDropData(int paneId)
{
    auto found = Geo2DMap.find(paneId);
    if (found == Geo2DMap.end())
        return;
    // Frames not yet done may still show the map's image.
    const auto image = Geo2DImages.find(paneId);
    // An image drawn some frames ago may still be on display although nothing new was recorded
    // since the last wait. Setting the flag makes SettleRecorded wait in that case too.
    RecordedUnsettled = RecordedUnsettled || (image != Geo2DImages.end() && image->second.Drawn);
    SettleRecorded();
    if (image != Geo2DImages.end())
        Geo2DImages.erase(image);
    // The pane's key exists, so the upload's map lookup inserts nothing and the iterator stays
    // valid until the erase below.
    for (size_t i = 0; i < found->second.ShapeLayers.size(); ++i)
        Geo2DUploadShapeLayer(paneId, static_cast<int>(i), Geo2DModel());
    // The marker slots may name this map's sheets: point them at the white image.
    if (!found->second.MarkerImages.empty() && BlankTexture.View && MarkerTextureSlots > 0 && !DescriptorSet.Sets.empty()) {
        DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4, 0,
                             std::vector<VkDescriptorImageInfo>(MarkerTextureSlots,
                                                                {BlankTexture.Sampler.get(), BlankTexture.View.get(),
                                                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL}));
        // The remembered views must match what was just written, or the next map's check would
        // compare against views that are gone.
        MarkerSlotViews.assign(MarkerTextureSlots, BlankTexture.View.get());
    }
    Geo2DMap.erase(found);
}

// ---- The draw --------------------------------------------------------------------

namespace {

bool AnyAntiAliased(const std::vector<Geo2DShapeAttributes>& attributes)
{
    return std::any_of(attributes.begin(), attributes.end(), [](const Geo2DShapeAttributes& a) { return a.AntiAliasing; });
}

// The pixels x0, y0, x1, y1 of the scissors inside the framebuffer; false when none are.
bool Geo2DRenderArea(const VUI_PipelineBase::ScissorsRect& scissors, VkExtent2D framebuffer, int64_t area[4])
{
    // The sums are made in 64 bits so that X + Width cannot overflow. X = -20 with a width of 100
    // in a framebuffer 60 wide gives 0 to 60.
    area[0] = std::max<int64_t>(0, scissors.X);
    area[1] = std::max<int64_t>(0, scissors.Y);
    area[2] = std::min<int64_t>(int64_t(scissors.X) + scissors.Width, framebuffer.width);
    area[3] = std::min<int64_t>(int64_t(scissors.Y) + scissors.Height, framebuffer.height);
    return area[2] > area[0] && area[3] > area[1];
}

VUI_PipelineBase::ChartingData_UBO Geo2DUniforms(const glm::mat4& transform)
{
    VUI_PipelineBase::ChartingData_UBO ubo;
    ubo.Transform = transform;
    // Needs an invertible transform. BuildGeo2DCommands also uses the inverse, to find which part
    // of the data is in view.
    ubo.InverseTransform = glm::inverse(transform);
    ubo.ViewportSize = {1600.0f, 1200.0f};
    return ubo;
}

// What an anti-aliased map clears its pane to: its background fill, else white.
VkClearColorValue Geo2DClearColor(const VUI_Geo2DStyle& chart)
{
    const glm::vec3 fill = chart.HasBkgdFill ? Geo2DUnpackColor(chart.BkgdColor) : glm::vec3(1.0f);
    return {{fill.r, fill.g, fill.b, chart.HasBkgdFill ? chart.BkgdAlpha : 1.0f}};
}

// Clears the samples of a multisampled map pass's colour attachment over
// area, first thing in the pass.
void ClearMapSamples(VkCommandBuffer cb, const VkClearColorValue& color, const VkRect2D& area)
{
    // This clear runs inside the render pass and ignores the scissor, so the rectangle itself
    // limits it to the pane. It leaves the depth attachment alone.
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = 0;
    attachment.clearValue.color = color;
    const VkClearRect rect{area, 0, 1};
    VkGeo().vkCmdClearAttachments(cb, 1, &attachment, 1, &rect);
}

} // namespace

void VUI_PipelineBase::Geo2DCommandList::Clear()
{
    Commands.clear();
    Pushes.clear();
}

bool VUI_PipelineBase::Geo2DCommandList::operator==(const Geo2DCommandList& other) const
{
    // A byte comparison would also read padding, so a change to the block has to be noticed here.
    // Values such as 0.0 and -0.0 count as different, which costs no more than a redraw.
    static_assert(sizeof(PushConstantsGeo2D) == 100, "the push block is compared byte by byte");
    return Commands == other.Commands && Pushes.size() == other.Pushes.size() &&
           (Pushes.empty() || std::memcmp(Pushes.data(), other.Pushes.data(), Pushes.size() * sizeof(PushConstantsGeo2D)) == 0);
}

void VUI_PipelineBase::SettleRecorded()
{
    // Geo2DDrawToImage sets the flag when it records into a command buffer. The first upload after
    // that waits, and the following ones return here at once. The flag is cleared before the
    // callback, so a nested call does not wait again.
    if (!RecordedUnsettled)
        return;
    RecordedUnsettled = false;
    if (SettleFrame)
        SettleFrame();
}

void VUI_PipelineBase::RecordUniforms(VkCommandBuffer cb, const ChartingData_UBO& ubo)
{
    if (UniformsHeld(ubo))
        return;
    // The first barrier holds the write back until earlier vertex shaders have read the old
    // values, and the second makes the new ones visible to later vertex shaders. All of this must
    // be recorded before the render pass begins, because Vulkan forbids vkCmdUpdateBuffer inside
    // one.
    VkMemoryBarrier before{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, VK_ACCESS_UNIFORM_READ_BIT,
                           VK_ACCESS_TRANSFER_WRITE_BIT};
    VkGeo().vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &before, 0,
                                 nullptr, 0, nullptr);
    VkGeo().vkCmdUpdateBuffer(cb, UniformBuffer.Buffer.get(), 0, sizeof ubo, &ubo);
    VkMemoryBarrier after{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                          VK_ACCESS_UNIFORM_READ_BIT};
    VkGeo().vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT, 0, 1, &after, 0,
                                 nullptr, 0, nullptr);
    NoteUniforms(ubo);
}

void VUI_PipelineBase::BindGeo2DResources(int paneId, const std::vector<Geo2DCoordAttributes>& coordAttributes)
{
    Geo2DData& data = Geo2DMap[paneId];
    // Layers past the binding's elements get no values bound; BuildGeo2DCommands applies the same
    // limit and draws them in their plain colour.
    const uint32_t valueSlots = std::min<uint32_t>(LayerBufferSlots, static_cast<uint32_t>(data.ShapeLayers.size()));
    for (uint32_t i = 0; i < valueSlots; ++i)
        if (data.ShapeLayers[i].AuxBuffer.Buffer)
            UpdateDescriptorSetGeo2DShapes(paneId, i);
    UpdateDescriptorSetGeo2DCoords(paneId, coordAttributes);
}

// Turns the pane's layers into a list of commands instead of recording them directly.
// Geo2DDrawToImage can thereby compare the list with that of its kept image and record nothing if
// they agree. Buffers must be bound to the set beforehand, since the list refers to them by layer
// index alone.
void VUI_PipelineBase::BuildGeo2DCommands(Geo2DData& data, const ChartingData_UBO& ubo, const int64_t area[4], float t,
                                          const std::vector<Geo2DShapeAttributes>& shapeAttributes,
                                          const std::vector<Geo2DCoordAttributes>& coordAttributes,
                                          const VUI_Geo2DStyle& chart, const VUI_Geo2DTarget& target,
                                          Geo2DCommandList& list) const
{
    list.Clear();
    // The reference points into the vector and is valid until the next command is added, so
    // callers set the extra fields straight away.
    auto command = [&](Geo2DCommand::Kind op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
                       int32_t e = 0) -> Geo2DCommand& {
        Geo2DCommand& made = list.Commands.emplace_back();
        made.Op = op;
        made.A = a;
        made.B = b;
        made.C = c;
        made.D = d;
        made.E = e;
        return made;
    };
    // The layer being drawn has alpha 1: blending it would change nothing.
    bool opaque = false;
    auto bindPipeline = [&](VUI_PIPELINE_TYPE type) {
        const uint32_t t = static_cast<uint32_t>(type);
        // The order of the tests matters: the types are unsigned, and the subtraction would wrap
        // for a type below FirstMSAAType. The flag travels in B, where RecordGeo2DCommands picks
        // the opaque pipeline by it.
        const bool twin = opaque && t >= FirstMSAAType && t - FirstMSAAType < OpaqueShapeTypeCount;
        command(Geo2DCommand::BindPipeline, t, twin ? 1 : 0);
    };
    auto bindVertices = [&](uint32_t binding, const ch_Buffer& buffer) {
        command(Geo2DCommand::BindVertices, binding).Buffer = buffer.Buffer.get();
    };
    auto push = [&](const PushConstantsGeo2D& block) {
        // The command stores the block's index, as an address would be lost when the vector grows.
        command(Geo2DCommand::Push, static_cast<uint32_t>(list.Pushes.size()));
        list.Pushes.push_back(block);
    };
    const VulkanParameters& params = Manager.GetVulkanParameters();
    const bool lineWidthState =
        LineRasterizationFor(params.RectangularLines, params.SmoothLines, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP).DynamicWidth;
    // Without wide lines a width other than 1 is not allowed.
    auto lineWidth = [&](float size) {
        // The negated comparison also sends a NaN to width 1.
        if (!params.WideLines || !(size > 0.0f))
            return 1.0f;
        return std::clamp(size, params.Limits.lineWidthRange[0], params.Limits.lineWidthRange[1]);
    };
    const int32_t method = Geo2DLineRenderingMethod;

    auto bindLines = [&](const Geo2DShapeLayerData& layer, const Geo2DShapeAttributes& a) {
        bindVertices(0, layer.LineVertexBuffer);
        bindPipeline(VUI_GEO2D_LINE);
        if (lineWidthState)
            command(Geo2DCommand::LineWidth).Width = lineWidth(a.LineSize);
    };
    // The indexed strips of a layer of line sets: first and count in its
    // strip indices, points the line points they cover.
    auto drawStrips = [&](const Geo2DShapeLayerData& layer, const Geo2DShapeAttributes& a, uint32_t first,
                          uint32_t count, uint32_t points) {
        bindLines(layer, a);
        command(Geo2DCommand::BindIndices).Buffer = layer.LineIndexBuffer.Buffer.get();
        Geo2DCommand& draw = command(Geo2DCommand::DrawIndexed, count, 1, first, 0, 0);
        draw.Strips = true;
        // The index count includes the restart values, so the number of points is kept alongside
        // for the count of vertices drawn.
        draw.Points = points;
    };
    auto drawLines = [&](const Geo2DShapeLayerData& layer, const Geo2DShapeAttributes& a, uint32_t first, uint32_t count) {
        if (method == 0) {
            bindLines(layer, a);
            command(Geo2DCommand::Draw, count, 1, first, 0);
            return;
        }
        bindVertices(0, layer.LineVertexBuffer);
        if (method == 1) {
            // Each instance is a segment between two neighbouring points, so 5 points from
            // position 10 on make 4 instances starting at instance 10. The segments that bridge
            // two strips are drawn as well and hidden by the end mark.
            if (count < 2 || !LineInstance.VertexBuffer.Buffer || !LineInstance.IndexBuffer.Buffer)
                return;
            bindVertices(0, LineInstance.VertexBuffer);
            bindVertices(1, layer.LineVertexBuffer);
            bindPipeline(VUI_GEO2D_LINE_INST);
            command(Geo2DCommand::BindIndices).Buffer = LineInstance.IndexBuffer.Buffer.get();
            // The instances (segments) start at the first point; the quad's vertices at 0.
            command(Geo2DCommand::DrawIndexed, LineInstance.IndexCount, count - 1, 0, 0, static_cast<int32_t>(first));
            // Round joints are added from a line size of 3 upwards. They use the same instances as
            // the segments.
            if (a.LineSize >= 3.0f && JointInstance.VertexBuffer.Buffer) {
                bindVertices(0, JointInstance.VertexBuffer);
                bindPipeline(VUI_GEO2D_JOINT_INST);
                command(Geo2DCommand::Draw, JointInstance.VertexCount, count - 1, 0, first);
            }
        } else {
            bindPipeline(VUI_GEO2D_LINE_RECT);
            command(Geo2DCommand::Draw, count, 1, first, 0);
        }
    };
    auto bindPolygons = [&](const Geo2DShapeLayerData& layer) {
        bindVertices(0, layer.PolygonVertexBuffer);
        bindPipeline(VUI_GEO2D_POLYGON);
        command(Geo2DCommand::BindIndices).Buffer = layer.PolygonIndexBuffer.Buffer.get();
    };
    auto drawIndexed = [&](uint32_t first, uint32_t count) { command(Geo2DCommand::DrawIndexed, count, 1, first, 0, 0); };
    auto drawPolygons = [&](const Geo2DShapeLayerData& layer, uint32_t first, uint32_t count) {
        bindPolygons(layer);
        drawIndexed(first, count);
    };

    const glm::mat4& transform = ubo.Transform;
    // Framebuffer pixels per data unit, along the axis the transform stretches most.
    const glm::vec2 toPixels(target.DisplaySize.x > 0.0f ? float(target.FramebufferSize.width) / target.DisplaySize.x : 1.0f,
                             target.DisplaySize.y > 0.0f ? float(target.FramebufferSize.height) / target.DisplaySize.y : 1.0f);
    // The first two columns of the transform show how far one data unit in x or y reaches. The
    // larger stretch picks the detail level, so that the error stays within the limit on both
    // axes; the smaller one below widens the view for lines.
    const float pixelsPerUnit = std::max(glm::length(glm::vec2(transform[0]) * toPixels),
                                         glm::length(glm::vec2(transform[1]) * toPixels));
    const float minPixelsPerUnit = std::min(glm::length(glm::vec2(transform[0]) * toPixels),
                                            glm::length(glm::vec2(transform[1]) * toPixels));
    // The render area in data units, a pixel wider on every side.
    glm::vec4 view(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    const float left = float(area[0] - 1), top = float(area[1] - 1), right = float(area[2] + 1),
                bottom = float(area[3] + 1);
    // All four corners are mapped back to data units and enclosed in a box. Two would not be
    // enough, since a rotated transform moves the extremes to other corners.
    for (const glm::vec2 corner : {glm::vec2(left, top), glm::vec2(right, top), glm::vec2(left, bottom),
                                   glm::vec2(right, bottom)}) {
        const glm::vec4 p = ubo.InverseTransform * glm::vec4(corner / toPixels, 0.0f, 1.0f);
        view = {std::min(view.x, p.x), std::min(view.y, p.y), std::max(view.z, p.x), std::max(view.w, p.y)};
    }
    const Geo2DShapeAttributes noAttributes;
    // Layers are taken from last to first, so layer 0 is drawn last among the shapes. The
    // coordinate layers follow after all of them.
    for (size_t i = data.ShapeLayers.size(); i-- > 0;) {
        const Geo2DShapeLayerData& layer = data.ShapeLayers[i];
        if (!layer.PolygonVertexBuffer.Buffer && !layer.LineVertexBuffer.Buffer)
            continue;
        const Geo2DShapeAttributes& a = i < shapeAttributes.size() ? shapeAttributes[i] : noAttributes;
        opaque = a.ShapeAlpha >= 1.0f;
        // A layer past the binding's elements, or without values, takes its
        // colour from the push block alone.
        const bool hasValues = layer.AuxBuffer.Buffer && i < LayerBufferSlots;
        // One block serves all draws of the layer. The row offset selects the values for t, and
        // the layer index is also the element of binding 3.
        push(Geo2DShapePush(target.DisplaySize, chart, a, target.DisplayZoom,
                            Geo2DRowOffset(layer.AuxRowCount, layer.AuxRowLength, t), static_cast<int32_t>(i),
                            hasValues));
        if (layer.SingleType) {
            const int32_t type = layer.Kind == 0 ? layer.FirstType
                                                 : (layer.Primitives.empty() ? -1 : layer.Primitives.front().Type);
            if (type == 1 && layer.PolygonIndexBuffer.Buffer && layer.PolygonVertexBuffer.Buffer) {
                const size_t level = Geo2DDetailIndex(layer.DetailLevels, pixelsPerUnit);
                // Without starts for this level there are no ranges per shape, so the level is
                // drawn whole.
                if (level >= layer.ShapeStarts.size()) {
                    const VUI_Geo2DDetailLevel detail =
                        Geo2DDetailFor(layer.DetailLevels, layer.PolygonIndexCount, pixelsPerUnit);
                    drawPolygons(layer, detail.First, detail.Count);
                    continue;
                }
                // Shapes whose boxes miss the view are left out.
                Geo2DVisibleRuns(layer.ShapeBoxes, layer.ShapeStarts[level], view, data.VisibleRuns);
                // If nothing is in view, nothing is bound either. Otherwise one binding serves all
                // the runs.
                if (!data.VisibleRuns.empty())
                    bindPolygons(layer);
                for (const VUI_Geo2DIndexRun& run : data.VisibleRuns)
                    drawIndexed(run.First, run.Count);
            } else if (type == 0 && layer.LineVertexBuffer.Buffer) {
                // The strips are used when their starts and levels correspond one to one to those
                // of the points. One level index is then valid for both.
                const bool strips = method == 0 && layer.LineIndexBuffer.Buffer &&
                                    layer.StripStarts.size() == layer.ShapeStarts.size() &&
                                    layer.StripLevels.size() == layer.LineDetailLevels.size();
                const size_t level = Geo2DDetailIndex(layer.LineDetailLevels, pixelsPerUnit);
                if (level >= layer.ShapeStarts.size()) {
                    const VUI_Geo2DDetailLevel detail =
                        Geo2DDetailFor(layer.LineDetailLevels, layer.LineVertexCount, pixelsPerUnit);
                    if (strips) {
                        // The strip levels carry the same tolerances in the same order, so this
                        // picks the same level as detail, expressed in indices.
                        const VUI_Geo2DDetailLevel indices =
                            Geo2DDetailFor(layer.StripLevels, layer.StripIndexCount, pixelsPerUnit);
                        drawStrips(layer, a, indices.First, indices.Count, detail.Count);
                    } else {
                        drawLines(layer, a, detail.First, detail.Count);
                    }
                    continue;
                }
                // The view widened by half the line and a pixel, at the
                // transform's smallest stretch: a shape just outside may
                // still reach into it.
                const float margin = (0.5f * std::max(1.0f, lineWidth(a.LineSize)) + 1.0f) / std::max(minPixelsPerUnit, 1e-30f);
                const glm::vec4 lineView(view.x - margin, view.y - margin, view.z + margin, view.w + margin);
                Geo2DVisibleRuns(layer.ShapeBoxes, layer.ShapeStarts[level], lineView, data.VisibleRuns);
                // The strips' runs are the same shapes': one for one.
                if (strips)
                    Geo2DVisibleRuns(layer.ShapeBoxes, layer.StripStarts[level], lineView, data.StripRuns);
                for (size_t r = 0; r < data.VisibleRuns.size(); ++r) {
                    const VUI_Geo2DIndexRun& run = data.VisibleRuns[r];
                    if (strips && r < data.StripRuns.size())
                        drawStrips(layer, a, data.StripRuns[r].First, data.StripRuns[r].Count, run.Count);
                    else
                        drawLines(layer, a, run.First, run.Count);
                }
            }
            continue;
        }
        if (!layer.PolygonVertexBuffer.Buffer || !layer.PolygonIndexBuffer.Buffer || !layer.LineVertexBuffer.Buffer ||
            layer.Primitives.empty())
            continue;
        // In a layer of mixed types the shapes are drawn one by one in their own order, so meshes
        // and lines overlap as given. This path uses full detail and leaves out no shapes.
        for (const Geo2DPrimitiveBounds& p : layer.Primitives) {
            if (p.Type == 1)
                drawPolygons(layer, p.First, p.Count);
            else if (p.Type == 0)
                drawLines(layer, a, p.First, p.Count);
        }
    }

    // Markers have an alpha of their own, so the last shape layer's opacity must not carry over to
    // them.
    opaque = false;
    for (size_t j = data.CoordLayers.size(); j-- > 0;) {
        const Geo2DCoordLayerData& layer = data.CoordLayers[j];
        // A coordinate layer without attributes is skipped, whereas a shape layer without them is
        // drawn with the defaults.
        if (!layer.PointBuffer.Buffer || j >= coordAttributes.size())
            continue;
        const Geo2DCoordAttributes& b = coordAttributes[j];
        if (b.DrawMode != 0 && b.DrawMode != 1)
            continue;
        push(Geo2DCoordPush(target.DisplaySize, b));
        bindVertices(0, layer.PointBuffer);
        bindPipeline(b.DrawMode == 0 ? VUI_GEO2D_COORD_BUBBLE : VUI_GEO2D_COORD_SPRITE);
        command(Geo2DCommand::Draw, layer.PointCount, 1, 0, 0);
    }
}

// Replays the list into the command buffer inside a pass that has already begun. The descriptor
// set is bound once for all draws, and the first set must exist.
void VUI_PipelineBase::RecordGeo2DCommands(VkCommandBuffer cb, const Geo2DCommandList& list, bool msaa)
{
    const VkPipelineLayout layout = PipelineLayoutGeo2D.get();
    const VkDescriptorSet set = DescriptorSet.Sets[0].get();
    VkGeo().vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
    const std::vector<VkOwner<VkPipeline>>& pipelines = msaa ? PipelinesMSAA : Pipelines;
    // PipelinesMSAA starts at FirstMSAAType, so that type is subtracted to get the index;
    // Pipelines is indexed by the type itself.
    const uint32_t firstType = msaa ? FirstMSAAType : 0;
    for (const Geo2DCommand& c : list.Commands) {
        switch (c.Op) {
        case Geo2DCommand::BindPipeline: {
            const VkPipeline pipeline = c.B != 0 ? OpaqueShapePipeline(static_cast<VUI_PIPELINE_TYPE>(c.A), msaa)
                                                 : pipelines[c.A - firstType].get();
            VkGeo().vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            break;
        }
        case Geo2DCommand::BindVertices: {
            const VkDeviceSize offset = 0;
            VkGeo().vkCmdBindVertexBuffers(cb, c.A, 1, &c.Buffer, &offset);
            break;
        }
        case Geo2DCommand::BindIndices:
            VkGeo().vkCmdBindIndexBuffer(cb, c.Buffer, 0, VK_INDEX_TYPE_UINT32);
            break;
        case Geo2DCommand::Push:
            VkGeo().vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(PushConstantsGeo2D),
                                       &list.Pushes[c.A]);
            break;
        case Geo2DCommand::LineWidth:
            VkGeo().vkCmdSetLineWidth(cb, c.Width);
            break;
        case Geo2DCommand::Draw:
            VkGeo().vkCmdDraw(cb, c.A, c.B, c.C, c.D);
            Geo2DVerticesDrawn += uint64_t(c.A) * c.B;
            ++Geo2DDrawCalls;
            break;
        case Geo2DCommand::DrawIndexed:
            VkGeo().vkCmdDrawIndexed(cb, c.A, c.B, c.C, c.D, static_cast<uint32_t>(c.E));
            // Strips add their points; other indexed draws add indices times instances, so a quad
            // of 6 indices with 4 instances counts as 24.
            Geo2DVerticesDrawn += c.Strips ? uint64_t(c.Points) : uint64_t(c.A) * c.B;
            ++Geo2DDrawCalls;
            break;
        }
    }
}

// Draws the map straight into the target's framebuffer: wait for the fence, clip the pane, choose
// the pass, bind the resources, build the list, record it and hand the command buffer to
// FinishDraw.
void VUI_PipelineBase::Geo2DDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors, float t,
                                 const std::vector<Geo2DShapeAttributes>& shapeAttributes,
                                 const std::vector<Geo2DCoordAttributes>& coordAttributes, const VUI_Geo2DStyle& chart,
                                 const VUI_Geo2DTarget& target)
{
    Geo2DData& data = Geo2DMap[paneId];
    const VkCommandBuffer cb = target.CommandBuffer;
    if (cb == VK_NULL_HANDLE || target.Fence == VK_NULL_HANDLE)
        return;
    // The frame's command buffer may still run the pane's flushed UI: it is
    // not begun again before the GPU is done with it, and whatever is drawn
    // or skipped, the frame gets it back idle.
    WaitForFence(target.Fence);
    // The render area stays inside the framebuffer.
    int64_t area[4];
    if (!Geo2DRenderArea(scissors, target.FramebufferSize, area) || !Ready())
        return;
    const int64_t x0 = area[0], y0 = area[1], x1 = area[2], y1 = area[3];

    // One anti-aliased shape layer switches the whole map to the multisampled pass.
    const bool aa = AnyAntiAliased(shapeAttributes);
    // Declared out here so that the framebuffer outlives the recording and the call to FinishDraw;
    // it is destroyed on return.
    VkOwner<VkFramebuffer> framebufferMSAA;
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = RenderPass.get();
    pass.framebuffer = target.Framebuffer;
    pass.renderArea = {{static_cast<int32_t>(x0), static_cast<int32_t>(y0)},
                       {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)}};
    VkClearColorValue clear{};
    if (aa) {
        SwapChainParameters swapChain;
        swapChain.Format = target.Format;
        swapChain.Extent = target.ImageExtent;
        CreateMSAAResources(swapChain);
        framebufferMSAA = Manager.CreateFramebuffer(
            {MSAAColorImage.View.get(), MSAADepthImage.View.get(), target.ImageView}, target.FramebufferSize,
            RenderPassMSAA.get());
        // This pass does not clear by itself. ClearMapSamples does it for the pane's area, after
        // the pass has begun.
        pass.renderPass = RenderPassMSAAUncleared.get();
        pass.framebuffer = framebufferMSAA.get();
        clear = Geo2DClearColor(chart);
    } else {
        ReleaseMSAAResources();
    }
    if (pass.framebuffer == VK_NULL_HANDLE)
        return;

    const ChartingData_UBO ubo = Geo2DUniforms(transform);
    // Descriptor writes may wait for other frames and change the shared set, so they are done
    // before the command buffer is begun and the set is bound in it.
    BindGeo2DResources(paneId, coordAttributes);
    BuildGeo2DCommands(data, ubo, area, t, shapeAttributes, coordAttributes, chart, target, ScratchCommands);

    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckGeo(VkGeo().vkBeginCommandBuffer(cb, &begin), "vk::CommandBuffer::begin");
    ++Draws;
    RecordUniforms(cb, ubo);
    VkGeo().vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
    // The viewport spans the whole framebuffer because positions are relative to the window. The
    // scissor alone keeps the drawing inside the pane.
    const VkViewport viewport{0.0f, 0.0f, float(target.FramebufferSize.width), float(target.FramebufferSize.height),
                              0.0f, 1.0f};
    VkGeo().vkCmdSetViewport(cb, 0, 1, &viewport);
    VkGeo().vkCmdSetScissor(cb, 0, 1, &pass.renderArea);
    if (aa)
        ClearMapSamples(cb, clear, pass.renderArea);
    RecordGeo2DCommands(cb, ScratchCommands, aa);
    VkGeo().vkCmdEndRenderPass(cb);
    VUI_FrameData frame;
    frame.CommandBuffer = cb;
    frame.Fence = target.Fence;
    frame.Signal = target.Signal;
    FinishDraw(frame);
}

// Draws the map into an image of its own that the UI can show, and keeps that image as long as
// nothing about it changes. It records into a command buffer that has already been begun, and
// leaves submission to the caller. False means that no image was provided, for example because no
// shape layer is anti-aliased.
bool VUI_PipelineBase::Geo2DDrawToImage(int paneId, const glm::mat4& transform, const ScissorsRect& scissors, float t,
                                        const std::vector<Geo2DShapeAttributes>& shapeAttributes,
                                        const std::vector<Geo2DCoordAttributes>& coordAttributes,
                                        const VUI_Geo2DStyle& chart, const VUI_Geo2DTarget& target, Geo2DImage& image)
{
    const VkCommandBuffer cb = target.CommandBuffer;
    if (cb == VK_NULL_HANDLE || !AnyAntiAliased(shapeAttributes) || !Ready() || !RenderPassToImage ||
        target.Format == VK_FORMAT_UNDEFINED)
        return false;
    int64_t area[4];
    if (!Geo2DRenderArea(scissors, target.FramebufferSize, area))
        return false;
    const int64_t x0 = area[0], y0 = area[1], x1 = area[2], y1 = area[3];
    Geo2DData& data = Geo2DMap[paneId];
    Geo2DImageData& cache = Geo2DImages[paneId];
    const VkExtent2D extent{static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};

    if (cache.Extent.width != extent.width || cache.Extent.height != extent.height || cache.Format != target.Format ||
        !cache.Framebuffer) {
        // Frames not yet done may still show the old image, drawn or kept.
        RecordedUnsettled = RecordedUnsettled || cache.Drawn;
        SettleRecorded();
        const VkSampleCountFlagBits samples = Manager.GetVulkanParameters().SampleCount;
        cache = Geo2DImageData();
        // The multisampled attachments are transient: their contents are needed within the pass
        // only, and what remains is the single-sampled image.
        cache.Color = Manager.CreateImage(extent.width, extent.height, target.Format,
                                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                                          kDeviceLocal, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1, samples);
        cache.Depth = Manager.CreateImage(extent.width, extent.height, VK_FORMAT_D16_UNORM,
                                          VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                              VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                                          kDeviceLocal, VK_IMAGE_ASPECT_DEPTH_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1, samples);
        // Sampled by the UI; copied out by the tests.
        const VkImageUsageFlags usage =
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        // The image is shared with the caller through image.Owner, so it stays alive for as long
        // as someone holds it, even after this cache has been replaced.
        cache.Image = std::make_shared<ch_Image>(Manager.CreateImage(extent.width, extent.height, target.Format, usage,
                                                                     kDeviceLocal, VK_IMAGE_ASPECT_COLOR_BIT, 2,
                                                                     VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT));
        cache.Image->Sampler =
            Manager.CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_FALSE);
        cache.Framebuffer = Manager.CreateFramebuffer(
            {cache.Color.View.get(), cache.Depth.View.get(), cache.Image->View.get()}, extent, RenderPassToImage.get());
        if (!cache.Framebuffer || !cache.Image->View || !cache.Image->Sampler) {
            // Drops the half-made record, so that the next call starts again from nothing. The
            // reference cache is dead after this, hence the immediate return.
            Geo2DImages.erase(paneId);
            return false;
        }
        // Noted last, once everything exists, since a matching size and format let later calls
        // skip the creation.
        cache.Extent = extent;
        cache.Format = target.Format;
    }

    const ChartingData_UBO ubo = Geo2DUniforms(transform);
    // The whole window's mapping, moved so that the pane's corner is the image's.
    const VkViewport viewport{-float(x0), -float(y0), float(target.FramebufferSize.width),
                              float(target.FramebufferSize.height), 0.0f, 1.0f};
    const VkClearColorValue clear = Geo2DClearColor(chart);
    BindGeo2DResources(paneId, coordAttributes);
    BuildGeo2DCommands(data, ubo, area, t, shapeAttributes, coordAttributes, chart, target, ScratchCommands);

    // Filled in before the comparison, so the caller gets the image and its place whether it is
    // redrawn or kept.
    image.Owner = cache.Image;
    image.X = static_cast<int32_t>(x0);
    image.Y = static_cast<int32_t>(y0);
    image.Width = extent.width;
    image.Height = extent.height;
    // The generation is read after the binding step, which raises it when new marker sheets were
    // loaded. It covers changes of content that leave the commands equal, while the rest covers
    // view, style and position.
    const bool same = cache.Drawn && cache.Generation == data.Generation && cache.Commands == ScratchCommands &&
                      std::memcmp(&cache.Uniforms, &ubo, sizeof ubo) == 0 &&
                      std::memcmp(&cache.Viewport, &viewport, sizeof viewport) == 0 &&
                      std::memcmp(&cache.Clear, &clear, sizeof clear) == 0;
    image.Redrawn = !same;
    ++Draws;
    // Nothing is recorded for a kept image; its pixels from the earlier draw are still valid.
    if (same) {
        ++Geo2DImagesKept;
        return true;
    }

    // The frame's commands run after chart draws submitted before they are,
    // which may write blocks of their own: the image's draw writes its own.
    HeldUniformsKnown = false;
    RecordUniforms(cb, ubo);
    // The colour samples are cleared by ClearMapSamples, the depth as the pass loads it.
    VkClearValue clears[2]{};
    // Depth starts at the far end, 1.0. The entry for the colour samples stays zero, as they are
    // cleared separately.
    clears[1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = RenderPassToImage.get();
    pass.framebuffer = cache.Framebuffer.get();
    // The image begins at the pane's corner, so the area starts at 0, 0 and not at the pane's
    // place in the window.
    pass.renderArea = {{0, 0}, extent};
    pass.clearValueCount = 2;
    pass.pClearValues = clears;
    VkGeo().vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
    VkGeo().vkCmdSetViewport(cb, 0, 1, &viewport);
    VkGeo().vkCmdSetScissor(cb, 0, 1, &pass.renderArea);
    ClearMapSamples(cb, clear, pass.renderArea);
    RecordGeo2DCommands(cb, ScratchCommands, true);
    VkGeo().vkCmdEndRenderPass(cb);
    // Uploads and descriptor writes made from now on must wait, because the recorded commands
    // still refer to the present buffers and set.
    RecordedUnsettled = true;
    // The recorded write takes effect when the frame runs, which may be after other draws. What
    // the buffer holds by then is unknown, so the next draw has to write its own values.
    HeldUniformsKnown = false;
    ++Geo2DImageDraws;

    // Swapping keeps the list for the next comparison without copying it. The scratch list
    // receives the old commands, which BuildGeo2DCommands clears before use.
    std::swap(cache.Commands, ScratchCommands);
    cache.Uniforms = ubo;
    cache.Viewport = viewport;
    cache.Clear = clear;
    cache.Generation = data.Generation;
    cache.Drawn = true;
    return true;
}

} // namespace AppCore
