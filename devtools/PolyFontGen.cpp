// Builds the word cloud's polygon font from a TrueType face: outlines
// flattened and triangulated, outward fringe normals, and occupancy
// rectangles at three resolutions, written as two byte-stream files.
//
//   tarvo_polyfont_gen [font.ttf] [output folder]
//
// The committed files in resources/Data/WordCloud come from Open Sans Regular
// (Debian's fonts-open-sans); run this again after changing the layout.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "data/values/ByteStream.h"
#include "ui/text/UIPolyFontData.h"
#include "ui/draw/UIPrimitives.h"

namespace {

constexpr int kFirstCode = 33;
constexpr int kLastCode = 126;
constexpr int kCurveSteps = 6;        // segments per quadratic curve
constexpr int kCubicSteps = 8;        // segments per cubic curve
constexpr float kFringePixels = 1.0f; // length of a fringe normal
constexpr int kRasterHeight = 96;     // pixel height of the occupancy raster
constexpr int kResolutions[3] = {4, 8, 16}; // grid cells per glyph height: LowRes, MedRes, HighRes

using Contour = std::vector<glm::vec2>;

struct Glyph {
    std::vector<uint16_t> indexes;
    std::vector<float> points;
    std::vector<uint16_t> outline;
    std::vector<float> normals;
    std::vector<float> rects[3];
};

// Outlines of one glyph in glyph units (1 = ascent - descent), y down from the ascent line.
std::vector<Contour> Outlines(const stbtt_fontinfo& font, int code, float unit, float ascent)
{
    stbtt_vertex* v = nullptr;
    const int n = stbtt_GetCodepointShape(&font, code, &v);
    std::vector<Contour> contours;
    auto at = [&](float x, float y) { return glm::vec2(x * unit, (ascent - y) * unit); };
    glm::vec2 last(0.0f);
    for (int i = 0; i < n; ++i) {
        const glm::vec2 p = at(v[i].x, v[i].y);
        if (v[i].type == STBTT_vmove) {
            contours.emplace_back();
            contours.back().push_back(p);
        } else if (!contours.empty() && v[i].type == STBTT_vline) {
            contours.back().push_back(p);
        } else if (!contours.empty() && v[i].type == STBTT_vcurve) {
            const glm::vec2 c = at(v[i].cx, v[i].cy);
            for (int s = 1; s <= kCurveSteps; ++s) {
                const float t = float(s) / kCurveSteps, u = 1.0f - t;
                contours.back().push_back(u * u * last + 2.0f * u * t * c + t * t * p);
            }
        } else if (!contours.empty() && v[i].type == STBTT_vcubic) {
            const glm::vec2 c0 = at(v[i].cx, v[i].cy), c1 = at(v[i].cx1, v[i].cy1);
            for (int s = 1; s <= kCubicSteps; ++s) {
                const float t = float(s) / kCubicSteps, u = 1.0f - t;
                contours.back().push_back(u * u * u * last + 3.0f * u * u * t * c0 + 3.0f * u * t * t * c1 +
                                          t * t * t * p);
            }
        }
        last = p;
    }
    stbtt_FreeShape(&font, v);

    // Drop repeated points and the closing copy of the first one.
    std::vector<Contour> out;
    for (Contour& c : contours) {
        Contour kept;
        for (const glm::vec2& p : c)
            if (kept.empty() || glm::distance(kept.back(), p) > 1e-6f)
                kept.push_back(p);
        while (kept.size() > 1 && glm::distance(kept.front(), kept.back()) <= 1e-6f)
            kept.pop_back();
        if (kept.size() >= 3)
            out.push_back(std::move(kept));
    }
    return out;
}

// TrueType fills to the right of an outline's direction; with y down that
// puts the outside at (d.y, -d.x) of an edge direction d.
glm::vec2 OutwardNormal(glm::vec2 from, glm::vec2 to)
{
    const glm::vec2 d = to - from;
    const float len = glm::length(d);
    return len > 0.0f ? glm::vec2(d.y, -d.x) / len : glm::vec2(0.0f);
}

void AddOutlinesAndNormals(const std::vector<Contour>& contours, Glyph& g)
{
    for (const Contour& c : contours) {
        const size_t n = c.size();
        const uint16_t first = uint16_t(g.points.size() / 2);
        for (size_t i = 0; i < n; ++i) {
            g.points.push_back(c[i].x);
            g.points.push_back(c[i].y);
        }
        // Entries go once round the outline and back to its first point.
        for (size_t i = 0; i <= n; ++i) {
            const size_t k = i % n;
            g.outline.push_back(uint16_t(first + k));
            const glm::vec2 sum = OutwardNormal(c[(k + n - 1) % n], c[k]) + OutwardNormal(c[k], c[(k + 1) % n]);
            const float len = glm::length(sum);
            const glm::vec2 normal = len > 0.0f ? sum / len * kFringePixels : glm::vec2(0.0f);
            g.normals.push_back(normal.x);
            g.normals.push_back(normal.y);
        }
        g.outline.push_back(UILib::UIPolyFontData::kOutlineEnd);
    }
}

// Triangles over the outline points; points the tessellator adds where outlines cross are appended.
void AddTriangles(const std::vector<Contour>& contours, Glyph& g)
{
    std::map<std::pair<float, float>, uint16_t> index;
    for (size_t i = 0; i + 1 < g.points.size(); i += 2)
        index.emplace(std::make_pair(g.points[i], g.points[i + 1]), uint16_t(i / 2));
    std::vector<glm::vec2> triangles;
    UILib::UITriangulateContours(contours, triangles);
    for (const glm::vec2& p : triangles) {
        const auto [it, added] = index.emplace(std::make_pair(p.x, p.y), uint16_t(g.points.size() / 2));
        if (added) {
            g.points.push_back(p.x);
            g.points.push_back(p.y);
        }
        g.indexes.push_back(it->second);
    }
}

// Rectangles (x, y, w, h in glyph units), one per horizontal run of grid cells
// that hold ink, for a grid of `cells` cells per glyph height.
std::vector<float> OccupancyRects(const std::vector<unsigned char>& bitmap, int w, int h, int x0, int y0,
                                  float pixelUnit, int cells)
{
    std::vector<float> rects;
    if (w <= 0 || h <= 0)
        return rects;
    const float cellPixels = float(kRasterHeight) / float(cells);
    // The grid starts at the glyph origin, so cells line up across glyphs.
    const int cx0 = int(std::floor(float(x0) / cellPixels)), cy0 = int(std::floor(float(y0) / cellPixels));
    const int cx1 = int(std::ceil(float(x0 + w) / cellPixels)), cy1 = int(std::ceil(float(y0 + h) / cellPixels));
    auto inked = [&](int cx, int cy) {
        const int px0 = std::max(0, int(std::floor(cx * cellPixels)) - x0);
        const int py0 = std::max(0, int(std::floor(cy * cellPixels)) - y0);
        const int px1 = std::min(w, int(std::ceil((cx + 1) * cellPixels)) - x0);
        const int py1 = std::min(h, int(std::ceil((cy + 1) * cellPixels)) - y0);
        for (int y = py0; y < py1; ++y)
            for (int x = px0; x < px1; ++x)
                if (bitmap[size_t(y * w + x)] > 32)
                    return true;
        return false;
    };
    const float cellUnits = cellPixels * pixelUnit;
    for (int cy = cy0; cy < cy1; ++cy) {
        int runStart = -1;
        for (int cx = cx0; cx <= cx1; ++cx) {
            const bool ink = cx < cx1 && inked(cx, cy);
            if (ink && runStart < 0)
                runStart = cx;
            if (!ink && runStart >= 0) {
                rects.insert(rects.end(),
                             {runStart * cellUnits, cy * cellUnits, cx * cellUnits, (cy + 1) * cellUnits});
                runStart = -1;
            }
        }
    }
    return rects;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string fontPath = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
    const std::string outDir = argc > 2 ? argv[2] : "resources/Data/WordCloud";

    std::ifstream in(fontPath, std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "Can't read the font %s\n", fontPath.c_str());
        return 1;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const float unit = 1.0f / float(ascent - descent);
    const float rasterScale = stbtt_ScaleForPixelHeight(&font, float(kRasterHeight));
    const float pixelUnit = 1.0f / float(kRasterHeight);
    const int baseline = int(std::lround(float(ascent) * rasterScale));

    UILib::UIPolyFontData data;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        Glyph g;
        const std::vector<Contour> contours = Outlines(font, code, unit, float(ascent));
        AddOutlinesAndNormals(contours, g);
        if (!contours.empty())
            AddTriangles(contours, g);
        if (g.points.size() / 2 >= UILib::UIPolyFontData::kOutlineEnd) {
            std::fprintf(stderr, "Glyph %d has too many points\n", code);
            return 1;
        }
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* bits = stbtt_GetCodepointBitmap(&font, rasterScale, rasterScale, code, &w, &h, &xoff, &yoff);
        const std::vector<unsigned char> bitmap(bits, bits + size_t(std::max(0, w * h)));
        stbtt_FreeBitmap(bits, nullptr);
        for (int r = 0; r < 3; ++r)
            g.rects[r] = OccupancyRects(bitmap, w, h, xoff, baseline + yoff, pixelUnit, kResolutions[r]);

        data.IndexList.push_back(std::move(g.indexes));
        data.PointList.push_back(std::move(g.points));
        data.NIndList.push_back(std::move(g.outline));
        data.NormalList.push_back(std::move(g.normals));
        data.LowRes.push_back(std::move(g.rects[0]));
        data.MedRes.push_back(std::move(g.rects[1]));
        data.HighRes.push_back(std::move(g.rects[2]));
    }

    ByteStream glyphs;
    glyphs.AddVector2D("IndexList", data.IndexList);
    glyphs.AddVector2D("PointList", data.PointList);
    glyphs.AddVector2D("NIndList", data.NIndList);
    glyphs.AddVector2D("NormalList", data.NormalList);
    ByteStream rects;
    rects.AddVector2D("LowRes", data.LowRes);
    rects.AddVector2D("MedRes", data.MedRes);
    rects.AddVector2D("HighRes", data.HighRes);
    if (!glyphs.Save(outDir + "/PolyFont_Regular.bstr") || !rects.Save(outDir + "/FontRects_Regular.bstr")) {
        std::fprintf(stderr, "Can't write the polygon font into %s\n", outDir.c_str());
        return 1;
    }
    std::printf("%d glyphs written to %s\n", data.GlyphCount(), outDir.c_str());
    return 0;
}
