// Layout, drawing, scrolling and exclusive selection of the button rows and grid.
#include "ui/forms/UIFormButtonRows.h"

#include <algorithm>

#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UILibContext.h"
#include "ui/widgets/UIScrollers.h"

namespace UILib {

namespace {

// The size a container gives a button: its size texts against the given
// lengths, or its natural size, within its limits.
glm::vec2 ButtonSize(UIFormItem& b, float w, float h)
{
    // An empty size text, or one DecodeValue gives no value for, falls back to the natural size.
    // The lower limit is applied last, so it wins when the two conflict: a natural width of 80
    // with maxDim.x 60 and minDim.x 70 gives 70.
    const glm::vec2 natural = b.GetAutoDim();
    const float bw = b.widthText.empty() ? natural.x : UIFormItem::DecodeValue(b.widthText, w).value_or(natural.x);
    const float bh = b.heightText.empty() ? natural.y : UIFormItem::DecodeValue(b.heightText, h).value_or(natural.y);
    return {std::max(std::min(bw, b.maxDim.x), b.minDim.x), std::max(std::min(bh, b.maxDim.y), b.minDim.y)};
}

// Each flag gets its own heap bool because a button keeps referring to it; its address must hold
// still while the clickedFlags vector grows.
std::unique_ptr<bool> NewFlag() { return std::make_unique<bool>(false); }

} // namespace

// ---- Rows ----------------------------------------------------------------------------------

UIFormRowBase::~UIFormRowBase()
{
    // The buttons go first, so none outlives the flag it clicks into. The lists in UIFormSelection
    // hold these same button pointers without owning them and must not delete them.
    for (UIFormButton* button : buttons_)
        delete button;
    for (bool* f : clickedFlags)
        delete f;
}

void UIFormRowBase::ResetDraw()
{
    for (UIFormButton* button : buttons_)
        button->ResetDraw();
}

void UIFormRowBase::UpdateDim(float w, float h)
{
    // A repeated call with the same size does no layout, so a button added or a size text changed
    // afterwards is laid out only once a different width or height arrives.
    if (w == dim.x && h == dim.y)
        return;
    dim = {w, h};
    UpdatePadding();
    contentWidth = 0.0f;
    tallest = 0.0f;
    const float avail = w - padding.left - padding.right;
    const float innerH = h - padding.top - padding.bottom;
    float remaining = avail;
    for (UIFormButton* button : buttons_) {
        const glm::vec2 s = ButtonSize(*button, avail, innerH);
        const float outer = button->margin.left + s.x + button->margin.right;
        contentWidth += outer;
        remaining -= outer;
        tallest = std::max(tallest, button->margin.top + s.y + button->margin.bottom);
        button->UpdateDim(s.x, s.y);
    }
    gap = 0.0f;
    // Leftover width goes between the buttons. With avail 300 and three buttons of outer width 80,
    // remaining is 60, gap 30 and contentWidth 300. A single button gets no gap, though
    // contentWidth still grows to avail. An overfull row keeps gap 0 and a contentWidth above
    // avail, which Draw recognises as overflow.
    if (remaining > 0.0f) {
        if (buttons_.size() > 1)
            gap = remaining / float(buttons_.size() - 1);
        contentWidth += remaining;
    }
}

void UIFormRowBase::Draw(float x, float y, bool blocked)
{
    const ImRect item = GetItemRect(x, y);
    const float innerH = dim.y - padding.top - padding.bottom;
    const float full = padding.left + contentWidth + padding.right;
    // A row that fits can have a full width equal to dim.x apart from float rounding; the small
    // tolerance keeps such a row from showing a scroll bar.
    const bool clipped = full > dim.x + 0.001f && scrollable;
    float offset = 0.0f;
    if (clipped) {
        ImGui::PushClipRect(item.Min, item.Max, true);
        // scroll is a fraction of the hidden width, so with full 500, dim.x 300 and scroll 0.5 the
        // buttons shift 100 pixels to the left.
        offset = -scroll * (full - dim.x);
    }
    float cursor = padding.left;
    for (int i = 0; i < Count(); ++i) {
        UIFormButton* button = buttons_[size_t(i)];
        // pos is relative to the row and leaves the scroll offset out; that is added to the x
        // given to the button's Draw. Vertically the button and its margins are centred together:
        // innerH 40, height 20, top margin 4 and top padding 5 give 8 + 5 + 4 = 17.
        button->pos = {cursor + button->margin.left,
                       (innerH - button->dim.y - button->margin.top - button->margin.bottom) * 0.5f + padding.top +
                           button->margin.top};
        // The order matters for exclusive rows: the selected state has to be in place before the
        // button picks its look, and the click flag can be read only after the button has drawn.
        BeforeDraw(i);
        button->Draw(item.Min.x + offset, item.Min.y, blocked);
        AfterDraw(i);
        cursor += button->margin.left + button->dim.x + button->margin.right + gap;
    }
    if (clipped) {
        // Added after the buttons so that it lies over them, and before the pop so that it shares
        // their clip. offset is already fixed here, so a change made through &scroll moves the
        // buttons on the next draw.
        UIAddScrollerH(item.Min.x, item.Max.y - scrollerThickness, dim.x, scrollerThickness, full, &scroll,
                       &scrollDragging, UILibCTX->defaultScroller, nullptr, false);
        ImGui::PopClipRect();
    }
}

bool UIFormRowBase::ScrollChange(float x, float y, float amount)
{
    // The null test on UILibIS must come before shiftDown is read. Past this line the result is
    // true even when nothing overflows and scroll stays as it was.
    if (!scrollable || !UILibIS || !UILibIS->shiftDown || !VecInBBClip(GetGlobalMousePos(), GetItemRect(x, y)))
        return false;
    // This is the same hidden width that Draw multiplies scroll by. Dividing by it makes a wheel
    // step cover equal pixels in short and long rows: with overflow 200, a step of 20 pixels
    // changes scroll by 0.1. A positive amount lowers scroll.
    const float overflow = padding.left + contentWidth + padding.right - dim.x;
    if (overflow > 0.0f)
        scroll = std::clamp(scroll - amount * UILibCTX->wheelScrollFactor * UILibCTX->wheelScrollStep / overflow,
                            0.0f, 1.0f);
    return true;
}

ImRect UIFormRowBase::GetFocusedRect(float x, float y)
{
    // An index outside the list, such as the initial -1, yields the row's own content rect.
    // Otherwise the row's pos is added, since a button's pos is relative to the row.
    if (focusedIndex < 0 || focusedIndex >= Count())
        return GetContentRect(x, y);
    return buttons_[size_t(focusedIndex)]->GetFocusedRect(x + pos.x, y + pos.y);
}

glm::vec2 UIFormRowBase::GetAutoDim()
{
    float widthPx = 0.0f, widthFr = 0.0f, tallestPx = 0.0f, heightFr = 0.0f, marginYPx = 0.0f, marginYFr = 0.0f;
    for (UIFormButton* button : buttons_) {
        const glm::vec2 natural = button->GetAutoDim();
        float mx = 0.0f, mxf = 0.0f, wpx = 0.0f, wfr = 0.0f;
        DecodeValueAdd(button->marginLeftText, mx, mxf);
        DecodeValueAdd(button->marginRightText, mx, mxf);
        if (button->widthText.empty())
            wpx = natural.x;
        else
            DecodeValueAdd(button->widthText, wpx, wfr);
        widthPx += mx + wpx;
        widthFr += mxf + wfr;
        float my = 0.0f, myf = 0.0f, hpx = 0.0f, hfr = 0.0f;
        DecodeValueAdd(button->marginTopText, my, myf);
        DecodeValueAdd(button->marginBottomText, my, myf);
        if (button->heightText.empty())
            hpx = natural.y;
        else
            DecodeValueAdd(button->heightText, hpx, hfr);
        // Height and vertical margin are maximised separately, so they may come from different
        // buttons: one 40 high without margins beside one 20 high with 10 of margin gives 50.
        tallestPx = std::max(tallestPx, hpx);
        heightFr = std::max(heightFr, hfr);
        marginYPx = std::max(marginYPx, my);
        marginYFr = std::max(marginYFr, myf);
    }
    float w = widthPx, h = tallestPx + marginYPx;
    // Fractions refer to the total being sought, so total = pixels + fraction * total. 150 pixels
    // and a fraction of 0.25 give 150 / 0.75 = 200. From a fraction sum of 1 upwards there is no
    // usable solution, and the pixel sum stands.
    if (1.0f - widthFr > 0.0f)
        w /= 1.0f - widthFr;
    if (1.0f - heightFr - marginYFr > 0.0f)
        h /= 1.0f - heightFr - marginYFr;
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, w),
            GetTotalWithPadding(paddingTopText, paddingBottomText, h)};
}

