// What the publish and browse pages share: the server's dashboards read
// from a "GDL" reply group by group, and the page data and form pieces of a
// group box above a list of the shown group's dashboards and a row of two
// buttons.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ByteStream;

namespace UILib {
class UIForm;
class UIFormComboBox;
class UIFormTextButton;
} // namespace UILib

namespace Blocks {

class PropertyPage;

// The groups and, per group, the run of dashboards that belongs to it. Every
// run lies inside dashboards; the three group lists have one entry per group.
struct DashGroups {
    std::vector<std::string> groups;
    std::vector<std::string> dashboards;
    std::vector<int> groupFirst;
    std::vector<int> groupCount;
};

// Reads "GroupList", "DashList" and "GroupLookup" (two numbers per group:
// first index, count). Groups without a complete pair are dropped, and each
// run is cut to the list: a run starting before it starts at 0, one reaching
// past its end stops there, a negative count lists nothing. No groups: the
// reply grants nothing.
DashGroups ReadDashGroups(const ByteStream& reply);

// The page data both pages build on: the lists, the shown group's
// dashboards with one click flag and one button each, and the selection.
struct DashListPPGData {
    virtual ~DashListPPGData() = default;

    bool rebuilding = false;
    bool cancelPressed = false;
    std::vector<std::string> groups{""};
    std::vector<std::string> dashboards;
    std::vector<int> groupFirst{0};
    std::vector<int> groupCount{0};
    std::vector<std::string> groupDashboards;
    std::unique_ptr<bool[]> dashClicks;
    UILib::UIFormComboBox* groupCombo = nullptr; // owned by the form
    int shownGroup = -1;
    std::vector<UILib::UIFormTextButton*> dashButtons; // owned by the form
    int selectedDash = -1;

    void TakeGroups(DashGroups list);
    // Lists the group's dashboards and clears the selection; an index that
    // is no group changes nothing.
    void ShowGroup(int group);
    // The combo box's index when it names a group, else -1.
    int ChosenGroup() const;
    // Moves the selection (and its colours) to a listed dashboard; -1 clears it.
    void Select(int dash);
    // The first list button clicked in this frame, else -1.
    int ClickedDash() const;
};

// Sends "GDL" ("Access" 6 when asked for) with the page's waiting poll. The
// reply's groups go to create on the main thread; a reply without groups and
// an error reply show the refusal instead. A request that cannot be sent
// leaves only the connection's log line and no poll.
void RequestDashGroups(const char* poll, bool withAccess, const char* refusal,
                       std::function<void(DashGroups)> create);

// The page, 600 x 400 in the middle of the window, with its four hooks and
// its data pushed on its data stack (the page owns it from here).
PropertyPage& AddDashListPage(const char* name, DashListPPGData* data, void (*init)(PropertyPage&),
                              void (*exit)(PropertyPage&), void (*draw)(PropertyPage&, float, float),
                              int (*update)(PropertyPage&, std::string, std::vector<std::string>));
DashListPPGData* DashListDataOf(PropertyPage& page);
void CloseDashListPage(const char* name);
// A group picked in the box: its dashboards are listed and the form is
// built anew on the same data. True when it happened (the frame's work is
// then done).
bool RebuildOnGroupChange(PropertyPage& page, DashListPPGData& d);
// Deletes the form and, unless it is being rebuilt, the data.
void ExitDashListPage(PropertyPage& page);

// The form pieces, in the order the pages stack them. The combo box shows
// the groups and selects the given one; the list binds one button per
// dashboard of the shown group; the row holds the action button and
// "Cancel" (returns the action button).
void AddGroupCombo(UILib::UIForm& form, DashListPPGData& d, const char* itemName, int selected);
void AddDashList(UILib::UIForm& form, DashListPPGData& d);
UILib::UIFormTextButton* AddDashButtonRow(UILib::UIForm& form, bool& action, const char* actionText, bool& cancel);
// A list row's colours, selected or not.
void DashRowLook(UILib::UIFormTextButton& button, bool selected);

} // namespace Blocks
