// The bar drawer's frame in a headless window: colour modes, highlights,
// value labels and the shapes of every mode reach the draw list.
#include "charts/bar/CDR_Bar.h"
#include "charts/base/CDR_Fixture.h"
#include "sheets/tiles/SConfig.h"
#include "support/ProgramFonts.h"
#include "support/TestEnv.h"
#include "ui/draw/UILibText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace charts_test {
namespace {

// The 0xRRGGBB colours of every vertex drawn so far in the current window.
std::set<int> BarVertexColours()
{
    std::set<int> colours;
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
        const ImU32 c = v.col;
        colours.insert(static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    }
    return colours;
}

// The vertices one frame of the chart adds to the draw list.
template <class Harness> size_t VerticesDrawn(Harness& harness, CDR_Bar& bars)
{
    size_t vertices = 0;
    harness.Frame({}, [&] {
        const size_t before = ImGui::GetWindowDrawList()->VtxBuffer.size();
        bars.Draw2DChart();
        vertices = ImGui::GetWindowDrawList()->VtxBuffer.size() - before;
    });
    harness.EndFrame();
    return vertices;
}

// Two series of three categories on a value axis from 0 to 10.
void FillBars(CLO_Bar& bar)
{
    bar.Series.resize(2);
    bar.Series[0].Values = {2, 4, 6};
    bar.Series[1].Values = {3, 5, 7};
    bar.MaxSeriesLength = 3;
    bar.Format.GridlineY.MaxBound = 10;
    bar.Format.ShowLabels = true;
    bar.Details.Gaps = {0.1f, 0.1f};
    bar.Data.resize(2);
    bar.UpdateStacked();
}

TEST_F(DrawerTest, BarColourModesHighlightsAndValueLabels)
{
    CLO_Bar bar(nullptr, 0);
    FillBars(bar);
    bar.Data[0].Colors = {0x112233};
    bar.Data[1].Colors = {0x445566};
    bar.Data[1].ColorMode = 7; // no such mode: no bars, labels still made
    // The first highlight is the first bar in the groups' order.
    bar.Details.ColorHighlights = {0x00FF00, -1};
    bar.Details.UseHighlights = {1, 1};
    bar.Details.HighlightSlices = {0.0f, 0.25f};
    CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
    EXPECT_EQ(bars.TypeName, "CDR_Bar");
    EXPECT_TRUE(bars.YAxisTitle.Vertical && !bars.XAxisTitle.Vertical);
    bars.ContentBB = ImRect(0, 0, 400, 400);
    bars.UpdateChartArea();
    std::set<int> colours;
    harness->Frame({}, [&] {
        bars.Draw2DChart();
        colours = BarVertexColours();
    });
    harness->EndFrame();
    EXPECT_TRUE(colours.count(0x112233)) << "the first series' own colour";
    EXPECT_TRUE(colours.count(0x00FF00)) << "the highlighted bar";
    EXPECT_FALSE(colours.count(0x445566)) << "an unknown colour mode draws no bar";
    ASSERT_EQ(bars.LabelTexts.size(), 2u);
    EXPECT_EQ(bars.LabelTexts[0], (std::vector<std::string>{"2", "4", "6"}));
    EXPECT_EQ(bars.LabelTexts[1], (std::vector<std::string>{"3", "5", "7"}));
    EXPECT_EQ(bars.NumBars, 6);
    EXPECT_EQ(bars.ArcSegments, 8) << "bars narrower than 24 pixels";
}

TEST_F(DrawerTest, EveryColourModeDrawsRoundedBarsBothWays)
{
    for (const bool horizontal : {false, true}) {
        for (const int mode : {1, 2, 3, 4}) {
            CLO_Bar bar(nullptr, 0);
            FillBars(bar);
            bar.Series[1].Values = {-3, 5, 0};
            bar.Format.GridlineY.MinBound = -10;
            bar.Format.StackedBar = true;
            bar.Format.HorizontalBar = horizontal;
            bar.Format.Rounding = 1.0f;
            bar.Format.BottomRound = true;
            for (BarChartData& record : bar.Data) {
                record.ColorMode = mode;
                record.Colors = {0xCC2200, 0x2200CC, 0x22CC00, 0x888888};
            }
            bar.UpdateStacked();
            CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
            bars.ContentBB = ImRect(0, 0, 400, 400);
            bars.UpdateChartArea();
            const size_t vertices = VerticesDrawn(*harness, bars);
            // Five bars (a zero draws nothing), each with arcs, labels and axes.
            EXPECT_GT(vertices, 200u) << "mode " << mode << (horizontal ? " horizontal" : " vertical");
            EXPECT_EQ(bars.LabelTexts[1][2], "0") << "a zero draws no bar but shows its value";
        }
    }
}

// From the first kept label's middle to the last's, along the axis.
struct CategorySpanRange {
    double from = 0.0, to = 0.0;
};
CategorySpanRange SpanRange(const std::vector<std::pair<CDR_Bar::CategorySpan, std::string>>& labels)
{
    CategorySpanRange r{1e18, -1e18};
    for (const auto& label : labels) {
        const double middle = (label.first.From + label.first.To) / 2.0;
        r.from = std::min(r.from, middle);
        r.to = std::max(r.to, middle);
    }
    return r;
}

// The ink boxes of the glyphs drawn in the current window from the given
// vertex on: the only quads whose corners sample the font atlas away from
// its white pixel, the one every shape samples.
std::vector<ImRect> GlyphBoxes(size_t from)
{
    const ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::vector<ImRect> boxes;
    for (size_t i = from; i + 3 < size_t(list->VtxBuffer.size());) {
        const ImDrawVert& v = list->VtxBuffer[int(i)];
        if (v.uv.x == white.x && v.uv.y == white.y) {
            ++i;
            continue;
        }
        ImRect box(v.pos, v.pos);
        for (int k = 1; k < 4; ++k)
            box.Add(list->VtxBuffer[int(i) + k].pos);
        boxes.push_back(box);
        i += 4;
    }
    return boxes;
}

// A hundred and one categories, up to "Region 101", on an axis a few
// pixels per category long: every category's label is drawn, one per bar,
// though they overlap, along the bottom and up the left.
TEST_F(DrawerTest, ACrowdedCategoryAxisDrawsEveryCategorysLabel)
{
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "up the left" : "along the bottom");
        // The glyphs the chart draws, with or without its category labels.
        const auto glyphs = [&](bool categoryLabels) {
            CLO_Bar bar(nullptr, 0);
            bar.Series.resize(1);
            bar.Data.resize(1);
            std::vector<double> values;
            for (int k = 1; k <= 101; ++k) {
                values.push_back(k % 7);
                bar.TickLabels[0].push_back("Region " + std::to_string(k));
            }
            bar.Series[0].Values = values;
            bar.LabelSamples[0] = "Region 101";
            bar.MaxSeriesLength = 101;
            bar.Format.GridlineY.MaxBound = 10;
            bar.Format.ShowLabels = false;
            bar.Format.HorizontalBar = horizontal;
            bar.Format.AxisX.ShowLabels = categoryLabels;
            bar.Details.Gaps = {0.1f, 0.1f};
            bar.Format.BarSize = 0.9f; // the bars across the whole axis
            bar.UpdateStacked();
            w = 600.0f; // the pane as wide as the chart's content
            CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
            bars.ContentBB = ImRect(0, 0, 600, 400);
            bars.UpdateChartArea();
            size_t count = 0;
            harness->Frame({}, [&] {
                // Lines drawn from the atlas' line texture would read as glyphs.
                ImGui::GetWindowDrawList()->Flags &= ~ImDrawListFlags_AntiAliasedLinesUseTex;
                const size_t before = ImGui::GetWindowDrawList()->VtxBuffer.size();
                bars.Draw2DChart();
                count = GlyphBoxes(before).size();
            });
            harness->EndFrame();
            return count;
        };
        // Every glyph but the spaces of "Region 1" to "Region 101": six
        // letters each, 9 + 90 * 2 + 2 * 3 digits.
        EXPECT_EQ(glyphs(true) - glyphs(false), 101u * 6 + 9 + 90 * 2 + 2 * 3);
    }
}

