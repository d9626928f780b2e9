// Form container: construction, ownership, the layout of items along the flow
// axis, keeping the scroll position across content changes, and removal.
#include "ui/forms/UIForm.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>

#include "core/system/LogManager.h"
#include "ui/forms/UIFormFocusChain.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// A size text's pixel and fraction parts; an empty or unreadable text gives
// the natural length instead.
void SizeParts(const std::string& text, float natural, float& pixels, float& fraction)
{
    // Zeroed first because DecodeValueAdd adds to what its outputs already hold; GetAutoDim relies
    // on that to sum two margins into one pair.
    pixels = 0.0f;
    fraction = 0.0f;
    if (text.empty() || !UIFormItem::DecodeValueAdd(text, pixels, fraction)) {
        // Both parts are written again, so nothing a failed decode left in them reaches the
        // result.
        pixels = natural;
        fraction = 0.0f;
    }
}

// Natural length along one axis from the summed or largest parts.
float NaturalLength(float sizePixels, float sizeFraction, float marginPixels, float marginFraction)
{
    // Fractions refer to the length being sought, so this solves length = pixels + fraction *
    // length. With 60 pixels and a fraction of 0.25 it gives 60 / 0.75 = 80, of which 20 is the
    // quarter. Fractions that reach 1 have no solution, and the pixels alone are returned.
    const float denominator = 1.0f - sizeFraction - marginFraction;
    const float pixels = sizePixels + marginPixels;
    return denominator > 0.0f ? pixels / denominator : pixels;
}

} // namespace

// Starts as a do-nothing function, so CollapseAll can call it without a test. Assigning an empty
// std::function here would make that call throw.
std::function<void(UIFormItem&, bool)> UIForm::collapserStateHook = [](UIFormItem&, bool) {};

UIForm::UIForm(std::string formName, int formDirection, int formIndex)
    : UIFormItem(UIFormKindForm), name(std::move(formName)), direction(formDirection)
{
    index = formIndex;
    // Without a context the scroller keeps its own defaults. The scroller is a copy, so the
    // colours set below affect this form alone.
    if (UILibCTX) {
        scroller = UILibCTX->defaultScroller;
        scroller.thumbColor = 0xAAC1CE;
        scroller.hoverColor = 0x9CB4C3;
        scroller.activeColor = 0x7C9AAD;
    }
}

UIForm::~UIForm()
{
    for (UIFormItem* item : items)
        DeleteItem(item);
}

// Single place for the ownership rule: the form deletes its items except those of the
// creator-owned kind, which it merely drops from its list. Null is accepted.
void UIForm::DeleteItem(UIFormItem* item)
{
    if (item && item->kind != UIFormKindCreatorOwned)
        delete item;
}

void UIForm::ResetForm(std::string formName, int formDirection, int formIndex)
{
    for (UIFormItem* item : items)
        DeleteItem(item);
    // The overlay and wheel lists hold positions in items, so they are emptied together with it.
    items.clear();
    overlayRects.clear();
    overlayItems.clear();
    wheelItems.clear();
    name = std::move(formName);
    direction = formDirection;
    index = formIndex;
    bgColour = -1;
    bgAlpha = 1.0f;
    reserved = 0;
    contentDim = {0.0f, 0.0f};
    scrollerWidth = 10.0f;
    scrollerDrag = false;
    scroll = 0.0f;
    borderWidth = 0.0f;
    borderColour = 0;
    // The size is not reset here, so this flag is what makes UpdateDim lay out the new content
    // when it is called with the same size as before.
    updateRequested = true;
    focusIndex = prevFocusIndex = overlayIndex = -1;
    badLengthText.clear();
    badLengthItem = -1;
}

// ---- Items ------------------------------------------------------------------------------

int UIForm::AddCustomItem(UIFormItem* item)
{
    // The item must not be null. Its index always equals its position in items, and the removal
    // methods keep that true. From here the form deletes the item, unless its kind is
    // creator-owned.
    const int at = static_cast<int>(items.size());
    item->index = at;
    wheelItems.push_back(at);
    items.push_back(item);
    return at;
}

