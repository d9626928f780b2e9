// Small shapefiles and GeoJSON texts for the map tests, written by the test
// itself through shapelib.
#pragma once

#include <shapefil.h>

#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/geo/Geo2DModel.h"

namespace geofix {

using Ring = std::vector<glm::dvec2>;
// One record: its parts; an empty record is written as a null shape.
using Record = std::vector<Ring>;

// Writes path (".shp", ".shx") and, when columns are given, a ".dbf" with
// one text column per name and one row of texts per record.
inline void WriteShapefile(const std::filesystem::path& path, int type, const std::vector<Record>& records,
                           const std::vector<std::string>& columns = {},
                           const std::vector<std::vector<std::string>>& rows = {})
{
    SHPHandle shp = SHPCreate(path.string().c_str(), type);
    for (const Record& record : records) {
        std::vector<int> starts;
        std::vector<double> xs;
        std::vector<double> ys;
        for (const Ring& ring : record) {
            starts.push_back(static_cast<int>(xs.size()));
            for (const glm::dvec2& p : ring) {
                xs.push_back(p.x);
                ys.push_back(p.y);
            }
        }
        SHPObject* o = record.empty()
                           ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
                           : SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                             static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
    }
    SHPClose(shp);
    if (columns.empty())
        return;
    DBFHandle dbf = DBFCreate(path.string().c_str());
    for (const std::string& c : columns)
        DBFAddField(dbf, c.c_str(), FTString, 32, 0);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size() && c < rows[r].size(); ++c)
            DBFWriteStringAttribute(dbf, static_cast<int>(r), static_cast<int>(c), rows[r][c].c_str());
    DBFClose(dbf);
}

inline Ring Square(double x0, double y0, double size, bool clockwise)
{
    Ring r{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
    if (clockwise)
        return Ring(r.rbegin(), r.rend());
    return r;
}

inline double TriangleArea(const AppCore::Geo2DShapeGeometry& shape)
{
    double area = 0.0;
    for (size_t i = 0; i + 2 < shape.Inds.size(); i += 3) {
        const glm::vec3& a = shape.Verts[shape.Inds[i]];
        const glm::vec3& b = shape.Verts[shape.Inds[i + 1]];
        const glm::vec3& c = shape.Verts[shape.Inds[i + 2]];
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    return area;
}

// Some triangle's centroid lies strictly inside the box.
inline bool CoversInside(const AppCore::Geo2DShapeGeometry& shape, double x0, double y0, double x1, double y1)
{
    for (size_t i = 0; i + 2 < shape.Inds.size(); i += 3) {
        const glm::vec3& a = shape.Verts[shape.Inds[i]];
        const glm::vec3& b = shape.Verts[shape.Inds[i + 1]];
        const glm::vec3& c = shape.Verts[shape.Inds[i + 2]];
        const double cx = (a.x + b.x + c.x) / 3.0;
        const double cy = (a.y + b.y + c.y) / 3.0;
        if (cx > x0 && cx < x1 && cy > y0 && cy < y1)
            return true;
    }
    return false;
}

} // namespace geofix
