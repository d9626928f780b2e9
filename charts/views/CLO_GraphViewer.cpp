// The graph viewer's tree: building it from the data graph, cutting it into
// levels and placing the boxes.
#include "charts/views/CLO_GraphViewer.h"

#include <algorithm>
#include <cmath>

#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/DataframeEditors.h"
#include "interaction/grid/SheetGridDraw.h"
#include "ui/draw/UILibText.h"

namespace {

// Records one undo step for the node and everything below it. A second save overwrites the first,
// so a caller that may need to go back must restore before saving again.
void SaveSubtree(CLO_GraphViewer::Node* node)
{
    node->SavedPos = node->Pos;
    for (const std::unique_ptr<CLO_GraphViewer::Node>& child : node->Children)
        SaveSubtree(child.get());
}

// Such a group stands below a box without children, or below another placeholder, and keeps the
// group numbering of a level in step with the slots above it.
bool IsPlaceholder(const CLO_GraphViewer::Group& group)
{
    return group.empty() || (group.size() == 1 && !group.front());
}

} // namespace

void CLO_GraphViewer::Node::RestorePos()
{
    Pos = SavedPos;
    for (const std::unique_ptr<Node>& child : Children)
        child->RestorePos();
}

CLO_GraphViewer::CLO_GraphViewer(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_GraphViewer";
    Blocks::GetFontIndAndScale(0, NameFontSize, true, false, NameFont, NameFontScale);
    Blocks::GetFontIndAndScale(1, TextFontSize, false, false, TextFont, TextFontScale);
}

CLO_GraphViewer::~CLO_GraphViewer() = default;

// Builds no tree: the boxes come from GenerateTree, which needs the graph and sets Initialized
// itself.
void CLO_GraphViewer::Init()
{
    if (Config && Initialized)
        Reset();
}

glm::vec2 CLO_GraphViewer::BoxDim(const std::string& name, const std::string& text) const
{
    // A font the atlas lacks (before the program's fonts load) measures in the first.
    const glm::vec2 n = UILib::UIGetTextDim(name, Blocks::GridFont(NameFont), NameFontScale);
    // The root has a single line and ignores the text passed in. Other boxes are as wide as the
    // wider of the text and the name with its icon space: 70 and 50 give 70 plus two insets,
    // raised to 100 if that is smaller.
    glm::vec2 size;
    if (name == "Root") {
        size = {n.x + IconSpace + 4 * Inset, n.y + 2 * Inset};
    } else {
        const int textFont = Blocks::GridFont(TextFont);
        glm::vec2 t = UILib::UIGetTextDim(text, textFont, TextFontScale);
        // An empty step text still takes one line below the name.
        if (text.empty())
            t.y = UILib::UIGetFontHeight(textFont, TextFontScale);
        size = {std::max(t.x, n.x + IconSpace) + 2 * Inset, n.y + LineGap + t.y + 2 * Inset};
    }
    return {std::max(size.x, 100.0f), std::max(size.y, 30.0f)};
}

// Each node owns its children, so removing one frees its whole subtree and the pointer passed in
// is dead afterwards. Levels holds raw pointers into the tree and is therefore emptied even when
// one branch goes.
void CLO_GraphViewer::ClearNode(Node* node)
{
    if (!node)
        return;
    if (node == Root.get()) {
        Root.reset();
    } else if (node->Parent) {
        std::vector<std::unique_ptr<Node>>& siblings = node->Parent->Children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const std::unique_ptr<Node>& c) { return c.get() == node; }),
                       siblings.end());
    }
    Levels.clear();
    MaxDepth = 0;
}

// Slots are counted across all groups of a level, and a null entry takes a slot too. If level 2 is
// {A, B}, {null}, slot 2 is the null in group 1, so the search goes on at level 1, slot 1. It
// climbs until it meets a real box, or returns null when the slot does not exist.
CLO_GraphViewer::Node* CLO_GraphViewer::FindNode(int level, int slot) const
{
    while (level >= 0 && slot >= 0 && size_t(level) < Levels.size()) {
        int count = 0;
        bool placeholder = false;
        const Level& groups = Levels[size_t(level)];
        for (size_t g = 0; g < groups.size() && !placeholder; ++g)
            for (Node* entry : groups[g]) {
                if (count++ != slot)
                    continue;
                if (entry)
                    return entry;
                // A placeholder hangs from slot g of the level above.
                --level;
                slot = int(g);
                placeholder = true;
                break;
            }
        if (!placeholder)
            return nullptr;
    }
    return nullptr;
}

