// The form combo box: opening and closing its list in the registry, keys,
// and drawing the box and its list.
#include "ui/forms/UIFormCombo.h"

#include <algorithm>
#include <cmath>

#include "ui/widgets/UICombo.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

UIFormComboBox::UIFormComboBox(std::string name, std::vector<std::string>& opts)
    : UIFormItem(UIFormKindComboBox), options(&opts)
{
    box.name = std::move(name);
    minDim = {20.0f, 16.0f};
}

UIFormComboBox::~UIFormComboBox()
{
    if (OwnsList())
        UIComboExitFocus();
}

UIFormItem::BoxFormat UIFormComboBox::DefaultFormat()
{
    BoxFormat f = UIFormInputLook();
    f.fontIndex = -1; // the box's texts use font and textColour
    f.textColour = -1;
    return f;
}

UIFormItem::BoxFormat UIFormComboBox::FocusFormat() { return UIFormInputFocusLook(); }

UIFormItem::BoxFormat UIFormComboBox::HoverFormat()
{
    BoxFormat f;
    f.outlineWidth = 0.0f;
    f.outlineColour = 0x000000;
    f.fillColour = 0x2EAADC;
    f.fillAlpha = 1.0f;
    return f;
}

// By address, not by name: boxes may share a name (labeled boxes keep the
// page's, even an empty one), and with no list open the focused name is empty.
bool UIFormComboBox::OwnsList() const { return UILibCTX && UILibCTX->focusedCombo == &box; }

bool UIFormComboBox::OwnsFormList() const { return UILibCTX && UILibCTX->comboMode == UIComboForm && OwnsList(); }

ImRect UIFormComboBox::ListRect(const ImRect& c) const
{
    const float height = std::min(maxListHeight, float(options->size()) * rowHeight);
    ImRect l = GetBB(c.Min.x, c.Max.y - 1.0f, c.GetWidth(), height);
    if (UILibDS && l.Max.y > UILibDS->displaySize.y) {
        const float up = c.GetHeight() + height;
        l.Min.y -= up;
        l.Max.y -= up;
    }
    return l;
}

void UIFormComboBox::OpenList(const ImRect& c)
{
    UIComboInitFocus(UIComboForm, &box, ListRect(c), *options);
    hover = -1;
}

glm::vec2 UIFormComboBox::GetAutoDim() { return {100.0f, UIGetFontHeight(font) + 4.0f}; }

std::vector<ImRect> UIFormComboBox::GetOverlayRects()
{
    if (OwnsFormList())
        return {UILibCTX->listRect};
    return {};
}

bool UIFormComboBox::SetFocus(bool f, int, bool)
{
    if (locked)
        return false;
    if (f == focus)
        return focus;
    if (!f && OwnsList())
        UIComboExitFocus();
    focus = f;
    return f;
}

bool UIFormComboBox::RevertFocus()
{
    if (locked)
        focus = !focus;
    else if (focus && OwnsList())
        UIComboExitFocus();
    return focus;
}

bool UIFormComboBox::EnterKeyFocus()
{
    if (!locked)
        focus = true;
    if (box.open) {
        if (hover >= 0) {
            box.selected = hover;
            box.open = false;
        }
    } else {
        box.open = true;
    }
    return locked ? focus : true;
}

bool UIFormComboBox::ArrowKeyFocus(int key)
{
    if (key != UIFormKeyDown && key != UIFormKeyUp)
        return focus;
    if (!locked && !focus)
        focus = true;
    const int n = int(options->size());
    if (n == 0)
        return focus;
    const bool down = key == UIFormKeyDown;
    if (box.open) {
        if (hover == -1)
            hover = 0;
        else
            hover = down ? std::min(hover + 1, n - 1) : std::max(hover - 1, 0);
        ScrollToOverIndex();
    } else {
        box.selected = down ? std::min(box.selected + 1, n - 1) : std::max(box.selected - 1, 0);
    }
    return focus;
}

void UIFormComboBox::ScrollToOverIndex()
{
    if (!OwnsFormList() || !box.open || hover == -1)
        return;
    UILibContext& context = *UILibCTX;
    const ImRect& rect = context.listRect;
    const float total = float(options->size()) * rowHeight;
    if (!(total > rect.GetHeight() + 0.001f))
        return;
    const float range = total - rect.GetHeight();
    const float offset = -context.listScroll * range;
    const ImRect r = GetBB(rect.Min.x, float(hover) * rowHeight + rect.Min.y + offset, rect.GetWidth(), rowHeight);
    if (r.Min.y < rect.Min.y)
        context.listScroll = -(rect.Min.y - r.Min.y + offset) / range;
    else if (r.Max.y > rect.Max.y)
        context.listScroll = -(offset - (r.Max.y - rect.Max.y)) / range;
}

