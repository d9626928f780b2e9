// Writing and checked reading of the map's ".geo" and ".attr" files.
#include "data/geo/GeoCacheFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "data/values/ByteStream.h"

// Stores a map layer's finished geometry and keys in a stream file and reads them back with
// consistency checks. Shapes are spread over parallel lists, one entry per shape, so the readers
// first compare list lengths and then rebuild each shape. File and byte input share one record
// reader, and results reach the caller only once the required records pass. Separate paths edit or
// read just the keys without decoding the geometry, and another pair handles the attribute texts
// of all layers.
std::string GeoCacheName(const std::string& sheetName, int layer)
{
    std::string index = std::to_string(layer);
    // Single digits are padded, so layer 3 gives "_S03" and layer 12 gives "_S12"; a negative
    // index is not padded.
    if (layer >= 0 && layer <= 9)
        index = "0" + index;
    return sheetName + "_S" + index + ".geo";
}

bool GeoWriteCache(const std::string& path, const AppCore::Geo2DModel& model, const std::string& sourcePath,
                   const std::string& sheetName, int layer, const std::vector<std::string>& aLook,
                   const std::string& aName)
{
    if (model.Shapes.empty())
        return false;
    const size_t n = model.Shapes.size();
    std::vector<uint8_t> types(n);
    std::vector<std::vector<float>> verts(n);
    std::vector<std::vector<uint32_t>> inds(n);
    std::vector<std::vector<uint32_t>> lineLens(n);
    // A shape's feature number travels in the z of its vertices, and the first vertex speaks for
    // the whole shape. A shape without vertices keeps -1, no feature.
    std::vector<int32_t> attrs(n, -1);
    // The box starts inside out, minimum above maximum, so the first bounds merged into it replace
    // the start values.
    std::vector<float> box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t i = 0; i < n; ++i) {
        const AppCore::Geo2DShapeGeometry& s = model.Shapes[i];
        types[i] = static_cast<uint8_t>(s.Type);
        verts[i].reserve(s.Verts.size() * 2);
        for (const glm::vec3& v : s.Verts) {
            // Only x and y are stored, so a shape of 4 vertices gives 8 floats; z is kept once per
            // shape in the attribute list.
            verts[i].push_back(v.x);
            verts[i].push_back(v.y);
        }
        inds[i] = s.Inds;
        lineLens[i] = s.LineLens;
        if (!s.Verts.empty())
            attrs[i] = static_cast<int32_t>(s.Verts[0].z);
        GeoWiden(box.data(), s.Bounds);
    }
    ByteStream stream;
    stream.AddString("Func", "GEOSL");
    stream.AddString("File", sourcePath);
    stream.AddString("Name", sheetName);
    stream.AddInt32("ShapeI", layer);
    stream.AddUInt8Vector("Types", types);
    stream.AddFloatVector2D("Verts", verts);
    stream.AddUInt32Vector2D("Inds", inds);
    stream.AddUInt32Vector2D("LineLens", lineLens);
    stream.AddFloatVector("BB", box);
    stream.AddInt32Vector("Attrs", attrs);
    stream.AddStringVector("ALook", aLook);
    stream.AddString("AName", aName);
    return stream.Save(path);
}

namespace {

bool ReadCacheStream(const std::string& path, ByteStream& stream)
{
    std::error_code ec;
    // The overload with an error code does not throw; a missing path or a folder simply counts as
    // unreadable.
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    return stream.Read(path);
}

} // namespace

namespace {

bool ReadCacheRecords(const ByteStream& stream, GeoCache& cache);

} // namespace

bool GeoReadCache(const std::string& path, GeoCache& cache)
{
    ByteStream stream(true);
    return ReadCacheStream(path, stream) && ReadCacheRecords(stream, cache);
}

bool GeoReadCacheBytes(const std::string& bytes, GeoCache& cache)
{
    ByteStream stream(false);
    // The order matters: the length is tested first, then the bytes are validated, and only then
    // loaded and decoded.
    return bytes.size() >= 8 && ByteStream::ValidateStream(bytes.data(), bytes.size()) &&
           stream.LoadStream(bytes.data(), bytes.size()) && ReadCacheRecords(stream, cache);
}

