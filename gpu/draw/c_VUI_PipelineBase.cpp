// The chart renderer's shared resources: textures, uniform buffer, descriptor
// set, render passes, pipeline layouts and pipelines, the multisampled
// attachments, and the submission every chart draw ends with.
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "core/basics/Report.h"

#include "core/system/LogManager.h"
#include "gpu/device/GraphicsPipelineState.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace AppCore {

// The uniform block must match the shaders byte for byte: two 64-byte matrices and an 8-byte
// viewport size make 136. UniformsHeld also relies on the absence of padding, since it compares
// raw bytes.
static_assert(sizeof(VUI_PipelineBase::ChartingData_UBO) == 136);
static_assert(offsetof(VUI_PipelineBase::ChartingData_UBO, InverseTransform) == 64);
static_assert(offsetof(VUI_PipelineBase::ChartingData_UBO, ViewportSize) == 128);
// The push blocks must match the shaders too, and their sizes become the ranges of the pipeline
// layouts. All of them stay below the 128 bytes every Vulkan device offers.
static_assert(sizeof(VUI_PipelineBase::PushConstants2D) == 52);
static_assert(offsetof(VUI_PipelineBase::PushConstants2D, ClipPosition) == 48);
static_assert(sizeof(VUI_PipelineBase::PushConstants3D) == 24);
static_assert(sizeof(VUI_PipelineBase::PushConstantsGeo2D) == 100);

namespace {

auto& VK() { return vk::defaultDispatchLoaderDynamic; }

// Turns a failed Vulkan result into the matching vulkan.hpp exception, with the call's name as its
// message. Codes other than VK_SUCCESS count as failures here.
void Check(VkResult result, const char* call)
{
    if (result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), call);
}

void PrintRendererLine(const std::string& line)
{
    Report::Warning(line);
}

// MakeShapeTexels has the half size, 32, written into its arithmetic, so this value cannot be
// changed alone.
constexpr uint32_t kShapeSize = 64;
constexpr uint32_t kShapeBytes = kShapeSize * kShapeSize;
// Upper bounds for the arrays of bindings 3 and 4. DescriptorCountsFor lowers them to what the
// device allows.
constexpr uint32_t kLayerBufferLimit = 100;
constexpr uint32_t kMarkerSheetLimit = 50;
// Combined image samplers of bindings 1 and 2, counted against the same limits as the marker sheets.
constexpr uint32_t kFixedSamplers = 5;
constexpr uint64_t kBlankBufferBytes = 256;
// The one mip level and one layer of a colour image, which is all that the images made here use.
const VkImageSubresourceRange kColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

// One row of the pipeline table.
struct PipelineParametersStruct {
    // Paths are relative to the resource root, which CreateGraphicsPipeline puts in front of them.
    std::string VertexShader;
    std::string FragmentShader;
    std::vector<VkVertexInputBindingDescription> VertexBindings;
    std::vector<VkVertexInputAttributeDescription> VertexAttributes;
    VkPrimitiveTopology Topology;
    // A borrowed handle: the renderer owns the layout, and it must exist before the table is
    // built.
    VkPipelineLayout Layout;
};

