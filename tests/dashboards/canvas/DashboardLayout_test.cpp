// The dashboard's pane tree: construction and reset, the layout of size texts
// into rectangles, border lines, size texts rewritten from lengths, and the
// explorer rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "support/TestEnv.h"

namespace {

// A dashboard with a root of the given canvas, split as asked, and one child
// per size text.
struct Tree {
    // The dashboard gets no chart configuration, so Init would do nothing and no file is involved.
    // Tests build the tree by hand and call the layout steps themselves; UpdateDim takes the
    // canvas from the two values set here.
    explicit Tree(float width = 1000.0f, float height = 600.0f) : dash(nullptr, -1)
    {
        dash.ChartLayout().Width = width;
        dash.ChartLayout().Height = height;
    }
    // Returns the new pane's index, for use as the parent of later panes. Indexes are used rather
    // than references because another Add may move the panes in memory. Nothing is laid out until
    // UpdateDim is called.
    int Add(const std::string& width, const std::string& height, int parent, const std::string& split = "")
    {
        dash.PaneNodes.emplace_back("Pane_" + std::to_string(dash.PaneNodes.size()), width, height, split, parent);
        return static_cast<int>(dash.PaneNodes.size()) - 1;
    }
    DPaneNode& operator[](int i) { return dash.PaneNodes[i]; }
    CLO_Dashboard dash;
};

} // namespace

TEST(DashboardLayout, NewDashboardHasOneRootAndDefaultSettings)
{
    CLO_Dashboard dash(nullptr, -1);
    EXPECT_EQ(dash.ClassName, "CLO_Dashboard");
    ASSERT_EQ(dash.PaneNodes.size(), 1u);
    const DPaneNode& root = dash.PaneNodes[0];
    EXPECT_EQ(root.Name, "Dashboard");
    EXPECT_EQ(root.WidthExp, "*");
    EXPECT_EQ(root.HeightExp, "*");
    EXPECT_EQ(root.Split, "");
    EXPECT_EQ(root.Parent, -1);
    EXPECT_EQ(dash.SelectedPane, -1);
    EXPECT_EQ(dash.HoverPane, -1);
    EXPECT_EQ(dash.DashData.BkgdColor.size(), 4u);
    EXPECT_EQ(dash.DashData.BorderColor, 0xCDCDCD);
    EXPECT_FALSE(dash.Initialized);
    EXPECT_EQ(dash.GetSelf(), &dash);
    // Asked through the base class, the object must still return itself.
    CLO_Base& base = dash;
    EXPECT_EQ(base.GetSelf(), static_cast<CLO_Base*>(&dash));
    dash.Init();
    EXPECT_FALSE(dash.Initialized) << "without a chart configuration Init does nothing";
    EXPECT_EQ(dash.PaneNodes.size(), 1u);

    // Sets these members away from their defaults first, so that the checks after Reset can tell a
    // real reset from untouched values.
    dash.SelectedPane = 0;
    dash.DashData.BkgdMode = 2;
    dash.LayoutLog = "x";
    {
        tarvo::test::DebugTraceCapture traces;
        dash.Reset();
        EXPECT_EQ(traces.Text(), "Got to CLO_Dashboard::Reset for Pane -1\n");
    }
    // Reset leaves no pane, not even the root the constructor makes.
    EXPECT_TRUE(dash.PaneNodes.empty());
    EXPECT_EQ(dash.SelectedPane, -1);
    EXPECT_EQ(dash.DashData.BkgdMode, 0);
    EXPECT_EQ(dash.LayoutLog, "");

    // Both steps must cope with a dashboard that has no panes, the state right after Reset.
    dash.UpdateDim();
    dash.UpdateExplorer();
    EXPECT_TRUE(dash.BorderLines.empty());
    EXPECT_TRUE(dash.ExplorerList.empty());
}

