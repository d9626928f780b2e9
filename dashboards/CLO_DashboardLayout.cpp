// The dashboard's pane tree laid out from the size texts into rectangles, the
// border lines between panes, size texts rewritten from lengths, and the
// explorer rows.
#include "dashboards/CLO_Dashboard.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dashboards/PaneSizeText.h"

namespace {

using PaneSizeText::HasPercent;
using PaneSizeText::kPercent;
using PaneSizeText::ReadNumber;
using PaneSizeText::WithoutPercent;

// A canvas length truncated toward zero; what no int holds counts as 0.
int32_t CanvasLength(float length)
{
    // Widened to double because a float cannot hold the largest int32_t: the limit would round up
    // to 2147483648 and let a value through that overflows the cast. 1600.9 becomes 1600.
    double whole = std::trunc(static_cast<double>(length));
    if (!std::isfinite(whole) || whole > std::numeric_limits<int32_t>::max() ||
        whole < std::numeric_limits<int32_t>::min())
        return 0;
    return static_cast<int32_t>(whole);
}

enum class SizeForm { Fill, Fixed, Percent };

// How a size text is laid out. A text of none of the three forms fills, as "*" does.
SizeForm FormOf(const std::string& text, float& value)
{
    // Examples: "200" is Fixed with value 200, "25%" is Percent with value 25, and "abc" is Fill.
    // The value means something only for Fixed and Percent.
    if (text == "*")
        return SizeForm::Fill;
    if (!HasPercent(text))
        return ReadNumber(text, value) ? SizeForm::Fixed : SizeForm::Fill;
    return ReadNumber(WithoutPercent(text), value) ? SizeForm::Percent : SizeForm::Fill;
}

struct Edges {
    float left, top, right, bottom;
};

// The far edges are summed before narrowing to float, so AppendBorders compares edges rounded once
// rather than twice.
Edges EdgesOf(const DPaneNode& pane)
{
    return {static_cast<float>(pane.X), static_cast<float>(pane.Y), static_cast<float>(pane.X + pane.W),
            static_cast<float>(pane.Y + pane.H)};
}

} // namespace

bool CLO_Dashboard::IsNum(const std::string& text)
{
    float value = 0.0f;
    return ReadNumber(text, value);
}

// Parent is the source of truth and Children is derived from it. Children end up in index order,
// which is also their order on screen. A pane whose Parent is out of range is attached to nobody,
// so a crawl from the root does not reach it.
void CLO_Dashboard::UpdateChildren()
{
    for (DPaneNode& pane : PaneNodes)
        pane.Children.clear();
    const int32_t count = static_cast<int32_t>(PaneNodes.size());
    for (int32_t j = 0; j < count; ++j) {
        int32_t parent = PaneNodes[j].Parent;
        if (parent >= 0 && parent < count)
            PaneNodes[parent].Children.push_back(j);
    }
}

void CLO_Dashboard::UpdateDim()
{
    if (PaneNodes.empty())
        return;
    DPaneNode& root = PaneNodes[0];
    int32_t width = CanvasLength(ChartLayout().Width);
    int32_t height = CanvasLength(ChartLayout().Height);
    // The root's size texts are overwritten with the canvas size, so whatever they held before has
    // no effect on the layout.
    root.WidthExp = std::to_string(width);
    root.HeightExp = std::to_string(height);
    root.W = width;
    root.H = height;
    // The crawl walks Children and only appends to BorderLines, so the first must be rebuilt and
    // the second emptied before it starts.
    UpdateChildren();
    BorderLines.clear();
    root.Level = 0;
    DimCrawl(0, 1);
}