// The rows are indexed by the numeric value of VUI_PIPELINE_TYPE, so their order must follow the
// enum; a row inserted in the middle shifts every later type. Bindings read {binding, stride,
// rate} and attributes {location, binding, format, offset}.
std::vector<PipelineParametersStruct> PipelineTable(VkPipelineLayout layout2D, VkPipelineLayout layout3D,
                                                    VkPipelineLayout layoutGeo2D)
{
    const std::string dir = "Shaders/VUI/";
    auto pair = [&](const char* vertex, const char* fragment) {
        return std::pair<std::string, std::string>(dir + vertex + ".vert.spv", dir + fragment + ".frag.spv");
    };
    constexpr VkFormat f2 = VK_FORMAT_R32G32_SFLOAT, f3 = VK_FORMAT_R32G32B32_SFLOAT, f4 = VK_FORMAT_R32G32B32A32_SFLOAT;
    constexpr VkVertexInputRate vertexRate = VK_VERTEX_INPUT_RATE_VERTEX, instanceRate = VK_VERTEX_INPUT_RATE_INSTANCE;
    constexpr VkPrimitiveTopology points = VK_PRIMITIVE_TOPOLOGY_POINT_LIST, strip = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
                                  list = VK_PRIMITIVE_TOPOLOGY_LINE_LIST, triangles = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,
                                  fan = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN;
    auto row = [](std::pair<std::string, std::string> shaders, std::vector<VkVertexInputBindingDescription> bindings,
                  std::vector<VkVertexInputAttributeDescription> attributes, VkPrimitiveTopology topology,
                  VkPipelineLayout layout) {
        return PipelineParametersStruct{shaders.first, shaders.second, std::move(bindings), std::move(attributes),
                                        topology, layout};
    };
    // Strides must equal what the uploads write: the 3-D line quad's 24 bytes are six floats, with
    // the side at byte 12. In the instanced line row, a 12-byte stride and attributes at 0 and 12
    // make instance i read points i and i + 1 from one packed list.
    return {
        row(pair("VUIPoint2D", "VUIPoint2D"), {{0, 8, vertexRate}}, {{0, 0, f2, 0}}, points, layout2D),
        row(pair("VUIPoint3D", "VUIPoint3D"), {{0, 12, vertexRate}}, {{0, 0, f3, 0}}, points, layout3D),
        row(pair("VUILine2D", "VUILine2D"), {{0, 8, vertexRate}}, {{0, 0, f2, 0}}, strip, layout2D),
        row(pair("VUILine3D", "VUILine3D"), {{0, 12, vertexRate}}, {{0, 0, f3, 0}}, strip, layout3D),
        row(pair("VUILine3D", "VUILine3D"), {{0, 12, vertexRate}}, {{0, 0, f3, 0}}, list, layout3D),
        row(pair("VUILineRect2D", "VUILineRect2D"), {{0, 16, vertexRate}}, {{0, 0, f2, 0}, {1, 0, f2, 8}}, triangles,
            layout2D),
        row(pair("VUILineRect3D", "VUILineRect3D"), {{0, 24, vertexRate}}, {{0, 0, f3, 0}, {1, 0, f3, 12}}, triangles,
            layout3D),
        row(pair("VUIFillRect2D", "VUIFillRect2D"), {{0, 8, vertexRate}}, {{0, 0, f2, 0}}, triangles, layout2D),
        row(pair("VUIFillRect3D", "VUILineRect3D"), {{0, 12, vertexRate}}, {{0, 0, f3, 0}}, triangles, layout2D),
        row(pair("VUILabel2D", "VUILabel2D"), {{0, 16, vertexRate}}, {{0, 0, f2, 0}, {1, 0, f2, 8}}, triangles, layout2D),
        row(pair("VUIGeo2DPolygon", "VUIGeo2DPolygon"), {{0, 12, vertexRate}}, {{0, 0, f3, 0}}, triangles, layoutGeo2D),
        row(pair("VUIGeo2DLine", "VUIGeo2DLine"), {{0, 12, vertexRate}}, {{0, 0, f3, 0}}, strip, layoutGeo2D),
        row(pair("VUIGeo2DLineRect", "VUIGeo2DLineRect"), {{0, 20, vertexRate}}, {{0, 0, f3, 0}, {1, 0, f2, 12}},
            triangles, layoutGeo2D),
        row(pair("VUIGeo2DLineInst", "VUIGeo2DLineInst"), {{0, 8, vertexRate}, {1, 12, instanceRate}},
            {{0, 0, f2, 0}, {1, 1, f3, 0}, {2, 1, f3, 12}}, triangles, layoutGeo2D),
        row(pair("VUIGeo2DJointInst", "VUIGeo2DJointInst"), {{0, 8, vertexRate}, {1, 12, instanceRate}},
            {{0, 0, f2, 0}, {1, 1, f3, 0}}, fan, layoutGeo2D),
        row(pair("VUIGeo2DCoordSprite", "VUIGeo2DCoordSprite"), {{0, 16, vertexRate}}, {{0, 0, f4, 0}}, points,
            layoutGeo2D),
        row(pair("VUIGeo2DCoordBubble", "VUIGeo2DCoordBubble"), {{0, 16, vertexRate}}, {{0, 0, f4, 0}}, points,
            layoutGeo2D),
    };
}

// An image that is not whole RGBA (nothing decoded, or fewer bytes than its
// size needs) is drawn as one white texel instead of reading past it.
const unsigned char kWhite[4] = {255, 255, 255, 255};

// The size is computed in 64 bits so that large dimensions cannot wrap and pass the test. A 64 x
// 64 image needs 16384 bytes; with 16383 it becomes the white texel. The pixels remain the
// caller's and must last until the upload.
VUI_ImageData WholeOrWhite(const VUI_ImageData& image)
{
    const bool whole = image.Pixels && image.Width > 0 && image.Height > 0 &&
                       image.Bytes >= uint64_t(image.Width) * image.Height * 4;
    return whole ? image : VUI_ImageData{kWhite, 1, 1, 4};
}

} // namespace

// ---- Without a device ------------------------------------------------------------

void VUI_PipelineBase::ScissorsRect::Set(const ImRect& rect, glm::vec2 scale)
{
    // Position and size are divided by the scale, whose parts must not be 0, and then cut toward
    // zero. The size is taken from the uncut left and top: 10.7 to 20.2 at scale 1 gives X 10 and
    // Width 9. An empty or inverted rectangle gives a size of 0 or less, which the 3-D scatter
    // draws reject.
    const float left = rect.Min.x / scale.x, top = rect.Min.y / scale.y;
    X = static_cast<int32_t>(left);
    Y = static_cast<int32_t>(top);
    Width = static_cast<int32_t>(rect.Max.x / scale.x - left);
    Height = static_cast<int32_t>(rect.Max.y / scale.y - top);
}

// Works from the limits alone, so it needs no device. The results size the descriptor bindings
// and, through specialization constants, the shader arrays.
VUI_PipelineBase::DescriptorCounts VUI_PipelineBase::DescriptorCountsFor(const VkPhysicalDeviceLimits& limits)
{
    // A combined image sampler counts as a sampler and as a sampled image, in
    // the stage and in the set; the fixed textures of bindings 1 and 2 come first.
    const uint32_t samplers = std::min({limits.maxPerStageDescriptorSamplers, limits.maxPerStageDescriptorSampledImages,
                                        limits.maxDescriptorSetSamplers, limits.maxDescriptorSetSampledImages});
    const uint32_t storage = std::min(limits.maxPerStageDescriptorStorageBuffers, limits.maxDescriptorSetStorageBuffers);
    DescriptorCounts counts;
    // The comparison comes before the subtraction because the values are unsigned. A device with
    // 16 samplers leaves 16 - 5 = 11 marker sheets, and one with 5 or fewer leaves none.
    counts.MarkerSheets = samplers > kFixedSamplers ? std::min(kMarkerSheetLimit, samplers - kFixedSamplers) : 0;
    counts.LayerBuffers = std::min(kLayerBufferLimit, storage);
    return counts;
}

