// The Venn drawer in a headless frame: the diagram fitted into the pane, its
// circles painted in the legend colours, and the set labels and region
// numbers placed by the label rules of two- and three-set diagrams.
#include "charts/venn/CDR_Venn.h"
#include "charts/base/CDR_Fixture.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace charts_test {
namespace {

// The 0xRRGGBB colours of the vertices drawn so far that are not transparent.
std::set<int> VennVertexColours()
{
    // The set tells which colours occur, not where or how often, so tests choose colours that
    // differ from one another.
    std::set<int> colours;
    // This reads the current window's draw list, so it has to run inside the harness's frame
    // callback, after the drawing calls.
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
        const ImU32 c = v.col;
        if ((c >> 24) == 0)
            continue;
        // ImGui packs red in the lowest byte by default, so red and blue change places: opaque red
        // 0xFF0000FF becomes 0xFF0000, which compares directly with a legend colour.
        colours.insert(static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    }
    return colours;
}

// Drives the drawer from a layout filled in by hand. SetDiagram comes first, then format changes
// on venn, then DrawFrame; Number, SetLabel and colours describe the latest frame.
class VennDrawer : public DrawerTest {
protected:
    void SetDiagram(const std::vector<int32_t>& counts, const std::vector<std::string>& names)
    {
        venn.RegionValues = counts;
        venn.RegionOrder.clear();
        // Region i sits at position i, the unrotated order. Tests that want a rotation overwrite
        // RegionOrder after this call.
        for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i)
            venn.RegionOrder.push_back(i);
        venn.SetNames = names;
        venn.LegendColors = {0xFF0000, 0x00FF00, 0x0000FF};
        // Cutting the three colours down to the number of names leaves a two-set diagram red and
        // green, without blue.
        venn.LegendColors.resize(names.size());
        // No Init runs on this layout, so the flag is set by hand.
        venn.Initialized = true;
    }
    // One frame of the diagram in a pane of the given content size.
    CDR_Venn& DrawFrame(float width = 400.0f, float height = 400.0f)
    {
        w = width;
        h = height;
        // Each call replaces the drawer. A reference returned by an earlier DrawFrame, or a label
        // pointer taken from it, dangles after this line.
        drawer_ = std::make_unique<CDR_Venn>(nullptr, &venn, 0, x, y, w, h);
        drawer_->ContentBB = ImRect(0, 0, width, height);
        // DrawVenn is called directly below, so the content box and the chart area are set up here
        // before the frame begins.
        drawer_->UpdateChartArea();
        harness->Frame({}, [&] {
            drawer_->DrawVenn();
            colours = VennVertexColours();
        });
        harness->EndFrame();
        return *drawer_;
    }
    // Looks up a region number by position. With two sets, 0 and 1 are the circles' own regions
    // and 2 the shared one; with three, 0 to 2 are own regions, 3 to 5 the pairs and 6 the triple.
    // Null means that no number was placed.
    const CDR_Venn::PlacedLabel* Number(int position) const
    {
        for (const CDR_Venn::PlacedLabel& label : drawer_->PlacedLabels)
            if (label.Position == position)
                return &label;
        return nullptr;
    }
    // Looks up a set label by its circle; null means the circle got none, which is the expected
    // result for an empty set or switched-off labels.
    const CDR_Venn::PlacedLabel* SetLabel(int circle) const
    {
        for (const CDR_Venn::PlacedLabel& label : drawer_->PlacedLabels)
            if (label.Circle == circle)
                return &label;
        return nullptr;
    }
    // One whole frame of the drawer through the framework's Draw.
    void DrawThroughTheFramework(CDR_Venn& d)
    {
        // Unlike DrawFrame, this goes through Init and the drawer's whole Draw, so whatever
        // surrounds the diagram, such as the notice, is drawn too.
        d.Init();
        harness->Frame({}, [&] {
            d.Draw();
            colours = VennVertexColours();
        });
        harness->EndFrame();
    }
    static glm::vec2 Centre(const CDR_Venn::PlacedLabel& label) { return label.TopLeft + label.Size * 0.5f; }

    // Declared before drawer_, so it is destroyed after it: the drawer is given a pointer to this
    // layout.
    CLO_Venn venn{nullptr, 0};
    std::unique_ptr<CDR_Venn> drawer_;
    std::set<int> colours;
};