UIForm* UIForm::AddForm(int formDirection)
{
    auto* form = new UIForm("", formDirection, static_cast<int>(items.size()));
    form->isRoot = false;
    form->scrollable = false;
    AddCustomItem(form);
    return form;
}

UIFormGrid* UIForm::AddGrid(int rows, int columns)
{
    // Repeats the steps of AddCustomItem except for the wheelItems entry, so a grid is not listed
    // there.
    auto* grid = new UIFormGrid(rows, columns);
    grid->index = static_cast<int>(items.size());
    items.push_back(grid);
    return grid;
}

UIFormItem* UIForm::GetFocusedItem() { return Chain().Item(); }

void UIForm::ShiftIndicesAfterRemoval(int first, int end)
{
    // The removed range is first up to but not including end. Positions at or past end move down,
    // those inside become -1, and lower ones stay. Removing 2 to 4 (first 2, end 5) turns 6 into 3
    // and 3 into -1, and leaves 1.
    const int removed = end - first;
    auto follow = [&](int32_t& v) {
        if (v >= end)
            v -= removed;
        else if (v >= first)
            v = -1;
    };
    follow(focusIndex);
    follow(prevFocusIndex);
    follow(overlayIndex);
    // Walks backwards so that erasing does not skip an entry. overlayItems and overlayRects are
    // parallel and must lose the same element.
    for (size_t k = overlayItems.size(); k-- > 0;) {
        follow(overlayItems[k]);
        if (overlayItems[k] < 0) {
            overlayItems.erase(overlayItems.begin() + static_cast<long>(k));
            overlayRects.erase(overlayRects.begin() + static_cast<long>(k));
        }
    }
}

void UIForm::RemoveItem(int at)
{
    if (at < 0 || at >= static_cast<int>(items.size()))
        return;
    // Later items are renumbered while the old positions still hold; the erase below then moves
    // them to match.
    for (size_t j = static_cast<size_t>(at) + 1; j < items.size(); ++j)
        items[j]->index -= 1;
    DeleteItem(items[at]);
    items.erase(items.begin() + at);
    // ShiftIndicesAfterRemoval does not cover wheelItems, so its entries are dropped or moved
    // here.
    for (size_t k = wheelItems.size(); k-- > 0;) {
        if (wheelItems[k] == at)
            wheelItems.erase(wheelItems.begin() + static_cast<long>(k));
        else if (wheelItems[k] > at)
            wheelItems[k] -= 1;
    }
    ShiftIndicesAfterRemoval(at, at + 1);
    updateRequested = true;
}

void UIForm::RemoveItems(int first, int end)
{
    // An empty range passes this test: it removes no item but still requests a layout.
    if (first < 0 || first > end || end > static_cast<int>(items.size()))
        return;
    const int removed = end - first;
    for (size_t j = static_cast<size_t>(end); j < items.size(); ++j)
        items[j]->index -= removed;
    for (int i = first; i < end; ++i) {
        DebugTrace("    Form deleting item: " + std::to_string(i));
        DeleteItem(items[i]);
    }
    items.erase(items.begin() + first, items.begin() + end);
    for (size_t k = wheelItems.size(); k-- > 0;) {
        if (wheelItems[k] >= first && wheelItems[k] < end)
            wheelItems.erase(wheelItems.begin() + static_cast<long>(k));
        else if (wheelItems[k] >= end)
            wheelItems[k] -= removed;
    }
    ShiftIndicesAfterRemoval(first, end);
    updateRequested = true;
}

void UIForm::CollapseAll(bool collapseItems)
{
    for (UIFormItem* item : items) {
        // The hook receives the opposite of collapseItems, so collapsing everything passes false.
        // Nested forms are walked recursively.
        if (item->kind == UIFormKindCollapserButton || item->kind == UIFormKindLabeledCollapserButton)
            collapserStateHook(*item, !collapseItems);
        else if (item->kind == UIFormKindForm)
            static_cast<UIForm*>(item)->CollapseAll(collapseItems);
    }
}