// Decides from the enabled line features and the topology what a pipeline must declare. The axis
// draw asks it too, so that the width is set exactly when the pipeline expects it.
VUI_PipelineBase::LineRasterization VUI_PipelineBase::LineRasterizationFor(bool rectangularLines, bool smoothLines,
                                                                           VkPrimitiveTopology topology, bool smoothed)
{
    LineRasterization lines;
    // If both features are on and smoothing is not wanted, the rectangular mode wins. With only
    // smooth lines on, the request is left alone and the lines come out smooth.
    if (!smoothed && rectangularLines)
        smoothLines = false;
    if (!rectangularLines && !smoothLines)
        return lines;
    // Only strips get an explicit rasterization mode, while strips and lists both get a dynamic
    // width. A triangle topology reaches this point too and gets neither.
    lines.LineState = topology == VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    if (lines.LineState)
        lines.Mode = smoothLines ? VK_LINE_RASTERIZATION_MODE_RECTANGULAR_SMOOTH_EXT : VK_LINE_RASTERIZATION_MODE_RECTANGULAR_EXT;
    lines.DynamicWidth = topology == VK_PRIMITIVE_TOPOLOGY_LINE_STRIP || topology == VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    return lines;
}

// Builds three 64 x 64 coverage masks of one byte per texel, stored one after another as disc,
// square and triangle. LoadShapeTextures slices the block in this order.
std::vector<uint8_t> VUI_PipelineBase::MakeShapeTexels()
{
    std::vector<uint8_t> block(3 * kShapeBytes, 0);
    uint8_t* disc = block.data();
    uint8_t* square = disc + kShapeBytes;
    uint8_t* triangle = square + kShapeBytes;
    for (uint32_t r = 0; r < kShapeSize; ++r) {
        for (uint32_t c = 0; c < kShapeSize; ++c) {
            // Distances are measured from texel centres, hence the half, to the middle of the
            // image at 32.
            const float dx = 32.0f - (static_cast<float>(c) + 0.5f);
            const float dy = 32.0f - (static_cast<float>(r) + 0.5f);
            const float d = std::sqrt(dx * dx + dy * dy);
            // A smoothstep over the radii 31.6 to 32 softens the rim. A distance of 31.8 gives t =
            // 0.5 and a value near 127; 31.6 or less gives 255, and 32 or more gives 0.
            const float t = std::clamp(((31.8f - d) + 0.2f) / 0.4f, 0.0f, 1.0f);
            disc[r * kShapeSize + c] = static_cast<uint8_t>(t * t * (3.0f - 2.0f * t) * 255.0f);
        }
    }
    std::fill(square, square + kShapeBytes, uint8_t(255));
    for (uint32_t j = 0; j < kShapeSize; ++j) {
        // The triangle has its tip at the top and widens by half a texel per side and row. Since h
        // is at most 31, the edge columns 31 - h and 32 + h stay within 0 to 63.
        const uint32_t h = j / 2;
        uint8_t* rowStart = triangle + j * kShapeSize;
        for (uint32_t c = 32 - h; c < 32 + h; ++c)
            rowStart[c] = 255;
        // The edge texels are covered by a quarter on even rows and by three quarters on odd ones.
        // Row 0 has only two texels of 63, at columns 31 and 32; row 63 has 191 at columns 0 and
        // 63 with full texels between.
        const uint8_t edge = j % 2 == 0 ? 63 : 191;
        rowStart[31 - h] = edge;
        rowStart[32 + h] = edge;
    }
    return block;
}

// ---- Lifetime ----------------------------------------------------------------------

VUI_PipelineBase::VUI_PipelineBase(VkPipelineBase& manager) : Manager(manager) {}

VUI_PipelineBase::~VUI_PipelineBase() = default;

// Without a device nothing is created and Ready stays false on a new renderer. The textures are
// loaded first because the descriptor set takes its array size and image views from them.
void VUI_PipelineBase::Init(unsigned long, const std::string& resourceRoot, const VUI_ImageData& whiteCircle,
                            const VUI_ImageData& fontAtlas)
{
    if (Manager.GetDevice() == VK_NULL_HANDLE)
        return;
    LoadResidentTextures(whiteCircle, fontAtlas);
    CreateDeviceObjects(resourceRoot);
}

// Takes an atlas that lives elsewhere. Only its view and sampler handles are used, so the atlas
// has to outlive the descriptor set that names it.
void VUI_PipelineBase::Init(unsigned long, const std::string& resourceRoot, const VUI_ImageData& whiteCircle,
                            const VUI_SharedImage& fontAtlas)
{
    if (Manager.GetDevice() == VK_NULL_HANDLE)
        return;
    LoadResidentTextures(whiteCircle, fontAtlas);
    CreateDeviceObjects(resourceRoot);
}

