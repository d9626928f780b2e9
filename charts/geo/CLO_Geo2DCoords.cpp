// A map's coordinate layers: points placed by latitude and longitude from
// sheet links, sized and coloured by two more links, and the list edits of
// the coordinate layers.
#include "charts/geo/CLO_Geo2D.h"

#include "core/system/LogManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

std::vector<glm::vec4> CLO_Geo2D::BuildCoordPoints(const GeoProjection& projection, const std::vector<double>& lat,
                                                   const std::vector<double>& lon, std::vector<double> radius,
                                                   std::vector<double> colour, bool& uniform)
{
    return GeoCoordPoints(projection, lat, lon, std::move(radius), std::move(colour), uniform);
}

// Reads the layer's four links, turns them into points and stores these in the CoordSets entry
// with the same index as the record. An index outside the list does nothing.
void CLO_Geo2D::LoadCoordData(int layer)
{
    if (GeoData.empty() || layer < 0 || static_cast<size_t>(layer) >= GeoData.front().CoordLayerData.size())
        return;
    Geo2DCoordLayerData& record = GeoData.front().CoordLayerData[static_cast<size_t>(layer)];
    // Grows the list but does not shrink it, so sets already loaded for other layers stay in
    // place.
    if (CoordSets.size() < GeoData.front().CoordLayerData.size())
        CoordSets.resize(GeoData.front().CoordLayerData.size());
    LogManager::Global << std::string("*** Loading Coord Data ***");
    LogManager::Global += "  Coord Data: Lat:     " + record.Lat + "\n";
    LogManager::Global += "  Coord Data: Lon:     " + record.Lon + "\n";
    LogManager::Global += "  Coord Data: Radius:  " + record.Radius + "\n";
    LogManager::Global += "  Coord Data: Color:   " + record.Color + "\n";
    LogManager::Global += std::string("  Coord Data: Visible: ") + (record.Visible ? "true" : "false") + "\n";
    // An empty link or one of another type yields an empty list, so an unset radius or colour
    // reaches BuildCoordPoints as no values at all.
    auto read = [&](const std::string& link) {
        double low = 0.0, high = 0.0;
        if (link.empty() || GetType(link) != 2)
            return std::vector<double>();
        return GetSheetLinkDoubleValues(link, low, high);
    };
    const std::vector<double> lat = read(record.Lat), lon = read(record.Lon);
    const std::vector<double> radius = read(record.Radius), colour = read(record.Color);
    bool uniform = true;
    std::vector<glm::vec4> points = BuildCoordPoints(Projection(), lat, lon, radius, colour, uniform);
    // Without points the function leaves before touching the mode or the set, so earlier points
    // and the earlier visibility remain.
    if (points.empty())
        return;
    int& mode = record.Attributes.Mode;
    // Modes come in pairs, 0/1 and 2/3, and the odd one of each means uniform. The pair is kept
    // and the half follows the data: mode 0 with uniform points becomes 1, mode 3 with varying
    // points becomes 2. SyncCoordAttributes reads the mode, so it has to run after this for the
    // change to show.
    mode = mode <= 1 ? (uniform ? 1 : 0) : (uniform ? 3 : 2);
    AppCore::Geo2DCoordSet& set = CoordSets[static_cast<size_t>(layer)];
    set.Points = std::move(points);
    set.Visible = record.Visible;
}

// Operation 0 inserts before index, 1 deletes, 2 swaps with the layer before and 3 with the one
// after. False means that the layers were not changed. The index must name an existing layer, even
// for an insert.
bool CLO_Geo2D::ChangeCoordLayerList(int index, int operation)
{
    if (GeoData.empty())
        return false;
    std::vector<Geo2DCoordLayerData>& layers = GeoData.front().CoordLayerData;
    if (index < 0 || static_cast<size_t>(index) >= layers.size())
        return false;
    // Layers not loaded yet may have no set. Padding first makes the inserts, erases and swaps
    // below valid at the same index in both lists.
    CoordSets.resize(layers.size());
    const size_t i = static_cast<size_t>(index);
    switch (operation) {
    case 0: {
        layers.insert(layers.begin() + index, Geo2DCoordLayerData());
        AppCore::Geo2DCoordSet set;
        set.Visible = layers[i].Visible;
        CoordSets.insert(CoordSets.begin() + index, std::move(set));
        return true;
    }
    case 1:
        layers.erase(layers.begin() + index);
        CoordSets.erase(CoordSets.begin() + index);
        return true;
    case 2:
        if (i == 0)
            return false;
        std::swap(layers[i], layers[i - 1]);
        std::swap(CoordSets[i], CoordSets[i - 1]);
        return true;
    case 3:
        if (i + 1 >= layers.size())
            return false;
        std::swap(layers[i], layers[i + 1]);
        std::swap(CoordSets[i], CoordSets[i + 1]);
        return true;
    default:
        return false;
    }
}
