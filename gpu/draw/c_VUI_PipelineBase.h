// The GPU chart renderer (scatter plots and maps): the resources every chart
// draw shares — a uniform block, one descriptor set, a single-sample and a
// multisampled render pass, the pipeline layouts, the 17 + 7 pipelines and the
// resident textures — drawn into the frame the pane renderer is drawing.
#pragma once

#include "gpu/draw/VUI_Geo2D.h"
#include "gpu/device/c_VkPipelineBase.h"
#include "gpu/device/ch_DescriptorSet.h"
#include "gpu/device/ch_VulkanTools.h"
#include "gpu/draw/VUI_ScatterPlot2D.h"
#include "gpu/draw/VUI_ScatterPlot3D.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ImRect;

namespace AppCore {

// The frame a chart draw records into, as the pane renderer hands it over.
struct VUI_FrameData {
    VkCommandBuffer CommandBuffer = VK_NULL_HANDLE;
    VkFence Fence = VK_NULL_HANDLE;
    // What an empty submission signals: the armed snapshot's semaphore, else
    // the frame's ready-to-present one; null when the frame has neither.
    VkSemaphore Signal = VK_NULL_HANDLE;
};

// An RGBA image decoded by the caller; the pixels stay the caller's.
struct VUI_ImageData {
    const unsigned char* Pixels = nullptr;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint64_t Bytes = 0;
};

// An image another renderer of the same device uploaded and keeps for
// longer than this one: bound as it is, no copy of its own.
struct VUI_SharedImage {
    VkImageView View = VK_NULL_HANDLE;
    VkSampler Sampler = VK_NULL_HANDLE;
};

class VUI_PipelineBase {
public:
    // How map shape layers draw their outlines: 0, 1 or 2.
    static inline int32_t Geo2DLineRenderingMethod = 2;

    // The start-up choice: the user's "LineMode" when it is 0, 1 or 2;
    // otherwise (-1 is automatic) 1 with GPU compute and 0 without.
    static int32_t ChooseLineRenderingMethod(int32_t lineMode, bool gpuCompute)
    {
        if (lineMode >= 0 && lineMode <= 2)
            return lineMode;
        return gpuCompute ? 1 : 0;
    }

    enum VUI_PIPELINE_TYPE : int32_t {
        VUI_POINT_2D,
        VUI_POINT_3D,
        VUI_LINE_2D,
        VUI_LINE_3D,
        VUI_LINE_LIST_3D,
        VUI_LINE_RECT_2D,
        VUI_LINE_RECT_3D,
        VUI_FILL_RECT_2D,
        VUI_FILL_RECT_3D,
        VUI_LABEL_2D,
        VUI_GEO2D_POLYGON,
        VUI_GEO2D_LINE,
        VUI_GEO2D_LINE_RECT,
        VUI_GEO2D_LINE_INST,
        VUI_GEO2D_JOINT_INST,
        VUI_GEO2D_COORD_SPRITE,
        VUI_GEO2D_COORD_BUBBLE,
    };
    static constexpr uint32_t PipelineCount = 17;
    // The map types, VUI_GEO2D_POLYGON on, have a multisampled twin.
    static constexpr uint32_t FirstMSAAType = VUI_GEO2D_POLYGON;
    static constexpr uint32_t MSAAPipelineCount = PipelineCount - FirstMSAAType;
    // The shape types, VUI_GEO2D_POLYGON to VUI_GEO2D_JOINT_INST, also have
    // twins without blending for layers that are opaque.
    static constexpr uint32_t OpaqueShapeTypeCount = VUI_GEO2D_COORD_SPRITE - FirstMSAAType;

    // Uniform block at set 0, binding 0 (vertex stage).
    struct ChartingData_UBO {
        glm::mat4 Transform{1.0f};
        glm::mat4 InverseTransform{1.0f};
        glm::vec2 ViewportSize{0.0f};
    };

    // Push block of the 2-D scatter pipelines.
    struct PushConstants2D {
        glm::vec2 ScreenScale{0.0f};
        glm::vec2 ScreenOffset{-1.0f, -1.0f};
        glm::vec4 Color{0.0f};
        float Size = 0.0f;
        int32_t Shape = 0;
        glm::vec2 FillRange{0.0f};
        float ClipPosition = -1.0f;
    };

