// The line drawer in a headless window: lines, fills, markers, labels and
// the tip of a revealing line reach the draw list where the scales put them;
// key-frame pages are committed; the key-frame editor adds, selects, moves
// and removes keys.
#include "charts/base/CDR_Fixture.h"
#include "charts/line/CDR_LinePlot.h"
#include "charts/base/ChartSeams.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "support/TestEnv.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace charts_test {
namespace {

int LineVertexColour(const ImDrawVert& v)
{
    const ImU32 c = v.col;
    return static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// The vertices of one colour drawn so far in the current window.
std::vector<glm::vec2> LineVerticesOf(int colour)
{
    std::vector<glm::vec2> out;
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer)
        if (LineVertexColour(v) == colour && (v.col >> 24) > 0)
            out.push_back({v.pos.x, v.pos.y});
    return out;
}

glm::vec2 BoxCentre(const std::vector<glm::vec2>& points)
{
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const glm::vec2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return (lo + hi) * 0.5f;
}

// A line layout with the given series on a category axis, its grids built
// as Init builds them.
void FillLines(CLO_LinePlot& line, const std::vector<std::vector<double>>& series)
{
    line.Series.assign(series.size(), Series1D());
    line.Data.assign(series.size(), LinePlotData());
    line.MaxSeriesLength = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        line.Series[i].Values = series[i];
        for (double v : series[i])
            line.UpdateGlobalMinMax(v, 'y');
        line.Series[i].Min = line.GlobalMin[1];
        line.Series[i].Max = line.GlobalMax[1];
        line.MaxSeriesLength = std::max<int32_t>(line.MaxSeriesLength, static_cast<int32_t>(series[i].size()));
    }
    std::vector<double> positions;
    for (int i = 0; i < line.MaxSeriesLength; ++i)
        positions.push_back(i);
    line.XValues = std::move(positions);
    line.LabelSeries = 0;
    line.Format.GridlineX.Type = 0;
    line.Format.GridlineY.Type = 1;
    line.UpdateAxisGrid('x', line.Format.GridlineX, "", {});
    line.UpdateAxisGrid('y', line.Format.GridlineY, "", {});
    line.UpdateLegend(true, false);
    line.UpdateWrapMinMax();
}

class LineDrawerTest : public DrawerTest {
protected:
    void Place(CDR_LinePlot& drawer, float width = 400, float height = 400)
    {
        drawer.ContentBB = ImRect(0, 0, width, height);
        drawer.UpdateChartArea();
    }
    // One frame of the drawer's own drawing; check runs before the frame ends.
    void Draw(CDR_LinePlot& drawer, const std::function<void()>& check = {},
              const std::vector<tarvo::test::UiEvent>& events = {})
    {
        harness->Frame(events, [&] {
            drawer.MouseClaimed = false;
            drawer.DrawPane();
            if (check)
                check();
        });
        harness->EndFrame();
    }
};

