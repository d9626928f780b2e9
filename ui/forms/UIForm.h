// The container of the form system: an ordered list of owned items laid out
// along one axis from their length texts, scrolled, drawn, carrying keyboard
// focus between them and showing their overlays above everything else.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/forms/UIFormFocusChain.h"
#include "ui/forms/UIFormItem.h"
#include "ui/context/UIFormatScroller.h"

namespace UILib {

class UIFormGrid;

// Layout directions; the layout reads bit 0 only (set: items side by side).
enum UIFormDirection : int32_t {
    UIFormTopToBottom = 0,
    UIFormLeftToRight = 1,
    UIFormBottomToTop = 2,
    UIFormRightToLeft = 3, // drawing treats every other value as this one too
};

class UIForm : public UIFormItem {
public:
    std::string name;
    int32_t direction;
    int32_t reserved = 0; // nothing reads it
    // Extent of the laid-out content without the form's paddings; along the
    // flow axis at least the inner length.
    glm::vec2 contentDim{0.0f, 0.0f};
    // Scroll an overflowing content with a bar and the wheel; nested forms start without.
    bool scrollable = true;
    float scrollerWidth = 10.0f;
    bool scrollerDrag = false;  // kept across frames for the scroll bar
    float scroll = 0.0f;        // fraction 0..1 of the overflow
    int32_t scrollerState = 0;  // the bar's last UIScrollState; > 0 blocks the items
    float borderWidth = 0.0f;   // no border when <= 0
    int32_t borderColour = 0;   // no border when negative
    int32_t bgColour = -1;      // no background when negative
    float bgAlpha = 1.0f;       // no background when <= 0
    bool clipBorder = true;     // widen the clip by borderWidth so the border is not cut
    // Display order. Owned, except items of UIFormKindCreatorOwned.
    std::vector<UIFormItem*> items;
    // The next UpdateDim lays out even when the size is unchanged.
    bool updateRequested = true;
    bool hovered = false;       // mouse over the form, unblocked, in the last Draw
    int32_t focusIndex = -1;    // item holding keyboard focus, -1 none
    int32_t prevFocusIndex = -1; // focusIndex before the last SetFocus
    // Root form: the open overlays of the whole tree, rectangle and item index per entry.
    std::vector<ImRect> overlayRects;
    std::vector<int32_t> overlayItems;
    // Nested form: its item with an open overlay, -1 none.
    int32_t overlayIndex = -1;
    // Items offered the wheel before the form scrolls itself.
    std::vector<int32_t> wheelItems;
    UIFormatScroller scroller;
    // A root form reads keys and the wheel and draws the overlays of all its descendants.
    bool isRoot = true;
    // The first length text the last layout could not read, with its item's
    // position; empty and -1 after a good layout. Such a layout is refused as
    // a whole (the items keep their sizes) and retried at every UpdateDim.
    std::string badLengthText;
    int32_t badLengthItem = -1;

    UIForm(std::string name, int direction, int index);
    ~UIForm() override;
    UIForm(const UIForm&) = delete;
    UIForm& operator=(const UIForm&) = delete;

    // Deletes the items and returns to a fresh form's state, keeping the
    // scrollable, clip-border, root, hover and scroll-bar settings.
    void ResetForm(std::string name, int direction, int index);

    // ---- Layout ------------------------------------------------------------------
    // Lays the items out when the size changed or an update was requested;
    // costs nothing otherwise, so owners call it every frame.
    void UpdateDim(float w, float h) override;
    // What the content needs, paddings included.
    glm::vec2 GetAutoDim() override;
    // Sizes items first..end-1 in span pixels along the flow axis; returns
    // the (width, height) extent they use.
    glm::vec2 UpdateSubsetDim(int first, int end, float span);
    // Keeps the view where it was after the content length changed.
    const glm::vec2& ResizeScrollAdjust(const glm::vec2& previousContent);
    // Lays this form and every nested one out again at the next UpdateDim.
    void RequestUpdate() override;
    // Inner size: dim less the paddings.
    glm::vec2 InnerDim() const;

    // ---- Items ---------------------------------------------------------------------
    // Adopts a caller-made item (owned unless of kind 48), numbers it, puts
    // it on the wheel list and returns its index.
    int AddCustomItem(UIFormItem* item);
    // Appends a nested form (not root, not scrollable, on the wheel list).
    UIForm* AddForm(int direction);
    // Appends an empty grid of rows x columns cells.
    UIFormGrid* AddGrid(int rows, int columns);
    UIFormItem* GetFocusedItem();
    // Out-of-range positions change nothing. Removing keeps every stored
    // index (focus, overlays, wheel list) on the same item, or clears it
    // when its item went.
    void RemoveItem(int index);
    void RemoveItems(int first, int end);
    // Closes (true) or opens every collapser button of the form tree.
    void CollapseAll(bool collapse);
    // How CollapseAll opens (true) or closes one collapser button (kinds 29
    // and 30); the collapser items install it. Does nothing until then.
    static std::function<void(UIFormItem& collapser, bool open)> collapserStateHook;

    // ---- Keyboard focus --------------------------------------------------------------
    bool SetFocus(bool focus, int direction, bool revert) override;
    bool SetNextFocus(int direction, bool wrapAround) override;
    bool GetFocus() override;
    int GetFocusType() override;
    bool RevertFocus() override;
    bool EscKeyFocus() override;
    bool EnterKeyFocus() override;
    bool ProcessKeyDown(int key) override;
    ImRect GetFocusedRect(float x, float y) override;
    // The root form's key handling, once per frame at the start of Draw.
    void ProcessKeyEvents();
    // Scrolls so that the focused part is visible; a partly visible one stays.
    void ScrollToFocused();

    // ---- Drawing, wheel and overlays ---------------------------------------------------
    void Draw(float x, float y, bool blocked) override;
    void ResetDraw() override;
    bool ScrollChange(float x, float y, float amount) override;
    // Whether the mouse lies inside an open overlay of the form.
    bool OverlayHit();
    void AddOverlayItem(int index, ImRect rect);
    void DrawOverlayItems(float x, float y);
    bool GetOverlayState() override;
    std::vector<ImRect> GetOverlayRects() override;
    void DrawOverlay(float x, float y) override;

private:
    UIFormFocusChain Chain() { return {items, focusIndex, prevFocusIndex}; }
    bool Horizontal() const { return (direction & 1) != 0; }
    void DeleteItem(UIFormItem* item);
    // Keeps the focus and overlay indices on their items after positions
    // first..end-1 were erased.
    void ShiftIndicesAfterRemoval(int first, int end);
    // Drawing treats every direction outside 0..2 as right to left.
    int DrawDirection() const { return direction >= 0 && direction <= 2 ? direction : UIFormRightToLeft; }
    bool DrawsHorizontally() const { return DrawDirection() == UIFormLeftToRight || DrawDirection() == UIFormRightToLeft; }
    // Length of the content with its paddings along one axis.
    float TotalFlow(bool horizontal) const;
};

} // namespace UILib
