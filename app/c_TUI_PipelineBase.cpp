// The pane renderer: one graphics pipeline for every pane, per-frame vertex
// and index buffers, and the images of the frame bound per draw command.
#include "app/c_TUI_PipelineBase.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_Tools.h"
#include "gpu/device/GraphicsPipelineState.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "ui/context/UILib.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace AppCore {

namespace {

// Draws the program's panes one after another into a swap chain image, all through one Dear ImGui
// context. For each pane, Render has DrawPane build a complete ImGui frame and RecordUI append its
// vertices, indices and draw commands to the frame slot's buffers. The recording is submitted
// early when images, descriptor sets or larger buffers are needed, or when a chart pass must
// follow what is drawn so far. Meanwhile `current` and `replay` note what was drawn, and
// FinishUnchangedFrame compares that with the kept picture to swap the recorded commands for a
// copy plus the changed parts. The slot's fence orders it all: buffers, sets and held images are
// reused after BeginRecording has waited for it. Init has to come first, since without it the
// frame methods return with nothing done.
auto& VK() { return vk::defaultDispatchLoaderDynamic; }

// Turns a Vulkan result into a vulkan.hpp exception that carries the call's name. Anything but
// VK_SUCCESS throws, positive status codes included, so it fits calls for which success is the one
// acceptable answer.
void Check(VkResult result, const char* call)
{
    if (result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), call);
}

// The first mip level and first layer of a colour image. Texture uploads use it, and so do the
// barriers on the swap chain image and the kept picture.
const VkImageSubresourceRange kTextureColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

// A one-channel image read as white with the channel as alpha.
const VkComponentMapping kCoverageAsWhite{VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE,
                                          VK_COMPONENT_SWIZZLE_R};

// The vertex buffer's first size: the window's whole chrome and a busy sheet
// fit in it, so that a frame's first frames are not split to grow it.
constexpr uint64_t kFirstVertexRoom = 1 << 16;

// Push constants: scale and translate of the vertex stage, the image slot of the fragment stage.
struct PushConstants {
    // Maps ImGui units to clip space as position * scale + translate. With a display 800 units
    // wide the scale is 2 / 800, so x = 400 gives 1 - 1 = 0, the middle.
    float scale[2];
    float translate[2];
    // The descriptor slot for the UI's own images. Chart images send 1 here whichever set is bound
    // for them.
    int32_t image;
};
// Four floats and an integer without padding. The pipeline layout's range takes this size, and the
// block declared in the shaders has to agree with it, so a member added here must be added there
// too.
static_assert(sizeof(PushConstants) == 20);

// Swap chain formats whose pixels a read-back compares as 4 bytes each.
bool FourBytePixels(VkFormat format)
{
    // With another format the image is not trusted to hold its last picture: FinishUnchangedFrame
    // then neither reads it back nor draws into it in place, and copies the kept picture instead.
    return format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB ||
           format == VK_FORMAT_R8G8B8A8_UNORM || format == VK_FORMAT_R8G8B8A8_SRGB;
}

// Copies to `out` those of the `count` indices' triangles that come within a
// pixel of `part`, their vertices mapped as the vertex stage maps them
// (`transform`: scale and translate to clip space) onto `viewport`; the
// indices written. The others lie outside the part's scissor: drawn, they
// would paint nothing, yet a CPU rasteriser would still shade their corners.
uint32_t TrianglesReaching(const ImDrawIdx* indices, uint32_t count, const ImDrawVert* vertices,
                           const float (&transform)[4], VkExtent2D viewport, const PixelRect& part, ImDrawIdx* out)
{
    // The vertex stage's scale and translate are folded with the viewport step (clip + 1) / 2 *
    // size. For a display 400 units wide on an 800 pixel viewport, transform[0] is 0.005 and
    // transform[2] is -1, so sx = 2 and tx = 0, and x = 100 lands on pixel 200.
    const float sx = transform[0] * 0.5f * float(viewport.width), tx = (transform[2] + 1.0f) * 0.5f * float(viewport.width);
    const float sy = transform[1] * 0.5f * float(viewport.height), ty = (transform[3] + 1.0f) * 0.5f * float(viewport.height);
    // The pixel of margin absorbs float rounding, so that a triangle just touching the part's
    // border is kept. Without it a redrawn part could lack an edge that a whole frame shows.
    const float x0 = float(part.x0) - 1.0f, y0 = float(part.y0) - 1.0f;
    const float x1 = float(part.x1) + 1.0f, y1 = float(part.y1) + 1.0f;
    uint32_t written = 0;
    // Indices left over after the last full triangle are not copied.
    for (uint32_t t = 0; t + 3 <= count; t += 3) {
        const ImDrawIdx* corner = indices + t;
        // The bounds start inverted, so the first corner sets all four of them.
        float left = FLT_MAX, right = -FLT_MAX, top = FLT_MAX, bottom = -FLT_MAX;
        for (int k = 0; k < 3; ++k) {
            const ImVec2 p = vertices[corner[k]].pos;
            const float x = p.x * sx + tx, y = p.y * sy + ty;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        // This tests the bounding box, not the triangle. A long diagonal triangle whose box
        // crosses the part is kept even if it paints nothing there; that costs time but does not
        // change the picture.
        if (right < x0 || left > x1 || bottom < y0 || top > y1)
            continue;
        // `out` needs room for all `count` indices, as every triangle may be kept. The corner
        // indices are copied unchanged, so the draw that uses them must keep the vertex offset of
        // the original draw.
        out[written] = corner[0];
        out[written + 1] = corner[1];
        out[written + 2] = corner[2];
        written += 3;
    }
    return written;
}

} // namespace

// Creates the pane renderer's own ImGui context and sets it up. The context that was current is
// made current again; if there was none, the new one stays current.
TUI_PipelineBase::TUI_PipelineBase(PipelineManager& pipelineManager) : pipelineManager(pipelineManager)
{
    uiLibContext = UILib::UICreateContext();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(uiLibContext->imGuiContext);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // layouts are the program's own, never ImGui's file
    // Tells ImGui that draw commands may carry a vertex offset, so a list can pass 65,536 vertices
    // with 16-bit indices. DrawData honours it by adding cmd.VtxOffset to each draw; without that
    // addition large lists would show the wrong vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Text and plain shapes then carry image index 0, which ImageSlotFor maps to the slot of the
    // font atlas.
    io.Fonts->SetTexID(UILib::UIImageTextureID(0));
    if (previous)
        ImGui::SetCurrentContext(previous);
}

// Releases what needs the device while the manager can still supply it. Nothing here waits for the
// GPU, so the frames submitted with these objects have to be finished before the renderer is
// destroyed.
TUI_PipelineBase::~TUI_PipelineBase()
{
    // The pipeline is a bare handle, not an owner, so it is destroyed by hand. It stays null when
    // the program runs without Vulkan, and then no Vulkan function is called here.
    if (pipeline != VK_NULL_HANDLE)
        VK().vkDestroyPipeline(Device(), pipeline, nullptr);
    pipeline = VK_NULL_HANDLE;
    drawResources.clear();
    images.clear();
    if (uiLibContext)
        UILib::UIDestroyContext(uiLibContext);
}

// Asked of the manager at each call rather than stored. It is null without Vulkan, which Init
// takes as the sign to set up the UI context alone.
VkDevice TUI_PipelineBase::Device() const { return pipelineManager.GetDevice(); }

// Shares the device's sampler limit among the frames in flight, with 100 as the ceiling. A limit
// of 16 with 2 frames gives 8 slots a frame; a limit of 4000 with 3 frames would give 1333 and is
// cut to 100.
uint32_t TUI_PipelineBase::MaxImagesFor(uint32_t samplersPerStage, uint64_t frames)
{
    // Guards the division below.
    if (frames == 0)
        return 100;
    return static_cast<uint32_t>(std::min<uint64_t>(100, samplersPerStage / frames));
}

// Converts an ImGui clip rectangle to framebuffer pixels by dividing by the UI scale. The clip
// (10, 20, 110, 60) at scale 2 gives x 5, y 10, width 50 and height 20. DrawData's pixel mapping
// uses it too, so the recorded scissors and the comparison of frames work on the same pixels.
TUI_PipelineBase::Scissor TUI_PipelineBase::ScissorFor(const ImVec4& clip, glm::vec2 scale)
{
    Scissor s;
    const float left = clip.x / scale.x, top = clip.y / scale.y;
    const float right = clip.z / scale.x, bottom = clip.w / scale.y;
    // Written as a negated test so that a NaN also ends here. A scale of zero does as well: both
    // edges become infinite and neither is greater than the other.
    if (!(right > left && bottom > top))
        return s;
    s.x = std::max(0, static_cast<int32_t>(left));
    s.y = std::max(0, static_cast<int32_t>(top));
    s.width = static_cast<uint32_t>(right - left);
    s.height = static_cast<uint32_t>(bottom - top);
    s.draw = true;
    return s;
}

// Maps an image index to a descriptor slot: 0 is the font atlas, 1 the sprite, and 2 onwards the
// frame's named images. With 3 images loaded, index 4 keeps slot 4 and index 5 falls back to 0.
// The fallback matters because sets past the loaded images are not written and must not be bound.
uint32_t TUI_PipelineBase::ImageSlotFor(int textureIndex, uint32_t loadedImages)
{
    if (textureIndex < 0)
        return 0;
    if (textureIndex < 2)
        return static_cast<uint32_t>(textureIndex);
    return static_cast<uint32_t>(textureIndex - 2) < loadedImages ? static_cast<uint32_t>(textureIndex) : 0;
}

