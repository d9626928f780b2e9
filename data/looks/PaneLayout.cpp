/*
 * Turns the size texts of a pane tree into rectangles and border segments, and fits content into a
 * single pane. LinkChildren has to run before LayOut, which finds its way down by the children
 * lists alone. LayOut reads a parent's rectangle, writes those of its children and then queues
 * them, so the caller must have set the start pane's own rectangle. InnerRoom works from its
 * arguments alone and touches no pane.
 */
#include "data/looks/PaneLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/looks/PaneSizeText.h"

namespace PaneLayout {

namespace {

using PaneSizeText::HasPercent;
using PaneSizeText::kPercent;
using PaneSizeText::ReadNumber;
using PaneSizeText::WithoutPercent;

enum class SizeForm { Fill, Fixed, Percent };

// "30%" gives Percent with 30 and "120" gives Fixed with 120. The value means nothing when the
// form is Fill, so callers must look at the form first.
SizeForm FormOf(const std::string& text, float& value)
{
    if (text == "*")
        return SizeForm::Fill;
    if (!HasPercent(text))
        return ReadNumber(text, value) ? SizeForm::Fixed : SizeForm::Fill;
    return ReadNumber(WithoutPercent(text), value) ? SizeForm::Percent : SizeForm::Fill;
}

struct Edges {
    float left, top, right, bottom;
};

Edges EdgesOf(const Pane& pane)
{
    return {static_cast<float>(pane.x), static_cast<float>(pane.y), static_cast<float>(pane.x + pane.w),
            static_cast<float>(pane.y + pane.h)};
}

void AppendBorders(const std::vector<Pane>& panes, int index, std::vector<Segment>& borders)
{
    const Pane& pane = panes[index];
    const Edges p = EdgesOf(pane);
    const Segment top{p.left, p.top, p.right, p.top}, right{p.right, p.top, p.right, p.bottom};
    const Segment left{p.left, p.top, p.left, p.bottom}, bottom{p.left, p.bottom, p.right, p.bottom};
    if (pane.parent < 0 || pane.parent >= static_cast<int32_t>(panes.size())) {
        borders.insert(borders.end(), {top, right, left, bottom});
        return;
    }
    const Edges q = EdgesOf(panes[pane.parent]);
    // Edges are running sums cut to floats, so two that should coincide can differ by a rounding
    // error.
    const float eps = 0.0001f;
    // An edge on the same edge of the parent that does not stick out past it is the parent's.
    const bool withinX = p.left > q.left - eps && p.right < q.right + eps;
    const bool withinY = p.top > q.top - eps && p.bottom < q.bottom + eps;
    if (!(std::fabs(p.top - q.top) < eps && withinX))
        borders.push_back(top);
    if (!(std::fabs(p.right - q.right) < eps && withinY))
        borders.push_back(right);
    if (!(std::fabs(p.left - q.left) < eps && withinY))
        borders.push_back(left);
    if (!(std::fabs(p.bottom - q.bottom) < eps && withinX))
        borders.push_back(bottom);
}

} // namespace

Box InnerRoom(Box pane, float pad, bool stretch, float contentW, float contentH)
{
    Box room = pane;
    if (pad > 0.0f) {
        const float side = std::min(pane.w, pane.h);
        // A pane of 400 by 200 with pad 0.2 loses 18 on each side, leaving 364 by 164. The cap at
        // half the side keeps the room from turning negative.
        const float d = std::min(side * pad * 0.45f, side / 2.0f);
        room = {pane.x + d, pane.y + d, pane.w - 2.0f * d, pane.h - 2.0f * d};
    }
    // The negated comparisons also catch a NaN size, which would otherwise spread into the box.
    if (stretch || !(contentW > 0.0f) || !(contentH > 0.0f) || !std::isfinite(contentW) || !std::isfinite(contentH))
        return room;
    // Scaled by the smaller of the two ratios of the room to the content.
    const float roomW = std::max(room.w, 0.0001f), roomH = std::max(room.h, 0.0001f);
    // A room of 400 by 100 is wider in proportion than content of 200 by 100, so the height
    // decides: the scale is 1 and 100 is left free on either side.
    const float scale = roomW / roomH >= contentW / contentH ? roomH / contentH : roomW / contentW;
    const float w = contentW * scale, h = contentH * scale;
    return {room.x + (room.w - w) / 2.0f, room.y + (room.h - h) / 2.0f, w, h};
}

void LinkChildren(std::vector<Pane>& panes)
{
    // Clearing first lets the links be rebuilt after the parents change, without doubled entries.
    for (Pane& pane : panes)
        pane.children.clear();
    const int32_t count = static_cast<int32_t>(panes.size());
    for (int32_t j = 0; j < count; ++j) {
        const int32_t parent = panes[j].parent;
        if (parent >= 0 && parent < count)
            panes[parent].children.push_back(j);
    }
}

void LayOut(std::vector<Pane>& panes, int start, int depth, std::vector<Segment>& borders)
{
    const int count = static_cast<int>(panes.size());
    if (start < 0 || start >= count)
        return;
    // Without recursion, each pane visited at most once per pass.
    std::vector<std::pair<int, int>> pending{{start, depth}};
    size_t visits = 0;
    // A tree empties the stack within this count; a loop among the parents would refill it for
    // ever without the limit.
    while (!pending.empty() && visits++ <= static_cast<size_t>(count)) {
        auto [index, level] = pending.back();
        pending.pop_back();
        if (index != 0)
            AppendBorders(panes, index, borders);
        Pane& parent = panes[index];
        const bool alongX = parent.split == "x";
        const double length = alongX ? parent.w : parent.h;

        int nStar = 0;
        double fixedSum = 0.0, percSum = 0.0;
        for (int32_t child : parent.children) {
            Pane& node = panes[child];
            float value = 0.0f;
            // Reset on each layout, so a pane that no longer has a percentage does not keep its
            // old share.
            node.perc = -1.0;
            switch (FormOf(alongX ? node.widthExp : node.heightExp, value)) {
            case SizeForm::Fill: ++nStar; break;
            case SizeForm::Fixed: fixedSum += value; break;
            case SizeForm::Percent:
                node.perc = value * kPercent;
                percSum += node.perc;
                break;
            }
        }
        // With length 1000, one fixed 200, one 25% and two "*", free is 800: the percentage takes
        // 200 and each fill pane 300. Without fill panes, 50% and 30% are scaled by 1.25 to use up
        // all of free.
        const double free = length - fixedSum;
        double starLen = 0.0, percScale = 1.0;
        if (nStar > 0)
            starLen = (1.0 - percSum) * free / nStar;
        else if (percSum != 0.0)
            percScale = 1.0 / percSum;
        // Fixed sizes of 600 and 900 in 1000 shrink to 400 and 600. The factor is exactly 1.0
        // unless they overflow, which is why the comparisons below can test for equality.
        const double fixedScale = fixedSum != 0.0 && fixedSum > length ? length / fixedSum : 1.0;

        double cursorX = parent.x, cursorY = parent.y;
        for (int32_t child : parent.children) {
            Pane& node = panes[child];
            float value = 0.0f;
            double size = 0.0;
            // The text is read again because the first pass keeps only the sums, not each fixed
            // value.
            switch (FormOf(alongX ? node.widthExp : node.heightExp, value)) {
            case SizeForm::Fill: size = fixedScale == 1.0 ? starLen : 0.0; break;
            case SizeForm::Percent: size = fixedScale == 1.0 ? node.perc * free * percScale : 0.0; break;
            case SizeForm::Fixed: size = value * fixedScale; break;
            }
            node.x = cursorX;
            node.y = cursorY;
            node.w = alongX ? size : parent.w;
            node.h = alongX ? parent.h : size;
            node.level = level;
            (alongX ? cursorX : cursorY) += size;
        }
        // Pushed in reverse so that the stack hands the children back in list order, which also
        // sets the order of the borders.
        for (auto child = parent.children.rbegin(); child != parent.children.rend(); ++child)
            pending.emplace_back(*child, level + 1);
    }
}

} // namespace PaneLayout
