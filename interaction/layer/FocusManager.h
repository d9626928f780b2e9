// Who may react to the keyboard and to the mouse this frame: one keyboard
// focus and one mouse focus, arbitrated by the fixed weights of the focus
// types. Every pane, page, pop-up, menu, text input and drag asks here first.
#pragma once

#include <array>
#include <map>
#include <string>

#include "interaction/layer/FocusTypes.h"

namespace AppCore {
class WindowBase;
}

namespace Blocks {

class PPGManager;

class FocusManager {
public:
    FocusManager();

    // The page manager answers the page-under-the-mouse questions of the
    // click rules; the window services pollers and extra frames. Either may
    // be null (no pages, no window yet).
    void Connect(PPGManager* pages, AppCore::WindowBase* window);

    // Keyboard focus.
    int GetFocusType() const { return focusType; }
    const std::string& GetFocusName() const { return focusName; }
    int GetFocusWeight() const { return focusWeight; }
    int GetFocusFrameCount() const { return focusFrameCount; }
    bool HasFocus(int type) const { return focusType == type; }
    bool HasFocus(int type, const std::string& name) const { return focusType == type && focusName == name; }
    bool HasFocusInRange(int low, int high) const { return low <= focusType && focusType <= high; }
    bool HasInputFocus() const { return IsInputFocusType(focusType); }
    bool HasInputFocus(int type) const { return HasInputFocus() && focusType == type; }
    bool HasInputFocus(const std::string& name) const { return HasInputFocus() && focusName == name; }
    bool HasDragFocus() const { return IsDragFocusType(focusType); }
    bool HasDragFocus(int type) const { return HasDragFocus() && focusType == type; }
    bool HasDragFocus(const std::string& name) const { return HasDragFocus() && focusName == name; }
    bool HasCursorFocus() const;
    bool HasCursorFocus(int type) const;
    bool HasCursorFocus(const std::string& name) const;
    int GetLastPaneType() const { return lastPaneType; }
    const std::string& GetLastPaneName() const { return lastPaneName; }
    // Weight, polls and pane flag of a type; (-1, -1, 0) without a row.
    std::array<int, 3> GetFocusMap(int type) const;
    void LogFocus() const;

    // Mouse focus.
    int GetMFocusType() const { return mFocusType; }
    const std::string& GetMFocusName() const { return mFocusName; }
    int GetMFocusWeight() const { return mFocusWeight; }
    bool HasMFocus(int type) const { return mFocusType == type; }
    bool HasMFocus(int type, const std::string& name) const { return mFocusType == type && mFocusName == name; }

    // Click and hover permission for the weight the caller claims.
    bool ClickOK(int weight) const;
    bool PPGClickOK(int page, int weight) const;
    bool AnyClickOK(int weight) const { return weight >= focusWeight; }
    bool MouseOK(int weight) const;
    bool PPGMouseOK(int page, int weight) const;
    bool AnyMouseOK(int weight) const { return weight >= mFocusWeight && weight >= focusWeight; }

    // Changes of the keyboard focus.
    bool SetFocus(int type, const std::string& name);
    void ClearFocus();
    void ClearFocus(int type);
    void ClearFocus(int type, const std::string& name);
    void RevertFocus();
    void RevertFocus(int type);
    void RevertFocus(int type, const std::string& name);
    void RevertToPane();
    void RevertToPane(int type);
    void RevertToPane(int type, const std::string& name);
    // For main-thread jobs that bind a member taking one focus type.
    void RevertToPaneOf(FocusTypes type) { RevertToPane(static_cast<int>(type)); }

    // Changes of the mouse focus.
    bool SetMFocus(int type, const std::string& name);
    void ClearMFocus();
    void ClearMFocus(int type);
    void ClearMFocus(int type, const std::string& name);

    // Keeps the hover and drag focus of a transform box in step with the
    // handle under the mouse (0 or less none, 1 the body, 2 to 9 the resize
    // handles).
    void SetUITransformBBFocus(int handle, const std::string& name, bool lockSize, bool lockPosition);

    // Start and end of every frame, each right after the page manager's.
    void PreRenderSetup();
    void PostRenderSetup();

    bool OverComboList() const { return overComboList; }

private:
    struct Held {
        int type = 0;
        std::string name;
        int weight = 0;
        int pane = 0;
    };

    Held Current() const { return {focusType, focusName, focusWeight, focusIsPane}; }
    void MakeCurrent(const Held& held);
    void RememberPaneIfLeaving();
    void PollOff(int type);
    void PollOnIfPolling(int type);
    void OneMoreFrame();
    bool NoPageUnderMouse() const;
    bool PageUnderMouse(int page) const;

    std::map<int, std::array<int, 3>> focusMap;
    std::string focusName;
    int focusType = 0;
    int focusWeight = 0;
    int focusIsPane = 0;
    int focusFrameCount = 0;
    std::string prevFocusName;
    int prevFocusType = 0;
    int prevFocusWeight = 0;
    int prevFocusIsPane = 0;
    int lastPaneType = 0;
    std::string lastPaneName;
    std::string mFocusName;
    int mFocusType = 0;
    int mFocusWeight = 0;
    bool overComboList = false;

    PPGManager* m_pages = nullptr;
    AppCore::WindowBase* m_window = nullptr;
};

} // namespace Blocks
