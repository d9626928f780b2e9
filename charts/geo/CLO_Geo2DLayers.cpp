// Edits of a map's shape-layer list (records, models, attribute lookups and
// ".geo" caches moved together), the transforms of layers and saved camera
// views from one projection to another, the map's source cells, global range
// and sheet references, and the look-ups the map pages reach a map by.
#include "charts/geo/CLO_Geo2D.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "charts/base/ChartSeams.h"
#include "core/system/FileEngine.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <sstream>
#include <utility>

namespace {

// A failed move is reported, not returned, so the caller goes on with its remaining files.
void MoveCache(const std::string& from, const std::string& to)
{
    if (!FSMoveFile(from, to))
        Report::Error(PrintfText("Unable to rename file: %s to %s", from.c_str(), to.c_str()));
}

// Handles operations 1 to 3; an insert is done by the caller. The list must already have an entry
// for each layer, and the caller has ruled out moving the first layer up or the last one down, so
// the neighbour exists.
template <class T>
void MoveEntry(std::vector<T>& list, int index, int operation)
{
    if (operation == 1) {
        list.erase(list.begin() + index);
        return;
    }
    const int other = operation == 2 ? index - 1 : index + 1;
    std::swap(list[static_cast<size_t>(index)], list[static_cast<size_t>(other)]);
}

} // namespace

// ---- Layer keys ----

uint64_t CLO_Geo2D::ShapeLayerKey(int layer)
{
    // Zero stands for no layer.
    if (layer < 0)
        return 0;
    std::unique_lock<std::shared_mutex> lock(LayerLock);
    // Fills the gap up to the layer as well: with two keys present, asking for layer 4 appends
    // three. Keys come from a rising counter and move with their layers, so a key still names its
    // layer after the indices shift.
    while (LayerKeys.size() <= static_cast<size_t>(layer))
        LayerKeys.push_back(NextLayerKey++);
    return LayerKeys[static_cast<size_t>(layer)];
}

// The way back from a key to the layer's present index. A deleted layer's key has left the list,
// so it gives -1.
int CLO_Geo2D::ShapeLayerIndex(uint64_t key) const
{
    for (size_t i = 0; i < LayerKeys.size(); ++i)
        if (LayerKeys[i] == key)
            return static_cast<int>(i);
    return -1;
}

// ---- Shape layer list ----