    // Push block of the 3-D scatter pipelines.
    struct PushConstants3D {
        glm::vec4 Color{0.0f};
        float Size = 0.0f;
        int32_t Shape = 0;
    };

    // Push block of the map pipelines: the screen mapping, then 72 bytes whose
    // meaning depends on the layer drawn (colours, sprite rectangle, sizes),
    // the row offset and layer index of a shape layer's values, and whether
    // that layer has values in binding 3 (the shaders read them only then).
    struct PushConstantsGeo2D {
        glm::vec2 ScreenScale{0.0f};
        glm::vec2 ScreenOffset{-1.0f, -1.0f};
        float Parameters[18] = {};
        int32_t RowOffset = 0;
        int32_t LayerIndex = 0;
        int32_t HasValues = 0;
    };

    // A scissor rectangle in window pixels.
    struct ScissorsRect {
        int32_t X = 0, Y = 0, Width = 0, Height = 0;
        // From a rectangle in UI units and the UI scale (UI units per pixel);
        // each value is truncated on its own and nothing is clamped.
        void Set(const ImRect& rect, glm::vec2 scale);
    };

    // Descriptor counts of the map bindings for a device: layer buffers
    // (binding 3) and marker sheets (binding 4).
    struct DescriptorCounts {
        uint32_t LayerBuffers = 0;
        uint32_t MarkerSheets = 0;
    };
    static DescriptorCounts DescriptorCountsFor(const VkPhysicalDeviceLimits& limits);

    // How a pipeline of a topology rasterizes lines: the line-state record
    // (rectangular or smooth lines of the line-rasterization extension) for
    // line strips, and a dynamic width for every line topology; Bresenham
    // lines alone give neither.
    struct LineRasterization {
        bool LineState = false;
        VkLineRasterizationModeEXT Mode = VK_LINE_RASTERIZATION_MODE_DEFAULT_EXT;
        bool DynamicWidth = false;
    };
    // smoothed says whether the pipeline's lines want their edges smoothed
    // by the line rasteriser. A multisampled pipeline smooths them by its
    // samples and a map drawn without anti-aliasing wants hard edges: both
    // draw rectangular lines where the device can, which covers the same
    // pixels as the smooth line's full ones and costs a CPU rasteriser far
    // less.
    static LineRasterization LineRasterizationFor(bool rectangularLines, bool smoothLines, VkPrimitiveTopology topology,
                                                  bool smoothed = true);

    // The three generated 64 x 64 single-channel shapes (disc, square,
    // triangle), one after the other: 12,288 bytes.
    static std::vector<uint8_t> MakeShapeTexels();

    explicit VUI_PipelineBase(VkPipelineBase& manager);
    virtual ~VUI_PipelineBase();
    VUI_PipelineBase(const VUI_PipelineBase&) = delete;
    VUI_PipelineBase& operator=(const VUI_PipelineBase&) = delete;

    // Makes every shared resource; nothing without a Vulkan device. `frames`
    // is the pane renderer's frame count (unused here); shaders are read from
    // resourceRoot + "Shaders/VUI"; the white circle and the UI font atlas come
    // decoded from the layer above.
    void Init(unsigned long frames, const std::string& resourceRoot, const VUI_ImageData& whiteCircle,
              const VUI_ImageData& fontAtlas);
    // The same with the UI font atlas bound from the pane renderer's image,
    // which outlives this renderer: the atlas is 64 MiB on the device.
    void Init(unsigned long frames, const std::string& resourceRoot, const VUI_ImageData& whiteCircle,
              const VUI_SharedImage& fontAtlas);
    // True when every pipeline of the table exists (the opaque twins are made
    // as they are needed); GPU-drawn charts show their placeholder otherwise.
    bool Ready() const;
    bool HasPipeline(VUI_PIPELINE_TYPE type, bool msaa) const;