void UIFormComboBox::ResetDraw()
{
    box.open = false;
    clicked = false;
}

void UIFormComboBox::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    if (collapse && !locked)
        SetFocus(false, 1, false);
    const glm::vec2 mouse = GetGlobalMousePos();
    clicked = false;
    const ImRect c = GetContentRect(x, y);
    if (MouseDown() && DragStart()) {
        if (VecInBBClip(mouse, c)) {
            if (!blocked) {
                if (!locked && SetFocus(true, 1, false))
                    OpenList(c);
                clicked = true;
            }
        } else if (focus && !VecInBB(mouse, ListRect(c)) && !locked) {
            SetFocus(false, 1, false);
        }
    }
    BoxFormat look = format;
    if (focus) {
        look = GetBoxFormat(focusFormat, format);
        if (box.open && !OwnsList())
            OpenList(c);
    }
    if (look.fillColour >= 0)
        UIDrawAlphaBB(c, look.fillColour, look.fillAlpha);
    if (look.outlineWidth > 0.0f)
        UIDrawBBOutline(c, look.outlineColour, look.outlineWidth);
    const int n = int(options->size());
    if (box.selected >= 0 && box.selected < n)
        UIAddTextWithFontBB(GetBB(c.Min.x + 5.0f, c.Min.y + 1.0f, c.GetWidth() - 5.0f, c.GetHeight() - 1.0f),
                            (*options)[size_t(box.selected)], textColour, font, align);
    if (!box.open)
        UIAddTriangleGlobal(c.Max.x - 12.0f, c.Min.y + c.GetHeight() * 0.5f, 4.5f, true, 0x898989);
}

void UIFormComboBox::DrawOverlay(float, float)
{
    if (dim.x == 0.0f || dim.y == 0.0f || !OwnsFormList() || !box.open)
        return;
    UILibContext& ctx = *UILibCTX;
    const ImRect l = ctx.listRect;
    if (format.fillColour >= 0)
        UIDrawAlphaBB(l, format.fillColour, format.fillAlpha);
    if (format.outlineWidth > 0.0f)
        UIDrawBBOutline(l, format.outlineColour, format.outlineWidth);
    const int n = int(options->size());
    const float total = float(n) * rowHeight;
    const bool scrolling = total > l.GetHeight() + 0.001f;
    const int visible = std::min(int(std::floor(l.GetHeight() / rowHeight)), n - 1) + 1;
    int first = 0;
    float offset = 0.0f, rowWidth = l.GetWidth();
    if (scrolling) {
        ImGui::PushClipRect(l.Min, l.Max, true);
        offset = -ctx.listScroll * (total - l.GetHeight());
        first = int(std::floor(ctx.listScroll * (total - l.GetHeight()) / rowHeight));
        rowWidth = l.GetWidth() - 10.0f;
    }
    auto rowRect = [&](int i) { return GetBB(l.Min.x, float(i) * rowHeight + l.Min.y + offset, rowWidth, rowHeight); };
    auto drawRow = [&](const ImRect& r, int i, int colour) {
        UIAddTextWithFontBB(GetBB(r.Min.x + 5.0f, r.Min.y + 1.0f, rowWidth - 5.0f, rowHeight - 1.0f),
                            (*options)[size_t(i)], colour, font, align);
    };
    const glm::vec2 mouse = GetGlobalMousePos();
    for (int i = first; i < std::min(first + visible, n); ++i) {
        const ImRect r = rowRect(i);
        const bool over = VecInBBClip(mouse, r);
        if (over && !(MouseDown() && !DragStart())) {
            hover = i;
            if (MouseDown() && DragStart()) {
                box.selected = i;
                if (!locked && focus) {
                    if (OwnsList())
                        UIComboExitFocus();
                    focus = false;
                }
            }
        }
        if (i != hover)
            drawRow(r, i, textColour);
    }
    if (hover >= 0 && hover < n) {
        const ImRect r = rowRect(hover);
        const BoxFormat look = GetBoxFormat(hoverFormat, format);
        if (look.fillColour >= 0)
            UIDrawAlphaBB(r, look.fillColour, look.fillAlpha);
        if (look.outlineWidth > 0.0f)
            UIDrawBBOutline(r, look.outlineColour, look.outlineWidth);
        drawRow(r, hover, hoverTextColour);
    }
    if (scrolling) {
        UIAddScrollerV(l.Max.x - 10.0f, l.Min.y, 10.0f, l.GetHeight(), total, &ctx.listScroll, &ctx.listDragging,
                       ctx.defaultScroller, nullptr, false);
        ImGui::PopClipRect();
    }
}

} // namespace UILib
