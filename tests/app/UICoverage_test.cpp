// The covered parts of a pane's rectangles left out of its draw calls: the
// calls, painted by a small reference painter with the rasteriser's rules
// (pixel centres, scissors, source-alpha blending), give the picture of the
// commands as they stand, with fewer pixels shaded wherever a later opaque
// fill covers an earlier rectangle.
#include "HeadlessDrawLists.h"
#include "app/UICoverage.h"
#include "app/c_TUI_PipelineBase.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace AppCore;

namespace {

constexpr int kW = 200, kH = 150;

// A picture: one colour per pixel, and how many pixels were shaded for it.
struct Picture {
    // Stored row by row, pixel (x, y) at y * kW + x, and white to begin with.
    std::vector<std::array<float, 3>> pixels = std::vector<std::array<float, 3>>(size_t(kW) * kH, {1.0f, 1.0f, 1.0f});
    // Counts paintings, not places: a pixel under two rectangles adds 2. This is the overdraw that
    // the plan is meant to lower.
    int64_t shaded = 0;
};

// Paints the rectangles of the calls as the pane renderer's pipeline does:
// a pixel is shaded when its centre lies inside the rectangle and the
// scissor; the colour is the vertex colour (an image stands for its own
// colour from the UV) blended by its alpha.
Picture Paint(const ImDrawData& data, const std::vector<UIDrawCall>& calls)
{
    Picture picture;
    for (const UIDrawCall& call : calls) {
        const ImDrawList& list = *data.CmdLists[call.list];
        // Six indices make one rectangle of two triangles. Other shapes would be misread here, so
        // Check is given scenes of rectangles alone.
        for (uint32_t at = call.firstIndex; at + 6 <= call.firstIndex + call.count; at += 6) {
            // Indices count from the command's vertex offset, so it is added first. The four
            // corners lie one after another, with v[0] the top left and v[2] the bottom right.
            const ImDrawVert* v = list.VtxBuffer.Data + call.cmd->VtxOffset + list.IdxBuffer.Data[at];
            const ImVec2 min = v[0].pos, max = v[2].pos;
            const ImU32 c = v[0].col;
            const float alpha = float((c >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
            const std::array<float, 3> rgb = call.cmd->TextureId != ImTextureID{}
                                                 ? std::array<float, 3>{v[0].uv.x, v[0].uv.y, 0.5f}
                                                 : std::array<float, 3>{float(c & 0xFF) / 255.0f,
                                                                        float((c >> 8) & 0xFF) / 255.0f,
                                                                        float((c >> 16) & 0xFF) / 255.0f};
            // Held to the picture as well as the scissor, so a rectangle reaching far outside
            // cannot index past the pixels.
            for (int y = std::max(0, call.scissor.y0); y < std::min(kH, call.scissor.y1); ++y)
                for (int x = std::max(0, call.scissor.x0); x < std::min(kW, call.scissor.x1); ++x) {
                    const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                    // The lower edge is in and the upper edge is out: a fill from 30.5 to 120.5
                    // paints pixels 30 to 119. Two fills that share an edge therefore never paint
                    // the same pixel.
                    if (cx < min.x || cx >= max.x || cy < min.y || cy >= max.y)
                        continue;
                    std::array<float, 3>& p = picture.pixels[size_t(y) * kW + x];
                    for (int k = 0; k < 3; ++k)
                        p[k] = rgb[k] * alpha + p[k] * (1.0f - alpha);
                    ++picture.shaded;
                }
        }
    }
    return picture;
}

UIPixelMapping Mapping()
{
    UIPixelMapping mapping = tarvo::test::UnitScissorMapping();
    // The null texture stands for plain fills, the same test by which Paint tells an image from a
    // colour.
    mapping.solidTexture = ImTextureID{};
    mapping.whiteUV = ImGui::GetIO().Fonts->TexUvWhitePixel;
    return mapping;
}

// Every command as it stands: what the renderer draws without the plan.
std::vector<UIDrawCall> AsTheyStand(const ImDrawData& data, const UIPixelMapping& mapping)
{
    std::vector<UIDrawCall> calls;
    for (int n = 0; n < data.CmdListsCount; ++n)
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer)
            calls.push_back({n, &cmd, cmd.IdxOffset, cmd.ElemCount, mapping.scissorOf(cmd.ClipRect)});
    return calls;
}

class UICoverage : public tarvo::test::HeadlessDrawLists<kW, kH> {
protected:
    // The frame `draw` paints on the background list, planned and as it stands.
    void Check(const char* what, const std::function<void(ImDrawList&)>& draw, bool fewerPixels)
    {
        ImGui::NewFrame();
        // The background list must be filled between NewFrame and Render.
        draw(*ImGui::GetBackgroundDrawList());
        ImGui::Render();
        const ImDrawData& data = *ImGui::GetDrawData();
        const UIPixelMapping mapping = Mapping();
        std::vector<UIDrawCall> planned;
        const int64_t skipped = PlanUIDraws(data, mapping, planned);
        const Picture before = Paint(data, AsTheyStand(data, mapping));
        const Picture after = Paint(data, planned);
        int differing = 0;
        // Exact comparison of floats works because an opaque fill gives rgb * 1 + p * 0, which
        // leaves no trace of what was beneath, and the other pixels go through the same sums in
        // both pictures.
        for (size_t i = 0; i < before.pixels.size(); ++i)
            differing += before.pixels[i] != after.pixels[i];
        EXPECT_EQ(differing, 0) << what << ": the planned calls paint another picture";
        if (fewerPixels) {
            EXPECT_LT(after.shaded, before.shaded) << what;
            // The count returned must match the saving exactly. In the first case 8000 white
            // pixels lie under a fill of 18000: leaving them all out takes the shading from 26000
            // to 18000 and returns 8000.
            EXPECT_EQ(skipped, before.shaded - after.shaded) << what << ": the pixels said to be left out";
        } else {
            EXPECT_EQ(after.shaded, before.shaded) << what << ": nothing may be left out";
            EXPECT_EQ(skipped, 0) << what;
        }
    }
};

constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255), kBlue = IM_COL32(30, 60, 200, 255),
                kRed = IM_COL32(220, 20, 20, 255), kGreen = IM_COL32(20, 160, 60, 255);

TEST_F(UICoverage, CoveredPartsAreLeftOutAndThePictureStays)
{
    struct Case {
        const char* what;
        std::function<void(ImDrawList&)> draw;
        bool fewerPixels;
    };
    const Case cases[] = {
        {"a background wholly under an opaque fill",
         [](ImDrawList& d) {
             d.AddRectFilled({10, 10}, {110, 90}, kWhite);
             d.AddRectFilled({0, 0}, {150, 120}, kBlue);
         },
         true},
        {"a background under a fill on part of it, with a translucent band between",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // Where the red fill does not reach, the band blends with the white beneath it, so
             // the white has to stay there.
             d.AddRectFilled({20, 20}, {180, 60}, IM_COL32(0, 0, 0, 90));
             d.AddRectFilled({40, 30}, {160, 130}, kRed);
         },
         true},
        {"fractional edges on both fills",
         [](ImDrawList& d) {
             d.AddRectFilled({0.3f, 0.6f}, {190.5f, 140.5f}, kWhite);
             // The edges fall just beside pixel centres: x 20.5 takes pixel 20 and 120.51 still
             // takes pixel 120, while y 99.5 leaves row 99 out. Rounding the edges in any other
             // way would change the picture.
             d.AddRectFilled({20.5f, 10.49f}, {120.51f, 99.5f}, kGreen);
             d.AddRectFilled({99.75f, 60.25f}, {180.2f, 139.9f}, kRed);
         },
         true},
        {"a canvas under a grid of opaque panes with gaps",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // Panes of 62 by 68 pixels at steps of 65 and 72 leave gaps of 3 and 4, where the
             // canvas must still be painted.
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 3; ++col)
                     d.AddRectFilled({4.0f + 65.0f * col, 4.0f + 72.0f * row}, {66.0f + 65.0f * col, 72.0f + 72.0f * row},
                                     col % 2 ? kBlue : kGreen);
         },
         true},
        {"an opaque fill inside a smaller clip covers only what the clip lets it",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // The clip puts the red fill in a command of its own, so a cover must also work on
             // rectangles of earlier commands.
             d.PushClipRect({30.5f, 20.5f}, {120.5f, 110.5f});
             d.AddRectFilled({0, 0}, {200, 150}, kRed);
             d.PopClipRect();
         },
         true},
        {"an image under an opaque fill",
         [](ImDrawList& d) {
             // Both corners have the same UV, so Paint gives the image one flat colour. An image
             // may be covered, though it covers nothing itself.
             d.AddImage(ImTextureID(intptr_t(3)), {0, 0}, {150, 100}, {0.25f, 0.75f}, {0.25f, 0.75f});
             d.AddRectFilled({50, 0}, {200, 150}, kBlue);
         },
         true},
        {"a translucent fill covers nothing",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // Alpha 254 is one step below opaque, and a trace of the white still shows through.
             d.AddRectFilled({10, 10}, {190, 140}, IM_COL32(200, 0, 0, 254));
         },
         false},
        {"a fill drawn before the background covers nothing",
         [](ImDrawList& d) {
             // Only a later fill can hide an earlier one. The opaque red comes first here, and the
             // white over it is translucent.
             d.AddRectFilled({10, 10}, {190, 140}, kRed);
             d.AddRectFilled({0, 0}, {200, 150}, IM_COL32(255, 255, 255, 128));
         },
         false},
        {"an image is no cover, whatever its colour",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // The vertex colour is opaque, but it says nothing about the alpha of the texture's
             // own pixels.
             d.AddImage(ImTextureID(intptr_t(3)), {0, 0}, {200, 150}, {0, 0}, {1, 1}, kWhite);
         },
         false},
        {"a fill with a gradient is no cover",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // All four corners are opaque, so it is the differing colours that rule this fill
             // out.
             d.AddRectFilledMultiColor({0, 0}, {200, 150}, kRed, kRed, kBlue, kBlue);
         },
         false},
        {"a fill reaching far off the window is no cover and is drawn as it stands",
         [](ImDrawList& d) {
             d.AddRectFilled({0, 0}, {200, 150}, kWhite);
             // Near 1.0e9 neighbouring floats lie 64 apart, so such edges cannot be placed to the
             // pixel.
             d.AddRectFilled({-1.0e9f, -1.0e9f}, {1.0e9f, 1.0e9f}, kRed);
         },
         false},
        {"fills too small to be worth it are drawn as they stand",
         [](ImDrawList& d) {
             // The white is wholly covered, yet both fills of 1600 pixels are expected in full.
             d.AddRectFilled({0, 0}, {40, 40}, kWhite);
             d.AddRectFilled({0, 0}, {40, 40}, kRed);
         },
         false},
    };
    for (const Case& c : cases)
        Check(c.what, c.draw, c.fewerPixels);
}