TEST_F(VennDrawer, TwoSetsWithoutOverlapLabelEachCircleAboveItsCentre)
{
    // Five elements in the first set only, none in the second and none shared, so there is no
    // overlap to push the number off its centre.
    SetDiagram({5, 0, 0}, {"Cats", "Dogs"});
    CDR_Venn& d = DrawFrame();
    ASSERT_EQ(d.Centers.size(), 2u);
    const CDR_Venn::PlacedLabel* number = Number(0);
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(Centre(*number).x, d.Centers[0].x, 0.01f);
    EXPECT_NEAR(Centre(*number).y, d.Centers[0].y, 0.01f);
    const CDR_Venn::PlacedLabel* label = SetLabel(0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text, "Cats");
    const float m = std::max(d.Radii[0], d.Radii[1]);
    // The offset uses the larger radius and y grows downwards. With m = 100 and a label 16 high,
    // the label's top is 120 above the centre and its bottom 104, which leaves a gap of 4 over the
    // circle.
    EXPECT_NEAR(label->TopLeft.y, d.Centers[0].y - m - 1.25f * label->Size.y, 0.01f);
    EXPECT_EQ(Number(1), nullptr) << "an empty circle gets no number";
    EXPECT_EQ(SetLabel(1), nullptr) << "nor a set label";
    EXPECT_EQ(Number(2), nullptr);
    EXPECT_TRUE(colours.count(0xFF0000)) << "the circle is painted in its legend colour";
}

TEST_F(VennDrawer, TwoOverlappingSetsShowTotalsAndTheSharedCount)
{
    // The counts are exclusive regions: 30 only in Cats, 20 only in Dogs, 10 in both. The totals
    // are therefore 30 + 10 = 40 and 20 + 10 = 30.
    SetDiagram({30, 20, 10}, {"Cats", "Dogs"});
    venn.Format.LabelTypes = {2, 1};
    CDR_Venn& d = DrawFrame();
    ASSERT_NE(SetLabel(0), nullptr);
    EXPECT_EQ(SetLabel(0)->Text, "40") << "the set total is the primary text";
    EXPECT_EQ(SetLabel(1)->Text, "30");
    EXPECT_TRUE(colours.count(0xFF0000) && colours.count(0x00FF00)) << "both circles are painted";
    // The circles overlap, so there are two crossing points, and the shared number is centred
    // halfway between them.
    const std::vector<glm::vec2> cross = d.CircleIntersection(d.Centers, d.Radii);
    const CDR_Venn::PlacedLabel* shared = Number(2);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Text, "10");
    EXPECT_NEAR(Centre(*shared).x, (cross[0].x + cross[1].x) / 2, 0.01f);
    EXPECT_NEAR(Centre(*shared).y, (cross[0].y + cross[1].y) / 2, 0.01f);
    EXPECT_LT(Centre(*Number(0)).x, d.Centers[0].x) << "pushed away from the overlap";
    EXPECT_GT(Centre(*Number(1)).x, d.Centers[1].x);

    // Type 0 for both texts removes the set labels, while the region numbers do not depend on
    // these types.
    venn.Format.LabelTypes = {0, 0};
    DrawFrame();
    EXPECT_EQ(SetLabel(0), nullptr);
    EXPECT_EQ(SetLabel(1), nullptr);
    EXPECT_NE(Number(0), nullptr);
    EXPECT_NE(Number(2), nullptr);

    // A rotation swaps the counts and names the positions show.
    venn.Format.LabelTypes = {1, 0};
    // Position 0 now shows region 1, so the first circle carries 20 and "Dogs"; the shared region
    // stays at position 2.
    venn.RegionOrder = {1, 0, 2};
    DrawFrame();
    EXPECT_EQ(Number(0)->Text, "20");
    EXPECT_EQ(SetLabel(0)->Text, "Dogs");
}