namespace {

bool ReadCacheRecords(const ByteStream& stream, GeoCache& cache)
{
    // Everything is gathered in a local and moved out at the end, so a failed read leaves the
    // caller's cache as it was.
    GeoCache read;
    read.HasFile = stream.GetString("File", read.File);
    std::vector<uint8_t> types;
    std::vector<std::vector<float>> verts;
    std::vector<std::vector<uint32_t>> inds;
    std::vector<std::vector<uint32_t>> lineLens;
    if (!stream.GetUInt8Vector("Types", types) || !stream.GetFloatVector2D("Verts", verts) ||
        !stream.GetUInt32Vector2D("Inds", inds) || !stream.GetUInt32Vector2D("LineLens", lineLens) ||
        !stream.GetInt32Vector("Attrs", read.Attrs))
        return false;
    const size_t n = types.size();
    // The lists are joined by position, so unequal lengths would pair a shape with another's data
    // or index past an end.
    if (verts.size() != n || inds.size() != n || lineLens.size() != n || read.Attrs.size() != n)
        return false;
    read.Shapes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        AppCore::Geo2DShapeGeometry& s = read.Shapes[i];
        // Types are 0 or 1, coordinates come in pairs and indices in threes, one triangle each.
        if (types[i] > 1 || verts[i].size() % 2 != 0 || inds[i].size() % 3 != 0)
            return false;
        const size_t count = verts[i].size() / 2;
        for (uint32_t index : inds[i])
            if (index >= count)
                return false;
        // Summed in 64 bits so that large 32-bit lengths cannot wrap round to a matching total.
        uint64_t total = 0;
        for (uint32_t length : lineLens[i])
            total += length;
        // Type 0 must account for every vertex through its line lengths: lengths 3 and 2 need
        // exactly 5 vertices. Type 1 may have no lengths, but any it has must add up as well.
        if ((types[i] == 0 || !lineLens[i].empty()) && total != count)
            return false;
        s.Type = types[i];
        // Bounds are recomputed from the vertices rather than taken from the stored "BB" record;
        // the inside-out start lets the first vertex set them.
        s.Bounds[0] = s.Bounds[1] = FLT_MAX;
        s.Bounds[2] = s.Bounds[3] = -FLT_MAX;
        s.Verts.reserve(count);
        for (size_t v = 0; v < count; ++v) {
            s.Verts.emplace_back(verts[i][2 * v], verts[i][2 * v + 1], -1.0f);
            GeoWiden(s.Bounds, verts[i][2 * v], verts[i][2 * v + 1]);
        }
        s.Inds = std::move(inds[i]);
        s.LineLens = std::move(lineLens[i]);
    }
    // The keys and their name are optional; HasALook lets a caller tell a missing key list from an
    // empty one.
    read.HasALook = stream.GetStringVector("ALook", read.ALook);
    stream.GetString("AName", read.AName);
    cache = std::move(read);
    return true;
}

} // namespace

bool GeoCheckCacheFeatures(const GeoCache& cache, std::string& why)
{
    // With 3 keys and 5 shapes the bound is 5, so features -1 to 4 pass and 5 is refused.
    const size_t bound = std::max(cache.ALook.size(), cache.Shapes.size());
    for (size_t i = 0; i < cache.Attrs.size(); ++i) {
        // Widened to a signed 64-bit value so that -1 compares correctly with the bound.
        const int64_t feature = cache.Attrs[i];
        if (feature < -1 || feature >= static_cast<int64_t>(bound)) {
            why = "shape " + std::to_string(i + 1) + " names feature " + std::to_string(feature) +
                  ", past the cache's " + std::to_string(bound) + " features";
            return false;
        }
    }
    return true;
}

size_t GeoCacheFeatureCount(const GeoCache& cache)
{
    size_t count = cache.ALook.size();
    // With 3 keys and a largest feature of 4 the count is 5; shapes with -1 add nothing.
    for (const int32_t feature : cache.Attrs)
        if (feature >= 0)
            count = std::max(count, static_cast<size_t>(feature) + 1);
    return count;
}

bool GeoCheckPublishedCache(const std::string& bytes, std::string& why)
{
    GeoCache cache;
    if (!GeoReadCacheBytes(bytes, cache)) {
        why = "it does not read as a map cache";
        return false;
    }
    return GeoCheckCacheFeatures(cache, why);
}

