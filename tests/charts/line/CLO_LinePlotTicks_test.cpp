// The moving axes of a revealing line chart: tick spacings for a window, the
// ticks of a spacing, the padded Y window, the tick and bound key frames and
// the tick sets shown at a reveal position.
#include "charts/line/CLO_LinePlot.h"

#include "data/values/IO_Datetimes.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<double> TickSteps(double from, double to, double unit)
{
    std::vector<double> out;
    for (double v = from; v <= to + 1e-9; v += unit)
        out.push_back(v);
    return out;
}

void ExpectSpacing(const TickData& got, const TickData& want, const std::string& what)
{
    EXPECT_NEAR(got.MajorStart, want.MajorStart, 1e-9) << what;
    EXPECT_NEAR(got.MajorUnit, want.MajorUnit, 1e-9) << what;
    EXPECT_NEAR(got.MinorStart, want.MinorStart, 1e-9) << what;
    EXPECT_NEAR(got.MinorUnit, want.MinorUnit, 1e-9) << what;
}

struct TickWindow {
    double lo, hi;
    TickData out;
};

// Excel serial of 1 January 2020.
constexpr double kJan2020 = 43831;

double SerialAfter(double months, double days)
{
    IO_Datetimes::DateTime date;
    date.FromExcelTime(kJan2020);
    date.ShiftMonths(months);
    date.ShiftDays(days);
    double serial = 0;
    date.ToExcelTime(serial);
    return serial;
}

