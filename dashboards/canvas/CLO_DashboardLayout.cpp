// The dashboard's pane tree laid out from the size texts into rectangles, the
// border lines between panes, size texts rewritten from lengths, and the
// explorer rows.
#include "dashboards/canvas/CLO_Dashboard.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/looks/PaneLayout.h"
#include "data/looks/PaneSizeText.h"

namespace {

using PaneSizeText::HasPercent;
using PaneSizeText::ReadNumber;

// A canvas length truncated toward zero; what no int holds counts as 0.
int32_t CanvasLength(float length)
{
    // Truncation drops the fraction toward zero, so 1600.9 becomes 1600 and -0.5 becomes 0. The
    // work is done in double, which holds both int32 limits exactly.
    double whole = std::trunc(static_cast<double>(length));
    // NaN, infinity and values past the int32 limits must be caught before the cast below, because
    // converting them to an integer is undefined behaviour.
    if (!std::isfinite(whole) || whole > std::numeric_limits<int32_t>::max() ||
        whole < std::numeric_limits<int32_t>::min())
        return 0;
    return static_cast<int32_t>(whole);
}

} // namespace

bool CLO_Dashboard::IsNum(const std::string& text)
{
    float value = 0.0f;
    return ReadNumber(text, value);
}

void CLO_Dashboard::UpdateChildren()
{
    // All lists are emptied before the first push, since a pane may be added to a parent that
    // comes earlier or later in the list. Each list ends up in ascending pane index.
    for (DPaneNode& pane : PaneNodes)
        pane.Children.clear();
    const int32_t count = static_cast<int32_t>(PaneNodes.size());
    for (int32_t j = 0; j < count; ++j) {
        int32_t parent = PaneNodes[j].Parent;
        // A pane whose parent index is outside the list joins no child list, so a walk down the
        // child lists does not reach it.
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
    // The root takes its size from the canvas, so whatever its size texts held is overwritten at
    // each layout.
    root.WidthExp = std::to_string(width);
    root.HeightExp = std::to_string(height);
    root.W = width;
    root.H = height;
    // DimCrawl reads the child lists and appends to BorderLines. The lists must therefore be
    // rebuilt and the old lines cleared first, or lines from the previous layout would stay beside
    // the new ones.
    UpdateChildren();
    BorderLines.clear();
    root.Level = 0;
    DimCrawl(0, 1);
}

void CLO_Dashboard::DimCrawl(int pane, int depth)
{
    // The layout works on copies of the panes in the same order, so an index means the same pane
    // in both lists.
    std::vector<PaneLayout::Pane> panes;
    panes.reserve(PaneNodes.size());
    for (const DPaneNode& node : PaneNodes)
        panes.push_back({node.WidthExp, node.HeightExp, node.Split, node.Parent, node.Children, node.X, node.Y,
                         node.W, node.H, node.Perc, node.Level});
    std::vector<PaneLayout::Segment> lines;
    PaneLayout::LayOut(panes, pane, depth, lines);
    // Just the rectangle, percentage and level come back. The size texts, split and tree links of
    // the nodes stay as they were.
    for (size_t i = 0; i < panes.size(); ++i) {
        DPaneNode& node = PaneNodes[i];
        const PaneLayout::Pane& laid = panes[i];
        node.X = laid.x;
        node.Y = laid.y;
        node.W = laid.w;
        node.H = laid.h;
        node.Perc = laid.perc;
        node.Level = laid.level;
    }
    for (const PaneLayout::Segment& line : lines)
        BorderLines.push_back({glm::vec2(line.x0, line.y0), glm::vec2(line.x1, line.y1)});
}

// Works in two passes, because a percentage depends on the sums over all the children. It reads
// the current child lists and lengths, so both must be up to date before the call.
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
        if (text == "*")
            ++nStar;
        else if (!HasPercent(text)) {
            // A text that is neither "*", a percentage nor a number is left alone, and its length
            // is not counted as fixed.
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
        // Beside a "*" pane, percentages are shares of what the fixed panes leave: 400 px in a
        // 1000 px parent with 200 px fixed gives 50%. Without one they are scaled to sum to 100:
        // lengths of 300 and 100 px give 75% and 25%.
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

void CLO_Dashboard::ExplorerCrawl(int pane)
{
    const int count = static_cast<int>(PaneNodes.size());
    if (pane < 0 || pane >= count)
        return;
    // An explicit stack replaces recursion. Children are pushed in reverse, so the first child is
    // popped first and its subtree is listed before the next sibling.
    std::vector<int> pending{pane};
    size_t visits = 0;
    // The visit limit ends the walk after at most count + 1 rows, even if the child lists formed a
    // loop.
    while (!pending.empty() && visits++ <= static_cast<size_t>(count)) {
        int index = pending.back();
        pending.pop_back();
        ExplorerList.push_back({index, index == SelectedPane});
        const DPaneNode& node = PaneNodes[index];
        // A collapsed pane still gets its own row; its descendants get none.
        if (!node.Expanded)
            continue;
        for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child)
            pending.push_back(*child);
    }
}
