// The map section of the "Chart Settings" page, "2D Geo Analysis": per shape
// layer its fill mode, line size and an "Info" page; shape animation and
// anti-aliasing; the line method of every map; per point layer its marker,
// colours and sizes; and the map's saved camera views, typed as degrees or
// dragged on the map. Edits go straight into the map layout's records.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/ColorWidgets.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageWidgets.h"
#include "pages/frame/SectionList.h"

class CLO_Geo2D;

namespace UILib {
class UIForm;
class UIFormCollapserButton;
class UIFormTextInput;
class UIFormTextMapInput;
struct UIComboBox;
} // namespace UILib

namespace Blocks {

class ChartSettingsPPGData_Geo2D : public ChartSettingsPPGData_Base {
public:
    struct CoordOptionData {
        int Mode = 0;
        bool CustomMarker = false;
        bool LastCustomMarker = false;
        std::string MarkerPath;
        UILib::UIFormTextMapInput* MarkerInput = nullptr;
        bool SelectClicked = false;
        bool LastMarkerFocus = false;
        ColorTemplateUI Theme;
        LabeledColorChip ColorChip;
        LabeledColorChip RingColorChip;
        LabeledSliderSet Sliders;
        // Slot 0 the bubble modes' colour, slot 1 the marker modes'.
        int SavedColor[2] = {0x287BE9, 0xFFFFFF};
        float SavedAlpha[2] = {0.8f, 1.0f};
        std::pair<int, int> MarkerRows{0, 0}, ThemeRows{0, 0}, ColorRows{0, 0}, RingColorRows{0, 0},
            RingSizeRows{0, 0};
    };
    struct CamViewData {
        std::vector<std::string> Inputs = std::vector<std::string>(2);
        std::vector<UILib::UIFormTextMapInput*> InputItems;
    };

    explicit ChartSettingsPPGData_Geo2D(CLO_Geo2D* map);
    // Writes pending camera views and ends the map's view editing.
    ~ChartSettingsPPGData_Geo2D() override;

    CLO_Geo2D* Map = nullptr;
    std::string SheetName;
    bool* ShapeOpen = nullptr;
    bool LastTimeSeriesAccum = false;
    bool LastAntiAliasing = false;
    bool UseLinePrimitives = false;
    std::vector<std::string> FillModes = {"Default from File", "Filled", "Outline"};
    std::vector<std::string> FileFillModes = {"Default from File"};
    std::vector<UILib::UIComboBox*> FillModeCombos;
    std::deque<bool> InfoClicked;
    LabeledSliderSet LineSizeSliders;
    bool* CoordOpen = nullptr;
    UILib::UIFormCollapserButton* CoordHeader = nullptr;
    UILib::UIFormCollapserButton* CoordCollapser = nullptr;
    bool SyncSliders = false;
    std::vector<std::unique_ptr<CoordOptionData>> CoordOptions;
    std::vector<int> PresetSecondary = {-1, -1};
    bool* CamOpen = nullptr;
    SectionListUI<CamViewData> CamViews;
    int CamEditState = 0;

    // Shows the rows that apply to the point layer's mode.
    void SyncBubbleMode(UILib::UIForm& form, int layer);

    void InitCamView(UILib::UIForm& form, CamViewData& view);
    // Text (two corners in degrees) to the stored rectangle; empty when the
    // text is not four numbers.
    std::vector<double> ToViewRect(const std::string& text) const;
    static std::string FromViewRect(CLO_Geo2D* map, std::vector<double> rect);
    void SyncGeoCamView();
    void UpdateGeoCamView();
    bool EnterCamViewFocus();
    bool ExitCamViewFocus(bool);
    bool ValidateCamViewKey(unsigned int& key);
};

// The cores of the two conversions, on a map record (null: no map).
std::vector<double> GeoViewRectFromText(const std::string& text, const Geo2DData* map);
std::string GeoViewRectText(const Geo2DData* map, std::vector<double> rect);

// Sets the line method of every map and remembers it in the user settings.
void SetGeo2DLinePrimitives(bool on);

void h_InitChartSettingsPPG_Geo2D(PropertyPage& page);
bool h_EventsChartSettingsPPG_Geo2D(PropertyPage& page);
int h_UpdateChartSettingsPPG_Geo2D(PropertyPage& page, std::string message, std::vector<std::string> args);

} // namespace Blocks