UIFormImageButton* UIFormButtonRow::AddImageButton(std::string imageName, glm::vec2 imageSize, glm::vec4 pixelRect)
{
    // The button is built from *flag before Adopt releases the pointer into clickedFlags, and
    // until that release the unique_ptr still frees the bool if construction throws.
    auto flag = NewFlag();
    return Adopt(flag, new UIFormImageButton(*flag, std::move(imageName), imageSize, pixelRect));
}

UIFormImageButton* UIFormButtonRow::AddImageButton(int imageIndex, glm::vec2 imageSize, glm::vec4 pixelRect)
{
    auto flag = NewFlag();
    return Adopt(flag, new UIFormImageButton(*flag, imageIndex, imageSize, pixelRect));
}

UIFormTextButton* UIFormButtonRow::AddTextButton(std::string label)
{
    auto flag = NewFlag();
    return Adopt(flag, new UIFormTextButton(*flag, std::move(label)));
}

UIFormSelTextButton* UIFormButtonRow::AddSelTextButton(std::string label)
{
    auto flag = NewFlag();
    return Adopt(flag, new UIFormSelTextButton(*flag, std::move(label)));
}

// ---- Exclusive selection ---------------------------------------------------------------

bool& UIFormSelection::Selected(int i) const
{
    // order counts within a button's own kind. Adding text, image, text gives order 0, 0, 1 and
    // isText 1, 0, 1, so Selected(2) is textButtons[1]. The reference lets callers overwrite the
    // button's state.
    const size_t k = size_t(order[size_t(i)]);
    return isText[size_t(i)] ? textButtons[k]->selected : imageButtons[k]->selected;
}