void CLO_GraphViewer::ProcessNode(GlobalGraph& graph, int depth, int index, Node* parent)
{
    if (index < 0 || size_t(index) >= graph.Nodes.size() || !parent)
        return;
    // A graph node gets one box, under the parent that reaches it first in depth-first order. This
    // also ends the recursion when the graph has a cycle.
    if (size_t(index) < Visited.size() && Visited[size_t(index)])
        return;
    const GGNode& g = graph.Nodes[size_t(index)];
    // Nodes of other types get no box, and their children are not followed from here. They are not
    // marked as visited either.
    if (g.Type != 2 && g.Type != 3 && g.Type != 4)
        return;
    if (size_t(index) < Visited.size())
        Visited[size_t(index)] = true;
    const int d = depth + 1;
    MaxDepth = std::max(MaxDepth, d);
    auto node = std::make_unique<Node>();
    node->Index = index;
    node->Name = g.Name;
    node->Text = Blocks::DataframeEditors::GetFormulaString(g.Name);
    node->Size = BoxDim(node->Name, node->Text);
    node->Depth = d;
    node->Parent = parent;
    // The raw pointer is taken before the move into the parent's list, since the recursion needs
    // it as the parent of the next boxes.
    Node* added = node.get();
    parent->Children.push_back(std::move(node));
    const std::vector<int32_t> children = g.Children;
    for (int32_t child : children)
        ProcessNode(graph, d, child, added);
}

// The level passed in is the node's own. Each slot of a level adds exactly one group to the next,
// in the same order, which FindNode and PlaceLevel rely on. A root with A and B, where only A has
// a child C, gives {Root}; {A, B}; {C}, {null}. MaxDepth must be final before the first call.
void CLO_GraphViewer::InvertNodeTree(Node* node, int level)
{
    if (level == 0)
        Levels.assign(1, Level{Group{node}});
    while (level != MaxDepth) {
        if (Levels.size() < size_t(level) + 2)
            Levels.resize(size_t(level) + 2);
        ++level;
        if (node && !node->Children.empty()) {
            Group group;
            for (const std::unique_ptr<Node>& child : node->Children)
                group.push_back(child.get());
            Levels[size_t(level)].push_back(group);
            for (Node* child : group)
                InvertNodeTree(child, level);
            // The calls for the children have already filled the deeper levels of this branch, so
            // going on would add groups twice.
            return;
        }
        Levels[size_t(level)].push_back(Group{nullptr});
        // From here the loop carries a null node down to MaxDepth, adding one placeholder per
        // level below the leaf.
        node = nullptr;
    }
}

// Centres a box on cx together with its subtree. On false, the box and its subtree are back at the
// positions they had on entry. Left and Right are neighbours on the whole level, so boxes of other
// parents block the move too.
bool CLO_GraphViewer::AlignNode(Node* node, float cx)
{
    if (!node)
        return false;
    SaveSubtree(node);
    const float half = node->Size.x / 2;
    if (std::fabs(node->Pos.x + half - cx) < 0.001f)
        return true;
    // One unit of slack lets a box stand exactly NodeSpacing from its neighbour, as PlaceLevel
    // asks for, without rounding making the test fail.
    if (node->Left && node->Left->RightEdge() + (NodeSpacing - 1) > cx - half)
        return false;
    if (node->Right && cx + half > node->Right->Pos.x - (NodeSpacing - 1))
        return false;
    // The children move first because they can still refuse. The box itself follows when they have
    // succeeded, and a leaf has none to refuse.
    if (AlignChildren(node->Children, cx)) {
        node->Pos.x = cx - half;
        return true;
    }
    node->RestorePos();
    return false;
}