TEST(LineTickEngine, SpacingsKeepTheStaticGridOrRefineIt)
{
    CLO_LinePlot line(nullptr, 0);
    // Grid A, a Y axis 0 .. 100, majors every 10, minors every 2, five divisions.
    GridOptions& a = line.Format.GridlineY;
    a.Type = 1;
    a.MinBound = 0;
    a.MaxBound = 100;
    a.MajorUnit = 10;
    a.MinorUnit = 2;
    a.Divisions = 5;
    line.MajorTicks[1] = TickSteps(0, 100, 10);
    line.MinorTicks[1] = TickSteps(0, 100, 2);
    const TickWindow gridA[] = {
        {0, 100, {0, 10, 0, 2}},
        {12, 57, {20, 10, 14, 2}},
        {12, 27, {14, 2, 12, 0.5}},
        {12, 15, {12, 0.8, 12, 0.2}},
    };
    for (const TickWindow& w : gridA) {
        TickData out;
        ASSERT_TRUE(line.AutoGenerateTicks('y', w.lo, w.hi, out));
        ExpectSpacing(out, w.out, "grid A " + std::to_string(w.lo) + " .. " + std::to_string(w.hi));
    }

    // Grid B, a category X axis of 200 slots, majors every 5, minors every 1.
    GridOptions& b = line.Format.GridlineX;
    b.Type = 0;
    b.MinBound = 0;
    b.MaxBound = 200;
    b.MajorUnit = 5;
    b.MinorUnit = 1;
    b.Divisions = 10;
    line.MajorTicks[0] = TickSteps(0, 200, 5);
    line.MinorTicks[0] = TickSteps(0, 200, 1);
    const TickWindow gridB[] = {
        {10, 30, {0, 1, -10, 0.25}},
        {10, 12, {10, 1, 10, 0.25}},
        {3.5, 3.6, {2, 2, 0.5, 0.5}},
    };
    for (const TickWindow& w : gridB) {
        TickData out;
        ASSERT_TRUE(line.AutoGenerateTicks('x', w.lo, w.hi, out));
        ExpectSpacing(out, w.out, "grid B " + std::to_string(w.lo) + " .. " + std::to_string(w.hi));
    }
    // Minors of a quarter category never become the majors: the unit stays whole.
    b.MinorUnit = 0.25;
    line.MinorTicks[0] = TickSteps(0, 200, 0.25);
    TickData whole;
    ASSERT_TRUE(line.AutoGenerateTicks('x', 10, 30, whole));
    EXPECT_GE(whole.MajorUnit, 1);
    EXPECT_EQ(whole.MajorUnit, std::round(whole.MajorUnit));
    b.MinorUnit = 1;
    line.MinorTicks[0] = TickSteps(0, 200, 1);

    // Grid C, a date X axis over 2020 by months, minors on the 1st and 16th.
    b.Type = 2;
    b.MajorBase = b.MinorBase = 'M';
    b.MajorUnit = 1;
    b.MinorUnit = 0.5;
    b.Divisions = 6;
    b.MinBound = kJan2020;
    b.MaxBound = kJan2020 + 365;
    b.MajorStart = kJan2020;
    line.MajorTicks[0].clear();
    line.MinorTicks[0].clear();
    for (int m = 0; m <= 12; ++m) {
        line.MajorTicks[0].push_back(SerialAfter(m, 0));
        line.MinorTicks[0].push_back(SerialAfter(m, 0));
        if (m < 12)
            line.MinorTicks[0].push_back(SerialAfter(m, 15));
    }
    const TickWindow gridC[] = {
        {kJan2020, kJan2020 + 366, {kJan2020, 1, kJan2020, 0.5}},
        {kJan2020 + 19, kJan2020 + 169, {kJan2020, 1, kJan2020 + 31, 0.5}},
        {kJan2020 + 69, kJan2020 + 129, {kJan2020 + 75, 0.5, kJan2020 + 69, 0.125}},
    };
    for (const TickWindow& w : gridC) {
        TickData out;
        ASSERT_TRUE(line.AutoGenerateTicks('x', w.lo, w.hi, out));
        ExpectSpacing(out, w.out, "grid C " + std::to_string(w.lo - kJan2020) + " .. " + std::to_string(w.hi - kJan2020));
    }
    // Two points of 6 days, then four of 2.4 days: the unit stays in months.
    TickData narrow;
    ASSERT_TRUE(line.AutoGenerateTicks('x', kJan2020 + 69, kJan2020 + 79, narrow));
    EXPECT_NEAR(narrow.MajorUnit, 0.08, 1e-12);
    EXPECT_NEAR(narrow.MajorStart, kJan2020 + 67.2, 1e-6);
    EXPECT_NEAR(narrow.MinorUnit, 0.02, 1e-12);
    EXPECT_NEAR(narrow.MinorStart, kJan2020 + 65.4, 1e-6);

    // A NaN end gives nothing and leaves the spacing as it was.
    TickData kept{1, 2, 3, 4};
    EXPECT_FALSE(line.AutoGenerateTicks('y', std::nan(""), 5, kept));
    ExpectSpacing(kept, {1, 2, 3, 4}, "NaN window");
}

TEST(LineTickEngine, SpacingsWithoutUsableUnitsAreSoundOrRefused)
{
    CLO_LinePlot line(nullptr, 0);
    GridOptions& g = line.Format.GridlineY;
    g.Type = 1;
    g.MinBound = 0;
    g.MaxBound = 100;
    g.MajorUnit = 10;
    g.MinorUnit = 0;
    g.Divisions = 5;
    line.MajorTicks[1] = TickSteps(0, 100, 10);
    line.MinorTicks[1] = TickSteps(0, 100, 2);
    // A minor unit of 0 with minor ticks still held: no division by it; a
    // new unit is found from the major unit.
    TickData out;
    ASSERT_TRUE(line.AutoGenerateTicks('y', 12, 27, out));
    EXPECT_GT(out.MajorUnit, 0);
    EXPECT_GT(out.MinorUnit, 0);
    EXPECT_TRUE(std::isfinite(out.MinorStart));
    // Enough majors but no minor ticks: the minors start with the majors.
    line.MinorTicks[1].clear();
    ASSERT_TRUE(line.AutoGenerateTicks('y', 12, 57, out));
    ExpectSpacing(out, {20, 10, 20, 0}, "no minors");
    // No static ticks at all and a window of nothing: the unit 1e-4 steps on.
    line.MajorTicks[1].clear();
    EXPECT_TRUE(line.AutoGenerateTicks('y', 50, 50, out));
    // An infinite window gives up instead of counting forever.
    EXPECT_FALSE(line.AutoGenerateTicks('y', -std::numeric_limits<double>::infinity(), 5, out));
}