TEST_F(LineDrawerTest, LinesFillsMarkersAndLabelsReachTheDrawList)
{
    CLO_LinePlot line(nullptr, 0);
    FillLines(line, {{2, 8, 4, 6}, {1, 3, 5, 7}});
    line.Data[0].Line.Color = 0x112233;
    line.Data[0].FillType = 1;
    line.Data[0].Fill = {{0x778899, 0.5f}};
    line.Data[0].Marker.Shape = 2;
    line.Data[0].Marker.Color = 0x445566;
    line.Data[1].Line.Color = 0x221100;
    line.Data[1].FillType = 2;
    line.Data[1].Fill = {{0xAABBCC, 1.0f}};
    line.Format.DataLabelPos = 3;
    line.Format.LabelTypes = {2, 0};
    line.Format.PrimaryFont.Color = 0x00FF00;
    line.Format.AxisY.ShowEndTicks = false;
    line.Format.AxisX.ShowTitle = true;
    CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
    EXPECT_EQ(lines.TypeName, "CDR_LinePlot");
    EXPECT_TRUE(lines.YTitleLabel.Vertical && !lines.XTitleLabel.Vertical);
    EXPECT_EQ(lines.XTitleLabel.Id, lines.SheetName + "_XAxisTitle");
    Place(lines);
    Draw(lines, [&] {
        const std::vector<glm::vec2> stroke = LineVerticesOf(0x112233);
        ASSERT_FALSE(stroke.empty()) << "the first line";
        const CDR_LinePlot::Ranges r = lines.CurrentRanges();
        // The line runs from the first point at the data area's left edge
        // to the last at its right edge.
        const glm::vec2 first = lines.PointAt(0, 2, r), last = lines.PointAt(3, 6, r);
        EXPECT_NEAR(first.x, lines.DataBBGlobal.Min.x, 0.01f);
        EXPECT_NEAR(last.x, lines.DataBBGlobal.Max.x, 0.01f);
        float left = 1e9f, right = -1e9f;
        for (const glm::vec2& p : stroke) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
        EXPECT_NEAR(left, first.x, 3.0f);
        EXPECT_NEAR(right, last.x, 3.0f);
        // The solid fill reaches down to the plot's bottom edge.
        const std::vector<glm::vec2> fill = LineVerticesOf(0x778899);
        ASSERT_FALSE(fill.empty());
        float bottom = -1e9f;
        for (const glm::vec2& p : fill)
            bottom = std::max(bottom, p.y);
        EXPECT_NEAR(bottom, lines.PlotBBGlobal.Max.y, 0.01f);
        EXPECT_FALSE(LineVerticesOf(0xAABBCC).empty()) << "the gradient fill";
        // Four square markers, centred on their points.
        const std::vector<glm::vec2> markers = LineVerticesOf(0x445566);
        ASSERT_FALSE(markers.empty());
        EXPECT_EQ(markers.size() % 4, 0u);
        EXPECT_FALSE(LineVerticesOf(0x00FF00).empty()) << "the value labels";
    });
    EXPECT_TRUE(line.Format.AxisY.ShowEndTicks) << "every frame shows the Y end ticks";
    EXPECT_FALSE(line.Format.AxisX.ShowEndTicks) << "a category axis without padding shows none";
    EXPECT_EQ(line.Format.AxisX.Title, "Axis Title");
    EXPECT_EQ(line.Format.AxisX.TitlePos.size(), 2u);
}

TEST_F(LineDrawerTest, TheTipOfARevealingLineGlidesBetweenTwoPoints)
{
    CLO_LinePlot line(nullptr, 0);
    std::vector<double> values;
    for (int i = 0; i < 11; ++i)
        values.push_back(i * i);
    FillLines(line, {values});
    line.Details.Animation.Style = "Dynamic Reveal";
    line.Details.Animation.Smooth = true;
    line.DynamicReveal = true;
    line.Data[0].Marker.Shape = 2;
    line.Data[0].Marker.Color = 0x445566;
    line.Data[0].DR_Marker.Shape = 2;
    line.Data[0].DR_Marker.Color = 0xFF00FF;
    line.Data[0].Line.Color = 0x112233;
    line.Format.DR_DataLabelPos = 1;
    line.Format.DR_LabelTypes = {3};
    line.Format.DR_PrimaryFont.Color = 0x00FF00;
    line.GenerateKeyFrames(true);
    CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
    Place(lines);
    size_t fullMarkers = 0;
    Draw(lines, [&] { fullMarkers = LineVerticesOf(0x445566).size(); });
    ASSERT_GT(fullMarkers, 0u);

    line.AnimProgress = 0.43f;
    const CDR_LinePlot::RevealTip tip = CDR_LinePlot::TipAt(11, 11, 0.43f, true);
    EXPECT_EQ(tip.Last, 5);
    EXPECT_NEAR(tip.Glide, 0.3f, 1e-5f);
    Draw(lines, [&] {
        const CDR_LinePlot::Ranges r = lines.CurrentRanges();
        const glm::vec2 p4 = lines.PointAt(4, 16, r), p5 = lines.PointAt(5, 25, r);
        const glm::vec2 expected = p4 + (p5 - p4) * tip.Glide;
        const glm::vec2 tipMarker = BoxCentre(LineVerticesOf(0xFF00FF));
        EXPECT_NEAR(tipMarker.x, expected.x, 0.5f);
        EXPECT_NEAR(tipMarker.y, expected.y, 0.5f);
        // Ordinary markers on points 0 to 4 only: none on the point approached.
        EXPECT_EQ(LineVerticesOf(0x445566).size(), fullMarkers * 5 / 11);
        EXPECT_FALSE(LineVerticesOf(0x00FF00).empty()) << "the tip's value label";
    });
    // The axes follow the revealed part.
    EXPECT_NEAR(line.RevealView[1], 10 * 0.43 + 1, 1e-5);

    // Without Smooth the line ends at the last point reached, no glide.
    line.Details.Animation.Smooth = false;
    Draw(lines, [&] {
        const CDR_LinePlot::Ranges r = lines.CurrentRanges();
        const glm::vec2 tipMarker = BoxCentre(LineVerticesOf(0xFF00FF));
        EXPECT_NEAR(tipMarker.x, lines.PointAt(4, 16, r).x, 0.5f);
    });

    struct Case {
        int64_t n, count;
        float r;
        bool smooth;
        int64_t last;
        float glide;
    };
    const Case cases[] = {
        {11, 11, 1.0f, true, 10, 1.0f}, {11, 11, 0.5f, false, 4, 1.0f},  {11, 11, 0.0f, false, -1, 1.0f},
        {3, 11, 0.5f, true, 2, 1.0f},   {0, 11, 0.5f, true, -1, 1.0f},   {1, 1, 0.5f, true, 0, 1.0f},
    };
    for (const Case& c : cases) {
        const CDR_LinePlot::RevealTip t = CDR_LinePlot::TipAt(c.n, c.count, c.r, c.smooth);
        EXPECT_EQ(t.Last, c.last) << c.n << " at " << c.r;
        EXPECT_FLOAT_EQ(t.Glide, c.glide) << c.n << " at " << c.r;
    }
}

