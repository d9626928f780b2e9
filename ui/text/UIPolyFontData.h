// A font whose glyphs are filled polygons with a soft fringe, drawn at any
// size and turned a quarter turn; the word cloud loads it from two stream
// files ("Data/WordCloud/PolyFont_Regular.bstr" and "FontRects_Regular.bstr").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace UILib {

// Glyph g holds character code 33 + g ("!" is glyph 0); the glyph count is
// the length of PointList.
class UIPolyFontData {
public:
    // Separates two outlines in NIndList.
    static constexpr uint16_t kOutlineEnd = 0xFFFF;

    std::string Name;                                // stays empty; drawing ignores it
    std::vector<std::vector<uint16_t>> IndexList;    // per glyph: triangle corners, three per triangle
    std::vector<std::vector<float>> PointList;       // per glyph: x, y pairs in glyph sizes, y down, from the origin
    std::vector<std::vector<uint16_t>> NIndList;     // per glyph: point indexes along the outlines
    std::vector<std::vector<float>> NormalList;      // per glyph: pixel offset per outline entry, outwards
    std::vector<std::vector<float>> LowRes;          // per glyph: occupancy rectangles for the layout
    std::vector<std::vector<float>> MedRes;
    std::vector<std::vector<float>> HighRes;
    std::vector<glm::vec2> Points;                   // scratch: the glyph being drawn, on screen

    int GlyphCount() const { return int(PointList.size()); }

    // Fills glyph c at origin + size * point in the colour (0xRRGGBB) and
    // alpha, then fades its outline out over the normals; alpha affects the
    // fill only. Characters outside the font draw nothing.
    void Draw(char c, const glm::vec2& origin, float size, int color, float alpha);
    // The same turned a quarter turn counter-clockwise (reading upwards).
    void DrawRotated(char c, const glm::vec2& origin, float size, int color, float alpha);

private:
    void DrawGlyph(char c, const glm::vec2& origin, float size, int color, float alpha, bool rotated);
};

} // namespace UILib
