// The Chart Settings page of a dashboard ("Dashboard Settings"): the "Link
// Map" section, an ordered list of pairs of live dataframe column links
// kept in the dashboard's link map.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pages/settings/ChartSettingsPage.h"

class CLO_Dashboard;

namespace UILib {
class UIForm;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class ChartSettingsPPGData_Dash : public ChartSettingsPPGData_Base {
public:
    struct LinkPairData {
        UILib::UIForm* Form = nullptr;
        std::vector<std::string> Links{"", ""};
        std::vector<bool> PairFlags{false, false};
        std::vector<UILib::UIFormTextInput*> Inputs;
    };

    CLO_Dashboard* Dashboard = nullptr;
    bool* LinkMapOpen = nullptr;
    bool LinkSelActive = false;
    bool LinkMapChanged = false;
    UILib::UIForm* LinkList = nullptr;
    std::vector<std::unique_ptr<LinkPairData>> LinkPairs;
    int FocusedPair = -1;
    int OverPair = -1;
    // Bound to the add (0) and remove (1) buttons.
    std::array<bool, 2> PairButtons{false, false};

    // A new empty pair, focused: at the top when a pair is focused, else at the end.
    void AddLinkPair();
    // Removes the focused pair and focuses the one above (or the first);
    // the last pair removed leaves one empty pair.
    void RemoveLinkPair();
    // Writes every pair, in order, into the dashboard's link map.
    void SaveLinkMap();
    bool EnterLinkSelFocus();
    bool ExitLinkSelFocus(bool cancel, UILib::UIFormTextInput* input);

    static void SetLayerOver(UILib::UIForm* row, bool focused);
    static void ClearLayerOver(UILib::UIForm* row, bool focused);
    static void SetLayerFocused(UILib::UIForm* row);
    static void ClearLayerFocused(UILib::UIForm* row);
};

void h_InitChartSettingsPPG_Dash(PropertyPage& page);
// True when it saved the dashboard this frame.
bool h_EventsChartSettingsPPG_Dash(PropertyPage& page);
int h_UpdateChartSettingsPPG_Dash(PropertyPage& page, std::string message, std::vector<std::string> args);

} // namespace Blocks
