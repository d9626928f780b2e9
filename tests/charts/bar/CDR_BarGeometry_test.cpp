// Where the bar drawer puts its bars, their rounded ends and their value
// labels, computed without drawing.
#include "charts/bar/CDR_Bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Corners of an expected rectangle in screen coordinates, where y grows downward: (x0, y0) is the
// top left and (x1, y1) the bottom right. The same struct carries the plot area of a case.
struct BarBox {
    float x0, y0, x1, y1;
};

// Gives the layout a series of each list of values, the axis as many
// categories as the first has.
void AddSeries(CLO_Bar& layout, const std::vector<std::vector<double>>& values)
{
    // The axis length is taken from the first list alone, so `values` must not be empty and the
    // first list must be the longest. The test with a shorter first series works out the longest
    // length itself instead of calling this.
    for (const auto& list : values) {
        Series1D series;
        series.Values = list;
        layout.Series.push_back(series);
    }
    layout.MaxSeriesLength = static_cast<int32_t>(values.front().size());
}

void ExpectBarBox(const ImRect& got, const BarBox& want, const std::string& what)
{
    // The positions are float arithmetic on fractions of the plot, so they are compared with a
    // tolerance of a thousandth of a pixel. These checks don't stop the test, so a wrong box
    // reports each edge that is off.
    EXPECT_NEAR(got.Min.x, want.x0, 1e-3) << what;
    EXPECT_NEAR(got.Min.y, want.y0, 1e-3) << what;
    EXPECT_NEAR(got.Max.x, want.x1, 1e-3) << what;
    EXPECT_NEAR(got.Max.y, want.y1, 1e-3) << what;
}

// The expected boxes check both directions at once: the category axis, shared out by bar size and
// gaps, and the value axis, scaled from the bounds to the plot.
TEST(BarPlacement, BarsFillTheirShareOfTheCategoryAxis)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double>> values;
        BarBox plot;
        // Value bounds map linearly onto the plot. With -10 to 10 over 200 pixels a unit is 10
        // pixels and zero lies at y = 100, so a stacked 5 spans 50 to 100 and the 3 on top of it
        // 20 to 50, while -2 and -4 run down to 120 and then 160.
        double minBound, maxBound;
        // Share of the category axis that the bars fill together. One category over 100 pixels at
        // 0.5 gives a 50 pixel bar from 25 to 75; two series of two categories over 200 pixels at
        // 0.4 share 80 pixels, 20 for each bar.
        float barSize;
        // The inner gap share first, then the group gap share. In the grouped case the bars leave
        // 120 of 200 pixels free: the two inner gaps take 0.2 of that, 12 each, and the gap
        // between the groups takes 0.5 of the remaining 96, which is 48. The last 48 are split
        // into margins of 24 at both ends, so the first bar starts at 24.
        std::vector<float> gaps;
        bool stacked, horizontal;
        std::vector<BarBox> bars; // in series order, then category order
    };
    const Case cases[] = {
        {"one bar is centred", {{5}}, {0, 0, 100, 100}, 0, 10, 0.5f, {0.1f, 0.1f}, false, false,
         {{25, 50, 75, 100}}},
        {"grouped: inner gaps within, the group gap between", {{2, 4}, {6, 8}}, {0, 0, 200, 100}, 0, 10, 0.4f,
         {0.2f, 0.5f}, false, false,
         {{24, 80, 44, 100}, {124, 60, 144, 100}, {56, 40, 76, 100}, {156, 20, 176, 100}}},
        {"stacked with both signs from the zero line", {{5, -2}, {3, -4}}, {0, 0, 100, 200}, -10, 10, 0.5f,
         {0.1f, 0.1f}, true, false,
         {{22.5f, 50, 47.5f, 100}, {52.5f, 100, 77.5f, 120}, {22.5f, 20, 47.5f, 50}, {52.5f, 120, 77.5f, 160}}},
        {"horizontal, first category at the bottom", {{5, 10}}, {0, 0, 100, 100}, 0, 10, 0.5f, {0.1f, 0.1f},
         false, true, {{0, 52.5f, 50, 77.5f}, {0, 22.5f, 100, 47.5f}}},
        {"an axis above zero: bars start at the plot's edge", {{7}}, {0, 0, 100, 100}, 4, 10, 0.5f, {0.1f, 0.1f},
         false, false, {{25, 50, 75, 100}}},
        {"a bar size below a tenth counts as a tenth", {{5}}, {0, 0, 100, 100}, 0, 10, 0.0f, {1.0f, 1.0f}, false,
         false, {{45, 50, 55, 100}}},
    };
    // A fresh layout for each case keeps settings of one case from reaching the next.
    for (const Case& c : cases) {
        CLO_Bar layout(nullptr, 0);
        AddSeries(layout, c.values);
        layout.Format.GridlineY.MinBound = c.minBound;
        layout.Format.GridlineY.MaxBound = c.maxBound;
        layout.Format.BarSize = c.barSize;
        layout.Format.StackedBar = c.stacked;
        layout.Format.HorizontalBar = c.horizontal;
        layout.Details.Gaps = c.gaps;
        // Runs once the values and the format are in place and before PlaceBars, the order each
        // test here follows.
        layout.UpdateStacked();
        const CDR_Bar::Placement placed =
            CDR_Bar::PlaceBars(layout, ImRect(c.plot.x0, c.plot.y0, c.plot.x1, c.plot.y1), BarDisplayData());
        // Fatal on purpose: the loop below indexes placed.Bars by the expected count and would
        // read past the end if fewer bars came back.
        ASSERT_EQ(placed.Bars.size(), c.bars.size()) << c.name;
        for (size_t i = 0; i < c.bars.size(); ++i)
            ExpectBarBox(placed.Bars[i].Box, c.bars[i], std::string(c.name) + " bar " + std::to_string(i));
    }
}

