// The graph viewer: the data graph's dataframes laid out as a tree of boxes
// (levels, columns kept free for leaves, parents centred over children),
// a graph that loops, and the drawer's status icons, tips and hovering.
#include "charts/views/CDR_GraphViewer.h"
#include "charts/views/CLO_GraphViewer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/views/DataViewerFixture.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/TipManager.h"
#include "sheets/tiles/SConfig.h"

namespace charts_test {
namespace {

using TreeNode = CLO_GraphViewer::Node;

// Holds the graph, the layout and the drawer for one test. The layout is generated from the graph
// and the drawer is built over the layout, so a test adds nodes first, then calls Build, then
// creates a drawer if it needs one.
class GraphViewerTest : public PaneViewTest {
protected:
    void TearDown() override
    {
        // The drawer goes first because it was built with a pointer to the layout.
        // SetDataGraph(nullptr) then withdraws the address of the graph member, which must not
        // stay registered once the fixture is destroyed.
        drawer.reset();
        SetDataGraph(nullptr);
        PaneViewTest::TearDown();
    }
    // TreeNode i of the graph; parent -1 for the root.
    void Add(const std::string& name, int type, int parent)
    {
        // Nodes are referred to by the order in which they were added, so a parent must be added
        // before its children. After Root, A and B, Add("A1", 4, 1) becomes node 3 and 3 is
        // appended to A's Children.
        if (parent < 0)
            graph.Nodes.clear(); // a new graph starts with a root of its own
        graph.Nodes.emplace_back(name, parent, type, "");
        if (parent >= 0)
            graph.Nodes[size_t(parent)].Children.push_back(int32_t(graph.Nodes.size() - 1));
    }
    CLO_GraphViewer& Build()
    {
        // The layout member is reused, so a second Build replaces the earlier tree. Pointers from
        // Find belong to the tree they were found in and have to be looked up again after a
        // rebuild.
        harness->Frame({}, [&] { layout.GenerateTree(graph); });
        harness->EndFrame();
        return layout;
    }
    // Every node of the tree, parents before children.
    std::vector<const TreeNode*> All() const
    {
        // Walks depth first with an explicit stack, so the last child comes out first: Root, B,
        // B1, A, A1 for the first test's graph. A layout without a root puts a null on the stack,
        // which is skipped, and the result is empty.
        std::vector<const TreeNode*> all, stack{layout.Root.get()};
        while (!stack.empty()) {
            const TreeNode* n = stack.back();
            stack.pop_back();
            if (!n)
                continue;
            all.push_back(n);
            for (const std::unique_ptr<TreeNode>& c : n->Children)
                stack.push_back(c.get());
        }
        return all;
    }
    // Gives the first node with this name, or null when the layout left it out; tests use the null
    // to prove that a node is absent. Names should therefore be unique within a graph.
    const TreeNode* Find(const std::string& name) const
    {
        for (const TreeNode* n : All())
            if (n->Name == name)
                return n;
        return nullptr;
    }
    size_t Count() const { return All().size(); }

