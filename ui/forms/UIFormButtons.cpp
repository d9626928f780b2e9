// Buttons, toggle buttons and check boxes of the forms: look choice, press
// pulses, drawing and natural sizes.
#include "ui/forms/UIFormButtons.h"

#include <algorithm>

#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"

namespace UILib {

namespace {

// Changes the caller's rectangle in place, so whatever is drawn from it afterwards grows too.
void Grow(ImRect& r, float by)
{
    r.Min.x -= by;
    r.Min.y -= by;
    r.Max.x += by;
    r.Max.y += by;
}

// A negative fillColour means no fill, as the drawing code tests for fillColour >= 0. Fields not
// set here keep the BoxFormat defaults.
UIFormItem::BoxFormat OutlinedLook(int32_t outlineColour, int32_t fillColour)
{
    UIFormItem::BoxFormat f;
    f.outlineWidth = 1.0f;
    f.outlineColour = outlineColour;
    f.fillColour = fillColour;
    f.fillAlpha = 1.0f;
    f.fontIndex = 0;
    f.textColour = 0x000000;
    return f;
}

} // namespace

// ---- Button ----------------------------------------------------------------------------

UIFormItem::BoxFormat UIFormButton::DefaultFormat() { return OutlinedLook(0x000000, -1); }

// Covers frames in which the button is not drawn, when no Draw call clears the last pulse.
void UIFormButton::ResetDraw()
{
    *clicked = false;
    mouseState = 0;
}

// Shared by the buttons' Draw methods. It puts the chosen format in look, may enlarge r, and
// returns whether a press began. It only ever raises *clicked, so callers clear the flag first.
bool UIFormButton::ChooseLook(const BoxFormat& base, ImRect& r, bool blocked, bool hoverWhenBlocked,
                              bool writeState, BoxFormat& look)
{
    bool press = false;
    int state = 0;
    // With hoverWhenBlocked a blocked button still shows its hover and pressed looks, though it
    // cannot be pressed. The pointer takes precedence over highlighted.
    if (VecInBBClip(GetGlobalMousePos(), r) && (!blocked || hoverWhenBlocked)) {
        state = 1;
        if (MouseDown()) {
            state = 2;
            look = GetBoxFormat(pressedFormat, base);
            // MouseDown alone gives the pressed look; a click also needs DragStart, so holding the
            // mouse button down is not a press by itself.
            press = DragStart() && !blocked;
        } else {
            look = GetBoxFormat(hoverFormat, base);
        }
    } else if (highlighted) {
        // The highlight builds on the hover look, which itself builds on base. Growing r after the
        // hit test leaves the sensitive area unchanged, while the caller's shadow follows the
        // larger rectangle.
        look = GetBoxFormat(highlightFormat, GetBoxFormat(hoverFormat, base));
        Grow(r, 1.0f);
    } else {
        look = base;
    }
    // Selectable image and text buttons pass false here, so drawing them leaves mouseState
    // untouched.
    if (writeState)
        mouseState = state;
    if (press)
        *clicked = true;
    return press;
}

void UIFormButton::DrawShadow(const BoxFormat& look, const ImRect& r)
{
    // Size and alpha must both be positive for a shadow. Callers draw it before the box so that
    // the fill covers it.
    if (look.shadowSize > 0.0f && look.shadowAlpha > 0.0f)
        UIDropShadow(r, look.shadowSize, look.shadowAlpha, look.shadowSegments, look.shadowColour,
                     look.shadowOffsetX, look.shadowOffsetY);
}

void UIFormButton::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    ImRect r = GetContentRect(x, y);
    *clicked = false;
    mouseState = 0;
    // Tests the button's own format, not the look chosen for this frame, so hovering does not
    // change the outcome. An outline width of 0 does not qualify; it has to be negative.
    if (format.fillColour < 0 && format.outlineWidth < 0.0f)
        DrawNullButton(r);
    BoxFormat look;
    ChooseLook(format, r, blocked, false, true, look);
    DrawShadow(look, r);
    if (look.fillColour >= 0)
        UIDrawAlphaRoundCornerBB(r, look.fillColour, look.fillAlpha, cornerRadius, corners);
    if (look.outlineWidth > 0.0f)
        UIDrawRoundBBOutlineCorner(r, look.outlineColour, cornerRadius, look.outlineWidth, corners);
}

