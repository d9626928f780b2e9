// Containers of buttons: a row of independent buttons spread over its width
// (scrolled with Shift and the wheel when they overflow), and a row and a
// grid of mutually exclusive selectable buttons bound to one selection int.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/forms/UIFormButtons.h"

namespace UILib {

// Shared by the rows: spreading buttons over the width, the clip and scroll
// bar of an overflowing row, and Shift-wheel scrolling.
class UIFormRowBase : public UIFormItem {
public:
    float gap = 0.0f;            // space between neighbours, from the last layout
    float contentWidth = 0.0f;   // laid-out width of the buttons
    float tallest = 0.0f;
    float scrollerThickness = 10.0f;
    bool scrollDragging = false;
    float scroll = 0.0f;         // fraction 0..1 of the overflow
    bool scrollable = true;      // clip and scroll an overflow; else it spills over
    int32_t focusedIndex = -1;   // a page's choice; only GetFocusedRect reads it

    explicit UIFormRowBase(int kind) : UIFormItem(kind) {}
    UIFormRowBase(const UIFormRowBase&) = delete;
    UIFormRowBase& operator=(const UIFormRowBase&) = delete;

    void UpdateDim(float w, float h) override;
    void Draw(float x, float y, bool blocked) override;
    // Shift and the wheel over the row scroll an overflow.
    bool ScrollChange(float x, float y, float amount) override;
    ImRect GetFocusedRect(float x, float y) override;
    glm::vec2 GetAutoDim() override;
    // Clears the buttons' click pulses, so a row that is not drawn reports no click.
    void ResetDraw() override;

    int Count() const { return int(buttons_.size()); }
    UIFormButton* Button(int i) const { return buttons_[size_t(i)]; }

    // Takes a new button and the bool it clicks into; numbers it.
    template <class B>
    B* Adopt(std::unique_ptr<bool>& flag, B* button)
    {
        button->index = Count();
        buttons_.push_back(button);
        clickedFlags.push_back(flag.release());
        return button;
    }

protected:
    // Exclusive containers: selection before and after button i draws.
    virtual void BeforeDraw(int) {}
    virtual void AfterDraw(int) {}

public:
    std::vector<bool*> clickedFlags; // owned, one per button
    ~UIFormRowBase() override;

protected:
    std::vector<UIFormButton*> buttons_; // owned, display order
};

class UIFormButtonRow : public UIFormRowBase {
public:
    UIFormButtonRow() : UIFormRowBase(UIFormKindButtonRow) {}
    UIFormImageButton* AddImageButton(std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormImageButton* AddImageButton(int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormTextButton* AddTextButton(std::string label);
    // Toggles on its own: a plain row makes nothing exclusive.
    UIFormSelTextButton* AddSelTextButton(std::string label);
};

// What the exclusive row and grid share: the selection and its buttons.
class UIFormSelection {
public:
    int32_t* selection;
    std::vector<int32_t> order;  // per button: its index in imageButtons or textButtons
    std::vector<int32_t> isText; // per button: 1 text, 0 image
    std::vector<UIFormSelImageButton*> imageButtons;
    std::vector<UIFormSelTextButton*> textButtons;

    explicit UIFormSelection(int32_t& selection) : selection(&selection) {}
    bool& Selected(int i) const;

protected:
    // Builds a selectable button clicking into a new bool and hands it to row.
    template <class B, class... Args>
    B* AddTo(UIFormRowBase& row, std::vector<B*>& list, int32_t text, Args&&... args)
    {
        auto flag = std::make_unique<bool>(false);
        order.push_back(int32_t(list.size()));
        isText.push_back(text);
        B* button = new B(*flag, std::forward<Args>(args)...);
        list.push_back(row.Adopt(flag, button));
        return button;
    }
};

class UIFormSelButtonRow : public UIFormRowBase, public UIFormSelection {
public:
    explicit UIFormSelButtonRow(int32_t& selection)
        : UIFormRowBase(UIFormKindSelButtonRow), UIFormSelection(selection) {}
    UIFormSelTextButton* AddSelTextButton(std::string label);
    UIFormSelImageButton* AddSelImageButton(std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormSelImageButton* AddSelImageButton(int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);

protected:
    void BeforeDraw(int i) override;
    void AfterDraw(int i) override;
};

// Exclusive buttons in rows x columns cells, filled row by row; no scrolling.
class UIFormSelButtonGrid : public UIFormRowBase, public UIFormSelection {
public:
    int32_t rows;
    int32_t columns;
    float rowGap = 0.0f;    // counted by the natural size only
    float columnGap = 0.0f;
    glm::vec2 cellSize{0.0f, 0.0f};
    glm::vec2 contentSize{0.0f, 0.0f};

    // Fewer than one row or column counts as one.
    UIFormSelButtonGrid(int32_t& selection, int rows, int columns);
    UIFormSelTextButton* AddSelTextButton(std::string label);
    UIFormSelImageButton* AddSelImageButton(std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect);
    UIFormSelImageButton* AddSelImageButton(int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect);
    // (row, column) of a button index.
    std::pair<uint32_t, uint32_t> GetRowCol(int index) const;

    void UpdateDim(float w, float h) override;
    void Draw(float x, float y, bool blocked) override;
    bool ScrollChange(float, float, float) override { return false; }
    glm::vec2 GetAutoDim() override;
};

} // namespace UILib