TEST(LineTickEngine, TickValuesOfASpacing)
{
    CLO_LinePlot line(nullptr, 0);
    struct Case {
        double lo, hi, start, unit;
        bool ends;
        int type;
        char base;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0.2, 0.8, 0, 1, true, 1, 'D', {}},
        {0.3, 10, 0, 2.5, true, 1, 'D', {0.3, 2.5, 5, 7.5, 10}},
        {0.3, 10, 0, 2.5, true, 0, 'D', {0.3, 2.5, 5, 7.5, 10, 11}},
        {0, 4, 0.5, 1, true, 1, 'D', {0, 0.5, 1.5, 2.5, 3.5, 4}},
        {10, 0.3, 0, 2.5, false, 1, 'D', {2.5, 5, 7.5, 10}},
        {kJan2020 + 14, kJan2020 + 119, kJan2020, 1, true, 2, 'M', {kJan2020 + 14, kJan2020 + 31, kJan2020 + 60, kJan2020 + 91, kJan2020 + 119}},
        // From the 31st the day number stays: 31 February is 2 March.
        {kJan2020 + 14, kJan2020 + 169, kJan2020 + 30, 1, false, 2, 'M', {kJan2020 + 30, kJan2020 + 61, kJan2020 + 90, kJan2020 + 121, kJan2020 + 151}},
        {kJan2020, kJan2020 + 9, kJan2020, 2.5, false, 2, 'D', {kJan2020 + 2.5, kJan2020 + 5, kJan2020 + 7.5}},
        // A unit that is no positive number gives no ticks at all.
        {0, 10, 0, 0, true, 1, 'D', {}},
        {0, 10, 0, -2, true, 1, 'D', {}},
        {0, 10, 0, std::nan(""), true, 1, 'D', {}},
        {kJan2020, kJan2020 + 9, kJan2020, 0, true, 2, 'D', {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = line.GetTickValues(c.lo, c.hi, c.start, c.unit, c.ends, c.type, c.base);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << " .. " << c.hi << " unit " << c.unit;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.lo << " .. " << c.hi << " tick " << i;
    }
    // A huge window stops at the tick cap.
    EXPECT_LE(line.GetTickValues(0, 1e12, 0, 1, false, 1, 'D').size(), CLO_Base::MaxAxisTicks + 1);
}

TEST(LineTickEngine, TheYWindowKeepsTheGridsMargin)
{
    CLO_LinePlot line(nullptr, 0);
    line.Format.GridlineY.MinBound = 0;
    line.Format.GridlineY.MaxBound = 110;
    line.GlobalMin[1] = 10;
    line.GlobalMax[1] = 100;
    struct Case {
        double lo, hi, outLo, outHi;
    };
    const double lo1 = 20 - 20.0 * 10 / 90;
    const Case cases[] = {
        {20, 40, lo1, 40 + (40 - lo1) * 10 / 90},
        {50, 50, 45, 55.5},
        // An equal negative pair is turned around and clamped at the lower bound.
        {-10, -10, 0, -11.1},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = line.PadMinMax(c.lo, c.hi);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_NEAR(got[0], c.outLo, 1e-9) << c.lo;
        EXPECT_NEAR(got[1], c.outHi, 1e-9) << c.hi;
    }
    EXPECT_NEAR(line.PadMinMax(20, 40)[0], 17.78, 0.01);
    EXPECT_NEAR(line.PadMinMax(20, 40)[1], 42.47, 0.01);
    EXPECT_TRUE(std::isnan(line.PadMinMax(std::nan(""), 5)[0]));
    line.Format.GridlineY.MinBound = 10;
    line.Format.GridlineY.MaxBound = 100;
    EXPECT_EQ(line.PadMinMax(20, 40), (std::vector<double>{20, 40}));
}

TEST(LineTickEngine, RunningExtremesNeverReadPastTheXValues)
{
    CLO_LinePlot line(nullptr, 0);
    const double nan = std::nan("");
    line.Series.resize(2);
    line.Series[0].Values = {3, nan, 5, 1};
    line.Series[1].Values = {4, 2};
    line.MaxSeriesLength = 4;
    line.Format.GridlineX.Type = 1;
    line.XValues = {7, 9};
    line.UpdateWrapMinMax();
    EXPECT_EQ(line.WrapMaxY, (std::vector<double>{4, 4, 5, 5}));
    EXPECT_EQ(line.WrapMinY, (std::vector<double>{3, 2, 2, 1}));
    EXPECT_EQ(line.WrapMaxX, (std::vector<double>{7, 9, 9, 9}));
    EXPECT_EQ(line.WrapMinX, (std::vector<double>{7, 7, 7, 7}));
    line.Format.GridlineX.Type = 0;
    line.WrapMaxX.clear();
    line.UpdateWrapMinMax();
    EXPECT_TRUE(line.WrapMaxX.empty()) << "a category axis keeps no X extremes";
}

// A line of many points keeps its running extremes where they change; X
// positions that only rise (or only fall) are held as their own running
// highest (or lowest).
TEST(LineTickEngine, RunningExtremesKeepTheirChangesAndHoldMonotonicXPositions)
{
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<double> lowX, highX;
        long xHolders; // XValues and the extremes that hold it
    };
    const Case cases[] = {
        {"rising", {1, 2, 2, 5, 8, 9, 10, 12}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 2, 5, 8, 9, 10, 12}, 2},
        {"falling", {12, 10, 9, 8, 5, 2, 2, 1}, {12, 10, 9, 8, 5, 2, 2, 1}, {12, 12, 12, 12, 12, 12, 12, 12}, 2},
        {"flat: both", {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}, 3},
        {"up and down", {3, 1, 4, 1, 5, 9, 2, 6}, {3, 1, 1, 1, 1, 1, 1, 1}, {3, 3, 4, 4, 5, 9, 9, 9}, 1},
        {"a gap", {1, 2, nan, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 2, 4, 5, 6, 7, 8}, 1},
    };
    for (const Case& c : cases) {
        CLO_LinePlot line(nullptr, 0);
        line.Series.resize(1);
        line.Series[0].Values = {5, 1, 2, 3, 9, 9, 9, 9};
        line.MaxSeriesLength = 8;
        line.Format.GridlineX.Type = 1;
        line.XValues = c.x;
        line.UpdateWrapMinMax();
        EXPECT_EQ(line.WrapMaxY, (std::vector<double>{5, 5, 5, 5, 9, 9, 9, 9})) << c.what;
        EXPECT_EQ(line.WrapMinY, (std::vector<double>{5, 1, 1, 1, 1, 1, 1, 1})) << c.what;
        EXPECT_EQ(line.WrapMaxY.Kept(), 2u) << c.what;
        EXPECT_EQ(line.WrapMinY.Kept(), 2u) << c.what;
        EXPECT_EQ(line.WrapMinX, c.lowX) << c.what;
        EXPECT_EQ(line.WrapMaxX, c.highX) << c.what;
        EXPECT_EQ(line.XValues.Holders(), c.xHolders) << c.what;
    }
}