TEST_F(LineDrawerTest, NullsJoinOrBreakTheLineAndOnePointIsADot)
{
    const double nan = std::nan("");
    for (const bool interpolate : {true, false}) {
        CLO_LinePlot line(nullptr, 0);
        FillLines(line, {{1, nan, 3}});
        line.Format.InterpolateNull = interpolate;
        line.Data[0].Line.Color = 0x112233;
        line.Data[0].Marker.Shape = 2;
        line.Data[0].Marker.Color = 0x445566;
        CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
        Place(lines);
        Draw(lines, [&] {
            EXPECT_EQ(LineVerticesOf(0x112233).empty(), !interpolate)
                << (interpolate ? "the neighbours are joined" : "the line has a gap");
            EXPECT_EQ(LineVerticesOf(0x445566).size(), 8u) << "no marker at the null";
        });
    }

    CLO_LinePlot one(nullptr, 0);
    FillLines(one, {{5}});
    one.Data[0].Line.Color = 0x112233;
    one.Data[0].Line.Size = 6;
    CDR_LinePlot dot(nullptr, &one, 0, x, y, w, h);
    Place(dot);
    Draw(dot, [&] {
        const std::vector<glm::vec2> points = LineVerticesOf(0x112233);
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(BoxCentre(points).x, dot.DataBBGlobal.GetCenter().x, 0.5f) << "one point sits at the middle";
    });
}

// A preview of a dense line draws one marker a cell of its plot, not one a
// point, and its line one run a pixel column: a million points draw fewer
// vertices than they have points; sparse points keep every marker.
TEST_F(LineDrawerTest, ADenseLineDrawsAMarkerACellOfThePlotNotOneAPoint)
{
    const auto drawn = [&](size_t points, size_t& markers, size_t& stroke) {
        std::vector<double> values(points);
        for (size_t i = 0; i < points; ++i)
            values[i] = static_cast<double>(i % 100);
        CLO_LinePlot line(nullptr, 0);
        FillLines(line, {values});
        line.Data[0].Line.Color = 0x112233;
        line.Data[0].Marker.Shape = 2;
        line.Data[0].Marker.Size = 8;
        line.Data[0].Marker.Color = 0x445566;
        CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
        Place(lines);
        Draw(lines, [&] {
            markers = LineVerticesOf(0x445566).size();
            stroke = LineVerticesOf(0x112233).size();
        });
    };
    size_t four = 0, eight = 0, million = 0, stroke = 0;
    drawn(4, four, stroke);
    drawn(8, eight, stroke);
    ASSERT_GT(four, 0u);
    EXPECT_EQ(eight, 2 * four) << "points far apart keep a marker each";
    drawn(1000000, million, stroke);
    EXPECT_LT(million, 1000000u / 8) << "one square a point would take four vertices a point";
    EXPECT_LT(stroke, 1000000u / 8) << "the line keeps four points a pixel column";
}

// A line of many rising points is thinned as its points come: what the
// drawer keeps between frames is a few points a pixel column, not a list of
// every point; the stroke is the one its thinned points give.
TEST_F(LineDrawerTest, ALongLineKeepsAFewPointsAColumnBetweenFrames)
{
    struct Case {
        const char* what;
        size_t points;
        float width;
    };
    const Case cases[] = {{"a column's share of 50 points", 20000, 400}, {"a narrow plot", 20000, 100},
                          {"fewer points than columns", 50, 400}};
    for (const Case& c : cases) {
        std::vector<double> values(c.points);
        for (size_t i = 0; i < c.points; ++i)
            values[i] = static_cast<double>((i * 37) % 101);
        CLO_LinePlot line(nullptr, 0);
        FillLines(line, {values});
        line.Data[0].Line.Color = 0x112233;
        CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
        Place(lines, c.width, 300);
        std::vector<glm::vec2> stroke;
        Draw(lines, [&] { stroke = LineVerticesOf(0x112233); });
        EXPECT_FALSE(stroke.empty()) << c.what;
        // At most four points a pixel column, in a list grown by doubling.
        EXPECT_LE(lines.LinePoints.capacity(), 2 * std::min<size_t>(c.points, 4 * (static_cast<size_t>(c.width) + 2)))
            << c.what;
    }
}