// Tells whether the images the UI names this frame still match the loaded ones in order, name and
// file time. A longer loaded list is no change: with a and b loaded, asking for a alone keeps
// both, while asking for b alone reloads.
bool TUI_PipelineBase::TexturesChanged(const std::vector<ch_Texture>& list, const std::vector<std::string>& names)
{
    // Also makes list[n] valid for every name in the loop below.
    if (list.size() < names.size())
        return true;
    for (size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        if (name.size() != list[n].fileName.size() || name != list[n].fileName)
            return true;
        // File-clock ticks may be negative: only an existing file is compared.
        std::error_code ec;
        // A file that has gone missing keeps its loaded texture, while one written since it was
        // loaded asks for a reload. RecordUI runs this for every pane, so each name costs file
        // system calls each time.
        if (std::filesystem::exists(name, ec) && ch_Texture::FileWriteTime(name) > list[n].writeTime)
            return true;
    }
    return false;
}

// Counts the images up to the first one without a view. CreateTexture fills them from the front,
// so the count gives the usable slots 2 to 2 + count - 1 without holes.
uint32_t TUI_PipelineBase::LoadedImages() const
{
    uint32_t count = 0;
    while (count < images.size() && images[count].View)
        ++count;
    return count;
}

// ---- Start-up ------------------------------------------------------------------

void TUI_PipelineBase::Init(unsigned long frames)
{
    // Without a device the method still sets the display size, but `initialised` is left as it
    // was, and Render, OpenFrameCommands, ChartImage and FlushImGui do nothing.
    const bool vulkan = Device() != VK_NULL_HANDLE;
    ImGui::SetCurrentContext(uiLibContext->imGuiContext);
    if (vulkan) {
        // Has to be known before CreateTexture, which stops loading at this limit, and before
        // CreateDescriptorSet, which sizes and indexes its sets by it.
        maxImages = MaxImagesFor(pipelineManager.GetPhysicalDeviceLimits().maxPerStageDescriptorSamplers, frames);
        LoadResidentTextures();
    }
    if (UILib::UILibDS)
        ImGui::GetIO().DisplaySize = ImVec2(UILib::UILibDS->displaySize.x, UILib::UILibDS->displaySize.y);
    if (!vulkan)
        return;
    // Comes before the steps below because CreateTexture marks the entries of staleSets and
    // CreateDescriptorSet multiplies by frameCount.
    ResizeResources(frames);
    VkPhysicalDeviceProperties device{};
    VK().vkGetPhysicalDeviceProperties(pipelineManager.GetVulkanParameters().PhysicalDevice, &device);
    // Read in FinishUnchangedFrame, which sorts out triangles on the CPU for a software device
    // alone.
    cpuDevice = device.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    initialised = true;
    // From here each step uses the one before: the sets point at the images, the pipeline layout
    // takes the sets' layout, and the pipeline takes the layout and the render pass. Another order
    // would pass null handles.
    CreateTexture();
    CreateDescriptorSet();
    CreateRenderPasses();
    CreatePipelineLayout();
    CreateGraphicsPipeline();
}

// Gives every frame in flight its own buffers and its own stale mark. Added slots start out stale,
// so their image sets are written before the first draw with them; existing slots keep their
// state.
void TUI_PipelineBase::ResizeResources(unsigned long frames)
{
    frameCount = frames;
    staleSets.resize(frames, true);
    drawResources.resize(frames);
}

// Uploads four-channel pixels; `pixels` must hold width * height * 4 bytes. The lambda refers to
// this call's locals, so it has to run before WriteDataToImage returns.
void TUI_PipelineBase::UploadImage(ch_Image& image, const unsigned char* pixels, int width, int height,
                                   VkImageUsageFlags usage, const VkSamplerCreateInfo* sampler)
{
    const uint64_t bytes = uint64_t(width) * height * 4;
    UploadImage(image, VK_FORMAT_R8G8B8A8_UNORM, 4, nullptr, width, height, usage, sampler,
                [&](void* staging) { std::memcpy(staging, pixels, bytes); });
}

// Creates image, view and sampler, lets `write` fill the staging memory, and leaves the image in
// the shader-read layout that every descriptor of it names. `write` has to supply width * height *
// texelBytes bytes. Assigning to `image` releases what it held, so no pending submission may still
// use that.
void TUI_PipelineBase::UploadImage(ch_Image& image, VkFormat format, uint32_t texelBytes,
                                   const VkComponentMapping* components, int width, int height, VkImageUsageFlags usage,
                                   const VkSamplerCreateInfo* sampler, const std::function<void(void*)>& write)
{
    // With a component mapping no aspect is passed here and the view is made below, because the
    // channel swizzle belongs to the view.
    image = pipelineManager.CreateImage(width, height, format, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                        components ? 0 : VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                        VK_SAMPLE_COUNT_1_BIT);
    if (components) {
        const vk::ImageViewCreateInfo view({}, image.Image.get(), vk::ImageViewType::e2D, static_cast<vk::Format>(format),
                                           vk::ComponentMapping(*components),
                                           vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
        image.View = {Device(), vk::Device(Device()).createImageViewUnique(view).release()};
    }
    // The font atlas and the sprite pass no sampler and get this clamped one. Clamping keeps the
    // opposite edge of the texture from bleeding into shapes that touch the border.
    image.Sampler = sampler ? pipelineManager.CreateSampler(*sampler)
                            : pipelineManager.CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST,
                                                            VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, 0);
    pipelineManager.WriteDataToImage(uint64_t(width) * height * texelBytes, write, image.Image.get(), width, height,
                                     kTextureColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_SHADER_READ_BIT,
                                     sampler ? VK_PIPELINE_STAGE_ALL_COMMANDS_BIT : VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    ++imagesUploaded;
}

// Loads slots 0 and 1. CreateTexture rebuilds the slots from 2 up and leaves these two alone, so
// they outlast each change of the named images.
void TUI_PipelineBase::LoadResidentTextures()
{
    // The atlas is coverage only: the device keeps its one alpha channel, and
    // the view reads every texel as white with that coverage, the RGBA texel
    // of Dear ImGui's own atlas. Every sampler of it (the chart renderer
    // binds this view too) gets what an RGBA image gives, at a quarter of the
    // memory and of the staging copy.
    unsigned char* alpha = nullptr;
    int w = 0, h = 0;
    // ImGui builds the atlas at this call if that has not happened yet, and it owns the returned
    // memory, so nothing is freed here.
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&alpha, &w, &h);
    UploadImage(fontImage, VK_FORMAT_R8_UNORM, 1, &kCoverageAsWhite, w, h,
                VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, nullptr,
                [&](void* staging) { std::memcpy(staging, alpha, size_t(w) * size_t(h)); });

    // Without the application data object the sprite path is taken relative to the working
    // directory.
    const std::string sprite = ADIO ? (ADIO->AppFolder / spriteFile).string() : spriteFile;
    int sw = 0, sh = 0, channels = 0, bytes = 0;
    // The 4 asks for the channel count that the upload below assumes for each texel.
    CharBuffer pixels(reinterpret_cast<char*>(ch_Texture(sprite).GetImageData(4, &sw, &sh, &channels, &bytes)),
                      static_cast<uint64_t>(bytes));
    UploadImage(spriteImage, reinterpret_cast<unsigned char*>(pixels.data), sw, sh,
                VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, nullptr);

    if (ADIO)
        ADIO->IconTexture = 1;
    // The named images are numbered after the two resident ones: frameImages[n] belongs to
    // images[n] and slot n + 2. ImageSlotFor and UpdateDescriptorSet subtract the same 2, so all
    // three places change together.
    uiLibContext->imageIndexBase = 2;
}

// Reloads the named images if they changed and says whether it did. Waiting for the frames in
// flight is left to the caller; RecordUI runs the same two steps with that wait in between.
bool TUI_PipelineBase::CompareTextures()
{
    if (!TexturesChanged(textures, uiLibContext->frameImages))
        return false;
    UpdateTextures();
    return true;
}

// Rebuilds the whole list from this frame's names, so one changed name reloads them all. Before
// Init it just notes the names, and Init's own CreateTexture loads them.
void TUI_PipelineBase::UpdateTextures()
{
    textures.clear();
    for (const std::string& name : uiLibContext->frameImages)
        textures.emplace_back(name);
    if (initialised)
        CreateTexture();
}

// Loads the files of `textures` into GPU images. The old images are destroyed straight away, so no
// submitted frame may still sample them.
void TUI_PipelineBase::CreateTexture()
{
    images.clear();
    // Sized for all names, loaded or not. Entries past the limit keep no view, which is where
    // LoadedImages stops counting. With maxImages 8 the loop takes i from 0 to 4, so five images
    // fill slots 2 to 6.
    images.resize(textures.size());
    // Names past what the image sets hold are drawn with the font atlas.
    for (size_t i = 0; i < textures.size() && 2 + i + 1 < maxImages; ++i) {
        int w = 0, h = 0, channels = 0, bytes = 0;
        CharBuffer pixels(reinterpret_cast<char*>(textures[i].GetImageData(4, &w, &h, &channels, &bytes)),
                          static_cast<uint64_t>(bytes));
        const VkSamplerCreateInfo sampler = textures[i].GetSamplerCreateInfo();
        UploadImage(images[i], reinterpret_cast<unsigned char*>(pixels.data), w, h,
                    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, &sampler);
    }
    // The sets of every frame slot may name views that are gone. They are not rewritten here,
    // because another slot's sets may belong to a frame still running; RecordUI rewrites each
    // slot's own once its fence has signalled.
    std::fill(staleSets.begin(), staleSets.end(), true);
}

// Allocates one block of maxImages sets per frame in flight, addressed as frame * maxImages +
// slot. With maxImages 8, slot 3 of frame 1 is set 11. Separate blocks let one frame's sets be
// rewritten while another frame is still drawn.
void TUI_PipelineBase::CreateDescriptorSet()
{
    // One image per set, bound per draw command: every device can do that,
    // descriptor indexing or not, and there is no fixed image count per frame.
    descriptorSets.Resize(frameCount * maxImages);
    const VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                               VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    descriptorSets.Create(&pipelineManager.GetDevice(), false, {binding}, 0, {}, 0, 0);
    // Writes the sets for the images already loaded and clears each frame's stale mark.
    for (uint64_t frame = 0; frame < frameCount; ++frame)
        UpdateDescriptorSet(static_cast<int>(frame));
    // The chart images use the same binding, so their sets fit the pipeline layout, which is made
    // from the layout of descriptorSets alone.
    chartImageSets.Resize(frameCount * kChartImagesPerFrame);
    chartImageSets.Create(&pipelineManager.GetDevice(), false, {binding}, 0, {}, 0, 0);
    // The shared pointers that keep chart images alive, one list per frame slot, and the frame
    // number at which each list was last emptied.
    heldChartImages.assign(frameCount, {});
    heldChartImagesFrame.assign(frameCount, 0);
}