// ---- Key frames ----

TEST(LineKeyFrames, BlendsMergeEqualSpacingsAndBounds)
{
    TickDisplayData a{{{0, 10, 0, 2}}, {1.0}}, b{{{5, 20, 5, 5}}, {1.0}}, out;
    CLO_LinePlot::BlendTick(a, b, 0.25f, out);
    ASSERT_EQ(out.Data.size(), 2u);
    EXPECT_EQ(out.Data[0].MajorUnit, 10);
    EXPECT_EQ(out.Weight, (std::vector<double>{0.75, 0.25}));
    CLO_LinePlot::BlendTick(a, TickDisplayData{{{99, 10, 98, 2}}, {1.0}}, 0.25f, out);
    ASSERT_EQ(out.Data.size(), 1u);
    EXPECT_EQ(out.Weight, std::vector<double>{1.0});
    EXPECT_EQ(out.Data[0].MajorStart, 0) << "the merged entry keeps the first starts";
    // A blended frame with a frame equal to its second spacing: no third entry.
    const TickDisplayData mixed{{{0, 10, 0, 2}, {5, 20, 5, 5}}, {0.5, 0.5}};
    CLO_LinePlot::BlendTick(mixed, b, 0.5f, out);
    ASSERT_EQ(out.Data.size(), 2u);
    EXPECT_EQ(out.Weight, (std::vector<double>{0.25, 0.75}));

    std::vector<double> bounds;
    CLO_LinePlot::BlendBound({0, 100}, {0, 200}, 0.5f, bounds);
    EXPECT_EQ(bounds, (std::vector<double>{0, 150}));
    // A frame with a single value (a hand-edited file) blends against 0.
    CLO_LinePlot::BlendBound({10}, {20, 40}, 0.5f, bounds);
    EXPECT_EQ(bounds, (std::vector<double>{15, 20}));
}