void CLO_Dashboard::DimCrawl(int pane, int depth)
{
    const int count = static_cast<int>(PaneNodes.size());
    if (pane < 0 || pane >= count)
        return;
    // Parent before children, children in order, without recursion: a deep
    // tree from a file must not exhaust the stack. Each pane is visited at
    // most once per pass, so a parent loop made in memory cannot hang it.
    std::vector<std::pair<int, int>> pending{{pane, depth}};
    size_t visits = 0;
    while (!pending.empty() && visits++ <= static_cast<size_t>(count)) {
        auto [index, level] = pending.back();
        pending.pop_back();
        // By the time a pane is popped its parent has already given it a rectangle, so its edges
        // can be compared with the parent's.
        if (index != 0)
            AppendBorders(index);
        DPaneNode& parent = PaneNodes[index];
        // Any split other than "x" stacks the children from top to bottom.
        const bool alongX = parent.Split == "x";
        const double length = alongX ? parent.W : parent.H;

        int nStar = 0;
        double fixedSum = 0.0, percSum = 0.0;
        // The first pass only adds up the shares; no size can be given before the fixed and
        // percentage totals are known.
        for (int32_t child : parent.Children) {
            DPaneNode& node = PaneNodes[child];
            float value = 0.0f;
            // -1 marks a pane that is not sized by percentage; otherwise Perc holds a fraction,
            // 0.25 for "25%".
            node.Perc = -1.0;
            switch (FormOf(alongX ? node.WidthExp : node.HeightExp, value)) {
            case SizeForm::Fill: ++nStar; break;
            case SizeForm::Fixed: fixedSum += value; break;
            case SizeForm::Percent:
                node.Perc = value * kPercent;
                percSum += node.Perc;
                break;
            }
        }
        // Percentages apply to what the fixed panes leave, not to the whole length. With a length
        // of 1000 and the texts "200", "25%" and "*", 800 is free: the percentage pane gets 200
        // and the star pane 0.75 * 800 = 600.
        const double free = length - fixedSum;
        double starLen = 0.0, percScale = 1.0;
        if (nStar > 0)
            starLen = (1.0 - percSum) * free / nStar;
        else if (percSum != 0.0)
            percScale = 1.0 / percSum;
        // Fixed panes that ask for too much are shrunk in proportion, and the other kinds get 0.
        // Widths of 800 and 400 in a length of 1000 become about 667 and 333.
        const double fixedScale = fixedSum != 0.0 && fixedSum > length ? length / fixedSum : 1.0;

        // The cursor advances along the split only; across it every child takes the parent's full
        // size.
        double cursorX = parent.X, cursorY = parent.Y;
        for (int32_t child : parent.Children) {
            DPaneNode& node = PaneNodes[child];
            float value = 0.0f;
            double size = 0.0;
            switch (FormOf(alongX ? node.WidthExp : node.HeightExp, value)) {
            case SizeForm::Fill: size = fixedScale == 1.0 ? starLen : 0.0; break;
            case SizeForm::Percent: size = fixedScale == 1.0 ? node.Perc * free * percScale : 0.0; break;
            case SizeForm::Fixed: size = value * fixedScale; break;
            }
            node.X = cursorX;
            node.Y = cursorY;
            node.W = alongX ? size : parent.W;
            node.H = alongX ? parent.H : size;
            node.Level = level;
            (alongX ? cursorX : cursorY) += size;
        }
        // Pushed in reverse so that the first child is popped first and its subtree is finished
        // before its next sibling.
        for (auto child = parent.Children.rbegin(); child != parent.Children.rend(); ++child)
            pending.emplace_back(*child, level + 1);
    }
}

