// A label and an inner item laid out beside or above each other as one form
// item. To the form it behaves as the inner item: focus, keys, overlays and
// the wheel are passed on to it.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormDate.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace UILib {

// Two parts laid out along one axis as a form lays out its items; shared by
// the labeled items and the labeled slider.
struct UIFormPair {
    UIFormItem* parts[2];
    int flowAxis; // 0: side by side, 1: one above the other
    // Natural size of part k; its own GetAutoDim when empty.
    std::function<glm::vec2(int)> natural;

    glm::vec2 Natural(int k) const { return natural ? natural(k) : parts[k]->GetAutoDim(); }
    // Sizes both parts inside inner, sharing span along the flow between them.
    void Size(glm::vec2 inner, float span) const;
    // What both parts need, without the owner's paddings; flowLength decodes position texts.
    glm::vec2 AutoDim(float flowLength) const;
    // Places and draws both parts in owner's content at origin (x, y), gap apart.
    void Place(const UIFormItem& owner, float x, float y, float gap, bool blocked) const;
    // Owner-level steps: size owner to (w, h) and its parts within its content less gap
    // (nothing when the size is unchanged), and owner's natural size with its paddings.
    void SizeOwner(UIFormItem& owner, float w, float h, float gap) const;
    glm::vec2 OwnerAutoDim(const UIFormItem& owner) const;
};

class UIFormLabeledItem : public UIFormItem {
public:
    // Where the label stands relative to the inner item.
    enum Placement : int32_t { LabelAbove = 0, LabelLeft = 1, LabelBelow = 2, LabelRight = 3 };

    UIFormText label;
    UIFormItem* item;
    int32_t placement = LabelLeft;

    // item is linked, not owned, unless it is of kind 47.
    UIFormLabeledItem(std::string label, UIFormItem* item);
    ~UIFormLabeledItem() override;
    UIFormLabeledItem(const UIFormLabeledItem&) = delete;
    UIFormLabeledItem& operator=(const UIFormLabeledItem&) = delete;

    // Lays the two parts out as a form would along bit 0 of placement
    // (set: side by side), only when the size changed.
    void UpdateDim(float w, float h) override;
    glm::vec2 GetAutoDim() override;
    void Draw(float x, float y, bool blocked) override;

    void ResetDraw() override { item->ResetDraw(); }
    ImRect GetFocusedRect(float x, float y) override { return item->GetFocusedRect(x + pos.x, y + pos.y); }
    bool SetFocus(bool f, int direction, bool revert) override { return item->SetFocus(f, direction, revert); }
    bool SetNextFocus(int direction, bool wrapAround) override { return item->SetNextFocus(direction, wrapAround); }
    bool GetFocus() override { return item->GetFocus(); }
    int GetFocusType() override { return item->GetFocusType(); }
    bool RevertFocus() override { return item->RevertFocus(); }
    bool EscKeyFocus() override { return item->EscKeyFocus(); }
    bool EnterKeyFocus() override { return item->EnterKeyFocus(); }
    bool ArrowKeyFocus(int key) override { return item->ArrowKeyFocus(key); }
    bool ProcessKeyDown(int key) override { return item->ProcessKeyDown(key); }
    bool GetOverlayState() override { return item->GetOverlayState(); }
    std::vector<ImRect> GetOverlayRects() override { return item->GetOverlayRects(); }
    void DrawOverlay(float x, float y) override { item->DrawOverlay(x, y); }
    bool ScrollChange(float x, float y, float amount) override { return item->ScrollChange(x + pos.x, y + pos.y, amount); }

private:
    // The two parts in layout order (reversed for every placement from 2 up)
    // or in drawing order (reversed for 2 and 3 only).
    UIFormPair Children(bool drawing);
};

// A labeled item that embeds its inner item.
template <class Inner, int32_t Kind>
class UIFormLabeled : public UIFormLabeledItem {
public:
    Inner inner;

    template <class... Args>
    explicit UIFormLabeled(std::string label, Args&&... args)
        : UIFormLabeledItem(std::move(label), nullptr), inner(std::forward<Args>(args)...)
    {
        kind = Kind;
        item = &inner;
    }
    // The embedded item ends with this object: the base must not look at it.
    ~UIFormLabeled() override { item = nullptr; }
};

// Hiding the row hides what its collapser folds; showing it again shows them
// only while the collapser is open.
template <class Inner, int32_t Kind>
class UIFormLabeledCollapser : public UIFormLabeled<Inner, Kind> {
public:
    using UIFormLabeled<Inner, Kind>::UIFormLabeled;
    void SetCollapse(bool c) override
    {
        this->collapse = c;
        this->inner.collapse = c;
        this->inner.SetItemsCollapse(c || !this->inner.open);
    }
};

using UIFormLabeledText = UIFormLabeled<UIFormText, UIFormKindLabeledText>;
using UIFormLabeledButton = UIFormLabeled<UIFormButton, UIFormKindLabeledButton>;
using UIFormLabeledImage = UIFormLabeled<UIFormImage, UIFormKindLabeledImage>;
using UIFormLabeledImageButton = UIFormLabeled<UIFormImageButton, UIFormKindLabeledImageButton>;
using UIFormLabeledSelImageButton = UIFormLabeled<UIFormSelImageButton, UIFormKindLabeledSelImageButton>;
using UIFormLabeledTextButton = UIFormLabeled<UIFormTextButton, UIFormKindLabeledTextButton>;
using UIFormLabeledTextInput = UIFormLabeled<UIFormTextInput, UIFormKindLabeledTextInput>;
using UIFormLabeledTextMapInput = UIFormLabeled<UIFormTextMapInput, UIFormKindLabeledTextMapInput>;
using UIFormLabeledDateInput = UIFormLabeled<UIFormDateInput, UIFormKindLabeledDateInput>;
using UIFormLabeledComboBox = UIFormLabeled<UIFormComboBox, UIFormKindLabeledComboBox>;
using UIFormLabeledCheckBox = UIFormLabeled<UIFormCheckBox, UIFormKindLabeledCheckBox>;
using UIFormLabeledCollapserButton = UIFormLabeledCollapser<UIFormCollapserButton, UIFormKindLabeledCollapserButton>;
using UIFormLabeledCollapserCheckBox =
    UIFormLabeledCollapser<UIFormCollapserCheckBox, UIFormKindLabeledCollapserCheckBox>;

} // namespace UILib
