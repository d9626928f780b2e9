// The small edits the map pages send: one message a change (a colour, a
// visibility switch, a sheet link, a fill mode), applied to the first map
// record, with the layers that changed marked for upload and the chart saved.
#include "charts/geo/CLO_Geo2D.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "sheets/tiles/SConfig.h"

#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// A whole decimal integer as the pages write it (leading blanks allowed);
// nothing for text that is not one or is out of range.
std::optional<int> MessageInt(const std::string& text)
{
    // from_chars skips no blanks and takes no plus sign, so both are stepped over by hand before
    // the digits are read: "  +12" reads as 12.
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return std::nullopt;
    if (text[at] == '+')
        ++at;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + at, end, value);
    // A number that does not fit an int comes back as an error rather than being clamped, so
    // 99999999999 gives nothing instead of a wrong layer or colour.
    if (error != std::errc() || stop == text.data() + at)
        return std::nullopt;
    return value;
}

// Blanks are stepped over as in MessageInt, but a leading plus is not, so " 0.5" reads as 0.5 and
// "+0.5" gives nothing.
std::optional<float> MessageFloat(const std::string& text)
{
    const size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return std::nullopt;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + at, end, value);
    if (error != std::errc() || stop == text.data() + at)
        return std::nullopt;
    return value;
}

// How many values (from string 5 on) each handled key reads.
int ValuesRead(const std::string& section, const std::string& key)
{
    // These counts are what makes the direct indexing in MiniUpdate valid: a branch that reads
    // message[7] must have 3 here. When a branch starts to read a further string, its count has to
    // grow with it. Keys that are not listed fall through to 0.
    if (section == "Shape") {
        if (key == "TimeSeriesAccum" || key == "LineMethod")
            return 0;
        if (key == "ColorChip" || key == "AuxData" || key == "FileDrop")
            return 3;
        if (key == "FeatureID" || key == "Visible" || key == "FillMode" || key == "ListChange")
            return 2;
    }
    if (section == "Coord") {
        if (key == "Visible" || key == "ListChange")
            return 2;
        if (key == "SrcData")
            return 3;
    }
    // Only the mode is required. The five box values after it are optional, and ChangeProjection
    // tests for them by the length of the message.
    if (section == "General" && key == "ProjMode")
        return 1;
    return 0;
}

