// Static form items: drawing and natural sizes of texts, dividers,
// rectangles, images and the centred shape.
#include "ui/forms/UIFormStatic.h"

#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"

namespace UILib {

void UIFormDrawBox(const ImRect& r, int32_t fillColour, float fillAlpha, int32_t outlineColour, float outlineWidth,
                   float cornerRadius, const std::string& corners)
{
    // A negative colour means none, for fill and outline alike; a zero alpha or width also
    // switches its part off.
    const bool fill = fillColour >= 0 && fillAlpha > 0.0f;
    const bool outline = outlineWidth > 0.0f && outlineColour >= 0;
    // Rounded and square boxes use separate drawing calls, and corners has an effect only with a
    // positive radius. In both cases the fill comes first, so the outline lies on top of it.
    if (cornerRadius > 0.0f) {
        if (fill)
            UIDrawAlphaRoundCornerBB(r, fillColour, fillAlpha, cornerRadius, corners);
        if (outline)
            UIDrawRoundBBOutlineCorner(r, outlineColour, cornerRadius, outlineWidth, corners);
        return;
    }
    if (fill)
        UIDrawAlphaBB(r, fillColour, fillAlpha);
    if (outline)
        UIDrawBBOutline(r, outlineColour, outlineWidth);
}

UIFormItem::BoxFormat UIFormTextLook()
{
    // Only font and text colour are set, so fill and outline keep the defaults of BoxFormat.
    UIFormItem::BoxFormat f;
    f.fontIndex = 0;
    f.textColour = 0x000000;
    return f;
}

UIFormItem::BoxFormat UIFormInputLook()
{
    UIFormItem::BoxFormat f = UIFormTextLook();
    f.outlineWidth = 1.0f;
    f.outlineColour = 0xABABAB;
    f.fillColour = 0xFFFFFF;
    f.fillAlpha = 1.0f;
    return f;
}

UIFormItem::BoxFormat UIFormInputFocusLook()
{
    // Starts from a plain BoxFormat and not from UIFormTextLook, so only the outline is set. The
    // text-map input combines this look with its normal one through GetBoxFormat.
    UIFormItem::BoxFormat f;
    f.outlineWidth = 1.0f;
    f.outlineColour = 0x2BA9E0;
    return f;
}

namespace {

// Fill and outline on box, then the text in content, wrapped unless wrap is UITextWrapNone.
void DrawTextBox(const ImRect& box, const ImRect& content, const std::string& text, const UIFormItem::BoxFormat& f,
                 glm::vec2 align, UITextWrap wrap = UITextWrapNone)
{
    // The radius is fixed at 0, so text boxes have square corners.
    UIFormDrawBox(box, f.fillColour, f.fillAlpha, f.outlineColour, f.outlineWidth, 0.0f, "0000");
    // Wrapped text takes the underline only as on or off, so an underlineWidth of 1 or 3 makes no
    // difference there; the one-line path below passes the width itself.
    if (wrap != UITextWrapNone) {
        UITextAlignedG(content.Min.x, content.Min.y, content.GetWidth(), content.GetHeight(), text, f.textColour,
                       f.fontIndex, align, wrap, f.underlineWidth > 0.0f, f.fontScale);
        return;
    }
    UIAddTextWithFontBB(content, text, f.textColour, f.fontIndex, align, f.fontScale);
    if (f.underlineWidth > 0.0f)
        UIAddTextUnderline(content, text, f.textColour, f.fontIndex, align, f.underlineWidth, f.fontScale);
}

glm::vec2 WithPadding(const UIFormItem& item, glm::vec2 content)
{
    return {UIFormItem::GetTotalWithPadding(item.paddingLeftText, item.paddingRightText, content.x),
            UIFormItem::GetTotalWithPadding(item.paddingTopText, item.paddingBottomText, content.y)};
}

} // namespace

// ---- Divider and rectangles ------------------------------------------------------------

void UIFormDivider::Draw(float x, float y, bool)
{
    const ImRect r = GetContentRect(x, y);
    // The line runs through the middle of the content, so a box larger than the thickness leaves
    // equal space on both sides.
    const glm::vec2 c{(r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f};
    if (orientation == 1)
        UIAddGlobalLine(r.Min.x, c.y, r.Max.x, c.y, colour, thickness);
    else
        UIAddGlobalLine(c.x, r.Min.y, c.x, r.Max.y, colour, thickness);
}

glm::vec2 UIFormDivider::GetAutoDim()
{
    // The minimum size serves as the natural length, and paddings are not added.
    return orientation == 1 ? glm::vec2{minDim.x, thickness} : glm::vec2{thickness, minDim.y};
}

void UIFormRectangle::Draw(float x, float y, bool)
{
    UIFormDrawBox(GetContentRect(x, y), fillColour, fillAlpha, outlineColour, outlineWidth, cornerRadius, corners);
}

void UIFormRectangleDynamicFill::Draw(float x, float y, bool blocked)
{
    // The colour is fetched on every draw, so a value assigned to fillColour directly is
    // overwritten. A negative source value means no fill.
    fillColour = *fillSource;
    UIFormRectangle::Draw(x, y, blocked);
}

// ---- Texts ---------------------------------------------------------------------------------

void UIFormText::Draw(float x, float y, bool)
{
    const ImRect c = GetContentRect(x, y);
    // wordWrap matters only when wrap is set: without wrap the text is one unbroken run, with it
    // the breaks fall between words or characters.
    DrawTextBox(c, c, text, format, align, !wrap ? UITextWrapNone : wordWrap ? UITextWrapWord : UITextWrapChar);
}

glm::vec2 UIFormText::GetAutoDim()
{
    if (!wrap)
        return WithPadding(*this, UIGetTextDim(text, format.fontIndex, format.fontScale));
    // Wrapped height depends on the width the item has now, so a width must have been assigned
    // before this result is meaningful. Content 205 wide is measured with lines of 200.
    const float w = GetContentRect(0.0f, 0.0f).GetWidth() - 5.0f;
    return WithPadding(*this, {w, UIGetWrappedTextHeight(text, format.fontIndex, format.fontScale, w,
                                                         wordWrap ? UITextWrapWord : UITextWrapChar)});
}

void UIFormHeader::Draw(float x, float y, bool)
{
    const ImRect c = GetContentRect(x, y);
    // With fillItemRect the box covers the whole item, while the text stays within the content.
    DrawTextBox(fillItemRect ? GetItemRect(x, y) : c, c, text, format, align);
}

glm::vec2 UIFormHeader::GetAutoDim()
{
    return WithPadding(*this, UIGetTextDim(text, format.fontIndex, format.fontScale));
}

void UIFormTextAB::Draw(float x, float y, bool)
{
    const ImRect c = GetContentRect(x, y);
    DrawTextBox(c, c, text, Look(), align, wrap ? UITextWrapWord : UITextWrapNone);
}

glm::vec2 UIFormTextAB::GetAutoDim()
{
    // Measured as a single line in the look that applies now, whether or not wrap is set.
    const BoxFormat& boxFormat = Look();
    return WithPadding(*this,
                       {UIGetTextWidth(text, boxFormat.fontIndex, boxFormat.fontScale),
                        UIGetFontHeight(boxFormat.fontIndex, boxFormat.fontScale)});
}

// ---- Image ---------------------------------------------------------------------------------

UIFormImage::UIFormImage(std::string name, glm::vec2 size, glm::vec4 pixelRect)
    : UIFormItem(UIFormKindImage), imageName(std::move(name)), imageIndex(-1), imageSize(size)
{
    // This reads imageSize, so it must run after the member initialisers. The index of -1 set
    // above makes Draw look the image up by name.
    UpdatePixels(pixelRect);
}

UIFormImage::UIFormImage(int index, glm::vec2 size, glm::vec4 pixelRect)
    : UIFormItem(UIFormKindImage), imageIndex(index), imageSize(size)
{
    UpdatePixels(pixelRect);
}

void UIFormImage::UpdatePixels(const glm::vec4& p)
{
    // Four zeros stand for the whole image. Otherwise z and w are a width and a height, not a
    // second corner: {10, 20, 30, 40} selects a region 30 by 40.
    const bool whole = p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && p.w == 0.0f;
    const glm::vec4 r = whole ? glm::vec4{0.0f, 0.0f, imageSize.x, imageSize.y} : p;
    regionSize = {r.z, r.w};
    const ImRect t = GetUV(r.x, r.y, r.z, r.w, imageSize);
    uv = {t.Min.x, t.Min.y, t.Max.x, t.Max.y};
}

ImRect UIFormImage::GetImageRect(ImRect box) const
{
    const float W = box.GetWidth(), H = box.GetHeight();
    if (fitMode == FitStretch)
        return box;
    const float a = regionSize.x / regionSize.y;
    // This is the height the region would have at the full box width. A 200 by 100 region in a 300
    // by 100 box has a = 2 and hW = 150. The region height must not be 0.
    const float hW = W / a;
    // Used as it is by the modes that do not fit the image to the box; only they take scale into
    // account.
    glm::vec2 size{regionSize.x * scale, regionSize.y * scale};
    // In the example above hW exceeds H, so fitting inside gives 200 by 100, with free space at
    // the sides, while covering gives 300 by 150, which overflows the box in height.
    if (fitMode == FitInside)
        size = hW > H ? glm::vec2{a * H, H} : glm::vec2{W, hW};
    else if (fitMode == FitCover)
        size = H > hW ? glm::vec2{a * H, H} : glm::vec2{W, hW};
    // align splits the free space: 0 puts it all after the image, 0.5 centres. When covering, the
    // space is negative: (100 - 150) * 0.5 = -25 starts the image above the box and crops both
    // edges equally.
    return GetBB(box.Min.x + (W - size.x) * align.x, box.Min.y + (H - size.y) * align.y, size.x, size.y);
}

void UIFormImage::Draw(float x, float y, bool)
{
    const ImRect r = GetContentRect(x, y);
    // A covering image can exceed the box and is clipped regardless of clip. The condition is
    // stored once so that push and pop stay paired.
    const bool clipped = fitMode == FitCover || clip;
    if (clipped)
        ImGui::PushClipRect(r.Min, r.Max, true);
    // An index of 0 or more takes precedence over the name, which is otherwise looked up on each
    // draw.
    const int index = imageIndex >= 0 ? imageIndex : UIGetImageIndex(imageName);
    UIImage(GetImageRect(r), index, ImRect(uv.x, uv.y, uv.z, uv.w));
    if (clipped)
        ImGui::PopClipRect();
}

// The natural size follows the selected region and scale; fitMode plays no part.
glm::vec2 UIFormImage::GetAutoDim() { return WithPadding(*this, regionSize * scale); }

// ---- Centred shape -------------------------------------------------------------------------

void UIFormCenteredShape::Draw(float x, float y, bool blocked)
{
    // The click flag is rewritten on every draw, so it holds only for the frame of an unblocked
    // press over the content rectangle, not just over the shape.
    const ImRect r = GetContentRect(x, y);
    *clicked = MouseDown() && DragStart() && !blocked && VecInBBClip(GetGlobalMousePos(), r);
    const glm::vec2 c{(r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f};
    // Only the width sets the radius: 20 wide with a sizeFactor of 0.8 gives 8, whatever the
    // height.
    const float radius = 0.5f * r.GetWidth() * sizeFactor;
    if (shape == Circle)
        UIAddGlobalCircle(c.x, c.y, radius, int(colour), true, 0.0f, 16);
    else if (shape == TriangleDown || shape == TriangleRight)
        UIAddTriangleGlobal(c.x, c.y, radius, shape == TriangleDown, int(colour));
}

} // namespace UILib
