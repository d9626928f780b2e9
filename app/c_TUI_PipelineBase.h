// The pane renderer: draws the Dear ImGui output of each pane onto the
// swap-chain image with one Vulkan pipeline, binding the image each draw
// command names by its texture id.
#pragma once

#include "app/UICoverage.h"
#include "app/UIFrameDamage.h"
#include "app/ch_Texture.h"
#include "gpu/device/ch_DescriptorSet.h"
#include "gpu/device/ch_VulkanTools.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ImDrawData;
struct ImVec4;

namespace UILib {
struct UILibContext;
}

namespace AppCore {

class PipelineManager;
class TUI_PaneBase;
struct CurrentFrameData;
struct VUI_FrameData;

class TUI_PipelineBase {
public:
    // The frame's vertex and index buffers; they grow at once, shrink after
    // frames that took far less of them, and stay mapped. The panes recorded
    // since the frame's last submission lie one after the other in them: the
    // counts say how much is taken, the peaks the most any submission of the
    // slot's frame took.
    struct DrawResourcesData {
        ch_Buffer vertexBuffer;
        ch_Buffer indexBuffer;
        void* vertexMapped = nullptr;
        void* indexMapped = nullptr;
        uint64_t verticesUsed = 0;
        uint64_t indicesUsed = 0;
        uint64_t peakVertices = 0;
        uint64_t peakIndices = 0;
        uint64_t frameNumber = 0;
        uint32_t smallVertexFrames = 0;
        uint32_t smallIndexFrames = 0;
    };

    // A draw command's scissor in framebuffer pixels; draw is false for an
    // empty clip rectangle (its indices are still counted).
    struct Scissor {
        int32_t x = 0, y = 0;
        uint32_t width = 0, height = 0;
        bool draw = false;
    };

    // Creates the UI context every pane draws into.
    explicit TUI_PipelineBase(PipelineManager& pipelineManager);
    ~TUI_PipelineBase();
    TUI_PipelineBase(const TUI_PipelineBase&) = delete;
    TUI_PipelineBase& operator=(const TUI_PipelineBase&) = delete;

    // After the device exists: resident textures, buffers, descriptor sets,
    // render pass, pipeline layout and pipeline for `frames` frames in flight.
    void Init(unsigned long frames);
    // Each pane in its own UI frame, recorded one after the other into the
    // frame's command buffer, then the frame's last submission, which moves
    // the image to the present layout and signals. The frame is submitted
    // once, unless a pane drawn by the chart renderer (or a change of the
    // images or a buffer too small) splits it.
    void Render(CurrentFrameData& frame, VkCommandBuffer commandBuffer, const std::vector<TUI_PaneBase*>& panes);
    // Records the UI drawn since the last UI frame began into the frame's
    // command buffer, after the panes recorded before it.
    void RecordUI(CurrentFrameData& frame, VkCommandBuffer commandBuffer);
    // The last submission of the frame (last true) signals what the present waits on.
    void SubmitCommandBuffer(CurrentFrameData& frame, VkCommandBuffer commandBuffer, bool last);
    // Submits what the panes drew so far, so that the chart renderer may
    // draw over it in its next submission.
    void FlushImGui();
    // The current frame's command buffer and fence for the chart renderer's
    // draws (not those of the panes), and its end-of-frame semaphore.
    VUI_FrameData ChartFrame() const;
    // The frame's own command buffer, begun (outside any render pass), for
    // work recorded before the pane's UI and submitted with it; null
    // outside a frame.
    VkCommandBuffer OpenFrameCommands();
    // The UI image index under which the frame's UI draws an image the chart
    // renderer made (in the shader-read layout, ready before the pane's UI
    // runs); -1 when the frame has no room for another. The frame keeps the
    // image until the GPU is done with it, whoever drops it meanwhile.
    int ChartImage(const std::shared_ptr<ch_Image>& image);
    // Submits what the frame recorded and waits until every frame in flight
    // is done, then goes on recording if it was.
    void SettleChartWork();
    // Image indices from this one on are chart images.
    static constexpr int kChartImageBase = 1 << 20;
    // Chart images a frame can draw.
    static constexpr uint32_t kChartImagesPerFrame = 16;
    // What the frame's last submission signals: the armed snapshot's
    // semaphore, else the frame's ready-to-present one.
    VkSemaphore FrameSignal(const CurrentFrameData& frame) const;

