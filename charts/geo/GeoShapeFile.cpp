// Shapefile loading through shapelib, with the record checks that keep a
// corrupt file from reaching past its own vertices.
#include "charts/geo/GeoShapeFile.h"

#include <shapefil.h>

#include <cstdint>
#include <memory>

namespace {

// Reads shapefile records through shapelib and turns them into map shapes, or into rows of
// attribute texts that run in step with those shapes. The file's type and the fill mode first
// select a branch; each record then passes through ReadUsable, which both entry points share so
// that they skip the same records. Its part lengths guide the copying of vertices, and the table
// row of the same record supplies the feature key. The deleters give shapelib's handles and
// objects back on every return path.
struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ObjectDestroyer {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using ShpHandle = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfHandle = std::unique_ptr<DBFInfo, DbfCloser>;
using ShpObject = std::unique_ptr<SHPObject, ObjectDestroyer>;

// None stands for the file types the loader makes nothing of, Points for those it only reports.
enum class ShpBranch { None, Lines, Mesh, Points };

// The plain and the Z types are told apart only by shapelib and share a branch here. Measured (M)
// types and multipoints fall through to None.
ShpBranch ShpBranchFor(int fileType, int fillMode)
{
    if (fileType == SHPT_POLYGON || fileType == SHPT_POLYGONZ)
        return fillMode == 2 ? ShpBranch::Lines : ShpBranch::Mesh;
    if (fileType == SHPT_ARC || fileType == SHPT_ARCZ)
        return fillMode == 1 ? ShpBranch::Mesh : ShpBranch::Lines;
    if (fileType == SHPT_POINT || fileType == SHPT_POINTZ)
        return ShpBranch::Points;
    return ShpBranch::None;
}

// The part lengths of a record, or false when its parts do not tile its
// vertices (first part at 0, starts rising, none past the end).
bool PartLengths(const SHPObject& o, std::vector<uint32_t>& lengths)
{
    lengths.clear();
    if (o.nParts <= 0 || o.nVertices < 0 || !o.panPartStart || !o.padfX || !o.padfY)
        return false;
    // With the first part at 0 and each part ending where the next begins, the lengths add up to
    // nVertices. The loader's vertex counter relies on this to stay inside the coordinate arrays.
    if (o.panPartStart[0] != 0)
        return false;
    for (int i = 0; i < o.nParts; ++i) {
        const int start = o.panPartStart[i];
        const int end = i + 1 < o.nParts ? o.panPartStart[i + 1] : o.nVertices;
        // Equal starts are accepted and give an empty part: 10 vertices with starts 0, 4, 4 give
        // the lengths 4, 0, 6. When the test fails, lengths is left partly filled and must not be
        // used.
        if (start < 0 || end < start || end > o.nVertices)
            return false;
        lengths.push_back(static_cast<uint32_t>(end - start));
    }
    return true;
}

// Reads record i and applies the loader's tests; null for a skipped record.
ShpObject ReadUsable(SHPInfo* shp, int i, int fileType, ShpBranch branch, std::vector<uint32_t>& lengths)
{
    ShpObject o(SHPReadObject(shp, i));
    // The type test also drops null shapes, which may stand among the records of any shapefile.
    if (!o || o->nSHPType != fileType || o->nParts <= 0)
        return nullptr;
    if (o->nVertices < (branch == ShpBranch::Lines ? 2 : 1))
        return nullptr;
    if (!PartLengths(*o, lengths))
        return nullptr;
    return o;
}

std::vector<std::string> DbfColumnNames(DBFInfo* dbf)
{
    std::vector<std::string> names;
    if (!dbf)
        return names;
    const int count = DBFGetFieldCount(dbf);
    for (int i = 0; i < count; ++i) {
        // One more character than the longest name shapelib reads, for the terminating zero.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf, i, name, nullptr, nullptr);
        names.emplace_back(name);
    }
    return names;
}

std::string DbfCellText(DBFInfo* dbf, int record, int column)
{
    if (!dbf || column < 0 || record < 0 || record >= DBFGetRecordCount(dbf))
        return {};
    // shapelib returns a pointer into a buffer of its own that a later read may overwrite, so the
    // text is copied at once.
    const char* text = DBFReadStringAttribute(dbf, record, column);
    return text ? std::string(text) : std::string();
}

} // namespace

bool GeoLoadShapeFile(const GeoLoadRequest& request, GeoFeatureTable& features, AppCore::Geo2DModel& model,
                      GeoLoadStats& stats)
{
    if (request.Path.empty())
        return false;
    ShpHandle shp(SHPOpen(request.Path.c_str(), "rb"));
    if (!shp)
        return false;
    int count = 0;
    int fileType = 0;
    double minBound[4] = {};
    double maxBound[4] = {};
    SHPGetInfo(shp.get(), &count, &fileType, minBound, maxBound);
    // Filled in before any file type is turned away, so that the report has the type and extent of
    // a point file too.
    stats.FileType = fileType;
    stats.SourceMin[0] = minBound[0];
    stats.SourceMin[1] = minBound[1];
    stats.SourceMax[0] = maxBound[0];
    stats.SourceMax[1] = maxBound[1];

    // The table is optional: without it the list of names is empty, the column is -1 and the
    // shapes load with feature -1.
    DbfHandle dbf(DBFOpen(request.Path.c_str(), "rb"));
    const std::vector<std::string> names = DbfColumnNames(dbf.get());
    const std::string chosen = request.ChooseFeature ? request.ChooseFeature(names) : std::string();
    const int column = dbf && !chosen.empty() ? DBFGetFieldIndex(dbf.get(), chosen.c_str()) : -1;

    // A negative count would become a huge size_t, hence the test before the cast.
    GeoResetModel(model, 0, count > 0 ? static_cast<size_t>(count) : 0, request.Visible);
    features.Clear();

    const ShpBranch branch = ShpBranchFor(fileType, request.FillMode);
    if (branch == ShpBranch::Points) {
        stats.PointData = true;
        return false;
    }
    // A type without a branch counts as a load that succeeded with an empty layer, unlike a point
    // file.
    if (branch == ShpBranch::None)
        return true;

    std::vector<uint32_t> lengths;
    std::vector<std::vector<glm::vec2>> parts;
    for (int i = 0; i < count; ++i) {
        ShpObject o = ReadUsable(shp.get(), i, fileType, branch, lengths);
        if (!o)
            continue;
        // Replaces the parts of the previous record with empty ones, since the vector is reused.
        parts.assign(lengths.size(), {});
        // Runs on across the parts and is not reset between them, because shapelib keeps all parts
        // of a record in one pair of arrays.
        int v = 0;
        for (size_t p = 0; p < lengths.size(); ++p) {
            parts[p].reserve(lengths[p]);
            for (uint32_t j = 0; j < lengths[p]; ++j, ++v)
                parts[p].push_back(request.Projection.Project(o->padfX[v], o->padfY[v]));
        }
        const int record = o->nShapeId >= 0 ? o->nShapeId : i;
        const std::string key = DbfCellText(dbf.get(), record, column);
        // A record beyond the end of the table has an empty key, which is inserted like any other.
        // Skipped records never get here and so add no key.
        const float feature = static_cast<float>(column >= 0 ? features.Insert(key) : -1);
        AppCore::Geo2DShapeGeometry shape =
            branch == ShpBranch::Mesh ? GeoBuildMesh(parts, feature, stats) : GeoBuildLines(parts, feature, stats);
        GeoWiden(model.Bounds, shape.Bounds);
        model.Shapes.push_back(std::move(shape));
    }
    return true;
}

std::vector<std::vector<std::string>> GeoShapeFileAttributes(const std::string& path,
                                                             const std::vector<std::string>& names, int fillMode)
{
    std::vector<std::vector<std::string>> rows;
    ShpHandle shp(SHPOpen(path.c_str(), "rb"));
    DbfHandle dbf(shp ? DBFOpen(path.c_str(), "rb") : nullptr);
    if (!shp || !dbf)
        return rows;
    int count = 0;
    int fileType = 0;
    double minBound[4] = {};
    double maxBound[4] = {};
    SHPGetInfo(shp.get(), &count, &fileType, minBound, maxBound);
    const ShpBranch branch = ShpBranchFor(fileType, fillMode);
    if (branch != ShpBranch::Lines && branch != ShpBranch::Mesh)
        return rows;
    std::vector<int> columns;
    // An unknown name gives -1, which DbfCellText answers with an empty text, so each row keeps
    // one entry per requested name.
    for (const std::string& name : names)
        columns.push_back(DBFGetFieldIndex(dbf.get(), name.c_str()));
    std::vector<uint32_t> lengths;
    for (int i = 0; i < count; ++i) {
        ShpObject o = ReadUsable(shp.get(), i, fileType, branch, lengths);
        if (!o)
            continue;
        const int record = o->nShapeId >= 0 ? o->nShapeId : i;
        std::vector<std::string>& row = rows.emplace_back();
        for (int column : columns)
            row.push_back(DbfCellText(dbf.get(), record, column));
    }
    return rows;
}
