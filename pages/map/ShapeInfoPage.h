// The "Shape Layer Info" page: facts about one shape layer of a map chart
// (its source, projection, geometry counts, bounding box, features and the
// size of its map cache file), read-only, with a "Copy" button that puts the
// rows on the clipboard as aligned text. One page per sheet and layer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "interaction/layer/PropertyPage.h"

class CLO_Geo2D;

namespace Blocks {

class ShapeInfoPPGData {
public:
    std::string Title;
    std::vector<std::string> ProjNames = {"None", "Mercator", "Mercator HD", "Mercator HDX"};
    std::string SourceName, SourceFile, Projection, Geometries, Points, Triangles, Min, Max, Features,
        CurrentFeature, FeatureValueCount, FeatureValues, CachedSize;
    std::vector<std::pair<std::string, std::string>> Rows;
    bool CopyClicked = false;

    // From the map layout of the sheet's pane; no rows unless the layout
    // has loaded and the layer exists in its model and its geometry.
    void GetInfo(const std::string& sheetName, int layer);
    void GetInfoFrom(CLO_Geo2D& map, const std::string& sheetName, int layer);
    // The title line, then one line per row with its value at column 21.
    std::string InfoText() const;
    void CopyInfo() const;
};

// A cache file size as the page shows it: KB up to 999999 bytes, GB above
// 999999999, else MB.
std::string ShapeInfoSizeText(uint64_t bytes);

void OpenShapeInfoPPG(const std::string& sheetName, int layer, glm::vec2 at);
void InitShapeInfoPPG(PropertyPage& page);
void DrawShapeInfoPPG(PropertyPage& page, float, float);
int UpdateShapeInfoPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitShapeInfoPPG(PropertyPage& page);

} // namespace Blocks