// 300,000 bars, the last the tallest and one of them the lowest: past
// the bars drawn one by one each pixel column of the plot draws one bar,
// from its lowest bar to its tallest (FoldBars), so the frame's vertices
// are a few a column and the tallest and lowest bars stand where the
// plot's values put them; both ways, stacked or not.
TEST_F(DrawerTest, ManyBarsAreDrawnABarAPixelColumnTheirTallestAndLowestSeen)
{
    struct Case {
        bool horizontal, stacked;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.horizontal ? "horizontal" : "vertical") + (c.stacked ? " stacked" : ""));
        CLO_Bar bar(nullptr, 0);
        bar.Series.resize(1);
        bar.Data.resize(1);
        bar.Data[0].Colors = {0x3366CC};
        std::vector<double> values(300000);
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = double(k % 50);
        values[123457] = -40;
        values.back() = 100;
        bar.Series[0].Values = values;
        bar.MaxSeriesLength = int(values.size());
        bar.Format.GridlineY.MinBound = -50;
        bar.Format.GridlineY.MaxBound = 100;
        bar.Format.ShowLabels = true;
        bar.Format.HorizontalBar = c.horizontal;
        bar.Format.StackedBar = c.stacked;
        bar.Details.Gaps = {0.1f, 0.1f};
        bar.UpdateStacked();
        CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
        bars.ContentBB = ImRect(0, 0, 400, 300);
        bars.UpdateChartArea();
        const ImRect padG(0, 0, 400, 300);
        const CDR_Bar::Placement placed = CDR_Bar::PlaceBars(bar, padG, BarDisplayData());
        ASSERT_TRUE(placed.Folded);
        EXPECT_LE(placed.Bars.size(), size_t(c.horizontal ? 300 : 400)) << "a bar a pixel column at most";
        float top = 1e9f, bottom = -1e9f;
        bool lastSeen = false;
        for (const CDR_Bar::PlacedBar& b : placed.Bars) {
            EXPECT_NEAR(c.horizontal ? b.Box.GetHeight() : b.Box.GetWidth(), 1.0f, 1e-4f);
            top = std::min(top, c.horizontal ? -b.Box.Max.x : b.Box.Min.y);
            bottom = std::max(bottom, c.horizontal ? -b.Box.Min.x : b.Box.Max.y);
            lastSeen = lastSeen || b.Category == int(values.size()) - 1;
        }
        // The value axis runs from -50 to 100 over the plot's 300 (or 400) pixels.
        if (c.horizontal) {
            EXPECT_NEAR(-top, 400.0f, 0.01f) << "the tallest bar reaches 100";
            EXPECT_NEAR(-bottom, 400.0f * 10 / 150, 0.01f) << "the lowest reaches -40";
        } else {
            EXPECT_NEAR(top, 0.0f, 0.01f) << "the tallest bar reaches 100";
            EXPECT_NEAR(bottom, 300.0f * 140 / 150, 0.01f) << "the lowest reaches -40";
        }
        EXPECT_TRUE(lastSeen) << "the last bar's column stands for it";
        const size_t vertices = VerticesDrawn(*harness, bars);
        EXPECT_GT(vertices, 4 * placed.Bars.size() / 2);
        EXPECT_LT(vertices, 100000u) << "a few vertices a column, not every bar's";
        EXPECT_TRUE(std::all_of(bars.LabelTexts[0].begin(), bars.LabelTexts[0].end(),
                                [](const std::string& t) { return t.empty(); }))
            << "a column has no room for a bar's value";
    }
}