void UIFormSelButton::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    ImRect r = GetContentRect(x, y);
    *clicked = false;
    mouseState = 0;
    // The selected look replaces format as the base, so hover, pressed and highlight looks are
    // built on top of it.
    const BoxFormat base = selected ? GetBoxFormat(selectedFormat, format) : format;
    BoxFormat look;
    // The look is already chosen when the state flips, so the selected look changes on the next
    // draw.
    if (ChooseLook(base, r, blocked, false, true, look))
        selected = !selected;
    DrawShadow(look, r);
    UIFormDrawBox(r, look.fillColour, look.fillAlpha, look.outlineColour, look.outlineWidth, cornerRadius, corners);
}

// ---- Image buttons -------------------------------------------------------------------------

UIFormImageButton::UIFormImageButton(bool& clicked, std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect)
    : UIFormButton(clicked), image(std::move(imageName), imageSize, pixelRect)
{
    // The UIFormButton constructor is given no kind, so it is set in the body, after the base has
    // run. UIFormSelImageButton replaces it once more in the same way.
    kind = UIFormKindImageButton;
}

UIFormImageButton::UIFormImageButton(bool& clicked, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect)
    : UIFormButton(clicked), image(imageIndex, imageSize, pixelRect)
{
    kind = UIFormKindImageButton;
}

void UIFormImageButton::DrawImage(const ImRect& r, bool blocked)
{
    // The margins were resolved by UpdateDim, which therefore has to run before the first draw.
    image.Draw(r.Min.x + image.margin.left, r.Min.y + image.margin.top, blocked);
}

// Serves both the plain and the selectable image button. The plain one passes a null flip; the
// selectable one passes its selected state to be toggled by a press.
void UIFormImageButton::DrawButton(float x, float y, bool blocked, const BoxFormat& base, bool writeState, bool* flip)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    ImRect r = GetContentRect(x, y);
    *clicked = false;
    if (writeState)
        mouseState = 0;
    // 0 puts the image beneath the fill, 1 between fill and outline. Any other value draws no
    // image.
    if (imageOnTop == 0)
        DrawImage(r, blocked);
    BoxFormat look;
    if (ChooseLook(base, r, blocked, true, writeState, look) && flip)
        *flip = !*flip;
    DrawShadow(look, r);
    // The box is drawn in two passes, fill here and outline at the end, so that an image on top
    // covers the fill but not the outline.
    UIFormDrawBox(r, look.fillColour, look.fillAlpha, -1, 0.0f, cornerRadius, corners);
    if (imageOnTop == 1)
        DrawImage(r, blocked);
    UIFormDrawBox(r, -1, 0.0f, look.outlineColour, look.outlineWidth, cornerRadius, corners);
}

void UIFormImageButton::Draw(float x, float y, bool blocked) { DrawButton(x, y, blocked, format, true, nullptr); }

void UIFormImageButton::UpdateDim(float w, float h)
{
    // dim is stored first because UpdatePadding takes no size of its own.
    dim = {w, h};
    UpdatePadding();
    const float cw = w - padding.left - padding.right;
    const float ch = h - padding.top - padding.bottom;
    // The margins must be resolved against the content area before they are subtracted. A width of
    // 100 with 10 of padding and 5 of image margin on each side leaves the image 70.
    image.SetMargin(cw, ch);
    image.dim = {cw - image.margin.left - image.margin.right, ch - image.margin.top - image.margin.bottom};
    image.UpdatePadding();
}