TEST(DashboardLayout, ChildrenSizedAlongTheSplit)
{
    // lengths and perc run parallel to sizes, one entry per child. A perc of -1 marks a pane whose
    // text is not a valid percentage.
    struct Case {
        const char* name;
        std::vector<std::string> sizes;
        std::vector<double> lengths;
        std::vector<double> perc;
    };
    // The factor is the float 0.01 widened to double, which is slightly below 0.01. That is why
    // the expected lengths for 25% are a few millionths off 200 and 600.
    const double quarter = 25 * 0.009999999776482582;
    // Fixed lengths are taken off the 1000 first, percentages apply to what is left and fills
    // share the rest. "200", "*", "25%" leaves 800, of which 25% is 200 and the fill gets 600. Two
    // fixed 600s exceed the length, so both shrink by 1000/1200 to 500 and the fill gets 0. With
    // "50%" beside two unreadable percentages, the two share the other 500 as 250 each. A fixed
    // -20 makes its fill 1020.
    const Case cases[] = {
        {"two fills", {"*", "*"}, {500, 500}, {-1, -1}},
        {"fixed, fill and percent", {"200", "*", "25%"}, {200, 600.0000045, 199.9999955}, {-1, -1, quarter}},
        {"percentages without fill are weights", {"30%", "30%"}, {500, 500}, {0.3, 0.3}},
        {"fixed panes past the length shrink", {"600", "600", "*"}, {500, 500, 0}, {-1, -1, -1}},
        {"fixed panes taking it all", {"500", "500", "*"}, {500, 500, 0}, {-1, -1, -1}},
        {"a text of no form fills like *", {"abc", "*"}, {500, 500}, {-1, -1}},
        {"an empty text fills", {"", "400"}, {600, 400}, {-1, -1}},
        {"overflowing numbers are no numbers", {"1e39", "100"}, {900, 100}, {-1, -1}},
        {"a percent of no number fills", {"x%", "%", "50%"}, {250, 250, 500}, {-1, -1, 0.5}},
        {"negative fixed lengths stay", {"-20", "*"}, {-20, 1020}, {-1, -1}},
    };
    for (const Case& c : cases) {
        Tree t;
        t[0].Split = "x";
        for (const std::string& size : c.sizes)
            t.Add(size, "*", 0);
        t.dash.UpdateDim();
        double x = 0;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // Child i is pane i + 1, because pane 0 is the root.
            const DPaneNode& pane = t[static_cast<int>(i) + 1];
            EXPECT_NEAR(pane.W, c.lengths[i], 1e-4) << c.name << " #" << i;
            EXPECT_NEAR(pane.X, x, 1e-4) << c.name << " #" << i;
            EXPECT_EQ(pane.Y, 0) << c.name;
            EXPECT_EQ(pane.H, 600) << c.name;
            EXPECT_NEAR(pane.Perc, c.perc[i], 1e-6) << c.name << " #" << i;
            EXPECT_EQ(pane.Level, 1);
            // Each pane must start where the one before it ends, including after the negative
            // length, where the next starts at -20.
            x += pane.W;
        }
    }
}

TEST(DashboardLayout, RootTakesTheTruncatedCanvasAndStacksAlongY)
{
    // The fractions are cut off rather than rounded: 719.9 becomes 719, not 720. The root has no
    // split text, which stacks its children along y: 100 for the first and 619 for the second.
    Tree t(1280.7f, 719.9f);
    int top = t.Add("*", "100", 0);
    int bottom = t.Add("*", "*", 0, "x");
    int inner = t.Add("25%", "*", bottom);
    t.Add("*", "*", bottom);
    t.dash.UpdateDim();
    EXPECT_EQ(t[0].WidthExp, "1280");
    EXPECT_EQ(t[0].HeightExp, "719");
    EXPECT_EQ(t[0].W, 1280);
    EXPECT_EQ(t[0].H, 719);
    EXPECT_EQ(t[top].H, 100);
    EXPECT_EQ(t[top].W, 1280);
    EXPECT_EQ(t[bottom].Y, 100);
    EXPECT_EQ(t[bottom].H, 619);
    // 25% of the full 1280 width. Its y of 100 comes from the parent, whose own split runs along
    // x.
    EXPECT_NEAR(t[inner].W, 320, 1e-3);
    EXPECT_EQ(t[inner].Y, 100);
    EXPECT_EQ(t[inner].Level, 2);
    EXPECT_EQ(t[0].Level, 0);

    // Converting a float outside the range of int is undefined in C++, so such sizes need to be
    // caught before the conversion.
    Tree huge(3e38f, -1e30f);
    huge.dash.UpdateDim();
    EXPECT_EQ(huge[0].WidthExp, "0") << "a canvas no int holds is no canvas";
    EXPECT_EQ(huge[0].HeightExp, "0");
}