// A line of points rows sorted by another column than its x values give:
// values 0 to 99 in turn (the last one last, when not 0), the same x
// values in a scattered order (7919 is prime to the counts), so that the
// line doubles back across the whole plot at every point.
void DoublingBack(CLO_LinePlot& line, size_t points, double last)
{
    std::vector<double> values(points);
    for (size_t i = 0; i < points; ++i)
        values[i] = static_cast<double>(i % 100);
    if (last != 0)
        values.back() = last;
    FillLines(line, {values});
    std::vector<double> scattered(points);
    for (size_t i = 0; i < points; ++i)
        scattered[i] = static_cast<double>((i * 7919) % points);
    line.XValues = std::move(scattered);
    line.Data[0].Line.Color = 0x112233;
}

// Rows sorted by another column than the x values: the line doubles back
// across the whole plot at every point, so no pixel column thins it. Its
// stroke stays within what the plot's width allows, and still covers the
// plot's width.
TEST_F(LineDrawerTest, ALineThatDoublesBackAcrossThePlotDrawsWhatItsWidthAllows)
{
    const auto drawn = [&](size_t points, float width, std::vector<glm::vec2>& stroke) {
        CLO_LinePlot line(nullptr, 0);
        DoublingBack(line, points, 0);
        CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
        Place(lines, width, 300);
        Draw(lines, [&] { stroke = LineVerticesOf(0x112233); });
    };
    std::vector<glm::vec2> few, many, wide;
    drawn(2000, 300, few);
    drawn(200000, 300, many);
    drawn(200000, 600, wide);
    ASSERT_FALSE(few.empty());
    EXPECT_GT(few.size(), 2000u) << "a line of few points is drawn whole";
    EXPECT_LT(many.size(), 200000u) << "fewer vertices than points: " << many.size();
    EXPECT_LT(wide.size(), 2 * many.size() + many.size() / 4) << "twice the width, about twice the stroke";
    const auto span = [](const std::vector<glm::vec2>& points) {
        float lo = 1e9f, hi = -1e9f;
        for (const glm::vec2& p : points) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        return hi - lo;
    };
    EXPECT_GT(span(many), 0.9f * span(few)) << "the drawn share still spans the plot";
}

// A line past its budget of segments draws every stride-th one and its
// last: the segment up to the last row, the largest value, is drawn for
// every count of rows, wherever the stride falls.
TEST_F(LineDrawerTest, AStridedLineDrawsItsLastSegmentUpToItsLastPoint)
{
    for (const size_t points : {200000u, 200001u, 200003u}) {
        CLO_LinePlot line(nullptr, 0);
        DoublingBack(line, points, 1000);
        CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
        Place(lines, 300, 300);
        std::vector<glm::vec2> stroke;
        float top = 0, bottom = 0;
        Draw(lines, [&] {
            stroke = LineVerticesOf(0x112233);
            top = lines.DataBBGlobal.Min.y;
            bottom = lines.DataBBGlobal.Max.y;
        });
        ASSERT_FALSE(stroke.empty()) << points;
        float highest = 1e9f;
        for (const glm::vec2& p : stroke)
            highest = std::min(highest, p.y);
        // The other values reach a tenth of the axis from its bottom.
        EXPECT_LT(highest, top + 0.2f * (bottom - top)) << points << " points: the last segment reaches 1000";
    }
}

TEST_F(LineDrawerTest, FlatRangesAndEmptyDataAreasDrawWithoutDividingByZero)
{
    struct Case {
        std::vector<double> values;
        std::vector<float> pad;
        bool flat;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0}, false},
        {{4, 4}, {0, 0}, false},
        {{1, 2, 3}, {0.6f, 0.6f}, true},
    };
    for (const Case& c : cases) {
        CLO_LinePlot line(nullptr, 0);
        FillLines(line, {c.values});
        line.Format.GridlineY.MinBound = line.Format.GridlineY.MaxBound = c.values[0];
        line.Format.ChartPadX = c.pad;
        line.Data[0].Line.Color = 0x112233;
        CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
        Place(lines);
        Draw(lines, [&] {
            const CDR_LinePlot::Ranges r = lines.CurrentRanges();
            EXPECT_EQ(r.Flat, c.flat);
            EXPECT_TRUE(std::isfinite(r.XScale) && std::isfinite(r.YScale));
            EXPECT_EQ(LineVerticesOf(0x112233).empty(), c.flat);
            for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer)
                ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
        });
    }
}

