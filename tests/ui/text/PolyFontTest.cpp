// Polygon-font glyphs: fill and fringe placement, the quarter turn, codes
// outside the font, damaged tables, and the shipped Open Sans data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "data/values/ByteStream.h"
#include "ui/context/UIColor.h"
#include "ui/text/UIPolyFontData.h"
#include "ui/support/DrawCapture.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

// Draws a one-glyph square font through the headless harness and compares vertex positions,
// colours and counts with values worked out by hand, then checks the font tables on disk for
// consistency. SquareFont supplies small tables that tests may damage, and Drawn runs one harness
// frame and returns just the vertices a call appended. The last test draws nothing: it compares
// the area of each glyph's triangles with the area enclosed by its outlines. kEnd separates and
// ends outlines in NIndList, so code walking that list must skip it before using an entry as a
// point number.
constexpr uint16_t kEnd = UIPolyFontData::kOutlineEnd;

// "!" as a unit square with corner normals of length 1 pointing out.
UIPolyFontData SquareFont()
{
    UIPolyFontData f;
    // Both components are 1/sqrt(2), which makes each diagonal normal exactly one unit long.
    const float d = 1.0f / std::sqrt(2.0f);
    f.PointList = {{0, 0, 1, 0, 1, 1, 0, 1}};
    f.IndexList = {{0, 1, 2, 0, 2, 3}};
    // The outline repeats point 0 to close itself, so five entries describe four edges.
    f.NIndList = {{0, 1, 2, 3, 0, kEnd}};
    // There is one normal per outline entry, not per point: the repeated point 0 needs its normal
    // again, and kEnd has none.
    f.NormalList = {{-d, -d, d, -d, d, d, -d, d, -d, -d}};
    return f;
}

std::vector<ImDrawVert> Drawn(UiHarness& h, const std::function<void()>& draw)
{
    std::vector<ImDrawVert> out;
    // Capture needs an open ImGui window, so it runs inside the frame callback; the vertices are
    // copied out before the frame closes.
    h.Frame({}, [&] { out = tarvo::test::Capture(draw).v; });
    return out;
}

TEST(PolyFont, FillThenOneFadingQuadPerOutlineEdge)
{
    UiHarness h;
    UIPolyFontData font = SquareFont();
    const glm::vec2 origin(100, 50);
    // Size 20 scales the unit square, so point (1, 1) lands at (100 + 20, 50 + 20) = (120, 70).
    const auto v = Drawn(h, [&] { font.Draw('!', origin, 20.0f, 0x336699, 0.5f); });
    ASSERT_EQ(v.size(), 4u + 4u * 4u); // the fill's points, then four edges of four corners
    const glm::vec2 expected[4] = {{100, 50}, {120, 50}, {120, 70}, {100, 70}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].pos.x, expected[i].x);
        EXPECT_FLOAT_EQ(v[size_t(i)].pos.y, expected[i].y);
        EXPECT_EQ(v[size_t(i)].col, ClWithAlpha(0x336699, 0.5f));
    }
    // First edge 0 -> 1: corners P0, P0 + N0, P1 + N1, P1; alphas 1, 0, 0, 1 whatever the fill alpha.
    const float d = 1.0f / std::sqrt(2.0f);
    // The fringe reaches one pixel along the normal and does not grow with the glyph size: 100 -
    // 0.7071 = 99.2929.
    EXPECT_FLOAT_EQ(v[4].pos.x, 100);
    EXPECT_FLOAT_EQ(v[5].pos.x, 100 - d);
    EXPECT_FLOAT_EQ(v[5].pos.y, 50 - d);
    EXPECT_FLOAT_EQ(v[6].pos.x, 120 + d);
    EXPECT_FLOAT_EQ(v[7].pos.x, 120);
    EXPECT_EQ(v[4].col, ClWithAlpha(0x336699, 1.0f));
    EXPECT_EQ(v[5].col >> 24, 0u);
    EXPECT_EQ(v[6].col >> 24, 0u);
    EXPECT_EQ(v[7].col, ClWithAlpha(0x336699, 1.0f));
    // After the draw Points holds the four glyph points, without the fringe corners.
    EXPECT_EQ(font.Points.size(), 4u);
}