// ---- Layout -----------------------------------------------------------------------------

glm::vec2 UIForm::InnerDim() const
{
    // Uses the resolved padding, so UpdateDim calls UpdatePadding before asking for this. The
    // result is negative when the padding exceeds the size.
    return {dim.x - padding.left - padding.right, dim.y - padding.top - padding.bottom};
}

void UIForm::RequestUpdate()
{
    // Passed on to the items because a nested form whose size has not changed returns early from
    // UpdateDim unless its own flag is set.
    updateRequested = true;
    for (UIFormItem* item : items)
        item->RequestUpdate();
}

glm::vec2 UIForm::GetAutoDim()
{
    // [0] width, [1] height: size pixels and fractions, margin pixels and fractions.
    float sizePx[2] = {0, 0}, sizeFr[2] = {0, 0}, marginPx[2] = {0, 0}, marginFr[2] = {0, 0};
    const int flow = Horizontal() ? 0 : 1;
    for (UIFormItem* item : items) {
        if (item->collapse)
            continue;
        float mPx[2] = {0, 0}, mFr[2] = {0, 0};
        DecodeValueAdd(item->marginLeftText, mPx[0], mFr[0]);
        DecodeValueAdd(item->marginRightText, mPx[0], mFr[0]);
        DecodeValueAdd(item->marginTopText, mPx[1], mFr[1]);
        DecodeValueAdd(item->marginBottomText, mPx[1], mFr[1]);
        const glm::vec2 natural = item->GetAutoDim();
        float sPx[2], sFr[2];
        SizeParts(item->widthText, natural.x, sPx[0], sFr[0]);
        SizeParts(item->heightText, natural.y, sPx[1], sFr[1]);
        // Along the flow axis items add up; across it the largest counts. In a vertical form,
        // items 20 and 30 high with bottom margins of 5 need 60. Across, size and margin take
        // their maxima separately, so width 100 without margin beside width 60 with margin 50
        // gives 150.
        for (int a = 0; a < 2; ++a) {
            if (a == flow) {
                sizePx[a] += sPx[a];
                sizeFr[a] += sFr[a];
                marginPx[a] += mPx[a];
                marginFr[a] += mFr[a];
            } else {
                sizePx[a] = std::max(sizePx[a], sPx[a]);
                sizeFr[a] = std::max(sizeFr[a], sFr[a]);
                marginPx[a] = std::max(marginPx[a], mPx[a]);
                marginFr[a] = std::max(marginFr[a], mFr[a]);
            }
        }
    }
    const float w = NaturalLength(sizePx[0], sizeFr[0], marginPx[0], marginFr[0]);
    const float h = NaturalLength(sizePx[1], sizeFr[1], marginPx[1], marginFr[1]);
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, w),
            GetTotalWithPadding(paddingTopText, paddingBottomText, h)};
}