// A line layout with n rising points on a category axis, its grids built.
struct RisingLine {
    explicit RisingLine(int n, std::vector<double> values = {})
    {
        if (values.empty())
            for (int i = 0; i < n; ++i)
                values.push_back(i + 1);
        line.Series.resize(1);
        line.Series[0].Values = values;
        line.MaxSeriesLength = n;
        for (double v : values)
            line.UpdateGlobalMinMax(v, 'y');
        line.Format.GridlineX.Type = 0;
        line.Format.GridlineY.Type = 1;
        line.UpdateAxisGrid('x', line.Format.GridlineX, "", {});
        line.UpdateAxisGrid('y', line.Format.GridlineY, "", {});
        line.Details.Animation.Frames = 300;
        line.Details.Animation.FPS = 30;
        std::vector<double> positions;
        for (int i = 0; i < n; ++i)
            positions.push_back(i);
        line.XValues = std::move(positions);
    }
    CLO_LinePlot line{nullptr, 0};
};

class LineKeyFrameWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGui::GetIO().Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(LineKeyFrameWalk, BoundFramesFollowTheRevealFromTheLastPointBack)
{
    struct Case {
        int n;
        size_t boundFrames;
        double earliest;
    };
    // Rising data: a frame at every point from the last down to the step.
    const Case cases[] = {{2, 1, 1.0}, {20, 19, 1.0 / 19}, {201, 191, 10.0 / 200}};
    for (const Case& c : cases) {
        RisingLine r(c.n);
        r.line.GenerateKeyFrames(false);
        EXPECT_EQ(r.line.KF_BoundY.FrameCount, c.boundFrames) << c.n;
        ASSERT_FALSE(r.line.KF_BoundY.FrameTimes.empty());
        EXPECT_NEAR(r.line.KF_BoundY.FrameTimes.front(), c.earliest, 1e-12) << c.n;
        EXPECT_EQ(r.line.KF_BoundY.FrameTimes.back(), 1.0);
        for (const std::vector<double>& frame : r.line.KF_BoundY.FrameData)
            EXPECT_EQ(frame.size(), 2u);
        EXPECT_GE(r.line.KF_TickX.FrameCount, 1u);
        EXPECT_GE(r.line.KF_TickY.FrameCount, 1u);
        EXPECT_NEAR(r.line.MinKeyGap, 0.12, 1e-12);
        // Kept in the format, and read back from there without recomputing.
        EXPECT_EQ(r.line.Format.KF_TimeBoundY, r.line.KF_BoundY.FrameTimes);
        r.line.Format.KF_DataBoundY.front() = {-7, 7};
        r.line.GenerateKeyFrames(false);
        EXPECT_EQ(r.line.KF_BoundY.FrameData.front(), (std::vector<double>{-7, 7}));
        r.line.GenerateKeyFrames(true);
        EXPECT_NE(r.line.KF_BoundY.FrameData.front(), (std::vector<double>{-7, 7}));
    }
    // N = 2: no walk, exactly one frame per manager, all at 1.
    RisingLine two(2);
    two.line.GenerateKeyFrames(true);
    EXPECT_EQ(two.line.KF_TickX.FrameTimes, std::vector<double>{1.0});
    EXPECT_EQ(two.line.KF_TickY.FrameTimes, std::vector<double>{1.0});

