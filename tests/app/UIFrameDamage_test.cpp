// The part of the window two frames of the UI paint differently: painted by a
// small reference rasteriser (pixel centres inside each triangle and its
// scissor, source-alpha blending), every pixel the two frames paint apart
// lies inside the damage found, and the damage stays near what moved; frames
// whose lists, commands or images differ are told apart as a whole. Two
// pictures read back are compared outside the parts where they may differ.
#include "HeadlessDrawLists.h"
#include "app/UIFrameDamage.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace AppCore;

namespace frame_damage_test {

constexpr int kW = 200, kH = 150;

using Picture = std::vector<std::array<float, 3>>;

float Edge(ImVec2 a, ImVec2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Each triangle in its scissor, coloured by its first corner.
Picture Paint(const UIFrameCopy& frame)
{
    Picture picture(size_t(kW) * kH, {1.0f, 1.0f, 1.0f});
    for (size_t n = 0; n < frame.used; ++n) {
        const UIListCopy& list = frame.lists[n];
        for (size_t c = 0; c < list.commands.size(); ++c) {
            const ImDrawCmd& cmd = list.commands[c];
            const PixelRect& s = list.scissors[c];
            for (uint32_t at = cmd.IdxOffset; at + 3 <= cmd.IdxOffset + cmd.ElemCount; at += 3) {
                const ImDrawVert* v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = &list.vertices[cmd.VtxOffset + list.indices[at + k]];
                const ImU32 col = v[0]->col;
                const float alpha = float((col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
                const std::array<float, 3> rgb{float(col & 0xFF) / 255.0f, float((col >> 8) & 0xFF) / 255.0f,
                                               float((col >> 16) & 0xFF) / 255.0f};
                const float area = Edge(v[0]->pos, v[1]->pos, v[2]->pos.x, v[2]->pos.y);
                if (area == 0.0f)
                    continue;
                for (int y = std::max(0, s.y0); y < std::min(kH, s.y1); ++y)
                    for (int x = std::max(0, s.x0); x < std::min(kW, s.x1); ++x) {
                        const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                        const float e0 = Edge(v[0]->pos, v[1]->pos, cx, cy) * area,
                                    e1 = Edge(v[1]->pos, v[2]->pos, cx, cy) * area,
                                    e2 = Edge(v[2]->pos, v[0]->pos, cx, cy) * area;
                        if (e0 < 0 || e1 < 0 || e2 < 0)
                            continue;
                        std::array<float, 3>& p = picture[size_t(y) * kW + x];
                        for (int k = 0; k < 3; ++k)
                            p[k] = rgb[k] * alpha + p[k] * (1.0f - alpha);
                    }
            }
        }
    }
    return picture;
}

constexpr ImU32 kBlue = IM_COL32(30, 60, 200, 255), kRed = IM_COL32(220, 20, 20, 255),
                kShade = IM_COL32(0, 0, 0, 0x60);

// A frame as a dashboard draws one: a background, panes, a translucent band,
// a triangle, text, and a small marker at `marker` that may move.
void Scene(ImDrawList& d, float marker, ImU32 paneColour = kBlue, float clipRight = 190.0f)
{
    d.AddRectFilled(ImVec2(0, 0), ImVec2(kW, kH), IM_COL32(236, 236, 236, 255));
    d.AddRectFilled(ImVec2(10, 10), ImVec2(95, 70), paneColour);
    d.AddRectFilled(ImVec2(105, 10), ImVec2(190, 70), kRed);
    d.AddRectFilled(ImVec2(12, 40), ImVec2(188, 55), kShade);
    d.AddTriangleFilled(ImVec2(20, 80), ImVec2(90, 140), ImVec2(20, 140), kRed);
    d.PushClipRect(ImVec2(100, 80), ImVec2(clipRight, 140));
    d.AddRectFilled(ImVec2(100, 80), ImVec2(200, 140), kBlue);
    d.PopClipRect();
    d.AddRectFilled(ImVec2(marker, 120.25f), ImVec2(marker + 6.5f, 126), kShade);
}

class UIFrameDamageTest : public tarvo::test::HeadlessDrawLists<kW, kH> {
protected:
    // The frame `draw` paints on the background list, as the renderer copies it.
    static UIFrameCopy Frame(const std::function<void(ImDrawList&)>& draw, std::vector<uint64_t> images = {})
    {
        ImGui::NewFrame();
        draw(*ImGui::GetBackgroundDrawList());
        ImGui::Render();
        UIFrameCopy frame;
        frame.Add(*ImGui::GetDrawData(), tarvo::test::UnitScissorMapping());
        frame.images = std::move(images);
        return frame;
    }
};

// Frames alike but for some vertices or scissors: every pixel painted apart
// lies in the damage, which stays within `bound`.
TEST_F(UIFrameDamageTest, PixelsPaintedApartLieInTheDamage)
{
    struct Case {
        const char* name;
        std::function<void(ImDrawList&)> after;
        PixelRect bound;      // the damage lies inside (empty: the damage is empty)
        int64_t maxArea = 0;  // and covers at most this many pixels (0: any inside the bound)
    };
    const Case cases[] = {
        {"the same frame", [](ImDrawList& d) { Scene(d, 30.0f); }, {}},
        {"the marker moved by a fraction", [](ImDrawList& d) { Scene(d, 30.6f); }, {28, 119, 39, 127}},
        {"the marker moved far", [](ImDrawList& d) { Scene(d, 150.0f); }, {28, 119, 158, 127}},
        {"a pane's colour changed", [](ImDrawList& d) { Scene(d, 30.0f, kRed); }, {9, 9, 96, 71}},
        {"a clip rectangle shrank", [](ImDrawList& d) { Scene(d, 30.0f, kBlue, 150.0f); }, {100, 80, 190, 140}},
        {"a rectangle more at the end",
         [](ImDrawList& d) {
             Scene(d, 30.0f);
             d.AddRectFilled(ImVec2(60, 100), ImVec2(66, 106), kShade);
         },
         {59, 99, 67, 107}},
        {"a rectangle fewer in the middle",
         [](ImDrawList& d) {
             d.AddRectFilled(ImVec2(0, 0), ImVec2(kW, kH), IM_COL32(236, 236, 236, 255));
             d.AddRectFilled(ImVec2(10, 10), ImVec2(95, 70), kBlue);
             d.AddRectFilled(ImVec2(12, 40), ImVec2(188, 55), kShade);
             d.AddTriangleFilled(ImVec2(20, 80), ImVec2(90, 140), ImVec2(20, 140), kRed);
             d.PushClipRect(ImVec2(100, 80), ImVec2(190.0f, 140));
             d.AddRectFilled(ImVec2(100, 80), ImVec2(200, 140), kBlue);
             d.PopClipRect();
             d.AddRectFilled(ImVec2(30.0f, 120.25f), ImVec2(36.5f, 126), kShade);
         },
         {104, 9, 191, 71}},
        {"a thin frame and a far marker moved",
         [](ImDrawList& d) {
             Scene(d, 150.0f);
             d.AddRect(ImVec2(40.5f, 20.5f), ImVec2(160.5f, 100.5f), kRed, 0.0f, 0, 1.0f);
         },
         // The frame's box holds about 15,000 pixels; its edges far fewer.
         {26, 16, 165, 129}, 6000},
    };
    const UIFrameCopy before = Frame([](ImDrawList& d) { Scene(d, 30.0f); });
    const UIFrameCopy framed = Frame([](ImDrawList& d) {
        Scene(d, 30.0f);
        d.AddRect(ImVec2(40, 20), ImVec2(160, 100), kRed, 0.0f, 0, 1.0f);
    });
    for (const Case& c : cases) {
        // The thin frame's case starts from the scene with a frame drawn.
        const bool withFrame = std::string(c.name).find("frame and") != std::string::npos;
        const UIFrameCopy& from = withFrame ? framed : before;
        const Picture painted = Paint(from);
        const UIFrameCopy after = Frame(c.after);
        UIDamage damage;
        damage.rects = {{1, 2, 3, 4}};
        ASSERT_TRUE(UIFrameDamage(from, after, damage)) << c.name;
        for (size_t i = 0; i < damage.rects.size(); ++i)
            for (size_t j = i + 1; j < damage.rects.size(); ++j) {
                const PixelRect &a = damage.rects[i], &b = damage.rects[j];
                EXPECT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << c.name << ": parts overlap";
            }
        const Picture now = Paint(after);
        int outside = 0, inside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (painted[size_t(y) * kW + x] == now[size_t(y) * kW + x])
                    continue;
                const bool in = std::any_of(damage.rects.begin(), damage.rects.end(), [&](const PixelRect& r) {
                    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                });
                (in ? inside : outside) += 1;
            }
        EXPECT_EQ(outside, 0) << c.name << ": pixels changed outside the damage";
        if (c.bound.Empty()) {
            EXPECT_TRUE(damage.Empty()) << c.name;
            EXPECT_EQ(inside, 0) << c.name;
            continue;
        }
        EXPECT_GT(inside, 0) << c.name << ": the case changes pixels";
        for (const PixelRect& r : damage.rects) {
            EXPECT_GE(r.x0, c.bound.x0) << c.name;
            EXPECT_GE(r.y0, c.bound.y0) << c.name;
            EXPECT_LE(r.x1, c.bound.x1) << c.name;
            EXPECT_LE(r.y1, c.bound.y1) << c.name;
        }
        EXPECT_LE(damage.rects.size(), UIDamage::kMaxRects) << c.name;
        if (c.maxArea > 0)
            EXPECT_LE(damage.Area(), c.maxArea) << c.name << ": the parts between what changed are left alone";
    }
}

// The scene with a small rectangle showing image `texture` in the corner.
void WithImage(ImDrawList& d, intptr_t texture)
{
    Scene(d, 30.0f);
    d.PushTextureID(ImTextureID(texture));
    d.AddRectFilled(ImVec2(5, 5), ImVec2(8, 8), kRed);
    d.PopTextureID();
}

// Frames that differ in what they draw, not where, cannot be compared.
TEST_F(UIFrameDamageTest, OtherListsCommandsOrImagesAreToldApart)
{
    struct Case {
        const char* name;
        std::function<void(ImDrawList&)> after;
        std::vector<uint64_t> images;
    };
    const Case cases[] = {
        {"a rectangle more",
         [](ImDrawList& d) {
             WithImage(d, 2);
             d.AddRectFilled(ImVec2(5, 5), ImVec2(8, 8), kRed);
         },
         {7}},
        {"another image", [](ImDrawList& d) { WithImage(d, 3); }, {7}},
        {"another chart image", [](ImDrawList& d) { WithImage(d, 2); }, {8}},
        {"no chart image", [](ImDrawList& d) { WithImage(d, 2); }, {}},
    };
    const UIFrameCopy before = Frame([](ImDrawList& d) { WithImage(d, 2); }, {7});
    UIDamage damage;
    ASSERT_TRUE(UIFrameDamage(before, Frame([](ImDrawList& d) { WithImage(d, 2); }, {7}), damage));
    EXPECT_TRUE(damage.Empty());
    for (const Case& c : cases)
        EXPECT_FALSE(UIFrameDamage(before, Frame(c.after, c.images), damage)) << c.name;

    // A callback may draw anything: such a frame is not even like itself.
    const UIFrameCopy called = Frame([](ImDrawList& d) {
        WithImage(d, 2);
        d.AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
    });
    EXPECT_FALSE(called.complete);
    EXPECT_FALSE(UIFrameDamage(called, called, damage)) << "a callback";
    UIFrameCopy incomplete = before;
    incomplete.complete = false;
    EXPECT_FALSE(UIFrameDamage(before, incomplete, damage)) << "a frame that drew by other means";
}

// A picture read back from a swap chain image is the kept picture's where
// the kept picture has not changed since the image showed it: a byte apart
// there, however near the parts skipped, tells them apart.
TEST(PicturesReadBack, DifferOnlyInsideTheParts)
{
    constexpr uint32_t w = 40, h = 30;
    const std::vector<PixelRect> parts = {{5, 4, 12, 9}, {10, 20, 40, 30}, {0, 12, 3, 13}};
    struct Case {
        const char* name;
        int x, y, byte;
        bool same;
    };
    const Case cases[] = {
        {"nothing changed", -1, -1, 0, true},
        {"inside a part", 8, 6, 1, true},
        {"a part's first pixel", 5, 4, 0, true},
        {"a part's last pixel", 11, 8, 3, true},
        {"a part reaching the right edge", 39, 29, 2, true},
        {"a part at the left edge", 0, 12, 0, true},
        {"right of a part", 12, 6, 0, false},
        {"left of a part", 4, 6, 3, false},
        {"below a part", 8, 9, 1, false},
        {"between two parts on a row", 3, 12, 0, false},
        {"the first pixel", 0, 0, 0, false},
        {"the last byte", 39, 19, 3, false},
    };
    std::vector<unsigned char> kept(size_t(w) * h * 4);
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = static_cast<unsigned char>(i * 7 + 3);
    for (const Case& c : cases) {
        std::vector<unsigned char> shown = kept;
        if (c.x >= 0)
            shown[(size_t(c.y) * w + size_t(c.x)) * 4 + size_t(c.byte)] ^= 0x10;
        EXPECT_EQ(SamePixelsOutside(shown.data(), kept.data(), w, h, parts), c.same) << c.name;
    }
    // Without parts, every pixel counts; parts overlapping each other or
    // reaching past the picture skip only what they cover inside it.
    std::vector<unsigned char> shown = kept;
    shown[(size_t(12) * w + 3) * 4] ^= 1;
    EXPECT_FALSE(SamePixelsOutside(shown.data(), kept.data(), w, h, {}));
    EXPECT_TRUE(SamePixelsOutside(shown.data(), kept.data(), w, h, {{-5, 10, 2, 14}, {1, 11, 4, 13}}));
    EXPECT_FALSE(SamePixelsOutside(shown.data(), kept.data(), w, h, {{-5, 10, 3, 14}, {4, 11, 60, 13}}));
}

} // namespace frame_damage_test