// The order is fixed by what each step reads: the descriptor set names the uniform buffer, the
// pipeline layouts use the set's layouts, and the pipelines need layouts and render passes.
void VUI_PipelineBase::CreateDeviceObjects(const std::string& resourceRoot)
{
    ResourceRoot = resourceRoot;
    // CreateRenderPasses reads both layouts, so they are set before it runs. A target image must
    // already be in this layout when a pass starts on it.
    ColorInitialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    ColorFinalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    CreateUniformBuffer();
    CreateDescriptorSet();
    CreateRenderPasses();
    CreatePipelineLayouts();
    CreateGraphicsPipelines();
    if (Ready())
        DebugTrace("--- VUI_PipelineBase::Init     Chart renderer ready: " + std::to_string(Pipelines.size()) + " + " +
                   std::to_string(PipelinesMSAA.size()) + " pipelines, MSAA " +
                   std::to_string(static_cast<uint32_t>(Manager.GetVulkanParameters().SampleCount)) + "x, " +
                   std::to_string(MarkerTextureSlots) + " marker slots");
}

// True only if both tables have their full size and every handle is set, so one shader that failed
// to load is enough to stop the scatter draws. The opaque twins are made on demand and are not
// counted.
bool VUI_PipelineBase::Ready() const
{
    if (Pipelines.size() != PipelineCount || PipelinesMSAA.size() != MSAAPipelineCount)
        return false;
    const auto all = [](const std::vector<VkOwner<VkPipeline>>& set) {
        return std::all_of(set.begin(), set.end(), [](const auto& p) { return bool(p); });
    };
    return all(Pipelines) && all(PipelinesMSAA);
}

bool VUI_PipelineBase::HasPipeline(VUI_PIPELINE_TYPE type, bool msaa) const
{
    const uint32_t t = static_cast<uint32_t>(type);
    // The multisampled table starts at FirstMSAAType. The lower bound is tested first because the
    // unsigned subtraction would wrap for smaller types.
    if (msaa)
        return t >= FirstMSAAType && t - FirstMSAAType < PipelinesMSAA.size() && PipelinesMSAA[t - FirstMSAAType];
    return t < Pipelines.size() && Pipelines[t];
}

// ---- Textures ------------------------------------------------------------------------

void VUI_PipelineBase::UploadTexture(ch_Image& image, VkFormat format, uint32_t width, uint32_t height, const void* texels,
                                     uint64_t bytes)
{
    // The caller must supply as many bytes as width, height and format need; images from outside
    // go through WholeOrWhite before they get here.
    image = Manager.CreateImage(width, height, format, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                VK_SAMPLE_COUNT_1_BIT);
    image.Sampler = Manager.CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_FALSE);
    // The image ends in the shader-read layout, which is the one CreateDescriptorSet names for
    // every texture it binds.
    Manager.CopyDataToImage(bytes, texels, image.Image.get(), width, height, kColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                            VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    CountUpload(bytes);
}

void VUI_PipelineBase::LoadResidentTextures(const VUI_ImageData& whiteCircle, const VUI_ImageData& fontAtlas)
{
    LoadShapeTextures(whiteCircle);
    const VUI_ImageData atlas = WholeOrWhite(fontAtlas);
    // The byte count comes from the dimensions and not from the atlas's own Bytes, which may be
    // larger than the image needs.
    UploadTexture(FontTexture, VK_FORMAT_R8G8B8A8_UNORM, atlas.Width, atlas.Height, atlas.Pixels,
                  uint64_t(atlas.Width) * atlas.Height * 4);
    FontAtlas = {FontTexture.View.get(), FontTexture.Sampler.get()};
}

void VUI_PipelineBase::LoadResidentTextures(const VUI_ImageData& whiteCircle, const VUI_SharedImage& fontAtlas)
{
    // A shared atlas lacking its view or sampler cannot be bound, so the other overload is called
    // with a default image in its place.
    if (!fontAtlas.View || !fontAtlas.Sampler) {
        LoadResidentTextures(whiteCircle, VUI_ImageData{});
        return;
    }
    LoadShapeTextures(whiteCircle);
    // Any atlas texture owned from an earlier load is dropped, since FontAtlas now refers to the
    // shared one.
    FontTexture = {};
    FontAtlas = fontAtlas;
}

// Fills the four textures of binding 1: slots 0 to 2 hold the one-channel masks and slot 3 the
// RGBA circle. CreateDescriptorSet sizes that binding from this vector, and kFixedSamplers counts
// these four plus the font.
void VUI_PipelineBase::LoadShapeTextures(const VUI_ImageData& whiteCircle)
{
    ResidentTextures.clear();
    ResidentTextures.resize(4);
    ResidentTextureSizes.assign(4, VkExtent2D{kShapeSize, kShapeSize});
    {
        const std::vector<uint8_t> shapes = MakeShapeTexels();
        // Each mask is 4096 bytes, so the slices start at 0, 4096 and 8192.
        for (uint32_t i = 0; i < 3; ++i)
            UploadTexture(ResidentTextures[i], VK_FORMAT_R8_UNORM, kShapeSize, kShapeSize, shapes.data() + i * kShapeBytes,
                          kShapeBytes);
    }

    const VUI_ImageData circle = WholeOrWhite(whiteCircle);
    UploadTexture(ResidentTextures[3], VK_FORMAT_R8G8B8A8_UNORM, circle.Width, circle.Height, circle.Pixels,
                  uint64_t(circle.Width) * circle.Height * 4);
    // The circle may have any size, including the 1 x 1 fallback, so its entry replaces the 64 x
    // 64 assigned above.
    ResidentTextureSizes[3] = {circle.Width, circle.Height};
    // The white texel fills marker slots of binding 4 that have no sheet of their own.
    UploadTexture(BlankTexture, VK_FORMAT_R8G8B8A8_UNORM, 1, 1, kWhite, 4);
}