void CLO_Dashboard::AppendBorders(int pane)
{
    const DPaneNode& node = PaneNodes[pane];
    const Edges p = EdgesOf(node);
    const glm::vec2 topLeft(p.left, p.top), topRight(p.right, p.top);
    const glm::vec2 bottomLeft(p.left, p.bottom), bottomRight(p.right, p.bottom);
    if (node.Parent < 0 || node.Parent >= static_cast<int32_t>(PaneNodes.size())) {
        // Every segment starts at its left or top end; the drawer tells horizontal from vertical
        // by that.
        BorderLines.push_back({topLeft, topRight});
        BorderLines.push_back({topRight, bottomRight});
        BorderLines.push_back({topLeft, bottomLeft});
        BorderLines.push_back({bottomLeft, bottomRight});
        return;
    }
    const Edges q = EdgesOf(PaneNodes[node.Parent]);
    // The tolerance absorbs rounding in the summed positions, so an edge lying on the parent's
    // edge is still recognised.
    const float eps = 0.0001f;
    // An edge on the same edge of the parent that does not stick out past it is the parent's.
    const bool withinX = p.left > q.left - eps && p.right < q.right + eps;
    const bool withinY = p.top > q.top - eps && p.bottom < q.bottom + eps;
    // In a 1000 wide parent split at 400, the left pane adds only its right edge and the right
    // pane only its left edge. The divider at 400 is therefore listed twice, once by each
    // neighbour.
    if (!(std::fabs(p.top - q.top) < eps && withinX))
        BorderLines.push_back({topLeft, topRight});
    if (!(std::fabs(p.right - q.right) < eps && withinY))
        BorderLines.push_back({topRight, bottomRight});
    if (!(std::fabs(p.left - q.left) < eps && withinY))
        BorderLines.push_back({topLeft, bottomLeft});
    if (!(std::fabs(p.bottom - q.bottom) < eps && withinX))
        BorderLines.push_back({bottomLeft, bottomRight});
}

// The reverse of the layout pass, for lengths that were changed directly. Fixed texts are
// rewritten in the first loop; percentages wait for the second, because they need the totals of
// all the siblings.
void CLO_Dashboard::SetExpFromWH(int pane, bool alongX)
{
    if (pane < 0 || pane >= static_cast<int>(PaneNodes.size()))
        return;
    DPaneNode& parent = PaneNodes[pane];
    const double length = alongX ? parent.W : parent.H;
    int nStar = 0;
    double fixedPx = 0.0, percPx = 0.0;
    for (int32_t child : parent.Children) {
        DPaneNode& node = PaneNodes[child];
        std::string& text = alongX ? node.WidthExp : node.HeightExp;
        const double px = alongX ? node.W : node.H;
        // A star text stays as it is: its pane takes whatever the others leave.
        if (text == "*")
            ++nStar;
        else if (!HasPercent(text)) {
            if (IsNum(text)) {
                text = PaneSizeText::NumberText(px, true);
                fixedPx += px;
            }
        }
        else
            percPx += px;
    }
    for (int32_t child : parent.Children) {
        DPaneNode& node = PaneNodes[child];
        std::string& text = alongX ? node.WidthExp : node.HeightExp;
        if (!HasPercent(text))
            continue;
        const double px = alongX ? node.W : node.H;
        // Mirrors the two cases of DimCrawl. With a star pane, 200 pixels in a length of 1000 with
        // 200 fixed is 200 / 800, or 25%. Without one, percentage panes of 300 and 500 pixels
        // become 37.5% and 62.5%.
        const double value = nStar > 0 ? px / (length - fixedPx) * 100.0 : px / percPx * 100.0;
        // With nothing to share (the fixed panes take it all, or every
        // percentage pane is empty) the old text stays.
        if (std::isfinite(value))
            text = PaneSizeText::NumberText(value, false) + "%";
    }
}

void CLO_Dashboard::UpdateExplorer()
{
    ExplorerList.clear();
    ExplorerCrawl(0);
}

// Lists a pane before its children, top to bottom, so Children must be up to date. It appends to
// the list; UpdateExplorer empties it first.
void CLO_Dashboard::ExplorerCrawl(int pane)
{
    const int count = static_cast<int>(PaneNodes.size());
    if (pane < 0 || pane >= count)
        return;
    std::vector<int> pending{pane};
    size_t visits = 0;
    while (!pending.empty() && visits++ <= static_cast<size_t>(count)) {
        int index = pending.back();
        pending.pop_back();
        // Selected is copied into the row, so a later change of selection shows only after the
        // rows are rebuilt.
        ExplorerList.push_back({index, index == SelectedPane});
        const DPaneNode& node = PaneNodes[index];
        // A collapsed pane keeps its own row but hides its whole subtree.
        if (!node.Expanded)
            continue;
        for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child)
            pending.push_back(*child);
    }
}