    void ResizeResources(unsigned long frames);
    void CreateRenderPasses();
    void CreatePipelineLayout();
    void CreateGraphicsPipeline();
    void CreateDescriptorSet();
    void UpdateDescriptorSet(int frame);
    void OnWindowSizeChanged_Pre() {}
    void OnWindowSizeChanged_Post();

    // Textures: the font atlas and sprite sheet once, then the frame's image list.
    void LoadResidentTextures();
    // The font atlas on the device (empty before Init or without a device),
    // its one coverage channel read through the view as Dear ImGui's RGBA
    // texels: the chart renderer binds this image rather than a copy of its own.
    const ch_Image& FontImage() const { return fontImage; }
    // True when the image list or one of its files changed and the textures were rebuilt.
    bool CompareTextures();
    void UpdateTextures();
    void CreateTexture();

    // Length of the image list the renderer binds: 100, or fewer when the
    // device's samplers per stage shared by the frames are fewer.
    static uint32_t MaxImagesFor(uint32_t samplersPerStage, uint64_t frames);
    // A clip rectangle in UI units to a scissor in framebuffer pixels.
    static Scissor ScissorFor(const ImVec4& clip, glm::vec2 scale);
    // The image a draw command's texture id selects: font atlas for none or
    // an image that is not loaded.
    static uint32_t ImageSlotFor(int textureIndex, uint32_t loadedImages);
    // The room (in vertices or indices) a buffer of `room` keeps after a
    // frame that took `peak` of it: a buffer past its first size `first`
    // whose frames took under a quarter of it `frames` times running (counted
    // in `smallFrames`) shrinks to twice the last one's peak; else it stays.
    static uint64_t RoomAfterFrame(uint64_t room, uint64_t peak, uint64_t first, uint32_t frames,
                                   uint32_t& smallFrames);
    // The room (in vertices or indices) a buffer grows to for a frame that
    // wants `want` of it: a quarter more, and at least its first size.
    static uint64_t RoomToGrow(uint64_t want, uint64_t first);
    // Whether the texture list must be rebuilt for the frame's image names.
    static bool TexturesChanged(const std::vector<ch_Texture>& textures, const std::vector<std::string>& names);

