// A map's layer values and drawing attributes: the per-feature rows of a
// shape layer from its sheet links, the attributes the renderer draws each
// layer with, and the marker images of the coordinate layers packed into
// sprite sheets.
#include "charts/geo/CLO_Geo2D.h"

#include "app/c_LayoutManager.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "core/system/LogManager.h"
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <numeric>

namespace {

// Null as long as PMPTR is unset, so each caller tests the result before it sends the renderer
// anything.
AppCore::VUI_PipelineBase* MapRenderer()
{
    return AppCore::PMPTR ? AppCore::PMPTR->layoutManager.GetVUIPipeline() : nullptr;
}

} // namespace

std::vector<std::vector<float>> CLO_Geo2D::BuildAuxRows(const GeoFeatureTable& features, size_t n,
                                                         const std::vector<std::string>& keys,
                                                         const std::vector<double>& values,
                                                         const std::vector<double>& times, bool accumulate)
{
    return GeoRegionValues(features, n, keys, values, times, accumulate);
}

// Refills the layer's AuxData from its three links. A layer without a record or a model is left
// alone and still counts as success, so the result is true on every path.
bool CLO_Geo2D::LoadAuxData(int layer, bool rebuildFeatures)
{
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record || static_cast<size_t>(layer) >= Models.size())
        return true;
    // The layer's own keys number its features; the shared table may hold
    // another layer's.
    GeoFeatureTable table;
    const GeoFeatureTable* features = &Features;
    if (!record->AttrLookup.empty() || rebuildFeatures) {
        // The position in AttrLookup is the feature's row number, so an empty key is skipped
        // without closing the gap: {"A", "", "C"} gives A row 0 and C row 2.
        for (size_t k = 0; k < record->AttrLookup.size(); ++k)
            if (!record->AttrLookup[k].empty())
                table.Set(record->AttrLookup[k], static_cast<int>(k));
        features = &table;
    }
    // Empty keys count here too, which keeps the rows in step with the numbers set above: the
    // three-key example needs n = 3, though the table holds two names.
    const size_t n = record->AttrLookup.empty() ? Features.FeatureIDMap.size() : record->AttrLookup.size();
    // A link that is empty or of another type is not read. Its list stays empty and is passed on
    // that way.
    auto linked = [](const std::string& text) { return !text.empty() && GetType(text) == 2; };
    std::vector<std::string> keys;
    std::vector<double> values, times;
    // The reads below require these two as outputs; nothing here uses them afterwards.
    double low = 0.0, high = 0.0;
    if (linked(record->Locations))
        keys = GetSheetLinkStrings(record->Locations, -1);
    if (linked(record->ColorValues))
        values = GetSheetLinkDoubleValues(record->ColorValues, low, high);
    if (linked(record->TimeValues))
        times = GetSheetLinkDoubleValues(record->TimeValues, low, high);
    // Accumulation over time is a setting of the whole map, taken from its first record, not of
    // the single layer.
    const bool accumulate = !GeoData.empty() && GeoData.front().ShapeAttributes.TimeSeriesAccum;
    Models[static_cast<size_t>(layer)].AuxData = BuildAuxRows(*features, n, keys, values, times, accumulate);
    return true;
}

void CLO_Geo2D::SyncShapeAttributes()
{
    if (GeoData.empty()) {
        ShapeAttrs.clear();
        return;
    }
    const Geo2DData& map = GeoData.front();
    // resize keeps the entries already there, so any field the loop does not assign holds its
    // earlier value. SyncCoordAttributes differs: it starts each entry from defaults.
    ShapeAttrs.resize(map.ShapeLayerData.size());
    for (size_t i = 0; i < ShapeAttrs.size(); ++i) {
        const Geo2DShapeLayerData& layer = map.ShapeLayerData[i];
        ShapeAttrs[i].ShapeColor = layer.ShapeColor;
        ShapeAttrs[i].ShapeAlpha = layer.ShapeAlpha;
        ShapeAttrs[i].AntiAliasing = map.ShapeAttributes.AntiAliasing;
        ShapeAttrs[i].LineSize = layer.LineSize;
    }
}