    // Constant data: one bound frame only; the Y axis never moves.
    RisingLine flat(50, std::vector<double>(50, 4.0));
    flat.line.GenerateKeyFrames(true);
    EXPECT_EQ(flat.line.KF_BoundY.FrameTimes, std::vector<double>{1.0});

    // A maximum flat over points 10 .. 15: frames at 15, at 10 holding the
    // bounds of 15, and at 9.
    std::vector<double> plateau;
    for (int i = 0; i < 21; ++i)
        plateau.push_back(i <= 10 ? i : i <= 15 ? 10 : i - 5);
    RisingLine held(21, plateau);
    held.line.GenerateKeyFrames(true);
    const std::vector<double>& times = held.line.KF_BoundY.FrameTimes;
    const auto at = [&](double t) {
        for (size_t i = 0; i < times.size(); ++i)
            if (std::fabs(times[i] - t) < 1e-12)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at(15.0 / 20), 0);
    ASSERT_GE(at(10.0 / 20), 0);
    ASSERT_GE(at(9.0 / 20), 0);
    EXPECT_LT(at(14.0 / 20), 0) << "no frame inside the flat stretch";
    EXPECT_EQ(held.line.KF_BoundY.FrameData[static_cast<size_t>(at(10.0 / 20))],
              held.line.KF_BoundY.FrameData[static_cast<size_t>(at(15.0 / 20))]);

    // One point: nothing is generated and earlier frames stay.
    RisingLine one(1);
    one.line.KF_BoundY.AddFrame(0.5, {1, 2});
    one.line.GenerateKeyFrames(true);
    EXPECT_EQ(one.line.KF_BoundY.FrameCount, 1u);
}

TEST_F(LineKeyFrameWalk, TickChangesKeepTheirGapAndCrossFade)
{
    // Rising by powers: the Y spacing changes several times over the reveal.
    std::vector<double> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(std::pow(1.03, i));
    RisingLine r(300, values);
    r.line.GenerateKeyFrames(true);
    const KeyFrameMgr<TickDisplayData>& y = r.line.KF_TickY;
    ASSERT_GT(y.FrameCount, 1u) << "the spacing changed during the reveal";
    ASSERT_EQ(y.FrameCount % 2, 1u) << "the final spacing, then pairs of frames per change";
    for (size_t i = 0; i + 1 < y.FrameTimes.size(); i += 2) {
        // A change at t, the old spacing still shown MinKeyGap later.
        EXPECT_NEAR(y.FrameTimes[i + 1] - y.FrameTimes[i], 0.12, 1e-9);
        if (i + 2 < y.FrameTimes.size()) {
            EXPECT_GE(y.FrameTimes[i + 2] - y.FrameTimes[i], 0.12 - 1e-9) << "changes keep MinKeyGap apart";
        }
        EXPECT_EQ(y.FrameData[i + 1].Data[0].MajorUnit, y.FrameData[i + 2].Data[0].MajorUnit);
    }
    // Between a change and its holding frame both spacings show, cross-faded.
    const double mid = (y.FrameTimes[0] + y.FrameTimes[1]) / 2;
    const TickDisplayData blended = y.GetFrameData(mid);
    ASSERT_EQ(blended.Data.size(), 2u);
    EXPECT_NEAR(blended.Weight[0] + blended.Weight[1], 1.0, 1e-6);

    // An animation of zero frames leaves only the final spacings.
    r.line.Details.Animation.Frames = 0;
    r.line.GenerateKeyFrames(true);
    EXPECT_EQ(r.line.MinKeyGap, 1.0);
    EXPECT_EQ(r.line.KF_TickY.FrameCount, 1u);
}