TEST(PolyFont, RotatedGlyphReadsUpwards)
{
    UiHarness h;
    UIPolyFontData font = SquareFont();
    // Drawn at the origin, so each position is also the offset to turn: (10, 0) must end up at
    // (200, 190).
    const auto plain = Drawn(h, [&] { font.Draw('!', {0, 0}, 10.0f, 0, 1.0f); });
    const auto turned = Drawn(h, [&] { font.DrawRotated('!', {200, 200}, 10.0f, 0, 1.0f); });
    ASSERT_EQ(plain.size(), turned.size());
    // Every vertex, fringe included: (x, y) becomes origin + (y, -x).
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(turned[i].pos.x, 200 + plain[i].pos.y, 1e-4f) << i;
        EXPECT_NEAR(turned[i].pos.y, 200 - plain[i].pos.x, 1e-4f) << i;
    }
}

TEST(PolyFont, CodesOutsideTheFontAndDamagedTablesDrawSafely)
{
    UiHarness h;
    UIPolyFontData font = SquareFont();
    // The first glyph is code 33, so a space falls just before it and '"' just past this one-glyph
    // font. Where char is signed, 0xE9 and 0x80 arrive as negative values.
    for (const char c : {' ', '"', '\x7F', char(0xE9), char(0x80), '\0'})
        EXPECT_TRUE(Drawn(h, [&] { font.Draw(c, {0, 0}, 10.0f, 0, 1.0f); }).empty()) << int(c);

    struct Case {
        const char* name;
        std::function<void(UIPolyFontData&)> damage;
        size_t vertices;
    };
    // An undamaged square gives 4 + 16 = 20 vertices. Bad triangles drop the fill and leave the 16
    // fringe vertices. A bad outline entry 2 removes edges 1-2 and 2-3, leaving 4 + 8. Four normal
    // values make two normals, enough for the first edge alone, so 4 + 4.
    const std::vector<Case> cases = {
        {"triangle index past the points", [](UIPolyFontData& f) { f.IndexList[0][2] = 9; }, 16},
        {"ragged triangle list", [](UIPolyFontData& f) { f.IndexList[0].pop_back(); }, 16},
        {"outline index past the points", [](UIPolyFontData& f) { f.NIndList[0][2] = 40; }, 4 + 2 * 4},
        {"normals cut short", [](UIPolyFontData& f) { f.NormalList[0].resize(4); }, 4 + 1 * 4},
        {"no outline table", [](UIPolyFontData& f) { f.NIndList.clear(); }, 4},
        {"no triangle table", [](UIPolyFontData& f) { f.IndexList.clear(); }, 16},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh font, so damage does not add up.
        UIPolyFontData damaged = SquareFont();
        c.damage(damaged);
        EXPECT_EQ(Drawn(h, [&] { damaged.Draw('!', {0, 0}, 10.0f, 0, 1.0f); }).size(), c.vertices) << c.name;
    }
}