bool GeoUpdateCache(const std::string& path, const std::vector<int32_t>* attrs, const std::vector<std::string>& aLook,
                    const std::string& aName)
{
    std::error_code ec;
    // Only an existing file is validated. A missing one goes straight to Open, which can then
    // start a new stream.
    if (std::filesystem::exists(path, ec) && !ByteStream::Validate(path))
        return false;
    // Opened for editing in place: the geometry, most of the file, is never
    // read or written again.
    ByteStream stream;
    if (!stream.Open(path))
        return false;
    if (attrs) {
        const ByteStreamBuffer* record = stream.GetRecord("Attrs");
        // The record's type is checked because the loop writes raw 4-byte integers into its
        // elements.
        if (record && record->GetType() == dt_int32_vector) {
            // Limited to the shorter of the two lists, so the record keeps its size and entries
            // beyond the new list keep their values.
            const uint64_t count = std::min<uint64_t>(record->GetVectorSize(), attrs->size());
            for (uint64_t i = 0; i < count; ++i)
                std::memcpy(record->GetVectorElem(i), &(*attrs)[i], sizeof(int32_t));
        }
    }
    // Added after the attribute entries are written, because adding records can move others and
    // the record pointer from above would no longer hold.
    stream.AddStringVector("ALook", aLook);
    stream.AddString("AName", aName);
    return true;
}

bool GeoReadCacheKeys(const std::string& path, GeoCacheKeys& keys)
{
    ByteStream stream(true);
    if (!ReadCacheStream(path, stream))
        return false;
    // Only this record's type and element count are needed, since the count equals the number of
    // shapes; its values are not read.
    const ByteStreamBuffer* types = stream.GetRecord("Types");
    GeoCacheKeys read;
    if (!types || types->GetType() != dt_uint8_vector || !stream.GetInt32Vector("Attrs", read.Attrs) ||
        !stream.GetStringVector("ALook", read.ALook) || read.ALook.empty())
        return false;
    read.Shapes = types->GetVectorSize();
    stream.GetString("AName", read.AName);
    keys = std::move(read);
    return true;
}

bool GeoWriteAttrFile(const std::string& path, const std::vector<GeoAttrLookup>& lookups)
{
    std::vector<int32_t> layers;
    std::vector<int32_t> shapes;
    std::vector<std::vector<std::string>> codes;
    // Flattens the maps into three lists matched by position. Shapes 4 and 9 in layer 0 and shape
    // 4 in layer 1 give layers 0, 0, 1 and shapes 4, 9, 4 with three rows of codes. Order within a
    // layer is that of the hash map, so nothing may depend on it.
    for (size_t layer = 0; layer < lookups.size(); ++layer)
        for (const auto& [shape, row] : lookups[layer]) {
            layers.push_back(static_cast<int32_t>(layer));
            shapes.push_back(shape);
            codes.push_back(row);
        }
    ByteStream stream;
    // Sizes are measured from the finished lists, which must not change before the values are
    // written below.
    if (!stream.PreAllocate({{"LIndex", dt_int32_vector, ByteStreamBuffer::VectorValueSize(layers)},
                             {"GIndex", dt_int32_vector, ByteStreamBuffer::VectorValueSize(shapes)},
                             {"Codes", dt_string_vector2D, ByteStreamBuffer::Vector2DValueSize(codes)}},
                            path))
        return false;
    // The records are fetched only after the whole layout is reserved, and none is added
    // afterwards, so the pointers stay good while the values are filled in.
    ByteStreamBuffer* lIndex = stream.GetRecord("LIndex");
    ByteStreamBuffer* gIndex = stream.GetRecord("GIndex");
    ByteStreamBuffer* rows = stream.GetRecord("Codes");
    if (!lIndex || !gIndex || !rows)
        return false;
    ByteStreamBuffer::WriteVectorValue(lIndex->GetValue(), layers);
    ByteStreamBuffer::WriteVectorValue(gIndex->GetValue(), shapes);
    ByteStreamBuffer::WriteVector2DValue(rows->GetValue(), codes);
    return true;
}

bool GeoReadAttrFile(const std::string& path, std::vector<GeoAttrLookup>& lookups)
{
    ByteStream stream(true);
    if (!ReadCacheStream(path, stream))
        return false;
    std::vector<int32_t> layers;
    std::vector<int32_t> shapes;
    std::vector<std::vector<std::string>> codes;
    if (!stream.GetInt32Vector("LIndex", layers) || !stream.GetInt32Vector("GIndex", shapes))
        return false;
    // The result is not tested here: a missing record leaves codes empty, and the size comparison
    // below refuses that unless there are no entries at all.
    stream.GetStringVector2D("Codes", codes);
    if (layers.size() != shapes.size() || layers.size() != codes.size())
        return false;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] >= 0 && static_cast<size_t>(layers[i]) < lookups.size())
            lookups[static_cast<size_t>(layers[i])][shapes[i]] = std::move(codes[i]);
    return true;
}