TEST(LineThinning, EachPixelColumnKeepsItsFirstLowestHighestAndLastPoint)
{
    std::vector<glm::vec2> points{{10.1f, 5}, {10.3f, 9}, {10.5f, 1}, {10.7f, 4}, {10.9f, 6}, {11.2f, 3}, {12.5f, 2},
                                  {12.6f, 2}};
    CDR_LinePlot::ReducePolyline(points);
    const std::vector<glm::vec2> expected{{10.1f, 5}, {10.3f, 9}, {10.5f, 1}, {10.9f, 6}, {11.2f, 3}, {12.5f, 2},
                                          {12.6f, 2}};
    EXPECT_EQ(points, expected) << "the lowest y comes after the highest here, as in the data";
    std::vector<glm::vec2> sparse{{1, 1}, {5, 2}, {9, 0}};
    CDR_LinePlot::ReducePolyline(sparse);
    EXPECT_EQ(sparse.size(), 3u) << "one point a column is left alone";
    std::vector<glm::vec2> none;
    CDR_LinePlot::ReducePolyline(none);
    EXPECT_TRUE(none.empty());
}

// Points handed one by one are thinned as the whole list is: a table of
// runs that rise, double back, stay in one column, or hold NaNs.
TEST(LineThinning, ThinningAsThePointsComeKeepsWhatTheWholeListKeeps)
{
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<glm::vec2> points;
        std::vector<glm::vec2> kept;
    };
    const Case cases[] = {
        {"one column", {{3.1f, 4}, {3.2f, 8}, {3.3f, 2}, {3.4f, 5}, {3.5f, 5}}, {{3.1f, 4}, {3.2f, 8}, {3.3f, 2}, {3.5f, 5}}},
        {"the highest first", {{1.0f, 9}, {1.5f, 1}, {1.6f, 7}, {1.7f, 3}}, {{1.0f, 9}, {1.5f, 1}, {1.7f, 3}}},
        {"equal lows keep the first", {{2.0f, 5}, {2.1f, 1}, {2.2f, 1}, {2.3f, 6}, {2.4f, 4}},
         {{2.0f, 5}, {2.1f, 1}, {2.3f, 6}, {2.4f, 4}}},
        {"doubling back", {{1, 1}, {9, 2}, {1.5f, 3}, {9.5f, 4}}, {{1, 1}, {9, 2}, {1.5f, 3}, {9.5f, 4}}},
        {"a NaN x stands alone", {{4.1f, 1}, {nan, 2}, {4.2f, 3}, {4.3f, 0}}, {{4.1f, 1}, {nan, 2}, {4.2f, 3}, {4.3f, 0}}},
        {"a first point alone", {{7.5f, 2}}, {{7.5f, 2}}},
    };
    const auto same = [](const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i].y == b[i].y && (a[i].x == b[i].x || (std::isnan(a[i].x) && std::isnan(b[i].x)))))
                return false;
        return true;
    };
    for (const Case& c : cases) {
        std::vector<glm::vec2> whole = c.points;
        CDR_LinePlot::ReducePolyline(whole);
        EXPECT_TRUE(same(whole, c.kept)) << c.what;
        std::vector<glm::vec2> kept;
        CDR_LinePlot::PolylineThinner thinner(kept);
        EXPECT_TRUE(thinner.Empty()) << c.what;
        for (glm::vec2 p : c.points) {
            thinner.Add(p);
            EXPECT_FALSE(thinner.Empty()) << c.what;
            EXPECT_TRUE(same({thinner.Back()}, {p})) << c.what;
        }
        thinner.Flush();
        EXPECT_TRUE(same(kept, c.kept)) << c.what;
    }
}

TEST(LineTimeline, DivisionsFollowTheWidth)
{
    struct Case {
        float width;
        double span, major, minor;
    };
    const Case cases[] = {
        {500, 95, 10, 2},   {500, 3000, 1000, 200}, {100, 90000, 10000, 2000},
        {500, 10, 1, 0.2},  {500, 250, 30, 6},     {20, 3, 5, 1},
    };
    for (const Case& c : cases) {
        const auto [major, minor] = GetTimelineDivs(c.width, c.span);
        EXPECT_EQ(major, c.major) << c.width << " " << c.span;
        EXPECT_EQ(minor, c.minor) << c.width << " " << c.span;
    }
}

