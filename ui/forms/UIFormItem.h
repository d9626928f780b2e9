// Base class of everything a form holds: the length texts that place and size
// an item, their decoding into pixels, the box model, the merged look of a
// drawn box and the virtual operations a form lays out, draws and focuses by.
#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Item kinds. A derived class's constructor overwrites its base's kind.
enum UIFormKind : int32_t {
    UIFormKindForm = 1,
    UIFormKindSpacer = 2,
    UIFormKindDivider = 3,
    UIFormKindRectangle = 4,
    UIFormKindRectangleDynamicFill = 5,
    UIFormKindGrid = 7,
    UIFormKindHeader = 8,
    UIFormKindText = 9,
    UIFormKindTextAB = 10,
    UIFormKindTextInput = 11,
    UIFormKindLabeledText = 12,
    UIFormKindLabeledTextInput = 13,
    UIFormKindDateInput = 14,
    UIFormKindLabeledDateInput = 15,
    UIFormKindParagraphInput = 16,
    UIFormKindTextMapInput = 17,
    UIFormKindLabeledTextMapInput = 18,
    UIFormKindImage = 19,
    UIFormKindButton = 20, // also the centred shape
    UIFormKindLabeledButton = 21,
    UIFormKindSelButton = 22,
    UIFormKindLabeledImage = 23,
    UIFormKindImageButton = 24,
    UIFormKindLabeledImageButton = 25,
    UIFormKindLabeledSelImageButton = 26,
    UIFormKindTextButton = 27,
    UIFormKindLabeledTextButton = 28,
    UIFormKindCollapserButton = 29,
    UIFormKindLabeledCollapserButton = 30,
    UIFormKindButtonRow = 31,
    UIFormKindSelImageButton = 32,
    UIFormKindSelTextButton = 33,
    UIFormKindSelButtonRow = 34,
    UIFormKindToggleButtons = 35,
    UIFormKindSelButtonGrid = 36,
    UIFormKindSlider = 37,
    UIFormKindLabeledSlider = 38,
    UIFormKindAnimationTimeline = 39,
    UIFormKindComboBox = 40,
    UIFormKindLabeledComboBox = 41,
    UIFormKindCheckBox = 42,
    UIFormKindLabeledCheckBox = 43,
    UIFormKindCollapserCheckBox = 44,
    UIFormKindLabeledCollapserCheckBox = 45,
    UIFormKindLabeledItem = 46,
    // A program item that whatever holds it deletes (a form, or the labeled wrapper around it).
    UIFormKindProgramItem = 47,
    // A program item its creator owns: no form or wrapper ever deletes it.
    UIFormKindCreatorOwned = 48,
};

// GLFW key codes the form's key handling acts on.
enum UIFormKey : int {
    UIFormKeyEscape = 256,
    UIFormKeyEnter = 257,
    UIFormKeyTab = 258,
    UIFormKeyRight = 262,
    UIFormKeyLeft = 263,
    UIFormKeyDown = 264,
    UIFormKeyUp = 265,
    UIFormKeyPadEnter = 335,
};

class UIFormItem {
public:
    // Four lengths around a box, in pixels.
    struct Sides {
        float left = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    // The look of a drawn box and its text. A field is set when it is not
    // negative (NaN counts as unset); GetBoxFormat merges a state look over a
    // base look field by field.
    struct BoxFormat {
        float outlineWidth = -1.0f;  // outline drawn when > 0
        int32_t outlineColour = -1;
        int32_t fillColour = -1;     // -1: no fill
        float fillAlpha = -1.0f;
        int32_t fontIndex = -1;      // index into ImGui's font list; decides fontScale too
        int32_t textColour = -1;
        float underlineWidth = -1.0f; // underlined when > 0
        float fontScale = 1.0f;
        float shadowSize = -1.0f;    // shadow drawn when it and shadowAlpha are > 0
        float shadowAlpha = -1.0f;   // decides the six shadow fields together
        int32_t shadowSegments = 15;
        uint32_t shadowColour = 0;
        float shadowOffsetX = 1.0f;
        float shadowOffsetY = 1.0f;
    };

    // Item kind (UIFormKind).
    int32_t kind;
    // Nothing here reads it; text inputs name their focus handle with it.
    std::string itemName;
    // Length texts: empty means not given, "N" is N pixels, "N%" is N percent
    // of the reference length named beside each. N is the leading number of
    // the text ("12px" reads 12). Position, size and margin texts refer to
    // the parent's content size; paddings to the item's own size.
    std::string posXText;
    std::string posYText;
    std::string widthText;
    std::string heightText;
    std::string marginLeftText;
    std::string marginRightText;
    std::string marginTopText;
    std::string marginBottomText;
    std::string paddingLeftText;
    std::string paddingRightText;
    std::string paddingTopText;
    std::string paddingBottomText;
    // > 0 with an empty size text along the form's flow: a share of the free
    // space; values above 1 count as 1.
    float fillWeight = 0.0f;
    // false: not drawn, but the item keeps its place in the layout.
    bool visible = true;
    // true: no place in the layout and not drawn.
    bool collapse = false;
    // Position relative to the origin the parent passes, and the size the layout gave.
    glm::vec2 pos{0.0f, 0.0f};
    glm::vec2 dim{0.0f, 0.0f};
    // Decoded paddings (inside the item rectangle) and margins (kept free around it).
    Sides padding;
    Sides margin;
    // Position in the form's item list; a root form holds its owner's number.
    int32_t index = -1;
    // Limits the layout keeps the size within; minDim is also the default natural size.
    glm::vec2 minDim{0.0f, 0.0f};
    glm::vec2 maxDim{FLT_MAX, FLT_MAX};