UIFormSelTextButton* UIFormSelButtonRow::AddSelTextButton(std::string label)
{
    // The 1 must go with textButtons, as 0 does with imageButtons, because Selected uses it to
    // choose the list.
    return AddTo(*this, textButtons, 1, std::move(label));
}

UIFormSelImageButton* UIFormSelButtonRow::AddSelImageButton(std::string name, glm::vec2 size, glm::vec4 pixels)
{
    return AddTo(*this, imageButtons, 0, std::move(name), size, pixels);
}

UIFormSelImageButton* UIFormSelButtonRow::AddSelImageButton(int imageIndex, glm::vec2 size, glm::vec4 pixels)
{
    return AddTo(*this, imageButtons, 0, imageIndex, size, pixels);
}

UIFormSelTextButton* UIFormSelButtonGrid::AddSelTextButton(std::string label)
{
    return AddTo(*this, textButtons, 1, std::move(label));
}

UIFormSelImageButton* UIFormSelButtonGrid::AddSelImageButton(std::string name, glm::vec2 size, glm::vec4 pixels)
{
    return AddTo(*this, imageButtons, 0, std::move(name), size, pixels);
}

UIFormSelImageButton* UIFormSelButtonGrid::AddSelImageButton(int imageIndex, glm::vec2 size, glm::vec4 pixels)
{
    return AddTo(*this, imageButtons, 0, imageIndex, size, pixels);
}

// Rewriting the state from the shared int before each button draws undoes the button's own
// toggling, so pressing the selected button again does not leave it unselected.
void UIFormSelButtonRow::BeforeDraw(int i) { Selected(i) = *selection == i; }

void UIFormSelButtonRow::AfterDraw(int i)
{
    // Buttons later in the row already compare with the new value in this pass; earlier ones catch
    // up on the next draw.
    if (*clickedFlags[size_t(i)])
        *selection = i;
}

// ---- Grid ----------------------------------------------------------------------------------

UIFormSelButtonGrid::UIFormSelButtonGrid(int32_t& sel, int r, int c)
    : UIFormRowBase(UIFormKindSelButtonGrid), UIFormSelection(sel), rows(std::max(r, 1)), columns(std::max(c, 1))
{
}