TEST_F(LineDrawerTest, PageResultsAreCommittedToTheirKeyFrames)
{
    CLO_LinePlot line(nullptr, 0);
    line.Details.Animation.Frames = 300;
    line.KF_TickX.AddFrame(0.5, TickDisplayData{{{0, 1, 0, 0.25}}, {1.0}});
    line.KF_BoundY.AddFrame(0.2, {0, 10});
    CDR_LinePlot lines(nullptr, &line, 0, x, y, w, h);
    lines.EditTickX = 0;
    lines.EditTicks = TickDisplayData{{{0, 2, 0, 0.5}}, {1.0}};
    lines.EditFrame = 90;
    lines.SaveState = 1;
    lines.SaveAO();
    EXPECT_EQ(lines.SaveState, 0);
    EXPECT_EQ(line.KF_TickX.FrameTimes, std::vector<double>{0.3});
    EXPECT_EQ(line.KF_TickX.FrameData[0].Data[0].MajorUnit, 2);
    EXPECT_EQ(lines.EditTickX, 0);
    EXPECT_EQ(lines.DragTickX, 0);
    EXPECT_EQ(line.Format.KF_TimeTickX, std::vector<double>{0.3}) << "stored for the save";

    lines.EditTickX = -1;
    lines.EditBoundLower = 0;
    lines.SaveState = 2;
    lines.SaveAO();
    EXPECT_EQ(line.KF_BoundY.FrameCount, 0u);
    EXPECT_EQ(lines.EditBoundLower, -1);
    // Nothing pending, nothing changes.
    lines.SaveAO();
    EXPECT_EQ(line.KF_TickX.FrameCount, 1u);
}

// ---- The key-frame editor ----

struct OpenedPage {
    unsigned long* frame = nullptr;
    int* status = nullptr;
    int opened = 0;
};
OpenedPage g_openedPage;

void OpenTestTickPage(unsigned long* frame, TickDisplayData*, int* status)
{
    g_openedPage.frame = frame;
    g_openedPage.status = status;
    ++g_openedPage.opened;
    Blocks::PPGM()->AddPPG("Tick Display Data", false, {10, 10}, {200, 200});
}

// Closes the page the test opener added, when asked for its status.
void CloseTestTickPage(const int* status)
{
    const int page = Blocks::GetPpgIndex("Tick Display Data");
    if (status == g_openedPage.status && page >= 0)
        Blocks::PPGM()->RemovePPG(page);
}