void UIForm::UpdateDim(float w, float h)
{
    if (w == dim.x && h == dim.y && !updateRequested)
        return;
    // Stays set until the layout has finished, so the early returns below, for a zero size or an
    // unreadable length, leave the work pending for the next call.
    updateRequested = true;
    dim = {w, h};
    UpdatePadding();
    if (w == 0.0f || h == 0.0f)
        return;

    // An unreadable length text refuses the whole layout, so no item is left
    // half laid out; the flag stays set and the next call tries again.
    const std::string* bad = FindBadLength();
    // -1 stands for a length text of the form itself; otherwise this is the position of the first
    // item with an unreadable one.
    int badItem = -1;
    for (size_t i = 0; !bad && i < items.size(); ++i)
        if (!items[i]->collapse && (bad = items[i]->FindBadLength()))
            badItem = static_cast<int>(i);
    if (bad) {
        // Each call gets here again while the text stays unreadable, so the error is reported only
        // when the text or the item differs from the last report.
        if (*bad != badLengthText || badItem != badLengthItem) {
            badLengthText = *bad;
            badLengthItem = badItem;
            Report::Error(PrintfText("    Form \"%s\" cannot read the length \"%s\" of item %d", name.c_str(),
                                     bad->c_str(), badItem));
        }
        return;
    }
    badLengthText.clear();
    badLengthItem = -1;

    const glm::vec2 previous = contentDim;
    contentDim = {0.0f, 0.0f};
    const glm::vec2 inner = InnerDim();
    const bool horizontal = Horizontal();
    const float innerFlow = horizontal ? inner.x : inner.y;
    // Folds one run's used extent into the content size.
    auto addRun = [&](glm::vec2 used, float start, float floor) {
        const float usedFlow = horizontal ? used.x : used.y;
        const float usedCross = horizontal ? used.y : used.x;
        float& flow = horizontal ? contentDim.x : contentDim.y;
        float& cross = horizontal ? contentDim.y : contentDim.x;
        cross = std::max(cross, usedCross);
        flow = std::max({flow, floor, start + usedFlow});
    };

    // Items are laid out in runs, and an item with its own flow position starts a new one. p is
    // where the current run starts and s its first item. With an inner height of 300 and the third
    // item at 200 with a top margin of 10, e is 190: the first two items share 190 and the rest
    // get 110.
    float p = 0.0f;
    int s = 0;
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        UIFormItem* item = items[i];
        if (item->collapse)
            continue;
        // Must come before the run's UpdateSubsetDim call, which reads the resolved margins.
        item->SetMargin(inner.x, inner.y);
        const std::string& flowPos = horizontal ? item->posXText : item->posYText;
        if (flowPos.empty())
            continue;
        const float e = DecodeValue(flowPos, innerFlow).value_or(0.0f) -
                        (horizontal ? item->margin.left : item->margin.top);
        addRun(UpdateSubsetDim(s, i, e - p), p, e);
        p = e;
        s = i;
    }
    // False only for a form without items, whose content size then stays zero.
    if (s < count)
        addRun(UpdateSubsetDim(s, count, innerFlow - p), p, innerFlow);
    updateRequested = false;
    ResizeScrollAdjust(previous);
}