// A folded axis of 300,000 categories has a tick every 30 of them, as
// the axis' grid gives it: each tick's label is drawn in the span of the
// category it names, and of those only the ones that can be told apart,
// spread over the whole axis (not ten thousand labels heaped at its start).
TEST_F(DrawerTest, AFoldedAxisDrawsTheLabelsOfItsTicksThatCanBeToldApart)
{
    // Measured as the program measures them, in its own fonts.
    tarvo::test::UseProgramFonts();
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "up the left" : "along the bottom");
        const int categories = 300000, every = 30;
        CLO_Bar bar(nullptr, 0);
        bar.Series.resize(1);
        bar.Data.resize(1);
        std::vector<double> values(static_cast<size_t>(categories));
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = double(k % 9);
        bar.Series[0].Values = values;
        for (int k = 0; k <= categories; k += every) {
            bar.MajorTicks[0].push_back(double(k));
            bar.TickLabels[0].push_back(k < categories ? "C" + std::to_string(k) : "end");
        }
        bar.LabelSamples[0] = "C299970";
        bar.MaxSeriesLength = categories;
        bar.Format.GridlineY.MaxBound = 10;
        bar.Format.ShowLabels = false;
        bar.Format.HorizontalBar = horizontal;
        bar.Details.Gaps = {0.1f, 0.1f};
        bar.UpdateStacked();
        w = 600.0f;
        CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
        bars.ContentBB = ImRect(0, 0, 600, 400);
        bars.UpdateChartArea();
        double axis = 0.0;
        const auto frame = [&](bool categoryLabels, std::vector<std::pair<CDR_Bar::CategorySpan, std::string>>* kept,
                               std::vector<float>* widths) {
            bar.Format.AxisX.ShowLabels = categoryLabels;
            size_t count = 0;
            harness->Frame({}, [&] {
                ImGui::GetWindowDrawList()->Flags &= ~ImDrawListFlags_AntiAliasedLinesUseTex;
                const size_t before = ImGui::GetWindowDrawList()->VtxBuffer.size();
                bars.Draw2DChart();
                count = GlyphBoxes(before).size();
                if (kept) {
                    const CDR_Bar::Placement placed =
                        CDR_Bar::PlaceBars(bar, ImRect(0, 0, 600, 400), BarDisplayData());
                    EXPECT_TRUE(placed.Folded);
                    axis = std::fabs(placed.Spans.back().To - placed.Spans.front().From);
                    const float fontH = UILib::UIGetFontHeight(bars.FontInd, bars.FontScale);
                    *kept = bars.CategoryLabels(placed, bar, horizontal, 0.0f, bar.Format.AxisX.LabelFont.Size);
                    for (const auto& label : *kept)
                        widths->push_back(horizontal ? fontH
                                                     : UILib::UIGetTextWidth(label.second, bars.FontInd, bars.FontScale));
                }
            });
            harness->EndFrame();
            return count;
        };
        std::vector<std::pair<CDR_Bar::CategorySpan, std::string>> kept;
        std::vector<float> widths;
        const size_t drawn = frame(true, nullptr, nullptr) - frame(false, &kept, &widths);
        ASSERT_GE(kept.size(), 3u);
        EXPECT_LT(kept.size(), size_t(axis / 10.0)) << "a few hundred pixels hold a few dozen labels";
        // Up the left the categories run upwards: the labels in the order
        // they stand, each clear of the one before it.
        std::vector<size_t> order(kept.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const auto centre = [&](size_t i) { return (kept[i].first.From + kept[i].first.To) / 2.0; };
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return centre(a) < centre(b); });
        size_t letters = 0, longest = 0;
        double end = -1e9;
        for (size_t i : order) {
            const auto& [span, text] = kept[i];
            EXPECT_EQ(text, "C" + std::to_string(span.Category)) << "a tick's label stands at its category";
            EXPECT_EQ(span.Category % every, 0);
            EXPECT_GE(centre(i) - widths[i] / 2.0, end) << text << " is drawn over the label before it";
            end = centre(i) + widths[i] / 2.0;
            letters += text.size();
            longest = std::max(longest, text.size());
        }
        // Those labels and no others; one at the axis' end may be left out
        // where it would leave the chart.
        EXPECT_LE(drawn, letters) << "the frame draws those labels and no others";
        EXPECT_GE(drawn + longest, letters);
        const CategorySpanRange range = SpanRange(kept);
        EXPECT_GT(range.to - range.from, axis * 0.6) << "the labels run over the whole axis";
    }
}

