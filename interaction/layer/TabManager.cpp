// The tab rows: widths, scrolling, clicks, Ctrl and Shift multi-selection,
// the right-click tab menu and the collapser of the stacked split.
#include "interaction/layer/TabManager.h"

#include <algorithm>

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/context/UIPositionId.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"

namespace Blocks {

TabManager* TM()
{
    InteractionLayer* layer = Interaction();
    return layer ? &layer->Tabs : nullptr;
}

namespace {

AppCore::AppDataIO::SavedSettingsData& TabRecord() { return AppCore::ADIO->SavedSettings; }

bool TabIndexIn(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

} // namespace

// ---- The tab record by tab-set number ----

const std::vector<std::string>* TabManager::SetNames(int set) const
{
    SheetManager* sheets = SMGR();
    if (set == 0)
        return &TabRecord().TabNames;
    if (!sheets || set < 0 || set > 3)
        return nullptr;
    return &sheets->TabModel().SetNames(set == 1 ? 0 : 1);
}

const std::vector<int>* TabManager::SetTypes(int set) const
{
    SheetManager* sheets = SMGR();
    if (set == 0)
        return &TabRecord().TabTypes;
    if (!sheets || set < 0 || set > 3)
        return nullptr;
    return &sheets->TabModel().SetTypes(set == 1 ? 0 : 1);
}

int* TabManager::SetSelection(int set) const
{
    auto& r = TabRecord();
    return set == 0 ? &r.TIndex : set == 1 ? &r.TIndexA : set <= 3 ? &r.TIndexB : nullptr;
}

// ---- Frame ----

void TabManager::Draw(float width, float height)
{
    if (!AppCore::ADIO || !SMGR())
        return;
    const auto& r = TabRecord();
    windowWidth = width;
    windowHeight = height;
    const float sheetHeight = height - bottomBarHeight - topBarHeight;
    tabRowY = topBarHeight + sheetHeight;
    splitY = sheetHeight * r.YSplit + topBarHeight;
    splitX = width * r.XSplit;
    clickConsumed = false;
    if (!pendingActiveNames.empty())
        ClearActiveTabs();

    DrawTabs();
    DragTabInteraction();

    FocusManager* focus = FM();
    if ((UILib::DragStart() || UILib::RightDragStart()) && !clickConsumed) {
        if (!focus || (!focus->HasFocus(21, "RClickTabOptions") && !focus->HasFocus(28)))
            ClearActiveTabs();
    } else if (focus && focus->HasInputFocus() && !focus->HasFocus(71)) {
        ClearActiveTabs();
    }
    pendingActiveNames.clear();
}

void TabManager::DrawTabs()
{
    const auto& r = TabRecord();
    const float left = tabAreaInset, h = tabHeight, y = tabRowY - 2;
    const float w = windowWidth;
    if (!r.SplitScreen) {
        DrawTabSet(left, y, w - left, h, 0, 0, &dSlider1);
    } else if (r.SplitType == 0) {
        DrawTabSet(left, y, splitX - left, h, 1, 0, &dSlider1);
        DrawTabSet(splitX, y, w - splitX, h, 2, 1, &dSlider2);
    } else {
        DrawTabSet(left, y, w - left, h, 1, 0, &dSlider1);
        DrawCollapser();
        if (collapserOpen)
            DrawTabSet(0, splitY - 3, w - 15, h, 3, 1, &dSlider2);
    }
}

void TabManager::DrawTabSet(float x, float y, float w, float h, int set, int alignRight, bool* dragging)
{
    const std::vector<std::string>* names = SetNames(set);
    const std::vector<int>* types = SetTypes(set);
    int* selected = SetSelection(set);
    if (!names || !types || !selected)
        return;
    const int row = RowOf(set);
    std::vector<float>& edges = tabEdges[row];
    std::vector<float> labelWidths;
    const float span = GetTabSpan(*names, *types, edges, labelWidths, selected);
    float first = x;
    if (span > w) {
        UILib::UIAddScrollerH(x, y + h, w, scrollerHeight, span, &scrollFractions[row], dragging,
                              AppCore::ADIO->Scrollers[0], nullptr, false);
        first = x - (span - w) * scrollFractions[row];
    } else if (alignRight == 1 && span < w) {
        first = x + w - span;
    }
    tabSetStartX[set] = first;
    // The tabs overlap the sheet area by two pixels; those stay hidden.
    const ImRect clip = UILib::GetGlobalBB(x, y + 2, w, h - 1);
    ImGui::PushClipRect(clip.Min, clip.Max, true);
    DrawTabsInTabSet(first, y, h, *names, selected, *types, edges, labelWidths, set);
    ImGui::PopClipRect();
}

std::string TabManager::TabUnderRename() const
{
    // The tab under edit is the one the rename will rename: the active tab. The
    // rename text is what is typed, and after a refused name it holds that name,
    // which may be another tab's.
    const FocusManager* focus = FM();
    return focus && focus->HasFocus(71) ? GetActiveTabName() : std::string();
}

float TabManager::LabelWidth(const std::string& name, int font)
{
    const float window = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize.x : 0.0f;
    return UILib::UIGetTextWidthUpTo(name, font, 1.0f, std::max(window, 200.0f));
}

float TabManager::GetTabSpan(const std::vector<std::string>& names, const std::vector<int>& types,
                             std::vector<float>& edges, std::vector<float>& labelWidths, const int* selected)
{
    edges.assign(1, 0.0f);
    labelWidths.clear();
    const std::string edited = TabUnderRename();
    float sum = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const int font = selected && *selected == static_cast<int>(i) ? 10 : 0;
        float label = LabelWidth(names[i], font);
        // The tab under rename grows with the typed text.
        if (!edited.empty() && names[i] == edited)
            label = std::max(label, LabelWidth(renameTypedText, font));
        float tab = label + 2 * tabMargin;
        if (i < types.size() && types[i] > 0)
            tab += iconWidth;
        sum += tab + tabGap;
        edges.push_back(sum);
        labelWidths.push_back(label);
    }
    return sum - tabGap;
}

void TabManager::DrawTabsInTabSet(float x, float y, float h, const std::vector<std::string>& names, int* selected,
                                  const std::vector<int>& types, const std::vector<float>&,
                                  const std::vector<float>& labelWidths, int set)
{
    FocusManager* focus = FM();
    SheetManager* sheets = SMGR();
    const UILib::InputStateData& input = *UILib::UILibIS;
    int font = 0;
    float scale = 1.0f;
    UILib::UIGetFontIndAndScale(0, 17, 0, font, scale);
    const int bold = font + 1;
    bool anyHovered = false;
    const std::string edited = TabUnderRename();

    for (size_t i = 0; i < names.size() && i < labelWidths.size(); ++i) {
        const int n = static_cast<int>(i);
        const std::string& name = names[i];
        const int type = i < types.size() ? types[i] : 0;
        const unsigned id = ImGui::GetCurrentWindow()->GetID(UILib::UIPositionKey("##tab", x, y).c_str());
        const float label = labelWidths[i];
        const float w = 2 * tabMargin + label + (type > 0 ? iconWidth : 0);
        const ImRect hit = UILib::GetGlobalBB(x - tabGap / 2, y, w + tabGap, h);
        // The rename field covers the tab under edit.
        if (!edited.empty() && name == edited)
            SetTabRenameRect(ImRect(x, y, x + w, y + h));

        const bool hovered = UILib::GetOverState(hit) && focus && focus->MouseOK(80);
        bool pressed = false;
        if (hovered) {
            anyHovered = true;
            pressed = UILib::GetActiveState(focus->ClickOK(80), id);
        } else {
            pressed = UILib::GetActiveState(false, id);
        }

        if (pressed && focus && UILib::DragStart()) {
            if (!input.ctrlDown) {
                prevSelectedSet = set;
                prevSelectedIndex = *selected;
                if (*selected != n) {
                    if (TabIndexIn(*selected, names.size()))
                        lastSelTabName = names[static_cast<size_t>(*selected)];
                    *selected = n;
                }
                // The pressed tab is now the selected one: a drag of it starts.
                dragTabIndex = n;
                dragSourceSet = set;
                dragTabName = name;
                dragTabType = type;
                dragOffset = glm::vec2(x, y) - UILib::GetLocalMousePos();
                dragStartPos = UILib::GetGlobalMousePos();
                focus->SetFocus(58, DragFocusName());
            } else if (IsActiveTab(n, set)) {
                RemoveActiveTab(n, set);
            } else {
                if (activeTabIndices.empty() && *selected != n && *selected >= 0)
                    AddActiveTab(*selected, set, false);
                if (input.shiftDown && !activeTabIndices.empty())
                    for (int k = activeTabIndices.back() + 1; k < n; ++k)
                        AddActiveTab(k, set, false);
                AddActiveTab(n, set, false);
            }
            clickConsumed = true;
        }

        const auto pending = std::find(pendingActiveNames.begin(), pendingActiveNames.end(), name);
        if (pending != pendingActiveNames.end()) {
            AddActiveTab(n, set, false);
            pendingActiveNames.erase(pending);
        }

        if (hovered && UILib::RightDragStart()) {
            focus->RevertToPane(21);
            if (focus->ClickOK(10)) {
                if (IsActiveTab(n, set)) {
                    AddActiveTab(n, set, false);
                } else if (input.ctrlDown) {
                    if (activeTabIndices.empty() && *selected != n && *selected >= 0)
                        AddActiveTab(*selected, set, false);
                    AddActiveTab(n, set, false);
                } else {
                    AddActiveTab(n, set, true);
                    if (*selected != n && sheets)
                        sheets->SelectTabName(name, -1);
                }
                focus->SetFocus(21, "RClickTabOptions");
                UILib::UISetContextMenu("RClickTabOptions", {"Delete", "Rename", "Duplicate"});
            }
            clickConsumed = true;
        }

        const bool isSelected = *selected == n;
        const bool active = IsActiveTab(n, set);
        int fill = 0xE8E9EA, text = 0x232323, face = font;
        bool underline = false;
        if (isSelected) {
            fill = 0xFFFFFF;
            text = 0x000000;
            face = bold;
            underline = active;
        } else if (active) {
            fill = 0xFFFFFF;
            text = 0x454545;
            face = bold;
            underline = true;
        } else if (hovered) {
            fill = 0xF1F3F3;
        }

        const float labelX = x + (type > 0 ? iconWidth : 0) + tabMargin;
        const ImRect textRect = UILib::GetGlobalBB(labelX, y, label + 1, h);
        if (dragTabIndex >= 0 && set == dragSourceSet && isSelected) {
            // The dragged tab leaves its place empty but for a grey label.
            if (UILib::MouseDown())
                UILib::UIAddTextWithFontBB(textRect, name, 0xAAAAAA, bold, {0.5f, 0.5f}, scale);
        } else {
            UILib::UIAddRoundCornerRect(x, y, w, h, fill, true, 1.0f, 4.0f, "1100");
            UILib::UIAddRoundCornerRect(x, y, w, h, 0xB8B8B9, false, 1.0f, 4.0f, "1100");
            if (type > 0)
                DrawTabIcon(x, y, type, name);
            UILib::UIAddTextWithFontBB(textRect, name, text, face, {0.5f, 0.5f}, scale);
            if (underline)
                UILib::UIAddTextUnderline(textRect, name, text, face, {0.0f, 0.0f}, 1.0f, scale);
        }
        UpdateActiveTabBB(n, set, hit, textRect);
        x += w + tabGap;
    }

    if (!focus)
        return;
    const std::string overName = "OverTab" + std::to_string(set);
    if (anyHovered && focus->ClickOK(80))
        focus->SetMFocus(48, overName);
    else if (!anyHovered)
        focus->ClearMFocus(48, overName);
}

void TabManager::DrawCollapser()
{
    const float x = windowWidth - 15;
    const ImRect box = UILib::GetGlobalBB(x, splitY, 15, 15);
    const bool over = UILib::GetOverState(box);
    const FocusManager* focus = FM();
    if (over && UILib::DragStart() && focus && focus->ClickOK(10))
        collapserOpen = !collapserOpen;
    UILib::UIAddRect(x, splitY, 15, 15, 0xEAEAEA, true, 0.0f);
    UILib::UIAddFlipTriangle(windowWidth - 7.5f, splitY + 6.5f, 4.7f, collapserOpen, over ? 0x222222 : 0x707171);
}

// ---- Multi-selection ----

bool TabManager::AddActiveTab(int index, int set, bool clearFirst)
{
    if (clearFirst) {
        ClearActiveTabs();
        pendingActiveNames.clear();
    }
    for (size_t i = 0; i < activeTabIndices.size(); ++i) {
        if (activeTabIndices[i] == index && activeTabSets[i] == set) {
            activeTabIndices.erase(activeTabIndices.begin() + static_cast<std::ptrdiff_t>(i));
            activeTabSets.erase(activeTabSets.begin() + static_cast<std::ptrdiff_t>(i));
            activeTabIndices.push_back(index);
            activeTabSets.push_back(set);
            return false;
        }
    }
    activeTabIndices.push_back(index);
    activeTabSets.push_back(set);
    return true;
}

bool TabManager::RemoveActiveTab(int index, int set)
{
    for (size_t i = 0; i < activeTabIndices.size(); ++i) {
        if (activeTabIndices[i] == index && activeTabSets[i] == set) {
            activeTabIndices.erase(activeTabIndices.begin() + static_cast<std::ptrdiff_t>(i));
            activeTabSets.erase(activeTabSets.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool TabManager::IsActiveTab(int index, int set) const
{
    for (size_t i = 0; i < activeTabIndices.size(); ++i)
        if (activeTabIndices[i] == index && activeTabSets[i] == set)
            return true;
    return false;
}

void TabManager::ClearActiveTabs()
{
    activeTabRect = EmptyRect();
    activeTabTextRect = EmptyRect();
    activeTabIndices.clear();
    activeTabSets.clear();
}

void TabManager::UpdateActiveTabBB(int index, int set, const ImRect& hit, const ImRect& label)
{
    if (!activeTabIndices.empty() && activeTabIndices.back() == index && activeTabSets.back() == set) {
        activeTabRect = hit;
        activeTabTextRect = label;
    }
}

std::string TabManager::GetActiveTabName() const
{
    if (activeTabIndices.empty())
        return {};
    const std::vector<std::string>* names = SetNames(activeTabSets.back());
    const int index = activeTabIndices.back();
    // An entry whose tab is gone (the list changed since) names nothing.
    return names && TabIndexIn(index, names->size()) ? (*names)[static_cast<size_t>(index)] : std::string();
}

std::vector<std::string> TabManager::GetActiveTabNames() const
{
    std::vector<std::string> out;
    for (size_t i = 0; i < activeTabIndices.size(); ++i) {
        const std::vector<std::string>* names = SetNames(activeTabSets[i]);
        if (names && TabIndexIn(activeTabIndices[i], names->size()))
            out.push_back((*names)[static_cast<size_t>(activeTabIndices[i])]);
    }
    return out;
}

} // namespace Blocks