TEST_F(VennDrawer, ThreeSetTriangleLabelsAndTheirMirror)
{
    // All seven regions are filled, so every position must get a number. The pairs follow the
    // circles: 3 joins 0 and 1, 4 joins 1 and 2, 5 joins 2 and 0.
    SetDiagram({10, 12, 8, 4, 5, 3, 2}, {"A", "B", "C"});
    CDR_Venn& d = DrawFrame();
    ASSERT_EQ(d.Centers.size(), 3u);
    for (int position = 0; position < 7; ++position)
        EXPECT_NE(Number(position), nullptr) << position;
    EXPECT_EQ(Number(6)->Text, "2");
    ASSERT_NE(SetLabel(2), nullptr);
    EXPECT_NEAR(SetLabel(2)->TopLeft.y, d.Centers[2].y + d.Radii[2], 0.01f) << "below circle 2";
    EXPECT_NEAR(Centre(*SetLabel(2)).x, d.Centers[2].x, 0.01f);
    EXPECT_LT(Centre(*SetLabel(0)).x, d.Centers[0].x);
    EXPECT_LT(Centre(*SetLabel(0)).y, d.Centers[0].y) << "above left of circle 0";
    EXPECT_GT(Centre(*SetLabel(1)).x, d.Centers[1].x);
    // The triple number lies inside all three circles.
    for (int i = 0; i < 3; ++i) {
        // The offset from a circle's centre to the number's centre; a length below the radius
        // means the number is inside that circle.
        const glm::vec2 p = Centre(*Number(6)) - d.Centers[static_cast<size_t>(i)];
        EXPECT_LT(std::hypot(p.x, p.y), d.Radii[static_cast<size_t>(i)]) << i;
    }
    EXPECT_TRUE(colours.count(0x0000FF));

    venn.Format.FlipVenn3 = true;
    // The drawer behind d is gone from here on, so the mirrored checks read flipped and look the
    // labels up again.
    CDR_Venn& flipped = DrawFrame();
    EXPECT_LT(flipped.Centers[2].y, flipped.Centers[0].y);
    const CDR_Venn::PlacedLabel* label = SetLabel(2);
    ASSERT_NE(label, nullptr);
    // In the mirror the label's bottom edge touches the circle's top, where the upright triangle
    // had its top edge at the circle's bottom.
    EXPECT_NEAR(label->TopLeft.y + label->Size.y, flipped.Centers[2].y - flipped.Radii[2], 0.01f)
        << "above circle 2";
    EXPECT_GT(Centre(*SetLabel(0)).y, flipped.Centers[0].y) << "below left of circle 0";
}

TEST_F(VennDrawer, ThreeSetsOnARowNumberTheCrossingPairsOnly)
{
    // Circles 2 and 0 do not meet: the row runs 2, 1, 0.
    SetDiagram({5, 5, 5, 3, 4, 0, 0}, {"A", "B", "C"});
    CDR_Venn& d = DrawFrame();
    // Equal heights of the two outer circles show that the row layout was chosen and not the
    // triangle.
    EXPECT_NEAR(d.Centers[0].y, d.Centers[2].y, 1e-4f);
    ASSERT_NE(Number(4), nullptr);
    ASSERT_NE(Number(3), nullptr);
    EXPECT_LT(Centre(*Number(4)).x, Centre(*Number(3)).x) << "the left pair is circles 2 and 1";
    EXPECT_EQ(Number(5), nullptr) << "circles that do not cross get no pair number";
    EXPECT_EQ(Number(6), nullptr) << "no triple number on a row";
    for (int circle = 0; circle < 3; ++circle) {
        ASSERT_NE(SetLabel(circle), nullptr);
        // On a row the own numbers keep the height of their centres; the outer two move only
        // sideways, away from the middle circle.
        EXPECT_NEAR(Centre(*Number(circle)).y, d.Centers[static_cast<size_t>(circle)].y, 0.01f);
    }
    EXPECT_GT(Centre(*Number(0)).x, d.Centers[0].x) << "the right circle's number moves right";
    EXPECT_LT(Centre(*Number(2)).x, d.Centers[2].x) << "the left circle's number moves left";

    // No pair meets: only own numbers, each on its centre.
    SetDiagram({5, 0, 5, 0, 0, 0, 0}, {"A", "B", "C"});
    CDR_Venn& apart = DrawFrame();
    for (int position = 3; position < 7; ++position)
        EXPECT_EQ(Number(position), nullptr);
    EXPECT_EQ(Number(1), nullptr) << "an empty set has no number";
    EXPECT_EQ(SetLabel(1), nullptr);
    EXPECT_NEAR(Centre(*Number(0)).x, apart.Centers[0].x, 0.01f) << "a zero area puts it on the centre";
    // A division by a zero overlap area would show up here as a NaN or an infinity.
    EXPECT_TRUE(std::isfinite(Centre(*Number(2)).x));
}