bool CLO_GraphViewer::AlignChildren(std::vector<std::unique_ptr<Node>>& children, float cx)
{
    if (children.empty())
        return true;
    if (children.size() == 1)
        return AlignNode(children.front().get(), cx);
    Node* first = children.front().get();
    Node* last = children.back().get();
    // The midpoint of the whole row, from the left edge of the first child to the right edge of
    // the last. Each child is shifted by the same amount, so the gaps between them stay.
    const float d = (first->Pos.x + last->RightEdge()) / 2;
    if (std::fabs(d - cx) < 0.001f)
        return true;
    const float s = cx - d;
    if (first->Left && first->Left->RightEdge() + NodeSpacing > first->Pos.x + s)
        return false;
    if (last->Right && last->RightEdge() + s > last->Right->Pos.x - NodeSpacing)
        return false;
    std::vector<Node*> order;
    for (const std::unique_ptr<Node>& child : children)
        order.push_back(child.get());
    // The child at the leading end moves first and makes room for the next. With boxes at 0 to 100
    // and 120 to 220 moving right by 50, the second goes to 170 before the first goes to 50. In
    // the other order the first would reach 150, run into the second and be refused.
    if (cx > d)
        std::reverse(order.begin(), order.end());
    std::vector<Node*> moved;
    for (Node* child : order) {
        if (!AlignNode(child, child->Pos.x + child->Size.x / 2 + s)) {
            // The child that failed has undone its own move, so the ones moved before it are the
            // ones left to restore.
            for (Node* back : moved)
                back->RestorePos();
            return false;
        }
        moved.push_back(child);
    }
    return true;
}

// Lays the lowest level out from left to right and records one span per group, which PlaceLevel
// then reads as the room below each slot above. With a NodeSpacing of 20, boxes 100 and 120 wide
// take 0 to 100 and 120 to 240, and the next group starts at 320.
void CLO_GraphViewer::PlaceDeepestLevel(std::vector<std::pair<float, float>>& spans, std::vector<float>& heights)
{
    const int deepest = int(Levels.size()) - 1;
    float cursor = 0.0f, height = 0.0f;
    Node* previous = nullptr;
    const Level& groups = Levels[size_t(deepest)];
    for (size_t g = 0; g < groups.size(); ++g) {
        std::pair<float, float> span;
        if (IsPlaceholder(groups[g])) {
            // Nothing is drawn here, but the leaf higher up needs its own width, so the
            // placeholder reserves it.
            const Node* leaf = FindNode(deepest - 1, int(g));
            span = {cursor, cursor + (leaf ? leaf->Size.x : 4 * NodeSpacing)};
        } else {
            float x = cursor;
            for (Node* box : groups[g]) {
                if (!box)
                    continue;
                box->Pos = {x, 0.0f};
                // The links run across group borders, so AlignNode also sees the nearest box of
                // another parent.
                box->Left = previous;
                if (previous)
                    previous->Right = box;
                previous = box;
                height = std::max(height, box->Size.y);
                x = box->RightEdge() + NodeSpacing;
            }
            span = {cursor, previous ? previous->RightEdge() : cursor};
        }
        spans.push_back(span);
        cursor = span.second + 4 * NodeSpacing;
    }
    heights[size_t(deepest)] = height;
}