class LineEditorTest : public LineDrawerTest {
protected:
    void SetUp() override
    {
        LineDrawerTest::SetUp();
        w = 760;
        h = 580;
        std::vector<double> values;
        for (int i = 0; i < 21; ++i)
            values.push_back(i);
        FillLines(line, {values});
        line.Details.Animation.Style = "Dynamic Reveal";
        line.Details.Animation.Frames = 300;
        line.DynamicReveal = true;
        line.Details.Layout.TPadding = 200;
        line.GenerateKeyFrames(true);
        line.KF_TickX.Clear();
        editor = std::make_unique<CDR_LinePlot>(nullptr, &line, 0, x, y, w, h);
        Place(*editor, 760, 580);
        editor->EditKeyFrames = 1;
        g_openedPage = {};
        InstallTickKeyFramePages({&OpenTestTickPage, nullptr, &CloseTestTickPage});
        Draw(*editor);
    }
    void TearDown() override
    {
        InstallTickKeyFramePages({});
        editor.reset();
        LineDrawerTest::TearDown();
    }
    float TrackY() const { return editor->PlotBBGlobal.Min.y - 136 + 60; }
    float XAt(double t) const
    {
        return editor->DataBBGlobal.Min.x + static_cast<float>(t / line.AnimProgress) * editor->DataBBGlobal.GetWidth();
    }
    void Click(float px, float py)
    {
        Draw(*editor, {}, {tarvo::test::UiEvent::Move(px, py)});
        Draw(*editor, {}, {tarvo::test::UiEvent::ButtonDown()});
        Draw(*editor, {}, {tarvo::test::UiEvent::ButtonUp()});
        Draw(*editor);
    }
    // One event a frame, the key pressed long after the one before.
    void Key(int key, bool shift = false)
    {
        using tarvo::test::UiEvent;
        if (shift)
            Draw(*editor, {}, {UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
        Draw(*editor, {}, {UiEvent::WaitMs(500), UiEvent::KeyDown(key)});
        Draw(*editor, {}, {UiEvent::KeyUp(key)});
        if (shift)
            Draw(*editor, {}, {UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
        Draw(*editor);
    }
    CLO_LinePlot line{nullptr, 0};
    std::unique_ptr<CDR_LinePlot> editor;
};

TEST_F(LineEditorTest, APressOnAnEmptyTrackAddsAKeyAndAShortPressSelectsOne)
{
    ASSERT_GT(TrackY(), 0) << "the panel lies inside the pane";
    Click(XAt(0.5), TrackY());
    ASSERT_EQ(line.KF_TickX.FrameCount, 1u);
    EXPECT_NEAR(line.KF_TickX.FrameTimes[0], 0.5, 0.01);
    EXPECT_TRUE(line.KF_TickX.FrameData[0].Data.empty()) << "the nearest frame of an empty track is empty";
    EXPECT_EQ(editor->EditTickX, 0);
    EXPECT_TRUE(editor->KeyFocus);

    // A press and release on the handle without moving selects it and keeps the key.
    editor->EditTickX = -1;
    const double before = line.KF_TickX.FrameTimes[0];
    Click(XAt(before) + 1, TrackY() + 1);
    EXPECT_EQ(editor->EditTickX, 0);
    EXPECT_EQ(line.KF_TickX.FrameTimes[0], before);
    EXPECT_EQ(line.KF_TickX.FrameCount, 1u);
}

TEST_F(LineEditorTest, ArrowKeysMoveTheSelectedKeyByFrames)
{
    line.KF_TickX.AddFrame(0.5, TickDisplayData{{{0, 1, 0, 0.25}}, {1.0}});
    Click(XAt(0.5), TrackY());
    ASSERT_EQ(editor->EditTickX, 0);
    Key(GLFW_KEY_RIGHT);
    EXPECT_NEAR(line.KF_TickX.FrameTimes[0], 0.5 + 1.0 / 300, 1e-12);
    EXPECT_EQ(editor->EditFrame, 151u);
    Key(GLFW_KEY_RIGHT, true);
    EXPECT_NEAR(line.KF_TickX.FrameTimes[0], 0.5 + 6.0 / 300, 1e-12);
    Key(GLFW_KEY_LEFT);
    EXPECT_NEAR(line.KF_TickX.FrameTimes[0], 0.5 + 5.0 / 300, 1e-12);
    EXPECT_EQ(line.Format.KF_TimeTickX, line.KF_TickX.FrameTimes) << "every move is saved";
}

TEST_F(LineEditorTest, ADropOnAnotherKeysTimeReplacesItAndDeleteClosesTheOpenPage)
{
    line.KF_TickX.AddFrame(0.25, TickDisplayData{{{0, 1, 0, 0.25}}, {1.0}});
    line.KF_TickX.AddFrame(0.75, TickDisplayData{{{0, 5, 0, 1}}, {1.0}});
    // Drag the first key onto the second: the second is put at exactly the
    // time the dragged handle stands for before the button is released.
    Draw(*editor, {}, {tarvo::test::UiEvent::Move(XAt(0.25), TrackY())});
    Draw(*editor, {}, {tarvo::test::UiEvent::ButtonDown()});
    const float target = XAt(0.75);
    for (int step = 1; step <= 4; ++step)
        Draw(*editor, {}, {tarvo::test::UiEvent::Move(XAt(0.25) + (target - XAt(0.25)) * step / 4, TrackY())});
    ASSERT_EQ(editor->DragTickX, 0);
    const float dropX = editor->KeyFrameBox.GetCenter().x;
    const double dropTime = static_cast<double>(line.AnimProgress) * (dropX - editor->DataBBGlobal.Min.x) /
                            editor->DataBBGlobal.GetWidth();
    ASSERT_NEAR(dropTime, 0.75, 0.01);
    const TickDisplayData second = line.KF_TickX.FrameData[1];
    line.KF_TickX.RemoveFrame(1);
    ASSERT_EQ(line.KF_TickX.AddFrame(dropTime, second), 1);
    Draw(*editor, {}, {tarvo::test::UiEvent::ButtonUp()});
    Draw(*editor);
    ASSERT_EQ(line.KF_TickX.FrameCount, 1u) << "the equal time replaced the other key";
    EXPECT_NEAR(line.KF_TickX.FrameTimes[0], 0.75, 0.01);
    EXPECT_EQ(line.KF_TickX.FrameData[0].Data[0].MajorUnit, 1) << "the dragged key's ticks";

    // Enter opens the selected key's page; Delete removes the key and closes it.
    ASSERT_EQ(editor->EditTickX, 0);
    Key(GLFW_KEY_ENTER);
    ASSERT_EQ(g_openedPage.opened, 1);
    EXPECT_EQ(g_openedPage.status, &editor->SaveState);
    const int page = Blocks::GetPpgIndex("Tick Display Data");
    ASSERT_GE(page, 0);
    // While the page's text field holds the keyboard, Delete is the field's.
    Blocks::FM()->SetFocus(7, "TickDisplayDataPPG");
    Key(GLFW_KEY_DELETE);
    EXPECT_EQ(line.KF_TickX.FrameCount, 1u) << "a key typed into the page leaves the key frame";
    Blocks::FM()->ClearFocus(7, "TickDisplayDataPPG");
    Key(GLFW_KEY_DELETE);
    EXPECT_EQ(line.KF_TickX.FrameCount, 0u);
    EXPECT_EQ(editor->EditTickX, -1);
    const std::vector<int>& closing = Blocks::PPGM()->CloseList();
    EXPECT_NE(std::find(closing.begin(), closing.end(), page), closing.end()) << "the page is closed";
}

TEST_F(LineEditorTest, BoundHandlesDragKeysAndALinePressAddsOne)
{
    using tarvo::test::UiEvent;
    line.KF_BoundY.Clear();
    line.KF_BoundY.AddFrame(0.5, {0, 20});
    Draw(*editor);
    // The Y range is the bound frame itself: the upper bound lies on the data area's top edge.
    const float top = editor->DataBBGlobal.Min.y;
    Draw(*editor, {}, {UiEvent::Move(XAt(0.5), top)});
    EXPECT_EQ(editor->DragBoundUpper, 0);
    Draw(*editor, {}, {UiEvent::ButtonDown()});
    EXPECT_EQ(editor->EditBoundUpper, 0);
    for (int step = 1; step <= 5; ++step)
        Draw(*editor, {}, {UiEvent::Move(XAt(0.5), top + 10.0f * step)});
    Draw(*editor, {}, {UiEvent::ButtonUp()});
    Draw(*editor);
    ASSERT_EQ(line.KF_BoundY.FrameCount, 1u);
    const std::vector<double> moved = line.KF_BoundY.FrameData[0];
    EXPECT_EQ(moved[0], 0) << "the other bound stays";
    EXPECT_LT(moved[1], 20) << "dragged down, the upper bound falls";
    EXPECT_GT(moved[1], 0);
    EXPECT_EQ(line.Format.KF_DataBoundY, line.KF_BoundY.FrameData) << "saved";

    // Down lowers the selected bound by a pixel's worth.
    Key(GLFW_KEY_DOWN);
    EXPECT_LT(line.KF_BoundY.FrameData[0][1], moved[1]);

    // A press on the upper lead-in adds a key there with the lines' values.
    const float leadIn = editor->DataBBGlobal.Min.y;
    Click(XAt(0.25), leadIn);
    ASSERT_EQ(line.KF_BoundY.FrameCount, 2u);
    EXPECT_NEAR(line.KF_BoundY.FrameTimes[0], 0.25, 0.01);
    EXPECT_EQ(editor->EditBoundUpper, 0);
    EXPECT_NEAR(line.KF_BoundY.FrameData[0][0], 0, 1e-6);
}

TEST_F(LineEditorTest, NoFramesNoRevealAndNoDataAreaDrawWithoutDividingByZero)
{
    line.KF_TickX.AddFrame(0.5, TickDisplayData{{{0, 1, 0, 0.25}}, {1.0}});
    auto finite = [] {
        for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer)
            ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    };
    line.Details.Animation.Frames = 0;
    Draw(*editor, finite, {tarvo::test::UiEvent::Move(XAt(0.5), TrackY())});
    line.AnimProgress = 0;
    Draw(*editor, finite);
    line.AnimProgress = 1;
    line.Format.ChartPadX = {0.6f, 0.6f};
    Draw(*editor, finite, {tarvo::test::UiEvent::ButtonDown()});
    Draw(*editor, finite, {tarvo::test::UiEvent::ButtonUp()});
    EXPECT_EQ(line.KF_TickX.FrameCount, 1u) << "no key is added where nothing maps to a time";
    // A page result of an animation without frames keys its frame as if it had one.
    editor->EditTickX = 0;
    editor->EditTicks = TickDisplayData{{{0, 2, 0, 0.5}}, {1.0}};
    editor->EditFrame = 1;
    editor->SaveState = 1;
    editor->SaveAO();
    EXPECT_EQ(line.KF_TickX.FrameTimes, std::vector<double>{1.0});
}

} // namespace
} // namespace charts_test