    void LoadResidentTextures(const VUI_ImageData& whiteCircle, const VUI_ImageData& fontAtlas);
    void LoadResidentTextures(const VUI_ImageData& whiteCircle, const VUI_SharedImage& fontAtlas);
    // The three shapes, the white circle and the blank texel.
    void LoadShapeTextures(const VUI_ImageData& whiteCircle);
    // Everything after the resident textures: uniform buffer, descriptor
    // set, render passes, layouts and pipelines.
    void CreateDeviceObjects(const std::string& resourceRoot);
    void CreateUniformBuffer();
    // Copies the block into the uniform buffer through the graphics queue and
    // waits; the block the buffer holds already writes nothing.
    void UpdateUniformBuffer(const ChartingData_UBO& data);
    void CreateDescriptorSet();
    void CreateRenderPasses();
    VkOwner<VkPipelineLayout> CreatePipelineLayout(uint32_t pushConstantSize);
    void CreatePipelineLayouts();
    // Empty when a shader of the type cannot be read or made (the path is
    // added to MissingShaders). An opaque pipeline writes its colour without
    // blending.
    VkOwner<VkPipeline> CreateGraphicsPipeline(VUI_PIPELINE_TYPE type, bool msaa, bool opaque = false);
    void CreateGraphicsPipelines();

    // Makes the multisampled images for the swap chain's extent unless they exist for it.
    void CreateMSAAResources(const SwapChainParameters& swapChain);
    void ReleaseMSAAResources();

    // Submits one recorded command buffer with the frame's fence; a null
    // command buffer submits an empty batch that only signals frame.Signal.
    void SubmitCommandBuffer(const VUI_FrameData& frame, VkCommandBuffer commandBuffer);
    // The frame protocol of every chart draw: end the command buffer, wait for
    // and reset the fence, submit, and wait again until the GPU is done.
    void FinishDraw(const VUI_FrameData& frame);
    void WaitForFence(VkFence fence) const;

    VkPipelineBase& Manager;
    // What the renderer wrote for the device since it began: each vertex or
    // index buffer filled, staged copy, uniform block and texture is one
    // upload. A frame whose charts and maps did not change adds nothing.
    uint64_t Uploads = 0;
    uint64_t UploadedBytes = 0;
    // Chart and map draws recorded, a map image kept as it was included.
    uint64_t Draws = 0;
    std::vector<ch_Image> ResidentTextures;
    // Width and height of each resident texture.
    std::vector<VkExtent2D> ResidentTextureSizes;
    // The font atlas uploaded by this renderer (empty when it is shared);
    // FontAtlas is what the charts' text binds, this image or the shared one.
    ch_Image FontTexture;
    VUI_SharedImage FontAtlas;
    // One white RGBA texel for marker slots that hold no sheet.
    ch_Image BlankTexture;
    ch_Image MSAAColorImage;
    ch_Image MSAADepthImage;
    VkExtent2D MSAAExtent{0, 0};
    // How often the multisampled images were made.
    uint32_t MSAAImagesMade = 0;
    uint32_t MarkerTextureSlots = 100;
    uint32_t LayerBufferSlots = 100;
    // The map bindings are partially bound (descriptor indexing). Either way
    // every element holds BlankBuffer or BlankTexture until a map writes its own.
    bool PartiallyBound = false;
    VkImageLayout ColorInitialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageLayout ColorFinalLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    ch_DescriptorSet DescriptorSet;
    ch_Buffer UniformBuffer;
    // A small storage buffer for layer slots that hold no layer.
    ch_Buffer BlankBuffer;
    VkOwner<VkRenderPass> RenderPass;
    VkOwner<VkRenderPass> RenderPassMSAA;
    // RenderPassMSAA with its samples left as they are at the start: a map
    // clears them by a clear command in the pass, which lavapipe fills once
    // on its queue thread, for about a quarter less processor than the
    // rasteriser threads take to clear them tile by tile as the pass loads
    // them. Compatible with RenderPassMSAA, so it draws with PipelinesMSAA.
    VkOwner<VkRenderPass> RenderPassMSAAUncleared;
    // The multisampled pass resolving into a map's own image, which it
    // leaves ready for the UI to sample; it too leaves the samples to the
    // map's clear command.
    VkOwner<VkRenderPass> RenderPassToImage;
    std::vector<VkOwner<VkPipeline>> Pipelines;
    std::vector<VkOwner<VkPipeline>> PipelinesMSAA;
    // The shape types without blending, for RenderPass and RenderPassMSAA,
    // index = type - FirstMSAAType: a layer of alpha 1 looks the same through
    // them, and a CPU rasteriser writes its samples faster than it blends them.
    // Each is made by the first draw that binds it and kept until the table is
    // made again: a CPU device keeps every pipeline's compiled code in host
    // memory, and a window without opaque map layers needs none of them.
    std::vector<VkOwner<VkPipeline>> OpaqueShapePipelines;
    std::vector<VkOwner<VkPipeline>> OpaqueShapePipelinesMSAA;
    // Graphics pipelines this renderer has made, the table's and the twins'.
    uint32_t PipelinesMade = 0;
    VkOwner<VkPipelineLayout> PipelineLayout2D;
    VkOwner<VkPipelineLayout> PipelineLayout3D;
    VkOwner<VkPipelineLayout> PipelineLayoutGeo2D;