TEST(BarPlacement, StackedRoundingOnlyAtTheOuterEndsAndNothingForAnEmptyBar)
{
    CLO_Bar layout(nullptr, 0);
    layout.Series.resize(2);
    // Read by category, the stacks are 5 and 3 above zero, -2 and -4 below it, and 0 with 1. The
    // last one tests that a zero value doesn't take the rounding away from its neighbour.
    layout.Series[0].Values = {5, -2, 0};
    layout.Series[1].Values = {3, -4, 1};
    layout.MaxSeriesLength = 3;
    layout.Format.GridlineY.MinBound = -10;
    layout.Format.GridlineY.MaxBound = 10;
    layout.Format.StackedBar = true;
    layout.Format.Rounding = 1.0f;
    layout.Format.BottomRound = true;
    layout.UpdateStacked();
    const CDR_Bar::Placement placed = CDR_Bar::PlaceBars(layout, ImRect(0, 0, 90, 200), BarDisplayData());
    ASSERT_EQ(placed.Bars.size(), 6u);
    // Radii for the side away from the zero line and the side on it. In the first two stacks
    // series 0 touches the zero line and rounds only its base, and series 1 rounds only its outer
    // end. In the third, series 0 has no length and gets neither, so series 1 is both innermost
    // and outermost and rounds both.
    struct Want {
        float end, base;
    };
    // Series 0 then 1, categories 0..2.
    const Want want[] = {{0, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(placed.Bars[i].EndRadius, want[i].end) << i;
        EXPECT_EQ(placed.Bars[i].BaseRadius, want[i].base) << i;
    }
    // Index 2 is series 0, category 2. The zero value keeps its entry, with a box of no height, so
    // that the positions in Bars still follow series and category; Drawn is what tells that
    // nothing is painted.
    EXPECT_FALSE(placed.Bars[2].Drawn) << "a zero value draws no bar";
    EXPECT_TRUE(placed.Bars[1].Drawn);
    EXPECT_EQ(placed.Bars[2].Box.Min.y, placed.Bars[2].Box.Max.y);
    // Zero is halfway between -10 and 10, hence halfway down the 200 pixel plot.
    EXPECT_NEAR(placed.ZeroLine, 100.0f, 1e-4);
}

TEST(BarPlacement, ARaceSlidesBarsBetweenTheirPlaces)
{
    CLO_Bar layout(nullptr, 0);
    layout.Series.resize(1);
    layout.Series[0].Values = {1, 3};
    layout.MaxSeriesLength = 2;
    layout.Format.GridlineY.MaxBound = 10;
    // Two bars share 50 of the 100 pixels, 25 each, with a gap of 5 between them. The block of 55
    // is centred, which leaves 22.5 on either side and puts the second slot at 22.5 + 25 + 5 =
    // 52.5.
    layout.Format.BarSize = 0.5f;
    layout.Details.Gaps = {0.1f, 0.1f};
    layout.UpdateStacked();
    const ImRect plot(0, 0, 100, 100);
    // Slots 0 and 1 start at 22.5 and 52.5; a category missing from the
    // earlier order comes in from before the axis.
    const BarDisplayData half{{{0, -1}, {1, 0}}, {0.5, 0.5}, false};
    // The two lists hold each category's slot in the earlier and the later order, -1 meaning
    // absent, and the two numbers weigh those places. Category 0 goes from slot 0 to slot 1 and at
    // half way stands at (22.5 + 52.5) / 2 = 37.5. Category 1 comes from -25, one bar width before
    // the plot, to slot 0.
    CDR_Bar::Placement placed = CDR_Bar::PlaceBars(layout, plot, half);
    ASSERT_EQ(placed.Bars.size(), 2u);
    EXPECT_NEAR(placed.Bars[0].Box.Min.x, 37.5f, 1e-4);
    EXPECT_NEAR(placed.Bars[1].Box.Min.x, (-25.0f + 22.5f) / 2, 1e-4);
    // One missing from the later order leaves past the axis' end.
    const BarDisplayData leaving{{{0, 1}, {-1, 0}}, {0.0, 1.0}, false};
    // With all the weight on the later order the bars have arrived: category 0, now absent, starts
    // at the plot's right edge and category 1 has taken over slot 0.
    placed = CDR_Bar::PlaceBars(layout, plot, leaving);
    EXPECT_NEAR(placed.Bars[0].Box.Min.x, 100.0f, 1e-4);
    EXPECT_NEAR(placed.Bars[1].Box.Min.x, 22.5f, 1e-4);

    // Ordered bars without a race take the layout's ranking; order 2 mirrors it.
    layout.Series[0].Values = {3, 1};
    // The values changed, so this must run again before the next placement. BarOrder is set only
    // afterwards, and switching it from 1 to 2 needs no further call.
    layout.UpdateStacked();
    layout.Format.BarOrder = 1;
    // An empty BarDisplayData means no race. Order 1 ranks the smaller value first, so category 0
    // with its 3 takes slot 1; order 2 puts it in slot 0.
    placed = CDR_Bar::PlaceBars(layout, plot, BarDisplayData());
    EXPECT_NEAR(placed.Bars[0].Box.Min.x, 52.5f, 1e-4);
    layout.Format.BarOrder = 2;
    placed = CDR_Bar::PlaceBars(layout, plot, BarDisplayData());
    EXPECT_NEAR(placed.Bars[0].Box.Min.x, 22.5f, 1e-4);
}

TEST(BarPlacement, EveryCategoryKeepsItsLabelSpanWhenItsValuesAreMissing)
{
    // A missing value (an empty or text cell) is NaN; the first series'
    // bars are the ones that used to carry the category's label.
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::vector<double>> values;
        bool stacked;
        int groupType;
        // Grouped by category, each category has one span however many series there are. Grouped
        // by series, each series has its own run of categories, so two series of two categories
        // give 0, 1, 0, 1, including the slots whose value is missing.
        std::vector<int> categories; // of the spans, in order
    };
    const Case cases[] = {
        {"first series missing a middle value", {{5, none, 7}, {3, 9, 1}}, false, 0, {0, 1, 2}},
        {"first series shorter than the axis", {{5}, {3, 9, 1}}, false, 0, {0, 1, 2}},
        {"every value of a category missing", {{none, 2}}, false, 0, {0, 1}},
        {"stacked, first series missing", {{none, 4}, {2, 6}}, true, 0, {0, 1}},
        {"grouped by series: a span per slot", {{1, none}, {none, 2}}, false, 1, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        CLO_Bar layout(nullptr, 0);
        // The axis must be as long as the longest series, as one case has a first series with one
        // value against three in the second.
        size_t longest = 0;
        for (const auto& values : c.values) {
            Series1D series;
            series.Values = values;
            layout.Series.push_back(series);
            longest = std::max(longest, values.size());
        }
        layout.MaxSeriesLength = static_cast<int32_t>(longest);
        layout.Format.GridlineY.MaxBound = 10;
        layout.Format.BarSize = 0.5f;
        layout.Format.StackedBar = c.stacked;
        layout.Details.GroupType = c.groupType;
        layout.Details.Gaps = {0.1f, 0.1f};
        layout.UpdateStacked();
        const CDR_Bar::Placement placed = CDR_Bar::PlaceBars(layout, ImRect(0, 0, 300, 100), BarDisplayData());
        std::vector<int> categories;
        for (const CDR_Bar::CategorySpan& span : placed.Spans) {
            categories.push_back(span.Category);
            // A span needs a real width even where no bar stands, or the label would have no room.
            EXPECT_LT(span.From, span.To) << c.name;
        }
        // Comparing the whole list checks the number of spans, their order and their categories
        // together.
        EXPECT_EQ(categories, c.categories) << c.name;
        for (const CDR_Bar::PlacedBar& bar : placed.Bars)
            EXPECT_FALSE(std::isnan(layout.Series[size_t(bar.Series)].Values[size_t(bar.Category)]))
                << c.name << ": a missing value places no bar";
    }
    // The empty slot's span is where its bars would stand: between its neighbours.
    CLO_Bar layout(nullptr, 0);
    // Series 0 lacks its middle value while series 1 has all three, so the middle group holds a
    // single bar.
    layout.Series.resize(2);
    layout.Series[0].Values = {5, none, 7};
    layout.Series[1].Values = {3, 9, 1};
    layout.MaxSeriesLength = 3;
    layout.Format.GridlineY.MaxBound = 10;
    layout.Details.Gaps = {0.1f, 0.1f};
    layout.UpdateStacked();
    const CDR_Bar::Placement placed = CDR_Bar::PlaceBars(layout, ImRect(0, 0, 300, 100), BarDisplayData());
    ASSERT_EQ(placed.Spans.size(), 3u);
    EXPECT_GT(placed.Spans[1].From, placed.Spans[0].To);
    EXPECT_LT(placed.Spans[1].To, placed.Spans[2].From);
    // Equal steps between the starts show that the missing value doesn't shift its group. The bar
    // size is left at its default here, so the test compares the spans with each other and not
    // with fixed pixels.
    EXPECT_NEAR(placed.Spans[1].From - placed.Spans[0].From, placed.Spans[2].From - placed.Spans[1].From, 1e-3);
}

// A category's label runs along the bars it names, vertical or
// horizontal: the whole group of its bars when they are grouped by
// category, its bar when stacked, each bar when grouped by series.
TEST(BarPlacement, ACategorysLabelSpanCoversItsBars)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double>> values;
        bool stacked, horizontal;
        int groupType;
    };
    const Case cases[] = {
        {"three series side by side", {{5, 2}, {3, 9}, {4, 1}}, false, false, 0},
        {"three series side by side, horizontal", {{5, 2}, {3, 9}, {4, 1}}, false, true, 0},
        {"two series, horizontal", {{5, 2, 6}, {3, 9, 1}}, false, true, 0},
        {"stacked, horizontal", {{5, 2}, {3, 4}}, true, true, 0},
        {"grouped by series, horizontal", {{5, 2}, {3, 4}}, false, true, 1},
        {"grouped by series", {{5, 2}, {3, 4}}, false, false, 1},
    };
    for (const Case& c : cases) {
        // The messages below name only the category, so the trace adds which case failed.
        SCOPED_TRACE(c.name);
        CLO_Bar layout(nullptr, 0);
        AddSeries(layout, c.values);
        layout.Format.GridlineY.MaxBound = 10;
        layout.Format.BarSize = 0.6f;
        layout.Format.StackedBar = c.stacked;
        layout.Format.HorizontalBar = c.horizontal;
        layout.Details.GroupType = c.groupType;
        // The two gaps differ, so a span that took in the group gap, or left out the inner gaps
        // between its bars, would miss the edges of the bars.
        layout.Details.Gaps = {0.2f, 0.5f};
        layout.UpdateStacked();
        const CDR_Bar::Placement placed = CDR_Bar::PlaceBars(layout, ImRect(0, 0, 400, 300), BarDisplayData());
        // Without this check a placement with no spans would pass, since the loop below would
        // never run.
        ASSERT_FALSE(placed.Spans.empty());
        // The bars each span names: its category's, or (grouped by series)
        // the one bar at the span's place.
        for (const CDR_Bar::CategorySpan& span : placed.Spans) {
            // Starting from the extremes lets the first matching bar set both ends. If no bar
            // matches, they stay there and the comparisons fail.
            float lo = std::numeric_limits<float>::max(), hi = -lo;
            for (const CDR_Bar::PlacedBar& bar : placed.Bars) {
                if (bar.Category != span.Category)
                    continue;
                // Categories run along y when the bars are horizontal and along x otherwise, so
                // the extent is read from that axis.
                const float from = c.horizontal ? bar.Box.Min.y : bar.Box.Min.x;
                const float to = c.horizontal ? bar.Box.Max.y : bar.Box.Max.x;
                // Grouped by series, a category has a span in each series' group, so the category
                // alone would match bars elsewhere on the axis. Only a bar that overlaps this span
                // by more than the tolerance counts.
                if (c.groupType == 1 && (to <= span.From + 1e-3f || from >= span.To - 1e-3f))
                    continue;
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
            EXPECT_NEAR(span.From, lo, 1e-3) << "category " << span.Category;
            EXPECT_NEAR(span.To, hi, 1e-3) << "category " << span.Category;
        }
    }
}