    GlobalGraph graph;
    CLO_GraphViewer layout{nullptr, -1};
    float x = 0, y = 0, w = 600, h = 400;
    std::unique_ptr<CDR_GraphViewer> drawer;
};

// With boxes 100 wide, A1 covers 0 to 100 and B1 starts 80 further on, at 180. A and B sit
// straight above their only child. The root is centred over the span 0 to 280: 140 less half its
// own width gives 90.
TEST_F(GraphViewerTest, TwoBranchesArePlacedInSeparateColumnsUnderACentredRoot)
{
    Add("Root", 0, -1);
    Add("A", 3, 0);
    Add("B", 3, 0);
    Add("A1", 4, 1);
    Add("B1", 4, 2);
    Build();
    ASSERT_TRUE(layout.Initialized);
    EXPECT_EQ(layout.MaxDepth, 2);
    ASSERT_EQ(layout.Levels.size(), 3u);
    const TreeNode *root = layout.Root.get(), *a = Find("A"), *b = Find("B"), *a1 = Find("A1"), *b1 = Find("B1");
    ASSERT_TRUE(root && a && b && a1 && b1);
    for (const TreeNode* n : {root, a, b, a1, b1})
        ASSERT_FLOAT_EQ(n->Size.x, 100.0f) << n->Name << ": short names give the narrowest box";
    EXPECT_FLOAT_EQ(a1->Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(b1->Pos.x, 180.0f) << "separate groups, 80 apart";
    EXPECT_FLOAT_EQ(a->Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(b->Pos.x, 180.0f);
    EXPECT_FLOAT_EQ(root->Pos.x, 90.0f);
    EXPECT_FLOAT_EQ(layout.TreeSize.x, 280.0f);
    EXPECT_FLOAT_EQ(a->Pos.y - root->Pos.y, root->Size.y + 40.0f) << "levels 40 apart";
    EXPECT_FLOAT_EQ(a1->Pos.y - a->Pos.y, a->Size.y + 40.0f);
    EXPECT_FLOAT_EQ(layout.TreeSize.y, a1->Pos.y + a1->Size.y);
    // Neighbour links run along a whole level, across groups: A1 and B1 have different parents and
    // are still linked. FindNode takes the level and then the position in it, both from 0.
    EXPECT_EQ(a->Right, b);
    EXPECT_EQ(b1->Left, a1);
    EXPECT_EQ(layout.FindNode(2, 1), b1);

    // A rebuild on the same graph places everything the same way.
    Build();
    EXPECT_FLOAT_EQ(Find("B1")->Pos.x, 180.0f);
    EXPECT_EQ(Count(), 5u);
}

TEST_F(GraphViewerTest, OnlyDataframesReachedThroughDataframesAppear)
{
    Add("Root", 0, -1);
    Build();
    ASSERT_NE(layout.Root, nullptr);
    EXPECT_EQ(layout.MaxDepth, 0);
    EXPECT_EQ(layout.Levels.size(), 1u);
    EXPECT_EQ(layout.TreeSize, layout.Root->Size);
    EXPECT_EQ(layout.Root->Size, layout.BoxDim("Root", ""));
    EXPECT_GE(layout.Root->Size.x, 100.0f);
    EXPECT_GE(layout.Root->Size.y, 30.0f);

    // Continues the graph that already holds Root as node 0: Op is 1, Hidden 2, Plain 3, Leaf 4,
    // Deep 5, Deeper 6 and Side 7. Hidden has the same type as Leaf, so it is missing only because
    // its parent is an operation.
    Add("Op", 5, 0);
    Add("Hidden", 4, 1);
    Add("Plain", 2, 0);
    Add("Leaf", 4, 3);
    Add("Deep", 4, 4);
    Add("Deeper", 4, 5);
    Add("Side", 3, 0);
    Build();
    EXPECT_EQ(Find("Op"), nullptr) << "an operation node is left out";
    EXPECT_EQ(Find("Hidden"), nullptr) << "with everything below it";
    EXPECT_EQ(Count(), 6u);
    EXPECT_EQ(layout.MaxDepth, 4);
    const TreeNode *side = Find("Side"), *deeper = Find("Deeper");
    ASSERT_TRUE(side && deeper);
    // The leaf at level 1 keeps a column free down to the deepest level.
    EXPECT_EQ(layout.FindNode(4, 1), side);
    // Side stands on level 1 and Deeper on level 4, yet Side must clear Deeper's right edge by at
    // least 20. The 0.01 allows for float rounding.
    EXPECT_GE(side->Pos.x, deeper->Pos.x + deeper->Size.x + 20.0f - 0.01f);
    // Slots in a group may be null, so they are skipped. Checking that no box is negative and that
    // the smallest x is 0 shows that the tree is neither cut off nor shifted to the right.
    float minX = 1e9f;
    for (const CLO_GraphViewer::Level& level : layout.Levels)
        for (const CLO_GraphViewer::Group& group : level)
            for (const TreeNode* n : group)
                if (n) {
                    EXPECT_GE(n->Pos.x, 0.0f);
                    minX = std::min(minX, n->Pos.x);
                }
    EXPECT_FLOAT_EQ(minX, 0.0f) << "the leftmost box starts at 0";
}

// A walk that followed Children blindly would never end here. MaxDepth 2 also shows that the three
// nodes form a chain: with A and B both placed directly under the root it would be 1.
TEST_F(GraphViewerTest, AGraphThatIsNotATreeCannotLoop)
{
    Add("Root", 0, -1);
    Add("A", 3, 0);
    Add("B", 4, 1);
    // B lists A (and itself) as children, and the root lists B as well.
    graph.Nodes[2].Children = {1, 2};
    graph.Nodes[0].Children.push_back(2);
    Build();
    ASSERT_TRUE(layout.Initialized);
    EXPECT_EQ(Count(), 3u) << "every graph node appears once";
    EXPECT_EQ(layout.MaxDepth, 2);
}

TEST_F(GraphViewerTest, BoxesShowTheirStatusAndTheHoveredOneItsTip)
{
    Add("Root", 0, -1);
    Add("Red", 3, 0);
    Add("Blue", 4, 0);
    graph.Nodes[1].EvalDirty = true;
    graph.Nodes[2].EvalRes = 0;
    // Registers the address of the fixture's own graph, so the graph has to outlive every frame
    // drawn below; TearDown takes the registration back.
    SetDataGraph(&graph);
    Build();
    drawer = std::make_unique<CDR_GraphViewer>(nullptr, &layout, -1, x, y, w, h);
    drawer->MouseEnabled = true;

    struct Status {
        bool dirty;
        int result;
        int colour;
        const char* tip;
    };
    // A dirty node outranks its result: {true, 1} gives red and the out-of-date tip, not the
    // warning's. Results -1 and 0 both count as having no status, with the default blue and an
    // empty tip.
    for (const Status s : {Status{true, 0, 0xFF0000, "Evaluation is out of date or error"},
                           Status{true, 1, 0xFF0000, "Evaluation is out of date or error"},
                           Status{false, 1, 0xEFB81B, "Evaluation has warnings"},
                           Status{false, 2, 0xFF0000, "Evaluation error"}, Status{false, -1, 0x3C89D0, ""},
                           Status{false, 0, 0x3C89D0, ""}}) {
        EXPECT_EQ(CDR_GraphViewer::StatusColor(s.dirty, s.result), s.colour);
        EXPECT_EQ(CDR_GraphViewer::StatusTip(s.dirty, s.result), s.tip);
    }

    // Draws one frame with the mouse at the given point and counts the fully opaque vertices by
    // colour. ImGui packs red in the lowest byte, so red and blue are swapped to get 0xRRGGBB:
    // 0xFFD0893C is counted under 0x3C89D0.
    const auto frame = [&](glm::vec2 mouse) {
        std::map<int, int> colours;
        harness->Frame({tarvo::test::UiEvent::Move(mouse.x, mouse.y)}, [&] {
            drawer->Draw();
            for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer)
                if ((v.col >> 24) == 0xFF)
                    ++colours[int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF))];
        });
        harness->EndFrame();
        return colours;
    };
    // A point near the lower right corner of the 600 by 400 area, away from the boxes, so nothing
    // is hovered. A colour that was not drawn reads as 0 from the map and fails the check.
    std::map<int, int> colours = frame({590, 390});
    EXPECT_EQ(drawer->HoveredIndex, -1);
    EXPECT_GT(colours[0xFF0000], 0) << "the stale live source's square is red";
    EXPECT_GT(colours[0x3C89D0], 0) << "the cross-link's triangle is blue";
    const TreeNode *red = Find("Red"), *blue = Find("Blue");
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->ScreenRect.GetWidth(), red->Size.x) << "zoom 1";

    // The mouse goes to the centre of the box as it was placed on screen by the frame before. The
    // hovered index follows the order of adding: Root 0, Red 1, Blue 2.
    frame({red->ScreenRect.GetCenter().x, red->ScreenRect.GetCenter().y});
    EXPECT_EQ(drawer->HoveredIndex, 1);
    EXPECT_EQ(drawer->TipId, "gvicon_Red");
    frame({blue->ScreenRect.GetCenter().x, blue->ScreenRect.GetCenter().y});
    EXPECT_EQ(drawer->HoveredIndex, 2);
    EXPECT_EQ(drawer->TipId, "") << "a box without a status clears the tip";

    // The same point gave index 1 above, so the switch alone accounts for the difference.
    drawer->MouseEnabled = false;
    frame({red->ScreenRect.GetCenter().x, red->ScreenRect.GetCenter().y});
    EXPECT_EQ(drawer->HoveredIndex, -1) << "the host page takes no clicks";
}

} // namespace
} // namespace charts_test