    // ---- Two-dimensional scatter charts, one record per chart key ----
    using Series2DData = VUI_Series2DData;
    using Plot2DData = VUI_Plot2DData;
    using ChartScatterPlot2DData = VUI_ChartScatterPlot2DData;
    // Takes the chart's zoom and style for the draws that follow.
    void ScatterPlot2DInit(const VUI_Plot2DStyle& style, float scale, int paneId);
    // Rebuilds the buffers the flags of plot select; without flags only the counts.
    void ScatterPlot2DUpload(int paneId, const Plot2DData& plot, const std::vector<Series2DData>& series);
    void ScatterPlot2DUpdateClippedLengths(int paneId, const std::vector<Series2DData>& series);
    // Records, submits and waits for one chart's draw in RenderPass.
    void ScatterPlot2DDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors, float progress,
                           const VUI_Plot2DTarget& target);
    void DestroyScatterPlot2DData(int paneId);
    std::unordered_map<int, ChartScatterPlot2DData> ScatterPlot2DMap;

    // ---- Three-dimensional scatter charts, one record per pane id ----
    using ChartScatterPlot3DData = VUI_ChartScatterPlot3DData;
    void ScatterPlot3DInit(const VUI_Plot2DStyle& style, float scale, int paneId);
    // Rewrites the pane's points from counts[i] values of xs[i], ys[i] and
    // zs[i]; line quads of every series when anyLine, fills down to fillBaseY
    // when anyFill. No points releases the point buffer. A nonzero version
    // names the values: the same version with the same counts and options
    // as the last upload writes nothing, the buffers hold them already.
    void ScatterPlot3DUpload(int paneId, const std::vector<const double*>& xs, const std::vector<const double*>& ys,
                             const std::vector<const double*>& zs, const std::vector<uint64_t>& counts,
                             const std::vector<double>& minY, const std::vector<double>& maxY, bool anyLine,
                             bool anyFill, double fillBaseY, uint64_t version = 0);
    // Records, submits and waits for the series of the pane in viewport.
    void ScatterPlot3DDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors,
                           const VkRect2D& viewport, const VUI_Plot2DTarget& target);
    // Writes the axis end points (a line list) into the pane's axis buffer;
    // the same points as last time write nothing.
    void ScatterPlotAxesAsLinesUpload(int paneId, const std::vector<glm::vec3>& points);
    void ScatterPlotAxesAsLinesDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors,
                                    const VkRect2D& viewport, const VUI_Plot2DTarget& target);
    std::unordered_map<int, ChartScatterPlot3DData> ScatterPlot3DMap;
    // The uniform block, the begun pass, descriptor set, viewport and scissor
    // of a 3-D draw; its end, submission and wait.
    VkCommandBuffer BeginScatter3DPass(const glm::mat4& transform, const ScissorsRect& scissors,
                                       const VkRect2D& viewport, const VUI_Plot2DTarget& target);
    void EndScatter3DPass(VkCommandBuffer commandBuffer, const VUI_Plot2DTarget& target);
    // ---- Maps, one record per map id (VUI_Geo2D.cpp) ----
    using Geo2DData = VUI_Geo2DData;
    using Geo2DShapeLayerData = VUI_Geo2DShapeLayerData;
    using Geo2DCoordLayerData = VUI_Geo2DCoordLayerData;
    using Geo2DPrimitiveBounds = VUI_Geo2DPrimitiveBounds;
    using VUIInstanceData = VUI_InstanceData;
    void Geo2DInit(float scale, int paneId);
    // False, changing nothing, for an index outside the record's layers.
    bool Geo2DUploadShapeLayer(int paneId, int layerIndex, const Geo2DModel& model);
    void Geo2DUploadAllShapeLayers(int paneId, const std::vector<Geo2DModel>& models);
    // False for an index outside the layers, and after releasing the layer
    // when the set is hidden or has no points.
    bool Geo2DUploadCoordLayer(int paneId, int layerIndex, const Geo2DCoordSet& set);
    void Geo2DUploadAllCoordLayers(int paneId, const std::vector<Geo2DCoordSet>& sets);
    // The sheets are loaded again by the map's next draw.
    void Geo2DReloadMarkers(int paneId, const std::vector<std::string>& sheetPaths);
    void UpdateDescriptorSetGeo2DShapes(int paneId, unsigned layerIndex);
    void UpdateDescriptorSetGeo2DCoords(int paneId, const std::vector<Geo2DCoordAttributes>& attributes);
    void Geo2DDropData(int paneId);
    // One command of a map draw. A draw is made a list of commands first,
    // so that a map drawn into an image of its own is drawn again only when
    // the list, or what its buffers hold, changes.
    struct Geo2DCommand {
        enum Kind : int32_t { BindPipeline, BindVertices, BindIndices, Push, LineWidth, Draw, DrawIndexed };
        Kind Op = Draw;
        // BindPipeline: the type, B 1 for its opaque twin; BindVertices: the
        // binding; Push: the block's index; the draws: their counts and
        // firsts in the order vkCmdDraw* takes them.
        uint32_t A = 0, B = 0, C = 0, D = 0;
        int32_t E = 0;
        float Width = 0.0f;
        VkBuffer Buffer = VK_NULL_HANDLE;
        // An indexed draw of line strips: the points it draws, the breaks
        // between the strips left out.
        bool Strips = false;
        uint32_t Points = 0;
        bool operator==(const Geo2DCommand&) const = default;
    };
    struct Geo2DCommandList {
        std::vector<Geo2DCommand> Commands;
        std::vector<PushConstantsGeo2D> Pushes;
        void Clear();
        bool operator==(const Geo2DCommandList& other) const;
    };
    // A map drawn into an image of its own: the multisampled images, the
    // image they resolve into, and what that image shows.
    struct Geo2DImageData {
        ch_Image Color;
        ch_Image Depth;
        // Shared with the frames that show it, which keep it until they are done.
        std::shared_ptr<ch_Image> Image;
        VkOwner<VkFramebuffer> Framebuffer;
        VkExtent2D Extent{0, 0};
        VkFormat Format = VK_FORMAT_UNDEFINED;
        bool Drawn = false;
        Geo2DCommandList Commands;
        ChartingData_UBO Uniforms;
        VkViewport Viewport{};
        VkClearColorValue Clear{};
        uint64_t Generation = 0;
    };
    // The image a map was drawn into and the window pixels it covers.
    struct Geo2DImage {
        std::shared_ptr<ch_Image> Owner;
        int32_t X = 0, Y = 0;
        uint32_t Width = 0, Height = 0;
        // False when the image already showed the draw and was kept.
        bool Redrawn = false;
    };
    // Records, submits and waits for one map's draw into the target's frame.
    void Geo2DDraw(int paneId, const glm::mat4& transform, const ScissorsRect& scissors, float t,
                   const std::vector<Geo2DShapeAttributes>& shapeAttributes,
                   const std::vector<Geo2DCoordAttributes>& coordAttributes, const VUI_Geo2DStyle& chart,
                   const VUI_Geo2DTarget& target);
    // The push blocks of a map draw; displaySize in UI units.
    static PushConstantsGeo2D Geo2DShapePush(glm::vec2 displaySize, const VUI_Geo2DStyle& chart,
                                             const Geo2DShapeAttributes& attributes, float zoom, int32_t rowOffset,
                                             int32_t layerIndex, bool hasValues);
    static PushConstantsGeo2D Geo2DCoordPush(glm::vec2 displaySize, const Geo2DCoordAttributes& attributes);
    // Draws an anti-aliased map into its own image, recorded into
    // target.CommandBuffer (begun, outside any render pass) and submitted
    // with the frame, unless the image already shows that draw. The pane
    // renderer then draws the image with the UI. False when the map cannot
    // be drawn so (no multisampling, nothing to draw): it is drawn as before.
    bool Geo2DDrawToImage(int paneId, const glm::mat4& transform, const ScissorsRect& scissors, float t,
                          const std::vector<Geo2DShapeAttributes>& shapeAttributes,
                          const std::vector<Geo2DCoordAttributes>& coordAttributes, const VUI_Geo2DStyle& chart,
                          const VUI_Geo2DTarget& target, Geo2DImage& image);
    std::unordered_map<int, Geo2DData> Geo2DMap;
    std::unordered_map<int, Geo2DImageData> Geo2DImages;
    // Maps drawn into their images are recorded into the frame's command
    // buffer and nobody waits for them. Before the descriptor set, a buffer
    // or an image they may use is changed or released, SettleFrame (set by
    // the pane renderer) submits what the frame recorded and waits until the
    // GPU is done with every frame.
    std::function<void()> SettleFrame;
    bool RecordedUnsettled = false;
    void SettleRecorded();
    // How often a map was drawn into its image, and how often it was kept.
    uint64_t Geo2DImageDraws = 0;
    uint64_t Geo2DImagesKept = 0;
    // Vertices of the map draws recorded (instances times their vertices):
    // what the rasteriser is handed, the shapes out of view left out.
    uint64_t Geo2DVerticesDrawn = 0;
    // Draw calls of the map draws recorded: a CPU rasteriser pays for each.
    uint64_t Geo2DDrawCalls = 0;
    VUIInstanceData LineInstance;
    VUIInstanceData JointInstance;
    // What each element of binding 3 names now (null: the blank buffer), so
    // a layer buffer is unbound before it is released.
    std::vector<VkBuffer> LayerSlotBuffers;
    // Reads marker sheet files; without it a sheet is one white texel.
    VUI_ImageFileReader ReadImageFile;
    // How many marker sheets were read from their files (every map).
    uint64_t MarkerSheetsRead = 0;

    std::string ResourceRoot;
    // Shader files the last CreateGraphicsPipelines could not read or make.
    std::vector<std::string> MissingShaders;