// Points one frame slot's sets at the current images. Vulkan forbids updating a set that a pending
// submission uses, so the slot's last submission must be done, as it is after BeginRecording.
void TUI_PipelineBase::UpdateDescriptorSet(int frame)
{
    const uint32_t loaded = LoadedImages();
    // Slots past the loaded images stay unwritten, and ImageSlotFor does not hand those out.
    for (uint32_t k = 0; k < 2 + loaded && k < maxImages; ++k) {
        const ch_Image& image = k == 0 ? fontImage : k == 1 ? spriteImage : images[k - 2];
        descriptorSets.Update(static_cast<uint32_t>(frame) * maxImages + k, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 0, 0,
                              std::vector<VkDescriptorImageInfo>{{image.Sampler.get(), image.View.get(),
                                                                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL}});
    }
    staleSets[frame] = false;
    ++descriptorUpdates;
}

// Makes the one render pass that all panes and the redraw in FinishUnchangedFrame use. It is begun
// once per drawn pane on the same images, so it must not clear them.
void TUI_PipelineBase::CreateRenderPasses()
{
    const VkAttachmentDescription color = LoadedColorAttachment(pipelineManager.GetSwapChain().Format);
    VkAttachmentDescription depth = DepthAttachment();
    // Each drawn pane begins the pass again, so the contents are loaded and stored rather than
    // cleared and dropped between panes. ClearColorAndDepthImages does the clearing, ahead of the
    // first pass.
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;

    // Attachment 0 is colour and 1 is depth. The same order holds in CreateRenderPass below and in
    // the framebuffer's views in Render.
    static const VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    static const VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorRef;
    subpass.pDepthStencilAttachment = &depthRef;

    const std::vector<VkSubpassDependency> dependencies = ColorWriteDependencies();
    renderPass = pipelineManager.CreateRenderPass({color, depth}, {subpass}, dependencies);
}

// Joins the one-image set layout with the push constants. The range names both shader stages, so
// every vkCmdPushConstants on this layout has to name both as well, as DrawData and
// FinishUnchangedFrame do.
void TUI_PipelineBase::CreatePipelineLayout()
{
    const VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(PushConstants)};
    pipelineLayout = pipelineManager.CreatePipelineLayout({descriptorSets.Layouts.front().get()}, {range});
}

void TUI_PipelineBase::CreateGraphicsPipeline()
{
    // Without the application data object the shaders are looked up relative to the working
    // directory.
    const std::string folder = ADIO ? ADIO->AppFolder.string() + "/" : std::string();
    const VkOwner<VkShaderModule> vertex = pipelineManager.CreateShaderModule((folder + "Shaders/ui.vert.spv").c_str());
    const VkOwner<VkShaderModule> fragment = pipelineManager.CreateShaderModule((folder + "Shaders/ui.frag.spv").c_str());
    // Stops here with the folder in the message, since a pipeline cannot be linked from a null
    // module.
    if (!vertex || !fragment)
        throw std::runtime_error("Could not load the pane renderer's shaders from " + folder + "Shaders");

    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex.get();
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment.get();
    stages[1].pName = "main";

    // The vertex input mirrors ImDrawVert in memory, which lets DrawData copy ImGui's vertices as
    // plain bytes.
    const VkVertexInputBindingDescription binding{0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
    // Positions and texture coordinates are float pairs. The colour is four packed bytes that
    // reach the shader as values from 0 to 1.
    const VkVertexInputAttributeDescription attributes[3] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, pos))},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, uv))},
        {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<uint32_t>(offsetof(ImDrawVert, col))},
    };
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = 3;
    vertexInput.pVertexAttributeDescriptions = attributes;

    GraphicsPipelineState state(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    // The create info points into `stages`, `vertexInput` and `state`, so these have to live until
    // the pipeline is made.
    const VkGraphicsPipelineCreateInfo info = state.Link(stages, &vertexInput, pipelineLayout.get(), renderPass.get());
    // The new pipeline is made before the old one is destroyed, so an exception here leaves the
    // old one in place. The shader modules are no longer needed afterwards and go with the end of
    // the method.
    const VkPipeline created = CreateGraphicsPipelineChecked(Device(), info);
    if (pipeline != VK_NULL_HANDLE)
        VK().vkDestroyPipeline(Device(), pipeline, nullptr);
    pipeline = created;
}

void TUI_PipelineBase::OnWindowSizeChanged_Post()
{
    // Writes straight into this renderer's own context, so it works whichever ImGui context is
    // current.
    if (UILib::UILibDS && uiLibContext)
        uiLibContext->imGuiContext->IO.DisplaySize = ImVec2(UILib::UILibDS->displaySize.x, UILib::UILibDS->displaySize.y);
}

// ---- The frame -------------------------------------------------------------------

void TUI_PipelineBase::Render(CurrentFrameData& frame, VkCommandBuffer commandBuffer, const std::vector<TUI_PaneBase*>& panes)
{
    if (!initialised)
        return;
    const SwapChainParameters& swapChain = *frame.swapChain;
    // The frame slot and the swap chain image do not always pair up the same way, so the
    // framebuffer is made for each frame. The assignment releases the slot's previous one, which
    // the device must be done with.
    frame.resources->framebuffer = pipelineManager.CreateFramebuffer(
        {swapChain.ImageViews[frame.imageIndex], frame.resources->depthImage.View.get()}, swapChain.Extent,
        renderPass.get());
    // Nothing is recorded yet, so the first pane's RecordUI begins the command buffer.
    recording = false;
    chartImagesThisFrame = 0;
    // Lets BeginRecording tell the first recording of a frame, which does the cleanup, from later
    // ones after a split, which must not.
    ++frameNumber;
    // A frame without panes (nothing of the program's is shown) leaves what
    // was kept of the frames before alone.
    const bool accounted = !panes.empty();
    // Reuse copies in both directions, from the window's image to the kept picture and back, so
    // the swap chain has to allow both uses. Otherwise every frame is drawn whole.
    constexpr VkImageUsageFlags kCopies = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    current.Clear();
    current.complete = reuseUnchangedFrames && accounted && (swapChain.UsageFlags & kCopies) == kCopies;
    replay.clear();
    frameOpenedToCharts = false;
    // Compared with the count at the end of the frame, to notice chart images that were drawn into
    // meanwhile. Without the callback, frameOpenedToCharts serves instead.
    chartRecordingsAtStart = chartRecordings ? chartRecordings() : 0;

    // A pane removed by one drawn before it (a project opened from the
    // button bar) is skipped; it is deleted after the frame.
    const PaneTreeManager& trees = pipelineManager.layoutManager.GetPaneTrees();
    // A null pane still runs an empty ImGui frame, so each entry of the list follows the same
    // path.
    for (TUI_PaneBase* pane : panes)
        DrawPane(trees.IsRetired(pane) ? nullptr : pane, frame, commandBuffer);

    // The last submission holds the panes recorded since the frame's last
    // split (and clears the image when no pane did), moves it to the present
    // layout and signals what the present (or a snapshot) waits on. Nothing
    // waits for it here: the frame slot's next use does.
    if (!recording)
        BeginRecording(frame, commandBuffer);
    // Wherever FinishUnchangedFrame returns false it has recorded nothing, so the panes' commands
    // still stand and the image still needs its move to the present layout. When it returns true,
    // that move is already recorded.
    if (!accounted || !FinishUnchangedFrame(frame, commandBuffer)) {
        // The image shows a picture that is not the kept one.
        ShownOn(frame).version = 0;
        pipelineManager.TransitionToPresent(frame, commandBuffer);
    }
    SubmitRecorded(frame, commandBuffer, true, false);
    // Has to follow the submission, because the read-back is filled by the commands just
    // submitted.
    if (probe.pending)
        FinishProbe(frame);

    UILib::UIClearFrame();
}

// Runs one complete ImGui frame for one pane, from NewFrame to the recording of its draw data. All
// panes share the context, so focus, the active item and the input state carry over from one to
// the next.
void TUI_PipelineBase::DrawPane(TUI_PaneBase* pane, CurrentFrameData& frame, VkCommandBuffer commandBuffer)
{
    ImGui::SetCurrentContext(uiLibContext->imGuiContext);
    ImGuiIO& io = ImGui::GetIO();
    if (UILib::UILibDS)
        io.DisplaySize = ImVec2(UILib::UILibDS->displaySize.x, UILib::UILibDS->displaySize.y);
    // A fixed step rather than measured time, and it counts per pane: three panes in a frame move
    // ImGui's clock by 3 / 60 = 0.05 seconds. ImGui's blink and repeat times run on that clock.
    io.DeltaTime = 1.0f / 60.0f;

    const auto started = std::chrono::steady_clock::now();
    const uint64_t waitedBefore = waitNs;
    pipelineManager.readyToDraw = false;
    ImGui::NewFrame();
    // Each pane is an ImGui frame of its own, so an item held in one pane is not submitted in the
    // others' frames. ImGui would then drop it as gone, and a drag or a text edit would end at the
    // next pane.
    ImGui::KeepAliveID(ImGui::GetActiveID());
    if (pane)
        pane->DrawPane();
    pipelineManager.readyToDraw = true;
    RecordUI(frame, commandBuffer);
    const uint64_t drawn = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count());
    // Time spent waiting for the frame's fence is taken out, leaving the drawing itself: 5 ms with
    // 2 ms waited adds 3 ms. The minimum keeps the unsigned difference from wrapping when the wait
    // measures longer than the whole.
    recordNs += drawn - std::min(drawn, waitNs - waitedBefore);
}

