// Map layers made by hand for the renderer's map tests: line sets, meshes
// and visible models.
#pragma once

#include "gpu/draw/VUI_Geo2DRecords.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tarvo::test {

inline AppCore::Geo2DShapeGeometry MapLines(std::vector<glm::vec3> verts, std::vector<uint32_t> lengths)
{
    AppCore::Geo2DShapeGeometry g;
    g.Type = 0;
    g.Verts = std::move(verts);
    g.LineLens = std::move(lengths);
    return g;
}

inline AppCore::Geo2DShapeGeometry MapMesh(std::vector<glm::vec3> verts, std::vector<uint32_t> indices)
{
    AppCore::Geo2DShapeGeometry g;
    g.Type = 1;
    g.Verts = std::move(verts);
    g.Inds = std::move(indices);
    return g;
}

// A square mesh of one feature, as two triangles.
inline AppCore::Geo2DShapeGeometry MapSquare(float x0, float y0, float x1, float y1, float feature)
{
    return MapMesh({{x0, y0, feature}, {x1, y0, feature}, {x1, y1, feature}, {x0, y1, feature}}, {0, 1, 2, 0, 2, 3});
}

inline AppCore::Geo2DModel MapLayer(std::vector<AppCore::Geo2DShapeGeometry> shapes, int kind = 0)
{
    AppCore::Geo2DModel m;
    m.SourceKind = kind;
    m.Shapes = std::move(shapes);
    m.Visible = true;
    return m;
}

} // namespace tarvo::test
