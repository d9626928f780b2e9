// The chart renderer's map records: what one map keeps on the GPU (its shape
// and coordinate layers, marker sheets), the shared instanced line meshes,
// the geometry a shape layer becomes before upload, and the push blocks of
// a map draw. The operations are members of VUI_PipelineBase (VUI_Geo2D.cpp).
#pragma once

#include "gpu/draw/VUI_Geo2DRecords.h"
#include "gpu/device/ch_VulkanTools.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AppCore {

class VkPipelineBase;

// The draw range of one shape of a mixed layer: first index (mesh) or first
// line vertex (line set), and how many.
struct VUI_Geo2DPrimitiveBounds {
    int32_t Type = 0;
    uint32_t First = 0;
    uint32_t Count = 0;
    bool operator==(const VUI_Geo2DPrimitiveBounds&) const = default;
};

// One level of detail of a mesh layer: the largest distance (data units) its
// triangles leave the outlines by, and its range of the index buffer.
struct VUI_Geo2DDetailLevel {
    float Tolerance = 0.0f;
    uint32_t First = 0;
    uint32_t Count = 0;
    bool operator==(const VUI_Geo2DDetailLevel&) const = default;
};

// The largest error a level of detail may show, in framebuffer pixels. Half
// a pixel: a coast moves by less than that, so only texels the coast itself
// crosses may change, while a CPU rasteriser, which pays for every
// primitive, gets a quarter fewer than at a quarter pixel.
constexpr float kGeo2DDetailPixels = 0.5f;

// Which index range a mesh layer draws at pixelsPerUnit framebuffer pixels
// per data unit: the coarsest level whose error stays within
// kGeo2DDetailPixels (k + 1 for levels[k]), else the full mesh (0).
size_t Geo2DDetailIndex(const std::vector<VUI_Geo2DDetailLevel>& levels, float pixelsPerUnit);
// That range: the level, or the full mesh as first 0 and fullCount indices.
VUI_Geo2DDetailLevel Geo2DDetailFor(const std::vector<VUI_Geo2DDetailLevel>& levels, uint32_t fullCount,
                                    float pixelsPerUnit);

// A run of indices one draw covers.
struct VUI_Geo2DIndexRun {
    uint32_t First = 0;
    uint32_t Count = 0;
    bool operator==(const VUI_Geo2DIndexRun&) const = default;
};

// The index runs of the shapes whose boxes (min x, min y, max x, max y) meet
// view, consecutive shapes joined into one run: shape s's indices begin at
// starts[s], and the last entry of starts is where the last shape's end.
void Geo2DVisibleRuns(const std::vector<glm::vec4>& boxes, const std::vector<uint32_t>& starts, const glm::vec4& view,
                      std::vector<VUI_Geo2DIndexRun>& runs);

struct VUI_Geo2DShapeLayerData {
    int32_t Kind = 0;
    int32_t FirstType = 0;
    ch_StagingBuffer PolygonVertexStaging;
    ch_StagingBuffer PolygonIndexStaging;
    ch_StagingBuffer LineVertexStaging;
    ch_Buffer PolygonVertexBuffer;
    ch_Buffer PolygonIndexBuffer;
    ch_Buffer LineVertexBuffer;
    uint32_t LineVertexCount = 0;
    // Layers of line sets alone: the vertices of each level of detail, after
    // the full ones in the line buffer.
    std::vector<VUI_Geo2DDetailLevel> LineDetailLevels;
    // The full meshes' indices; the levels of detail follow them in the buffer.
    uint32_t PolygonIndexCount = 0;
    std::vector<VUI_Geo2DDetailLevel> DetailLevels;
    // Layers of meshes alone: each shape's box, and where its indices start
    // in the full meshes (entry 0) and in each level (entry k + 1); layers
    // of line sets alone: where its line vertices start in the full strips
    // and in each level.
    std::vector<glm::vec4> ShapeBoxes;
    std::vector<std::vector<uint32_t>> ShapeStarts;
    // Line strips of a layer of line sets alone (method 0): the strips'
    // indices, and the full strips, the levels and the shapes' starts in them.
    ch_StagingBuffer LineIndexStaging;
    ch_Buffer LineIndexBuffer;
    uint32_t StripIndexCount = 0;
    std::vector<VUI_Geo2DDetailLevel> StripLevels;
    std::vector<std::vector<uint32_t>> StripStarts;
    ch_StagingBuffer AuxStaging;
    ch_Buffer AuxBuffer;
    uint32_t AuxRowLength = 0;
    uint32_t AuxRowCount = 0;
    std::vector<VUI_Geo2DPrimitiveBounds> Primitives;
    bool SingleType = false;
};

struct VUI_Geo2DCoordLayerData {
    ch_StagingBuffer PointStaging;
    ch_Buffer PointBuffer;
    uint32_t PointCount = 0;
};

// One map's GPU data, keyed by the map's id.
struct VUI_Geo2DData {
    float Scale = 0.0f;
    // The runs a draw of one layer makes, kept so that frames allocate nothing.
    std::vector<VUI_Geo2DIndexRun> VisibleRuns;
    // The same runs in a layer's strip indices.
    std::vector<VUI_Geo2DIndexRun> StripRuns;
    std::vector<VUI_Geo2DShapeLayerData> ShapeLayers;
    std::vector<VUI_Geo2DCoordLayerData> CoordLayers;
    bool MarkersUploaded = false;
    std::vector<ch_Image> MarkerImages;
    std::vector<std::string> MarkerSheets;
    // Counts the changes of what the map's buffers and sheets hold.
    uint64_t Generation = 0;
};