TEST(DashboardLayout, BorderLinesLeaveOutTheParentsEdges)
{
    Tree halves;
    halves[0].Split = "x";
    halves.Add("500", "*", 0);
    halves.Add("500", "*", 0);
    halves.dash.UpdateDim();
    // The shared edge at x = 500 is listed twice, once as the right edge of the first pane and
    // once as the left edge of the second. The outer edges lie on the root's and are left out.
    ASSERT_EQ(halves.dash.BorderLines.size(), 2u);
    for (const CLO_Dashboard::BorderSegment& line : halves.dash.BorderLines) {
        EXPECT_EQ(line.Start, glm::vec2(500, 0));
        EXPECT_EQ(line.End, glm::vec2(500, 600));
    }

    // A pane in the top-left corner of its parent lists its right and bottom edges.
    Tree corner;
    corner[0].Split = "x";
    int left = corner.Add("400", "*", 0);
    corner.Add("*", "*", 0);
    corner[left].Split = "y";
    int nested = corner.Add("*", "150", left);
    corner.Add("*", "*", left);
    corner.dash.UpdateDim();
    std::vector<CLO_Dashboard::BorderSegment> lines = corner.dash.BorderLines;
    // left pane: its right edge; nested: right edge skipped (on the parent's), bottom edge listed.
    ASSERT_GE(lines.size(), 3u);
    // Lines come in the order the tree is walked, a pane before its children, so the left pane's
    // edge at x = 400 stands ahead of the nested pane's.
    EXPECT_EQ(lines[0].Start, glm::vec2(400, 0));
    EXPECT_EQ(lines[0].End, glm::vec2(400, 600));
    EXPECT_EQ(lines[1].Start, glm::vec2(0, 150)) << "the nested pane lists only its inner bottom edge";
    EXPECT_EQ(lines[1].End, glm::vec2(400, 150));
    EXPECT_EQ(corner[nested].Level, 2);

    // A pane whose parent is out of range lists all four edges.
    Tree orphan;
    int child = orphan.Add("*", "*", 0);
    orphan.dash.UpdateDim();
    // Broken only after the layout has run, so the pane has a rectangle. The list is then emptied,
    // so that the count covers just the direct DimCrawl call.
    orphan[child].Parent = 7;
    orphan.dash.BorderLines.clear();
    orphan.dash.DimCrawl(child, 2);
    EXPECT_EQ(orphan.dash.BorderLines.size(), 4u);
}