// The committed font files: every glyph's triangles cover exactly its outlines.
TEST(PolyFont, ShippedOpenSansTablesAreWhole)
{
    const std::string dir = std::string(TARVO_BINARY_DIR) + "/Data/WordCloud/";
    ByteStream glyphs, rects;
    ASSERT_TRUE(glyphs.Read(dir + "PolyFont_Regular.bstr"));
    ASSERT_TRUE(rects.Read(dir + "FontRects_Regular.bstr"));
    UIPolyFontData f;
    ASSERT_TRUE(glyphs.GetVector2D("IndexList", f.IndexList));
    ASSERT_TRUE(glyphs.GetVector2D("NIndList", f.NIndList));
    ASSERT_TRUE(glyphs.GetVector2D("PointList", f.PointList));
    ASSERT_TRUE(glyphs.GetVector2D("NormalList", f.NormalList));
    ASSERT_TRUE(rects.GetVector2D("LowRes", f.LowRes));
    ASSERT_TRUE(rects.GetVector2D("MedRes", f.MedRes));
    ASSERT_TRUE(rects.GetVector2D("HighRes", f.HighRes));
    ASSERT_EQ(f.GlyphCount(), 126 - 33 + 1);
    // The glyph loop below indexes these tables without checks of its own, so their sizes must be
    // confirmed first.
    for (auto* table : {&f.LowRes, &f.MedRes, &f.HighRes})
        ASSERT_EQ(table->size(), size_t(f.GlyphCount()));

    for (int g = 0; g < f.GlyphCount(); ++g) {
        SCOPED_TRACE(std::string(1, char(33 + g)));
        const auto& pts = f.PointList[size_t(g)];
        const auto& idx = f.IndexList[size_t(g)];
        const auto& outline = f.NIndList[size_t(g)];
        auto P = [&](uint16_t i) { return glm::vec2(pts[2 * i], pts[2 * i + 1]); };
        ASSERT_EQ(idx.size() % 3, 0u);
        float triangles = 0.0f;
        for (size_t t = 0; t < idx.size(); t += 3) {
            // Must come before P() reads the points: a fatal failure here leaves the test instead
            // of reading past the end.
            ASSERT_LT(std::max({idx[t], idx[t + 1], idx[t + 2]}), pts.size() / 2);
            const glm::vec2 a = P(idx[t]), b = P(idx[t + 1]), c = P(idx[t + 2]);
            // The absolute value makes the sum independent of triangle winding.
            triangles += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        // Signed outline areas: holes run the other way, so the sum is the inked area.
        float signedArea = 0.0f;
        size_t entries = 0;
        // The last element is never counted, which is right only when it is kEnd. For the square's
        // six elements this counts 5 entries, matching 10 normal values.
        for (size_t k = 0; k + 1 < outline.size(); ++k) {
            if (outline[k] != kEnd)
                ++entries;
            // Pairs touching an end marker are skipped, so no false edge joins two outlines.
            if (outline[k] == kEnd || outline[k + 1] == kEnd)
                continue;
            const glm::vec2 a = P(outline[k]), b = P(outline[k + 1]);
            // Each edge adds half a cross product. The unit square's edges add 0, 0.5, 0.5 and 0,
            // giving area 1.
            signedArea += (a.x * b.y - b.x * a.y) * 0.5f;
        }
        EXPECT_EQ(f.NormalList[size_t(g)].size(), 2 * entries);
        EXPECT_GT(triangles, 0.0f);
        // The tolerance is relative, 0.1% of the area, so small and large glyphs are judged alike.
        EXPECT_NEAR(triangles, std::abs(signedArea), 1e-3f * triangles);
        EXPECT_FALSE(f.HighRes[size_t(g)].empty());
        EXPECT_LE(f.LowRes[size_t(g)].size(), f.HighRes[size_t(g)].size());
    }

    // Normals point out of the ink: for "." (one round outline) away from its centre.
    const int dot = '.' - 33;
    const auto& pts = f.PointList[size_t(dot)];
    glm::vec2 centre(0.0f);
    for (size_t i = 0; i < pts.size(); i += 2)
        centre += glm::vec2(pts[i], pts[i + 1]);
    centre /= float(pts.size() / 2);
    const auto& outline = f.NIndList[size_t(dot)];
    const auto& normals = f.NormalList[size_t(dot)];
    // k walks the outline including end markers while m counts real entries only, which keeps each
    // normal paired with its point.
    for (size_t k = 0, m = 0; k < outline.size(); ++k) {
        if (outline[k] == kEnd)
            continue;
        const glm::vec2 p(pts[2 * outline[k]], pts[2 * outline[k] + 1]);
        const glm::vec2 n(normals[2 * m], normals[2 * m + 1]);
        EXPECT_GT(glm::dot(n, p - centre), 0.0f) << "entry " << k;
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        ++m;
    }
}

} // namespace
