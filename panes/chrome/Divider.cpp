// Workspace dividers: hover and drag through the focus manager, the split
// fraction kept in the hub's settings, the size text written into the split
// layout.
#include "panes/chrome/Divider.h"
#include "core/basics/Report.h"

#include "app/c_LayoutManager.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace AppCore {

// Draws the strip between split halves and turns mouse input on it into a split fraction. DrawPane
// picks an axis from the strip's shape, and the chosen update method describes that axis in an
// Axis record and hands it to the shared UpdateDivider. A change is written twice, as a number in
// the settings and as a percentage in the split layout, after which the current layout is
// recomputed. SyncDividerLayouts does the same for both axes at once from the stored settings.
LayoutManager* Divider::layouts = nullptr;

namespace {

constexpr float kDividerLowerStop = 0.03f;
constexpr float kDividerUpperX = 0.97f;
constexpr float kDividerUpperY = 0.96f;

// A layout manager set in the static field wins over the pipeline manager's. The result is null
// when neither exists, so callers test it.
LayoutManager* DividerLayouts()
{
    if (Divider::layouts)
        return Divider::layouts;
    return PMPTR ? &PMPTR->layoutManager : nullptr;
}

PaneTree* DividerTree(const std::string& name)
{
    LayoutManager* lm = DividerLayouts();
    return lm ? lm->GetPaneTrees().GetPaneTree(name).first : nullptr;
}

// The percentage with two decimals: roundf(f x 10000) / 100.
std::string DividerPercent(float fraction)
{
    // The rounding happens on hundredths of a percent: 1/3 gives 3333.33, rounds to 3333, becomes
    // 33.33 and prints as "33.33%". to_chars does not depend on the locale, so the decimal
    // separator stays a point.
    char buffer[32];
    const double percent = std::roundf(fraction * 10000.0f) / 100.0;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), percent, std::chars_format::fixed, 2);
    return std::string(buffer, end) + "%";
}

void WriteSizeText(PaneTree* tree, const std::string& nodeName, bool width, const std::string& text)
{
    if (!tree)
        return;
    // An unknown node name leaves the tree untouched; find is used because operator[] on the index
    // would insert an entry.
    auto it = tree->nodeIndex.find(nodeName);
    if (it == tree->nodeIndex.end())
        return;
    (width ? tree->nodes[it->second].widthText : tree->nodes[it->second].heightText) = text;
}

} // namespace

// Everything that differs between the two directions. The split pointer aims straight into the
// saved settings, so writing through it changes the setting itself; the record lives only for one
// update call.
struct Divider::Axis {
    const char* focusName;
    int hoverKind;
    int dragKind;
    const char* layout;
    const char* sizedName;
    bool writesWidth;
    float upper;
    bool doubleClickTakesFocus;
    float* split;
};

Divider::Divider(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) {}

float Divider::ClampFraction(float fraction, float upper)
{
    // NaN has to be caught first: it fails the comparison below, and std::min would then return it
    // unchanged. With an upper limit of 0.97, 0.99 becomes 0.97 and 0.01 becomes 0.03.
    if (std::isnan(fraction))
        return 0.5f;
    if (fraction < kDividerLowerStop)
        return kDividerLowerStop;
    return std::min(fraction, upper);
}

std::string Divider::PercentText(float fraction) { return DividerPercent(fraction); }

void Divider::StartPane()
{
    TUI_PaneBase::StartPane();
    // Lets the window be as narrow as the 4-pixel strip.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(2, 2));
}

void Divider::FinishPane()
{
    // The pop count includes the WindowMinSize pushed in StartPane on top of the base class's
    // pushes. Adding or removing a push there means changing this number too, or ImGui's style
    // stack goes out of balance.
    ImGui::PopStyleVar(7);
    ImGui::PopStyleColor(2);
}

void Divider::DrawPane()
{
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr, 15);
    // The strip's shape, not its name, says which split it serves.
    if (sizeY > sizeX)
        UpdateXDivider();
    else
        UpdateYDivider();
    ImGui::End();
    FinishPane();
}

void Divider::UpdateXDivider()
{
    if (!ADIO)
        return;
    // Kinds 49 and 59 are the hover and drag kinds that Overlay::DrawMouseCursor turns into the
    // east-west resize cursor, so both places must agree. The Y axis does the same with 50 and 60.
    const Axis axis{"divResizeX", 49, 59, "WorkSpace X Split", "SheetA", true, kDividerUpperX, true,
                    &ADIO->SavedSettings.XSplit};
    UpdateDivider(axis);
}

void Divider::UpdateYDivider()
{
    if (!ADIO)
        return;
    const Axis axis{"divResizeY", 50, 60, "WorkSpace Y Split", "SheetB", false, kDividerUpperY, false,
                    &ADIO->SavedSettings.YSplit};
    UpdateDivider(axis);
}

