// MLib numeric helpers: tick positions (also far from zero and past 2^31),
// range split, intersections, shaping curves, dates and vector texts.
#include "core/basics/MathLib.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using Values = std::vector<double>;

// k * step + start for k = 0 .. count-1.
Values Grid(double start, double step, int count)
{
    Values v;
    // Every value is computed from k instead of by repeated addition, so rounding errors do not
    // pile up along the grid.
    for (int k = 0; k < count; ++k)
        v.push_back(start + k * step);
    return v;
}

void ExpectValuesNear(const Values& actual, const Values& expected, const std::string& name)
{
    // This stops the helper on a size mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        // The tolerance is relative, with 1e-9 as its floor. At 1e18 it comes to 1e9, which is
        // half the 2e9 step used there, so a list shifted by one tick still fails.
        double tolerance = 1e-9 * std::max(1.0, std::fabs(expected[i]));
        EXPECT_NEAR(actual[i], expected[i], tolerance) << name << " at " << i;
    }
}

TEST(TickLocations, TableOfRanges)
{
    struct Case { const char* name; int n; double vmin, vmax; Values ticks; };
    // The step is rounded up: 10 / 3 = 3.33 becomes 4, and 3 / 4 = 0.75 becomes 0.8. A maximum
    // between grid points ends the list at the next tick, as 10 does at 12. A maximum on a grid
    // point still gets a further tick, so 0..1 in steps of 0.2 runs to 1.2 and has seven entries.
    // An empty range returns its value twice, so callers still get two entries.
    const Case cases[] = {
        {"unit range, end on grid", 5, 0, 1, Grid(0, 0.2, 7)},
        {"steps of four", 3, 0, 10, {0, 4, 8, 12}},
        {"negative start", 5, -3, 17, Grid(-4, 4, 7)},
        {"steps of 0.8", 4, 0, 3, Grid(0, 0.8, 5)},
        {"whole step remainder", 1, 0, 1, {0, 1, 2}},
        {"step below one raises high", 1, 0, 0.1, Grid(0, 0.1, 4)},
        {"offset range", 5, 1000, 1001, Grid(1000, 0.2, 7)},
        {"offset range near 200", 5, 200, 201, Grid(200, 0.2, 7)},
        {"negative offset range", 5, -1001, -1000, Grid(-1001, 0.2, 7)},
        {"empty range", 5, 2, 2, {2, 2}},
        {"empty range at zero", 5, 0, 0, {0, 0}},
        {"large step past 2^31", 5, 0, 1e12, Grid(0, 2e11, 7)},
        // Nanosecond stamps: the remainder of 9999999488 by 2e9 must be
        // taken in 64 bits for the last grid point to be counted.
        {"stamps just below a grid point", 5, 1e18, 1e18 + 1e10 - 512, Grid(1e18, 2e9, 7)},
    };
    for (const Case& c : cases)
        ExpectValuesNear(MLib::MGetTickLocations(c.n, c.vmin, c.vmax), c.ticks, c.name);
}

TEST(TickLocations, CoverTheRangeInOrder)
{
    struct Case { int n; double vmin, vmax; };
    // No exact ticks are given here, just the rules that hold for every row. The ranges include
    // limits outside 32-bit integers and stamps near 1.7e18, where neighbouring doubles are 256
    // apart.
    const Case cases[] = {
        {1, 0, 1},     {2, -7.3, 12.9},        {5, 0.001, 0.0017}, {7, 3e9, 3.5e9},         {4, 1.7e18, 1.7e18 + 6e10},
        {10, -1e6, -2}, {3, 123456.5, 123457}, {6, 0, 86400},      {5, -2147483649.0, 4e9}, {8, 1e-7, 3e-7},
    };
    for (const Case& c : cases) {
        Values ticks = MLib::MGetTickLocations(c.n, c.vmin, c.vmax);
        // This must come first, since front and back of an empty list are undefined.
        ASSERT_GE(ticks.size(), 2u) << c.vmin << ".." << c.vmax;
        EXPECT_LE(ticks.front(), c.vmin) << c.vmin << ".." << c.vmax;
        EXPECT_GE(ticks.back(), c.vmax) << c.vmin << ".." << c.vmax;
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_LT(ticks[i - 1], ticks[i]) << c.vmin << ".." << c.vmax << " at " << i;
    }
}

TEST(TickLocations, OutsideTheCallersDomainStaysBounded)
{
    // A count of 0 is raised to 1 and reversed limits are swapped. Both are compared with the
    // equivalent ordinary call, so these lines stay right if the choice of step changes.
    ExpectValuesNear(MLib::MGetTickLocations(0, 0, 10), MLib::MGetTickLocations(1, 0, 10), "n of 0 as 1");
    ExpectValuesNear(MLib::MGetTickLocations(3, 10, 0), MLib::MGetTickLocations(3, 0, 10), "reversed limits");
    Values nan = MLib::MGetTickLocations(3, 0, std::nan(""));
    ASSERT_EQ(nan.size(), 2u);
    EXPECT_EQ(nan[0], 0);
    // With a count this large just the two limits come back, instead of a list with billions of
    // entries.
    ExpectValuesNear(MLib::MGetTickLocations(std::numeric_limits<int>::max(), 0, 1), {0, 1}, "absurd n");
}