// Blocks until the frame slot's last pane submission is done and adds the time to waitNs, which
// DrawPane subtracts.
void TUI_PipelineBase::WaitForFrame(CurrentFrameData& frame)
{
    const auto started = std::chrono::steady_clock::now();
    WaitForFrameFence(Device(), frame.resources->inFlight.get());
    waitNs += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count());
}

// Blocks until the pane submissions of all frame slots are done, needed before something shared by
// the slots is destroyed, such as the named images or the kept picture. This time is not added to
// waitNs, so within DrawPane it counts as drawing.
void TUI_PipelineBase::WaitForAllFrames()
{
    for (const auto& slot : pipelineManager.FrameResources)
        if (const auto* other = static_cast<const FrameSlotData*>(slot.get()))
            WaitForFrameFence(Device(), other->inFlight.get());
}

// Opens the frame's command buffer, at the frame's start and again after each split. On return the
// slot's buffers and sets may be written, since nothing submitted from this slot reads them any
// more.
void TUI_PipelineBase::BeginRecording(CurrentFrameData& frame, VkCommandBuffer commandBuffer)
{
    // The frame's last submission (a chart pass, a split, or the slot's
    // previous frame) must be done before its buffers and sets are reused.
    WaitForFrame(frame);
    // The slot's last frame is done: the chart images it drew may go.
    if (frame.frameIndex < heldChartImages.size() && heldChartImagesFrame[frame.frameIndex] != frameNumber) {
        // Done at the frame's first recording alone. After a split the frame may still draw chart
        // images it has already been given, and clearing then would free them too early.
        heldChartImages[frame.frameIndex].clear();
        heldChartImagesFrame[frame.frameIndex] = frameNumber;
    }
    DrawResourcesData& resources = drawResources[frame.frameIndex];
    // Shrinking is judged once per frame; after a split, the peaks still belong to the frame in
    // progress.
    if (resources.frameNumber != frameNumber) {
        resources.frameNumber = frameNumber;
        ShrinkUIBuffers(resources);
    }
    // The buffers are filled from the start again: the submission that read them is done, and the
    // new recording holds no draw yet.
    resources.verticesUsed = resources.indicesUsed = 0;
    vk::CommandBuffer(commandBuffer).begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    pipelineManager.ClearColorAndDepthImages(frame, commandBuffer);
    recording = true;
}

// Closes and submits what was recorded. `last` adds the frame's signal semaphore and `wait` blocks
// until the device is done. Afterwards nothing is recording, and the next pane opens the buffer
// again.
void TUI_PipelineBase::SubmitRecorded(CurrentFrameData& frame, VkCommandBuffer commandBuffer, bool last, bool wait)
{
    // What went to the device before the frame's end cannot be taken back.
    if (!last)
        current.complete = false;
    vk::CommandBuffer(commandBuffer).end();
    recording = false;
    const VkFence fence = frame.resources->inFlight.get();
    // Reset right before the submission that will signal it. A fence reset earlier, with no
    // submission after it, would leave the next WaitForFrame without a signal to wait for.
    Check(VK().vkResetFences(Device(), 1, &fence), "vk::Device::resetFences");
    SubmitCommandBuffer(frame, commandBuffer, last);
    if (wait)
        WaitForFrame(frame);
}

// Returns the element count a buffer should have after a frame that used `peak` of them. It
// shrinks after `frames` low frames in a row, a low one using less than a quarter. With first
// 65,536, room 400,000 and peaks of 50,000, it ends at 100,000.
uint64_t TUI_PipelineBase::RoomAfterFrame(uint64_t room, uint64_t peak, uint64_t first, uint32_t frames,
                                          uint32_t& smallFrames)
{
    // One busy frame restarts the count, so a view that is dense from time to time keeps its
    // buffer.
    if (room <= first || peak >= room / 4) {
        smallFrames = 0;
        return room;
    }
    if (++smallFrames < frames)
        return room;
    smallFrames = 0;
    // This is below `room` in every case, as twice the peak is under half of it and `first` is
    // smaller too. The same peak then fills half of the new size, so the buffer does not shrink
    // again at once.
    return std::max(2 * peak, first);
}

// The size for a buffer that must hold `want` elements, at least `first`. Wanting 100,000 gives
// 125,000; wanting 1,000 gives the first size.
uint64_t TUI_PipelineBase::RoomToGrow(uint64_t want, uint64_t first)
{
    // A quarter more than this frame's whole UI, so that the next frames,
    // a little larger, are still recorded whole into one submission. Each
    // frame in flight has its own buffers, on a software GPU in the
    // program's memory: twice a dense dashboard's draw data a frame held
    // four times it.
    return std::max(want + want / 4, first);
}

// Sums the vertex and index buffers of all frame slots; a buffer not made yet counts as zero.
uint64_t TUI_PipelineBase::UIBufferBytes() const
{
    uint64_t bytes = 0;
    for (const DrawResourcesData& r : drawResources)
        bytes += (r.vertexBuffer.Buffer ? r.vertexBuffer.Size : 0) + (r.indexBuffer.Buffer ? r.indexBuffer.Size : 0);
    return bytes;
}

