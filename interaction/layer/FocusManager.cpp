// Focus arbitration by weight: taking, dropping and reverting the keyboard
// focus, the mouse focus, and the start- and end-of-frame rules (Escape, the
// combo list under the mouse, a click outside an open context menu).
#include "interaction/layer/FocusManager.h"

#include <cfloat>
#include <climits>
#include <cstdio>

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "interaction/layer/PPGManager.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

constexpr int kEscapeKey = 256;
const char* const kEscapeName = "FM ESCAPE";

// One poller name per focus type, not per focus name, so two holders of the same type share a
// poller.
std::string PollerName(int type) { return "FocusManager" + std::to_string(type); }

bool EscapePressedThisFrame()
{
    const UILib::InputStateData* in = UILib::UILibIS;
    return in && in->keyState == UILib::UIEdgeDown && in->key == kEscapeKey;
}

} // namespace

FocusManager::FocusManager()
{
    // The array order is weight, polls, pane flag, and the other methods index it by position.
    // Should a type occur twice, its last row wins.
    for (const FocusTypeRow& row : FocusTypeTable())
        focusMap[row.type] = {row.weight, row.polls, row.pane};
}

void FocusManager::Connect(PPGManager* pages, AppCore::WindowBase* window)
{
    m_pages = pages;
    m_window = window;
}

std::array<int, 3> FocusManager::GetFocusMap(int type) const
{
    auto it = focusMap.find(type);
    // The -1 weight loses against any weight of 0 or more, and the -1 in the polls place is not 1,
    // so a type without a row starts no poller.
    return it == focusMap.end() ? std::array<int, 3>{-1, -1, 0} : it->second;
}

void FocusManager::LogFocus() const
{
    DebugTrace("CURRENT FocusType: " + std::to_string(focusType) + ", FocusName: " + focusName +
               ", MFocusType: " + std::to_string(mFocusType) + ", MFocusName: " + mFocusName);
}

// ---- Queries ------------------------------------------------------------------------

bool FocusManager::HasCursorFocus() const
{
    // A keyboard focus that outweighs the mouse focus hides the cursor focus, even when the
    // keyboard focus is itself of a cursor type. The two overloads below keep the same rule.
    if (mFocusWeight < focusWeight)
        return false;
    return IsCursorFocusType(mFocusType) || IsCursorFocusType(focusType);
}

bool FocusManager::HasCursorFocus(int type) const
{
    if (mFocusWeight < focusWeight)
        return false;
    return (IsCursorFocusType(mFocusType) && mFocusType == type) || (IsCursorFocusType(focusType) && focusType == type);
}

bool FocusManager::HasCursorFocus(const std::string& name) const
{
    if (mFocusWeight < focusWeight)
        return false;
    return (IsCursorFocusType(mFocusType) && mFocusName == name) || (IsCursorFocusType(focusType) && focusName == name);
}

// Without a page manager there is no page to avoid, so this is true while PageUnderMouse is false.
bool FocusManager::NoPageUnderMouse() const { return !m_pages || m_pages->AvoidPPG(); }

bool FocusManager::PageUnderMouse(int page) const { return m_pages && m_pages->MouseHit(page); }

bool FocusManager::ClickOK(int weight) const
{
    // Equal weight is enough: with a focus of weight 50, a caller claiming 50 may click and one
    // claiming 49 may not.
    return weight >= focusWeight && !overComboList && NoPageUnderMouse();
}

bool FocusManager::PPGClickOK(int page, int weight) const { return weight >= focusWeight && PageUnderMouse(page); }

bool FocusManager::MouseOK(int weight) const
{
    return weight >= mFocusWeight && weight >= focusWeight && !overComboList && NoPageUnderMouse();
}

// Compares with the mouse focus only; unlike MouseOK it ignores the keyboard focus weight and the
// combo list.
bool FocusManager::PPGMouseOK(int page, int weight) const { return weight >= mFocusWeight && PageUnderMouse(page); }

// ---- Keyboard focus ---------------------------------------------------------------------

// A text field's focus polls only for its caret's blink and held keys.
void FocusManager::PollOff(int type)
{
    if (!m_window)
        return;
    // Must sort types exactly as PollOnIfPolling does, or a poll switched on as one kind would be
    // switched off as the other and keep running.
    if (IsInputFocusType(type))
        m_window->SetBlinkPoll(PollerName(type), false);
    else
        m_window->SetPoll(PollerName(type), false);
}

void FocusManager::PollOnIfPolling(int type)
{
    if (!m_window || GetFocusMap(type)[1] != 1)
        return;
    if (IsInputFocusType(type))
        m_window->SetBlinkPoll(PollerName(type), true);
    else
        m_window->SetPoll(PollerName(type), true);
}

