// The layout editor's pane commands: split presets, naming, moving and
// clearing content, removals that collapse the tree, and divider drags.
#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"

namespace {

// A dashboard of 1000 by 600 with its editor.
struct Editor {
    // The child lists are built before the lengths are computed, so a test starts from a root that
    // is already laid out at 1000 by 600.
    Editor() : dash(nullptr, -1), editor(nullptr, &dash, -1, x, y, w, h)
    {
        dash.ChartLayout().Width = 1000.0f;
        dash.ChartLayout().Height = 600.0f;
        dash.UpdateChildren();
        dash.UpdateDim();
    }
    // The reference points into a vector, so it dies when a split or removal changes the list.
    // Tests index again after each command instead of keeping one.
    DPaneNode& operator[](int i) { return dash.PaneNodes[i]; }
    int Count() const { return static_cast<int>(dash.PaneNodes.size()); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const DPaneNode& pane : dash.PaneNodes)
            names.push_back(pane.Name);
        return names;
    }
    // Members are initialised in declaration order. The four numbers and the dashboard must stay
    // above the editor, whose constructor receives them.
    float x = 0.0f, y = 0.0f, w = 1000.0f, h = 600.0f;
    CLO_Dashboard dash;
    CDR_Dashboard editor;
};

// Gives pane i content worth moving.
void FillContent(DPaneNode& pane)
{
    // The values differ from those of a cleared pane (colour -1, pad 0, cross linking 1, no stream
    // records), so a field that was not moved or not cleared shows up in a comparison.
    pane.Type = "Text";
    pane.IconIndex = DPaneNode::TextCode;
    pane.Sheet = "Sheet1";
    pane.Color = 0x112233;
    pane.Pad = 0.25f;
    pane.Text = "hello";
    pane.Mode = "m";
    pane.Html = "<b>";
    pane.CrossLinking = 0;
    pane.Stream.AddInt32("Key", 7);
    // Clearing sets this flag to true, so false here lets a test see that the flag travels with
    // the content.
    pane.ContentChanged = false;
}

// The fields follow the argument order used to append a pane: name, width, height, split, parent.
// Parent is an index into the pane list, where 0 is the root.
struct PaneShape {
    std::string Name;
    std::string WidthExp;
    std::string HeightExp;
    std::string Split;
    int Parent;
};

} // namespace