void CLO_GraphViewer::PlaceLevel(int level, std::vector<std::pair<float, float>>& spans, std::vector<float>& heights)
{
    // The spans of the level below are taken over and the list is refilled with one span per group
    // of this level, so levels must be placed from the bottom up without skipping one.
    const std::vector<std::pair<float, float>> childSpans = std::move(spans);
    spans.clear();
    // Number of slots in the groups already handled. Slot k + j of this level owns the span with
    // the same index in the level below.
    size_t k = 0;
    Node* previous = nullptr;
    float right = 0.0f, height = 0.0f;
    const auto childSpan = [&](size_t i) {
        return i < childSpans.size() ? childSpans[i] : std::pair<float, float>{right, right};
    };
    for (const Group& group : Levels[size_t(level)]) {
        if (IsPlaceholder(group)) {
            // A placeholder hands the span below it up unchanged, so the reserved room reaches the
            // leaf it belongs to.
            spans.push_back(childSpan(k));
            right = spans.back().second;
            ++k;
            continue;
        }
        float left = right;
        for (size_t j = 0; j < group.size(); ++j) {
            Node* box = group[j];
            const size_t i = k + j;
            if (!box)
                continue;
            box->Left = previous;
            if (previous)
                previous->Right = box;
            const std::pair<float, float> below = childSpan(i);
            // Centres the box over its span: a span from 0 to 240 and a box 100 wide give 70.
            float x = below.first + (below.second - below.first - box->Size.x) / 2;
            if (previous && previous->RightEdge() + NodeSpacing > x) {
                // The box would come too close to the previous one, so it is moved with its
                // subtree to stand NodeSpacing to the right of it. The new x is taken when the
                // subtree could follow.
                if (AlignNode(box, previous->RightEdge() + NodeSpacing + box->Size.x / 2))
                    x = box->Pos.x;
            }
            if (j > 0 && group[j - 1]) {
                Node* sibling = group[j - 1];
                // A leaf has no children to stay above, so it may close up to the sibling on its
                // left instead of keeping the centre of its span.
                if (box->Children.empty())
                    x = std::min(x, sibling->RightEdge() + NodeSpacing);
                if (sibling->Children.empty() && j > 1 && group[j - 2])
                    AlignNode(sibling, (group[j - 2]->RightEdge() + x - NodeSpacing) / 2);
            }
            // The final x can differ from the centre of the span, so the children are asked to
            // follow it.
            if (!box->Children.empty())
                AlignChildren(box->Children, x + box->Size.x / 2);
            box->Pos = {x, 0.0f};
            height = std::max(height, box->Size.y);
            right = x + box->Size.x;
            if (i == 0)
                left = x;
            previous = box;
        }
        spans.push_back({left, right});
        k += group.size();
    }
    heights[size_t(level)] = height;
}

void CLO_GraphViewer::PlaceVertically(const std::vector<float>& heights)
{
    float y = 0.0f, minX = FLT_MAX, maxRight = -FLT_MAX;
    for (size_t level = 0; level < Levels.size(); ++level) {
        for (const Group& group : Levels[level])
            for (Node* box : group)
                if (box) {
                    // Boxes of a level share their top edge, and the tallest sets the distance to
                    // the next. Heights 30 and 50 with a LevelSpacing of 20 put the second level
                    // at 70 and make the tree 120 high, as the gap after the last level is taken
                    // off again.
                    box->Pos.y = y;
                    minX = std::min(minX, box->Pos.x);
                    maxRight = std::max(maxRight, box->RightEdge());
                }
        y += heights[level] + 2 * LevelSpacing;
    }
    // Shifts the tree so that its leftmost box starts at 0. The width is the difference of the two
    // extremes, which the shift does not change.
    if (minX != 0.0f && minX != FLT_MAX)
        for (const Level& groups : Levels)
            for (const Group& group : groups)
                for (Node* box : group)
                    if (box)
                        box->Pos.x -= minX;
    TreeSize = {maxRight - minX, y - 2 * LevelSpacing};
}

void CLO_GraphViewer::GenerateTree(GlobalGraph& graph)
{
    if (Config && Initialized)
        Reset();
    ClearNode(Root.get());
    Root.reset();
    Levels.clear();
    MaxDepth = 0;
    if (graph.Nodes.empty())
        return;
    Visited.assign(graph.Nodes.size(), false);
    // Node 0 is the root. Marking it keeps a link back to it from adding a second box.
    Visited[0] = true;
    Root = std::make_unique<Node>();
    Root->Index = 0;
    Root->Name = graph.Nodes[0].Name;
    Root->Size = BoxDim(Root->Name, "");
    const std::vector<int32_t> children = graph.Nodes[0].Children;
    for (int32_t child : children)
        ProcessNode(graph, 0, child, Root.get());
    // The order from here is fixed: levels need the finished tree and its MaxDepth, the deepest
    // level supplies the first spans, each higher level uses those of the one below, and the
    // vertical pass needs the heights of all levels.
    InvertNodeTree(Root.get(), 0);

    std::vector<float> heights(Levels.size(), 0.0f);
    std::vector<std::pair<float, float>> spans;
    PlaceDeepestLevel(spans, heights);
    for (int level = int(Levels.size()) - 2; level >= 0; --level)
        PlaceLevel(level, spans, heights);
    PlaceVertically(heights);
    Initialized = true;
    EvalUpdate = false;
}