TEST(LineKeyFrames, StoredFramesLoadSortedAndSaveOnlyWhatIsHeld)
{
    CLO_LinePlot line(nullptr, 0);
    line.Format.KF_TimeBoundY = {0.9, 0.1, 0.5};
    line.Format.KF_DataBoundY = {{1, 9}, {1, 2}};
    EXPECT_TRUE(line.KeyFramesFromDisk());
    EXPECT_EQ(line.KF_BoundY.FrameTimes, (std::vector<double>{0.1, 0.9}));
    EXPECT_EQ(line.KF_BoundY.FrameData[0], (std::vector<double>{1, 2}));
    EXPECT_EQ(line.KF_TickX.FrameCount, 0u);

    CLO_LinePlot empty(nullptr, 0);
    empty.Format.KF_TimeBoundY = {0.3};
    empty.Format.KF_DataBoundY = {{4, 5}};
    empty.SaveBoundY();
    EXPECT_EQ(empty.Format.KF_TimeBoundY, std::vector<double>{0.3}) << "nothing held, nothing stored";
    EXPECT_FALSE(empty.Modified);
    empty.KF_TickY.AddFrame(0.2, TickDisplayData{{{0, 1, 0, 0.25}}, {1.0}});
    empty.SaveTickY();
    EXPECT_EQ(empty.Format.KF_TimeTickY, std::vector<double>{0.2});
    ASSERT_EQ(empty.Format.KF_DataTickY.size(), 1u);
}

// ---- Displayed ticks ----

TEST_F(LineKeyFrameWalk, TheShownTicksFollowTheRevealAndItsKeyFrames)
{
    RisingLine r(50);
    CLO_LinePlot& line = r.line;
    line.MajorTicksA[0] = {42};
    line.UpdateDispTicks();
    EXPECT_EQ(line.MajorTicksA[0], std::vector<double>{42}) << "no reveal: nothing is touched";

    line.DynamicReveal = true;
    line.Format.AxisY.ShowEndTicks = true;
    line.Format.AxisX.ShowEndTicks = false;
    line.UpdateDispTicks();
    // No key frames: the static grid, fully shown.
    EXPECT_EQ(line.MajorTicksA[0], line.MajorTicks[0]);
    EXPECT_EQ(line.TickLabelsA[1], line.TickLabels[1]);
    EXPECT_EQ(line.TickAlphaA, (std::vector<float>{1, 1}));
    EXPECT_EQ(line.TickAlphaB, (std::vector<float>{0, 0}));
    EXPECT_TRUE(line.EndTicksA[1]);
    EXPECT_FALSE(line.EndTicksA[0]);
    EXPECT_EQ(line.RevealView[1], 49);

    line.GenerateKeyFrames(true);
    line.AnimProgress = 1.0f;
    line.UpdateDispTicks();
    EXPECT_EQ(line.RevealView[0], 0);
    EXPECT_EQ(line.RevealView[1], 50) << "a category axis makes room for the revealed category";
    EXPECT_EQ(line.RevealView[2], line.KF_BoundY.FrameData.back()[0]);
    EXPECT_FALSE(line.TickLabelsA[0].empty());
    EXPECT_EQ(line.EndTicksA[0], line.Format.AxisX.ShowEndTicks);

    line.AnimProgress = 0.5f;
    line.UpdateDispTicks();
    EXPECT_FALSE(line.EndTicksA[0]);
    ASSERT_FALSE(line.TickLabelsA[0].empty());
    EXPECT_EQ(line.TickLabelsA[0].front(), "");
    EXPECT_EQ(line.TickLabelsA[0].back(), "");
    EXPECT_NEAR(line.RevealView[1], 49 * 0.5 + 1, 1e-6);
    // The Y window ends are ticks without labels.
    ASSERT_GE(line.MajorTicksA[1].size(), 2u);
    EXPECT_EQ(line.MajorTicksA[1].front(), line.RevealView[2]);
    EXPECT_EQ(line.MajorTicksA[1].back(), line.RevealView[3]);
}

