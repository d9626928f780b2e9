// The frame cycle on a real window and lavapipe: frame slots in turn, panes
// drawn in their rectangles, an image file shown through its texture, and
// snapshots written at a later frame, refused while busy and sized to the
// window after a resize.
#include "HubHome.h"
#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "support/TestEnv.h"
#include "ui/context/UIImages.h"
#include "ui/context/UILib.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>
#include <imgui.h>
#include <spawn.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace AppCore;
using tarvo::test::StdoutCapture;

// These tests load Vulkan, and Mesa's driver leaves two small leaks behind
// after it is unloaded: leak detection is off for this test program, as the
// test suite means it to be for every folder whose tests load Vulkan.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Shows one image file over its whole rectangle.
class ImagePane : public TUI_PaneBase {
public:
    explicit ImagePane(std::string file) : file(std::move(file)) {}
    void DrawPane() override
    {
        ImGui::SetNextWindowPos(ImVec2(posX, posY));
        ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
        ImGui::Begin("image", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        UILib::UIAddImage(ImRect(posX, posY, posX + sizeX, posY + sizeY), file, ImRect(0, 0, 1, 1));
        ImGui::End();
    }
    std::string file;
};

// Paints the top half of its rectangle, submits what the frame drew so far
// as a pane drawn by the chart renderer does, then paints the bottom half.
class FlushingBandsPane : public TUI_PaneBase {
public:
    explicit FlushingBandsPane(TUI_PipelineBase& renderer) : renderer(renderer) {}
    void DrawPane() override
    {
        const float middle = posY + sizeY / 2.0f;
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(posX, posY), ImVec2(posX + sizeX, middle),
                                                      IM_COL32(0x20, 0xA0, 0x40, 0xFF));
        ImGui::EndFrame();
        renderer.FlushImGui();
        ImGui::NewFrame();
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(posX, middle), ImVec2(posX + sizeX, posY + sizeY),
                                                      IM_COL32(0xA0, 0x20, 0x80, 0xFF));
    }
    TUI_PipelineBase& renderer;
};

// Layers as a dashboard paints them: a window background, a canvas,
// opaque panes on it with gaps, translucent and fractional fills, text, and
// the pane borders over everything.
class LayeredPane : public TUI_PaneBase {
public:
    void DrawPane() override
    {
        ImGui::SetNextWindowPos(ImVec2(posX, posY));
        ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
        ImGui::Begin("layers", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList& d = *ImGui::GetWindowDrawList();
        const ImVec2 o(posX, posY);
        auto at = [&](float x, float y) { return ImVec2(o.x + x, o.y + y); };
        d.AddRectFilled(at(0, 0), at(sizeX, sizeY), IM_COL32(0xEC, 0xEC, 0xEC, 0xFF));
        d.AddRectFilled(at(20, 10), at(sizeX - 20, sizeY - 10), IM_COL32(0xFF, 0xFF, 0xFF, 0xFF));
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                const ImVec2 a = at(24.5f + 200.0f * col, 14.25f + 150.0f * row), b = at(214.0f + 200.0f * col, 160.75f + 150.0f * row);
                d.AddRectFilled(a, b, IM_COL32(0x20 + 0x30 * col, 0x40 + 0x50 * row, 0x90, 0xFF));
                d.AddRectFilled(ImVec2(a.x + 10, a.y + 10), ImVec2(b.x - 10, a.y + 40), IM_COL32(0, 0, 0, 0x60));
                d.AddText(ImVec2(a.x + 12, a.y + 50), IM_COL32(0xFF, 0xFF, 0xFF, 0xFF), "covered fills");
            }
        d.AddRectFilled(at(300.3f, 100.6f), at(420.7f, 230.2f), IM_COL32(0xE0, 0x30, 0x20, 0xFF));
        d.AddRect(at(24, 14), at(sizeX - 24, sizeY - 14), IM_COL32(0x10, 0x10, 0x10, 0xFF), 0.0f, 0, 2.0f);
        ImGui::End();
    }
};

// The pane's rectangle as one undecorated window filled with a blue grey
// (0x4080C0), its draw list ready for what goes over it.
ImDrawList& BeginBlueGreyWindow(const TUI_PaneBase& pane, const char* name)
{
    ImGui::SetNextWindowPos(ImVec2(pane.posX, pane.posY));
    ImGui::SetNextWindowSize(ImVec2(pane.sizeX, pane.sizeY));
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList& d = *ImGui::GetWindowDrawList();
    d.AddRectFilled(ImVec2(pane.posX, pane.posY), ImVec2(pane.posX + pane.sizeX, pane.posY + pane.sizeY),
                    IM_COL32(0x40, 0x80, 0xC0, 255));
    return d;
}

// A pane that shows the top left corner of the font atlas texel for texel
// over a blue grey: each pixel is the atlas's white over it by its coverage.
class AtlasCornerPane : public TUI_PaneBase {
public:
    static constexpr int kLeft = 10, kTop = 10, kWidth = 256, kHeight = 96;
    void DrawPane() override
    {
        ImDrawList& d = BeginBlueGreyWindow(*this, "atlas");
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const ImVec2 a(posX + kLeft, posY + kTop);
        d.AddImage(atlas.TexID, a, ImVec2(a.x + kWidth, a.y + kHeight), ImVec2(0, 0),
                   ImVec2(float(kWidth) / float(atlas.TexWidth), float(kHeight) / float(atlas.TexHeight)));
        ImGui::End();
    }
};