TEST(PaneEditing, SplitPresetsAppendTheirPanesInOrder)
{
    // Made[i] describes pane i + 1, since the root keeps index 0. FirstLeaf is a pane index too:
    // with preset 3 it is 3, because panes 1 and 2 are themselves split and cannot hold content.
    struct Case {
        int Preset;
        std::string Direction;
        std::vector<PaneShape> Made;
        int FirstLeaf;
    };
    const std::vector<Case> cases = {
        {0, "y", {{"TopPane_0", "*", "*", "", 0}, {"BottomPane_1", "*", "*", "", 0}}, 1},
        {1, "y", {{"TopPane_0", "*", "25%", "", 0}, {"BottomPane_1", "*", "75%", "", 0}}, 1},
        {2,
         "y",
         {{"HighPane_0", "*", "33.3%", "", 0}, {"MidPane_1", "*", "33.3%", "", 0}, {"LowPane_2", "*", "33.4%", "", 0}},
         1},
        {3,
         "y",
         {{"TopPane_0", "*", "50%", "x", 0},
          {"BottomPane_1", "*", "50%", "x", 0},
          {"TopLeftPane_2", "50%", "*", "", 1},
          {"TopRightPane_3", "50%", "*", "", 1},
          {"BotLeftPane_4", "50%", "*", "", 2},
          {"BotRightPane_5", "50%", "*", "", 2}},
         3},
        {4, "x", {{"LeftPane_0", "*", "*", "", 0}, {"RightPane_1", "*", "*", "", 0}}, 1},
        {5, "x", {{"LeftPane_0", "25%", "*", "", 0}, {"RightPane_1", "75%", "*", "", 0}}, 1},
        {6,
         "x",
         {{"LeftPane_0", "33.3%", "*", "", 0}, {"MidPane_1", "33.3%", "*", "", 0}, {"RightPane_2", "33.4%", "*", "", 0}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("preset " + std::to_string(c.Preset));
        // A fresh editor per preset restarts the number counter, which is why the expected name
        // suffixes begin at 0 in each case.
        Editor e;
        FillContent(e[0]);
        e.editor.SplitPane(0, c.Preset);
        ASSERT_EQ(e.Count(), 1 + static_cast<int>(c.Made.size()));
        EXPECT_EQ(e[0].Split, c.Direction);
        // The split pane gives away its content but keeps its name.
        EXPECT_EQ(e[0].Name, "Dashboard");
        for (size_t i = 0; i < c.Made.size(); ++i) {
            const DPaneNode& made = e[static_cast<int>(i) + 1];
            EXPECT_EQ(made.Name, c.Made[i].Name);
            EXPECT_EQ(made.WidthExp, c.Made[i].WidthExp);
            EXPECT_EQ(made.HeightExp, c.Made[i].HeightExp);
            EXPECT_EQ(made.Split, c.Made[i].Split);
            EXPECT_EQ(made.Parent, c.Made[i].Parent);
        }
        // One number is used per pane made: preset 3 makes six panes with suffixes 0 to 5 and
        // leaves the counter at 6.
        EXPECT_EQ(e.dash.NextPaneNumber, c.Made.size());
        // The content moved to the first leaf; the split pane keeps none.
        for (int i = 0; i < e.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(e[i].Text, i == c.FirstLeaf ? "hello" : "");
            EXPECT_EQ(e[i].Sheet, i == c.FirstLeaf ? "Sheet1" : "");
        }
        EXPECT_EQ(e[c.FirstLeaf].Type, "Text");
        EXPECT_EQ(e[c.FirstLeaf].IconIndex, DPaneNode::TextCode);
        EXPECT_EQ(e[c.FirstLeaf].Pad, 0.25f);
        EXPECT_EQ(e[c.FirstLeaf].CrossLinking, 0);
        EXPECT_FALSE(e[c.FirstLeaf].ContentChanged);
        EXPECT_EQ(e[0].IconIndex, -1);
        EXPECT_EQ(e[0].Stream.GetRecordCount(), 0u);
        // A split refreshes once, however many panes it appends.
        EXPECT_EQ(e.editor.RefreshCount, 1);
        // Laid out: the leaves cover the canvas.
        double area = 0.0;
        // Inner panes are skipped because their area is already covered by their children; with
        // preset 3 the two halves would otherwise count twice.
        for (const DPaneNode& pane : e.dash.PaneNodes)
            if (pane.Children.empty())
                area += pane.W * pane.H;
        EXPECT_NEAR(area, 1000.0 * 600.0, 1.0);
    }
}

TEST(PaneEditing, PresetsOnALaterPaneNumberFromTheCounterAndParentTheGrid)
{
    // Names take their suffix from the running counter and not from the index. The root uses no
    // number, so pane 5 here is TopLeftPane_4, one behind its index.
    Editor e;
    e.editor.SplitPane(0, 0);  // TopPane_0, BottomPane_1
    e.editor.SplitPane(2, 3);  // six panes 3 .. 8 under BottomPane_1
    ASSERT_EQ(e.Count(), 9);
    // Index of the first pane the second split appended. The parents inside the grid must be
    // offsets from it; fixed values 1 and 2 would only be right for a split of a fresh root.
    const int n = 3;
    EXPECT_EQ(e[n].Parent, 2);
    EXPECT_EQ(e[n + 1].Parent, 2);
    EXPECT_EQ(e[n].Split, "x");
    EXPECT_EQ(e[n].HeightExp, "50%");
    EXPECT_EQ(e[n + 2].Parent, n);
    EXPECT_EQ(e[n + 3].Parent, n);
    EXPECT_EQ(e[n + 4].Parent, n + 1);
    EXPECT_EQ(e[n + 5].Parent, n + 1);
    EXPECT_EQ(e[n + 2].Name, "TopLeftPane_4");
    EXPECT_EQ(e[n + 5].Name, "BotRightPane_7");

    e.editor.SplitPane(1, 7);
    EXPECT_EQ(e.dash.NextPaneNumber, 8u + 12u) << "preset 7 consumes twelve numbers";
    // The counter stood at 8 after two and six panes, so the twelve new ones take suffixes 8 to 19
    // and land on indices 9 to 20.
    EXPECT_EQ(e[9].Name, "TopPane_8");
    EXPECT_EQ(e[12].Parent, 9);
    EXPECT_EQ(e[20].Parent, 11);
    EXPECT_EQ(e[20].Name, "RightPane_19");

    // Only leaves split, and only by a known preset.
    const int before = e.Count();
    // The root already has children and 99 lies past the last index, 20, so neither call may
    // append anything.
    e.editor.SplitPane(0, 4);
    e.editor.SplitPane(4, 8);
    e.editor.SplitPane(4, -1);
    e.editor.SplitPane(99, 0);
    EXPECT_EQ(e.Count(), before);
}

TEST(PaneEditing, CopyAndClearMoveTheContentFieldsOnly)
{
    Editor e;
    e.editor.SplitPane(0, 4);
    FillContent(e[1]);
    // The direction is set by hand, without children, just to give the copy something to carry
    // over or leave out.
    e[1].Split = "y";
    e[1].Card = nullptr;
    // With true as the last argument the target keeps its own split direction; with false, as
    // below, the direction is copied as well.
    e.editor.CopyPaneAttributes(1, 2, true);
    EXPECT_EQ(e[2].Split, "");
    EXPECT_EQ(e[2].Text, "hello");
    EXPECT_EQ(e[2].Name, "RightPane_1") << "names and sizes are no content";
    e.editor.CopyPaneAttributes(1, 2, false);
    EXPECT_EQ(e[2].Split, "y");
    // The stream is an independent copy.
    e[1].Stream.AddInt32("More", 1);
    EXPECT_NE(e[1].Stream.GetRecordCount(), e[2].Stream.GetRecordCount());

    // The flag works the same way for clearing: true leaves the "y" that the previous copy
    // brought, false empties it too.
    e.editor.ClearPaneAttributes(2, true);
    EXPECT_EQ(e[2].Split, "y");
    EXPECT_EQ(e[2].Type, "");
    EXPECT_EQ(e[2].Color, -1);
    EXPECT_EQ(e[2].Pad, 0.0f);
    EXPECT_EQ(e[2].CrossLinking, 1);
    EXPECT_EQ(e[2].Stream.GetRecordCount(), 0u);
    // A cleared pane counts as changed, since its content is no longer what it was.
    EXPECT_TRUE(e[2].ContentChanged);
    EXPECT_EQ(e[2].WidthExp, "*");
    e.editor.ClearPaneAttributes(2, false);
    EXPECT_EQ(e[2].Split, "");

    // Indices outside the list change nothing.
    e.editor.ClearPaneAttributes(3, false);
    // With three panes, 3 is the first index past the end and -1 lies before the start. For a
    // copy, either a bad source or a bad target is enough to stop it.
    e.editor.ClearPaneAttributes(-1, false);
    e.editor.CopyPaneAttributes(1, 3, false);
    e.editor.CopyPaneAttributes(-1, 2, false);
    EXPECT_EQ(e[1].Text, "hello");
    EXPECT_EQ(e[2].Text, "");
}

TEST(PaneEditing, RemovalsCollapseTheTreeAndShareTheFreedLength)
{
    // Remaining holds the rewritten size texts. The surviving percentages are scaled to add up to
    // 100 again: without the first third, 33.3 / 66.7 gives 49.925037% and 33.4 / 66.7 gives
    // 50.074963%. Without the last, two equal 33.3% panes become 50% each.
    struct Case {
        std::string Name;
        int Preset;
        int Removed;
        std::vector<std::string> Remaining;  // sizes along the split, in order
    };
    const std::vector<Case> cases = {
        {"thirds", 2, 1, {"49.925037%", "50.074963%"}},
        {"thirds, the last", 2, 3, {"50%", "50%"}},
        {"thirds across", 6, 2, {"49.925037%", "50.074963%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor e;
        e.editor.SplitPane(0, c.Preset);
        // The removal shifts indices, so a remembered selection could point at another pane. It is
        // reset even where pane 2 itself survives, as in the second case.
        e.dash.SelectedPane = 2;
        e.editor.DeletePane(c.Removed);
        ASSERT_EQ(e.Count(), 3);
        // Presets 2 and 6 split along different axes, so the flag picks which of the two size
        // texts was rewritten.
        const bool alongX = e[0].Split == "x";
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(alongX ? e[i + 1].WidthExp : e[i + 1].HeightExp, c.Remaining[i]);
            // The text across the split ends up empty for the rescaled panes, not "*".
            EXPECT_EQ(alongX ? e[i + 1].HeightExp : e[i + 1].WidthExp, "");
            EXPECT_EQ(e[i + 1].Parent, 0);
        }
        EXPECT_EQ(e.dash.SelectedPane, -1);
        EXPECT_NEAR((alongX ? e[1].W + e[2].W : e[1].H + e[2].H), alongX ? 1000.0 : 600.0, 0.5);
    }

    // 25%, 25%, 50%: removing the half leaves two halves.
    Editor q;
    // Unequal shares show that the freed length is given out in proportion: 25 of the remaining 50
    // is 50% for each.
    q.editor.SplitPane(0, 2);
    q[1].HeightExp = "25%";
    q[2].HeightExp = "25%";
    q[3].HeightExp = "50%";
    // The texts were edited directly, so the lengths are recomputed before the removal starts from
    // them.
    q.dash.UpdateDim();
    q.editor.DeletePane(3);
    ASSERT_EQ(q.Count(), 3);
    EXPECT_EQ(q[1].HeightExp, "50%");
    EXPECT_EQ(q[2].HeightExp, "50%");
}

TEST(PaneEditing, RemovingOneOfAPairLetsTheParentTakeTheSibling)
{
    Editor e;
    e.editor.SplitPane(0, 0);  // 1 TopPane_0, 2 BottomPane_1
    e.editor.SplitPane(2, 4);  // 3 LeftPane_2, 4 RightPane_3 under 2
    FillContent(e[4]);
    e.editor.SplitPane(4, 0);  // 5 TopPane_4 (content), 6 BottomPane_5 under 4
    // The splits above have refreshed already, so later checks count from this value.
    const int refreshes = e.editor.RefreshCount;
    // Two records go, 1 and 2, and the seven panes become five. Old indices 3, 4, 5 and 6 turn
    // into 1, 2, 3 and 4, and the parent links must be renumbered with them: old pane 5 under 4 is
    // now pane 3 under 2.
    e.editor.DeletePane(1);
    // The root takes BottomPane_1's direction and children; the top pane and
    // the sibling's own record go.
    EXPECT_EQ(e.Names(),
              (std::vector<std::string>{"Dashboard", "LeftPane_2", "RightPane_3", "TopPane_4", "BottomPane_5"}));
    EXPECT_EQ(e[0].Split, "x");
    EXPECT_EQ(e[0].Children, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(e[1].Parent, 0);
    EXPECT_EQ(e[3].Parent, 2);
    EXPECT_EQ(e[4].Parent, 2);
    EXPECT_EQ(e[3].Text, "hello");
    // The pane was two levels below the root and moves up by one, so levels have to be recomputed
    // after the collapse.
    EXPECT_EQ(e[1].Level, 1);
    EXPECT_EQ(e.editor.RefreshCount, refreshes + 1);

    // Removing a pane of a pair whose sibling is a leaf: the parent becomes
    // that leaf, with its content.
    e.editor.DeletePane(4);
    // The parent takes over the content but keeps its own name: RightPane_3 stays, and TopPane_4
    // disappears with its record.
    EXPECT_EQ(e.Names(), (std::vector<std::string>{"Dashboard", "LeftPane_2", "RightPane_3"}));
    EXPECT_EQ(e[2].Text, "hello");
    EXPECT_EQ(e[2].Split, "");
    EXPECT_TRUE(e[2].Children.empty());

    // The root is never removed; an only child removes nothing.
    e.editor.DeletePane(0);
    EXPECT_EQ(e.Count(), 3);
    // Two removals took effect and each refreshed once; the refused one on the root adds nothing.
    EXPECT_EQ(e.editor.RefreshCount, refreshes + 2);
}

TEST(PaneEditing, MixedSiblingsKeepTheirPixelAndFillSizes)
{
    Editor e;
    e.editor.SplitPane(0, 6);  // three side by side
    // Pane 3 gets children 4 and 5, so the removal below also has to leave a nested split intact.
    e.editor.SplitPane(3, 0);
    e[1].WidthExp = "200";
    e[2].WidthExp = "30%";
    e[3].WidthExp = "*";
    e.dash.UpdateDim();
    // A fourth sibling with a percentage, so that one is removed among three or more.
    e.dash.PaneNodes.emplace_back("Extra", "10%", "*", "", 0);
    // The pane was appended directly to the list, so the root's child list must be rebuilt before
    // it counts as a sibling.
    e.dash.UpdateChildren();
    e.dash.UpdateDim();
    e.editor.DeletePane(6);
    // The extra pane was the last record, index 6, so its removal shifts no other index.
    ASSERT_EQ(e.Count(), 6);
    EXPECT_EQ(e[1].WidthExp, "200");
    EXPECT_EQ(e[2].WidthExp, "100%") << "the only percentage sibling takes the whole percentage share";
    EXPECT_EQ(e[3].WidthExp, "*");
    EXPECT_EQ(e[3].Children.size(), 2u);

    // No percentage sibling left: nothing is rewritten, nothing divides by zero.
    Editor f;
    f.editor.SplitPane(0, 6);
    f[1].WidthExp = "*";
    f[2].WidthExp = "300";
    f.dash.UpdateDim();
    // Pane 3 held the last percentage, 33.4%. The siblings left are a fill and a pixel size, whose
    // percentages sum to 0.
    f.editor.DeletePane(3);
    EXPECT_EQ(f[1].WidthExp, "*");
    EXPECT_EQ(f[2].WidthExp, "300");
}

TEST(PaneEditing, DividerDragRewritesTheSizesBesideIt)
{
    // Mouse is the position handed to the drag; Before and After are the percentages expected for
    // the panes on either side of the divider. At 300 of 1000 they are 30 and 70, and a position
    // outside the bounds is pulled to the nearer one, which gives 0 and 100.
    struct Case {
        std::string Name;
        int Preset;
        float Mouse;
        double Before;
        double After;
    };
    // Side by side on a 1000 wide canvas with the divider bounds 0 .. 1000.
    const std::vector<Case> cases = {
        {"fill panes to 30%", 4, 300.0f, 30.0, 70.0},
        {"quarters to 30%", 5, 300.0f, 30.0, 70.0},
        {"clamped low", 4, -50.0f, 0.0, 100.0},
        {"clamped high", 4, 1400.0f, 100.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor e;
        e.editor.SplitPane(0, c.Preset);
        e.editor.StartDividerDrag(0, 1, 0.0f, 1000.0f, 1000.0f);
        EXPECT_EQ(e.editor.DragAxis, "x");
        // The return value is the position after clamping, so it stays within the bounds even for
        // a mouse at -50 or 1400.
        const float at = e.editor.DragDividerTo(c.Mouse);
        EXPECT_GE(at, 0.0f);
        EXPECT_LE(at, 1000.0f);
        // The shares come from single-precision fractions of the drag.
        EXPECT_EQ(e[1].WidthExp.back(), '%');
        // std::stod stops at the percent sign, so the text can be read without trimming. Fill
        // panes take part as well: the drag turns their "*" into a percentage.
        EXPECT_NEAR(std::stod(e[1].WidthExp), c.Before, 1e-5);
        EXPECT_NEAR(std::stod(e[2].WidthExp), c.After, 1e-5);
        EXPECT_NEAR(e[1].W + e[2].W, 1000.0, 0.01);
    }

    // Stacked panes drag along y; a pixel-sized pane stays in pixels.
    Editor e;
    e.editor.SplitPane(0, 0);
    // One pixel pane beside a fill pane. Dragging to 180 must rewrite the first as plain pixels,
    // and the second becomes a percentage of the remaining 420.
    e[1].HeightExp = "200";
    e.dash.UpdateDim();
    e.editor.StartDividerDrag(0, 1, 0.0f, 600.0f, 600.0f);
    EXPECT_EQ(e.editor.DragAxis, "y");
    e.editor.DragDividerTo(180.0f);
    EXPECT_NEAR(std::stod(e[1].HeightExp), 180.0, 1e-4);
    EXPECT_EQ(e[1].HeightExp.find('%'), std::string::npos);
    EXPECT_EQ(e[2].HeightExp, "100%") << "the only percentage pane takes what the pixels leave";
    EXPECT_NEAR(e[1].H, 180.0, 0.01);

    // A drag state that points nowhere only refreshes.
    const int refreshes = e.editor.RefreshCount;
    // The root has two children, so 5 matches none of them. The drag then leaves the size texts
    // alone but still counts a refresh.
    e.editor.DragChild = 5;
    const std::string kept = e[1].HeightExp;
    e.editor.DragDividerTo(100.0f);
    EXPECT_EQ(e[1].HeightExp, kept);
    EXPECT_EQ(e.editor.RefreshCount, refreshes + 1);
}

TEST(PaneEditing, ContextMenuOffersAndCarriesOutThePaneCommands)
{
    Editor e;
    // The root offers no Delete, as it cannot be removed, and an index past the panes yields just
    // the first heading.
    EXPECT_EQ(e.editor.ContextMenuEntries(0),
              (std::vector<std::string>{">Pane Options", "Split Vertical", "Split Horizontal", ">Dashboard Options"}));
    EXPECT_EQ(e.editor.ContextMenuEntries(5), (std::vector<std::string>{">Pane Options"}));

    struct Step {
        int Pane;
        std::string Entry;
        std::vector<std::string> Names;
    };
    // Content on the root moves to LeftPane_0 with the first split, which gives the later menu
    // check a typed pane.
    FillContent(e[0]);
    // The steps run in turn on one editor, so each starts from the panes the previous one left.
    // Deleting pane 3 drops two records, because pane 2 absorbs the sibling. Settings and a Delete
    // on the root change nothing.
    const std::vector<Step> steps = {
        {0, "Split Vertical", {"Dashboard", "LeftPane_0", "RightPane_1"}},
        {2, "Split Horizontal", {"Dashboard", "LeftPane_0", "RightPane_1", "TopPane_2", "BottomPane_3"}},
        {3, "Delete", {"Dashboard", "LeftPane_0", "RightPane_1"}},
        {1, "Settings", {"Dashboard", "LeftPane_0", "RightPane_1"}},
        {0, "Delete", {"Dashboard", "LeftPane_0", "RightPane_1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Entry);
        e.editor.RightClickPane = step.Pane;
        e.editor.ProcessDashContextClick(step.Entry);
        EXPECT_EQ(e.Names(), step.Names);
        // A click uses up the recorded pane even when the command does nothing, so each step has
        // to record it anew.
        EXPECT_EQ(e.editor.RightClickPane, -1);
    }
    // The typed pane (the content went to LeftPane_0) offers Clear, which keeps its place.
    EXPECT_EQ(e.editor.ContextMenuEntries(1),
              (std::vector<std::string>{">Pane Options", "Clear", "Delete", "Split Vertical", "Split Horizontal",
                                        ">Dashboard Options"}));
    e.editor.RightClickPane = 1;
    e.editor.ProcessDashContextClick("Clear");
    // Clear takes the type, card, sheet and options; the texts stay.
    EXPECT_EQ(e[1].Type, "");
    EXPECT_EQ(e[1].Sheet, "");
    EXPECT_EQ(e[1].IconIndex, -1);
    EXPECT_EQ(e[1].Stream.GetRecordCount(), 0u);
    EXPECT_EQ(e[1].Name, "LeftPane_0");
    // The type is gone, so Clear is no longer offered; Delete and the splits remain.
    EXPECT_EQ(e.editor.ContextMenuEntries(1),
              (std::vector<std::string>{">Pane Options", "Delete", "Split Vertical", "Split Horizontal",
                                        ">Dashboard Options"}));
    // No pane recorded: nothing happens.
    e.editor.ProcessDashContextClick("Delete");
    EXPECT_EQ(e.Count(), 3);
}

TEST(PaneEditing, SettingsAndADoubleClickOpenThePaneEditorOnceItIsInstalled)
{
    Editor e;
    e.editor.SplitPane(0, 4);
    e[2].SetType("Text");
    std::vector<std::string> opened;
    // The hook notes which pane is selected at the moment it is called. "Text 2" therefore shows
    // that the clicked pane was made the selection before the editor opens.
    CDR_Dashboard::links.openPaneEditor = [&](const std::string& type) {
        opened.push_back(type + " " + std::to_string(e.editor.Dashboard()->SelectedPane));
    };
    const std::vector<std::string> entries = e.editor.ContextMenuEntries(2);
    // Guards the next line, where size() - 2 would wrap around on a shorter list.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2], "Settings");
    e.editor.RightClickPane = 2;
    e.editor.ProcessDashContextClick("Settings");
    EXPECT_EQ(opened, (std::vector<std::string>{"Text 2"}));
    // The hooks are static and outlast this test. This one refers to local variables, so it must
    // be removed before they go out of scope; left in place, it would also alter the menus of
    // other tests.
    CDR_Dashboard::links.openPaneEditor = nullptr;
    const std::vector<std::string> without = e.editor.ContextMenuEntries(2);
    EXPECT_EQ(std::count(without.begin(), without.end(), "Settings"), 0);
    e.editor.RightClickPane = 1;
    e.editor.ProcessDashContextClick("Settings");
    // Without the hook the command is neither offered nor carried out, so the count stays at the
    // one earlier call.
    EXPECT_EQ(opened.size(), 1u);
}

namespace {

TEST(PaneEditing, PageEntriesAreOfferedForThePagesThatExistAndOpenThem)
{
    Editor e;
    e.editor.SplitPane(0, 4);
    e[2].SetType("Text");
    // With no page lookup installed, each page entry counts as missing. The list holds menu
    // captions, not the page names the hooks receive.
    EXPECT_EQ(CDR_Dashboard::MissingMenuPages(),
              (std::vector<std::string>{"Add Item to Pane", "Dashboard Settings", "Dashboard Layout",
                                        "Explore Pane Tree", "View Global Graph"}));
    std::vector<std::string> opened;
    // Three of the five pages exist: AddData backs Add Item to Pane, ChartSettings backs Dashboard
    // Settings and InspectGraph backs View Global Graph.
    CDR_Dashboard::links.hasPage = [](const std::string& page) {
        return page == "AddData" || page == "ChartSettings" || page == "InspectGraph";
    };
    CDR_Dashboard::links.openPage = [&](const std::string& page, const std::string& argument) {
        opened.push_back(page + "(" + argument + ")");
        return true;
    };
    EXPECT_EQ(CDR_Dashboard::MissingMenuPages(), (std::vector<std::string>{"Dashboard Layout", "Explore Pane Tree"}));
    // An empty pane offers the add page; a typed one Clear instead.
    EXPECT_EQ(e.editor.ContextMenuEntries(1),
              (std::vector<std::string>{">Pane Options", "Add Item to Pane", "Delete", "Split Vertical",
                                        "Split Horizontal", ">Dashboard Options", "Dashboard Settings",
                                        "View Global Graph"}));
    EXPECT_EQ(e.editor.ContextMenuEntries(2),
              (std::vector<std::string>{">Pane Options", "Clear", "Delete", "Split Vertical", "Split Horizontal",
                                        ">Dashboard Options", "Dashboard Settings", "View Global Graph"}));
    // The add page receives the dashboard's sheet name as its argument; the other two pages get an
    // empty one.
    const std::string sheet = e.editor.Dashboard()->SheetName;
    for (const char* entry : {"Add Item to Pane", "Dashboard Settings", "View Global Graph", "Dashboard Layout"}) {
        // Set inside the loop because each click resets it to -1.
        e.editor.RightClickPane = 1;
        e.editor.ProcessDashContextClick(entry);
        EXPECT_EQ(e.editor.RightClickPane, -1);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"AddData(" + sheet + ")", "ChartSettings()", "InspectGraph()"}))
        << "a page that does not exist opens nothing";
    EXPECT_EQ(e.Count(), 3) << "no page entry changes the panes";
    // Both hooks are shared by all editors, and openPage refers to the local list, so they are
    // taken out before the test ends.
    CDR_Dashboard::links.hasPage = nullptr;
    CDR_Dashboard::links.openPage = nullptr;
}

} // namespace