// Bars narrower than a pixel of the plot as drawn are folded however few
// they are: a raw chart of ten thousand rows in a 400-pixel plot shows its
// tallest bar (one the column's other bars would hide were they drawn one
// by one, each 0.04 pixels wide), and a highlighted bar keeps its colour
// over its column. Bars a pixel wide or more are drawn one by one.
TEST_F(DrawerTest, BarsNarrowerThanAPixelAreFoldedHoweverFew)
{
    struct Case {
        const char* name;
        size_t bars;
        float plotWidth;
        bool folded;
    };
    const Case cases[] = {
        {"ten thousand bars in 400 pixels", 10000, 400.0f, true},
        {"five hundred bars in 400 pixels", 500, 400.0f, true},
        {"forty bars in 400 pixels", 40, 400.0f, false},
        {"ten thousand bars in a dashboard pane a tenth that wide", 10000, 40.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLO_Bar bar(nullptr, 0);
        bar.Series.resize(1);
        bar.Data.resize(1);
        bar.Data[0].Colors = {0x3366CC};
        std::vector<double> values(c.bars);
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = double(k % 50);
        const size_t tallest = c.bars * 3 / 5 + 1, marked = c.bars / 3;
        values[tallest] = 9999.99;
        values[marked] = 20;
        bar.Series[0].Values = values;
        bar.MaxSeriesLength = int(values.size());
        bar.Format.GridlineY.MinBound = 0;
        bar.Format.GridlineY.MaxBound = 10000;
        bar.Format.ShowLabels = true;
        bar.Details.Gaps = {0.1f, 0.1f};
        // The marked bar, highlighted in green.
        bar.Details.ColorHighlights = {0x00FF00};
        bar.Details.UseHighlights = {1};
        bar.Details.HighlightSlices = {float(marked) / float(c.bars - 1)};
        bar.UpdateStacked();
        ASSERT_EQ(CDR_Bar::HighlightedBars(bar).size(), 1u);
        ASSERT_EQ(CDR_Bar::HighlightedBars(bar)[0].Category, int(marked));
        CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
        bars.ContentBB = ImRect(0, 0, c.plotWidth, 300);
        bars.UpdateChartArea();
        const CDR_Bar::Placement placed = CDR_Bar::PlaceBars(bar, ImRect(0, 0, c.plotWidth, 300), BarDisplayData());
        EXPECT_EQ(placed.Folded, c.folded);
        float top = 1e9f;
        bool tallestSeen = false, markedApart = false;
        for (const CDR_Bar::PlacedBar& b : placed.Bars) {
            top = std::min(top, b.Box.Min.y);
            tallestSeen = tallestSeen || (b.Category == int(tallest) && b.Box.GetWidth() >= 1.0f - 1e-4f);
            markedApart = markedApart || (b.Category == int(marked) && (b.Apart || !c.folded));
        }
        EXPECT_NEAR(top, 300.0f * (1.0f - 9999.99f / 10000.0f), 0.01f) << "the tallest bar reaches its height";
        EXPECT_TRUE(tallestSeen) << "a bar at least a pixel wide stands for the tallest";
        EXPECT_TRUE(markedApart) << "the highlighted bar is drawn for itself";
        if (c.folded) {
            EXPECT_LE(placed.Bars.size(), size_t(c.plotWidth) + 1) << "a bar a pixel column, and the highlighted one";
            EXPECT_EQ(std::count_if(placed.Bars.begin(), placed.Bars.end(), [](const CDR_Bar::PlacedBar& b) { return b.Apart; }),
                      1);
            // The highlighted bar comes after the columns: drawn over its own.
            EXPECT_TRUE(placed.Bars.back().Apart);
        }
        std::set<int> colours;
        harness->Frame({}, [&] {
            bars.Draw2DChart();
            colours = BarVertexColours();
        });
        harness->EndFrame();
        EXPECT_TRUE(colours.count(0x00FF00)) << "the highlighted bar keeps its colour";
        EXPECT_TRUE(colours.count(0x3366CC));
        const bool labelled = std::any_of(bars.LabelTexts[0].begin(), bars.LabelTexts[0].end(),
                                          [](const std::string& t) { return !t.empty(); });
        EXPECT_EQ(labelled, !c.folded) << "folded bars carry no value labels";
    }
}

TEST_F(DrawerTest, OddChartFilesReadAndDrawWithoutHarm)
{
    const char* files[] = {
        "not a chart",
        R"({"Details":{"Type":"Bar","Gaps":[]},"Data":[{"Values":"={1,2,3}","Colors":[],"Alphas":[]}],"Format":{}})",
        // A value axis running backwards, a NaN highlight and short highlight lists.
        R"({"Details":{"Type":"Bar","ColorHighlights":[255,255,255],"UseHighlights":[1],"HighlightSlices":[]},
            "Data":[{"Values":"={5,-5}","ColorMode":9}],
            "Format":{"GridlineY":{"AutoMin":false,"AutoMax":false,"MinBound":10,"MaxBound":-10},"ShowLabels":true}})",
        // Cached race frames whose orders do not fit the categories.
        R"({"Details":{"Type":"Bar","Animation":{"HasTimeSeries":true,"Smooth":true}},
            "Data":[{"Values":"={3,1,2}"},{"Values":"={1}"}],
            "Format":{"BarOrder":2,"Rounding":5,"StackedBar":true,"KF_TimeBarOrder":[0.5,0.1,0.9],
                      "KF_DataBarOrder":[{"Data":[[7,-3]],"Weight":[],"Fixed":true},
                                         {"Data":[[0],[1,2,3,4],[5]],"Weight":[0.5],"Fixed":false}]}})",
        R"({"Details":{"Type":"Bar"},"Data":[],"Format":{"BarSize":-3,"ChartPadX":[]}})",
        // A highlight and a colour smoothing far past any bar and any mix.
        R"({"Details":{"Type":"Bar","ColorHighlights":[255,65280],"UseHighlights":[1,1],"HighlightSlices":[1e30,-1e30],
                       "ColorSmooth":1e30},
            "Data":[{"Values":"={1,2,3}"},{"Values":"={4,5,6}"}],"Format":{}})",
    };
    int index = 0;
    for (const char* text : files) {
        Blocks::ChartSConfig config;
        config.Name = "Odd";
        CLO_Bar bar(&config, 0);
        bar.ChartFile =
            tarvo::test::WriteFile(tarvo::test::ScratchDir("oddbars") / ("odd" + std::to_string(index++) + ".chart"),
                                   text)
                .string();
        {
            tarvo::test::StdoutCapture quiet;
            bar.Init();
        }
        CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
        bars.ContentBB = ImRect(0, 0, 400, 400);
        bars.UpdateChartArea();
        harness->Frame({}, [&] { bars.Draw2DChart(); });
        harness->EndFrame();
        EXPECT_EQ(bar.Details.Gaps.size(), 2u) << text;
        EXPECT_EQ(bars.NumSeries, static_cast<int>(bar.Series.size())) << text;
    }
}

} // namespace
} // namespace charts_test