    uint32_t maxImages = 100;
    std::string spriteFile = "Data/Sprites_ButtonBar.png";
    std::vector<ch_Texture> textures;
    // Descriptor set rewrites, for tests and diagnostics.
    uint64_t descriptorUpdates = 0;
    // Time spent drawing and recording the panes, and waiting for the GPU
    // to finish them, summed over every frame drawn.
    uint64_t recordNs = 0;
    uint64_t waitNs = 0;
    // Submissions of the pane renderer, the frames' last ones included.
    uint64_t submissions = 0;
    // Images copied to the device (atlas, sprites, the frames' images):
    // frames that show the same images copy none.
    uint64_t imagesUploaded = 0;
    // Frames a slot's UI buffers wait, drawing far less than they hold,
    // before they are given back for smaller ones (two seconds at 60 frames a
    // second), and the bytes they hold now over every slot.
    uint32_t shrinkAfterFrames = 120;
    uint64_t UIBufferBytes() const;
    // Parts of rectangles that a later opaque fill paints over are not
    // drawn (the picture is the same); off only to compare pictures.
    bool skipCoveredPixels = true;
    // Pixels left out that way, summed over every frame drawn.
    uint64_t coveredPixelsSkipped = 0;
    // A frame whose panes draw what the picture kept of an earlier frame
    // shows, but for a small part, is that picture copied with the part
    // drawn over it: on a CPU rasteriser shading the window costs many times
    // a copy. Off only to compare pictures and costs.
    bool reuseUnchangedFrames = true;
    // Frames drawn over the kept picture (a copy of it, or what the image
    // still shows of it), the pixels they drew, and whole pictures kept.
    uint64_t framesReused = 0;
    uint64_t pixelsRedrawn = 0;
    uint64_t picturesKept = 0;
    // Whether a swap chain image still holds, when it comes back, the
    // picture last presented from it: then a frame over the kept picture
    // draws only what changed since that image was last drawn, without the
    // copy of the whole window. Unknown until a first image has been read
    // back and compared with the kept picture; No for good after a
    // difference, and then every such frame is a copy.
    enum class ImagesKeepPictures { Unknown, Yes, No };
    ImagesKeepPictures imagesKeepPictures = ImagesKeepPictures::Unknown;
    // Off only to compare costs: every frame over the kept picture copies it whole.
    bool drawIntoShownImages = true;
    // Reused frames drawn into the image's own last picture, and the images
    // read back to tell whether they keep it.
    uint64_t framesDrawnInPlace = 0;
    uint64_t imagesProbed = 0;
    // How many times the chart renderer has recorded into a frame's command
    // buffer (set by whoever installs it): a frame in which it did is never
    // taken as unchanged. Without it, no frame that opened its commands to
    // others is.
    std::function<uint64_t()> chartRecordings;

private:
    VkDevice Device() const;
    void UploadImage(ch_Image& image, const unsigned char* pixels, int width, int height, VkImageUsageFlags usage,
                     const VkSamplerCreateInfo* sampler);
    // The same in any format of `texelBytes` a texel, the staging buffer's
    // texels written by `write`; a view reading its channels as `components`
    // when given.
    void UploadImage(ch_Image& image, VkFormat format, uint32_t texelBytes, const VkComponentMapping* components,
                     int width, int height, VkImageUsageFlags usage, const VkSamplerCreateInfo* sampler,
                     const std::function<void(void*)>& write);
    void DrawPane(TUI_PaneBase* pane, CurrentFrameData& frame, VkCommandBuffer commandBuffer);
    void WaitForFrame(CurrentFrameData& frame);
    // Waits for the submissions of every frame in flight (before images they
    // may draw with are replaced).
    void WaitForAllFrames();
    uint32_t LoadedImages() const;
    // Begins the frame's command buffer: waits for the frame's last
    // submission, empties its buffers and clears the frame's images if
    // nothing did yet.
    void BeginRecording(CurrentFrameData& frame, VkCommandBuffer commandBuffer);
    // Ends and submits what is recorded; `wait` waits for it to run.
    void SubmitRecorded(CurrentFrameData& frame, VkCommandBuffer commandBuffer, bool last, bool wait);
    // A new mapped buffer of `bytes` in place of `buffer`, which the GPU no longer reads.
    void ReplaceBuffer(ch_Buffer& buffer, void*& mapped, uint64_t bytes, VkBufferUsageFlags usage);
    // At a slot's first recording of a frame: buffers that the slot's frames
    // have long taken far less of are made smaller.
    void ShrinkUIBuffers(DrawResourcesData& resources);
    // viewport: the framebuffer pixels the UI's display size spans.
    void DrawData(VkCommandBuffer commandBuffer, DrawResourcesData& resources, const ImDrawData& drawData,
                  glm::vec2 viewport);
    // After the panes: when the frame differs from the picture kept in a
    // small part only, records it anew as a copy of that picture with that
    // part drawn over it; keeps the frame's picture when it repeats the frame
    // before. False when the frame goes on as drawn.
    bool FinishUnchangedFrame(CurrentFrameData& frame, VkCommandBuffer commandBuffer);

