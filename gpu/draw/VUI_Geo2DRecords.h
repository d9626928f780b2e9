// What a map hands the chart renderer: the geometry of its shape layers, the
// points of its coordinate layers, and how each layer is drawn.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "data/geo/GeoRegions.h"

namespace AppCore {

// The points of one coordinate layer: x, y, size scale, colour scale.
struct Geo2DCoordSet {
    std::vector<glm::vec4> Points;
    bool Visible = false;
};

// How one shape layer is drawn; colours are 0xRRGGBB.
struct Geo2DShapeAttributes {
    int32_t ShapeColor = 0xD4D4D4;
    float ShapeAlpha = 1.0f;
    // The chart's anti-aliasing switch, the same in every layer's record.
    bool AntiAliasing = false;
    // Line width in UI units.
    float LineSize = 1.0f;
};

// How one coordinate layer is drawn; colours are 0xRRGGBB.
struct Geo2DCoordAttributes {
    // 0 bubbles, 1 sprites.
    int32_t DrawMode = 0;
    float Radius = 32.0f;
    float Alpha = 1.0f;
    int32_t SpriteColor = 0xFFFFFF;
    int32_t BubbleRingColor = 0xFFFFFF;
    float BubbleRingSize = 0.0f;
    // Bubbles read the first four.
    std::vector<int32_t> BubbleColorPalette;
    std::string SpritePath;
    // The marker sheet holding the sprite; -1 none.
    int32_t SpriteSheet = -1;
    // u, v, width, height of the sprite in its sheet, as fractions.
    glm::vec4 SpriteRect{0.0f, 0.0f, 1.0f, 1.0f};
    // The anchor's offset from the sprite's centre, as fractions of its size.
    glm::vec2 SpriteAnchor{0.0f, 0.0f};
};

} // namespace AppCore