bool CLO_Geo2D::ChangeShapeLayerList(int index, int operation)
{
    if (GeoData.empty())
        return false;
    std::vector<Geo2DShapeLayerData>& layers = GeoData.front().ShapeLayerData;
    const int n = static_cast<int>(layers.size());
    // Operation 0 inserts an empty layer before index, 1 deletes, 2 swaps with the layer before, 3
    // with the one after. The checks here and below come ahead of any change, so false leaves
    // everything as it was.
    if (index < 0 || index >= n || operation < 0 || operation > 3)
        return false;
    if ((operation == 2 && index == 0) || (operation == 3 && index == n - 1))
        return false;
    // There may be fewer models than records. The insert and MoveEntry below index both lists
    // alike, so they are brought to one length first.
    Models.resize(layers.size());
    auto cache = [&](int layer, const char* extension) {
        return std::filesystem::path(GeoSavePath(SheetName, layer)).replace_extension(extension).string();
    };

    if (operation == 0) {
        layers.insert(layers.begin() + index, Geo2DShapeLayerData());
        AppCore::Geo2DModel model;
        model.Visible = layers[static_cast<size_t>(index)].Visible;
        Models.insert(Models.begin() + index, std::move(model));
        {
            // Lookups and keys change under one lock, together with the dirty flag, so a holder of
            // the lock does not see one list shifted and the other not.
            std::unique_lock<std::shared_mutex> lock(LayerLock);
            AttrLookups.resize(static_cast<size_t>(n));
            AttrLookups.insert(AttrLookups.begin() + index, GeoAttrLookup());
            while (LayerKeys.size() < static_cast<size_t>(n))
                LayerKeys.push_back(NextLayerKey++);
            // The new layer gets a fresh key, while those behind it keep theirs and move up with
            // their entries.
            LayerKeys.insert(LayerKeys.begin() + index, NextLayerKey++);
            LookupDirty = true;
        }
        // Runs from the last file down so that each target is already free: with n = 3 and index =
        // 1, file 2 goes to 3, then 1 to 2. The other direction would move 1 onto 2 before 2 had
        // been moved away.
        for (int i = n - 1; i >= index; --i) {
            MoveCache(cache(i, ".geo"), cache(i + 1, ".geo"));
            // Each cache also stores its own layer index, which has to follow the new file name.
            UpdateGeoShapeI(i + 1);
        }
        return true;
    }

    // A load or levels still being made for a deleted layer are dropped.
    if (operation == 1)
        if (const uint64_t key = KnownLayerKey(index)) {
            // Done before the lists move, because afterwards the index would give the key of the
            // next layer.
            PendingLoads.erase(key);
            PendingLevels.erase(key);
        }
    MoveEntry(layers, index, operation);
    MoveEntry(Models, index, operation);
    {
        std::unique_lock<std::shared_mutex> lock(LayerLock);
        // n is still the count from before the edit. The lists are padded to that length so that
        // the entry being erased or swapped exists in them.
        AttrLookups.resize(static_cast<size_t>(n));
        while (LayerKeys.size() < static_cast<size_t>(n))
            LayerKeys.push_back(NextLayerKey++);
        MoveEntry(AttrLookups, index, operation);
        MoveEntry(LayerKeys, index, operation);
        LookupDirty = true;
    }
    if (operation == 1) {
        std::error_code ec;
        // The error code keeps a failed removal from throwing. Deleting first frees the slot for
        // the loop below, which runs upward: with n = 4 and index = 1, file 2 goes to 1, then 3 to
        // 2.
        std::filesystem::remove(cache(index, ".geo"), ec);
        for (int i = index + 1; i < n; ++i) {
            MoveCache(cache(i, ".geo"), cache(i - 1, ".geo"));
            UpdateGeoShapeI(i - 1);
        }
        return true;
    }
    const int other = operation == 2 ? index - 1 : index + 1;
    // Swapping two files takes a third name, "._geo", to hold the first one while the second takes
    // its place.
    MoveCache(cache(index, ".geo"), cache(index, "._geo"));
    MoveCache(cache(other, ".geo"), cache(index, ".geo"));
    MoveCache(cache(index, "._geo"), cache(other, ".geo"));
    UpdateGeoShapeI(index);
    UpdateGeoShapeI(other);
    return true;
}

// Writes the layer's index into the "ShapeI" record of the cache file now at that position. Where
// there is no such file, or it cannot be opened, nothing happens.
void CLO_Geo2D::UpdateGeoShapeI(int index)
{
    const std::string path = GeoSavePath(SheetName, index);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    // Opened for editing in place: the new value lands in the file's own bytes.
    ByteStream stream;
    if (!ByteStream::Validate(path) || !stream.Open(path))
        return;
    ByteStreamBuffer* record = stream.GetRecord("ShapeI");
    // The value is overwritten in place, so the record must already hold the same 32-bit type.
    if (!record || record->GetType() != dt_int32)
        return;
    const int32_t value = index;
    record->SetValue(&value);
}

// ---- Transforms between projections ----

namespace {

// Data coordinates of one projection to those of another, both projected or
// one of them plain degrees.
glm::dvec2 Reproject(const GeoProjection& from, const GeoProjection& to, glm::dvec2 point)
{
    // The source is plain degrees here, which the target projects directly.
    if (!from.Projects())
        return to.ProjectD(point.x, point.y);
    // Two projections meet in a common plane: the source's scale and offset are undone first, then
    // the target's are applied.
    const glm::dvec2 plane = from.ToPlane(point);
    if (!to.Projects())
        return {GeoProjection::InverseLon(plane.x), GeoProjection::InverseLat(plane.y)};
    // Mode 1 uses the plane as it is. Otherwise the point is scaled and shifted: K = 2 and OffX =
    // 10 turn x = 30 into 30 * 2 - 10 = 50.
    if (to.Mode == 1)
        return plane;
    return {plane.x * to.K - to.OffX, plane.y * to.K - to.OffY};
}

// The nearest single-precision value, as a double. Kept in memory on the
// way: GCC 12 at -O2 and above drops the round trip of both coordinates of
// a point when it vectorises them together, leaving them unrounded.
double SinglePrecision(double v)
{
    volatile float kept = static_cast<float>(v);
    return kept;
}

} // namespace