// ---- Uniform buffer and descriptor set -------------------------------------------

void VUI_PipelineBase::CreateUniformBuffer()
{
    // The buffer is device-local and cannot be assumed mappable, so it is a transfer destination
    // and gets its contents by copies.
    UniformBuffer = Manager.CreateBuffer(sizeof(ChartingData_UBO),
                                         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                         VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    UniformBuffer.Size = sizeof(ChartingData_UBO);
    // A new buffer holds nothing defined. Without this reset, a block equal to the last one
    // written to the old buffer would be skipped.
    HeldUniformsKnown = false;
}

// Every texture and uniform write made here passes through these counters; they steer nothing in
// the uploads themselves.
void VUI_PipelineBase::CountUpload(uint64_t bytes)
{
    ++Uploads;
    UploadedBytes += bytes;
}

bool VUI_PipelineBase::UniformsHeld(const ChartingData_UBO& data) const
{
    // Commands recorded into the frame and not yet submitted run after any
    // write made now, and may write a block of their own.
    return HeldUniformsKnown && !RecordedUnsettled && std::memcmp(&HeldUniforms, &data, sizeof data) == 0;
}

// Records what the buffer holds after a write. While recorded work is unsettled the contents do
// not count as known, so the next update writes again.
void VUI_PipelineBase::NoteUniforms(const ChartingData_UBO& data)
{
    HeldUniforms = data;
    HeldUniformsKnown = !RecordedUnsettled;
    CountUpload(sizeof data);
}

// Skips the copy when the buffer already holds the same block, so repeated draws with one
// transform and viewport cost a single upload.
void VUI_PipelineBase::UpdateUniformBuffer(const ChartingData_UBO& data)
{
    if (UniformsHeld(data))
        return;
    // Maps drawn into their images read the block in submissions nobody waits for.
    SettleRecorded();
    // The block is noted only after the copy call has returned; a copy that throws is therefore
    // never taken for the current contents.
    Manager.CopyDataToBuffer(Manager.GetGraphicsQueue(), UniformBuffer.Size, &data, UniformBuffer.Buffer.get(), 0);
    NoteUniforms(data);
}

// Builds the one set shared by all chart pipelines. It must run after the textures and the uniform
// buffer exist and before the pipeline layouts, which take their set layouts from here.
void VUI_PipelineBase::CreateDescriptorSet()
{
    const VulkanParameters& params = Manager.GetVulkanParameters();
    const DescriptorCounts counts = DescriptorCountsFor(params.Limits);
    // Both slot counts are kept because CreateGraphicsPipeline passes them to the shaders as array
    // sizes; layout and shader have to agree.
    MarkerTextureSlots = counts.MarkerSheets;
    LayerBufferSlots = counts.LayerBuffers;
    PartiallyBound = params.DescriptorIndexing && params.Vulkan12;

    const std::vector<VkDescriptorSetLayoutBinding> bindings = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, static_cast<uint32_t>(ResidentTextures.size()),
         VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, LayerBufferSlots, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {4, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, MarkerTextureSlots, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
    };
    std::vector<VkDescriptorBindingFlags> flags;
    // One entry per binding, in the order of the list above: only the two map arrays may have
    // unwritten elements. Without the feature the list stays empty and no flags are given.
    if (PartiallyBound)
        flags = {0, 0, 0, VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT, VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT};

    // A set made before goes first, its sets freed before their pool.
    DescriptorSet.Sets.clear();
    // Releasing runs from dependent to owner: sets, then layouts, then the pool they were
    // allocated from.
    DescriptorSet.Layouts.clear();
    DescriptorSet.Pool.reset();
    DescriptorSet.PoolSizes.clear();
    DescriptorSet.Resize(1);
    DescriptorSet.Create(&Manager.GetDevice(), false, bindings, 0, flags, VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT,
                         0);

    constexpr VkImageLayout readOnly = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 0, 0,
                         VkDescriptorBufferInfo{UniformBuffer.Buffer.get(), 0, VK_WHOLE_SIZE});
    std::vector<VkDescriptorImageInfo> resident;
    for (const ch_Image& image : ResidentTextures)
        resident.push_back({image.Sampler.get(), image.View.get(), readOnly});
    DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, 0, resident);
    DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2, 0,
                         std::vector<VkDescriptorImageInfo>{{FontAtlas.Sampler, FontAtlas.View, readOnly}});
    // Every element of the map bindings names something valid until a map
    // writes its own: a binding that is not partially bound needs that, and a
    // shader never reads a released or unwritten element.
    BlankBuffer = Manager.CreateBuffer(kBlankBufferBytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                       VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Vulkan does not allow a descriptor write with a count of 0, so a device that leaves no slots
    // skips the write.
    if (LayerBufferSlots > 0)
        DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3, 0,
                             std::vector<VkDescriptorBufferInfo>(LayerBufferSlots,
                                                                 {BlankBuffer.Buffer.get(), 0, VK_WHOLE_SIZE}));
    if (MarkerTextureSlots > 0)
        DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4, 0,
                             std::vector<VkDescriptorImageInfo>(
                                 MarkerTextureSlots, {BlankTexture.Sampler.get(), BlankTexture.View.get(), readOnly}));
    // These lists mirror what each slot names: the blank view for markers, and a null handle for
    // layer buffers, although those slots really name the blank buffer.
    MarkerSlotViews.assign(MarkerTextureSlots, BlankTexture.View.get());
    LayerSlotBuffers.assign(LayerBufferSlots, VK_NULL_HANDLE);
}