TEST(BarShapes, SemicirclesWhereTheBarIsLongEnoughCornersOtherwise)
{
    using End = CDR_Bar::BarEnd;
    // r1 and r2 are rounding shares of half the thickness, here 10: a share of 0.5 gives corners
    // of 5, 2 counts as 1, and 1e-5 as no rounding. A full share becomes a semicircle if the
    // length has room for it. One end needs 10, so 15 is enough but 8 falls back to corners of 8.
    // Two ends need 20, so 30 is enough but 16 gives corners of 8 each, half the length.
    struct Case {
        float thickness, length, r1, r2;
        End::Kind first;
        float firstRadius;
        End::Kind second;
        float secondRadius;
    };
    const Case cases[] = {
        {20, 100, 1, 0, End::Semicircle, 10, End::None, 0},
        {20, 15, 1, 0, End::Semicircle, 10, End::None, 0},
        {20, 8, 1, 0, End::Corners, 8, End::None, 0},
        {20, 30, 1, 1, End::Semicircle, 10, End::Semicircle, 10},
        {20, 16, 1, 1, End::Corners, 8, End::Corners, 8},
        {20, 100, 0.5f, 0, End::Corners, 5, End::None, 0},
        {20, 100, 1e-5f, 1e-5f, End::None, 0, End::None, 0},
        {20, 100, 0, 2, End::None, 0, End::Semicircle, 10},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that an end ChooseEnds failed to set can't keep the result
        // of the previous case.
        End first, second;
        CDR_Bar::ChooseEnds(c.thickness, c.length, c.r1, c.r2, first, second);
        EXPECT_EQ(first.Shape, c.first) << c.length << " " << c.r1 << " " << c.r2;
        EXPECT_FLOAT_EQ(first.Radius, c.firstRadius) << c.length;
        EXPECT_EQ(second.Shape, c.second) << c.length;
        EXPECT_FLOAT_EQ(second.Radius, c.secondRadius) << c.length;
    }
}

