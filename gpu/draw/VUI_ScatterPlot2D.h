// What the chart renderer keeps and draws for a two-dimensional scatter
// chart: the per-series input of an upload, the chart's style as the drawer
// hands it over each frame, and the per-chart record with its six
// persistently mapped vertex buffers (points, label glyphs, line quads, fills,
// trend lines, equation glyphs). All positions are in the chart's data space.
#pragma once

#include "gpu/device/ch_VulkanTools.h"
#include "gpu/draw/MarkerCells.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace AppCore {

// One series of an upload. The x and y values stay the layout's; they must
// not change between the upload and the draw of the same frame.
struct VUI_Series2DData {
    const std::vector<double>* XValues = nullptr;
    const std::vector<double>* YValues = nullptr;
    double MinY = 0.0;
    double MaxY = 0.0;
    uint32_t ClippedLength = 0;
    // Glyph quads (x, y, u, v; six vertices a glyph), point after point,
    // primary text before secondary text.
    std::vector<float> LabelVerts;
    std::vector<uint32_t> PrimaryGlyphCounts;
    std::vector<uint32_t> SecondaryGlyphCounts;
    uint32_t PrimaryGlyphTotal = 0;
    uint32_t SecondaryGlyphTotal = 0;
    // Two ends; both (0, 0) for no trend line.
    std::vector<glm::vec2> TrendLine;
    // Glyph quads of the equation text; the last 24 vertices frame it.
    std::vector<float> EquationVerts;
};

// One upload: which buffers to rebuild.
struct VUI_Plot2DData {
    float LabelOffset = 0.0f;
    double FillBaseY = 0.0;
    const glm::mat4* Transform = nullptr;
    int32_t AnimationLength = 0;
    bool VertexChanged = false;
    bool LabelsChanged = false;
    bool WidelinesChanged = false;
    bool FillChanged = false;
    bool TrendLinesChanged = false;
    bool EquationsChanged = false;
};

// How one series is drawn; colours are 0xRRGGBB.
struct VUI_Series2DStyle {
    int32_t MarkerShape = 0;
    float MarkerSize = 0.0f;
    int32_t MarkerColor = 0;
    float MarkerAlpha = 1.0f;
    bool HasLine = false;
    int32_t LineColor = 0;
    float LineSize = 1.0f;
    float LineAlpha = 1.0f;
    int32_t FillType = 0;
    int32_t FillColor = 0xFFFFFF;
    float FillAlpha = 1.0f;
    int32_t TrendColor = 0;
    float TrendSize = 1.0f;
    float TrendAlpha = 1.0f;
    int32_t EquationColor = 0;
    float EquationAlpha = 1.0f;
};

// The chart's style: each series' and the data-label text colours.
struct VUI_Plot2DStyle {
    std::vector<VUI_Series2DStyle> Series;
    int32_t PrimaryColor = 0;
    int32_t SecondaryColor = 0;
};

// Where and how a draw goes: the frame, its framebuffer, and the UI state
// the renderer cannot read itself.
struct VUI_Plot2DTarget {
    VkCommandBuffer CommandBuffer = VK_NULL_HANDLE;
    VkFence Fence = VK_NULL_HANDLE;
    VkSemaphore Signal = VK_NULL_HANDLE;
    VkFramebuffer Framebuffer = VK_NULL_HANDLE;
    // Framebuffer size in pixels.
    VkExtent2D Extent{0, 0};
    // The UI's display size (window units) and the application's zoom.
    glm::vec2 DisplaySize{0.0f, 0.0f};
    float DisplayZoom = 1.0f;
    // The mouse in window units.
    glm::vec2 Mouse{-1.0e9f, -1.0e9f};
};

// One persistently mapped host-visible vertex buffer; it never shrinks.
struct VUI_MappedBuffer {
    ch_Buffer Buffer;
    void* Mapped = nullptr;
    void Release()
    {
        Buffer.Reset();
        Mapped = nullptr;
    }
};

class VkPipelineBase;

// A buffer of at least `bytes`, reused when large enough, else made and
// mapped whole (name and paneId label it); zero bytes releases it. `made`
// counts the buffers made.
void ProvideScatterBuffer(VkPipelineBase& manager, VUI_MappedBuffer& slot, uint64_t bytes, const char* name, int paneId,
                          uint32_t& made);
// Makes what was written through the mapping visible to the device.
void FlushScatterBuffer(VkPipelineBase& manager, const VUI_MappedBuffer& slot);

// The markers drawn of a dense series: one a plot cell of the marker's size
// (MarkerCells), among the points shown that land in the drawn area, written
// to a buffer of their own. Which points they are depends on the view: they
// are kept while it stays, and a view whose only change is more points shown
// (the reveal) takes the new points on.
struct VUI_ThinnedMarkers {
    bool Valid = false;
    glm::mat4 Transform{0.0f};
    int32_t Area[4] = {0, 0, 0, 0}; // the scissor rectangle, in pixels
    glm::vec2 PixelsPerUnit{0.0f, 0.0f};
    float Size = 0.0f;
    uint32_t Looked = 0; // the points looked at, from the series' first
    uint32_t Kept = 0;
    std::optional<MarkerCells> Cells;
    VUI_MappedBuffer Buffer;
};

// The renderer's record of one chart.
struct VUI_ChartScatterPlot2DData {
    float Scale = 0.0f;
    int32_t AnimationLength = 0;
    VUI_Plot2DStyle Style;
    std::vector<uint32_t> VertexCounts;
    std::vector<uint32_t> ClippedLengths;
    std::vector<uint32_t> VertexOffsets;
    std::vector<uint32_t> FillOffsets;
    std::vector<uint32_t> LabelOffsets;
    std::vector<uint32_t> WidelineOffsets;
    std::vector<uint32_t> TrendLineOffsets;
    std::vector<uint32_t> EquationTextOffsets;
    std::vector<bool> HasTrendLine;
    std::vector<double> MinY;
    std::vector<double> MaxY;
    std::vector<std::vector<uint32_t>> PrimaryGlyphCounts;
    std::vector<std::vector<uint32_t>> SecondaryGlyphCounts;
    std::vector<uint32_t> PrimaryGlyphTotals;
    std::vector<uint32_t> SecondaryGlyphTotals;
    std::vector<uint32_t> EquationVertexCounts;
    std::vector<glm::vec4> EquationBounds;
    VUI_MappedBuffer VertexBuffer;
    VUI_MappedBuffer LabelBuffer;
    VUI_MappedBuffer WidelineBuffer;
    VUI_MappedBuffer FillBuffer;
    VUI_MappedBuffer TrendLineBuffer;
    VUI_MappedBuffer EquationTextBuffer;
    // Buffers made for this record so far (a reused buffer is not counted).
    uint32_t BuffersMade = 0;
    std::vector<VUI_ThinnedMarkers> Thinned;
    // The markers the last draw drew, all series together.
    uint64_t MarkersDrawn = 0;
};

} // namespace AppCore
