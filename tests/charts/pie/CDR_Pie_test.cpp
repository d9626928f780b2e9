// The pie drawer's frame in a headless window: slice angles, gaps, the
// doughnut ring, pushed-out highlights, leader lines, dots, label places
// and the reveal sweep, checked on the drawer's numbers and on the vertices
// that reach the draw list.
#include "charts/base/CDR_Fixture.h"
#include "charts/pie/CDR_Pie.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"
#include "ui/context/ColorThemes.h"

#include <cmath>
#include <string>
#include <vector>

namespace charts_test {
namespace {

// Draws pies into a headless window and compares the drawer's stored numbers, and the vertices it
// emits, with geometry worked out by hand. Most tests fill a CLO_Pie directly with FillPie, while
// the last one reads malformed chart files through Init. DrawOnce sets the content box, updates
// the chart area and draws one frame, with a callback for whatever must be read while the window
// is current. Slices are told apart by colour, and angles run clockwise from the top.
constexpr double kPieTestPi = 3.14159265358979323846;

// A pie of the given fractions (values 1 each share), 400 x 400 content.
void FillPie(CLO_Pie& pie, const std::vector<float>& fractions)
{
    // The fractions are set directly, without Init, so the values, labels and MaxSeriesLength have
    // to be kept at the same length by hand.
    pie.Series.Perc = fractions;
    std::vector<double> values;
    std::vector<std::string> labels;
    for (size_t i = 0; i < fractions.size(); ++i) {
        values.push_back(100.0 * fractions[i]);
        labels.push_back("S" + std::to_string(i));
    }
    pie.Series.Values = std::move(values);
    pie.Series.Labels = std::move(labels);
    pie.MaxSeriesLength = static_cast<int32_t>(fractions.size());
    // The first entry sets the gap between slices and also enters the radii; the second scales how
    // far a highlight is pushed out.
    pie.Details.Gaps = {5.0f, 1.0f, 1.0f};
    pie.Details.Layout.Width = 400;
    pie.Details.Layout.Height = 400;
    pie.Details.ColorHighlights = {-1, -1};
    // Labels, leader lines and dots are drawn only with the overlay on.
    pie.Overlay = true;
}

// The vertices drawn in one colour (any alpha), in window space.
std::vector<glm::vec2> PieVerticesOf(int colour)
{
    std::vector<glm::vec2> out;
    // The list belongs to the current window, so this has to be called while the frame is being
    // built, as the DrawOnce callback does.
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
        const ImU32 c = v.col;
        // ImGui's default packing keeps red in the low byte, while the chart colours are 0xRRGGBB,
        // so red and blue change places: 0xFF0000FF becomes 0xFF0000. Dropping alpha also lets in
        // the transparent outer vertices of smoothed edges, which is why the radius checks allow 2
        // pixels.
        const int rgb = static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        if (rgb == colour)
            out.push_back({v.pos.x, v.pos.y});
    }
    return out;
}

// The angle of p about c, from the top clockwise, in [0, 2 pi).
double PieAngle(glm::vec2 c, glm::vec2 p)
{
    // Screen y grows downwards, so atan2 already runs clockwise, starting at the right. Adding a
    // quarter turn moves zero to the top. A point straight left gives pi + pi/2 = 3 pi/2, and one
    // up and to the left gives -3 pi/4 + pi/2 = -pi/4, which wraps to 7 pi/4.
    double a = std::atan2(p.y - c.y, p.x - c.x) + kPieTestPi / 2;
    return a < 0 ? a + 2 * kPieTestPi : a;
}

class PieDrawerTest : public DrawerTest {
protected:
    // The callback runs after the pie is drawn but inside the same frame, where the draw list and
    // the window position can still be read. Numbers kept on the drawer can be checked after the
    // call.
    void DrawOnce(CDR_Pie& drawer, const std::function<void()>& after = {})
    {
        // The chart area is updated from this box, so it has to be set first. Its size matches the
        // 400 x 400 layout of FillPie.
        drawer.ContentBB = ImRect(0, 0, 400, 400);
        drawer.UpdateChartArea();
        harness->Frame({}, [&] {
            drawer.DrawPieChart2D();
            if (after)
                after();
        });
        harness->EndFrame();
    }
};

TEST_F(PieDrawerTest, SlicesSpanTheirFractionsWithGapsAndAPushedOutHighlight)
{
    CLO_Pie pie(nullptr, 0);
    FillPie(pie, {0.25f, 0.25f, 0.5f});
    pie.Details.ColorHighlights = {0x00FF00, -1};
    pie.Details.UseHighlights = {1, 1};
    // The position picks a slice by count, not by share. With three slices 0.3 lies in the first
    // third and selects slice 0, although by share it would fall in slice 1, which covers 0.25 to
    // 0.5. The second entry, 0, selects nothing.
    pie.Details.HighlightSlices = {0.3f, 0.0f};
    CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
    EXPECT_EQ(drawer.TypeName, "CDR_Pie");
    const std::vector<int> theme = Blocks::GetColorStepsFromTheme(pie.Details.ColorTheme, pie.Details.ColorSmooth, 3).first;
    std::vector<glm::vec2> highlighted, half;
    glm::vec2 centreG{0, 0}, pushedG{0, 0};
    DrawOnce(drawer, [&] {
        highlighted = PieVerticesOf(0x00FF00);
        half = PieVerticesOf(theme[2]);
        centreG = drawer.ContentToGlobalSpace(drawer.Centre);
        // A pushed-out slice keeps its shape about a moved centre, so its distances have to be
        // measured from there.
        pushedG = drawer.ContentToGlobalSpace(drawer.Centre + drawer.Slices[0].Offset);
    });
    ASSERT_EQ(drawer.Slices.size(), 3u);
    // Start, end and middle of each slice before any gap is taken off: a quarter, a quarter and a
    // half of the turn.
    const double angles[3][3] = {{0, kPieTestPi / 2, kPieTestPi / 4},
                                 {kPieTestPi / 2, kPieTestPi, 3 * kPieTestPi / 4},
                                 {kPieTestPi, 2 * kPieTestPi, 3 * kPieTestPi / 2}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(drawer.Slices[k].A0, angles[k][0], 1e-6) << k;
        EXPECT_NEAR(drawer.Slices[k].A1, angles[k][1], 1e-6) << k;
        EXPECT_NEAR(drawer.Slices[k].Mid, angles[k][2], 1e-6) << k;
    }
    EXPECT_EQ(drawer.Slices[0].Highlight, 1) << "0 < 0.3 <= 1/3";
    EXPECT_EQ(drawer.Slices[1].Highlight, 0);
    EXPECT_EQ(drawer.Slices[0].Color, 0x00FF00);
    EXPECT_EQ(drawer.Slices[2].Color, theme[2]);
    EXPECT_EQ(drawer.SlicesDrawn, 3);

    // Radii from the rim allowance, all scaled to fit.
    const double r = 200.0 * drawer.DrawScale, g = 0.006667f * 5.0f;
    EXPECT_NEAR(drawer.OuterRadius, (1 + g) * r, 1e-3);
    EXPECT_NEAR(drawer.HoleRadius, (0.46f + g) * r, 1e-3);
    EXPECT_NEAR(drawer.LeaderRadius, (1.3f + g) * r, 1e-3);
    EXPECT_GT(drawer.DrawScale, 0.2f);
    EXPECT_LT(drawer.DrawScale, 1.0f) << "room kept for the labels";
    EXPECT_TRUE(drawer.ChartArea.Contains(ImVec2(drawer.Centre.x, drawer.Centre.y)));

    // The highlight is pushed out along its middle by Gaps[1] x the push factor.
    const glm::vec2 push = drawer.Slices[0].Offset;
    EXPECT_NEAR(std::hypot(push.x, push.y), 1.0 * drawer.ExplodeFactor * drawer.OuterRadius, 1e-3);
    // The middle of slice 0 is at pi/4, and y grows downwards, so the two parts of the push are
    // equal in size and opposite in sign.
    EXPECT_NEAR(push.x, -push.y, 1e-3) << "up and to the right";
    EXPECT_GT(push.x, 0.0f);

    // Every vertex of the ring lies between the hole and the rim (a pixel of
    // edge softening aside), inside its slice less the gaps.
    const double L = drawer.GapFactor * 5.0 * 360.0;
    // The angle the gap takes from one side of a slice at the rim. The checks below accept 0.5 to
    // 1.5 times this at the start, which leaves room for edge smoothing.
    const double gamma = L / (2 * kPieTestPi * drawer.OuterRadius);
    ASSERT_FALSE(highlighted.empty());
    for (const glm::vec2& p : highlighted) {
        const double d = std::hypot(p.x - pushedG.x, p.y - pushedG.y);
        EXPECT_GT(d, drawer.HoleRadius - 2.0);
        EXPECT_LT(d, drawer.OuterRadius + 2.0);
    }
    ASSERT_FALSE(half.empty());
    // Both start values lie outside the range of PieAngle, so the first vertex replaces them.
    double lo = 10, hi = -10;
    for (const glm::vec2& p : half) {
        const double d = std::hypot(p.x - centreG.x, p.y - centreG.y);
        EXPECT_GT(d, drawer.HoleRadius - 2.0);
        EXPECT_LT(d, drawer.OuterRadius + 2.0);
        lo = std::min(lo, PieAngle(centreG, p));
        hi = std::max(hi, PieAngle(centreG, p));
    }
    EXPECT_GT(lo, kPieTestPi + gamma * 0.5) << "the gap opens the slice";
    EXPECT_LT(lo, kPieTestPi + gamma * 1.5);
    // The third slice ends at the top, where angles wrap to 0. The gap keeps its vertices short of
    // that point; one past it would show up as a tiny lo and fail the checks above.
    EXPECT_LT(hi, 2 * kPieTestPi - gamma * 0.5);
}

TEST_F(PieDrawerTest, OneSliceIsAFullDiscWithoutGapOrPush)
{
    for (const float doughnut : {0.0f, 0.5f}) {
        CLO_Pie pie(nullptr, 0);
        FillPie(pie, {1.0f});
        pie.Format.Doughnut = doughnut;
        // Large gaps and a highlight are requested on purpose. Position 0.5 selects the one slice,
        // as its green colour shows, yet it must neither move nor open.
        pie.Details.Gaps = {9.0f, 3.0f, 3.0f};
        pie.Details.ColorHighlights = {0x00FF00, -1};
        pie.Details.HighlightSlices = {0.5f, 0.0f};
        CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
        std::vector<glm::vec2> disc;
        glm::vec2 centreG{0, 0};
        DrawOnce(drawer, [&] {
            disc = PieVerticesOf(0x00FF00);
            centreG = drawer.ContentToGlobalSpace(drawer.Centre);
        });
        EXPECT_EQ(drawer.SlicesDrawn, 1);
        EXPECT_EQ(drawer.Slices[0].Offset, glm::vec2(0.0f, 0.0f)) << "no push-out for a single slice";
        // Every eighth of the turn is covered out to the rim.
        std::vector<double> reach(8, 0.0);
        for (const glm::vec2& p : disc) {
            // Divides the turn into eight parts of pi/4, so an angle of 3.5 lands in part 4. The
            // limit of 7 keeps an angle that rounds up to a full turn inside the vector.
            const size_t octant = std::min<size_t>(7, static_cast<size_t>(PieAngle(centreG, p) / (kPieTestPi / 4)));
            reach[octant] = std::max(reach[octant], static_cast<double>(std::hypot(p.x - centreG.x, p.y - centreG.y)));
        }
        for (size_t o = 0; o < 8; ++o)
            EXPECT_NEAR(reach[o], drawer.OuterRadius, 2.0) << "doughnut " << doughnut << " octant " << o;
        // The hole is checked for the ring alone, by the vertex nearest to the centre.
        if (doughnut > 0) {
            double nearest = 1e9;
            for (const glm::vec2& p : disc)
                nearest = std::min(nearest, static_cast<double>(std::hypot(p.x - centreG.x, p.y - centreG.y)));
            EXPECT_NEAR(nearest, drawer.HoleRadius, 2.0) << "a full ring keeps its hole";
        }
    }
}

TEST_F(PieDrawerTest, TheLeaderPositionDecidesDotsLinesAndWhereLabelsSit)
{
    struct Case {
        float leaderPos;
        bool lines;
        bool dots;
        bool outside;
    };
    // The rim is at 1. At 0.8 the labels sit inside with no marks, at 1.005 they move outside and
    // get dots, and at 1.2 leader lines are added. So the lines start at some larger distance than
    // the dots.
    const Case cases[] = {{0.8f, false, false, false}, {1.005f, false, true, true}, {1.2f, true, true, true}};
    for (const Case& c : cases) {
        CLO_Pie pie(nullptr, 0);
        FillPie(pie, {0.25f, 0.25f, 0.25f, 0.25f});
        pie.Format.LeaderPos = c.leaderPos;
        // The horizontal shift is mirrored: it moves labels right on the right half and left on
        // the left half, away from the centre in both cases.
        pie.Format.LabelShift = {10.0f, 0.0f};
        CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
        std::vector<glm::vec2> anchorsG;
        DrawOnce(drawer, [&] {
            // Anchors are in content space while the label corners are in window space, so the
            // anchors are converted while the window is current.
            for (const glm::vec2& a : drawer.Anchors)
                anchorsG.push_back(drawer.ContentToGlobalSpace(a));
        });
        EXPECT_EQ(drawer.LeadersDrawn, c.lines ? 4 : 0) << c.leaderPos;
        EXPECT_EQ(drawer.DotsDrawn, c.dots ? 4 : 0) << c.leaderPos;
        ASSERT_EQ(drawer.LabelCorners.size(), 4u) << c.leaderPos;
        for (size_t k = 0; k < 4; ++k) {
            const glm::vec2 a = anchorsG[k], corner = drawer.LabelCorners[k];
            // The four middles are at pi/4, 3 pi/4, 5 pi/4 and 7 pi/4, so the first two slices
            // count as right and the last two as left.
            const bool right = drawer.Slices[k].Mid < kPieTestPi;
            const glm::vec2 size = drawer.LabelSizes[k];
            EXPECT_NEAR(corner.y + size.y / 2, a.y, 1e-3) << k;
            if (!c.outside) {
                // Centred on the anchor, moved only by the label shift.
                EXPECT_NEAR(corner.x + size.x / 2, right ? a.x + 10.0f : a.x - 10.0f, 1e-3) << k;
            } else if (right) {
                EXPECT_NEAR(corner.x, a.x + 10.0f, 1e-3) << "beside the elbow on the right, " << k;
            } else {
                // On the left it is the label's right edge that keeps the distance of 10 from the
                // anchor, so longer text grows away from the pie.
                EXPECT_NEAR(corner.x + size.x, a.x - 10.0f, 1e-3) << "wholly left of the elbow, " << k;
            }
        }
    }
    // Without the overlay there are no labels, lines or dots, but the fit keeps their room.
    CLO_Pie pie(nullptr, 0);
    FillPie(pie, {0.5f, 0.5f});
    pie.Overlay = false;
    CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
    DrawOnce(drawer);
    const float withoutOverlay = drawer.DrawScale;
    EXPECT_TRUE(drawer.LabelCorners.empty() && drawer.LeadersDrawn == 0 && drawer.DotsDrawn == 0);
    pie.Overlay = true;
    // The same drawer reads the changed flag in its next frame. An equal scale means that
    // switching the overlay does not resize the pie.
    DrawOnce(drawer);
    EXPECT_FLOAT_EQ(drawer.DrawScale, withoutOverlay);
    EXPECT_EQ(drawer.LabelCorners.size(), 2u);
}

TEST_F(PieDrawerTest, ARevealShowsWholeSlicesOrGrowsTheLastOne)
{
    struct Case {
        float r;
        bool smooth;
        int slices;
        size_t labels;
        double sweep;
    };
    // In the smooth cases the sweep is the progress times a full turn. At 0.3 it reaches 108
    // degrees, inside the second slice but short of its middle at 135, so one label shows; at 0.4
    // it reaches 144 and the second label appears. Without smoothing, 0.3 rounds up to two whole
    // slices and the sweep is half a turn.
    const Case cases[] = {
        {0.3f, false, 2, 2, kPieTestPi},          // ceil(0.3 x 4) whole slices
        {0.0f, false, 0, 0, 0.0},
        {0.3f, true, 2, 1, 0.6 * kPieTestPi},     // the second grows, its label waits for its middle
        {0.4f, true, 2, 2, 0.8 * kPieTestPi},
        {1.0f, false, 4, 4, 2 * kPieTestPi},
    };
    for (const Case& c : cases) {
        CLO_Pie pie(nullptr, 0);
        FillPie(pie, {0.25f, 0.25f, 0.25f, 0.25f});
        pie.AnimProgress = c.r;
        pie.Details.Animation.Smooth = c.smooth;
        CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
        DrawOnce(drawer);
        EXPECT_EQ(drawer.SlicesDrawn, c.slices) << c.r << " " << c.smooth;
        EXPECT_EQ(drawer.LabelCorners.size(), c.labels) << c.r << " " << c.smooth;
        EXPECT_NEAR(drawer.Sweep, c.sweep, 1e-5) << c.r << " " << c.smooth;
    }
}

TEST_F(PieDrawerTest, LabelsShowTheChosenTexts)
{
    // Every share with the same two decimals, whether the float lands a
    // little above its value (0.3), exactly on it (0.5) or below it.
    const std::pair<float, const char*> shares[] = {{1.0f / 3.0f, "33.33%"}, {0.5f, "50.00%"}, {0.125f, "12.50%"},
                                                    {0.3f, "30.00%"},        {0.7f, "70.00%"}, {0.037f, "3.70%"},
                                                    {0.0f, "0.00%"},         {1.0f, "100.00%"}};
    for (const auto& [share, text] : shares)
        EXPECT_EQ(CDR_Pie::PercentText(share), text) << share;
    CLO_Pie pie(nullptr, 0);
    FillPie(pie, {1.0f / 3.0f, 2.0f / 3.0f});
    struct Case {
        std::vector<int> kinds;
        std::string first;
    };
    // The first kind decides the primary text: 3 gives the percentage and 1 the slice's label. An
    // unknown kind gives no text and does not fall through to the next entry, and neither does a
    // missing list cause harm. Each slice keeps its entry in LabelPrimary even then.
    const Case cases[] = {{{3, 0, 0}, "33.33%"}, {{1, 0, 0}, "S0"}, {{9, 3, 0}, ""}, {{}, ""}};
    for (const Case& c : cases) {
        pie.Format.LabelTypes = c.kinds;
        CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
        DrawOnce(drawer);
        ASSERT_EQ(drawer.LabelPrimary.size(), 2u);
        EXPECT_EQ(drawer.LabelPrimary[0], c.first);
    }
}

TEST_F(PieDrawerTest, OddPiesDrawWithoutHarm)
{
    // In order: text that is not JSON, lists that are empty or too short, out-of-range gaps and
    // positions with a negative value, a zero-sized layout whose values add up to 0, and a time
    // series given as a plain list.
    const char* files[] = {
        "not a chart",
        R"({"Details":{"Type":"Pie","Gaps":[],"ColorHighlights":[255],"UseHighlights":[],"HighlightSlices":[-1]},
            "Data":[{"Values":"={1,0,0,2}","Labels":"={a}"}],"Format":{"LabelTypes":[7],"LabelShift":[],"FitScale":0}})",
        R"({"Details":{"Type":"Pie","Gaps":[80,2,2]},"Data":[{"Values":"={100,0.1,0.1,-3}"}],
            "Format":{"Doughnut":0.95,"LeaderPos":-1,"FontAlignment":[]}})",
        R"({"Details":{"Type":"Pie","Layout":{"Width":0,"Height":0}},"Data":[{"Values":"={2,-2}"}],"Format":{}})",
        R"({"Details":{"Type":"Pie","Animation":{"HasTimeSeries":true,"Smooth":true}},"Data":[{"Values":"={5,5}"}]})",
    };
    int index = 0;
    for (const char* text : files) {
        Blocks::ChartSConfig config;
        config.Name = "Odd";
        CLO_Pie pie(&config, 0);
        pie.ChartFile =
            tarvo::test::WriteFile(tarvo::test::ScratchDir("oddpies") / ("odd" + std::to_string(index++) + ".chart"), text)
                .string();
        {
            tarvo::test::StdoutCapture quiet;
            pie.Init();
        }
        CDR_Pie drawer(nullptr, &pie, 0, x, y, w, h);
        DrawOnce(drawer);
        drawer.ContentBB = ImRect(0, 0, 400, 400);
        // The second frame goes through DrawPane, the wider entry point, with the same drawer that
        // has just drawn the pie directly.
        harness->Frame({}, [&] { drawer.DrawPane(); });
        harness->EndFrame();
        // Whatever the file held, even an empty list or no chart at all, three gaps must be there
        // after loading and drawing.
        EXPECT_EQ(pie.Details.Gaps.size(), 3u) << text;
        // The limit is raised to 0 so that a negative slice count still demands that nothing was
        // drawn.
        EXPECT_LE(drawer.SlicesDrawn, std::max(drawer.SliceCount, 0)) << text;
    }
}

} // namespace
} // namespace charts_test
