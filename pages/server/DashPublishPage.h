// The "Publish Dashboard" page: one dashboard sheet published to a group of
// the data server, under a new name or over a dashboard of the group after a
// confirmation. It opens once the server listed its groups ("GDL") and
// offers the group and name of the sheet's last publish again.
#pragma once

#include "pages/server/DashGroupList.h"

#include <string>
#include <vector>

namespace UILib {
class UIFormText;
class UIFormTextInput;
}

namespace Blocks {

class PropertyPage;

struct DashPublishPPGData : DashListPPGData {
    bool publishPressed = false;
    int restoreGroup = -1; // the last publish's group, preselected once
    std::string saveAsName;
    std::string lastSaveAsName;
    bool saveAsFocused = false;
    UILib::UIFormTextInput* saveAsInput = nullptr; // owned by the form
    UILib::UIFormText* nameNote = nullptr;         // under the name, owned by the form

    bool EnterSaveAsFocus() { return saveAsFocused = true; }
    bool ExitSaveAsFocus(bool)
    {
        saveAsFocused = false;
        return true;
    }
    // Lower-case letters, digits and '-' pass; capitals become lower case
    // and '_' becomes '-'; code points of 256 and above pass unchanged;
    // everything else is refused.
    static bool ValidateInputKey(unsigned int& codepoint);
    // The note under the name: how typed names change, and the name the
    // dashboard is published under once there is one.
    static std::string NameNote(const std::string& name);
    // What the key filter does to typed text, all of it: what it changes and
    // what it leaves out.
    static const char* const kNameRule;
    // The last of the shown group's dashboards published under the name,
    // else -1.
    int ListedAs(const std::string& name) const;
    // The note for the name as it stands now.
    void ShowNameNote();
};

// Opens the page for a dashboard sheet (anything else is ignored); nothing
// happens while the page is open.
void OpenDashPublishPPG(const std::string& sheet);
// Main thread: the page from the server's list, unless it is open by now.
void CreateDashPublishPPG(const std::string& sheet, DashGroups list);
void InitDashPublishPPG(PropertyPage& page);
void DrawDashPublishPPG(PropertyPage& page, float x, float y);
int UpdateDashPublishPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitDashPublishPPG(PropertyPage& page);

} // namespace Blocks