// A part of the font atlas drawn enlarged by 21/16 at a quarter-pixel offset
// over a blue grey, so that the linear filter blends texels at many
// phases: from the atlas itself, or from an image file holding the atlas's
// top left corner as RGBA texels (`file`, `fileWidth` by `fileHeight`).
class ScaledAtlasPane : public TUI_PaneBase {
public:
    static constexpr float kScale = 21.0f / 16.0f;
    static constexpr int kFirst = 8, kWidth = 192, kHeight = 96; // atlas texels
    void DrawPane() override
    {
        ImDrawList& d = BeginBlueGreyWindow(*this, "scaled atlas");
        const ImVec2 a(posX + 10.25f, posY + 10.25f), b(a.x + kWidth * kScale, a.y + kHeight * kScale);
        const float w = file.empty() ? float(ImGui::GetIO().Fonts->TexWidth) : float(fileWidth);
        const float h = file.empty() ? float(ImGui::GetIO().Fonts->TexHeight) : float(fileHeight);
        const ImVec2 uv0(kFirst / w, kFirst / h), uv1((kFirst + kWidth) / w, (kFirst + kHeight) / h);
        if (file.empty())
            d.AddImage(ImGui::GetIO().Fonts->TexID, a, b, uv0, uv1);
        else
            UILib::UIAddImage(ImRect(a, b), file, ImRect(uv0, uv1));
        ImGui::End();
    }
    std::string file;
    int fileWidth = 0, fileHeight = 0;
};

// A pane of `Rects` small fills, as many as a dense chart draws when it is
// shown, then as few as the window draws after.
class CountedFillsPane : public TUI_PaneBase {
public:
    void DrawPane() override
    {
        ImGui::SetNextWindowPos(ImVec2(posX, posY));
        ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
        ImGui::Begin("fills", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList& d = *ImGui::GetWindowDrawList();
        for (int i = 0; i < Rects; ++i) {
            const ImVec2 a(posX + float(i % 500), posY + float(i / 500 % 300));
            d.AddRectFilled(a, ImVec2(a.x + 1, a.y + 1), IM_COL32(0x20, 0x40 + i % 0x80, 0x90, 0xFF));
        }
        ImGui::End();
    }
    int Rects = 0;
};

// The layers of LayeredPane with a small translucent marker over them that
// moves by `step` pixels on each frame, as a pane's animated border does.
class MovingMarkerPane : public LayeredPane {
public:
    void DrawPane() override
    {
        LayeredPane::DrawPane();
        marker += step;
        ImDrawList& d = *ImGui::GetForegroundDrawList();
        d.AddRectFilled(ImVec2(posX + marker, posY + 120.5f), ImVec2(posX + marker + 7.25f, posY + 131.0f),
                        IM_COL32(0x30, 0x90, 0xF0, 0xA0));
        d.AddText(ImVec2(posX + marker, posY + 140.0f), IM_COL32(0x10, 0x10, 0x10, 0xFF), "moving");
    }
    float marker = 40.0f;
    float step = 0.0f;
};

// Shows an image made as the chart renderer makes one (a map preview) over
// its rectangle, and can drop its own hold on the image once it is drawn,
// as a preview removed in the frame that showed it does.
class ChartImagePane : public TUI_PaneBase {
public:
    ChartImagePane(TUI_PipelineBase& renderer, std::shared_ptr<ch_Image> image) : renderer(renderer), image(std::move(image))
    {
    }
    void DrawPane() override
    {
        ImGui::SetNextWindowPos(ImVec2(posX, posY));
        ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
        ImGui::Begin("chart image", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        if (image && renderer.OpenFrameCommands() != VK_NULL_HANDLE) {
            const int index = renderer.ChartImage(image);
            if (index >= 0)
                UILib::UIImage(ImRect(posX, posY, posX + sizeX, posY + sizeY), index, ImRect(0, 0, 1, 1));
            if (dropOnceDrawn)
                image.reset();
        }
        ImGui::End();
    }
    TUI_PipelineBase& renderer;
    std::shared_ptr<ch_Image> image;
    bool dropOnceDrawn = false;
};

// The layout's fixed panes as flat colour fields, one colour per class, so a
// snapshot shows which pane drew where (the real chrome lives in a higher folder).
class FillPane : public TUI_PaneBase {
public:
    explicit FillPane(int rgb) : rgb(rgb) {}
    void DrawPane() override
    {
        if (rgb < 0 || sizeX <= 0 || sizeY <= 0)
            return;
        const ImU32 fill = IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(posX, posY), ImVec2(posX + sizeX, posY + sizeY), fill);
    }
    int rgb;
};

std::unique_ptr<TUI_PaneBase> MakeFillPane(const std::string& className, PipelineManager*)
{
    int rgb = -1; // the overlay covers the window and draws nothing
    if (className == "TabBar" || className == "BottomBar")
        rgb = 0x061B42;
    else if (className == "TButtonBar")
        rgb = 0x225EA8;
    else if (className == "Divider")
        rgb = 0x7FCDBB;
    else if (className == "Sheet")
        rgb = 0xFFFFD9;
    return std::make_unique<FillPane>(rgb);
}

uint32_t Pixel(const std::vector<unsigned char>& rgb, int width, int x, int y)
{
    const size_t i = (size_t(y) * width + x) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

// The pixels in which two pictures of one size differ.
size_t DifferingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t differing = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differing;
}

std::vector<unsigned char> LoadRGB(const std::string& path, int& w, int& h)
{
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data)
        return {};
    std::vector<unsigned char> rgb(data, data + size_t(w) * h * 3);
    stbi_image_free(data);
    return rgb;
}