// A small mesh every map draws instanced: the segment quad and the joint fan.
struct VUI_InstanceData {
    ch_StagingBuffer VertexStaging;
    ch_StagingBuffer IndexStaging;
    ch_Buffer VertexBuffer;
    ch_Buffer IndexBuffer;
    uint32_t VertexCount = 0;
    uint32_t IndexCount = 0;

    // Fills the staging buffers (made when missing or too small) and sets
    // the counts; no vertices does nothing, no indices keeps IndexCount.
    // The caller copies the staging buffers to the device.
    void Create(const VkPipelineBase& device, const std::vector<glm::vec2>& vertices,
                const std::vector<uint32_t>& indices);
    // Releases the four buffers; the counts stay.
    void Reset();
};

// One vertex of a wide line built on the host (line method 2): the point
// and the unnormalised normal it is pushed along.
struct VUI_Geo2DLineRectVertex {
    glm::vec3 Point{0.0f};
    glm::vec2 Normal{0.0f};
};

// What a shape layer becomes before upload, under one line method.
struct VUI_Geo2DLayerGeometry {
    std::vector<glm::vec3> PolygonVertices;
    // Rebased so one indexed draw covers every mesh of the layer: the full
    // meshes (FullIndexCount), then each level of detail.
    std::vector<uint32_t> PolygonIndices;
    uint32_t FullIndexCount = 0;
    // Only for layers of meshes alone whose model has levels of detail.
    std::vector<VUI_Geo2DDetailLevel> DetailLevels;
    // Only for layers of meshes alone: each shape's box (min x, min y, max x,
    // max y of its vertices), and where its indices start in the full meshes
    // (entry 0) and in each level (entry k + 1), one more closing the last
    // shape. For layers of line sets alone the same, with where its line
    // vertices start in the full strips and in each level.
    std::vector<glm::vec4> ShapeBoxes;
    std::vector<std::vector<uint32_t>> ShapeStarts;
    // Methods 0 and 1: the points, the first of each polyline marked
    // +0.5 and the last -2.0.
    std::vector<glm::vec3> LinePoints;
    // Method 2: six vertices per segment.
    std::vector<VUI_Geo2DLineRectVertex> LineRects;
    // Of either: the full strips' FullLineVertices first, then those of each
    // of LineDetailLevels (layers of line sets alone).
    uint32_t FullLineVertices = 0;
    std::vector<VUI_Geo2DDetailLevel> LineDetailLevels;
    // Method 0, layers of line sets alone: LinePoints as indexed strips that
    // restart after each polyline's last point, so no join between two
    // polylines is handed to the rasteriser. The full strips (FullStripIndices),
    // the levels and ShapeStarts as ranges of these indices.
    std::vector<uint32_t> StripIndices;
    uint32_t FullStripIndices = 0;
    std::vector<VUI_Geo2DDetailLevel> StripLevels;
    std::vector<std::vector<uint32_t>> StripStarts;
    // Only for source kinds 1 and 2.
    std::vector<VUI_Geo2DPrimitiveBounds> Primitives;
    bool SingleType = true;
    uint32_t LineVertexCount() const
    {
        return FullLineVertices;
    }
    uint64_t LineBytes() const
    {
        return LinePoints.size() * sizeof(glm::vec3) + LineRects.size() * sizeof(VUI_Geo2DLineRectVertex);
    }
};
VUI_Geo2DLayerGeometry Geo2DBuildLayerGeometry(const Geo2DModel& model, int32_t lineMethod);

// The index of a strip break: the strip ends at the point before it.
constexpr uint32_t kGeo2DStripRestart = 0xFFFFFFFFu;

// The segment quad and the 34-point joint fan of instanced lines.
std::vector<glm::vec2> Geo2DLineInstanceCorners();
std::vector<uint32_t> Geo2DLineInstanceIndices();
std::vector<glm::vec2> Geo2DJointInstanceFan();

// The first value of the time step t (0 to 1) picks: trunc(rows x t) rows
// in, the last row for t = 1.
int32_t Geo2DRowOffset(uint32_t rowCount, uint32_t rowLength, float t);

// 0xRRGGBB as r, g, b from 0 to 1.
glm::vec3 Geo2DUnpackColor(int32_t color);

// The chart-wide values a map draw reads: the theme's first four colours and
// the background the anti-aliased pass clears to.
struct VUI_Geo2DStyle {
    int32_t ThemeColors[4] = {0, 0, 0, 0};
    bool HasBkgdFill = false;
    int32_t BkgdColor = 0xFFFFFF;
    float BkgdAlpha = 1.0f;
};

// The frame a map is drawn into, as the drawer finds it.
struct VUI_Geo2DTarget {
    VkCommandBuffer CommandBuffer = VK_NULL_HANDLE;
    VkFence Fence = VK_NULL_HANDLE;
    VkSemaphore Signal = VK_NULL_HANDLE;
    // The frame's framebuffer of the single-sample pass, and the image view
    // the multisampled pass resolves into.
    VkFramebuffer Framebuffer = VK_NULL_HANDLE;
    VkImageView ImageView = VK_NULL_HANDLE;
    VkFormat Format = VK_FORMAT_UNDEFINED;
    // Framebuffer size in pixels; the multisampled images follow the image extent.
    VkExtent2D FramebufferSize{0, 0};
    VkExtent2D ImageExtent{0, 0};
    // The UI's display size in UI units, and the application's zoom.
    glm::vec2 DisplaySize{0.0f};
    float DisplayZoom = 1.0f;
};

// Decodes an image file to RGBA pixels; false leaves the caller a white texel.
using VUI_ImageFileReader =
    std::function<bool(const std::string& path, std::vector<unsigned char>& rgba, uint32_t& width, uint32_t& height)>;

} // namespace AppCore