// Makes a new buffer and keeps it mapped for as long as it lives. The old one is released by the
// assignment and its contents are not carried over, so the device must be done with it and the
// open recording must not have bound it.
void TUI_PipelineBase::ReplaceBuffer(ch_Buffer& buffer, void*& mapped, uint64_t bytes, VkBufferUsageFlags usage)
{
    // Cleared first, so that a failure below does not leave a pointer into the old buffer's
    // memory.
    mapped = nullptr;
    buffer = pipelineManager.CreateBuffer(bytes, usage, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    Check(VK().vkMapMemory(Device(), buffer.Memory.get(), 0, VK_WHOLE_SIZE, 0, &mapped), "vk::Device::mapMemory");
}

// Weighs the slot's buffers against the peaks of the frame it drew last, then starts the peaks
// anew. It may replace a buffer, so BeginRecording calls it after the fence wait and before
// anything is recorded.
void TUI_PipelineBase::ShrinkUIBuffers(DrawResourcesData& resources)
{
    // A dense chart shown once grows them to twice its draw data; without
    // this they would hold that size for as long as the window is open.
    if (resources.vertexBuffer.Buffer) {
        const uint64_t room = resources.vertexBuffer.Size / sizeof(ImDrawVert);
        const uint64_t keep =
            RoomAfterFrame(room, resources.peakVertices, kFirstVertexRoom, shrinkAfterFrames, resources.smallVertexFrames);
        if (keep != room)
            ReplaceBuffer(resources.vertexBuffer, resources.vertexMapped, keep * sizeof(ImDrawVert),
                          VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    }
    if (resources.indexBuffer.Buffer) {
        const uint64_t room = resources.indexBuffer.Size / sizeof(ImDrawIdx);
        // The first index size is one and a half times the vertex size, the ratio of a quad with 6
        // indices for 4 vertices: 65,536 vertices are 16,384 quads and need 98,304 indices.
        const uint64_t keep = RoomAfterFrame(room, resources.peakIndices, 3 * kFirstVertexRoom / 2, shrinkAfterFrames,
                                             resources.smallIndexFrames);
        if (keep != room)
            ReplaceBuffer(resources.indexBuffer, resources.indexMapped, keep * sizeof(ImDrawIdx),
                          VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    }
    resources.peakVertices = resources.peakIndices = 0;
}

// Turns the ImGui frame just built into one render pass. The order matters: measure, submit what
// is recorded if something must be replaced, begin again, refresh images and sets, grow the
// buffers, then draw.
void TUI_PipelineBase::RecordUI(CurrentFrameData& frame, VkCommandBuffer commandBuffer)
{
    UILib::UIRender(false);
    const ImDrawData* drawData = ImGui::GetDrawData();
    // A pane that draws nothing still goes through the image and set updates below and leaves a
    // recording open.
    const bool drawn = drawData && drawData->TotalVtxCount > 0;
    const uint64_t vertices = drawn ? static_cast<uint64_t>(drawData->TotalVtxCount) : 0;
    const uint64_t indices = drawn ? static_cast<uint64_t>(drawData->TotalIdxCount) : 0;
    DrawResourcesData& resources = drawResources[frame.frameIndex];
    uint64_t vertexRoom = 0, indexRoom = 0, wantVertices = 0, wantIndices = 0;
    bool grow = false;
    // What this pane needs with the panes recorded before it in the same submission.
    auto measure = [&] {
        vertexRoom = resources.vertexBuffer.Buffer ? resources.vertexBuffer.Size / sizeof(ImDrawVert) : 0;
        indexRoom = resources.indexBuffer.Buffer ? resources.indexBuffer.Size / sizeof(ImDrawIdx) : 0;
        // While nothing is recording, the used counts are left over from a finished submission and
        // are ignored, as BeginRecording sets them to zero.
        wantVertices = (recording ? resources.verticesUsed : 0) + vertices;
        wantIndices = (recording ? resources.indicesUsed : 0) + indices;
        grow = drawn && (wantVertices > vertexRoom || wantIndices > indexRoom);
    };
    // With room for 65,536 vertices, 60,000 used and 10,000 coming, the pane asks for growth. The
    // split that follows empties the buffer, and the second measure finds that 10,000 fit after
    // all, so no new buffer is made.
    measure();

    // New images, their sets and larger buffers can only be had while the
    // frame records nothing: what the panes before recorded goes first.
    const bool newImages = TexturesChanged(textures, uiLibContext->frameImages);
    // Waits as well, because the sets and buffers touched next are the ones this submission reads.
    if (recording && (newImages || staleSets[frame.frameIndex] || grow))
        SubmitRecorded(frame, commandBuffer, false, true);
    if (!recording) {
        BeginRecording(frame, commandBuffer);
        // New images force the split above, so they are dealt with here, while the new recording
        // holds no draw yet.
        if (newImages) {
            // The frames in flight may still draw with the images replaced.
            WaitForAllFrames();
            // Marks the sets of all slots as stale, so it has to come before the check of
            // staleSets below.
            UpdateTextures();
            // The same draws show other images now.
            keptValid = false;
            current.complete = false;
        }
        if (staleSets[frame.frameIndex])
            UpdateDescriptorSet(static_cast<int>(frame.frameIndex));
        // The buffers may have shrunk as the recording began.
        measure();
    }
    // Growth during a recording has forced a split, so no draw of the open command buffer refers
    // to the buffers replaced here.
    if (grow) {
        if (wantVertices > vertexRoom)
            ReplaceBuffer(resources.vertexBuffer, resources.vertexMapped,
                          RoomToGrow(wantVertices, kFirstVertexRoom) * sizeof(ImDrawVert),
                          VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        if (wantIndices > indexRoom)
            ReplaceBuffer(resources.indexBuffer, resources.indexMapped,
                          RoomToGrow(wantIndices, 3 * kFirstVertexRoom / 2) * sizeof(ImDrawIdx),
                          VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    }
    // Leaves before the render pass, as there may be no vertex buffer yet to bind.
    if (!drawn)
        return;

    const VkExtent2D extent = frame.swapChain->Extent;
    uint32_t width = extent.width, height = extent.height;
    if (UILib::UILibDS) {
        // The framebuffer size is raised to zero before the cast, because converting a negative
        // float to an unsigned integer is undefined.
        width = std::min(width, static_cast<uint32_t>(std::max(0.0f, UILib::UILibDS->framebufferSize.x)));
        height = std::min(height, static_cast<uint32_t>(std::max(0.0f, UILib::UILibDS->framebufferSize.y)));
    }
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = renderPass.get();
    begin.framebuffer = frame.resources->framebuffer.get();
    // May be smaller than the image; the rest keeps the frame's clear.
    begin.renderArea = {{0, 0}, {width, height}};
    VK().vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
    VK().vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    const VkViewport viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    VK().vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    // DrawData picks the descriptor sets of this frame slot by it.
    drawFrame = frame.frameIndex;
    // FinishUnchangedFrame replays the draws with this same area and viewport, and clips the parts
    // it redraws to it.
    replayArea = {width, height};
    DrawData(commandBuffer, resources, *drawData, glm::vec2(float(width), float(height)));
    VK().vkCmdEndRenderPass(commandBuffer);
}

// Copies one pane's geometry behind that of earlier panes and records its draws. RecordUI has made
// sure there is room, so no bounds are checked here.
void TUI_PipelineBase::DrawData(VkCommandBuffer commandBuffer, DrawResourcesData& resources, const ImDrawData& drawData,
                                glm::vec2 viewport)
{
    // This pane's vertices and indices follow those of the panes recorded before it.
    const uint64_t firstVertex = resources.verticesUsed, firstIndexOfPane = resources.indicesUsed;
    auto* vertices = static_cast<ImDrawVert*>(resources.vertexMapped) + firstVertex;
    auto* indices = static_cast<ImDrawIdx*>(resources.indexMapped) + firstIndexOfPane;
    // The lists are laid end to end in order. The loop over the draw calls finds each list's start
    // by adding up the same sizes.
    for (int n = 0; n < drawData.CmdListsCount; ++n) {
        const ImDrawList* list = drawData.CmdLists[n];
        std::memcpy(vertices, list->VtxBuffer.Data, list->VtxBuffer.Size * sizeof(ImDrawVert));
        std::memcpy(indices, list->IdxBuffer.Data, list->IdxBuffer.Size * sizeof(ImDrawIdx));
        vertices += list->VtxBuffer.Size;
        indices += list->IdxBuffer.Size;
    }
    resources.verticesUsed += static_cast<uint64_t>(drawData.TotalVtxCount);
    resources.indicesUsed += static_cast<uint64_t>(drawData.TotalIdxCount);
    // The peak covers the whole frame, since a split sets the used counts back to zero.
    resources.peakVertices = std::max(resources.peakVertices, resources.verticesUsed);
    resources.peakIndices = std::max(resources.peakIndices, resources.indicesUsed);
    VkMappedMemoryRange ranges[2]{};
    ranges[0].sType = ranges[1].sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    ranges[0].memory = resources.vertexBuffer.Memory.get();
    ranges[1].memory = resources.indexBuffer.Memory.get();
    ranges[0].size = ranges[1].size = VK_WHOLE_SIZE;
    // The memory is asked for as host visible, not coherent, so the writes must be flushed before
    // the submission. Flushing the whole range avoids the alignment rules for partial ranges.
    Check(VK().vkFlushMappedMemoryRanges(Device(), 2, ranges), "vk::Device::flushMappedMemoryRanges");

    const VkBuffer vertexBuffer = resources.vertexBuffer.Buffer.get();
    const VkDeviceSize offset = 0;
    VK().vkCmdBindVertexBuffers(commandBuffer, 0, 1, &vertexBuffer, &offset);
    VK().vkCmdBindIndexBuffer(commandBuffer, resources.indexBuffer.Buffer.get(), 0,
                              sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);

    // The translation also removes the display's origin. With DisplayPos.x 100 and DisplaySize.x
    // 800 the scale is 0.0025 and the translation -1.25, so x = 100 maps to -1 and x = 900 to 1.
    PushConstants constants{{2.0f / drawData.DisplaySize.x, 2.0f / drawData.DisplaySize.y},
                            {-1.0f - drawData.DisplayPos.x * 2.0f / drawData.DisplaySize.x,
                             -1.0f - drawData.DisplayPos.y * 2.0f / drawData.DisplaySize.y},
                            0};
    const glm::vec2 scale = UILib::UILibDS ? UILib::UILibDS->scale : glm::vec2(1.0f);
    const uint32_t loaded = LoadedImages();
    const VkShaderStageFlags stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    // The calls in drawing order, mapped as the pipeline maps vertices and clips.
    UIPixelMapping mapping;
    mapping.origin = drawData.DisplayPos;
    // A display size of zero falls back to one pixel per unit instead of dividing by zero.
    mapping.pixelsPerUnit = ImVec2(drawData.DisplaySize.x > 0.0f ? viewport.x / drawData.DisplaySize.x : 1.0f,
                                   drawData.DisplaySize.y > 0.0f ? viewport.y / drawData.DisplaySize.y : 1.0f);
    // An empty rectangle stands for a clip that draws nothing, and the loop below skips it.
    mapping.scissorOf = [&](const ImVec4& clip) {
        const Scissor s = ScissorFor(clip, scale);
        return s.draw ? PixelRect{s.x, s.y, s.x + int32_t(s.width), s.y + int32_t(s.height)} : PixelRect{};
    };
    const ImGuiIO& io = ImGui::GetIO();
    // ImGui's plain shapes sample one white texel of the font atlas. With the texture and that
    // coordinate the mapping can tell plain colour from text and pictures.
    mapping.solidTexture = io.Fonts->TexID;
    mapping.whiteUV = io.Fonts->TexUvWhitePixel;
    // Noted as long as the frame can still be replaced. An earlier split has cleared the flag, and
    // the notes would then miss what was already submitted.
    if (current.complete)
        current.Add(drawData, mapping);
    if (skipCoveredPixels) {
        coveredPixelsSkipped += static_cast<uint64_t>(PlanUIDraws(drawData, mapping, drawCalls));
    } else {
        // Every command as it stands.
        drawCalls.clear();
        // Callback commands stay in the list with no indices and an empty scissor, so the loop
        // below still meets them in their place.
        for (int n = 0; n < drawData.CmdListsCount; ++n)
            for (const ImDrawCmd& cmd : drawData.CmdLists[n]->CmdBuffer)
                drawCalls.push_back({n, &cmd, cmd.IdxOffset, cmd.UserCallback ? 0u : cmd.ElemCount,
                                     cmd.UserCallback ? PixelRect{} : mapping.scissorOf(cmd.ClipRect)});
    }
    // Matches neither an image slot, which is 0 or more, nor a chart slot, which is -2 or less, so
    // the first draw always binds its set and pushes the constants.
    int32_t boundSlot = -1;
    VkDescriptorSet boundSet = VK_NULL_HANDLE;
    // The calls go through the lists in order: where the call's list starts in the buffers.
    int list = 0;
    // A command counts within its own list. If list 0 has 100 vertices and 150 indices, a command
    // of list 1 at index 6 starts 156 indices and 100 vertices after the pane's start.
    uint64_t firstIndex = firstIndexOfPane, vertexOffset = firstVertex;
    for (const UIDrawCall& call : drawCalls) {
        for (; list < call.list; ++list) {
            firstIndex += static_cast<uint64_t>(drawData.CmdLists[list]->IdxBuffer.Size);
            vertexOffset += static_cast<uint64_t>(drawData.CmdLists[list]->VtxBuffer.Size);
        }
        const ImDrawCmd& cmd = *call.cmd;
        // Callbacks run now, while recording, not when the GPU gets there.
        // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must not be
        // called.
        if (cmd.UserCallback) {
            if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                cmd.UserCallback(drawData.CmdLists[call.list], &cmd);
            continue;
        }
        const PixelRect& s = call.scissor;
        if (s.Empty() || call.count == 0)
            continue;
        const VkRect2D rect{{s.x0, s.y0}, {uint32_t(s.x1 - s.x0), uint32_t(s.y1 - s.y0)}};
        VK().vkCmdSetScissor(commandBuffer, 0, 1, &rect);
        // A chart image has its own set, slot -2 - k, and is shown as it is.
        const int index = UILib::UIImageIndexOf(cmd.TextureId);
        const uint32_t chartImage = index >= kChartImageBase ? static_cast<uint32_t>(index - kChartImageBase) : 0;
        // An index past the chart images handed out this frame is not trusted, as its set may be
        // unwritten or left from an earlier frame; it is drawn with the font atlas slot instead.
        const bool chart = index >= kChartImageBase && chartImage < chartImagesThisFrame;
        // The third chart image, k = 2, becomes slot -4, so chart slots cannot be mistaken for
        // image slots when compared with boundSlot.
        const auto slot = chart ? -2 - static_cast<int32_t>(chartImage)
                                : static_cast<int32_t>(ImageSlotFor(index >= kChartImageBase ? 0 : index, loaded));
        if (slot != boundSlot) {
            const VkDescriptorSet set = chart ? chartImageSets.Sets[drawFrame * kChartImagesPerFrame + chartImage].get()
                                              : descriptorSets.Sets[drawFrame * maxImages + slot].get();
            VK().vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout.get(), 0, 1, &set,
                                         0, nullptr);
            constants.image = chart ? 1 : slot;
            VK().vkCmdPushConstants(commandBuffer, pipelineLayout.get(), stages, 0, sizeof(constants), &constants);
            boundSlot = slot;
            boundSet = set;
        }
        VK().vkCmdDrawIndexed(commandBuffer, call.count, 1, static_cast<uint32_t>(firstIndex + call.firstIndex),
                              static_cast<int32_t>(vertexOffset + cmd.VtxOffset), 0);
        // Everything needed to issue this draw again later in the same frame: pixels, set,
        // constants and buffer offsets. The geometry stays in the mapped buffers, so none of it is
        // copied.
        if (current.complete)
            replay.push_back({s, boundSet,
                              {constants.scale[0], constants.scale[1], constants.translate[0], constants.translate[1]},
                              constants.image, call.count, static_cast<uint32_t>(firstIndex + call.firstIndex),
                              static_cast<int32_t>(vertexOffset + cmd.VtxOffset)});
    }
}

// Tries to avoid drawing the whole frame, and is called with the recording open and no render pass
// active. It may replace the recorded commands with the kept picture plus the changed parts, or
// let them stand and copy the result into the kept picture; both return true. Otherwise it returns
// false and records nothing.
bool TUI_PipelineBase::FinishUnchangedFrame(CurrentFrameData& frame, VkCommandBuffer commandBuffer)
{
    // The chart renderer may have drawn into an image the frame shows.
    if (chartRecordings ? chartRecordings() != chartRecordingsAtStart : frameOpenedToCharts)
        current.complete = false;
    // A frame that cannot be described in full also ends the use of the older ones: both the last
    // frame and the kept picture are given up.
    if (!current.complete) {
        last.complete = false;
        keptValid = false;
        lastReused = false;
        return false;
    }
    const SwapChainParameters& swapChain = *frame.swapChain;
    const VkImage image = swapChain.Images[frame.imageIndex];
    const VkExtent2D extent = swapChain.Extent;
    // The kept picture is copied pixel for pixel, so one of another size is of no use.
    const bool keptFits = keptPicture.Image && keptExtent.width == extent.width && keptExtent.height == extent.height;
    const PixelRect window{0, 0, int32_t(extent.width), int32_t(extent.height)};
    auto barrier = [&](VkImage target, VkImageLayout from, VkAccessFlags fromAccess, VkPipelineStageFlags fromStages,
                       VkImageLayout to, VkAccessFlags toAccess, VkPipelineStageFlags toStages) {
        pipelineManager.InsertImageMemoryBarrier(commandBuffer, target, kTextureColorRange, from, fromAccess, fromStages, to,
                                                 toAccess, toStages);
    };
    // Expects `from` and `to` to be in the transfer source and destination layouts already.
    // Rectangles exclude their right and bottom edge, so a part from 80 to 100 is 20 pixels wide.
    auto copy = [&](VkImage from, VkImage to, const std::vector<PixelRect>& parts) {
        std::vector<VkImageCopy> regions(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            const PixelRect& part = parts[i];
            regions[i].srcSubresource = regions[i].dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            regions[i].srcOffset = regions[i].dstOffset = {part.x0, part.y0, 0};
            regions[i].extent = {uint32_t(part.x1 - part.x0), uint32_t(part.y1 - part.y0), 1};
        }
        VK().vkCmdCopyImage(commandBuffer, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(regions.size()), regions.data());
    };
    const VkImage keptImage = keptPicture.Image.get();
    constexpr auto kTransfer = VK_PIPELINE_STAGE_TRANSFER_BIT;
    constexpr auto kColorOutput = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

    // Reuse pays while at most half the window changed. A window of 1000 by 800 has 800,000
    // pixels, so up to 400,000 may be redrawn; beyond that the frame is taken as drawn.
    if (keptValid && keptFits && UIFrameDamage(kept, current, damage) && 2 * damage.Area() <= window.Area()) {
        // Nothing is drawn outside the render area the draws were recorded for.
        damage.Clip({0, 0, std::min(window.x1, int32_t(replayArea.width)), std::min(window.y1, int32_t(replayArea.height))});
        // The image may still hold the picture it showed last: then only
        // what the kept picture changed since, and what this frame changes,
        // is drawn. An image is read back once, with the copy, before it is
        // trusted to hold its picture.
        ShownPicture& on = ShownOn(frame);
        stale.Clear();
        // Fills `stale` with what the kept picture changed since this image last showed it. An
        // image whose version is unknown or too old gets the full copy.
        bool known = drawIntoShownImages && imagesKeepPictures != ImagesKeepPictures::No && FourBytePixels(swapChain.Format) &&
                     KeptChangesSince(on.version, stale);
        // Taken before this frame's damage is added. The read-back happens before the kept picture
        // takes up this frame, so the two may differ in these parts alone.
        const std::vector<PixelRect> sinceShown = stale.rects;
        for (const PixelRect& r : damage.rects)
            stale.Add(r);
        stale.Clip({0, 0, std::min(window.x1, int32_t(replayArea.width)), std::min(window.y1, int32_t(replayArea.height))});
        // The combined parts have to meet the half-window limit too; otherwise copying the kept
        // picture and drawing the damage alone is preferred.
        known = known && 2 * stale.Area() <= window.Area();
        // One read-back at a time, and none for an image that has already passed.
        const bool probing = known && !on.probed && !probe.pending;
        // Both are needed: this very image has passed its read-back, and no image has failed one.
        const bool inPlace = known && on.probed && imagesKeepPictures == ImagesKeepPictures::Yes;
        // In place, the image's old gaps are repaired along with the new changes. After a full
        // copy the gaps are gone, so the damage is enough.
        const std::vector<PixelRect>& drawn = inPlace ? stale.rects : damage.rects;
        // The frame is recorded anew: the kept picture (or the image's own),
        // then the draws that reach the parts drawn, inside them alone, over
        // a clear of them.
        Check(VK().vkResetCommandBuffer(commandBuffer, 0), "vk::CommandBuffer::reset");
        // The reset above threw away the panes' commands but not their data: vertices, indices and
        // descriptor sets are untouched, and `replay` refers to them.
        vk::CommandBuffer(commandBuffer).begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        // The layout stays the same; the barrier makes an earlier frame's copy into the kept
        // picture visible to the reads below.
        barrier(keptImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, kTransfer);
        // With nothing to draw, the image goes straight to the present layout and the render pass
        // is left out.
        const VkImageLayout drawLayout = drawn.empty() ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        const VkAccessFlags drawAccess = drawn.empty() ? VK_ACCESS_MEMORY_READ_BIT
                                                       : VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        const VkPipelineStageFlags drawStages = drawn.empty() ? VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT : kColorOutput;
        if (inPlace) {
            // After the wait for the image, its contents kept.
            barrier(image, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, 0, kColorOutput, drawLayout, drawAccess, drawStages);
        } else {
            // The old contents may be discarded, as the copy covers the whole image. The barrier
            // starts at the colour output stage because SubmitCommandBuffer waits for the acquired
            // image at that stage; an earlier one could run before the image is available.
            VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED;
            VkAccessFlags fromAccess = 0;
            VkPipelineStageFlags fromStages = kColorOutput;
            if (probing) {
                // What the image holds and the kept picture, both read back
                // before the copy replaces the image's contents.
                const VkDeviceSize bytes = VkDeviceSize(extent.width) * extent.height * 4;
                // Four bytes a pixel, which the format check has ensured: a window of 1920 by 1080
                // takes 8,294,400 bytes for each of the two buffers.
                probe.image = pipelineManager.CreateBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
                probe.kept = pipelineManager.CreateBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
                // Without both buffers the frame goes on as a plain copy, and a later frame may
                // try the read-back again.
                if (probe.image.Buffer && probe.kept.Buffer) {
                    barrier(image, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, 0, kColorOutput, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                            VK_ACCESS_TRANSFER_READ_BIT, kTransfer);
                    VkBufferImageCopy whole{};
                    whole.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
                    whole.imageExtent = {extent.width, extent.height, 1};
                    VK().vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                probe.image.Buffer.get(), 1, &whole);
                    VK().vkCmdCopyImageToBuffer(commandBuffer, keptImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                probe.kept.Buffer.get(), 1, &whole);
                    // The read-back has moved the image to the transfer source layout, so the next
                    // barrier has to start from there.
                    from = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
                    fromAccess = VK_ACCESS_TRANSFER_READ_BIT;
                    fromStages = kTransfer;
                    probe.pending = true;
                    probe.imageIndex = frame.imageIndex;
                    probe.extent = extent;
                    // The parts where a difference is expected and does not count against the
                    // image.
                    probe.differing = sinceShown;
                }
            }
            // After the wait for the image, at the colour output stage.
            barrier(image, from, fromAccess, fromStages, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                    VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer);
            // Brings the image up to the kept picture, that is, to the frame before this one.
            copy(keptImage, image, {window});
            barrier(image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer, drawLayout,
                    drawAccess, drawStages);
        }
        if (!drawn.empty()) {
            // The reset dropped the depth image's transition along with the other commands, and
            // the render pass expects this layout.
            pipelineManager.InsertImageMemoryBarrier(
                commandBuffer, frame.resources->depthImage.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1},
                VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
            VkRenderPassBeginInfo begin{};
            begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
            begin.renderPass = renderPass.get();
            begin.framebuffer = frame.resources->framebuffer.get();
            begin.renderArea = {{0, 0}, replayArea};
            VK().vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
            VkClearAttachment clear{};
            clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
            clear.colorAttachment = 0;
            // The parts must come out as they would in a frame drawn whole, so this has to be the
            // colour that ClearColorAndDepthImages clears to.
            clear.clearValue.color = {{1.0f, 1.0f, 1.0f, 1.0f}};
            // The parts never overlap: each pixel is cleared and drawn once.
            std::vector<VkClearRect> parts;
            for (const PixelRect& r : drawn)
                parts.push_back({{{r.x0, r.y0}, {uint32_t(r.x1 - r.x0), uint32_t(r.y1 - r.y0)}}, 0, 1});
            VK().vkCmdClearAttachments(commandBuffer, 1, &clear, uint32_t(parts.size()), parts.data());
            VK().vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            // The replayed draws keep the transforms they were recorded with, so the viewport has
            // to be the one of that recording.
            const VkViewport viewport{0.0f, 0.0f, float(replayArea.width), float(replayArea.height), 0.0f, 1.0f};
            VK().vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
            const DrawResourcesData& resources = drawResources[frame.frameIndex];
            // On a CPU rasteriser, the triangles each draw has in a part go
            // after the frame's own indices, while there is room; a draw
            // without room is drawn whole. (A GPU's mapped memory is slow to
            // read, and its vertex stage costs next to nothing.)
            auto* mappedIndices = cpuDevice ? static_cast<ImDrawIdx*>(resources.indexMapped) : nullptr;
            const auto* mappedVertices = static_cast<const ImDrawVert*>(resources.vertexMapped);
            const uint64_t indexRoom = resources.indexBuffer.Size / sizeof(ImDrawIdx);
            // Sorted-out indices go behind all recorded ones, so the source indices of later draws
            // stay intact.
            uint64_t culledEnd = resources.indicesUsed;
            const VkBuffer vertexBuffer = resources.vertexBuffer.Buffer.get();
            const VkDeviceSize offset = 0;
            VK().vkCmdBindVertexBuffers(commandBuffer, 0, 1, &vertexBuffer, &offset);
            VK().vkCmdBindIndexBuffer(commandBuffer, resources.indexBuffer.Buffer.get(), 0,
                                      sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
            const VkShaderStageFlags stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
            VkDescriptorSet boundSet = VK_NULL_HANDLE;
            // Draws on the outside and parts on the inside: within each part the draws keep their
            // recorded order, on which overlapping and blended shapes depend.
            for (const ReplayDraw& draw : replay) {
                bool prepared = false;
                for (const PixelRect& part : drawn) {
                    // The part of the draw's own scissor inside this rectangle: a scissor from 0
                    // to 100 and a part from 80 to 140 leave 80 to 100.
                    const PixelRect s{std::max(draw.scissor.x0, part.x0), std::max(draw.scissor.y0, part.y0),
                                      std::min(draw.scissor.x1, part.x1), std::min(draw.scissor.y1, part.y1)};
                    if (s.Empty())
                        continue;
                    uint32_t first = draw.firstIndex, count = draw.count;
                    // Room is asked for the whole draw, since all its triangles may reach the
                    // part. With 90,000 of 98,304 indices used, a draw of up to 8,304 can be
                    // sorted out; a larger one is drawn whole and the scissor limits it.
                    if (mappedIndices && mappedVertices && culledEnd + draw.count <= indexRoom) {
                        first = static_cast<uint32_t>(culledEnd);
                        count = TrianglesReaching(mappedIndices + draw.firstIndex, draw.count,
                                                  mappedVertices + draw.vertexOffset, draw.transform, replayArea, s,
                                                  mappedIndices + culledEnd);
                        // Advances by the kept triangles alone, which leaves more room for the
                        // draws after this one.
                        culledEnd += count;
                        if (count == 0)
                            continue;
                    }
                    // The set and the constants are recorded once for a draw, and not at all for
                    // one that reaches no part.
                    if (!prepared) {
                        if (draw.set != boundSet) {
                            VK().vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                                         pipelineLayout.get(), 0, 1, &draw.set, 0, nullptr);
                            boundSet = draw.set;
                        }
                        const PushConstants constants{{draw.transform[0], draw.transform[1]},
                                                      {draw.transform[2], draw.transform[3]},
                                                      draw.image};
                        VK().vkCmdPushConstants(commandBuffer, pipelineLayout.get(), stages, 0, sizeof(constants),
                                                &constants);
                        prepared = true;
                    }
                    const VkRect2D rect{{s.x0, s.y0}, {uint32_t(s.x1 - s.x0), uint32_t(s.y1 - s.y0)}};
                    VK().vkCmdSetScissor(commandBuffer, 0, 1, &rect);
                    VK().vkCmdDrawIndexed(commandBuffer, count, 1, first, draw.vertexOffset, 0);
                }
            }
            VK().vkCmdEndRenderPass(commandBuffer);
            // The sorted indices were written after DrawData's flush, so they need one of their
            // own before the submission.
            if (culledEnd > resources.indicesUsed) {
                VkMappedMemoryRange written{};
                written.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
                written.memory = resources.indexBuffer.Memory.get();
                written.size = VK_WHOLE_SIZE;
                Check(VK().vkFlushMappedMemoryRanges(Device(), 1, &written), "vk::Device::flushMappedMemoryRanges");
            }
            // In place, with old gaps repaired and nothing new: the kept picture is already right,
            // so the image goes straight to present.
            if (damage.Empty()) {
                barrier(image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        kColorOutput, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_MEMORY_READ_BIT,
                        VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
            } else {
                // The kept picture follows the frame.
                barrier(image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                        kColorOutput, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, kTransfer);
                barrier(keptImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, kTransfer,
                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer);
                // The rest of the kept picture already matches, so the changed rectangles are
                // enough.
                copy(image, keptImage, damage.rects);
                barrier(keptImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer,
                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, kTransfer);
                barrier(image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0, kTransfer, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                        VK_ACCESS_MEMORY_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
            }
        }
        // A frame without damage leaves the kept picture and its version alone, so the images that
        // show it stay up to date.
        if (!damage.Empty())
            NewKeptVersion(damage.rects, false);
        on.version = keptVersion;
        if (inPlace)
            ++framesDrawnInPlace;
        // Copied before the swaps below, which take the lists out of `current`.
        last = current;
        // Swapping saves a second copy; `current` is left with the old lists, and Render clears it
        // at the next frame.
        kept.lists.swap(current.lists);
        std::swap(kept.used, current.used);
        kept.images.swap(current.images);
        ++framesReused;
        pixelsRedrawn += static_cast<uint64_t>(inPlace ? stale.Area() : damage.Area());
        // If the next frame changes too much for reuse, it counts as settled all the same and is
        // kept at once.
        lastReused = true;
        return true;
    }
    // Drawn whole. Kept when the frame before was drawn over the kept
    // picture, or when it has settled (it draws what the frame before drew
    // but for a small part): frames that change all over pay no copy.
    const bool settled =
        lastReused || (UIFrameDamage(last, current, damage) && 2 * damage.Area() <= window.Area());
    // Comes after the comparison above, which needs the frame before.
    last = current;
    lastReused = false;
    if (!settled)
        return false;
    if (!keptFits) {
        // Frames in flight may still copy the old picture.
        if (keptPicture.Image)
            WaitForAllFrames();
        // The old picture stops being valid before its image is replaced, so a failed creation
        // does not leave an empty image marked as usable.
        keptValid = false;
        keptPicture = pipelineManager.CreateImage(extent.width, extent.height, swapChain.Format,
                                                  // Sampled: the image gets a view, which a
                                                  // copy alone would not allow.
                                                  VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                                      VK_IMAGE_USAGE_SAMPLED_BIT,
                                                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2,
                                                  VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
        if (!keptPicture.Image)
            return false;
        keptExtent = extent;
    }
    barrier(image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, kColorOutput,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, kTransfer);
    // After the copies out of the old picture that frames before recorded.
    barrier(keptPicture.Image.get(), VK_IMAGE_LAYOUT_UNDEFINED, 0, kTransfer, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer);
    // The panes' commands stand before this in the same buffer, so the copy takes the finished
    // frame.
    copy(image, keptPicture.Image.get(), {window});
    barrier(keptPicture.Image.get(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, kTransfer);
    barrier(image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0, kTransfer, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
            VK_ACCESS_MEMORY_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    // The description is stored together with the picture it describes; the next frame's damage is
    // worked out against it.
    kept = current;
    keptValid = true;
    // The whole picture may have changed, so the list of changed parts starts empty, and images
    // that show older versions get a full copy.
    NewKeptVersion({}, true);
    ShownOn(frame).version = keptVersion;
    ++picturesKept;
    return true;
}

// The record of what the frame's swap chain image showed last. It is forgotten when the number of
// images changes or when the swap chain or image handle differs, so that a new image is not taken
// for an old one.
TUI_PipelineBase::ShownPicture& TUI_PipelineBase::ShownOn(const CurrentFrameData& frame)
{
    const SwapChainParameters& swapChain = *frame.swapChain;
    if (shown.size() != swapChain.Images.size())
        shown.assign(swapChain.Images.size(), {});
    ShownPicture& on = shown[frame.imageIndex];
    // A new swap chain's image holds nothing known yet.
    if (on.swapChain != swapChain.Handle || on.image != swapChain.Images[frame.imageIndex])
        on = {swapChain.Handle, swapChain.Images[frame.imageIndex], 0, false};
    return on;
}

// Adds to `parts` what changed in the kept picture since `version`; false when that is not known.
// At version 10 with 4 changes held, version 8 adds the last two, version 6 adds all four, and
// version 5 is too old.
bool TUI_PipelineBase::KeptChangesSince(uint64_t version, UIDamage& parts) const
{
    // Version 0 marks an image whose picture is not the kept one. The second test also keeps the
    // unsigned subtraction from wrapping.
    if (version == 0 || version > keptVersion || keptVersion - version > keptChanges.size())
        return false;
    for (size_t k = keptChanges.size() - (keptVersion - version); k < keptChanges.size(); ++k)
        for (const PixelRect& r : keptChanges[k])
            parts.Add(r);
    return true;
}

// Counts a change of the kept picture and notes its parts. The last entry of keptChanges belongs
// to keptVersion, the one before it to the version before; KeptChangesSince relies on that.
void TUI_PipelineBase::NewKeptVersion(const std::vector<PixelRect>& parts, bool whole)
{
    ++keptVersion;
    // Images that show an earlier version than this one can no longer be told apart from it.
    if (whole) {
        keptChanges.clear();
        return;
    }
    // Dropping the oldest entry limits how far back an image can be repaired; one that shows a
    // still older version gets the full copy.
    if (keptChanges.size() == kKeptChangesHeld)
        keptChanges.erase(keptChanges.begin());
    keptChanges.push_back(parts);
}

// Compares the two read-backs to learn whether swap chain images keep their contents between
// frames. It blocks until the frame is done, which is why an image that has passed is not read
// back again.
void TUI_PipelineBase::FinishProbe(CurrentFrameData& frame)
{
    probe.pending = false;
    ++imagesProbed;
    WaitForFrame(frame);
    const VkDeviceSize bytes = VkDeviceSize(probe.extent.width) * probe.extent.height * 4;
    void* image = nullptr;
    void* keptPixels = nullptr;
    // If the first mapping fails the second is not tried; the pointers that stay null tell the
    // unmapping below what to leave out.
    const bool mapped =
        VK().vkMapMemory(Device(), probe.image.Memory.get(), 0, VK_WHOLE_SIZE, 0, &image) == VK_SUCCESS &&
        VK().vkMapMemory(Device(), probe.kept.Memory.get(), 0, VK_WHOLE_SIZE, 0, &keptPixels) == VK_SUCCESS;
    if (mapped) {
        VkMappedMemoryRange ranges[2]{};
        ranges[0].sType = ranges[1].sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
        ranges[0].memory = probe.image.Memory.get();
        ranges[1].memory = probe.kept.Memory.get();
        ranges[0].size = ranges[1].size = VK_WHOLE_SIZE;
        // The memory may be cached on the host side, so the device's writes have to be made
        // visible before they are read.
        VK().vkInvalidateMappedMemoryRanges(Device(), 2, ranges);
    }
    // The image showed an older version of the kept picture: they may differ
    // only where the kept picture changed since.
    const bool same = mapped && bytes > 0 &&
                      SamePixelsOutside(static_cast<const unsigned char*>(image),
                                        static_cast<const unsigned char*>(keptPixels), probe.extent.width,
                                        probe.extent.height, probe.differing);
    if (image)
        VK().vkUnmapMemory(Device(), probe.image.Memory.get());
    if (keptPixels)
        VK().vkUnmapMemory(Device(), probe.kept.Memory.get());
    // The two buffers are as large as the window's picture, so they are not kept until the next
    // read-back.
    probe.image.Reset();
    probe.kept.Reset();
    // One image that differs, or could not be read, ends drawing in place for all of them: no code
    // here leads back from No, and no further read-back is started.
    if (!same) {
        imagesKeepPictures = ImagesKeepPictures::No;
        return;
    }
    if (imagesKeepPictures == ImagesKeepPictures::Unknown)
        imagesKeepPictures = ImagesKeepPictures::Yes;
    // The list may have been rebuilt with another size, so the index is checked again.
    if (probe.imageIndex < shown.size())
        shown[probe.imageIndex].probed = true;
}

// Submits one command buffer with the frame's fence. A frame may be submitted in several pieces,
// so the wait for the image goes with the first and the signal with the last.
void TUI_PipelineBase::SubmitCommandBuffer(CurrentFrameData& frame, VkCommandBuffer commandBuffer, bool last)
{
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    const VkSemaphore imageAvailable = frame.resources->imageAvailable.get();
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    // The semaphore is signalled once per acquired image, so one submission may wait on it;
    // clearing the flag keeps later pieces from waiting for a signal that will not come.
    if (pipelineManager.waitForImage) {
        pipelineManager.waitForImage = false;
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &imageAvailable;
        info.pWaitDstStageMask = &waitStage;
    }
    info.commandBufferCount = commandBuffer ? 1 : 0;
    info.pCommandBuffers = commandBuffer ? &commandBuffer : nullptr;
    // The presentation or the snapshot must not start before the last piece, so earlier pieces
    // signal nothing.
    const VkSemaphore signal = last ? FrameSignal(frame) : VK_NULL_HANDLE;
    info.signalSemaphoreCount = signal ? 1 : 0;
    info.pSignalSemaphores = signal ? &signal : nullptr;
    // Vulkan demands that a queue is used by one thread at a time. The lock is held until the
    // method returns and so covers the submission.
    std::unique_lock<std::mutex> lock = pipelineManager.LockQueues();
    Check(VK().vkQueueSubmit(pipelineManager.GetGraphicsQueue().Queue, 1, &info, frame.resources->inFlight.get()),
          "vk::Queue::submit");
    ++submissions;
}

// Picks the semaphore for the end of the frame: the snapshot's own if one was requested and the
// slot has an entry, else renderFinished. The charts get the same choice through ChartFrame, so
// both must be asked within the same snapshot state.
VkSemaphore TUI_PipelineBase::FrameSignal(const CurrentFrameData& frame) const
{
    if (pipelineManager.snapshotRequested && frame.frameIndex < pipelineManager.snapshots.size())
        return pipelineManager.snapshots[frame.frameIndex].Semaphore();
    return frame.resources ? frame.resources->renderFinished.get() : VK_NULL_HANDLE;
}

VUI_FrameData TUI_PipelineBase::ChartFrame() const
{
    const CurrentFrameData& frame = PipelineManager::current_frame;
    VUI_FrameData chart;
    // Outside a frame the caller gets the default data.
    if (!frame.resources)
        return chart;
    // A command buffer and fence of its own: the chart's pass follows the
    // panes' submission without waiting for it, and the panes' next
    // recording never touches what the chart may still run.
    if (!frame.resources->commandBuffers.empty())
        chart.CommandBuffer = frame.resources->commandBuffers.back().get();
    // Without a chart fence the panes' own is handed out.
    chart.Fence = frame.resources->chartDone ? frame.resources->chartDone.get() : frame.resources->inFlight.get();
    chart.Signal = FrameSignal(frame);
    return chart;
}

// Lends the panes' command buffer to the chart renderer, so that its work is recorded ahead of the
// current pane's draws and needs no submission of its own. The buffer must come back open and
// outside a render pass, since RecordUI begins one next. Null means there is no frame to record
// into.
VkCommandBuffer TUI_PipelineBase::OpenFrameCommands()
{
    CurrentFrameData& frame = PipelineManager::current_frame;
    if (!initialised || !frame.resources || frame.resources->commandBuffers.empty())
        return VK_NULL_HANDLE;
    const VkCommandBuffer commandBuffer = frame.resources->commandBuffers.front().get();
    if (!recording)
        BeginRecording(frame, commandBuffer);
    // Without a chartRecordings callback it is not known whether anything was drawn, so the frame
    // no longer counts as reusable.
    frameOpenedToCharts = true;
    return commandBuffer;
}

// Makes a chart image drawable by this frame's UI and returns its image index, or -1 when no frame
// is recording, the image is incomplete or the frame's sets are used up. The index is valid for
// this frame alone, as the count starts again in Render.
int TUI_PipelineBase::ChartImage(const std::shared_ptr<ch_Image>& image)
{
    const CurrentFrameData& frame = PipelineManager::current_frame;
    if (!initialised || !frame.resources || !recording || !image || !image->View || !image->Sampler ||
        chartImagesThisFrame >= kChartImagesPerFrame || frame.frameIndex >= heldChartImages.size())
        return -1;
    const VkImageView view = image->View.get();
    const VkSampler sampler = image->Sampler.get();
    const uint64_t set = frame.frameIndex * kChartImagesPerFrame + chartImagesThisFrame;
    if (set >= chartImageSets.Sets.size())
        return -1;
    // The frame slot's last submission is done (its recording began after
    // waiting for it), and this frame has not bound the set yet. It is
    // written every time: a new image may have the handles of one gone.
    chartImageSets.Update(static_cast<uint32_t>(set), VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 0, 0,
                          std::vector<VkDescriptorImageInfo>{{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL}});
    // The shared pointer keeps the image alive until the slot's next frame has waited for the
    // fence, even if the chart lets go of it sooner.
    heldChartImages[frame.frameIndex].push_back(image);
    // The image becomes part of the frame's description, since the same draw commands may show
    // another picture.
    current.images.push_back(reinterpret_cast<uint64_t>(view));
    // The first image gets kChartImageBase and the second one more; DrawData subtracts the base
    // again to find the set.
    return kChartImageBase + static_cast<int>(chartImagesThisFrame++);
}

// Waits until no pane submission is pending, for changes to things that frames in flight may use.
// An open recording is submitted first and a new one begun afterwards, so the caller finds the
// frame recording as before.
void TUI_PipelineBase::SettleChartWork()
{
    CurrentFrameData& frame = PipelineManager::current_frame;
    const bool wasRecording = recording && frame.resources && !frame.resources->commandBuffers.empty();
    if (wasRecording)
        SubmitRecorded(frame, frame.resources->commandBuffers.front().get(), false, true);
    WaitForAllFrames();
    if (wasRecording)
        BeginRecording(frame, frame.resources->commandBuffers.front().get());
}

// Submits the UI drawn so far in the middle of a pane, so that a chart pass submitted after it
// lands on top. The frame can then no longer be reused, as part of it has already gone to the
// device.
void TUI_PipelineBase::FlushImGui()
{
    CurrentFrameData& frame = PipelineManager::current_frame;
    if (!initialised || !frame.resources)
        return;
    // The chart's pass, submitted next with its own command buffer, draws
    // over the UI drawn so far; the panes' next recording waits for this
    // submission before it reuses the command buffer and vertex buffers.
    const VkCommandBuffer commandBuffer = frame.resources->commandBuffers.front().get();
    RecordUI(frame, commandBuffer);
    if (recording)
        SubmitRecorded(frame, commandBuffer, false, false);
}

} // namespace AppCore