TEST(TickLocations, Pieces)
{
    struct ScaleCase { double vmin, vmax; int n; double scale, offset; };
    // The scale is the power of ten at or below range / n: 10 / 3 = 3.33 gives 1, 1 / 5 = 0.2
    // gives 0.1 and 1e12 / 5 = 2e11 gives 1e11. The offset becomes non-zero when a short range
    // lies far from zero, as with 1000..1001. An empty range gives a scale of 0.
    const ScaleCase scales[] = {
        {0, 10, 3, 1, 0}, {1000, 1001, 5, 0.1, 1000}, {-1001, -1000, 5, 0.1, -1000}, {0, 1e12, 5, 1e11, 0},
        {2, 2, 5, 0, 1},
    };
    for (const ScaleCase& c : scales) {
        // -1 is expected in no row, so both outputs have to be written by the call.
        double scale = -1, offset = -1;
        MLib::Impl::ScaleRange(c.vmin, c.vmax, c.n, scale, offset);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.vmin << ".." << c.vmax;
        EXPECT_DOUBLE_EQ(offset, c.offset) << c.vmin << ".." << c.vmax;
    }

    struct CloseCase { double value, offset, step; bool close; };
    // The tolerance around 1 grows with the ratio of offset to step, since a large offset costs
    // digits. With no offset 1e-11 passes and 1e-9 fails; at 1e5 with steps of 0.1 a difference of
    // 1e-8 passes and 1e-5 fails. Even at 1e18 it stays limited: 0.3 passes, 0.6 does not.
    const CloseCase close[] = {
        {1 + 1e-11, 0, 1, true}, {1 + 1e-9, 0, 1, false}, {1.3, 1e18, 1, true}, {1.6, 1e18, 1, false},
        {1 + 1e-8, 1e5, 0.1, true}, {1 + 1e-5, 1e5, 0.1, false},
    };
    for (const CloseCase& c : close)
        EXPECT_EQ(MLib::Impl::CloseTo(c.value, 1, c.offset, c.step), c.close) << c.value << " " << c.offset;

    struct IntervalCase { double range; int n; double interval; };
    // The interval is rounded down to 1, 2 or 5 times a power of ten, the opposite direction to
    // the tick step: 10 / 3 = 3.33 gives 2 and 7 / 10 = 0.7 gives 0.5. A range of 0 gives 0.
    const IntervalCase intervals[] = {
        {10, 1, 10}, {10, 2, 5}, {10, 3, 2}, {10, 20, 0.5}, {0, 5, 0}, {0.5, 5, 0.1}, {7, 10, 0.5}, {7, 30, 0.2},
    };
    for (const IntervalCase& c : intervals)
        EXPECT_DOUBLE_EQ(MLib::Impl::GetInterval(c.range, c.n), c.interval) << c.range << " / " << c.n;
}

TEST(EvenSplit, StepsFromAToB)
{
    // The count is the number of steps, not of points, so 4 steps give 5 values. A count of 0
    // leaves just the start value, and a negative one gives an empty list.
    ExpectValuesNear(MLib::MSplitRange(4, 0, 1), {0, 0.25, 0.5, 0.75, 1}, "quarters");
    ExpectValuesNear(MLib::MSplitRange(3, 1, -2), {1, 0, -1, -2}, "descending");
    ExpectValuesNear(MLib::MSplitRange(0, 3, 5), {3}, "count of 0");
    EXPECT_TRUE(MLib::MSplitRange(-1, 0, 1).empty());
}

TEST(Intersections, LinesAndSegments)
{
    using glm::vec2;
    struct Case { const char* name; vec2 p1, p2, p3, p4; bool lines, segments; vec2 point; };
    // The cut-off applies to the determinant, which shrinks with the length of the inputs. In the
    // last row the directions (0.001, 0) and (0.001, 0.001) differ by 45 degrees, but their
    // determinant is 1e-6, so they count as parallel. Collinear overlap is no intersection either,
    // as it has no single point.
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {1, 1}, {0, 1}, {1, 0}, true, true, {0.5f, 0.5f}},
        {"touching ends", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true, true, {1, 0}},
        {"lines meet beyond the segments", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, false, {2, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, false, {0, 0}},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, false, {0, 0}},
        {"determinant below 1e-5", {0, 0}, {0.001f, 0}, {0, 1}, {0.001f, 1.001f}, false, false, {0, 0}},
    };
    // No row expects this point, so a failed call that wrote to its output would be noticed.
    const vec2 untouched(-7, -7);
    for (const Case& c : cases) {
        vec2 out = untouched;
        EXPECT_EQ(MLib::MLineIntersect(c.p1, c.p2, c.p3, c.p4, out), c.lines) << c.name;
        vec2 expected = c.lines ? c.point : untouched;
        EXPECT_NEAR(out.x, expected.x, 1e-5) << c.name;
        EXPECT_NEAR(out.y, expected.y, 1e-5) << c.name;

        // Reset because the line test above may have written a point, which would hide a segment
        // test that writes on failure.
        out = untouched;
        EXPECT_EQ(MLib::MLineSegIntersect(c.p1, c.p2, c.p3, c.p4, out), c.segments) << c.name;
        expected = c.segments ? c.point : untouched;
        EXPECT_NEAR(out.x, expected.x, 1e-5) << c.name;
        EXPECT_NEAR(out.y, expected.y, 1e-5) << c.name;
    }
}

