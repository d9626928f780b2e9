// The drop-down list of the forms: a box showing the selected option of a
// caller's list that opens a scrollable list under (or above) itself. The
// open list lives in the UI's combo registry, which holds at most one.
#pragma once

#include <string>
#include <vector>

#include "ui/context/UIComboBox.h"
#include "ui/forms/UIFormItem.h"

namespace UILib {

class UIFormComboBox : public UIFormItem {
public:
    BoxFormat format = DefaultFormat();           // box and list background
    BoxFormat focusFormat = FocusFormat();        // over format for a focused box
    std::vector<std::string>* options;            // read every frame
    UIComboBox box;                               // name, selected index and open flag
    float rowHeight = 20.0f;
    float maxListHeight = 150.0f;
    BoxFormat hoverFormat = HoverFormat();        // the highlighted row
    int32_t font = 0;
    int32_t textColour = 0x000000;
    int32_t hoverTextColour = 0xFFFFFF;
    glm::vec2 align{0.0f, 0.5f};
    bool focus = false;
    int32_t hover = -1;                           // highlighted row of the open list
    bool locked = false;                          // never focuses or opens; clicks still count
    bool clicked = false;                         // true in the frame the box was pressed

    UIFormComboBox(std::string name, std::vector<std::string>& options);
    // Closes the registry's list first when it is this box's.
    ~UIFormComboBox() override;
    UIFormComboBox(const UIFormComboBox&) = delete;
    UIFormComboBox& operator=(const UIFormComboBox&) = delete;

    static BoxFormat DefaultFormat();
    static BoxFormat FocusFormat();
    static BoxFormat HoverFormat();

    // The registry's open list is this box's (in any mode).
    bool OwnsList() const;
    // Where the list of the box with content rectangle c opens: under it, or
    // above it when it would pass the bottom of the display.
    ImRect ListRect(const ImRect& c) const;
    // Scrolls the open list just enough to show the highlighted row.
    void ScrollToOverIndex();

    void ResetDraw() override;
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    bool SetFocus(bool f, int direction, bool revert) override;
    bool GetFocus() override { return focus; }
    int GetFocusType() override { return kind; }
    bool RevertFocus() override;
    // Opens a closed list; takes the highlighted row of an open one.
    bool EnterKeyFocus() override;
    // Up and Down move the highlight of an open list, else the selection.
    bool ArrowKeyFocus(int key) override;
    bool GetOverlayState() override { return box.open; }
    std::vector<ImRect> GetOverlayRects() override;
    void DrawOverlay(float x, float y) override;

private:
    bool OwnsFormList() const;
    void OpenList(const ImRect& c);
};

} // namespace UILib
