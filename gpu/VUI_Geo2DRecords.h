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

namespace AppCore {

// One record or feature: a line set (Type 0) or a triangle mesh (Type 1).
// Vertices carry x and y in data units and the feature index (-1 none) as z.
struct Geo2DShapeGeometry {
    uint32_t Type = 0;
    std::vector<glm::vec3> Verts;
    // Mesh only: three vertex indexes per triangle.
    std::vector<uint32_t> Inds;
    // Line set only: the vertex count of each strip, in order.
    std::vector<uint32_t> LineLens;
    // Mesh: the triangles of the outline simplified for distant views,
    // one list over Verts per entry of the model's DetailTolerances; an empty
    // list (or none at all) draws the full mesh at that level.
    std::vector<std::vector<uint32_t>> DetailInds;
    // Line set only: per entry of the model's DetailTolerances, the strips
    // simplified for distant views, their kept vertices (indexes into Verts,
    // in order) in DetailInds and the count of them of each strip here.
    std::vector<std::vector<uint32_t>> DetailLineLens;
    // min x, min y, max x, max y of the projected input points.
    float Bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Geo2DModel {
    // 0 shapefile (every shape has the first one's type), 1 GeoJSON, 2 any
    // other source (a map cache); the last two may mix meshes and line sets.
    int32_t SourceKind = 0;
    std::vector<Geo2DShapeGeometry> Shapes;
    // One row per time step, one value per feature index; rows as long as the first.
    std::vector<std::vector<float>> AuxData;
    bool Visible = false;
    float Bounds[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The largest distance, in data units, by which each level of detail of
    // the meshes may leave their outlines; increasing. Derived from Shapes
    // (GeoBuildDetailLevels) before an upload; DetailKey names the geometry
    // they were built from.
    std::vector<float> DetailTolerances;
    uint64_t DetailKey = 0;
};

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