glm::vec2 UIFormImageButton::GetAutoDim()
{
    const glm::vec2 natural = image.GetAutoDim();
    auto outer = [](const std::string& size, const std::string& lead, const std::string& trail, float nat) {
        float pixels = 0.0f, fraction = 0.0f;
        DecodeValueAdd(lead, pixels, fraction);
        DecodeValueAdd(trail, pixels, fraction);
        float sizePx = nat, sizeFraction = 0.0f; // only the pixel part of a size text counts
        if (!size.empty()) {
            sizePx = 0.0f;
            DecodeValueAdd(size, sizePx, sizeFraction);
        }
        const float total = pixels + sizePx;
        // Margin fractions refer to the outer size, so the pixels are divided by what the
        // fractions leave. A 60 pixel image with margins of 0.1 on both sides needs 60 / 0.8 = 75.
        // Fractions adding up to 1 or more leave the pixel sum as it is.
        return 1.0f - fraction > 0.0f ? total / (1.0f - fraction) : total;
    };
    const float w = outer(image.widthText, image.marginLeftText, image.marginRightText, natural.x);
    const float h = outer(image.heightText, image.marginTopText, image.marginBottomText, natural.y);
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, w),
            GetTotalWithPadding(paddingTopText, paddingBottomText, h)};
}

UIFormSelImageButton::UIFormSelImageButton(bool& clicked, std::string imageName, glm::vec2 imageSize,
                                           glm::vec4 pixelRect)
    : UIFormImageButton(clicked, std::move(imageName), imageSize, pixelRect)
{
    kind = UIFormKindSelImageButton;
}

UIFormSelImageButton::UIFormSelImageButton(bool& clicked, int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect)
    : UIFormImageButton(clicked, imageIndex, imageSize, pixelRect)
{
    kind = UIFormKindSelImageButton;
}

void UIFormSelImageButton::Draw(float x, float y, bool blocked)
{
    // The base is picked before DrawButton runs, so a press that flips selected shows in the base
    // look from the next draw on.
    DrawButton(x, y, blocked, selected ? GetBoxFormat(selectedFormat, format) : format, false, &selected);
}

// ---- Text buttons --------------------------------------------------------------------------

void UIFormTextButton::DrawLabel(const ImRect& r, const BoxFormat& look, bool scaled) const
{
    if (text.empty())
        return;
    // Wrapped text is drawn by one call that takes the underline as yes or no, so the actual
    // underlineWidth matters only for unwrapped text.
    if (wrap) {
        UITextAlignedG(r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight(), text, look.textColour, look.fontIndex, align,
                       UITextWrapWord, look.underlineWidth > 0.0f, look.fontScale);
        return;
    }
    // Without scaled, the text helpers are called with no scale argument and use their own
    // default. The underline below follows the same choice so that it matches the text.
    if (scaled)
        UIAddTextWithFontBB(r, text, look.textColour, look.fontIndex, align, look.fontScale);
    else
        UIAddTextWithFontBB(r, text, look.textColour, look.fontIndex, align);
    if (look.underlineWidth <= 0.0f)
        return;
    if (scaled)
        UIAddTextUnderline(r, text, look.textColour, look.fontIndex, align, look.underlineWidth, look.fontScale);
    else
        UIAddTextUnderline(r, text, look.textColour, look.fontIndex, align, look.underlineWidth);
}

void UIFormTextButton::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    ImRect r = GetContentRect(x, y);
    *clicked = false;
    mouseState = 0;
    BoxFormat look;
    // Unlike the plain UIFormButton, a text button passes true for hoverWhenBlocked and so keeps
    // reacting visually to the pointer while blocked.
    ChooseLook(format, r, blocked, true, true, look);
    DrawShadow(look, r);
    UIFormDrawBox(GetItemRect(x, y), look.fillColour, look.fillAlpha, look.outlineColour, look.outlineWidth,
                  cornerRadius, corners);
    DrawLabel(r, look, true);
}