TEST(BarLabels, LabelBoxesFollowTheShift)
{
    // The label is smaller than both bars, so its place across the bar is simply centred: 5 to 15
    // on a width of 20, and 7 to 13 on a height of 20.
    const glm::vec2 dim(10, 6);
    const ImRect tall(0, 0, 20, 40);
    const ImRect wide(0, 0, 40, 20);
    struct Case {
        const char* name;
        ImRect got;
        BarBox want;
    };
    // Without the inside flag, shift 0 puts the label just outside the bar's end, -0.5 at its
    // centre and -1 inside at its base; a positive shift moves it further out. With the flag, 0 is
    // the centre and 1 and -1 are opposite edges. The last argument of the sideways calls is a
    // margin: right 0 starts at 40 + 2 = 42 and right -1 at 2, while the centred label and the
    // inside one ignore it. A label larger than its bar spills over equally, 30 by 50 around (10,
    // 20) giving -5 to 25 and -5 to 45.
    const Case cases[] = {
        {"up 0", CDR_Bar::GetLabelBBUp(dim, tall, 0, false), {5, -6, 15, 0}},
        {"up -0.5", CDR_Bar::GetLabelBBUp(dim, tall, -0.5f, false), {5, 17, 15, 23}},
        {"up -1", CDR_Bar::GetLabelBBUp(dim, tall, -1, false), {5, 34, 15, 40}},
        {"up 0.5", CDR_Bar::GetLabelBBUp(dim, tall, 0.5f, false), {5, -36, 15, -30}},
        {"down 0", CDR_Bar::GetLabelBBDown(dim, tall, 0, false), {5, 40, 15, 46}},
        {"down -0.5", CDR_Bar::GetLabelBBDown(dim, tall, -0.5f, false), {5, 17, 15, 23}},
        {"down -1", CDR_Bar::GetLabelBBDown(dim, tall, -1, false), {5, 0, 15, 6}},
        {"inside 1", CDR_Bar::GetLabelBBDown(dim, tall, 1, true), {5, 0, 15, 6}},
        {"inside 0", CDR_Bar::GetLabelBBUp(dim, tall, 0, true), {5, 17, 15, 23}},
        {"inside -1", CDR_Bar::GetLabelBBUp(dim, tall, -1, true), {5, 34, 15, 40}},
        {"right 0", CDR_Bar::GetLabelBBRight(dim, wide, 0, false, 2), {42, 7, 52, 13}},
        {"right -0.5", CDR_Bar::GetLabelBBRight(dim, wide, -0.5f, false, 2), {15, 7, 25, 13}},
        {"right -1", CDR_Bar::GetLabelBBRight(dim, wide, -1, false, 2), {2, 7, 12, 13}},
        {"left 0", CDR_Bar::GetLabelBBLeft(dim, wide, 0, false, 2), {-12, 7, -2, 13}},
        {"left -1", CDR_Bar::GetLabelBBLeft(dim, wide, -1, false, 2), {28, 7, 38, 13}},
        {"left inside 1", CDR_Bar::GetLabelBBRight(dim, wide, 1, true, 2), {0, 7, 10, 13}},
        {"big label inside stays centred",
         CDR_Bar::GetLabelBBUp({30, 50}, tall, 0, true), {-5, -5, 25, 45}},
    };
    // The boxes were already computed while the table was built, so only the comparison is left.
    for (const Case& c : cases)
        ExpectBarBox(c.got, c.want, c.name);
}

} // namespace