void FocusManager::OneMoreFrame()
{
    if (m_window)
        m_window->QueueForwardFrames(1);
}

void FocusManager::MakeCurrent(const Held& held)
{
    focusType = held.type;
    focusName = held.name;
    focusWeight = held.weight;
    focusIsPane = held.pane;
    // The count restarts with each new holder. Pollers and the previous focus are not handled
    // here; the callers see to them.
    focusFrameCount = 0;
}

void FocusManager::RememberPaneIfLeaving()
{
    // Reads the current fields, so it has to run before MakeCurrent replaces them. Leaving a
    // pop-up or a text field keeps the pane remembered earlier.
    if (focusIsPane == 1) {
        lastPaneType = focusType;
        lastPaneName = focusName;
    }
}

bool FocusManager::SetFocus(int type, const std::string& name)
{
    // A repeated request changes nothing; going on would store the holder as its own predecessor
    // and make RevertFocus useless.
    if (type == focusType && name == focusName)
        return true;
    const std::array<int, 3> row = GetFocusMap(type);
    // Only a heavier holder refuses; an equal weight takes over.
    if (row[0] < focusWeight)
        return false;
    // Off before on: when only the name changes, both calls address the same poller, and the
    // reverse order would leave it off.
    PollOff(focusType);
    PollOnIfPolling(type);
    prevFocusType = focusType;
    prevFocusName = focusName;
    prevFocusWeight = focusWeight;
    prevFocusIsPane = focusIsPane;
    RememberPaneIfLeaving();
    MakeCurrent({type, name, row[0], row[2]});
    OneMoreFrame();
    return true;
}

void FocusManager::ClearFocus()
{
    PollOff(focusType);
    prevFocusType = focusType;
    prevFocusName = focusName;
    prevFocusWeight = focusWeight;
    prevFocusIsPane = focusIsPane;
    RememberPaneIfLeaving();
    // Falls to type 0 with an empty name and weight 0, without any weight check, so a light type
    // can take the focus next.
    MakeCurrent({});
    OneMoreFrame();
}

void FocusManager::ClearFocus(int type)
{
    if (HasFocus(type))
        ClearFocus();
}

void FocusManager::ClearFocus(int type, const std::string& name)
{
    if (HasFocus(type, name))
        ClearFocus();
}

void FocusManager::RevertFocus()
{
    // Current and previous focus trade places, so a second call undoes the first. The copy is
    // needed because MakeCurrent overwrites the current fields. The old weight returns as stored,
    // without arbitration.
    const Held kept = Current();
    RememberPaneIfLeaving();
    MakeCurrent({prevFocusType, prevFocusName, prevFocusWeight, prevFocusIsPane});
    prevFocusType = kept.type;
    prevFocusName = kept.name;
    prevFocusWeight = kept.weight;
    prevFocusIsPane = kept.pane;
    PollOff(kept.type);
    PollOnIfPolling(focusType);
    OneMoreFrame();
}

void FocusManager::RevertFocus(int type)
{
    if (HasFocus(type))
        RevertFocus();
}

void FocusManager::RevertFocus(int type, const std::string& name)
{
    if (HasFocus(type, name))
        RevertFocus();
}

void FocusManager::RevertToPane()
{
    PollOff(focusType);
    const Held left = Current();
    prevFocusType = left.type;
    prevFocusName = left.name;
    prevFocusWeight = left.weight;
    prevFocusIsPane = left.pane;
    // Only type and name of the last pane are stored, so weight and pane flag come from the table
    // again.
    const std::array<int, 3> row = GetFocusMap(lastPaneType);
    MakeCurrent({lastPaneType, lastPaneName, row[0], row[2]});
    PollOnIfPolling(focusType);
    // Done after the switch because it overwrites the fields the switch reads. Leaving one pane
    // for another records the one just left, so repeated calls alternate between the two.
    if (left.pane == 1) {
        lastPaneType = left.type;
        lastPaneName = left.name;
    }
    OneMoreFrame();
}

void FocusManager::RevertToPane(int type)
{
    if (HasFocus(type))
        RevertToPane();
}

void FocusManager::RevertToPane(int type, const std::string& name)
{
    if (HasFocus(type, name))
        RevertToPane();
}

// ---- Mouse focus ------------------------------------------------------------------------