// Caches node positions for the frames of a drag. A name that is not found leaves its earlier
// index in place.
void Divider::FindNodes(const Axis& axis)
{
    PaneTree* tree = DividerTree(axis.layout);
    if (!tree)
        return;
    for (size_t i = 0; i < tree->nodes.size(); ++i) {
        if (tree->nodes[i].name == axis.sizedName)
            sizedNode = static_cast<int>(i);
        else if (tree->nodes[i].name == "WorkSpace")
            workSpaceNode = static_cast<int>(i);
    }
}

void Divider::UpdateDivider(const Axis& axis)
{
    Blocks::FocusManager* focus = Blocks::FM();
    LayoutManager* lm = DividerLayouts();
    const bool over = UILib::GetOverState(UILib::GetGlobalBB(0, 0, sizeX, sizeY));

    if (focus) {
        if (over && focus->ClickOK(80))
            focus->SetMFocus(axis.hoverKind, axis.focusName);
        else
            focus->ClearMFocus(axis.hoverKind, axis.focusName);
    }
    // The double click is handled before the drag start and returns, so one event cannot both
    // reset the split and begin a drag.
    if (over && focus) {
        if (UILib::DoubleClicked() && focus->ClickOK(10)) {
            if (axis.doubleClickTakesFocus)
                focus->SetFocus(axis.dragKind, axis.focusName);
            FindNodes(axis);
            *axis.split = 0.5f;
            if (PaneTree* tree = DividerTree(axis.layout); tree && sizedNode < int(tree->nodes.size()))
                (axis.writesWidth ? tree->nodes[sizedNode].widthText : tree->nodes[sizedNode].heightText) = "50%";
            if (lm)
                lm->UpdateCurrentLayout();
            // Clearing the shared flag consumes the double click, so code that runs later does not
            // act on it again.
            UILib::UILibIS->doubleClicked = false;
            return;
        }
        // The press only records the drag and looks up the nodes; the split first moves on a later
        // call, while the button is still down.
        if (UILib::DragStart() && focus->ClickOK(80)) {
            dragging = true;
            focus->SetFocus(axis.dragKind, axis.focusName);
            FindNodes(axis);
            return;
        }
    }

    PaneTree* tree = DividerTree(axis.layout);
    // The pointer need not be over the strip here, so a fast drag keeps going after the mouse
    // leaves it. The bounds tests cover a tree that has become smaller than the cached indices.
    if (dragging && UILib::MouseDown() && tree && workSpaceNode < int(tree->nodes.size()) &&
        sizedNode < int(tree->nodes.size())) {
        const PaneRect& space = tree->nodes[workSpaceNode].rect;
        const glm::vec2 mouse = UILib::GetMousePos();
        const float extent = axis.writesWidth ? space.width : space.height;
        // Mouse position as a share of the workspace: with space.y 61, height 800 and mouse.y 461,
        // the result is 400 / 800 = 0.5. An extent of zero gives the middle instead of a division
        // by zero.
        float f = extent > 0 ? (axis.writesWidth ? mouse.x / extent : (mouse.y - space.y) / extent) : 0.5f;
        std::string text;
        // The negated test also sends NaN to the lower stop, which a plain "less than" would let
        // through.
        if (!(f >= kDividerLowerStop)) {
            f = kDividerLowerStop;
            text = "3.00%";
        } else {
            f = std::min(f, axis.upper);
            text = DividerPercent(f);
        }
        *axis.split = f;
        (axis.writesWidth ? tree->nodes[sizedNode].widthText : tree->nodes[sizedNode].heightText) = text;
        if (lm)
            lm->UpdateCurrentLayout();
        return;
    }
    // Reached when no drag is running or the button was released. It also gives back the focus
    // that a double click on the X divider took on an earlier call.
    dragging = false;
    if (focus && focus->HasFocus(axis.dragKind, axis.focusName))
        focus->RevertToPane(axis.dragKind, axis.focusName);
}

void Divider::SyncDividerLayouts()
{
    if (!ADIO)
        return;
    AppDataIO::SavedSettingsData& settings = ADIO->SavedSettings;
    // A project's stored fractions are outside input: a value the divider
    // could never have written would size a pane off the workspace.
    const float x = ClampFraction(settings.XSplit, kDividerUpperX);
    const float y = ClampFraction(settings.YSplit, kDividerUpperY);
    // Tests the stored values, so it has to run before they are overwritten with the clamped ones.
    if (std::isnan(settings.XSplit) || std::isnan(settings.YSplit))
        Report::Warning("Split fraction in Settings.ptvo is not a number, using 0.5");
    settings.XSplit = x;
    settings.YSplit = y;
    // Both layouts are written whichever split is showing, so the other one already has its size
    // when the split type changes.
    WriteSizeText(DividerTree("WorkSpace Y Split"), "SheetB", false, DividerPercent(y));
    WriteSizeText(DividerTree("WorkSpace X Split"), "SheetA", true, DividerPercent(x));
    if (LayoutManager* lm = DividerLayouts())
        lm->UpdateCurrentLayout();
}

} // namespace AppCore