private:
    // The commands of a map draw over the pixels x0..x1, y0..y1.
    void BuildGeo2DCommands(Geo2DData& data, const ChartingData_UBO& ubo, const int64_t area[4], float t,
                            const std::vector<Geo2DShapeAttributes>& shapeAttributes,
                            const std::vector<Geo2DCoordAttributes>& coordAttributes, const VUI_Geo2DStyle& chart,
                            const VUI_Geo2DTarget& target, Geo2DCommandList& list) const;
    void RecordGeo2DCommands(VkCommandBuffer cb, const Geo2DCommandList& list, bool msaa);
    // The twin without blending of a shape type, made now if it does not
    // exist; the blending pipeline, which draws the same for alpha 1, when
    // it cannot be made.
    VkPipeline OpaqueShapePipeline(VUI_PIPELINE_TYPE type, bool msaa);
    // Writes the uniform block in the command buffer, after the reads of
    // what was submitted before and before the draws that follow.
    void RecordUniforms(VkCommandBuffer cb, const ChartingData_UBO& ubo);
    void CountUpload(uint64_t bytes);
    // Whether the uniform buffer holds the block already, with nothing
    // recorded and unsubmitted that could write another; what a write leaves.
    bool UniformsHeld(const ChartingData_UBO& data) const;
    void NoteUniforms(const ChartingData_UBO& data);
    // Makes a mapped chart buffer's writes visible to the device, as one upload.
    void FlushChartBuffer(const VUI_MappedBuffer& slot);
    // The block the uniform buffer holds; HeldUniformsKnown is false until
    // one is written and while the frame's unsubmitted commands may change it.
    ChartingData_UBO HeldUniforms;
    bool HeldUniformsKnown = false;
    // Binds the map's value buffers and marker sheets where they are not bound yet.
    void BindGeo2DResources(int paneId, const std::vector<Geo2DCoordAttributes>& coordAttributes);
    // What binding 4 names now, so that it is written only when that changes.
    std::vector<VkImageView> MarkerSlotViews;
    Geo2DCommandList ScratchCommands;
    void UploadTexture(ch_Image& image, VkFormat format, uint32_t width, uint32_t height, const void* texels,
                       uint64_t bytes);
};

} // namespace AppCore