TEST_F(UICoverage, RectanglesAmongOtherTrianglesKeepTheirOrder)
{
    ImGui::NewFrame();
    ImDrawList& d = *ImGui::GetBackgroundDrawList();
    // The indices run in drawing order: red triangle 0 to 2, white fill 3 to 8, green triangle 9
    // to 11, blue fill 12 to 17, last triangle 18 to 20. This counts three indices to a triangle,
    // so it holds only for fills without anti-aliased edges.
    d.AddTriangleFilled({0, 0}, {10, 0}, {0, 10}, kRed);
    d.AddRectFilled({0, 0}, {200, 150}, kWhite);
    d.AddTriangleFilled({0, 0}, {10, 0}, {0, 10}, kGreen);
    d.AddRectFilled({0, 0}, {200, 150}, kBlue);
    d.AddTriangleFilled({5, 5}, {15, 5}, {5, 15}, kRed);
    ImGui::Render();
    const ImDrawData& data = *ImGui::GetDrawData();
    std::vector<UIDrawCall> calls;
    EXPECT_EQ(PlanUIDraws(data, Mapping(), calls), int64_t(kW) * kH) << "the white background is left out";
    // The first triangle, then the rest from the green triangle on, in
    // their order, and nothing of the white fill (indices 3 to 8).
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].firstIndex, 0u);
    EXPECT_EQ(calls[0].count, 3u);
    EXPECT_EQ(calls[1].firstIndex, 9u);
    // Green 3, blue 6 and red 3 make 12. The green triangle stays although the blue fill hides it,
    // and the three shapes share one call because their indices follow on without a gap.
    EXPECT_EQ(calls[1].count, 12u);
    // Neither call is cut down to a smaller scissor: the white fill is dropped whole, so no part
    // of it is left to paint.
    for (const UIDrawCall& call : calls)
        EXPECT_EQ(call.scissor.Area(), int64_t(kW) * kH);
}

} // namespace