class FrameCycle : public HubHome {
protected:
    void SetUp() override
    {
        HubHome::SetUp();
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            StartXvfb();
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppDataIO>((std::string(TARVO_BINARY_DIR) + "/tarvo").c_str());
        hub->SplashState = 2;
        window = std::make_unique<Window>();
        pm = std::make_unique<PipelineManager>("Tarvo", *hub);
        pm->layoutManager.paneFactory = &MakeFillPane;
        window->Create("Tarvo", 640, 400);
        ASSERT_NE(window->GetParameters().Window, nullptr);
        pm->InitPipelines(window->GetParameters());
    }
    void TearDown() override
    {
        pm.reset();
        window.reset();
        hub.reset();
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
            unsetenv("DISPLAY");
        }
        HubHome::TearDown();
    }
    void StartXvfb()
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                              "tcp", nullptr};
        ASSERT_EQ(posix_spawn(&xvfb, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        close(fds[1]);
        char buffer[16] = {};
        ASSERT_GT(read(fds[0], buffer, sizeof buffer - 1), 0);
        close(fds[0]);
        setenv("DISPLAY", (":" + std::to_string(std::atoi(buffer))).c_str(), 1);
    }
    // The snapshot of the 640 x 400 window, its chrome checked: empty when
    // it has another size.
    static std::vector<unsigned char> LoadWindowShot(const std::string& shot)
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb = LoadRGB(shot, w, h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 400);
        if (w != 640 || h != 400)
            return {};
        EXPECT_EQ(Pixel(rgb, w, 300, 5), 0x061B42u) << "tab bar";
        EXPECT_EQ(Pixel(rgb, w, 300, 40), 0x225EA8u) << "button bar";
        EXPECT_EQ(Pixel(rgb, w, 300, h - 10), 0x061B42u) << "bottom bar";
        return rgb;
    }
    // Draws frames until the file exists (at most `limit`); the frames drawn.
    int DrawUntilWritten(const std::string& path, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            pm->RenderPipelines();
            if (std::filesystem::exists(path))
                return i;
        }
        return -1;
    }
    // Makes the pane the whole workspace and draws frames until it has settled.
    void ShowPane(const std::string& name, std::unique_ptr<TUI_PaneBase> pane)
    {
        pm->layoutManager.GetPaneTrees().AddTUIObject(name, std::move(pane));
        pm->layoutManager.SetSheetsLayout(name, "");
        for (int i = 0; i < 3; ++i)
            pm->RenderPipelines();
    }
    // A frame without panes, as a bench's bare frame draws one: its image
    // cleared and presented.
    void DrawFrameWithoutPanes()
    {
        CurrentFrameData& frame = PipelineManager::current_frame;
        pm->StartFrame();
        ASSERT_TRUE(pm->AcquireImage());
        pm->layoutManager.GetRenderer()->Render(frame, frame.resources->commandBuffers.front().get(), {});
        pm->FinishFrame();
    }
    // The next image cleared and presented behind the renderer's back, as by
    // a presentation engine that hands images back without their pictures.
    void PresentClearedImageUnseen()
    {
        auto& vk = vk::defaultDispatchLoaderDynamic;
        CurrentFrameData& frame = PipelineManager::current_frame;
        pm->StartFrame();
        ASSERT_TRUE(pm->AcquireImage());
        const VkDevice device = pm->GetDevice();
        const VkFence fence = frame.resources->inFlight.get();
        ASSERT_EQ(vk.vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX), VK_SUCCESS);
        ASSERT_EQ(vk.vkResetFences(device, 1, &fence), VK_SUCCESS);
        const VkCommandBuffer commands = frame.resources->commandBuffers.front().get();
        ASSERT_EQ(vk.vkResetCommandBuffer(commands, 0), VK_SUCCESS);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        ASSERT_EQ(vk.vkBeginCommandBuffer(commands, &begin), VK_SUCCESS);
        pm->ClearColorAndDepthImages(frame, commands);
        pm->TransitionToPresent(frame, commands);
        ASSERT_EQ(vk.vkEndCommandBuffer(commands), VK_SUCCESS);
        pm->layoutManager.GetRenderer()->SubmitCommandBuffer(frame, commands, true);
        pm->FinishFrame();
    }
    // The submissions that the next four frames make.
    uint64_t SubmissionsOfFourFrames()
    {
        const TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
        const uint64_t before = renderer.submissions;
        for (int i = 0; i < 4; ++i)
            pm->RenderPipelines();
        return renderer.submissions - before;
    }
    // A snapshot of the window taken at the next frames, read back as
    // LoadWindowShot does: empty when it was not written.
    std::vector<unsigned char> WindowShot(const std::string& name)
    {
        const std::string shot = (tarvo::test::ScratchDir(name) / (name + ".png")).string();
        pm->SendAppMessage("PM", "Snapshot", {shot});
        EXPECT_GT(DrawUntilWritten(shot, 10), 0) << shot;
        return std::filesystem::exists(shot) ? LoadWindowShot(shot) : std::vector<unsigned char>{};
    }

    pid_t xvfb = -1;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppDataIO> hub;
    std::unique_ptr<Window> window;
    std::unique_ptr<PipelineManager> pm;
};

TEST_F(FrameCycle, FrameSlotsTakeTurns)
{
    ASSERT_EQ(PipelineManager::current_frame.frameCount, 3u);
    std::vector<uint32_t> order;
    for (int i = 0; i < 5; ++i) {
        pm->RenderPipelines();
        order.push_back(PipelineManager::current_frame.frameIndex);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 0, 1, 2}));
}