TEST_F(LineKeyFrameWalk, YTickSetsGetTheirWindowEnds)
{
    RisingLine r(10);
    CLO_LinePlot& line = r.line;
    line.DynamicReveal = true;
    line.Format.AxisY.ShowEndTicks = true;
    line.KF_BoundY.AddFrame(1.0, {3, 27});
    line.KF_TickY.AddFrame(1.0, TickDisplayData{{{0, 10, 0, 5}}, {1.0}});
    line.UpdateDispTicks();
    EXPECT_EQ(line.MajorTicksA[1], (std::vector<double>{3, 10, 20, 27}));
    EXPECT_EQ(line.TickLabelsA[1], (std::vector<std::string>{"", "10", "20", ""}));
    EXPECT_FALSE(line.EndTicksA[1]);
    EXPECT_EQ(line.MinorTicksA[1], (std::vector<double>{5, 10, 15, 20, 25}));
    // A spacing with no tick inside gives the two ends alone.
    line.KF_TickY.Clear();
    line.KF_TickY.AddFrame(1.0, TickDisplayData{{{0, 100, 0, 50}}, {1.0}});
    line.UpdateDispTicks();
    EXPECT_EQ(line.MajorTicksA[1], (std::vector<double>{3, 27}));
    EXPECT_EQ(line.TickLabelsA[1], (std::vector<std::string>{"", ""}));
    // Two spacings cross-fading: both sets with their weights.
    line.KF_TickY.Clear();
    line.KF_TickY.AddFrame(1.0, TickDisplayData{{{0, 10, 0, 5}, {0, 5, 0, 1}}, {0.7, 0.3}});
    line.UpdateDispTicks();
    EXPECT_FLOAT_EQ(line.TickAlphaA[1], 0.7f);
    EXPECT_FLOAT_EQ(line.TickAlphaB[1], 0.3f);
    EXPECT_EQ(line.MajorTicksB[1], (std::vector<double>{3, 5, 10, 15, 20, 25, 27}));
}

TEST_F(LineKeyFrameWalk, TickLabelsOfCategoriesAndNumbers)
{
    CLO_LinePlot line(nullptr, 0);
    line.Series.resize(1);
    line.Series[0].Labels = {"A", "B", "C", "D"};
    line.LabelSeries = 0;
    line.Format.GridlineX.Type = 0;
    std::vector<std::string> labels;
    line.GetDispXLabels({0.4, 1.5, 2.5, 3}, labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "C", "C", ""}));
    line.GetDispXLabels({-1, 4, 1}, labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"", "", ""}));

    line.GetDispYLabels({1500, 2.5}, labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"1500", "2.5"}));
    line.Format.AxisY.LabelFormat = "#,##0";
    line.GetDispYLabels({1500, 2.5}, labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"1,500", "3"}));
    line.Format.GridlineX.Type = 1;
    line.Format.AxisX.LabelFormat = "0.0";
    line.GetDispXLabels({2}, labels);
    EXPECT_EQ(labels, std::vector<std::string>{"2.0"});
}

} // namespace