    explicit UIFormItem(int kind);
    virtual ~UIFormItem();
    UIFormItem(const UIFormItem&) = default;
    UIFormItem& operator=(const UIFormItem&) = default;

    // ---- Operations a form calls; the defaults describe an item that takes
    // no focus, has no overlay and ignores the wheel. --------------------------

    // Whether the form draws the item at origin (x, y) this frame: visible,
    // not of zero size, and overlapping clip strictly (touching edges do not count).
    virtual bool IsVisible(ImRect clip, float x, float y);
    // Called instead of Draw while the item is collapsed, hidden or clipped:
    // clear per-frame drawing state (hover, press, animation).
    virtual void ResetDraw();
    // Redo the own layout at the next UpdateDim (containers pass it on).
    virtual void RequestUpdate();
    // Rectangle of the part holding keyboard focus; the form scrolls it into view.
    virtual ImRect GetFocusedRect(float x, float y);
    // Draw at origin (x, y) and handle the mouse, unless blocked (something above owns the mouse).
    virtual void Draw(float x, float y, bool blocked);
    // The size the layout gives the item: stores it, then decodes the paddings.
    virtual void UpdateDim(float w, float h);
    // Paddings from their texts against the item's own size; empty or unreadable gives 0.
    virtual void UpdatePadding();
    // pos = (x, y), except that a position text replaces a coordinate with its
    // value against parentW/parentH plus offsetX/offsetY (the form's leading
    // paddings), so a position text ignores the item's margins.
    virtual const glm::vec2& SetPos(float x, float y, float parentW, float parentH, float offsetX, float offsetY);
    // Margins from their texts against the parent's content size; empty or unreadable gives 0.
    virtual const Sides& SetMargin(float parentW, float parentH);
    // Natural size, paddings included; used for a size text that is empty.
    virtual glm::vec2 GetAutoDim();
    // Give or take keyboard focus. direction 1: focus arrives going forward
    // (enter at the first part), else backward (enter at the last). revert:
    // the call comes from RevertFocus. Returns whether the item holds focus after.
    virtual bool SetFocus(bool focus, int direction, bool revert);
    // Move focus one step inside the item; false when there is no further part
    // that way and the item has given focus up.
    virtual bool SetNextFocus(int direction, bool wrapAround);
    virtual bool GetFocus();
    // The kind of the focused input, -1 for none.
    virtual int GetFocusType();
    // Give focus back to what held it before; whether the item then holds focus.
    virtual bool RevertFocus();
    // Escape, Enter and arrow keys while focused; the result says whether the
    // form keeps focus.
    virtual bool EscKeyFocus();
    virtual bool EnterKeyFocus();
    virtual bool ArrowKeyFocus(int key);
    // Offered every pressed key first while focused; true consumes it.
    virtual bool ProcessKeyDown(int key);
    // An open overlay (drop-down list, calendar): its state, its rectangles
    // (global) and its drawing after every other item of the root form.
    virtual bool GetOverlayState();
    virtual std::vector<ImRect> GetOverlayRects();
    virtual void DrawOverlay(float x, float y);
    virtual void SetCollapse(bool collapse);
    // One wheel step at origin (x, y); true when the item consumed it.
    virtual bool ScrollChange(float x, float y, float amount);

    // ---- Length texts ----------------------------------------------------------

    // Reads a length text: its leading number and whether it ends in "%".
    // False for an empty text, a text without a leading number or a number
    // beyond the float range; such a text is a user's mistake, never a crash.
    static bool ParseLength(const std::string& text, float& number, bool& percent);
    // Pixels of a length text against the reference length parent; no value
    // when the text is empty or unreadable.
    static std::optional<float> DecodeValue(const std::string& text, float parent);
    // Adds a length text to running sums: a percentage's number / 100 to
    // fraction, pixels to pixels, nothing for an empty text. False (and
    // nothing added) for an unreadable text.
    static bool DecodeValueAdd(const std::string& text, float& pixels, float& fraction);
    // Length of a box whose content is content long between the padding
    // texts first and second; percentages are of the total itself, and
    // percentages summing to 100 or more leave only the pixel part.
    // Unreadable texts count as empty.
    static float GetTotalWithPadding(const std::string& first, const std::string& second, float content);
    // First of the item's twelve length texts that is not empty and cannot be
    // read, or null when all can.
    const std::string* FindBadLength() const;

    // ---- Looks and rectangles --------------------------------------------------

    // state's set fields over fallback's; fontIndex decides fontScale too and
    // shadowAlpha decides the whole shadow group.
    static BoxFormat GetBoxFormat(const BoxFormat& state, const BoxFormat& fallback);
    // The item rectangle at origin (x, y), and the same less the paddings.
    ImRect GetItemRect(float x, float y) const;
    ImRect GetContentRect(float x, float y) const;
};

} // namespace UILib
