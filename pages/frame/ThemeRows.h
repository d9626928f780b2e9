// The application's current colour theme and the recent themes: the one way
// to change the current theme (with the page messages it sends), the
// per-frame recording of the last theme made current, and the form item that
// shows a theme as a row of six chips and can be clicked.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "ui/forms/UIFormItem.h"

namespace UILib {
class UIFormGrid;
}

namespace Blocks {

// A theme as a row: four primary chips, a wider gap, two secondary chips.
// Negative colours leave their place empty; white shows as an outline.
class ThemeSelectionUI : public UILib::UIFormItem {
public:
    std::vector<int> colors; // always 6 entries
    bool clicked = false;    // set by Draw in the frame of a press on the row
    bool selected = false;   // the row matching the theme being edited, drawn framed

    explicit ThemeSelectionUI(const std::vector<int>& colours);
    ThemeSelectionUI(std::initializer_list<int> colours);
    ThemeSelectionUI(const ThemeSelectionUI& other);
    ThemeSelectionUI& operator=(const ThemeSelectionUI& other);
    ~ThemeSelectionUI() override;

    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
};

// Makes the theme current: 4 primary colours (padded with -1 or cut), 2
// secondary colours when a secondary list is given, the smoothing when it
// lies in 0..1. When anything changed and the sender is not empty, sends
// "UpdateColorTheme" and "UpdateSelectedTheme" with the sender to the pages;
// the theme then waits to be recorded among the recent ones.
void SetCurrentTheme(std::vector<int> primary, std::vector<int> secondary, float smooth, const std::string& sender);

// Once a frame: on a mouse release records the waiting theme at the front of
// the recent list (at most 24, the oldest dropped; a theme already there
// keeps its place) and sends "UpdateRecentThemes".
void SyncRecentTheme();

// A message to every open page, at once.
void SendPageMessage(const std::string& message, const std::vector<std::string>& arguments);

// The Color Presets page's data, and the recent themes it shows.
struct ThemePresetsPPGData {
    std::vector<std::string> categories{"Basic", "Biz", "Pop", "Grad", "Data", "Geo", "Recent"};
    int category = 0;
    int loadedCategory = 0;
    bool rebuilding = false;
    std::vector<ThemeSelectionUI> presets;
    int selectedPreset = -1;
    UILib::UIFormGrid* grid = nullptr;

    // The rows of the selected tab.
    void SyncTheme();

    static std::vector<int> LastTheme;
    static std::vector<ThemeSelectionUI> RecentThemes;
    static int NbRecent;
};

// The preset rows of a tab by name; an unknown name gives the "Basic" rows.
const std::vector<std::vector<int>>& PresetThemeRows(const std::string& tab);

} // namespace Blocks
