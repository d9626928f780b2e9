// A form item that places any items in a grid of equal cells, each centred
// in its cell, and passes keyboard focus and overlays through to them so a
// grid of inputs behaves inside a form like a small form of its own.
#pragma once

#include <utility>
#include <vector>

#include "ui/forms/UIFormFocusChain.h"
#include "ui/forms/UIFormItem.h"

namespace UILib {

class UIFormGrid : public UIFormItem {
public:
    int32_t rows;
    int32_t columns;
    // Row-major: item i sits in row i / columns, column i % columns. Owned,
    // except items of UIFormKindCreatorOwned.
    std::vector<UIFormItem*> items;
    float columnGap = 0.0f;
    float rowGap = 0.0f;
    glm::vec2 cellSize{0.0f, 0.0f};     // set by UpdateDim
    glm::vec2 contentSize{0.0f, 0.0f};  // set by UpdateDim
    int32_t focusedIndex = -1;          // item holding keyboard focus
    int32_t previousFocused = -1;       // focusedIndex before the last SetFocus
    int32_t overlayIndex = -1;          // item whose overlay is open

    // rows and columns must be at least 1.
    UIFormGrid(int rows, int columns);
    ~UIFormGrid() override;
    UIFormGrid(const UIFormGrid&) = delete;
    UIFormGrid& operator=(const UIFormGrid&) = delete;

    // Numbers the item, appends it and takes ownership; returns its index.
    int AddItem(UIFormItem* item);
    // (row, column) of a list position.
    std::pair<uint32_t, uint32_t> GetRowCol(int index) const;
    UIFormItem* GetFocusedItem();

    void ResetDraw() override;
    ImRect GetFocusedRect(float x, float y) override;
    void Draw(float x, float y, bool blocked) override;
    // Lays the cells out only when the size changed.
    void UpdateDim(float w, float h) override;
    glm::vec2 GetAutoDim() override;
    bool SetFocus(bool focus, int direction, bool revert) override;
    // Moves linearly, row by row, entering and leaving nested containers.
    bool SetNextFocus(int direction, bool wrapAround) override;
    bool GetFocus() override;
    int GetFocusType() override;
    bool RevertFocus() override;
    bool EnterKeyFocus() override;
    bool GetOverlayState() override;
    std::vector<ImRect> GetOverlayRects() override;
    void DrawOverlay(float x, float y) override;

private:
    UIFormFocusChain Chain() { return {items, focusedIndex, previousFocused}; }
};

} // namespace UILib