// Moves the layer's vertices in memory from one projection to the other, rebuilds the bounds and
// then writes the cache. Projections sharing a plane return early, with neither vertices nor file
// touched.
void CLO_Geo2D::TransformShapeLayer(int index, int fromMode, const std::vector<double>& fromData, int toMode,
                                    const std::vector<double>& toData)
{
    if (!ShapeLayer(index) || static_cast<size_t>(index) >= Models.size())
        return;
    const GeoProjection from = GeoProjection::FromRecord(fromMode, fromData);
    const GeoProjection to = GeoProjection::FromRecord(toMode, toData);
    if (from.SamePlane(to))
        return;
    AppCore::Geo2DModel& model = Models[static_cast<size_t>(index)];
    // Minimum above maximum marks an empty box, so the first vertex sets both ends. The old bounds
    // belong to the old projection and cannot be widened.
    model.Bounds[0] = model.Bounds[1] = FLT_MAX;
    model.Bounds[2] = model.Bounds[3] = -FLT_MAX;
    for (AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
        shape.Bounds[0] = shape.Bounds[1] = FLT_MAX;
        shape.Bounds[2] = shape.Bounds[3] = -FLT_MAX;
        for (glm::vec3& v : shape.Verts) {
            // Only x and y are projected; z keeps its value.
            const glm::dvec2 p = Reproject(from, to, {v.x, v.y});
            v.x = static_cast<float>(p.x);
            v.y = static_cast<float>(p.y);
            GeoWiden(shape.Bounds, v.x, v.y);
        }
        GeoWiden(model.Bounds, shape.Bounds);
    }
    UpdateGlobalMinMax(model.Bounds[0], 'x');
    UpdateGlobalMinMax(model.Bounds[1], 'y');
    UpdateGlobalMinMax(model.Bounds[2], 'x');
    UpdateGlobalMinMax(model.Bounds[3], 'y');
    // The layer's own keys go into the cache: the shared feature table may
    // hold another layer's.
    WriteLayerCache(index);
}

// Converts the saved views and returns whether the projection counts as changed; CamViewsChanged
// is set in the same cases.
bool CLO_Geo2D::TransformCamViews(int fromMode, const std::vector<double>& fromData, int toMode,
                                  const std::vector<double>& toData)
{
    const GeoProjection from = GeoProjection::FromRecord(fromMode, fromData);
    const GeoProjection to = GeoProjection::FromRecord(toMode, toData);
    if (from.Projects() && to.Projects() && from.SamePlane(to))
        return false;
    if (!from.Projects() && !to.Projects() && fromMode == toMode)
        return false;
    // With no views saved there is nothing to convert, but the change is still flagged.
    if (GeoData.empty() || GeoData.front().ViewRects.empty()) {
        CamViewsChanged = true;
        return true;
    }
    // Two different modes that both leave degrees unprojected skip this block: the numbers stay
    // and the change is still flagged.
    if (from.Projects() || to.Projects()) {
        // Views going to or from degrees are rounded to single precision, as
        // the layers are; between two projected planes they stay exact.
        const bool round = !from.Projects() || !to.Projects();
        for (std::vector<double>& view : GeoData.front().ViewRects) {
            if (view.size() < 4)
                continue;
            // The first four values are two corners, x and y at 0 and 1, then at 2 and 3. Shorter
            // views are skipped, and values past the fourth are left alone.
            for (size_t corner = 0; corner < 4; corner += 2) {
                glm::dvec2 p = Reproject(from, to, {view[corner], view[corner + 1]});
                if (round)
                    p = glm::dvec2(SinglePrecision(p.x), SinglePrecision(p.y));
                view[corner] = p.x;
                view[corner + 1] = p.y;
            }
        }
    }
    CamViewsChanged = true;
    return true;
}

// ---- Sources, global range and sheet references ----

void CLO_Geo2D::SyncSourceCoords()
{
    // Built afresh, so cells of links since changed or removed drop out.
    Sources.clear();
    if (GeoData.empty())
        return;
    auto add = [&](const std::string& link) {
        if (link.empty())
            return;
        // Each call replaces the CurrentParse member, so one link's ranges are used up before the
        // next is parsed.
        SetCurrentParse(link);
        // Kinds and ranges run in parallel; the loop ends with the shorter list, and entries of
        // kind 34 or below are passed over.
        for (size_t i = 0; i < CurrentParse.kinds.size() && i < CurrentParse.ranges.size(); ++i)
            if (CurrentParse.kinds[i] > 34)
                AddSourceCoord(CurrentParse.ranges[i]);
    };
    for (const Geo2DShapeLayerData& layer : GeoData.front().ShapeLayerData)
        for (const std::string* link : {&layer.Locations, &layer.ColorValues, &layer.TimeValues})
            add(*link);
    for (const Geo2DCoordLayerData& layer : GeoData.front().CoordLayerData)
        for (const std::string* link : {&layer.Lat, &layer.Lon, &layer.Radius, &layer.Color})
            add(*link);
}