TEST_F(VennDrawer, TheDiagramFitsThePaneCentredWithRoomForTheLabels)
{
    SetDiagram({30, 20, 10}, {"Cats", "Dogs"});
    CDR_Venn& d = DrawFrame(800.0f, 200.0f);
    // The circle centres are in global space, so the chart area is converted before the two are
    // compared.
    const ImRect chart = d.ContentToGlobalSpace(d.ChartArea);
    // The extremes start inverted, so the first circle replaces all four and the loop ends with
    // the bounding box of both circles.
    float left = FLT_MAX, right = -FLT_MAX, top = FLT_MAX, bottom = -FLT_MAX;
    for (size_t i = 0; i < 2; ++i) {
        left = std::min(left, d.Centers[i].x - d.Radii[i]);
        right = std::max(right, d.Centers[i].x + d.Radii[i]);
        top = std::min(top, d.Centers[i].y - d.Radii[i]);
        bottom = std::max(bottom, d.Centers[i].y + d.Radii[i]);
    }
    EXPECT_NEAR((left + right) / 2, chart.GetCenter().x, 0.5f) << "centred across the wide pane";
    EXPECT_NEAR((top + bottom) / 2, chart.GetCenter().y, 0.5f);
    EXPECT_LT(bottom - top, chart.GetHeight()) << "scaled to the height with a margin";
    EXPECT_GT(bottom - top, chart.GetHeight() * 0.5f);
    EXPECT_GT(d.DrawScale, 0.0f);

    // Invisible circles keep their labels.
    venn.Format.FillAlpha = 0.0f;
    DrawFrame();
    EXPECT_FALSE(colours.count(0xFF0000));
    EXPECT_NE(Number(2), nullptr);

    // A border of size 0 draws nothing; a fill draws the chart rectangle.
    venn.Details.Layout.HasChartBorder = true;
    venn.Details.Layout.ChartBorder.Size = 0.0f;
    // Border and fill get colours that no circle uses, so finding one of them in the frame can
    // only mean that this part was drawn.
    venn.Details.Layout.ChartBorder.Color = 0x123456;
    venn.Details.Layout.HasChartFill = true;
    venn.Details.Layout.ChartFill.Color = 0x654321;
    venn.Details.Layout.ChartFill.Alpha = 1.0f;
    DrawFrame();
    EXPECT_FALSE(colours.count(0x123456));
    EXPECT_TRUE(colours.count(0x654321));
}

TEST_F(VennDrawer, AWholeFrameDrawsThroughTheFramework)
{
    SetDiagram({3, 4, 2, 1, 1, 1, 1}, {"A", "B", "C"});
    CDR_Venn& d = DrawFrame();
    DrawThroughTheFramework(d);
    EXPECT_TRUE(colours.count(0xFF0000) && colours.count(0x00FF00) && colours.count(0x0000FF));
    // The same drawer has now drawn twice, once in DrawFrame and once here. Ten labels instead of
    // twenty shows that the list starts afresh with each drawing.
    EXPECT_EQ(d.PlacedLabels.size(), 10u) << "three set labels and seven numbers";
}

// What the layout found wrong with its data is drawn in the chart area, in
// the chart's notice red, over whatever the diagram shows.
TEST_F(VennDrawer, ANoticeOfTheLayoutIsDrawnInTheChartArea)
{
    SetDiagram({0, 0, 0, 0, 0, 0, 0}, {"A", "B", "C"});
    // The quiet pass comes first and proves that the red is not already part of the diagram;
    // without it the noticed pass would say little.
    for (const bool noticed : {false, true}) {
        venn.DataNotice = noticed ? "No row is marked 1 in a set's column." : "";
        DrawThroughTheFramework(DrawFrame());
        EXPECT_EQ(colours.count(0xC00000), noticed ? 1u : 0u) << (noticed ? "noticed" : "quiet");
    }
}

} // namespace
} // namespace charts_test
