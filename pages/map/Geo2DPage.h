// The "Edit Geo 2D" page: the editor of a map chart sheet. It edits the
// map's projection (with the bounds of "Mercator HDX"), its shape layers (a
// shapefile or GeoJSON file each, coloured and animated from sheet links) and
// its point layers (name, longitude, latitude, radius and colour links).
// Every edit reaches the map at once as one "Mini" change message to the map
// layout of the pane showing the chart; with no such pane the page writes the
// chart file itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageWidgets.h"
#include "pages/frame/SectionList.h"

namespace UILib {
class UIForm;
class UIFormItem;
class UIFormButton;
class UIFormTextButton;
class UIFormTextInput;
class UIFormSelImageButton;
class UIFormComboBox;
} // namespace UILib

namespace Blocks {

// The map's projection run backwards: projected map units to degrees.
// Without Custom it is the plain Mercator plane of the map layout (the world
// 100000 units wide, latitude 0 at y 25000).
struct MercatorMap {
    bool Custom = false;
    double Scale = 1.0;
    double OffsetX = 0.0;
    double OffsetY = 0.0;
    double InvScale = 1.0;
    double EquatorY = 25000.0;
    double InvLonScale = 0.0036;
    double InvWidth = 0.00001;

    // The "Mercator HDX" scale of a record's projection numbers (longitude
    // bounds, latitude bounds, exponent; 9 when absent); "Mercator HD"'s
    // fixed scale when there are fewer than four numbers or no extent.
    void SetCustom(const std::vector<double>& data);
    // Both results rounded to single precision; no clamping.
    void InvertMercator(double x, double y, double& lon, double& lat) const;
};

// A change message of a map page: {sender, sheet, "Mini", body...}. The body
// is the category ("General", "Shape", "Coord"), the key and its values.
std::vector<std::string> Geo2DMiniMessage(const std::string& sender, const std::string& sheet,
                                          const std::vector<std::string>& body);

// Sets an eye toggle's look from its selected (hidden) state: hidden dims the
// eye under a white veil of alpha 0.7. True when the layer is shown.
bool SetVisibleButtonImageAppearance(UILib::UIFormSelImageButton& button);

class Geo2DPPGData {
public:
    struct ShapeLayer {
        std::vector<std::string> Inputs = std::vector<std::string>(4);
        std::vector<bool> Editing = std::vector<bool>(4, false);
        std::vector<UILib::UIFormTextInput*> InputItems;
        std::string FilePath;
        bool BrowseClicked = false;
        UILib::UIFormTextButton* BrowseButton = nullptr;
        UILib::UIFormButton* ColorChip = nullptr;
        int Color = 0xD4D4D4;
        float Alpha = 1.0f;
        bool ColorClicked = false;
        UILib::UIFormComboBox* FeatureCombo = nullptr;
        bool FeatureFocus = false;
        int FeatureID = -1;
        std::vector<std::string> FeatureOptions = {"<Load file to populate>"};
        bool Visible = true;
        bool VisibleClicked = false;
        UILib::UIFormSelImageButton* VisibleButton = nullptr;

        // The file input shows the file's name, or "(MISSING) " and the
        // name in red when no file is there.
        void SyncFilePathInput();
        // While the file input is edited it shows the whole path.
        bool FilePathEnterFocus();
        // The chip shows Color at Alpha; true when either changed.
        bool SyncColorChip();
        // A click opens the colour page for the layer (false); else as SyncColorChip.
        bool CheckEventsColorChip(PropertyPage& page, int layerIndex);
    };
    struct CoordLayer {
        std::vector<std::string> Inputs = std::vector<std::string>(5);
        std::vector<bool> Editing = std::vector<bool>(5, false);
        std::vector<UILib::UIFormTextInput*> InputItems;
        bool Visible = true;
        bool VisibleClicked = false;
        UILib::UIFormSelImageButton* VisibleButton = nullptr;
    };

    explicit Geo2DPPGData(const std::string& sheetName);
    Geo2DPPGData(const Geo2DPPGData&) = delete;
    Geo2DPPGData& operator=(const Geo2DPPGData&) = delete;

    std::string SheetName;
    uint64_t ComboCounter = 0;
    std::string ChartPath;
    ChartBase Base;
    std::vector<Geo2DData> Data;
    Geo2DFormat Format;
    std::string LastFolder;
    std::vector<std::string> ProjOptions = {"None", "Mercator", "Mercator HD", "Mercator HDX"};
    UILib::UIFormComboBox* ProjCombo = nullptr;
    int ProjMode = 0;
    bool ApplyClicked = false;
    bool ResetClicked = false;
    bool CopyViewClicked = false;
    std::vector<std::string> ProjTexts;
    std::vector<std::string> ProjDefaults;
    std::vector<LabeledTextInput> ProjInputs;
    std::vector<UILib::UIFormItem*> ProjItems;
    SectionListUI<ShapeLayer> ShapeLayers;
    SectionListUI<CoordLayer> CoordLayers;
    // Hands a whole change message to the map layout of the chart's pane
    // (made first when makePane); false when there is no map layout.
    std::function<bool(const std::vector<std::string>& message, bool makePane)> SendToMap;
    // Where the map's current bounds come from for "Copy Camera View"
    // (x0, y0, x1, y1 in projected units; empty when no pane shows the map).
    std::function<std::vector<double>()> MapBounds;

    void AddShapeLayer(UILib::UIForm& form, ShapeLayer& layer);
    void AddCoordLayer(UILib::UIForm& form, CoordLayer& layer);
    // The file goes into the focused shape layer when it has none, else into
    // a new layer above it; the map layout is told (and made when needed).
    void DragInShapeFile(std::string path);
    // Writes the page's layers into the map record.
    void CopyPPGInputToChartData();
    // The map record (the first of Data, made when missing).
    Geo2DData& Map();
    // One change of the map: to the map layout when a pane shows the chart,
    // else the page's layers go into the chart file. With no pane "General"
    // "ProjMode" also stores the five projection numbers.
    void Deliver(const std::vector<std::string>& body);
    // The five custom-projection texts of "Copy Camera View"; false when no
    // camera view or map bounds can be had.
    bool CopyCameraView();
};

void OpenGeo2DPPG(std::string sheetName);
void InitGeo2DPPG(PropertyPage& page);
// Draws the form, then Geo2DPPGEvents.
void DrawGeo2DPPG(PropertyPage& page, float, float);
// At most one edit of this frame becomes a change of the map.
void Geo2DPPGEvents(PropertyPage& page);
int UpdateGeo2DPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitGeo2DPPG(PropertyPage& page);
// The form of a map page laid out under its title bar and drawn, with focus
// type 7 claimed under focusName while an item of it holds the focus.
void DrawMapPageForm(PropertyPage& page, const std::string& focusName);
// An "Edit Geo 2D" page exists.
bool Geo2DPageIsOpen();

} // namespace Blocks