// Resetting first lets the range shrink as well as grow, for instance after a layer was deleted.
void CLO_Geo2D::SyncGlobalMinMax()
{
    ResetGlobalMinMax();
    for (const AppCore::Geo2DModel& model : Models) {
        // A model without shapes has no extent, so its bounds are kept out of the range.
        if (model.Shapes.empty())
            continue;
        UpdateGlobalMinMax(model.Bounds[0], 'x');
        UpdateGlobalMinMax(model.Bounds[1], 'y');
        UpdateGlobalMinMax(model.Bounds[2], 'x');
        UpdateGlobalMinMax(model.Bounds[3], 'y');
    }
}

namespace {

// Runs apply on each sheet link of the first map record and tells whether any call reported a
// change. The |= does not short-circuit, so later links are still handled after the first change.
template <class Apply>
bool ApplyToLinks(std::vector<Geo2DData>& records, Apply apply)
{
    bool changed = false;
    if (records.empty())
        return false;
    for (Geo2DShapeLayerData& layer : records.front().ShapeLayerData)
        for (std::string* link : {&layer.Locations, &layer.ColorValues, &layer.TimeValues})
            changed |= apply(*link);
    for (Geo2DCoordLayerData& layer : records.front().CoordLayerData)
        for (std::string* link : {&layer.Lat, &layer.Lon, &layer.Radius, &layer.Color})
            changed |= apply(*link);
    return changed;
}

} // namespace

// Saves once after all the links are done, and not at all if none of them named the sheet.
void CLO_Geo2D::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    if (ApplyToLinks(GeoData, [&](std::string& link) { return ApplyRenameSheetRef(link, oldName, newName); }))
        SaveChart(true);
}

void CLO_Geo2D::DeleteSheetRefs(const std::string& name)
{
    if (ApplyToLinks(GeoData, [&](std::string& link) { return ApplyDeleteSheetRef(link, name); }))
        SaveChart(true);
}

// ---- Look-ups for the map pages ----

template <class T>
std::string CLO_Geo2D::FormatWithCommas(T value)
{
    std::ostringstream text;
    try {
        // The grouping comes from the user's environment: where it uses commas, 1234567 prints as
        // 1,234,567.
        text.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An environment naming a locale the system lacks: plain digits.
    }
    // fixed keeps large doubles out of exponent form and prints six decimals, so 0.5 becomes
    // 0.500000 where the decimal sign is a point.
    text << std::fixed << value;
    return text.str();
}

// The template's body is in this source file, so the types that other files call it with have to
// be instantiated here.
template std::string CLO_Geo2D::FormatWithCommas<unsigned long>(unsigned long);
template std::string CLO_Geo2D::FormatWithCommas<int>(int);
template std::string CLO_Geo2D::FormatWithCommas<double>(double);

namespace {

// Null when there is no sheet manager, no sheet of that name, or a sheet of another type, so both
// look-ups below need a single test.
Blocks::ChartSConfig* MapConfig(const std::string& sheetName)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    Blocks::ChartSConfig* config = sheets ? sheets->GetHSheetP(sheetName) : nullptr;
    return config && config->Type == "Geo2D" ? config : nullptr;
}

} // namespace

// The cast gives null when the sheet's layout object is not of this class, so callers test one
// pointer for all cases.
CLO_Geo2D* CLO_Geo2D::GetPtr(const std::string& sheetName)
{
    Blocks::ChartSConfig* config = MapConfig(sheetName);
    CLO_Base* layout = config ? ChartSheetLayout(config) : nullptr;
    return layout ? dynamic_cast<CLO_Geo2D*>(layout->GetSelf()) : nullptr;
}

// Order is min x, min y, max x, max y. The result is empty when the name leads to no map layout,
// so check the size before indexing.
std::vector<double> CLO_Geo2D::GetGeoBounds(const std::string& sheetName)
{
    Blocks::ChartSConfig* config = MapConfig(sheetName);
    const CLO_Base* layout = config ? ChartSheetLayout(config) : nullptr;
    if (!layout)
        return {};
    return {layout->GlobalMin[0], layout->GlobalMin[1], layout->GlobalMax[0], layout->GlobalMax[1]};
}
