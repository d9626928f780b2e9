// Filled-polygon glyphs with a soft fringe.
#include "ui/text/UIPolyFontData.h"

#include "ui/draw/UIPrimitives.h"

namespace UILib {

namespace {

// The tables come from a file: a glyph whose triangles name missing points is not filled.
bool TrianglesFit(const std::vector<uint16_t>& indexes, size_t pointCount)
{
    // Every three indexes make one triangle, so 7 indexes fail here; an empty list passes and
    // fills nothing.
    if (indexes.size() % 3 != 0)
        return false;
    for (const uint16_t i : indexes)
        if (i >= pointCount)
            return false;
    return true;
}

} // namespace

void UIPolyFontData::Draw(char c, const glm::vec2& origin, float size, int color, float alpha)
{
    DrawGlyph(c, origin, size, color, alpha, false);
}

void UIPolyFontData::DrawRotated(char c, const glm::vec2& origin, float size, int color, float alpha)
{
    DrawGlyph(c, origin, size, color, alpha, true);
}

void UIPolyFontData::DrawGlyph(char c, const glm::vec2& origin, float size, int color, float alpha, bool rotated)
{
    // The signed cast turns bytes 0x80 and up negative, so they fail the range check below
    // whichever sign plain char has. A space (32) gives g = -1 and also draws nothing.
    const int code = static_cast<signed char>(c);
    const int g = code - 33;
    if (g < 0 || g >= GlyphCount())
        return;
    const std::vector<float>& pts = PointList[size_t(g)];
    Points.clear();
    if (!rotated)
        Points.reserve(pts.size() / 2);
    // A leftover single coordinate at the end of an odd-length list is ignored.
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        const glm::vec2 p(pts[i], pts[i + 1]);
        // With y down, (x, y) becomes (y, -x): a point at (1, 0), right of the origin, lands at
        // (0, -1), above it.
        Points.push_back(origin + size * (rotated ? glm::vec2(p.y, -p.x) : p));
    }
    if (size_t(g) < IndexList.size() && TrianglesFit(IndexList[size_t(g)], Points.size()))
        UIAddPolyFilled(Points, IndexList[size_t(g)], color, alpha);

    if (size_t(g) >= NIndList.size() || size_t(g) >= NormalList.size())
        return;
    const std::vector<uint16_t>& outline = NIndList[size_t(g)];
    const std::vector<float>& normals = NormalList[size_t(g)];
    if (outline.size() <= 2)
        return;
    const size_t pointCount = Points.size();
    size_t m = 0; // entries that are not separators before entry k
    // Each pair of neighbouring entries is one edge, and the last entry never joins one: 0 1 2 0
    // FFFF gives 0-1, 1-2 and 2-0.
    for (size_t k = 0; k + 2 < outline.size(); ++k) {
        const uint16_t a = outline[k], b = outline[k + 1];
        if (a != kOutlineEnd && b != kOutlineEnd && a < pointCount && b < pointCount && 2 * m + 3 < normals.size()) {
            // Normals turn with the points but are not multiplied by size, so the fringe keeps its
            // pixel width.
            glm::vec2 na(normals[2 * m], normals[2 * m + 1]), nb(normals[2 * m + 2], normals[2 * m + 3]);
            if (rotated) {
                na = glm::vec2(na.y, -na.x);
                nb = glm::vec2(nb.y, -nb.x);
            }
            UIAddQuadPrim(Points[a], Points[a] + na, Points[b] + nb, Points[b], color, color, color, color, 1.0f, 0.0f,
                          0.0f, 1.0f);
        }
        // Separators have no normal. In 0 1 2 0 FFFF 4 5, entry 5 has m = 4 and reads its normal
        // from floats 8 and 9.
        if (a != kOutlineEnd)
            ++m;
    }
}

} // namespace UILib
