// What the pane renderer, its textures, the snapshots and the window decide
// without a GPU: image limits, scissors, image slots, texture rebuilds,
// UI buffers shrinking, decoding, pixel conversion, close requests and the UI scale.
#include "app/c_TUI_PipelineBase.h"
#include "app/c_Window.h"
#include "app/ch_Snapshot.h"
#include "app/ch_Texture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace AppCore;
using tarvo::test::ScratchDir;
using tarvo::test::StdoutCapture;

namespace {

// Writes a w by h RGBA picture with all four channels set to value, so the first byte a test
// decodes is that value and the file itself holds four channels. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
std::string WritePng(const std::filesystem::path& path, int w, int h, unsigned char value)
{
    std::vector<unsigned char> pixels(size_t(w) * h * 4, value);
    EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4));
    return path.string();
}

TEST(PaneRenderer, ImageLimitFromSamplersPerStage)
{
    struct Case { uint32_t samplers; uint64_t frames; uint32_t expected; };
    // Samplers are shared out among the frames, rounding down, with 100 as the ceiling: 40 / 2 =
    // 20, 299 / 3 = 99, 5 / 3 = 1, while 1000 / 3 = 333 is cut to 100. With zero frames nothing is
    // divided and the answer is the ceiling itself, not 64.
    const Case cases[] = {{40, 2, 20}, {1000, 3, 100}, {300, 3, 100}, {299, 3, 99}, {5, 3, 1}, {64, 0, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(TUI_PipelineBase::MaxImagesFor(c.samplers, c.frames), c.expected) << c.samplers << "/" << c.frames;
}

TEST(PaneRenderer, ScissorFromClipRectangle)
{
    struct Case {
        const char* what;
        // Holds two corners, left, top, right and bottom, whereas the expected scissor holds a
        // position and a size.
        ImVec4 clip;
        glm::vec2 scale;
        TUI_PipelineBase::Scissor expected;
    };
    // Positions lose their fraction: 10.5 and 20.9 become 10 and 20, with the size 110.5 - 10.5 =
    // 100 by 50. A scale of 2 halves everything, so 20..220 becomes 10 with width 100. A corner
    // left of or above the window moves to 0 and the size stays that of the whole clip, -30..70
    // giving 100. An empty or inverted clip clears draw and all four numbers.
    const Case cases[] = {
        {"inside", {10.5f, 20.9f, 110.5f, 70.9f}, {1, 1}, {10, 20, 100, 50, true}},
        {"scaled down by the UI scale", {20, 40, 220, 140}, {2, 2}, {10, 20, 100, 50, true}},
        {"left of and above the window", {-30, -10, 70, 40}, {1, 1}, {0, 0, 100, 50, true}},
        {"zero width", {10, 10, 10, 50}, {1, 1}, {0, 0, 0, 0, false}},
        {"zero height", {10, 10, 50, 10}, {1, 1}, {0, 0, 0, 0, false}},
        {"inverted", {50, 50, 10, 10}, {1, 1}, {0, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        const auto s = TUI_PipelineBase::ScissorFor(c.clip, c.scale);
        EXPECT_EQ(s.draw, c.expected.draw) << c.what;
        EXPECT_EQ(s.x, c.expected.x) << c.what;
        EXPECT_EQ(s.y, c.expected.y) << c.what;
        EXPECT_EQ(s.width, c.expected.width) << c.what;
        EXPECT_EQ(s.height, c.expected.height) << c.what;
    }
}

TEST(PaneRenderer, ImageSlotOfADrawCommand)
{
    struct Case { int texture; uint32_t loaded; uint32_t slot; };
    // -1 none and 0 the atlas sample the atlas; 1 the sprite sheet; 2 + n
    // the n-th image while it is loaded, else the atlas.
    const Case cases[] = {{-1, 0, 0}, {0, 3, 0}, {1, 0, 1}, {2, 1, 2}, {4, 3, 4}, {5, 3, 0}, {2, 0, 0}};
    // Texture 4 means n = 2, which is there when three images are loaded, so it keeps slot 4;
    // texture 5 means n = 3, one past the last of them, and falls back to slot 0.
    for (const Case& c : cases)
        EXPECT_EQ(TUI_PipelineBase::ImageSlotFor(c.texture, c.loaded), c.slot) << c.texture << " of " << c.loaded;
}

TEST(PaneRenderer, UIBuffersShrinkAfterFramesThatTookUnderAQuarter)
{
    struct Step {
        uint64_t peak;
        uint64_t room; // the room kept after the frame
    };
    struct Case {
        const char* what;
        uint64_t room;
        std::vector<Step> frames;
    };
    // First size 100, three small frames running before shrinking.
    const Case cases[] = {
        {"three small frames shrink to twice the last peak", 10000, {{10, 10000}, {20, 10000}, {300, 600}}},
        {"never under the first size", 1000, {{1, 1000}, {1, 1000}, {1, 100}}},
        {"a frame of a quarter starts the count again", 1000,
         {{10, 1000}, {10, 1000}, {250, 1000}, {10, 1000}, {10, 1000}, {10, 100}}},
        {"the first size itself stays", 100, {{0, 100}, {0, 100}, {0, 100}, {0, 100}}},
    };
    for (const Case& c : cases) {
        uint64_t room = c.room;
        // The running count of small frames lives with the caller and RoomAfterFrame changes it
        // through a reference, so it has to last over all frames of a case and start again at zero
        // for the next.
        uint32_t small = 0;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // The room returned goes into the next call, so a later frame is measured against a
            // quarter of the room as it is by then.
            room = TUI_PipelineBase::RoomAfterFrame(room, c.frames[i].peak, 100, 3, small);
            EXPECT_EQ(room, c.frames[i].room) << c.what << ", frame " << i;
        }
    }
}

TEST(UIBuffers, GrowToAQuarterMoreThanTheFrameWants)
{
    struct Case {
        uint64_t want, first, room;
    };
    // The room is the wanted amount plus a quarter in whole numbers, but at least the first size:
    // 100 gives 125, 10 gives 12 and is raised to 100, and 3 gives 3 because its quarter rounds
    // down to nothing.
    for (const Case& c : {Case{1000000, 100, 1250000}, Case{10, 100, 100}, Case{100, 100, 125}, Case{0, 64, 64},
                          Case{3, 1, 3}})
        EXPECT_EQ(TUI_PipelineBase::RoomToGrow(c.want, c.first), c.room) << c.want << " wanted, first " << c.first;
}

TEST(Textures, RebuildOnlyWhenTheImageListOrAFileChanges)
{
    const auto dir = ScratchDir("textures");
    const std::string a = WritePng(dir / "a.png", 2, 2, 10);
    const std::string b = WritePng(dir / "b.png", 2, 2, 20);
    // Made before any file is touched, so these textures keep the earlier write times that the
    // later checks compare with the disk.
    const std::vector<ch_Texture> built = {ch_Texture(a), ch_Texture(b)};

    EXPECT_FALSE(TUI_PipelineBase::TexturesChanged(built, {a, b})) << "same names in the same order";
    EXPECT_FALSE(TUI_PipelineBase::TexturesChanged(built, {a})) << "a shorter list keeps the textures";
    EXPECT_FALSE(TUI_PipelineBase::TexturesChanged(built, {})) << "an empty list never rebuilds";
    EXPECT_TRUE(TUI_PipelineBase::TexturesChanged(built, {b, a})) << "swapped order";
    EXPECT_TRUE(TUI_PipelineBase::TexturesChanged(built, {a, b, a + "x"})) << "a longer list";
    EXPECT_TRUE(TUI_PipelineBase::TexturesChanged({}, {a})) << "nothing built yet";

    // Moving the time forward by five seconds makes the change visible at once, without waiting
    // for the file system's clock to advance.
    std::filesystem::last_write_time(b, std::filesystem::last_write_time(b) + std::chrono::seconds(5));
    EXPECT_TRUE(TUI_PipelineBase::TexturesChanged(built, {a, b})) << "touched file";
    EXPECT_FALSE(TUI_PipelineBase::TexturesChanged(built, {a})) << "the touched file is not listed";
    std::filesystem::remove(a);
    // A texture made after the touch already carries the new write time, so the same file no
    // longer counts as changed.
    EXPECT_FALSE(TUI_PipelineBase::TexturesChanged({ch_Texture(b)}, {b}));
    EXPECT_FALSE(TUI_PipelineBase::TexturesChanged(built, {a})) << "a deleted file does not rebuild";
}

TEST(Textures, DecodingAndFallback)
{
    const auto dir = ScratchDir("decode");
    const std::string file = WritePng(dir / "img.png", 3, 2, 0x40);
    struct Case {
        const char* what;
        std::string name;
        int channels;
        // inFile is the channel count reported for the file, which stays 4 even when three are
        // asked for; bytes follows the channels delivered, 3 * 2 * 4 = 24 or 3 * 2 * 3 = 18.
        int w, h, inFile, bytes;
        unsigned char first;
        // Only whether this text is empty matters: any other text means that the "Could not open"
        // line is expected.
        const char* printed;
    };
    const std::string missing = (dir / "missing.png").string();
    const std::string garbage = tarvo::test::WriteFile(dir / "garbage.png", "not an image").string();
    // A 16-bit PNM under a PNG name: a format the program does not take.
    const std::string pnm =
        tarvo::test::WriteFile(dir / ".png", std::string("P5\n2 1\n65535\n\x01\x02\x03\x04", 17)).string();
    // Each failure ends in the same single white pixel of four bytes, but only a missing file and
    // an empty name print a line; a file that opens and cannot be used stays silent.
    const Case cases[] = {
        {"RGBA file", file, 4, 3, 2, 4, 24, 0x40, ""},
        {"file channels kept", file, 0, 3, 2, 4, 24, 0x40, ""},
        {"three channels asked", file, 3, 3, 2, 4, 18, 0x40, ""},
        {"missing file", missing, 4, 1, 1, 4, 4, 0xFF, "missing"},
        {"empty name", "", 4, 1, 1, 4, 4, 0xFF, "empty"},
        {"undecodable", garbage, 4, 1, 1, 4, 4, 0xFF, ""},
        {"a format not taken", pnm, 4, 1, 1, 4, 4, 0xFF, ""},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the output of one from being compared with the next.
        StdoutCapture out;
        int w = 0, h = 0, n = 0, bytes = 0;
        unsigned char* pixels = ch_Texture(c.name).GetImageData(c.channels, &w, &h, &n, &bytes);
        // Stops the test here, because the first pixel is read below.
        ASSERT_NE(pixels, nullptr) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        EXPECT_EQ(n, c.inFile) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
        EXPECT_EQ(pixels[0], c.first) << c.what;
        // The caller owns the pixels and gives them back with free, the fallback pixel as well as
        // a decoded picture.
        std::free(pixels);
        const std::string expected = *c.printed ? "Could not open image file " + c.name + "\n" : "";
        EXPECT_EQ(out.Text(), expected) << c.what;
    }
    // Null outputs are skipped.
    std::free(ch_Texture(file).GetImageData(4, nullptr, nullptr, nullptr, nullptr));
    int bytes = 0;
    // The three null outputs are skipped here too, and only the byte count is asked for.
    unsigned char* white = DefaultWhitePixel(nullptr, nullptr, nullptr, &bytes);
    EXPECT_EQ(bytes, 4);
    EXPECT_EQ(white[3], 0xFF);
    std::free(white);
}

TEST(Textures, EqualityIgnoresWriteTime)
{
    ch_Texture a("x.png"), b("x.png");
    // A different write time leaves two textures equal, so == alone cannot tell that a file was
    // touched.
    b.writeTime = 99;
    EXPECT_TRUE(a == b);
    // The changes are lambdas without captures, which convert to plain function pointers.
    struct Case { const char* what; void (*change)(ch_Texture&); };
    // NaN must count as a difference. A test of the form "the gap is larger than a tolerance"
    // would be false for it and call the two textures equal.
    const Case cases[] = {
        {"name", [](ch_Texture& t) { t.fileName = "y.png"; }},
        {"mipmap", [](ch_Texture& t) { t.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR; }},
        {"address", [](ch_Texture& t) { t.addressMode = VK_SAMPLER_ADDRESS_MODE_REPEAT; }},
        {"anisotropy", [](ch_Texture& t) { t.anisotropyEnable = true; }},
        {"max anisotropy NaN", [](ch_Texture& t) { t.maxAnisotropy = std::nanf(""); }},
        {"border", [](ch_Texture& t) { t.borderColor = VK_BORDER_COLOR_INT_OPAQUE_WHITE; }},
        {"unnormalised", [](ch_Texture& t) { t.unnormalizedCoordinates = true; }},
        {"bit depth", [](ch_Texture& t) { t.bitDepth = 16; }},
    };
    for (const Case& c : cases) {
        // Starting again from an unchanged texture leaves exactly one field different, so a field
        // left out of the comparison shows up by name.
        ch_Texture changed("x.png");
        c.change(changed);
        EXPECT_TRUE(a != changed) << c.what;
    }
    // The sampler of a texture that has only been given a name: linear filtering, edges clamped.
    const VkSamplerCreateInfo info = a.GetSamplerCreateInfo();
    EXPECT_EQ(info.magFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(info.addressModeW, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(info.compareOp, VK_COMPARE_OP_ALWAYS);
}

TEST(Snapshots, TexelsToRGB)
{
    // Two rows of two texels with four bytes of row padding.
    const unsigned char texels[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0,
                                    9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0};
    struct Case { const char* what; VkFormat format; bool ok; std::vector<unsigned char> rgb; };
    // A row takes 12 bytes, 2 * 4 of texels and 4 of padding, so the second row starts at the 9.
    // Alpha is dropped, which leaves 2 * 2 * 3 = 12 bytes. For BGRA the first and third byte trade
    // places, 1, 2, 3 becoming 3, 2, 1.
    const Case cases[] = {
        {"RGBA keeps the order", VK_FORMAT_R8G8B8A8_UNORM, true, {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
        {"BGRA swaps back", VK_FORMAT_B8G8R8A8_UNORM, true, {3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13}},
        {"not a 32-bit class", VK_FORMAT_R16G16B16A16_UNORM, false, std::vector<unsigned char>(12, 0)},
    };
    for (const Case& c : cases) {
        // Filled with zeros first, so that the refused format also shows that nothing was written
        // to the output.
        std::vector<unsigned char> rgb(12, 0);
        EXPECT_EQ(ch_Snapshot::ConvertToRGB(texels, 12, 2, 2, c.format, rgb.data()), c.ok) << c.what;
        EXPECT_EQ(rgb, c.rgb) << c.what;
    }
}

TEST(Snapshots, BusySlotRefusesRequests)
{
    ch_Snapshot slot;
    EXPECT_TRUE(slot.Set(0, 0, 1280, 720, "a.png"));
    EXPECT_EQ(slot.GetStatus(), 1);
    StdoutCapture out;
    // The slot holds one request at a time. While its status is 1 a second one is refused with a
    // printed line, and the path and region of the first stay as they were.
    EXPECT_FALSE(slot.Set(0, 0, 10, 10, "b.png"));
    EXPECT_EQ(out.Text(), "Snapshot resources not available for: b.png\n");
    EXPECT_EQ(slot.Path(), "a.png");
    EXPECT_EQ(slot.region[2], 1280u);
    EXPECT_FALSE(slot.Save()) << "nothing copied yet";
}

// A window base that counts what the window asks of the renderer.
struct CountingBase : WindowBase {
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override { ++frames; }
    // Records the name with + for on and - for off, so a test can compare the calls and their
    // order with a plain list.
    void SetPoll(std::string name, bool on) override { polls.push_back(name + (on ? "+" : "-")); }
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int) override {}
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }
    int frames = 0;
    std::vector<std::string> polls;
};

// The opener is a plain function with no object of its own, so its count has to be a global.
int opened = 0;
void CountingOpener(WindowBase&) { ++opened; }

TEST(Window, CloseRequestsOpenThenNudgeTheExitDialog)
{
    opened = 0; // counts from zero on every run of the test (--gtest_repeat)
    SetExitDialogOpener(&CountingOpener);
    CountingBase base;
    base.RequestClose();
    EXPECT_EQ(base.closeState, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(base.quitRequested);
    // Two more requests move the state to 2 and no further, and the dialog is not opened a second
    // time.
    base.RequestClose();
    base.RequestClose();
    EXPECT_EQ(base.closeState, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(base.polls, (std::vector<std::string>{"Exit+", "Exit+"}));
    // Set by hand: a request that arrives in state 3 must leave it there.
    base.closeState = 3;
    base.RequestClose();
    EXPECT_EQ(base.closeState, 3);

    // Until the exit dialog exists, closing the window quits without saving.
    SetExitDialogOpener(nullptr);
    // A fresh window, since the first one is already in state 3. With no opener, one request goes
    // straight to state 4 and asks to quit.
    CountingBase plain;
    plain.RequestClose();
    EXPECT_TRUE(plain.quitRequested);
    EXPECT_EQ(plain.closeState, 4);
}

TEST(Window, UIScaleFromWorkArea)
{
    struct Case { int height; float current; float expected; };
    // Up to a height of 1404 the current scale is kept, even 0.8 or 1.25. From 1405 on it is 1080
    // / height, but not under 0.5: 2120 gives about 0.509, while 2200 would give 0.491 and is held
    // at 0.5.
    const Case cases[] = {{2120, 1.0f, 1080.0f / 2120.0f}, {2200, 1.0f, 0.5f}, {1400, 1.0f, 1.0f},
                          {1404, 0.8f, 0.8f}, {1405, 1.0f, 1080.0f / 1405.0f}, {800, 1.25f, 1.25f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UIScaleForWorkArea(c.height, c.current), c.expected) << c.height;
}

} // namespace