TEST(DashboardLayout, SizeTextsRewrittenFromLengths)
{
    Tree t;
    t[0].Split = "x";
    t.Add("200", "*", 0);
    t.Add("*", "*", 0);
    t.Add("25%", "*", 0);
    t.dash.UpdateDim();
    EXPECT_NEAR(t[3].W, 200, 1e-5);
    // The laid-out width is a few millionths short of 200; exact lengths are set so that the
    // resulting texts depend on round numbers.
    t[3].W = 200;
    t[2].W = 600;
    // The percentage is worked out against what the fixed panes leave: 1000 - 200 = 800, and 200
    // of 800 gives "25%". Fixed panes get their length as text and fills keep "*".
    t.dash.SetExpFromWH(0, true);
    EXPECT_EQ(t[1].WidthExp, "200");
    EXPECT_EQ(t[2].WidthExp, "*");
    EXPECT_EQ(t[3].WidthExp, "25%");
    EXPECT_EQ(t[1].HeightExp, "*") << "sizes across the split are kept";

    t[2].WidthExp = "50%";
    t[2].W = 400;
    t[3].W = 400;
    // The same 800 is now split into two widths of 400, so each text becomes "50%", including the
    // one that said "25%".
    t.dash.SetExpFromWH(0, true);
    EXPECT_EQ(t[2].WidthExp, "50%");
    EXPECT_EQ(t[3].WidthExp, "50%");

    // Indexes below and above the range must be ignored without touching a pane.
    t.dash.SetExpFromWH(-1, true);
    t.dash.SetExpFromWH(99, true);

    // Fixed panes that take the whole length leave a percentage nothing to
    // share: its old text stays rather than an infinite one.
    Tree full;
    full[0].Split = "x";
    full.Add("1000", "*", 0);
    full.Add("*", "*", 0);
    full.Add("10%", "*", 0);
    full.dash.UpdateDim();
    full.dash.SetExpFromWH(0, true);
    EXPECT_EQ(full[1].WidthExp, "1000");
    EXPECT_EQ(full[3].WidthExp, "10%");

    // Every percentage pane empty: 0 / 0 keeps the texts as well.
    Tree empty;
    empty[0].Split = "x";
    // Wider than the 1000 canvas, so the layout shrinks it to 1000 and the percentage pane is left
    // with no width.
    empty.Add("1200", "*", 0);
    empty.Add("10%", "*", 0);
    empty.dash.UpdateDim();
    empty.dash.SetExpFromWH(0, true);
    EXPECT_EQ(empty[2].WidthExp, "10%");
    EXPECT_EQ(empty[1].WidthExp, "1000") << "the fixed pane gets its shrunk length";

    // A fixed pane of no length becomes "0", never an empty text.
    Tree zero;
    zero[0].Split = "x";
    zero.Add("0.0000001", "*", 0);
    zero.dash.UpdateDim();
    zero.dash.SetExpFromWH(0, true);
    EXPECT_EQ(zero[1].WidthExp, "0");
}

TEST(DashboardLayout, ChildListsAndExplorerRows)
{
    Tree t;
    int a = t.Add("*", "*", 0);
    t.Add("*", "*", 0);
    t.Add("*", "*", a);
    // Fills the Children lists from the parent indexes. Add does not do this, so it has to run
    // before the explorer rows are built.
    t.dash.UpdateChildren();
    EXPECT_EQ(t[0].Children, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(t[1].Children, (std::vector<int32_t>{3}));
    EXPECT_TRUE(t[3].Children.empty());

    auto rows = [&] {
        std::vector<int> out;
        for (const CLO_Dashboard::ExpNode& row : t.dash.ExplorerList)
            out.push_back(row.PaneIndex);
        return out;
    };
    t.dash.SelectedPane = 3;
    t.dash.UpdateExplorer();
    // Depth first: pane 3 comes right after its parent 1 and ahead of pane 2, which puts the
    // selected pane in row 2.
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_TRUE(t.dash.ExplorerList[2].Selected);
    EXPECT_FALSE(t.dash.ExplorerList[0].Selected);

    t[1].Expanded = false;
    t.dash.UpdateExplorer();
    // A collapsed pane keeps its own row and hides only what lies below it.
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2}));

    // A parent loop made in memory ends the listing instead of hanging it.
    t[1].Expanded = true;
    // Pane 1 becomes its own child. With four panes the listing may then hold at most five rows.
    t[1].Children.push_back(1);
    t.dash.UpdateExplorer();
    EXPECT_LE(t.dash.ExplorerList.size(), t.dash.PaneNodes.size() + 1);
}

TEST(DashboardLayout, NumberTest)
{
    // Signs, exponents in either case and a point with digits on just one side are all accepted.
    for (const char* yes : {"240", "12.5", "-20", "+3", "1e3", "2.5E-2", ".5", "5.", "0"})
        EXPECT_TRUE(CLO_Dashboard::IsNum(yes)) << yes;
    // The whole text must be a plain decimal number that fits a float. The C library's strtof
    // would take "inf", "nan", "0x10" and a leading space, and would stop quietly at the "px" of
    // "5px", so these need refusing by rule. "1e39" is beyond the float range, which is why the
    // layout treats it as a fill.
    for (const char* no : {"", "inf", "nan", "0x10", " 5", "5 ", "5px", "1e39", "-", ".", "1e", "25%", "*"})
        EXPECT_FALSE(CLO_Dashboard::IsNum(no)) << no;
}
