// libFuzzer target for the triangulator: outlines on a small grid of whole
// points (so edges touch, overlap and cross at shared points as often as
// not), with points that are not numbers among them. Whatever is given, the
// sweep ends; a mesh it makes has its indexes below its vertex count, finite
// vertices, and covers grid-cell centres as the odd rule says.
// Fuzz sources: ui/draw/UISweepTessellate.cpp ui/draw/UIEdgeCrossings.cpp
#include "ui/draw/UISweepTessellate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

double Cross(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool InsideOddRule(const std::vector<std::vector<glm::dvec2>>& contours, const glm::dvec2& p)
{
    bool inside = false;
    for (const auto& all : contours) {
        std::vector<glm::dvec2> c;
        for (const glm::dvec2& q : all)
            if (std::isfinite(q.x) && std::isfinite(q.y))
                c.push_back(q);
        for (size_t i = 0; i < c.size(); ++i) {
            const glm::dvec2 a = c[i], b = c[(i + 1) % c.size()];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes a point, each a coordinate from -8 to 7; 0xff starts the
    // next contour, 0xfe makes a point that is not a number.
    std::vector<std::vector<glm::dvec2>> contours(1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        if (data[i] == 0xff) {
            contours.emplace_back();
            --i;
            continue;
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double x = data[i] == 0xfe ? nan : static_cast<double>(data[i] % 16) - 8;
        const double y = static_cast<double>(data[i + 1] % 16) - 8;
        contours.back().emplace_back(x, y);
    }
    UILib::TessellatedMesh mesh;
    if (!UILib::UISweepTessellate(contours, mesh))
        return 0;
    Require(mesh.Indices.size() % 3 == 0);
    for (uint32_t i : mesh.Indices)
        Require(i < mesh.Vertices.size());
    for (const glm::dvec3& v : mesh.Vertices)
        Require(std::isfinite(v.x) && std::isfinite(v.y));
    // Cell centres, off every edge between whole points.
    for (double y = -8.5; y < 8; y += 1.0)
        for (double x = -8.5; x < 8; x += 1.0) {
            const glm::dvec2 p(x + 0.0137, y + 0.0291);
            int covering = 0;
            for (size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
                const glm::dvec2 a(mesh.Vertices[mesh.Indices[i]]), b(mesh.Vertices[mesh.Indices[i + 1]]),
                    c(mesh.Vertices[mesh.Indices[i + 2]]);
                covering += Cross(a, b, p) > 0 && Cross(b, c, p) > 0 && Cross(c, a, p) > 0;
            }
            Require(covering == (InsideOddRule(contours, p) ? 1 : 0));
        }
    return 0;
}