// Works in three passes: copy the attributes and collect the distinct marker images, repack the
// sprite sheets if that list changed, then look up where each layer's sprite landed. The last pass
// needs the packer's result, so the order matters.
void CLO_Geo2D::SyncCoordAttributes()
{
    if (GeoData.empty()) {
        CoordAttrs.clear();
        return;
    }
    const std::vector<Geo2DCoordLayerData>& layers = GeoData.front().CoordLayerData;
    // Starting from defaults drops the sheet, rectangle and anchor of an earlier sync, so a layer
    // that no longer finds its sprite does not keep an old position.
    CoordAttrs.assign(layers.size(), AppCore::Geo2DCoordAttributes());
    std::vector<std::string> images;
    for (size_t i = 0; i < layers.size(); ++i) {
        const Geo2DChartCoordAttributes& from = layers[i].Attributes;
        AppCore::Geo2DCoordAttributes& to = CoordAttrs[i];
        to.Radius = from.Radius;
        to.Alpha = from.Alpha;
        to.SpriteColor = from.SpriteColor;
        to.BubbleRingColor = from.BubbleRingColor;
        to.BubbleRingSize = from.BubbleRingSize;
        to.BubbleColorPalette = from.BubbleColorPalette;
        if (from.Mode <= 0) {
            to.DrawMode = 0;
        } else if (from.Mode == 1) {
            // Mode 1 has one colour. With a ring wider than 0.01 it is drawn in draw mode 0 like
            // the bubbles, and the palette copied above is replaced by four copies of SpriteColor;
            // with a thinner ring it uses draw mode 1 with no sprite path.
            to.DrawMode = from.BubbleRingSize > 0.01f ? 0 : 1;
            if (to.DrawMode == 0)
                to.BubbleColorPalette.assign(4, from.SpriteColor);
        } else {
            to.DrawMode = 1;
            to.SpritePath = from.SpritePath;
            // One spelling for both separators, so "pins\a.png" and "pins/a.png" are packed once,
            // and the same text serves for the FindSprite look-up below.
            std::replace(to.SpritePath.begin(), to.SpritePath.end(), '\\', '/');
            if (!to.SpritePath.empty() && std::find(images.begin(), images.end(), to.SpritePath) == images.end())
                images.push_back(to.SpritePath);
        }
    }

    // Packing and reloading the markers are skipped while the packer holds an equivalent list, so
    // a change of radius or colour alone does not cause them.
    if (!MarkerPacker.Equivalent(images)) {
        AppCore::VUI_PipelineBase* renderer = MapRenderer();
        std::filesystem::path assets;
        Blocks::SheetManager* sheets = Blocks::SMGR();
        if (images.empty()) {
            MarkerPacker.Reset();
            if (renderer)
                renderer->Geo2DReloadMarkers(MapID, {});
        } else if (sheets && sheets->GetAssetFolder(SheetName, assets)) {
            // A packing error ends up in the log and goes no further, so the attributes already
            // copied still reach the caller.
            try {
                MarkerPacker.PackImages(images, assets.string(), "markers", {});
                if (renderer)
                    renderer->Geo2DReloadMarkers(MapID, MarkerPacker.GetSpriteSheets());
            } catch (const std::exception& e) {
                LogManager::Global << std::string("Could not pack the map's markers: ") + e.what();
            }
        }
    }

    if (MarkerPacker.imgData.empty())
        return;
    const int32_t sheetCount = static_cast<int32_t>(MarkerPacker.sheets.size());
    for (AppCore::Geo2DCoordAttributes& to : CoordAttrs) {
        if (to.DrawMode != 1 || to.SpritePath.empty())
            continue;
        // A layer whose sprite is not found, or whose sheet or sizes are unusable, keeps the
        // default sheet, rectangle and anchor.
        const int32_t found = MarkerPacker.FindSprite(to.SpritePath);
        if (found < 0 || static_cast<size_t>(found) >= MarkerPacker.imgData.size())
            continue;
        const Blocks::ThumbnailPacker::ThumbData& sprite = MarkerPacker.imgData[static_cast<size_t>(found)];
        if (sprite.sheet < 0 || sprite.sheet >= sheetCount)
            continue;
        const Blocks::ThumbnailPacker::SheetData& sheet = MarkerPacker.sheets[static_cast<size_t>(sprite.sheet)];
        if (sheet.width <= 0 || sheet.height <= 0 || sprite.width <= 0 || sprite.height <= 0)
            continue;
        const float w = float(sheet.width), h = float(sheet.height);
        to.SpriteSheet = sprite.sheet;
        // Fractions of the sheet as left, top, width, height: a 64 x 32 sprite at (128, 0) on a
        // 512 x 256 sheet gives {0.25, 0, 0.125, 0.125}.
        to.SpriteRect = {float(sprite.x) / w, float(sprite.y) / h, float(sprite.width) / w, float(sprite.height) / h};
        // The anchor is the distance from the marked centre to the sprite's middle, as a share of
        // the sprite's size: width 64 with centerX 16 gives (32 - 16) / 64 = 0.25. A negative
        // centre leaves the default anchor.
        if (sprite.centerX >= 0 && sprite.centerY >= 0)
            to.SpriteAnchor = {float(sprite.width / 2 - sprite.centerX) / float(sprite.width),
                               float(sprite.height / 2 - sprite.centerY) / float(sprite.height)};
    }
}