glm::vec2 UIFormTextButton::GetAutoDim()
{
    glm::vec2 d = UIGetTextDim(text, format.fontIndex, format.fontScale);
    // Taking the widest underline of the four looks reserves room in advance, so an underline that
    // appears on hover does not change the natural height. A text 18 high with an underline of 2
    // gives 2 + 1 + 18 = 21.
    const float underline = std::max({format.underlineWidth, hoverFormat.underlineWidth,
                                      pressedFormat.underlineWidth, highlightFormat.underlineWidth});
    if (underline > 0.0f)
        d.y = underline + 1.0f + d.y;
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, d.x),
            GetTotalWithPadding(paddingTopText, paddingBottomText, d.y)};
}

void UIFormSelTextButton::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const ImRect content = GetContentRect(x, y);
    // ChooseLook may enlarge r, so the label is drawn from the unchanged content rectangle and
    // stays put when the button is highlighted.
    ImRect r = content;
    *clicked = false;
    BoxFormat look;
    // In an exclusive row or grid this toggle is temporary, since the container rewrites selected
    // from its selection int before each draw.
    if (ChooseLook(selected ? GetBoxFormat(selectedFormat, format) : format, r, blocked, true, false, look))
        selected = !selected;
    DrawShadow(look, r);
    UIFormDrawBox(r, look.fillColour, look.fillAlpha, look.outlineColour, look.outlineWidth, cornerRadius, corners);
    DrawLabel(content, look, false);
}

// ---- Toggle buttons ------------------------------------------------------------------------

UIFormToggleButtons::UIFormToggleButtons(int32_t& selection, bool& changed, std::vector<std::string> labels)
    : UIFormItem(UIFormKindToggleButtons), selection(&selection), changed(&changed), labels(std::move(labels))
{
    // The parameter hides the member of the same name, so this writes 0 to the caller's int and
    // leaves the stored pointer alone. Any selection made before construction is lost.
    selection = 0;
}

UIFormItem::BoxFormat UIFormToggleButtons::DefaultFormat()
{
    BoxFormat f = OutlinedLook(0xABABAB, 0xABABAB);
    f.textColour = 0xABABAB;
    return f;
}

void UIFormToggleButtons::Draw(float x, float y, bool blocked)
{
    *changed = false;
    const ImRect r = GetContentRect(x, y);
    const glm::vec2 mouse = GetGlobalMousePos();
    const float h = r.GetHeight();
    const float half = 0.5f * format.outlineWidth;
    // With no labels this is -1, and the loop below does not run.
    const int last = int(labels.size()) - 1;
    float cursor = r.Min.x;
    for (int i = 0; i <= last; ++i) {
        // Each segment is half an outline wider than the cursor's advance, so neighbouring
        // outlines overlap. A label 40 wide with labelPadding 8 and an outline of 1 gives a width
        // of 56.5, and the next segment starts 56 further on.
        const float w = UIGetTextWidth(labels[size_t(i)], format.fontIndex, format.fontScale) + 2.0f * labelPadding + half;
        const ImRect s = GetBB(cursor, r.Min.y, w, h);
        cursor += w - half;
        const bool sel = i == *selection;
        // The end segments use the rounded helpers, each with its own corner string; the inner
        // ones are plain boxes.
        if (i == 0 || i == last) {
            const char* c = i == 0 ? "0101" : "1010";
            if (sel)
                UIDrawAlphaRoundCornerBB(s, format.fillColour, format.fillAlpha, cornerRadius, c);
            UIDrawRoundBBOutlineCorner(s, format.outlineColour, cornerRadius, format.outlineWidth, c);
        } else {
            if (sel)
                UIDrawAlphaBB(s, format.fillColour, format.fillAlpha);
            UIDrawBBOutline(s, format.outlineColour, format.outlineWidth);
        }
        UIAddTextWithFontBB(s, labels[size_t(i)], sel ? 0xFFFFFF : format.textColour, format.fontIndex, {0.5f, 0.45f});
        // Tested after the segment is drawn, so its selected look appears on the next draw.
        // Pressing the segment already selected raises *changed too. Where two segments overlap,
        // the later one wins.
        if (!blocked && DragStart() && VecInBBClip(mouse, s)) {
            *selection = i;
            *changed = true;
        }
    }
}