glm::vec2 UIForm::UpdateSubsetDim(int first, int end, float span)
{
    const bool horizontal = Horizontal();
    const glm::vec2 inner = InnerDim();
    const float innerCross = horizontal ? inner.y : inner.x;
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(items.size()));
    std::vector<glm::vec2> sizes(static_cast<size_t>(std::max(end - first, 0)));

    // The first pass settles fixed and natural sizes and finds what is left of the span; the
    // second shares that among the fill items, so it needs the complete totals.
    float remaining = span, weights = 0.0f;
    for (int i = first; i < end; ++i) {
        UIFormItem* item = items[i];
        if (item->collapse)
            continue;
        glm::vec2 size{item->widthText.empty() ? 0.0f : DecodeValue(item->widthText, inner.x).value_or(0.0f),
                       item->heightText.empty() ? 0.0f : DecodeValue(item->heightText, inner.y).value_or(0.0f)};
        float& flow = horizontal ? size.x : size.y;
        float& cross = horizontal ? size.y : size.x;
        const Sides& sides = item->margin;
        if ((horizontal ? item->heightText : item->widthText).empty()) {
            cross = innerCross - (horizontal ? sides.top + sides.bottom : sides.left + sides.right);
            // A wrapped text measures its height at the width it is given, so
            // it has that width before it is measured: one that was collapsed
            // until now has never been laid out.
            (horizontal ? item->dim.y : item->dim.x) = cross;
        }
        if ((horizontal ? item->widthText : item->heightText).empty()) {
            if (item->fillWeight <= 0.0f) {
                const glm::vec2 natural = item->GetAutoDim();
                flow = horizontal ? natural.x : natural.y;
            } else {
                // A fill item keeps a flow size of 0 in this pass, so only its margins reduce the
                // remaining space.
                weights += std::min(item->fillWeight, 1.0f);
            }
        }
        const bool flowPlaced = !(horizontal ? item->posXText : item->posYText).empty();
        remaining -= flow + (horizontal ? sides.right : sides.bottom) +
            (flowPlaced ? 0.0f : (horizontal ? sides.left : sides.top));
        sizes[static_cast<size_t>(i - first)] = size;
    }

    float crossExtent = 0.0f, flowUsed = 0.0f;
    for (int i = first; i < end; ++i) {
        UIFormItem* item = items[i];
        if (item->collapse)
            continue;
        glm::vec2 size = sizes[static_cast<size_t>(i - first)];
        float& flow = horizontal ? size.x : size.y;
        float& cross = horizontal ? size.y : size.x;
        if ((horizontal ? item->widthText : item->heightText).empty() && item->fillWeight > 0.0f) {
            const float a = std::min(item->fillWeight, 1.0f);
            // Weights summing to 1 or less are plain fractions: with 200 left, 0.5 and 0.25 get
            // 100 and 50, and 50 stays free. Larger sums are scaled down, so 1 and 1 get 100 each.
            // The sum cannot be zero, as this item's own weight is in it.
            flow = remaining > 0.0f ? std::min(a, a / weights) * remaining : 0.0f;
        }
        // The minimum is applied last and wins over a smaller maximum. Space a maximum cuts off is
        // not given to other fill items.
        size.x = std::max(std::min(size.x, item->maxDim.x), item->minDim.x);
        size.y = std::max(std::min(size.y, item->maxDim.y), item->minDim.y);

        const Sides& m = item->margin;
        const float crossLead = horizontal ? m.top : m.left;
        const float crossTrail = horizontal ? m.bottom : m.right;
        const std::string& crossPos = horizontal ? item->posYText : item->posXText;
        const float crossStart = crossPos.empty() ? crossLead : DecodeValue(crossPos, innerCross).value_or(0.0f);
        crossExtent = std::max(crossExtent, crossStart + cross + crossTrail);
        const bool flowPlaced = !(horizontal ? item->posXText : item->posYText).empty();
        flowUsed += flow + (horizontal ? m.right : m.bottom) + (flowPlaced ? 0.0f : (horizontal ? m.left : m.top));
        item->UpdateDim(size.x, size.y);
    }
    // A run counts as at least its span, while items that need more make the content longer.
    flowUsed = std::max(flowUsed, span);
    return horizontal ? glm::vec2{flowUsed, crossExtent} : glm::vec2{crossExtent, flowUsed};
}

const glm::vec2& UIForm::ResizeScrollAdjust(const glm::vec2& previous)
{
    const glm::vec2 current = contentDim;
    // Without a scroll offset, a changed size or a usable earlier layout there is nothing to
    // preserve.
    if (scroll == 0.0f || previous == current || previous.x == 0.0f || previous.y == 0.0f || current.x == 0.0f ||
        current.y == 0.0f)
        return contentDim;
    const bool horizontal = Horizontal();
    const float paddings = horizontal ? padding.left + padding.right : padding.top + padding.bottom;
    const float length = horizontal ? dim.x : dim.y;
    const float before = horizontal ? previous.x : previous.y;
    float& flow = horizontal ? contentDim.x : contentDim.y;
    // o and n are the old and new overflow, both against the current form length. scroll is a
    // fraction of the overflow, so keeping scroll * overflow constant keeps the view in place: 0.5
    // of 400 is 200 pixels, which is 0.25 of 800.
    const float o = paddings + before - length;
    const float n = paddings + flow - length;
    if (o == n)
        return contentDim; // same flow length: the offset is unchanged (and 0 / 0 is avoided)
    const float g = scroll * o / n;
    if (g > 1.0f) {
        // The content became too short for the current offset. Keeping the old flow length, with
        // scroll untouched, stops the view from jumping: at 0.5 of 400, a new overflow of 100
        // gives g = 2. An n of zero also lands here, as the float division gives infinity.
        if (o > n)
            flow = before;
        else
            scroll = 1.0f;
    } else if (o > n && 1.0f - std::max(g, 0.0f) < 0.00001f) {
        flow = before;
    } else {
        // g is negative when the form has grown past the old content, and the view then returns to
        // the start.
        scroll = std::max(g, 0.0f);
    }
    return contentDim;
}

} // namespace UILib