bool FocusManager::SetMFocus(int type, const std::string& name)
{
    // The holder keeps its mouse focus on asking again, even if the keyboard focus has become
    // heavier since.
    if (HasMFocus(type, name))
        return true;
    const int weight = GetFocusMap(type)[0];
    // Hovering has to match both weights, so a heavy keyboard focus such as a drag keeps lighter
    // items from reacting to the mouse.
    if (weight < mFocusWeight || weight < focusWeight)
        return false;
    mFocusType = type;
    mFocusName = name;
    mFocusWeight = weight;
    return true;
}

void FocusManager::ClearMFocus()
{
    mFocusType = 0;
    mFocusName.clear();
    mFocusWeight = 0;
}

void FocusManager::ClearMFocus(int type)
{
    if (HasMFocus(type))
        ClearMFocus();
}

void FocusManager::ClearMFocus(int type, const std::string& name)
{
    if (HasMFocus(type, name))
        ClearMFocus();
}

void FocusManager::SetUITransformBBFocus(int handle, const std::string& name, bool lockSize, bool lockPosition)
{
    struct Group {
        int hover, drag;
    };
    // Group 0 is the body (handle 1); group g covers the handles 2g and 2g + 1.
    static constexpr Group groups[5] = {{48, 58}, {51, 61}, {52, 62}, {49, 59}, {50, 60}};
    // No handle under the mouse: this box gives up its drag or, failing that, its hover. The name
    // check leaves the focus of other boxes alone.
    if (handle <= 0) {
        if (HasDragFocus() && focusName == name)
            RevertToPane();
        else if (HasCursorFocus(name))
            ClearMFocus();
        return;
    }
    const bool held = UILib::UILibIS && UILib::MouseDown();
    for (int g = 0; g < 5; ++g) {
        const bool enabled = g == 0 ? !lockPosition : !lockSize;
        // Handle 5 belongs to group 2: with the button up it takes hover type 52, with the button
        // down drag type 62.
        const bool inGroup = g == 0 ? handle == 1 : (handle == 2 * g || handle == 2 * g + 1);
        if (enabled && inGroup) {
            if (held) {
                ClearMFocus(groups[g].hover, name);
                SetFocus(groups[g].drag, name);
            } else {
                SetMFocus(groups[g].hover, name);
                RevertToPane(groups[g].drag, name);
            }
        } else {
            // The other groups, and a locked one even with the mouse on its handle, let go of what
            // this box still holds.
            ClearMFocus(groups[g].hover, name);
            RevertToPane(groups[g].drag, name);
        }
    }
}

// ---- Frame hooks ------------------------------------------------------------------------

void FocusManager::PreRenderSetup()
{
    if (!UILib::UILibIS)
        return;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    bool menuRule = false;
    // Above weight 99 Escape is not turned into a focus here; only the context menu rule below
    // applies.
    if (!HasInputFocus() && focusWeight > 99) {
        overComboList = false;
        menuRule = true;
    } else {
        // A text field keeps Escape for itself. Otherwise the key becomes a focus for the length
        // of this frame, which PostRenderSetup drops again.
        if (!HasInputFocus() && EscapePressedThisFrame()) {
            SetFocus(FocusEscape, kEscapeName);
            if (SheetManager* sheets = SMGR())
                sheets->TabModel().ClearActiveTabs();
        }
        overComboList = false;
        // The combo list is considered only under a light focus; while it covers the mouse,
        // ClickOK and MouseOK refuse what lies beneath.
        if (focusWeight <= 10) {
            const UILib::UILibContext* ctx = UILib::UILibCTX;
            if (ctx && ctx->comboMode == UILib::UIComboOverlay && UILib::UIComboGetFocusHandle() &&
                UILib::VecInBB(mouse, UILib::UIGetComboRect()))
                overComboList = true;
        } else {
            menuRule = true;
        }
    }
    if (!menuRule || focusType != FocusContextMenu || !AppCore::ADIO)
        return;
    // A press outside an open menu closes it at the frame start, so the pane
    // under the mouse gets the same press later in this frame.
    std::array<float, 4>& rect = AppCore::ADIO->ContextMenuRect;
    const ImRect menu(rect[0], rect[1], rect[2], rect[3]);
    if (!UILib::VecInBB(mouse, menu) && (UILib::DragStart() || UILib::RightDragStart())) {
        RevertToPane();
        // Minimum above maximum encloses no point, so the closed menu leaves no area behind. The
        // reference writes straight into the shared application data.
        rect = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    }
}

void FocusManager::PostRenderSetup()
{
    // Stops at the largest int, since counting on would overflow a signed value.
    if (focusFrameCount < INT_MAX)
        ++focusFrameCount;
    if (HasFocus(FocusEscape, kEscapeName))
        ClearFocus();
}

} // namespace Blocks