TEST(ShapingCurves, Values)
{
    struct Case { const char* name; float (*f)(float); float x, y, tolerance; };
    // A tolerance of 0 demands the exact float. The sigmoid values fit x / (1 + |x|): 1 gives 0.5
    // and -3 gives -3 / 4.
    const Case cases[] = {
        {"sigmoid 0", MLib::MSigmoid, 0, 0, 0},
        {"sigmoid 1", MLib::MSigmoid, 1, 0.5f, 0},
        {"sigmoid -3", MLib::MSigmoid, -3, -0.75f, 0},
        {"ramp end", MLib::MSharpRamp, 1, 1, 0},
        {"ramp start", MLib::MSharpRamp, 0, 1.2e-7f, 1e-7f},
        {"ramp middle", MLib::MSharpRamp, 0.5f, 0.125f, 1e-6f},
        {"ramp 0.9", MLib::MSharpRamp, 0.9f, 0.5625f, 1e-6f},
        {"blend 0", MLib::MSharpBlend, 0, 0, 0},
        {"blend 1", MLib::MSharpBlend, 1, 1, 0},
        {"blend half", MLib::MSharpBlend, 0.5f, 1.0f / 3.0f, 1e-7f},
        {"blend -1", MLib::MSharpBlend, -1, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.f(c.x), c.y, c.tolerance) << c.name;
    // The ramp starts just above zero, not at it.
    EXPECT_GT(MLib::MSharpRamp(0), 0.0f);
}

std::string TodayUtc(const char* sep)
{
    using namespace std::chrono;
    year_month_day ymd{floor<days>(system_clock::now())};
    char text[64];
    // The separator is passed as an argument, not pasted into the format, so a text such as %Y
    // comes out literally.
    std::snprintf(text, sizeof(text), "%02u%s%02u%s%04d", unsigned(ymd.month()), sep, unsigned(ymd.day()), sep,
                  int(ymd.year()));
    return text;
}

TEST(Dates, CurrentDateAndTime)
{
    // The test process runs with TZ=UTC; retry once should midnight pass.
    std::string expected, date;
    // The first round runs because date is empty, the second just when the two dates differ.
    for (int attempt = 0; attempt < 2 && (date.empty() || date != expected); ++attempt) {
        expected = TodayUtc("/");
        date = MLib::CurrentDate("/");
    }
    EXPECT_EQ(date, expected);

    std::string stamp = MLib::CurrentDateTime("-");
    // Ten characters of date, a space, five of time and a three-character suffix make 19. The
    // positions used below rely on this length.
    ASSERT_EQ(stamp.size(), 19u) << stamp;
    EXPECT_EQ(stamp.substr(2, 1) + stamp.substr(5, 1), "--") << stamp;
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[13], ':');
    int hour = std::stoi(stamp.substr(11, 2));
    // The hour runs through 24 hours although a suffix follows: five past one in the afternoon
    // reads 13:05 PM.
    EXPECT_EQ(stamp.substr(16), hour < 12 ? " AM" : " PM") << stamp;

    // A separator too long for the result gives an empty text, not a cut-off date. Percent signs
    // in a separator are copied and not read as a date format.
    EXPECT_EQ(MLib::CurrentDate(std::string(100, '/')), "");
    EXPECT_EQ(MLib::CurrentDate("%Y"), TodayUtc("%Y"));
}

void ExpectVectorTexts()
{
    // Six significant digits in general notation: 100000 still fits in plain form, while 1000000
    // needs a seventh digit and becomes 1e+06. The sign of -0 is kept, and an empty list leaves
    // the two inner spaces next to each other.
    EXPECT_EQ(MLib::GLMVectorToString(std::vector<glm::vec2>{{1, 2.5f}, {0, -1}}), "{ (1,2.5), (0,-1) }");
    EXPECT_EQ(MLib::GLMVectorToString(std::vector<glm::vec3>{{1234567, 0.1f, -0.0f}}), "{ (1.23457e+06,0.1,-0) }");
    EXPECT_EQ(MLib::GLMVectorToString(std::vector<glm::vec2>{}), "{  }");
    EXPECT_EQ(MLib::GLMVectorToString(std::vector<glm::vec3>{{0.000012345f, 100000, 1e6f}}),
              "{ (1.2345e-05,100000,1e+06) }");
}

TEST(VectorText, GeneralNotationSixDigits) { ExpectVectorTexts(); }

TEST(VectorText, SameUnderCommaDecimalLocale)
{
    // It stays in force until the test ends, so the whole set of texts is made under it; the kind
    // is added to the test report.
    tarvo::test::CommaLocale locale;
    RecordProperty("locale", locale.Kind());
    ExpectVectorTexts();
}

} // namespace