// ---- Passes and layouts ----------------------------------------------------------

void VUI_PipelineBase::CreateRenderPasses()
{
    // Builds one single-sample pass and three multisampled ones, each variant derived from the one
    // before by changing a few fields. A change to an early description therefore reaches the
    // later ones.
    const VkFormat format = Manager.GetSwapChain().Format;
    const VkSampleCountFlagBits samples = Manager.GetVulkanParameters().SampleCount;

    VkAttachmentDescription color = LoadedColorAttachment(format);
    color.initialLayout = ColorInitialLayout;
    color.finalLayout = ColorFinalLayout;
    const VkAttachmentDescription depth = DepthAttachment();
    VkAttachmentDescription colorMSAA = color;
    // The multisampled colour is cleared at the start and resolved into the single-sample target
    // at the end of the subpass.
    colorMSAA.samples = samples;
    colorMSAA.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    VkAttachmentDescription depthMSAA = depth;
    depthMSAA.samples = samples;
    const VkAttachmentDescription resolve = color;

    // The indices refer to the order in which the attachments are listed at pass creation: colour
    // 0, depth 1, resolve 2. Framebuffers must list their views in the same order.
    const VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference resolveRef{2, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorRef;
    subpass.pDepthStencilAttachment = &depthRef;
    VkSubpassDescription subpassMSAA = subpass;
    subpassMSAA.pResolveAttachments = &resolveRef;

    const std::vector<VkSubpassDependency> dependencies = ColorWriteDependencies();
    RenderPass = Manager.CreateRenderPass({color, depth}, {subpass}, dependencies);
    RenderPassMSAA = Manager.CreateRenderPass({colorMSAA, depthMSAA, resolve}, {subpassMSAA}, dependencies);
    VkAttachmentDescription colorUncleared = colorMSAA;
    // The previous contents become undefined, so whoever uses this pass has to cover or clear the
    // area itself. Only the load operation differs from RenderPassMSAA, which keeps pipelines made
    // for that pass compatible with this one.
    colorUncleared.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    RenderPassMSAAUncleared =
        Manager.CreateRenderPass({colorUncleared, depthMSAA, resolve}, {subpassMSAA}, dependencies);

    // A map's own image: everything is cleared or resolved, nothing kept but
    // the resolved image, which the UI samples afterwards. The pass waits
    // for the samplings of the image that went before.
    VkAttachmentDescription colorOwn = colorUncleared;
    // Starting from the undefined layout discards the old contents, so the image needs no
    // transition before the pass.
    colorOwn.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    colorOwn.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    VkAttachmentDescription depthOwn = depthMSAA;
    depthOwn.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    depthOwn.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkAttachmentDescription resolveOwn = resolve;
    resolveOwn.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    resolveOwn.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    resolveOwn.finalLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    const VkPipelineStageFlags output = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                        VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    const VkAccessFlags writes = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The first dependency holds the pass back until earlier fragment shaders have sampled the
    // image and earlier attachment writes are done. The second makes the resolved colour visible
    // to the fragment shaders that sample it next.
    const std::vector<VkSubpassDependency> ownDependencies = {
        {VK_SUBPASS_EXTERNAL, 0, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | output, output,
         VK_ACCESS_SHADER_READ_BIT | writes, writes | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT, 0},
        {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT, 0},
    };
    RenderPassToImage = Manager.CreateRenderPass({colorOwn, depthOwn, resolveOwn}, {subpassMSAA}, ownDependencies);
}

// Declares a single push constant range at offset 0 for the vertex stage. Each push has to name
// the same stage, and the fragment shader gets such values only if the vertex shader passes them
// on.
VkOwner<VkPipelineLayout> VUI_PipelineBase::CreatePipelineLayout(uint32_t pushConstantSize)
{
    std::vector<VkDescriptorSetLayout> layouts;
    for (const VkOwner<VkDescriptorSetLayout>& layout : DescriptorSet.Layouts)
        layouts.push_back(layout.get());
    return Manager.CreatePipelineLayout(layouts, {{VK_SHADER_STAGE_VERTEX_BIT, 0, pushConstantSize}});
}

void VUI_PipelineBase::CreatePipelineLayouts()
{
    // The layouts differ only in the size of their push range: 52, 24 and 100 bytes.
    PipelineLayout2D = CreatePipelineLayout(sizeof(PushConstants2D));
    PipelineLayout3D = CreatePipelineLayout(sizeof(PushConstants3D));
    PipelineLayoutGeo2D = CreatePipelineLayout(sizeof(PushConstantsGeo2D));
}

// ---- Pipelines -----------------------------------------------------------------------

VkOwner<VkPipeline> VUI_PipelineBase::CreateGraphicsPipeline(VUI_PIPELINE_TYPE type, bool msaa, bool opaque)
{
    // The table is a local that must live until the pipeline is made, because entry refers into it
    // and the vertex input state points at its vectors.
    const std::vector<PipelineParametersStruct> table =
        PipelineTable(PipelineLayout2D.get(), PipelineLayout3D.get(), PipelineLayoutGeo2D.get());
    const PipelineParametersStruct& entry = table.at(static_cast<size_t>(type));
    const std::string vertexPath = ResourceRoot + entry.VertexShader;
    const std::string fragmentPath = ResourceRoot + entry.FragmentShader;
    const VkOwner<VkShaderModule> vertex = Manager.CreateShaderModule(vertexPath.c_str());
    const VkOwner<VkShaderModule> fragment = Manager.CreateShaderModule(fragmentPath.c_str());
    // A missing shader is not an error at this point: its path is noted once, an empty pipeline is
    // returned, and Ready then reports false. Several rows can share a shader, hence the search
    // before adding.
    if (!vertex || !fragment) {
        for (const auto* missing : {vertex ? nullptr : &vertexPath, fragment ? nullptr : &fragmentPath})
            if (missing && std::find(MissingShaders.begin(), MissingShaders.end(), *missing) == MissingShaders.end())
                MissingShaders.push_back(*missing);
        return {};
    }

    // The map shaders size their layer-buffer and marker arrays by the
    // descriptor counts this device was given.
    const uint32_t arraySizes[2] = {std::max(1u, LayerBufferSlots), std::max(1u, MarkerTextureSlots)};
    // Constant 0 is read from byte 0 and constant 1 from byte 4. Both stages receive both; an id
    // that a shader does not declare has no effect.
    const VkSpecializationMapEntry entries[2] = {{0, 0, 4}, {1, 4, 4}};
    const VkSpecializationInfo specialization{2, entries, sizeof arraySizes, arraySizes};
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex.get();
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment.get();
    for (VkPipelineShaderStageCreateInfo& stage : stages) {
        stage.pName = "main";
        stage.pSpecializationInfo = &specialization;
    }

    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(entry.VertexBindings.size());
    vertexInput.pVertexBindingDescriptions = entry.VertexBindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(entry.VertexAttributes.size());
    vertexInput.pVertexAttributeDescriptions = entry.VertexAttributes.data();

    GraphicsPipelineState state(entry.Topology);
    const VulkanParameters& params = Manager.GetVulkanParameters();
    // Map outlines are never smoothed by the line rasteriser: the
    // multisampled ones are by their samples, and the single-sample ones
    // draw a map whose anti-aliasing is off.
    const bool smoothed = !msaa && static_cast<uint32_t>(type) < FirstMSAAType;
    const LineRasterization lines =
        LineRasterizationFor(params.RectangularLines, params.SmoothLines, entry.Topology, smoothed);
    VkPipelineRasterizationLineStateCreateInfoEXT lineState{};
    lineState.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_LINE_STATE_CREATE_INFO_EXT;
    lineState.lineRasterizationMode = lines.Mode;
    // The line structure is chained only when a mode was chosen. It is a local, so it has to stay
    // in scope until the pipeline has been created.
    if (lines.LineState)
        state.Raster.pNext = &lineState;
    // A pipeline with dynamic width takes its width from the command buffer, so each draw that
    // binds one must have called vkCmdSetLineWidth first.
    if (lines.DynamicWidth)
        state.DynamicStates.push_back(VK_DYNAMIC_STATE_LINE_WIDTH);
    // The sample count must equal that of the pass given to Link below, so both depend on the same
    // msaa flag.
    if (msaa)
        state.Multisample.rasterizationSamples = params.SampleCount;
    if (opaque)
        state.Blend.blendEnable = VK_FALSE;
    // Map outline strips are drawn indexed, broken between polylines.
    if (type == VUI_GEO2D_LINE)
        state.Assembly.primitiveRestartEnable = VK_TRUE;
    const VkGraphicsPipelineCreateInfo info =
        state.Link(stages, &vertexInput, entry.Layout, msaa ? RenderPassMSAA.get() : RenderPass.get());
    const VkDevice device = Manager.GetDevice();
    VkOwner<VkPipeline> pipeline{device, CreateGraphicsPipelineChecked(device, info)};
    ++PipelinesMade;
    return pipeline;
}

// Makes a single-sample pipeline for each type and a multisampled one for the types from
// FirstMSAAType on. Missing shaders are collected over the whole run and reported in one message.
void VUI_PipelineBase::CreateGraphicsPipelines()
{
    // Cleared first so that a second run reports only the paths that fail this time.
    MissingShaders.clear();
    Pipelines.resize(PipelineCount);
    for (uint32_t t = 0; t < PipelineCount; ++t)
        Pipelines[t] = CreateGraphicsPipeline(static_cast<VUI_PIPELINE_TYPE>(t), false);
    PipelinesMSAA.resize(MSAAPipelineCount);
    for (uint32_t t = FirstMSAAType; t < PipelineCount; ++t)
        PipelinesMSAA[t - FirstMSAAType] = CreateGraphicsPipeline(static_cast<VUI_PIPELINE_TYPE>(t), true);
    // The twins of the table made before go with it; new ones are made as
    // the draws first bind them.
    OpaqueShapePipelines.clear();
    OpaqueShapePipelinesMSAA.clear();
    OpaqueShapePipelines.resize(OpaqueShapeTypeCount);
    OpaqueShapePipelinesMSAA.resize(OpaqueShapeTypeCount);
    if (!MissingShaders.empty()) {
        std::string list;
        for (const std::string& path : MissingShaders)
            list += (list.empty() ? "" : ", ") + path;
        PrintRendererLine("--- VUI_PipelineBase::CreateGraphicsPipelines     Chart shaders could not be loaded (" + list +
                  "); GPU-drawn charts show their placeholder");
    }
}

// Returns the variant with blending off, made at its first use and kept afterwards. If its shaders
// cannot be loaded, the blended pipeline is returned, and the next call tries again.
VkPipeline VUI_PipelineBase::OpaqueShapePipeline(VUI_PIPELINE_TYPE type, bool msaa)
{
    // The type must be at least FirstMSAAType. A smaller one would wrap to a huge index, which the
    // size tests on twins refuse but the last line does not check.
    const uint32_t k = static_cast<uint32_t>(type) - FirstMSAAType;
    std::vector<VkOwner<VkPipeline>>& twins = msaa ? OpaqueShapePipelinesMSAA : OpaqueShapePipelines;
    if (k < twins.size() && !twins[k])
        twins[k] = CreateGraphicsPipeline(type, msaa, true);
    if (k < twins.size() && twins[k])
        return twins[k].get();
    return msaa ? PipelinesMSAA[k].get() : Pipelines[type].get();
}

// ---- Multisampled attachments --------------------------------------------------

void VUI_PipelineBase::CreateMSAAResources(const SwapChainParameters& swapChain)
{
    // Nothing is rebuilt while the size stays the same. ReleaseMSAAResources sets the stored
    // extent to 0 x 0, which forces new images even at the old size.
    if (swapChain.Extent.width == MSAAExtent.width && swapChain.Extent.height == MSAAExtent.height)
        return;
    const VkSampleCountFlagBits samples = Manager.GetVulkanParameters().SampleCount;
    const VkExtent2D extent = swapChain.Extent;
    MSAAColorImage = Manager.CreateImage(extent.width, extent.height, swapChain.Format,
                                         VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                         VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2,
                                         VK_IMAGE_TILING_OPTIMAL, 1, samples);
    MSAADepthImage = Manager.CreateImage(extent.width, extent.height, VK_FORMAT_D16_UNORM,
                                         VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                         VK_IMAGE_ASPECT_DEPTH_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1, samples);
    MSAAExtent = extent;
    ++MSAAImagesMade;
    // A new image starts in the undefined layout, while the multisampled passes expect the colour
    // attachment layout at their start, so the transition is made once here.
    Manager.SetImageMemoryBarrier(MSAAColorImage.Image.get(), kColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                  VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                  VK_ACCESS_MEMORY_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    Manager.SetImageMemoryBarrier(MSAADepthImage.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1},
                                  VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                  VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                  VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
}

void VUI_PipelineBase::ReleaseMSAAResources()
{
    // Assigning empty images gives up the old ones, so no submission that uses them may still be
    // running.
    MSAAColorImage = ch_Image();
    MSAADepthImage = ch_Image();
    MSAAExtent = {0, 0};
}

// ---- Submission -----------------------------------------------------------------------

void VUI_PipelineBase::SubmitCommandBuffer(const VUI_FrameData& frame, VkCommandBuffer commandBuffer)
{
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    info.pWaitDstStageMask = &waitStage;
    if (commandBuffer != VK_NULL_HANDLE) {
        info.commandBufferCount = 1;
        info.pCommandBuffers = &commandBuffer;
    } else if (frame.Signal != VK_NULL_HANDLE) {
        info.signalSemaphoreCount = 1;
        info.pSignalSemaphores = &frame.Signal;
    }
    // Vulkan requires access to a queue to be serialised by the caller. The lock covers the
    // submission and is also released when Check throws.
    std::unique_lock<std::mutex> lock = Manager.LockQueues();
    Check(VK().vkQueueSubmit(Manager.GetGraphicsQueue().Queue, 1, &info, frame.Fence), "vk::Queue::submit");
}

void VUI_PipelineBase::WaitForFence(VkFence fence) const
{
    WaitForFrameFence(Manager.GetDevice(), fence);
}

// Makes a chart draw synchronous: on return the GPU has finished, so the command buffer, mapped
// vertex buffers and uniforms can be changed for the next draw.
void VUI_PipelineBase::FinishDraw(const VUI_FrameData& frame)
{
    Check(VK().vkEndCommandBuffer(frame.CommandBuffer), "vk::CommandBuffer::end");
    // The fence may still belong to an earlier submission, and a pending fence must not be reset.
    // The reset in turn has to come before the submission, which needs an unsignalled fence.
    WaitForFence(frame.Fence);
    Check(VK().vkResetFences(Manager.GetDevice(), 1, &frame.Fence), "vk::Device::resetFences");
    SubmitCommandBuffer(frame, frame.CommandBuffer);
    WaitForFence(frame.Fence);
}

} // namespace AppCore