std::pair<uint32_t, uint32_t> UIFormSelButtonGrid::GetRowCol(int index) const
{
    // Cells fill row by row: with 3 columns, index 7 is (2, 1). The constructor's minimum of one
    // column keeps the divisor from starting at zero.
    const uint32_t i = uint32_t(index), c = uint32_t(columns);
    return {i / c, i % c};
}

void UIFormSelButtonGrid::UpdateDim(float w, float h)
{
    if (w == dim.x && h == dim.y)
        return;
    dim = {w, h};
    UpdatePadding();
    contentSize = {w - padding.left - padding.right, h - padding.top - padding.bottom};
    cellSize = {contentSize.x / float(columns), contentSize.y / float(rows)};
    for (UIFormButton* button : buttons_) {
        const glm::vec2 natural = button->GetAutoDim();
        // A size text is measured against the whole content area, but fillWeight against one cell.
        // With content 300 wide in 3 columns, a fillWeight of 0.5 gives 50. Without either, the
        // natural size is used.
        auto length = [&](const std::string& text, float whole, float cell, float nat) {
            if (!text.empty())
                return DecodeValue(text, whole).value_or(nat);
            return button->fillWeight > 0.0f ? button->fillWeight * cell : nat;
        };
        const float bw = length(button->widthText, contentSize.x, cellSize.x, natural.x);
        const float bh = length(button->heightText, contentSize.y, cellSize.y, natural.y);
        button->UpdateDim(std::max(std::min(bw, button->maxDim.x), button->minDim.x),
                          std::max(std::min(bh, button->maxDim.y), button->minDim.y));
    }
}

void UIFormSelButtonGrid::Draw(float x, float y, bool blocked)
{
    const ImRect item = GetItemRect(x, y);
    glm::vec2 cursor{padding.left, padding.top};
    for (int i = 0; i < Count(); ++i) {
        UIFormButton* button = buttons_[size_t(i)];
        // The grid has its own loop and does not call BeforeDraw or AfterDraw, so it sets the
        // state and reads the flag here.
        Selected(i) = *selection == i;
        button->pos = {cursor.x + (cellSize.x - button->dim.x - button->margin.left - button->margin.right) * 0.5f,
                  cursor.y + (cellSize.y - button->dim.y - button->margin.top - button->margin.bottom) * 0.5f};
        button->Draw(item.Min.x, item.Min.y, blocked);
        if (*clickedFlags[size_t(i)])
            *selection = i;
        // With 3 columns the cursor wraps after indices 2, 5 and so on. Nothing stops at rows, so
        // surplus buttons continue below the last row.
        if (i % columns == columns - 1)
            cursor = {padding.left, cursor.y + cellSize.y};
        else
            cursor.x += cellSize.x;
    }
}

glm::vec2 UIFormSelButtonGrid::GetAutoDim()
{
    glm::vec2 cell{0.0f, 0.0f};
    for (UIFormButton* button : buttons_) {
        float mx = 0.0f, my = 0.0f, unused = 0.0f;
        DecodeValueAdd(button->marginLeftText, mx, unused);
        DecodeValueAdd(button->marginRightText, mx, unused);
        DecodeValueAdd(button->marginTopText, my, unused);
        DecodeValueAdd(button->marginBottomText, my, unused);
        const glm::vec2 natural = button->GetAutoDim();
        // The limits apply to a natural size only; a size text contributes its pixel part
        // unclamped, and its fraction is dropped.
        auto pixels = [](const std::string& text, float nat, float lo, float hi) {
            if (text.empty())
                return std::max(std::min(nat, hi), lo);
            float px = 0.0f, fr = 0.0f;
            UIFormItem::DecodeValueAdd(text, px, fr);
            return px;
        };
        cell.x = std::max(cell.x, mx + pixels(button->widthText, natural.x, button->minDim.x, button->maxDim.x));
        cell.y = std::max(cell.y, my + pixels(button->heightText, natural.y, button->minDim.y, button->maxDim.y));
    }
    // All cells take the largest button's size, with gaps only between them: 3 columns of 40 with
    // a columnGap of 5 need 130.
    const float w = float(columns) * cell.x + float(columns - 1) * columnGap;
    const float h = float(rows) * cell.y + float(rows - 1) * rowGap;
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, w),
            GetTotalWithPadding(paddingTopText, paddingBottomText, h)};
}

} // namespace UILib