TEST_F(FrameCycle, SnapshotShowsThePanesAndAnImageFile)
{
    const auto dir = tarvo::test::ScratchDir("cycle");
    const std::string image = (dir / "red.png").string();
    const std::vector<unsigned char> red = {0xE0, 0x10, 0x20, 0xFF, 0xE0, 0x10, 0x20, 0xFF,
                                            0xE0, 0x10, 0x20, 0xFF, 0xE0, 0x10, 0x20, 0xFF};
    ASSERT_TRUE(stbi_write_png(image.c_str(), 2, 2, 4, red.data(), 8));
    pm->layoutManager.GetPaneTrees().AddTUIObject("Picture", std::make_unique<ImagePane>(image));
    pm->layoutManager.SetSheetsLayout("Picture", "");
    pm->RenderPipelines();

    const std::string shot = (dir / "shot.png").string();
    std::string printed;
    std::string traced;
    bool requested = false;
    int frames = -1;
    {
        tarvo::test::DebugTraceCapture traces;
        StdoutCapture out;
        pm->SendAppMessage("PM", "Snapshot", {shot});
        requested = pm->snapshotRequested;
        pm->SendAppMessage("PM", "Snapshot", {shot + "2"}); // same record, still requested
        frames = DrawUntilWritten(shot, 10);
        printed = out.Text();
        traced = traces.Text();
    }
    ASSERT_TRUE(requested);
    ASSERT_GT(frames, 1) << "the file is written at the start of a later frame\n" << printed;
    EXPECT_NE(printed.find("Snapshot resources not available for: " + shot + "2\n"), std::string::npos) << printed;
    EXPECT_NE(traced.find("Submitted snapshot\n"), std::string::npos) << traced;
    EXPECT_EQ(printed.find("Submitted snapshot"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Snapshot saved: " + shot + "\n"), std::string::npos) << printed;

    const auto rgb = LoadWindowShot(shot);
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(Pixel(rgb, 640, 320, 200), 0xE01020u) << "the image pane's file";
    ASSERT_EQ(pm->layoutManager.GetRenderer()->textures.size(), 1u);
    EXPECT_EQ(pm->layoutManager.GetRenderer()->textures[0].fileName, image);
}

// The panes of a frame go to the device in one submission; a pane that
// submits mid-way (as a chart drawn by the GPU does) splits it in two, and the
// picture holds what was drawn before and after the split.
TEST_F(FrameCycle, PanesShareTheFramesSubmissionUnlessOneSplitsIt)
{
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    for (int i = 0; i < 3; ++i)
        pm->RenderPipelines();
    EXPECT_EQ(SubmissionsOfFourFrames(), 4u) << "one submission a frame for the chrome and the blank sheet";

    ShowPane("Bands", std::make_unique<FlushingBandsPane>(renderer));
    EXPECT_EQ(SubmissionsOfFourFrames(), 8u) << "the pane's own submission and the rest of the frame";

    const auto rgb = WindowShot("split");
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(Pixel(rgb, 640, 320, 120), 0x20A040u) << "the band drawn before the split";
    EXPECT_EQ(Pixel(rgb, 640, 320, 300), 0xA02080u) << "the band drawn after the split";
}

// The atlas on the device is white with the glyphs' coverage as alpha, the
// texels the atlas's own RGBA form has, though they are made from its alpha
// pixels as they are uploaded.
TEST_F(FrameCycle, TheFontAtlasOnTheDeviceIsTheAtlassCoverage)
{
    auto pane = std::make_unique<AtlasCornerPane>();
    AtlasCornerPane& corner = *pane;
    ShowPane("Atlas", std::move(pane));
    const auto rgb = WindowShot("atlas");
    ASSERT_FALSE(rgb.empty());
    unsigned char* texels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&texels, &w, &h);
    ASSERT_NE(texels, nullptr);
    const int left = int(corner.posX) + AtlasCornerPane::kLeft, top = int(corner.posY) + AtlasCornerPane::kTop;
    ASSERT_LE(left + AtlasCornerPane::kWidth, 640);
    ASSERT_LE(top + AtlasCornerPane::kHeight, 400);
    size_t differing = 0, edges = 0, solid = 0;
    for (int y = 0; y < AtlasCornerPane::kHeight; ++y)
        for (int x = 0; x < AtlasCornerPane::kWidth; ++x) {
            const unsigned char* t = texels + (size_t(y) * w + x) * 4;
            const int coverage = t[3];
            ASSERT_EQ(t[0] & t[1] & t[2], 255) << "the atlas's own form is white";
            const uint32_t p = Pixel(rgb, 640, left + x, top + y);
            for (const int shift : {16, 8, 0}) {
                const int under = int(0x4080C0u >> shift & 0xFF); // the blue grey: red, green, blue
                const int shown = int(p >> shift & 0xFF);
                const int blended = under + (255 - under) * coverage / 255;
                differing += std::abs(shown - blended) > 2 ? 1 : 0;
            }
            edges += coverage > 0 && coverage < 255 ? 1 : 0;
            solid += coverage == 255 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(edges, 500u) << "glyph edges in the corner";
    EXPECT_GT(solid, 100u);
    ImGui::GetIO().Fonts->ClearTexData();
}

// The atlas on the device draws as Dear ImGui's RGBA atlas would, to the
// last bit, where the filter blends its texels at fractional sizes: the same
// part drawn from an RGBA image of the atlas's texels is the same picture.
// The device holds one byte a texel.
TEST_F(FrameCycle, TheFontAtlasOnTheDeviceDrawsAsItsRGBAFormDoes)
{
    unsigned char* texels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&texels, &w, &h);
    ASSERT_NE(texels, nullptr);
    // A power-of-two corner: its texel coordinates are the atlas's exactly.
    constexpr int cw = 256, ch = 128;
    ASSERT_GE(w, cw);
    ASSERT_GE(h, ch);
    std::vector<unsigned char> corner(size_t(cw) * ch * 4);
    size_t partial = 0;
    for (int y = 0; y < ch; ++y) {
        std::memcpy(corner.data() + size_t(y) * cw * 4, texels + size_t(y) * w * 4, size_t(cw) * 4);
        for (int x = 0; x < cw; ++x)
            partial += texels[(size_t(y) * w + x) * 4 + 3] % 255 != 0;
    }
    ImGui::GetIO().Fonts->ClearTexData();
    ASSERT_GT(partial, 500u) << "glyph edges in the corner";
    const std::string file = (tarvo::test::ScratchDir("atlas_rgba") / "corner.png").string();
    ASSERT_NE(stbi_write_png(file.c_str(), cw, ch, 4, corner.data(), cw * 4), 0);

    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    VkMemoryRequirements needs{};
    vk::defaultDispatchLoaderDynamic.vkGetImageMemoryRequirements(pm->GetDevice(), renderer.FontImage().Image.get(), &needs);
    EXPECT_LT(needs.size, uint64_t(w) * uint64_t(h) * 2) << "one byte a texel";

    auto pane = std::make_unique<ScaledAtlasPane>();
    ScaledAtlasPane& scaled = *pane;
    ShowPane("Scaled", std::move(pane));
    const auto fromAtlas = WindowShot("scaled_atlas");
    scaled.file = file;
    scaled.fileWidth = cw;
    scaled.fileHeight = ch;
    for (int i = 0; i < 3; ++i)
        pm->RenderPipelines();
    const auto fromRGBA = WindowShot("scaled_rgba");
    ASSERT_FALSE(fromAtlas.empty());
    ASSERT_EQ(fromAtlas.size(), fromRGBA.size());
    EXPECT_EQ(DifferingPixels(fromAtlas, fromRGBA), 0u);

    // The part drawn shows glyphs: pixels between the fill and white.
    const int left = int(scaled.posX) + 11, top = int(scaled.posY) + 11;
    size_t blended = 0;
    for (int y = top; y < top + 120; ++y)
        for (int x = left; x < left + 240; ++x) {
            const uint32_t p = Pixel(fromAtlas, 640, x, y);
            blended += p != 0x4080C0u && p != 0xFFFFFFu;
        }
    EXPECT_GT(blended, 500u);
}

// The UI buffers grow at once to a frame of many fills and are given back
// after the frames have drawn far less for a while, not before.
TEST_F(FrameCycle, UIBuffersShrinkAfterFramesThatDrawFarLess)
{
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    renderer.shrinkAfterFrames = 6;
    auto pane = std::make_unique<CountedFillsPane>();
    CountedFillsPane& fills = *pane;
    fills.Rects = 200000;
    ShowPane("Fills", std::move(pane));
    const uint64_t grown = renderer.UIBufferBytes();
    EXPECT_GT(grown, 200000u * 4 * sizeof(ImDrawVert)) << "room for four vertices a fill";
    // Each frame in flight holds the frame's draw data and a quarter more,
    // not twice it: the chrome and the blank sheet are well under 20,000
    // vertices and 30,000 indices.
    const uint64_t frames = PipelineManager::current_frame.frameCount;
    ASSERT_GT(frames, 0u);
    EXPECT_LE(grown, frames * (TUI_PipelineBase::RoomToGrow(200000u * 4 + 20000, 0) * sizeof(ImDrawVert) +
                               TUI_PipelineBase::RoomToGrow(200000u * 6 + 30000, 0) * sizeof(ImDrawIdx)));

    fills.Rects = 10;
    for (int i = 0; i < 3; ++i)
        pm->RenderPipelines();
    EXPECT_EQ(renderer.UIBufferBytes(), grown) << "a few small frames keep the room";
    for (int i = 0; i < 20; ++i)
        pm->RenderPipelines();
    EXPECT_LT(renderer.UIBufferBytes(), grown / 8) << "long small frames give it back";

    // The smaller buffers grow again and draw the many fills.
    fills.Rects = 200000;
    for (int i = 0; i < 3; ++i)
        pm->RenderPipelines();
    EXPECT_GE(renderer.UIBufferBytes(), grown / 2);
}

TEST_F(FrameCycle, AChartImageIsShownAsItIsAndKeptUntilTheFramesDrawingItAreDone)
{
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    constexpr uint32_t side = 8;
    const std::vector<unsigned char> texels = [] {
        std::vector<unsigned char> rgba;
        for (uint32_t i = 0; i < side * side; ++i)
            rgba.insert(rgba.end(), {0x33, 0x66, 0xCC, 0xFF});
        return rgba;
    }();
    auto image = std::make_shared<ch_Image>(pm->CreateImage(
        side, side, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
        VK_SAMPLE_COUNT_1_BIT));
    image->Sampler = pm->CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_FALSE);
    pm->CopyDataToImage(texels.size(), texels.data(), image->Image.get(), side, side,
                        {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                        VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                        VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    auto pane = std::make_unique<ChartImagePane>(renderer, image);
    ChartImagePane& shown = *pane;
    ShowPane("ChartImage", std::move(pane));
    EXPECT_EQ(SubmissionsOfFourFrames(), 4u) << "a chart image does not split the frame";

    const auto rgb = WindowShot("chartimage");
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(Pixel(rgb, 640, 320, 200), 0x3366CCu) << "the image's own colour, not tinted";

    // The pane lets go of the image in the frame that draws it: the frame
    // keeps it until its slot comes round again.
    const std::weak_ptr<ch_Image> held = image;
    image.reset();
    shown.dropOnceDrawn = true;
    pm->RenderPipelines();
    EXPECT_FALSE(shown.image);
    EXPECT_FALSE(held.expired()) << "the submitted frame still samples it";
    for (size_t i = 0; i < pm->FrameResources.size() + 1; ++i)
        pm->RenderPipelines();
    EXPECT_TRUE(held.expired()) << "released once the frames that drew it are done";
}

TEST_F(FrameCycle, ResizedWindowIsDrawnAndCapturedAtItsNewSize)
{
    glfwSetWindowSize(window->GetParameters().Window, 500, 300);
    for (int i = 0; i < 20; ++i)
        glfwPollEvents();
    int w = 0, h = 0;
    glfwGetWindowSize(window->GetParameters().Window, &w, &h);
    pm->UpdateWindowSize(w, h);
    pm->UpdateFramebufferSize(w, h);
    pm->OnWindowSizeChanged();
    ASSERT_TRUE(pm->readyToDraw);
    EXPECT_EQ(pm->GetSwapChain().Extent.width, static_cast<uint32_t>(w));

    const std::string shot = (tarvo::test::ScratchDir("resize") / "resized.png").string();
    pm->RenderPipelines();
    pm->SendAppMessage("PM", "Snapshot", {shot});
    ASSERT_GT(DrawUntilWritten(shot, 10), 0);
    int sw = 0, sh = 0;
    const auto rgb = LoadRGB(shot, sw, sh);
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(Pixel(rgb, sw, sw / 2, sh / 2), 0xFFFFD9u) << "the blank workspace";
}

TEST_F(FrameCycle, UnwritableSnapshotSaysSo)
{
    pm->RenderPipelines();
    const std::string shot = "/nonexistent-folder/shot.png";
    std::string printed;
    {
        StdoutCapture out;
        pm->SendAppMessage("PM", "Snapshot", {shot});
        for (int i = 0; i < 6; ++i)
            pm->RenderPipelines();
        printed = out.Text();
    }
    EXPECT_NE(printed.find("Snapshot could not be written: " + shot), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Snapshot saved: " + shot), std::string::npos);
}

} // namespace

namespace {

int64_t callbackNow = 1'700'000'000'000'000'000;
int64_t CallbackClock() { return callbackNow; }

// Records what the window's callbacks ask of the renderer.
struct CallbackTarget : WindowBase {
    void OnWindowSizeChanged() override { ++resizes; }
    void RenderPipelines() override { ++frames; }
    void SetPoll(std::string name, bool on) override { polls.push_back(name + (on ? "+" : "-")); }
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int) override {}
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }
    int frames = 0, resizes = 0;
    std::vector<std::string> polls;
};

void NoDialog(WindowBase&) {}

TEST_F(FrameCycle, WindowCallbacks)
{
    GLFWwindow* handle = window->GetParameters().Window;
    CallbackTarget target;
    target.readyToDraw = true;
    glfwSetWindowUserPointer(handle, &target);
    UILib::UISetClockSource(&CallbackClock);
    UILib::InputStateData& in = *UILib::UILibIS;

    // Shift: the press is queued without drawing, the release draws; the
    // flag follows them as the frames' input updates apply them.
    Window::KeyEvent(handle, GLFW_KEY_LEFT_SHIFT, 0, GLFW_PRESS, 0);
    EXPECT_EQ(target.frames, 0);
    Window::KeyEvent(handle, GLFW_KEY_A, 0, GLFW_REPEAT, 0);
    Window::KeyEvent(handle, GLFW_KEY_LEFT_SHIFT, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(target.frames, 1);
    EXPECT_EQ(in.events.size(), 2u) << "repeats add nothing";
    UILib::UIInputUpdate();
    EXPECT_TRUE(in.shiftDown);
    UILib::UIInputUpdate();
    EXPECT_FALSE(in.shiftDown);

    // Button 4 is not stored, but its press and release each draw.
    Window::MouseEvent(handle, 4, GLFW_PRESS, 0);
    Window::MouseEvent(handle, 4, GLFW_RELEASE, 0);
    EXPECT_EQ(target.frames, 3);
    EXPECT_FALSE(in.leftDown);

    // Double clicks: releases 150 ms apart count, 300 ms or 5 ms apart do not.
    struct Case { int64_t gapMs; bool doubleClick; };
    const Case cases[] = {{150, true}, {300, false}, {5, false}};
    for (const Case& c : cases) {
        callbackNow += 1'000'000'000;
        Window::MouseEvent(handle, 0, GLFW_RELEASE, 0);
        UILib::UIInputUpdate();
        in.doubleClicked = false;
        callbackNow += c.gapMs * 1'000'000;
        Window::MouseEvent(handle, 0, GLFW_RELEASE, 0);
        UILib::UIInputUpdate();
        EXPECT_EQ(in.doubleClicked, c.doubleClick) << c.gapMs << " ms";
    }

    // Closing twice while the exit dialog is open makes it blink and polls.
    SetExitDialogOpener(&NoDialog);
    Window::WindowCloseEvent(handle);
    EXPECT_EQ(target.closeState, 1);
    EXPECT_FALSE(glfwWindowShouldClose(handle));
    Window::WindowCloseEvent(handle);
    EXPECT_EQ(target.closeState, 2);
    EXPECT_EQ(target.polls, std::vector<std::string>{"Exit+"});
    SetExitDialogOpener(nullptr);

    const char* paths[] = {"/a.csv", "/b.csv", "/c.csv"};
    Window::DropEvent(handle, 3, paths);
    EXPECT_EQ(in.droppedPath, "/a.csv");
    Window::ScrollEvent(handle, 4.0, -2.5);
    UILib::UIInputUpdate();
    EXPECT_FLOAT_EQ(in.wheel, -2.5f);

    glfwSetWindowUserPointer(handle, nullptr);
    UILib::UISetClockSource(nullptr);
}

// A sheet pane whose drawing removes it from the registry, as a project
// opened from the button bar removes the sheet panes while the frame draws.
class SelfRemovingPane : public FillPane {
public:
    SelfRemovingPane(PipelineManager& pm, int& deleted) : FillPane(0xFFFFD9), pm(pm), deleted(deleted) {}
    ~SelfRemovingPane() override { ++deleted; }
    void DrawPane() override
    {
        if (remove)
            pm.layoutManager.GetPaneTrees().RemoveTUI(name);
        // The pane goes on drawing after the removal.
        FillPane::DrawPane();
        ++draws;
    }
    PipelineManager& pm;
    int& deleted;
    bool remove = false;
    int draws = 0;
};

TEST_F(FrameCycle, APaneRemovedWhileTheFrameDrawsItIsDeletedAfterTheFrame)
{
    int deleted = 0;
    auto made = std::make_unique<SelfRemovingPane>(*pm, deleted);
    SelfRemovingPane* pane = made.get();
    ShowPane("Removed", std::move(made));
    ASSERT_GT(pane->draws, 0);
    const int draws = pane->draws;
    pane->remove = true;
    pm->RenderPipelines();
    EXPECT_EQ(pane->draws, draws + 1) << "the frame finished drawing it";
    EXPECT_EQ(deleted, 0) << "kept while the frame walked the panes";
    EXPECT_EQ(pm->layoutManager.GetPaneTrees().GetTUI("Removed"), nullptr) << "out of the registry at once";
    // The next frames delete it and draw without it.
    pm->RenderPipelines();
    pm->RenderPipelines();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(pm->layoutManager.GetPaneTrees().RetiredCount(), 0u);
}

// Turns to another colour in the frame that ends the program, as the exit
// question's Save lets go of the project while the panes draw.
class QuittingPane : public FillPane {
public:
    explicit QuittingPane(PipelineManager& pm) : FillPane(0x30C060), pm(pm) {}
    void DrawPane() override
    {
        if (quit) {
            rgb = 0xC03060;
            pm.quitRequested = true;
        }
        FillPane::DrawPane();
        ++draws;
    }
    PipelineManager& pm;
    bool quit = false;
    int draws = 0;
};

// Whether the display shows the colour anywhere.
bool DisplayShows(uint32_t rgb)
{
    const std::string shot = (tarvo::test::ScratchDir("quitframe") / "display.png").string();
    const std::string command = "import -window root '" + shot + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    int w = 0, h = 0;
    const std::vector<unsigned char> pixels = LoadRGB(shot, w, h);
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            if (Pixel(pixels, w, x, y) == rgb)
                return true;
    return false;
}

// A frame in which the program's end is asked for shows nothing of it: one
// whose jobs (a quit that waited for a save) end the program draws no pane,
// and one in which a pane's drawing does (the exit question's answer) is
// not presented; the window keeps the last whole frame.
TEST_F(FrameCycle, AFrameThatEndsTheProgramIsNeitherDrawnNorShown)
{
    auto made = std::make_unique<QuittingPane>(*pm);
    QuittingPane* pane = made.get();
    ShowPane("Quitting", std::move(made));
    ASSERT_TRUE(DisplayShows(0x30C060)) << "the pane's colour is on the display";

    uint64_t frames = pm->framesDrawn.load();
    int draws = pane->draws;
    pool->PushMainJob([&] { pm->quitRequested = true; });
    pm->RenderPipelines();
    EXPECT_EQ(pane->draws, draws) << "no pane drawn after the job ended the program";
    EXPECT_EQ(pm->framesDrawn.load(), frames);

    pm->quitRequested = false;
    pane->quit = true;
    frames = pm->framesDrawn.load();
    draws = pane->draws;
    pm->RenderPipelines();
    EXPECT_EQ(pane->draws, draws + 1);
    EXPECT_EQ(pm->framesDrawn.load(), frames) << "the frame is not presented";
    EXPECT_FALSE(DisplayShows(0xC03060)) << "what the frame drew after the quit is not shown";
    EXPECT_TRUE(DisplayShows(0x30C060)) << "the last whole frame stays";
}

// Fills painted over by later opaque fills are left undrawn, and the window
// shows the same picture, pixel for pixel, as when every fill is drawn.
TEST_F(FrameCycle, CoveredFillsAreLeftOutWithTheSamePicture)
{
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    ShowPane("Layers", std::make_unique<LayeredPane>());
    renderer.skipCoveredPixels = false;
    const uint64_t before = renderer.coveredPixelsSkipped;
    const auto drawn = WindowShot("all-fills");
    EXPECT_EQ(renderer.coveredPixelsSkipped, before);
    renderer.skipCoveredPixels = true;
    const auto planned = WindowShot("covered-left-out");
    EXPECT_GT(renderer.coveredPixelsSkipped, before + 100000u) << "the canvas under the panes and the background under the canvas";
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(planned.size(), drawn.size());
    EXPECT_EQ(DifferingPixels(drawn, planned), 0u);
    EXPECT_EQ(Pixel(planned, 640, 360, 170), 0xE03020u) << "the fill drawn last";
}

// A frame that differs from the one before in a small part only is drawn as
// a copy of the last picture with that part drawn over it: the picture so
// built shows, pixel for pixel, what the frame drawn whole shows.
TEST_F(FrameCycle, FrameChangedInASmallPartShowsTheSamePictureAsDrawnWhole)
{
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    auto owned = std::make_unique<MovingMarkerPane>();
    MovingMarkerPane& pane = *owned;
    ShowPane("Marker", std::move(owned));
    EXPECT_GT(renderer.picturesKept, 0u) << "a frame that repeats the one before is kept";
    const uint64_t reused = renderer.framesReused, redrawn = renderer.pixelsRedrawn;
    pane.step = 0.37f;
    for (int i = 0; i < 5; ++i)
        pm->RenderPipelines();
    EXPECT_EQ(renderer.framesReused - reused, 5u);
    EXPECT_GT(renderer.pixelsRedrawn, redrawn) << "the marker's part is drawn";
    EXPECT_LT(renderer.pixelsRedrawn - redrawn, 5u * 640 * 400 / 20) << "and little else";
    // The marker stops at a fraction of a pixel: the picture is the one the
    // part drawn last left.
    pane.step = 0.0f;
    pane.marker = 251.6f;
    const auto copied = WindowShot("marker-copied");

    renderer.reuseUnchangedFrames = false;
    const uint64_t before = renderer.framesReused;
    const auto whole = WindowShot("marker-whole");
    EXPECT_EQ(renderer.framesReused, before) << "drawn whole when told to";
    ASSERT_FALSE(copied.empty());
    ASSERT_EQ(whole.size(), copied.size());
    EXPECT_EQ(DifferingPixels(whole, copied), 0u);
    // The marker over the second pane of the first row, and that pane beside it.
    const int x = int(pane.posX) + 254, y = int(pane.posY) + 125;
    EXPECT_EQ(Pixel(whole, 640, x + 8, y), 0x504090u) << "the pane";
    EXPECT_NE(Pixel(whole, 640, x, y), 0x504090u) << "the marker over it";
}

// The kept picture never outlives what it shows: an image file rewritten
// under the same name is drawn anew.
TEST_F(FrameCycle, KeptPictureGivesWayToARewrittenImage)
{
    const auto dir = tarvo::test::ScratchDir("kept");
    const std::string image = (dir / "swatch.png").string();
    auto write = [&](unsigned char r, unsigned char g, unsigned char b) {
        const std::vector<unsigned char> px = {r, g, b, 0xFF, r, g, b, 0xFF, r, g, b, 0xFF, r, g, b, 0xFF};
        ASSERT_TRUE(stbi_write_png(image.c_str(), 2, 2, 4, px.data(), 8));
    };
    write(0xE0, 0x10, 0x20);
    // Older than the rewrite below on any file clock.
    std::filesystem::last_write_time(image, std::filesystem::last_write_time(image) - std::chrono::seconds(5));
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    ShowPane("Swatch", std::make_unique<ImagePane>(image));
    const auto red = WindowShot("kept-red");
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(Pixel(red, 640, 320, 200), 0xE01020u);
    EXPECT_GT(renderer.framesReused, 0u) << "the unchanged frames are copies";

    write(0x20, 0x40, 0xD0);
    const auto blue = WindowShot("kept-blue");
    ASSERT_FALSE(blue.empty());
    EXPECT_EQ(Pixel(blue, 640, 320, 200), 0x2040D0u) << "the rewritten file, not the kept picture";
}

// Once an image is found to hold, when it comes back, the picture it showed
// last, a frame changed in a small part is drawn into it where the frames
// since changed it, without the copy of the whole window; an image a frame
// without panes cleared is drawn over a copy again. Each picture so built is
// the one drawn whole.
TEST_F(FrameCycle, FrameChangedInASmallPartIsDrawnIntoTheImagesOwnPicture)
{
    using Keeps = TUI_PipelineBase::ImagesKeepPictures;
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    auto owned = std::make_unique<MovingMarkerPane>();
    MovingMarkerPane& pane = *owned;
    ShowPane("Marker", std::move(owned));
    const size_t images = pm->GetSwapChain().Images.size();
    ASSERT_GE(images, 2u);
    pane.step = 0.37f;
    const uint64_t reused = renderer.framesReused;
    for (size_t i = 0; i < 4 * images; ++i)
        pm->RenderPipelines();
    EXPECT_EQ(renderer.imagesKeepPictures, Keeps::Yes) << "lavapipe's images on X keep their pictures";
    EXPECT_GE(renderer.imagesProbed, 1u);
    EXPECT_LE(renderer.imagesProbed, images) << "an image is read back once at the most";
    EXPECT_GT(renderer.framesDrawnInPlace, 0u);
    EXPECT_EQ(renderer.framesReused - reused, 4 * images);
    const uint64_t probed = renderer.imagesProbed;

    // The marker stops at a fraction of a pixel, and every image is
    // cleared: the frames after draw over a copy before they draw in place.
    pane.step = 0.0f;
    pane.marker = 251.6f;
    pm->RenderPipelines();
    for (size_t i = 0; i < images; ++i)
        DrawFrameWithoutPanes();
    const uint64_t reusedBefore = renderer.framesReused, inPlaceBefore = renderer.framesDrawnInPlace;
    const auto afterClears = WindowShot("marker-after-clears");
    EXPECT_GT(renderer.framesReused - reusedBefore, renderer.framesDrawnInPlace - inPlaceBefore)
        << "a cleared image is not taken for its old picture";

    // Moving again, then stopped where it was: drawn in place all the while.
    pane.step = 0.37f;
    const uint64_t inPlace = renderer.framesDrawnInPlace;
    for (size_t i = 0; i < 3 * images; ++i)
        pm->RenderPipelines();
    EXPECT_GT(renderer.framesDrawnInPlace, inPlace);
    pane.step = 0.0f;
    pane.marker = 251.6f;
    const auto stopped = WindowShot("marker-stopped-in-place");
    EXPECT_EQ(renderer.imagesProbed, probed) << "no image is read back again";

    renderer.reuseUnchangedFrames = false;
    const auto whole = WindowShot("marker-stopped-whole");
    renderer.reuseUnchangedFrames = true;
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(afterClears.size(), whole.size());
    ASSERT_EQ(stopped.size(), whole.size());
    EXPECT_EQ(DifferingPixels(whole, afterClears), 0u);
    EXPECT_EQ(DifferingPixels(whole, stopped), 0u);
    EXPECT_EQ(Pixel(whole, 640, int(pane.posX) + 260, int(pane.posY) + 120), 0x504090u) << "the pane";
}

// Images that come back without the picture they showed are found out by
// the read-back before any is trusted: every frame over the kept picture is
// then a copy of it, and the pictures are those drawn whole.
TEST_F(FrameCycle, ImagesThatLoseTheirPicturesAreDrawnOverACopy)
{
    using Keeps = TUI_PipelineBase::ImagesKeepPictures;
    TUI_PipelineBase& renderer = *pm->layoutManager.GetRenderer();
    auto owned = std::make_unique<MovingMarkerPane>();
    MovingMarkerPane& pane = *owned;
    // Drawn whole while it settles, so that no image is read back yet.
    renderer.reuseUnchangedFrames = false;
    ShowPane("Marker", std::move(owned));
    renderer.reuseUnchangedFrames = true;
    pane.step = 0.37f;
    // Two frames: the second, like the first but for the marker, is kept.
    pm->RenderPipelines();
    pm->RenderPipelines();
    ASSERT_GT(renderer.picturesKept, 0u);
    ASSERT_EQ(renderer.imagesProbed, 0u);
    const size_t images = pm->GetSwapChain().Images.size();
    for (size_t i = 0; i < images; ++i)
        PresentClearedImageUnseen();
    for (size_t i = 0; i < 3 * images; ++i)
        pm->RenderPipelines();
    EXPECT_EQ(renderer.imagesProbed, 1u);
    EXPECT_EQ(renderer.imagesKeepPictures, Keeps::No);
    EXPECT_EQ(renderer.framesDrawnInPlace, 0u);
    EXPECT_GE(renderer.framesReused, 2 * images) << "copies of the kept picture";

    pane.step = 0.0f;
    pane.marker = 180.2f;
    const auto copied = WindowShot("lost-copied");
    renderer.reuseUnchangedFrames = false;
    const auto whole = WindowShot("lost-whole");
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(copied.size(), whole.size());
    EXPECT_EQ(DifferingPixels(whole, copied), 0u);
}

} // namespace