    PipelineManager& pipelineManager;
    UILib::UILibContext* uiLibContext = nullptr;
    uint64_t frameCount = 0;
    VkOwner<VkRenderPass> renderPass;
    VkOwner<VkPipelineLayout> pipelineLayout;
    VkPipeline pipeline = VK_NULL_HANDLE; // owned: destroyed when replaced and with the renderer
    ch_Image fontImage;
    ch_Image spriteImage;
    std::vector<ch_Image> images;
    // One single-image set per frame and image slot: slot frame * maxImages + image.
    ch_DescriptorSet descriptorSets;
    std::vector<bool> staleSets;
    // One set per frame and chart image: frame * kChartImagesPerFrame + image;
    // the chart images of the frame drawn.
    ch_DescriptorSet chartImageSets;
    uint32_t chartImagesThisFrame = 0;
    // The chart images each frame slot's last frame draws, and that frame's number.
    std::vector<std::vector<std::shared_ptr<ch_Image>>> heldChartImages;
    std::vector<uint64_t> heldChartImagesFrame;
    uint64_t frameNumber = 0;
    std::vector<DrawResourcesData> drawResources;
    bool initialised = false;
    // The device rasterises on the CPU (lavapipe).
    bool cpuDevice = false;
    uint32_t drawFrame = 0; // frame whose descriptor sets DrawData binds
    bool recording = false; // the frame's command buffer is begun and not yet submitted
    std::vector<UIDrawCall> drawCalls; // the pane's draw calls, kept for their room
    // What the frame's panes drew, the frame before's, and the one the kept
    // picture shows.
    UIFrameCopy current, last, kept;
    bool frameOpenedToCharts = false;
    uint64_t chartRecordingsAtStart = 0;
    // The frame's draws as recorded, to draw again inside a part of the window.
    struct ReplayDraw {
        PixelRect scissor;
        VkDescriptorSet set = VK_NULL_HANDLE;
        float transform[4]{};
        int32_t image = 0;
        uint32_t count = 0, firstIndex = 0;
        int32_t vertexOffset = 0;
    };
    std::vector<ReplayDraw> replay;
    VkExtent2D replayArea{0, 0};
    UIDamage damage;
    // The picture of the frame `kept` holds, in the transfer-source layout
    // between frames.
    ch_Image keptPicture;
    VkExtent2D keptExtent{0, 0};
    bool keptValid = false;
    // The frame before was drawn over the kept picture.
    bool lastReused = false;
    // Each version of the kept picture has a number; the parts each of the
    // last versions changed over the one before it, the newest last.
    uint64_t keptVersion = 0;
    std::vector<std::vector<PixelRect>> keptChanges;
    // More than a swap chain has images, so that each comes back within them.
    static constexpr size_t kKeptChangesHeld = 8;
    // The version of the kept picture a swap chain image showed when it was
    // last presented (0: something else), and whether its contents were
    // found kept.
    struct ShownPicture {
        VkSwapchainKHR swapChain = VK_NULL_HANDLE;
        VkImage image = VK_NULL_HANDLE;
        uint64_t version = 0;
        bool probed = false;
    };
    std::vector<ShownPicture> shown;
    // The record of the frame's image; an image of a new swap chain shows nothing known.
    ShownPicture& ShownOn(const CurrentFrameData& frame);
    // Adds to `parts` what the kept picture changed since `version`; false
    // when that is no longer known.
    bool KeptChangesSince(uint64_t version, UIDamage& parts) const;
    // A new version of the kept picture that differs from the last in `parts`
    // (all over when `whole`).
    void NewKeptVersion(const std::vector<PixelRect>& parts, bool whole);
    UIDamage stale;
    // An image read back beside the kept picture in the frame just
    // recorded, to compare outside the parts where they may differ.
    struct Probe {
        bool pending = false;
        uint32_t imageIndex = 0;
        VkExtent2D extent{0, 0};
        std::vector<PixelRect> differing;
        ch_Buffer image, kept;
    };
    Probe probe;
    // Waits for the frame that read an image back and tells from it whether
    // the images keep their pictures.
    void FinishProbe(CurrentFrameData& frame);
};

} // namespace AppCore