glm::vec2 UIFormToggleButtons::GetAutoDim()
{
    float w = 0.0f;
    // Adds up the same steps by which Draw moves its cursor.
    for (const std::string& l : labels)
        w += UIGetTextWidth(l, format.fontIndex, format.fontScale) + 2.0f * labelPadding;
    // The height comes from a fixed letter, so it depends on the font and not on the labels.
    return {w, UIGetTextHeight("T", format.fontIndex, format.fontScale)};
}

// ---- Check box -----------------------------------------------------------------------------

UIFormItem::BoxFormat UIFormCheckBox::DefaultFormat()
{
    BoxFormat f = OutlinedLook(0xABABAB, 0xFFFFFF);
    // Draw shows no text for a check box, so the font and text colour set by OutlinedLook are
    // replaced by -1.
    f.fontIndex = -1;
    f.textColour = -1;
    return f;
}

UIFormItem::BoxFormat UIFormCheckBox::FocusFormat()
{
    BoxFormat f;
    f.outlineWidth = 1.0f;
    f.outlineColour = 0x2BA9E0;
    return f;
}

bool UIFormCheckBox::EnterKeyFocus()
{
    // Enter does two things at once: it gives the box focus and toggles it. Draw can only take the
    // focus away again.
    focus = true;
    *checked = !*checked;
    return true;
}

void UIFormCheckBox::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const ImRect r = GetContentRect(x, y);
    // The box is a square at the top left of the content, sized by the shorter side: 120 by 20
    // gives a box of 20. Only this square reacts to the mouse.
    const float side = std::min(dim.x, dim.y);
    ImRect box = GetBB(r.Min.x, r.Min.y, side, side);
    if (VecInBBClip(GetGlobalMousePos(), box)) {
        if (DragStart() && !blocked)
            *checked = !*checked;
    } else if (DragStart()) {
        focus = false;
    }
    // Chosen after the toggle above, so a click shows in the same frame.
    BoxFormat look = *checked ? GetBoxFormat(checkedFormat, format) : format;
    if (focus) {
        look = GetBoxFormat(focusFormat, look);
        // Growing after the hit test keeps the clickable area the same, and the tick below is
        // placed from r and side, so it does not move with the focus outline.
        Grow(box, 1.0f);
    }
    if (look.fillColour >= 0)
        UIDrawAlphaBB(box, look.fillColour, look.fillAlpha);
    if (look.outlineWidth > 0.0f)
        UIDrawBBOutline(box, look.outlineColour, look.outlineWidth);
    if (!*checked)
        return;
    const float W = look.outlineWidth;
    // The tick's thickness is a fifth of the side, but at least 1 so that it stays visible in tiny
    // boxes.
    const float t = std::max(1.0f, side / 5.0f);
    // The tick spans s, the side less the outlines and room for the line's thickness. With side 20
    // and W 1, t is 4, s is 16 and third about 5.33, which puts the points at about (2, 9), (7.33,
    // 14.33) and (18, 3.67) from the box corner.
    const float s = side - 0.5f * t - 2.0f * W;
    const float third = s / 3.0f;
    const float bx = r.Min.x + W + 0.25f * t + third;
    const float by = r.Min.y + side - 0.5f * t - W - 0.5f * third;
    const ImVec2 points[3] = {{bx - third, by - third}, {bx, by}, {bx + 2.0f * third, by - 2.0f * third}};
    // Flags of 0 leave the line open, so the last point is not joined back to the first.
    ImGui::GetWindowDrawList()->AddPolyline(points, 3, Cl(unsigned(checkColour)), 0, t);
}

} // namespace UILib