// A projection value as the page writes it: decimal or exponent form, an
// optional minus, "inf" or "nan", consumed whole; nothing otherwise.
std::optional<double> ProjectionValue(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A blank at either end is enough to refuse the value, because from_chars neither skips the
    // one in front nor reads past the one behind.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

// Expects GeoData to hold a record already, which MiniUpdate sees to. The new mode and box are
// stored first, then the camera views, the shape layers and the coordinate layers are brought over
// in turn.
void CLO_Geo2D::ChangeProjection(int mode, const std::vector<std::string>& message)
{
    Geo2DData& map = GeoData.front();
    // The old mode and values are copied before they are overwritten, because the camera views and
    // the layers without a file are converted from the old projection to the new one and need both
    // ends.
    const int oldMode = map.ProjectionMode;
    const std::vector<double> oldData = map.ProjectionData;
    map.ProjectionMode = mode;
    // The page sends the five box values for the fitted mode only.
    if (message.size() >= 11) {
        // Strings 6 to 10 hold the box, hence the test for 11 strings. Values stored earlier
        // survive the resize, so an entry that does not read as a number keeps its previous value,
        // or 0 if there was none.
        map.ProjectionData.resize(5, 0.0);
        for (size_t i = 0; i < 5; ++i)
            if (const auto value = ProjectionValue(message[6 + i]))
                map.ProjectionData[i] = *value;
    }
    // When this returns false the layers are left alone, but the new mode and values stay in the
    // record and MiniUpdate still saves them.
    if (!TransformCamViews(oldMode, oldData, map.ProjectionMode, map.ProjectionData))
        return;
    ResetGlobalMinMax();
    for (size_t i = 0; i < map.ShapeLayerData.size(); ++i) {
        std::error_code ec;
        const std::string& path = map.ShapeLayerData[i].FilePath;
        // A layer whose file is still on disk, and which has a model, is loaded again from that
        // file. The others have their present points converted. The error_code overload keeps
        // exists from throwing; a path that cannot be queried counts as absent.
        if (!path.empty() && std::filesystem::exists(path, ec) && i < Models.size()) {
            Models[i].Visible = false;
            LoadLayerFile(static_cast<int>(i), true);
            LoadAuxData(static_cast<int>(i), false);
        } else {
            TransformShapeLayer(static_cast<int>(i), oldMode, oldData, map.ProjectionMode, map.ProjectionData);
        }
    }
    SetAllShapesDirty();
    SyncShapeAttributes();
    // Records and loaded sets can differ in number, so the loop stops at the shorter list.
    for (size_t j = 0; j < map.CoordLayerData.size() && j < CoordSets.size(); ++j) {
        CoordSets[j].Visible = false;
        LoadCoordData(static_cast<int>(j));
    }
    SetAllCoordsDirty();
    SyncCoordAttributes();
}

// Strings 3 and 4 name the section and key, and the values start at string 5. A message that is
// too short or holds a bad number returns early; the rest reach SaveChart at the end, even when
// the layer they name does not exist.
void CLO_Geo2D::MiniUpdate(const std::vector<std::string>& message)
{
    if (message.size() <= 4 || message[2] != "Mini")
        return;
    const std::string& section = message[3];
    const std::string key = message.size() > 4 ? message[4] : std::string();
    // front() on an empty list would be undefined, so the first message to a blank chart creates
    // the record it edits.
    if (GeoData.empty())
        GeoData.emplace_back();
    Geo2DData& map = GeoData.front();
    // ColorChip, for example, reads 3 values and so needs 8 strings, the last at index 7. The
    // branches below index the message without further checks and rely on this test.
    const size_t needed = 5 + static_cast<size_t>(ValuesRead(section, key));
    if (message.size() < needed) {
        LogManager::Global << "Map message " + section + " " + key + " ignored: it holds fewer values than it needs";
        return;
    }
    // Numbers are read before anything changes: a message with a value that
    // does not read as a number leaves the map as it was.
    auto number = [&](size_t at) { return MessageInt(message[at]); };
    // Used as "return refuse()", which leaves MiniUpdate itself and so skips the attribute sync,
    // the save and the DataChange notice.
    auto refuse = [&] {
        LogManager::Global << "Map message " + section + " " + key + " ignored: a value is not a number";
    };
    // Raised by edits to sheet links, layer lists and files. Changes of look, such as colour or
    // visibility, leave it false and send no notice.
    bool dataChange = false;

    if (section == "Shape") {
        // This count is taken before InitShapeLayerList runs, so it serves only the branches that
        // do not call it. Those that do compare the layer with the current size instead.
        const int layers = static_cast<int>(map.ShapeLayerData.size());
        auto exists = [&](int layer) { return layer >= 0 && layer < layers; };
        if (key == "TimeSeriesAccum") {
            for (int i = 0; i < layers; ++i)
                LoadAuxData(i, true);
            SetAllShapesDirty();
        } else if (key == "ColorChip") {
            const auto layer = number(5), colour = number(6);
            const auto alpha = MessageFloat(message[7]);
            if (!layer || !colour || !alpha)
                return refuse();
            // No layer is marked for upload here; the colour and alpha go out through the
            // SyncShapeAttributes call that closes the section.
            if (exists(*layer)) {
                map.ShapeLayerData[static_cast<size_t>(*layer)].ShapeColor = *colour;
                map.ShapeLayerData[static_cast<size_t>(*layer)].ShapeAlpha = *alpha;
            }
        } else if (key == "FeatureID") {
            const auto layer = number(5), attribute = number(6);
            if (!layer || !attribute)
                return refuse();
            // The layer number is passed on unchecked, and the reload and upload mark depend on
            // ChangeFeatureID returning true.
            if (ChangeFeatureID(*layer, *attribute)) {
                LoadAuxData(*layer, false);
                SetShapeDirty(*layer);
            }
        } else if (key == "Visible") {
            const auto layer = number(5), flag = number(6);
            if (!layer || !flag)
                return refuse();
            InitShapeLayerList();
            if (*layer >= 0 && static_cast<size_t>(*layer) < map.ShapeLayerData.size()) {
                map.ShapeLayerData[static_cast<size_t>(*layer)].Visible = *flag != 0;
                // The record is the saved state and the model the loaded one. A layer may have a
                // record without a model, so the flag is written to each under its own test.
                if (static_cast<size_t>(*layer) < Models.size())
                    Models[static_cast<size_t>(*layer)].Visible = *flag != 0;
                SetShapeDirty(*layer);
            }
        } else if (key == "AuxData") {
            // String 5 is the name of the link here, not a number, so the layer is string 6 and
            // the link text string 7: "Locations", "2", "A1:A9" sets Locations of layer 2 to
            // "A1:A9".
            const auto layer = number(6);
            if (!layer)
                return refuse();
            InitShapeLayerList();
            if (*layer >= 0 && static_cast<size_t>(*layer) < map.ShapeLayerData.size()) {
                Geo2DShapeLayerData& record = map.ShapeLayerData[static_cast<size_t>(*layer)];
                if (message[5] == "Locations")
                    record.Locations = message[7];
                else if (message[5] == "ColorValues")
                    record.ColorValues = message[7];
                else if (message[5] == "TimeValues")
                    record.TimeValues = message[7];
                LoadAuxData(*layer, true);
                SetShapeDirty(*layer);
                dataChange = true;
            }
            SyncSourceCoords();
        } else if (key == "FillMode") {
            const auto layer = number(5), mode = number(6);
            if (!layer || !mode)
                return refuse();
            InitShapeLayerList();
            if (*layer >= 0 && static_cast<size_t>(*layer) < map.ShapeLayerData.size()) {
                // The mode is stored before the file is loaded again, and the aux data follows the
                // file.
                map.ShapeLayerData[static_cast<size_t>(*layer)].FillMode = *mode;
                LoadLayerFile(*layer, true);
                LoadAuxData(*layer, false);
                SetShapeDirty(*layer);
            }
        } else if (key == "LineMethod") {
            SetAllShapesDirty();
        } else if (key == "ListChange") {
            const auto operation = number(5), layer = number(6);
            if (!operation || !layer)
                return refuse();
            InitShapeLayerList();
            // Shapes and the global range are refreshed only if the list really changed, while the
            // notice below is sent either way.
            if (ChangeShapeLayerList(*layer, *operation)) {
                SyncGlobalMinMax();
                SetAllShapesDirty();
            }
            dataChange = true;
        } else if (key == "FileDrop") {
            const auto insert = number(5), layer = number(6);
            if (!insert || !layer)
                return refuse();
            InitShapeLayerList();
            // The list operation comes first, so the range test that follows sees the list as it
            // is after it, and the path lands in the record now at that index.
            if (*insert != 0)
                ChangeShapeLayerList(*layer, 0);
            if (*layer >= 0 && static_cast<size_t>(*layer) < map.ShapeLayerData.size()) {
                map.ShapeLayerData[static_cast<size_t>(*layer)].FilePath = message[7];
                LoadLayerFile(*layer, false);
                LoadAuxData(*layer, false);
                SyncGlobalMinMax();
                SetAllShapesDirty();
            }
            dataChange = true;
        }
        SyncShapeAttributes();
    } else if (section == "Coord") {
        if (key == "Visible") {
            const auto layer = number(5), flag = number(6);
            if (!layer || !flag)
                return refuse();
            InitCoordLayerList();
            if (*layer >= 0 && static_cast<size_t>(*layer) < map.CoordLayerData.size()) {
                map.CoordLayerData[static_cast<size_t>(*layer)].Visible = *flag != 0;
                if (static_cast<size_t>(*layer) < CoordSets.size())
                    CoordSets[static_cast<size_t>(*layer)].Visible = *flag != 0;
                SetCoordDirty(*layer);
            }
        } else if (key == "ListChange") {
            const auto operation = number(5), layer = number(6);
            if (!operation || !layer)
                return refuse();
            InitCoordLayerList();
            if (ChangeCoordLayerList(*layer, *operation))
                SetAllCoordsDirty();
            dataChange = true;
        } else if (key == "SrcData") {
            const auto layer = number(6);
            if (!layer)
                return refuse();
            InitCoordLayerList();
            if (*layer >= 0 && static_cast<size_t>(*layer) < map.CoordLayerData.size()) {
                Geo2DCoordLayerData& record = map.CoordLayerData[static_cast<size_t>(*layer)];
                const std::string& field = message[5];
                // An unknown field name gives no link and changes no text, yet the layer is still
                // loaded again. The pointer aims into the record, so it must be used before
                // anything alters the layer list.
                std::string* link = field == "Name"        ? &record.Name
                                    : field == "Longitude" ? &record.Lon
                                    : field == "Latitude"  ? &record.Lat
                                    : field == "Radius"    ? &record.Radius
                                    : field == "Color"     ? &record.Color
                                                           : nullptr;
                if (link)
                    *link = message[7];
                LoadCoordData(*layer);
                SetCoordDirty(*layer);
                dataChange = true;
            }
            SyncSourceCoords();
        }
        SyncCoordAttributes();
    } else if (section == "General" && key == "ProjMode") {
        const auto mode = number(5);
        if (!mode)
            return refuse();
        ChangeProjection(*mode, message);
    }
    SaveChart(false);
    // Sent after the save. PMPTR may be null, in which case the edit is saved without a notice,
    // and SheetName stands in when there is no Config to give a name.
    if (dataChange && AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", "DataChange", {"CLO_Geo2D", Config ? Config->Name : SheetName});
}
